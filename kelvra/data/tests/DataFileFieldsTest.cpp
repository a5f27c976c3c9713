#include "data/DataFileFields.h"

#include <gtest/gtest.h>

#include <clocale>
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
