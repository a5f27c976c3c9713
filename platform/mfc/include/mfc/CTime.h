// CTime: a moment as a 32-bit count of seconds since 1970-01-01 00:00:00 UTC,
// the form our stored files and messages carry. The calendar parts are local
// time. CTimeSpan is a signed difference in seconds.
#pragma once

#include <ctime>

#include "core/Types.h"
#include "mfc/CString.h"

class CTimeSpan {
public:
    constexpr CTimeSpan() = default;
    constexpr explicit CTimeSpan(LONGLONG seconds) : s_(seconds) {}
    constexpr CTimeSpan(LONG days, int hours, int minutes, int seconds)
        : s_(((LONGLONG(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}
    constexpr LONGLONG GetTotalSeconds() const { return s_; }
    constexpr auto operator<=>(const CTimeSpan&) const = default;

private:
    LONGLONG s_ = 0;
};

class CTime {
public:
    constexpr CTime() = default;
    constexpr explicit CTime(DWORD seconds) : t_(seconds) {}
    // Local calendar time; out-of-range parts are normalised as mktime does.
    CTime(int year, int month, int day, int hour, int minute, int second);

    static CTime GetCurrentTime();
    constexpr DWORD GetTime() const { return t_; }

    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 = Sunday
    CString Format(const char* format) const; // strftime form, local time

    constexpr auto operator<=>(const CTime&) const = default;
    constexpr bool operator==(const CTime&) const = default;
    CTimeSpan operator-(CTime other) const { return CTimeSpan(LONGLONG(t_) - LONGLONG(other.t_)); }
    CTime operator+(CTimeSpan span) const { return CTime(DWORD(LONGLONG(t_) + span.GetTotalSeconds())); }

private:
    std::tm Local() const;
    DWORD t_ = 0;
};
