#include "data/DataFileFields.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <cmath>
#include <limits>
#include <sstream>

namespace {

TEST(DataFileFields, TextToIntFollowsTheCRuleAndWrapsModulo2To32)
{
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"42", 42},          {"  -7", -7},         {"+3x", 3},          {"-3.7", -3},
        {"", 0},             {"abc", 0},           {"- 5", 0},          {"4294967295", -1},
        {"4294967296", 0},   {"2147483648", INT32_MIN}, {"-2147483648", INT32_MIN},
        {"99999999999", static_cast<int32_t>(99999999999ull & 0xFFFFFFFFu)},
    };
    for (const auto& c : cases) EXPECT_EQ(TextToInt(c.text), c.expected) << "'" << c.text << "'";
    EXPECT_EQ(TextToInt(static_cast<const char*>(nullptr)), 0);
}

TEST(DataFileFields, TextToFloatFollowsTheCRule)
{
    const struct {
        const char* text;
        float expected;
    } cases[] = {{"2", 2.0f}, {" 1.5e1", 15.0f}, {"-0.25;", -0.25f}, {"x", 0.0f}, {"", 0.0f}, {".5", 0.5f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(TextToFloat(c.text), c.expected) << c.text;
    EXPECT_TRUE(std::isinf(TextToFloat("1e300"))) << "too large for a float: infinity, not undefined";

    // Rounded once, to float: the text of the largest float (as "%.8g" prints
    // it) is just above it and must read back as it, not as infinity; the
    // next half-step up is where infinity begins.
    EXPECT_EQ(TextToFloat("3.4028235e38"), std::numeric_limits<float>::max());
    EXPECT_EQ(TextToFloat("-3.4028235e38"), -std::numeric_limits<float>::max());
    EXPECT_TRUE(std::isinf(TextToFloat("3.40282357e38")));
}

// Plain decimals take a shorter road than the C library's; every text must
// still read as strtof reads it, bit for bit: the shapes data files hold, the
// ones at the edge of that road (no digits, a bare dot, an exponent, a hex
// prefix, a '+', blanks, 20 and 21 characters, ties between two floats) and
// many generated ones.
TEST(DataFileFields, TextToFloatGivesTheCLibrarysBitsForEveryText)
{
    locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    ASSERT_NE(c, locale_t(0));
    auto same = [&](const std::string& text) {
        const float want = strtof_l(text.c_str(), nullptr, c), got = TextToFloat(text.c_str());
        uint32_t a, b;
        std::memcpy(&a, &want, 4);
        std::memcpy(&b, &got, 4);
        EXPECT_EQ(a, b) << "'" << text << "'";
    };
    for (const char* text :
         {"0", "-0", "1", "-1", "3.", "-3.", ".5", "-.5", ".", "-.", "-", "", "1.5;", "0.25;-1.50;7.00;", "12abc",
          "1e3", "1E3", "1.5e-3", "0x10", "0X1p3", "+2", " 2", "\t-2", "2.5.5", "00012.500", "16777217",
          "16777216.5", "0.1", "0.2", "0.3", "3.4028235", "12345678901234567890", "123456789012345678901",
          "0.000000000000000001", "0.0000000000000000001", "-99999999999999999999", "nan", "inf", "-infinity",
          "0.00000000000000000000000000000000000000000001", "1.00000005960464477539", "1.0000000596046447753906"})
        same(text);
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    const char pieces[] = "0123456789012345678901234567890123456789.-e;x ";
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int length = int(next() >> 28) + 1;
        for (int k = 0; k < length; ++k) {
            const uint32_t r = next() >> 24;
            text += r < 200 ? pieces[r % 10 + (r & 1) * 10] : pieces[40 + r % 6];
        }
        same(text);
    }
    freelocale(c);
}

TEST(DataFileFields, FormatsInTheCLocaleWhateverTheProcessLocale)
{
    // A locale with a decimal comma, when the host has one.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    EXPECT_EQ(FormatF(1.1f), "1.100000");
    EXPECT_EQ(FormatF(-2.5), "-2.500000");
    EXPECT_EQ(FormatG(1000.0), "1000");
    EXPECT_EQ(FormatG(0.5), "0.5");
    EXPECT_EQ(FormatG(2.1f), "2.1");
    EXPECT_EQ(FormatG(1234567.0), "1.23457e+06");
    EXPECT_EQ(FormatInt(static_cast<uint32_t>(-1)), "4294967295");
    EXPECT_FLOAT_EQ(TextToFloat("2.5"), 2.5f);
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!comma) GTEST_LOG_(INFO) << "no decimal-comma locale installed; C locale only";
}

TEST(DataFileFields, StreamCountsAreCheckedAgainstTheBytesLeft)
{
    std::istringstream in(std::string(12, 'x'));
    in.seekg(4);
    EXPECT_EQ(StreamBytesLeft(in), 8);
    EXPECT_TRUE(StreamCountFits(in, 2, 4));
    EXPECT_FALSE(StreamCountFits(in, 3, 4));
    EXPECT_FALSE(StreamCountFits(in, 0xFFFFFFFFull, 13));
    EXPECT_EQ(in.tellg(), 4) << "the read position is kept";
}

} // namespace
