/*
 * Turns a wave file held in memory into a PCM sound with its own copy of the samples, or into an
 * error code that can be put into words. The chunks are walked in file order, and the format has
 * to be accepted before the data, because its block align is what trims the data to whole frames.
 * The first data chunk ends the walk, so anything behind it goes unchecked. A failed read leaves
 * an empty sound behind, and the offset it reports is that of the offending field or chunk header.
 */
#include "dsound/Wave.h"

#include <cstring>

#include "core/ByteStream.h"

namespace dsound {

namespace {

bool IsId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// The fields are stored before they are checked, so after an error f may hold refused values;
// ReadWave keeps it in a local until the data is found.
WaveError ReadFormat(core::ByteReader& chunk, WaveFormat& f)
{
    // The six fields read below take 16 bytes; a longer chunk is accepted and its extra bytes are
    // ignored.
    if (chunk.Remaining() < 16) return WaveError::FormatTooShort;
    const uint16_t tag = chunk.U16();
    f.channels = chunk.U16();
    f.sampleRate = chunk.U32();
    chunk.U32(); // bytes per second: writers often get it wrong, and nothing needs it
    f.blockAlign = chunk.U16();
    f.bitsPerSample = chunk.U16();
    if (tag != 1) return WaveError::NotPcm;
    if (f.channels != 1 && f.channels != 2) return WaveError::BadChannels;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return WaveError::BadBits;
    if (f.sampleRate < kMinRate || f.sampleRate > kMaxRate) return WaveError::BadRate;
    // 16-bit stereo needs 2 * 16 / 8 = 4. With the checks above this also rules out zero, so
    // ReadWave can divide by it.
    if (f.blockAlign != f.channels * f.bitsPerSample / 8) return WaveError::BadBlockAlign;
    return WaveError::None;
}

} // namespace

const char* WaveErrorText(WaveError error)
{
    switch (error) {
    case WaveError::None: return "no error";
    case WaveError::NotRiff: return "not a RIFF file";
    case WaveError::NotWave: return "not a WAVE file";
    case WaveError::FormPastEnd: return "the RIFF size runs past the end of the file";
    case WaveError::ChunkPastEnd: return "a chunk runs past the end of the file";
    case WaveError::NoFormat: return "no format chunk before the data";
    case WaveError::FormatTooShort: return "the format chunk is too short";
    case WaveError::DuplicateFormat: return "two format chunks";
    case WaveError::NotPcm: return "not PCM: only PCM sounds are played";
    case WaveError::BadChannels: return "only mono and stereo sounds are played";
    case WaveError::BadBits: return "only 8-bit and 16-bit sounds are played";
    case WaveError::BadRate: return "the sample rate is out of range";
    case WaveError::BadBlockAlign: return "the block align does not match the channels and bits";
    case WaveError::NoData: return "no data chunk";
    }
    return "unknown error";
}

WaveError ReadWave(const uint8_t* bytes, size_t size, WaveSound* out, size_t* where)
{
    *out = WaveSound{};
    size_t at = 0; // the offset of the field or chunk being read
    auto fail = [&](WaveError e) {
        if (where) *where = at;
        return e;
    };
    core::ByteReader file(bytes, size);
    uint8_t id[4];
    if (!file.ReadBytes(id, 4) || !IsId(id, "RIFF")) return fail(WaveError::NotRiff);
    const uint32_t formSize = file.U32();
    if (!file.Ok()) return fail(WaveError::NotRiff);
    at = 4;
    // A file longer than its form is accepted; the surplus lies outside the reader made below.
    if (formSize > file.Remaining()) return fail(WaveError::FormPastEnd);
    constexpr size_t kFormStart = 8;
    core::ByteReader form(file.Current(), formSize);
    at = kFormStart;
    if (!form.ReadBytes(id, 4) || !IsId(id, "WAVE")) return fail(WaveError::NotWave);

    WaveFormat format;
    bool haveFormat = false;
    while (form.Remaining() > 0) {
        at = kFormStart + form.Position();
        if (form.Remaining() < 8) return fail(WaveError::ChunkPastEnd);
        form.ReadBytes(id, 4);
        const uint32_t chunkSize = form.U32();
        if (chunkSize > form.Remaining()) return fail(WaveError::ChunkPastEnd);
        core::ByteReader chunk(form.Current(), chunkSize);
        if (IsId(id, "fmt ")) {
            if (haveFormat) return fail(WaveError::DuplicateFormat);
            if (WaveError e = ReadFormat(chunk, format); e != WaveError::None) return fail(e);
            haveFormat = true;
        } else if (IsId(id, "data")) {
            if (!haveFormat) return fail(WaveError::NoFormat);
            // A partial last frame is dropped: 1003 bytes in blocks of 4 give 1000. A chunk
            // shorter than one block succeeds with no samples.
            const size_t whole = chunkSize - chunkSize % format.blockAlign;
            out->format = format;
            out->data.assign(chunk.Current(), chunk.Current() + whole);
            return WaveError::None;
        }
        form.Skip(chunkSize);
        // An odd-sized chunk is followed by a pad byte, which may be absent at the end of the
        // form.
        if ((chunkSize & 1) && form.Remaining() > 0) form.Skip(1);
    }
    at = kFormStart + formSize;
    return fail(haveFormat ? WaveError::NoData : WaveError::NoFormat);
}

} // namespace dsound
