#include "connection/ExtAlloc.h"

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define EXTALLOC_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EXTALLOC_POISON 1
#endif
#endif
#if defined(EXTALLOC_POISON)
#include <sanitizer/asan_interface.h>
#endif

namespace ExtAlloc {

namespace {

// Small blocks freed on a thread are kept by that thread for its next requests
// of the same size class: a burst of messages allocates and frees thousands of
// small blocks (elements, list nodes, decoded items), and the heap would merge
// its small free chunks again and again, which cost more than the messages'
// own work. Every block carries a 16-byte header in front (which keeps the
// heap's alignment) naming its class; class 0 is a block too large to keep.
constexpr uint32_t kHeader = 16;
constexpr uint32_t kGrain = 16;
constexpr uint32_t kLargestKept = 512;
constexpr uint32_t kClasses = kLargestKept / kGrain + 1;
// Decided here: a thread keeps at most 4 MiB of freed blocks (a 10,000-message
// burst of 100-byte frames frees about 3 MiB at once: queue elements, their
// list nodes and the decoded messages); what is beyond goes back to the heap
// at once, and ExtAllocTrim gives all of it back.
constexpr size_t kKeptBytes = 4u << 20;

struct Header {
    uint32_t sizeClass; // 0: not kept; else the usable size is sizeClass * kGrain
    uint32_t unused;
    Header* next; // while kept: the next kept block of the class
};
static_assert(sizeof(Header) == kHeader);

// Trivially destructible, so that blocks freed late in the thread's end (by
// thread_local or static objects) still find it; the closer empties it first
// and marks it closed, after which blocks go straight back to the heap.
struct Cache {
    Header* heads[kClasses];
    size_t bytes;
    bool closed;
    bool registered; // the closer is registered for this thread's end
};
thread_local Cache t_cache{};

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

// The paths off the kept blocks stay out of line, so that taking and keeping
// a block (most calls) is one short straight path.
__attribute__((noinline)) void* MallocFromHeap(uint32_t n)
{
    if (n <= kLargestKept) {
        const uint32_t c = (n + kGrain - 1) / kGrain;
        auto* h = static_cast<Header*>(std::malloc(size_t(c) * kGrain + kHeader));
        if (!h) return nullptr;
        h->sizeClass = c;
        return reinterpret_cast<char*>(h) + kHeader;
    }
    auto* h = static_cast<Header*>(std::malloc(size_t(n) + kHeader));
    if (!h) return nullptr;
    h->sizeClass = 0;
    return reinterpret_cast<char*>(h) + kHeader;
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

} // namespace

void* ExtAllocMalloc(uint32_t size)
{
    // Class 0 (a zero-byte request, which still yields a block) and the
    // classes above the kept ones take the slow way.
    const uint32_t c = uint32_t((uint64_t(size) + kGrain - 1) / kGrain);
    if (__builtin_expect(c - 1 < kClasses - 1, 1)) {
        Cache& cache = t_cache;
        if (Header* h = cache.heads[c]) {
            Header* next = h->next;
            cache.heads[c] = next;
            // The next block of the class is likely cold (a burst frees
            // thousands): fetch it ahead (a prefetch of null is harmless).
            __builtin_prefetch(next, 1);
            cache.bytes -= size_t(c) * kGrain + kHeader;
            Poison(h, false);
            return reinterpret_cast<char*>(h) + kHeader;
        }
    }
    return MallocFromHeap(size ? size : 1);
}

void ExtAllocFree(void* block)
{
    if (!block) return;
    auto* h = reinterpret_cast<Header*>(static_cast<char*>(block) - kHeader);
    const uint32_t c = h->sizeClass;
    Cache& cache = t_cache;
    const size_t bytes = cache.bytes + size_t(c) * kGrain + kHeader;
    if (__builtin_expect(c != 0 && cache.registered && bytes <= kKeptBytes, 1)) {
        h->next = cache.heads[c];
        cache.heads[c] = h;
        cache.bytes = bytes;
        Poison(h, true);
        return;
    }
    FreeSlowly(h);
}

void ExtAllocTrim() { Drain(); }

size_t ExtAllocKeptBytes() { return t_cache.bytes; }

void* OverrideAllocOperators::operator new(std::size_t size)
{
    if (size > UINT32_MAX) throw std::bad_alloc();
    void* p = ExtAllocMalloc(static_cast<uint32_t>(size));
    if (!p) throw std::bad_alloc();
    return p;
}

void OverrideAllocOperators::operator delete(void* block) noexcept { ExtAllocFree(block); }

void* OverrideAllocOperators::operator new[](std::size_t size) { return operator new(size); }

void OverrideAllocOperators::operator delete[](void* block) noexcept { ExtAllocFree(block); }

} // namespace ExtAlloc
