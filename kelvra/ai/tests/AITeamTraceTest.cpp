// Golden traces of two four-man fire teams of opposite sides meeting in the
// sample map's yard, and at its building (below): each is ordered across the yard (a team move), they
// come within sight, engage, and fight in the open (run for cover, then
// watch, advance and support). Every two ticks it records each team's
// behaviour chain, threat level and contacts, each soldier's behaviour and
// position, and every message; the same seed gives the same trace.
//
// Set CORVANE_UPDATE_GOLDEN=1 to write the golden file anew.
#include <gtest/gtest.h>

#include <sstream>

#include "CorvaneBuildPaths.h"
#include "ai/tests/AITeamGolden.h"
#include "ai/tests/AITeamSkirmish.h"

namespace {

const std::string kData = CORVANE_SAMPLE_DATA_DIR;
const std::string kGolden = CORVANE_AI_GOLDEN_DIR;

std::string Chain(AIFireTeamController* t)
{
    std::string s;
    for (AIBehavior* b = t->behaviours->Head(); b; b = b->next) {
        s.append(" ").append(std::to_string(b->typeIndex));
        if (b->subStack && b->subStack->Head()) {
            s.append("[").append(std::to_string(b->subStack->Head()->typeIndex));
            if (b->typeIndex == OpenFightBehavior::kTypeIndex || b->subStack->Head()->typeIndex == OpenFightBehavior::kTypeIndex)
                s += " phase " + std::to_string(static_cast<OpenFightBehavior*>(b->subStack->Head())->phase);
            s += "]";
        }
    }
    return s.empty() ? " none" : s;
}

std::string Trace(uint32_t seed, int32_t ticks, int32_t* engagedAtEnd = nullptr,
                  aiskirmish::Ground ground = aiskirmish::Ground::kYard)
{
    aiskirmish::Skirmish fight(kData, 1, seed, ground);
    if (!fight.ok) return "map not loaded";
    std::ostringstream out;
    for (int32_t tick = 0; tick < ticks; ++tick) {
        fight.Tick(0.1f);
        for (const aiteam::Posted& p : fight.router.seen) out << "tick " << tick << " msg " << p.Text() << "\n";
        fight.router.seen.clear();
        fight.links.sent.clear();
        if (tick % 2) continue;
        out << "tick " << tick << "\n";
        for (const auto& side : fight.teamsOf)
            for (AIFireTeamController* t : side) {
                out << " team " << t->name.CStr() << " threat " << t->threatLevel << " contacts " << t->contacts.size()
                    << " behaviours" << Chain(t) << "\n";
                for (AISoldierController* m : t->members) {
                    auto* h = static_cast<aiskirmish::Puppet*>(m->human);
                    out << "  " << m->humanId << " " << m->CurrentType() << " "
                        << aiskirmish::Fmt("%.2f %.2f", h->position.x, h->position.y) << "\n";
                }
            }
    }
    if (engagedAtEnd) *engagedAtEnd = fight.TeamsEngaged();
    return out.str();
}

TEST(AITeamTrace, TwoFourManTeamsMeetInTheYard)
{
    int32_t engaged = 0;
    const std::string actual = Trace(5602, 200, &engaged);
    ASSERT_NE(actual, "map not loaded");
    // Both teams are fighting at the end (an open fight, as both stand outdoors).
    EXPECT_EQ(engaged, 2);
    EXPECT_NE(actual.find("44 phase 3"), std::string::npos);
    aiskirmish::ExpectGolden(actual, kGolden + "/team_yard_trace.txt", "team_yard_trace.actual.txt");
}

// Red crosses the yard to the building's door while Blue holds its room "0":
// seen from outside, Red attacks the structure; Blue, indoors, defends it.
TEST(AITeamTrace, TwoFourManTeamsMeetInTheBuilding)
{
    int32_t engaged = 0;
    const std::string actual = Trace(5603, 300, &engaged, aiskirmish::Ground::kBuilding);
    ASSERT_NE(actual, "map not loaded");
    EXPECT_EQ(engaged, 2);
    EXPECT_NE(actual.find(" team Red 0 threat 1 contacts 4 behaviours 31[40]"), std::string::npos);
    EXPECT_NE(actual.find(" team Blue 0 threat 1 contacts 4 behaviours 31[41]"), std::string::npos);
    aiskirmish::ExpectGolden(actual, kGolden + "/team_building_trace.txt", "team_building_trace.actual.txt");
}

TEST(AITeamTrace, TheSameSeedGivesTheSameTrace)
{
    EXPECT_EQ(Trace(77, 120), Trace(77, 120));
    const auto building = aiskirmish::Ground::kBuilding;
    EXPECT_EQ(Trace(78, 160, nullptr, building), Trace(78, 160, nullptr, building));
}

} // namespace
