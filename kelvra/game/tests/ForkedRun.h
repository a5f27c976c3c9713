// Runs a piece of a test in a forked child, whose result comes back whole
// through a pipe: each run starts from the same process state (the game's
// managers keep state between runs in one process).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <type_traits>

// Long enough for a whole mission under the sanitizers on two busy cores.
constexpr unsigned kForkedRunSeconds = 600;

// Where a stuck child was, on its standard error, before it ends.
inline void ReportStuckChild(int)
{
    static const char line[] = "RunInChild: the child is stuck here:\n";
    (void)!write(2, line, sizeof line - 1);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_print_stack_trace();
#endif
    _exit(2);
}

// The game keeps threads of its own (a music stream's worker, the sound
// library's event thread). A thread that holds a lock at the fork (the
// sanitizer's allocator, the sound library's) leaves the child waiting on it
// for ever, so the fork waits, at most two seconds, until every other thread
// of the process is asleep. A thread asleep in a wait holds no such lock.
inline bool OtherThreadsAsleep()
{
    const std::string self = std::to_string(gettid());
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const std::string id = task.path().filename().string();
        if (id == self) continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue; // the thread has gone
        const size_t close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size()) continue;
        const char state = line[close + 2];
        if (state != 'S' && state != 'T' && state != 't' && state != 'Z' && state != 'X' && state != 'I') return false;
    }
    return true;
}

inline void WaitUntilOtherThreadsSleep()
{
    for (int i = 0; i < 2000; ++i) {
        if (OtherThreadsAsleep() && OtherThreadsAsleep()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// True when the child ran `make` and handed its whole result back.
template <class T, class Make>
bool RunInChild(Make make, T& out)
{
    static_assert(std::is_trivially_copyable_v<T>, "the result crosses a pipe as bytes");
    int fd[2];
    if (pipe(fd) != 0) return false;
    WaitUntilOtherThreadsSleep();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fd[0]);
        // A child stuck on something its parent's threads held at the fork
        // ends here, and the case fails instead of holding the run.
        signal(SIGALRM, &ReportStuckChild);
        alarm(kForkedRunSeconds);
        const T result = make();
        const ssize_t n = write(fd[1], &result, sizeof result);
        _exit(n == ssize_t(sizeof result) ? 0 : 1);
    }
    close(fd[1]);
    ssize_t got = 0;
    while (got < ssize_t(sizeof out)) {
        const ssize_t n = read(fd[0], reinterpret_cast<char*>(&out) + got, sizeof out - size_t(got));
        if (n <= 0) break;
        got += n;
    }
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got == ssize_t(sizeof out) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
