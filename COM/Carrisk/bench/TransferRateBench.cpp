// Transfer rate at 20 ms delay each way and 2 % loss: the component's UDP
// protocol through the datagram relay of the tests, beside its own limit of
// three frames of at most 1277 data bytes per round trip, and the kernel's
// TCP over a relay with the same delay and loss.
//
// TCP cannot lose bytes inside a user-space stream relay, so its relay works
// on IP packets: two network namespaces, each with a TUN device, joined by a
// thread that delays every packet and drops each with the same chance. That
// needs root and /dev/net/tun; without them the TCP run reports an error.
#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <queue>
#include <random>
#include <thread>

#include "../tests/UdpRelay.h"
#include "Carrisk/FTManager.h"
#include "Carrisk/Transfer.h"
#include "testsupport/TempFolder.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kDelayMs = 20;
constexpr double kLoss = 0.02;
constexpr size_t kFileBytes = 256 * 1024;
constexpr int kTcpRuns = 3; // connections made up front, one per run
// Three frames of 1277 data bytes per round trip of twice the delay.
constexpr double kFrameLimit = 3.0 * 1277 / (2 * kDelayMs / 1000.0);

std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

std::mutex g_lock;
std::map<HWND, DWORD> g_end; // the end status by the window tag of each side
std::map<HWND, std::chrono::steady_clock::time_point> g_endTime;
void Record(DWORD status, DWORD, HWND window)
{
    if (status == kFtStarted || status == kFtProgress) return;
    std::lock_guard lk(g_lock);
    g_end[window] = status;
    g_endTime[window] = std::chrono::steady_clock::now();
}
HWND Tag(uintptr_t n) { return reinterpret_cast<HWND>(n); }

void BM_UdpTransferAt20msAnd2PercentLoss(benchmark::State& state)
{
    testsupport::TempFolder dir("corvane-carrisk-bench");
    const fs::path source = fs::path(dir.path) / "source.bin", dest = fs::path(dir.path) / "dest.bin";
    const std::string content = RandomBytes(kFileBytes, 5);
    std::ofstream(source, std::ios::binary) << content;
    ITransfer* t = nullptr;
    if (Transfer::Create(nullptr, IID_ITransfer, reinterpret_cast<void**>(&t)) != S_OK) {
        state.SkipWithError("no transfer object");
        return;
    }
    unsigned seed = 1;
    for (auto _ : state) {
        fs::remove(dest);
        {
            std::lock_guard lk(g_lock);
            g_end.clear();
        }
        uint16_t a = FreeUdpPort(), b = FreeUdpPort();
        UdpRelay::Settings s;
        s.delayMs = kDelayMs;
        s.loss = kLoss;
        s.seed = seed++;
        UdpRelay relay(a, b, s);
        BSTR ip = com::AllocBstrFromAnsi("127.0.0.1"), src = com::AllocBstrFromAnsi(source.string().c_str()),
             dst = com::AllocBstrFromAnsi(dest.string().c_str());
        UINT rid = 0, sid = 0;
        bool made = t->CreateReceiver(&rid, b, ip, relay.PortForB(), dst, nullptr, 0) == S_OK &&
                    t->CreateSender(&sid, a, ip, relay.PortForA(), src, nullptr, 0) == S_OK;
        SysFreeString(ip);
        SysFreeString(src);
        SysFreeString(dst);
        if (!made) {
            state.SkipWithError("could not create the transfer pair");
            break;
        }
        t->SetFTCallBack(rid, &Record);
        t->SetFTCallBack(sid, &Record);
        CFTManager::Get().Find(rid)->SetTarget(Tag(2), 0);
        CFTManager::Get().Find(sid)->SetTarget(Tag(1), 0);
        auto start = std::chrono::steady_clock::now();
        t->ReceiveFile(rid);
        t->SendFile(sid);
        // The file is across when the receiver ends; the sender may still wait for its final acknowledgement.
        auto until = start + 120s;
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(5ms);
            std::lock_guard lk(g_lock);
            ended = g_end.count(Tag(2)) != 0;
        }
        std::chrono::steady_clock::time_point end;
        DWORD status;
        {
            std::lock_guard lk(g_lock);
            status = ended ? g_end[Tag(2)] : kFtTimedOut;
            end = ended ? g_endTime[Tag(2)] : std::chrono::steady_clock::now();
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        t->Stop(sid);
        t->Stop(rid);
        std::ifstream in(dest, std::ios::binary);
        std::string got{std::istreambuf_iterator<char>(in), {}};
        if (status != kFtDone || got != content) {
            std::fprintf(stderr, "UDP run: receiver status %u, %zu bytes in %.1f s\n", unsigned(status), got.size(),
                         std::chrono::duration<double>(end - start).count());
            state.SkipWithError("the receiver did not end with the whole file");
            break;
        }
    }
    t->UnInitializeCarrisk();
    t->Release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
    state.counters["frame_limit_B/s"] = kFrameLimit;
}
BENCHMARK(BM_UdpTransferAt20msAnd2PercentLoss)->UseManualTime()->Iterations(testsupport::SmokeIterations(3))->Unit(benchmark::kMillisecond);

// --- TCP through a packet relay between two network namespaces ---

// A TUN device with the address in a namespace made for the calling thread.
int MakeTunInNewNamespace(const char* name, const char* address)
{
    if (::unshare(CLONE_NEWNET) != 0) return -1;
    int tun = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (tun < 0) return -1;
    ifreq ifr{};
    ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(ifr.ifr_name, name, IFNAMSIZ - 1);
    int ctl = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    bool ok = ::ioctl(tun, TUNSETIFF, &ifr) == 0 && ctl >= 0;
    auto* sin = reinterpret_cast<sockaddr_in*>(&ifr.ifr_addr);
    sin->sin_family = AF_INET;
    ok = ok && ::inet_pton(AF_INET, address, &sin->sin_addr) == 1 && ::ioctl(ctl, SIOCSIFADDR, &ifr) == 0;
    sin->sin_family = AF_INET;
    ok = ok && ::inet_pton(AF_INET, "255.255.255.0", &sin->sin_addr) == 1 && ::ioctl(ctl, SIOCSIFNETMASK, &ifr) == 0;
    ok = ok && ::ioctl(ctl, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
    ok = ok && ::ioctl(ctl, SIOCSIFFLAGS, &ifr) == 0;
    if (ctl >= 0) ::close(ctl);
    if (!ok) {
        ::close(tun);
        return -1;
    }
    return tun;
}

// Carries IP packets between the two devices, each after the delay, each dropped with the loss chance.
class PacketRelay {
public:
    PacketRelay(int a, int b, unsigned seed) : rng_(seed)
    {
        fd_[0] = a;
        fd_[1] = b;
        thread_ = std::thread([this] { Run(); });
    }
    ~PacketRelay()
    {
        stop_ = true;
        thread_.join();
    }

private:
    struct Item {
        std::chrono::steady_clock::time_point due;
        long order;
        int out;
        std::string bytes;
        bool operator>(const Item& o) const { return due != o.due ? due > o.due : order > o.order; }
    };
    void Run()
    {
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        long order = 0;
        auto until = std::chrono::steady_clock::now() + 120s;
        while (!stop_ && std::chrono::steady_clock::now() < until) {
            pollfd p[2] = {{fd_[0], POLLIN, 0}, {fd_[1], POLLIN, 0}};
            ::poll(p, 2, 1);
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & POLLIN)) continue;
                char buf[2048];
                ssize_t n = ::read(fd_[i], buf, sizeof buf);
                if (n <= 0 || chance(rng_) < kLoss) continue;
                queue.push({std::chrono::steady_clock::now() + std::chrono::milliseconds(kDelayMs), order++, 1 - i,
                            std::string(buf, static_cast<size_t>(n))});
            }
            auto now = std::chrono::steady_clock::now();
            while (!queue.empty() && queue.top().due <= now) {
                (void)!::write(fd_[queue.top().out], queue.top().bytes.data(), queue.top().bytes.size());
                queue.pop();
            }
        }
    }
    int fd_[2];
    std::mt19937 rng_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void BM_TcpAt20msAnd2PercentLoss(benchmark::State& state)
{
    // Each side's device and socket are made on a thread of its own namespace;
    // the descriptors keep the namespaces alive after the threads end.
    int tunA = -1, tunB = -1, listener = -1;
    std::vector<int> clients; // one connection per run, as each file transfer is one
    timeval limit{30, 0};     // no accept or read waits without end
    std::thread([&] {
        tunB = MakeTunInNewNamespace("cvtb", "10.77.0.2");
        if (tunB < 0) return;
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(5077);
        ::inet_pton(AF_INET, "10.77.0.2", &at.sin_addr);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener, 4) != 0) {
            ::close(listener);
            listener = -1;
        }
    }).join();
    std::thread([&] {
        tunA = MakeTunInNewNamespace("cvta", "10.77.0.1");
        for (int i = 0; tunA >= 0 && i < kTcpRuns; ++i) clients.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    }).join();
    auto closeAll = [&] {
        for (int fd : clients)
            if (fd >= 0) ::close(fd);
        for (int fd : {listener, tunA, tunB})
            if (fd >= 0) ::close(fd);
    };
    if (tunA < 0 || tunB < 0 || listener < 0 || clients.size() != kTcpRuns || clients.back() < 0) {
        closeAll();
        state.SkipWithError("no network namespaces with TUN devices here (root and /dev/net/tun are needed)");
        return;
    }
    PacketRelay relay(tunA, tunB, 1);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(5077);
    ::inet_pton(AF_INET, "10.77.0.2", &to.sin_addr);
    const std::string content = RandomBytes(kFileBytes, 5);
    size_t run = 0;
    for (auto _ : state) {
        int c = clients[run++];
        auto start = std::chrono::steady_clock::now();
        auto received = std::async(std::launch::async, [&] {
            int s = ::accept(listener, nullptr, nullptr);
            if (s < 0) return std::string();
            ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            std::string got;
            char buf[65536];
            ssize_t n;
            while ((n = ::recv(s, buf, sizeof buf, 0)) > 0) got.append(buf, static_cast<size_t>(n));
            ::close(s);
            return got;
        });
        bool sent = ::connect(c, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        for (size_t off = 0; sent && off < content.size();) {
            ssize_t n = ::send(c, content.data() + off, content.size() - off, MSG_NOSIGNAL);
            if (n <= 0) sent = false;
            else off += static_cast<size_t>(n);
        }
        ::shutdown(c, SHUT_WR);
        std::string got = received.get();
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!sent || got != content) {
            std::fprintf(stderr, "TCP run %zu: sent %d, %zu bytes arrived\n", run, int(sent), got.size());
            state.SkipWithError("TCP did not carry the whole file");
            break;
        }
    }
    closeAll();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
    state.counters["frame_limit_B/s"] = kFrameLimit;
}
BENCHMARK(BM_TcpAt20msAnd2PercentLoss)->UseManualTime()->Iterations(testsupport::SmokeIterations(kTcpRuns))->Unit(benchmark::kMillisecond);

} // namespace
