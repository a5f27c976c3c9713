// Raw little-endian float runs on binary streams, the stream form of every
// math value type. A read either fills all n floats or none: on a short
// stream the output is left untouched, the stream's failbit is set and the
// result is false, so a damaged file never leaves half a value behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

bool HvReadFloats(std::istream& in, float* out, size_t count);
bool HvWriteFloats(std::ostream& out, const float* values, size_t count);

// A 32-bit little-endian count or index, as the compound math records (the
// rigid body) carry them; the same all-or-nothing rule.
bool HvReadU32(std::istream& in, uint32_t& out);
bool HvWriteU32(std::ostream& out, uint32_t value);
