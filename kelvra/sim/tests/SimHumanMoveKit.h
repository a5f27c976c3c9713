// The movement tests' world: the soldier of the motion tests on the sample
// map (rooms "0", "2", "3" joined by doors, the yard "1" with its ramp up to
// the platform), the scene settings, an object manager that finds the
// soldiers and test objects by id, and a recorder of the movement's sounds.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "HumanMotionKit.h"
#include "CorvaneBuildPaths.h"
#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "framework/HvGameRulesMgr.h"
#include "sim/IOrlObjectMgr.h"
#include "sim/human/IHumanSounds.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

// Finds the objects the test lists, by id; everything else answers nothing.
class ListedObjects : public IOrlObjectMgr {
public:
    ListedObjects() { Publish(this); }
    ~ListedObjects() { Publish(nullptr); }
    int32_t Initialize() override { return 0; }
    HvRunnable* GetManager() override { return nullptr; }
    HvGameObject* GetGameObject(int32_t) const override { return nullptr; }
    uint16_t GetObjectType(int32_t) const override { return 0; }
    bool IsObjectLive(int32_t id) const override { return objects.count(id) != 0; }
    int32_t AllocateObjectId() override { return -1; }
    void RegisterObjectHandler(uint16_t, int32_t, IHvGameObjectMessageHandler*, bool) override {}
    void RegisterObjectHandlerUnowned(uint16_t, int32_t, IHvGameObjectMessageHandler*) override {}
    void UnregisterObjectHandler(uint16_t, int32_t) override {}
    uint8_t GetObjectMgrFlag() const override { return 0; }
    float GetFieldOfView(int32_t) override { return 1.5707964f; }
    IOrlSimController* GetSimController(int32_t id) override
    {
        auto i = objects.find(id);
        return i == objects.end() ? nullptr : i->second;
    }
    ISimHuman* GetSimHuman(int32_t id) override
    {
        IOrlSimController* c = GetSimController(id);
        return c ? c->GetSimHuman() : nullptr;
    }
    ISimVehicle* GetSimVehicle(int32_t) override { return nullptr; }

    std::map<int32_t, IOrlSimController*> objects;
};

class SoundRecorder : public IHumanSounds {
public:
    SoundRecorder() { Install(this); }
    ~SoundRecorder() override { Install(nullptr); }
    void PlayAt(const char* wave, const HvVector3& point, int32_t) override
    {
        played.push_back(wave);
        points.push_back(point);
    }
    bool IsPlaying(void*) override { return false; }
    void Play(void*, const char* wave, int32_t, float, const HvVector3&) override { played.push_back(wave); }
    void SetLooping(void*, bool) override {}
    std::vector<std::string> played;
    std::vector<HvVector3> points;
};

// The local player is the server's (group 1): fall damage is asked here.
class ServerRules : public HvGameRulesMgr {
public:
    uint16_t GetTypeId() const override { return 25; }
    bool IsLocalPlayerOfGroup(uint8_t group) const override { return group == 1 && server; }
    bool server = true;
};

class SimHumanMoveTest : public HumanMotionTest {
protected:
    void SetUp() override
    {
        HumanMotionTest::SetUp();
        HvSceneSettings::Create();
        rules = new ServerRules;
        HvGameRulesMgr::Publish(rules);
        // The game folder is the file system's root here: the map goes into it.
        folder.game.Write("maps/training.map",
                          SoldierGameFolder::Read(std::string(CORVANE_SAMPLE_DATA_DIR) + "/maps/training.map"));
        ASSERT_TRUE(loader.Load("maps\\training.map"))
            << DataGameFolder::LogText();
        ASSERT_TRUE(loader.LoadRoomData());
        scene = HvSimScene::Get();
        ASSERT_NE(scene, nullptr);
        // The doors' transition lines.
        scene->PostLoadChecks();
        Ready(*human, 1);
    }
    void TearDown() override
    {
        for (auto& o : others) o.reset();
        human->SetRoom(nullptr);
        human->UnlinkFromVoxels();
        HvGameRulesMgr::Publish(nullptr);
        rules->Release();
        HvSceneSettings::Destroy();
        HumanMotionTest::TearDown();
    }

    // A soldier owned here, with the movement cylinder of a standing body,
    // listed under id, after its first frame.
    void Ready(SimHuman& h, int32_t id)
    {
        h.SetObjectId(id);
        h.SetOwnerPlayer(0);
        h.SetAIControlled(1);
        h.firstFrame = 0;
        h.collisionRadius = 0.35f;
        h.collisionHeight = 1.8f;
        h.hitRadius = 0.5f;
        h.hitHeight = 2.0f;
        h.centreOffset = h.previousCentreOffset = HvVector3();
        objects.objects[id] = static_cast<OrlSimController*>(&h);
    }
    // Puts the soldier at p (its feet) on the level there.
    void Place(SimHuman& h, const HvVector3& p, float heading = 0.0f)
    {
        h.currentState.position = h.previousState.position = h.networkState.position = p;
        h.currentState.advanceTime = clock->gameTime;
        h.currentState.heading = h.currentState.yaw = heading;
        h.currentState.ComputeDirectionFromHeading();
        h.currentState.ComputeFacingFromAngles();
        h.level = h.centreLevel = scene->FindLevelAtPoint(HvVector3(p.x, p.y, p.z + 1.0f));
        ASSERT_NE(h.level, nullptr) << p.x << " " << p.y;
        h.InvalidateWorldBounds();
        h.worldCentre = p;
        h.SetRoom(h.level->room);
        h.RelinkToVoxels();
        h.airborne = 0;
        h.fallSpeed = 0.0f;
    }
    // One frame of dt: the clock moves on, the soldier walks at speed along
    // its heading (the motion's forward velocity) and takes its movement.
    void Frame(SimHuman& h, float speed, float dt = 1.0f / 60.0f)
    {
        clock->frameTime = dt;
        clock->gameTime += dt;
        h.motion->moveVelocity = HvVector3(speed, 0.0f, 0.0f);
        h.contactCount = 0;
        h.UpdateMovement();
        h.previousState.position = h.currentState.position;
    }
    // Walks toward the point (heading set each frame) until within 0.1 of it
    // horizontally or frames run out; true when it arrived.
    bool WalkTo(SimHuman& h, float x, float y, int frames = 2000, float speed = 3.0f)
    {
        for (int i = 0; i < frames; ++i) {
            const HvVector3& p = h.currentState.position;
            const float dx = x - p.x, dy = y - p.y;
            if (dx * dx + dy * dy < 0.01f) return true;
            h.currentState.heading = std::atan2(dy, dx);
            h.currentState.ComputeDirectionFromHeading();
            Frame(h, std::fmin(speed, std::sqrt(dx * dx + dy * dy) * 60.0f));
        }
        return false;
    }
    HvSimRoom* Room(const char* name) const { return scene->FindRoomByName(HvString(name)); }

    LogCapture capture;
    mapfiletest::LoaderRig rig;
    OrlMAPLoader loader;
    HvSimScene* scene = nullptr;
    ServerRules* rules = nullptr;
    ListedObjects objects;
    SoundRecorder sounds;
    std::vector<std::unique_ptr<SimHuman>> others;
};
