// The sample training map in the world, with the post-load steps that give it
// its path points, as the AI tests walk it.
#pragma once

#include <string>

#include "CorvaneBuildPaths.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace aitest {

// Loads maps/training.map below the data folder; the scene, or null when the
// map or its rooms did not load.
inline HvSimScene* LoadTrainingMap(OrlMAPLoader& loader, const std::string& dataDir = CORVANE_SAMPLE_DATA_DIR)
{
    if (!loader.Load((dataDir + "/maps/training.map").c_str()) || !loader.LoadRoomData()) return nullptr;
    HvSimScene* scene = HvSimScene::Get();
    if (scene) scene->PostLoadChecks();
    return scene;
}

// The first level of the named room, or null.
inline HvSimLevel* FirstLevel(HvSimScene* scene, const char* room)
{
    HvSimRoom* r = scene ? scene->FindRoomByName(HvString(room)) : nullptr;
    return r ? r->GetLevel(0) : nullptr;
}

} // namespace aitest
