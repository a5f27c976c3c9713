// The SDK's allocation hooks and its hook-backed standard containers.
//
// Every block the connection layer allocates comes from ExtAllocMalloc and goes
// back through ExtAllocFree; SDK classes derive (virtually) from
// OverrideAllocOperators so that new and delete on them use the hooks too.
// Exhaustion is fatal for class allocations (operator new throws bad_alloc);
// callers of ExtAllocMalloc itself test for null.
// A block of up to 512 bytes freed on a thread is kept (up to 4 MiB a thread)
// for that thread's next request of its size; ExtAllocTrim gives the calling
// thread's kept blocks back to the heap, and a thread's end does too. Blocks
// from ExtAllocMalloc go back through ExtAllocFree only, never free.
#pragma once

#include <cstdint>
#include <cstddef>
#include <list>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace ExtAlloc {

void* ExtAllocMalloc(uint32_t size);
void ExtAllocFree(void* block);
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
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;
    static void* operator new[](std::size_t size);
    static void operator delete[](void* block) noexcept;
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
