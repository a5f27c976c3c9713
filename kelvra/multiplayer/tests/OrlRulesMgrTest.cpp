// The server's rules manager given requests from chosen senders: what it
// posts (assignments, chat lines with their text ids, refusals), what it
// refuses, and its own state (flags, team records, the result).
#include "multiplayer/OrlRulesMgr.h"

#include <gtest/gtest.h>

#include <functional>

#include "RulesTestEnv.h"
#include "framework/HvMessageOrigin.h"
#include "multiplayer/OrlUnitInfo.h"

namespace {

// Drives the server's rules manager with hand-made requests and compares the messages it posts
// with exact lists. A test builds a RulesEnv, adjusts the flags or player records it needs, hands
// one request to Deliver and collects the result with Take, which returns what was posted since
// the previous Take. Posted messages are recorded and not applied, so a grant or an opened vote
// does not change the flags by itself and a test that needs such a state sets it by hand. The
// table tests give each case a new environment, while the sequence tests keep one and depend on
// the order of their steps. The last tests ask HvMessageOrigin which direction an id may travel
// and check which router is published.
struct RequestCase {
    const char* what;
    // May be nullptr, which leaves the function empty; the runner tests it before the call. It
    // runs after player 3 has been added, so it can change that player's record.
    std::function<void(RulesEnv&)> setup;
    uint8_t sender;
    uint16_t id;
    // A function and not a ready list, so the parameter objects are created when the case runs,
    // inside its own environment, and not while the table is being built.
    std::function<std::vector<HvObject*>()> params;
    // Compared as a whole, so order and count matter as well as content. An empty list states that
    // the request is dropped without any answer.
    std::vector<Sent> expected;
};

void RunCases(const std::vector<RequestCase>& cases)
{
    // The environment is built inside the loop, so a flag set by one case, such as lobbyConfig =
    // 2, cannot reach the next one.
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.what);
        RulesEnv env;
        // Player 3 is the ordinary client of the table: cases sent by 3 test what a player other
        // than the server's own may ask for.
        env.AddUser(3, "three");
        if (c.setup) c.setup(env);
        env.Deliver(c.sender, c.id, c.params());
        // This equality does not look at the receivers of a message; tests that care about them
        // compare the member "to" separately.
        EXPECT_EQ(env.Take(), c.expected);
    }
}

} // namespace

TEST(OrlRulesMgrSettings, RequestTable)
{
    HvStrMgr strings; // the expected texts are built before any set-up
    // An accepted setting posts its chat line first and the assignment after it; a refusal posts
    // the chat line alone. The limit of 36 is inclusive: 36 gives 234 with u16:36, while 37 gives
    // only the text naming 36. Unchanged values are not treated alike: 16 players posts nothing, a
    // time limit of 900 still posts 248 without a chat line, and auto target posts both. The order
    // of entries is free, since none depends on another.
    const std::vector<RequestCase> cases = {
        {"max players accepted", nullptr, 0, 233, [] { return std::vector<HvObject*>{U16(36)}; },
         {ChatLine(0, 0, Texts({0x260021D}, "36")), {234, {"u16:36"}, 0}}},
        {"max players above 36", nullptr, 0, 233, [] { return std::vector<HvObject*>{U16(37)}; },
         {ChatLine(0, 0, Texts({0x2600187}, "36"))}},
        {"max players equal", nullptr, 0, 233, [] { return std::vector<HvObject*>{U16(16)}; }, {}},
        {"no server access", nullptr, 3, 233, [] { return std::vector<HvObject*>{U16(8)}; }, {}},
        {"access holder may", [](RulesEnv& e) { e.Info()->serverSemaphore = 3; }, 3, 233,
         [] { return std::vector<HvObject*>{U16(8)}; },
         {ChatLine(0, 0, Texts({0x260021D}, "8")), {234, {"u16:8"}, 0}}},
        {"active mod needs no access", nullptr, 3, 245, [] { return std::vector<HvObject*>{S("mod")}; },
         {{246, {"'mod'"}, 0}}},
        {"time limit equal still assigned", nullptr, 0, 247, [] { return std::vector<HvObject*>{I(900)}; },
         {{248, {"900"}, 0}}},
        {"time limit none", nullptr, 0, 247, [] { return std::vector<HvObject*>{I(0)}; },
         {ChatLine(0, 0, Texts({0x2600229, 0x260022A})), {248, {"0"}, 0}}},
        {"time limit set from none", [](RulesEnv& e) { e.Info()->gameTimeLimit = 0; }, 0, 247,
         [] { return std::vector<HvObject*>{I(60)}; },
         {ChatLine(0, 0, Texts({0x2600229, 0x260022B})), {248, {"60"}, 0}}},
        {"respawn type refused with AI backup", [](RulesEnv& e) { e.Info()->aiBackup = 1; }, 0, 249,
         [] { return std::vector<HvObject*>{I(1)}; }, {ChatLine(0, 0, Texts({0x26001CA}))}},
        {"respawn type accepted", nullptr, 0, 249, [] { return std::vector<HvObject*>{I(2)}; },
         {ChatLine(0, 0, Texts({0x260022C, 0x260013D})), {250, {"2"}, 0}}},
        {"difficulty equal still assigned", nullptr, 0, 264, [] { return std::vector<HvObject*>{I(1)}; },
         {{265, {"1"}, 0}}},
        {"difficulty refused outside lobby 2", nullptr, 0, 264, [] { return std::vector<HvObject*>{I(2)}; },
         {ChatLine(0, 0, Texts({0x26001CE, 0x2600180, 0x260018B}))}},
        {"difficulty in lobby 2", [](RulesEnv& e) { e.Info()->lobbyConfig = 2; }, 0, 264,
         [] { return std::vector<HvObject*>{I(2)}; },
         {ChatLine(0, 0, Texts({0x2600232, 0x2600235})), {265, {"2"}, 0}}},
        {"respawn count refused for type 0", nullptr, 0, 266, [] { return std::vector<HvObject*>{I(3)}; },
         {ChatLine(0, 0, Texts({0x26001CF, 0x26001D0, 0x260013B}))}},
        {"respawn count for type 1", [](RulesEnv& e) { e.Info()->respawnType = 1; }, 0, 266,
         [] { return std::vector<HvObject*>{I(4)}; },
         {ChatLine(0, 0, Texts({0x2600236}, "4")), {267, {"4"}, 0}}},
        {"random zones refused in lobby 2", [](RulesEnv& e) { e.Info()->lobbyConfig = 2; }, 0, 268,
         [] { return std::vector<HvObject*>{B(true)}; },
         {ChatLine(0, 0, Texts({0x26001D1, 0x2600180, 0x2600189}))}},
        {"auto target announced though unchanged", nullptr, 0, 320, [] { return std::vector<HvObject*>{B(false)}; },
         {ChatLine(0, 0, Texts({0x2600240, 0x2600224})), {321, {"false"}, 0}}},
        {"heartbeat announced", nullptr, 0, 322, [] { return std::vector<HvObject*>{B(true)}; },
         {ChatLine(0, 0, Texts({0x2600241, 0x2600223})), {323, {"true"}, 0}}},
        {"threat indicator equal", nullptr, 0, 237, [] { return std::vector<HvObject*>{B(true)}; }, {}},
        {"IFF mode 2", nullptr, 0, 290, [] { return std::vector<HvObject*>{I(2)}; },
         {ChatLine(0, 0, Texts({0x2600225, 0x2600227})), {291, {"2"}, 0}}},
        {"lobby configuration", nullptr, 0, 243, [] { return std::vector<HvObject*>{I(3)}; },
         {ChatLine(0, 0, Texts({0x2600188, 0x260018A})), {244, {"3"}, 0}}},
        {"auto start", nullptr, 0, 260, [] { return std::vector<HvObject*>{B(true)}; },
         {ChatLine(0, 0, Texts({0x2600231, 0x260022B})), {261, {"true"}, 0}}},
        {"random teams refused outside lobby 4", [](RulesEnv& e) { e.Info()->lobbyConfig = 3; }, 0, 276,
         [] { return std::vector<HvObject*>{B(true)}; },
         {ChatLine(0, 0, Texts({0x26001D2, 0x2600180, 0x260018A}))}},
        {"platoon 5 in lobby 3 accepted", [](RulesEnv& e) { e.Info()->lobbyConfig = 3; }, 0, 251,
         [] { return std::vector<HvObject*>{I(5), I(1)}; },
         {ChatLine(0, 0, Texts({0x260018D, 0x260018C, 0x2600191})), {252, {"5", "1"}, 0}}},
        {"platoon 4 in lobby 3 refused", [](RulesEnv& e) { e.Info()->lobbyConfig = 3; }, 0, 251,
         [] { return std::vector<HvObject*>{I(4), I(1)}; },
         {ChatLine(0, 0,
                   std::string("\"")
                       .append(TextOf(0x26001CB))
                       .append("4")
                       .append(TextOf(0x2600180))
                       .append(TextOf(0x260018A))
                       .append(TextOf(0x26001CD))
                       .append("\""))}},
        {"platoon company out of range", nullptr, 0, 251, [] { return std::vector<HvObject*>{I(1), I(9)}; }, {}},
        {"map script mode", nullptr, 0, 308, [] { return std::vector<HvObject*>{I(2), I(1)}; },
         {ChatLine(0, 0, Texts({0x2600228, 0x2600109})), {309, {"2", "1"}, 0}}},
        {"map script value", nullptr, 0, 308, [] { return std::vector<HvObject*>{I(0), I(7)}; },
         {ChatLine(0, 0, Texts({0x260021C}, "7")), {309, {"0", "7"}, 0}}},
        {"ready for oneself", nullptr, 3, 292, [] { return std::vector<HvObject*>{C(3)}; }, {{293, {"c3"}, 0}}},
        {"ready for another", nullptr, 3, 292, [] { return std::vector<HvObject*>{C(0)}; }, {}},
        {"AI backup refused to the requester", [](RulesEnv& e) { e.Info()->respawnType = 1; e.Info()->lobbyConfig = 3; },
         0, 274, [] { return std::vector<HvObject*>{B(true)}; },
         {ChatLine(0, 0, Texts({0x2600181, 0x26001D0, 0x260013C}))}},
        {"unknown kit restriction file", nullptr, 0, 288, [] { return std::vector<HvObject*>{S("nope.kil")}; },
         {ChatLine(0, 0, Texts({0x260023C}, "no_restrictions.kil")), {289, {"'no_restrictions.kil'"}, 0}}},
    };
    // The "equal" cases rest on the values a new RulesEnv starts with, for example 16 players and
    // a time limit of 900. Changing those defaults turns these cases into ordinary changes, which
    // then expect a chat line.
    RunCases(cases);
}

TEST(OrlRulesMgrAccess, RefusalReasons)
{
    struct Case {
        const char* what;
        uint8_t allowed;
        // 255 stands for no holder, so the cases with 255 pass the holder check and reach the
        // password.
        uint8_t holder;
        const char* password;
        // The number expected as the single parameter of the refusal message 303; a negative value
        // selects the branch that expects a grant.
        int reason; // -1: granted
    };
    // The cases fix the order of the checks. The first has the right password and no holder, yet
    // gets 3, so permission comes first. The second has both a holder and a wrong password and
    // gets 2, so the holder is checked before the password. Swapping two checks in the handler
    // changes the reason a player is told.
    const Case cases[] = {
        {"not allowed", 0, 255, "pw", 3},
        {"held, before the password is looked at", 1, 4, "wrong", 2},
        {"wrong password", 1, 255, "wrong", 1},
        {"granted", 1, 255, "pw", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RulesEnv env;
        env.AddUser(3, "three");
        // Set before the request, since the handler compares the delivered text with the password
        // held by the rules manager.
        env.rules->SetPassword(1, HvString("pw"));
        env.Info()->serverAccessAllowed = c.allowed;
        env.Info()->serverSemaphore = c.holder;
        env.Deliver(3, 299, {S(c.password)});
        const std::vector<Sent> sent = env.Take();
        if (c.reason >= 0) {
            // An assertion and not an expectation, because the next lines index sent[0] and must
            // not run on an empty list.
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0], (Sent{303, {std::to_string(c.reason)}, 0}));
            // The receivers are a bit mask with one bit per player number: 1 << 3 is 8, player 3
            // alone. The refusal is therefore told to the requester and to nobody else.
            EXPECT_EQ(sent[0].to, uint64_t{1} << 3);
        } else {
            // A grant to a client is three messages in a fixed order: the chat line naming the
            // player, then 305, then 300.
            EXPECT_EQ(sent, (std::vector<Sent>{ChatLine(0, 0, Texts({0x26001D4}, "three")), {305, {"c3"}, 0},
                                               {300, {"c3"}, 0}}));
        }
    }
}

TEST(OrlRulesMgrAccess, ServerPlayerAndRelease)
{
    RulesEnv env;
    env.AddUser(3, "three");
    // Player 3 is made the holder directly, without a request, so the next step meets an access
    // that is already taken.
    env.Info()->serverSemaphore = 3;
    // The server's own player is granted while another holds access, without a password.
    env.Deliver(0, 299, {S("")});
    // Unlike a client's grant, this one has no chat line; only 305 and 300 are posted, both for
    // player 0.
    EXPECT_EQ(env.Take(), (std::vector<Sent>{{305, {"c0"}, 0}, {300, {"c0"}, 0}}));
    // A release from a player who does not hold access changes nothing.
    env.Deliver(0, 301, {});
    // The grant to player 0 was recorded but not applied, so the holder field still reads 3 and
    // this release comes from a player who does not hold the access.
    EXPECT_TRUE(env.Take().empty());
    env.Deliver(3, 301, {});
    // The second parameter of 302 is false when the holder gives the access up himself, and no
    // reason follows it. The take-over test below expects true and a reason instead.
    EXPECT_EQ(env.Take(), (std::vector<Sent>{ChatLine(0, 0, Texts({0x26001d5}, "three")), {304, {}, 0},
                                             {302, {"c3", "false"}, 0}}));
    // The holder leaving the game releases it too.
    env.Deliver(0, 138, {C(3), HvUChar::Create(uint8_t{1}), HvUChar::Create(uint8_t{3})});
    // The release before this was also only posted, so player 3 still counts as the holder when he
    // leaves. Only the count is compared: three messages, as many as his own release posted.
    EXPECT_EQ(env.Take().size(), 3u);
}

// The server takes the access back from its holder (the lobby's and the join
// screen's take-over, reason 4): only from the holder, only on the server.
TEST(OrlRulesMgrAccess, TheServerTakesTheAccessFromItsHolder)
{
    RulesEnv env;
    env.AddUser(3, "three");
    env.Info()->serverSemaphore = 3;
    EXPECT_FALSE(env.rules->TakeServerAccess(2, OrlRulesMgr::kAccessTakenForTheServer)) << "not the holder";
    // 255 is the mark for no holder, but here player 3 holds the access, so asking to take it from
    // 255 must fail like any other wrong number.
    EXPECT_FALSE(env.rules->TakeServerAccess(255, OrlRulesMgr::kAccessTakenForTheServer)) << "nobody";
    EXPECT_TRUE(env.Take().empty());
    // The two failed calls must come first: they show that a mismatch posts nothing while there is
    // a holder to take from.
    EXPECT_TRUE(env.rules->TakeServerAccess(3, OrlRulesMgr::kAccessTakenForTheServer));
    // The same three messages as a voluntary release, except that 302 carries true and the reason
    // 4, so the former holder can be told why he lost the access.
    EXPECT_EQ(env.Take(), (std::vector<Sent>{ChatLine(0, 0, Texts({0x26001d5}, "three")), {304, {}, 0},
                                             {302, {"c3", "true", "4"}, 0}}));
}

TEST(OrlRulesMgrAccess, KickAgainstVote)
{
    RulesEnv env;
    env.AddUser(3, "three");
    env.AddUser(4, "four");
    // From a player without access: a vote opens.
    env.Deliver(4, 298, {S("three")});
    const std::vector<Sent> vote = env.Take();
    // Two personal messages, one chat line and one vote opening. The assertion guards the four
    // indexed accesses below.
    ASSERT_EQ(vote.size(), 4u);
    // Every player may vote: each is told so about himself.
    EXPECT_EQ(vote[0], (Sent{312, {"c3", "true"}, 0}));
    // Bits 0 and 3, so the mask is 9: the server's player and the player the message is about.
    // Player 4 gets his own copy with bits 0 and 4, which is 17.
    EXPECT_EQ(vote[0].to, uint64_t{1} | uint64_t{1} << 3);
    EXPECT_EQ(vote[1], (Sent{312, {"c4", "true"}, 0}));
    EXPECT_EQ(vote[1].to, uint64_t{1} | uint64_t{1} << 4);
    EXPECT_EQ(vote[2], ChatLine(0, 0, Texts({0x26001D3}, "three")));
    // 310 comes last, after the players have been told they may vote; it names the target by
    // number and by name.
    EXPECT_EQ(vote[3], (Sent{310, {"c3", "'three'"}, 0}));
    // From the access holder while that vote is open: kicked at once, vote closed.
    env.Info()->serverSemaphore = 4;
    env.Info()->voteToKickActive = 1;
    env.Info()->voteToKickPlayer = 3;
    env.Deliver(4, 298, {S("three")});
    const std::vector<Sent> kick = env.Take();
    ASSERT_EQ(kick.size(), 2u);
    EXPECT_EQ(kick[0], (Sent{307, {"c3"}, 0}));
    // The kick goes to the server's player and the kicked one, again mask 9. The closing 311
    // follows as a message without parameters.
    EXPECT_EQ(kick[0].to, uint64_t{1} | uint64_t{1} << 3);
    EXPECT_EQ(kick[1], (Sent{311, {}, 0}));
    // The server's player is never a target; a name two players share is refused.
    env.state->GetLocalPlayerInfo();
    // Player 0 gets a name so that the request finds a real player. Without it the empty result
    // could just as well come from an unknown name.
    env.AddUser(0, "host");
    env.Deliver(4, 298, {S("host")});
    EXPECT_TRUE(env.Take().empty());
    // Players 3 and 5 now share a name, and the request carries only the name, so the target is
    // ambiguous. The sender still holds the access, which rules out a missing right as the cause.
    env.AddUser(5, "three");
    env.Deliver(4, 298, {S("three")});
    EXPECT_TRUE(env.Take().empty());
    // Several refusals in this test are silent, so the log line is what shows that the shared name
    // was the cause.
    EXPECT_TRUE(Logged("more than one player named three"));
}

TEST(OrlRulesMgrAccess, NameUpdateKeepsNamesUnique)
{
    RulesEnv env;
    env.AddUser(3, "three");
    env.AddUser(4, "four");
    // Sender and subject are both player 4, so the ownership rule is met and only the name already
    // used by player 3 can stop the request.
    env.Deliver(4, 315, {C(4), S("three")});
    EXPECT_TRUE(env.Take().empty());
    env.Deliver(4, 315, {C(4), S("fourth")});
    EXPECT_EQ(env.Take(), (std::vector<Sent>{{316, {"c4", "'fourth'"}, 0}}));
    // Somebody else's name is not a client's to change.
    env.Deliver(3, 315, {C(4), S("x")});
    EXPECT_TRUE(env.Take().empty());
}

TEST(OrlRulesMgrAccess, RegisterVote)
{
    RulesEnv env;
    OrlPlayerInfo* three = env.AddUser(3, "three");
    env.Deliver(3, 313, {C(3)});
    EXPECT_TRUE(env.Take().empty()); // no vote open, not eligible
    EXPECT_TRUE(Logged("Cannot accept vote - ignoring"));
    // Both conditions are met before the next request, so the vote sent by player 4 for player 3
    // can fail only on the sender. Setting them later would let that step pass for the wrong
    // reason.
    three->eligible = 1;
    env.Info()->voteToKickActive = 1;
    env.Deliver(4, 313, {C(3)}); // a vote in another's name
    EXPECT_TRUE(env.Take().empty());
    env.Deliver(3, 313, {C(3)});
    const std::vector<Sent> sent = env.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Sent{314, {"c3"}, 0}));
    // The accepted vote goes to the server's player and to the voter himself, mask 9.
    EXPECT_EQ(sent[0].to, uint64_t{1} | uint64_t{1} << 3);
}

TEST(OrlRulesMgrAccess, MissionLock)
{
    RulesEnv env;
    env.AddUser(3, "three");
    // Without server access nothing happens.
    env.Deliver(3, 384, {S("missions/m01.mis"), B(false)});
    EXPECT_TRUE(env.Take().empty());
    // The access check comes before the mission lookup: without access the request ends in the
    // log, and the requester is not sent a chat line.
    EXPECT_TRUE(Logged("HandleRequestToLockMission - Server access not granted"));
    // A mission the data manager does not list is refused to the requester.
    env.Info()->serverSemaphore = 3;
    env.Deliver(3, 384, {S("missions/none.mis"), B(false)});
    const std::vector<Sent> sent = env.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], ChatLine(0, 1, Texts({0x260023F, 0x26001A5})));
    EXPECT_EQ(sent[0].to, uint64_t{1} << 3);
}

TEST(OrlRulesMgrPlayers, Requests)
{
    struct Case {
        const char* what;
        std::function<void(RulesEnv&)> setup;
        uint8_t sender;
        uint16_t id;
        std::function<std::vector<HvObject*>()> params;
        std::vector<Sent> expected;
        // A receiver mask for the first message posted. Because 0 means unchecked, a case cannot
        // use it to demand an empty mask.
        uint64_t firstTo; // 0: not checked
    };
    HvStrMgr strings;
    // A request about a player is taken from that player or from the server's player: a kit for
    // player 3 is dropped when 4 asks and posted when 0 asks. The target needs a record too, so
    // player 9 gets nothing even from the server. An actor file must begin with mp_plt; having it
    // later, as in x_mp_plt1.atr, is not enough. A position is taken when all three numbers match
    // another player's, while 0, 0, 0 means leaving and is open to several players at once.
    const std::vector<Case> cases = {
        {"actor mp_plt", nullptr, 3, 257, [] { return std::vector<HvObject*>{C(3), S("mp_plt1_male.atr")}; },
         {{258, {"c3", "'mp_plt1_male.atr'"}, 0}}, 0},
        {"actor with mp_plt later", nullptr, 3, 257, [] { return std::vector<HvObject*>{C(3), S("x_mp_plt1.atr")}; },
         {}, 0},
        {"actor for another player", nullptr, 4, 257, [] { return std::vector<HvObject*>{C(3), S("mp_plt1.atr")}; },
         {}, 0},
        {"server asks for anyone", nullptr, 0, 257, [] { return std::vector<HvObject*>{C(3), S("mp_plt2.atr")}; },
         {{258, {"c3", "'mp_plt2.atr'"}, 0}}, 0},
        {"kit for another player from a client", nullptr, 4, 255,
         [] { return std::vector<HvObject*>{C(3), S("a.kit")}; }, {}, 0},
        {"kit from the server's player", nullptr, 0, 255, [] { return std::vector<HvObject*>{C(3), S("a.kit")}; },
         {{256, {"c3", "'a.kit'"}, 0}}, 0},
        {"kit for a player without a record", nullptr, 0, 255,
         [] { return std::vector<HvObject*>{C(9), S("a.kit")}; }, {}, 0},
        {"team taken", [](RulesEnv& e) { e.AddUser(4, "four")->teams[0] = 1, e.net->FindPlayerInfo(4)->teams[1] = 1,
                                           e.net->FindPlayerInfo(4)->teams[2] = 1; },
         3, 253, [] { return std::vector<HvObject*>{C(3), I(1), I(1), I(1)}; },
         {ChatLine(0, 1, Texts({0x2600154, 0x2600155}))}, uint64_t{1} << 3},
        {"team as observer", [](RulesEnv& e) { e.net->FindPlayerInfo(3)->observer = 1; }, 3, 253,
         [] { return std::vector<HvObject*>{C(3), I(1), I(1), I(1)}; },
         {ChatLine(0, 1, Texts({0x2600154, 0x2600195}))}, 0},
        {"team with random teams", [](RulesEnv& e) { e.Info()->randomTeams = 1; }, 3, 253,
         [] { return std::vector<HvObject*>{C(3), I(1), I(1), I(1)}; },
         {ChatLine(0, 1, Texts({0x2600154, 0x2600156}))}, 0},
        {"team in a closed company", nullptr, 3, 253, [] { return std::vector<HvObject*>{C(3), I(0), I(1), I(1)}; },
         {ChatLine(0, 1, Texts({0x2600154, 0x2600196}))}, 0},
        {"team platoon 3 without game type", [](RulesEnv& e) { e.Info()->lobbyConfig = 2; }, 3, 253,
         [] { return std::vector<HvObject*>{C(3), I(1), I(3), I(1)}; },
         {ChatLine(0, 1, Texts({0x2600154, 0x2600197}))}, 0},
        {"team accepted", nullptr, 3, 253, [] { return std::vector<HvObject*>{C(3), I(1), I(2), I(1)}; },
         {{254, {"c3", "1", "2", "1"}, 0}}, 0},
        {"leaving while others hold no position", [](RulesEnv& e) { e.AddUser(4, "four"); }, 3, 253,
         [] { return std::vector<HvObject*>{C(3), I(0), I(0), I(0)}; }, {{254, {"c3", "0", "0", "0"}, 0}}, 0},
        {"leader vote across companies", [](RulesEnv& e) {
             // The first team number is the company. Player 3 is in company 1 and player 4 in
             // company 2, so the vote is refused and the voter alone is told.
             e.net->FindPlayerInfo(3)->teams[0] = 1;
             e.AddUser(4, "four")->teams[0] = 2;
         },
         3, 282, [] { return std::vector<HvObject*>{C(3), C(4)}; }, {ChatLine(3, 0, Texts({0x2600198}))},
         uint64_t{1} << 3},
        {"leader vote", [](RulesEnv& e) { e.AddUser(4, "four"); }, 3, 282,
         [] { return std::vector<HvObject*>{C(3), C(4)}; }, {{283, {"c3", "c4"}, 0}}, 0},
        {"observers not allowed", [](RulesEnv& e) { e.Info()->allowObservers = 0; }, 3, 284,
         [] { return std::vector<HvObject*>{C(3), B(true)}; }, {ChatLine(0, 1, Texts({0x2600157}))}, 0},
        {"observer leaves a position first", [](RulesEnv& e) { e.net->FindPlayerInfo(3)->assigned = 1; }, 3, 284,
         [] { return std::vector<HvObject*>{C(3), B(true)}; },
         {ChatLine(0, 1, Texts({0x2600199})), {254, {"c3", "0", "0", "0"}, 0}, {285, {"c3", "true"}, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RulesEnv env;
        env.AddUser(3, "three");
        if (c.setup) c.setup(env);
        env.Deliver(c.sender, c.id, c.params());
        const std::vector<Sent> sent = env.Take();
        EXPECT_EQ(sent, c.expected);
        // An empty list is skipped here to keep the index valid; if a message was expected, the
        // comparison above has already failed.
        if (c.firstTo && !sent.empty()) {
            EXPECT_EQ(sent[0].to, c.firstTo);
        }
    }
    // The table compares posted messages only, so the refused actor file is sent once more in a
    // new environment to check its log line.
    RulesEnv env;
    env.AddUser(3, "three");
    env.Deliver(3, 257, {C(3), S("x_mp_plt1.atr")});
    EXPECT_TRUE(Logged("OrlRulesMgr::HandleRequestActor - Ignoring actor file x_mp_plt1.atr Does not match "
                       "multiplayer filename format mp_plt*"));
}

TEST(OrlRulesMgrRequests, OnlyTheServerHandles)
{
    RulesEnv env;
    env.AddUser(3, "three");
    // The same object changes role here: the handlers decide by the local player number whether
    // they run on the server.
    env.rules->SetLocalPlayer(3); // now a client
    // All three requests come from player 0, whose requests the server does answer in the tests
    // above, so the silence below is due to the local role and not to the sender.
    env.Deliver(0, 233, {U16(8)});
    env.Deliver(0, 253, {C(0), I(1), I(1), I(1)});
    env.Deliver(0, 299, {S("")});
    EXPECT_TRUE(env.Take().empty());
    // One log line per request, each naming its handler, shows that the messages reached their
    // handlers and were turned away there.
    EXPECT_TRUE(Logged("OrlRulesMgr::HandleMaxPlayersRequest - Only server should handle this"));
    EXPECT_TRUE(Logged("OrlRulesMgr::HandleRequestTeamAssignment - Only server should handle this"));
    EXPECT_TRUE(Logged("OrlRulesMgr::HandleRequestServerAccess - Only server should handle this"));
}

TEST(OrlRulesMgrRequests, ClientRequestsComeOnlyFromClients)
{
    // The server takes a request from a client; no client takes it, and a
    // client takes the server's answer only from the server.
    for (uint16_t id : {233, 253, 255, 257, 299, 301, 313, 315, 384}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(HvMessageOrigin::Accepts(id, true, false));
        EXPECT_FALSE(HvMessageOrigin::Accepts(id, false, true));
    }
    // The simulation's reports that drive leadership and the active counts
    // come only from the server; the kill report never from the network.
    for (uint16_t id : {22, 411, 430, 443}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(HvMessageOrigin::Accepts(id, false, true));
        EXPECT_FALSE(HvMessageOrigin::Accepts(id, true, false)) << "a client cannot report to the server";
    }
    // All four combinations of local side and sender are tried, as 451 has no direction in which
    // it is accepted.
    for (bool localIsServer : {false, true})
        for (bool fromServer : {false, true}) EXPECT_FALSE(HvMessageOrigin::Accepts(451, localIsServer, fromServer));
    // The answers are checked in one direction more than the requests: with both flags false a
    // client hears from another client, and it must not take a server's answer from there.
    for (uint16_t id : {234, 236, 240, 242, 289, 300, 303, 304, 310, 312, 314, 316}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(HvMessageOrigin::Accepts(id, false, true));
        EXPECT_FALSE(HvMessageOrigin::Accepts(id, true, false));
        EXPECT_FALSE(HvMessageOrigin::Accepts(id, false, false));
    }
}

// The rules kit's router stands in for the one published before it and
// publishes that one again as it goes, so a case after it (or a router its
// program keeps) still finds its own.
TEST(RulesTestRouter, ItsEndPublishesTheRouterItReplaced)
{
    // Constructing the router publishes it, which makes it the one that the environment's router
    // replaces and must later restore.
    auto* outer = new RecordingRouter;
    {
        // The inner scope ends the environment before the checks below; its destructor is what
        // puts the outer router back.
        RulesEnv env;
        EXPECT_EQ(HvGameMessageMgr::Existing(), env.router);
    }
    EXPECT_EQ(HvGameMessageMgr::Existing(), outer);
    // Released only after the environment is gone, so the restored pointer is still valid when
    // compared. Nothing was published before this router, hence the null that follows.
    outer->Release();
    EXPECT_EQ(HvGameMessageMgr::Existing(), nullptr);
}
