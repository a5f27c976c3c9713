// The play-now address, the toolbar captions and the tips, from texts that
// come with downloaded skins and the service's configuration.
#include <gtest/gtest.h>

#include <string>

#include "Mirrendel/PlayNow.h"

namespace {

struct HomeCase {
    bool read;
    const char* format;
    const char* user;
    const char* home;
};

class PlayNowHomeTest : public ::testing::TestWithParam<HomeCase> {};

TEST_P(PlayNowHomeTest, BuildsTheHomeFromTheFormatAndTheEncodedUser)
{
    const HomeCase& c = GetParam();
    EXPECT_EQ(mirrendel::PlayNowHome(c.read, c.format, "en", c.user), c.home);
}

const HomeCase kHomes[] = {
    {true, "https://play.example/%s/now?x=1", "bob", "https://play.example/en/now?x=1&username=bob&game="},
    // A name cannot add parameters of its own.
    {true, "https://p.example/?l=%s", "a b&password=x", "https://p.example/?l=en&username=a%20b%26password%3Dx&game="},
    {true, "https://p.example/?l=%s", "\xE9t\xE9", "https://p.example/?l=en&username=%E9t%E9&game="},
    // Fields other than one text are not printf's: %n and %x stay as they are,
    // a second %s is empty.
    {true, "https://p.example/%s/%s%n%x", "bob", "https://p.example/en/%n%x&username=bob&game="},
    {false, "https://ignored/%s", "bob", mirrendel::kDefaultWebAddress},
};

INSTANTIATE_TEST_SUITE_P(Formats, PlayNowHomeTest, ::testing::ValuesIn(kHomes));

TEST(PlayNowAddressTest, AppendsTheGameNameOnlyToAConfiguredHome)
{
    const std::string home = mirrendel::PlayNowHome(true, "https://p.example/?l=%s", "en", "bob");
    EXPECT_EQ(mirrendel::PlayNowAddress(home, "kelvra"), home + "kelvra");
    EXPECT_EQ(mirrendel::PlayNowAddress(home, "kel vra&x"), home + "kel%20vra%26x");
    EXPECT_EQ(mirrendel::PlayNowAddress(mirrendel::kDefaultWebAddress, "kelvra"), mirrendel::kDefaultWebAddress);
}

TEST(ToolbarCaptionsTest, SplitsAtBarsWithinTheWorkBuffer)
{
    EXPECT_EQ(mirrendel::ToolbarCaptions("Back|Forward||Stop"),
              (std::vector<std::string>{"Back", "Forward", "", "Stop"}));
    EXPECT_EQ(mirrendel::ToolbarCaptions(""), std::vector<std::string>{""});
    // 600 bytes: the list is cut at 510, its captions with it.
    const std::string longList = std::string(300, 'a') + "|" + std::string(299, 'b');
    const std::vector<std::string> cut = mirrendel::ToolbarCaptions(longList);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].size(), 300u);
    EXPECT_EQ(cut[1].size(), 209u);
    size_t total = 0;
    for (const auto& c : cut) total += c.size() + 1;
    EXPECT_LE(total + 1, 512u);
}

TEST(ToolTipTextTest, FitsTheNotificationBuffer)
{
    EXPECT_EQ(mirrendel::ToolTipText("Back"), "Back");
    EXPECT_EQ(mirrendel::ToolTipText(std::string(200, 'x')).size(), 79u);
}

} // namespace
