/*
 * Replaces the global operator new and delete with versions over malloc and free, and sends each
 * replaced new through one counting step that adds to an atomic total and, when switched on, also
 * records the call stack or classifies the caller. The array forms forward to the single-object
 * forms, so a request is counted once. Recording and classifying run inside operator new, so they
 * share a per-thread flag against re-entry and keep their data in stack arrays and static storage.
 * Printing empties the site table, so a later print covers only newer recordings.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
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
// Set while a stack is being captured. An allocation made by the capture itself still adds to
// gAllocations but is not recorded, which would otherwise recurse. Being per thread, it does not
// silence other threads.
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
        // A site is an exact stack. Comparing depth first keeps memcmp within the frames both
        // stacks really have.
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

std::atomic<bool> gClassifying{false};
std::atomic<uint64_t> gForeign{0};

bool InModule(const Dl_info& info, const char* part) { return info.dli_fname && std::strstr(info.dli_fname, part); }

bool NamedNew(const Dl_info& info)
{
    // Comparing five characters also matches the nothrow overloads, whose mangled names continue
    // after this prefix.
    return info.dli_sname && (std::strncmp(info.dli_sname, "_Znwm", 5) == 0 || std::strncmp(info.dli_sname, "_Znam", 5) == 0);
}

void Classify()
{
    if (tRecording) return;
    tRecording = true;
    void* frames[kFrames];
    const int depth = backtrace(frames, kFrames);
    Dl_info self{};
    dladdr(reinterpret_cast<void*>(&BenchAllocationCount), &self);
    int k = 0;
    // Leaves k one past the outermost operator new. With the frames Classify, Count, operator new,
    // caller, k becomes 3 and the search starts at the caller.
    for (int i = 0; i < depth; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) && NamedNew(info)) k = i + 1;
    }
    for (; k < depth; ++k) {
        Dl_info info{};
        if (!dladdr(frames[k], &info)) break;
        if (InModule(info, "libstdc++") || InModule(info, "libasan") || InModule(info, "libubsan")) continue;
        if (!self.dli_fname || !info.dli_fname || std::strcmp(info.dli_fname, self.dli_fname) != 0)
            gForeign.fetch_add(1, std::memory_order_relaxed);
        break;
    }
    tRecording = false;
}

void Count()
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (gTracing.load(std::memory_order_relaxed)) Record();
    if (gClassifying.load(std::memory_order_relaxed)) Classify();
}

} // namespace

uint64_t BenchAllocationCount() { return gAllocations.load(std::memory_order_relaxed); }

void BenchClassifyAllocations(bool on)
{
    if (on) {
        void* warm[2];
        backtrace(warm, 2); // loads the unwinder now
    }
    gClassifying.store(on, std::memory_order_relaxed);
}

uint64_t BenchForeignAllocationCount() { return gForeign.load(std::memory_order_relaxed); }

void BenchTraceAllocations(bool on) { gTracing.store(on && SitesWanted(), std::memory_order_relaxed); }

void BenchPrintAllocationSites()
{
    if (!SitesWanted()) return;
    std::lock_guard<std::mutex> lock(gSitesLock);
    // The lock is held here and Record takes the same one, so the text is built in a stack buffer
    // and written straight to the descriptor, without allocating.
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
    // Resetting the count is enough, as a new site overwrites its whole entry.
    gSiteCount = 0;
    gUnrecorded = 0;
}

void* operator new(std::size_t n)
{
    Count();
    // malloc(0) may return null, which would look like a failure, so an empty request asks for one
    // byte.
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
