// The server's rules manager given requests from chosen senders: what it
// posts (assignments, chat lines with their text ids, refusals), what it
// refuses, and its own state (flags, team records, the result).
#include "multiplayer/OrlRulesMgr.h"

#include <gtest/gtest.h>

#include <functional>

#include "RulesTestEnv.h"
#include "multiplayer/OrlUnitInfo.h"

namespace {

struct RequestCase {
    const char* what;
    std::function<void(RulesEnv&)> setup;
    uint8_t sender;
    uint16_t id;
    std::function<std::vector<HvObject*>()> params;
    std::vector<Sent> expected;
};

void RunCases(const std::vector<RequestCase>& cases)
{
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.what);
        RulesEnv env;
        env.AddUser(3, "three");
        if (c.setup) c.setup(env);
        env.Deliver(c.sender, c.id, c.params());
        EXPECT_EQ(env.Take(), c.expected);
    }
}

} // namespace

TEST(OrlRulesMgrSettings, RequestTable)
{
    HvStrMgr strings; // the expected texts are built before any set-up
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
                   "\"" + TextOf(0x26001CB) + "4" + TextOf(0x2600180) + TextOf(0x260018A) + TextOf(0x26001CD) + "\"")}},
        {"platoon company out of range", nullptr, 0, 251, [] { return std::vector<HvObject*>{I(1), I(9)}; }, {}},
        {"map script mode", nullptr, 0, 308, [] { return std::vector<HvObject*>{I(2), I(1)}; },
         {ChatLine(0, 0, Texts({0x2600228, 0x2600109})), {309, {"2", "1"}, 0}}},
        {"map script value", nullptr, 0, 308, [] { return std::vector<HvObject*>{I(0), I(7)}; },
         {ChatLine(0, 0, Texts({0x260021C}, "7")), {309, {"0", "7"}, 0}}},
        {"ready for oneself", nullptr, 3, 292, [] { return std::vector<HvObject*>{C(3)}; }, {{293, {"c3"}, 0}}},
        {"ready for another", nullptr, 3, 292, [] { return std::vector<HvObject*>{C(0)}; }, {}},
        {"unknown kit restriction file", nullptr, 0, 288, [] { return std::vector<HvObject*>{S("nope.kil")}; },
         {ChatLine(0, 0, Texts({0x260023C}, "no_restrictions.kil")), {289, {"'no_restrictions.kil'"}, 0}}},
    };
    RunCases(cases);
}
