// A game for the vehicles' tests and benchmark: the data manager over a game folder with the
// sample jeep ("jeep.vcl", its model "jeep.pob" and the m16 as its mounted
// gun), "humvee.vcl" (the jeep's model with a fully automatic "m60.gun"), a
// tracked "tank_t72.vcl" whose model is built here, the object
// manager, a rules manager (this peer is player 0), the clock, and the sample
// map's rooms: the yard (room "1") with its ramp, platform and walls.
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "CorvaneBuildPaths.h"
#include "DataGameFolder.h"
#include "MapFileTestSupport.h"
#include "SimTestEnv.h"
#include "framework/HvClock.h"
#include "scene/animation/HvKey.h"
#include "scene/nodes/HvKeyframedNode.h"
#include "scene/nodes/HvNode.h"
#include "sim/OrlObjectMgr.h"
#include "sim/human/SimHuman.h"
#include "sim/vehicles/SimAirVehicle.h"
#include "sim/vehicles/SimGroundVehicle.h"
#include "world/HvModelFileLoaders.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "testsupport/ReadFile.h"

namespace vehiclekit {

inline std::string ReadSample(const std::string& rel)
{
    return testsupport::ReadWholeFile(std::string(CORVANE_SAMPLE_DATA_DIR) + "/" + rel);
}

// A tracked hull 6 x 3 with a turret and a 4 m gun, tracks with their contact
// points 2.5 m ahead and behind, four body anchors, a driver seat, a headlight.
inline VehicleModel TankModel()
{
    VehicleModel m;
    const int32_t body = m.Add("<body>", 0, {0, 0, 0});
    m.Node(body).box = HvBoundingBox(HvVector3(-3, -1.5f, 0.3f), HvVector3(3, 1.5f, 1.8f));
    m.Add("seat0", body, {0.5f, 0.5f, 1.2f});
    m.Add("eject0", body, {0.5f, 2.5f, 0});
    for (int i = 0; i < 4; ++i) {
        const HvVector3 at((i & 1) ? -2.5f : 2.5f, (i & 2) ? -1.2f : 1.2f, 0.0f);
        m.Add("bodyanchor" + std::to_string(i), body, at + HvVector3(0, 0, 0.8f));
        m.Add("trackanchor" + std::to_string(i), body, at);
    }
    const int32_t engine = m.Add("staticengineblock", body, {0, 0, 0});
    m.Node(engine).box = HvBoundingBox(HvVector3(-2.9f, -1, 0.4f), HvVector3(-1.5f, 1, 1.4f));
    const int32_t light = m.Add("headlight0", body, {2.9f, 1.0f, 1.2f});
    m.Node(light).box = HvBoundingBox(HvVector3(-0.1f, -0.1f, -0.1f), HvVector3(0.1f, 0.1f, 0.1f));
    for (const char* side : {"<lefttrack>", "<righttrack>"}) {
        const float y = side[2] == 'e' ? 1.4f : -1.4f;
        const int32_t t = m.Add(side, 0, {0, y, 0.5f});
        m.Node(t).box = HvBoundingBox(HvVector3(-3, -0.3f, -0.5f), HvVector3(3, 0.3f, 0.5f));
        m.Add("contactpoint0", t, {2.5f, 0, -0.5f});
        m.Add("contactpoint1", t, {-2.5f, 0, -0.5f});
    }
    const int32_t turret = m.Add("<turret>", 0, {0, 0, 1.8f});
    m.Node(turret).box = HvBoundingBox(HvVector3(-1, -1, 0), HvVector3(1, 1, 0.6f));
    const int32_t gun = m.Add("<maingun>", turret, {1, 0, 0.3f});
    m.Add("WeaponFX0", gun, {4, 0, 0});
    return m;
}

// A drawn tree for a model built by hand: a keyframed group per node (so an
// animation can move any of them) at the node's own transform, under a plain
// root.
inline void MirrorTree(VehicleModel& m)
{
    auto root = std::make_unique<HvNode>();
    root->name = HvString(m.Node(0).name.c_str());
    m.Node(0).drawn = root.get();
    for (int32_t i = 1; i < m.Count(); ++i) {
        auto* n = new HvKeyframedNode();
        n->name = HvString(m.Node(i).name.c_str());
        n->SetLocalPosition(m.Node(i).position);
        n->SetLocalRotationFromQuaternion(m.Node(i).rotation);
        m.Node(m.Node(i).parent).drawn->AddChild(n);
        m.Node(i).drawn = n;
    }
    m.AdoptDrawnTree(std::move(root));
}

// The tank's wreck animation "tankd0.anm": the turret sinks from 1.8 m to
// 1.0 m over two seconds. No other animation exists.
inline bool SampleAnimations(const HvString& name, HvNode* root)
{
    if (std::string(name.CStr()) != "tankd0.anm" || !root) return false;
    auto* turret = dynamic_cast<HvKeyframedNode*>(root->FindGroupContaining(HvString("<turret>")));
    if (!turret) return false;
    HvPositionKey* keys[2] = {new HvLinearPositionKey, new HvLinearPositionKey};
    keys[0]->time = 0.0f, keys[0]->value = HvVector3(0, 0, 1.8f);
    keys[1]->time = 2.0f, keys[1]->value = HvVector3(0, 0, 1.0f);
    turret->SetPositionKeys(2, keys);
    return true;
}

inline bool SampleModels(const HvString& name, VehicleModel& out)
{
    if (std::string(name.CStr()) == "tank.pob") {
        out = TankModel();
        MirrorTree(out);
        return true;
    }
    // The game folder's file, as the data-file finder finds it, with its tree.
    return VehicleModel::LoadFile(name, out);
}

class VehicleGame {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    // False, with the reason in the log text, when the game could not be made.
    bool Start()
    {
        game.Write("data/actor/jeep.vcl", ReadSample("actor/jeep.vcl"));
        game.Write("data/actor/jeep.pob", ReadSample("actor/jeep.pob"));
        game.Write("data/equip/m16.gun", ReadSample("equip/m16.gun"));
        // A belt-fed gun: one fully automatic mode of 600 rounds a minute.
        std::string m60 = ReadSample("equip/m16.gun");
        const size_t from = m60.find("<Selective>"), to = m60.find("</Selective>");
        m60.replace(from, to - from,
                    "<Selective><SelectiveOption RateOfFire = \"600\" RoundsPerPull = \"1\" IsFullAuto = \"1\" "
                    "StartSound = \"m60.wav\"/>");
        game.Write("data/equip/m60.gun", m60);
        game.Write("data/actor/humvee.vcl",
                   "<VehicleFile><VersionNumber>1.0</VersionNumber><Type>1</Type><ModelName>jeep.pob</ModelName>"
                   "<WeaponCount>1</WeaponCount><Weapon WeaponType=\"0\" WeaponFilename=\"m60.gun\"/>"
                   "<BodyMass>1500</BodyMass><WheelMass>20</WheelMass><SuspensionStrength>115</SuspensionStrength>"
                   "<Acceleration>1.2</Acceleration><Deacceleration>0.6</Deacceleration><TopSpeed>5</TopSpeed>"
                   "</VehicleFile>");
        game.Write("data/equip/shell.prj", "<ProjectileFile><NameToken>SHELL</NameToken></ProjectileFile>");
        game.Write("data/actor/tank_t72.vcl",
                   "<VehicleFile><VersionNumber>1.0</VersionNumber><Type>6</Type><ModelName>tank.pob</ModelName>"
                   "<WeaponCount>1</WeaponCount><Weapon WeaponType=\"1\" WeaponFilename=\"shell.prj\"/>"
                   "<BodyMass>40000</BodyMass><SuspensionStrength>115</SuspensionStrength>"
                   "<Acceleration>2</Acceleration><Deacceleration>1</Deacceleration><TopSpeed>8</TopSpeed>"
                   "</VehicleFile>");
        OrlDataMgr& d = game.Start();
        d.CreatePools();
        d.LoadGuns();
        d.LoadProjectiles();
        d.LoadVehicles();
        HvClassUtils::GetInstance()->Register(SimGroundVehicle::kClassId, &SimGroundVehicle::Create);
        HvClassUtils::GetInstance()->Register(SimAirVehicle::kClassId, &SimAirVehicle::Create);
        HvClassUtils::GetInstance()->Register(57, &SimHuman::Create);
        rules = new SimTestRulesMgr;
        rules->ResetPlayers();
        HvGameRulesMgr::Publish(rules);
        clock = HvClock::GetInstance();
        clock->frameTime = kFrame;
        clock->gameTime = 10.0f;
        objects = OrlObjectMgr::GetInstance();
        objects->Initialize();
        OrlMAPLoader loader;
        game.Write("data/maps/training.map", ReadSample("maps/training.map"));
        if (!loader.Load("data\\maps\\training.map") || !loader.LoadRoomData()) return false;
        scene = HvSimScene::Get();
        yard = scene ? scene->FindRoomByName(HvString("1")) : nullptr;
        SimVehicle::SetModelSource(&SampleModels);
        SimVehicle::SetAnimationSource(&SampleAnimations);
        started = yard != nullptr;
        return started;
    }
    ~VehicleGame()
    {
        if (!objects) return;
        SimVehicle::SetModelSource(nullptr);
        SimVehicle::SetAnimationSource(nullptr);
        SimVehicle::SetVehicleFileSource(nullptr);
        SimVehicle::SetServerTest(nullptr);
        SimGroundVehicle::SetDamageGate(nullptr);
        if (ownsObjects) objects->Release();
        clock->Release();
        rules->Release();
    }

    // A ground vehicle made by the object manager (so its messages reach it),
    // owned by this peer unless owner says otherwise, placed at the point.
    SimGroundVehicle* Place(const char* file, const HvVector3& at, float heading = 0.0f, uint8_t owner = 0)
    {
        const int32_t id = nextId++;
        auto* v = dynamic_cast<SimGroundVehicle*>(objects->CreateGameObject(SimGroundVehicle::kClassId, id, owner));
        if (v) v->InitFromPlacement(HvString("v"), HvString(file), at, 2, 7, heading);
        return v;
    }
    SimHuman* Soldier(const HvVector3& at)
    {
        auto* h = dynamic_cast<SimHuman*>(objects->CreateGameObject(57, nextId++, 0));
        if (!h) return nullptr;
        h->currentState.position = at;
        // The soldier's shape, as its load sets it.
        h->collisionRadius = h->hitRadius = 0.35f;
        h->collisionHeight = h->hitHeight = 1.7f;
        h->SetRoom(scene->FindRoomAtPoint(at + HvVector3(0, 0, 1)));
        h->MarkBoundsDirty();
        return h;
    }
    // Frames of the clock's frame time: the time moves on, then the vehicle runs.
    void Run(SimVehicle& v, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            clock->gameTime += clock->frameTime;
            v.Run();
        }
    }
    // Drives at the speed (forward; bits 2: reverse); no network update is
    // awaited, so the owner keeps its own motion.
    void Drive(SimGroundVehicle& v, float speed, uint8_t bits = 1)
    {
        v.velocityCleared = 1;
        v.nextUpdateTime = 1e9f;
        v.currentState.targetSpeed = speed;
        v.currentState.speed = speed;
        v.currentState.driveBits = bits;
    }

    DataGameFolder game;
    mapfiletest::LoaderRig rig;
    bool started = false;
    // Cleared when the simulation manager has taken the object manager over.
    bool ownsObjects = true;
    SimTestRulesMgr* rules = nullptr;
    HvClock* clock = nullptr;
    OrlObjectMgr* objects = nullptr;
    HvSimScene* scene = nullptr;
    HvSimRoom* yard = nullptr;
    int32_t nextId = 10;
};

} // namespace vehiclekit
