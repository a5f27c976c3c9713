// The sample map loaded through the display's scene interface, with the
// display's world camera in room "0" at (2, 105, 1.6) looking east: the view
// of the display's golden images. The destructor gives everything back in the
// order the loader needs (the loaded map root gives its models back while the
// model cache still lives).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/MappedFile.h"
#include "d3d8/GLDevice.h"
#include "display/HvDisplaySceneInterface.h"
#include "display/OrlDisplayMgr.h"
#include "render/device/HvMeshBatch.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneCamera.h"
#include "world/MAPLoader.h"

namespace displaytest {

// The game's display manager, made directly (instance handle 0).
class GameDisplay : public OrlDisplayMgr {
public:
    GameDisplay() : OrlDisplayMgr(0) {}
};

// False, with the reason, where the OpenGL back end cannot be made (the
// golden tests then skip).
inline bool HasOpenGLBackEnd(std::string& error)
{
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (!probe) return false;
    probe->Release();
    return true;
}

class SampleMapView {
public:
    SampleMapView() = default;
    SampleMapView(const SampleMapView&) = delete;
    SampleMapView& operator=(const SampleMapView&) = delete;
    ~SampleMapView()
    {
        if (camera) {
            camera->scene = nullptr;
            camera->room = nullptr;
        }
        if (scene) scene->ReleaseBatches();
        if (loaded) door.DestroyScene();
        door.ReleaseMapLoader();
        delete HvMapRoot::Get();
        HvMapRoot::SetGlobal(nullptr);
        HvMeshBatch::SetDevice(nullptr);
    }

    // Loads "<dataFolder>/maps/training.map" and places the display's camera.
    ::testing::AssertionResult Open(OrlDisplayMgr& display, const std::string& dataFolder)
    {
        door.CreateMapLoader();
        uint32_t stamp = 0;
        loaded = door.LoadMap((dataFolder + "/maps/training.map").c_str(), file, stamp, 0);
        if (!loaded) return ::testing::AssertionFailure() << "the sample map did not load";
        scene = HvScene::Current();
        if (!scene) return ::testing::AssertionFailure() << "no current scene";
        display.AttachCameraToScene();
        camera = display.GetWorldCamera();
        for (int32_t i = 0; i < scene->rooms.Count(); ++i)
            if (scene->rooms[i]->geometry && scene->rooms[i]->geometry->name == "0") camera->room = scene->rooms[i];
        if (!camera->room) return ::testing::AssertionFailure() << "no room \"0\"";
        camera->localPosition = HvVector3(2, 105, 1.6f);
        camera->localDirection = HvVector3(1, 0, 0);
        camera->UpdateTransform();
        return ::testing::AssertionSuccess();
    }

    HvDisplaySceneInterface door;
    HvMappedFile file;
    HvScene* scene = nullptr;
    HvSceneCamera* camera = nullptr;
    bool loaded = false;
};

} // namespace displaytest
