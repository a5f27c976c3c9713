// A child process started from an argument vector in a working folder, never
// through a shell: each word reaches the program as it stands. Added
// environment entries go into the child's environment only, and one
// descriptor of the caller's may be handed on under its own number. Its end
// is found by polling (waitpid without waiting) or by an exit watch: a
// thread waiting on the child's pidfd, which reaps it and reports at once.
// A stop asks with SIGTERM and uses SIGKILL once the grace period has passed.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sync/OwnThread.h"

namespace process {

struct StartOptions {
    // argv[0] is the host path of the program unless program is given.
    std::vector<std::string> argv;
    // The host path of the program when argv[0] names something else (a
    // game that is told it was started by the lobby with "child").
    std::string program;
    // The host working folder; empty: the caller's.
    std::string folder;
    // Set in the child's environment (over an inherited entry of the name).
    std::vector<std::pair<std::string, std::string>> environment;
    // A descriptor the child keeps open under the same number; -1 none.
    int inheritFd = -1;
};

class ChildProcess {
public:
    // exitCode is the exit status, or 128 + the signal; signal 0 for an exit.
    using OnExit = std::function<void(int exitCode, int signal)>;

    ChildProcess() = default;
    // Leaves a running child running (the launcher may hand its server on);
    // an exit watch is stopped without reporting.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False, with a reason in error, when the program cannot be run
    // (missing, not executable, folder missing); the program's own failure
    // to start is reported here, not as an early end.
    bool Start(const StartOptions& options, std::string* error = nullptr);
    bool Start(const std::vector<std::string>& argv, const std::string& folder, std::string* error = nullptr);
    // Watches the running child from a thread of its own: at its end (seen
    // within a few milliseconds) the child is reaped and onExit runs on that
    // thread, also for a child that has ended before the call. False when the
    // child was reaped already (by IsRunning or Stop) or a watch is on. From
    // then on IsRunning only reads what the watch found.
    bool WatchExit(OnExit onExit);
    // True while the child runs; the first poll after its end reaps it.
    bool IsRunning();
    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // After the end: the exit status, or 128 + the signal that ended it.
    int ExitCode() const { return m_exitCode; }
    bool EndedBySignal() const { return m_signal != 0; }
    int Signal() const { return m_signal; }
    // SIGTERM, polls every 10 ms for graceMs, then SIGKILL and reaps. True when
    // a running child was stopped.
    bool Stop(int graceMs);

private:
    void Reaped(int status);
    void StopWatch();
    void Watch(OnExit onExit);
    pid_t m_pid = -1;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_exitCode{-1};
    std::atomic<int> m_signal{0};
    bool m_watched = false;
    int m_wakeFd = -1; // eventfd that ends a watch early
    OwnThread m_watch;
};

} // namespace process
