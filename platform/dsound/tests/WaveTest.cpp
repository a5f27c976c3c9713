// The wave reader on files built byte by byte: the formats played, and a
// table of damaged headers each refused with its own error.
#include "dsound/Wave.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ByteStream.h"

namespace {

// The defaults describe a playable mono 16-bit format, so a test changes just the field it is
// about. `size` is what the header claims and `extra` what is really written; they are set
// separately so that they can disagree.
struct Fmt {
    uint16_t tag = 1, channels = 1;
    uint32_t rate = 22050;
    uint16_t blockAlign = 2, bits = 16;
    uint32_t size = 16; // the chunk's size field
    size_t extra = 0;   // bytes past the 16 of PCM
};

// The size is written as given, not taken from the body, and no pad byte is added. Callers use
// this to claim too much or to place the pad themselves: "LIST" has size 3 and a body of 4 bytes.
void Chunk(core::ByteWriter& w, const char* id, uint32_t size, const std::vector<uint8_t>& body)
{
    w.Bytes(id, 4);
    w.U32(size);
    w.Bytes(body.data(), body.size());
}

std::vector<uint8_t> FmtBody(const Fmt& f)
{
    core::ByteWriter w;
    w.U16(f.tag);
    w.U16(f.channels);
    w.U32(f.rate);
    // Unsigned arithmetic, so the extreme rate wraps without harm: 0xFFFFFFF0 * 2 is stored as
    // 0xFFFFFFE0.
    w.U32(f.rate * f.blockAlign);
    w.U16(f.blockAlign);
    w.U16(f.bits);
    for (size_t i = 0; i < f.extra; ++i) w.U8(0);
    return w.Data();
}

// "RIFF" <size> "WAVE" then the chunks as given; riffSize 0 means the true one.
std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks, uint32_t riffSize = 0, const char* type = "WAVE")
{
    core::ByteWriter w;
    w.Bytes("RIFF", 4);
    // The size covers the form type and the chunks but not the first 8 bytes. As 0 stands for the
    // true size, a form size of 0 cannot be asked for.
    w.U32(riffSize ? riffSize : uint32_t(4 + chunks.size()));
    w.Bytes(type, 4);
    w.Bytes(chunks.data(), chunks.size());
    return w.Data();
}

std::vector<uint8_t> Wave(const Fmt& f, const std::vector<uint8_t>& data)
{
    core::ByteWriter w;
    std::vector<uint8_t> body = FmtBody(f);
    // Cuts the body to a smaller claimed size, so that the data chunk starts where the reader
    // looks for it: with size 14 the last two bytes, the bits field, are dropped. A larger size is
    // not filled up; `extra` does that.
    if (f.size < body.size()) body.resize(f.size);
    Chunk(w, "fmt ", f.size, body);
    Chunk(w, "data", uint32_t(data.size()), data);
    return Riff(w.Data());
}

dsound::WaveError Read(const std::vector<uint8_t>& bytes, dsound::WaveSound* sound, size_t* where = nullptr)
{
    // An exact-size copy, so that a read past the end is caught by ASan.
    std::vector<uint8_t> exact(bytes);
    // The copy is gone when this returns, so the sound must own its samples rather than point into
    // the input.
    return dsound::ReadWave(exact.data(), exact.size(), sound, where);
}

TEST(Wave, ReadsPcmOfEveryPlayedWidthAndChannelCount)
{
    struct Case {
        uint16_t channels, bits;
    };
    for (Case c : {Case{1, 8}, Case{1, 16}, Case{2, 8}, Case{2, 16}}) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.bits) + " bits");
        Fmt f;
        f.channels = c.channels;
        f.bits = c.bits;
        // The block must match the other two fields or the reader refuses it: 2 channels of 16
        // bits need 4, 1 of 8 bits needs 1.
        f.blockAlign = uint16_t(c.channels * c.bits / 8);
        f.rate = 11025;
        // Five frames are 5 bytes for mono 8-bit, and Chunk adds no pad, so an odd data chunk that
        // ends the file has to be accepted.
        std::vector<uint8_t> data(f.blockAlign * 5);
        // Values from 1 to at most 20, all different, so a shifted or reordered copy cannot
        // compare equal.
        for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i + 1);
        dsound::WaveSound sound;
        ASSERT_EQ(Read(Wave(f, data), &sound), dsound::WaveError::None);
        EXPECT_EQ(sound.format.channels, c.channels);
        EXPECT_EQ(sound.format.bitsPerSample, c.bits);
        EXPECT_EQ(sound.format.sampleRate, 11025u);
        EXPECT_EQ(sound.Frames(), 5u);
        EXPECT_EQ(sound.data, data);
    }
}

TEST(Wave, SkipsOtherChunksWithTheirPadAndDropsAPartialFrame)
{
    core::ByteWriter w;
    // A reader that ignored the pad would look for the next header one byte early and miss "fmt ".
    Chunk(w, "LIST", 3, {'a', 'b', 'c', 0}); // odd size: a pad byte follows
    Fmt f;
    f.channels = 2;
    f.blockAlign = 4;
    f.size = 18; // a WAVEFORMATEX with cbSize
    f.extra = 2;
    Chunk(w, "fmt ", f.size, FmtBody(f));
    Chunk(w, "fact", 4, {1, 0, 0, 0});
    // With 4-byte frames, 10 / 4 gives 2 whole frames; 8 bytes are kept and the last 2 dropped.
    Chunk(w, "data", 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}); // two frames and a half
    Chunk(w, "junk", 2, {0, 0});                           // after the data: not looked at
    dsound::WaveSound sound;
    ASSERT_EQ(Read(Riff(w.Data()), &sound), dsound::WaveError::None);
    EXPECT_EQ(sound.Frames(), 2u);
    EXPECT_EQ(sound.data, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    // The RIFF form may end before the file does; what follows is not read.
    std::vector<uint8_t> bytes = Wave(Fmt{}, {1, 0, 2, 0});
    // The RIFF size was written before these bytes were added, so they lie outside the form.
    // Inside it, a chunk name without a size would be ChunkPastEnd.
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    ASSERT_EQ(Read(bytes, &sound), dsound::WaveError::None);
    EXPECT_EQ(sound.Frames(), 2u);

    // An empty data chunk is a sound with no frames.
    ASSERT_EQ(Read(Wave(Fmt{}, {}), &sound), dsound::WaveError::None);
    // The same WaveSound served the earlier reads, so this also shows that the previous samples
    // are replaced and not kept.
    EXPECT_EQ(sound.Frames(), 0u);
}

TEST(Wave, RefusesDamagedAndUnplayableFilesWithTheirError)
{
    using E = dsound::WaveError;
    const std::vector<uint8_t> pcm = {0, 0, 1, 0};
    // Builds a format that differs from the playable default in one change, so each row has a
    // single cause for its error.
    auto fmt = [](auto change) {
        Fmt f;
        change(f);
        return f;
    };
    core::ByteWriter fmtOnly;
    Chunk(fmtOnly, "fmt ", 16, FmtBody(Fmt{}));
    core::ByteWriter dataOnly;
    Chunk(dataOnly, "data", 4, pcm);
    core::ByteWriter twoFmt;
    Chunk(twoFmt, "fmt ", 16, FmtBody(Fmt{}));
    Chunk(twoFmt, "fmt ", 16, FmtBody(Fmt{}));
    Chunk(twoFmt, "data", 4, pcm);
    core::ByteWriter longChunk;
    Chunk(longChunk, "fmt ", 16, FmtBody(Fmt{}));
    // The fmt chunk takes bytes 12 to 35, so this header is at 36, the offset the table expects.
    // Four bytes remain where five are claimed.
    Chunk(longChunk, "data", 5, pcm); // one byte more than there is
    core::ByteWriter hugeChunk;
    // In 32 bits the chunk's end would wrap: 12 + 8 + 0xFFFFFFFF gives 19, which looks like a
    // place inside the file. The reader has to compare the size without such a sum.
    Chunk(hugeChunk, "LIST", 0xFFFFFFFFu, {});
    core::ByteWriter halfHeader;
    Chunk(halfHeader, "fmt ", 16, FmtBody(Fmt{}));
    halfHeader.Bytes("data", 4); // no size
    std::vector<uint8_t> truncated = Wave(Fmt{}, pcm);
    // Both the form and its data chunk now reach one byte too far. The expected FormPastEnd at 4
    // fixes the order: the form's size is checked before the chunks.
    truncated.resize(truncated.size() - 1);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        E error;
        // The byte offset of the fault: 0 for the RIFF mark, 4 for the form's size, 8 for its
        // type, 12 for the first chunk and 36 for what follows a 16-byte fmt chunk. For a missing
        // data chunk, 36 is the end of the form.
        size_t where;
    } cases[] = {
        {"empty", {}, E::NotRiff, 0},
        {"short header", {'R', 'I', 'F'}, E::NotRiff, 0},
        {"no size", {'R', 'I', 'F', 'F', 4, 0}, E::NotRiff, 0},
        {"RIFX", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, E::NotRiff, 0},
        {"AVI form", Riff({}, 0, "AVI "), E::NotWave, 8},
        {"form shorter than its type", Riff({}, 2), E::NotWave, 8},
        {"form past the end", Riff(fmtOnly.Data(), 100), E::FormPastEnd, 4},
        {"file cut short", truncated, E::FormPastEnd, 4},
        {"chunk past the end", Riff(longChunk.Data()), E::ChunkPastEnd, 36},
        {"chunk size near 4 GiB", Riff(hugeChunk.Data()), E::ChunkPastEnd, 12},
        {"chunk header cut", Riff(halfHeader.Data()), E::ChunkPastEnd, 36},
        {"no chunks", Riff({}), E::NoFormat, 12},
        {"data before fmt", Riff(dataOnly.Data()), E::NoFormat, 12},
        {"no data", Riff(fmtOnly.Data()), E::NoData, 36},
        {"two fmt", Riff(twoFmt.Data()), E::DuplicateFormat, 36},
        {"fmt of 14 bytes", Wave(fmt([](Fmt& f) { f.size = 14; }), pcm), E::FormatTooShort, 12},
        {"IEEE float", Wave(fmt([](Fmt& f) { f.tag = 3; }), pcm), E::NotPcm, 12},
        {"ADPCM", Wave(fmt([](Fmt& f) { f.tag = 2; }), pcm), E::NotPcm, 12},
        {"extensible", Wave(fmt([](Fmt& f) { f.tag = 0xFFFE; }), pcm), E::NotPcm, 12},
        {"no channels", Wave(fmt([](Fmt& f) { f.channels = 0; }), pcm), E::BadChannels, 12},
        {"six channels", Wave(fmt([](Fmt& f) { f.channels = 6; }), pcm), E::BadChannels, 12},
        {"24 bits", Wave(fmt([](Fmt& f) { f.bits = 24; }), pcm), E::BadBits, 12},
        {"12 bits", Wave(fmt([](Fmt& f) { f.bits = 12; }), pcm), E::BadBits, 12},
        {"rate 0", Wave(fmt([](Fmt& f) { f.rate = 0; }), pcm), E::BadRate, 12},
        {"rate 4 GHz", Wave(fmt([](Fmt& f) { f.rate = 0xFFFFFFF0u; }), pcm), E::BadRate, 12},
        {"block align 0", Wave(fmt([](Fmt& f) { f.blockAlign = 0; }), pcm), E::BadBlockAlign, 12},
        {"block align 4 for mono 16", Wave(fmt([](Fmt& f) { f.blockAlign = 4; }), pcm), E::BadBlockAlign, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dsound::WaveSound sound;
        // Old samples and an unlikely offset are put in first, so the checks below fail if a
        // refusal leaves either untouched.
        sound.data = {1, 2, 3};
        size_t where = 999;
        EXPECT_EQ(Read(c.bytes, &sound, &where), c.error);
        EXPECT_EQ(where, c.where);
        EXPECT_TRUE(sound.data.empty());
        // This must hold for the rows with no channels and with block align 0 as well.
        EXPECT_EQ(sound.Frames(), 0u);
    }
    // PlaySoundTest expects this wording for its float file, with the name before it and the byte
    // offset after it, so a change here has to be made there too.
    EXPECT_STREQ(dsound::WaveErrorText(E::NotPcm), "not PCM: only PCM sounds are played");
}

} // namespace
