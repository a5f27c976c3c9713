// Send and receive queues of a connection element (arrays of element
// pointers in queue order, clPointerQueue).
//
// clSendMsgQueue holds messages already in their wire form; clRcvMsgQueue holds
// decoded messages waiting for the owner. Both order by priority (flag bits
// 0-4), then overwrite flag (bit 5), then identifier, and drop the first older
// element with the overwrite flag whose kind, priority and identifier equal a
// new element's. With all keys equal both are first in, first out.
// The element count is 16 bits: a queue holding MaxElements refuses the next
// push (with a warning line). A queue belongs to one pumping thread.
#pragma once

#include "connection/clMessage.h"
#include "connection/clPointerQueue.h"
#include "sock/WinSock.h"

#include <cstdint>
#include <new>

class clSendMsgQueue;

class clSendElement {
public:
    // Takes over buffer (an ExtAllocMalloc block).
    clSendElement(uint8_t kind, uint8_t flags, int16_t identifier, uint8_t* buffer, uint32_t length)
        : m_kind(kind), m_flags(flags), m_identifier(identifier), m_buffer(buffer), m_length(length) {}
    ~clSendElement();
    clSendElement(const clSendElement&) = delete;
    clSendElement& operator=(const clSendElement&) = delete;
    // An element whose length-byte buffer lies in the same block, behind it
    // (one allocation a message instead of two); the caller fills m_buffer.
    static clSendElement* WithBuffer(uint8_t kind, uint8_t flags, int16_t identifier, uint32_t length);
    // The same element built in room that a queue's run gave (Pack), over
    // bytes of that run: a short one lies apart from its bytes, which follow
    // those of the one packed before (see clSendMsgQueue).
    static clSendElement* Packed(void* room, uint8_t kind, uint8_t flags, int16_t identifier, uint8_t* bytes,
                                 uint32_t length)
    {
        auto* e = ::new (room) clSendElement(kind, flags, identifier, bytes, length);
        e->m_inline = true;
        return e;
    }
    void Dump() const;
    bool IsInline() const { return m_inline; }

    // Elements come from the SDK's hooks (extra: the bytes of an inline
    // buffer behind the element), or from a queue's run (Packed).
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, uint32_t extra);
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, uint32_t extra) noexcept;

    uint8_t m_kind;
    uint8_t m_flags;
    int16_t m_identifier;
    uint8_t* m_buffer;
    uint32_t m_length;

private:
    bool m_inline = false; // m_buffer lies in this element's own block or run
};

class clRcvElement {
public:
    clRcvElement(uint8_t kind, uint8_t flags, int16_t identifier, clMessage* message)
        : m_kind(kind), m_flags(flags), m_identifier(identifier), m_message(message) {}
    ~clRcvElement()
    {
        if (!m_inMessage) delete m_message;
    }
    clRcvElement(const clRcvElement&) = delete;
    clRcvElement& operator=(const clRcvElement&) = delete;
    // An element kept in room behind its message in the message's own block
    // (one allocation a received message instead of two): deleting it
    // deletes the message and with it the element's room; once the message
    // is handed out (m_message null) it frees nothing.
    static clRcvElement* InMessage(void* room, uint8_t kind, uint8_t flags, int16_t identifier, clMessage* message)
    {
        auto* e = ::new (room) clRcvElement(kind, flags, identifier, message);
        e->m_inMessage = true;
        return e;
    }
    bool IsInMessage() const { return m_inMessage; }
    void Dump() const;

    // Elements come from the SDK's hooks, as every block of the layer, or lie
    // in their message's block; the delete reads which before the element goes.
    static void* operator new(std::size_t size) { return ExtAlloc::OverrideAllocOperators::operator new(size); }
    static void operator delete(clRcvElement* e, std::destroying_delete_t) noexcept;
    // Only for a new-expression whose constructor throws (delete takes the one above).
    static void operator delete(void* block) noexcept { ExtAllocFree(block); }

    uint8_t m_kind;
    uint8_t m_flags;
    int16_t m_identifier;
    clMessage* m_message;

private:
    bool m_inMessage = false;
};

constexpr int16_t clMaxQueueElements = 32767;

// What keeps a push from walking the whole queue: while every queued element
// has the same rank key, a new element outranks all of them or none, so it
// goes to the end; while none has the overwrite flag, nothing is replaced.
struct clQueueShape {
    bool uniform = true;
    uint8_t flags = 0;
    int16_t identifier = 0;
    int32_t overwriting = 0; // queued elements with the overwrite flag
};

// The elements a queue encodes itself (PushFields) are packed into runs of
// RunBytes, their wire forms one behind the other from the run's front and
// the elements from its back: a burst's bytes then lie back to back and go
// to the stream as a few long buffers, and a burst writes, gathers and
// frees memory in order, where blocks taken from the heap's free lists come
// back in the order of the last burst's frees, cold, one dependent load each.
// A run goes back when its last element is deleted (on whatever thread); a
// drained queue lets go of its run, so an idle connection holds none, and a
// thread keeps a few spare runs for the next burst. An element stuck in the
// queue holds at most its own run, which holds only that queue's elements.
class clSendMsgQueue : public clPointerQueue<clSendElement*>, public virtual ExtAlloc::OverrideAllocOperators {
public:
    // Decided here: 16 KiB runs, elements of up to 2 KiB in them (longer ones
    // are a block of their own), 8 spare runs a thread.
    static constexpr uint32_t RunBytes = 16 * 1024;
    static constexpr uint32_t LargestPacked = 2048;
    static constexpr int SpareRuns = 8;

    clSendMsgQueue() = default;
    ~clSendMsgQueue();

    // False, queuing nothing, when the message does not encode or the queue is full.
    bool Push(int16_t identifier, const clMessage& message);
    // Queues a wire form already encoded (an ExtAllocMalloc buffer the queue
    // takes over; freed at once when the queue is full, with false).
    bool PushEncoded(int16_t identifier, uint8_t kind, uint8_t flags, uint8_t* buffer, uint32_t length);
    // Encodes a service message with these fields straight into a new
    // element (no message object, one block for element and bytes); false,
    // queuing nothing, as Push.
    bool PushFields(int16_t identifier, uint8_t type, uint8_t flags, uint8_t source, uint8_t destination,
                    const clDataList* payload);
    // The wire forms of the leading elements, at most maximum bytes unless the
    // first alone is longer (free with ExtAllocFree); none on an empty queue.
    uint8_t* PeekBytes(uint32_t maximum, uint32_t& length) const;
    void DropBytes(uint32_t written);
    // The wire forms PeekBytes gives, as buffers over the elements' own bytes
    // (no copy; the wire forms of elements lying back to back in a run make
    // one buffer), handed to send(buffers, count, length); when it takes them
    // (true) the elements are dropped, without reading them again (a burst's
    // elements are out of the cache by then); the rest of a run whose
    // elements are queued in the order they were packed is gathered from the
    // queue's slots alone, without reading them at all. send may change the
    // buffers; the bytes stay until it returns. At most SendBuffers buffers
    // go to one send (fewer bytes then). False, queuing as before, on an
    // empty queue or when send refuses.
    static constexpr uint32_t SendBuffers = 64;
    template <class Send>
    bool SendFront(uint32_t maximum, Send&& send)
    {
        WSABUF buffers[SendBuffers];
        uint32_t count = 0;
        Gathered taken;
        if (!Gather(maximum, buffers, count, taken)) return false;
        if (!send(buffers, count, taken.bytes)) return false;
        DropGathered(taken);
        return true;
    }
    void Dump() const;
    // Room in the current run for an element object of size bytes and,
    // apart from it, behind the bytes packed before, its length wire bytes
    // (null: they do not fit a run).
    void* Pack(uint32_t size, uint32_t length, uint8_t*& bytes);
    // Pack, with the common case (room left in the current run) inline in
    // the queue's own code.
    void* PackHere(uint32_t size, uint32_t length, uint8_t*& bytes);
    // Lets go of the current run (its elements keep it until they go).
    void LeaveRun();

    int16_t m_count = 0;
    clQueueShape m_shape;

    struct Run; // a run's header, defined with the queue's code

private:
    // What a gather took from the front: the elements and, when all of them
    // lie in runs with their bytes, the runs and how many of them each holds.
    struct Gathered {
        // The bytes of a run's elements make at least one buffer: a gather
        // of short messages (a few hundred a run) never drops them one by one.
        static constexpr int MaxRuns = int(SendBuffers);
        uint32_t elements = 0;
        uint32_t bytes = 0;
        uint32_t overwriting = 0; // of them with the overwrite flag
        int runs = 0;             // -1: they are dropped one by one
        Run* run[MaxRuns];
        uint32_t inRun[MaxRuns];
    };
    bool Gather(uint32_t maximum, WSABUF* buffers, uint32_t& count, Gathered& taken) const;
    void DropGathered(const Gathered& taken);

    Run* m_run = nullptr;
};

class clRcvMsgQueue : public clPointerQueue<clRcvElement*>, public virtual ExtAlloc::OverrideAllocOperators {
public:
    // Decodes one whole wire message and queues it; bytes may be changed (a
    // game message is unscrambled in place, a service message read as is).
    bool Push(int16_t identifier, uint8_t* bytes, uint32_t length);
    clMessage* Pop();
    void Dump() const;

    int16_t m_count = 0;
    clQueueShape m_shape;
};
