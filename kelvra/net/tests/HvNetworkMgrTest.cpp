// The network manager: sending through the carriers, the mode switch, users,
// synch points, and a session recorded into a journal and played back.
#include "framework/HvNetworkMgr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "SessionTestEnv.h"
#include "framework/HvNetMessageRecorder.h"
#include "framework/IHvUserConnection.h"
#include "net/HvGameNetMessages.h"
#include "testsupport/TempFolder.h"
#include "time/Time.h"

using sessiontest::Env;

namespace {

class Manager : public HvNetworkMgr {
public:
    uint16_t GetTypeId() const override { return 31; }
};

// A user connection that notes what it is asked to send.
class Recorded : public IHvUserConnection {
public:
    struct Sent {
        uint16_t type;
        uint16_t id;
        uint64_t recipients;
    };
    void Start() override { ++starts; }
    void Update() override { ++updates; }
    void Shutdown() override { ++shutdowns; }
    bool IsStopping() const override { return false; }
    void SetTransport(uint32_t) override {}
    bool IsConnected(int32_t) const override { return true; }
    bool IsConnecting(int32_t) const override { return false; }
    bool IsDisconnecting(int32_t) const override { return false; }
    float GetStateTime(int32_t) const override { return 0; }
    int16_t GetState(int32_t) const override { return 5; }
    void SetState(int32_t, int16_t, HvObject*) override {}
    void Disconnect(int32_t user, int16_t reason) override { disconnects.push_back({user, reason}); }
    void SendCarrier(HvObject* carrier, uint64_t recipients, bool) override
    {
        auto* c = dynamic_cast<IHvNetGameCarrier*>(carrier);
        sent.push_back({carrier->GetTypeId(), c->GetGameMessage()->GetId(), recipients});
    }
    void Flush() override {}
    int starts = 0, updates = 0, shutdowns = 0;
    std::vector<Sent> sent;
    std::vector<std::pair<int32_t, int16_t>> disconnects;
    static inline int made = 0;
    static inline int deleted = 0;
    ~Recorded() override { ++deleted; }
};

IHvUserConnection* MakeRecorded(const char*, uint8_t)
{
    ++Recorded::made;
    return new Recorded;
}

struct Fixture {
    explicit Fixture(std::vector<uint16_t> caught = {}) : env(std::move(caught))
    {
        HvNetworkMgr::Publish(mgr.get());
        mgr->InitializeNetwork();
        mgr->RegisterHandlers();
    }
    ~Fixture()
    {
        mgr->SetUserConnection(nullptr);
        mgr.reset();
        HvNetworkMgr::Publish(env.net);
    }
    void Post(uint16_t id, std::initializer_list<HvObject*> params, uint64_t to = 1)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        for (HvObject* p : params) m->AddParam(p);
        m->SetRecipients(to);
        env.router->Post(m, false);
        m->Release();
    }
    void Enter(int user)
    {
        HvPlayerInfo* info = new HvPlayerInfo;
        info->systemID = static_cast<int8_t>(user);
        Post(137, {HvChar::Create(static_cast<int8_t>(user)), HvUChar::Create(2), HvUChar::Create(3), info,
                   HvInt::Create(0)});
        Post(139, {HvChar::Create(static_cast<int8_t>(user)), HvShort::Create(1)});
    }
    Env env;
    std::unique_ptr<Manager> mgr = std::make_unique<Manager>();
};

HvGameMessage* Message(uint16_t id, uint64_t to, float time)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    m->SetRecipients(to);
    m->SetTimeStamp(time);
    m->AddParam(HvInt::Create(id * 10));
    return m;
}

} // namespace

TEST(HvNetworkMgr, ClientCodesAndServerRecipients)
{
    Fixture f;
    Recorded conn;
    f.mgr->SetUserConnection(&conn);
    f.env.BeClient(2);
    HvGameMessage* toServer = Message(91, 1, 1.0f);
    HvGameMessage* toPeer = Message(91, 1u << 5, 1.0f);
    f.mgr->SendGameMessage(toServer, false);
    f.mgr->SendGameMessage(toPeer, false);
    ASSERT_EQ(conn.sent.size(), 2u);
    EXPECT_EQ(conn.sent[0].type, HvGameMessageTransfer::kTypeId);
    EXPECT_EQ(conn.sent[1].type, HvGameMessageRelay::kTypeId); // the server relays it
    EXPECT_EQ(conn.sent[1].recipients, 1u);                    // and it still goes to the server only
    f.env.BeServer();
    f.mgr->SendGameMessage(toPeer, false);
    EXPECT_EQ(conn.sent[2].type, HvGameMessageTransfer::kTypeId);
    EXPECT_EQ(conn.sent[2].recipients, 1u << 5);
    toServer->Release();
    toPeer->Release();
}

TEST(HvNetworkMgr, ModeSwitchReleasesTheConnectionAtTheNextUpdate)
{
    Fixture f;
    Recorded::made = Recorded::deleted = 0;
    f.mgr->AddSessionKind(2, &MakeRecorded, 0, 0);
    f.mgr->AddSessionKind(3, &MakeRecorded, 0, 0);
    f.mgr->SetNetworkMode(2);
    f.mgr->SetNetworkMode(2);
    EXPECT_EQ(Recorded::made, 1);
    auto* first = static_cast<Recorded*>(f.mgr->GetUserConnection());
    EXPECT_EQ(first->starts, 1);
    // Straight to another session: the first one is let go, not leaked.
    f.mgr->SetNetworkMode(3);
    EXPECT_EQ(Recorded::made, 2);
    EXPECT_EQ(Recorded::deleted, 1);
    f.mgr->SetNetworkMode(1);
    EXPECT_NE(f.mgr->GetUserConnection(), nullptr); // deleted at the next update, not at once
    EXPECT_EQ(Recorded::deleted, 1);
    f.mgr->Update();
    EXPECT_EQ(f.mgr->GetUserConnection(), nullptr);
    EXPECT_EQ(Recorded::deleted, 2);
    // The table holds 8 kinds; a key already there is overwritten.
    for (int8_t k = 4; k < 10; ++k) EXPECT_TRUE(f.mgr->AddSessionKind(k, &MakeRecorded, 0, 0));
    EXPECT_FALSE(f.mgr->AddSessionKind(11, &MakeRecorded, 0, 0));
    EXPECT_TRUE(f.mgr->AddSessionKind(2, &MakeRecorded, 7, 8));
}

TEST(HvNetworkMgr, UsersTagsAndLeaving)
{
    Fixture f({140});
    Recorded conn;
    f.mgr->SetUserConnection(&conn);
    f.Enter(3);
    EXPECT_TRUE(f.mgr->IsUserActive(3));
    EXPECT_EQ(f.mgr->CountUsers(), 1);
    EXPECT_EQ(f.mgr->GetHighestUserIndex(), 3);
    EXPECT_TRUE(f.mgr->HasUser(3));
    f.mgr->UserLeft(7); // no tag: nothing posted
    EXPECT_EQ(f.env.catcher.Count(140), 0);
    f.mgr->UserLeft(3);
    EXPECT_EQ(f.env.catcher.Count(140), 1);
    EXPECT_FALSE(f.mgr->IsUserActive(3));
    EXPECT_EQ(f.mgr->GetUserTag(3), HvNetworkMgr::kNoTag);
    // A user index of 64 or more changes nothing.
    f.Post(139, {HvChar::Create(100), HvShort::Create(1)});
    EXPECT_NE(f.env.capture.Text().find("names user 100, dropped"), std::string::npos);
}

TEST(HvNetworkMgr, RecordingSkipsUserMessagesAndThePseudoPlayer)
{
    Fixture f;
    std::stringstream journal;
    HvNetMessageRecorder rec(&journal);
    rec.Start();
    HvGameMessageTransfer t1(nullptr);
    HvGameMessage* a = Message(91, (uint64_t{1} << 61) | 2, 1.0f);
    t1.SetGameMessage(a);
    rec.Record(&t1);
    a->Release();
    // Start time, then u16 39 and the payload.
    const std::string bytes = journal.str();
    ASSERT_GT(bytes.size(), 6u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[4]), 39);
    EXPECT_EQ(static_cast<uint8_t>(bytes[5]), 0);

    HvGameMessage* skip = Message(137, 2, 1.0f);
    EXPECT_FALSE(f.mgr->ShouldRecord(skip));
    HvGameMessage* keep = Message(91, 2, 1.0f);
    EXPECT_TRUE(f.mgr->ShouldRecord(keep));
    skip->Release();
    keep->Release();
}

TEST(HvNetworkMgr, SessionRecordedAndPlayedBack)
{
    Fixture f({91, 92, 57});
    std::stringstream journal;
    f.env.clock->gameTime = 10.0f;
    HvNetMessageRecorder rec(&journal);
    rec.Start();
    const struct {
        uint16_t id;
        float time;
        bool relay;
    } sent[] = {{91, 10.5f, false}, {92, 11.0f, true}, {91, 12.25f, false}};
    for (const auto& s : sent) {
        HvGameMessage* m = Message(s.id, 1, s.time);
        if (s.relay) {
            HvGameMessageRelay c(m);
            rec.Record(&c);
        } else {
            HvGameMessageTransfer c(m);
            rec.Record(&c);
        }
        m->Release();
    }
    rec.Stop();

    f.env.clock->gameTime = 100.0f;
    HvNetMessagePlayer player(&journal);
    player.Start();
    f.env.clock->gameTime = 100.4f; // replay time 10.4: nothing yet
    player.Update();
    EXPECT_TRUE(f.env.catcher.seen.empty());
    f.env.clock->gameTime = 101.0f; // 11.0: the first two (equal time delivered)
    player.Update();
    ASSERT_EQ(f.env.catcher.seen.size(), 2u);
    f.env.clock->gameTime = 103.0f;
    player.Update();
    ASSERT_EQ(f.env.catcher.seen.size(), 4u); // the third, then the end (57)
    const uint16_t want[] = {91, 92, 91, 57};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(f.env.catcher.seen[i].id, want[i]);
    EXPECT_EQ(f.env.catcher.seen[2].ints[0], 910);
    player.Update();
    EXPECT_EQ(f.env.catcher.Count(57), 2); // on every update until stopped
}

// A game killed mid-mission never closes its journal: what the recorder has
// flushed is all there is. The file on disk, read while the recorder still
// holds it open, plays every message recorded before the last flush.
TEST(HvNetworkMgr, AJournalStillBeingWrittenPlaysToItsLastFlush)
{
    Fixture f({91, 57});
    testsupport::TempFolder folder{"kelvra-journal"};
    const std::string path = folder.path + "/mission.rpl";
    std::ofstream journal(path, std::ios::binary | std::ios::trunc);
    f.env.clock->gameTime = 5.0f;
    HvNetMessageRecorder rec(&journal);
    rec.Start();
    const auto played = [&](float until) {
        std::ifstream in(path, std::ios::binary);
        f.env.catcher.seen.clear();
        f.env.clock->gameTime = 0.0f;
        HvNetMessagePlayer player(&in);
        player.Start();
        f.env.clock->gameTime = until;
        player.Update();
        return f.env.catcher.Count(91);
    };
    EXPECT_EQ(played(100.0f), 0) << "the start is on disk: a journal of no messages";
    EXPECT_EQ(f.env.catcher.Count(57), 1) << "which ends at once";
    uint32_t now = timeGetTime();
    for (float t : {5.5f, 6.0f, 6.5f}) {
        HvGameMessage* m = Message(91, 1, t);
        HvGameMessageTransfer c(m);
        rec.Record(&c);
        m->Release();
    }
    now += HvNetMessageRecorder::kFlushPeriodMs;
    rec.Tick(now);
    EXPECT_EQ(played(100.0f), 3) << "flushed within the period";
    // Records after the flush wait for the next one; a kill now loses only them.
    HvGameMessage* m = Message(91, 1, 7.0f);
    HvGameMessageTransfer c(m);
    rec.Record(&c);
    m->Release();
    rec.Tick(now + HvNetMessageRecorder::kFlushPeriodMs);
    EXPECT_EQ(played(100.0f), 4);
    rec.Stop();
}

// A carrier class of the game above (like the compact state family) under a
// type code of its own: the network manager records whatever carrier it
// built, so the player must take it back too.
class GameCarrier : public HvGameMessageTransfer {
public:
    static constexpr uint16_t kTypeId = 63;
    using HvGameMessageTransfer::HvGameMessageTransfer;
    static HvObject* CreateObject() { return new GameCarrier(); }
    uint16_t GetTypeId() const override { return kTypeId; }
};

TEST(HvNetworkMgr, JournalOfAGameCarrierPlaysBackAtItsTime)
{
    Fixture f({91, 57});
    f.env.classes->Register(GameCarrier::kTypeId, &GameCarrier::CreateObject);
    std::stringstream journal;
    f.env.clock->gameTime = 1.0f;
    HvNetMessageRecorder rec(&journal);
    rec.Start();
    for (float t : {1.5f, 2.0f}) {
        HvGameMessage* m = Message(91, 1, t);
        GameCarrier c(m);
        rec.Record(&c);
        m->Release();
    }
    rec.Stop();
    EXPECT_EQ(static_cast<uint8_t>(journal.str()[4]), GameCarrier::kTypeId);

    f.env.clock->gameTime = 1.0f;
    HvNetMessagePlayer player(&journal);
    player.Start();
    player.Update();
    EXPECT_EQ(f.env.catcher.Count(91), 0);
    f.env.clock->gameTime = 1.5f;
    player.Update();
    EXPECT_EQ(f.env.catcher.Count(91), 1);
    EXPECT_EQ(f.env.catcher.Count(57), 0) << "the journal goes on";
    f.env.clock->gameTime = 2.0f;
    player.Update();
    EXPECT_EQ(f.env.catcher.Count(91), 2);
    EXPECT_EQ(f.env.catcher.Count(57), 1);
}

// A message that travels in a carrier class of the game's own goes into the
// journal as the generic carrier with the whole game message, so that the
// journal keeps its layout and its values unrounded.
TEST(HvNetworkMgr, RecordingWritesAGameCarrierAsTheGenericOne)
{
    Fixture f({91, 57});
    f.env.classes->Register(GameCarrier::kTypeId, &GameCarrier::CreateObject);
    f.mgr->SetNetCode(91, GameCarrier::kTypeId);
    const char* name = "hvnetworkmgr-test-journal.rpf";
    f.env.state->SetJournalOutputName(HvFileName(name));
    ASSERT_TRUE(f.env.state->OpenJournalOutputStream());
    f.env.clock->gameTime = 3.0f;
    f.Post(50, {});
    ASSERT_TRUE(f.mgr->IsRecording());
    HvGameMessage* m = Message(91, 2, 3.5f);
    f.mgr->SendGameMessage(m, false);
    m->Release();
    f.Post(51, {});
    EXPECT_FALSE(f.mgr->IsRecording());

    std::ifstream in(name, std::ios::binary);
    std::stringstream journal;
    journal << in.rdbuf();
    in.close();
    std::remove(name);
    const std::string bytes = journal.str();
    ASSERT_GT(bytes.size(), 6u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[4]), HvGameMessageTransfer::kTypeId);
    EXPECT_EQ(static_cast<uint8_t>(bytes[5]), 0);

    f.env.clock->gameTime = 3.0f;
    HvNetMessagePlayer player(&journal);
    player.Start();
    f.env.clock->gameTime = 3.5f;
    player.Update();
    ASSERT_EQ(f.env.catcher.Count(91), 1);
    EXPECT_EQ(f.env.catcher.Last(91)->ints[0], 910);
    EXPECT_EQ(f.env.catcher.Count(57), 1);
}

TEST(HvNetworkMgr, JournalWithAForeignRecordEndsThePlayback)
{
    Fixture f({57, 91});
    std::stringstream journal;
    HvNetMessageRecorder rec(&journal);
    rec.Start();
    journal.put(48); // a record of type 48 (a player info): not a carrier
    journal.put(0);
    journal << "garbage";
    HvNetMessagePlayer player(&journal);
    player.Start();
    player.Update();
    EXPECT_EQ(f.env.catcher.Count(57), 1);
    EXPECT_EQ(f.env.catcher.Count(91), 0);

    // A journal with only the start time ends at the first update.
    std::stringstream empty;
    HvNetMessageRecorder r2(&empty);
    r2.Start();
    HvNetMessagePlayer p2(&empty);
    p2.Start();
    p2.Update();
    EXPECT_EQ(f.env.catcher.Count(57), 2);
}

TEST(HvNetworkMgr, SynchPoints)
{
    Fixture f({81, 95, 96, 97});
    f.Enter(3);
    f.env.rules->AddToMask(3, 2, 1);
    f.env.rules->AddToMask(61, 2, 1);
    auto start = [&](uint8_t group, float limit, uint32_t value) {
        f.Post(94, {HvInt::Create(group), HvInt::Create(1), HvULong::Create(value), HvFloat::Create(limit),
                    HvBool::Create(false)});
    };
    // Players 0 and 3 of group 2 (61, the recorder, is never waited for).
    start(2, 0.0f, 77);
    EXPECT_EQ(f.mgr->GetSynchRecord(2).waiting, (uint64_t{1} << 0) | (uint64_t{1} << 3));
    f.mgr->Update(); // limit 0: both silent
    EXPECT_EQ(f.env.catcher.Count(97), 1);
    f.env.router->Update();
    EXPECT_EQ(f.env.catcher.Count(81), 1); // for the active user 3 only

    // Every player answers: outcome 0 at the next update, no 81.
    start(2, 30.0f, 78);
    f.Post(96, {HvInt::Create(2), HvULong::Create(99)}); // another value: still waiting
    EXPECT_TRUE(f.mgr->GetSynchRecord(2).waiting & 1);
    f.Post(96, {HvInt::Create(2), HvULong::Create(78)}); // from player 0
    HvGameMessage* r3 = HvGameMessage::Create(96);
    r3->AddParam(HvInt::Create(2));
    r3->AddParam(HvULong::Create(78));
    r3->SetSender(3);
    r3->SetRecipients(1);
    f.env.router->Post(r3, false);
    r3->Release();
    f.mgr->Update();
    ASSERT_EQ(f.env.catcher.Count(97), 2);
    EXPECT_EQ(f.env.catcher.Last(97)->ints.size(), 3u);
    EXPECT_FALSE(f.mgr->GetSynchRecord(2).active);
    // A late reply is logged.
    f.Post(96, {HvInt::Create(2), HvULong::Create(78)});
    EXPECT_NE(f.env.capture.Text().find("Got late synch reply from slave: 0"), std::string::npos);
    // Group 6 is refused.
    start(6, 1.0f, 1);
    EXPECT_NE(f.env.capture.Text().find("synch group 6 refused"), std::string::npos);
    // An empty mask ends at the next update with outcome 0.
    f.Post(94, {HvInt::Create(4), HvInt::Create(3), HvULong::Create(5), HvFloat::Create(10.0f),
                HvBool::Create(false)});
    f.mgr->Update();
    EXPECT_EQ(f.env.catcher.Count(97), 3);
}
