// The game network manager's handlers: the server's per-player assignments
// and the kick (refused from anyone else), the connection status, the host's
// game information sent and taken, and the network settings.
#include "multiplayer/OrlNetworkMgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "framework/HvClassUtils.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/IHvNetGameCarrier.h"
#include "framework/IHvUserConnection.h"
#include "framework/HvMessageOrigin.h"
#include "framework/OrlMessageMgr.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlOptions.h"
#include "multiplayer/OrlPlayerInfo.h"
#include "net/HvGameNetMessages.h"
#include "net/HvIPInterface.h"
#include "net/HvUserConnection.h"

namespace {

class Rules : public HvGameRulesMgr {
public:
    uint16_t GetTypeId() const override { return 25; }
    // Who hears a line: set by the test, as the game's rules answer by team.
    uint64_t GetChatRecipientMask(int8_t speaker, int8_t channel, int8_t origin) const override
    {
        asked = {speaker, channel, origin};
        return chatMask;
    }
    // Bit n stands for player n, so 0b1001 is players 0 and 3.
    uint64_t chatMask = 0;
    // Mutable because the const query above writes it. It holds one call's arguments, not a
    // history.
    mutable std::vector<int> asked;
};

// The user connection the network manager sends through: notes each carrier's
// game message id and recipients.
class SentLog : public IHvUserConnection {
public:
    void Start() override {}
    void Update() override {}
    void Shutdown() override {}
    bool IsStopping() const override { return false; }
    void SetTransport(uint32_t) override {}
    // Every player counts as connected, so no recipient is left out for a missing connection.
    bool IsConnected(int32_t) const override { return true; }
    bool IsConnecting(int32_t) const override { return false; }
    bool IsDisconnecting(int32_t) const override { return false; }
    float GetStateTime(int32_t) const override { return 0; }
    int16_t GetState(int32_t) const override { return 0; }
    void SetState(int32_t, int16_t, HvObject*) override {}
    void Disconnect(int32_t, int16_t) override {}
    void SendCarrier(HvObject* carrier, uint64_t recipients, bool) override
    {
        auto* c = dynamic_cast<IHvNetGameCarrier*>(carrier);
        // Notes 0 when the object carries no game message, which makes such a send differ from the
        // ids the tests expect. The last argument of the call is not recorded.
        sent.push_back({c && c->GetGameMessage() ? c->GetGameMessage()->GetId() : 0, recipients});
    }
    void Flush() override {}
    std::vector<std::pair<uint16_t, uint64_t>> sent;
};

// Opens up what the tests need from the state manager. UseOptions hands the options over to
// options_, which deletes them, so Env keeps a plain pointer and must not delete it.
class State : public HvGameStateMgr {
public:
    void UseOptions(OrlOptions* options) { options_.reset(options); }
    using HvGameStateMgr::SetHostGameInfo;
};

// Collects the messages the manager posts. Each one is held by a reference of its own, because the
// poster may release it as soon as the handler returns, and the destructor gives these references
// back.
struct Catcher {
    std::vector<HvGameMessage*> seen;
    ~Catcher()
    {
        for (HvGameMessage* m : seen) m->Release();
    }
    void On(HvGameMessage* m)
    {
        m->AddRef();
        seen.push_back(m);
    }
};

// Builds the singletons the manager works with and takes them down again. The class registry comes
// first and goes last, since messages are created while it exists; rules and state are published
// before the manager is fetched.
struct Env {
    Env()
    {
        classes = HvClassUtils::GetInstance();
        classes->Initialize();
        router = OrlMessageMgr::GetInstance();
        router->Initialize();
        rules = new Rules;
        rules->ResetPlayers();
        HvGameRulesMgr::Publish(rules);
        state = new State;
        HvGameStateMgr::Publish(state);
        options = new OrlOptions;
        state->UseOptions(options);
        net = OrlNetworkMgr::GetInstance();
        // Just these four ids reach the catcher. A test that expects nothing to be seen therefore
        // says nothing about other messages.
        for (uint16_t id : {81, 90, 101, 259})
            router->RegisterProcessor(id, new HvGameMessageHandler<Catcher>(&catcher, &Catcher::On), 0, true);
    }
    ~Env()
    {
        // The address source is static and would otherwise carry over from one test into the next.
        OrlNetworkMgr::SetAddressSource(nullptr);
        net->Release();
        // Unpublished before the release, so that the global access point does not keep a pointer
        // to a state that may be gone.
        HvGameStateMgr::Publish(nullptr);
        state->Release();
        rules->Release();
        router->Release();
        delete classes;
    }
    // A user with a player record, as the engine's 137 of group 2 adds it.
    OrlPlayerInfo* AddUser(int8_t id)
    {
        // The tests keep the returned pointer and read the handlers' effects through it, which
        // works because the manager holds this very record and not a copy.
        OrlPlayerInfo* info = OrlPlayerInfo::CreateReset();
        info->systemID = id;
        HvGameMessage* m = HvGameMessage::Create(137);
        m->AddParam(HvChar::Create(id));
        m->AddParam(HvUChar::Create(uint8_t{2}));
        m->AddParam(HvUChar::Create(uint8_t{3}));
        m->AddParam(info);
        m->AddParam(HvInt::Create(0));
        // Handed straight to the manager without going through the router, so the record is in
        // place when the call returns.
        net->OnUserMessage(m);
        m->Release();
        return info;
    }
    // A message as it arrives from a peer (routed, with its sender).
    static HvGameMessage* From(uint8_t sender, uint16_t id, std::vector<HvObject*> params)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        for (HvObject* p : params) m->AddParam(p);
        // The handlers judge a message by its sender, so a message built here has to look as if it
        // came over the network. Sender 0 is the server in these tests.
        m->SetRouted(true);
        m->SetSender(sender);
        return m;
    }
    // Calls the handler directly and then drops the creator's reference. The message must not be
    // used after this call, and a repeated delivery needs a new one.
    void Deliver(HvGameMessage* m, void (OrlNetworkMgr::*handler)(HvGameMessage*))
    {
        (net->*handler)(m);
        m->Release();
    }

    LogCapture log;
    HvClassUtils* classes;
    OrlMessageMgr* router;
    Rules* rules;
    State* state;
    OrlOptions* options;
    OrlNetworkMgr* net;
    Catcher catcher;
};

// Builds a 254 message: the player it is about and three team numbers, the first of which ends up
// in teams[0]. The sender is separate from the player, so a test can let anybody send it.
HvGameMessage* Teams(uint8_t sender, int8_t player, int a, int b, int c)
{
    return Env::From(sender, 254,
                     {HvChar::Create(player), HvInt::Create(a), HvInt::Create(b), HvInt::Create(c)});
}

} // namespace

TEST(OrlNetworkMgrTest, TeamAssignmentMovesAndVotes)
{
    Env env;
    OrlPlayerInfo* one = env.AddUser(1);
    OrlPlayerInfo* two = env.AddUser(2);
    // The third number is 0 and the player is not yet marked as assigned; the next message, with
    // 2, 2, 3, does that.
    env.Deliver(Teams(0, 1, 1, 2, 0), &OrlNetworkMgr::HandleMPTeamAssignment);
    EXPECT_EQ(one->assigned, 0);
    env.Deliver(Teams(0, 1, 2, 2, 3), &OrlNetworkMgr::HandleMPTeamAssignment);
    EXPECT_EQ(one->assigned, 1);
    // Set only now, when player 1 already stands on team 2, so the moves before it have no part in
    // what follows. The two players vote for each other.
    one->platoonLeaderVote = 2;
    two->platoonLeaderVote = 1;
    // Same first team number: the votes stay.
    env.Deliver(Teams(0, 1, 2, 5, 6), &OrlNetworkMgr::HandleMPTeamAssignment);
    EXPECT_EQ(one->platoonLeaderVote, 2);
    EXPECT_EQ(two->platoonLeaderVote, 1);
    // From 2 to 3: the player's vote and every vote for the player go.
    env.Deliver(Teams(0, 1, 3, 5, 6), &OrlNetworkMgr::HandleMPTeamAssignment);
    EXPECT_EQ(one->platoonLeaderVote, -1);
    EXPECT_EQ(two->platoonLeaderVote, -1);
    // From 0 to 3 keeps the votes.
    one->platoonLeaderVote = 2;
    // Player 2 has had no assignment so far, so its first team number is still 0.
    two->platoonLeaderVote = 1;
    env.Deliver(Teams(0, 2, 3, 1, 1), &OrlNetworkMgr::HandleMPTeamAssignment);
    EXPECT_EQ(two->platoonLeaderVote, 1);
    EXPECT_EQ(one->platoonLeaderVote, 2);
    // Shows that the message was applied and the votes did not stay merely because it was ignored.
    EXPECT_EQ(two->teams[0], 3);
}

TEST(OrlNetworkMgrTest, AssignmentsFromAClientAreRefusedWithALine)
{
    Env env;
    // With the local player set to 2 this machine is no server, and a message from any player but
    // 0 has to be turned down.
    env.rules->SetLocalPlayer(2); // a client; the server is player 0
    OrlPlayerInfo* one = env.AddUser(1);
    env.AddUser(2);
    // Pairs a handler with the name it logs and a function that builds its message. The function
    // takes the sender, so the same content can be sent first by a client and then by the server,
    // with a fresh message each time because Deliver uses it up.
    struct Case {
        const char* handler;
        void (OrlNetworkMgr::*member)(HvGameMessage*);
        std::function<HvGameMessage*(uint8_t)> make;
    } cases[] = {
        {"HandleMPTeamAssignment", &OrlNetworkMgr::HandleMPTeamAssignment,
         [](uint8_t s) { return Teams(s, 1, 4, 4, 4); }},
        {"HandleKitAssignment", &OrlNetworkMgr::HandleKitAssignment,
         [](uint8_t s) { return Env::From(s, 256, {HvChar::Create(int8_t{1}), HvStr::Create("Heavy.KIT")}); }},
        {"HandleActorAssignment", &OrlNetworkMgr::HandleActorAssignment,
         [](uint8_t s) { return Env::From(s, 258, {HvChar::Create(int8_t{1}), HvStr::Create("Sniper.ATR")}); }},
        {"HandlePlatoonLeaderVoteAssignment", &OrlNetworkMgr::HandlePlatoonLeaderVoteAssignment,
         [](uint8_t s) { return Env::From(s, 283, {HvChar::Create(int8_t{1}), HvChar::Create(int8_t{2})}); }},
        {"HandleObserverModeAssignment", &OrlNetworkMgr::HandleObserverModeAssignment,
         [](uint8_t s) { return Env::From(s, 285, {HvChar::Create(int8_t{1}), HvBool::Create(true)}); }},
        {"HandleKickPlayer", &OrlNetworkMgr::HandleKickPlayer,
         [](uint8_t s) { return Env::From(s, 307, {HvChar::Create(int8_t{1})}); }},
    };
    for (const Case& c : cases) {
        // Emptied for each case; otherwise a line logged by an earlier handler could satisfy the
        // search.
        LogCapture::Text().clear();
        // Sender 3 is neither the server nor player 1, whom the messages are about.
        env.Deliver(c.make(3), c.member);
        EXPECT_NE(LogCapture::Text().find(std::string("OrlNetworkMgr::") + c.handler +
                                          " - Only server should send this"),
                  std::string::npos)
            << c.handler;
    }
    // These are the values a reset record starts with, so none of the refused messages has left a
    // trace.
    EXPECT_EQ(one->teams[0], 0);
    EXPECT_STREQ(one->kitFile.CStr(), "multi_01.kit");
    EXPECT_STREQ(one->actorFile.CStr(), "mp_plt1_male.atr");
    EXPECT_EQ(one->platoonLeaderVote, -1);
    EXPECT_EQ(one->observer, 0);

    // The same from the server.
    for (const Case& c : cases)
        if (c.member != &OrlNetworkMgr::HandleKickPlayer) env.Deliver(c.make(0), c.member);
    EXPECT_EQ(one->teams[0], 4);
    // Sent as Heavy.KIT: the file names are stored in lower case, here and for the actor below.
    EXPECT_STREQ(one->kitFile.CStr(), "heavy.kit");
    EXPECT_STREQ(one->actorFile.CStr(), "sniper.atr");
    // Player 2 has a record, which is why this vote counts and the one for player 9 below does
    // not.
    EXPECT_EQ(one->platoonLeaderVote, 2);
    EXPECT_EQ(one->observer, 1);
    // A vote for a player without a record changes nothing.
    env.Deliver(Env::From(0, 283, {HvChar::Create(int8_t{1}), HvChar::Create(int8_t{9})}),
                &OrlNetworkMgr::HandlePlatoonLeaderVoteAssignment);
    // The earlier vote stays: the bad one neither replaces it with 9 nor resets it to -1.
    EXPECT_EQ(one->platoonLeaderVote, 2);
}

// Who sent the message is not enough. The sender is 0 both times, and what changes between the two
// deliveries is whether this machine is the server itself.
TEST(OrlNetworkMgrTest, KickPostsTheDropOnTheServerOnly)
{
    Env env;
    env.Deliver(Env::From(0, 307, {HvChar::Create(int8_t{3})}), &OrlNetworkMgr::HandleKickPlayer);
    // Fatal, since the next lines read the first entry.
    ASSERT_EQ(env.catcher.seen.size(), 1u);
    EXPECT_EQ(env.catcher.seen[0]->GetId(), 81);
    EXPECT_EQ(env.catcher.seen[0]->GetParam(0)->AsChar(), 3);

    env.rules->SetLocalPlayer(2);
    env.rules->SetGroupPlayer(0, 1);
    env.Deliver(Env::From(0, 307, {HvChar::Create(int8_t{3})}), &OrlNetworkMgr::HandleKickPlayer);
    // Still the one message from before, so the client posted nothing.
    EXPECT_EQ(env.catcher.seen.size(), 1u);
}

// The status is kept until it is cleared, and HasConnectionStatus is what tells a real status from
// none.
TEST(OrlNetworkMgrTest, ConnectionStatus)
{
    Env env;
    EXPECT_FALSE(env.net->HasConnectionStatus());
    env.Deliver(Env::From(0, 149, {HvShort::Create(int16_t{8})}), &OrlNetworkMgr::HandleConnectionStatus);
    EXPECT_TRUE(env.net->HasConnectionStatus());
    EXPECT_EQ(env.net->GetConnectionStatus(), 8);
    env.net->ClearConnectionStatus();
    EXPECT_FALSE(env.net->HasConnectionStatus());
    // Without a status the getter gives 0xFFFF, that is 65535 and not -1, so a caller comparing
    // with -1 would miss it.
    EXPECT_EQ(env.net->GetConnectionStatus(), 0xFFFF);
}

TEST(OrlNetworkMgrTest, HostGameInfoGoesOnlyWhenHosting)
{
    Env env;
    OrlGameInfo* host = OrlGameInfo::CreateReset();
    host->difficulty = 3;
    env.state->SetHostGameInfo(host);
    // The state sits in the upper 16 bits. The value 1 there is single player, where nothing is
    // sent; with 2 the same call sends.
    env.state->SetState(1u << 16);
    env.net->SendHostGameInfo(0);
    EXPECT_TRUE(env.catcher.seen.empty());
    env.state->SetState(2u << 16);
    env.net->SendHostGameInfo(0);
    ASSERT_EQ(env.catcher.seen.size(), 1u);
    // The message carries the information as an object in its first parameter; the cast gives null
    // if anything else is there.
    const auto* sent = dynamic_cast<const OrlGameInfo*>(env.catcher.seen[0]->GetParam(0));
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->difficulty, 3u);
    EXPECT_EQ(sent->Digest(), host->Digest());
    EXPECT_NE(LogCapture::Text().find("game information "), std::string::npos);
}

TEST(OrlNetworkMgrTest, NetworkSettingsFollowTheOptions)
{
    Env env;
    // A fixed set of addresses in place of the machine's own, so the outcome does not depend on
    // where the test runs.
    OrlNetworkMgr::SetAddressSource([] { return std::set<std::string>{"10.0.0.5", "127.0.0.1"}; });
    env.options->joinPort = 4000;
    env.options->announcePort = 4001;
    env.options->preferredIP = "10.0.0.5";
    // Only in single player.
    env.state->SetState(2u << 16);
    // Refused with a log line, and the join port keeps its starting value of 2346 although the
    // options already say 4000.
    env.net->UpdateNetworkSettings();
    EXPECT_NE(LogCapture::Text().find("OrlNetworkMgr::UpdateNetworkSettings - Not in Single player mode"),
              std::string::npos);
    EXPECT_EQ(env.net->GetJoinPort(), 2346);

    env.state->SetState(1u << 16);
    env.net->UpdateNetworkSettings();
    EXPECT_EQ(env.net->GetJoinPort(), 4000);
    EXPECT_EQ(env.net->GetAnnouncePort(), 4001);
    // The game port does not follow the two ports from the options.
    EXPECT_EQ(env.net->GetGamePort(), 2348);
    // The preferred address is among those the machine has, so it is used both for the interface
    // and for the text shown.
    EXPECT_FALSE(env.net->UsesThisMachine());
    EXPECT_STREQ(env.net->GetInterfaceHost().CStr(), "10.0.0.5");
    EXPECT_STREQ(env.net->GetLocalAddressText().CStr(), "10.0.0.5");
    // Counts how often the interface was rebuilt. This is the measure for the rest of the test: it
    // must rise when address or firewall flag change and stay put when nothing did.
    EXPECT_EQ(env.net->GetInterfaceChanges(), 1u);
    // Unchanged: no new interface.
    env.net->UpdateNetworkSettings();
    EXPECT_EQ(env.net->GetInterfaceChanges(), 1u);
    // An address this machine does not have: back to this machine.
    env.options->preferredIP = "192.0.2.1";
    env.net->UpdateNetworkSettings();
    EXPECT_TRUE(env.net->UsesThisMachine());
    // An empty host is how the fallback appears here, while the text shown comes from
    // GetLocalIPAddress. The switch back counts as the second change.
    EXPECT_STREQ(env.net->GetInterfaceHost().CStr(), "");
    EXPECT_EQ(env.net->GetInterfaceChanges(), 2u);
    EXPECT_STREQ(env.net->GetLocalAddressText().CStr(), GetLocalIPAddress());
    // The firewall flag alone rebuilds it too.
    env.options->behindFirewall = true;
    env.net->UpdateNetworkSettings();
    EXPECT_TRUE(env.net->IsBehindFirewall());
    EXPECT_EQ(env.net->GetInterfaceChanges(), 3u);
}

TEST(OrlNetworkMgrTest, SelectedHostText)
{
    Env env;
    EXPECT_STREQ(env.net->GetSelectedHostText().CStr(), "");
    // The text is the first address without its port, and not the name Ridge; the two other
    // addresses are left empty.
    env.net->SetSelectedHost(HvString("Ridge"), HvAddress(HvAddress::kTcpIp, "192.0.2.7", 2348), HvAddress(),
                             HvAddress());
    EXPECT_STREQ(env.net->GetSelectedHostText().CStr(), "192.0.2.7");
}

namespace {

// Builds a chat line with the fields in the order sender, channel, text, origin. The ids 91 and 89
// share this layout, so one helper serves both.
HvGameMessage* ChatLine(uint16_t id, int8_t sender, int8_t channel, const char* text, int8_t origin = 1)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    m->AddParam(HvChar::Create(sender));
    m->AddParam(HvChar::Create(channel));
    m->AddParam(HvStr::Create(text));
    m->AddParam(HvChar::Create(origin));
    return m;
}

} // namespace

// The server relays a line to the team the rules name, not back to its
// sender, and shows it itself when it is among them; a sender outside the
// line's audience gets nothing relayed.
TEST(OrlNetworkMgrTest, TheServerRelaysAChatLineToItsAudienceOnly)
{
    Env env;
    SentLog connection;
    env.net->InitializeNetwork();
    env.classes->Register(HvGameMessageTransfer::kTypeId, &HvGameMessageTransfer::CreateObject);
    // The log is a local declared after env and so is destroyed before it. The manager still uses
    // its pointers until env goes, which is why the test takes this one back at its end.
    env.net->SetUserConnection(&connection);
    env.rules->SetLocalPlayer(0);
    env.rules->SetGroupPlayer(0, 3);
    env.rules->SetGroupPlayer(0, 1);
    // The relay mask is the audience less the sender and the server. For 0b1101, players 0, 2 and
    // 3, taking out sender 2 and server 0 leaves 0b1000, player 3. The server's own bit decides
    // whether the line is shown here, but only if the sender belongs to the audience: 0b1001
    // contains the server and still shows nothing.
    struct Case {
        const char* what;
        uint64_t audience;
        std::vector<std::pair<uint16_t, uint64_t>> relayed;
        bool shownHere;
    } cases[] = {
        {"the team of 2, 3 and the server", 0b1101, {{91, 0b1000}}, true},
        {"the team of 2 and 5, without the server", 0b100100, {{91, 0b100000}}, false},
        {"an audience the sender is not in", 0b1001, {}, false},
        {"the sender alone", 0b100, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connection.sent.clear();
        env.catcher.seen.clear();
        // Has to be set before the delivery, as the manager asks the rules while it handles the
        // line.
        env.rules->chatMask = c.audience;
        HvGameMessage* line = ChatLine(91, 2, 1, "cover me");
        env.Deliver(line, &OrlNetworkMgr::RelayChat);
        // Speaker, channel and origin, passed on from the line's parameters unchanged.
        EXPECT_EQ(env.rules->asked, (std::vector<int>{2, 1, 1}));
        EXPECT_EQ(connection.sent, c.relayed);
        // Searched by id, because the catcher also listens for other messages. The server shows a
        // line by posting it as 90.
        bool shown = false;
        for (HvGameMessage* m : env.catcher.seen)
            if (m->GetId() == 90) {
                shown = true;
                EXPECT_STREQ(m->GetParam(2)->AsStr(), "cover me");
            }
        EXPECT_EQ(shown, c.shownHere);
    }
    // A client shows what the server relayed, asking nobody; the interface
    // writes its lines wide.
    env.rules->SetLocalPlayer(2);
    // Emptied so that a question asked for this line would be noticed.
    env.rules->asked.clear();
    env.catcher.seen.clear();
    // Built by hand since ChatLine writes narrow text. Parameter 2 is wide here, and the form
    // check has to let both kinds pass.
    HvGameMessage* wide = HvGameMessage::Create(91);
    wide->AddParam(HvChar::Create(int8_t{3}));
    wide->AddParam(HvChar::Create(int8_t{1}));
    wide->AddParam(HvUIStr::Create(u"moving"));
    wide->AddParam(HvChar::Create(int8_t{1}));
    env.Deliver(wide, &OrlNetworkMgr::RelayChat);
    EXPECT_TRUE(env.rules->asked.empty());
    ASSERT_EQ(env.catcher.seen.size(), 1u);
    EXPECT_EQ(env.catcher.seen[0]->GetId(), 90);
    // A line of the wrong form is dropped with a line.
    LogCapture::Text().clear();
    // Has the sender but lacks channel, text and origin.
    HvGameMessage* bad = HvGameMessage::Create(91);
    bad->AddParam(HvChar::Create(int8_t{3}));
    env.Deliver(bad, &OrlNetworkMgr::RelayChat);
    EXPECT_NE(LogCapture::Text().find("a chat line (91) of the wrong form"), std::string::npos);
    // From here on the manager no longer points to the local log, which is destroyed before env.
    env.net->SetUserConnection(nullptr);
}

// The server takes a line only from its sender: a client naming another
// player as the speaker is refused by the origin check.
TEST(OrlNetworkMgrTest, AForgedChatLineIsRefused)
{
    // Needs only the class registry, as the check is a static function that looks at the message
    // and its sender; no manager or router is involved.
    HvClassUtils* classes = HvClassUtils::GetInstance();
    classes->Initialize();
    HvGameMessage* own = ChatLine(91, 3, 1, "mine");
    HvGameMessage* forged = ChatLine(91, 4, 1, "not mine");
    HvGameMessage* send = ChatLine(89, 4, 1, "not mine either");
    // Message and sender both say 3. The two lines below name player 4 but come from 3, and are
    // refused whether the id is 91 or 89.
    EXPECT_EQ(HvMessageOrigin::Check(*own, 3, true, false), HvMessageOrigin::kAccepted);
    EXPECT_EQ(HvMessageOrigin::Check(*forged, 3, true, false), HvMessageOrigin::kNotForItself);
    EXPECT_EQ(HvMessageOrigin::Check(*send, 3, true, false), HvMessageOrigin::kNotForItself);
    // On a client the sender is the server and the line names the player who spoke, so the two
    // differ as a matter of course and the rule above must not apply.
    EXPECT_EQ(HvMessageOrigin::Check(*forged, 0, false, true), HvMessageOrigin::kAccepted)
        << "a client takes what the server relays";
    own->Release();
    forged->Release();
    send->Release();
    delete classes;
}

// The network sets open the unreliable channel unless the player is behind a
// firewall; the server takes datagrams on its join port, the client sends its
// hellos to the selected host's UDP game address (else the join port).
TEST(OrlNetworkMgrTest, TheSessionsUnreliableChannelFollowsTheFirewallFlag)
{
    Env env;
    env.options->joinPort = 4100;
    // UpdateNetworkSettings does its work only in single player, and the loop depends on it for
    // every new firewall flag.
    env.state->SetState(1u << 16);
    env.net->UpdateNetworkSettings();
    env.net->RegisterSessionKinds();
    struct Case {
        bool behindFirewall;
        uint8_t mode;
        bool udpGameAddress;
        bool unreliable;
        uint16_t udpPort;
    };
    // Mode 2 is the server and mode 3 the client. The last case has a closed channel and still
    // port 4200: the firewall flag decides about the channel alone, and the port is chosen apart
    // from it.
    for (const Case c : {Case{false, 2, false, true, 4100}, Case{true, 2, false, false, 4100},
                         Case{false, 3, true, true, 4200}, Case{false, 3, false, true, 4100},
                         Case{true, 3, true, false, 4200}}) {
        env.options->behindFirewall = c.behindFirewall;
        env.net->UpdateNetworkSettings();
        // Only a UDP address supplies the port. With the TCP address the 2348 is passed over and
        // the client falls back on the join port, 4100.
        env.net->selectedGameAddress = c.udpGameAddress ? HvAddress(HvAddress::kUdp, "127.0.0.1", 4200)
                                                        : HvAddress(HvAddress::kTcpIp, "127.0.0.1", 2348);
        // Comes after the settings and the address, because the connection set is built from them
        // at this point.
        env.net->SetNetworkMode(c.mode);
        // The manager hands out the interface type; the settings and the channel can be read only
        // from the concrete class.
        auto* set = dynamic_cast<HvUserConnection*>(env.net->GetUserConnection());
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->GetInterface().AllowsUnreliable(), c.unreliable) << int(c.mode) << c.behindFirewall;
        EXPECT_EQ(set->GetSettings().udpPort, c.udpPort) << int(c.mode) << c.udpGameAddress;
        // Back to mode 1 before the next case, so that a new set is built and no result is left
        // over from this one.
        env.net->SetNetworkMode(1);
        env.net->Update(); // the release finishes
    }
}
