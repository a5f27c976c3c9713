// The door in the sample map's doorway between room "0" and the yard: open,
// close, reversal from where it stands, hold by a soldier in its swing and
// the reversal after the hold limit, locks, shotgun breach and blast
// opening, the follower peer's snap to the owner's record, the portal's open
// state, the save stream, and no pointer left in the portal once it is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "DynamicPropKit.h"
#include "data/ExplosionData.h"
#include "data/GunFile.h"
#include "sim/HvGameObjectMgr.h"
#include "world/HvSimPortal.h"

namespace {

using dynkit::Recorder;

const char* kDoorKeys = "collision2d=box\ncollision3d=box\ndestroycatagory=heavy\npenetrationType=solidThickWood\n"
                        "startSound=0:door_open.wav:0:0:\nstopSound=0:door_shut.wav:0:0:\n"
                        "operatingSound=0:door_creak.wav:1:0:\n";

class DoorTest : public ::testing::Test, public dynkit::DynamicPropGame {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartDynamic()) << DataGameFolder::LogText();
        // A leaf of 2.0 x 0.1 x 2.2 that fills the doorway from (4, 100) to (6, 100).
        AddModel("door.pob", dynkit::BoxModel("door", kDoorKeys, {-1, -0.05f, 0}, {1, 0.05f, 2.2f}));
        for (HvSimPortal* p : scene->portals)
            if (p && p->corners[0].y == 100.0f && p->corners[1].y == 100.0f && p->corners[0].z == 0.0f) doorway = p;
        ASSERT_NE(doorway, nullptr);
    }
    SimDoor* Door(const char* nodeName = "0_door01<door>", uint8_t owner = 0)
    {
        return Make<SimDoor>(MapNode("door.pob", nodeName, {5, 100, 0}), true, owner);
    }
    static void Request(const SimDoor& d, int32_t requester, bool open)
    {
        HvGameMessage* m = HvGameMessage::Create(SimDoor::kMsgOpenRequest);
        m->AddParam(HvLong::Create(d.GetObjectId()));
        m->AddParam(HvLong::Create(requester));
        m->AddParam(HvBool::Create(open));
        Post(m);
    }
    static void Lock(const SimDoor& d, bool locked)
    {
        HvGameMessage* m = HvGameMessage::Create(SimDoor::kMsgLockRequest);
        m->AddParam(HvLong::Create(d.GetObjectId()));
        m->AddParam(HvLong::Create(-1));
        m->AddParam(HvBool::Create(locked));
        Post(m);
    }
    uint16_t Gun(uint16_t pellets)
    {
        const uint16_t index = uint16_t(data->FindGunIndex(HvString("m16.gun")));
        GunFile* gun = data->GetGun(int64_t(index));
        gun->velocityCoefficients[0] = 1.0f;
        gun->killCoefficients[0] = 2000.0f;
        gun->projectileCount = pellets;
        return index;
    }
    float Shoot(SimDoor& d, uint16_t pellets, float distance)
    {
        float power = 1.0f;
        d.BulletHit(nullptr, Gun(pellets), 0, distance, HvVector3(0, 0, 1), HvVector3(0, 1, 0), HvVector3(),
                    HvVector3(0, 1, 0), power);
        return power;
    }
    // Ticks of 0.1 s.
    void Ticks(SimDoor& d, int n)
    {
        clock->frameTime = 0.1f;
        Tick(d, n);
    }
    HvSimPortal* doorway = nullptr;
    dynkit::Services services;
    dynkit::Sounds sounds;
};

TEST_F(DoorTest, TheDoorOpensAndClosesAndThePortalFollowsIt)
{
    SimDoor* d = Door();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->IsDoor());
    EXPECT_FALSE(d->IsAutomatic());
    ASSERT_EQ(doorway->controllers.Count(), 1);
    EXPECT_EQ(doorway->controllers[0], d);
    EXPECT_FALSE(SimPortalIsOpen(*doorway));
    Ticks(*d, 1);
    sounds.played.clear();

    Request(*d, 7, true);
    EXPECT_TRUE(d->IsDoorMoving());
    EXPECT_TRUE(SimPortalIsOpen(*doorway)); // a moving door lets through
    EXPECT_EQ(sounds.played, std::vector<std::string>{"door_open.wav"});
    EXPECT_TRUE(services.looping);
    Ticks(*d, 18);
    EXPECT_TRUE(d->IsDoorMoving());
    EXPECT_FALSE(d->open);
    Ticks(*d, 2); // past 2.0 s: open
    EXPECT_FALSE(d->IsDoorMoving());
    EXPECT_TRUE(d->open && d->GetDoorState());
    EXPECT_TRUE(d->State().flags & SimDoorState::kOpen);
    EXPECT_FALSE(services.looping);
    EXPECT_TRUE(SimPortalIsOpen(*doorway));
    EXPECT_EQ(sounds.played.size(), 1u); // opening ends silently
    EXPECT_EQ(services.notices.back(), "opened " + std::to_string(d->GetObjectId()));

    Request(*d, 7, false);
    EXPECT_EQ(sounds.played.size(), 1u); // a closing door plays no start sound
    Ticks(*d, 21);
    EXPECT_FALSE(d->open);
    EXPECT_FALSE(d->State().flags & SimDoorState::kOpen);
    EXPECT_EQ(sounds.played.back(), "door_shut.wav");
    EXPECT_EQ(services.notices.back(), "closed " + std::to_string(d->GetObjectId()));
    EXPECT_FALSE(SimPortalIsOpen(*doorway));
    // A destroyed door counts as open.
    d->destroyed = true;
    EXPECT_TRUE(SimPortalIsOpen(*doorway));
}

TEST_F(DoorTest, ACloseRequestAt30PercentReversesFromWhereItStands)
{
    SimDoor* d = Door();
    ASSERT_NE(d, nullptr);
    Ticks(*d, 1);
    Request(*d, 7, true);
    Ticks(*d, 6); // 0.6 of 2.0 s
    ASSERT_NEAR(services.shown.back(), 0.6f, 1e-4f);
    // Asked to open again: the motion goes on, it does not jump.
    Request(*d, 7, true);
    Ticks(*d, 1);
    EXPECT_NEAR(services.shown.back(), 0.7f, 1e-4f);
    Request(*d, 7, false);
    EXPECT_TRUE(d->reverse);
    Ticks(*d, 1);
    EXPECT_NEAR(services.shown.back(), 0.6f, 1e-4f);
    Ticks(*d, 5);
    EXPECT_TRUE(d->IsDoorMoving());
    Ticks(*d, 2); // 0.7 s of closing after 0.7 s of opening
    EXPECT_FALSE(d->IsDoorMoving());
    EXPECT_FALSE(d->open);
}

TEST_F(DoorTest, ASoldierInTheSwingHoldsTheDoorUntilItReverses)
{
    SimDoor* d = Door();
    ASSERT_NE(d, nullptr);
    Ticks(*d, 1);
    SimHuman* h = Soldier({5, 100.2f, 0});
    ASSERT_NE(h, nullptr);
    h->previousState.position = h->currentState.position;
    h->worldCentre = h->currentState.position;
    h->positionDirty = h->transformDirty = 0;
    h->SetRoom(room0);
    h->RelinkToVoxels();
    ASSERT_TRUE(d->IsObstructed());
    Recorder requests(SimDoor::kMsgOpenRequest);
    Request(*d, 7, true);
    Ticks(*d, 3);
    EXPECT_TRUE(d->State().flags & SimDoorState::kHeld);
    const float held = services.shown.back();
    Ticks(*d, 20);
    EXPECT_EQ(services.shown.back(), held); // held at its last free frame
    EXPECT_TRUE(d->IsDoorMoving());
    Ticks(*d, 30); // the 5.0 s hold limit: the door turns back, naming itself
    ASSERT_EQ(requests.Count(), 2u);
    EXPECT_EQ(requests.got[1].Word(1), uint32_t(d->GetObjectId()));
    EXPECT_FALSE(requests.got[1].flags[2]);
    EXPECT_TRUE(d->reverse);
    // The way is free again: it closes.
    h->DetachFromWorld();
    EXPECT_FALSE(d->IsObstructed());
    Ticks(*d, 25);
    EXPECT_FALSE(d->State().flags & SimDoorState::kHeld);
    EXPECT_FALSE(d->IsDoorMoving());
    EXPECT_FALSE(d->open);
}

TEST_F(DoorTest, LocksShotgunBreachAndBlastOpening)
{
    Recorder requests(SimDoor::kMsgOpenRequest), hits(SimDynamic::kMsgHitResult);
    SimDoor* d = Door();
    ASSERT_NE(d, nullptr);
    Lock(*d, true);
    EXPECT_TRUE(d->IsDoorLocked());
    EXPECT_EQ(Shoot(*d, 8, 2.0f), 0.0f); // a locked door spends the shot
    ExplosionData blast;
    blast.sets[0].v0 = 1.0f, blast.sets[0].k1 = 1000.0f;
    d->BlastHit(nullptr, &blast, 0, true, false, true, true, 1.0f, HvVector3(), HvVector3(), true);
    EXPECT_EQ(requests.Count(), 0u);
    EXPECT_EQ(hits.Count(), 0u);
    EXPECT_FALSE(d->IsDoorMoving());

    Lock(*d, false);
    const struct {
        uint16_t pellets;
        float distance;
        bool opens;
    } kShots[] = {{1, 1.0f, false}, {1, 10.0f, false}, {8, 3.0f, false}, {8, 2.0f, true}};
    for (const auto& s : kShots) {
        requests.got.clear();
        Shoot(*d, s.pellets, s.distance);
        EXPECT_EQ(requests.Count(), s.opens ? 1u : 0u) << s.pellets << " at " << s.distance;
    }
    EXPECT_TRUE(d->IsDoorMoving());
    EXPECT_EQ(requests.got[0].Word(1), 0xFFFFFFFFu); // the shooter (none here)
    EXPECT_TRUE(requests.got[0].flags[2]);

    // A blast throws a still, shut door open in its own name.
    SimDoor* e = Door("0_door02<door>");
    requests.got.clear();
    e->BlastHit(nullptr, &blast, 0, true, false, true, true, 1.0f, HvVector3(), HvVector3(), true);
    ASSERT_EQ(requests.Count(), 1u);
    EXPECT_EQ(requests.got[0].Word(1), uint32_t(e->GetObjectId()));
    // Message 457 unlocks a locked door as it opens it.
    SimDoor* f = Door("0_door03<door>");
    Lock(*f, true);
    Request(*f, 7, true);
    EXPECT_FALSE(f->IsDoorLocked());
    EXPECT_TRUE(f->IsDoorMoving());
}

TEST_F(DoorTest, AFollowerSnapsToTheOwnersOpenBit)
{
    SimDoor* d = Door("0_door01<door>", 1); // player 1's; this peer is player 0
    ASSERT_NE(d, nullptr);
    Ticks(*d, 1);
    HvGameMessage* m = HvGameMessage::Create(SimDynamicState::kMessageId);
    m->AddParam(HvLong::Create(d->GetObjectId()));
    m->AddParam(HvUChar::Create(SimDoorState::kOpen));
    m->AddParam(HvFloat::Create(0.0f));
    Post(m);
    Ticks(*d, 1);
    EXPECT_TRUE(d->open);
    EXPECT_NEAR(services.shown.back(), 2.0f, 1e-4f); // shown fully open
    EXPECT_FALSE(d->IsDoorMoving());
    // A follower never writes the record.
    Request(*d, 7, false);
    EXPECT_TRUE(d->State().flags & SimDoorState::kOpen);
}

TEST_F(DoorTest, AnAutomaticDoorIsNotUsedByHand)
{
    SimDoor* d = Door("0_door01<adoor>");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->IsAutomatic());
    EXPECT_TRUE(d->BlocksUse());
}

TEST_F(DoorTest, SaveStreamKeepsTheOpenDoor)
{
    SimDoor* d = Door();
    Ticks(*d, 1);
    Request(*d, 7, true);
    Ticks(*d, 21);
    ASSERT_TRUE(d->open);
    std::ostringstream out(std::ios::binary);
    d->Write(out);
    SimDoor* e = Door("0_door02<door>");
    std::istringstream in(out.str(), std::ios::binary);
    e->Read(in);
    ASSERT_FALSE(in.fail()) << DataGameFolder::LogText();
    EXPECT_TRUE(e->open);
    EXPECT_TRUE(e->State().flags & SimDoorState::kOpen);
    std::istringstream cut(out.str().substr(0, out.str().size() - 1), std::ios::binary);
    SimDoor* f = Door("0_door03<door>");
    f->Read(cut);
    EXPECT_TRUE(cut.fail());
    EXPECT_FALSE(f->open);
}

TEST_F(DoorTest, ADoorThatIsGoneLeavesNoPointerInThePortal)
{
    SimDoor* d = Door();
    ASSERT_EQ(doorway->controllers.Count(), 1);
    const int32_t id = d->GetObjectId();
    HvGameMessage* m = HvGameMessage::Create(HvGameObjectMgr::kMsgDeleteNow);
    m->AddParam(HvLong::Create(id));
    Post(m);
    ASSERT_EQ(objects->GetGameObject(id), nullptr);
    EXPECT_EQ(doorway->controllers.Count(), 0);
    EXPECT_TRUE(SimPortalIsOpen(*doorway));
}

} // namespace
