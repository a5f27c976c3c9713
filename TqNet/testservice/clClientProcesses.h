// Client processes of the loopback test service: the service (with its chat
// server) on a thread of its own, pumped every millisecond, and client
// programs, each with its own home (CORVANE_HOME) and runtime folder
// (XDG_RUNTIME_DIR) and no display, their output in out.txt and err.txt of
// their folder. For the tests of client programs.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testservice/clTestService.h"

extern char** environ;

namespace testservice {

class PumpedService {
public:
    PumpedService()
    {
        started = service.Start();
        thread_ = std::thread([this] {
            while (!quit_.load()) {
                {
                    std::lock_guard lk(lock);
                    service.Pump();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~PumpedService() { Stop(); }
    void Stop()
    {
        quit_.store(true);
        if (thread_.joinable()) thread_.join();
    }
    // Waits up to 30 s for the player's login.
    bool AwaitLogin(const char* alias)
    {
        for (int i = 0; i < 3000; ++i) {
            {
                std::lock_guard lk(lock);
                if (service.IsLoggedIn(alias)) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool started = false;
    std::mutex lock;
    clTestService service; // its ports may be read without the lock: set before the thread ran

private:
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

// program ARGUMENTS... in folder (home, run, out.txt, err.txt); -1 when it
// did not start.
inline pid_t StartClient(const std::string& program, const std::string& folder,
                         const std::vector<std::string>& arguments)
{
    namespace fs = std::filesystem;
    fs::create_directories(folder + "/home");
    fs::create_directories(folder + "/run");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("CORVANE_HOME=", 0) != 0 && v.rfind("XDG_RUNTIME_DIR=", 0) != 0 && v.rfind("DISPLAY=", 0) != 0 &&
            v.rfind("WAYLAND_DISPLAY=", 0) != 0)
            env.push_back(v);
    }
    env.push_back("CORVANE_HOME=" + folder + "/home");
    env.push_back("XDG_RUNTIME_DIR=" + folder + "/run");
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (folder + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (folder + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// program MODE ARGUMENTS..., for programs that take a mode first.
inline pid_t StartClient(const std::string& program, const char* mode, const std::string& folder,
                         std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), mode);
    return StartClient(program, folder, arguments);
}

// A client that ended: its exit code (-1 when it did not exit by itself)
// and what it wrote.
struct Ended {
    int code = -1;
    std::string out, err;
};
inline Ended AwaitClient(pid_t pid, const std::string& folder);

// The exit code, -1 when it did not exit by itself.
inline int AwaitExit(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The exit code within `seconds`; past them the program is killed (-1).
inline int AwaitExit(pid_t pid, int seconds)
{
    if (pid <= 0) return -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;) {
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (got < 0) return -1;
        if (std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

inline Ended ReadEnded(int code, const std::string& folder)
{
    Ended e;
    e.code = code;
    for (auto [file, into] : {std::pair<const char*, std::string*>{"/out.txt", &e.out}, {"/err.txt", &e.err}}) {
        std::ifstream in(folder + file, std::ios::binary);
        into->assign(std::istreambuf_iterator<char>(in), {});
    }
    return e;
}

inline Ended AwaitClient(pid_t pid, const std::string& folder) { return ReadEnded(AwaitExit(pid), folder); }

// As AwaitClient, killing the program when it did not end within `seconds`.
inline Ended AwaitClient(pid_t pid, const std::string& folder, int seconds)
{
    return ReadEnded(AwaitExit(pid, seconds), folder);
}

} // namespace testservice
