// The process's time zone (TZ) set for a test and put back at its end.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace friendstest {

class ScopedZone {
public:
    explicit ScopedZone(const char* zone)
    {
        if (const char* tz = std::getenv("TZ")) old_ = tz, had_ = true;
        Set(zone);
    }
    ~ScopedZone()
    {
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;
    void Set(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::string old_;
    bool had_ = false;
};

} // namespace friendstest
