#include "connection/clFifo.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
std::atomic<int64_t> g_heldBytes{0};
std::atomic<int64_t> g_releases{0};

// The thread's emptied blocks. Trivially destructible, so that a queue
// destroyed late in the thread's end (a thread_local or static one) still
// finds it; the closer below empties it first and marks it closed, and blocks
// retired after that go straight back to the heap.
struct BlockPool {
    clMemoryElement* blocks[clFifo::PoolBlocks];
    int count;
    bool closed;
};
thread_local BlockPool t_pool{};

void FreePool()
{
    while (t_pool.count > 0) {
        // A block's destructor takes it off the held bytes, which a pooled block has left already.
        g_heldBytes.fetch_add(clMemoryElement::BlockSize, std::memory_order_relaxed);
        delete t_pool.blocks[--t_pool.count];
    }
}

struct PoolCloser {
    ~PoolCloser()
    {
        FreePool();
        t_pool.closed = true;
    }
};

// A block with nothing in it for a push; held bytes count it from here.
clMemoryElement* TakeBlock()
{
    if (t_pool.count == 0) return new clMemoryElement;
    g_heldBytes.fetch_add(clMemoryElement::BlockSize, std::memory_order_relaxed);
    return t_pool.blocks[--t_pool.count];
}

// Takes an emptied block out of the held bytes into the pool, or deletes it.
void GiveBlock(clMemoryElement* block)
{
    static thread_local PoolCloser closer; // registered with the thread's first pooled block
    (void)closer;
    if (t_pool.closed || t_pool.count == clFifo::PoolBlocks || block->IsFailed()) {
        delete block;
        return;
    }
    block->Reset();
    g_heldBytes.fetch_sub(clMemoryElement::BlockSize, std::memory_order_relaxed);
    t_pool.blocks[t_pool.count++] = block;
}
} // namespace

clMemoryElement::clMemoryElement()
    : m_buffer(static_cast<char*>(ExtAllocMalloc(BlockSize))), m_failed(m_buffer == nullptr)
{
    if (m_buffer) g_heldBytes.fetch_add(BlockSize, std::memory_order_relaxed);
}

clMemoryElement::~clMemoryElement()
{
    if (m_buffer) g_heldBytes.fetch_sub(BlockSize, std::memory_order_relaxed);
    ExtAllocFree(m_buffer);
}

int64_t clFifo::HeldBytes() { return g_heldBytes.load(std::memory_order_relaxed); }
int64_t clFifo::Releases() { return g_releases.load(std::memory_order_relaxed); }
int clFifo::PooledBlocks() { return t_pool.count; }

clFifo::~clFifo() { Clear(); }

void clFifo::Drained(bool closing)
{
    if (m_peak < ReleaseThreshold) return;
    m_peak = 0;
    // A live stream that keeps reaching its input bound drains again and
    // again; giving everything back each time would throw away the thread's
    // kept blocks and the heap's pages that the next messages need at once
    // (every allocation then goes to the heap, with page faults). So a queue's
    // drains give back at most once per ReleaseIntervalMs; a queue that is
    // cleared or destroyed always does.
    const auto now = std::chrono::steady_clock::now();
    if (!closing && m_released && now - m_lastRelease < std::chrono::milliseconds(ReleaseIntervalMs)) return;
    m_released = true;
    m_lastRelease = now;
    FreePool();
    ExtAllocTrim();
    g_releases.fetch_add(1, std::memory_order_relaxed);
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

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
        clMemoryElement* block = TakeBlock();
        push_back(block);
        const int32_t before = remaining;
        // A block without a buffer takes nothing; exhaustion is fatal here.
        if (!block->Write(p, remaining)) throw std::bad_alloc();
        p += before - remaining;
    }
    m_byteCount += int32_t(length);
    m_peak = std::max(m_peak, m_byteCount);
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
        if (front()->IsEmpty()) RetireFront();
    }
    m_byteCount -= length - remaining;
    if (m_byteCount == 0) Drained(false);
    return true;
}

bool clFifo::Drop(int32_t length)
{
    if (length > m_byteCount || length < 0) return false;
    int32_t remaining = length;
    while (remaining > 0 && !empty()) {
        remaining -= front()->Skip(remaining);
        if (front()->IsEmpty()) RetireFront();
    }
    m_byteCount -= length - remaining;
    if (m_byteCount == 0) Drained(false);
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

void clFifo::RetireFront()
{
    clMemoryElement* block = front();
    erase(begin());
    GiveBlock(block);
}

bool clFifo::Clear()
{
    while (!empty()) RetireFront();
    m_byteCount = 0;
    Drained(true);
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
