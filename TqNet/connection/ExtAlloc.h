// The SDK's allocation hooks and its hook-backed standard containers.
//
// Every block the connection layer allocates comes from ExtAllocMalloc and goes
// back through ExtAllocFree; SDK classes derive (virtually) from
// OverrideAllocOperators so that new and delete on them use the hooks too.
// Exhaustion is fatal for class allocations (operator new throws bad_alloc);
// callers of ExtAllocMalloc itself test for null.
// A block of up to 512 bytes freed on a thread is kept (up to 4 MiB a thread)
// for that thread's next request of its size, whichever thread allocated it;
// ExtAllocTrim gives the calling thread's kept blocks back to the heap, and a
// thread's end does too. Under the address checker kept blocks stay poisoned.
// Blocks from ExtAllocMalloc go back through ExtAllocFree only, never free.
#pragma once

#include <cstdint>
#include <cstddef>
#include <list>
#include <map>
#include <new>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define EXTALLOC_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EXTALLOC_POISON 1
#endif
#endif

namespace ExtAlloc {

// The kept blocks. Small blocks freed on a thread are kept by that thread for
// its next requests of the same size class: a burst of messages allocates and
// frees thousands of small blocks (elements, list nodes, decoded items), and
// the heap would merge its small free chunks again and again, which cost more
// than the messages' own work. Every block carries a 16-byte header in front
// (which keeps the heap's alignment) naming its class; class 0 is a block too
// large to keep. Taking and keeping a block are inline (a message makes some
// twenty such calls, and a call costs as much as the work); every other case
// goes out of line.
namespace detail {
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
    uint32_t carved;    // kCarved: the block lies inside another one (with sizeClass 0)
    Header* next; // while kept: the next kept block of the class
};
static_assert(sizeof(Header) == kHeader);
constexpr uint32_t kCarved = 0x43415256;

// Trivially destructible, so that blocks freed late in the thread's end (by
// thread_local or static objects) still find it; the closer empties it first
// and marks it closed, after which blocks go straight back to the heap.
struct Cache {
    Header* heads[kClasses];
    size_t bytes;
    bool closed;
    bool registered; // the closer is registered for this thread's end
};
extern constinit thread_local Cache t_cache;

void* MallocSlowly(uint32_t size);
void FreeSlowly(Header* h);
} // namespace detail

inline void* ExtAllocMalloc(uint32_t size)
{
#if defined(EXTALLOC_POISON)
    return detail::MallocSlowly(size); // unpoisons what it hands out
#else
    using namespace detail;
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
            return reinterpret_cast<char*>(h) + kHeader;
        }
    }
    return MallocSlowly(size);
#endif
}

inline void ExtAllocFree(void* block)
{
    if (!block) return;
    using namespace detail;
    auto* h = reinterpret_cast<Header*>(static_cast<char*>(block) - kHeader);
#if !defined(EXTALLOC_POISON)
    const uint32_t c = h->sizeClass;
    Cache& cache = t_cache;
    const size_t bytes = cache.bytes + size_t(c) * kGrain + kHeader;
    if (__builtin_expect(c != 0 && cache.registered && bytes <= kKeptBytes, 1)) {
        h->next = cache.heads[c];
        cache.heads[c] = h;
        cache.bytes = bytes;
        return;
    }
#endif
    if (h->sizeClass == 0 && h->carved == kCarved) return; // goes with the block it lies in
    FreeSlowly(h); // poisons what it keeps
}

// A block carved out of room inside another live block (where: kHeader
// bytes in front of the object, 16-byte aligned): ExtAllocFree of it does
// nothing, as it goes with the block it lies in. For objects kept in their
// owner's block that the usual delete-expressions may still meet.
inline void* ExtAllocCarve(void* where)
{
    auto* h = static_cast<detail::Header*>(where);
    h->sizeClass = 0;
    h->carved = detail::kCarved;
    h->next = nullptr;
    return static_cast<char*>(where) + detail::kHeader;
}
inline bool ExtAllocIsCarved(const void* block)
{
    const auto* h = reinterpret_cast<const detail::Header*>(static_cast<const char*>(block) - detail::kHeader);
    return h->sizeClass == 0 && h->carved == detail::kCarved;
}
void ExtAllocTrim();
// Bytes of freed blocks the calling thread keeps.
size_t ExtAllocKeptBytes();

template <class T>
struct Allocator {
    using value_type = T;
    Allocator() noexcept = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n)
    {
        if (n > UINT32_MAX / sizeof(T)) throw std::bad_alloc();
        void* p = ExtAllocMalloc(static_cast<uint32_t>(n * sizeof(T)));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { ExtAllocFree(p); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept { return true; }
};

class OverrideAllocOperators {
public:
    static void* operator new(std::size_t size)
    {
        if (size > UINT32_MAX) throw std::bad_alloc();
        void* p = ExtAllocMalloc(static_cast<uint32_t>(size));
        if (!p) throw std::bad_alloc();
        return p;
    }
    static void operator delete(void* block) noexcept { ExtAllocFree(block); }
    static void* operator new[](std::size_t size) { return operator new(size); }
    static void operator delete[](void* block) noexcept { ExtAllocFree(block); }
};

template <class T>
class list : public std::list<T, Allocator<T>>, public virtual OverrideAllocOperators {
    using std::list<T, Allocator<T>>::list;
};

template <class K, class V, class Less = std::less<K>>
class map : public std::map<K, V, Less, Allocator<std::pair<const K, V>>>,
            public virtual OverrideAllocOperators {
    using std::map<K, V, Less, Allocator<std::pair<const K, V>>>::map;
};

template <class T>
class vector : public std::vector<T, Allocator<T>>, public virtual OverrideAllocOperators {
    using std::vector<T, Allocator<T>>::vector;
};

// The SDK's text string: 8-bit characters, ordered byte by byte as unsigned
// values and then by length (std::char_traits<char> compares that way).
using string = std::basic_string<char, std::char_traits<char>, Allocator<char>>;

} // namespace ExtAlloc

using ExtAlloc::ExtAllocFree;
using ExtAlloc::ExtAllocMalloc;
using ExtAlloc::ExtAllocTrim;
using ExtAlloc::ExtAllocCarve;
using ExtAlloc::ExtAllocIsCarved;
