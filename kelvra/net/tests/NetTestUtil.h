// Helpers of the transport tests: loopback ports, bounded pump loops and an
// injectable clock.
#pragma once

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "net/HvNetClock.h"

namespace nettest {

// A port number free for both TCP and UDP on 127.0.0.1 right now.
inline uint16_t FreePort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        int t = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(t, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(t);
            continue;
        }
        socklen_t len = sizeof a;
        getsockname(t, reinterpret_cast<sockaddr*>(&a), &len);
        int u = socket(AF_INET, SOCK_DGRAM, 0);
        const bool ok = bind(u, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(u);
        close(t);
        if (ok) return ntohs(a.sin_port);
    }
    return 0;
}

// Runs step until done() holds, at most `rounds` times and `seconds` long.
inline bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done, int rounds = 4000,
                      double seconds = 10.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (int i = 0; i < rounds && std::chrono::steady_clock::now() < end; ++i) {
        step();
        if (done()) return true;
        if (i > 20) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
}

inline void PumpFor(const std::function<void()>& step, int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        step();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// A settable clock for the TCP keepalive and the client's hello timer.
struct FakeClock {
    static inline int64_t seconds = 1000000;
    static inline uint32_t millis = 5000;
    static int64_t Seconds() { return seconds; }
    static uint32_t Millis() { return millis; }
    FakeClock()
    {
        HvNetClock::SetSecondsSource(&Seconds);
        HvNetClock::SetMillisecondsSource(&Millis);
    }
    ~FakeClock()
    {
        HvNetClock::SetSecondsSource(nullptr);
        HvNetClock::SetMillisecondsSource(nullptr);
    }
};

} // namespace nettest
