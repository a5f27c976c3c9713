// What every replicated state record shares: creation by class id through
// the simulation manager's class table, the message each one names, the
// forced pass, and the record that carries nothing.
#include <gtest/gtest.h>

#include <vector>

#include "StateRecordTestKit.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvNetworkMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/SimHumanState.h"
#include "sim/state/SimDynamicState.h"
#include "sim/state/SimGunState.h"
#include "sim/state/SimManipulatableObjectState.h"
#include "sim/state/SimProjectileState.h"
#include "sim/state/SimVehicleState.h"

namespace {

// GoogleTest builds a new fixture for each test, so the clock, class registry and objects in env
// start afresh and nothing registered by one case reaches the next.
class StateRecordFamilyTest : public ::testing::Test {
protected:
    SimTestEnv env;
};

// A linear search where the first entry with the id wins. An id the table lacks gives null, so the
// caller checks the result before registering it.
HvClassUtils::Creator CreatorOf(uint16_t id)
{
    for (const auto& e : OrlSimulationMgr::kClasses)
        if (e.id == id) return e.creator;
    return nullptr;
}

TEST_F(StateRecordFamilyTest, EveryRecordIsMadeFromItsClassIdAndNamesItsMessage)
{
    // The counts include the object id, so a row with params 1 sends the id alone, and {58, 327,
    // 12} sends the id and eleven values.
    struct Row {
        uint16_t classId;
        uint16_t messageId;
        int32_t params; // after Encode, the object id included
    } rows[] = {
        {58, 327, 12}, {62, 329, 11}, {68, 332, 19}, {73, 334, 2},
        {77, 334, 3},  {79, 334, 2},  {82, 334, 2},  {84, 339, 3}, {87, 334, 2}, {174, 347, 1},
    };
    for (const Row& r : rows) {
        HvClassUtils::Creator make = CreatorOf(r.classId);
        ASSERT_NE(make, nullptr) << r.classId;
        // Registering the table's own creator makes Create go through the same function pointer
        // that the simulation manager lists for this id.
        env.classes->Register(r.classId, make);
        HvObject* made = env.classes->Create(r.classId);
        // The cast gives null if the creator made something other than a state record, and the
        // ASSERT then stops the test before s is used.
        HvGameObjectState* s = dynamic_cast<HvGameObjectState*>(made);
        ASSERT_NE(s, nullptr) << r.classId;
        EXPECT_EQ(s->GetTypeId(), r.classId);
        EXPECT_EQ(s->GetRefCount(), 1u);
        EXPECT_EQ(s->fullSendMark, 0xFFFF);
        EXPECT_EQ(s->headerB, 0xFFFF);
        EXPECT_TRUE(s->ValidateA(0));
        EXPECT_TRUE(s->ValidateB(0));
        HvGameMessage* m = EncodeFrame(*s, 5, 1.0f);
        EXPECT_EQ(m->GetId(), r.messageId) << r.classId;
        EXPECT_EQ(m->GetParamCount(), r.params) << r.classId;
        EXPECT_EQ(m->GetParamU32(0), 5u) << r.classId;
        m->Release();
        made->Release();
    }
}

TEST_F(StateRecordFamilyTest, AForcedPassReportsAChangeExceptForAManipulatableObject)
{
    env.clock->gameTime = 2.0f;
    // Each pair is default-built alike, so an ordinary pass finds nothing to report. The rows hold
    // references, so marks and stamps set through them land on these locals.
    SimHumanState human, humanNow;
    SimProjectileState projectile, projectileNow;
    SimManipulatableObjectState handled, handledNow;
    struct Row {
        HvGameObjectState& sent;
        HvGameObjectState& current;
        bool forcedDiffers;
    } rows[] = {
        {human, humanNow, true},
        {projectile, projectileNow, true},
        {handled, handledNow, false},
    };
    for (const Row& r : rows) {
        EXPECT_FALSE(r.sent.UpdateFrom(r.current)) << r.sent.GetTypeId();
        EXPECT_EQ(r.sent.timeStamp, 2.0f); // stamped even when equal
        // With the mark at 0 the next UpdateFrom is the forced pass. The values are still equal,
        // so a true result can only come from the forcing.
        r.sent.SetFullSendMark(0);
        EXPECT_EQ(r.sent.UpdateFrom(r.current), r.forcedDiffers) << r.sent.GetTypeId();
    }
    // A record of another class: false and no stamp.
    SimGunState gun;
    // The clock moves on so that a stamp would show as 3; the gun's time staying at 0 proves that
    // the class check comes before the stamping.
    env.clock->gameTime = 3.0f;
    EXPECT_FALSE(gun.UpdateFrom(human));
    EXPECT_EQ(gun.timeStamp, 0.0f);
}

TEST_F(StateRecordFamilyTest, TheManipulatableRecordCarriesNothingButCopies)
{
    SimManipulatableObjectState a;
    HvGameMessage* m = EncodeFrame(a, 12, 1.0f);
    // The object id 12 is the only parameter, in line with the 347 row of the first test, whose
    // count is 1.
    EXPECT_EQ(MessageBytes(*m), WireBytes().Head(347, 1, 0, 1).P(10, int32_t(12)).bytes);
    // A non-zero value set before Decode, so that a Decode which wrote or cleared the word would
    // be noticed.
    a.word = 7;
    a.Decode(m);
    m->Release();
    EXPECT_EQ(a.word, 7u);
    EXPECT_EQ(a.timeStamp, 0.0f);
    EXPECT_EQ(StreamBytes(a), "");
    a.halfWord = 3;
    a.timeStamp = 4.0f;
    a.SetHeaderA(1);
    SimManipulatableObjectState b;
    b.CopyFrom(a);
    EXPECT_EQ(b.word, 7u);
    EXPECT_EQ(b.halfWord, 3);
    EXPECT_EQ(b.timeStamp, 4.0f);
    EXPECT_EQ(b.headerA, 1);
}

// A test object whose replicated record is a door's.
class DoorTestObject : public TestObject {
public:
    static constexpr uint16_t kClassId = 203;
    static HvObject* Make() { return new DoorTestObject; }
    uint16_t GetTypeId() const override { return kClassId; }
    // The record is a member, so the pointer is good only while the door object lives.
    HvGameObjectState* GetStateRecord() override { return &door; }
    SimDoorState door;
};

class SentStates : public HvNetworkMgr {
public:
    uint16_t GetTypeId() const override { return 31; }
    void SendGameMessage(HvGameMessage* m, bool) override
    {
        // Parameter 0 is the object id, so the door's flags are parameter 1. Only the byte is
        // kept, and the message is not held after the call.
        if (m->GetId() == SimDynamicState::kMessageId) flags.push_back(m->GetParam(1)->AsUChar());
    }
    std::vector<uint8_t> flags;
};

TEST_F(StateRecordFamilyTest, APropsStateTravelsOnTheForcedPassOfItsRefreshTime)
{
    env.classes->Register(DoorTestObject::kClassId, &DoorTestObject::Make);
    env.classes->Register(SimDoorState::kClassId, &SimDoorState::Create);
    SentStates* net = new SentStates;
    HvNetworkMgr::Publish(net);
    HvGameStateMgr* states = new HvGameStateMgr;
    HvGameStateMgr::Publish(states);
    states->SetState(0x06000000);
    SimTestEnv::Create(DoorTestObject::kClassId, 3, 0);
    auto* door = dynamic_cast<DoorTestObject*>(env.objects->GetGameObject(3));
    ASSERT_NE(door, nullptr);
    // Of the passes below, the one at 2.0 comes 1 after the first send, inside the interval, and
    // the one at 6.5 comes 5.5 after it, past the interval.
    door->SetUpdateInterval(5.0f);
    env.objects->SetReplication(true);
    env.objects->AssignPlayerChannel(4, 0);
    ASSERT_NE(env.objects->GetRecord(3)->shadow, nullptr);
    EXPECT_EQ(env.objects->GetRecord(3)->shadow->headerA, 1); // the shadow is marked as such

    door->door.flags = SimDoorState::kAnimating;
    env.clock->gameTime = 1.0f;
    env.objects->Update(); // the refresh time has come: forced, sent
    ASSERT_EQ(net->flags.size(), 1u);
    EXPECT_EQ(net->flags[0], SimDoorState::kAnimating);
    // The change is made before a pass that is not due, so it has to wait: the count stays at 1,
    // and the new flags go out with the refresh at 6.5.
    door->door.flags = SimDoorState::kOpen;
    env.clock->gameTime = 2.0f;
    env.objects->Update(); // an ordinary pass never sends a prop's record
    EXPECT_EQ(net->flags.size(), 1u);
    env.clock->gameTime = 6.5f;
    env.objects->Update(); // refresh due again
    ASSERT_EQ(net->flags.size(), 2u);
    EXPECT_EQ(net->flags[1], SimDoorState::kOpen);
    // The records in the first test begin with headerB at 0xFFFF, so 0 tells this shadow from a
    // newly made one.
    EXPECT_EQ(env.objects->GetRecord(3)->shadow->headerB, 0);

    // Replication goes off while both managers still exist, and only then are they released, the
    // later one first.
    env.objects->SetReplication(false);
    states->Release();
    net->Release();
}

} // namespace
