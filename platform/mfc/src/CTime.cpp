/*
 * Keeps a moment as a DWORD count of seconds since 1970 and converts it to and from local calendar
 * fields. The field getters and Format all go through Local, so their results depend on the time
 * zone in force.
 */
#include "mfc/CTime.h"

#include <chrono>

CTime::CTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime work out whether daylight saving applies at that local time.
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    // A time before 1970, or one that mktime cannot represent, becomes 0.
    t_ = t < 0 ? 0 : static_cast<DWORD>(t);
}

CTime CTime::GetCurrentTime()
{
    using namespace std::chrono;
    auto s = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    return CTime(static_cast<DWORD>(s));
}

std::tm CTime::Local() const
{
    time_t t = static_cast<time_t>(t_);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

int CTime::GetYear() const { return Local().tm_year + 1900; }
int CTime::GetMonth() const { return Local().tm_mon + 1; }
int CTime::GetDay() const { return Local().tm_mday; }
int CTime::GetHour() const { return Local().tm_hour; }
int CTime::GetMinute() const { return Local().tm_min; }
int CTime::GetSecond() const { return Local().tm_sec; }
// tm_wday counts from Sunday as 0, so Sunday gives 1 and Saturday 7.
int CTime::GetDayOfWeek() const { return Local().tm_wday + 1; }

CString CTime::Format(const char* format) const
{
    if (!format) return {};
    std::tm tm = Local();
    char buf[256];
    // strftime returns 0 if the text and its terminator do not fit in buf, and the result is then
    // an empty string.
    size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return CString(buf, static_cast<int>(n));
}
