#include "FriendsPlugin/LocalTimes.h"

#include <cstring>

namespace {

bool SameZone(const struct tm& a, const struct tm& b)
{
    return a.tm_gmtoff == b.tm_gmtoff && a.tm_isdst == b.tm_isdst && a.tm_year == b.tm_year &&
           a.tm_yday == b.tm_yday && a.tm_hour == b.tm_hour &&
           (a.tm_zone == b.tm_zone || (a.tm_zone && b.tm_zone && std::strcmp(a.tm_zone, b.tm_zone) == 0));
}

} // namespace

const struct tm& LocalTimes::Of(time_t when)
{
    if (known_ && when == last_) return local_;
    if (hourKnown_ && when >= hourStart_ && when - hourStart_ < 3600) {
        const int into = static_cast<int>(when - hourStart_);
        local_.tm_min = into / 60;
        local_.tm_sec = into % 60;
        last_ = when;
        return local_;
    }
    localtime_r(&when, &local_);
    last_ = when;
    known_ = true;
    hourKnown_ = false;
    // A leap second or an unusual second count: no hour of arithmetic.
    if (local_.tm_sec > 59 || local_.tm_min > 59) return local_;
    const time_t start = when - (local_.tm_min * 60 + local_.tm_sec);
    const time_t end = start + 3599;
    struct tm first {}, last {};
    if (!localtime_r(&start, &first) || !localtime_r(&end, &last)) return local_;
    if (SameZone(first, local_) && SameZone(last, local_) && first.tm_min == 0 && first.tm_sec == 0 &&
        last.tm_min == 59 && last.tm_sec == 59) {
        hourStart_ = start;
        hourKnown_ = true;
    }
    return local_;
}
