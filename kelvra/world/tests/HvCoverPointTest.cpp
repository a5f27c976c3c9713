/*
 * Checks the byte layout of a cover point by comparing Read, Write and mapwriter against one
 * hand-built record, then the arc test, and finally two small numeric helpers for field of view
 * and line distance.
 */
#include "world/HvCoverPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "WorldTestBytes.h"
#include "testing/MapWriter.h"

using namespace worldtest;

TEST(HvCoverPointTest, StreamFormHoldsTheSecondFlagBeforeTheFirst)
{
    std::string b;
    F32(b, 1), F32(b, 2), F32(b, 3), F32(b, 1), F32(b, 0), F32(b, 0), F32(b, 1), F32(b, 0.35f);
    U8(b, 2), U8(b, 1), U8(b, 3);
    ASSERT_EQ(b.size(), 35u);
    ASSERT_EQ(mapwriter::WriteCoverPoint({{1, 2, 3}, {1, 0}, {0, 1}, 0.35f, 1, 2, 3}), b);
    HvCoverPoint c;
    auto in = In(b);
    ASSERT_TRUE(c.Read(in));
    EXPECT_EQ(c.firstFlag, 1);
    EXPECT_EQ(c.secondFlag, 2);
    EXPECT_EQ(c.thirdFlag, 3);
    EXPECT_EQ(c.directionB, HvVector2(0, 1));
    std::ostringstream out;
    c.Write(out);
    EXPECT_EQ(out.str(), b);
    HvCoverPoint d;
    // Dropping the last of the 35 bytes cuts off only the third flag, which must stay 0.
    auto cut = In(b.substr(0, 34));
    EXPECT_FALSE(d.Read(cut));
    EXPECT_EQ(d.thirdFlag, 0);
}

TEST(HvCoverPointTest, InArc)
{
    HvCoverPoint all;
    all.reach = 0.35f;
    EXPECT_TRUE(all.InArc({100, -3, 0}));
    HvCoverPoint named;
    named.directionA = {1, 0};
    named.directionB = {0, 1};
    struct Case {
        // Expected results follow the signs of the offset's dot products with both directions:
        // (-0.1, -5) gives two negatives and is inside, while (-1, 0) gives -1 and 0 and is
        // outside.
        float x, y;
        bool in;
    } cases[] = {{-1, -1, true}, {1, -1, false}, {-1, 1, false}, {-1, 0, false}, {0, -1, false}, {-0.1f, -5, true}};
    for (const Case& k : cases) EXPECT_EQ(named.InArc({k.x, k.y, 0}), k.in) << k.x << "," << k.y;
}

TEST(SmallRoutinesTest, FieldOfViewApproachesWithoutPassingAndLineDistance)
{
    EXPECT_FLOAT_EQ(ApproachFieldOfView(1.0f, 0.5f, 100.0f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(ApproachFieldOfView(0.5f, 1.0f, 100.0f, 1.0f), 1.0f);
    const float step = ApproachFieldOfView(1.0f, 0.5f, 0.1f, 1.0f);
    // The step is taken on the tangent of the half angle: tan(0.5) - 0.1 is about 0.446, giving
    // roughly 0.84, still short of the 0.5 target.
    EXPECT_NEAR(step, 2.0f * std::atan(std::tan(0.5f) - 0.1f), 1e-6);
    HvLineRecord l{{0, 0, 0}, {1, 0, 0}};
    EXPECT_FLOAT_EQ(DistanceSquaredToLine(l, {5, 3, 4}), 25.0f);
    // Distance scales with the direction's length, so 3² + 4² = 25 becomes 100.
    l.direction = {2, 0, 0}; // not normalised: four times the square
    EXPECT_FLOAT_EQ(DistanceSquaredToLine(l, {5, 3, 4}), 100.0f);
}
