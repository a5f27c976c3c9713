// The simulation manager's multiplayer mission start, soldier switching,
// departed players and observing, the small handlers and their sender
// checks, on soldiers made through the object manager and an organisation of
// the test session.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <tuple>
#include <vector>

#include "FakeSessionRules.h"
#include "LogCapture.h"
#include "SimTestEnv.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "world/IOrlAIMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/camera/SimCamera.h"
#include "world/OrlObstacleMap.h"
#include "sim/human/SimHuman.h"
#include "sim/props/SimExplosive.h"

namespace {

// What reached the local peer, per message: id, sender and the parameters
// as 32-bit values (texts as texts).
struct Seen {
    // values and texts run parallel: the handler adds one entry to both per parameter, so
    // values[1] and texts[1] are two readings of the same parameter, the second one.
    uint16_t id;
    uint8_t sender;
    std::vector<uint32_t> values;
    std::vector<std::string> texts;
};

// Records the watched messages in the order they are delivered, from construction until the end of
// its scope. A test that needs a clean record opens a new one. Two may be alive at once on the
// same ids, and then both receive what is posted.
struct Capture {
    explicit Capture(std::vector<uint16_t> watched) : ids(std::move(watched))
    {
        for (uint16_t id : ids)
            OrlMessageMgr::GetInstance()->RegisterProcessor(id, new HvGameMessageHandler<Capture>(this, &Capture::On),
                                                           100, true);
    }
    ~Capture()
    {
        // The handlers hold a pointer to this object, so they have to be gone before it is: a
        // message delivered after the scope has ended would otherwise call into a dead object.
        for (uint16_t id : ids) OrlMessageMgr::GetInstance()->UnregisterProcessor(id, this);
    }
    // Copies everything out of the message, because the sender releases it right after posting
    // while the checks read the record later.
    void On(HvGameMessage* m)
    {
        Seen s{m->GetId(), m->GetSender(), {}, {}};
        for (int32_t i = 0; i < m->GetParamCount(); ++i) {
            const HvObject* p = m->GetParam(i);
            // The narrow types are read through their own accessor and widened; other types go
            // through GetParamU32. Since the result is unsigned, a parameter of -1 has to be
            // compared as 0xFFFFFFFF.
            switch (p->GetTypeId()) {
            case 1: s.values.push_back(p->AsBool()); break;
            case 4: s.values.push_back(static_cast<uint32_t>(p->AsChar())); break;
            case 5: s.values.push_back(p->AsUChar()); break;
            case 7: s.values.push_back(p->AsUShort()); break;
            default: s.values.push_back(m->GetParamU32(i)); break;
            }
            // Taken for every parameter, numbers too, so that the index into texts stays that of
            // the parameter.
            s.texts.emplace_back(m->GetParam(i)->AsStr());
        }
        seen.push_back(s);
    }
    std::vector<uint16_t> Ids() const
    {
        std::vector<uint16_t> out;
        for (const Seen& s : seen) out.push_back(s.id);
        return out;
    }
    // The newest record of this id, or null if there is none. The pointer goes into seen, so it is
    // good only until the next watched message is recorded or seen is cleared; fetch it again
    // after each send.
    const Seen* Last(uint16_t id) const
    {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->id == id) return &*it;
        return nullptr;
    }
    int Count(uint16_t id) const
    {
        int n = 0;
        for (const Seen& s : seen) n += s.id == id;
        return n;
    }
    std::vector<uint16_t> ids;
    std::vector<Seen> seen;
};

HvGameMessage* Msg(uint16_t id) { return HvGameMessage::Create(id); }

class StartTest : public ::testing::Test {
protected:
    // The state manager is published and set before the simulation manager is initialised, so the
    // latter starts with a state to look at. The ASSERT on the camera matters because Watch
    // dereferences it without a check.
    void SetUp() override
    {
        env.ownsObjects = false;
        states = new HvGameStateMgr;
        HvGameStateMgr::Publish(states);
        states->SetState(0x06000000);
        sim = OrlSimulationMgr::GetInstance();
        ASSERT_EQ(sim->Initialize(), 0);
        sim->InitMission(false);
        ASSERT_NE(sim->GetCamera(), nullptr);
    }
    // Undoes SetUp in reverse: the simulation manager goes first, while the state manager still
    // exists.
    void TearDown() override
    {
        sim->Release();
        states->Release();
    }
    // A soldier at (company, platoon, team, member), AI-controlled.
    SimHuman* Soldier(int32_t id, int32_t c, int32_t p, int32_t t, int32_t m, uint8_t owner = 0)
    {
        SimTestEnv::Create(SimHuman::kClassId, id, static_cast<int8_t>(owner));
        auto* h = dynamic_cast<SimHuman*>(env.objects->GetGameObject(id));
        // EXPECT with a null return, since ASSERT can't be used in a function that returns a
        // value. The creation goes by the id alone, so the object has to be looked up again by
        // that id to get at its fields.
        EXPECT_NE(h, nullptr);
        if (!h) return nullptr;
        h->companyIndex = c;
        h->platoonIndex = p;
        h->teamIndex = t;
        h->memberIndex = m;
        h->index = c;
        h->SetOwnerPlayer(owner);
        return h;
    }
    // Writes the time of death straight into the state. No message is posted for it, so killing a
    // soldier does not disturb what a Capture counts.
    static void Kill(SimHuman* h) { h->currentState.deathTime = 1.0f; }
    // Gives up the caller's reference along with the post: the message must not be used after this
    // call.
    void Send(HvGameMessage* m) { env.router->PostAndRelease(m); }
    // A key press as the local player makes it, without a sender or the routed flag. With ignore
    // true the switching handlers leave the key alone.
    void Key(uint16_t id, bool ignore = false)
    {
        HvGameMessage* m = Msg(id);
        m->AddParam(HvBool::Create(ignore));
        Send(m);
    }
    // One platoon of three teams: (10, 11, 12), (20, 21), (30), team names
    // "_Alpha", "_Bravo", "Support Team 1".
    void Platoon()
    {
        session.companies.resize(1);
        // players is a bit mask with bit n for player n, so 1 stands for player 0 alone.
        session.companies[0].players = 1;
        session.companies[0].platoons.resize(1);
        auto& teams = session.companies[0].platoons[0].teams;
        teams = {{"_Alpha", {{10}, {11}, {12}}}, {"_Bravo", {{20}, {21}}}, {"Support Team 1", {{30}}}};
        // Fills humans in team order, which the tests rely on when they use it by index: 0 to 5
        // are soldiers 10, 11, 12, 20, 21 and 30. humans[3] is thus soldier 20, the first of the
        // second team.
        for (int32_t t = 0; t < 3; ++t)
            for (int32_t m = 0; m < int32_t(teams[t].members.size()); ++m)
                humans.push_back(Soldier(teams[t].members[m].id, 0, 0, t, m));
    }
    // Sets the soldier that the switching keys start from; -1 leaves none.
    void Watch(int32_t id) { sim->GetCamera()->SetTargetId(id); }
    // The soldier a switch went to, from the newest message 21: its second parameter is the new
    // soldier and its third the one left. Gives -1 if no such message came or it doesn't have
    // three parameters.
    int32_t SwitchedTo(const Capture& c) const
    {
        const Seen* s = c.Last(21);
        return s && s->values.size() == 3 ? static_cast<int32_t>(s->values[1]) : -1;
    }

    LogCapture capture;
    SimTestEnv env;
    FakeSessionRules session;
    HvGameStateMgr* states = nullptr;
    OrlSimulationMgr* sim = nullptr;
    std::vector<SimHuman*> humans;
};

// ---- 97 -----------------------------------------------------------------------

TEST_F(StartTest, TheNetworkStateRequestsPostTheirMessages)
{
    // expected is compared whole, so it fixes the order of the messages as well as their number.
    // An empty list says that the state posts none of the watched ids.
    struct Case {
        uint32_t state;
        bool network;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {OrlSimulationMgr::kStateReplicate, false, {37, 73, 171}},
        {OrlSimulationMgr::kStateFullUpdate, false, {74, 37}},
        // Waiting outside a network game: no status text.
        {OrlSimulationMgr::kStateWaiting, false, {73, 171}},
        {OrlSimulationMgr::kStateWaiting, true, {73, 171, 505}},
        // Not a team game: the mission starts without counting teams.
        {OrlSimulationMgr::kStateMissionStart, false, {37, 385}},
        {0x01000000, false, {}},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so that the messages of the case before don't count. It also
        // watches 90 and 263, which no case here may post.
        Capture seen({37, 73, 74, 171, 505, 385, 90, 263});
        session.network = c.network;
        HvGameMessage* m = Msg(97);
        m->AddParam(HvInt::Create(0));
        m->AddParam(HvULong::Create(c.state));
        m->AddParam(HvInt::Create(0));
        Send(m);
        EXPECT_EQ(seen.Ids(), c.expected) << std::hex << c.state << " network " << c.network;
        if (c.state == OrlSimulationMgr::kStateWaiting && c.network) {
            ASSERT_NE(seen.Last(505), nullptr);
            EXPECT_EQ(seen.Last(505)->texts[1], "Waiting for other players.");
        }
        // Not every state posts 37; where it comes, its first parameter has to be the state that
        // was asked for.
        if (const Seen* request = seen.Last(37)) {
            EXPECT_EQ(request->values[0], c.state);
        }
    }
}

TEST_F(StartTest, ATeamGameStartsOnlyWithTwoTeams)
{
    session.lobby = 4;
    session.autoStart = true;
    session.setupTime = 12.5f;
    struct Case {
        // The team chosen in each of the four places. Only different teams from 1 to 4 count: {3,
        // 0, 4, 0} has two and starts, {4, 0, 0, 4} names one team twice and does not.
        int32_t entries[4];
        bool starts;
    };
    const Case cases[] = {
        {{1, 1, 5, 0}, false}, // one team: 0 and 5 choose none
        {{1, 2, 5, 5}, true},
        {{5, 5, 5, 5}, false},
        {{4, 0, 0, 4}, false},
        {{3, 0, 4, 0}, true},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) session.teamEntries[i] = c.entries[i];
        Capture seen({37, 90, 263, 385});
        // Taken per case because the states pushed by earlier starts stay on the stack; only the
        // difference tells what this case did.
        const int32_t stacked = states->GetStateStackCount();
        // A start pushes the state it leaves, unless that state is on top already.
        const bool onTop = stacked > 0 && states->PeekState(1) == states->GetCurrentState();
        HvGameMessage* m = Msg(97);
        m->AddParam(HvInt::Create(0));
        m->AddParam(HvULong::Create(OrlSimulationMgr::kStateMissionStart));
        Send(m);
        if (c.starts) {
            // 385 comes in both branches, so it is no sign of a start. The difference lies in 37,
            // and in the pushed state, against 90 and 263.
            EXPECT_EQ(seen.Ids(), (std::vector<uint16_t>{37, 385}));
            EXPECT_EQ(states->GetStateStackCount(), stacked + (onTop ? 0 : 1));
        } else {
            EXPECT_EQ(seen.Ids(), (std::vector<uint16_t>{90, 263, 385}));
            EXPECT_EQ(states->GetStateStackCount(), stacked);
            ASSERT_NE(seen.Last(263), nullptr);
        }
    }
    // Without auto start no new setup time.
    session.autoStart = false;
    for (int i = 0; i < 4; ++i) session.teamEntries[i] = 5;
    Capture seen({37, 90, 263, 385});
    HvGameMessage* m = Msg(97);
    m->AddParam(HvInt::Create(0));
    m->AddParam(HvULong::Create(OrlSimulationMgr::kStateMissionStart));
    Send(m);
    EXPECT_EQ(seen.Ids(), (std::vector<uint16_t>{90, 385}));
}

// ---- 376, 232 -----------------------------------------------------------------

TEST_F(StartTest, TheForceCountIsStoredAndAnInvalidLobbyIsLogged)
{
    HvGameMessage* m = Msg(376);
    m->AddParam(HvUShort::Create(0));
    m->AddParam(HvLong::Create(-1));
    Send(m);
    EXPECT_EQ(sim->GetForceMemberCount(), 0);
    m = Msg(376);
    m->AddParam(HvUShort::Create(7));
    m->AddParam(HvLong::Create(-1));
    Send(m);
    EXPECT_EQ(sim->GetForceMemberCount(), 7);

    session.lobby = 9;
    // The message has no result that could be read back, so the refusal of lobby 9 is recognised
    // by its log line.
    Send(Msg(232));
    EXPECT_NE(LogCapture::Text().find("HandleCreateMPToe - Invalid lobby configuration"), std::string::npos);
}

// ---- Soldier switching ------------------------------------------------------------

TEST_F(StartTest, NextAndPreviousMemberWalkTheTeamsInOrder)
{
    Platoon();
    struct Case {
        int32_t from;
        uint16_t key;
        int32_t to;
    };
    // The soldiers form a ring 10, 11, 12, 20, 21, 30. Key 28 enters the team before at its last
    // member, so 20 goes to 12, while key 26 goes to that team's first member, so 20 goes to 10.
    // With key 26 from 11 the team index wraps from 0 to 2, which gives 30.
    const Case cases[] = {
        {11, 27, 12}, {12, 27, 20}, {21, 27, 30}, {30, 27, 10}, // next, wrapping over the teams
        {11, 28, 10}, {10, 28, 30}, {20, 28, 12}, {30, 28, 21}, // previous
        {11, 25, 20}, {20, 25, 30}, {30, 25, 10},               // next team, its first member
        {11, 26, 30}, {20, 26, 10},                             // previous team
    };
    for (const Case& c : cases) {
        Capture seen({21, 24, 31});
        Watch(c.from);
        Key(c.key);
        ASSERT_EQ(seen.Count(21), 1) << c.from << " key " << c.key;
        EXPECT_EQ(SwitchedTo(seen), c.to) << c.from << " key " << c.key;
        EXPECT_EQ(seen.Last(21)->values[2], uint32_t(c.from));
    }
}

TEST_F(StartTest, SwitchingSkipsUnavailableAndUncontrollableSoldiers)
{
    Platoon();
    // Member 12 is not available: next from 11 goes to the next team.
    session.companies[0].platoons[0].teams[0].members[2].available = false;
    {
        Capture seen({21});
        Watch(11);
        Key(27);
        EXPECT_EQ(SwitchedTo(seen), 20);
    }
    session.companies[0].platoons[0].teams[0].members[2].available = true;
    // From the player's own soldier the first search takes only soldiers that
    // may be taken over: dead 12 and player-driven 20 are passed over.
    session.subject = 11;
    // Two different reasons to be passed over: 12 has a time of death, and 20 has the control
    // value 0 of a soldier driven by the player here. The walk 12, 20, 21 therefore stops at 21,
    // in the next team.
    Kill(humans[2]);
    humans[3]->SetAIControlled(0);
    {
        Capture seen({21});
        Watch(11);
        Key(27);
        EXPECT_EQ(SwitchedTo(seen), 21);
    }
    // Another soldier than the subject: every available member counts.
    session.subject = 99;
    {
        // Nothing was reset since the block above. Soldier 12 is still dead and is taken all the
        // same, because here only the available flag of the organisation decides.
        Capture seen({21});
        Watch(11);
        Key(27);
        EXPECT_EQ(SwitchedTo(seen), 12);
    }
}

TEST_F(StartTest, SwitchingDoesNothingWhenAskedNotToOrWithoutACandidate)
{
    Platoon();
    Capture seen({21, 24, 31});
    Watch(11);
    Key(27, true); // a true value: nothing
    Key(25, true);
    // A platoon of one team: next team does nothing.
    session.companies[0].platoons[0].teams.resize(1);
    // Soldiers 20, 21 and 30 still exist as objects. They can't be reached because the teams are
    // looked up in the session's organisation, which now has one.
    Key(25);
    Key(26);
    // No current soldier.
    Watch(-1);
    Key(27);
    // One check at the end for all five keys, as the same Capture has been listening since before
    // the first.
    EXPECT_TRUE(seen.seen.empty());
}

TEST_F(StartTest, SwitchingKeysFromAPeerAreRefused)
{
    Platoon();
    Capture seen({21});
    Watch(11);
    HvGameMessage* m = Msg(27);
    m->AddParam(HvBool::Create(false));
    // The routed flag with a sender is what makes this a message from a peer. The same key without
    // them, as Key sends it, would switch from 11 to 12.
    m->SetRouted(true);
    m->SetSender(3);
    Send(m);
    HvGameMessage* team = Msg(227);
    team->SetRouted(true);
    team->SetSender(3);
    Send(team);
    EXPECT_TRUE(seen.seen.empty());
    EXPECT_NE(LogCapture::Text().find("message 27 from player 3 ignored"), std::string::npos);
}

TEST_F(StartTest, TheLastControllableSoldierDeadEntersObserverMode)
{
    Platoon();
    session.subject = 11;
    Kill(humans[1]); // 11 itself
    // Control value 2 marks a soldier driven by another peer. With 11 dead and the rest at 2, the
    // first search finds nobody to take over, and that is what leads to observer mode.
    for (SimHuman* h : humans)
        if (h->GetObjectId() != 11) h->SetAIControlled(2); // all driven elsewhere
    Capture seen({21, 31, 337});
    Watch(11);
    Key(27);
    EXPECT_EQ(session.observerEntered, 1);
    // Outside a network game the second search takes any available member,
    // and the switch goes out as an observer's request.
    ASSERT_EQ(seen.Count(31), 1);
    // The second parameter of message 31 is the soldier to be observed. Soldier 12 follows 11 and
    // is alive, so the search ends there although another peer drives it.
    EXPECT_EQ(seen.Last(31)->values[1], 12u);
}

TEST_F(StartTest, ADeadPlayerSoldierAsksForItsRespawnOnce)
{
    Platoon();
    session.respawn = true;
    // Value 0 makes 11 a soldier of the player here. Only then is his death answered with a
    // respawn request.
    humans[1]->SetAIControlled(0);
    Kill(humans[1]);
    Capture seen({21, 337});
    Watch(11);
    Key(27);
    // This peer is the server: the request is answered at once (a new
    // soldier, handed over), and the key switches to no one.
    ASSERT_EQ(seen.Count(337), 1);
    // The request has to be the first message: the switches that follow come from its answer and
    // not from the key.
    EXPECT_EQ(seen.seen[0].id, 337);
    EXPECT_EQ(seen.Last(337)->values[0], 11u);
    EXPECT_EQ(humans[1]->respawnRequested, 1);
    Key(27); // asked already: no second request
    EXPECT_EQ(seen.Count(337), 1);
    // The hand-over to the new soldier may have posted message 21 already, so the last check
    // compares with this count and not with zero.
    const int switches = seen.Count(21);
    // A soldier that may not respawn switches on.
    session.respawn = false;
    // Cleared by hand, so that it is the session's refusal and not the request already made that
    // lets the key switch on.
    humans[1]->respawnRequested = 0;
    Key(27);
    EXPECT_EQ(seen.Count(21), switches + 1);
}

TEST_F(StartTest, AnObserverCyclesThroughTheObservableSoldiers)
{
    Platoon();
    session.network = true;
    session.observer = true;
    session.players[0] = true; // may observe anyone
    session.observee = 11;
    Kill(humans[2]); // 12 is dead
    Capture seen({31});
    Watch(11);
    Key(27);
    ASSERT_EQ(seen.Count(31), 1);
    // An observer's key starts from session.observee; the camera stays on 11 in this whole test.
    // It also posts 31 where a playing soldier's key posts 21. From 11 the walk meets 12, who is
    // dead, and then 20.
    EXPECT_EQ(seen.Last(31)->values[1], 20u); // past dead 12
    session.observee = 21;
    Key(27); // 30's team is not an observable one: round to 10
    EXPECT_EQ(seen.Last(31)->values[1], 10u);
    session.observee = 10;
    Key(28); // backward from 10 wraps to the tail: 30 skipped
    EXPECT_EQ(seen.Last(31)->values[1], 21u);

    // An observer that may not observe anyone keeps to the observee's company.
    session.players[0] = false;
    // Lobby 4 makes the right to watch anyone depend on the player's own flag, which has just been
    // taken away. With 20 and 21 moved to company 1, 12 dead and 30 not observable, the walk from
    // 11 comes round to 10.
    session.lobby = 4;
    humans[3]->companyIndex = 1;
    humans[4]->companyIndex = 1;
    session.observee = 11;
    Key(27);
    EXPECT_EQ(seen.Last(31)->values[1], 10u);
    // Nobody else to watch: nothing.
    for (SimHuman* h : humans)
        if (h->GetObjectId() != 11) Kill(h);
    // The Capture still holds the messages of the steps above, so "nothing" means that the number
    // stays the same.
    const size_t before = seen.seen.size();
    Key(27);
    EXPECT_EQ(seen.seen.size(), before);
}

TEST_F(StartTest, SelectTeamTakesTheFirstLivingMemberOfTheShortcut)
{
    Platoon();
    // Messages 227, 228 and 229 stand for shortcuts 1, 2 and 3. A shortcut names company, platoon
    // and team: {0, 0, 1} is the team of 20 and 21.
    session.shortcuts[1] = {0, 0, 0};
    session.shortcuts[2] = {0, 0, 1};
    Capture seen({21});
    session.observee = 11;
    Send(Msg(227)); // alive and in team 0 already: nothing
    EXPECT_TRUE(seen.seen.empty());
    Kill(humans[3]); // 20
    Send(Msg(228));
    // The observee is in another team, so the switch goes to the first living member of team 1.
    // With 20 dead that is 21.
    EXPECT_EQ(SwitchedTo(seen), 21);
    Send(Msg(229)); // shortcut 3 is not set
    EXPECT_EQ(seen.seen.size(), 1u);
    // A dead observee in its own team switches within it.
    Kill(humans[1]);
    Send(Msg(227));
    // The observee's team is the selected one, as in the first step, but 11 is dead now, so the
    // first living member of team 0 is taken.
    EXPECT_EQ(SwitchedTo(seen), 10);
}

TEST_F(StartTest, ADedicatedServerOnlyMovesItsView)
{
    Platoon();
    session.dedicated = true;
    Capture seen({21, 24, 31});
    Watch(11);
    Key(27);
    // Message 24 alone, with the new soldier 12 as its first parameter: the view moves on, but no
    // soldier is taken over (21) and none is observed (31).
    EXPECT_EQ(seen.Ids(), (std::vector<uint16_t>{24}));
    EXPECT_EQ(seen.Last(24)->values[0], 12u);
}

// ---- Departed players and observing ---------------------------------------------

TEST_F(StartTest, CanObserveAnyoneByLobbyAndObserverFlag)
{
    EXPECT_FALSE(sim->CanObserveAnyone(4));
    EXPECT_NE(LogCapture::Text().find("CanObserveAnyone: System ID 4 is not in my list of players."),
              std::string::npos);
    // An entry with false is a known player without the observer flag. That differs from no entry
    // at all, which was refused above with a log line. Lobbies 2 and 3 don't ask for the flag,
    // lobby 4 does.
    session.players[4] = false;
    for (int32_t lobby : {2, 3}) {
        session.lobby = lobby;
        EXPECT_TRUE(sim->CanObserveAnyone(4)) << lobby;
    }
    session.lobby = 4;
    EXPECT_FALSE(sim->CanObserveAnyone(4));
    session.players[4] = true;
    EXPECT_TRUE(sim->CanObserveAnyone(4));
}

TEST_F(StartTest, ADepartedPlayersSquadIsReportedOutOfAction)
{
    Platoon();
    // The shift is done in 64 bits because player numbers go past 31; another test here uses 40.
    // Bit 3 gives the mask 8.
    const uint64_t player3 = uint64_t(1) << 3;
    session.companies[0].players = player3;
    session.companies[0].platoons[0].players = player3;
    humans[1]->SetOwnerPlayer(3);
    humans[1]->SetAIControlled(2);
    Capture seen({22, 411});
    sim->OnPlayerDeparted(3);
    ASSERT_GE(seen.seen.size(), 1u);
    EXPECT_EQ(seen.seen[0].id, 22);
    // Message 22 names the player, the soldier he gets and the soldier he had. A player who leaves
    // gets none, hence -1, read here as 0xFFFFFFFF.
    EXPECT_EQ(seen.seen[0].values[0], 3u);
    EXPECT_EQ(seen.seen[0].values[1], 0xFFFFFFFFu);
    EXPECT_EQ(seen.seen[0].values[2], 11u);
    EXPECT_EQ(seen.seen[0].texts[5], "Noone special");
    // One message 411 for each of the platoon's six soldiers, not just for the one the player
    // drove, since nobody else plays in the platoon.
    EXPECT_EQ(seen.Count(411), 6);
    for (SimHuman* h : humans) EXPECT_EQ(h->departedPlayer, 1);
    EXPECT_EQ(session.companies[0].platoons[0].players & player3, 0u);
}

TEST_F(StartTest, ADepartedPlayerLeavesTheSquadToAnotherPlayer)
{
    Platoon();
    const uint64_t players = (uint64_t(1) << 3) | (uint64_t(1) << 4);
    session.companies[0].players = players;
    session.companies[0].platoons[0].players = players;
    humans[1]->SetOwnerPlayer(3);
    humans[1]->SetAIControlled(2);
    humans[3]->SetOwnerPlayer(4);
    humans[3]->SetAIControlled(2);
    Capture seen({22, 411});
    sim->OnPlayerDeparted(3);
    // Player 4 still plays in the platoon, so the squad goes on: the change of soldier is
    // reported, but no 411 follows and no soldier is marked.
    EXPECT_EQ(seen.Ids(), (std::vector<uint16_t>{22}));
    for (SimHuman* h : humans) EXPECT_EQ(h->departedPlayer, 0);

    // A player with no soldier of his own in the platoon: no message at all.
    Capture none({22, 411});
    // Two ways of having no soldier: player 5 is in no company's mask, while player 6 is in the
    // masks of company and platoon but owns nobody in it.
    sim->OnPlayerDeparted(4 + 1);
    session.companies[0].players |= uint64_t(1) << 6;
    session.companies[0].platoons[0].players |= uint64_t(1) << 6;
    sim->OnPlayerDeparted(6);
    EXPECT_TRUE(none.seen.empty());
}

TEST_F(StartTest, RemoveAbsentPlayersLooksAtPlayersOneTo35Only)
{
    Platoon();
    // Players 0, 5 and 40 belong to the company; none is present (relation 3).
    session.companies[0].players = 1 | (uint64_t(1) << 5) | (uint64_t(1) << 40);
    session.companies[0].platoons[0].players = session.companies[0].players;
    // Each of the three owns a soldier, so a departure of player 0 or 40 would show up as another
    // message 22. Their numbers lie just below and well above the range looked at.
    humans[0]->SetOwnerPlayer(0);
    humans[1]->SetOwnerPlayer(5);
    humans[2]->SetOwnerPlayer(40);
    Capture seen({22});
    sim->RemoveAbsentPlayers();
    ASSERT_EQ(seen.Count(22), 1);
    EXPECT_EQ(seen.Last(22)->values[0], 5u);
}

TEST_F(StartTest, TheViewedSoldiersWhiteOutIsTheRestOfItsStun)
{
    Platoon();
    EXPECT_EQ(sim->GetViewedSoldier(), nullptr) << "no camera";
    EXPECT_EQ(sim->GetViewedWhiteOut(), 0.0f);
    sim->CreateCamera();
    sim->GetCamera()->SetTargetId(humans[1]->GetObjectId());
    ASSERT_EQ(sim->GetViewedSoldier(), static_cast<ISimHuman*>(humans[1]));
    EXPECT_EQ(sim->GetViewedWhiteOut(), 0.0f) << "not stunned";
    humans[1]->holdActive = 1;
    humans[1]->holdStartTime = 0.0f;
    humans[1]->holdDuration = 4.0f;
    env.clock->gameTime = 1.0f;
    // The share of the stun still to come: 1 of 4 seconds has passed, so 1 - 1/4 = 0.75. At 9
    // seconds the same sum would be negative, and the result has to stop at 0.
    EXPECT_FLOAT_EQ(sim->GetViewedWhiteOut(), 0.75f);
    env.clock->gameTime = 9.0f;
    EXPECT_EQ(sim->GetViewedWhiteOut(), 0.0f) << "the stun has run out";
    sim->DestroyCamera();
}

TEST_F(StartTest, HeldPlayerHumanAndTheFirstAIHuman)
{
    Platoon();
    EXPECT_FALSE(sim->IsPlayerHumanHeld());
    EXPECT_EQ(sim->GetPlayerHoldRemaining(), 0.0f);
    // Soldier 11 counts as the player's once he is the session's subject; before that there is
    // nobody who could be held, and the remaining time is 0.
    session.subject = 11;
    humans[1]->holdActive = 1;
    humans[1]->holdStartTime = 0.0f;
    humans[1]->holdDuration = 4.0f;
    env.clock->gameTime = 1.0f;
    EXPECT_TRUE(sim->IsPlayerHumanHeld());
    EXPECT_GT(sim->GetPlayerHoldRemaining(), 0.0f);
    ASSERT_NE(sim->GetSubjectInterface(), nullptr);
    EXPECT_EQ(sim->GetSubjectInterface()->GetObjectId(), 11);

    // Without the AI no soldier has a soldier controller.
    EXPECT_EQ(sim->FindFirstAvailableAIHuman(), nullptr);
    // The AI's answer decides, in list order: soldier 1's team is taken.
    static SimHuman* s_taken;
    // The hook below captures nothing and reaches this soldier through the static. It is assigned
    // here and not in the declaration, so that a repeated run gets its own soldier.
    s_taken = humans[1];
    AwarenessMgr::Hooks hooks;
    hooks.alertObserver = [](OrlSimController* h) { return h != s_taken && h->IsAIControlled(); };
    AwarenessMgr::SetHooks(hooks);
    // With soldier 0 driven by the player and soldier 1 refused by the hook, humans[2] is the
    // first in list order for whom it says yes.
    humans[0]->SetAIControlled(0);
    EXPECT_EQ(sim->FindFirstAvailableAIHuman(), humans[2]);
    // The hooks belong to the class and outlive the test, so empty ones are put back. The check
    // before it is an EXPECT, so this line is reached even if it fails.
    AwarenessMgr::SetHooks(AwarenessMgr::Hooks{});
}

// ---- Switches and small handlers, with their senders ------------------------------------

TEST_F(StartTest, TheChickenRunFollowsTheServerAndEndsWithTheMission)
{
    // This peer as player 2, a client of server 0.
    env.rules->SetLocalPlayer(2);
    env.rules->SetGroupPlayer(0, 1);
    auto toggle = [&](uint8_t sender, bool on) {
        HvGameMessage* m = Msg(458);
        m->AddParam(HvBool::Create(on));
        m->SetSender(sender);
        m->SetRouted(true);
        Send(m);
    };
    toggle(3, true); // another client may not
    EXPECT_FALSE(sim->GetChickenRun());
    toggle(0, true);
    EXPECT_TRUE(sim->GetChickenRun());

    // Message 39: from kind 3 to kind 1 clears it; other changes keep it.
    auto changed = [&](uint32_t now, uint32_t before) {
        HvGameMessage* m = Msg(39);
        m->AddParam(HvUInt::Create(now));
        m->AddParam(HvUInt::Create(before));
        // Calls the handler directly, without the router. The message therefore has to be released
        // here, where Send would have done it.
        sim->OnStateChanged(m);
        m->Release();
    };
    changed(0x00020000, 0x00030000);
    EXPECT_TRUE(sim->GetChickenRun());
    changed(0x00010000, 0x00030000);
    EXPECT_FALSE(sim->GetChickenRun());
}

TEST_F(StartTest, ObjectMessagesComeFromTheOwnerOrTheServer)
{
    env.rules->SetLocalPlayer(2);
    env.rules->SetGroupPlayer(0, 1);
    // Owned by player 3 and seen from player 2 with player 0 as the server, so owner, server and
    // local peer are three different players.
    SimHuman* h = Soldier(40, 0, 0, 0, 0, 3);
    auto send = [&](uint16_t id, uint8_t sender, uint32_t value) {
        HvGameMessage* m = Msg(id);
        m->AddParam(HvLong::Create(40));
        // The two messages differ in their second parameter: 465 takes a bool, 432 an int.
        if (id == 465) m->AddParam(HvBool::Create(value != 0));
        else m->AddParam(HvInt::Create(static_cast<int32_t>(value)));
        m->SetSender(sender);
        m->SetRouted(true);
        Send(m);
    };
    send(432, 4, 2); // not the owner
    send(465, 4, 1);
    // Checked before the permitted messages go out. Afterwards the values would be set anyway, and
    // a refused message that had worked would not be noticed.
    EXPECT_EQ(h->currentState.modeC, 0u);
    EXPECT_EQ(h->attachedEffectActive, 0);
    send(432, 3, 2); // the owner
    send(465, 0, 1); // the server
    EXPECT_EQ(h->currentState.modeC, 2u);
    EXPECT_EQ(h->attachedEffectActive, 1);
}

TEST_F(StartTest, SoldierReplacedMovesTheViewAndRelabelsInANetworkGame)
{
    SimHuman* a = Soldier(50, 0, 0, 0, 0);
    SimHuman* b = Soldier(51, 0, 0, 0, 1);
    a->displayName = HvWString("Able");
    // A copy of the label from before, to show that a replacement outside a network game leaves it
    // alone.
    const HvWString untouched = b->wideLabel;
    session.subject = 50;
    auto replaced = [&](uint8_t sender) {
        // The parameters are the old soldier and then the new one: 51 takes the place of 50 and,
        // in a network game, gets his display name as a label.
        HvGameMessage* m = Msg(344);
        m->AddParam(HvLong::Create(50));
        m->AddParam(HvLong::Create(51));
        m->SetSender(sender);
        m->SetRouted(true); // as from a peer
        Send(m);
    };
    Capture seen({24});
    states->SetState(0x01000000);
    replaced(0); // outside the mission state: nothing
    EXPECT_TRUE(seen.seen.empty());
    states->SetState(0x06011A00);
    replaced(0); // not a network game: the view moves, no label changes
    ASSERT_EQ(seen.Count(24), 1);
    EXPECT_EQ(seen.Last(24)->values[0], 51u);
    EXPECT_TRUE(b->wideLabel == untouched);
    session.network = true;
    replaced(0);
    EXPECT_TRUE(b->wideLabel == HvWString("Able")) << b->wideLabel.Length();
    EXPECT_EQ(seen.Count(24), 2);
    // From a client that is not the server: refused.
    env.rules->SetLocalPlayer(2);
    env.rules->SetGroupPlayer(0, 1);
    replaced(2);
    // Still 2: the refused message added nothing to the two moves of the view above.
    EXPECT_EQ(seen.Count(24), 2);
    EXPECT_NE(LogCapture::Text().find("message 344 from player 2 ignored"), std::string::npos);
}

TEST_F(StartTest, TheObjectRelation)
{
    SimHuman* ai = Soldier(60, 0, 0, 0, 0);
    SimHuman* mine = Soldier(61, 0, 0, 0, 1);
    SimHuman* remote = Soldier(62, 0, 0, 0, 2, 4);
    SimHuman* server = Soldier(63, 0, 0, 0, 3, 0);
    // Control value 0 is a player here and 2 a player elsewhere. Soldiers 62 and 63 both have 2
    // and differ only in their owner, 4 against 0.
    mine->SetAIControlled(0);
    remote->SetAIControlled(2);
    server->SetAIControlled(2);
    (void)ai;
    EXPECT_EQ(sim->GetObjectRelation(999), 1); // none
    EXPECT_EQ(sim->GetObjectRelation(60), 1);  // the AI's
    EXPECT_EQ(sim->GetObjectRelation(61), 0);  // player-controlled here
    EXPECT_EQ(sim->GetObjectRelation(62), 2);  // another player's
    EXPECT_EQ(sim->GetObjectRelation(63), 1);  // the server's, not its soldier
    // Nothing about soldier 63 itself changes. Being named as the server's soldier is enough to
    // turn his relation from 1 to 2.
    sim->SetServerSoldier(63);
    EXPECT_EQ(sim->GetObjectRelation(63), 2);
}

TEST_F(StartTest, SignalNamedObjectPostsToTheObjectOnTheServer)
{
    SimHuman* h = Soldier(70, 0, 0, 0, 0);
    h->name = HvString("Door1");
    // He was registered before he had this name. Taking him out and in again lists him under the
    // new one, without which the lookup of "Door1" would not find him.
    sim->UnregisterController(h);
    sim->RegisterController(h); // listed under its name now
    Capture seen({429});
    sim->SignalNamedObject(HvString("Nobody"));
    EXPECT_TRUE(seen.seen.empty());
    sim->SignalNamedObject(HvString("Door1"));
    ASSERT_EQ(seen.Count(429), 1);
    EXPECT_EQ(seen.Last(429)->values[0], 70u);
}

// ---- 337 ----------------------------------------------------------------------

// The AI manager's hand-over of a dead soldier's controller.
struct HandOverAI : IOrlAIMgr {
    // In force for as long as the object lives. The destructor takes it out again, so that no
    // pointer to a local of the test stays installed.
    HandOverAI() { Install(this); }
    ~HandOverAI() override { Install(nullptr); }
    bool CreateCompany(int32_t, const HvString&) override { return true; }
    bool CreatePlatoon(int32_t, int32_t, const HvString&) override { return true; }
    bool CreateFireTeam(int32_t, int32_t, int32_t, const HvString&, bool) override { return true; }
    bool CreateSoldier(int32_t, int32_t, int32_t, int32_t, const HvString&, int32_t) override { return true; }
    bool CreateGroundVehicle(int32_t, int32_t, const HvString&, int32_t) override { return true; }
    bool CreateAirVehicle(int32_t, int32_t, const HvString&, int32_t) override { return true; }
    bool ReplaceSoldier(int32_t c, int32_t p, int32_t t, int32_t m, int32_t id, int32_t& old) override
    {
        // Keeps the place and the new soldier for the checks, and gives back through old whom the
        // controller drove so far.
        place = {c, p, t, m};
        newId = id;
        old = drove;
        return true;
    }
    std::vector<int32_t> place;
    int32_t newId = -1;
    // The dead soldier of the respawn tests, as the AI would name him.
    int32_t drove = 21;
};

class RespawnTest : public StartTest {
protected:
    // Soldier 21, dead, at the place (company 0, platoon 0, team 1, member 1)
    // as his creation message gave it him, with his kit and his counts.
    SimHuman* DeadSoldier()
    {
        Platoon();
        session.respawn = true;
        session.companies[0].platoons[0].players = 1; // player 0 drives the platoon
        SimHuman* dead = humans[4];
        dead->index = 0;
        dead->companyIndex = 0;
        dead->platoonIndex = 0;
        dead->teamIndex = 1;
        dead->memberIndex = 1;
        // The kit and the counts 2, 3 and 4 are all different, so that a value carried over into
        // the wrong field shows up.
        dead->labelText = HvString("rifleman.kit");
        dead->respawnCount = 2;
        dead->shooterDataA.kills = 3;
        dead->shooterDataB.shots = 4;
        Kill(dead);
        return dead;
    }
    // With routedFrom left at -1 the request is the local peer's own; from 0 up it comes as from
    // that player.
    void Respawn(int32_t id, int8_t routedFrom = -1)
    {
        HvGameMessage* m = Msg(OrlSimulationMgr::kMsgRespawn);
        m->AddParam(HvLong::Create(id));
        if (routedFrom >= 0) {
            m->SetRouted(true);
            m->SetSender(uint8_t(routedFrom));
        }
        Send(m);
    }
};

TEST_F(RespawnTest, ADeadSoldierComesBackOnceAtHisPlaceWithHisKitCountsAndController)
{
    SimHuman* dead = DeadSoldier();
    HandOverAI ai;
    Capture seen({69, 343, 342, 123, 379, 198, 144, 22, 344});
    // The clock gives milliseconds while the body's removal time is in seconds: 40000 ms are 40 s,
    // and the expected 55 lies 15 s after that.
    env.clock->gameTimeMs = 40000;
    Respawn(21);
    EXPECT_EQ(seen.Ids(), (std::vector<uint16_t>{69, 343, 342, 123, 123, 123, 123, 379, 198, 144, 22, 344}))
        << LogCapture::Text();
    const Seen* membership = seen.Last(144);
    ASSERT_NE(membership, nullptr);
    // The new soldier's id isn't known beforehand. It is read from the first parameter of message
    // 144, and the later checks find him by it.
    const int32_t id = int32_t(membership->values[0]);
    // The same place, respawned, owner 0, player-controlled, of the platoon's side.
    EXPECT_EQ(membership->values, (std::vector<uint32_t>{uint32_t(id), 0, 0, 1, 1, 1, 0, 1, 1}));
    SimHuman* fresh = dynamic_cast<SimHuman*>(env.objects->GetGameObject(id));
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, dead);
    EXPECT_EQ(fresh->name, dead->name);
    EXPECT_EQ(fresh->index, 0);
    EXPECT_EQ(fresh->companyIndex, 0);
    EXPECT_EQ(fresh->platoonIndex, 0);
    EXPECT_EQ(fresh->teamIndex, 1);
    EXPECT_EQ(fresh->memberIndex, 1);
    // This respawn is counted on top of those he had, 2 + 1 = 3, while kills and shots are carried
    // over unchanged.
    EXPECT_EQ(fresh->respawnCount, 3);
    EXPECT_EQ(fresh->shooterDataA.kills, 3);
    EXPECT_EQ(fresh->shooterDataB.shots, 4);
    EXPECT_EQ(fresh->labelText, HvString("rifleman.kit")); // 342
    EXPECT_EQ(seen.Last(379)->texts[1], "rifleman.kit");
    EXPECT_EQ(dead->respawned, 1);
    EXPECT_FLOAT_EQ(dead->bodyRemovalTime, 55.0f);
    // The controller is asked for at the dead soldier's own place, and it is the new id that is
    // handed in.
    EXPECT_EQ(ai.place, (std::vector<int32_t>{0, 0, 1, 1}));
    EXPECT_EQ(ai.newId, id);
    EXPECT_EQ(seen.Last(344)->values, (std::vector<uint32_t>{21, uint32_t(id)}));
    EXPECT_EQ(seen.Last(22)->values[0], 0u);
    EXPECT_EQ(seen.Last(22)->values[1], uint32_t(id));

    // A second request for the same body makes nothing.
    seen.seen.clear();
    Respawn(21);
    EXPECT_TRUE(seen.seen.empty());
    EXPECT_NE(LogCapture::Text().find("has respawned already (object 21)"), std::string::npos);
}

// The respawn takes away what the dead soldier placed and is still armed;
// what has gone off and what others placed stay.
TEST_F(RespawnTest, TheDeadSoldiersArmedExplosivesAreTakenAwayAndNoOthers)
{
    DeadSoldier();
    const struct {
        int32_t id;
        int32_t owner;
        bool destroyed;
    } kExplosives[] = {{50, 21, false}, {51, 21, true}, {52, 20, false}, {53, 21, false}, {54, -1, false}};
    for (const auto& e : kExplosives) {
        SimTestEnv::Create(SimExplosive::kClassId, e.id);
        auto* explosive = dynamic_cast<SimExplosive*>(env.objects->GetGameObject(e.id));
        ASSERT_NE(explosive, nullptr) << e.id;
        // Only an explosive of owner 21 that isn't destroyed has to go: 50 and 53. 51 has gone
        // off, 52 is soldier 20's and 54 has no owner.
        explosive->ownerId = e.owner;
        explosive->destroyed = e.destroyed;
        EXPECT_EQ(explosive->IsArmed(), !e.destroyed);
    }
    Capture seen({71, 69});
    Respawn(21);
    std::vector<uint32_t> deleted;
    for (const Seen& s : seen.seen)
        if (s.id == 71) deleted.push_back(s.values[0]);
    EXPECT_EQ(deleted, (std::vector<uint32_t>{50, 53}));
    // Before the new soldier is asked for.
    ASSERT_FALSE(seen.seen.empty());
    // Only 71 and 69 are watched, so with 69 at the end both deletions came before it.
    EXPECT_EQ(seen.seen.back().id, 69);
    EXPECT_EQ(sim->GetPendingDeletionCount(), 2); // the tick deletes them
}

TEST_F(RespawnTest, RefusedRequestsMakeNothing)
{
    DeadSoldier();
    struct Case {
        int32_t id;
        int8_t from;
        bool mayRespawn;
        const char* line; // null: refused by the rules, without a line
    };
    // Each case breaks a single condition: no such soldier, a living one, a request from player 5
    // for a soldier of player 0, and a session that doesn't allow it.
    const Case cases[] = {
        {999, -1, true, "no soldier (object 999)"},
        {10, -1, true, "the soldier is alive (object 10)"},
        {21, 5, true, "asked by another player (object 21)"},
        {21, -1, false, nullptr},
    };
    for (const Case& c : cases) {
        session.respawn = c.mayRespawn;
        Capture seen({69, 144});
        // The log is shared and keeps growing; without this, a line from an earlier case could
        // satisfy the search.
        LogCapture::Text().clear();
        Respawn(c.id, c.from);
        EXPECT_TRUE(seen.seen.empty()) << c.id;
        if (c.line) {
            EXPECT_NE(LogCapture::Text().find(c.line), std::string::npos) << LogCapture::Text();
        }
    }
    // Without the rules (a single-player game) nobody respawns.
    session.respawn = true;
    ISimSessionRules::Install(nullptr);
    Capture seen({69});
    Respawn(21);
    EXPECT_TRUE(seen.seen.empty());
    // The rules are put back before TearDown releases the simulation manager. The check above is
    // an EXPECT, so a failure doesn't skip this line.
    ISimSessionRules::Install(&session);
}

} // namespace

TEST_F(StartTest, TheStartMakesTheTacticalMapAndMessage469TogglesItsFullMap)
{
    OrlObstacleMap* map = sim->GetTacticalMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->width, OrlObstacleMap::kSmallSize);
    // No display is published here: the default display width.
    EXPECT_EQ(map->screenX, OrlObstacleMap::kDefaultDisplayWidth - 160);
    EXPECT_EQ(map->screenY, 10);
    auto toggle = [&](bool on) {
        HvGameMessage* m = HvGameMessage::Create(469);
        m->AddParam(HvBool::Create(on));
        env.router->PostAndRelease(m);
    };
    toggle(true);
    EXPECT_EQ(map->fullMap, 1);
    EXPECT_EQ(map->width, OrlObstacleMap::kDefaultDisplayWidth);
    sim->Render(); // prepares the full map; nothing followed, nothing changes
    toggle(false);
    EXPECT_EQ(map->fullMap, 0);
    // Switching the full map off doesn't bring back the position from the start: the small map is
    // now at 10 and not at the display width less 160.
    EXPECT_EQ(map->screenX, 10);
    sim->InitMission(true);
    // The map is fetched again, as the restart has replaced it; the pointer from the beginning
    // must not be used from here on. The new one is back at its starting position.
    EXPECT_NE(sim->GetTacticalMap(), nullptr) << "the quick restart makes it anew";
    EXPECT_EQ(sim->GetTacticalMap()->screenX, OrlObstacleMap::kDefaultDisplayWidth - 160);
}
