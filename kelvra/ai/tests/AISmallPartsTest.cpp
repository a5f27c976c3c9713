// The view-cone test, the display names and the debug label, and the delay
// and team-voice behaviours.
#include <gtest/gtest.h>

#include <cstring>

#include "AITestSupport.h"
#include "ai/controllers/AIIsWithinCone.h"
#include "ai/manager/AINames.h"
#include "framework/HvClock.h"

using namespace aitest;

namespace {

// The test measures the flat direction from b to a against dir, with half as the half angle in
// radians. The point (1,1) seen from the origin lies 45 degrees off x, so it passes at 1.0472 (60
// degrees) and fails at 0.5236 (30). A point straight behind is pi away, which is why 3.1 misses
// it and 3.2 takes it in.
TEST(AIViewCone, Cases)
{
    const HvVector3 x(1, 0, 0);
    struct Case {
        const char* what;
        HvVector3 a, b, dir;
        float half;
        bool in;
    };
    const Case cases[] = {
        {"0.05 apart, any direction", {0.05f, 0, 0}, {0, 0, 0}, {0, 1, 0}, 0.001f, true},
        {"straight ahead", {5, 0, 0}, {0, 0, 0}, x, 0.01f, true},
        {"straight behind", {-5, 0, 0}, {0, 0, 0}, x, 3.1f, false},
        {"behind, half angle past pi", {-5, 0, 0}, {0, 0, 0}, x, 3.2f, true},
        {"height alone", {0, 0, 9}, {0, 0, 0}, x, 0.01f, true},
        {"height ignored", {5, 0, 9}, {0, 0, 0}, x, 0.01f, true},
        {"inside 45 of 60", {1, 1, 0}, {0, 0, 0}, x, 1.0472f, true},
        {"outside 45 of 30", {1, 1, 0}, {0, 0, 0}, x, 0.5236f, false},
        {"seen from b", {10, 10, 0}, {9, 10, 0}, x, 0.1f, true},
    };
    for (const Case& c : cases) EXPECT_EQ(AIIsWithinCone(c.a, c.b, c.dir, c.half), c.in) << c.what;
}

TEST(AINames, Tables)
{
    EXPECT_STREQ(AIGetBehaviourTypeName(0), "generic");
    EXPECT_STREQ(AIGetBehaviourTypeName(4), "FindPath");
    EXPECT_STREQ(AIGetBehaviourTypeName(53), "TeamDefendZone");
    // The behaviour names end at 53, and a type past them gives an empty string, where the rule
    // names give "invalid".
    EXPECT_STREQ(AIGetBehaviourTypeName(54), "");
    EXPECT_STREQ(AIGetMovementRuleName(2), "Advance At All Costs");
    EXPECT_STREQ(AIGetMovementRuleName(3), "invalid");
    EXPECT_STREQ(AIGetMovementRuleName(-1), "invalid");
    EXPECT_STREQ(AIGetCombatRuleName(1), "Assault");
    EXPECT_STREQ(AIGetFormationRuleName(2), "invalid");
    EXPECT_STREQ(AIGetSuppressionName(2), "kPrettySuppressed");
    EXPECT_STREQ(AIGetStanceName(2), "<sit>");
}

// Copies the starting text into a 64-byte buffer and appends to it, so a test can see that text
// already there is kept. The starting text must fit the buffer.
std::string Label(const AIDebugLabelInput& in, const char* before = "")
{
    char text[64];
    std::strcpy(text, before);
    AIAppendDebugLabel(text, sizeof text, in);
    return text;
}

TEST(AINames, DebugLabel)
{
    AIDebugLabelInput in;
    in.mode = 1;
    EXPECT_EQ(Label(in), "* empty *");
    // Type 54 has an empty name, so it reads the same as having no behaviour at all.
    in.ownType = 54;
    EXPECT_EQ(Label(in), "* empty *");
    in.ownType = 8;
    EXPECT_EQ(Label(in), "EngageThreat");
    in.isLeader = true;
    EXPECT_EQ(Label(in), "EngageThreat"); // the team's stack is empty
    in.teamType = 30;
    EXPECT_EQ(Label(in, "x"), "xTeamLocation::EngageThreat");
    // Mode 2 shows the team's suppression and movement rule and leaves the behaviour names out;
    // without a team both halves become the filler text.
    in.mode = 2;
    in.hasTeam = true;
    in.suppressionLevel = 1;
    in.movementRule = 1;
    EXPECT_EQ(Label(in), "kSomewhatSuppressed:Advance");
    in.hasTeam = false;
    EXPECT_EQ(Label(in), "* poo! *:* poo! *");
    in.mode = 0;
    EXPECT_EQ(Label(in, "kept"), "kept");
    // A full buffer is never overrun.
    char small[6] = "abc";
    in.mode = 1;
    in.ownType = 8;
    in.isLeader = false;
    AIAppendDebugLabel(small, sizeof small, in);
    // Six bytes hold five characters and the terminator. With "abc" already there, two characters
    // of "EngageThreat" still fit.
    EXPECT_STREQ(small, "abcEn");
}

TEST(AIDelay, WaitsStrictlyLongerThanItsDuration)
{
    HvClock* clock = HvClock::GetInstance();
    struct Case {
        float duration;
        std::vector<float> times;
        int doneAt; // index of the update that ends it, -1 none
    };
    // The first update only takes the start time; later ones compare against it. In the last case
    // the start is 5, so 7 gives exactly 2 and goes on waiting, while 7.01 passes the duration and
    // ends it at index 3.
    const Case cases[] = {
        {0.0f, {1.0f, 1.5f}, 1},
        {0.0f, {1.0f, 1.0f, 1.0f}, -1},  // the time must advance
        {20.0f, {0.0f, 20.0f, 20.5f}, 2}, // the default: more than 20 s
        {2.0f, {5.0f, 6.0f, 7.0f, 7.01f}, 3},
    };
    for (const Case& c : cases) {
        for (int kind = 0; kind < 2; ++kind) {
            AIBehaviorStack s;
            AIBehavior* b;
            if (kind == 0) {
                auto* d = new DelayBehavior();
                d->duration = c.duration;
                b = d;
            } else {
                auto* v = new TeamVoiceBehavior();
                v->duration = c.duration;
                b = v;
            }
            s.PushFront(b);
            int ended = -1;
            for (size_t i = 0; i < c.times.size() && ended < 0; ++i) {
                clock->gameTime = c.times[i];
                if (kind == 0) s.UpdateSoldier(nullptr);
                else s.UpdateTeam(nullptr);
                // A finished behaviour leaves the stack, so an empty head marks the update that
                // ended it.
                if (!s.Head()) ended = int(i);
            }
            EXPECT_EQ(ended, c.doneAt) << c.duration << " kind " << kind;
            s.Clear();
        }
    }
    // The clock is one shared instance, so its time goes back to zero for the tests that follow.
    clock->gameTime = 0.0f;
}

TEST(AIDelay, StartTimeTravelsWithTheSave)
{
    HvClock::GetInstance()->gameTime = 100.0f;
    AIBehaviorStack s;
    s.PushFront(new DelayBehavior());
    // This update stamps the start time with the clock's 100, the value that must come back from
    // the saved chain.
    s.UpdateVehicle(nullptr);
    AIBehaviorStack back;
    std::istringstream in(WriteChain(s));
    ASSERT_TRUE(back.Read(in));
    EXPECT_FLOAT_EQ(static_cast<DelayBehavior*>(back.Head())->startTime, 100.0f);
    s.Clear();
    back.Clear();
    HvClock::GetInstance()->gameTime = 0.0f;
}

TEST(AITeamAnimation, MotionByName)
{
    // Motion 378 is the default, and an unknown or null name leaves the current motion as it is.
    TeamAnimationBehavior b;
    EXPECT_EQ(b.motion, 378);
    b.SetMotionByName("no such motion");
    EXPECT_EQ(b.motion, 378);
    b.SetMotionByName(nullptr);
    EXPECT_EQ(b.motion, 378);
    b.SetMotionByName("002_tum_cyc_a");
    EXPECT_EQ(b.motion, 2);
}

} // namespace
