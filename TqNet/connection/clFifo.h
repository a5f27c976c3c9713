// clFifo: the first-in first-out byte queue behind every TCP stream.
//
// Bytes are stored in a chain of fixed 1024-byte blocks (clMemoryElement), so a
// push never moves bytes already queued; a block leaves the chain as soon as
// its unread bytes are popped. The byte count is the number of bytes queued.
// The file form is the queued bytes, front first, with no header.
// A queue is used by one thread at a time.
// Memory goes back to the system, not only to the heap's free lists: when a
// queue that grew past ReleaseThreshold empties (a drained input, Clear,
// destruction), the heap's free pages are returned (the blocks of a long
// stream are scattered between other allocations and would otherwise stay).
// Emptied blocks go to a pool of the thread (up to PoolBlocks) and are taken
// by the next pushes of any queue on that thread that need new blocks: a
// stream that fills and drains its input again and again then allocates
// nothing (each 1024-byte request would make the heap merge all its small free
// chunks, which a burst of messages leaves by the thousand). Pooled blocks
// count in no queue's held bytes; the release above empties the pool, and the
// thread's kept small blocks (ExtAllocTrim), too; a drain of a live queue
// does so at most once per ReleaseIntervalMs.
#pragma once

#include "connection/ExtAlloc.h"
#include "connection/clPointerList.h"

#include <chrono>
#include <cstdint>

class clMemoryElement : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr uint32_t BlockSize = 1024;

    clMemoryElement();
    ~clMemoryElement();
    clMemoryElement(const clMemoryElement&) = delete;
    clMemoryElement& operator=(const clMemoryElement&) = delete;

    bool Write(const void* source, int32_t& remaining);
    bool Peek(int32_t& remaining, void* destination) const;
    bool Read(int32_t& remaining, void* destination);
    // Takes up to remaining unread bytes without copying them; how many.
    int32_t Skip(int32_t remaining)
    {
        const uint32_t left = m_write - m_read;
        const uint32_t n = remaining <= 0 ? 0 : uint32_t(remaining) < left ? uint32_t(remaining) : left;
        m_read += n;
        return int32_t(n);
    }
    // The unread bytes in place and their number (none in a failed block).
    char* Unread(uint32_t& length)
    {
        length = m_failed ? 0 : m_write - m_read;
        return m_buffer + m_read;
    }
    bool IsEmpty() const { return m_read == m_write; }
    bool IsFull() const { return m_write == BlockSize; }
    bool IsFailed() const { return m_failed; }
    // Back to a new block's state, keeping the buffer.
    void Reset() { m_read = m_write = 0; }

private:
    char* m_buffer;
    uint32_t m_read = 0;
    uint32_t m_write = 0;
    bool m_failed;
};

class clFifo : public clPointerList<clMemoryElement*> {
public:
    static constexpr int32_t ReleaseThreshold = 256 * 1024;
    // Decided here: a drained live queue gives memory back at most once a
    // second (Clear and destruction always do).
    static constexpr int ReleaseIntervalMs = 1000;
    // Decided here: 320 pooled blocks a thread (320 KiB however many
    // connections it drives): a whole input bound of 256 KiB and a spilled
    // 64 KiB write refill from the pool.
    static constexpr int PoolBlocks = 320;

    clFifo() = default;
    ~clFifo() override;

    bool Push(const void* source, uint32_t length);
    bool Pop(int32_t length, void* destination);
    bool Peek(uint32_t length, void* destination) const;
    // The bytes at the front that lie back to back in its first block, in
    // place (length: how many; null and 0 when empty): a reader takes a whole
    // message from there without copying it, then drops it.
    uint8_t* FrontBytes(uint32_t& length)
    {
        length = 0;
        if (empty()) return nullptr;
        char* p = front()->Unread(length);
        return length ? reinterpret_cast<uint8_t*>(p) : nullptr;
    }
    // Pop without a destination: the bytes are taken and forgotten.
    bool Drop(int32_t length);
    // Drop of length bytes of the contiguous ones FrontBytes just gave; inline
    // when fewer (the front block stays, holding the rest), as a reader drops
    // every message it decodes in place.
    void DropFront(uint32_t length, uint32_t contiguous)
    {
        if (length < contiguous) {
            front()->Skip(int32_t(length));
            m_byteCount -= int32_t(length);
        } else {
            Drop(int32_t(length));
        }
    }
    bool Clear();
    bool SaveToFile(const char* path) const;
    bool LoadFromFile(const char* path);

    int32_t m_byteCount = 0;

    // Bytes held in blocks by every queue of the process.
    static int64_t HeldBytes();
    // How often queues gave memory back to the system.
    static int64_t Releases();
    // Blocks in the calling thread's pool.
    static int PooledBlocks();

private:
    // closing: the queue is cleared or destroyed (always gives back).
    void Drained(bool closing);
    void RetireFront();
    int32_t m_peak = 0; // the most bytes queued since the queue was last empty
    bool m_released = false;                           // gave memory back before
    std::chrono::steady_clock::time_point m_lastRelease; // when it last did
};
