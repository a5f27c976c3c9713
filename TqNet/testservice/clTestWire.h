// The item forms the test service's handlers read and write: texts and the
// protocol's little-endian 32-bit binaries.
#pragma once

#include "connection/clDataList.h"

#include <cstdint>
#include <string>

namespace cltest {

inline void AddBinary32(clDataList& list, int32_t value)
{
    const uint32_t v = uint32_t(value);
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    list.AddBinary(b, 4);
}

inline int32_t Int32(const uint8_t b[4]) { return int32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24); }

// The 32-bit binary at index; false when the item is no 4-byte binary.
inline bool Binary32(const clDataList& list, uint32_t index, int32_t& out)
{
    uint8_t b[4];
    if (!list.GetBinary(b, 4, index)) return false;
    out = Int32(b);
    return true;
}

inline bool Text(const clDataList& list, uint32_t index, std::string& out)
{
    clDataStr* s = nullptr;
    if (!list.GetStringItem(s, index)) return false;
    out.assign(s->data(), s->size());
    return true;
}

} // namespace cltest
