// The byte forms of the stream tests: a 32-bit little-endian word, a text as
// its length and bytes.
#pragma once

#include <cstdint>
#include <string>

namespace quillon_test {

inline std::string Word(uint32_t w)
{
    return std::string{char(w & 0xFF), char(w >> 8 & 0xFF), char(w >> 16 & 0xFF), char(w >> 24)};
}
inline std::string Text(const std::string& s) { return Word(uint32_t(s.size())) + s; }

} // namespace quillon_test
