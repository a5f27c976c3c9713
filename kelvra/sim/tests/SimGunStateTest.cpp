/*
 * Checks the gun's state record on its own, with no gun placed: its bytes as a message and as a
 * save stream, what decoding accepts, when a sent copy takes over new angles, and how the aim
 * moves with time. The fixture's environment supplies the clock that UpdateFrom compares with the
 * last send time, so the tests set that clock before each decision. Messages from EncodeFrame
 * belong to the test, which releases them after use.
 */
#include "sim/state/SimGunState.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>

#include "LogCapture.h"
#include "StateRecordTestKit.h"

namespace {

// Clamped angles are compared with these for exact equality, not within a tolerance.
constexpr float kYawLimit = kHvPi / 3.0f;
constexpr float kPitchLimit = kHvPi / 4.0f;

class SimGunStateTest : public ::testing::Test {
protected:
    SimTestEnv env;
};

TEST_F(SimGunStateTest, MessageAndStreamBytes)
{
    SimGunState g;
    g.lastUpdateTime = 1.0f;
    g.yaw = 0.5f;
    g.pitch = -0.25f;
    g.burstStartTime = 2.0f;
    g.burstRounds = 7;
    g.lastShotTime = 3.0f;
    g.firing = 1;
    HvGameMessage* m = EncodeFrame(g, 3, 0.5f);
    // The message carries three parameters: the 3 passed to EncodeFrame, then yaw and pitch. The
    // burst fields set above do not travel.
    EXPECT_EQ(MessageBytes(*m), WireBytes().Head(339, 0, 128, 3).P(10, int32_t(3)).P(12, 0.5f).P(12, -0.25f).bytes);
    m->Release();
    // Packed without padding: four floats, a 16-bit count, a float and a byte make 16 + 2 + 4 + 1
    // = 23 bytes.
    const std::string stream =
        WireBytes().Le(1.0f).Le(0.5f).Le(-0.25f).Le(2.0f).Le(uint16_t(7)).Le(3.0f).Le(uint8_t(1)).bytes;
    ASSERT_EQ(stream.size(), SimGunState::kStreamBytes);
    EXPECT_EQ(StreamBytes(g), stream);

    SimGunState r;
    // The stream holds no rates, so Read must leave this one alone, while it works out the aim
    // direction again from the two angles.
    r.yawRate = 0.3f;
    std::istringstream in(stream);
    r.Read(in);
    EXPECT_EQ(r.lastUpdateTime, 1.0f);
    EXPECT_EQ(r.burstRounds, 7);
    EXPECT_EQ(r.firing, 1);
    EXPECT_NEAR(r.aimDirection.x, std::cos(0.5f) * std::cos(0.25f), 1e-4f);
    EXPECT_NEAR(r.aimDirection.z, std::sin(-0.25f), 1e-6f);
    EXPECT_EQ(r.yawRate, 0.3f);
}

TEST_F(SimGunStateTest, DecodeClampsAndIgnoresOldMessages)
{
    struct Case {
        float yaw, pitch, recordTime;
        float wantYaw, wantPitch;
    } cases[] = {
        {2.0f, -1.0f, 0.0f, kYawLimit, -kPitchLimit},
        {0.1f, 0.2f, 0.0f, 0.1f, 0.2f},
        {0.1f, 0.2f, 5.0f, 0.0f, 0.0f}, // same time stamp as the record: ignored
        // Infinite angles are clamped to the limits like any other.
        {INFINITY, -INFINITY, 0.0f, kYawLimit, -kPitchLimit},
        {-INFINITY, INFINITY, 0.0f, -kYawLimit, kPitchLimit},
    };
    for (const Case& c : cases) {
        SimGunState from;
        from.yaw = c.yaw;
        from.pitch = c.pitch;
        HvGameMessage* m = EncodeFrame(from, 1, 5.0f);
        SimGunState g;
        g.timeStamp = c.recordTime;
        g.Decode(m);
        m->Release();
        EXPECT_EQ(g.yaw, c.wantYaw);
        EXPECT_EQ(g.pitch, c.wantPitch);
        EXPECT_EQ(g.timeStamp, 5.0f);
    }
    SimGunState from;
    HvGameMessage* m = EncodeFrame(from, 1, 5.0f);
    // A NaN names no angle: the message is dropped.
    static_cast<HvFloat*>(m->GetParam(2))->value = NAN;
    LogCapture log;
    SimGunState g;
    g.Decode(m);
    m->Release();
    // A dropped message leaves the time stamp as it was, so it does not count as received.
    EXPECT_EQ(g.timeStamp, 0.0f);
    EXPECT_NE(log.Text().find("SimGunState: state message 339 dropped"), std::string::npos);
}

TEST_F(SimGunStateTest, DiffersFromTakesOneAngleAtATime)
{
    SimGunState sent, current;
    current.yaw = 0.5f;
    current.pitch = 0.5f;
    env.clock->gameTime = 1.0f;
    // Both angles differ, yet one call takes only the yaw.
    EXPECT_TRUE(sent.UpdateFrom(current));
    EXPECT_EQ(sent.yaw, 0.5f);
    EXPECT_EQ(sent.pitch, 0.0f); // the pitch waits for the spacing
    EXPECT_EQ(sent.lastSendTime, 1.0f);
    env.clock->gameTime = 1.2f;
    current.yaw = -0.5f;
    EXPECT_FALSE(sent.UpdateFrom(current)); // 0.2 s later, however far
    env.clock->gameTime = 1.31f;
    EXPECT_TRUE(sent.UpdateFrom(current));
    EXPECT_EQ(sent.yaw, -0.5f);
    EXPECT_EQ(sent.pitch, 0.0f);

    SimGunState forced;
    // The mark overrides the spacing: no time has passed since lastSendTime, and still both angles
    // are taken at once.
    forced.SetFullSendMark(0);
    forced.lastSendTime = 1.31f;
    EXPECT_TRUE(forced.UpdateFrom(current));
    EXPECT_EQ(forced.yaw, -0.5f);
    EXPECT_EQ(forced.pitch, 0.5f);
    SimGunState same;
    same.SetFullSendMark(0);
    SimGunState equal;
    EXPECT_TRUE(same.UpdateFrom(equal));
}

TEST_F(SimGunStateTest, AdvanceAndReset)
{
    SimGunState g;
    g.Advance(1.0f);
    EXPECT_EQ(g.lastUpdateTime, 1.0f);
    EXPECT_EQ(g.aimDirection, (HvVector3{1.0f, 0.0f, 0.0f}));
    g.yawRate = 1.0f;
    g.pitchRate = -0.1f;
    // The argument is a time, not a step: 2 s have passed since 1.0, so the yaw would reach 2 and
    // stops at π/3, and the pitch reaches -0.1 * 2 = -0.2.
    g.Advance(3.0f);
    EXPECT_EQ(g.yaw, kYawLimit);
    EXPECT_FLOAT_EQ(g.pitch, -0.2f);
    EXPECT_NEAR(g.aimDirection.z, std::sin(-0.2f), 1e-6f);
    g.ClearAimRates();
    EXPECT_EQ(g.yawRate, 0.0f);
    g.burstRounds = 3;
    g.Reset();
    EXPECT_EQ(g.lastUpdateTime, -1.0f);
    EXPECT_EQ(g.yaw, 0.0f);
    EXPECT_EQ(g.burstStartTime, FLT_MAX);
    EXPECT_EQ(g.burstRounds, 0);
}

} // namespace
