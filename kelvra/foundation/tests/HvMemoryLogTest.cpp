#include "foundation/HvMemoryLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/TempFolder.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

// Runs in a fresh process: the memory log is one file per process, opened on
// its first use, and another test may already have opened it here.
[[noreturn]] void MemoryLogScenario(const fs::path& dir)
{
    fs::current_path(dir);
    if (HvMemoryLog::IsOn()) Fail("on by default");
    HvMemoryLog::WriteLine("HvMemoryPool::ExtendPool HvLong to 2");
    if (fs::exists(dir / "memory.log")) Fail("memory.log created while the log is off");

    HvMemoryLog::SetOn(true);
    HvMemoryLog::WriteLine("Main: Memory at start");
    HvMemoryLog::Get() << "HvMemoryPool::ExtendPool HvLong to 2 = " << HvMemoryLog::UsedVirtualMemory() << std::endl;

    std::ifstream in(dir / "memory.log");
    std::string first, second;
    if (!std::getline(in, first) || !std::getline(in, second)) Fail("lines missing");
    const std::string prefix = "Main: Memory at start = ";
    if (first.rfind(prefix, 0) != 0) Fail("first line: " + first);
    const std::string number = first.substr(prefix.size());
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) Fail("number: " + number);
    if (std::stoull(number) == 0) Fail("no memory in use");
    if (second.rfind("HvMemoryPool::ExtendPool HvLong to 2 = ", 0) != 0) Fail("second line: " + second);
    std::exit(0);
}

} // namespace

TEST(HvMemoryLogDeathTest, WrittenOnlyWhenSwitchedOnAndStartsWithTheFirstLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // re-executes the binary: a fresh memory log
    const testsupport::TempFolder dir{"hvmemlog"}; // the child writes in its parent's folder
    EXPECT_EXIT(MemoryLogScenario(dir.path), ::testing::ExitedWithCode(0), "");
}
