#include "process/ChildProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace process {

namespace {
void SleepMs(int ms)
{
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}
} // namespace

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& folder, std::string* error)
{
    auto fail = [&](const char* what, int err) {
        if (error) *error = std::string(what) + ": " + std::strerror(err);
        return false;
    };
    if (m_running) return fail("start", EBUSY);
    if (argv.empty() || argv[0].empty()) return fail("start", ENOENT);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The child reports a failed chdir or exec through this pipe; a
    // successful exec closes it unwritten.
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) return fail("pipe", errno);
    const pid_t pid = fork();
    if (pid < 0) {
        const int err = errno;
        close(pipefd[0]);
        close(pipefd[1]);
        return fail("fork", err);
    }
    if (pid == 0) {
        close(pipefd[0]);
        signal(SIGPIPE, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        int err = 0;
        if (!folder.empty() && chdir(folder.c_str()) != 0) err = errno;
        if (!err) {
            execv(args[0], args.data());
            err = errno;
        }
        ssize_t w = write(pipefd[1], &err, sizeof err);
        (void)w;
        _exit(127);
    }
    close(pipefd[1]);
    int childErr = 0;
    ssize_t n;
    do n = read(pipefd[0], &childErr, sizeof childErr);
    while (n < 0 && errno == EINTR);
    close(pipefd[0]);
    if (n == static_cast<ssize_t>(sizeof childErr)) {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        return fail("exec", childErr);
    }
    m_pid = pid;
    m_running = true;
    m_exitCode = -1;
    m_signal = 0;
    return true;
}

void ChildProcess::Reaped(int status)
{
    m_running = false;
    if (WIFSIGNALED(status)) {
        m_signal = WTERMSIG(status);
        m_exitCode = 128 + m_signal;
    } else {
        m_exitCode = WEXITSTATUS(status);
    }
}

bool ChildProcess::IsRunning()
{
    if (!m_running) return false;
    int status = 0;
    pid_t r;
    do r = waitpid(m_pid, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0) return true;
    if (r == m_pid) Reaped(status);
    else m_running = false; // not our child any more (ECHILD)
    return false;
}

bool ChildProcess::Stop(int graceMs)
{
    if (!IsRunning()) return false;
    kill(m_pid, SIGTERM);
    for (int waited = 0; waited < graceMs; waited += 10) {
        SleepMs(10);
        if (!IsRunning()) return true;
    }
    kill(m_pid, SIGKILL);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
    Reaped(status);
    return true;
}

} // namespace process
