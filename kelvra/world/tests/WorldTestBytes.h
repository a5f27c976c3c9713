// Byte-building helpers for the world's hand-built fixtures.
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

namespace worldtest {

inline void U8(std::string& s, uint8_t v) { s.push_back(char(v)); }
// Low byte first on every host, because shifts split the value: 0x1234 is stored as 34 12.
inline void U16(std::string& s, uint16_t v) { U8(s, uint8_t(v)), U8(s, uint8_t(v >> 8)); }
inline void U32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i) U8(s, uint8_t(v >> (8 * i)));
}
inline void F32(std::string& s, float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    U32(s, b);
}
// The length counts the closing zero, so "ab" gives the length 3 and then three bytes.
inline void Str(std::string& s, const char* t)
{
    U32(s, uint32_t(std::strlen(t) + 1));
    s += t;
    U8(s, 0);
}
inline std::istringstream In(const std::string& s) { return std::istringstream(s, std::ios::binary); }

} // namespace worldtest
