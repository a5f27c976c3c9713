// A UDP relay on 127.0.0.1 between two transfer endpoints: what one side
// sends to its relay port leaves the other relay port towards the other
// side, after a delay, with a chance of being dropped and a random extra
// delay that reorders datagrams. Seeded, one thread, bounded in time.
#pragma once

#include <atomic>
#include <cstdio>
#include <chrono>
#include <functional>
#include <mutex>
#include <queue>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sock/WinSock.h"

#include <unistd.h>

// A UDP port free for a transfer to bind next. Ports are handed out from
// below the kernel's ephemeral range: a socket bound to port 0 (a relay's,
// another program's) is never given one in the moment before the transfer
// binds it, and none is handed out twice in a process. (Ports the kernel
// chose and released were taken by the relay's own sockets now and then,
// and the transfer's bind failed.)
inline uint16_t FreeUdpPort()
{
    static std::mutex lock;
    static std::set<uint16_t> given;
    static std::mt19937 rng(static_cast<unsigned>(::getpid()) * 2654435761u ^
                            static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::lock_guard lk(lock);
    unsigned low = 32768;
    if (FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        unsigned l = 0, h = 0;
        if (std::fscanf(range, "%u %u", &l, &h) == 2 && l > 12000 && l <= 65535) low = l;
        std::fclose(range);
    }
    std::uniform_int_distribution<unsigned> pick(10000, low - 1);
    for (int attempt = 0; attempt < 2000; ++attempt) {
        const uint16_t port = static_cast<uint16_t>(pick(rng));
        if (given.count(port)) continue;
        const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY); // as the transfer binds
        a.sin_port = htons(port);
        const bool free = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        if (!free) continue;
        given.insert(port);
        return port;
    }
    return 0;
}

class UdpRelay {
public:
    struct Settings {
        int delayMs = 0;
        double loss = 0.0;      // chance of a datagram being dropped
        int jitterMs = 0;       // extra random delay (reorders)
        unsigned seed = 1;
        // Decides per datagram (side 0: from A, 1: from B; its bytes) whether it is dropped.
        std::function<bool(int, const std::string&)> drop;
    };
    // aPort, bPort: the endpoints' own ports; they send to PortForA()/PortForB().
    UdpRelay(uint16_t aPort, uint16_t bPort, Settings s) : settings_(std::move(s)), rng_(settings_.seed)
    {
        peer_[0] = aPort;
        peer_[1] = bPort;
        for (int i = 0; i < 2; ++i) {
            fd_[i] = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(fd_[i], reinterpret_cast<sockaddr*>(&a), sizeof a);
            socklen_t len = sizeof a;
            ::getsockname(fd_[i], reinterpret_cast<sockaddr*>(&a), &len);
            port_[i] = ntohs(a.sin_port);
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~UdpRelay()
    {
        stop_ = true;
        thread_.join();
        ::close(fd_[0]);
        ::close(fd_[1]);
    }
    uint16_t PortForA() const { return port_[0]; } // A sends here
    uint16_t PortForB() const { return port_[1]; }
    long Forwarded() const { return forwarded_; }
    long Dropped() const { return dropped_; }

private:
    struct Item {
        std::chrono::steady_clock::time_point due;
        long order;
        int out; // socket index it leaves from
        std::string bytes;
        bool operator>(const Item& o) const { return due != o.due ? due > o.due : order > o.order; }
    };
    void Run()
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
        long order = 0;
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        while (!stop_ && std::chrono::steady_clock::now() < until) {
            pollfd p[2] = {{fd_[0], POLLIN, 0}, {fd_[1], POLLIN, 0}};
            ::poll(p, 2, 1);
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & POLLIN)) continue;
                char buf[2048];
                ssize_t n = ::recv(fd_[i], buf, sizeof buf, MSG_DONTWAIT);
                if (n < 0) continue;
                std::string bytes(buf, static_cast<size_t>(n));
                bool drop = chance(rng_) < settings_.loss || (settings_.drop && settings_.drop(i, bytes));
                if (drop) {
                    ++dropped_;
                    continue;
                }
                int extra = settings_.jitterMs > 0 ? static_cast<int>(rng_() % (settings_.jitterMs + 1)) : 0;
                queue.push({std::chrono::steady_clock::now() + std::chrono::milliseconds(settings_.delayMs + extra),
                            order++, 1 - i, std::move(bytes)});
            }
            auto now = std::chrono::steady_clock::now();
            while (!queue.empty() && queue.top().due <= now) {
                const Item& it = queue.top();
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                to.sin_port = htons(peer_[it.out]);
                (void)::sendto(fd_[it.out], it.bytes.data(), it.bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
                               sizeof to);
                ++forwarded_;
                queue.pop();
            }
        }
    }
    Settings settings_;
    std::mt19937 rng_;
    int fd_[2];
    uint16_t port_[2], peer_[2];
    std::atomic<bool> stop_{false};
    std::atomic<long> forwarded_{0}, dropped_{0};
    std::thread thread_;
};
