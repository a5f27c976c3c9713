#include "connection/ExtAlloc.h"

#include <cstdlib>

#if defined(EXTALLOC_POISON)
#include <sanitizer/asan_interface.h>
#endif

namespace ExtAlloc {

namespace detail {
constinit thread_local Cache t_cache{};
} // namespace detail

namespace {

using namespace detail;

void Drain()
{
    for (Header*& head : t_cache.heads) {
        while (Header* h = head) {
            head = h->next;
            free(h);
        }
    }
    t_cache.bytes = 0;
}

struct CacheCloser {
    ~CacheCloser()
    {
        Drain();
        t_cache.closed = true;
        t_cache.registered = false; // every later block takes the slow way, to the heap
    }
};

void Poison(Header* h, bool on)
{
#if defined(EXTALLOC_POISON)
    const size_t n = size_t(h->sizeClass) * kGrain;
    if (on) ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(h) + kHeader, n);
    else ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<char*>(h) + kHeader, n);
#else
    (void)h;
    (void)on;
#endif
}

void* MallocFromHeap(uint32_t n)
{
    if (n <= kLargestKept) {
        const uint32_t c = (n + kGrain - 1) / kGrain;
        auto* h = static_cast<Header*>(std::malloc(size_t(c) * kGrain + kHeader));
        if (!h) return nullptr;
        h->sizeClass = c;
        h->carved = 0;
        return reinterpret_cast<char*>(h) + kHeader;
    }
    auto* h = static_cast<Header*>(std::malloc(size_t(n) + kHeader));
    if (!h) return nullptr;
    h->sizeClass = 0;
    h->carved = 0;
    return reinterpret_cast<char*>(h) + kHeader;
}

} // namespace

namespace detail {

__attribute__((noinline)) void* MallocSlowly(uint32_t size)
{
#if defined(EXTALLOC_POISON)
    // Under the checker the inline path is off: the kept blocks are taken here.
    const uint32_t c = uint32_t((uint64_t(size) + kGrain - 1) / kGrain);
    if (c - 1 < kClasses - 1) {
        if (Header* h = t_cache.heads[c]) {
            t_cache.heads[c] = h->next;
            t_cache.bytes -= size_t(c) * kGrain + kHeader;
            Poison(h, false);
            return reinterpret_cast<char*>(h) + kHeader;
        }
    }
#endif
    return MallocFromHeap(size ? size : 1);
}

__attribute__((noinline)) void FreeSlowly(Header* h)
{
    const size_t cost = size_t(h->sizeClass) * kGrain + kHeader;
    if (h->sizeClass == 0 || t_cache.closed || t_cache.bytes + cost > kKeptBytes) {
        std::free(h);
        return;
    }
    // The thread's first kept block: its end gives the kept blocks back.
    static thread_local CacheCloser closer;
    (void)closer;
    t_cache.registered = true;
    h->next = t_cache.heads[h->sizeClass];
    t_cache.heads[h->sizeClass] = h;
    t_cache.bytes += cost;
    Poison(h, true);
}

} // namespace detail

void ExtAllocTrim() { Drain(); }

size_t ExtAllocKeptBytes() { return t_cache.bytes; }

} // namespace ExtAlloc
