// The aim's steadiness: the target by stance and movement, the settle rate by
// skill and wounds, turning bands, kicks, the steady flag, the figure-of-eight
// sway, the shot deviation and the first sample after a load.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "foundation/HvRandom.h"
#include "sim/human/AimSteadiness.h"

namespace {

// Runs AimSteadiness one Update at a time on a clock the tests advance by hand, then reads the
// numbers left in its state. The accuracy table is set after Init, by movement row and stance
// column, and Update gets stance, action flags, turn, wounds, skill, frame length and absolute
// time. Some tests write the state directly to start from a known spread. The shot test also
// depends on the global random generator, so it seeds it before firing.
constexpr float kDt = 1.0f / 60.0f;
// One unit of the wound count, which sits above the zone bits: 2 * kOneWound is two wounds, while
// 1u << 7 alone is a zone with a count of zero.
constexpr uint32_t kOneWound = 1u << 28;

// Gives each cell its own value, so a wrong row or column shows in the result: row 3, column 2
// gives 100 x 4 + 10 x 2 = 420.
float Entry(int32_t row, int32_t column) { return float(100 * (row + 1) + 10 * column); }

AimSteadiness Filled()
{
    AimSteadiness a;
    a.Init(3);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 3; ++c) a.SetAccuracy(r, c, Entry(r, c));
    return a;
}

} // namespace

TEST(AimSteadinessFrameTest, TheTargetByStanceAndMovement)
{
    // The order is that of the table's rows, since the values go straight into Entry: kRun is row
    // 0 and kStationary is row 3.
    enum { kRun, kWalk, kShuffle, kStationary };
    struct Case {
        const char* what;
        int32_t stance;
        uint16_t flags;
        int32_t row, column;
    };
    // The run bit 0x010 counts only with forward movement and not when prone, and shuffling wins
    // over running. Prone with 0x031 must therefore give row 2, column 2: 320.
    const Case cases[] = {
        {"standing still", 0, 0x000, kStationary, 0},
        {"crouched still", 1, 0x000, kStationary, 1},
        {"prone still", 2, 0x000, kStationary, 2},
        {"another stance counts as standing", 3, 0x000, kStationary, 0},
        {"run held without moving", 0, 0x010, kStationary, 0},
        {"peeking is no movement", 0, 0x0C0, kStationary, 0},
        {"walking", 0, 0x001, kWalk, 0},
        {"sidestepping", 1, 0x004, kWalk, 1},
        {"running forward", 0, 0x011, kRun, 0},
        {"running crouched", 1, 0x011, kRun, 1},
        {"running backward walks", 0, 0x012, kWalk, 0},
        {"running prone walks", 2, 0x011, kWalk, 2},
        {"running prone while shuffling shuffles", 2, 0x031, kShuffle, 2},
        {"shuffling", 0, 0x021, kShuffle, 0},
    };
    for (const Case& c : cases) {
        // A new object for each case, because the spread rises at once but falls slowly: 400 left
        // over from standing still would hide the 100 of a run.
        AimSteadiness a = Filled();
        a.Update(c.stance, c.flags, 0.0f, 0, 8, kDt, 1.0f);
        EXPECT_FLOAT_EQ(a.state->targetSpread, Entry(c.row, c.column)) << c.what;
        EXPECT_FLOAT_EQ(a.state->currentSpread, Entry(c.row, c.column)) << c.what << ": the spread rises at once";
    }
}

TEST(AimSteadinessFrameTest, TheSettleRateBySkillAndWounds)
{
    struct Case {
        const char* what;
        int32_t skill;
        uint32_t wounds;
        float stabilisation;
        float rate;
    };
    // The rate is 1500 over the settle time. Skills 8, 4 and 0 stretch that time by 1, 1.5 and 2;
    // a head or neck wound by 3, an arm by 2, a leg by 1.75, the body by 1.5. Only the worst zone
    // counts: neck and arm together give 500, not 250.
    const Case cases[] = {
        {"skill 8", 8, 0, 1.0f, 1500.0f},
        {"skill 0 takes twice as long", 0, 0, 1.0f, 750.0f},
        {"skill 4", 4, 0, 1.0f, 1000.0f},
        {"skill above 8 counts as 8", 12, 0, 1.0f, 1500.0f},
        {"stabilisation 0.5 s", 8, 0, 0.5f, 3000.0f},
        {"head wound", 8, kOneWound | (1u << 7), 1.0f, 500.0f},
        {"neck wound beats an arm", 8, 2 * kOneWound | (1u << 5) | (1u << 9), 1.0f, 500.0f},
        {"arm wound", 8, kOneWound | (1u << 9), 1.0f, 750.0f},
        {"arm beats a leg", 8, 2 * kOneWound | (1u << 13) | (1u << 15), 1.0f, 750.0f},
        {"leg wound", 8, kOneWound | (1u << 15), 1.0f, 1500.0f / 1.75f},
        {"a body wound", 8, kOneWound | (1u << 2), 1.0f, 1000.0f},
        {"zone bits without a count are no wound", 8, 1u << 7, 1.0f, 1500.0f},
    };
    for (const Case& c : cases) {
        AimSteadiness a = Filled();
        a.SetStabilizationTime(c.stabilisation);
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t col = 0; col < 3; ++col) a.SetAccuracy(r, col, 0.0f);
        // With the table zeroed the target is 0, so the later fall from 600 is not cut short by
        // it.
        a.Update(0, 0, 0.0f, c.wounds, c.skill, kDt, 1.0f);
        EXPECT_FLOAT_EQ(a.state->recoveryRate, c.rate) << c.what;
        // The next frame settles by frame time x rate x (spread / maximum).
        a.state->currentSpread = 600.0f;
        // At rate 1500 the step is 1/60 x 1500 x 600/1500 = 10, leaving 590; a head wound's 500
        // takes off only 3.33.
        a.Update(0, 0, 0.0f, c.wounds, c.skill, kDt, 1.0f + kDt);
        EXPECT_NEAR(a.state->currentSpread, 600.0f - kDt * c.rate * (600.0f / 1500.0f), 1e-3f) << c.what;
    }
}

TEST(AimSteadinessFrameTest, AStabilisationTimeOfZeroSettlesWithoutDividingByZero)
{
    AimSteadiness a = Filled();
    a.SetStabilizationTime(0.0f);
    a.Update(0, 0, 0.0f, 0, 8, kDt, 1.0f);
    EXPECT_TRUE(std::isfinite(a.state->recoveryRate));
    // Lifts the spread above its target of 400, so that the next frame has something to settle; it
    // must land on 400 without overshooting.
    a.AddKick(900.0f);
    a.Update(0, 0, 0.0f, 0, 8, kDt, 1.0f + kDt);
    EXPECT_FLOAT_EQ(a.state->currentSpread, Entry(3, 0)) << "settled at the target at once";
    EXPECT_TRUE(std::isfinite(a.state->swayOffset[0]));
    a.SetStabilizationTime(-1.0f);
    a.Update(0, 0, 0.0f, 0, 8, kDt, 1.0f + 2 * kDt);
    EXPECT_TRUE(std::isfinite(a.state->recoveryRate));
}

TEST(AimSteadinessFrameTest, StandingStillSettlesToTheStationaryEntryAndTurnsSteady)
{
    // The sample rifle's entries: walk/stand 2, stationary 1, 0.7, 0.5.
    for (int32_t stance : {0, 1, 2}) {
        AimSteadiness a;
        a.Init(1);
        // The only walk entry set. Whatever the stance, the spread must be within one percent of
        // this 2, at most 2.02, by the time the flag turns steady.
        a.SetAccuracy(1, 0, 2.0f);
        a.SetAccuracy(3, 0, 1.0f);
        a.SetAccuracy(3, 1, 0.7f);
        a.SetAccuracy(3, 2, 0.5f);
        a.SetStabilizationTime(0.8f);
        // Starts far from rest. A stabilisation time of 0.8 gives rate 1875, about 2 percent of
        // the spread per frame, so falling from 400 to 2 takes some four seconds.
        a.AddKick(400.0f);
        float t = 1.0f;
        a.Update(stance, 0, 0.0f, 0, 8, kDt, t);
        EXPECT_FALSE(a.IsSteady());
        int frames = 0;
        // The limit of 3600 frames, one minute, makes a flag that never turns a failed test
        // instead of an endless loop.
        while (!a.IsSteady() && frames < 60 * 60) {
            t += kDt;
            a.Update(stance, 0, 0.0f, 0, 8, kDt, t);
            ++frames;
        }
        EXPECT_TRUE(a.IsSteady()) << stance;
        EXPECT_LE(a.state->currentSpread, 2.0f * 1.01f);
        // The fall slows as the spread shrinks, so the resting entry is checked only after another
        // thirty seconds.
        for (int i = 0; i < 60 * 30; ++i) a.Update(stance, 0, 0.0f, 0, 8, kDt, t += kDt);
        const float rest[3] = {1.0f, 0.7f, 0.5f};
        EXPECT_NEAR(a.state->currentSpread, rest[stance], 1e-3f) << stance;
    }
}

TEST(AimSteadinessFrameTest, KicksAndTheSpreadRatio)
{
    AimSteadiness a;
    a.Init(1);
    EXPECT_FLOAT_EQ(a.GetSpreadRatio(), 0.0f) << "at rest";
    float t = 1.0f;
    for (int i = 0; i < 60 * 20; ++i) a.Update(0, 0, 0.0f, 0, 8, kDt, t += kDt);
    EXPECT_NEAR(a.GetSpreadRatio(), 0.0f, 1e-6f) << "settled on a zero table";
    a.state->currentSpread = 100.0f;
    // 100 + 2000 is held at the ceiling of 1500, which is also the divisor of the ratio, hence
    // exactly 1.
    a.AddKick(2000.0f);
    EXPECT_FLOAT_EQ(a.state->currentSpread, 1500.0f);
    EXPECT_FLOAT_EQ(a.GetSpreadRatio(), 1.0f);
    // Negative and NaN kicks must be ignored: adding -50 would show as 1450, and a NaN would stay
    // in every later sum.
    a.AddKick(-50.0f);
    a.AddKick(std::nanf(""));
    EXPECT_FLOAT_EQ(a.state->currentSpread, 1500.0f);
}

TEST(AimSteadinessFrameTest, TurnBandsMultiplyTheTarget)
{
    struct Case {
        float turn;
        float target;
        int32_t band;
    };
    // Bands: below 1 x2, below 2 x3, below 3 x4, below 4 x5, below 5 x6.
    const Case cases[] = {{0.5f, 200.0f, 0}, {-1.5f, 300.0f, 1}, {4.5f, 600.0f, 4}, {10.0f, 100.0f, -1},
                          {0.0f, 100.0f, -1}};
    // The size of the turn picks the band, not its sign: -1.5 falls below 2 and triples 100 to
    // 300. No turn, or one beyond the last limit, leaves the target unmultiplied.
    for (const Case& c : cases) {
        AimSteadiness a;
        a.Init(1);
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t col = 0; col < 3; ++col) a.SetAccuracy(r, col, 100.0f);
        // Limit first, then factor: band 4 gets limit 5 and factor 6.
        for (int32_t b = 0; b < 5; ++b) a.SetTurnBand(b, float(b + 1), float(b + 2));
        // Five samples, one per 0.05 s, fill the ring.
        for (int i = 0; i < 5; ++i) a.Update(0, 0, c.turn, 0, 8, kDt, 1.0f + 0.06f * float(i));
        // The 0.06 s steps let every Update take a sample, so all five slots hold the same turn by
        // now.
        EXPECT_FLOAT_EQ(a.state->targetSpread, c.target) << c.turn;
        if (c.band >= 0) {
            EXPECT_EQ(a.state->lastBand, c.band) << c.turn;
        }
    }
    // Samples come no faster than one per 0.05 s.
    AimSteadiness a;
    a.Init(1);
    a.Update(0, 0, 1.0f, 0, 8, kDt, 1.0f);
    a.Update(0, 0, 1.0f, 0, 8, kDt, 1.01f);
    // The first call moves the position from 0 to 1; the second, 0.01 s later, must leave it
    // there.
    EXPECT_EQ(a.state->samplePosition, 1);
}

TEST(AimSteadinessFrameTest, TheSwayMirrorsPastHalfThePeriod)
{
    // One Update on a new object, so the smoothing starts from zero sway and the result depends
    // only on the spread and the time. The period is 3 s: 0.75 s is phase 0.25.
    auto offsets = [](float spread, float t) {
        AimSteadiness a;
        a.Init(1);
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t c = 0; c < 3; ++c) a.SetAccuracy(r, c, spread);
        a.Update(0, 0, 0.0f, 0, 8, kDt, t);
        return std::make_pair(a.state->swayOffset[0], a.state->swayOffset[1]);
    };
    // Phases 0.4967 and 1 - 0.4967: the same angle, mirrored.
    const auto before = offsets(300.0f, 1.49f), after = offsets(300.0f, 1.51f);
    // Without this, two zero offsets would pass the mirror checks below.
    EXPECT_NE(before.first, 0.0f);
    EXPECT_NEAR(after.first, -before.first, 1e-3f);
    EXPECT_NEAR(after.second, -before.second, 1e-3f);
    // At phase 0.25 the angle is pi: raw (0, 2), smoothed once to (0, 1).
    const auto quarter = offsets(300.0f, 0.75f);
    EXPECT_NEAR(quarter.first, 0.0f, 1e-2f);
    EXPECT_NEAR(quarter.second, 300.0f, 1e-2f);
    AimSteadiness still;
    still.Init(1);
    still.state->targetSpread = 0.0f;
    // At this same time a spread of 300 swayed by 300 above; a spread of zero must give no sway at
    // all.
    still.Update(0, 0, 0.0f, 0, 8, kDt, 0.75f);
    EXPECT_EQ(still.state->currentSpread, 0.0f);
    EXPECT_EQ(still.state->swayOffset[0], 0.0f);
    EXPECT_EQ(still.state->swayOffset[1], 0.0f);
}

TEST(AimSteadinessFrameTest, ShotDirectionsFollowTheSwayOrJitterWithinTheSpread)
{
    // Below the least spread for jitter, the shot follows the sway alone.
    AimSteadiness calm;
    calm.Init(1);
    calm.state->swayOffset[0] = 0.0003f;
    HvVector3 d;
    calm.GetAimDirection(d);
    EXPECT_NEAR(d.x, 1.0f, 1e-6f);
    // The sideways part is the sway over 1500 with its sign turned: 0.0003 becomes -0.0000002.
    EXPECT_NEAR(d.y, -0.0003f / 1500.0f, 1e-9f);

    // With a spread, each shot steps from the last offset; the same seed
    // gives the same shots.
    auto shots = [](uint32_t seed) {
        AimSteadiness a;
        a.Init(1);
        // The kick alone provides the spread. No Update follows, so it does not settle between the
        // twenty shots.
        a.AddKick(300.0f);
        // Seeded inside the lambda, because the generator is global and the first run would
        // otherwise move the second one on.
        g_HvRandom.Seed(seed);
        std::vector<HvVector3> out(20);
        for (HvVector3& v : out) {
            a.GetAimDirection(v);
            // Offsets add up from shot to shot, so the bound covers all twenty: 300 x 0.75 = 225 a
            // shot, 4500 in total.
            EXPECT_LE(a.state->jitterRadius, 300.0f * 0.75f * 20.0f);
        }
        return out;
    };
    const auto first = shots(77), again = shots(77);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].y, again[i].y);
        EXPECT_NEAR(first[i].Length(), 1.0f, 1e-3f);
        EXPECT_GT(first[i].x, 0.9f);
    }
    EXPECT_NE(first[0].y, first[1].y);
}

TEST(AimSteadinessFrameTest, ALoadedRecordSamplesOnItsFirstFrame)
{
    AimSteadiness a;
    a.Init(1);
    a.Update(0, 0, 2.0f, 0, 8, kDt, 50.0f);
    std::ostringstream out;
    a.Write(out);
    AimSteadiness b;
    b.Init(9);
    // A sample time far ahead would block sampling at 0.01 s; Read has to clear it, or the first
    // frame after a load would take no sample.
    b.nextSampleTime = 1000.0f;
    std::istringstream in(out.str());
    b.Read(in);
    // The owner stays the one given to Init on the loading object, not the 1 of the object that
    // wrote the record.
    EXPECT_EQ(b.state->owner, 9u);
    const int32_t position = b.state->samplePosition;
    b.Update(0, 0, 3.0f, 0, 8, kDt, 0.01f);
    EXPECT_EQ(b.state->samplePosition, (position + 1) % 5);
    // The position names the newest sample: it moves on first, wrapping after 4, and the turn is
    // stored there.
    EXPECT_FLOAT_EQ(b.state->turnSamples[b.state->samplePosition], 3.0f);
}
