/*
 * Checks the two text parsers on fixed strings, so those results do not depend on the host, and
 * then the live figures against the machine running the tests. The live test asks sysconf and
 * uname for the same facts and compares, because no constant would hold on every host.
 */
#include "core/SystemInfo.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <unistd.h>

namespace {

TEST(SystemInfo, KernelReleaseGivesMajorMinorAndBuild)
{
    struct Case {
        const char* release;
        DWORD major, minor, build;
    } cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"5.15.133.1-microsoft-standard-WSL2", 5, 15, 133},
        {"4.19", 4, 19, 0},
        {"3", 3, 0, 0},
        {"", 0, 0, 0},
        {"abc", 0, 0, 0},
        {"99999999999.1.2", 0, 0, 0}, // out of range: nothing trusted
    };
    for (const Case& c : cases) {
        core::OsVersion v;
        // Starts the fields at 7, so one the parser leaves alone cannot pass as a 0. For "3" the
        // minor and build numbers must be written as 0.
        v.majorVersion = v.minorVersion = v.buildNumber = 7;
        core::ParseKernelRelease(c.release, v);
        EXPECT_EQ(v.majorVersion, c.major) << c.release;
        EXPECT_EQ(v.minorVersion, c.minor) << c.release;
        EXPECT_EQ(v.buildNumber, c.build) << c.release;
    }
}

TEST(SystemInfo, CpuInfoTakesTheFirstProcessorsFields)
{
    const char text[] = "processor\t: 0\r\n"
                        "vendor_id\t: GenuineIntel\r\n"
                        "cpu family\t: 6\n"
                        "model name\t: Example(R) CPU @ 2.40GHz  \n"
                        "cpu MHz\t\t: 2399.6\n"
                        "\n"
                        "processor\t: 1\n"
                        "vendor_id\t: AuthenticAMD\n"
                        "model name\t: Other\n"
                        "cpu MHz\t\t: 1000.000\n";
    core::CpuDescription cpu = core::ParseCpuInfo(text);
    // The second processor names another vendor, so a later block overwriting the first would show
    // here. The carriage return before the newline must be gone too.
    EXPECT_EQ(cpu.vendor, "GenuineIntel");
    EXPECT_EQ(cpu.model, "Example(R) CPU @ 2.40GHz");
    // Rounded to the nearest whole number: 2399.6 gives 2400, where cutting off the fraction would
    // give 2399.
    EXPECT_EQ(cpu.mhz, 2400u);
}

TEST(SystemInfo, CpuInfoWithoutTheFieldsIsEmpty)
{
    // A known key with a value that is not a number, a key without a colon and empty keys must all
    // leave the defaults.
    for (const char* text : {"", "garbage without colons", "cpu MHz : fast\n", "vendor_id", ":\n:\n"}) {
        core::CpuDescription cpu = core::ParseCpuInfo(text);
        EXPECT_EQ(cpu.mhz, 0u) << text;
        EXPECT_TRUE(cpu.model.empty()) << text;
    }
}

TEST(SystemInfo, HostFiguresComeFromTheSystem)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwNumberOfProcessors, static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_EQ(info.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
#if defined(__x86_64__)
    EXPECT_EQ(info.dwProcessorType, PROCESSOR_AMD_X8664);
#endif
    GetSystemInfo(nullptr); // ignored

    core::OsVersion v;
    std::string error;
    ASSERT_TRUE(core::GetOsVersion(v, error)) << error;
    utsname names;
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(v.platformId, core::kPlatformPosix);
    EXPECT_EQ(v.systemName, names.sysname);
    EXPECT_EQ(v.servicePack, names.version);
    EXPECT_GT(core::TotalPhysicalBytes(), 0u);
}

} // namespace
