/*
 * These tests drive the game object manager mainly through posted messages and check the result
 * through its queries, the captured log and the static count of living test objects. Messages are
 * handled before the post returns, so a test can check right after sending; deferred deletions and
 * state sending wait for Update. The first tests cover creation, deletion, id reuse and delivery,
 * and the later ones the byte form of a save, replication to player channels and reading a broken
 * nested message. The log text is shared and accumulates, so tests clear it before they look for a
 * new line or for none.
 */
#include "sim/HvGameObjectMgr.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "foundation/HvFileException.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvNetworkMgr.h"
#include "LogCapture.h"
#include "SimTestEnv.h"

namespace {

// Members are destroyed in reverse order, so the capture outlives the environment and still stands
// while the environment tears its objects down.
class HvGameObjectMgrTest : public ::testing::Test {
protected:
    // The count is static and carries over between tests. The fixture's members are already built
    // when SetUp runs, so counting starts from the finished environment.
    void SetUp() override { TestObject::live = 0; }
    void TearDown() override {}

    LogCapture capture;
    SimTestEnv env;
};

// Builds a binary string value by value. Zeros are kept because the string grows by push_back and
// not from a C string, and a value above 127 such as 200 or 0xFE keeps its low eight bits.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

TEST_F(HvGameObjectMgrTest, CreationMessageMakesTheObjectAtTheIdAndAnnouncesIt)
{
    // The recorder has to exist before the creation, since the announcement is sent while Create
    // runs.
    MessageRecorder created(70);
    SimTestEnv::Create(TestObject::kClassId, 7, 3, 42);
    TestObject* object = env.Object(7);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetObjectId(), 7);
    EXPECT_EQ(object->GetOwnerPlayer(), 3);
    EXPECT_EQ(object->GetOwnerName(), HvString("AI_7"));
    EXPECT_EQ(object->initData, 42);
    EXPECT_TRUE(env.objects->IsValidGameObject(7));
    EXPECT_EQ(env.objects->GetGameObjectClass(7), TestObject::kClassId);
    EXPECT_EQ(env.objects->GetHighestObjectId(), 7);
    // Ids start at 0, so holding id 7 takes at least 8 entries.
    EXPECT_GE(env.objects->GetIdTableSize(), 8);
    EXPECT_EQ(created.count, 1);
    EXPECT_EQ(created.ids, std::vector<int32_t>{7});
    // Without creation data the object is told so.
    SimTestEnv::Create(TestObject::kClassId, 8);
    EXPECT_EQ(env.Object(8)->initData, -1);
}

TEST_F(HvGameObjectMgrTest, CreationFromAPeerRefusesIdsOutsideTheRangeAndClassesWithoutAGameObject)
{
    struct Case {
        uint16_t classId;
        int32_t id;
        const char* log;
    };
    // The ids cover both sides of the valid range: below 0, the cap itself (16384 is the first id
    // refused) and the largest 32-bit value. The last three use a valid id, so that only the class
    // can be the reason for the refusal.
    const Case cases[] = {
        {TestObject::kClassId, -1, "refused game object id -1"},
        {TestObject::kClassId, -7, "refused game object id -7"},
        {TestObject::kClassId, HvGameObjectMgr::kObjectIdCap, "refused game object id 16384"},
        {TestObject::kClassId, 0x7FFFFFFF, "refused game object id 2147483647"},
        {199, 4, "Could not create object 4 with class 199"},
        {TestState::kClassId, 4, "Could not create object 4 with class 201"}, // a record, not a game object
        {0, 4, "Could not create object 4 with class 0"},
    };
    for (const Case& c : cases) {
        LogCapture::Text().clear();
        MessageRecorder created(70);
        SimTestEnv::Create(c.classId, c.id);
        EXPECT_EQ(created.count, 0) << c.log;
        EXPECT_NE(LogCapture::Text().find(c.log), std::string::npos) << LogCapture::Text();
        EXPECT_EQ(TestObject::live, 0) << c.log;
        // With no object made, the highest id is -1. A refused id must not raise it.
        EXPECT_EQ(env.objects->GetHighestObjectId(), -1) << c.log;
        // The table must not grow for a refused id: an id like 2147483647 would otherwise ask for
        // a huge table.
        EXPECT_LE(env.objects->GetIdTableSize(), 32) << c.log;
    }
}

TEST_F(HvGameObjectMgrTest, CreationAtATakenIdDeletesTheOldObjectAndItsHandlers)
{
    SimTestEnv::Create(TestObject::kClassId, 2);
    SimTestEnv::Send(TestObject::kMsgPoke, 2);
    // The old object's count must be 1 here, so that the 0 read after the overwrite can only come
    // from a new object.
    ASSERT_EQ(env.Object(2)->pokes, 1);
    LogCapture::Text().clear();
    SimTestEnv::Create(TestObject::kClassId, 2);
    EXPECT_NE(LogCapture::Text().find("Overwriting game object not marked for deletion."), std::string::npos);
    // One living object means that the overwrite deleted the old one and did not just drop it from
    // the table.
    EXPECT_EQ(TestObject::live, 1);
    // The new object may take the old one's address: its count shows it is new.
    TestObject* second = env.Object(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->pokes, 0);
    SimTestEnv::Send(TestObject::kMsgPoke, 2);
    // The count goes from 0 to exactly 1, so the handler now registered for id 2 belongs to the
    // new object and runs once per message.
    EXPECT_EQ(second->pokes, 1);

    // At an id marked for deletion: no log line, the old object goes first.
    SimTestEnv::Send(71, 2);
    LogCapture::Text().clear();
    SimTestEnv::Create(TestObject::kClassId, 2);
    EXPECT_EQ(LogCapture::Text(), "");
    EXPECT_EQ(TestObject::live, 1);
    // The new object does not inherit the deletion mark of the one it replaced, although the
    // request for id 2 has not been worked off by an Update yet.
    EXPECT_TRUE(env.objects->IsValidGameObject(2));
    env.objects->Update(); // the stale deletion request finds a live, unmarked object
    EXPECT_TRUE(env.objects->IsValidGameObject(2));
}

TEST_F(HvGameObjectMgrTest, DeletionRequestsWaitForTheNextUpdateAndImmediateDeletionDoesNot)
{
    SimTestEnv::Create(TestObject::kClassId, 1);
    SimTestEnv::Create(TestObject::kClassId, 4);
    SimTestEnv::Send(71, 1);
    // Message 71 only marks the object. Until the next Update it no longer counts as valid, yet
    // GetGameObject still returns it, so a non-null pointer alone does not prove that an object is
    // valid.
    EXPECT_FALSE(env.objects->IsValidGameObject(1));
    EXPECT_NE(env.objects->GetGameObject(1), nullptr);
    LogCapture::Text().clear();
    SimTestEnv::Send(71, 1);
    EXPECT_NE(LogCapture::Text().find(
                  "HvGameObjectMgr::ProcessMessage( kMsgID_DeleteGameObject )  Attempted invalid deletion id 1"),
              std::string::npos);
    // The repeated request was logged and not queued, so the object is waiting for deletion only
    // once.
    EXPECT_EQ(env.objects->GetDeferredCount(), 1);
    env.objects->Update();
    EXPECT_EQ(env.objects->GetGameObject(1), nullptr);
    EXPECT_EQ(env.objects->GetDeferredCount(), 0);
    EXPECT_EQ(TestObject::live, 1);

    // Message 76 deletes at once: the object is gone without an Update in between.
    SimTestEnv::Send(76, 4);
    EXPECT_EQ(env.objects->GetGameObject(4), nullptr);
    EXPECT_EQ(TestObject::live, 0);
    SimTestEnv::Send(76, 4); // nothing there: nothing happens
    // The deleted object's handler went with it, so a poke (message 301) to id 4 finds no receiver
    // and is logged.
    SimTestEnv::Send(TestObject::kMsgPoke, 4);
    EXPECT_NE(LogCapture::Text().find("Message 301 received for invalid game object id: 4"), std::string::npos);
}

TEST_F(HvGameObjectMgrTest, FreedIdsAreHandedOutAgainLowestFirst)
{
    // Each call reserves the id it returns: the next call moves on although no object has been
    // made at the id yet.
    for (int32_t id = 0; id < 5; ++id) EXPECT_EQ(env.objects->AllocateGameObjectId(), id);
    for (int32_t id = 0; id < 5; ++id) SimTestEnv::Create(TestObject::kClassId, id);
    // Freed in the order 3, 1 so that handing out 1 first shows the lowest id is chosen, not the
    // one freed first.
    SimTestEnv::Send(76, 3);
    SimTestEnv::Send(76, 1);
    EXPECT_EQ(env.objects->AllocateGameObjectId(), 1);
    EXPECT_EQ(env.objects->AllocateGameObjectId(), 3);
    // Both gaps are used up and 0 to 4 are taken, so the next id is 5.
    EXPECT_EQ(env.objects->AllocateGameObjectId(), 5);
    // Past the first 32 the table grows.
    for (int32_t id = 6; id < 40; ++id) EXPECT_EQ(env.objects->AllocateGameObjectId(), id);
    EXPECT_GE(env.objects->GetIdTableSize(), 40);
}

TEST_F(HvGameObjectMgrTest, MessagesReachTheOneObjectTheirFirstParameterNames)
{
    SimTestEnv::Create(TestObject::kClassId, 0);
    SimTestEnv::Create(TestObject::kClassId, 40); // beyond the first handler table size
    // Two pokes for id 40 and one for id 0, so that a message delivered to the wrong object, or to
    // both, shows in the counts.
    SimTestEnv::Send(TestObject::kMsgPoke, 40);
    SimTestEnv::Send(TestObject::kMsgPoke, 40);
    SimTestEnv::Send(TestObject::kMsgPoke, 0);
    EXPECT_EQ(env.Object(40)->pokes, 2);
    EXPECT_EQ(env.Object(0)->pokes, 1);

    struct Case {
        uint16_t messageId;
        int32_t objectId;
        const char* log;
    };
    // Three ways to miss: a negative id, an id far beyond the table, and id 3, which lies between
    // the two used ids but has no object.
    const Case cases[] = {
        {TestObject::kMsgPoke, -1, "HvGameObjectMgr::HandleGameObjectMessage()  Message 301 received for invalid game object id: -1"},
        {TestObject::kMsgPoke, 5000, "Message 301 received for invalid game object id: 5000"},
        {TestObject::kMsgPoke, 3, "Message 301 received for invalid game object id: 3"},
    };
    for (const Case& c : cases) {
        LogCapture::Text().clear();
        SimTestEnv::Send(c.messageId, c.objectId);
        EXPECT_NE(LogCapture::Text().find(c.log), std::string::npos) << LogCapture::Text();
    }
    // A message without its object id counts as id -1.
    LogCapture::Text().clear();
    env.router->PostAndRelease(HvGameMessage::Create(TestObject::kMsgPoke));
    EXPECT_NE(LogCapture::Text().find("invalid game object id: -1"), std::string::npos);
    // Still the one poke from before: a missing id must not be read as 0, which is a valid object
    // here.
    EXPECT_EQ(env.Object(0)->pokes, 1);
}

TEST_F(HvGameObjectMgrTest, ShutdownDeletesEveryObjectAndLogsHandlersLeftBehind)
{
    SimTestEnv::Create(TestObject::kClassId, 1);
    SimTestEnv::Create(TestObject::kClassId, 2);
    LogCapture::Text().clear();
    env.objects->Shutdown();
    // Shutdown deletes directly; no Update is needed to finish it.
    EXPECT_EQ(TestObject::live, 0);
    EXPECT_EQ(LogCapture::Text().find("did not clean up"), std::string::npos); // objects took theirs off
    // A handler whose object never took it off is logged and freed.
    env.objects->RegisterGameObjectMessageHandler(
        TestObject::kMsgPoke, 9,
        new HvGameObjectMessageHandler<TestObject>(nullptr, &TestObject::OnPoke), true);
    // The handler registered for id 9 has a null object, so it may be freed but never called. No
    // message goes to id 9 before this line clears it.
    env.objects->ClearGameObjectMessageHandlers();
    EXPECT_NE(LogCapture::Text().find(
                  "HvGameObjectMgr::ClearGameObjectMessageHandlers()  did not clean up game object id: 9"),
              std::string::npos);
    // Objects made after a shutdown register and receive again.
    SimTestEnv::Create(TestObject::kClassId, 1);
    SimTestEnv::Send(TestObject::kMsgPoke, 1);
    EXPECT_EQ(env.Object(1)->pokes, 1);
}

TEST_F(HvGameObjectMgrTest, ViewSubjectMessageReachesEveryObject)
{
    // Counts message 23 and then passes every message on to the base class, so the object
    // otherwise behaves like a plain test object.
    struct Counting : TestObject {
        void HandleGameMessage(HvGameMessage* m) override
        {
            if (m->GetId() == 23) ++seen;
            TestObject::HandleGameMessage(m);
        }
        int seen = 0;
    };
    // The factory lambda captures nothing, so it can only reach the objects it made through static
    // variables.
    static Counting* made[2];
    static int n = 0;
    // Statics survive a repeated run of the test in the same process. Without this reset the third
    // object would be written past the end of the array.
    n = 0;
    env.classes->Register(202, [] () -> HvObject* { return made[n++] = new Counting; });
    SimTestEnv::Create(202, 0);
    SimTestEnv::Create(202, 6);
    env.router->PostAndRelease(HvGameMessage::Create(23));
    // The message carried no parameters, so no object id selected a receiver; both objects must
    // have seen it, each once.
    EXPECT_EQ(made[0]->seen, 1);
    EXPECT_EQ(made[1]->seen, 1);
}

TEST_F(HvGameObjectMgrTest, SaveHoldsTheAliveObjectsInIdOrder)
{
    // Id 5 is made before id 0, so that a save in order of creation would differ from the expected
    // bytes.
    SimTestEnv::Create(TestObject::kClassId, 5);
    SimTestEnv::Create(TestObject::kClassId, 0);
    env.Object(0)->value = 0x11223344;
    env.Object(5)->value = -2;
    std::ostringstream out;
    env.objects->Write(out);
    // After the 8-byte header each entry takes 14 bytes: the id (4), the class (2), then the
    // object's own form with its id again (4) and its value (4). Numbers are stored low byte
    // first, so 0x11223344 becomes 44 33 22 11 and -2 becomes FE FF FF FF.
    const std::string expected = Bytes({5, 0, 0, 0, 2, 0, 0, 0,                  // highest id, count
                                        0, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, // id 0
                                        5, 0, 0, 0, 200, 0, 5, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}); // id 5
    EXPECT_EQ(out.str(), expected);

    // Read into an empty manager: both come back, each announced.
    env.objects->Shutdown();
    MessageRecorder created(70);
    std::istringstream in(expected);
    env.objects->Read(in);
    ASSERT_NE(env.Object(0), nullptr);
    ASSERT_NE(env.Object(5), nullptr);
    EXPECT_EQ(env.Object(0)->value, 0x11223344);
    EXPECT_EQ(env.Object(5)->value, -2);
    EXPECT_EQ(env.objects->GetHighestObjectId(), 5);
    EXPECT_EQ(created.ids, (std::vector<int32_t>{0, 5}));
    // Writing what was read must give the same bytes, which also covers fields that the checks
    // above do not look at.
    std::ostringstream again;
    env.objects->Write(again);
    EXPECT_EQ(again.str(), expected);
}

TEST_F(HvGameObjectMgrTest, ABadSaveThrowsAndLeavesNoHalfReadObject)
{
    const std::string good = Bytes({5, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 200, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                    5, 0, 0, 0, 200, 0, 5, 0, 0, 0, 2, 0, 0, 0});
    // Every truncated prefix fails, and only whole entries stay.
    for (size_t n = 0; n < good.size(); ++n) {
        // Each round starts empty, because a prefix that holds the whole first entry leaves object
        // 0 behind.
        env.objects->Shutdown();
        std::istringstream in(good.substr(0, n));
        EXPECT_THROW(env.objects->Read(in), HvFileException) << n;
        // The header's 8 bytes and the first entry's 14 make 22. From there on object 0 is
        // complete and stays although the read throws. The loop stops one byte short of the full
        // 36, so object 5 is never complete.
        const int whole = n >= 22 ? 1 : 0;
        EXPECT_EQ(TestObject::live, whole) << n;
        EXPECT_EQ(env.objects->GetGameObject(5), nullptr) << n;
    }
    struct Case {
        std::string bytes;
        const char* log;
    };
    // Numbers are low byte first, so the bytes 0, 0x40, 0, 0 are 16384, the first id out of range.
    // It is tried both as the highest id in the header and as the id of an entry. The first case
    // claims 2147483647 objects with no bytes behind them.
    const Case cases[] = {
        {Bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}), "object count beyond the save"},
        {Bytes({0, 0x40, 0, 0, 0, 0, 0, 0}), "highest object id out of range"},
        {Bytes({0, 0, 0, 0, 1, 0, 0, 0, 0, 0x40, 0, 0, 200, 0, 0, 0, 0, 0}), "object id out of range: 16384"},
        {Bytes({0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 199, 0, 0, 0, 0, 0}), "Could not create object 3 with class 199"},
        // Entry 3 whose object form says 4: its handlers under 3 must go with it.
        {Bytes({3, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 200, 0, 4, 0, 0, 0, 0, 0, 0, 0}),
         "object form names another id than its entry: 3"},
    };
    for (const Case& c : cases) {
        env.objects->Shutdown();
        LogCapture::Text().clear();
        std::istringstream in(c.bytes);
        EXPECT_THROW(env.objects->Read(in), HvFileException) << c.log;
        EXPECT_NE(LogCapture::Text().find(c.log), std::string::npos) << LogCapture::Text();
        EXPECT_EQ(TestObject::live, 0);
        SimTestEnv::Send(TestObject::kMsgPoke, 3); // no handler left behind
        EXPECT_NE(LogCapture::Text().find("game object id: 3"), std::string::npos);
    }
    // An object already there must read its own id as well.
    env.objects->Shutdown();
    SimTestEnv::Create(TestObject::kClassId, 3);
    std::istringstream in(Bytes({3, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 200, 0, 4, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_THROW(env.objects->Read(in), HvFileException);
    // An object that was there before the read is not deleted when its entry fails, and it keeps
    // id 3 although the form said 4. The poke below shows that its handler still stands as well.
    EXPECT_EQ(env.Object(3)->GetObjectId(), 3);
    SimTestEnv::Send(TestObject::kMsgPoke, 3);
    EXPECT_EQ(env.Object(3)->pokes, 1);
}

TEST_F(HvGameObjectMgrTest, ReplicationKeepsAShadowStateAndPerChannelPlayerSets)
{
    env.rules->SetLocalPlayer(0);
    SimTestEnv::Create(TestObject::kClassId, 3, 0);
    // No peers: the object has no recipients, so no state travels.
    env.objects->SetReplication(true);
    EXPECT_TRUE(env.objects->IsReplicationEnabled());
    ASSERT_NE(env.objects->GetRecord(3), nullptr);
    EXPECT_EQ(env.objects->GetRecord(3)->replicating, 1);
    // Player 4 joins channel 0.
    env.objects->AssignPlayerChannel(4, 0);
    // A channel mask holds one bit per player number, so player 4 is bit 4, the value 0x10.
    EXPECT_EQ(env.objects->GetRecord(3)->channelMasks[0], uint64_t{1} << 4);
    env.objects->AssignPlayerChannel(4, 1);
    // A player is in one channel at a time: joining channel 1 takes the bit out of channel 0.
    // Channel -1 then takes the player out without a new channel.
    EXPECT_EQ(env.objects->GetRecord(3)->channelMasks[0], 0u);
    EXPECT_EQ(env.objects->GetRecord(3)->channelMasks[1], uint64_t{1} << 4);
    env.objects->AssignPlayerChannel(4, -1);
    EXPECT_EQ(env.objects->GetRecord(3)->channelMasks[1], 0u);
    env.objects->SetReplication(false);
    EXPECT_EQ(env.objects->GetRecord(3)->replicating, 0);
    // Switching replication off drops the shadow state but keeps the record itself.
    EXPECT_EQ(env.objects->GetRecord(3)->shadow, nullptr);
}

// Records what the router hands to the network.
class SentRecorder : public HvNetworkMgr {
public:
    // The fields are copied out of the message, so the entries stay readable after the message has
    // been released.
    struct Sent {
        uint16_t id;
        uint64_t recipients;
        int32_t objectId;
        int32_t value;
    };
    uint16_t GetTypeId() const override { return 31; }
    void SendGameMessage(HvGameMessage* m, bool) override
    {
        sent.push_back({m->GetId(), m->GetRecipients(), static_cast<int32_t>(m->GetParamU32(0)),
                        static_cast<int32_t>(m->GetParamU32(1))});
    }
    std::vector<Sent> sent;
};

TEST_F(HvGameObjectMgrTest, UpdateSendsTheStateOfObjectsWhoseStateChangedToTheirChannel)
{
    SentRecorder* net = new SentRecorder;
    HvNetworkMgr::Publish(net);
    HvGameStateMgr* states = new HvGameStateMgr;
    HvGameStateMgr::Publish(states);
    SimTestEnv::Create(TestObject::kClassId, 3, 0);
    TestObject* object = env.Object(3);
    env.objects->SetReplication(true);
    // Gives object 3 a recipient. Without a player in a channel no state would be sent, whatever
    // changed.
    env.objects->AssignPlayerChannel(4, 0);
    object->state.value = 8;

    states->SetState(0x03000000); // not a mission state: nothing is built
    env.objects->Update();
    EXPECT_TRUE(net->sent.empty());

    states->SetState(0x06000000);
    env.objects->Update();
    // The value 8 was set before the update outside a mission. That update neither sent the change
    // nor lost it: the first one in a mission state sends it, once.
    ASSERT_EQ(net->sent.size(), 1u);
    EXPECT_EQ(net->sent[0].id, TestState::kEncodedId);
    EXPECT_EQ(net->sent[0].recipients, uint64_t{1} << 4);
    EXPECT_EQ(net->sent[0].objectId, 3);
    EXPECT_EQ(net->sent[0].value, 8);
    env.objects->Update(); // unchanged: nothing more
    EXPECT_EQ(net->sent.size(), 1u);
    object->state.value = 9;
    env.objects->Update();
    ASSERT_EQ(net->sent.size(), 2u);
    EXPECT_EQ(net->sent[1].value, 9);
    // The update timer was scheduled from the game time.
    EXPECT_EQ(object->GetNextUpdateTime(), env.clock->gameTime + object->GetUpdateInterval());

    // Replication off: no more state messages.
    env.objects->SetReplication(false);
    object->state.value = 10;
    env.objects->Update();
    EXPECT_EQ(net->sent.size(), 2u);
    states->Release();
    net->Release();
}

TEST_F(HvGameObjectMgrTest, PlayerMessagesOfAnotherGroupChangeNothing)
{
    SimTestEnv::Create(TestObject::kClassId, 3, 0);
    HvGameMessage* m = HvGameMessage::Create(137);
    m->AddParam(HvChar::Create(4));
    m->AddParam(HvUChar::Create(2));
    m->AddParam(HvUChar::Create(3));
    env.router->PostAndRelease(m);
    // The mask and the replicating mark are what channel assignment and SetReplication change, so
    // both at 0 show that the message had neither effect.
    EXPECT_EQ(env.objects->GetRecord(3)->channelMasks[0], 0u);
    EXPECT_EQ(env.objects->GetRecord(3)->replicating, 0);
}

TEST_F(HvGameObjectMgrTest, OwnerChangeMovesTheOwnerBetweenChannels)
{
    SimTestEnv::Create(TestObject::kClassId, 3, 2);
    env.objects->AssignPlayerChannel(2, 0);
    HvGameMessage* m = HvGameMessage::Create(72);
    // Message 72 takes the object id first and the new owner second.
    m->AddParam(HvLong::Create(3));
    m->AddParam(HvChar::Create(5));
    env.router->PostAndRelease(m);
    EXPECT_EQ(env.Object(3)->GetOwnerPlayer(), 5);
    // The whole mask is compared: bit 2 of the old owner is gone and bit 5 of the new one is set
    // (0x20), although player 5 was never assigned to a channel here.
    EXPECT_EQ(env.objects->GetRecord(3)->channelMasks[0], uint64_t{1} << 5);
}

} // namespace

namespace {

// A peer's creation data is read as a nested message; one that breaks off
// inside must give back what it had read (here a game object parameter).
TEST_F(HvGameObjectMgrTest, ABrokenNestedMessageFromAPeerLeaksNothing)
{
    HvGameMessage* inner = HvGameMessage::Create(0);
    inner->AddParam(TestObject::Make());
    inner->AddParam(HvInt::Create(5));
    HvGameMessage* outer = HvGameMessage::Create(69);
    outer->AddParam(inner);
    std::ostringstream out;
    outer->Write(out);
    outer->Release();
    // Releasing the outer message also frees the inner one and its object. The count is back at 0,
    // so whatever is left at the end can only come from the read.
    EXPECT_EQ(TestObject::live, 0);
    std::string bytes = out.str();
    bytes.resize(bytes.size() - 2); // cut inside the inner message's last parameter
    std::istringstream in(bytes);
    HvGameMessage* read = HvGameMessage::Create(0);
    EXPECT_THROW(read->Read(in), HvFileException);
    // The failed read leaves the message itself to the caller. Releasing it must also account for
    // the object parameter, which stands before the cut and so was read before the throw.
    read->Release();
    EXPECT_EQ(TestObject::live, 0);
}

} // namespace
