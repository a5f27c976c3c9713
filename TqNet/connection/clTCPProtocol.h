// The connection layer's non-blocking TCP stream with a byte FIFO on each side.
//
// Read appends what the socket holds to the input FIFO (at most
// MaxReceivesPerRead slices of 1000 bytes a call, taken in receives of up to
// ReadChunk bytes); Send writes at once what
// the socket takes, in one call however long the buffer, and keeps the rest,
// in order, in the output FIFO, which Flush writes later in chunks of up to
// FlushChunk bytes (writes are not sliced: one send per buffer saves a system
// call per 1000 bytes, and the bytes on the wire are the same). The error code is 0 while healthy, 151 after more than
// the receive time-out (seconds) without input, -1 after the peer closed,
// otherwise the WSA number of the failing call; only a new Connect clears it.
// Framing is the connection element's business. Times come from clNowMs.
// Read stops receiving while the input holds m_inputBound bytes or more (the
// socket's receive queue and the peer's window then hold the rest back), so a
// peer that streams faster than its frames are taken cannot grow the input
// without end; time spent paused so is not silence for the receive time-out.
// An object is driven by one thread.
#pragma once

#include "connection/clFifo.h"
#include "connection/clSocket.h"

#include <cstdint>

constexpr int32_t clErrorTimeout = 151;
constexpr int32_t clErrorPeerClosed = -1;

class clTCPProtocol : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr uint32_t SliceSize = 1000;
    // Bounds one Read: a peer that keeps the socket full cannot hold the pump.
    // Decided here: 64 slices (one receive of ReadChunk at most). A pump then
    // decodes some 640 short messages, whose blocks the owner takes and frees
    // while they are still in the cache; four times that overflowed it and
    // cost a fifth of the loopback rate of 100-byte frames.
    static constexpr int MaxReceivesPerRead = 64;
    // Decided here: the most one receive asks for (a 64 KiB receive costs
    // about what a 1000-byte one does).
    static constexpr uint32_t ReadChunk = 64 * 1024;
    // Input held before reading pauses; the connection element raises it to
    // the length of a frame that is longer.
    static constexpr int32_t InputBound = 256 * 1024;
    static constexpr uint32_t FlushChunk = 64 * 1024;
    // Decided here: up to 8 KiB waiting in the input (the start of a frame
    // that a receive cut) move in front of the next receive's bytes, so that
    // a stream of frames of up to that length is read where it was received.
    static constexpr uint32_t CarryBytes = 8 * 1024;

    clTCPProtocol();
    virtual ~clTCPProtocol();
    clTCPProtocol(const clTCPProtocol&) = delete;
    clTCPProtocol& operator=(const clTCPProtocol&) = delete;

    bool SetTimeout(int32_t seconds);
    bool Read();
    // Read, with the bytes handed to take(context, bytes, length) before they
    // reach the input: take returns how many of them, from the front, it used
    // (whole frames, read where they lie, one copy fewer); the rest goes to
    // the input, behind which nothing is then waiting. Bytes waiting in the
    // input, up to CarryBytes of them, are moved in front first, in order.
    // The receives, their stopping terms and the result are Read's; with more
    // waiting, or when reading fails, every byte goes to the input as Read
    // puts it and take is not called.
    using Taker = uint32_t (*)(void* context, uint8_t* bytes, uint32_t length);
    bool Read(Taker take, void* context);
    bool Flush();
    bool Send(const void* bytes, uint32_t length);
    // Send of the buffers' bytes, in order, as of one buffer holding them all
    // (a gather write: one call, no copy first). The buffers are changed.
    // While bytes of an earlier write wait in the output it takes nothing and
    // returns false: the caller keeps them queued until Flush has written them.
    bool SendV(WSABUF* buffers, uint32_t count);
    int32_t SendRaw(const void* bytes, uint32_t length);
    int32_t ReceiveRaw(void* buffer, uint32_t size);
    bool Close();
    bool GetLocalAddress(char* address, uint16_t& port);
    bool GetLocalAddressValue(uint32_t& address, uint16_t& port);
    bool GetPeerAddress(char* address, uint16_t& port);
    bool GetPeerAddressValue(uint32_t& address, uint16_t& port);
    void PrintState() const;

    clFifo m_input;
    clFifo m_output;
    clSocket m_socket;
    int32_t m_error = 0;
    uint8_t m_connected = 0;
    int64_t m_lastWriteMs;
    int64_t m_lastReadMs;
    int32_t m_timeout = 0;
    int32_t m_inputBound = InputBound;
};

class clTCPClient : public clTCPProtocol {
public:
    clTCPClient() = default;
    // Takes over an accepted socket.
    explicit clTCPClient(clSocket& accepted);
    ~clTCPClient() override;

    bool Connect(uint32_t address, uint16_t port);
    bool Connect(const char* host, uint16_t port);
};

class clTCPServer : public clTCPProtocol {
public:
    ~clTCPServer() override;

    bool Listen(uint16_t port);
    clTCPClient* Accept();
};
