/*
 * Checks that HvFloatToInt rounds to the nearest integer and sends exact halves to the even
 * neighbour, so 126.5 gives 126.
 */
#include "foundation/HvFloatToInt.h"

#include <gtest/gtest.h>

TEST(HvFloatToInt, RoundsToNearestWithTiesToEven)
{
    struct Row {
        float in;
        int32_t out;
    } rows[] = {{127.5f, 128}, {126.5f, 126}, {0.5f, 0}, {1.5f, 2}, {-0.5f, 0}, {-1.5f, -2},
                {2.4f, 2},     {2.6f, 3},     {-2.6f, -3}, {255.0f, 255}};
    for (const Row& r : rows) EXPECT_EQ(HvFloatToInt(r.in), r.out) << r.in;
}
