// Eight fire teams of four (four a side) ordered across the sample map's
// yard, meeting and fighting, for 10 game minutes at a fixed step of 0.1 s:
// the whole AI tick (companies, platoons, fire teams and their behaviours,
// soldiers) with the puppets of the traces as humans. Reported as the
// multiple of real time (game seconds per wall second) and the time of one
// tick. The run counts as done only when every team took part in the fight.
#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

#include <chrono>
#include <string>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "../tests/AITeamSkirmish.h"

namespace {

constexpr float kStep = 0.1f;
constexpr int32_t kTicks = 6000; // 10 minutes

void TeamFight(benchmark::State& state)
{
    double gameSeconds = 0.0, wallSeconds = 0.0;
    int32_t everEngaged = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* fight = new aiskirmish::Skirmish(CORVANE_SAMPLE_DATA_DIR, 4, 5603);
        if (!fight->ok) {
            delete fight;
            state.SkipWithError("sample map not loaded");
            return;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        std::vector<bool> engaged(8, false);
        for (int32_t tick = 0; tick < kTicks; ++tick) {
            fight->Tick(kStep);
            {
                size_t i = 0;
                for (const auto& side : fight->teamsOf)
                    for (AIFireTeamController* t : side) {
                        if (t->CurrentIs(TeamEngagementBehavior::kTypeIndex)) engaged[i] = true;
                        ++i;
                    }
            }
            fight->router.seen.clear();
            fight->links.sent.clear();
        }
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        gameSeconds += double(kTicks) * kStep;
        state.PauseTiming();
        everEngaged = 0;
        for (bool e : engaged) everEngaged += e ? 1 : 0;
        delete fight;
        state.ResumeTiming();
    }
    if (everEngaged != 8) {
        static std::string why;
        why = "only " + std::to_string(everEngaged) + " of 8 teams fought";
        state.SkipWithError(why.c_str());
        return;
    }
    state.counters["x_real_time"] = gameSeconds / wallSeconds;
    state.counters["us_per_tick"] = wallSeconds * 1e6 / (gameSeconds / kStep);
    state.counters["teams_fought"] = everEngaged;
}

} // namespace

BENCHMARK(TeamFight)->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeIterations(3));
