/*
 * Checks the base state record: its defaults and setters, and when UpdateFrom and Decode stamp it
 * with the game time. The clock is shared, so the time is set just before each call whose stamp is
 * checked.
 */
#include "sim/HvGameObjectState.h"

#include <gtest/gtest.h>

#include "SimTestEnv.h"

namespace {

class OtherState : public HvGameObjectState {
public:
    uint16_t GetTypeId() const override { return 202; }
};

TEST(HvGameObjectStateTest, AFreshRecordHasItsHeaderDefaults)
{
    HvGameObjectState s;
    EXPECT_EQ(s.headerA, 0);
    EXPECT_EQ(s.headerB, 0xFFFF);
    EXPECT_EQ(s.fullSendMark, 0xFFFF);
    EXPECT_EQ(s.timeStamp, 0.0f);
    EXPECT_TRUE(s.ValidateA(5));
    EXPECT_TRUE(s.ValidateB(-1));
    s.SetHeaderA(3);
    s.SetHeaderB(4);
    s.SetFullSendMark(0);
    EXPECT_EQ(s.headerA, 3);
    EXPECT_EQ(s.headerB, 4);
    EXPECT_EQ(s.fullSendMark, 0);
}

TEST(HvGameObjectStateTest, UpdateFromStampsTheTimeOnlyForARecordOfTheSameClass)
{
    HvClock* clock = HvClock::GetInstance();
    clock->gameTime = 12.5f;
    TestState a, b;
    OtherState other;
    b.value = 1;
    // False comes with no stamp here, while two equal base records below also give false but are
    // stamped. The return value alone does not tell whether the time was taken.
    EXPECT_FALSE(a.UpdateFrom(other));
    EXPECT_EQ(a.timeStamp, 0.0f);
    EXPECT_TRUE(a.UpdateFrom(b));
    EXPECT_EQ(a.timeStamp, 12.5f);
    // Two base records never differ, yet the time is stamped.
    HvGameObjectState x, y;
    clock->gameTime = 3.0f;
    EXPECT_FALSE(x.UpdateFrom(y));
    EXPECT_EQ(x.timeStamp, 3.0f);
    clock->gameTime = 4.0f;
    x.Decode(nullptr);
    EXPECT_EQ(x.timeStamp, 4.0f);
    clock->Release();
}

} // namespace
