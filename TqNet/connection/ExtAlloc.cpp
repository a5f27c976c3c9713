#include "connection/ExtAlloc.h"

#include <cstdlib>

namespace ExtAlloc {

void* ExtAllocMalloc(uint32_t size)
{
    // malloc(0) may give null; a zero-byte request still yields a block.
    return std::malloc(size ? size : 1);
}

void ExtAllocFree(void* block) { std::free(block); }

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
