// The soldier's combat links to the objects about him: the vehicle he rides
// learns of a hit, a stationary gun's hits and kills go to its operator, a
// blast through a wall finds his three points, the use key on doors and
// devices, and the firing sound kept at the item in hand.
#include <gtest/gtest.h>

#include <cfloat>

#include "FakeSessionRules.h"
#include "SimHumanHitKit.h"
#include "framework/HvClassUtils.h"
#include "sim/human/HumanMotion.h"
#include "sim/props/SimDoor.h"
#include "sim/props/SimGun.h"
#include "sim/props/SimManipulatableObject.h"
#include "sim/vehicles/SimGroundVehicle.h"
#include "sim/vehicles/SimVehicle.h"

using namespace SimHumanCombat;

namespace {

// Adds soldiers that the object manager can find by id. The links tested here are held as numbers
// (operatorId, vehicleId, workedObjectId), so the code has to look the partner up and cope when
// nobody answers to the number.
class CombatLinksTest : public SoldierHitTest {
protected:
    void SetUp() override
    {
        SoldierHitTest::SetUp();
        HvClassUtils::GetInstance()->Register(SimGun::kClassId, &SimGun::Create);
    }
    // A soldier registered with the object manager (found by id).
    SimHuman* Registered(int32_t id, int32_t company)
    {
        // The cast gives null when nothing was created as well as when the object is of another
        // type, so a test asserts on the result before it uses the soldier.
        auto* s = dynamic_cast<SimHuman*>(objects->CreateGameObject(SimHuman::kClassId, id, 0));
        if (s) {
            s->companyIndex = company;
            s->displayName = HvWString(u"Gunner");
        }
        return s;
    }
    // Calls BulletHit directly with no projectile in flight. Tests that need another weapon make
    // the call themselves.
    void HitBy(OrlSimController* shooter, int32_t bone = 3)
    {
        float power = 1.0f;
        human->BulletHit(shooter, Gun("m16.gun"), static_cast<uint32_t>(bone), 10.0f, HvVector3(), HvVector3(),
                         HvVector3(), HvVector3(-1.0f, 0.0f, 0.0f), power);
    }
};

// A gun keeps no score: its operatorId is followed to a soldier, who gets the kill, the name and
// the company comparison. The three parts are a kill, a wound by a friend, and a gun with nobody
// to credit.
TEST_F(CombatLinksTest, AStationaryGunsKillsAndHitsGoToItsOperator)
{
    SimHuman* gunner = Registered(30, 2);
    ASSERT_NE(gunner, nullptr);
    SimGun gun;
    // The gun is 40, its operator 30 and the victim 7. The ids must differ, because the notes
    // below tell gun and operator apart by number alone.
    gun.SetObjectId(40);
    gun.operatorId = 30;
    teams.playerCompany = 1;
    teams.aiCompany = 2;

    actor.weapon = 0; // every effective hit kills
    HitBy(&gun);
    EXPECT_EQ(LastFlags(), uint32_t(kKilled));
    EXPECT_EQ(human->killerId, 30) << "the operator killed him";
    EXPECT_EQ(gunner->shooterDataA.kills, 1);
    EXPECT_EQ(gunner->shooterDataA.hits, 0) << "a gun's hit gives the name, no hit counted";
    EXPECT_TRUE(*human->GetLastAttackerName() == HvWString(u"Gunner"));
    // Two controllers hear of one kill: company 2 that it killed soldier 7, and the victim's
    // company 1 that it lost a man to 30, the operator, and not to gun 40.
    EXPECT_EQ(teams.notes, (std::vector<std::string>{"kill 2 of 7", "killed 1 by 30"}));

    // A wound from the gun: the operator's company decides "by a friend".
    teams.notes.clear();
    actor.weapon = 8;
    // The gunner joins the victim's company 1 while actor.weapon at 8 keeps the hit from killing,
    // so the outcome is a friendly wound.
    gunner->companyIndex = 1;
    float power = 1.0f;
    human->BulletHit(&gun, Gun("armour.gun"), 7u, 10.0f, HvVector3(), HvVector3(), HvVector3(),
                     HvVector3(-1.0f, 0.0f, 0.0f), power);
    EXPECT_EQ(LastFlags(), uint32_t(kBullet));
    EXPECT_EQ(teams.notes, (std::vector<std::string>{"hit 1 friend"}));

    // A gun nobody mans, or whose operator is gone, credits nobody: the
    // victim's controller hears of the gun itself.
    struct Row {
        int32_t operatorId;
    } rows[] = {{-1}, {31}};
    actor.weapon = 0;
    for (const Row& r : rows) {
        teams.notes.clear();
        // The first hit left 30 here. Without the reset that old id would remain and fail the
        // check for -1.
        human->killerId = -1;
        gun.operatorId = r.operatorId;
        HitBy(&gun);
        EXPECT_EQ(LastFlags(), uint32_t(kKilled)) << r.operatorId;
        EXPECT_EQ(human->killerId, -1) << r.operatorId;
        // With no operator found the id falls back to the gun's own 40, and there is no "kill"
        // line because no company can be credited.
        EXPECT_EQ(teams.notes, (std::vector<std::string>{"killed 1 by 40"})) << r.operatorId;
    }
    // Still the one kill of the first hit. The gunner is registered under 30 all along, so this
    // shows that the two later kills did not reach him.
    EXPECT_EQ(gunner->shooterDataA.kills, 1);
}

TEST_F(CombatLinksTest, AHitPassengerMarksHisVehicleHit)
{
    // The class is registered first because the next line asks the object manager to make a
    // vehicle by class id.
    HvClassUtils::GetInstance()->Register(SimGroundVehicle::kClassId, &SimGroundVehicle::Create);
    auto* made = dynamic_cast<SimVehicle*>(objects->CreateGameObject(SimGroundVehicle::kClassId, 50, 0));
    ASSERT_NE(made, nullptr);
    SimVehicle& vehicle = *made;
    struct Row {
        int32_t vehicleId;
        uint8_t flag;
    } rows[] = {{-1, 0}, {51, 0} /* gone: skipped */, {50, 1}};
    for (const Row& r : rows) {
        // Cleared for each row, so that a mark can come from this row's hit alone.
        vehicle.statusFlagA = 0;
        human->vehicleId = r.vehicleId;
        float power = 1.0f;
        // The shooter is null on purpose: marking the vehicle needs nobody to credit.
        human->BulletHit(nullptr, Gun("blank.gun"), 7u, 10.0f, HvVector3(), HvVector3(), HvVector3(),
                         HvVector3(-1.0f, 0.0f, 0.0f), power);
        EXPECT_EQ(vehicle.statusFlagA, r.flag) << r.vehicleId;
    }
    // The seat is emptied before vehicle 50 is deleted, so the soldier does not go into the
    // teardown with the id of an object that is gone.
    human->vehicleId = -1;
    objects->DeleteGameObject(50);
}

TEST_F(CombatLinksTest, ABlastThroughAWallFindsTheThreePoints)
{
    EXPECT_EQ(human->GetBlastPartCount(), 3);
    const int32_t upper[] = {3, 8, 9, 10, 11, 12, 13};
    const int32_t legs[] = {15, 16, 17, 19, 20, 21, 14};
    // Parts 1 and 2 can land on another bone each time, so one round would try little of either
    // set. Part 0 stays on the aim point and the head.
    for (int32_t round = 0; round < 20; ++round) {
        EXPECT_EQ(human->GetBlastPartPosition(0), human->aimPoint);
        EXPECT_EQ(human->GetHitPartValue(0), 7u) << "the head";
        for (int32_t part : {1, 2}) {
            // The order matters: asking for the position picks the bone, and GetHitPartValue then
            // names the bone picked. Asked the other way round, it would name the bone of an
            // earlier point.
            const HvVector3 at = human->GetBlastPartPosition(part);
            const int32_t bone = static_cast<int32_t>(human->GetHitPartValue(part));
            const auto& set = part == 1 ? std::vector<int32_t>(std::begin(upper), std::end(upper))
                                        : std::vector<int32_t>(std::begin(legs), std::end(legs));
            EXPECT_NE(std::find(set.begin(), set.end(), bone), set.end()) << part << " bone " << bone;
            HvVector3 boneAt;
            human->GetBoneWorldPosition(boneAt, bone);
            EXPECT_EQ(at, boneAt) << "the part stands at its bone";
        }
    }
}

// A door with its state records, as placing it makes them.
struct PlacedDoor : SimDoor {
    // CreateState is called twice so that current_ and previous_ each own a record; handing one
    // record to both would free it twice.
    PlacedDoor()
    {
        current_.reset(CreateState());
        previous_.reset(CreateState());
    }
};

// The use key's door and device branches.
class UseTest : public CombatLinksTest {
protected:
    void SetUp() override
    {
        CombatLinksTest::SetUp();
        // Made after the base SetUp and dropped before the base TearDown, so it does not outlive
        // what the base provides. It collects 103, the locked door's notice, and 422, the use
        // target.
        used = std::make_unique<HitMessages>(std::initializer_list<uint16_t>{103, 422});
    }
    void TearDown() override
    {
        used.reset();
        CombatLinksTest::TearDown();
    }
    std::unique_ptr<HitMessages> used;
    FakeSessionRules session;
};

// Using a door has two stages: UseDoor stores the door's id and asks for the motion, and
// CompleteObjectAction later sends the use target for the stored id.
TEST_F(UseTest, AnUnlockedDoorPlaysTheDoorMotion)
{
    PlacedDoor door;
    door.SetObjectId(60);
    struct Row {
        uint8_t flags;
        // Flag 0x08 is what asks for the unlocking motion; 0x02 beside it makes no difference.
        uint8_t unlock;
    } rows[] = {{0x00, 0}, {0x08, 1}, {0x02 | 0x08, 1}};
    for (const Row& r : rows) {
        door.State().flags = r.flags;
        motion->actionARequested = 0;
        // 7 is neither of the expected values, so a match proves that UseDoor wrote the field.
        motion->actionAUnlock = 7;
        human->workedObjectId = 0xFFFFFFFFu;
        human->UseDoor(door);
        EXPECT_EQ(human->workedObjectId, 60u) << int(r.flags);
        EXPECT_EQ(motion->actionARequested, 1) << int(r.flags);
        EXPECT_EQ(motion->actionAUnlock, r.unlock) << int(r.flags);
    }
    // A door motion already asked for keeps its flags.
    door.State().flags = 0;
    // actionARequested is still 1 from the last row, which makes this a repeated request. With the
    // door's flags at 0 a fresh request would have replaced this 1 by 0.
    motion->actionAUnlock = 1;
    human->UseDoor(door);
    EXPECT_EQ(motion->actionAUnlock, 1);
    EXPECT_TRUE(used->all.empty()) << "the use target goes out when the motion ends";
    human->CompleteObjectAction();
    ASSERT_EQ(used->Of(422).size(), 1u);
    // The soldier's own id, 7, comes first and the door's, 60, second.
    EXPECT_EQ(used->Of(422)[0].ints, (std::vector<uint32_t>{7u, 60u}));
    // A door not placed yet has no state to read: it is used as a shut one.
    SimDoor bare;
    bare.SetObjectId(62);
    motion->actionARequested = 0;
    human->UseDoor(bare);
    EXPECT_EQ(human->workedObjectId, 62u);
}

// A locked door starts nothing for anybody: no motion, no stored id. The notice needs both the
// session's subject to be this soldier and status bit 0x08 to be set, and the last two rows each
// take one of these away.
TEST_F(UseTest, ALockedDoorTellsOnlyThePlayerPressingOn)
{
    PlacedDoor door;
    door.SetObjectId(61);
    door.State().flags = SimDoorState::kLocked;
    struct Row {
        const char* name;
        int32_t subject;
        uint8_t status;
        size_t notices;
    } rows[] = {
        {"the player pressing use", 7, 0x08, 1},
        {"the player not pressing", 7, 0x00, 0},
        {"another soldier", 8, 0x08, 0},
    };
    for (const Row& r : rows) {
        used->all.clear();
        session.subject = r.subject;
        human->currentState.statusFlags = r.status;
        human->workedObjectId = 0xFFFFFFFFu;
        motion->actionARequested = 0;
        human->UseDoor(door);
        EXPECT_EQ(used->Of(103).size(), r.notices) << r.name;
        EXPECT_EQ(human->workedObjectId, 0xFFFFFFFFu) << r.name;
        EXPECT_EQ(motion->actionARequested, 0) << r.name;
    }
    human->currentState.statusFlags = 0;
}

// A device with a playable motion gets that motion, and one without gets the use target sent on
// the spot. The device's id is stored either way.
TEST_F(UseTest, ADevicePlaysItsUseMotionOrIsUsedAtOnce)
{
    SimManipulatableObject device(HvString("panel"));
    device.SetObjectId(70);
    device.operatingTime = 2.5f;
    struct Row {
        const char* name;
        int32_t motion;
        int32_t stance;
        int32_t played; // 0: none, the use target sent at once
    } rows[] = {
        {"standing", 100, 0, 100},
        {"crouched: the next motion", 100, 1, 101},
        {"no motion", SimManipulatableObject::kNoMotion, 0, 0},
        {"the last motion crouched lies past the table", 618, 1, 0},
    };
    for (const Row& r : rows) {
        used->all.clear();
        device.operatingMotion = r.motion;
        motion->actionBRequested = 0;
        motion->actionBMotion = 0;
        human->workedObjectId = 0xFFFFFFFFu;
        // Stance 1 takes the number after the device's own, so 100 becomes 101. 618 would become
        // 619, which is past the table, and ends like kNoMotion.
        human->UseManipulatable(device, r.stance);
        EXPECT_EQ(human->workedObjectId, 70u) << r.name;
        EXPECT_EQ(motion->actionBRequested, r.played != 0 ? 1 : 0) << r.name;
        EXPECT_EQ(motion->actionBMotion, r.played) << r.name;
        // The duration is not reset between rows, so after a row without a motion it could still
        // hold the 2.5 of an earlier one.
        if (r.played) {
            EXPECT_FLOAT_EQ(motion->actionBDuration, 2.5f) << r.name;
        }
        // The two outcomes exclude each other: a message beside a requested motion would use the
        // device twice.
        EXPECT_EQ(used->Of(422).size(), r.played != 0 ? 0u : 1u) << r.name;
    }
}

TEST_F(CombatLinksTest, TheFiringSoundFollowsTheItemInHand)
{
    // Keeps the last placement and a count. The sound is an opaque pointer that is merely
    // compared, so the address of a plain int will do for one.
    struct PlacingSounds : HitSounds {
        void PlaceFiringSound(void* s, const HvVector3& point) override
        {
            placed = s;
            at = point;
            ++count;
        }
        void* placed = nullptr;
        HvVector3 at;
        int count = 0;
    } placing;
    IHumanSounds::Install(&placing);
    human->UpdateItemSoundPosition();
    EXPECT_EQ(placing.count, 0) << "no firing sound: nothing to place";
    int token = 0;
    human->firingSound = &token;
    human->UpdateItemSoundPosition();
    HvVector3 item;
    human->GetItemPointA(&item, human->currentState.itemIndex);
    EXPECT_EQ(placing.count, 1);
    EXPECT_EQ(placing.placed, &token);
    EXPECT_EQ(placing.at, item);
    // Cleared because token ends with this test while the soldier lives on into the teardown.
    human->firingSound = nullptr;
    // placing is a local too, so the fixture's own sounds go back in before it is destroyed.
    IHumanSounds::Install(&sounds);
}

} // namespace
