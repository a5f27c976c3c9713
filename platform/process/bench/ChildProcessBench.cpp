// The child process's costs the lobby's game starters rest on:
//  - ExitToReport: from a started child's last word (on a pipe, just before
//    it ends) to the exit watch's report, the child reaped. Goal: under 50 ms
//    (the lobby comes back on that report).
//  - SpawnAndReap: start a trivial program from an argument vector and reap
//    it, against PosixSpawnAndReap, the C library's own start of the same
//    program with the same reap (the peer's fastest ordinary call).
#include "process/ChildProcess.h"

#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

void ExitToReport(benchmark::State& state)
{
    for (auto _ : state) {
        int word[2];
        if (pipe2(word, O_CLOEXEC) != 0) state.SkipWithError("pipe");
        process::StartOptions o;
        o.argv = {"/bin/sh", "-c", "echo x >&" + std::to_string(word[1])};
        o.inheritFd = word[1];
        process::ChildProcess p;
        if (!p.Start(o)) state.SkipWithError("start");
        close(word[1]);
        std::atomic<long long> reported{0};
        p.WatchExit([&](int, int) { reported = Clock::now().time_since_epoch().count(); });
        char b[4];
        if (read(word[0], b, sizeof b) <= 0) state.SkipWithError("word");
        const auto said = Clock::now();
        close(word[0]);
        while (!reported) std::this_thread::yield();
        const auto late = Clock::time_point(Clock::duration(reported.load())) - said;
        state.SetIterationTime(std::chrono::duration<double>(late).count());
        if (p.IsRunning() || p.ExitCode() != 0) state.SkipWithError("not reaped");
    }
}
BENCHMARK(ExitToReport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeIterations(50));

void SpawnAndReap(benchmark::State& state)
{
    for (auto _ : state) {
        process::ChildProcess p;
        if (!p.Start({"/bin/true"}, "")) state.SkipWithError("start");
        while (p.IsRunning()) std::this_thread::yield();
        if (p.ExitCode() != 0) state.SkipWithError("exit code");
    }
}
BENCHMARK(SpawnAndReap)->Unit(benchmark::kMicrosecond);

void PosixSpawnAndReap(benchmark::State& state)
{
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) state.SkipWithError("spawn");
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) std::this_thread::yield();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("exit code");
    }
}
BENCHMARK(PosixSpawnAndReap)->Unit(benchmark::kMicrosecond);

} // namespace
