// clDataSerialize: the byte form of a data tree, the payload of a service message.
//
// Items follow one another with a tag byte each: "s" text and NUL, "L" a 32-bit
// number most significant byte first, "b" a 32-bit big-endian length and the
// bytes, "[" nested items and "]". The root list has no brackets. References
// are written as their targets. The reader checks every length against the
// bytes left and accepts at most clDataSerialize::MaxDepth nested lists; on
// failure it returns false with what it read so far in the out list, which the
// caller discards.
#pragma once

#include "connection/ExtAlloc.h"
#include "connection/clDataList.h"
#include "connection/clScramble.h"

class clDataSerialize : public virtual ExtAlloc::OverrideAllocOperators {
public:
    static constexpr int MaxDepth = 64;

    virtual ~clDataSerialize() = default;

    bool Serialize(const clDataList& root, clDataBin& out) const;
    // The length of root's byte form; false when Serialize would fail.
    // Static, as they keep no state: an encoder calls them per message.
    static bool SerializedSize(const clDataList& root, uint64_t& size);
    // Root's byte form into out, which holds the SerializedSize bytes (only
    // after SerializedSize succeeded): one pass, no growing buffer.
    static void SerializeTo(const clDataList& root, uint8_t* out);
    // Root's byte form in one pass into the first length bytes of out, which
    // grows as needed (never shrinks, so a reused buffer stops allocating);
    // false where SerializedSize fails, and for a form longer than limit
    // bytes (then nothing past limit is written).
    static bool SerializeInto(const clDataList& root, ExtAlloc::vector<uint8_t>& out, uint32_t limit,
                              uint32_t& length);
    // Root's byte form as runs over its texts' and blocks' own bytes and over
    // the tags, lengths and text ends written into marks (markRoom bytes), in
    // order; length is their sum. False, for the caller to take SerializeInto
    // instead, where that refuses and also when the form needs more than
    // maxRuns runs or markRoom mark bytes or is longer than limit.
    static bool SerializeRuns(const clDataList& root, clByteRun* runs, uint32_t maxRuns, uint32_t& count,
                              uint8_t* marks, uint32_t markRoom, uint32_t limit, uint32_t& length);
    // The short way of the common payload, a flat list of a few plain items
    // (texts, borrowed texts, numbers, blocks): the bytes SerializeRuns gives,
    // into runs (FlatRunRoom of them) and marks (FlatMarkRoom bytes), a list
    // of one block inline. 1: done; 0: a list of more than FlatItems items
    // or with another kind or an empty position (nothing decided); -1: flat,
    // but longer than limit (no run form).
    static constexpr uint32_t FlatItems = 8;
    static constexpr uint32_t FlatRunRoom = 2 * FlatItems + 1;
    static constexpr uint32_t FlatMarkRoom = 5 * FlatItems;
    static int FlatRuns(const clDataList& root, clByteRun* runs, uint32_t& count, uint8_t* marks, uint32_t limit,
                        uint32_t& length);

private:
    // FlatRuns of a list that is not one block.
    static int FlatItemRuns(const clDataList& root, clByteRun* runs, uint32_t& count, uint8_t* marks, uint32_t limit,
                            uint32_t& length);

public:
    bool Deserialize(const clDataBin& in, clDataList& out) const;
    // The same reader over a plain byte range.
    bool Deserialize(const void* bytes, uint32_t length, clDataList& out) const;
    // The same, without an object (a decoder calls it per message).
    static bool Read(const void* bytes, uint32_t length, clDataList& out);
    // Read, for bytes that lie in the block of out's owner and stay there
    // while out lives: up to slots blocks of the root list (none nested) are
    // built in the rooms at room (clDataBin::HostedRoom bytes each) over
    // their bytes where they lie (clDataBin::InHost), the rest as Read does.
    static bool ReadHosted(uint8_t* bytes, uint32_t length, clDataList& out, char* room, uint32_t slots);
};

inline int clDataSerialize::FlatRuns(const clDataList& root, clByteRun* runs, uint32_t& count, uint8_t* marks,
                                     uint32_t limit, uint32_t& length)
{
    if (root.size() > FlatItems) return 0;
    // The commonest payload, one block: its tag and length, then its bytes.
    if (root.size() == 1 && root[0] && root[0]->GetType() == clDataTypeBin) {
        const auto* b = static_cast<const clDataBin*>(root[0]);
        const uint32_t k = uint32_t(b->size());
        if (5 + uint64_t(k) > limit) return -1;
        marks[0] = 'b';
        marks[1] = uint8_t(k >> 24);
        marks[2] = uint8_t(k >> 16);
        marks[3] = uint8_t(k >> 8);
        marks[4] = uint8_t(k);
        runs[0] = clByteRun{marks, 5};
        runs[1] = clByteRun{reinterpret_cast<const uint8_t*>(b->data()), k};
        count = k ? 2 : 1;
        length = 5 + k;
        return 1;
    }
    return FlatItemRuns(root, runs, count, marks, limit, length);
}
