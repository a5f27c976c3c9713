// What a side knows of an object (FindKnownObjectPosition) and the
// auto-target point, on the sample map with real soldiers: the awareness
// manager's own sightings feed the candidates, the rules give the mode and the
// session names the avatar.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "FakeSessionRules.h"
#include "FireKit.h"
#include "data/ActorFile.h"
#include "sim/ISimRatingRules.h"
#include "sim/tests/RatingRulesStub.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/camera/SimCamera.h"
#include "sim/human/SimHuman.h"

namespace {

using firekit::FireWorld;
using Contact = AwarenessContact;

struct ModeRules : RatingRulesStub {
    int32_t GetAutoTargetMode() override { return mode; }
    int32_t mode = 0;
};

class AutoTarget : public FireWorld {
protected:
    void SetUp() override
    {
        // A gun that fires projectiles gets no auto-target.
        std::string launcher = firekit::GunXml(1, 0.0f, 300.0f, 1);
        launcher.insert(launcher.rfind("</GunFile>"), "<ProjectileFileName>grenade.prj</ProjectileFileName>");
        game.Write("data/equip/grenadier.gun", launcher);
        ASSERT_NO_FATAL_FAILURE(FireWorld::SetUp());
        // The mission start makes the camera and the awareness manager; it
        // replaces the scene, so the map is loaded again.
        sim->InitMission(false);
        OrlMAPLoader loader;
        ASSERT_TRUE(loader.Load("data\\maps\\training.map") && loader.LoadRoomData());
        scene = HvSimScene::Get();
        yard = scene->FindRoomByName(HvString("1"));
        room0 = scene->FindRoomByName(HvString("0"));
        ASSERT_NE(yard, nullptr);
        ASSERT_NE(room0, nullptr);
        awareness = sim->GetAwareness();
        ASSERT_NE(awareness, nullptr);
        ASSERT_NE(sim->GetCamera(), nullptr);
        HvGameMessage* range = HvGameMessage::Create(113);
        range->AddParam(HvFloat::Create(100.0f));
        sim->HandleWeatherValue(range);
        range->Release();
        clock->gameTime = 10.0f;
        ISimRatingRules::Install(&rules);
    }
    void TearDown() override
    {
        ISimRatingRules::Install(nullptr);
        FireWorld::TearDown();
    }
    // A soldier of the side with his feet at (x, y, 0) in the room, facing
    // along x: without a skeleton his torso is his body origin (height 1.0),
    // his eyes and muzzle 1.6 up.
    SimHuman* Man(float x, float y, int32_t side, HvSimRoom* room, float facingX = 1.0f)
    {
        SimHuman* h = Soldier(HvVector3(x, y, 0.0f));
        h->index = side;
        h->viewRoom = room;
        h->scale0 = 0.5f;
        Move(*h, x, y);
        h->currentState.facing = HvVector3(facingX, 0.0f, 0.0f);
        h->currentState.fieldOfView = 1.5707964f;
        sim->RegisterController(h);
        return h;
    }
    static void Move(SimHuman& h, float x, float y)
    {
        h.currentState.position = HvVector3(x, y, 1.0f);
        h.worldCentre = HvVector3(x, y, 1.0f);
        h.aimPoint = h.eyePoint = h.headPoint = HvVector3(x, y, 1.6f);
        h.MarkBoundsDirty();
    }
    // The local player's own soldier, holding the gun in slot 0.
    SimHuman* Avatar(float x, float y, HvSimRoom* room, const char* gun = "rifle.gun")
    {
        SimHuman* h = Man(x, y, 0, room);
        h->SetAIControlled(0);
        h->inventory.AddFirearmByName(0, HvString(gun), 1);
        h->currentState.itemIndex = 0;
        session.subject = h->GetObjectId();
        return h;
    }
    void Sense(int n = 2)
    {
        for (int i = 0; i < n; ++i) {
            clock->gameTime += 0.05f;
            awareness->Update();
        }
    }
    static HvVector3 Torso(SimHuman* h)
    {
        HvVector3 t;
        h->GetTorsoPoint(&t);
        return t;
    }

    FakeSessionRules session;
    ModeRules rules;
    AwarenessMgr* awareness = nullptr;
};

void ExpectNear(const HvVector3& a, const HvVector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(AutoTarget, OffOrWithoutAGunThePointIsTenUnitsAheadOfTheMuzzle)
{
    sim->UpdateAutoTarget();
    ExpectNear(sim->GetAutoTargetPoint(), HvVector3()); // nobody to aim for
    EXPECT_FALSE(sim->IsAutoTargetFound());

    SimHuman* me = Avatar(20, 20, yard);
    Man(35, 20, 1, yard, -1.0f); // an enemy straight ahead, in sight
    Sense();
    const HvVector3 ahead(30.0f, 20.0f, 1.6f);
    struct Case {
        const char* what;
        int32_t mode;
        const char* gun;
        bool avatar;
    } cases[] = {
        {"auto-targeting off", 0, "rifle.gun", true},
        {"a gun that fires projectiles", 2, "grenadier.gun", true},
        {"the camera's soldier, not the avatar", 2, "rifle.gun", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rules.mode = c.mode;
        me->inventory.DeleteItem(0);
        me->inventory.AddFirearmByName(0, HvString(c.gun), 1);
        session.subject = c.avatar ? me->GetObjectId() : -1;
        sim->GetCamera()->SetTargetId(me->GetObjectId());
        sim->UpdateAutoTarget();
        ExpectNear(sim->GetAutoTargetPoint(), ahead);
        EXPECT_FALSE(sim->IsAutoTargetFound());
    }
}

TEST_F(AutoTarget, TheModesChooseByDistanceInTheNarrowConeOrByTheAxis)
{
    Avatar(20, 20, yard);
    SimHuman* near = Man(30, 20.5f, 1, yard, -1.0f);   // 10 off, 0.05 rad off the axis
    SimHuman* onAxis = Man(40, 20, 1, yard, -1.0f);    // 20 off, on the axis
    SimHuman* wide = Man(25, 23, 1, yard, -1.0f);      // near but 0.54 rad off
    Sense();
    for (SimHuman* e : {near, onAxis, wide})
        ASSERT_EQ(awareness->FindContact(sim->GetAvatarHuman(), e->GetObjectId())->State(), Contact::kInSight);

    // Mode 1: the nearest inside cos(0.1 fov) wins though another lies on the axis.
    rules.mode = 1;
    sim->UpdateAutoTarget();
    EXPECT_TRUE(sim->IsAutoTargetFound());
    ExpectNear(sim->GetAutoTargetPoint(), Torso(near));
    // Mode 2: (1 - c) x 10 x d: the one on the axis scores 0.
    rules.mode = 2;
    sim->UpdateAutoTarget();
    EXPECT_TRUE(sim->IsAutoTargetFound());
    ExpectNear(sim->GetAutoTargetPoint(), Torso(onAxis));
}

TEST_F(AutoTarget, TeammatesAndTheLongDeadAreNeverChosen)
{
    rules.mode = 2;
    Avatar(20, 20, yard);
    // Scores (1 - c) x 10 x d: the dead man on the axis 0, the teammate about
    // 0.12, the enemy about 0.25.
    SimHuman* teammate = Man(30, 19.5f, 0, yard, -1.0f);
    SimHuman* enemy = Man(40, 21, 1, yard, -1.0f);
    SimHuman* deadOnAxis = Man(45, 20, 1, yard, -1.0f);
    Sense();
    // The teammate in sight in the avatar's current list, as a human: only
    // his side keeps him out.
    SimHuman* me = sim->GetAvatarHuman();
    awareness->RecordSighting(me, teammate, Torso(teammate), true, true, awareness->GetFrameCounter(),
                              Contact::kInSight);
    const Contact* mate = awareness->FindContact(me, teammate->GetObjectId());
    ASSERT_NE(mate, nullptr);
    ASSERT_EQ(mate->Category(), 1u);
    ASSERT_TRUE(awareness->GetList(me)->InCurrent(mate));
    deadOnAxis->currentState.deathTime = clock->gameTime - 0.6f;
    sim->UpdateAutoTarget();
    EXPECT_TRUE(sim->IsAutoTargetFound());
    ExpectNear(sim->GetAutoTargetPoint(), Torso(enemy));
    // Just killed: still a target.
    deadOnAxis->currentState.deathTime = clock->gameTime - 0.4f;
    sim->UpdateAutoTarget();
    EXPECT_TRUE(sim->IsAutoTargetFound());
    ExpectNear(sim->GetAutoTargetPoint(), Torso(deadOnAxis));
}

TEST_F(AutoTarget, ATargetHiddenBehindAWallLeavesTheFlagClear)
{
    rules.mode = 2;
    HvSimRoom* room2 = scene->FindRoomByName(HvString("2"));
    ASSERT_NE(room2, nullptr);
    // Room "0" (0..10 x 100..110) opens east into "2" at y 104..106.
    Avatar(5, 105, room0);
    SimHuman* enemy = Man(15, 105, 1, room2, -1.0f);
    Sense();
    ASSERT_EQ(awareness->FindContact(sim->GetAvatarHuman(), enemy->GetObjectId())->State(), Contact::kInSight);
    sim->UpdateAutoTarget();
    EXPECT_TRUE(sim->IsAutoTargetFound()); // through the doorway
    ExpectNear(sim->GetAutoTargetPoint(), Torso(enemy));
    // Stepped behind the wall before the awareness noticed: both lines are
    // blocked; the point keeps the torso, the flag is clear.
    Move(*enemy, 15, 102);
    sim->UpdateAutoTarget();
    EXPECT_FALSE(sim->IsAutoTargetFound());
    ExpectNear(sim->GetAutoTargetPoint(), Torso(enemy));
}

TEST_F(AutoTarget, WhatASideKnowsOfAnObject)
{
    SimHuman* x1 = Man(20, 20, 0, yard);
    SimHuman* x2 = Man(22, 20, 0, yard);
    SimHuman* fallen = Man(24, 20, 0, yard);
    SimHuman* other = Man(26, 20, 2, yard);
    SimHuman* o = Man(40, 30, 1, yard);
    awareness->EnsureBuilt();
    // Each observer gets a record of o in the given state (99: none).
    auto set = [&](SimHuman* x, uint32_t state, const HvVector3& at, float seen) {
        Contact report;
        report.sourceId = report.contactId = o->GetObjectId();
        report.SetCategory(1);
        awareness->UpdateContact(x, report);
        Contact* r = awareness->FindContact(x, o->GetObjectId());
        ASSERT_NE(r, nullptr);
        r->SetState(state);
        r->position = at;
        r->lastSeen = seen;
    };
    const HvVector3 p1(1, 2, 3), p2(4, 5, 6);
    struct Case {
        const char* what;
        uint32_t s1, s2;
        int32_t answer;
        HvVector3 position;
        float time;
    } cases[] = {
        {"nothing known", Contact::kReported, Contact::kReported, 0, HvVector3(-1, -1, -1), -1.0f},
        {"one lost record", Contact::kLost, Contact::kReported, 2, p1, 1.0f},
        {"the later lost record wins", Contact::kLost, Contact::kLost, 2, p2, 2.0f},
        {"a lost record, then one in sight", Contact::kLost, Contact::kInSight, 1, HvVector3(40, 30, 1), 2.0f},
        {"sensed without sight", Contact::kSensed, Contact::kLost, 1, HvVector3(40, 30, 1), 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set(x1, c.s1, p1, 1.0f);
        set(x2, c.s2, p2, 2.0f);
        HvVector3 position(-1, -1, -1);
        float time = -1.0f;
        EXPECT_EQ(sim->FindKnownObjectPosition(static_cast<OrlSimController*>(o), 0, position, time), c.answer);
        ExpectNear(position, c.position);
        EXPECT_FLOAT_EQ(time, c.time);
    }
    // A dead soldier and another side count for nothing.
    set(x1, Contact::kReported, p1, 1.0f);
    set(x2, Contact::kReported, p2, 2.0f);
    set(fallen, Contact::kInSight, p1, 3.0f);
    fallen->currentState.deathTime = 1.0f;
    set(other, Contact::kInSight, p1, 3.0f);
    HvVector3 position;
    float time = -1.0f;
    EXPECT_EQ(sim->FindKnownObjectPosition(static_cast<OrlSimController*>(o), 0, position, time), 0);
    EXPECT_EQ(sim->FindKnownObjectPosition(static_cast<OrlSimController*>(o), 2, position, time), 1);
    EXPECT_EQ(sim->FindKnownObjectPosition(nullptr, 0, position, time), 0);
}

// The services with a soldier AI that knows one behaviour per human.
struct NamedServices : firekit::Services {
    bool GetBehaviourName(int32_t id, HvString& name) override
    {
        name = id == named ? HvString("Patrol") : HvString("* empty *");
        return true;
    }
    int32_t named = -1;
};

TEST_F(AutoTarget, HumansNameTheirActorsAndTheirBehaviour)
{
    ActorFile alpha, bravo;
    alpha.actorName = HvString("Alpha");
    bravo.actorName = HvString("Bravo");
    SimHuman* a = Man(20, 20, 0, yard);
    a->actorRecord = &alpha;
    SimHuman* none = Man(22, 20, 0, yard); // no actor record: an empty name
    firekit::Gunner* gunner = MakeGunner(HvVector3(24, 20, 1.5f), "rifle.gun");
    SimHuman* b = Man(26, 20, 1, yard);
    b->actorRecord = &bravo;
    HvArray<HvString> names{2};
    names.Append(HvString("kept"));
    sim->CollectHumanActorNames(names);
    ASSERT_EQ(names.Count(), 4);
    EXPECT_EQ(names[0], HvString("kept")) << "appended at the end";
    EXPECT_EQ(names[1], HvString("Alpha"));
    EXPECT_EQ(names[2].Length(), 0u);
    EXPECT_EQ(names[3], HvString("Bravo"));

    a->name = HvString("Able");
    gunner->name = HvString("gun");
    HvString text;
    sim->DescribeObject(a->GetObjectId(), text);
    EXPECT_EQ(text, HvString("Able: ")) << "without an AI to ask, the name alone";
    {
        NamedServices ai;
        ai.named = a->GetObjectId();
        sim->DescribeObject(a->GetObjectId(), text);
        EXPECT_EQ(text, HvString("Able: Patrol"));
        sim->DescribeObject(none->GetObjectId(), text);
        EXPECT_EQ(text, HvString(none->name) + ": * empty *");
        sim->DescribeObject(gunner->GetObjectId(), text);
        EXPECT_EQ(text, HvString("gun: ")) << "only a human has a behaviour";
    }
}

} // namespace
