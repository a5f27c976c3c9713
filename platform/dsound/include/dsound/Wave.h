// RIFF/WAVE files: PCM, 8 or 16 bits, mono or stereo.
//
// ReadWave is bounded: every chunk's size is checked against the bytes left
// (of the RIFF form, which itself must fit in the input) before it is read,
// so a damaged file gives an error and never a read past the end. "fmt "
// must come before "data"; other chunks ("LIST", "fact", ...) are skipped,
// with the pad byte that follows a chunk of odd size (a pad missing at the
// very end of the form is tolerated). Reading stops at "data". A trailing
// partial frame in "data" is dropped. Anything but plain PCM (format tag 1)
// is refused, and so are other channel counts, sample widths and rates
// outside kMinRate..kMaxRate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dsound {

struct WaveFormat {
    uint16_t channels = 0;      // 1 or 2
    uint16_t bitsPerSample = 0; // 8 (unsigned) or 16 (signed, little-endian)
    uint32_t sampleRate = 0;    // frames per second
    uint16_t blockAlign = 0;    // bytes per frame: channels * bitsPerSample / 8
};

struct WaveSound {
    WaveFormat format;
    std::vector<uint8_t> data; // whole frames, as stored in the file

    uint32_t Frames() const { return format.blockAlign ? uint32_t(data.size() / format.blockAlign) : 0; }
};

enum class WaveError {
    None,
    NotRiff,          // no "RIFF" header
    NotWave,          // a RIFF form of another type
    FormPastEnd,      // the RIFF size runs past the end of the input
    ChunkPastEnd,     // a chunk's size runs past the end of the form
    NoFormat,         // "data" without a "fmt " before it, or no chunks
    FormatTooShort,   // "fmt " shorter than 16 bytes
    DuplicateFormat,  // a second "fmt "
    NotPcm,           // a format tag other than 1 (PCM)
    BadChannels,      // neither mono nor stereo
    BadBits,          // neither 8 nor 16 bits
    BadRate,          // sample rate outside kMinRate..kMaxRate
    BadBlockAlign,    // block align not channels * bits / 8
    NoData,           // no "data" chunk
};

// The rates played. A rate below a thousand frames a second is taken for a
// damaged header, not a sound.
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 192000;

// The text of an error, for the caller's message.
const char* WaveErrorText(WaveError error);

// Reads a wave file held in memory. On success fills *out; on failure leaves
// it empty and sets *where (when given) to the byte offset of the fault: the
// RIFF header (0), its size field (4), the form type (8), the chunk at fault
// (the offset of its id; for a format the "fmt " chunk's), or the end of the
// form when a chunk is missing.
WaveError ReadWave(const uint8_t* bytes, size_t size, WaveSound* out, size_t* where = nullptr);

} // namespace dsound
