// clFifo: the first-in first-out byte queue behind every TCP stream.
//
// Bytes are stored in a chain of fixed 1024-byte blocks (clMemoryElement), so a
// push never moves bytes already queued; a block is freed as soon as its
// unread bytes are popped. The byte count is the number of bytes queued.
// The file form is the queued bytes, front first, with no header.
// A queue is used by one thread at a time.
// Memory goes back to the system, not only to the heap's free lists: when a
// queue that grew past ReleaseThreshold empties (a drained input, Clear,
// destruction), the heap's free pages are returned (the blocks of a long
// stream are scattered between other allocations and would otherwise stay).
// Up to MaxSpareBlocks emptied blocks are kept aside and taken by the next
// pushes that need new blocks: a stream that fills and drains the queue again
// and again then allocates nothing (and each 1024-byte request would make the
// heap merge its small free chunks). The spares go with Clear, destruction
// and the release above.
#pragma once

#include "connection/ExtAlloc.h"
#include "connection/clPointerList.h"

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
    // Decided here: 16 spare blocks, 16 KiB a queue at most (a service with
    // a thousand connections holds no more than 32 MiB so), enough for a
    // steady stream of small messages.
    static constexpr int MaxSpareBlocks = 16;

    clFifo() = default;
    ~clFifo() override;

    bool Push(const void* source, uint32_t length);
    bool Pop(int32_t length, void* destination);
    bool Peek(uint32_t length, void* destination) const;
    bool Clear();
    bool SaveToFile(const char* path) const;
    bool LoadFromFile(const char* path);

    int32_t m_byteCount = 0;

    // Bytes held in blocks by every queue of the process.
    static int64_t HeldBytes();
    // How often queues gave memory back to the system.
    static int64_t Releases();

private:
    void Drained();
    void RetireFront();
    void FreeSpares();
    clMemoryElement* m_spares[MaxSpareBlocks] = {}; // emptied blocks kept for the next pushes
    int m_spareCount = 0;
    int32_t m_peak = 0; // the most bytes queued since the queue was last empty
};
