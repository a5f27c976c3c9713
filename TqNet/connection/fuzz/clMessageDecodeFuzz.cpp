// The wire message decoders (payload unscrambled in place, or copied out
// first) and the receive queue on arbitrary frames: never a crash; the copying
// decoder takes what the in-place one takes, reads the same text and leaves
// its input as it was; a decoded service message encodes back to a frame
// that decodes to the same text.
#include "connection/clMsgQueue.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > MAXMESSAGESIZE + 16) return 0;
    std::vector<uint8_t> a(data, data + size), b = a, c = a, d = a;
    CheckMessageHeader(a.data(), uint32_t(a.size()));
    std::unique_ptr<clTqMessage> tq(clTqMessage::Decode(a.data(), uint32_t(a.size())));
    std::unique_ptr<clGameMessage> game(clGameMessage::Decode(b.data(), uint32_t(b.size())));
    std::unique_ptr<clTqMessage> copied(clTqMessage::DecodeCopy(d.data(), uint32_t(d.size())));
    if (!std::equal(d.begin(), d.end(), data) || bool(copied) != bool(tq)) std::abort();
    if (tq) {
        ExtAlloc::string inPlace, fromCopy;
        tq->ToText(inPlace);
        copied->ToText(fromCopy);
        if (inPlace != fromCopy) std::abort();
    }
    clRcvMsgQueue queue;
    queue.Push(0, c.data(), uint32_t(c.size()));
    delete queue.Pop();
    if (tq) {
        ExtAlloc::string first;
        tq->ToText(first);
        uint32_t n = 0;
        uint8_t* wire = tq->Encode(n);
        if (!wire) return 0;
        std::unique_ptr<clTqMessage> back(clTqMessage::Decode(wire, n));
        ExtAllocFree(wire);
        if (!back) std::abort();
        ExtAlloc::string second;
        back->ToText(second);
        if (first != second) std::abort();
    }
    if (game) {
        uint32_t n = 0;
        uint8_t* wire = game->Encode(n);
        if (!wire || n != size) std::abort();
        ExtAllocFree(wire);
    }
    return 0;
}
