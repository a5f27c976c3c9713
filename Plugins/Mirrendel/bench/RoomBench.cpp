// The room window under load, by hand (release preset):
//   build/release/Plugins/Mirrendel/MirrendelCore_bench --benchmark_filter='Room|MapSort|JoinRoundTrip'
// BM_RoomTwoThousandSessions: 2,000 sessions announced in a burst into the
// shown lobby, listed (report view, sorted by name) and painted, to be read
// against BM_MapSortAndOneFill (the same rows put in a std::map, one
// std::sort of them and one fill of a canvas the list's size); goal within
// 10 times.
// BM_RoomJoinClick: a click on Join to the session's panel shown, on a
// zero-delay service: the room's request and the service's answers (join
// result, the session's information, the members) travel as the facade's
// bytes over a loopback socket to a service thread that answers at once; to
// be read against BM_JoinRoundTrip, the same request and answers alone over
// the same socket, made and read by the facade's message classes; goal
// within 1.5 times.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Cenrick/ICoAppInfo.h"
#include "Mirrendel/DialogRoomHybridExe.h"
#include "Mirrendel/GroupEntry.h"
#include "Mirrendel/LobbyText.h"
#include "Mirrendel/MirrendelModule.h"
#include "Ossary/Messages.h"
#include "Pictrel/Pictrel.h"
#include "testsupport/TempFolder.h"
#include "win/WindowTree.h"
#include "CorvaneBuildPaths.h"
#include "BenchSupport.h"

namespace {

constexpr int kLobby = 10, kSession = 20;
constexpr int kListWidth = 520, kListHeight = 360;

// The user, erin, is the member the service's join notice names.
bool RoomReady() { return StartRoomComponents(); }

// A shown room in Kelvra's lobby 10, its requests given to `sink`.
std::unique_ptr<BenchRoom> LobbyRoom(BenchParent& parent, CDialogRoom::RequestSink sink)
{
    auto room = std::make_unique<BenchRoom>(&parent.host);
    room->SetRoomTypeKeys("KELVRA");
    room->SetRequestSink(std::move(sink));
    if (!room->Create(IDD_ROOM, &parent.host)) return nullptr;
    MoveWindow(room->GetSafeHwnd(), 0, 0, 800, 600, FALSE);
    ShowWindow(room->GetSafeHwnd(), SW_SHOW);
    room->Connect(1);
    In(*room, new CMessageTqNetInSessionNewBasicGroup("Games", kLobby, 0, 500, 0, 0, 0, "", 0, "", "KELVRA", ""));
    room->JoinGroup(kLobby);
    In(*room, new CMessageTqNetInSessionJoinSession(1, 0, kLobby));
    Pump();
    return room;
}

CMessage* Session(int i)
{
    const std::string name = "Session " + std::to_string((i * 7919) % 2000);
    return new CMessageTqNetInSessionNewSession(name.c_str(), 100 + i, 8, 0, 1 + i % 7, 0, "host", 0, "", "KELVRA",
                                                kLobby, "", "", "10.0.0.5", "");
}

// The room and its list painted now.
void RepaintAll(CDialogRoom& room)
{
    for (HWND h : {room.GetSafeHwnd(), room.List().GetSafeHwnd()}) {
        InvalidateRect(h, nullptr, TRUE);
        UpdateWindow(h);
    }
}

void BM_RoomTwoThousandSessions(benchmark::State& state)
{
    if (!RoomReady()) {
        state.SkipWithError("the lobby's components could not be registered");
        return;
    }
    BenchParent parent;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto room = LobbyRoom(parent, [](const CMessage&) {});
        if (!room) {
            state.SkipWithError("the room could not be made");
            return;
        }
        RepaintAll(*room);
        state.ResumeTiming();
        for (int i = 0; i < 2000; ++i) In(*room, Session(i));
        Pump();
        RepaintAll(*room);
        state.PauseTiming();
        rows = room->List().GetItemCount();
        room->DestroyWindow();
        state.ResumeTiming();
    }
    if (rows != 2000) state.SkipWithError("not every session got a row");
}
BENCHMARK(BM_RoomTwoThousandSessions)->Unit(benchmark::kMillisecond);

void BM_MapSortAndOneFill(benchmark::State& state)
{
    struct Row {
        std::string name, master, address;
        long players = 0, maxPlayers = 0;
    };
    for (auto _ : state) {
        std::map<long, Row> records;
        for (int i = 0; i < 2000; ++i) {
            std::unique_ptr<CMessage> m(Session(i));
            auto* s = static_cast<CMessageTqNetInSessionNewSession*>(m.get());
            records.emplace(s->GetGroupId(), Row{mirrendel::S(s->GetGroup()), mirrendel::S(s->GetMaster()),
                                                 mirrendel::S(s->GetIPAddress()), s->GetNbPlayers(),
                                                 s->GetMaxPlayers()});
        }
        std::vector<const Row*> rows;
        for (const auto& [id, r] : records) rows.push_back(&r);
        std::sort(rows.begin(), rows.end(), [](const Row* a, const Row* b) { return a->name < b->name; });
        Pictrel canvas;
        canvas.Create(kListWidth, kListHeight);
        canvas.ColorFill(0xFFFFFF);
        benchmark::DoNotOptimize(rows.data());
        benchmark::DoNotOptimize(canvas);
        if (rows.size() != 2000) state.SkipWithError("rows lost");
    }
}
BENCHMARK(BM_MapSortAndOneFill)->Unit(benchmark::kMillisecond);

// --- The join click ----------------------------------------------------------

// A message as the facade carries it: its type, then its serialised fields.
void Put(int fd, CMessage& m)
{
    CByteArray bytes;
    m.SerializeToByteArray(bytes);
    const uint32_t n = static_cast<uint32_t>(bytes.GetSize());
    std::vector<uint8_t> frame(8 + n);
    const uint32_t type = static_cast<uint32_t>(m.GetMessageType());
    std::memcpy(frame.data(), &type, 4);
    std::memcpy(frame.data() + 4, &n, 4);
    if (n) std::memcpy(frame.data() + 8, bytes.GetData(), n);
    size_t done = 0;
    while (done < frame.size()) {
        const ssize_t k = write(fd, frame.data() + done, frame.size() - done);
        if (k <= 0) return;
        done += static_cast<size_t>(k);
    }
}

bool ReadFull(int fd, uint8_t* to, size_t n)
{
    size_t got = 0;
    while (got < n) {
        const ssize_t k = read(fd, to + got, n - got);
        if (k <= 0) return false;
        got += static_cast<size_t>(k);
    }
    return true;
}

// The next message from `fd`, read back into a message object of its class.
std::unique_ptr<CMessage> Take(int fd)
{
    uint32_t head[2];
    if (!ReadFull(fd, reinterpret_cast<uint8_t*>(head), sizeof head)) return nullptr;
    CByteArray bytes;
    bytes.SetSize(head[1]);
    if (head[1] && !ReadFull(fd, bytes.GetData(), head[1])) return nullptr;
    const CRuntimeClass* cls = nullptr;
    switch (static_cast<int>(head[0])) {
    case MSGTYP_TqNET_OUT_SESSIONJOINSESSION: cls = RUNTIME_CLASS(CMessageTqNetOutSessionJoinSession); break;
    case MSGTYP_TqNET_IN_SESSIONJOINSESSION: cls = RUNTIME_CLASS(CMessageTqNetInSessionJoinSession); break;
    case MSGTYP_TqNET_IN_SESSIONGROUPINFO: cls = RUNTIME_CLASS(CMessageTqNetInSessionGroupInfo); break;
    case MSGTYP_TqNET_IN_SESSIONJOINNEW: cls = RUNTIME_CLASS(CMessageTqNetInSessionJoinNew); break;
    default: return nullptr;
    }
    std::unique_ptr<CMessage> m(static_cast<CMessage*>(cls->CreateObject()));
    m->SerializeFromByteArray(bytes);
    return m;
}

// The service at zero delay: each join request answered at once with the
// join result, the session's information and its two members.
struct ZeroDelayService {
    ZeroDelayService()
    {
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        thread = std::thread([this] {
            while (auto request = Take(fds[1])) {
                const LONG id = static_cast<CMessageTqNetOutSessionJoinSession*>(request.get())->GetGroupId();
                CMessageTqNetInSessionJoinSession result(1, 0, id);
                CMessageTqNetInSessionGroupInfo info("Night Raid", id, kLobby, 8, 0, 2, 0, "ann", 0, "", "KELVRA", "",
                                                     "", "10.0.0.5", "");
                CMessageTqNetInSessionJoinNew ann("ann", id, 0, "10.0.0.5", "");
                CMessageTqNetInSessionJoinNew erin("erin", id, 0, "10.0.0.6", "");
                for (CMessage* m : std::initializer_list<CMessage*>{&result, &info, &ann, &erin}) Put(fds[1], *m);
            }
        });
    }
    ~ZeroDelayService()
    {
        shutdown(fds[0], SHUT_RDWR);
        thread.join();
        close(fds[0]);
        close(fds[1]);
    }
    ZeroDelayService(const ZeroDelayService&) = delete;
    ZeroDelayService& operator=(const ZeroDelayService&) = delete;
    int fds[2] = {-1, -1};
    std::thread thread;
};

constexpr int kAnswers = 4;

void BM_RoomJoinClick(benchmark::State& state)
{
    if (!RoomReady()) {
        state.SkipWithError("the lobby's components could not be registered");
        return;
    }
    ZeroDelayService service;
    BenchParent parent;
    const int client = service.fds[0];
    int shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The lobby's own join is answered by LobbyRoom; the session's goes to the service.
        bool clicked = false;
        auto room = LobbyRoom(parent, [client, &clicked](const CMessage& m) {
            if (clicked && m.GetMessageType() == MSGTYP_TqNET_OUT_SESSIONJOINSESSION)
                Put(client, const_cast<CMessage&>(m));
        });
        if (!room) {
            state.SkipWithError("the room could not be made");
            return;
        }
        for (int i = 0; i < 50; ++i) In(*room, Session(i));
        In(*room, new CMessageTqNetInSessionNewSession("Night Raid", kSession, 8, 0, 1, 0, "ann", 0, "", "KELVRA",
                                                       kLobby, "", "", "10.0.0.5", ""));
        Pump();
        RepaintAll(*room);
        clicked = true;
        state.ResumeTiming();
        room->JoinGroup(kSession);
        for (int i = 0; i < kAnswers; ++i)
            if (auto answer = Take(client)) In(*room, answer.release());
        Pump();
        RepaintAll(*room);
        state.PauseTiming();
        const mirrendel::CGroupEntry* session = room->Groups().Lookup(kSession);
        shown += session && session->IsJoined() && room->CurrentSessionId() == kSession;
        room->DestroyWindow();
        state.ResumeTiming();
    }
    if (shown != static_cast<int>(state.iterations())) state.SkipWithError("a join did not show the session");
}
BENCHMARK(BM_RoomJoinClick)->Unit(benchmark::kMicrosecond);

void BM_JoinRoundTrip(benchmark::State& state)
{
    ZeroDelayService service;
    const int client = service.fds[0];
    int answered = 0;
    for (auto _ : state) {
        CMessageTqNetOutSessionJoinSession request(kSession, "", "1.0", 0);
        Put(client, request);
        for (int i = 0; i < kAnswers; ++i) answered += Take(client) != nullptr;
    }
    if (answered != kAnswers * static_cast<int>(state.iterations())) state.SkipWithError("answers lost");
}
BENCHMARK(BM_JoinRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace
