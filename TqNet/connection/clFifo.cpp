#include "connection/clFifo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

clMemoryElement::clMemoryElement()
    : m_buffer(static_cast<char*>(ExtAllocMalloc(BlockSize))), m_failed(m_buffer == nullptr)
{
}

clMemoryElement::~clMemoryElement() { ExtAllocFree(m_buffer); }

bool clMemoryElement::Write(const void* source, int32_t& remaining)
{
    if (m_failed) return false;
    const uint32_t n = std::min<uint32_t>(BlockSize - m_write, remaining > 0 ? uint32_t(remaining) : 0);
    if (n) std::memcpy(m_buffer + m_write, source, n);
    remaining -= int32_t(n);
    m_write += n;
    return true;
}

bool clMemoryElement::Peek(int32_t& remaining, void* destination) const
{
    if (m_failed) return false;
    const uint32_t n = std::min<uint32_t>(remaining > 0 ? uint32_t(remaining) : 0, m_write - m_read);
    if (n) std::memcpy(destination, m_buffer + m_read, n);
    remaining -= int32_t(n);
    return true;
}

bool clMemoryElement::Read(int32_t& remaining, void* destination)
{
    const int32_t before = remaining;
    if (!Peek(remaining, destination)) return false;
    m_read += uint32_t(before - remaining);
    return true;
}

bool clFifo::Push(const void* source, uint32_t length)
{
    // Push keeps the byte count within its signed 32-bit range.
    if (length > uint32_t(INT32_MAX - m_byteCount)) throw std::bad_alloc();
    const char* p = static_cast<const char*>(source);
    int32_t remaining = int32_t(length);
    if (remaining > 0 && !empty()) {
        const int32_t before = remaining;
        back()->Write(p, remaining);
        p += before - remaining;
    }
    while (remaining > 0) {
        auto* block = new clMemoryElement;
        push_back(block);
        const int32_t before = remaining;
        // A block without a buffer takes nothing; exhaustion is fatal here.
        if (!block->Write(p, remaining)) throw std::bad_alloc();
        p += before - remaining;
    }
    m_byteCount += int32_t(length);
    return true;
}

bool clFifo::Pop(int32_t length, void* destination)
{
    if (length > m_byteCount || length < 0) return false;
    char* out = static_cast<char*>(destination);
    int32_t remaining = length;
    while (remaining > 0 && !empty()) {
        const int32_t before = remaining;
        front()->Read(remaining, out + (length - before));
        if (front()->IsEmpty()) DeleteAt(begin());
    }
    m_byteCount -= length - remaining;
    return true;
}

bool clFifo::Peek(uint32_t length, void* destination) const
{
    char* out = static_cast<char*>(destination);
    int32_t remaining = int32_t(std::min<uint32_t>(length, INT32_MAX));
    const int32_t total = remaining;
    for (auto it = begin(); remaining > 0 && it != end(); ++it) {
        const int32_t before = remaining;
        (*it)->Peek(remaining, out + (total - before));
    }
    return remaining == 0;
}

bool clFifo::Clear()
{
    while (!empty()) DeleteAt(begin());
    m_byteCount = 0;
    return true;
}

bool clFifo::SaveToFile(const char* path) const
{
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    char chunk[clMemoryElement::BlockSize];
    for (const clMemoryElement* block : *this) {
        int32_t remaining = clMemoryElement::BlockSize;
        block->Peek(remaining, chunk);
        std::fwrite(chunk, 1, clMemoryElement::BlockSize - size_t(remaining), f);
    }
    std::fclose(f);
    return true;
}

bool clFifo::LoadFromFile(const char* path)
{
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char chunk[clMemoryElement::BlockSize];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) Push(chunk, uint32_t(n));
    std::fclose(f);
    return true;
}
