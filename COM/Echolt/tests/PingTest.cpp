/*
 * Drives the ping component through its COM interface with fake probes and a hand-moved clock,
 * then tests the reply check, real probes on loopback and the module's registration. In the
 * fixture, a host added through IPing reaches a FakeProbe on a worker thread, and its result comes
 * back to the Sink, where the test waits for it. Claims that nothing more happens rest on counted
 * dispatch passes. Fake and Sink are shared between the test and the component's threads, so their
 * fields are atomic or read under a lock while the dispatcher runs.
 */
#include "Echolt/CPing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Echolt/EcholtModule.h"
#include "registry/Registry.h"
#include "testsupport/TempFolder.h"
#include "time/Time.h"
#include "testsupport/ModuleEntry.h"

namespace {

using namespace std::chrono_literals;

// One result as received; kind uses the engine's numbers, 0 reply, 1 time-out, 2 error, 3 empty.
struct Event {
    int kind;
    std::string host, info;
    LONG value;
};

// Records events from the worker and dispatch threads in order of arrival, under one lock.
struct Sink final : IPingEvents {
    std::mutex m;
    std::condition_variable cv;
    std::vector<Event> events;
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IPingEvents) {
            *out = static_cast<IPingEvents*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts: the sink is a member of the fixture and lives as long as it does, whatever
    // references are taken.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    void Add(int k, BSTR h, BSTR i, LONG v)
    {
        std::lock_guard lk(m);
        events.push_back({k, com::AnsiFromBstr(h), com::AnsiFromBstr(i), v});
        cv.notify_all();
    }
    HRESULT OnEchoTimeout(BSTR h, BSTR i) override { return Add(1, h, i, 0), S_OK; }
    HRESULT OnEchoReply(BSTR h, BSTR i, LONG t) override { return Add(0, h, i, t), S_OK; }
    HRESULT OnError(BSTR h, BSTR i, LONG e) override { return Add(2, h, i, e), S_OK; }
    HRESULT OnEmpty() override { return Add(3, nullptr, nullptr, 0), S_OK; }
    // True as soon as at least n events are there, false on time-out. It does not notice extra
    // events, so tests that need an exact count compare a Snapshot afterwards.
    bool WaitFor(size_t n, std::chrono::milliseconds limit = 5000ms)
    {
        std::unique_lock lk(m);
        return cv.wait_for(lk, limit, [&] { return events.size() >= n; });
    }
    // Returns a copy, so a test can go through it while events still arrive.
    std::vector<Event> Snapshot()
    {
        std::lock_guard lk(m);
        return events;
    }
};

// Fake probes answer at once with the host's number as the time, or block
// until released (to hold workers running); the clock is frozen until moved.
struct Fake {
    // Starts more than 1000 ms past the engine's initial window start of 0, so the first result
    // opens a new window.
    std::atomic<DWORD> clock{5000};
    std::atomic<bool> hold{false};
    // Probes inside Ping now, and the highest number seen at once.
    std::atomic<int> running{0}, maxRunning{0};
    std::vector<std::string> started;
    std::mutex m;
    // The dispatcher's passes, and the workers running at the end of each.
    std::mutex passLock;
    std::condition_variable passed;
    long passes = 0;
    size_t lastWorkers = 0, maxWorkers = 0;
};
// The way for a FakeProbe to reach the fixture's state, as its constructor takes only the owner
// and the stop event. It must be set before any probe runs.
Fake* g_fake = nullptr;

class FakeProbe final : public CPingProbe {
public:
    using CPingProbe::CPingProbe;
    bool Ping(const std::string& host, const std::string& info, int, int) override
    {
        {
            std::lock_guard lk(g_fake->m);
            g_fake->started.push_back(host);
        }
        int now = ++g_fake->running;
        int prev = g_fake->maxRunning;
        // Raises the maximum without a lock. A failed exchange reloads prev: if another thread has
        // just stored 4, a thread holding 3 sees that and leaves it.
        while (now > prev && !g_fake->maxRunning.compare_exchange_weak(prev, now)) {}
        while (g_fake->hold) {
            if (Stopped(1)) {
                --g_fake->running;
                return true; // stopped: no event
            }
        }
        // Counted down before the report, so a test that has seen the event no longer finds this
        // probe in running.
        --g_fake->running;
        // The number after the first letter is the time: "h30" reports 30.
        Report(0, host, info, std::atoi(host.c_str() + 1));
        return true;
    }
};

// Gives each test a fresh component with a fake environment and one connected sink.
class PingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fake = &fake_;
        env_.now = [this] { return fake_.clock.load(); };
        // Called on the dispatch thread after the engine has released its queue lock; passLock
        // makes the pass count and worker numbers change together.
        env_.afterPass = [this](size_t workers) {
            std::lock_guard lk(fake_.passLock);
            ++fake_.passes;
            fake_.lastWorkers = workers;
            fake_.maxWorkers = std::max(fake_.maxWorkers, workers);
            fake_.passed.notify_all();
        };
        env_.makeProbe = [](bool, PingOwner* o, HANDLE stop) -> std::unique_ptr<CPingProbe> {
            return std::make_unique<FakeProbe>(o, stop);
        };
        // Set only around Create, so the static setting does not keep pointing at this fixture's
        // member.
        CPing::SetEnvironmentForTests(&env_);
        ASSERT_EQ(CPing::Create(nullptr, IID_IPing, reinterpret_cast<void**>(&ping_)), S_OK);
        CPing::SetEnvironmentForTests(nullptr);
        IConnectionPointContainer* c = nullptr;
        ping_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&c));
        ASSERT_EQ(c->FindConnectionPoint(IID_IPingEvents, &point_), S_OK);
        c->Release();
        ASSERT_EQ(point_->Advise(&sink_, &cookie_), S_OK);
    }
    void TearDown() override
    {
        // Held probes are let go first, and the sink is disconnected before the component is
        // released.
        fake_.hold = false;
        point_->Unadvise(cookie_);
        point_->Release();
        ping_->Release();
        g_fake = nullptr;
    }
    void Add(const std::string& host, const char* info = "info")
    {
        BSTR h = com::AllocBstrFromAnsi(host.c_str()), i = com::AllocBstrFromAnsi(info);
        EXPECT_EQ(ping_->AddHost(h, i), S_OK);
        // The caller of a COM method keeps ownership of its input strings, so they are freed here.
        SysFreeString(h);
        SysFreeString(i);
    }
    // "Nothing more happens" means: not in the next three dispatch passes,
    // however long a loaded machine takes to run them. A worker started in
    // one of them is still counted at its end, or has reported already.
    void WaitPasses(long n = 3)
    {
        std::unique_lock lk(fake_.passLock);
        const long until = fake_.passes + n;
        ASSERT_TRUE(fake_.passed.wait_for(lk, 30s, [&] { return fake_.passes >= until; }));
    }
    size_t LastWorkers()
    {
        std::lock_guard lk(fake_.passLock);
        return fake_.lastWorkers;
    }
    size_t MaxWorkers()
    {
        std::lock_guard lk(fake_.passLock);
        return fake_.maxWorkers;
    }
    Fake fake_;
    PingEnvironment env_;
    Sink sink_;
    IPing* ping_ = nullptr;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
};

TEST_F(PingTest, HostsArePingedInTheOrderAddedAndEmptyIsReportedOnce)
{
    // One worker at a time, so results arrive in queue order; with more, they could overtake each
    // other.
    ping_->SetNumThreads(1);
    ping_->SetTimeout(0); // ignored
    for (int i = 1; i <= 6; ++i) Add("h" + std::to_string(i * 10));
    ping_->SetNotifyWhenEmpty();
    // Six replies and the empty event.
    ASSERT_TRUE(sink_.WaitFor(7));
    auto ev = sink_.Snapshot();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ev[static_cast<size_t>(i)].kind, 0);
        EXPECT_EQ(ev[static_cast<size_t>(i)].host, "h" + std::to_string((i + 1) * 10));
        EXPECT_EQ(ev[static_cast<size_t>(i)].value, (i + 1) * 10);
        EXPECT_EQ(ev[static_cast<size_t>(i)].info, "info");
    }
    EXPECT_EQ(ev[6].kind, 3);
    WaitPasses();
    EXPECT_EQ(sink_.Snapshot().size(), 7u); // once per call
}

TEST_F(PingTest, RandomSelectionStillPingsEveryHostOnce)
{
    ping_->SetRandomSelection(1);
    for (int i = 0; i < 12; ++i) Add(std::string("h").append(std::to_string(i)));
    ASSERT_TRUE(sink_.WaitFor(12));
    std::set<std::string> hosts;
    for (const auto& e : sink_.Snapshot()) hosts.insert(e.host);
    // Twelve events with twelve different hosts mean that none was pinged twice or left out.
    EXPECT_EQ(hosts.size(), 12u);
}

TEST_F(PingTest, AtMostThreadsWorkersRunAndOnePairAtATime)
{
    // Probes stay inside Ping, so the workers pile up to the thread limit.
    fake_.hold = true;
    for (int i = 0; i < 10; ++i) Add(std::string("h").append(std::to_string(i)));
    Add("h0"); // the same pair again: waits for the running one
    auto until = std::chrono::steady_clock::now() + 3s;
    while (fake_.running < 5 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    // Gives the dispatcher several more chances to start a sixth worker.
    WaitPasses();
    // Five is the engine's default thread count, which this test leaves alone.
    EXPECT_EQ(fake_.running, 5);
    EXPECT_EQ(MaxWorkers(), 5u);
    fake_.hold = false;
    // Ten different hosts and the repeated one, which is pinged once the first "h0" worker has
    // been reaped.
    ASSERT_TRUE(sink_.WaitFor(11));
    EXPECT_EQ(fake_.maxRunning, 5);
    EXPECT_EQ(MaxWorkers(), 5u);
}

TEST_F(PingTest, RateLimitHoldsNewWorkersForTheRestOfTheWindow)
{
    ping_->SetMaxPingPerSecond(8);
    // Results are counted when they arrive, not when workers start, so several workers at once
    // could carry the count past the limit.
    ping_->SetNumThreads(1);
    for (int i = 0; i < 12; ++i) Add(std::string("h").append(std::to_string(i)));
    // The first result opened a window on the frozen clock and reset the
    // count; eight more fill it.
    ASSERT_TRUE(sink_.WaitFor(9));
    WaitPasses();
    EXPECT_EQ(sink_.Snapshot().size(), 9u);
    // Three hosts are still queued, yet no worker runs: the limit holds them back, not a lack of
    // threads.
    EXPECT_EQ(LastWorkers(), 0u);
    // The window ends only when more than 1000 ms have passed, hence 1001. The last three hosts
    // then bring the total to 12.
    fake_.clock += 1001;
    ASSERT_TRUE(sink_.WaitFor(12));
}

TEST_F(PingTest, StopAllCancelsWithoutFurtherEvents)
{
    fake_.hold = true;
    for (int i = 0; i < 4; ++i) Add("h" + std::to_string(i));
    // Asked for before the cancel, so an empty event would show up below if StopAll left the
    // request standing.
    ping_->SetNotifyWhenEmpty();
    auto until = std::chrono::steady_clock::now() + 3s;
    while (fake_.running < 4 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(ping_->StopAll(), S_OK);
    // Needs no waiting, because StopAll joins the worker threads before it returns.
    EXPECT_EQ(fake_.running, 0);
    WaitPasses();
    EXPECT_TRUE(sink_.Snapshot().empty());
    EXPECT_EQ(LastWorkers(), 0u);
}

TEST_F(PingTest, SuspendHoldsNewWorkers)
{
    // Suspended before the host is added, so the dispatcher has no moment in which it may start
    // it.
    ping_->Suspend();
    Add("h1");
    WaitPasses();
    EXPECT_TRUE(sink_.Snapshot().empty());
    EXPECT_EQ(MaxWorkers(), 0u);
    ping_->Resume();
    ASSERT_TRUE(sink_.WaitFor(1));
}

// Echo replies: the whole 44-byte message with the fixed data must be there.
TEST(RawIcmpProbe, ReplyTest)
{
    // The first byte means IPv4 with a 20-byte header; the other bytes are zero, which also makes
    // the ICMP type 0, an echo reply.
    BYTE d[20 + 44] = {0x45};
    BYTE* icmp = d + 20;
    WORD id = 0x3344;
    std::memcpy(icmp + 4, &id, 2);
    DWORD stamp = 1000;
    std::memcpy(icmp + 8, &stamp, 4);
    std::memset(icmp + 12, 0x45, 32);
    DWORD rtt = 0;
    // The full 64 bytes pass, and the round trip is 1040 - 1000 = 40.
    EXPECT_TRUE(CRawIcmpProbe::IsReply(d, sizeof d, id, 1040, &rtt));
    EXPECT_EQ(rtt, 40u);
    // Each row spoils one thing in the good datagram; an offset of -1 leaves the bytes alone and
    // changes only the length or the identifier.
    struct Row {
        const char* what;
        int length;
        int offset;
        BYTE value;
        WORD id;
    } rows[] = {
        {"header and 8 bytes only", 28, -1, 0, id},
        {"one byte short", 63, -1, 0, id},
        {"echo request, not reply", 64, 20, 8, id},
        {"another identifier", 64, -1, 0, 0x1111},
        {"other data", 64, 20 + 43, 0x00, id},
        {"header length below 20", 64, 0, 0x44, id},
        {"empty", 0, -1, 0, id},
    };
    for (const auto& r : rows) {
        // A fresh copy for each row, so one row's change does not carry over to the next.
        BYTE c[64];
        std::memcpy(c, d, 64);
        if (r.offset >= 0) c[r.offset] = r.value;
        EXPECT_FALSE(CRawIcmpProbe::IsReply(c, r.length, r.id, 1040, &rtt)) << r.what;
    }
}

// Needs no lock, as these probes run and report on the test's own thread.
struct Collect final : PingOwner {
    std::vector<Event> events;
    void Notify(int kind, const std::string& host, const std::string& info, LONG value) override
    {
        events.push_back({kind, host, info, value});
    }
};

TEST(RawIcmpProbe, RealEchoToLoopbackWhereAllowed)
{
    // Opened only to find out whether this system allows it; the probes open their own.
    SOCKET s = OpenIcmpEchoSocket(1);
    if (s == INVALID_SOCKET) GTEST_SKIP() << "ICMP sockets are not allowed here (net.ipv4.ping_group_range)";
    closesocket(s);
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    for (bool library : {false, true}) {
        Collect c;
        std::unique_ptr<CPingProbe> p;
        if (library) p = std::make_unique<CIcmpDllProbe>(&c, stop);
        else p = std::make_unique<CRawIcmpProbe>(&c, stop);
        p->SetResolveHost(false);
        // An info text of 40 characters, longer than the 32 data bytes of a message, must still
        // come back whole.
        EXPECT_TRUE(p->Ping("127.0.0.1", std::string(40, 'n'), 3, 1000));
        ASSERT_EQ(c.events.size(), 1u);
        EXPECT_EQ(c.events[0].kind, 0) << "library " << library;
        EXPECT_LT(c.events[0].value, 100);
        EXPECT_EQ(c.events[0].info, std::string(40, 'n'));
    }
    Collect bad;
    CRawIcmpProbe p(&bad, stop);
    p.SetResolveHost(false);
    // With resolving off, a name that is not a dotted address fails without a lookup and gives one
    // error event.
    EXPECT_FALSE(p.Ping("not-an-address", "x", 1, 100));
    ASSERT_EQ(bad.events.size(), 1u);
    EXPECT_EQ(bad.events[0].kind, 2);
    // The event is manual-reset and stays set, so the next probe sees the stop before it does
    // anything.
    SetEvent(stop);
    Collect stopped;
    CRawIcmpProbe q(&stopped, stop);
    // A stop before the start gives false, the same result as an error, but without an event.
    EXPECT_FALSE(q.Ping("127.0.0.1", "x", 1, 100));
    EXPECT_TRUE(stopped.events.empty());
    CloseHandle(stop);
}

TEST(EcholtModule, VersionRecordAndClassObject)
{
    ModuleVersionInfo* v = nullptr;
    ASSERT_EQ(DllGetVersionInfo(&v), S_OK);
    EXPECT_STREQ(v->szFileName, "Echolt.dll");
    EXPECT_STREQ(v->szFileVersion, "1.0.0.5");
    DllReleaseVersionInfo(v);
    IClassFactory* f = nullptr;
    EXPECT_EQ(DllGetClassObject(CLSID_Ping, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
    f->Release();
    // S_OK requires the module count to be zero once the factory reference has been released.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// Reads one value under the classes root, the default value when name is empty. The two bracketed
// answers keep a missing key and a missing value apart from an empty string, which the
// Programmable key is expected to hold.
std::string ClassesValue(const std::string& path, const char* name = "")
{
    HKEY k;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "(no key)";
    char buf[1024];
    DWORD n = sizeof buf;
    LONG r = RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &n);
    RegCloseKey(k);
    return r == ERROR_SUCCESS ? std::string(buf) : "(no value)";
}

TEST(EcholtModule, RegistrationWritesTheClassTheProgIdsAndTheTypeLibraryAndRemovesThem)
{
    testsupport::TempHome home("corvane-echolt-reg");
    // Called through the module's file because registration records the path of the module that
    // contains the running code.
    ASSERT_EQ(testsupport::CallModuleEntry(CORVANE_MODULE_FILE, "DllRegisterServer"), S_OK);
    const std::string cls = "CLSID\\{842FCA95-BD90-11D5-97B5-0050046C5995}";
    const std::string lib = "{20261654-BD9C-11D5-97B5-0050046C5995}";
    struct Row {
        std::string path;
        const char* name;
        std::string expected;
    } rows[] = {
        {"Echolt.Ping.1", "", "Ping Class"},
        {"Echolt.Ping.1\\CLSID", "", "{842FCA95-BD90-11D5-97B5-0050046C5995}"},
        {"Echolt.Ping", "", "Ping Class"},
        {"Echolt.Ping\\CLSID", "", "{842FCA95-BD90-11D5-97B5-0050046C5995}"},
        {cls, "", "Ping Class"},
        {cls + "\\ProgID", "", "Echolt.Ping.1"},
        {cls + "\\VersionIndependentProgID", "", "Echolt.Ping"},
        {cls + "\\Programmable", "", ""},
        {cls + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {cls + "\\TypeLib", "", lib},
        {"TypeLib\\" + lib + "\\1.0", "", "Echolt 1.0 Type Library"},
    };
    for (const auto& r : rows) EXPECT_EQ(ClassesValue(r.path, r.name), r.expected) << r.path;
    // Only part of the server path is checked, since the folder depends on the build.
    EXPECT_NE(ClassesValue(cls + "\\InprocServer32").find("Echolt"), std::string::npos);

    CLSID c;
    // From the program id to a live object, going through the entries just written.
    ASSERT_EQ(CLSIDFromProgIDA("Echolt.Ping", &c), S_OK);
    IPing* ping = nullptr;
    ASSERT_EQ(CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, IID_IPing, reinterpret_cast<void**>(&ping)), S_OK);
    ping->Release();

    // Called directly this time: removal goes by class and library ids and needs no module path.
    ASSERT_EQ(DllUnregisterServer(), S_OK);
    for (const char* gone : {"Echolt.Ping.1", "Echolt.Ping"}) EXPECT_EQ(ClassesValue(gone), "(no key)") << gone;
    EXPECT_EQ(ClassesValue(cls), "(no key)");
    EXPECT_EQ(ClassesValue("TypeLib\\" + lib), "(no key)");
    // The versioned program id must no longer lead to a class either.
    EXPECT_EQ(CLSIDFromProgIDA("Echolt.Ping.1", &c), CO_E_CLASSSTRING);
}

} // namespace
