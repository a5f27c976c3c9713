// The script world of a sample mission, for the runs of its script in the
// script tests and in the game's tests.
#pragma once

#include <filesystem>
#include <string>

#include "ScriptCommandEnv.h"
#include "data/MissionFile.h"
#include "CorvaneBuildPaths.h"

// The script world of a sample mission: the mission's zones as its area
// table, its plans, the gate door, a room over the whole map, and the two
// opposing-force character files and one kit file of the sample data.
inline void BuildSampleMissionWorld(CommandWorld& world, MissionFile& mission)
{
    const SetupFile& setup = mission.GetSetup();
    for (int32_t i = 0; i < setup.zones.Count(); ++i) {
        OrlScriptAreaRecord a;
        a.id = setup.zones[i].vaskId;
        a.shape = 0;
        for (int k = 0; k < 3; ++k) a.first[k] = setup.zones[i].corner0[k], a.second[k] = setup.zones[i].corner1[k];
        world.areas[a.id] = a;
    }
    for (int32_t i = 0; i < setup.plans.Count(); ++i) world.plans.Append(setup.plans[i]);
    world.worldObjects[60] = "gate";
    world.AddObject(60, "gate", 50, 50, 0, IOrlScriptWorld::kDoor);
    FakeScriptWorld::Room room;
    room.id = 1;
    room.min[0] = room.min[1] = room.min[2] = -1000;
    room.max[0] = room.max[1] = room.max[2] = 1000;
    world.rooms.push_back(room);
    for (const char* f : {"opposing_force_0.atr", "opposing_force_1.atr", "opposing_force_0.kit"})
        if (std::filesystem::exists(std::string(KELVRA_SAMPLE_DATA) + (std::string(f).ends_with(".kit") ? "/kits/" : "/actor/") + f))
            world.dataFiles.insert(f);
    // The players' own force: one soldier of a "_Platoon" platoon, alive.
    world.AddObject(1, "player", 5, 5, 0);
    world.AddMember(0, 0, 0, 1);
    world.companies[0].flagged = true;
    world.companies[0].platoons[0].name = "_Platoon 1";
    world.activeMembers[1] = true;
}

