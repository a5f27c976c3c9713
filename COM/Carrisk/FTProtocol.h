// The UDP file-transfer exchange between a sender and a receiver: frames of
// [id (bits 0-6) | last (bit 7)] [length high] [length low] [data], ids 0..6
// in turn, at most three frames in flight; the receiver accepts frames only
// in order and answers every datagram with one byte, an id (see below; bit 7
// set in the six final acknowledgements after the last frame).
//
// Ids repeat every seven frames, so a copy of a frame (or of its
// acknowledgement) that comes late can carry the id now awaited. Without
// changing the wire, each side guards against its own kind of late copy:
// - The sender reads the acknowledgements already waiting before it sends a
//   new frame: one of them may carry the id the new frame takes.
// - The receiver keeps the last frame it accepted under each id; a frame with
//   the awaited id that repeats it byte for byte is a late copy, dropped
//   unanswered. So that no real frame looks like one, the sender never sends
//   a new frame identical to the last one it sent under that id: such a frame
//   goes one byte shorter (the byte leads the next frame).
// - A final acknowledgement counts only for the last frame.
// - The receiver answers a frame ahead of the awaited one (which it does not
//   take) with the id of the last frame it accepted, not the frame's own id:
//   answered with its own, it would pass for accepted whenever the sender awaited that
//   id, the sender would run ahead and a new frame under the awaited id would
//   land at a wrong offset. A frame it took before (a resent one) is still
//   answered with its own id, which is true and lets a sender that lost that
//   acknowledgement go on. The byte on the wire is the same.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/Types.h"
#include "sock/WinSock.h"

namespace ft {

constexpr size_t kHeader = 3;
constexpr size_t kMaxData = 1277;
constexpr size_t kMaxDatagram = kHeader + kMaxData; // 1280
constexpr uint32_t kStartFrameSize = 253;
constexpr int kWindowSize = 3;
constexpr uint8_t kIds = 7;

// A transfer whose peer stays silent this long ends as timed out. The
// protocol's limit is 10 s; tests shorten it so their silent peers end soon.
constexpr DWORD kInactivityLimitMs = 10000;
DWORD InactivityLimitMs();
void SetInactivityLimitMs(DWORD ms);

inline uint8_t NextId(uint8_t id) { return id == kIds - 1 ? 0 : static_cast<uint8_t>(id + 1); }

struct FrameSlot {
    uint8_t header = 0; // id and last flag
    uint16_t length = 0;
    uint8_t datagram[kMaxDatagram] = {};
    bool empty = true;
    DWORD sendTime = 0;
    uint8_t* Data() { return datagram + kHeader; }
    const uint8_t* Data() const { return datagram + kHeader; }
};

// The sender's protocol state.
class CFTSendWindow {
public:
    SOCKET socket = INVALID_SOCKET;
    uint8_t acknowledgedId = 0;
    uint8_t expectedId = 0;
    uint8_t nextId = 0;
    int inFlight = 0;
    uint32_t bytesAcknowledged = 0;
    bool finalFlag = false;
    FrameSlot slots[kWindowSize];
    uint32_t lastGoodSize = kStartFrameSize;
    bool probing = true;

    // Builds the frame in the next free slot and sends it; the send's result.
    int SendFrame(const uint8_t* data, uint16_t length, bool last);
    // Takes one acknowledgement byte: true when it is the one awaited (the
    // window then moves on).
    bool TakeAck(uint8_t ack);
    // Reads up to two pending datagrams away, then sends the frames in flight again.
    void Resend();
    // Frame-size rule after a valid acknowledgement (success) or before a resend.
    void Adapt(bool success, uint32_t* frameSize);
    // Whether a new frame of these bytes would repeat the last one sent under
    // the id it would take.
    bool RepeatsLastUnderItsId(const uint8_t* data, uint16_t length, bool last) const;

    // Acknowledged frames since the last failure, for all senders of the process.
    static std::atomic<uint32_t> successCount;

private:
    FrameSlot lastUnderId_[kIds]; // the last new frame sent under each id
};

// The receiver's protocol state.
class CFTReceiveWindow {
public:
    SOCKET socket = INVALID_SOCKET;
    uint8_t lastId = 0;
    uint8_t expectedId = 0;
    FrameSlot slot;
    uint32_t bytesAccepted = 0;
    uint32_t framesAccepted = 0;

    enum Result {
        kMalformed,  // dropped: no acknowledgement
        kOutOfOrder, // acknowledged with its own id, nothing written
        kValid,      // in order: its data is to be written, then acknowledged
        kLateCopy,   // the awaited id, but a copy of the frame accepted under it before: dropped
    };
    // Judges one received datagram (n bytes, copied into the slot). A datagram
    // under 3 bytes, or whose length field claims more data than it carries or
    // more than 1277 bytes, is malformed and dropped; the transfer goes on.
    Result Take(const uint8_t* datagram, size_t n);
    bool SlotIsLast() const { return (slot.header & 0x80) != 0; }
    // The acknowledgement of the datagram just judged (see above): its own id
    // when it is the frame just taken or one of the window taken before it,
    // else the id of the last frame taken (6 before any, as the id before 0).
    uint8_t AckId() const;

private:
    FrameSlot lastUnderId_[kIds]; // the last frame accepted under each id
};

// Whether a slot holds exactly this frame.
bool SameFrame(const FrameSlot& slot, uint8_t header, const uint8_t* data, uint16_t length);

} // namespace ft
