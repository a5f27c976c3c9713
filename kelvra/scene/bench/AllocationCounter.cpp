#include "AllocationCounter.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <mutex>
#include <new>
#include <unistd.h>

namespace {

std::atomic<uint64_t> gAllocations{0};

// The site table lives in static storage: recording must not allocate.
constexpr int kFrames = 32;
constexpr int kSites = 4096;
struct Site {
    void* frames[kFrames];
    int depth;
    uint64_t count;
};
Site gSites[kSites];
int gSiteCount = 0;
uint64_t gUnrecorded = 0;
std::mutex gSitesLock;
std::atomic<bool> gTracing{false};
thread_local bool tRecording = false;

bool SitesWanted()
{
    static const bool wanted = [] {
        const char* v = std::getenv("CORVANE_ALLOC_SITES");
        if (!v || !*v) return false;
        void* warm[2];
        backtrace(warm, 2); // loads the unwinder now, not inside a traced allocation
        return true;
    }();
    return wanted;
}

void Record()
{
    if (tRecording) return;
    tRecording = true;
    void* frames[kFrames];
    const int depth = backtrace(frames, kFrames);
    {
        std::lock_guard<std::mutex> lock(gSitesLock);
        int i = 0;
        for (; i < gSiteCount; ++i)
            if (gSites[i].depth == depth && std::memcmp(gSites[i].frames, frames, sizeof(void*) * size_t(depth)) == 0)
                break;
        if (i < gSiteCount) ++gSites[i].count;
        else if (gSiteCount < kSites) {
            std::memcpy(gSites[gSiteCount].frames, frames, sizeof(void*) * size_t(depth));
            gSites[gSiteCount].depth = depth;
            gSites[gSiteCount].count = 1;
            ++gSiteCount;
        } else ++gUnrecorded;
    }
    tRecording = false;
}

void Count()
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (gTracing.load(std::memory_order_relaxed)) Record();
}

} // namespace

uint64_t BenchAllocationCount() { return gAllocations.load(std::memory_order_relaxed); }

void BenchTraceAllocations(bool on) { gTracing.store(on && SitesWanted(), std::memory_order_relaxed); }

void BenchPrintAllocationSites()
{
    if (!SitesWanted()) return;
    std::lock_guard<std::mutex> lock(gSitesLock);
    char line[96];
    for (int i = 0; i < gSiteCount; ++i) {
        const int n = std::snprintf(line, sizeof line, "allocation site %d: %llu allocations\n", i,
                                    static_cast<unsigned long long>(gSites[i].count));
        if (n > 0) (void)!write(2, line, size_t(n));
        backtrace_symbols_fd(gSites[i].frames, gSites[i].depth, 2);
    }
    if (gUnrecorded) {
        const int n = std::snprintf(line, sizeof line, "allocations past the site table: %llu\n",
                                    static_cast<unsigned long long>(gUnrecorded));
        if (n > 0) (void)!write(2, line, size_t(n));
    }
    gSiteCount = 0;
    gUnrecorded = 0;
}

void* operator new(std::size_t n)
{
    Count();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    Count();
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
