// The recording ping component of the lobby's tests (tests/ping), reached
// from the test program.
#pragma once

#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>

#include "Echolt/IPing.h"
#include "LobbyTestSupport.h"
#include "com/Com.h"
#include "CorvaneBuildPaths.h"

namespace lobbytest {

// The recording ping component (tests/ping) served under the ping class id,
// registered at the first use: every ping object made from then on is one
// of its objects, numbered in creation order.
class RecordingPings {
public:
    static RecordingPings& Get()
    {
        static RecordingPings pings;
        return pings;
    }
    int Count() const { return count_(); }
    // The calls of object `index` since the last read, each ended by ";".
    std::string TakeLog(int index) const
    {
        std::string out(1 << 16, '\0');
        take_(index, out.data(), static_cast<int>(out.size()));
        out.resize(std::char_traits<char>::length(out.c_str()));
        return out;
    }
    // kind 0 reply, 1 time-out, 2 error, 3 queue empty; raised on another thread.
    void Raise(int index, int kind, const char* info, long value = 0, const char* host = "10.0.0.5") const
    {
        raise_(index, kind, host, info, value);
    }
    int Sinks(int index) const { return sinks_(index); }
    // Serves the class again after a test registered another server under it.
    void Reregister() const { EXPECT_EQ(com::RegisterServerClass(Registration(), MIRRENDEL_TEST_PING), S_OK); }
    void RefuseAdvise(bool refuse) const { refuse_(refuse ? 1 : 0); }

private:
    RecordingPings()
    {
        RegisterAll();
        Reregister();
        void* lib = dlopen(MIRRENDEL_TEST_PING, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(lib, nullptr) << dlerror();
        count_ = reinterpret_cast<int (*)()>(dlsym(lib, "RecordingPingCount"));
        take_ = reinterpret_cast<void (*)(int, char*, int)>(dlsym(lib, "RecordingPingTakeLog"));
        raise_ = reinterpret_cast<void (*)(int, int, const char*, const char*, long)>(dlsym(lib, "RecordingPingRaise"));
        sinks_ = reinterpret_cast<int (*)(int)>(dlsym(lib, "RecordingPingSinks"));
        refuse_ = reinterpret_cast<void (*)(int)>(dlsym(lib, "RecordingPingRefuseAdvise"));
    }
    static com::ClassRegistration Registration()
    {
        return {&CLSID_Ping, "Echolt.Ping.1", "Echolt.Ping", "Ping (recording)", "Apartment"};
    }
    int (*count_)() = nullptr;
    void (*take_)(int, char*, int) = nullptr;
    void (*raise_)(int, int, const char*, const char*, long) = nullptr;
    int (*sinks_)(int) = nullptr;
    void (*refuse_)(int) = nullptr;
};

} // namespace lobbytest
