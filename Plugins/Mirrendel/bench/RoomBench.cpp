// The room window under load, by hand (release preset):
//   build/release/Plugins/Mirrendel/MirrendelCore_bench --benchmark_filter='Room|MapSort|JoinRoundTrip'
// BM_RoomTwoThousandSessions: 2,000 sessions announced in a burst into the
// shown lobby, listed (report view, sorted by name) and painted, to be read
// against BM_MapSortAndOneFill (the same rows put in a std::map, one
// std::sort of them and one fill of a canvas the list's size); goal within
// 10 times.
// BM_RoomJoinClick: a click on Join to the session's panel shown and
// painted, on a zero-delay test service (pumped the moment input comes)
// through the facade: the room's request goes out by NetSendMessage and the
// service's answers (the join result, the user's join notice, the session's
// record counting him) come back through the facade's listener and subject
// to the room's window. To be read against BM_JoinRoundTrip, the facade's
// join round trip alone: the same request by NetSendMessage and the same
// three answers received by a window of this thread; goal within 1.5 times.
// BM_RoomJoinAnswersAlone: the room's own share of the click, the same
// answers handed to it at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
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
#include "Ossary/CObserverEx.h"
#include "Ossary/Messages.h"
#include "Ossary/OssaryModule.h"
#include "Pictrel/Pictrel.h"
#include "client/CTqNet.h"
#include "core/PathMapper.h"
#include "testservice/clTestService.h"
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

// The session's record with its number of players.
bool RecordWith(const CMessage& m, int32_t session, LONG players)
{
    auto* r = dynamic_cast<const CMessageTqNetInSessionNewSession*>(&m);
    return r && r->GetGroupId() == session && r->GetNbPlayers() == players;
}

// The answers of a join of the standing session: the result, the user's
// join notice and the record counting him.
bool JoinAnswer(const CMessage& m, int32_t session)
{
    if (auto* r = dynamic_cast<const CMessageTqNetInSessionJoinSession*>(&m)) return r->GetGroupId() == session;
    if (auto* j = dynamic_cast<const CMessageTqNetInSessionJoinNew*>(&m)) return j->GetGroupId() == session;
    return RecordWith(m, session, 2);
}
constexpr int kJoinAnswers = 3;

void BM_RoomJoinClick(benchmark::State& state)
{
    FacadeOnService& facade = FacadeOnService::Get();
    if (!RoomReady() || !facade.Ready()) {
        state.SkipWithError("the lobby's components or the facade's login failed");
        return;
    }
    const int32_t session = facade.Session();
    BenchParent parent;
    int shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The room in the service's top-level group, its sessions listed.
        auto room = std::make_unique<BenchRoom>(&parent.host);
        room->SetRoomTypeKeys("KELVRA");
        if (!room->Create(IDD_ROOM, &parent.host)) {
            state.SkipWithError("the room could not be made");
            return;
        }
        MoveWindow(room->GetSafeHwnd(), 0, 0, 800, 600, FALSE);
        ShowWindow(room->GetSafeHwnd(), SW_SHOW);
        room->Connect(1);
        In(*room, new CMessageTqNetInSessionNewBasicGroup("Loopback games", clTestService::TopLevelGroup(), 0, 0, 0, 0, 0, "", 0, "",
                                                          "KELVRA", ""));
        room->JoinGroup(clTestService::TopLevelGroup());
        if (!PumpUntil([&] { return room->Groups().Lookup(session) != nullptr; })) {
            state.SkipWithError("the top-level group's sessions did not come");
            return;
        }
        for (int i = 0; i < 50; ++i) In(*room, Session(i));
        Pump();
        RepaintAll(*room);
        state.ResumeTiming();
        room->JoinGroup(session);
        PumpUntil([&] {
            const mirrendel::CGroupEntry* r = room->Groups().Lookup(session);
            return r && r->IsJoined() && r->GetPlayers() == 2 && room->CurrentSessionId() == session;
        });
        RepaintAll(*room);
        state.PauseTiming();
        shown += room->CurrentSessionId() == session;
        {
            // The room's end leaves the session: its count back to one.
            FacadeWindow left([session](const CMessage& m) { return RecordWith(m, session, 1); });
            room->DestroyWindow();
            PumpUntil([&] { return left.count > 0; });
        }
        room.reset();
        state.ResumeTiming();
    }
    if (shown != static_cast<int>(state.iterations())) state.SkipWithError("a join did not show the session");
}
BENCHMARK(BM_RoomJoinClick)->Unit(benchmark::kMicrosecond);

// The room's own share of the click: the same three answers handed to the
// room at once (no facade, no service), to the panel shown and painted.
void BM_RoomJoinAnswersAlone(benchmark::State& state)
{
    if (!RoomReady()) {
        state.SkipWithError("the lobby's components could not be registered");
        return;
    }
    BenchParent parent;
    int shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto room = LobbyRoom(parent, [](const CMessage&) {});
        if (!room) {
            state.SkipWithError("the room could not be made");
            return;
        }
        for (int i = 0; i < 50; ++i) In(*room, Session(i));
        In(*room, new CMessageTqNetInSessionNewSession("Night Raid", kSession, 8, 0, 1, 0, "ann", 0, "", "KELVRA",
                                                       kLobby, "", "", "10.0.0.5", ""));
        Pump();
        RepaintAll(*room);
        state.ResumeTiming();
        room->JoinGroup(kSession);
        In(*room, new CMessageTqNetInSessionJoinSession(1, 0, kSession));
        In(*room, new CMessageTqNetInSessionJoinNew("erin", kSession, 0, "10.0.0.6", ""));
        In(*room, new CMessageTqNetInSessionNewSession("Night Raid", kSession, 8, 0, 2, 0, "ann", 0, "", "KELVRA",
                                                       kLobby, "", "", "10.0.0.5", ""));
        Pump();
        RepaintAll(*room);
        state.PauseTiming();
        const mirrendel::CGroupEntry* r = room->Groups().Lookup(kSession);
        shown += r && r->IsJoined() && room->CurrentSessionId() == kSession;
        room->DestroyWindow();
        state.ResumeTiming();
    }
    if (shown != static_cast<int>(state.iterations())) state.SkipWithError("a join did not show the session");
}
BENCHMARK(BM_RoomJoinAnswersAlone)->Unit(benchmark::kMicrosecond);

void BM_JoinRoundTrip(benchmark::State& state)
{
    FacadeOnService& facade = FacadeOnService::Get();
    if (!RoomReady() || !facade.Ready()) {
        state.SkipWithError("the lobby's components or the facade's login failed");
        return;
    }
    const int32_t session = facade.Session();
    CTqNet* net = TqNetInstance();
    // The top-level group joined, as the room has it before its click.
    {
        FacadeWindow listed([session](const CMessage& m) { return RecordWith(m, session, 1); });
        net->NetSendMessage(CMessageTqNetOutSessionJoinSession(clTestService::TopLevelGroup(), "", "", 0));
        PumpUntil([&] { return listed.count > 0; });
    }
    int answered = 0;
    FacadeWindow window(nullptr);
    const auto answer = [session](const CMessage& m) { return JoinAnswer(m, session); };
    const auto left = [session](const CMessage& m) { return RecordWith(m, session, 1); };
    for (auto _ : state) {
        window.Expect(answer);
        net->NetSendMessage(CMessageTqNetOutSessionJoinSession(session, "", "", 0));
        PumpUntil([&] { return window.count == kJoinAnswers; });
        state.PauseTiming();
        answered += window.count;
        window.Expect(left);
        net->NetSendMessage(CMessageTqNetOutSessionLeaveSession(session));
        PumpUntil([&] { return window.count > 0; });
        state.ResumeTiming();
    }
    net->NetSendMessage(CMessageTqNetOutSessionLeaveSession(clTestService::TopLevelGroup()));
    if (answered != kJoinAnswers * static_cast<int>(state.iterations())) state.SkipWithError("answers lost");
}
BENCHMARK(BM_JoinRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace
