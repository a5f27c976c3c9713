#include "process/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "testsupport/TempFolder.h"

namespace {
using process::ChildProcess;

bool WaitEnd(ChildProcess& p, int ms)
{
    for (int i = 0; i < ms / 5; ++i) {
        if (!p.IsRunning()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !p.IsRunning();
}
} // namespace

// Words reach the program one by one: a blank or a shell character inside a
// word stays in it, and the working folder is the one asked for.
TEST(ChildProcess, RunsArgumentVectorInFolder)
{
    const testsupport::TempFolder temp{"childproc"};
    const std::filesystem::path dir = temp.path;
    const auto out = dir / "out.txt";
    ChildProcess p;
    ASSERT_TRUE(p.Start({"/bin/sh", "-c", "pwd > out.txt; printf '%s|' \"$@\" >> out.txt", "sh", "a b", "$(x); y"},
                        dir.string()));
    ASSERT_TRUE(WaitEnd(p, 5000));
    EXPECT_EQ(p.ExitCode(), 0);
    std::ifstream in(out);
    std::string pwd, rest;
    std::getline(in, pwd);
    std::getline(in, rest);
    EXPECT_EQ(std::filesystem::canonical(pwd), std::filesystem::canonical(dir));
    EXPECT_EQ(rest, "a b|$(x); y|");
}

// A program given apart from the argument vector runs with the vector's own
// first word as its name ("child" for a game the lobby starts).
TEST(ChildProcess, ProgramApartFromItsName)
{
    const testsupport::TempFolder temp{"childproc"};
    const std::filesystem::path dir = temp.path;
    process::StartOptions o;
    o.program = "/bin/sh";
    o.argv = {"child", "-c", "printf '%s' \"$0\" > name.txt"};
    o.folder = dir.string();
    ChildProcess p;
    ASSERT_TRUE(p.Start(o));
    ASSERT_TRUE(WaitEnd(p, 5000));
    std::string name;
    std::getline(std::ifstream(dir / "name.txt"), name);
    EXPECT_EQ(name, "child");
}

TEST(ChildProcess, ReportsExitCodeAndSignal)
{
    ChildProcess p;
    ASSERT_TRUE(p.Start({"/bin/sh", "-c", "exit 7"}, ""));
    ASSERT_TRUE(WaitEnd(p, 5000));
    EXPECT_EQ(p.ExitCode(), 7);
    EXPECT_FALSE(p.EndedBySignal());

    ChildProcess k;
    ASSERT_TRUE(k.Start({"/bin/sh", "-c", "kill -9 $$"}, ""));
    ASSERT_TRUE(WaitEnd(k, 5000));
    EXPECT_TRUE(k.EndedBySignal());
    EXPECT_EQ(k.Signal(), SIGKILL);
}

TEST(ChildProcess, StartFailuresAreReportedNotRun)
{
    ChildProcess p;
    std::string why;
    EXPECT_FALSE(p.Start({"/nonexistent/program"}, "", &why));
    EXPECT_NE(why.find("exec"), std::string::npos);
    EXPECT_FALSE(p.Start({"/bin/true"}, "/nonexistent/folder", &why));
    EXPECT_FALSE(p.Start({}, ""));
    EXPECT_FALSE(p.Started());
    EXPECT_FALSE(p.IsRunning());
    EXPECT_FALSE(p.Stop(10));
}

TEST(ChildProcess, StopUsesTermThenKill)
{
    ChildProcess polite;
    ASSERT_TRUE(polite.Start({"/bin/sleep", "30"}, ""));
    EXPECT_TRUE(polite.Stop(2000));
    EXPECT_EQ(polite.Signal(), SIGTERM);

    // One that ignores SIGTERM is killed after the grace period.
    ChildProcess stubborn;
    ASSERT_TRUE(stubborn.Start({"/bin/sh", "-c", "trap '' TERM; exec sleep 30"}, ""));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(stubborn.Stop(300));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    EXPECT_EQ(stubborn.Signal(), SIGKILL);
    EXPECT_GE(ms.count(), 290);
    EXPECT_FALSE(stubborn.IsRunning());
}

// Added entries reach the child's environment only, over an inherited entry
// of the same name; the handed-on descriptor is open in the child under its
// own number and others are not.
TEST(ChildProcess, AddsEnvironmentAndHandsOnOneDescriptor)
{
    const testsupport::TempFolder temp{"childproc"};
    const std::filesystem::path dir = temp.path;
    setenv("CHILDPROC_OLD", "parent", 1);
    int kept[2], closed[2];
    ASSERT_EQ(pipe2(kept, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(closed, O_CLOEXEC), 0);
    process::StartOptions o;
    o.argv = {"/bin/sh", "-c",
              "printf '%s|%s|' \"$CHILDPROC_NEW\" \"$CHILDPROC_OLD\" > env.txt;"
              "echo handed >&" + std::to_string(kept[1]) + ";"
              "(echo leaked >&" + std::to_string(closed[1]) + ") 2>/dev/null && echo open >> env.txt || echo shut >> env.txt"};
    o.folder = dir.string();
    o.environment = {{"CHILDPROC_NEW", "a b=c"}, {"CHILDPROC_OLD", "child"}};
    o.inheritFd = kept[1];
    ChildProcess p;
    ASSERT_TRUE(p.Start(o));
    close(kept[1]);
    close(closed[1]);
    ASSERT_TRUE(WaitEnd(p, 5000));
    EXPECT_EQ(p.ExitCode(), 0);
    char buf[32] = {};
    EXPECT_GT(read(kept[0], buf, sizeof buf - 1), 0);
    EXPECT_EQ(std::string(buf), "handed\n");
    close(kept[0]);
    close(closed[0]);
    std::ifstream in(dir / "env.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "a b=c|child|shut");
    EXPECT_STREQ(getenv("CHILDPROC_OLD"), "parent");
    process::StartOptions bad;
    bad.argv = {"/bin/true"};
    bad.inheritFd = 987;
    EXPECT_FALSE(p.Start(bad));
}

// The watch reports an end within 50 ms and reaps: a quick exit, the code
// 259 (an end like any other, not "still running"), and a signal.
TEST(ChildProcess, ExitWatchReportsAtOnceAndReaps)
{
    // The child says on a pipe just before it ends; the report may come at
    // most 50 ms after that word.
    struct Case {
        const char* end;
        int code, signal;
    };
    const Case cases[] = {
        {"exit 0", 0, 0},
        {"exit 259", 3, 0}, // 259 is 3 as an exit status byte: an end like any other
        {"kill -9 $$", 128 + SIGKILL, SIGKILL},
    };
    for (const Case& c : cases) {
        int word[2];
        ASSERT_EQ(pipe2(word, O_CLOEXEC), 0);
        process::StartOptions o;
        o.argv = {"/bin/sh", "-c", "sleep 0.2; echo x >&" + std::to_string(word[1]) + "; " + c.end};
        o.inheritFd = word[1];
        ChildProcess p;
        ASSERT_TRUE(p.Start(o));
        close(word[1]);
        std::atomic<int> code{-2}, sig{-2};
        std::atomic<long long> at{0};
        ASSERT_TRUE(p.WatchExit([&](int e, int s) {
            at = std::chrono::steady_clock::now().time_since_epoch().count();
            sig = s;
            code = e;
        }));
        EXPECT_FALSE(p.WatchExit(nullptr));
        const pid_t pid = p.Pid();
        char b[4];
        ASSERT_GT(read(word[0], b, sizeof b), 0);
        const auto said = std::chrono::steady_clock::now();
        close(word[0]);
        for (int i = 0; i < 2000 && code == -2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_NE(code, -2);
        const auto late = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(at.load())) - said;
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(late).count(), 50);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(sig, c.signal);
        EXPECT_FALSE(p.IsRunning());
        EXPECT_EQ(p.ExitCode(), c.code);
        // Reaped: the pid is no child any more.
        EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
    }
}

// A child that ends before its watch begins is still reported and reaped.
TEST(ChildProcess, AChildEndedBeforeTheWatchIsReported)
{
    for (int i = 0; i < 20; ++i) {
        ChildProcess p;
        ASSERT_TRUE(p.Start({"/bin/true"}, ""));
        const pid_t pid = p.Pid();
        siginfo_t info{};
        ASSERT_EQ(waitid(P_PID, pid, &info, WEXITED | WNOWAIT), 0); // ended, not reaped
        std::atomic<int> code{-2};
        ASSERT_TRUE(p.WatchExit([&](int e, int) { code = e; }));
        for (int t = 0; t < 2000 && code == -2; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(code, 0);
        EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
    }
}

// A stop while watched goes through the watch; a watch of a child that runs
// on is ended quietly with its owner.
TEST(ChildProcess, WatchedChildStopsAndOwnerEndsTheWatch)
{
    ChildProcess p;
    ASSERT_TRUE(p.Start({"/bin/sleep", "30"}, ""));
    std::atomic<int> calls{0};
    ASSERT_TRUE(p.WatchExit([&](int, int) { ++calls; }));
    EXPECT_TRUE(p.IsRunning());
    EXPECT_TRUE(p.Stop(2000));
    EXPECT_EQ(p.Signal(), SIGTERM);
    EXPECT_EQ(calls, 1);
    pid_t left = -1;
    {
        ChildProcess q;
        ASSERT_TRUE(q.Start({"/bin/sleep", "30"}, ""));
        ASSERT_TRUE(q.WatchExit([&](int, int) { ++calls; }));
        left = q.Pid();
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(kill(left, SIGKILL), 0);
    EXPECT_EQ(waitpid(left, nullptr, 0), left);
}
