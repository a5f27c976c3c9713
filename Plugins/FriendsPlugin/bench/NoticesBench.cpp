// The notices' removal, run by hand from the release build:
//   BM_RemoveNotices       10,000 notices from 200 senders (50 each, in turn);
//                          20 of them are removed as friends, their 1,000
//                          notices withdrawn one sender at a time (the
//                          window's way), against
//   BM_ListRemoveIf        the same 20 removals with std::list::remove_if on
//                          a bare list of the same notices, and
//   BM_ListRemoveIfOnce    the same 1,000 taken in one remove_if pass.
// Each checks that 9,000 notices are left.
#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "FriendsPlugin/PendingEvents.h"
#include "FriendsPlugin/Presence.h"

namespace noticesbench {

constexpr int kSenders = 200, kEach = 50, kRemoved = 20;

constexpr size_t kLeft = static_cast<size_t>((kSenders - kRemoved) * kEach);

// Outside the clock: whether the removal left the rest.
bool LeftTheRest(benchmark::State& state, size_t left)
{
    state.PauseTiming();
    if (left != kLeft) {
        state.SkipWithError("the notices were not removed");
        return false;
    }
    state.ResumeTiming();
    return true;
}

std::vector<CString> Senders()
{
    std::vector<CString> names;
    for (int i = 0; i < kSenders; ++i) names.emplace_back(("friend" + std::to_string(i)).c_str());
    return names;
}

void BM_RemoveNotices(benchmark::State& state)
{
    const std::vector<CString> names = Senders();
    for (auto _ : state) {
        state.PauseTiming();
        cordeline::PendingEvents notices;
        for (int n = 0; n < kEach; ++n)
            for (const CString& name : names) notices.Add(cordeline::kEventPage, name);
        state.ResumeTiming();
        for (int i = 0; i < kRemoved; ++i) notices.RemoveOf(names[static_cast<size_t>(i) * 10]);
        if (!LeftTheRest(state, notices.Count())) break;
    }
}
BENCHMARK(BM_RemoveNotices)->Unit(benchmark::kMicrosecond)->Iterations(testsupport::SmokeIterations(50));

std::list<cordeline::PendingEvent> BareList(const std::vector<CString>& names)
{
    std::list<cordeline::PendingEvent> list;
    for (int n = 0; n < kEach; ++n)
        for (const CString& name : names) list.push_back({cordeline::kEventPage, name});
    return list;
}

void BM_ListRemoveIf(benchmark::State& state)
{
    const std::vector<CString> names = Senders();
    for (auto _ : state) {
        state.PauseTiming();
        std::list<cordeline::PendingEvent> list = BareList(names);
        state.ResumeTiming();
        for (int i = 0; i < kRemoved; ++i) {
            const CString& name = names[static_cast<size_t>(i) * 10];
            list.remove_if([&](const cordeline::PendingEvent& e) {
                return e.name == name && e.kind != cordeline::kEventSystemPage;
            });
        }
        if (!LeftTheRest(state, list.size())) break;
    }
}
BENCHMARK(BM_ListRemoveIf)->Unit(benchmark::kMicrosecond)->Iterations(testsupport::SmokeIterations(50));

void BM_ListRemoveIfOnce(benchmark::State& state)
{
    const std::vector<CString> names = Senders();
    for (auto _ : state) {
        state.PauseTiming();
        std::list<cordeline::PendingEvent> list = BareList(names);
        state.ResumeTiming();
        // Every tenth sender of the first 200: the index is known from the name.
        list.remove_if([&](const cordeline::PendingEvent& e) {
            const int i = std::atoi(e.name.GetString() + 6);
            return i % 10 == 0 && i < kRemoved * 10;
        });
        if (!LeftTheRest(state, list.size())) break;
    }
}
BENCHMARK(BM_ListRemoveIfOnce)->Unit(benchmark::kMicrosecond)->Iterations(testsupport::SmokeIterations(50));

} // namespace noticesbench
