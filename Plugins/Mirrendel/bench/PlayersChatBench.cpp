// The player list and the chat panel under load, by hand (release preset):
//   build/release/Plugins/Mirrendel/MirrendelCore_bench --benchmark_filter='Players|Chat|Sorted'
// BM_PlayersThousandJoin: a thousand members join the shown lobby (rows
// appended, one sort by name, one paint), to be read against
// BM_SortedVectorAndOneFill (the same rows kept in a sorted std::vector and
// one fill of a canvas the list's size); goal within 10 times.
// BM_ChatLinesAtTheLimit: lines into a view kept at its 64 KB limit (the
// first 650 fill it, the rest trim it), the time per line (items per
// second); goal under 0.5 ms a line over 5,000 lines. The argument is the
// number of lines.
#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Chattock/ICoIrc.h"
#include "Mirrendel/DialogChat.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/DialogPlayerList.h"
#include "Mirrendel/MirrendelModule.h"
#include "Ossary/Messages.h"
#include "Pictrel/Pictrel.h"
#include "testsupport/TempFolder.h"
#include "win/WindowTree.h"
#include "CorvaneBuildPaths.h"
#include "BenchSupport.h"

namespace {


// One home and one games catalogue for the whole program (BenchSupport.h):
// the catalogue is read once, so every benchmark's room must find the
// benchmark's game in it, whichever benchmark ran first.
bool Ready() { return StartRoomComponents(); }

std::vector<std::string> Names(int n)
{
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back("member" + std::to_string((i * 7919) % n));
    return names;
}

void BM_PlayersThousandJoin(benchmark::State& state)
{
    if (!Ready()) {
        state.SkipWithError("the lobby's components could not be registered");
        return;
    }
    const std::vector<std::string> names = Names(1000);
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CDialogPlayerList list;
        list.SetRequestSink([](const CMessage&) {});
        list.Create(IDD_LOBBY_PLAYERS, nullptr);
        MoveWindow(list.GetSafeHwnd(), 0, 0, 220, 400, FALSE);
        ShowWindow(list.GetSafeHwnd(), SW_SHOW);
        list.SetConnectionFlags(2);
        list.OnObserverUpdate(MSGTYP_TqNET_IN_JOINLOBBYRESULT, new CMessageTqNetInJoinLobbyResult(38, 0, "", 5, 3));
        state.ResumeTiming();
        for (const std::string& n : names)
            list.OnObserverUpdate(MSGTYP_TqNET_IN_MEMBERJOINED,
                                  new CMessageTqNetInMemberJoined(n.c_str(), 0, 5, 3, "10.0.0.7", "", 0));
        list.SortByColumn(1);
        UpdateWindow(list.GetSafeHwnd());
        rows = list.List().GetItemCount();
        state.PauseTiming();
        list.DestroyWindow();
        state.ResumeTiming();
    }
    if (rows != 1000) state.SkipWithError("not every member got a row");
}
BENCHMARK(BM_PlayersThousandJoin)->Unit(benchmark::kMillisecond);

void BM_SortedVectorAndOneFill(benchmark::State& state)
{
    struct Row {
        std::string name;
        int ping = 32767;
        long group = 0;
    };
    const std::vector<std::string> names = Names(1000);
    for (auto _ : state) {
        std::vector<Row> rows;
        for (const std::string& n : names) {
            auto at = std::lower_bound(rows.begin(), rows.end(), n, [](const Row& r, const std::string& k) { return r.name < k; });
            rows.insert(at, Row{n});
        }
        Pictrel canvas;
        canvas.Create(220, 400);
        canvas.ColorFill(0xFFFFFF);
        benchmark::DoNotOptimize(rows.data());
        benchmark::DoNotOptimize(canvas);
        if (rows.size() != names.size() || !std::is_sorted(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
                return a.name < b.name;
            }) || !canvas.GetPixels() || canvas.GetPixels()[0] != canvas.GetPixels()[220 * 400 - 1]) {
            state.SkipWithError("the rows are not every name in order, or the fill missed");
            break;
        }
    }
}
BENCHMARK(BM_SortedVectorAndOneFill)->Unit(benchmark::kMillisecond);

void BM_ChatLinesAtTheLimit(benchmark::State& state)
{
    if (!Ready()) {
        state.SkipWithError("the lobby's components could not be registered");
        return;
    }
    CDialogChat chat;
    chat.SetComponentFactory([] { return static_cast<ICoIrc*>(nullptr); });
    chat.Create(IDD_LOBBY_CHAT, nullptr);
    MoveWindow(chat.GetSafeHwnd(), 0, 0, 420, 300, FALSE);
    ShowWindow(chat.GetSafeHwnd(), SW_SHOW);
    chat.OnObserverUpdate(MSGTYP_TqNET_IN_JOINLOBBYRESULT, new CMessageTqNetInJoinLobbyResult(38, 0, "", 5, 3));
    const std::string text(90, 'x');
    int64_t lines = 0;
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            auto* m = new IrcChatMessage;
            m->group = 5;
            m->senderNick = "bram";
            m->text = std::to_string(i) + text;
            SendMessageA(chat.GetSafeHwnd(), WM_APP_CHAT_LINE, reinterpret_cast<WPARAM>(m), 0);
        }
        lines += count;
    }
    state.SetItemsProcessed(lines);
    const size_t shown = chat.ViewText(false).size();
    if (static_cast<LONG>(shown) >= CDialogChat::kViewLimit) state.SkipWithError("the view grew past its limit");
    else if (shown < text.size()) state.SkipWithError("no line reached the view");
    chat.DestroyWindow();
}
// Both past the view's limit; the smoke run's second a shorter way past it.
BENCHMARK(BM_ChatLinesAtTheLimit)->Arg(1000)->Arg(testsupport::SmokeOr(5000, 1500))->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
