/*
 * Converts between floats or 32-bit integers and little-endian bytes on a stream. The float
 * functions assemble each value with shifts, so the result does not depend on the machine's byte
 * order. Reads go through a temporary and reach the caller only once complete; writes go out in
 * runs and can stop part way.
 */
#include "foundation/HvMathStream.h"

#include <bit>
#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "foundation/HvStreamIO.h"

namespace {

constexpr size_t kLocalFloats = 16; // the largest math value, HvMatrix44

void Decode(const unsigned char* bytes, float* out, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = bytes + 4 * i;
        // 1.0f has the bits 0x3F800000, so it is stored as 00 00 80 3F and p[3] supplies the top
        // byte.
        const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                              uint32_t(p[3]) << 24;
        out[i] = std::bit_cast<float>(bits);
    }
}

} // namespace

bool HvReadFloats(std::istream& in, float* out, size_t count)
{
    // Read whole before anything is stored, so a short read changes nothing.
    unsigned char local[kLocalFloats * 4];
    std::vector<unsigned char> heap;
    unsigned char* bytes = local;
    // Up to 16 floats fit the stack buffer; only longer runs allocate.
    if (count > kLocalFloats) {
        heap.resize(count * 4);
        bytes = heap.data();
    }
    if (!in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count * 4)))
        return false;
    Decode(bytes, out, count);
    return true;
}

bool HvWriteFloats(std::ostream& out, const float* values, size_t count)
{
    unsigned char bytes[kLocalFloats * 4];
    for (size_t done = 0; done < count; done += kLocalFloats) {
        // 20 floats go out as a run of 16, then one of 4. If the second write fails, the first run
        // has already been handed to the stream.
        const size_t n = count - done < kLocalFloats ? count - done : kLocalFloats;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t bits = std::bit_cast<uint32_t>(values[done + i]);
            for (int k = 0; k < 4; ++k)
                bytes[4 * i + k] = static_cast<unsigned char>(bits >> (8 * k));
        }
        if (!out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(n * 4)))
            return false;
    }
    return true;
}

bool HvReadU32(std::istream& in, uint32_t& out)
{
    uint32_t v;
    if (!ReadLE(in, v)) return false; // a short read leaves out as it was
    out = v;
    return true;
}

bool HvWriteU32(std::ostream& out, uint32_t value)
{
    WriteLE(out, value);
    return static_cast<bool>(out);
}
