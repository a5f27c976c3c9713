// The wave file reader on small files built byte by byte: a table of headers
// accepted (with the format and data they give) or refused (with the log line),
// and the reader's own states.
#include "sound/device/HvWaveFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/ByteStream.h"
#include "foundation/HvLog.h"
#include "testsupport/TempFolder.h"

namespace {

// Lives outside the fixture because the log callback is a lambda without captures, which can reach
// only static storage. SetUp clears it, so each test sees its own lines.
std::string g_log;

// The defaults describe playable 16-bit mono PCM, and a case overrides only the fields it is
// about. Nothing is derived between fields: a stereo case that sets channels to 2 must also set
// blockAlign to 4, or the header contradicts itself.
struct Fmt {
    uint16_t tag = 1, channels = 1;
    uint32_t rate = 22050;
    uint16_t blockAlign = 2, bits = 16;
    uint32_t size = 16;               // the chunk's size field
    std::vector<uint8_t> tail = {};   // bytes written after the 16
};

// The size field and the body are independent, which lets a header claim 4000 bytes and carry 5.
// No pad byte is added after an odd body.
void Chunk(core::ByteWriter& w, const char* id, uint32_t size, const std::vector<uint8_t>& body)
{
    w.Bytes(id, 4);
    w.U32(size);
    w.Bytes(body.data(), body.size());
}

// With an empty tail this writes 24 bytes: 8 of chunk header and 16 of format. The offsets in the
// case table count on that.
void FmtChunk(core::ByteWriter& w, const Fmt& f)
{
    w.Bytes("fmt ", 4);
    w.U32(f.size);
    w.U16(f.tag);
    w.U16(f.channels);
    w.U32(f.rate);
    // The byte rate follows from the other two fields, 22050 * 2 = 44100 for the defaults, so a
    // case with rate 0 or block align 0 has 0 here too.
    w.U32(f.rate * f.blockAlign);
    w.U16(f.blockAlign);
    w.U16(f.bits);
    w.Bytes(f.tail.data(), f.tail.size());
}

// "RIFF", size, "WAVE", then the chunks the builder writes.
template <class Body>
std::vector<uint8_t> Riff(Body body)
{
    // The chunks are built first because the RIFF size stands before them. It counts "WAVE" and
    // the chunks but not the first eight bytes: for mono16 that is 4 + 24 + 16 = 44 in a file of
    // 52.
    core::ByteWriter inner;
    body(inner);
    core::ByteWriter w;
    w.Bytes("RIFF", 4);
    w.U32(uint32_t(4 + inner.Size()));
    w.Bytes("WAVE", 4);
    w.Bytes(inner.Data().data(), inner.Size());
    return w.Data();
}

// Eight different values, so data taken from a shifted offset cannot compare equal.
const std::vector<uint8_t> kSamples = {1, 2, 3, 4, 5, 6, 7, 8};

struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool loaded;
    uint16_t channels = 0, bits = 0;
    uint32_t length = 0;       // data length loaded
    // A plain file gives 44: 12 for the RIFF header, 24 for the format chunk and 8 for the header
    // of the data chunk.
    uint32_t dataOffset = 0;   // where the data starts in the file
    const char* log = "";      // a text the log must hold ("" : nothing logged)
};

std::vector<Case> Cases()
{
    const char* refused = "HvWaveFile: Unable to parse header ";
    std::vector<Case> c;
    c.push_back({"mono16", Riff([](auto& w) { FmtChunk(w, {}); Chunk(w, "data", 8, kSamples); }), true, 1, 16, 8, 44});
    c.push_back({"stereo16", Riff([](auto& w) {
                     FmtChunk(w, {.channels = 2, .blockAlign = 4});
                     Chunk(w, "data", 8, kSamples);
                 }),
                 true, 2, 16, 8, 44});
    c.push_back({"mono8", Riff([](auto& w) {
                     FmtChunk(w, {.blockAlign = 1, .bits = 8});
                     // Seven one-byte frames: an odd data length is whole here and is kept as it
                     // is.
                     Chunk(w, "data", 7, {9, 9, 9, 9, 9, 9, 9});
                 }),
                 true, 1, 8, 7, 44});
    c.push_back({"stereo8", Riff([](auto& w) {
                     FmtChunk(w, {.channels = 2, .blockAlign = 2, .bits = 8});
                     Chunk(w, "data", 8, kSamples);
                 }),
                 true, 2, 8, 8, 44});
    // Chunks between "fmt " and "data" are skipped by exactly their size:
    // "fact" (4), an odd "LIST" (3) with no pad byte, then "data".
    c.push_back({"fact-and-odd-list-between", Riff([](auto& w) {
                     FmtChunk(w, {});
                     // "fact" takes 8 + 4 = 12 bytes and "LIST" 8 + 3 = 11, so the samples start
                     // at 44 + 23 = 67.
                     Chunk(w, "fact", 4, {4, 0, 0, 0});
                     Chunk(w, "LIST", 3, {'a', 'b', 'c'});
                     Chunk(w, "data", 8, kSamples);
                 }),
                 true, 1, 16, 8, 44 + 12 + 11});
    // A pad byte after an odd chunk would be read as the next header: the
    // reader must not skip it, so "data" here is found only without a pad.
    c.push_back({"odd-chunk-then-pad-byte-is-not-skipped", Riff([](auto& w) {
                     FmtChunk(w, {});
                     // The chunk takes 8 + 1 = 9 bytes, which puts the "data" header at the odd
                     // offset 45 and the samples at 53. A reader that rounded up to even offsets
                     // would miss the header.
                     Chunk(w, "junk", 1, {0});
                     Chunk(w, "data", 8, kSamples);
                 }),
                 true, 1, 16, 8, 44 + 9});
    c.push_back({"fmt-18-bytes", Riff([](auto& w) {
                     // Size field and bytes written agree on 18, so the chunk is well formed and
                     // is refused for its length alone.
                     FmtChunk(w, {.size = 18, .tail = {0, 0}});
                     Chunk(w, "data", 8, kSamples);
                 }),
                 false, 0, 0, 0, 0, refused});
    c.push_back({"list-first", Riff([](auto& w) {
                     // The same format and data chunks as in mono16 follow, so only the order
                     // differs: the format chunk has to come first.
                     Chunk(w, "LIST", 4, {'I', 'N', 'F', 'O'});
                     FmtChunk(w, {});
                     Chunk(w, "data", 8, kSamples);
                 }),
                 false, 0, 0, 0, 0, refused});
    c.push_back({"ends-before-data", Riff([](auto& w) {
                     FmtChunk(w, {});
                     Chunk(w, "fact", 4, {4, 0, 0, 0});
                 }),
                 false, 0, 0, 0, 0, refused});
    c.push_back({"chunk-past-the-end", Riff([](auto& w) {
                     FmtChunk(w, {});
                     // Skipping by the claimed 1000 bytes would lead beyond the end of the file,
                     // where only two bytes of body are left.
                     Chunk(w, "LIST", 1000, {1, 2});
                 }),
                 false, 0, 0, 0, 0, refused});
    c.push_back({"data-header-cut", Riff([](auto& w) {
                     FmtChunk(w, {});
                     w.Bytes("data", 4);
                     // Only two of the four size bytes are written, so the header ends after six
                     // of its eight bytes.
                     w.U16(8);
                 }),
                 false, 0, 0, 0, 0, refused});
    c.push_back({"truncated-in-fmt", [] {
                     auto b = Riff([](auto& w) { FmtChunk(w, {}); });
                     // The full file has 36 bytes; 30 leaves both headers (12 + 8) and ten of the
                     // sixteen format bytes.
                     b.resize(30);
                     return b;
                 }(),
                 false, 0, 0, 0, 0, refused});
    // The data length is the header's size, cut only to the bytes the file
    // holds (and that logged); a frame cut short counts.
    c.push_back({"data-past-the-end", Riff([](auto& w) {
                     FmtChunk(w, {});
                     // The five bytes present are loaded, two samples and half of a third, and the
                     // shortfall is logged rather than refused.
                     Chunk(w, "data", 4000, {1, 2, 3, 4, 5});
                 }),
                 true, 1, 16, 5, 44, "claims 4000 bytes, 5 present"});
    c.push_back({"stereo-data-past-the-end", Riff([](auto& w) {
                     FmtChunk(w, {.channels = 2, .blockAlign = 4});
                     Chunk(w, "data", 100, {1, 2, 3, 4, 5, 6});
                 }),
                 true, 2, 16, 6, 44, "claims 100 bytes, 6 present"});
    c.push_back({"partial-last-frame", Riff([](auto& w) {
                     FmtChunk(w, {.channels = 2, .blockAlign = 4});
                     // Seven is not a multiple of the 4-byte frame, but header and file agree, so
                     // nothing is logged.
                     Chunk(w, "data", 7, {1, 2, 3, 4, 5, 6, 7});
                 }),
                 true, 2, 16, 7, 44, ""});
    c.push_back({"half-a-frame-only", Riff([](auto& w) {
                     FmtChunk(w, {});
                     Chunk(w, "data", 1, {9});
                 }),
                 true, 1, 16, 1, 44, ""});
    c.push_back({"odd-data-then-a-chunk", Riff([](auto& w) {
                     FmtChunk(w, {});
                     Chunk(w, "data", 3, {1, 2, 3});
                     // The length must stay 3 although twelve more bytes follow in the file: here
                     // the header limits the data, not the end of the file.
                     Chunk(w, "LIST", 4, {7, 7, 7, 7});
                 }),
                 true, 1, 16, 3, 44, ""});
    c.push_back({"not-riff", [] {
                     auto b = Riff([](auto& w) { FmtChunk(w, {}); Chunk(w, "data", 8, kSamples); });
                     b[0] = 'X';
                     return b;
                 }(),
                 false, 0, 0, 0, 0, refused});
    c.push_back({"not-wave", [] {
                     auto b = Riff([](auto& w) { FmtChunk(w, {}); Chunk(w, "data", 8, kSamples); });
                     // Offset 8 is the first letter of "WAVE", after the four bytes of "RIFF" and
                     // the four of its size.
                     b[8] = 'A';
                     return b;
                 }(),
                 false, 0, 0, 0, 0, refused});
    // Formats the device cannot play are refused like a damaged header.
    struct Bad {
        const char* name;
        Fmt fmt;
    };
    // The data chunk is valid in each of these, so the format causes the refusal. Three channels
    // (3 * 16 / 8 = 6) and 24 bits (1 * 24 / 8 = 3) carry a matching block align and fail on the
    // count or width itself; "block-align-wrong" has 4 where mono 16-bit needs 2.
    for (const Bad& b : {Bad{"adpcm-with-extra", {.tag = 2, .tail = {2, 0, 7, 7}}},
                         Bad{"three-channels", {.channels = 3, .blockAlign = 6}},
                         Bad{"24-bit", {.blockAlign = 3, .bits = 24}},
                         Bad{"block-align-0", {.blockAlign = 0}},
                         Bad{"block-align-wrong", {.blockAlign = 4}},
                         Bad{"rate-0", {.rate = 0}},
                         Bad{"rate-too-high", {.rate = 400000}}}) {
        const Fmt f = b.fmt;
        c.push_back({b.name, Riff([f](auto& w) { FmtChunk(w, f); Chunk(w, "data", 8, kSamples); }), false, 0, 0,
                     0, 0, refused});
    }
    // No log text is given, so an empty file must be refused without a line, unlike a damaged
    // header.
    c.push_back({"empty-file", {}, false});
    return c;
}

class HvWaveFileTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        // Remembers whether the global log was made here, because TearDown may destroy only a log
        // this fixture created.
        ownsLog_ = HvLog::Get() == nullptr;
        HvLog* log = ownsLog_ ? HvLog::CreateGlobal() : HvLog::Get();
        log->SetEcho(false);
        log->SetCallback([](const char* t) { g_log += t; });
        // Cleared last, so whatever was logged while setting up does not count against a test that
        // expects silence.
        g_log.clear();
    }
    void TearDown() override
    {
        // A log owned elsewhere outlives the test, so the callback is taken off before the fixture
        // goes.
        HvLog::Get()->SetCallback(nullptr);
        HvLog::Get()->SetEcho(true);
        if (ownsLog_) HvLog::DestroyGlobal();
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = folder_.path + "/" + name;
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before a reader opens it. Binary mode keeps Windows from expanding 0x0A bytes.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }
    testsupport::TempFolder folder_{"wavefile"};
    bool ownsLog_ = false;
};

TEST_P(HvWaveFileTest, LoadsOrRefusesTheFile)
{
    const Case& c = GetParam();
    const std::string path = Write("w.wav", c.bytes);
    HvWaveFile wave;
    wave.Load(path.c_str());
    ASSERT_EQ(wave.IsLoaded(), c.loaded) << g_log;
    if (*c.log) {
        EXPECT_NE(g_log.find(c.log), std::string::npos) << g_log;
    } else {
        // Holds for loaded files as well: a normal load must not write a single line.
        EXPECT_EQ(g_log, "");
    }
    if (!c.loaded) {
        if (*c.log) {
            EXPECT_NE(g_log.find(path), std::string::npos) << "the line names the file";
        }
        EXPECT_EQ(wave.GetFormat(), nullptr);
        EXPECT_EQ(wave.GetData(), nullptr);
        // The GetData call just above returned null, and such a call must not count as a user.
        EXPECT_EQ(wave.GetUsers(), 0);
        return;
    }
    const WAVEFORMATEX* f = wave.GetFormat();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f->nChannels, c.channels);
    EXPECT_EQ(f->wBitsPerSample, c.bits);
    EXPECT_EQ(f->nSamplesPerSec, 22050u);
    // Computed from the expected channels and bits, for example 2 * 16 / 8 = 4, rather than listed
    // in the table.
    EXPECT_EQ(f->nBlockAlign, c.channels * c.bits / 8);
    EXPECT_EQ(f->cbSize, 0);
    EXPECT_EQ(wave.GetDataLength(), c.length);
    const uint8_t* data = wave.GetData();
    ASSERT_NE(data, nullptr);
    // A GetData that succeeds adds a user and ReleaseData takes it off again, so the two must be
    // paired.
    EXPECT_EQ(wave.GetUsers(), 1);
    EXPECT_EQ(std::vector<uint8_t>(data, data + c.length),
              std::vector<uint8_t>(c.bytes.begin() + c.dataOffset, c.bytes.begin() + c.dataOffset + c.length));
    wave.ReleaseData();
    EXPECT_EQ(wave.GetUsers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HvWaveFileTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& i) {
                             std::string n = i.param.name;
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, so the hyphens are replaced.
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

using HvWaveFileStates = HvWaveFileTest;

// Reuses the parameterised fixture through TEST_F for its log and folder. There is no parameter in
// these tests, so they must not call GetParam.
TEST_F(HvWaveFileStates, MissingFileIsSilentlyNotLoaded)
{
    HvWaveFile wave;
    wave.Load((folder_.path + "/none.wav").c_str());
    EXPECT_FALSE(wave.IsLoaded());
    // Null is tried twice: here on a reader that was given a name before, and below on one that
    // never was.
    wave.Load(nullptr);
    EXPECT_FALSE(wave.IsLoaded());
    EXPECT_EQ(g_log, "");
    HvWaveFile unnamed;
    unnamed.Load(nullptr);
    EXPECT_FALSE(unnamed.IsLoaded());
}

TEST_F(HvWaveFileStates, LoadOnALoadedReaderKeepsTheFirstFile)
{
    const auto mono = Riff([](auto& w) { FmtChunk(w, {}); Chunk(w, "data", 8, kSamples); });
    const auto stereo = Riff([](auto& w) {
        FmtChunk(w, {.channels = 2, .blockAlign = 4});
        Chunk(w, "data", 4, {1, 2, 3, 4});
    });
    const std::string a = Write("a.wav", mono), b = Write("b.wav", stereo);
    HvWaveFile wave;
    wave.Load(a.c_str());
    ASSERT_TRUE(wave.IsLoaded());
    // Ignored because a file is already open; had it been read, there would be 2 channels and 4
    // bytes.
    wave.Load(b.c_str());
    EXPECT_EQ(wave.GetFormat()->nChannels, 1);
    EXPECT_EQ(wave.GetDataLength(), 8u);
    EXPECT_EQ(std::string(wave.GetFileName().CStr()), a);

    // Close keeps the users and the name; a later Load without a name reopens it.
    wave.GetData();
    wave.Close();
    EXPECT_FALSE(wave.IsLoaded());
    EXPECT_EQ(wave.GetUsers(), 1);
    EXPECT_EQ(wave.GetData(), nullptr);
    wave.Load(nullptr);
    EXPECT_TRUE(wave.IsLoaded());
    EXPECT_EQ(wave.GetDataLength(), 8u);
}

} // namespace
