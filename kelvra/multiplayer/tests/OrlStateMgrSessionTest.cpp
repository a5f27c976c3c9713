// The session a command line starts without the lobby screens: the server's
// mission choice and ready request, a client's ready request once the
// server's mission has reached it, and the digest of the soldiers a peer
// holds after its mission ticks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FakeSimulation.h"
#include "RulesTestEnv.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"
#include "framework/HvTypedValue.h"
#include "sim/IOrlSimController.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

constexpr uint32_t kHostingLobby = 0x03020000; // kind 3, hosting
constexpr uint32_t kJoinedLobby = 0x03030000;  // kind 3, joined
constexpr uint32_t kHostingPlay = 0x06020000;  // kind 6, hosting

std::vector<Sent> Only(const std::vector<Sent>& sent, std::initializer_list<uint16_t> ids)
{
    std::vector<Sent> out;
    for (const Sent& s : sent)
        for (uint16_t id : ids)
            if (s.id == id) out.push_back(s);
    return out;
}

struct Session : RulesEnv {
    void CommandLine(const char* line)
    {
        state->StoreCommandLine(line);
        state->ParseCommandLine();
    }
    std::vector<Sent> Frame()
    {
        state->UpdateMultiplayer();
        return Only(Take(), {384, 292});
    }
};

// A listed object: a soldier or not, with an id, a name and a position.
class FakeObject : public IOrlSimController {
public:
    FakeObject(int32_t id, const char* name, HvVector3 at, bool human) : id_(id), name_(name), at_(at), human_(human) {}
    IOrlSimController* next = nullptr;

    int32_t GetObjectId() const override { return id_; }
    ISimHuman* GetSimHuman() override { return nullptr; }
    ISimVehicle* GetSimVehicle() override { return nullptr; }
    HvSimController* GetSimController() override { return nullptr; }
    OrlSimController* GetOrlSimController() override { return nullptr; }
    const HvVector3* GetViewPosition() override { return &at_; }
    const HvVector3* GetOrientation() override { return nullptr; }
    const HvString* GetName() override { return &name_; }
    const HvVector3* GetWorldPosition() override { return &at_; }
    HvSimShapeNode* GetSceneNode() override { return nullptr; }
    HvSimShape* GetBounds() override { return nullptr; }
    bool IsDisabled() override { return false; }
    bool QueryStateA() override { return false; }
    bool IsGun() override { return false; }
    bool IsHuman() override { return human_; }
    bool IsVehicle() override { return false; }
    bool IsDoor() override { return false; }
    bool QueryStateB() override { return false; }
    bool QueryStateC() override { return false; }
    bool QueryStateD() override { return false; }
    bool QueryWorldFlag() override { return false; }
    bool IsInWorld() override { return true; }
    const HvVector3* GetAimPoint() override { return nullptr; }
    uint16_t GetLevelId() override { return 0; }
    int32_t GetRoomId() override { return 0; }
    int32_t GetRoomNumber() override { return 0; }
    int32_t GetIndex() override { return 0; }
    IOrlSimController* GetParent() override { return nullptr; }
    IOrlSimController* GetChild(int32_t) override { return nullptr; }
    IOrlSimController* GetNextObject() override { return next; }
    IOrlSimController* GetPreviousObject() override { return nullptr; }
    bool QueryFlagArg(uint8_t) override { return false; }
    const HvString* GetFileName() override { return nullptr; }
    float GetSightFactor() override { return 0.0f; }
    float GetVisibilityFactor() override { return 0.0f; }

private:
    int32_t id_;
    HvString name_;
    HvVector3 at_;
    bool human_;
};

// The simulation's list: head marker, the objects, tail marker.
struct Listed {
    explicit Listed(std::vector<FakeObject*> objects) : items(std::move(objects))
    {
        IOrlSimController* prev = &head;
        for (FakeObject* o : items) {
            static_cast<FakeObject*>(prev)->next = o;
            prev = o;
        }
        static_cast<FakeObject*>(prev)->next = &tail;
        sim.head = &head;
        sim.tail = &tail;
    }
    FakeObject head{-1, "", {}, false};
    FakeObject tail{-1, "", {}, false};
    std::vector<FakeObject*> items;
    FakeSimulation sim;
};

} // namespace

TEST(OrlStateMgrSession, TheServerChoosesItsMissionThenIsReadyOnceAClientIsThere)
{
    Session e;
    e.CommandLine("-server -mission mission\\yard.mis");
    e.state->SetState(kHostingLobby);
    e.Take();
    std::vector<Sent> sent = e.Frame();
    ASSERT_EQ(sent.size(), 1u);
    // The mission request the server setup sends, without a game type, to the server itself.
    EXPECT_EQ(sent[0].id, 384);
    ASSERT_EQ(sent[0].params.size(), 2u);
    EXPECT_NE(sent[0].params[0].find("yard.mis"), std::string::npos) << sent[0].params[0];
    EXPECT_EQ(sent[0].params[1], "false");
    EXPECT_EQ(sent[0].to, uint64_t{1});
    EXPECT_TRUE(Logged("command-line session: mission mission\\yard.mis requested"));
    // Not ready while the mission is not chosen (a refused request leaves it
    // so), nor while no client is connected.
    EXPECT_TRUE(e.Frame().empty());
    e.Info()->missionIndex = 3; // as the server's own mission assignment (242) leaves it
    EXPECT_TRUE(e.Frame().empty()) << "no client yet";
    e.AddUser(0, "Host");
    e.AddUser(1, "Ann");
    e.Take();
    sent = e.Frame();
    // Its own slot ready, as the lobby's READY asks; once only.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Sent{292, {"c0", "true"}, 1}));
    EXPECT_EQ(sent[0].to, uint64_t{1});
    EXPECT_TRUE(e.Frame().empty());
}

TEST(OrlStateMgrSession, NothingIsChosenOrReadiedWithoutTheCommandLineOrOutsideTheLobby)
{
    struct Case {
        const char* what;
        const char* line;
        uint32_t state;
    };
    const Case cases[] = {
        {"a server without a mission", "-server", kHostingLobby},
        {"a mission without -server", "-mission mission\\yard.mis", kHostingLobby},
        {"a server already playing", "-server -mission mission\\yard.mis", kHostingPlay},
        {"a client before the server's mission", "-client 127.0.0.1", kJoinedLobby},
    };
    for (const Case& c : cases) {
        Session e;
        e.CommandLine(c.line);
        e.state->SetState(c.state);
        e.Take();
        EXPECT_TRUE(e.Frame().empty()) << c.what;
    }
}

TEST(OrlStateMgrSession, AClientIsReadyOnceTheServersMissionReachesIt)
{
    Session e;
    e.CommandLine("-client 127.0.0.1");
    // This peer is player 1 of a game player 0 serves.
    e.rules->SetLocalPlayer(1);
    e.state->SetState(kJoinedLobby);
    e.Take();
    ASSERT_EQ(e.Info()->missionIndex, OrlGameSettings::kNoIndex);
    EXPECT_TRUE(e.Frame().empty());
    e.Info()->missionIndex = 3; // as the server's mission assignment (242) leaves it
    const std::vector<Sent> sent = e.Frame();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Sent{292, {"c1", "true"}, 1}));
    EXPECT_EQ(sent[0].to, uint64_t{1}) << "to the server";
    EXPECT_TRUE(e.Frame().empty());
}

TEST(OrlStateMgrSession, TheDigestCoversSoldiersInTheirReplicatedForm)
{
    // A soldier as the server holds it and as a client holds its copy: the
    // copy's position truncated to the 1/64 unit the messages carry.
    FakeObject a(0, "_defPlayr", {6.203125f, 5.8125f, 0.0f}, true);
    FakeObject b(1, "_defPlayr", {9.90783f, 3.68412f, 0.01f}, true);
    FakeObject gun(7, "gun", {1.0f, 1.0f, 1.0f}, false);
    FakeObject copyB(1, "_defPlayr", {9.90625f, 3.671875f, -0.0f}, true);
    uint64_t server = 0;
    {
        Listed list({&a, &gun, &b});
        const OrlStateMgr::SessionDigest d = OrlStateMgr::DigestSoldiers();
        EXPECT_EQ(d.soldiers, 2);
        server = d.value;
    }
    {
        Listed list({&a, &copyB});
        EXPECT_EQ(OrlStateMgr::DigestSoldiers().value, server) << "the replicated copy digests as the original";
    }
    struct Change {
        const char* what;
        HvVector3 at;
        int32_t id;
        const char* name;
    };
    const Change changes[] = {
        {"a 1/64 step in x", {9.90625f + 1.0f / 64.0f, 3.671875f, 0.0f}, 1, "_defPlayr"},
        {"a step in z", {9.90625f, 3.671875f, 0.5f}, 1, "_defPlayr"},
        {"another id", {9.90625f, 3.671875f, 0.0f}, 2, "_defPlayr"},
        {"another name", {9.90625f, 3.671875f, 0.0f}, 1, "_other"},
    };
    for (const Change& c : changes) {
        FakeObject changed(c.id, c.name, c.at, true);
        Listed list({&a, &changed});
        EXPECT_NE(OrlStateMgr::DigestSoldiers().value, server) << c.what;
    }
    {
        Listed list({&b, &a});
        EXPECT_NE(OrlStateMgr::DigestSoldiers().value, server) << "the list's order";
    }
    // Without a simulation: nothing listed.
    EXPECT_EQ(OrlStateMgr::DigestSoldiers().soldiers, 0);
}

TEST(OrlStateMgrSession, TheDigestIsLoggedOnceAfterTheMissionTicksOfANetworkGame)
{
    FakeObject a(0, "_defPlayr", {6.203125f, 5.8125f, 0.0f}, true);
    Listed list({&a});
    {
        // A single-player mission state counts nothing.
        Session single;
        single.state->SetState(0x06010000);
        for (int32_t t = 0; t < OrlStateMgr::kSessionDigestTicks * 2; ++t) single.state->TickSessionDigest();
        EXPECT_FALSE(Logged("session digest"));
    }
    Session e;
    e.state->SetState(kHostingPlay);
    for (int32_t t = 1; t < OrlStateMgr::kSessionDigestTicks; ++t) e.state->TickSessionDigest();
    EXPECT_FALSE(Logged("session digest"));
    e.state->TickSessionDigest();
    EXPECT_TRUE(Logged("of 1 soldiers after 600 mission ticks"));
    const std::string text = LogCapture::Text();
    for (int32_t t = 0; t < OrlStateMgr::kSessionDigestTicks; ++t) e.state->TickSessionDigest();
    EXPECT_EQ(LogCapture::Text(), text) << "logged once";
}

TEST(OrlStateMgrSession, AnOwnersValueAndItsRestingCopyDigestAlike)
{
    // The owner sends its position truncated to 1/64; the copy steers toward
    // that value and rests within a hair of it, on either side.
    struct Case {
        const char* what;
        float owner;
        float copy;
    };
    const Case cases[] = {
        {"a copy resting just short of the sent step", 9.4609f, 9.4531245f},
        {"a copy just past it", 9.4609f, 9.4531255f},
        {"a copy exactly on it", 9.4609f, 9.453125f},
        {"a negative position (truncated toward zero)", -3.2f, -3.1875f - 0.000001f},
        {"on a step", 2.0f, 1.9999995f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrlStateMgr::SessionCoordinate(c.owner, true), OrlStateMgr::SessionCoordinate(c.copy, false))
            << c.what;
    // Truncation would have taken the copy resting short a step lower.
    EXPECT_EQ(OrlStateMgr::SessionCoordinate(9.4531245f, true), 604);
    EXPECT_EQ(OrlStateMgr::SessionCoordinate(9.4609f, true), 605);
}

namespace {

// The state change message (39): the new state, the one before.
void StateChanged(OrlStateMgr& state, uint32_t now, uint32_t before)
{
    state.SetState(now);
    HvGameMessage* m = HvGameMessage::Create(39);
    m->AddParam(HvUInt::Create(now));
    m->AddParam(HvUInt::Create(before));
    state.OnStateChanged(m);
    m->Release();
}

} // namespace

TEST(OrlStateMgrSession, LeavingTheMissionOfANetworkGameLogsTheResultAndTheSoldiers)
{
    FakeObject a(0, "_defPlayr", {6.203125f, 5.8125f, 0.0f}, true);
    Listed list({&a});
    {
        // Single player, and a network game's states that are not the end of
        // its mission, log no result.
        Session e;
        StateChanged(*e.state, 0x07010000, 0x06010000);
        StateChanged(*e.state, 0x06020000, 0x05020000);
        StateChanged(*e.state, 0x03020000, 0x01000000);
        EXPECT_FALSE(Logged("session result")) << LogCapture::Text();
    }
    Session e;
    StateChanged(*e.state, 0x07030000, 0x06030000);
    EXPECT_TRUE(Logged("OrlStateMgr: session result none; digest ")) << LogCapture::Text();
    // The script's win as the rules manager records it (212).
    e.Deliver(0, 212, {HvInt::Create(1), HvInt::Create(-1), HvStr::Create(HvString("Blue"))});
    ASSERT_TRUE(e.rules->IsResultSet());
    StateChanged(*e.state, 0x07020000, 0x06020000);
    const std::string digest = "; digest " + [] {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx",
                      static_cast<unsigned long long>(OrlStateMgr::DigestSoldiers().value));
        return std::string(hex);
    }() + " of 1 soldiers";
    EXPECT_TRUE(Logged(("OrlStateMgr: session result 1 detail -1 \"Blue\"" + digest).c_str())) << LogCapture::Text();
    EXPECT_FALSE(Logged("session digest")) << "no mission tick ran: nothing to digest";
}

TEST(OrlStateMgrSession, AMissionEndingBeforeTheDigestsTicksLogsItsDigestAsItEnds)
{
    FakeObject a(0, "_defPlayr", {6.203125f, 5.8125f, 0.0f}, true);
    Listed list({&a});
    Session e;
    e.state->SetState(kHostingPlay);
    for (int32_t t = 0; t < 250; ++t) e.state->TickSessionDigest();
    EXPECT_FALSE(Logged("session digest"));
    StateChanged(*e.state, 0x07020000, 0x06020000);
    const std::string text = LogCapture::Text();
    const size_t digest = text.find("OrlStateMgr: session digest ");
    ASSERT_NE(digest, std::string::npos) << text;
    EXPECT_NE(text.find("of 1 soldiers after 250 mission ticks", digest), std::string::npos) << text;
    EXPECT_LT(digest, text.find("OrlStateMgr: session result ")) << "the digest before the result";
    EXPECT_EQ(text.find("OrlStateMgr: session digest ", digest + 1), std::string::npos) << "logged once";
    // Back in the mission's state later (a new mission), the count starts again.
    e.state->TickSessionDigest(); // a frame out of the mission
    e.state->SetState(kHostingPlay);
    for (int32_t t = 0; t < OrlStateMgr::kSessionDigestTicks; ++t) e.state->TickSessionDigest();
    EXPECT_TRUE(Logged("of 1 soldiers after 600 mission ticks"));
    StateChanged(*e.state, 0x07020000, 0x06020000);
    const std::string after = LogCapture::Text();
    EXPECT_EQ(after.find("after 600 mission ticks"), after.rfind("after 600 mission ticks")) << "not again at the end";
}

#pragma GCC diagnostic pop
