/*
 * Checks time texts against worked values, and that successive calls share one result buffer.
 */
#include "foundation/FormatTimeHMS.h"

#include <gtest/gtest.h>

#include <string>

TEST(FormatTimeHMS, TwoDigitFieldsWithHoursModulo100)
{
    struct Case {
        uint32_t seconds;
        const char16_t* expected;
    };
    // 4294967295 s is 1193046 h 28 min 15 s, and the hours modulo 100 leave 46.
    const Case cases[] = {
        {0, u"00:00:00"},     {59, u"00:00:59"},     {3725, u"01:02:05"},
        {359999, u"99:59:59"}, {360000, u"00:00:00"}, {0xFFFFFFFFu, u"46:28:15"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::u16string(FormatTimeHMS(c.seconds)), c.expected) << c.seconds;
}

TEST(FormatTimeHMS, TheNextCallOverwritesTheBuffer)
{
    const char16_t* first = FormatTimeHMS(1);
    const char16_t* second = FormatTimeHMS(2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::u16string(first), u"00:00:02");
}
