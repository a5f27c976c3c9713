#include "process/ChildProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace process {

namespace {
void SleepMs(int ms)
{
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

// The caller's environment with the added entries over it, built before the
// spawn: the child may not allocate.
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& added)
{
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [n, v] : added) replaced = replaced || n == name;
        if (!replaced) out.push_back(entry);
    }
    for (const auto& [n, v] : added) out.push_back(n + "=" + v);
    return out;
}

int OpenPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

ChildProcess::~ChildProcess() { StopWatch(); }

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& folder, std::string* error)
{
    StartOptions o;
    o.argv = argv;
    o.folder = folder;
    return Start(o, error);
}

bool ChildProcess::Start(const StartOptions& options, std::string* error)
{
    const std::vector<std::string>& argv = options.argv;
    const std::string& folder = options.folder;
    auto fail = [&](const char* what, int err) {
        if (error) *error = std::string(what) + ": " + std::strerror(err);
        return false;
    };
    if (m_running) return fail("start", EBUSY);
    if (argv.empty() || argv[0].empty()) return fail("start", ENOENT);
    const std::string& program = options.program.empty() ? argv[0] : options.program;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::vector<std::string> env = EnvironmentWith(options.environment);
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (options.inheritFd >= 0 && fcntl(options.inheritFd, F_GETFD) < 0) return fail("inherit", errno);
    StopWatch();
    // posix_spawn, not fork: the child shares the caller's memory until its
    // exec, so a start costs the same in a large process with many mappings
    // (a lobby with its windows' canvases) as in a small one; a failed chdir
    // or exec comes back as its error, the child reaped.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (int e = posix_spawn_file_actions_init(&actions); e != 0) return fail("spawn", e);
    if (int e = posix_spawnattr_init(&attributes); e != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return fail("spawn", e);
    }
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM}) sigaddset(&defaults, sig);
    int rc = posix_spawnattr_setsigdefault(&attributes, &defaults);
    if (rc == 0) rc = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    if (rc == 0 && !folder.empty()) rc = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // The handed descriptor keeps its number without its close-on-exec flag:
    // a copy (itself closed at the exec) is put in its place in the child.
    int handed = -1;
    if (rc == 0 && options.inheritFd >= 0) {
        handed = fcntl(options.inheritFd, F_DUPFD_CLOEXEC, 0);
        rc = handed < 0 ? errno : posix_spawn_file_actions_adddup2(&actions, handed, options.inheritFd);
    }
    pid_t pid = -1;
    if (rc == 0) rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(), envp.data());
    if (handed >= 0) close(handed);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) return fail("exec", rc);
    m_pid = pid;
    m_running = true;
    m_exitCode = -1;
    m_signal = 0;
    return true;
}

void ChildProcess::Reaped(int status)
{
    if (WIFSIGNALED(status)) {
        m_signal = WTERMSIG(status);
        m_exitCode = 128 + WTERMSIG(status);
    } else {
        m_exitCode = WEXITSTATUS(status);
    }
    m_running = false; // last: a reader seeing the end sees its code
}

bool ChildProcess::IsRunning()
{
    if (!m_running) return false;
    if (m_watched) return true; // the watch reaps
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
    if (m_watched) {
        for (int waited = 0; waited < graceMs; waited += 10) {
            SleepMs(10);
            if (!m_running) return true;
        }
        kill(m_pid, SIGKILL);
        while (m_running) SleepMs(1);
        return true;
    }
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

bool ChildProcess::WatchExit(OnExit onExit)
{
    // No poll here: a child that has ended already is the watch's to reap
    // and report, or its end would go unreported.
    if (!m_running || m_watched) return false;
    m_wakeFd = eventfd(0, EFD_CLOEXEC);
    if (m_wakeFd < 0) return false;
    m_watched = true;
    m_watch.Start([this, onExit = std::move(onExit)] { Watch(onExit); });
    return true;
}

void ChildProcess::Watch(OnExit onExit)
{
    // The pidfd wakes the watch the moment the child ends; without one
    // (an old kernel) the child is looked at every 5 ms.
    const int pidfd = OpenPidFd(m_pid);
    int status = 0;
    bool ended = false;
    while (!ended) {
        pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {pidfd, POLLIN, 0}};
        const int n = poll(fds, pidfd >= 0 ? 2 : 1, pidfd >= 0 ? -1 : 5);
        if (n < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) break; // stopped by the owner
        pid_t r;
        do r = waitpid(m_pid, &status, WNOHANG);
        while (r < 0 && errno == EINTR);
        if (r == m_pid) ended = true;
        else if (r < 0) {
            status = 0;
            ended = true; // no longer our child
        }
    }
    if (pidfd >= 0) close(pidfd);
    if (!ended) return;
    Reaped(status);
    if (onExit) onExit(m_exitCode, m_signal);
}

void ChildProcess::StopWatch()
{
    if (!m_watched) return;
    const uint64_t one = 1;
    ssize_t w = write(m_wakeFd, &one, sizeof one);
    (void)w;
    m_watch.Join();
    close(m_wakeFd);
    m_wakeFd = -1;
    m_watched = false;
}

} // namespace process
