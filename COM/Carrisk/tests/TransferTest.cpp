#include "Carrisk/Transfer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "Carrisk/CarriskModule.h"
#include "Carrisk/FTManager.h"
#include "Carrisk/FTProtocol.h"
#include "UdpRelay.h"
#include "registry/Registry.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ModuleEntry.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Notifications by the window value each transfer was given.
std::mutex g_lock;
std::map<HWND, std::vector<std::pair<DWORD, DWORD>>> g_events;
void Record(DWORD status, DWORD param, HWND window)
{
    std::lock_guard lk(g_lock);
    g_events[window].emplace_back(status, param);
}
std::vector<std::pair<DWORD, DWORD>> Events(HWND w)
{
    std::lock_guard lk(g_lock);
    return g_events[w];
}
// The end status, or -1 while the worker runs.
int EndOf(HWND w)
{
    auto e = Events(w);
    return !e.empty() && e.back().first != kFtStarted && e.back().first != kFtProgress ? static_cast<int>(e.back().first)
                                                                                       : -1;
}
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}
// The frames a sender's closed peer has refused so far.
uint32_t RefusalsOf(UINT sender)
{
    auto t = std::dynamic_pointer_cast<CFTSender>(CFTManager::Get().Find(sender));
    return t ? t->Refusals() : 0;
}
bool Started(HWND w)
{
    auto e = Events(w);
    return !e.empty() && e.front().first == kFtStarted;
}
void ExpectSameBytes(const std::string& got, const std::string& want)
{
    ASSERT_EQ(got.size(), want.size());
    auto at = std::mismatch(got.begin(), got.end(), want.begin());
    EXPECT_TRUE(at.first == got.end()) << "first difference at byte " << (at.first - got.begin());
}
HWND Tag(uintptr_t n) { return reinterpret_cast<HWND>(n); }
BSTR B(const std::string& s) { return com::AllocBstrFromAnsi(s.c_str()); }

std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}
std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class TransferTest : public ::testing::Test {
protected:
    // The protocol's 10-s silence limit, shortened: the time-out cases wait
    // it out in real time. Still far above any gap a loaded machine makes.
    static constexpr DWORD kTestInactivityMs = 3000;
    void SetUp() override
    {
        ft::SetInactivityLimitMs(kTestInactivityMs);
        ASSERT_EQ(Transfer::Create(nullptr, IID_ITransfer, reinterpret_cast<void**>(&t_)), S_OK);
        std::lock_guard lk(g_lock);
        g_events.clear();
    }
    void TearDown() override
    {
        t_->UnInitializeCarrisk(); // stops and deletes what is left
        t_->Release();
        ft::SetInactivityLimitMs(ft::kInactivityLimitMs);
    }
    HRESULT MakeSender(UINT* id, uint16_t local, uint16_t remote, const std::string& file, HWND tag)
    {
        BSTR ip = B("127.0.0.1"), f = B(file);
        HRESULT hr = t_->CreateSender(id, local, ip, remote, f, nullptr, 0);
        SysFreeString(ip);
        SysFreeString(f);
        if (hr == S_OK) t_->SetFTCallBack(*id, &Record), CallbackTag(*id, tag);
        return hr;
    }
    HRESULT MakeReceiver(UINT* id, uint16_t local, uint16_t remote, const std::string& file, HWND tag)
    {
        BSTR ip = B("127.0.0.1"), f = B(file);
        HRESULT hr = t_->CreateReceiver(id, local, ip, remote, f, nullptr, 0);
        SysFreeString(ip);
        SysFreeString(f);
        if (hr == S_OK) t_->SetFTCallBack(*id, &Record), CallbackTag(*id, tag);
        return hr;
    }
    // The callback gets the transfer's window: the tag stands in for one.
    static void CallbackTag(UINT id, HWND tag) { CFTManager::Get().Find(id)->SetTarget(tag, 0); }

    // One whole transfer through a relay; returns false when it did not end in time.
    bool RunThrough(const std::string& content, UdpRelay::Settings settings, std::chrono::seconds limit)
    {
        std::ofstream(source_, std::ios::binary) << content;
        uint16_t a = FreeUdpPort(), b = FreeUdpPort();
        UdpRelay relay(a, b, std::move(settings));
        UINT s = 0, r = 0;
        const HRESULT made[2] = {MakeReceiver(&r, b, relay.PortForB(), dest_.string(), Tag(2)),
                                 MakeSender(&s, a, relay.PortForA(), source_.string(), Tag(1))};
        EXPECT_EQ(made[0], S_OK) << "the receiver on port " << b;
        EXPECT_EQ(made[1], S_OK) << "the sender on port " << a;
        if (made[0] != S_OK || made[1] != S_OK) return false;
        EXPECT_EQ(t_->ReceiveFile(r), S_OK);
        EXPECT_EQ(t_->SendFile(s), S_OK);
        return WaitFor([] { return EndOf(Tag(1)) >= 0 && EndOf(Tag(2)) >= 0; }, limit);
    }
    static void ExpectOneStartAndOneEnd(HWND tag)
    {
        auto e = Events(tag);
        ASSERT_GE(e.size(), 2u);
        EXPECT_EQ(e.front(), (std::pair<DWORD, DWORD>{kFtStarted, 0}));
        DWORD last = 0;
        for (size_t i = 1; i + 1 < e.size(); ++i) {
            EXPECT_EQ(e[i].first, kFtProgress);
            EXPECT_GE(e[i].second, last);
            last = e[i].second;
        }
        EXPECT_EQ(e.back().second, 0u);
    }
    std::vector<fs::path> LeftOvers()
    {
        std::vector<fs::path> out;
        for (auto& f : fs::directory_iterator(dir_.path))
            if (f.path().filename().string().find(".part") != std::string::npos) out.push_back(f.path());
        return out;
    }

    ITransfer* t_ = nullptr;
    testsupport::TempFolder dir_{"corvane-carrisk"};
    fs::path source_ = fs::path(dir_.path) / "source.bin";
    fs::path dest_ = fs::path(dir_.path) / "dest.bin";
};

TEST_F(TransferTest, ByteExactAt20msDelayAnd2PercentLoss)
{
    const std::string content = RandomBytes(48 * 1024 + 17, 7);
    UdpRelay::Settings s;
    s.delayMs = 20;
    s.loss = 0.02;
    s.seed = 58;
    ASSERT_TRUE(RunThrough(content, s, 90s));
    EXPECT_EQ(EndOf(Tag(1)), kFtDone);
    EXPECT_EQ(EndOf(Tag(2)), kFtDone);
    ExpectSameBytes(ReadFile(dest_), content);
    EXPECT_TRUE(LeftOvers().empty());
    ExpectOneStartAndOneEnd(Tag(1));
    ExpectOneStartAndOneEnd(Tag(2));
    // Ended transfers are deleted by the reaper; their ids go with them.
    EXPECT_TRUE(WaitFor([] { return CFTManager::Get().CountForTests() == 0; }, 2s));
}

// Reordered datagrams count as losses: frames are resent and the receiver
// still writes exactly the file. The sender may miss the final
// acknowledgements when a resend reads stale ones away; it then gives up
// with a time-out although the receiver has everything.
TEST_F(TransferTest, ReorderedDatagramsStillGiveTheExactFile)
{
    const std::string content = RandomBytes(16 * 1024 + 5, 11);
    UdpRelay::Settings s;
    s.delayMs = 20;
    s.jitterMs = 6;
    s.seed = 4;
    ASSERT_TRUE(RunThrough(content, s, 60s));
    EXPECT_EQ(EndOf(Tag(2)), kFtDone);
    EXPECT_TRUE(EndOf(Tag(1)) == kFtDone || EndOf(Tag(1)) == kFtTimedOut) << EndOf(Tag(1));
    ExpectSameBytes(ReadFile(dest_), content);
}

TEST_F(TransferTest, SmallAndEmptyFilesWithoutLoss)
{
    for (size_t size : {size_t{0}, size_t{253}, size_t{254}}) {
        SCOPED_TRACE(size);
        {
            std::lock_guard lk(g_lock);
            g_events.clear();
        }
        fs::remove(dest_);
        const std::string content = RandomBytes(size, static_cast<unsigned>(size));
        ASSERT_TRUE(RunThrough(content, {}, 20s));
        EXPECT_EQ(EndOf(Tag(1)), kFtDone);
        EXPECT_EQ(EndOf(Tag(2)), kFtDone);
        EXPECT_EQ(ReadFile(dest_), content);
        EXPECT_TRUE(fs::exists(dest_));
    }
}

// When every acknowledgement but the final ones is lost, the receiver has
// the whole file while the sender resends into silence and gives up.
TEST_F(TransferTest, LostAcknowledgementsEndTheSenderWithATimeOut)
{
    const std::string content = RandomBytes(600, 3);
    UdpRelay::Settings s;
    s.drop = [](int side, const std::string& bytes) {
        return side == 1 && bytes.size() == 1 && !(static_cast<uint8_t>(bytes[0]) & 0x80);
    };
    ASSERT_TRUE(RunThrough(content, s, 30s));
    EXPECT_EQ(EndOf(Tag(2)), kFtDone);
    EXPECT_EQ(EndOf(Tag(1)), kFtTimedOut);
    EXPECT_EQ(ReadFile(dest_), content);
}

// A silent peer ends the receiver after the inactivity limit, and a receiver that did not
// finish leaves neither the destination nor its temporary file behind.
TEST_F(TransferTest, SilentPeerTimesOutAndLeavesNoFile)
{
    UINT r = 0;
    uint16_t mine = FreeUdpPort(), nobody = FreeUdpPort();
    ASSERT_EQ(MakeReceiver(&r, mine, nobody, dest_.string(), Tag(2)), S_OK);
    EXPECT_EQ(LeftOvers().size(), 1u); // written under a temporary name
    EXPECT_FALSE(fs::exists(dest_));
    ASSERT_EQ(t_->ReceiveFile(r), S_OK);
    ASSERT_TRUE(WaitFor([] { return EndOf(Tag(2)) >= 0; }, 15s));
    EXPECT_EQ(EndOf(Tag(2)), kFtTimedOut);
    EXPECT_FALSE(fs::exists(dest_));
    EXPECT_TRUE(LeftOvers().empty());
}

// A refused frame is no acknowledgement: to a port nobody opens, the sender
// ends with a time-out (it once spun on its refused resends for ever, its
// first frame taken as acknowledged); a receiver that opens its port late,
// within the limit, gets the file whole.
TEST_F(TransferTest, ARefusingPeerTimesTheSenderOutAndALateReceiverGetsTheWholeFile)
{
    const std::string content = RandomBytes(64 * 1024, 11);
    std::ofstream(source_, std::ios::binary) << content;
    UINT s = 0, r = 0;
    ASSERT_EQ(MakeSender(&s, FreeUdpPort(), FreeUdpPort(), source_.string(), Tag(1)), S_OK);
    ASSERT_EQ(t_->SendFile(s), S_OK);
    ASSERT_TRUE(WaitFor([] { return EndOf(Tag(1)) >= 0; }, std::chrono::milliseconds(3 * kTestInactivityMs)));
    EXPECT_EQ(EndOf(Tag(1)), kFtTimedOut);
    for (const auto& [status, bytes] : Events(Tag(1)))
        EXPECT_FALSE(status == kFtProgress && bytes > 0) << "nothing was acknowledged";

    const uint16_t a = FreeUdpPort(), b = FreeUdpPort();
    ASSERT_EQ(MakeSender(&s, a, b, source_.string(), Tag(3)), S_OK);
    ASSERT_EQ(t_->SendFile(s), S_OK);
    ASSERT_TRUE(WaitFor([&] { return RefusalsOf(s) >= 3; }, 20s)); // the first frames are refused
    ASSERT_EQ(MakeReceiver(&r, b, a, dest_.string(), Tag(4)), S_OK);
    ASSERT_EQ(t_->ReceiveFile(r), S_OK);
    ASSERT_TRUE(WaitFor([] { return EndOf(Tag(3)) >= 0 && EndOf(Tag(4)) >= 0; }, 20s));
    EXPECT_EQ(EndOf(Tag(3)), kFtDone);
    EXPECT_EQ(EndOf(Tag(4)), kFtDone);
    ExpectSameBytes(ReadFile(dest_), content);
}

TEST_F(TransferTest, StopEndsTheWorkerAndTheIdGoes)
{
    const std::string content = RandomBytes(200 * 1024, 5);
    std::ofstream(source_, std::ios::binary) << content;
    uint16_t a = FreeUdpPort(), b = FreeUdpPort();
    UdpRelay::Settings s;
    s.delayMs = 20;
    UdpRelay relay(a, b, s);
    UINT snd = 0, rcv = 0;
    ASSERT_EQ(MakeReceiver(&rcv, b, relay.PortForB(), dest_.string(), Tag(2)), S_OK);
    ASSERT_EQ(MakeSender(&snd, a, relay.PortForA(), source_.string(), Tag(1)), S_OK);
    EXPECT_EQ(t_->SendFile(rcv), S_FALSE); // wrong kinds start nothing
    EXPECT_EQ(t_->ReceiveFile(snd), S_FALSE);
    ASSERT_EQ(t_->ReceiveFile(rcv), S_OK);
    ASSERT_EQ(t_->SendFile(snd), S_OK);
    ASSERT_TRUE(WaitFor([] {
        auto e = Events(Tag(2));
        return e.size() >= 2 && e.back().first == kFtProgress;
    }, 10s));
    EXPECT_EQ(t_->Stop(rcv), S_OK);
    EXPECT_EQ(EndOf(Tag(2)), kFtStopped);
    EXPECT_FALSE(fs::exists(dest_)); // unfinished: nothing at the destination
    EXPECT_TRUE(LeftOvers().empty());
    ASSERT_TRUE(WaitFor([&] { return t_->PauseTransfer(rcv) == S_FALSE; }, 2s));
    EXPECT_EQ(t_->Stop(rcv), S_FALSE);
    EXPECT_EQ(t_->ReceiveFile(rcv), S_FALSE);
    EXPECT_EQ(t_->ResumeTransfer(rcv), S_FALSE);
    EXPECT_EQ(t_->Stop(snd), S_OK);
    EXPECT_EQ(EndOf(Tag(1)), kFtStopped);
}

// The receiver told the offered size reports the file done only with exactly
// those bytes: a last frame short of it, or frames past it, end it with a
// write failure and leave nothing behind.
TEST_F(TransferTest, AReceiverGivenTheOfferedSizeIsDoneOnlyWithExactlyThoseBytes)
{
    ITransferOffer* offer = nullptr;
    ASSERT_EQ(t_->QueryInterface(IID_ITransferOffer, reinterpret_cast<void**>(&offer)), S_OK);
    const struct {
        const char* name;
        size_t fileBytes;
        int64_t offered; // -1: none
        int end;
    } cases[] = {
        {"the file's own size", 3000, 3000, kFtDone},
        {"none offered", 3000, -1, kFtDone},
        {"one byte more than sent", 3000, 3001, kFtWriteError},
        {"a frame more than sent", 3000, 4000, kFtWriteError},
        {"one byte less than sent", 3000, 2999, kFtWriteError},
        {"a frame less than sent", 3000, 253, kFtWriteError},
        {"an empty file", 0, 0, kFtDone},
        {"an empty file offered with bytes", 0, 5, kFtWriteError},
        {"bytes offered as none", 600, 0, kFtWriteError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lk(g_lock);
            g_events.clear();
        }
        fs::remove(dest_);
        const std::string content = RandomBytes(c.fileBytes, 21);
        std::ofstream(source_, std::ios::binary) << content;
        uint16_t a = FreeUdpPort(), b = FreeUdpPort();
        UdpRelay relay(a, b, {});
        UINT s = 0, r = 0;
        ASSERT_EQ(MakeReceiver(&r, b, relay.PortForB(), dest_.string(), Tag(2)), S_OK);
        ASSERT_EQ(MakeSender(&s, a, relay.PortForA(), source_.string(), Tag(1)), S_OK);
        if (c.offered >= 0) {
            ASSERT_EQ(offer->SetOfferedSize(r, static_cast<DWORD>(c.offered)), S_OK);
        }
        ASSERT_EQ(t_->ReceiveFile(r), S_OK);
        ASSERT_EQ(t_->SendFile(s), S_OK);
        ASSERT_TRUE(WaitFor([] { return EndOf(Tag(2)) >= 0; }, 20s));
        EXPECT_EQ(EndOf(Tag(2)), c.end);
        ExpectOneStartAndOneEnd(Tag(2));
        if (c.end == kFtDone) {
            ExpectSameBytes(ReadFile(dest_), content);
        } else {
            EXPECT_FALSE(fs::exists(dest_));
        }
        EXPECT_TRUE(LeftOvers().empty());
        t_->Stop(s); // a refused sender would wait for its time-out
    }
    UINT s = 0;
    std::ofstream(source_) << "x";
    ASSERT_EQ(MakeSender(&s, FreeUdpPort(), 9, source_.string(), Tag(1)), S_OK);
    EXPECT_EQ(offer->SetOfferedSize(s, 1), S_FALSE) << "a sender has its own file's size";
    EXPECT_EQ(offer->SetOfferedSize(12345, 1), S_FALSE);
    offer->Release();
}

TEST_F(TransferTest, NeverReplacesAFile)
{
    // An existing destination is refused at creation and left as it was.
    std::ofstream(dest_) << "keep me";
    UINT r = 0;
    EXPECT_EQ(MakeReceiver(&r, FreeUdpPort(), FreeUdpPort(), dest_.string(), Tag(2)), FT_E_FILE);
    EXPECT_EQ(ReadFile(dest_), "keep me");
    EXPECT_TRUE(LeftOvers().empty());

    // One that appears during the transfer is not replaced either: the
    // receiver ends with a write failure and removes its temporary file.
    fs::remove(dest_);
    const std::string content = RandomBytes(3000, 9);
    std::ofstream(source_, std::ios::binary) << content;
    uint16_t a = FreeUdpPort(), b = FreeUdpPort();
    UdpRelay relay(a, b, {});
    UINT s = 0;
    ASSERT_EQ(MakeReceiver(&r, b, relay.PortForB(), dest_.string(), Tag(2)), S_OK);
    ASSERT_EQ(MakeSender(&s, a, relay.PortForA(), source_.string(), Tag(1)), S_OK);
    std::ofstream(dest_) << "arrived meanwhile";
    ASSERT_EQ(t_->ReceiveFile(r), S_OK);
    ASSERT_EQ(t_->SendFile(s), S_OK);
    ASSERT_TRUE(WaitFor([] { return EndOf(Tag(2)) >= 0; }, 20s));
    EXPECT_EQ(EndOf(Tag(2)), kFtWriteError);
    EXPECT_EQ(ReadFile(dest_), "arrived meanwhile");
    EXPECT_TRUE(LeftOvers().empty());
}

TEST_F(TransferTest, CreationFailuresAndIds)
{
    t_->UnInitializeCarrisk(); // a fresh manager numbers from the start
    std::ofstream(source_) << "x";
    UINT id = 0;
    EXPECT_EQ(MakeSender(&id, FreeUdpPort(), 9, (fs::path(dir_.path) / "missing").string(), Tag(1)), FT_E_FILE);
    int busy = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    socklen_t len = sizeof at;
    ::getsockname(busy, reinterpret_cast<sockaddr*>(&at), &len);
    EXPECT_EQ(MakeSender(&id, ntohs(at.sin_port), 9, source_.string(), Tag(1)), FT_E_SOCKET);
    ::close(busy);
    BSTR badIp = B("not an address"), f = B(source_.string());
    EXPECT_EQ(t_->CreateSender(&id, FreeUdpPort(), badIp, 9, f, nullptr, 0), FT_E_CONNECT);
    SysFreeString(badIp);
    SysFreeString(f);
    ASSERT_EQ(MakeSender(&id, FreeUdpPort(), 9, source_.string(), Tag(1)), S_OK);
    EXPECT_EQ(id, 11259375u); // failed creations used no id
    UINT next = 0;
    ASSERT_EQ(MakeReceiver(&next, FreeUdpPort(), 9, dest_.string(), Tag(2)), S_OK);
    EXPECT_EQ(next, 11259376u);
    EXPECT_EQ(t_->SendFile(12345), S_FALSE);
    EXPECT_EQ(t_->SetFTCallBack(12345, &Record), S_FALSE);
}

// More transfers than one wait can watch run at once; only a worker's own
// end removes its transfer.
TEST_F(TransferTest, SeventyRunningTransfersStayUntilEachEnds)
{
    std::vector<UINT> ids(70);
    for (size_t i = 0; i < ids.size(); ++i) {
        fs::path f = fs::path(dir_.path) / ("in" + std::to_string(i));
        ASSERT_EQ(MakeReceiver(&ids[i], FreeUdpPort(), 9, f.string(), Tag(100 + i)), S_OK);
        ASSERT_EQ(t_->PauseTransfer(ids[i]), S_OK); // paused: runs without timing out
        ASSERT_EQ(t_->ReceiveFile(ids[i]), S_OK);
    }
    ASSERT_TRUE(WaitFor([&] {
        for (size_t i = 0; i < ids.size(); ++i)
            if (!Started(Tag(100 + i))) return false;
        return true;
    }, 20s));
    const uint64_t passes = CFTManager::Get().ReaperPassesForTests();
    ASSERT_TRUE(WaitFor([&] { return CFTManager::Get().ReaperPassesForTests() >= passes + 3; }, 20s));
    EXPECT_EQ(CFTManager::Get().CountForTests(), 70u);
    for (size_t i = 0; i < ids.size(); i += 2) EXPECT_EQ(t_->Stop(ids[i]), S_OK);
    ASSERT_TRUE(WaitFor([] { return CFTManager::Get().CountForTests() == 35; }, 3s));
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(t_->PauseTransfer(ids[i]), i % 2 ? S_OK : S_FALSE) << i;
    for (size_t i = 0; i < ids.size(); ++i) {
        auto e = Events(Tag(100 + i));
        EXPECT_EQ(e.front().first, kFtStarted);
        if (i % 2 == 0) {
            EXPECT_EQ(e.back().first, kFtStopped);
        }
    }
}

// Closing the component stops every running transfer before the manager
// goes: each reports its stop (the worker once held its transfer past the
// manager, ran on, and reported to freed memory).
TEST_F(TransferTest, UninitialisingStopsTheRunningTransfers)
{
    std::ofstream(source_, std::ios::binary) << RandomBytes(4096, 13);
    UINT r = 0, s = 0;
    ASSERT_EQ(MakeReceiver(&r, FreeUdpPort(), FreeUdpPort(), dest_.string(), Tag(5)), S_OK);
    ASSERT_EQ(t_->PauseTransfer(r), S_OK); // would run for ever
    ASSERT_EQ(t_->ReceiveFile(r), S_OK);
    ASSERT_EQ(MakeSender(&s, FreeUdpPort(), FreeUdpPort(), source_.string(), Tag(6)), S_OK);
    ASSERT_EQ(t_->SendFile(s), S_OK); // refused, until its time-out
    ASSERT_TRUE(WaitFor([&] { return Started(Tag(5)) && RefusalsOf(s) >= 1; }, 20s));
    t_->UnInitializeCarrisk();
    EXPECT_EQ(EndOf(Tag(5)), kFtStopped);
    EXPECT_EQ(EndOf(Tag(6)), kFtStopped);
    EXPECT_TRUE(LeftOvers().empty());
}

TEST_F(TransferTest, NotificationsGoToTheWindowUntilACallbackIsSet)
{
    HWND w = CreateHeadlessWindow(nullptr);
    UINT r = 0;
    BSTR ip = B("127.0.0.1"), f = B(dest_.string());
    ASSERT_EQ(t_->CreateReceiver(&r, FreeUdpPort(), ip, FreeUdpPort(), f, w, WM_APP + 9), S_OK);
    SysFreeString(ip);
    SysFreeString(f);
    ASSERT_EQ(t_->ReceiveFile(r), S_OK);
    MSG msg;
    ASSERT_TRUE(WaitFor([&] { return PeekMessageA(&msg, w, 0, 0, PM_REMOVE) != 0; }, 2s));
    EXPECT_EQ(msg.message, WM_APP + 9);
    EXPECT_EQ(msg.wParam, kFtStarted);
    t_->SetFTCallBack(r, &Record);
    EXPECT_EQ(t_->Stop(r), S_OK);
    EXPECT_EQ(Events(w).back().first, kFtStopped); // the callback got the end, with the window
    EXPECT_FALSE(PeekMessageA(&msg, w, 0, 0, PM_REMOVE));
    DestroyWindow(w);
}

TEST(FrameSize, GrowsBy64ToTheCapWithoutLosses)
{
    ft::CFTSendWindow w;
    uint32_t size = ft::kStartFrameSize;
    int steps = 0;
    while (size < ft::kMaxData) {
        w.Adapt(true, &size);
        ++steps;
    }
    EXPECT_EQ(steps, 16);
    EXPECT_EQ(size, 1277u);
    w.Adapt(true, &size);
    EXPECT_EQ(size, 1277u);
}

TEST(FrameSize, ShrinksAfterAFailureAndProbesAgainAfter250Acknowledgements)
{
    ft::CFTSendWindow w;
    uint32_t size = ft::kStartFrameSize;
    while (size < 1021) w.Adapt(true, &size);
    ASSERT_EQ(size, 1021u);
    w.Adapt(false, &size);
    EXPECT_EQ(size, 829u); // 957 - 128
    for (int i = 0; i < 250; ++i) {
        w.Adapt(true, &size);
        ASSERT_EQ(size, 829u) << i;
    }
    w.Adapt(true, &size); // probing again
    EXPECT_EQ(size, 893u);
    // Failures never go under the start size.
    for (int i = 0; i < 10; ++i) w.Adapt(false, &size);
    EXPECT_EQ(size, 253u);
}

TEST(ReceiveWindow, AcceptsInOrderOnlyAndDropsMalformedDatagrams)
{
    ft::CFTReceiveWindow w;
    EXPECT_EQ(w.AckId(), 6) << "before any frame: the id before 0";
    auto frame = [](uint8_t id, bool last, const std::string& data, int claim = -1) {
        size_t len = claim < 0 ? data.size() : static_cast<size_t>(claim);
        std::string d{static_cast<char>(id | (last ? 0x80 : 0)), static_cast<char>(len >> 8),
                      static_cast<char>(len & 0xFF)};
        return d + data;
    };
    auto take = [&](const std::string& d) { return w.Take(reinterpret_cast<const uint8_t*>(d.data()), d.size()); };
    EXPECT_EQ(take(frame(0, false, "abc")), ft::CFTReceiveWindow::kValid);
    EXPECT_EQ(w.AckId(), 0);
    EXPECT_EQ(take(frame(2, false, "zz")), ft::CFTReceiveWindow::kOutOfOrder); // expects 1
    EXPECT_EQ(w.lastId, 2);
    EXPECT_EQ(w.expectedId, 1);
    // Answered with the last frame taken, not its own id: the sender awaiting
    // 2 must not take it for received.
    EXPECT_EQ(w.AckId(), 0);
    // A frame taken before is answered with its own id.
    EXPECT_EQ(take(frame(0, false, "abc")), ft::CFTReceiveWindow::kOutOfOrder);
    EXPECT_EQ(w.AckId(), 0);
    EXPECT_EQ(take(frame(1, false, "ab", 40)), ft::CFTReceiveWindow::kMalformed); // claims more than it holds
    EXPECT_EQ(take(std::string("\x01\x00", 2)), ft::CFTReceiveWindow::kMalformed);
    EXPECT_EQ(take(frame(1, false, std::string(1278, 'q'))), ft::CFTReceiveWindow::kMalformed);
    EXPECT_EQ(w.bytesAccepted, 3u);
    EXPECT_EQ(take(frame(1, true, "defg") + "trailing"), ft::CFTReceiveWindow::kValid);
    EXPECT_TRUE(w.SlotIsLast());
    EXPECT_EQ(w.slot.length, 4);
    EXPECT_EQ(w.bytesAccepted, 7u);
}

TEST(SendWindow, AcknowledgementsMoveTheWindowInOrder)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM, 0, fds), 0);
    ft::CFTSendWindow w;
    w.socket = fds[0];
    const uint8_t data[5] = {1, 2, 3, 4, 5};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w.SendFrame(data, static_cast<uint16_t>(i + 1), i == 2), 3 + i + 1);
    EXPECT_EQ(w.inFlight, 3);
    EXPECT_FALSE(w.TakeAck(1)); // expects 0
    EXPECT_TRUE(w.TakeAck(0));
    EXPECT_EQ(w.bytesAcknowledged, 1u);
    EXPECT_EQ(w.slots[0].length, 2);
    EXPECT_TRUE(w.slots[2].empty);
    EXPECT_TRUE(w.TakeAck(1));
    EXPECT_TRUE(w.TakeAck(0x82));
    EXPECT_TRUE(w.finalFlag);
    EXPECT_EQ(w.bytesAcknowledged, 6u);
    EXPECT_EQ(w.inFlight, 0);
    ::close(fds[0]);
    ::close(fds[1]);
}

// Ids repeat every seven frames: a copy of frame k arriving when frame k + 7
// is awaited must not be written in its place.
TEST(ReceiveWindow, ALateCopyUnderTheAwaitedIdIsDropped)
{
    ft::CFTReceiveWindow w;
    auto frame = [](uint8_t id, const std::string& data) {
        return std::string{static_cast<char>(id), static_cast<char>(data.size() >> 8),
                           static_cast<char>(data.size() & 0xFF)} + data;
    };
    auto take = [&](const std::string& d) { return w.Take(reinterpret_cast<const uint8_t*>(d.data()), d.size()); };
    for (int k = 0; k < 7; ++k) ASSERT_EQ(take(frame(uint8_t(k), "frame" + std::to_string(k))), ft::CFTReceiveWindow::kValid);
    const uint8_t lastIdBefore = w.lastId;
    EXPECT_EQ(take(frame(0, "frame0")), ft::CFTReceiveWindow::kLateCopy);
    EXPECT_EQ(w.expectedId, 0);
    EXPECT_EQ(w.lastId, lastIdBefore) << "nothing is answered for a late copy";
    EXPECT_EQ(w.bytesAccepted, 7u * 6u);
    // The real frame 7 (new bytes under id 0) is taken.
    EXPECT_EQ(take(frame(0, "frame7")), ft::CFTReceiveWindow::kValid);
    EXPECT_EQ(w.expectedId, 1);
}

TEST(SendWindow, NewFramesNeverRepeatTheLastOneUnderTheirIdAndFinalAcksNeedTheLastFrame)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM, 0, fds), 0);
    ft::CFTSendWindow w;
    w.socket = fds[0];
    const uint8_t zeros[8] = {};
    EXPECT_FALSE(w.RepeatsLastUnderItsId(zeros, 8, false));
    for (uint8_t k = 0; k < 7; ++k) {
        ASSERT_GT(w.SendFrame(zeros, 8, false), 0);
        EXPECT_FALSE(w.TakeAck(uint8_t(k | 0x80))) << "a final acknowledgement of a frame that is not the last";
        ASSERT_TRUE(w.TakeAck(k));
    }
    EXPECT_TRUE(w.RepeatsLastUnderItsId(zeros, 8, false));
    EXPECT_FALSE(w.RepeatsLastUnderItsId(zeros, 7, false));
    EXPECT_FALSE(w.RepeatsLastUnderItsId(zeros, 8, true));
    ::close(fds[0]);
    ::close(fds[1]);
}

// A file whose frames repeat (all zeros) still arrives whole: the sender's
// frames never look like late copies to the receiver.
TEST_F(TransferTest, RepeatingContentArrivesWhole)
{
    const std::string content(40 * 1024 + 3, '\0');
    ASSERT_TRUE(RunThrough(content, {}, 30s));
    EXPECT_EQ(EndOf(Tag(1)), kFtDone);
    EXPECT_EQ(EndOf(Tag(2)), kFtDone);
    ExpectSameBytes(ReadFile(dest_), content);
}

TEST(CarriskModule, RegistrationAndVersionRecord)
{
    testsupport::TempHome home("corvane-carrisk-home");
    ASSERT_EQ(testsupport::CallModuleEntry(CORVANE_MODULE_FILE, "DllRegisterServer"), S_OK);
    CLSID byProgId;
    ASSERT_EQ(CLSIDFromProgID(u"Carrisk.Transfer.1", &byProgId), S_OK);
    EXPECT_TRUE(byProgId == CLSID_Transfer);
    ASSERT_EQ(CLSIDFromProgID(u"Carrisk.Transfer", &byProgId), S_OK);
    ITransfer* t = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Transfer, nullptr, CLSCTX_INPROC_SERVER, IID_ITransfer,
                               reinterpret_cast<void**>(&t)),
              S_OK);
    EXPECT_EQ(t->InitializeCarrisk(), S_OK);
    EXPECT_EQ(testsupport::CallModuleEntry(CORVANE_MODULE_FILE, "DllCanUnloadNow"), S_FALSE);
    t->Release();
    EXPECT_EQ(DllUnregisterServer(), S_OK);
    EXPECT_NE(CLSIDFromProgID(u"Carrisk.Transfer", &byProgId), S_OK);
    ModuleVersionInfo* info = nullptr;
    ASSERT_EQ(DllGetVersionInfo(&info), S_OK);
    EXPECT_STREQ(info->szFileName, "Carrisk.dll");
    EXPECT_STREQ(info->szFileVersion, "1.0.0.3");
    EXPECT_EQ(info->pszExtendedInfo, nullptr);
    DllReleaseVersionInfo(info);
}

} // namespace
