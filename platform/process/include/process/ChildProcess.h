// A child process started from an argument vector in a working folder, never
// through a shell: each word reaches the program as it stands. Its end is
// found by polling (waitpid without waiting); a stop asks with SIGTERM and
// uses SIGKILL once the grace period has passed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace process {

class ChildProcess {
public:
    ChildProcess() = default;
    // Leaves a running child running (the launcher may hand its server on).
    ~ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // argv[0] is the host path of the program; folder the host working folder
    // (empty: the caller's). False, with a reason in error, when the program
    // cannot be run (missing, not executable, folder missing); the program's
    // own failure to start is reported here, not as an early end.
    bool Start(const std::vector<std::string>& argv, const std::string& folder, std::string* error = nullptr);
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
    pid_t m_pid = -1;
    bool m_running = false;
    int m_exitCode = -1;
    int m_signal = 0;
};

} // namespace process
