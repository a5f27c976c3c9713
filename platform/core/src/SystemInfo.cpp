#include "core/SystemInfo.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/utsname.h>
#include <unistd.h>

void GetSystemInfo(SYSTEM_INFO* info)
{
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
    long page = sysconf(_SC_PAGESIZE);
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    info->dwAllocationGranularity = 65536;
    info->dwNumberOfProcessors = cpus > 0 ? static_cast<DWORD>(cpus) : 1;
    info->dwActiveProcessorMask =
        info->dwNumberOfProcessors >= 8 * sizeof(DWORD_PTR)
            ? ~DWORD_PTR{0}
            : (DWORD_PTR{1} << info->dwNumberOfProcessors) - 1;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(info->dwAllocationGranularity);
#if defined(__x86_64__)
    info->wProcessorArchitecture = 9; // PROCESSOR_ARCHITECTURE_AMD64
    info->dwProcessorType = PROCESSOR_AMD_X8664;
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x00007FFFFFFEFFFFull);
#elif defined(__i386__)
    info->wProcessorArchitecture = 0;
    info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0xBFFEFFFFu);
#elif defined(__aarch64__)
    info->wProcessorArchitecture = 12;
    info->dwProcessorType = PROCESSOR_ARM64;
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x0000FFFFFFFEFFFFull);
#endif
}

namespace core {

void ParseKernelRelease(std::string_view release, OsVersion& out)
{
    DWORD* parts[] = {&out.majorVersion, &out.minorVersion, &out.buildNumber};
    for (DWORD* p : parts)
        *p = 0;
    const char* at = release.data();
    const char* end = at + release.size();
    for (DWORD* p : parts) {
        auto [next, ec] = std::from_chars(at, end, *p);
        if (ec != std::errc()) {
            *p = 0;
            break;
        }
        at = next;
        if (at == end || *at != '.')
            break;
        ++at;
    }
}

bool GetOsVersion(OsVersion& out, std::string& error)
{
    out = OsVersion{};
    utsname names;
    if (uname(&names) != 0) {
        error = std::strerror(errno);
        return false;
    }
    out.platformId = kPlatformPosix;
    out.systemName = names.sysname;
    out.servicePack = names.version;
    ParseKernelRelease(names.release, out);
    return true;
}

namespace {

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

CpuDescription ParseCpuInfo(std::string_view text)
{
    CpuDescription cpu;
    bool haveVendor = false, haveModel = false, haveMhz = false;
    while (!text.empty()) {
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        // The first processor's block ends at the first empty line.
        if (Trim(line).empty() && (haveVendor || haveModel || haveMhz))
            break;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view key = Trim(line.substr(0, colon));
        std::string_view value = Trim(line.substr(colon + 1));
        if (key == "vendor_id" && !haveVendor) {
            cpu.vendor = value;
            haveVendor = true;
        } else if (key == "model name" && !haveModel) {
            cpu.model = value;
            haveModel = true;
        } else if (key == "cpu MHz" && !haveMhz) {
            double mhz = 0;
            auto [next, ec] = std::from_chars(value.data(), value.data() + value.size(), mhz);
            (void)next;
            if (ec == std::errc() && mhz > 0 && mhz < 1e6)
                cpu.mhz = static_cast<uint32_t>(mhz + 0.5);
            haveMhz = true;
        }
    }
    return cpu;
}

CpuDescription ReadCpuDescription()
{
    std::ifstream in("/proc/cpuinfo");
    if (!in)
        return {};
    // The first processor's block is near the top; 64 KB is plenty.
    std::string text(64 * 1024, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return ParseCpuInfo(text);
}

uint64_t TotalPhysicalBytes()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0)
        return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page);
}

} // namespace core
