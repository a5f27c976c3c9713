#include "foundation/HvMemoryLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

// One test: the memory log is one file per process, opened on first use.
TEST(HvMemoryLog, WrittenOnlyWhenSwitchedOnAndStartsWithTheFirstLine)
{
    const fs::path dir = fs::temp_directory_path() / ("hvmemlog_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);

    EXPECT_FALSE(HvMemoryLog::IsOn());
    HvMemoryLog::WriteLine("HvMemoryPool::ExtendPool HvLong to 2");
    EXPECT_FALSE(fs::exists(dir / "memory.log"));

    HvMemoryLog::SetOn(true);
    HvMemoryLog::WriteLine("Main: Memory at start");
    HvMemoryLog::Get() << "HvMemoryPool::ExtendPool HvLong to 2 = " << HvMemoryLog::UsedVirtualMemory() << std::endl;
    HvMemoryLog::SetOn(false);
    fs::current_path(previous);

    std::ifstream in(dir / "memory.log");
    std::string first, second;
    ASSERT_TRUE(std::getline(in, first));
    ASSERT_TRUE(std::getline(in, second));
    const std::string prefix = "Main: Memory at start = ";
    ASSERT_EQ(first.substr(0, prefix.size()), prefix);
    const std::string number = first.substr(prefix.size());
    ASSERT_FALSE(number.empty());
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << number;
    EXPECT_GT(std::stoull(number), 0u);
    EXPECT_EQ(second.rfind("HvMemoryPool::ExtendPool HvLong to 2 = ", 0), 0u);
    fs::remove_all(dir);
}
