/*
 * Gathers processor, memory and operating-system figures into a plain record, formats them into
 * display strings and prints those to the log. Get builds the shared instance from GatherFigures,
 * the constructor does all the formatting, and the dump methods only write finished strings. Each
 * log write is skipped when HvLog::Get returns null.
 */
#include "foundation/HvSystemInfo.h"

#include "core/MemoryStatus.h"
#include "core/Text.h"
#include "foundation/HvLog.h"
#include "time/CpuInfo.h"

#include <cstring>

void HvSystemInfo::StartGathering() { HvCpuInfo::BeginSpeedMeasure(); }

bool HvSystemInfo::IsGathered() { return HvCpuInfo::IsSpeedMeasured(); }

HvSystemInfo& HvSystemInfo::Get()
{
    // Initialised by the first caller only; later calls return the same strings and gather
    // nothing.
    static HvSystemInfo info(GatherFigures());
    return info;
}

HvSystemInfo::Figures HvSystemInfo::GatherFigures()
{
    Figures f;
    HvCpuInfo& cpu = HvCpuInfo::GetCpuInfo();
    core::CpuDescription host = core::ReadCpuDescription();
    f.cpuVendor = cpu.vendor;
    // The placeholder vendor gives way to the host's text only when there is one, so the field
    // never becomes empty here.
    if (f.cpuVendor == "UnknownVendr" && !host.vendor.empty())
        f.cpuVendor = host.vendor;
    const char* typeName = HvCpuInfo::GetProcessorName(static_cast<int>(cpu.type));
    // Type 0 leaves the name empty on purpose, so the host's model name is preferred; the name
    // listed for type 0 is used only when the host has no model either.
    f.cpuType = cpu.type != 0 && typeName ? typeName : "";
    if (f.cpuType.empty())
        f.cpuType = !host.model.empty() ? host.model : (typeName ? typeName : "Unknown Processor");
    f.cpuMhz = cpu.speed != 0 ? cpu.speed : host.mhz;
    MEMORYSTATUS memory;
    std::memset(&memory, 0, sizeof memory);
    memory.dwLength = sizeof memory;
    GlobalMemoryStatus(&memory);
    f.totalPhysicalBytes = memory.dwTotalPhys;
    f.versionRead = core::GetOsVersion(f.version, f.versionError);
    return f;
}

HvString HvSystemInfo::OsName(const core::OsVersion& v)
{
    switch (v.platformId) {
    case core::VER_PLATFORM_WIN32s:
        return "Microsoft Windows 3.1 Win32s";
    case core::VER_PLATFORM_WIN32_WINDOWS:
        // Version 4.0 and anything below 4 is 95; 4.10 is 98, as is every other 4.x with a
        // non-zero minor.
        return v.majorVersion < 5 && (v.majorVersion != 4 || v.minorVersion == 0)
                   ? "Microsoft Windows 95"
                   : "Microsoft Windows 98";
    case core::VER_PLATFORM_WIN32_NT:
        if (v.majorVersion <= 4)
            return "Microsoft Windows NT";
        // 5.0 is 2000; 5.1 and later are the NT family.
        return v.majorVersion == 5 && v.minorVersion == 0 ? "Microsoft Windows 2000"
                                                          : "Microsoft Windows NT Family";
    case core::kPlatformPosix:
        return v.systemName.empty() ? "Unknown" : v.systemName.c_str();
    default:
        return "Unknown";
    }
}

HvSystemInfo::HvSystemInfo(const Figures& f)
{
    cpuVendor_ = f.cpuVendor.c_str();
    cpuType_ = f.cpuType.c_str();
    cpuSpeed_ = core::FormatC("%u MHz", f.cpuMhz).c_str();
    // The shift rounds down before the one is added: 536870912 bytes is 512, shown as "513 MB".
    ram_ = core::FormatC("%d MB", static_cast<int>((f.totalPhysicalBytes >> 20) + 1)).c_str();
    core::OsVersion version = f.version;
    HvString name = OsName(version);
    if (!f.versionRead) {
        if (HvLog* log = HvLog::Get()) {
            *log << "HvSystemInfo: Could not get version info: ";
            log->Flush();
            *log << f.versionError;
            log->Flush();
            *log << std::endl;
            log->Flush();
        }
        // A record that could not be read names no system.
        version = core::OsVersion{};
        name = "Unknown";
    }
    // Windows 9x keeps the version in the build number's high word, so only the low word is
    // printed: 0x040A08AE gives 2222.
    os_ = core::FormatC("%s %d.%d %s build %d", name.CStr(), static_cast<int>(version.majorVersion),
                        static_cast<int>(version.minorVersion), version.servicePack.c_str(),
                        static_cast<int>(version.buildNumber & 0xFFFF))
              .c_str();
}

void HvSystemInfo::Dump() const
{
    DumpHeading();
    DumpFigures();
}

// Static, so the heading can be written without calling Get, which may wait for the speed
// measurement.
void HvSystemInfo::DumpHeading()
{
    HvLog* log = HvLog::Get();
    if (!log)
        return;
    *log << "***** User's system configuration ***** " << std::endl;
    log->Flush();
}

void HvSystemInfo::DumpFigures() const
{
    HvLog* log = HvLog::Get();
    if (!log)
        return;
    *log << "      CPU: " << cpuVendor_ << " " << cpuSpeed_ << " " << cpuType_ << std::endl;
    log->Flush();
    *log << "      RAM: " << ram_ << std::endl;
    log->Flush();
    *log << "      O/S: " << os_ << std::endl;
    log->Flush();
}
