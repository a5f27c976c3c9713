// Loopback helpers for the transport tests: raw peers on 127.0.0.1, a test
// clock for the keep-alive and time-out rules, a trace recorder and a pump loop.
#pragma once

#include "connection/clMessage.h"
#include "connection/clSocket.h"
#include "connection/clTrace.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

inline uint32_t Loopback() { return htonl(INADDR_LOOPBACK); }

// Binds every socket the layer opens with address 0 to 127.0.0.1.
struct LocalOnly {
    LocalOnly() : previous(clGetLocalAddressValue()) { clSetLocalAddressValue(Loopback()); }
    ~LocalOnly() { clSetLocalAddressValue(previous); }
    uint32_t previous;
};

// A clock that moves only when told.
struct FakeClock {
    FakeClock() { clSetClockSource(&Read, this); }
    ~FakeClock() { clSetClockSource(nullptr, nullptr); }
    void Advance(int64_t ms) { now += ms; }
    static int64_t Read(void* self) { return static_cast<FakeClock*>(self)->now; }
    int64_t now = 1000000;
};

struct TraceRecorder {
    TraceRecorder() { previous = clSetTraceSink(&Record, this); }
    ~TraceRecorder() { clSetTraceSink(previous, nullptr); }
    static void Record(const char* text, void* self) { static_cast<TraceRecorder*>(self)->lines.push_back(text); }
    bool Saw(const std::string& text) const
    {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;
    clTraceSink previous;
};

// A blocking raw socket listening on 127.0.0.1 at a port the system chose.
struct RawListener {
    RawListener()
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = Loopback();
        bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        listen(fd, 16);
        socklen_t len = sizeof sa;
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
    }
    ~RawListener() { close(fd); }
    int AcceptOne() { return accept(fd, nullptr, nullptr); }
    int fd;
    uint16_t port;
};

// A blocking raw client socket connected to 127.0.0.1:port, or -1.
inline int RawConnect(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = Loopback();
    sa.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// A port on 127.0.0.1 that nothing listens on (just released by the system).
inline uint16_t FreePort(int type = SOCK_STREAM)
{
    int fd = socket(AF_INET, type, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = Loopback();
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    close(fd);
    return ntohs(sa.sin_port);
}

inline void WriteAll(int fd, const void* bytes, size_t n)
{
    const char* p = static_cast<const char*>(bytes);
    while (n) {
        const ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        ASSERT_GT(w, 0);
        p += w;
        n -= size_t(w);
    }
}

// Reads exactly n bytes (waiting at most 5 s), or fewer on failure.
inline std::vector<uint8_t> ReadExactly(int fd, size_t n)
{
    std::vector<uint8_t> out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (out.size() < n && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        uint8_t buf[65536];
        const ssize_t r = recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (r <= 0) break;
        out.insert(out.end(), buf, buf + r);
    }
    return out;
}

// Calls step until it returns true, for at most 5 s of real time.
inline bool PumpUntil(const std::function<bool()>& step, int ms = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (step()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return step();
}

inline std::vector<uint8_t> EncodeMessage(const clMessage& m)
{
    uint32_t n = 0;
    uint8_t* p = m.Encode(n);
    std::vector<uint8_t> b(p, p + n);
    ExtAllocFree(p);
    return b;
}

} // namespace loopback
