#include "process/ChildProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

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

std::filesystem::path TempDir()
{
    char tmpl[] = "/tmp/childproc-XXXXXX";
    return mkdtemp(tmpl);
}
} // namespace

// Words reach the program one by one: a blank or a shell character inside a
// word stays in it, and the working folder is the one asked for.
TEST(ChildProcess, RunsArgumentVectorInFolder)
{
    const auto dir = TempDir();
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
    std::filesystem::remove_all(dir);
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
