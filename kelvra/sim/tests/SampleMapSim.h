// How most simulation tests start: a fresh game state manager, the
// simulation manager's mission, and the rooms of the sample training map.
// Call them under ASSERT_NO_FATAL_FAILURE.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/HvGameStateMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "world/HvSimMAPLoader.h"
#include "CorvaneBuildPaths.h"

// Publishes a new game state manager in `states` and starts the manager's
// mission in `sim`.
inline void StartSimulation(HvGameStateMgr*& states, OrlSimulationMgr*& sim)
{
    states = new HvGameStateMgr;
    HvGameStateMgr::Publish(states);
    sim = OrlSimulationMgr::GetInstance();
    ASSERT_EQ(sim->Initialize(), 0);
    sim->InitMission(false);
}

// Loads the sample training map's rooms into the scene.
inline void LoadSampleMap()
{
    OrlMAPLoader loader;
    ASSERT_TRUE(loader.Load(CORVANE_SAMPLE_DATA_DIR "/maps/training.map"));
    ASSERT_TRUE(loader.LoadRoomData());
}
