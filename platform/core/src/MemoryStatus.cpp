/*
 * Fills a MEMORYSTATUS from /proc and sysconf and offers two of its figures on their own.
 * GlobalMemoryStatus starts from a cleared structure, so a physical or swap figure that cannot be
 * read counts as zero instead of failing the call. The core functions take a new snapshot on each
 * call.
 */
#include "core/MemoryStatus.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// The user part of the address space: 128 TiB on 64-bit Linux.
constexpr uint64_t kUserAddressSpace = uint64_t(1) << 47;

uint64_t PageSize()
{
    long p = sysconf(_SC_PAGESIZE);
    return p > 0 ? uint64_t(p) : 4096u;
}

// First field of /proc/self/statm: the pages mapped into the process.
uint64_t MappedBytes()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long pages = 0;
    int got = std::fscanf(f, "%llu", &pages);
    std::fclose(f);
    return got == 1 ? uint64_t(pages) * PageSize() : 0;
}

// A "Name:   123 kB" line of /proc/meminfo, in bytes.
bool MemInfo(const char* name, uint64_t& bytes)
{
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return false;
    char line[256];
    size_t len = std::strlen(name);
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
        // The colon test makes the name match in full: "Active" does not take the line
        // "Active(anon):".
        if (std::strncmp(line, name, len) == 0 && line[len] == ':') {
            unsigned long long kb = 0;
            if (std::sscanf(line + len + 1, "%llu", &kb) == 1) {
                bytes = uint64_t(kb) * 1024u;
                found = true;
            }
            break;
        }
    }
    std::fclose(f);
    return found;
}

} // namespace

void GlobalMemoryStatus(MEMORYSTATUS* status)
{
    if (!status) return;
    std::memset(status, 0, sizeof *status);
    status->dwLength = sizeof *status;

    uint64_t total = 0, avail = 0, swapTotal = 0, swapFree = 0;
    if (MemInfo("MemTotal", total)) status->dwTotalPhys = total;
    // Kernels without MemAvailable still give MemFree, a lower figure because it leaves out
    // reclaimable caches.
    if (!MemInfo("MemAvailable", avail)) MemInfo("MemFree", avail);
    status->dwAvailPhys = avail;
    MemInfo("SwapTotal", swapTotal);
    MemInfo("SwapFree", swapFree);
    status->dwTotalPageFile = total + swapTotal;
    status->dwAvailPageFile = avail + swapFree;
    // With 8 GiB in total and 2 GiB available the load is 75. The test avoids a division by zero
    // and an unsigned difference below zero.
    if (total > 0 && avail <= total) status->dwMemoryLoad = DWORD((total - avail) * 100 / total);

    uint64_t used = MappedBytes();
    status->dwTotalVirtual = kUserAddressSpace;
    status->dwAvailVirtual = used < kUserAddressSpace ? kUserAddressSpace - used : 0;
}

namespace core {

uint64_t UsedVirtualBytes()
{
    MEMORYSTATUS status;
    GlobalMemoryStatus(&status);
    // Gives back the mapped bytes, or 0 when they could not be read.
    return status.dwTotalVirtual - status.dwAvailVirtual;
}

uint64_t FreePhysicalBytes()
{
    MEMORYSTATUS status;
    GlobalMemoryStatus(&status);
    return status.dwAvailPhys;
}

} // namespace core
