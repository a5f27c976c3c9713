// The data tree reader on arbitrary bytes: it must never crash, and what it
// accepts must write back to a form that reads the same; a message with that
// tree, encoded alone or into a send queue's element (each taking whichever
// way suits the tree), is the header and the scrambled form.
#include "connection/clDataSerialize.h"
#include "connection/clMsgQueue.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4000000) return 0;
    clDataSerialize s;
    clDataList tree;
    if (!s.Deserialize(data, uint32_t(size), tree)) return 0;
    clDataBin once;
    if (!s.Serialize(tree, once)) std::abort();
    clDataList again;
    if (!s.Deserialize(once, again)) std::abort();
    clDataBin twice;
    s.Serialize(again, twice);
    if (once.size() != twice.size()) std::abort();
    if (!once.empty() && std::memcmp(once.data(), twice.data(), once.size()) != 0) std::abort();

    const uint32_t body = uint32_t(once.size());
    uint32_t length = 0;
    uint8_t* wire = clTqMessage::EncodeFields(24, 0, 4, 2, &tree, length);
    if (TqHEADERSIZE + uint64_t(body) > MAXMESSAGESIZE) {
        if (wire) std::abort();
        return 0;
    }
    std::vector<uint8_t> want(TqHEADERSIZE + body);
    SetMessageSize(want.data(), TqHEADERSIZE + body);
    want[4] = 24;
    want[5] = 4 << 4 | 2;
    ScramblePayloadTo(reinterpret_cast<const uint8_t*>(once.data()), want.data() + TqHEADERSIZE, body);
    if (!wire || length != want.size() || std::memcmp(wire, want.data(), length) != 0) std::abort();
    ExtAllocFree(wire);
    clSendMsgQueue queue;
    if (!queue.PushFields(0, 24, 0, 4, 2, &tree) || queue.front()->m_length != want.size() ||
        std::memcmp(queue.front()->m_buffer, want.data(), want.size()) != 0)
        std::abort();
    return 0;
}
