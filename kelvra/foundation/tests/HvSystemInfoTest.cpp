/*
 * Checks how system figures are turned into display texts and how they are gathered for the
 * running machine. The formatting tests pass a hand-filled Figures to the constructor, so their
 * exact strings do not depend on where they run. The log test installs a global log with a
 * callback, compares the lines received and then destroys the log again. The last two tests use
 * the shared instance behind Get and check only what holds on any machine, including gathering
 * that runs beside the caller.
 */
#include "foundation/HvSystemInfo.h"

#include "foundation/HvLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "time/CpuInfo.h"

namespace {

HvSystemInfo::Figures Sample()
{
    HvSystemInfo::Figures f;
    f.cpuVendor = "GenuineIntel";
    f.cpuType = "Recent Intel";
    f.cpuMhz = 2400;
    f.totalPhysicalBytes = uint64_t{512} << 20;
    f.versionRead = true;
    f.version.platformId = core::kPlatformPosix;
    f.version.systemName = "Linux";
    f.version.majorVersion = 6;
    f.version.minorVersion = 1;
    f.version.buildNumber = 0x10076; // only the low 16 bits are shown
    f.version.servicePack = "#1 SMP";
    return f;
}

TEST(HvSystemInfo, FieldsFollowTheirFormats)
{
    HvSystemInfo info(Sample());
    EXPECT_STREQ(info.GetCpuVendor().CStr(), "GenuineIntel");
    EXPECT_STREQ(info.GetCpuType().CStr(), "Recent Intel");
    EXPECT_STREQ(info.GetCpuSpeed().CStr(), "2400 MHz");
    // 512 MB of bytes is divided down to whole megabytes and 1 is added, giving 513.
    EXPECT_STREQ(info.GetRam().CStr(), "513 MB"); // whole MB, plus one
    // 0x10076 cut to 16 bits is 0x76, which is 118.
    EXPECT_STREQ(info.GetOs().CStr(), "Linux 6.1 #1 SMP build 118");

    HvSystemInfo::Figures f = Sample();
    // The half megabyte is dropped before the 1 is added: 511 + 1 = 512.
    f.totalPhysicalBytes = (uint64_t{511} << 20) + (uint64_t{1} << 19); // 511.5 MB
    EXPECT_STREQ(HvSystemInfo(f).GetRam().CStr(), "512 MB");
}

TEST(HvSystemInfo, OsNamesByPlatform)
{
    struct Case {
        DWORD platform, major, minor;
        const char* name;
    } cases[] = {
        {core::VER_PLATFORM_WIN32s, 3, 10, "Microsoft Windows 3.1 Win32s"},
        {core::VER_PLATFORM_WIN32_WINDOWS, 4, 0, "Microsoft Windows 95"},
        {core::VER_PLATFORM_WIN32_WINDOWS, 4, 10, "Microsoft Windows 98"},
        {core::VER_PLATFORM_WIN32_WINDOWS, 3, 95, "Microsoft Windows 95"},
        {core::VER_PLATFORM_WIN32_NT, 4, 0, "Microsoft Windows NT"},
        {core::VER_PLATFORM_WIN32_NT, 5, 0, "Microsoft Windows 2000"},
        {core::VER_PLATFORM_WIN32_NT, 5, 1, "Microsoft Windows NT Family"},
        {core::kPlatformPosix, 6, 1, "Linux"},
        {77, 1, 0, "Unknown"},
    };
    for (const Case& c : cases) {
        core::OsVersion v;
        v.platformId = c.platform;
        v.majorVersion = c.major;
        v.minorVersion = c.minor;
        // Set for all rows, although only the POSIX row shows it. Platform 77 must still give
        // "Unknown" and not fall back to this name.
        v.systemName = "Linux";
        EXPECT_STREQ(HvSystemInfo::OsName(v).CStr(), c.name) << c.platform << " " << c.major;
    }
    HvSystemInfo::Figures f = Sample();
    f.version.platformId = core::VER_PLATFORM_WIN32_NT;
    f.version.majorVersion = 5;
    f.version.minorVersion = 1;
    f.version.servicePack = "Service Pack 1";
    f.version.buildNumber = 2600;
    EXPECT_STREQ(HvSystemInfo(f).GetOs().CStr(), "Microsoft Windows NT Family 5.1 Service Pack 1 build 2600");
}

// At namespace scope because the callback lambda captures nothing and still has to reach it.
std::string g_logged;

TEST(HvSystemInfo, UnreadableVersionIsLoggedAndNamesNoSystem)
{
    HvLog* log = HvLog::CreateGlobal();
    log->SetEcho(false);
    g_logged.clear();
    log->SetCallback([](const char* text) { g_logged += text; });
    HvSystemInfo::Figures f = Sample();
    // The version fields keep the Linux values from Sample, yet the text below shows 0.0 and build
    // 0: with this flag off they are ignored. The two spaces in that text surround an empty
    // service pack.
    f.versionRead = false;
    f.versionError = "No such thing";
    // The message is logged by the constructor; no Dump is needed for it.
    HvSystemInfo info(f);
    EXPECT_EQ(g_logged, "HvSystemInfo: Could not get version info: No such thing\n");
    EXPECT_STREQ(info.GetOs().CStr(), "Unknown 0.0  build 0");

    // Drops the earlier message so that the comparison sees the Dump alone.
    g_logged.clear();
    HvSystemInfo(Sample()).Dump();
    EXPECT_EQ(g_logged, "***** User's system configuration ***** \n"
                        "      CPU: GenuineIntel 2400 MHz Recent Intel\n"
                        "      RAM: 513 MB\n"
                        "      O/S: Linux 6.1 #1 SMP build 118\n");
    // Has to come before the last Dump, which checks the case without a global log.
    HvLog::DestroyGlobal();
    HvSystemInfo(Sample()).Dump(); // no log: nothing, no crash
}

TEST(HvSystemInfo, GetDescribesThisMachine)
{
    const HvSystemInfo& info = HvSystemInfo::Get();
    EXPECT_EQ(&info, &HvSystemInfo::Get());
    EXPECT_FALSE(std::string(info.GetCpuVendor().CStr()).empty());
    EXPECT_FALSE(std::string(info.GetCpuType().CStr()).empty());
    // "1 MB" is what zero bytes would give through the added 1, so it would mean that the memory
    // size was not found.
    EXPECT_NE(std::string(info.GetRam().CStr()), "1 MB");
    EXPECT_NE(std::string(info.GetOs().CStr()).find(" build "), std::string::npos);
}

// The game starts the gathering and goes on; the figures arrive, and Get
// gives them (the processor's speed is the measured one) without a second
// measurement.
TEST(HvSystemInfo, GatheringBesideStartUpArrives)
{
    HvSystemInfo::StartGathering();
    HvSystemInfo::StartGathering(); // once only: a second call starts nothing
    // Waits at most about 10 seconds, 1000 times 10 ms, so a gathering that never ends fails the
    // test instead of hanging it.
    for (int i = 0; i < 1000 && !HvSystemInfo::IsGathered(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(HvSystemInfo::IsGathered());
    const HvSystemInfo& info = HvSystemInfo::Get();
    EXPECT_TRUE(HvSystemInfo::IsGathered());
    const HvCpuInfo& cpu = HvCpuInfo::GetCpuInfo();
    // When the measured speed is 0, the figure from the processor description is expected instead.
    const uint32_t mhz = cpu.speed != 0 ? cpu.speed : core::ReadCpuDescription().mhz;
    EXPECT_EQ(std::string(info.GetCpuSpeed().CStr()), std::to_string(mhz) + " MHz");
    EXPECT_FALSE(std::string(info.GetCpuVendor().CStr()).empty());
}

} // namespace
