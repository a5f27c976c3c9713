// LocalTimes against localtime_r, field for field, in zones set by TZ:
// daylight-saving changes of an hour and of half an hour, offsets of odd
// minutes, a zone without changes, and (where the system has the files) zones
// with historic changes and leap seconds. Times walk every few seconds across
// the changes, forwards and backwards, and jump about.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "FriendsPlugin/LocalTimes.h"
#include "ScopedZone.h"

namespace {

class ZoneTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        const std::string zone = GetParam();
        if (zone[0] == ':' && !std::ifstream("/usr/share/zoneinfo/" + zone.substr(1)).good())
            GTEST_SKIP() << "no zone file " << zone;
        zone_.emplace(GetParam());
    }
    std::optional<friendstest::ScopedZone> zone_;
};

// Every field, the zone's name by its text.
::testing::AssertionResult Same(time_t t, const struct tm& got)
{
    struct tm want {};
    localtime_r(&t, &want);
    const bool zone = (want.tm_zone == nullptr) == (got.tm_zone == nullptr) &&
                      (!want.tm_zone || std::strcmp(want.tm_zone, got.tm_zone) == 0);
    if (got.tm_sec == want.tm_sec && got.tm_min == want.tm_min && got.tm_hour == want.tm_hour &&
        got.tm_mday == want.tm_mday && got.tm_mon == want.tm_mon && got.tm_year == want.tm_year &&
        got.tm_wday == want.tm_wday && got.tm_yday == want.tm_yday && got.tm_isdst == want.tm_isdst &&
        got.tm_gmtoff == want.tm_gmtoff && zone)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at " << t << ": " << got.tm_year << "-" << got.tm_yday << " "
                                         << got.tm_hour << ":" << got.tm_min << ":" << got.tm_sec << " off "
                                         << got.tm_gmtoff << " dst " << got.tm_isdst << ", localtime_r "
                                         << want.tm_year << "-" << want.tm_yday << " " << want.tm_hour << ":"
                                         << want.tm_min << ":" << want.tm_sec << " off " << want.tm_gmtoff
                                         << " dst " << want.tm_isdst;
}

// Around each of these (UTC): the changes of the zones below in 2002, 2024
// and 2025, an hour's worth of seconds each side; and far times.
const time_t kAround[] = {
    1017536400, // 2002-03-31 01:00 UTC: central Europe forwards
    1035680400, // 2002-10-27 01:00 UTC: back
    1710054000, // 2024-03-10 07:00 UTC: eastern America forwards
    1730613600, // 2024-11-03 06:00 UTC: back
    1743865200, // 2025-04-05 15:00 UTC: Lord Howe back half an hour
    1759590000, // 2025-10-04 15:00 UTC: forwards
    1743861600, 1759586400, // the hour before each
    78796800,   // 1972-06-30 (a leap second at its end)
    0, 2147483647, 4294967295,
};

TEST_P(ZoneTest, EveryTimeReadsAsLocaltimeDoes)
{
    LocalTimes local;
    for (const time_t centre : kAround) {
        // Forwards every 7 seconds across two hours each side, then backwards.
        for (time_t t = centre - 7200; t <= centre + 7200; t += 7) ASSERT_TRUE(Same(t, local.Of(t)));
        for (time_t t = centre + 7200; t >= centre - 7200; t -= 13) ASSERT_TRUE(Same(t, local.Of(t)));
        // Every second of the minutes either side of the change.
        for (time_t t = centre - 120; t <= centre + 120; ++t) ASSERT_TRUE(Same(t, local.Of(t)));
    }
    // Jumps about, and repeats.
    std::mt19937 random(7);
    std::uniform_int_distribution<int64_t> any(0, 4294967295);
    std::uniform_int_distribution<int> step(-4000, 4000);
    time_t t = 1017253805;
    for (int i = 0; i < 20000; ++i) {
        t = i % 97 == 0 ? static_cast<time_t>(any(random)) : t + step(random);
        if (t < 0) t = 0;
        ASSERT_TRUE(Same(t, local.Of(t)));
        ASSERT_TRUE(Same(t, local.Of(t)));
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, ZoneTest,
                         ::testing::Values("UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0",
                                           "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "<+0545>-5:45",
                                           "<-0330>3:30<-0230>,M3.2.0/2,M11.1.0/2", ":Europe/London",
                                           ":America/New_York", ":Australia/Lord_Howe", ":Asia/Kathmandu",
                                           ":Africa/Monrovia", ":right/UTC", ":right/Europe/Berlin"));

// A zone changed between two converters reaches the second.
TEST(LocalTimesZoneChange, ANewConverterFollowsTheZone)
{
    friendstest::ScopedZone zone("UTC0");
    const time_t t = 1017253805;
    LocalTimes first;
    EXPECT_EQ(first.Of(t).tm_hour, 18);
    zone.Set("<+0530>-5:30");
    LocalTimes second;
    EXPECT_EQ(second.Of(t).tm_hour, 0);
    EXPECT_EQ(second.Of(t).tm_min, 0);
    EXPECT_EQ(second.Of(t + 61).tm_min, 1);
}

} // namespace
