// System information: what the machine and the operating system are.
//
// GetSystemInfo fills the Windows record from sysconf: processor count, page
// size, and the Windows processor type number of the host's architecture
// (PROCESSOR_AMD_X8664 on x86-64, PROCESSOR_INTEL_PENTIUM on 32-bit x86,
// PROCESSOR_ARM64 on AArch64, 0 elsewhere).
//
// core::GetOsVersion reads uname: the record carries the platform id
// kPlatformPosix, the system's name, the kernel release's first three numbers
// as major, minor and build, and the kernel's version text in the place of the
// service-pack text. The Windows platform ids keep their values for code that
// names the system from a record.
//
// core::ReadCpuDescription reads /proc/cpuinfo (first processor): vendor text,
// model name and clock in MHz. Missing or unreadable fields are empty or 0;
// the parsers take the text as outside input and never read past it.
#pragma once

#include "core/Types.h"

#include <cstdint>
#include <string>
#include <string_view>

constexpr DWORD PROCESSOR_INTEL_386 = 386;
constexpr DWORD PROCESSOR_INTEL_486 = 486;
constexpr DWORD PROCESSOR_INTEL_PENTIUM = 586;
constexpr DWORD PROCESSOR_AMD_X8664 = 8664;
constexpr DWORD PROCESSOR_ARM64 = 12;

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};

void GetSystemInfo(SYSTEM_INFO* info);

namespace core {

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr DWORD kPlatformPosix = 0x100;

struct OsVersion {
    DWORD platformId = 0;
    DWORD majorVersion = 0;
    DWORD minorVersion = 0;
    DWORD buildNumber = 0;
    std::string servicePack; // the kernel's version text on a POSIX host
    std::string systemName;  // "Linux"
};

// False with the system's error text when uname fails; out is then zeroed.
bool GetOsVersion(OsVersion& out, std::string& error);
// The version of a kernel release text such as "6.1.0-18-amd64": the leading
// numbers separated by dots; missing numbers are 0.
void ParseKernelRelease(std::string_view release, OsVersion& out);

struct CpuDescription {
    std::string vendor; // "GenuineIntel", "AuthenticAMD", ...
    std::string model;  // "model name"
    uint32_t mhz = 0;   // "cpu MHz", rounded
};
CpuDescription ParseCpuInfo(std::string_view text);
CpuDescription ReadCpuDescription();

// Physical memory of the machine in bytes (sysconf); 0 when unknown.
uint64_t TotalPhysicalBytes();

} // namespace core
