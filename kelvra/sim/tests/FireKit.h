// The shot and blast tests' game: the vehicles' test game (the sample map,
// the data manager with the sample rifle and the guns of FireObjects.h, the
// object manager, the rules) with the simulation manager on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FireObjects.h"
#include "VehicleGame.h"
#include "data/ExplosionData.h"
#include "data/GunFile.h"
#include "data/InventoryItem.h"
#include "framework/HvGameStateMgr.h"
#include "sim/ISimCombatServices.h"
#include "sim/OrlSimulationMgr.h"

namespace firekit {

class FireWorld : public ::testing::Test, public vehiclekit::VehicleGame {
protected:
    void SetUp() override
    {
        game.Write("data/equip/shotgun.gun", GunXml(3, 0.05f, 200.0f, 2));
        game.Write("data/equip/rifle.gun", GunXml(1, 0.0f, 300.0f, 1));
        game.Write("data/equip/quiet.gun", GunXml(1, 0.0f, 300.0f, 1, 1));
        game.Write("data/equip/launcher.gun", GunXml(1, 0.0f, 300.0f, 5));
        ASSERT_TRUE(Start()) << DataGameFolder::LogText();
        HvClassUtils::GetInstance()->Register(Gunner::kClassId, &Gunner::Make);
        HvClassUtils::GetInstance()->Register(Body::kClassId, &Body::Make);
        HvClassUtils::GetInstance()->Register(Bomb::kClassId, &Bomb::Make);
        states = new HvGameStateMgr;
        HvGameStateMgr::Publish(states);
        sim = OrlSimulationMgr::GetInstance();
        ownsObjects = false;
        ASSERT_EQ(sim->Initialize(), 0);
        objects->SetReplication(true);
        room0 = scene->FindRoomByName(HvString("0"));
        ASSERT_NE(room0, nullptr);
    }
    void TearDown() override
    {
        if (sim) sim->Release();
        if (states) states->Release();
    }
    uint16_t GunId(const char* file) { return OrlDataMgr::Existing()->FindGunIndex(HvString(file)); }
    Gunner* MakeGunner(const HvVector3& at, const char* gunFile, uint8_t owner = 0)
    {
        auto* g = dynamic_cast<Gunner*>(objects->CreateGameObject(Gunner::kClassId, nextId++, owner));
        g->gun.SetById(GunId(gunFile));
        g->muzzle = at;
        g->worldCentre = at;
        g->positionDirty = g->transformDirty = 0;
        g->SetRoom(scene->FindRoomAtPoint(at));
        sim->RegisterController(g);
        return g;
    }
    Body* MakeBody(const HvVector3& base, float keep, uint8_t owner = 0)
    {
        auto* b = dynamic_cast<Body*>(objects->CreateGameObject(Body::kClassId, nextId++, owner));
        b->keep = keep;
        b->hitRadius = 0.35f;
        b->hitHeight = 1.7f;
        b->worldCentre = base;
        b->positionDirty = b->transformDirty = 0;
        b->UpdateRoom(scene->FindRoomAtPoint(base + HvVector3(0, 0, 1)));
        b->RelinkToVoxels();
        sim->RegisterController(b);
        return b;
    }
    Bomb* MakeBomb(const HvVector3& at, float radius, uint8_t owner = 0)
    {
        auto* b = dynamic_cast<Bomb*>(objects->CreateGameObject(Bomb::kClassId, nextId++, owner));
        b->data.blastRadius = radius;
        b->data.blastRadiusSquared = radius * radius;
        b->worldCentre = at;
        b->positionDirty = b->transformDirty = 0;
        b->SetRoom(scene->FindRoomAtPoint(at));
        sim->RegisterController(b);
        return b;
    }
    // A message from this peer (unrouted) or, with a sender, from that peer.
    static void Send(HvGameMessage* m, int sender = -1)
    {
        if (sender >= 0) {
            m->SetSender(static_cast<uint8_t>(sender));
            m->SetRouted(true);
            OrlMessageMgr::GetInstance()->Dispatch(m, false);
            m->Release();
            return;
        }
        OrlMessageMgr::GetInstance()->PostAndRelease(m);
    }
    static HvGameMessage* Shot(uint16_t id, int32_t shooter, int8_t item)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        m->AddParam(HvLong::Create(shooter));
        m->AddParam(HvChar::Create(item));
        return m;
    }
    void Resolve(Gunner* g, const HvVector3& aim, int sender = -1, int8_t item = 0)
    {
        HvGameMessage* m = Shot(OrlSimulationMgr::kMsgResolveShot, g->GetObjectId(), item);
        m->AddParam(HvFloat3::Create(g->muzzle));
        m->AddParam(HvFloat3::Create(aim));
        Send(m, sender);
    }

    HvGameStateMgr* states = nullptr;
    OrlSimulationMgr* sim = nullptr;
    HvSimRoom* room0 = nullptr;
};

} // namespace firekit
