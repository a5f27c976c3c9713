// Little-endian field readers and writers for the binary std::istream/std::ostream
// forms of the engine's strings, math types and objects.
//
// Every field is written byte by byte with its explicit width. ReadLE returns
// false and sets the stream's failbit on a short or failed stream; the value is
// then zero, never left half-read.
#pragma once

#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <type_traits>

template <class T>
inline void WriteLE(std::ostream& out, T value)
{
    static_assert(std::is_arithmetic_v<T>);
    using U = std::conditional_t<sizeof(T) == 1, uint8_t,
              std::conditional_t<sizeof(T) == 2, uint16_t,
              std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    U bits;
    std::memcpy(&bits, &value, sizeof(T));
    char bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<char>(bits >> (8 * i));
    out.write(bytes, sizeof(T));
}

template <class T>
inline bool ReadLE(std::istream& in, T& value)
{
    static_assert(std::is_arithmetic_v<T>);
    using U = std::conditional_t<sizeof(T) == 1, uint8_t,
              std::conditional_t<sizeof(T) == 2, uint16_t,
              std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    unsigned char bytes[sizeof(T)] = {};
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof(T)) || in.gcount() != sizeof(T)) {
        in.setstate(std::ios::failbit);
        value = T{};
        return false;
    }
    U bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<U>(static_cast<U>(bytes[i]) << (8 * i));
    std::memcpy(&value, &bits, sizeof(T));
    return true;
}

// Bytes a seekable stream still holds from its read position, or -1 when it
// cannot tell (not seekable, or no buffer). Readers compare stored counts with
// it before they allocate.
inline int64_t HvStreamBytesLeft(std::istream& in)
{
    std::streambuf* buf = in.rdbuf();
    if (!buf || !in.good()) return -1;
    const std::streampos here = buf->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(-1)) return -1;
    const std::streampos end = buf->pubseekoff(0, std::ios::end, std::ios::in);
    buf->pubseekpos(here, std::ios::in);
    if (end == std::streampos(-1) || end < here) return -1;
    return static_cast<int64_t>(end - here);
}

// The rest of a stream as bytes, read a block at a time (a character at a
// time through stream iterators cost most of a data file's load in the
// sanitized builds). Reads to the end; the stream is left failed at it.
template <class Bytes>
inline Bytes HvReadRest(std::istream& in)
{
    Bytes out;
    if (const int64_t left = HvStreamBytesLeft(in); left > 0) out.reserve(static_cast<size_t>(left));
    char block[16384];
    while (in) {
        in.read(block, sizeof block);
        out.insert(out.end(), block, block + in.gcount());
    }
    return out;
}

// True when a record of count x unitBytes can still be in the stream: false
// when a seekable stream holds fewer bytes. A stream that cannot tell passes,
// and the reads that follow stop at its end.
inline bool HvStreamHolds(std::istream& in, uint64_t count, uint64_t unitBytes)
{
    const int64_t left = HvStreamBytesLeft(in);
    if (left < 0) return in.good();
    if (unitBytes == 0) return true;
    return count <= static_cast<uint64_t>(left) / unitBytes;
}

// Whether n more bytes can be taken from the stream: checked against what a
// seekable stream holds, and against a 256 MiB ceiling for any other, so that
// no size read from a file makes an allocation the file cannot fill.
inline bool HvStreamFits(std::istream& in, uint64_t n)
{
    const int64_t left = HvStreamBytesLeft(in);
    if (left >= 0) return n <= uint64_t(left);
    return in.good() && n <= (uint64_t(256) << 20);
}

// Reads exactly n bytes into out; false (failbit set) on a short stream.
inline bool HvReadBytes(std::istream& in, void* out, size_t n)
{
    if (n == 0) return bool(in);
    in.read(static_cast<char*>(out), std::streamsize(n));
    if (in.gcount() != std::streamsize(n)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}
