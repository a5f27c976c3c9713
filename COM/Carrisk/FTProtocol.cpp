#include "Carrisk/FTProtocol.h"

#include <atomic>
#include <cstring>

#include "time/Time.h"

namespace ft {

namespace {
std::atomic<DWORD> g_inactivityLimitMs{kInactivityLimitMs};
}

DWORD InactivityLimitMs() { return g_inactivityLimitMs.load(std::memory_order_relaxed); }
void SetInactivityLimitMs(DWORD ms) { g_inactivityLimitMs.store(ms, std::memory_order_relaxed); }

std::atomic<uint32_t> CFTSendWindow::successCount{0};

bool SameFrame(const FrameSlot& slot, uint8_t header, const uint8_t* data, uint16_t length)
{
    return !slot.empty && slot.header == header && slot.length == length &&
           (length == 0 || std::memcmp(slot.Data(), data, length) == 0);
}

bool CFTSendWindow::RepeatsLastUnderItsId(const uint8_t* data, uint16_t length, bool last) const
{
    return SameFrame(lastUnderId_[nextId], static_cast<uint8_t>(nextId | (last ? 0x80 : 0)), data, length);
}

int CFTSendWindow::SendFrame(const uint8_t* data, uint16_t length, bool last)
{
    if (inFlight >= kWindowSize || length > kMaxData) return SOCKET_ERROR;
    FrameSlot& s = slots[inFlight];
    s.header = static_cast<uint8_t>(nextId | (last ? 0x80 : 0));
    nextId = NextId(nextId);
    s.length = length;
    s.datagram[0] = s.header;
    s.datagram[1] = static_cast<uint8_t>(length >> 8);
    s.datagram[2] = static_cast<uint8_t>(length & 0xFF);
    if (length) std::memcpy(s.Data(), data, length);
    int r = static_cast<int>(::send(socket, s.datagram, kHeader + length, MSG_NOSIGNAL));
    s.sendTime = GetTickCount();
    s.empty = false;
    lastUnderId_[s.header & 0x7F] = s;
    ++inFlight;
    return r;
}

bool CFTSendWindow::TakeAck(uint8_t ack)
{
    acknowledgedId = ack & 0x7F;
    finalFlag = (ack & 0x80) != 0;
    if (acknowledgedId != expectedId || inFlight == 0) return false;
    // Bit 7 follows only the last frame: on any other it is a late copy.
    if (finalFlag && !(slots[0].header & 0x80)) return false;
    expectedId = NextId(expectedId);
    bytesAcknowledged += slots[0].length;
    for (int i = 0; i + 1 < kWindowSize; ++i) slots[i] = slots[i + 1];
    --inFlight;
    slots[kWindowSize - 1].empty = true;
    for (int i = inFlight; i < kWindowSize; ++i) slots[i].empty = true;
    return true;
}

void CFTSendWindow::Resend()
{
    uint8_t discard[kMaxDatagram];
    for (int i = 0; i < 2; ++i) {
        (void)::recv(socket, discard, sizeof discard, MSG_DONTWAIT);
        Sleep(50);
    }
    for (auto& s : slots) {
        if (s.empty) break;
        (void)::send(socket, s.datagram, kHeader + s.length, MSG_NOSIGNAL);
        s.sendTime = GetTickCount();
    }
}

void CFTSendWindow::Adapt(bool success, uint32_t* frameSize)
{
    if (success) {
        if (probing) {
            lastGoodSize = *frameSize;
            *frameSize = *frameSize + 64 > kMaxData ? static_cast<uint32_t>(kMaxData) : *frameSize + 64;
        } else if (++successCount % 250 == 0) {
            probing = true;
        }
        return;
    }
    lastGoodSize = lastGoodSize > 128 ? lastGoodSize - 128 : 0;
    *frameSize = lastGoodSize < kStartFrameSize ? kStartFrameSize : lastGoodSize;
    probing = false;
    successCount = 0;
}

CFTReceiveWindow::Result CFTReceiveWindow::Take(const uint8_t* datagram, size_t n)
{
    if (n < kHeader || n > kMaxDatagram) return kMalformed;
    size_t length = (static_cast<size_t>(datagram[1]) << 8) | datagram[2];
    if (length > kMaxData || length > n - kHeader) return kMalformed;
    std::memcpy(slot.datagram, datagram, kHeader + length);
    slot.header = datagram[0];
    slot.length = static_cast<uint16_t>(length);
    slot.empty = false;
    const uint8_t id = slot.header & 0x7F;
    if (id == expectedId && SameFrame(lastUnderId_[id], slot.header, slot.Data(), slot.length)) return kLateCopy;
    lastId = id;
    if (lastId != expectedId) return kOutOfOrder;
    lastUnderId_[id] = slot;
    ++framesAccepted;
    expectedId = NextId(expectedId);
    bytesAccepted += slot.length;
    return kValid;
}

uint8_t CFTReceiveWindow::AckId() const
{
    const uint8_t previous = expectedId == 0 ? kIds - 1 : static_cast<uint8_t>(expectedId - 1);
    if (lastId >= kIds) return previous;
    const uint32_t behind = static_cast<uint32_t>((expectedId + kIds - lastId) % kIds); // 1: the last taken
    return behind >= 1 && behind <= static_cast<uint32_t>(kWindowSize) && behind <= framesAccepted ? lastId : previous;
}

} // namespace ft
