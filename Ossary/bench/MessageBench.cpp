// Serialise plus CreateCopy over a mix of families, and the delivery latency
// from AddMessage to the observer window under a burst of 10,000 messages.
#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Ossary/CSubjectQueued.h"
#include "Ossary/Messages.h"
#include "Ossary/OssaryModule.h"

namespace {

// Builds the fixed set of nine messages that both mixed benchmarks rotate through. The caller owns
// them through the unique_ptrs, and they are made before the timed loop so that construction is
// not measured. Field counts and text lengths differ on purpose of coverage: a login carries two
// numbers, the room info twenty arguments.
std::vector<std::unique_ptr<CMessage>> Mix()
{
    std::vector<std::unique_ptr<CMessage>> mix;
    CByteArray data;
    // Puts each byte value from 0 to 255 into the game data once, so the block is 256 bytes long
    // and includes zero bytes.
    for (int i = 0; i < 256; ++i) data.Add(BYTE(i));
    mix.emplace_back(new CMessageTqNetInLogin(38, 0));
    mix.emplace_back(new CMessageTqNetInJoinWaitModule(38, 0, "192.168.100.200", 7777));
    mix.emplace_back(new CMessagePeerReqXFer("{A1B2C3D4-0000-1111-2222-333344445555}", "alice", "bob",
                                             "screenshot.jpg", "from last night", 123456));
    mix.emplace_back(new CMessageTqNetInPager("bob", "are you coming to the match tonight?", "21:04"));
    mix.emplace_back(new CMessageTqNetInSessionGroupInfo("Friday night", 1001, 10, 16, 4, 9, 1, "bob", 3,
                                                         "no rush", "Kelvra", "4.3.0.9", "1.2", "10.0.0.2",
                                                         "192.168.1.2"));
    mix.emplace_back(new CMessageTqNetInRoomInfo(2, "Beginners", 77, 3, 10, 0, 1, "host", "Kelvra", "Kelvra",
                                                 "4.3.0.9", "1.2", "welcome", 16, 3, 4, 0, "10.0.0.3",
                                                 "192.168.1.3", 42));
    mix.emplace_back(new CMessageTqNetInGameData(77, data, 3));
    mix.emplace_back(new CMessageTqIRCInChannel("bob", "gg everyone", "12345"));
    mix.emplace_back(new CMessageTqAUFileStatus("Kelvra_patch_12.rtp", 1 << 20, 4096, 900, 30));
    return mix;
}

// The copy's byte form is the original's.
bool SameBytes(CMessage& a, CMessage& b)
{
    // Compares serialised forms instead of fields, so one check serves every message class. Two
    // empty forms count as different, since a message that wrote nothing would otherwise pass. The
    // sizes are compared before std::equal because that overload takes no end for the second range
    // and would read past a shorter y.
    CByteArray x, y;
    a.SerializeToByteArray(x);
    b.SerializeToByteArray(y);
    return x.GetSize() > 0 && x.GetSize() == y.GetSize() && std::equal(x.GetData(), x.GetData() + x.GetSize(), y.GetData());
}

bool EveryCopyWhole(std::vector<std::unique_ptr<CMessage>>& mix)
{
    for (auto& m : mix) {
        // CreateCopy hands over a new object, which the unique_ptr frees at the end of each pass.
        // A null copy fails the check before it could be dereferenced.
        std::unique_ptr<CMessage> copy(m->CreateCopy());
        if (!copy || !SameBytes(*m, *copy)) return false;
    }
    return true;
}

void BM_SerialiseAndCreateCopy(benchmark::State& state)
{
    auto mix = Mix();
    size_t i = 0;
    for (auto _ : state) {
        // Walks the mix in turn, so each class gets an equal share of the iterations to within
        // one: with nine messages, iteration 9 is back at index 0.
        CMessage& m = *mix[i++ % mix.size()];
        // The array and the copy live inside the loop body, so allocating and freeing them is part
        // of the measured time.
        CByteArray bytes;
        m.SerializeToByteArray(bytes);
        std::unique_ptr<CMessage> copy(m.CreateCopy());
        benchmark::DoNotOptimize(bytes.GetData());
        benchmark::DoNotOptimize(copy.get());
    }
    // Runs after the timed loop, so the byte comparison costs nothing in the result but still
    // turns a wrong copy into a reported error.
    if (!EveryCopyWhole(mix)) state.SkipWithError("a copy differs from its message");
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("messages/s over 9 classes of 8 families");
}
BENCHMARK(BM_SerialiseAndCreateCopy);

// CreateCopy alone over the same mix (it writes and reads the byte form once).
void BM_CreateCopyOnly(benchmark::State& state)
{
    auto mix = Mix();
    size_t i = 0;
    for (auto _ : state) {
        std::unique_ptr<CMessage> copy(mix[i++ % mix.size()]->CreateCopy());
        benchmark::DoNotOptimize(copy.get());
    }
    if (!EveryCopyWhole(mix)) state.SkipWithError("a copy differs from its message");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateCopyOnly);

// One large class copied through its byte form, against the member-by-member
// copy a caller would otherwise write.
CMessageTqNetInRoomInfo RoomInfo()
{
    return CMessageTqNetInRoomInfo(2, "Beginners", 77, 3, 10, 0, 1, "host", "Kelvra", "Kelvra", "4.3.0.9", "1.2",
                                   "welcome", 16, 3, 4, 0, "10.0.0.3", "192.168.1.3", 42);
}

void BM_RoomInfoCreateCopy(benchmark::State& state)
{
    CMessageTqNetInRoomInfo m = RoomInfo();
    // Declared outside the loop so that the last copy survives for the check below. Each reset
    // frees the previous copy, which puts one allocation and one deletion into each iteration
    // after the first. The memberwise benchmark has the same shape, so the two times can be
    // compared.
    std::unique_ptr<CMessage> copy;
    for (auto _ : state) {
        copy.reset(m.CreateCopy());
        benchmark::DoNotOptimize(copy.get());
    }
    if (!copy || !SameBytes(m, *copy)) state.SkipWithError("the copy differs from its message");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoomInfoCreateCopy);

void BM_RoomInfoMemberwiseCopy(benchmark::State& state)
{
    CMessageTqNetInRoomInfo m = RoomInfo();
    std::unique_ptr<CMessage> copy;
    for (auto _ : state) {
        // The copy constructor is called on the concrete class here; going through CMessage would
        // slice the object.
        copy.reset(new CMessageTqNetInRoomInfo(m));
        benchmark::DoNotOptimize(copy.get());
    }
    if (!copy || !SameBytes(m, *copy)) state.SkipWithError("the copy differs from its message");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoomInfoMemberwiseCopy);

// Shared between the window thread, which fills it, and the benchmark thread. The vector is not
// locked: each message writes its own slot, and the benchmark reads the slots only after joining
// the window thread. The count is atomic because it is also the loop's stop condition.
struct Receiver {
    std::vector<std::chrono::steady_clock::time_point>* received = nullptr;
    std::atomic<int> count{0};
};

LRESULT ReceiverProc(HWND window, UINT message, WPARAM, LPARAM lParam)
{
    // The user data is null until the window thread stores the receiver, so messages sent while
    // the window is being created fall through and return 0.
    auto* r = reinterpret_cast<Receiver*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (r && message == OssaryWindowMessage()) {
        // The pointer in lParam belongs to this procedure, which must delete it. The id doubles as
        // the index into the received times, so it has to lie between 0 and burst - 1.
        auto* m = reinterpret_cast<CMessageTqAUEndOfDownload*>(lParam);
        (*r->received)[size_t(m->getId())] = std::chrono::steady_clock::now();
        delete m;
        r->count.fetch_add(1);
    }
    return 0;
}

void BM_DeliveryLatencyBurst(benchmark::State& state)
{
    const int burst = int(state.range(0));
    std::vector<double> latencies;
    double burstSeconds = 0;
    double sendSeconds = 0; // the AddMessage loop alone
    for (auto _ : state) {
        const size_t n = static_cast<size_t>(burst);
        std::vector<std::chrono::steady_clock::time_point> sent(n), received(n);
        Receiver receiver;
        receiver.received = &received;
        CSubjectQueued subject;
        std::atomic<bool> attached{false};
        std::thread window([&] {
            // The window is created on the thread that pumps its messages, as Windows messaging
            // requires. The receiver is stored before the observer attaches, so no delivered
            // message finds a null receiver and goes undeleted.
            HWND w = CreateHeadlessWindow(&ReceiverProc);
            SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&receiver));
            CObserverEx observer;
            observer.AttachToSubject(&subject, w);
            attached.store(true);
            MSG msg;
            // Bounds the wait, so a lost message ends in the error below and not in a hang. The
            // wait inside the loop is bounded too, which lets both conditions be tested again
            // while no message comes.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (receiver.count.load() < burst && std::chrono::steady_clock::now() < deadline) {
                WaitMessageTimeout(5);
                while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            }
            // Detaches first and pumps once more, so that messages already posted still reach
            // ReceiverProc and are deleted there before the window goes.
            observer.DetachFromSubject(&subject);
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            DestroyWindow(w);
        });
        while (!attached.load()) std::this_thread::yield();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < burst; ++i) {
            CMessageTqAUEndOfDownload m(i);
            // Stamped before AddMessage, so a message's latency includes the time spent inside
            // that call.
            sent[size_t(i)] = std::chrono::steady_clock::now();
            subject.AddMessage(m);
        }
        sendSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The join makes the window thread's writes to the received times visible here; reading
        // them earlier would be a data race.
        window.join();
        if (receiver.count.load() != burst) {
            state.SkipWithError("not every message arrived");
            break;
        }
        // Takes the latest stamp over all slots, so the burst time does not depend on the order of
        // arrival.
        const auto last = *std::max_element(received.begin(), received.end());
        burstSeconds += std::chrono::duration<double>(last - start).count();
        for (int i = 0; i < burst; ++i)
            latencies.push_back(std::chrono::duration<double, std::milli>(received[size_t(i)] - sent[size_t(i)]).count());
    }
    // Empty when the first burst fell short; the percentile lookups below would then index an
    // empty vector.
    if (latencies.empty()) return;
    std::sort(latencies.begin(), latencies.end());
    double sum = 0;
    for (double l : latencies) sum += l;
    state.counters["mean_ms"] = sum / double(latencies.size());
    state.counters["p50_ms"] = latencies[latencies.size() / 2];
    // Multiplies before dividing to keep integer precision: 10,000 sorted latencies give index
    // 9900, and the median is at index 5000. The index stays below the size for any non-empty
    // list.
    state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100];
    state.counters["max_ms"] = latencies.back();
    state.counters["burst_ms"] = 1000 * burstSeconds / double(state.iterations());
    state.counters["send_ms"] = 1000 * sendSeconds / double(state.iterations());
}
// Real time is needed because much of the work is done on the window thread, which the benchmark
// thread's own CPU time would not show.
BENCHMARK(BM_DeliveryLatencyBurst)->Arg(10000)->Iterations(testsupport::SmokeIterations(5))->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
