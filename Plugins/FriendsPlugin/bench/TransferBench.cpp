// A 16 MB file between friends, run by hand from the release build:
//   BM_FriendsTransfer16MB  the send and receive machines of the file windows
//                           over the file-transfer component: the offer, the
//                           answer and both addresses relayed between them in
//                           this thread (as the service would, stamping the
//                           sender), then the component's transfer, until the
//                           receiver's window would say done;
//   BM_CarriskAlone16MB     the component alone on the same file and ports,
//                           from the receiver and sender made to the
//                           receiver's done (goal: the friends' rate at least
//                           90 % of this one).
//   BM_OfferToFirstByte     the same machines, their messages relayed by the
//                           loopback test service between two of its clients
//                           (alice and bob, in this thread), from the offer
//                           to the receiver's first bytes (goal: under
//                           300 ms, within 2x the next one);
//   BM_FourRelayedMessages  the handshake's four messages alone (offer,
//                           answer and both addresses, each after the one
//                           before arrived) through the same service.
// They take the component's notices as window messages, as the windows do;
// the whole transfers check that the received file is byte-identical.
#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <functional>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "Carrisk/ITransfer.h"
#include "client/CTqNetFriends.h"
#include "FriendsPlugin/FileTransfer.h"
#include "Ossary/Messages.h"
#include "com/Com.h"
#include "testsupport/TempFolder.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"
#include "CorvaneBuildPaths.h"
#include "ServiceClients.h"

namespace transferbench {

// 16u << 20 is 16777216 bytes. The source file, the size named in the offers and the throughput
// figures share it, so a change here moves them together.
constexpr size_t kBytes = 16u << 20;
// The two message numbers let one window serve both ends: the window procedures tell the sender's
// notices from the receiver's by them alone.
constexpr UINT kSendNotice = cordeline::WM_APP_SEND_PROGRESS, kReceiveNotice = cordeline::WM_APP_RECEIVE_PROGRESS;

// The component registered once in a home of its own; null when it cannot be.
ITransfer* Component()
{
    // Declared before the pointer below so that the home exists by the time the registration runs.
    static testsupport::TempHome home("friends-transfer-bench-home");
    // The lambda runs on the first call only and its result is kept, a null included: after one
    // failure every later call returns null and each benchmark that needs the component skips with
    // an error.
    static ITransfer* transfer = [] {
        void* lib = dlopen(CORDELINE_CARRISK, RTLD_NOW | RTLD_LOCAL);
        auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
        ITransfer* made = nullptr;
        // The order matters and the first failure stops the chain: the class must be registered
        // and COM initialised on this thread before an instance can be created.
        if (!reg || reg() != S_OK || FAILED(CoInitialize(nullptr)) ||
            FAILED(CoCreateInstance(CLSID_Transfer, nullptr, CLSCTX_INPROC_SERVER, IID_ITransfer,
                                    reinterpret_cast<void**>(&made))))
            return static_cast<ITransfer*>(nullptr);
        made->InitializeCarrisk();
        return made;
    }();
    return transfer;
}

// Binding to port 0 makes the system pick an unused port, and getsockname reads back which one.
// The socket is closed again before returning, because the component has to bind the port itself.
uint16_t FreeUdpPort()
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at);
    getsockname(s, reinterpret_cast<sockaddr*>(&at), &len);
    close(s);
    // The address holds the port in network byte order, while callers pass it on in host order.
    return ntohs(at.sin_port);
}

// The source file (random bytes) and where the received copy goes.
struct Files {
    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order they are declared.
    testsupport::TempFolder folder{"friends-transfer-bench"};
    std::string source = folder.path + "/map_pack.bin", dest = folder.path + "/received.bin";
    std::string bytes;
    Files()
    {
        // The fixed seed gives the same bytes on each run, so timings compare runs over identical
        // content.
        std::mt19937 rng(7);
        bytes.resize(kBytes);
        for (char& c : bytes) c = static_cast<char>(rng());
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a transfer opens it.
        std::ofstream(source, std::ios::binary) << bytes;
    }
    // Compares the whole content in memory. A file that is missing or cannot be opened reads as an
    // empty string and so counts as not arrived.
    bool Arrived() const
    {
        std::ifstream in(dest, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {}) == bytes;
    }
};

// The two machines of one transfer, and the window their notices come to.
struct Pair;
// Set only while an iteration's Pair is alive. While it is null, NoticeProc hands transfer notices
// to the default procedure.
Pair* g_pair = nullptr;

// Stands in for a file window towards its machine: it answers the machine's questions without a
// user, records what the benchmark loops look at (closed and notice) and ignores the rest. One
// Side belongs to each end, and peer points at the other.
class Side : public cordeline::TransferSides {
public:
    Side(const char* own, uint16_t port, std::deque<std::pair<Side*, std::unique_ptr<CMessagePeer>>>& relay)
        : own_(own), port_(port), relay_(relay)
    {
    }
    // Queues a copy rather than calling the other machine directly. The copy outlives the caller's
    // message, and the other machine runs later from the benchmark loop instead of inside this
    // one's call. An offer from alice, for example, is queued as bob's Side with the sender
    // "alice".
    void SendPeer(const CMessage& message) override
    {
        // On this path nothing is queued or stamped here; the callback has to use the message
        // before it returns.
        if (transport) return transport(message);
        // The service relays it stamping the real sender.
        auto* copy = static_cast<CMessagePeer*>(const_cast<CMessage&>(message).CreateCopy());
        copy->SetRelaySender(own_.c_str());
        relay_.emplace_back(peer, std::unique_ptr<CMessagePeer>(copy));
    }
    void PostLocal(const CMessage&) override {}
    // Only the latest key is kept; BM_FriendsTransfer16MB compares it with the receiver's done key
    // to tell success from another ending.
    void Notice(const char* key) override { notice = key; }
    bool AskAbort(const char*) override { return true; }
    // The port was chosen when the Side was made and stays the same for its life, so there is
    // nothing to give back in ReleasePort.
    uint16_t TakePort() override { return port_; }
    void ReleasePort(uint16_t) override {}
    void Close() override { closed = true; }
    void Redraw() override {}

    // MakeMachines sets this before the offer; SendPeer queues it as the destination of each
    // message.
    Side* peer = nullptr;
    // Set: the message goes through it (the test service) instead.
    std::function<void(const CMessage&)> transport;
    bool closed = false;
    std::string notice;

private:
    std::string own_;
    uint16_t port_;
    std::deque<std::pair<Side*, std::unique_ptr<CMessagePeer>>>& relay_;
};

// Member order matters: both sides take a reference to relay, so it comes first, and the machines,
// built on the sides, come last. Destruction runs the other way, machines first.
struct Pair {
    std::deque<std::pair<Side*, std::unique_ptr<CMessagePeer>>> relay;
    Side alice{"alice", FreeUdpPort(), relay}, bob{"bob", FreeUdpPort(), relay};
    std::unique_ptr<cordeline::SendFileMachine> sender;
    std::unique_ptr<cordeline::ReceiveFileMachine> receiver;
    std::string dest;
};

// When the receiver first reported bytes.
std::chrono::steady_clock::time_point g_firstBytes{};

// Routes each notice to the machine it belongs to. A notice that comes with no pair set, or before
// its machine exists, falls through to DefWindowProcA.
LRESULT NoticeProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    // A zero time point means no bytes yet, so only the first progress notice with a positive
    // count is stamped. The clock is read before the machine handles the notice, which keeps that
    // work out of the measured time.
    if (m == kReceiveNotice && wp == kFtProgress && lp > 0 && g_firstBytes == std::chrono::steady_clock::time_point{})
        g_firstBytes = std::chrono::steady_clock::now();
    if (g_pair && m == kSendNotice && g_pair->sender) g_pair->sender->OnComponent(DWORD(wp), DWORD(lp));
    else if (g_pair && m == kReceiveNotice && g_pair->receiver) g_pair->receiver->OnComponent(DWORD(wp), DWORD(lp));
    else return DefWindowProcA(h, m, wp, lp);
    return 0;
}

// For the component alone: the receiver's end.
DWORD g_aloneEnd = 0;
// The sender's notices are not needed here and go to the default procedure. Any receiver code
// besides started and progress is stored as the end, so a failure also ends the wait instead of
// running into the timeout.
LRESULT AloneProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m != kReceiveNotice) return DefWindowProcA(h, m, wp, lp);
    if (wp != kFtStarted && wp != kFtProgress) g_aloneEnd = DWORD(wp);
    return 0;
}

HWND NoticeWindow(const char* className, WNDPROC proc)
{
    WNDCLASSEXA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    RegisterClassExA(&wc);
    return CreateWindowExA(0, className, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

// PeekMessageA returns when the queue is empty instead of waiting, so the calling loops can go on
// to check their deadline. The null window takes messages for any window of this thread.
void PumpWindows()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// A relayed message reaches its machine: an offer is taken and accepted at
// once, as a person would in the receive window.
void Deliver(Pair& pair, Side* to, const CMessagePeer& message, const std::string& dest)
{
    // The type check is what makes the cast below valid: only type 8 is read as an offer.
    if (to == &pair.bob && message.GetMessageType() == 8) {
        const auto& offer = static_cast<const CMessagePeerReqXFer&>(message);
        // The offer has to be set before Accept, which gives only the destination path.
        pair.receiver->SetOffer(offer.GetGUID(), offer.GetFilename(), offer.GetFileSize());
        pair.receiver->Accept(dest.c_str());
    } else if (to == &pair.bob) {
        // What is left for bob is alice's address; the branch below carries bob's answer and
        // address to the sender.
        pair.receiver->OnPeer(message);
    } else {
        pair.sender->OnPeer(message);
    }
}

void MakeMachines(Pair& pair, ITransfer* transfer, HWND window)
{
    pair.alice.peer = &pair.bob;
    pair.bob.peer = &pair.alice;
    pair.sender = std::make_unique<cordeline::SendFileMachine>(pair.alice, transfer, "alice", "127.0.0.1", "bob",
                                                               window, kSendNotice);
    pair.receiver = std::make_unique<cordeline::ReceiveFileMachine>(pair.bob, transfer, "bob", "127.0.0.1", "alice",
                                                                    window, kReceiveNotice);
}

void BM_FriendsTransfer16MB(benchmark::State& state)
{
    ITransfer* transfer = Component();
    if (!transfer) return state.SkipWithError("the file-transfer component did not register");
    Files files;
    HWND window = NoticeWindow("FriendsTransferBench", &NoticeProc);
    for (auto _ : state) {
        // Without this, a copy left by the previous iteration could pass the Arrived check.
        std::remove(files.dest.c_str());
        Pair pair;
        g_pair = &pair;
        MakeMachines(pair, transfer, window);
        const auto start = std::chrono::steady_clock::now();
        pair.sender->Offer(files.source.c_str(), kBytes, cordeline::NewTransferGuid());
        const auto until = start + std::chrono::seconds(120);
        while (!pair.bob.closed && std::chrono::steady_clock::now() < until) {
            while (!pair.relay.empty()) {
                // The entry is moved out and popped before delivery, because Deliver can make a
                // machine send and so append to this same queue. The inner loop then handles those
                // replies in the same round.
                auto [to, message] = std::move(pair.relay.front());
                pair.relay.pop_front();
                Deliver(pair, to, *message, files.dest);
            }
            PumpWindows();
            usleep(200);
        }
        // Taken before the shutdown and the file comparison, so neither counts towards the rate.
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Closing alone is no proof of success, so the last notice is checked too, and it is read
        // before Shutdown can touch the machines.
        const bool done = pair.bob.notice == "DialogReceiveFile.FileDone";
        pair.sender->Shutdown();
        pair.receiver->Shutdown();
        // Cleared before the Pair goes out of scope, so that a late notice cannot reach a
        // destroyed machine.
        g_pair = nullptr;
        if (!done || !files.Arrived()) return state.SkipWithError("the file did not arrive whole");
    }
    DestroyWindow(window);
    // With 3 iterations this is 50331648 bytes, which the library divides by the manual times to
    // give the rate.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_FriendsTransfer16MB)->UseManualTime()->Iterations(testsupport::SmokeIterations(3))->Unit(benchmark::kMillisecond);

void BM_CarriskAlone16MB(benchmark::State& state)
{
    ITransfer* transfer = Component();
    if (!transfer) return state.SkipWithError("the file-transfer component did not register");
    Files files;
    HWND window = NoticeWindow("CarriskAloneBench", &AloneProc);
    for (auto _ : state) {
        std::remove(files.dest.c_str());
        g_aloneEnd = 0;
        // The two calls below mirror these: the receiver has b as its own port and a as the other
        // end's, the sender the reverse.
        const uint16_t a = FreeUdpPort(), b = FreeUdpPort();
        BSTR ip = com::AllocBstrFromAnsi("127.0.0.1"), src = com::AllocBstrFromAnsi(files.source.c_str()),
             dst = com::AllocBstrFromAnsi(files.dest.c_str());
        UINT rid = 0, sid = 0;
        const auto start = std::chrono::steady_clock::now();
        const bool made = transfer->CreateReceiver(&rid, b, ip, a, dst, window, kReceiveNotice) == S_OK &&
                          transfer->CreateSender(&sid, a, ip, b, src, window, kSendNotice) == S_OK;
        // The caller owns these strings whether or not creation worked, so they are freed before
        // the result is checked.
        SysFreeString(ip);
        SysFreeString(src);
        SysFreeString(dst);
        if (!made) return state.SkipWithError("could not create the transfer pair");
        // The receiver is started first, so that it is under way when the sender begins.
        transfer->ReceiveFile(rid);
        transfer->SendFile(sid);
        const auto until = start + std::chrono::seconds(120);
        while (!g_aloneEnd && std::chrono::steady_clock::now() < until) {
            PumpWindows();
            usleep(200);
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        transfer->Stop(sid);
        transfer->Stop(rid);
        PumpWindows();
        if (g_aloneEnd != kFtDone || !files.Arrived()) return state.SkipWithError("the file did not arrive whole");
    }
    DestroyWindow(window);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_CarriskAlone16MB)->UseManualTime()->Iterations(testsupport::SmokeIterations(3))->Unit(benchmark::kMillisecond);

// ---- through the test service ----

// The peer blocks each client hears, rebuilt as the facade would.
struct Heard {
    std::deque<std::pair<std::string, std::unique_ptr<CMessagePeer>>> blocks;
};
Heard g_alice, g_bob;

// A negative size is dropped first because the conversion to uint32_t would turn -1 into
// 4294967295. A block that does not rebuild gives null and is left out.
void Hear(Heard& into, const char* sender, const void* data, int32_t size)
{
    if (size < 0) return;
    if (std::unique_ptr<CMessagePeer> m = RebuildPeerBlock(sender, data, uint32_t(size)))
        into.blocks.emplace_back(sender, std::move(m));
}
// The callbacks carry no context argument, so each client needs its own function and its own
// global list.
void AliceHears(const char* sender, const void* data, int32_t size) { Hear(g_alice, sender, data, size); }
void BobHears(const char* sender, const void* data, int32_t size) { Hear(g_bob, sender, data, size); }

void Block(CProxyClient& from, const char* to, const CMessage& message)
{
    CByteArray bytes;
    const_cast<CMessage&>(message).SerializeToByteArray(bytes);
    from.m_friends->PeerPlayer(to, bytes.GetData(), uint32_t(bytes.GetSize()));
}

struct ServicePair {
    clTestService service;
    CProxyClient alice, bob;
    bool ready = false;
    ServicePair()
    {
        // The callbacks are registered before the logins, so they are in place for whatever
        // arrives from then on.
        alice.m_friends->Register(&clFriendsCB::SetOnPeerMsg, &AliceHears);
        bob.m_friends->Register(&clFriendsCB::SetOnPeerMsg, &BobHears);
        // The service must be started first, since LogIn waits by pumping it. If any step fails,
        // the rest are skipped and ready stays false.
        ready = service.Start() && friendsbench::LogIn(alice, service, "alice") &&
                friendsbench::LogIn(bob, service, "bob");
    }
    // The service goes first, so what it passes on can be picked up by the clients in the same
    // round.
    void Pump()
    {
        service.Pump();
        alice.FriendsEngine(0, 5);
        bob.FriendsEngine(0, 5);
    }
};

void BM_OfferToFirstByte(benchmark::State& state)
{
    ITransfer* transfer = Component();
    if (!transfer) return state.SkipWithError("the file-transfer component did not register");
    ServicePair clients;
    if (!clients.ready) return state.SkipWithError("alice and bob did not log in at the test service");
    Files files;
    HWND window = NoticeWindow("FriendsOfferBench", &NoticeProc);
    for (auto _ : state) {
        std::remove(files.dest.c_str());
        // Blocks left from the previous iteration belong to its transfer and must not reach the
        // new machines.
        g_alice.blocks.clear();
        g_bob.blocks.clear();
        Pair pair;
        g_pair = &pair;
        MakeMachines(pair, transfer, window);
        pair.alice.transport = [&](const CMessage& m) { Block(clients.alice, "bob", m); };
        pair.bob.transport = [&](const CMessage& m) { Block(clients.bob, "alice", m); };
        g_firstBytes = {};
        const auto start = std::chrono::steady_clock::now();
        pair.sender->Offer(files.source.c_str(), kBytes, cordeline::NewTransferGuid());
        const auto until = start + std::chrono::seconds(30);
        while (g_firstBytes == std::chrono::steady_clock::time_point{} && std::chrono::steady_clock::now() < until) {
            clients.Pump();
            // Bob's list is drained first, as the offer goes to him; his replies travel through
            // the service and come in a later round.
            for (Heard* heard : {&g_bob, &g_alice})
                while (!heard->blocks.empty()) {
                    auto [sender, message] = std::move(heard->blocks.front());
                    heard->blocks.pop_front();
                    Deliver(pair, heard == &g_bob ? &pair.bob : &pair.alice, *message, files.dest);
                }
            PumpWindows();
        }
        const bool reached = g_firstBytes != std::chrono::steady_clock::time_point{};
        // Uses the moment stamped in NoticeProc, not the end of the loop, so the rest of that
        // round is not counted. On a timeout the deadline is used, giving 30 seconds.
        state.SetIterationTime(std::chrono::duration<double>((reached ? g_firstBytes : until) - start).count());
        pair.sender->Shutdown();
        pair.receiver->Shutdown();
        // Pumped while g_pair is still set, so notices left over from the shutdown reach their
        // machines and not the next iteration's.
        PumpWindows();
        g_pair = nullptr;
        if (!reached) return state.SkipWithError("no bytes reached the receiver");
    }
    DestroyWindow(window);
}
BENCHMARK(BM_OfferToFirstByte)->UseManualTime()->Iterations(testsupport::SmokeIterations(20))->Unit(benchmark::kMillisecond);

void BM_FourRelayedMessages(benchmark::State& state)
{
    ServicePair clients;
    if (!clients.ready) return state.SkipWithError("alice and bob did not log in at the test service");
    const CString guid = cordeline::NewTransferGuid();
    const CMessagePeerReqXFer offer(guid, "bob", "alice", "map_pack.bin", "", ULONG(kBytes));
    const CMessagePeerAnsXFer answer(guid, "alice", "bob", 1);
    // No transfer runs in this benchmark, so the two ports are only carried in the messages and
    // nothing binds them.
    const CMessagePeerIPAndPort aliceAt(guid, "bob", "alice", "127.0.0.1", 41500);
    const CMessagePeerIPAndPort bobAt(guid, "alice", "bob", "127.0.0.1", 41501);
    int64_t relayed = 0;
    for (auto _ : state) {
        // Each waits for the one before, as the handshake does.
        const std::pair<bool, const CMessage*> steps[] = {{true, &offer}, {false, &answer}, {true, &aliceAt}, {false, &bobAt}};
        // The flag says who sends: true goes from alice to bob and is awaited in g_bob, false goes
        // the other way and is awaited in g_alice.
        for (const auto& [fromAlice, message] : steps) {
            Heard& heard = fromAlice ? g_bob : g_alice;
            // Emptied before sending, so that the first block found afterwards is the one this
            // step caused.
            heard.blocks.clear();
            Block(fromAlice ? clients.alice : clients.bob, fromAlice ? "bob" : "alice", *message);
            if (!friendsbench::Until([&] {
                    clients.alice.FriendsEngine(0, 5);
                    clients.bob.FriendsEngine(0, 5);
                    return !heard.blocks.empty();
                }, clients.service))
                return state.SkipWithError("a message was not relayed");
            if (heard.blocks.front().second->GetMessageType() != message->GetMessageType())
                return state.SkipWithError("another message arrived");
            // Four per iteration, so 20 iterations report 80; the time shown per iteration covers
            // all four messages.
            ++relayed;
        }
    }
    state.counters["messages"] = double(relayed);
}
BENCHMARK(BM_FourRelayedMessages)->Iterations(testsupport::SmokeIterations(20))->Unit(benchmark::kMillisecond);

} // namespace transferbench
