// LocalTimes: localtime_r of many times in a row, most of them in the same
// local hour (a history holds runs of events minutes apart). Of(t) gives
// exactly what localtime_r gives, field for field.
//
// The first time met in an hour is converted by localtime_r; so are both
// ends of its local hour [start, start + 3600). When both ends have the same
// offset, daylight flag and zone name as the time itself and read hh:00:00
// and hh:59:59 of the same day, no zone change and no leap second falls
// inside (taken as given: no zone's rules hold two changes within one hour
// that cancel out), and every time in the hour is the start's fields with
// the minutes and seconds counted on. Otherwise each time goes to
// localtime_r itself.
//
// A zone changed while a converter lives (TZ and tzset) reaches only its new
// hours: one converter is meant for one pass over a list.
#pragma once

#include <ctime>

class LocalTimes {
public:
    const struct tm& Of(time_t when);

private:
    struct tm local_ {};
    time_t last_ = 0;
    bool known_ = false;
    // The hour the arithmetic holds in: [hourStart_, hourStart_ + 3600).
    time_t hourStart_ = 0;
    bool hourKnown_ = false;
};
