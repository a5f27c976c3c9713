/*
 * Drives Pictrel through its public calls and compares exact pixel words, so the rounding and row
 * order of each operation are pinned. Pictures come from BMP bytes made by the fixture, from JPEG
 * data encoded on the spot, or from Numbered, whose words name their own coordinates. They are
 * then drawn on a MemoryCanvas or combined with other pictures and read back with GetPixel.
 * GetPixel counts rows from the top while storage keeps the bottom row first, and several
 * rectangle forms follow storage order, so an expected value has to be worked out with the right
 * direction in mind.
 */
#include "Pictrel/Pictrel.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Brasswick/ModuleVersionInfo.h"
#include "com/Com.h"
#include "gdi/Gdi.h"
#include "jpeg/Jpeg.h"
#include "testsupport/LoopbackHttp.h"
#include "testsupport/TempFolder.h"
#include "BmpFixture.h"

namespace {
using testfixture::Bmp;

// Passes the string's own size, so zero bytes inside the file count as data and a shortened string
// acts as a shortened file.
unsigned LoadBmp(Pictrel& p, const std::string& bytes) { return p.LoadBMPFromMemory(bytes.data(), bytes.size()); }

TEST(PictrelBmp, TwentyFourBitsWithPaddedRows)
{
    // Three pixels take 9 bytes and are padded to 12. The padding is 0xAA and 0x55 rather than
    // zero, so a loader that took it for colour would give wrong pixels in the second row read.
    // The explicit length of 24 is needed because the literal holds zero bytes, at which a plain
    // conversion to std::string would stop.
    Bmp b;
    b.width = 3;
    b.height = 2;
    // Bottom row: blue, green, red; top row: white, black, grey. Rows padded to 12 bytes.
    b.rows = std::string("\xFF\x00\x00" "\x00\xFF\x00" "\x00\x00\xFF" "\xAA\xAA\xAA"
                         "\xFF\xFF\xFF" "\x00\x00\x00" "\x80\x80\x80" "\x55\x55\x55",
                         24);
    Pictrel p;
    ASSERT_EQ(LoadBmp(p, b.Bytes()), Pictrel::kLoadOk);
    EXPECT_EQ(p.GetWidth(), 3);
    EXPECT_EQ(p.GetHeight(), 2);
    // Words are alpha, red, green, blue from the high byte down: file bytes FF 00 00 are blue
    // first and become 0xFF0000FF, with alpha set to 0xFF because 24-bit data has none.
    EXPECT_EQ(p.GetPixel(0, 1), 0xFF0000FFu);
    EXPECT_EQ(p.GetPixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(p.GetPixel(2, 1), 0xFFFF0000u);
    EXPECT_EQ(p.GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(p.GetPixel(1, 0), 0xFF000000u);
    EXPECT_EQ(p.GetPixel(2, 0), 0xFF808080u);
    // Storage order: bottom row first.
    EXPECT_EQ(p.GetPixels()[0], 0xFF0000FFu);
}

TEST(PictrelBmp, PalettesAndThirtyTwoBits)
{
    Bmp b8;
    b8.width = 2;
    b8.bits = 8;
    b8.coloursUsed = 2;
    b8.palette = std::string("\x10\x20\x30\x00" "\x01\x02\x03\x00", 8);
    // One byte a pixel, then two bytes of padding. Index 1 picks 01 02 03, stored blue first,
    // hence 0xFF030201; the fourth palette byte does not reach alpha.
    b8.rows = std::string("\x01\x00\x00\x00", 4);
    Pictrel p;
    ASSERT_EQ(LoadBmp(p, b8.Bytes()), Pictrel::kLoadOk);
    EXPECT_EQ(p.GetPixel(0, 0), 0xFF030201u);
    EXPECT_EQ(p.GetPixel(1, 0), 0xFF302010u);

    Bmp b4;
    b4.width = 3;
    b4.bits = 4; // no colour count: 16 entries
    // Entry i is blue i, green 2i, red 3i, so the index can be read off the result: entry 5 is 5,
    // 10, 15, which gives 0xFF0F0A05.
    for (int i = 0; i < 16; ++i) b4.palette += std::string{char(i), char(i * 2), char(i * 3), 0};
    b4.rows = std::string("\x5A\x30\x00\x00", 4); // high nibble first: 5, A, 3
    ASSERT_EQ(LoadBmp(p, b4.Bytes()), Pictrel::kLoadOk);
    EXPECT_EQ(p.GetPixel(0, 0), 0xFF0F0A05u);
    EXPECT_EQ(p.GetPixel(1, 0), 0xFF1E140Au);
    EXPECT_EQ(p.GetPixel(2, 0), 0xFF090603u);

    Bmp b32;
    b32.width = 1;
    b32.bits = 32;
    b32.rows = std::string("\x11\x22\x33\x44", 4); // words as read, alpha included
    ASSERT_EQ(LoadBmp(p, b32.Bytes()), Pictrel::kLoadOk);
    EXPECT_EQ(p.GetPixel(0, 0), 0x44332211u);
    b32.compression = 3; // bit fields: three masks after the header
    // The fixture has no field for the masks, so their 12 bytes go in front of the pixel data.
    // They are zero here and the pixel still comes back as read, so the expected word does not
    // depend on the masks.
    b32.rows = std::string(12, '\0') + std::string("\x11\x22\x33\x44", 4);
    ASSERT_EQ(LoadBmp(p, b32.Bytes()), Pictrel::kLoadOk);
    EXPECT_EQ(p.GetPixel(0, 0), 0x44332211u);
}

TEST(PictrelBmp, RefusalsLeaveNoPicture)
{
    Bmp good;
    // Two 24-bit pixels are 6 bytes, padded to 8; with the 54 header bytes the whole file is 62
    // bytes.
    good.width = 2;
    good.rows = std::string(8, '\x7F');
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    // Copies the good file, applies one change and stores the bytes, so a refusal can be put down
    // to that change.
    auto with = [&](const char* what, auto change) {
        Bmp b = good;
        change(b);
        cases.push_back({what, b.Bytes()});
    };
    cases.push_back({"empty", ""});
    cases.push_back({"no BM", "XM" + good.Bytes().substr(2)});
    cases.push_back({"short info header", good.Bytes().substr(0, 30)});
    with("top-down rows", [](Bmp& b) { b.height = -1; });
    with("zero width", [](Bmp& b) { b.width = 0; });
    with("side beyond the limit", [](Bmp& b) { b.width = Pictrel::kMaxSide + 1; });
    with("overflowing size", [](Bmp& b) { b.width = 0x7FFFFFFF, b.height = 0x7FFFFFFF; });
    with("one bit", [](Bmp& b) { b.bits = 1; });
    with("sixteen bits", [](Bmp& b) { b.bits = 16; });
    with("run-length compression", [](Bmp& b) { b.compression = 1; });
    // Four bits can index 16 entries. The palette really holds the 17 it announces and the row is
    // present, so the count is what gets refused, not missing data.
    with("palette above the depth", [](Bmp& b) {
        b.bits = 4, b.coloursUsed = 17, b.palette = std::string(17 * 4, '\0'), b.rows = std::string(4, '\0');
    });
    // The row holds indices 0 and 1 while the palette has a single entry, so the second pixel has
    // no colour to take.
    with("index beyond the palette", [](Bmp& b) {
        b.bits = 8, b.coloursUsed = 1, b.palette = std::string(4, '\0'), b.rows = std::string("\x00\x01\x00\x00", 4);
    });
    // A 24-bit picture needs no palette, yet the count still matters because the entries would
    // stand before the rows. At 4 bytes each, 0xFFFFFFFF entries do not fit in 32 bits: the
    // product would wrap to 0xFFFFFFFC.
    with("huge colour count", [](Bmp& b) { b.bits = 24, b.coloursUsed = 0xFFFFFFFF; });
    // Every truncation of a good file, down to the header.
    std::string whole = good.Bytes();
    // Runs from 0 to 61 bytes. At 60 the six colour bytes are complete and only padding is cut
    // off, and that too must be refused.
    for (size_t n = 0; n < whole.size(); ++n) cases.push_back({"truncated", whole.substr(0, n)});
    for (const auto& c : cases) {
        Pictrel p;
        // Starts from an existing picture, so the check shows that a failed load discards the old
        // one. A failed Create behaves differently and keeps it.
        p.Create(1, 1);
        EXPECT_EQ(LoadBmp(p, c.bytes), Pictrel::kLoadUnreadable) << c.what << " " << c.bytes.size();
        EXPECT_FALSE(p.IsCreated()) << c.what;
    }
    // The counterpart to the refusals: the unchanged file does load, so the cases above fail for
    // their own reasons.
    Pictrel p;
    EXPECT_EQ(LoadBmp(p, whole), Pictrel::kLoadOk);
}

// Left and right halves differ in red and green, top and bottom halves in blue, so the four
// quarters have four colours and a flip or a channel swap shows. At 16 x 16 the borders fall on
// the 8-pixel block edges; at 8 x 8 they cut through the block, so exact colours should not be
// expected there.
std::vector<uint8_t> RgbBlocks(int w, int h)
{
    // Flat 8x8 blocks survive JPEG almost unchanged.
    std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[static_cast<size_t>((y * w + x) * 3)];
            bool left = x < w / 2;
            p[0] = left ? 200 : 20;
            p[1] = left ? 40 : 180;
            p[2] = y < h / 2 ? 60 : 220;
        }
    return rgb;
}

// JPEG is lossy, so each colour byte may be off by 4, but alpha must be exactly 0xFF. The top byte
// of the expected word is ignored, which lets callers pass plain 24-bit colours.
void ExpectNear(uint32_t word, uint32_t expected)
{
    EXPECT_EQ(word >> 24, 0xFFu);
    for (int shift = 0; shift <= 16; shift += 8)
        EXPECT_NEAR(int((word >> shift) & 0xFF), int((expected >> shift) & 0xFF), 4) << std::hex << word;
}

TEST(PictrelJpeg, ColourBaselineAndProgressive)
{
    for (bool progressive : {false, true}) {
        auto rgb = RgbBlocks(16, 16);
        auto file = jpeg::Encode(rgb.data(), 16, 16, 3, 100, progressive);
        ASSERT_FALSE(file.empty());
        Pictrel p;
        ASSERT_EQ(p.LoadJPGFromMemory(file.data(), file.size()), Pictrel::kLoadOk);
        EXPECT_EQ(p.GetWidth(), 16);
        // One sample in each quarter: 0xC8283C is 200, 40, 60, the left and top values of
        // RgbBlocks, and 0x14B4DC at (14, 14) is 20, 180, 220.
        ExpectNear(p.GetPixel(1, 1), 0xC8283C);
        ExpectNear(p.GetPixel(14, 1), 0x14B43C);
        ExpectNear(p.GetPixel(1, 14), 0xC828DC);
        ExpectNear(p.GetPixel(14, 14), 0x14B4DC);
    }
}

TEST(PictrelJpeg, Refusals)
{
    auto rgb = RgbBlocks(16, 16);
    auto colour = jpeg::Encode(rgb.data(), 16, 16, 3, 90);
    std::vector<uint8_t> grey(64, 128);
    // A well-formed JPEG with one grey component; it is refused for its component count, not for
    // damage.
    auto mono = jpeg::Encode(grey.data(), 8, 8, 1, 90);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"not a JPEG", {'B', 'M', 0, 0, 0, 0}},
        {"one component", mono},
        {"header only", std::vector<uint8_t>(colour.begin(), colour.begin() + 40)},
        {"truncated scan", std::vector<uint8_t>(colour.begin(), colour.begin() + colour.size() * 3 / 4)},
    };
    // As with BMP, each case begins with a 2 x 2 picture that the failed load has to remove.
    for (const auto& c : cases) {
        Pictrel p;
        p.Create(2, 2);
        EXPECT_EQ(p.LoadJPGFromMemory(c.bytes.data(), c.bytes.size()), Pictrel::kLoadUnreadable) << c.what;
        EXPECT_FALSE(p.IsCreated()) << c.what;
    }
}

class PictrelFiles : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        std::string path = temp_.path + "/" + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    testsupport::TempHome temp_{"corvane-pictrel"};
};

TEST_F(PictrelFiles, LoadByKind)
{
    Bmp b;
    b.rows = std::string("\x01\x02\x03\x00", 4);
    std::string bmp = Write("skin.bmp", b.Bytes());
    auto rgb = RgbBlocks(8, 8);
    auto j = jpeg::Encode(rgb.data(), 8, 8, 3, 95);
    std::string jpg = Write("photo.jpg", std::string(j.begin(), j.end()));
    Pictrel p;
    EXPECT_EQ(p.Load(bmp.c_str()), Pictrel::kLoadOk);
    EXPECT_EQ(p.GetPixel(0, 0), 0xFF030201u);
    EXPECT_EQ(p.Load(jpg.c_str()), Pictrel::kLoadOk);
    EXPECT_EQ(p.GetWidth(), 8);
    // No such file exists, yet the answer is the unknown kind and not a failed open: the kind is
    // judged from the name first. The upper-case .BMP below gets as far as the open, so the
    // extension is matched without regard to case.
    EXPECT_EQ(p.Load((temp_.path + "/picture.png").c_str()), Pictrel::kLoadUnknownKind);
    EXPECT_EQ(p.Load((temp_.path + "/missing.BMP").c_str()), Pictrel::kLoadCannotOpen);
    EXPECT_EQ(p.Load(nullptr), Pictrel::kLoadUnknownKind);
    EXPECT_EQ(p.LoadBMPFromFile((temp_.path + "/missing.bmp").c_str()), Pictrel::kLoadCannotOpen);
    // The loader reads from a stream the caller opened, and the caller still closes it afterwards.
    FILE* f = std::fopen(bmp.c_str(), "rb");
    EXPECT_EQ(p.LoadBMPFromStream(f), Pictrel::kLoadOk);
    std::fclose(f);
}

TEST_F(PictrelFiles, RemotePicturesThroughATemporaryFileOfOurOwn)
{
    std::string tmp = temp_.path + "/tmp";
    std::filesystem::create_directory(tmp);
    const char* old = std::getenv("TMPDIR");
    // Copied at once, because the pointer from getenv may no longer hold the old value after
    // setenv.
    std::string previous = old ? old : "";
    // The temporary folder is a fresh, empty one, so the emptiness check further down can tell
    // whether the loads left a file there.
    setenv("TMPDIR", tmp.c_str(), 1);
    Bmp b;
    b.rows = std::string("\x01\x02\x03\x00", 4);
    testsupport::LoopbackHttp server;
    // Decoded, %2F is a slash, so a temporary file named after this URL could land outside tmp.
    // The load must succeed and no evil.bmp may appear beside the folder.
    server.Set("/skins/..%2F..%2Fevil.bmp", {200, "", b.Bytes()});
    server.Set("/bad.jpg", {200, "", "not a jpeg"});
    Pictrel p;
    EXPECT_EQ(p.Load(server.Url("/skins/..%2F..%2Fevil.bmp").c_str()), Pictrel::kLoadOk);
    EXPECT_EQ(p.GetPixel(0, 0), 0xFF030201u);
    EXPECT_EQ(p.Load(server.Url("/missing.bmp").c_str()), Pictrel::kLoadUnknownKind); // 404
    // The download succeeds and the decoding fails, so this case checks that the temporary file
    // goes away on the failure path as well.
    EXPECT_EQ(p.Load(server.Url("/bad.jpg").c_str()), Pictrel::kLoadUnreadable);
    EXPECT_EQ(p.Load(server.Url("/picture.gif").c_str()), Pictrel::kLoadUnknownKind);
    EXPECT_TRUE(std::filesystem::is_empty(tmp)); // nothing left behind
    EXPECT_FALSE(std::filesystem::exists(temp_.path + "/evil.bmp"));
    // Puts the environment back for later tests in the process; a variable that was not set is
    // removed, not set to an empty text. The checks above are EXPECT, not ASSERT, so a failed one
    // still gets here.
    if (old) setenv("TMPDIR", previous.c_str(), 1);
    else unsetenv("TMPDIR");
}

// A picture whose pixel (x, y) is 0xFF000000 | y << 8 | x.
Pictrel Numbered(int w, int h)
{
    // Usable for sides up to 256, since x has the blue byte and y the green one: 0xFF000302 is
    // column 2 of row 3, counted from the top.
    Pictrel p;
    p.Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.SetPixelEx(x, y, 0xFF000000u | uint32_t(y) << 8 | uint32_t(x));
    return p;
}

TEST(Pictrel, CreateAndPixels)
{
    Pictrel p;
    // A picture that was never created can still be asked: pixels read 0, the region is empty and
    // the storage pointer is null.
    EXPECT_EQ(p.GetPixel(0, 0), 0u);
    EXPECT_TRUE(p.CreateRgnFromImage().empty());
    EXPECT_EQ(p.GetPixels(), nullptr);
    ASSERT_EQ(p.Create(2, 3), 1);
    EXPECT_EQ(p.Create(0, 5), 0); // leaves the earlier picture in place
    EXPECT_EQ(p.Create(5, -1), 0);
    // Both sides stand at kMaxSide, not past it, and the pair is still refused.
    EXPECT_EQ(p.Create(Pictrel::kMaxSide, Pictrel::kMaxSide), 0);
    EXPECT_EQ(p.GetWidth(), 2);
    EXPECT_EQ(p.GetHeight(), 3);
    EXPECT_EQ(p.GetPixel(1, 2), 0u);
    p.SetPixelEx(1, 0, 0x80123456);
    p.SetPixel(1, 0, 0xFFABCDEF); // keeps alpha
    EXPECT_EQ(p.GetPixel(1, 0), 0x80ABCDEFu);
    // The storage index is x + (height - 1 - y) * width: for (1, 0) in a 2 x 3 picture, 1 + 2 * 2
    // = 5.
    EXPECT_EQ(p.GetPixels()[1 + 2 * 2], 0x80ABCDEFu); // top row is stored last
    p.SetPixelEx(2, 0, 1);                            // outside: nothing
    p.SetPixelEx(-1, 0, 1);
    EXPECT_EQ(p.GetPixel(2, 0), 0u);
    Pictrel copy = p; // deep
    copy.SetPixelEx(1, 0, 0);
    EXPECT_EQ(p.GetPixel(1, 0), 0x80ABCDEFu);
    p.Destroy();
    EXPECT_EQ(p.GetWidth(), 0);
    EXPECT_FALSE(p.IsCreated());
}

TEST(Pictrel, ABitmapCarriesThePicturesWordsRowsFromTheTop)
{
    Pictrel none;
    EXPECT_EQ(none.CreateBitmap(), nullptr);

    // A loaded strip as the toolbars use it: bottom row red and magenta, top row blue and green.
    Bmp b;
    b.width = 2;
    b.height = 2;
    // Two pixels are 6 bytes and two more pad the row to 8, so both rows take 16. The bytes are
    // blue first: 00 00 FF is red.
    b.rows = std::string("\x00\x00\xFF" "\xFF\x00\xFF" "\x00\x00" "\xFF\x00\x00" "\x00\xFF\x00" "\x00\x00", 16);
    Pictrel p;
    ASSERT_EQ(LoadBmp(p, b.Bytes()), Pictrel::kLoadOk);
    HBITMAP bitmap = p.CreateBitmap();
    ASSERT_NE(bitmap, nullptr);
    MemoryCanvas* canvas = BitmapCanvas(bitmap);
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(canvas->Width(), 2);
    ASSERT_EQ(canvas->Height(), 2);
    // Canvas row 0 is the top of the picture although the file and the storage begin with the
    // bottom row, so CreateBitmap has to turn the row order round.
    EXPECT_EQ(canvas->At(0, 0), 0xFF0000FFu);
    EXPECT_EQ(canvas->At(1, 0), 0xFF00FF00u);
    EXPECT_EQ(canvas->At(0, 1), 0xFFFF0000u);
    EXPECT_EQ(canvas->At(1, 1), 0xFFFF00FFu);
    // The bitmap is a copy: the picture may go first.
    p.Destroy();
    EXPECT_EQ(BitmapCanvas(bitmap)->At(1, 1), 0xFFFF00FFu);
    // The caller owns the handle from CreateBitmap and frees it.
    DeleteObject(bitmap);
}

TEST(PictrelDraw, OneToOneClipped)
{
    Pictrel p = Numbered(3, 2);
    MemoryCanvas c(4, 4, 0x11111111);
    // Source column 2 would fall on canvas column 4 and is dropped. Source row 1 lands on canvas
    // row 2, hence 0xFF000100 there.
    p.Display(c, 2, 1); // only two columns fit
    EXPECT_EQ(c.At(1, 1), 0x11111111u);
    EXPECT_EQ(c.At(2, 1), 0xFF000000u);
    EXPECT_EQ(c.At(3, 1), 0xFF000001u);
    EXPECT_EQ(c.At(2, 2), 0xFF000100u);
    EXPECT_EQ(c.At(2, 3), 0x11111111u);
    c.Fill(0);
    // A negative origin cuts off the leading row and column: canvas (0, 0) shows source (1, 1),
    // and the one remaining row leaves canvas row 1 untouched.
    p.Display(c, -1, -1);
    EXPECT_EQ(c.At(0, 0), 0xFF000101u);
    EXPECT_EQ(c.At(1, 0), 0xFF000102u);
    EXPECT_EQ(c.At(0, 1), 0u);
    c.Fill(0);
    // The clip hides pixels but does not move the origin: canvas column 1 still shows source
    // column 1. Its right edge is exclusive, so column 2 stays 0.
    c.SetClip(RECT{1, 0, 2, 4}); // one column
    p.Display(c, 0, 0);
    EXPECT_EQ(c.At(0, 0), 0u);
    EXPECT_EQ(c.At(1, 0), 0xFF000001u);
    EXPECT_EQ(c.At(1, 1), 0xFF000101u);
    EXPECT_EQ(c.At(2, 0), 0u);
}

TEST(PictrelDraw, EqualRectanglesCountSourceRowsFromTheBottom)
{
    Pictrel p = Numbered(3, 4);
    MemoryCanvas c(2, 2);
    // Source rows 1..2 from the bottom are rows 1..2 from the top of a four-row picture;
    // rows 0..1 from the bottom are the last two.
    p.Display(c, RECT{0, 0, 2, 2}, RECT{1, 0, 3, 2});
    EXPECT_EQ(c.At(0, 0), 0xFF000201u);
    EXPECT_EQ(c.At(1, 1), 0xFF000302u);
    p.Display(c, RECT{0, 0, 1, 1}, RECT{0, 3, 1, 4});
    EXPECT_EQ(c.At(0, 0), 0xFF000000u); // the top row
    // The whole picture into a rectangle of its own size.
    MemoryCanvas whole(3, 4);
    p.Display(whole, RECT{0, 0, 3, 4});
    EXPECT_EQ(whole.At(2, 3), 0xFF000302u);
    p.Display(whole, RECT{0, 0, 0, 4}, RECT{0, 0, 3, 4}); // empty: nothing
}

TEST(PictrelDraw, Resampled)
{
    // Shrinking 4 x 1 to 2 x 1: whole positions, each byte p gives p*255/512 twice.
    Pictrel grey;
    grey.Create(4, 1);
    grey.ColorFill(0xFFC8C8C8);
    MemoryCanvas c(3, 1);
    // The sizes differ, so this goes through resampling and not the plain copy. Each product is
    // cut to a whole number before the sum: 200 * 255 / 512 = 99, twice is 198 or 0xC6; alpha 255
    // gives 127 twice, 0xFE. Even a flat opaque picture therefore comes out slightly darker and
    // not fully opaque.
    grey.Display(c, RECT{0, 0, 2, 1});
    EXPECT_EQ(c.At(0, 0), 0xFEC6C6C6u);
    EXPECT_EQ(c.At(1, 0), 0xFEC6C6C6u);
    EXPECT_EQ(c.At(2, 0), 0u);

    // Enlarging 2 x 1 to 3 x 1: positions 0, 2/3 and 4/3.
    Pictrel two;
    two.Create(2, 1);
    two.SetPixelEx(0, 0, 0xFF000000);
    two.SetPixelEx(1, 0, 0xFF0000C8);
    c.Fill(0);
    // The step is 2 / 3 of a source pixel, so the three columns cover a whole position, a
    // fractional one and one past the last column.
    two.Display(c, RECT{0, 0, 3, 1});
    // x = 0: whole, 0 stays 0; alpha 127 + 127.
    EXPECT_EQ(c.At(0, 0), 0xFE000000u);
    // x = 2/3: fx 169, gx 85; T = 100, R = 200, L = 0: 200*169/512 + 100*255/512 = 66 + 49.
    // alpha: 84 + 127 + 42.
    EXPECT_EQ(c.At(1, 0), 0xFD000073u);
    // x = 4/3 beyond the last column: the ceiling is clamped and its negative weight is 0;
    // fx 84: 200*84/512 + 200*255/512 = 32 + 99; alpha 41 + 127.
    EXPECT_EQ(c.At(2, 0), 0xA8000083u);

    // A source rectangle counted from the top, drawn at the destination's corner.
    Pictrel n;
    n.Create(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) n.SetPixelEx(x, y, 0xFF000000u | uint32_t(y * 60) << 8 | uint32_t(x * 60));
    MemoryCanvas d(4, 4);
    // The vertical step is 4 / 2 = 2. Row 0 has green 0 and row 2 has green 120, which becomes
    // 0x76 like the blue from column 2. The destination's bottom edge is exclusive, so canvas row
    // 3 stays empty.
    n.Display(d, RECT{1, 1, 2, 3}, RECT{2, 0, 3, 4}); // 1 x 4 to 1 x 2: rows 0 and 2 of column 2
    EXPECT_EQ(d.At(1, 1), 0xFE000076u);              // 120 -> 59 + 59
    EXPECT_EQ(d.At(1, 2), 0xFE007676u);
    EXPECT_EQ(d.At(0, 0), 0u);
    EXPECT_EQ(d.At(1, 3), 0u);
}

TEST(PictrelDraw, TransparentShowsTheBackground)
{
    Pictrel p;
    p.Create(2, 2);
    p.ColorFill(0x00FF00FF);
    p.SetPixelEx(1, 1, 0x00123456);
    // Sets alpha for the whole picture, not just for the matches: (1, 1) goes in with alpha 0 and
    // comes out opaque because its colour is another one. The key is compared without alpha.
    p.SetTransparentColor(0xFF00FF);
    EXPECT_EQ(p.GetPixel(0, 0), 0x00FF00FFu);
    EXPECT_EQ(p.GetPixel(1, 1), 0xFF123456u);
    MemoryCanvas c(3, 3, 0x00ABCDEF);
    p.DisplayTransparent(c, 1, 1);
    EXPECT_EQ(c.At(1, 1), 0x00ABCDEFu);
    EXPECT_EQ(c.At(2, 2), 0xFF123456u);
    EXPECT_EQ(c.At(0, 0), 0x00ABCDEFu);
    // A negative origin draws nothing here, whereas Display clips the picture and draws the rest.
    p.DisplayTransparent(c, -1, 0); // negative: nothing
    EXPECT_EQ(c.At(0, 0), 0x00ABCDEFu);
    // Under a transparent pixel an opaque window stays opaque: a tile that is
    // transparent all over draws nothing (it once showed as a white square).
    MemoryCanvas opaque(2, 2, 0xFF1C2438);
    p.DisplayTransparent(opaque, 0, 0);
    EXPECT_EQ(opaque.At(0, 0), 0xFF1C2438u);
    EXPECT_EQ(opaque.At(1, 1), 0xFF123456u);

    // The rectangle form reads storage rows from the bottom.
    Pictrel sheet = Numbered(2, 4);
    sheet.SetPixelEx(0, 0, 0x00000000); // transparent top-left
    MemoryCanvas d(2, 2, 0x00777777);
    // Counted from the bottom, rows 2 and 3 of a four-row picture are picture rows 1 and 0, so the
    // transparent top-left pixel lands on canvas (0, 0).
    sheet.DisplayTransparent(d, RECT{0, 0, 2, 2}, RECT{0, 2, 2, 4}); // the top two rows
    EXPECT_EQ(d.At(0, 0), 0x00777777u);
    EXPECT_EQ(d.At(1, 0), 0xFF000001u);
    EXPECT_EQ(d.At(0, 1), 0xFF000100u);
    sheet.DisplayTransparent(d, RECT{0, 0, 0, 0}, RECT{0, 0, 2, 2}); // empty: nothing

    // On a background picture.
    Pictrel background;
    background.Create(2, 2);
    background.ColorFill(0xFF010101);
    MemoryCanvas e(2, 2);
    // The canvas was never filled with 0xFF010101, so finding it at (0, 0) shows that the
    // background picture is what appears through the transparent pixel.
    p.DisplayTransparentOnBackground(background, e, 0, 0);
    EXPECT_EQ(e.At(0, 0), 0xFF010101u);
    EXPECT_EQ(e.At(1, 1), 0xFF123456u);
}

TEST(PictrelDraw, CaptureFromTheCanvas)
{
    MemoryCanvas c(3, 2, 0);
    c.Row(0)[1] = 0xFF112233;
    c.Row(1)[2] = 0x80445566;
    Pictrel p;
    p.GetImage(c, 0, 0, 2, 2); // no picture: nothing
    EXPECT_FALSE(p.IsCreated());
    p.Create(1, 1);
    // The last two arguments are a width and a height, not a corner. Canvas columns 1, 2 and 3 are
    // asked for and the canvas ends at 2, so picture column 2 has no source.
    p.GetImage(c, 1, 0, 3, 2); // re-created at 3 x 2; the column past the canvas is 0
    ASSERT_EQ(p.GetWidth(), 3);
    EXPECT_EQ(p.GetPixel(0, 0), 0x00112233u); // alpha comes back 0
    EXPECT_EQ(p.GetPixel(1, 1), 0x00445566u);
    EXPECT_EQ(p.GetPixel(2, 0), 0u);
    Pictrel q;
    q.Create(2, 5);
    // Unlike GetImage above, this brings the canvas's alpha along: 0xFF stays 0xFF.
    q.SetBitmap(c);
    EXPECT_EQ(q.GetPixel(1, 0), 0xFF112233u);
}

TEST(PictrelCopy, CopyRectStretchAndMerge)
{
    Pictrel src = Numbered(12, 12);
    Pictrel dst;
    // The size is the source plus the offset, 12 + 2 by 12 + 1, so the last source pixel (11, 11)
    // ends at (13, 12) and the margin stays 0.
    dst.Copy(src, 2, 1); // no picture: made 14 x 13
    EXPECT_EQ(dst.GetWidth(), 14);
    EXPECT_EQ(dst.GetHeight(), 13);
    EXPECT_EQ(dst.GetPixel(2, 1), 0xFF000000u);
    EXPECT_EQ(dst.GetPixel(13, 12), 0xFF000B0Bu);
    EXPECT_EQ(dst.GetPixel(1, 0), 0u);

    Pictrel small;
    small.Create(20, 20);
    // Right and bottom belong to the source rectangle here, unlike in the Display calls: 0 to 9 is
    // ten columns, so (14, 14) gets source (9, 9) and (15, 15) stays empty.
    small.CopyRect(src, 5, 5, RECT{0, 0, 9, 9}); // inclusive: 10 x 10
    EXPECT_EQ(small.GetPixel(14, 14), 0xFF000909u);
    EXPECT_EQ(small.GetPixel(15, 15), 0u);
    small.CopyRect(src, 15, 15, RECT{0, 0, 9, 9}); // clipped at the right and bottom
    EXPECT_EQ(small.GetPixel(19, 19), 0xFF000404u);
    small.Copy(src, -1, 0); // negative: nothing
    EXPECT_EQ(small.GetPixel(0, 0), 0u);

    Pictrel two = Numbered(2, 2);
    Pictrel wide;
    wide.Create(6, 2);
    // This rectangle does exclude its right edge: columns 1 to 4 take source columns 0, 0, 1, 1,
    // and column 5 stays 0. The height is unchanged, so rows map one to one.
    wide.CopyStretch(two, RECT{1, 0, 5, 2}); // column j from j * 2 / 4
    EXPECT_EQ(wide.GetPixel(0, 0), 0u);
    EXPECT_EQ(wide.GetPixel(1, 0), 0xFF000000u);
    EXPECT_EQ(wide.GetPixel(2, 0), 0xFF000000u);
    EXPECT_EQ(wide.GetPixel(3, 1), 0xFF000101u);
    EXPECT_EQ(wide.GetPixel(4, 1), 0xFF000101u);
    EXPECT_EQ(wide.GetPixel(5, 0), 0u);

    Pictrel base;
    base.Create(2, 1);
    base.ColorFill(0x4000C8FF);
    Pictrel over;
    over.Create(2, 1);
    over.SetPixelEx(0, 0, 0x80C80000); // weight 128
    over.SetPixelEx(1, 0, 0x00C80000); // weight 0
    // Without a weight argument each pixel's own alpha is its weight. The base keeps its alpha of
    // 0x40 throughout.
    base.MergeImage(over, 0, 0);
    // red 0 -> 200 by ceil(128*200/256) = 100; green 200 -> 0 by 100; blue 255 -> 0 by 128.
    EXPECT_EQ(base.GetPixel(0, 0), 0x4064647Fu);
    EXPECT_EQ(base.GetPixel(1, 0), 0x4000C8FFu);
    // The given weight replaces the pixel's alpha of 128. Rounding up lets 255 reach the target
    // exactly: a distance of 200 moves by ceil(199.2) = 200.
    base.MergeImage(over, 1, 0, 255); // one column fits; 255 moves by ceil(255*d/256)
    EXPECT_EQ(base.GetPixel(1, 0), 0x40C80000u);
}

TEST(PictrelColour, Operations)
{
    Pictrel p;
    p.Create(2, 1);
    p.SetPixelEx(0, 0, 0x80102030);
    p.SetPixelEx(1, 0, 0xFFC864FF);
    p.Negative();
    EXPECT_EQ(p.GetPixel(0, 0), 0x80EFDFCFu);
    // Negative leaves alpha alone and is its own inverse, so this restores the starting colours
    // for the next step.
    p.Negative();
    // Each channel is scaled by value / 255 and cut to a whole number: red 0x10 gives 16 * 128 /
    // 255 = 8 and 200 gives 100, or 0x64.
    p.BlendWithColor(0x0080FF00); // red * 128/255, green kept, blue 0
    EXPECT_EQ(p.GetPixel(0, 0), 0x80082000u);
    EXPECT_EQ(p.GetPixel(1, 0), 0xFF646400u);
    // The new word comes first and the word to look for second; the new alpha is taken over too.
    p.ReplaceColor(0x01020304, 0xFF646400);
    EXPECT_EQ(p.GetPixel(1, 0), 0x01020304u);
    Pictrel mask;
    mask.Create(2, 1);
    // The mask's lowest byte becomes the alpha, so 0xAB arrives there; the mask pixel left at 0
    // makes its counterpart fully transparent.
    mask.SetPixelEx(0, 0, 0x000000AB);
    p.SetTransparencyMask(mask);
    EXPECT_EQ(p.GetPixel(0, 0), 0xAB082000u);
    EXPECT_EQ(p.GetPixel(1, 0), 0x00020304u);
    Pictrel other;
    other.Create(3, 1);
    p.SetTransparencyMask(other); // another size: nothing
    EXPECT_EQ(p.GetPixel(0, 0), 0xAB082000u);
}

TEST(PictrelColour, HueSaturationLightness)
{
    Pictrel grey;
    grey.Create(3, 1);
    grey.SetPixelEx(0, 0, 0x12000000);
    grey.SetPixelEx(1, 0, 0xFF7F7F7F);
    grey.SetPixelEx(2, 0, 0xFFFFFFFF);
    Pictrel before = grey;
    // Greys have no saturation, so neither a hue shift nor a loss of saturation may change them,
    // and black, mid-grey and white must come through the conversion without rounding drift. The
    // alpha of 0x12 must survive as well.
    grey.HueShift(90);
    grey.Desaturate(100);
    grey.Grayscale();
    for (int x = 0; x < 3; ++x) EXPECT_EQ(grey.GetPixel(x, 0), before.GetPixel(x, 0)) << x;

    Pictrel red;
    red.Create(1, 1);
    red.ColorFill(0x80FF0000);
    Pictrel r = red;
    r.Grayscale(); // lightness of pure red: 5/15 of 255 -> 85
    EXPECT_EQ(r.GetPixel(0, 0), 0x80555555u);
    r = red;
    r.HueShift(400); // clamped to 180: hue 128, half a turn
    EXPECT_EQ(r.GetPixel(0, 0), 0x80005555u);
    r = red;
    // Hue is held in 256ths of a turn: 120 * 256 / 360 = 85.3, cut to 85. Lightness is kept at 85,
    // so full red comes back as green 0x55 and not 0xFF.
    r.HueShift(120); // hue 85: just short of the green sector's end
    EXPECT_EQ(r.GetPixel(0, 0), 0x80005500u);
    r = red;
    r.Desaturate(128); // saturation 255 -> 127
    uint32_t half = r.GetPixel(0, 0);
    EXPECT_EQ(half >> 16 & 0xFF, 0x55u);
    EXPECT_EQ(half & 0xFF, half >> 8 & 0xFF);
    // About 85 * (255 - 127) / 255 = 42.7 is expected; the open bounds accept 41 to 43, so the
    // rounding is not fixed to one value.
    EXPECT_GT(half & 0xFF, 0x28u);
    EXPECT_LT(half & 0xFF, 0x2Cu);
}

TEST(PictrelColour, Rotation)
{
    Pictrel src = Numbered(3, 3);
    Pictrel dst;
    dst.Create(3, 3);
    // The last argument fills destination pixels that have no source. A quarter turn of a 3 x 3
    // square covers them all, so the 0 is not seen here.
    dst.Rotate(src, 90, 0); // clockwise: the top-left goes to the top-right
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.GetPixel(x, y), src.GetPixel(y, 2 - x)) << x << "," << y;
    dst.Rotate(src, 0, 0);
    EXPECT_EQ(dst.GetPixel(2, 1), src.GetPixel(2, 1));

    Pictrel big;
    big.Create(5, 5);
    big.ColorFill(0x0BADBEEF);
    // The 3 x 3 source sits in the middle of the 5 x 5 target, one pixel in from each side: (1, 1)
    // takes source (0, 0).
    big.Rotate(src, 0, 0xFF00FF00); // centred; the rim lies outside the source
    EXPECT_EQ(big.GetPixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(big.GetPixel(1, 1), src.GetPixel(0, 0));
    EXPECT_EQ(big.GetPixel(3, 3), src.GetPixel(2, 2));
    big.ColorFill(0x0BADBEEF);
    // With kKeepPixel the rim keeps what the target held before, instead of a fill colour.
    big.Rotate(src, 0, Pictrel::kKeepPixel);
    EXPECT_EQ(big.GetPixel(0, 0), 0x0BADBEEFu);

    Pictrel two = Numbered(2, 2);
    Pictrel zoomed;
    zoomed.Create(4, 4);
    // At zoom 2 each source pixel covers a 2 x 2 block, so the 2 x 2 picture fills the target
    // exactly.
    zoomed.RotateZoomTranslate(two, 0, 2.0, 0, 0, 0);
    EXPECT_EQ(zoomed.GetPixel(0, 0), two.GetPixel(0, 0));
    EXPECT_EQ(zoomed.GetPixel(1, 1), two.GetPixel(0, 0));
    EXPECT_EQ(zoomed.GetPixel(2, 1), two.GetPixel(1, 0));
    EXPECT_EQ(zoomed.GetPixel(3, 3), two.GetPixel(1, 1));
    // The offset is in source pixels, not target pixels: the block at column 0 now shows source
    // column 1, and column 2 would need source column 2, which does not exist, so it gets the fill
    // word 7.
    zoomed.RotateZoomTranslate(two, 0, 2.0, 1, 0, 7); // moved one source pixel
    EXPECT_EQ(zoomed.GetPixel(0, 0), two.GetPixel(1, 0));
    EXPECT_EQ(zoomed.GetPixel(2, 0), 7u);
    zoomed.RotateZoomTranslate(two, 0, 0.0, 0, 0, 7); // no zoom: nothing
    EXPECT_EQ(zoomed.GetPixel(0, 0), two.GetPixel(1, 0));
}

TEST(PictrelRegion, RunsFromOpaquePixels)
{
    // .##.
    // .##.
    // ....   a transparent row between two runs of the same extent
    // .##.
    // #..#
    const char* rows[] = {".##.", ".##.", "....", ".##.", "#..#"};
    Pictrel p;
    p.Create(4, 5);
    // Alpha 1 with black is the faintest opaque pixel, so a pixel counts as covered as soon as its
    // alpha is not 0.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x)
            if (rows[y][x] == '#') p.SetPixelEx(x, y, 0x01000000);
    // The rows hold five runs. The two at the top have the same columns in neighbouring rows and
    // are joined, which leaves four rectangles.
    auto region = p.CreateRgnFromImage();
    ASSERT_EQ(region.size(), 4u);
    auto is = [](const RECT& r, LONG l, LONG t, LONG rt, LONG b) {
        return r.left == l && r.top == t && r.right == rt && r.bottom == b;
    };
    // Bottom row first, right to left.
    EXPECT_TRUE(is(region[0], 3, 4, 4, 5));
    EXPECT_TRUE(is(region[1], 0, 4, 1, 5));
    EXPECT_TRUE(is(region[2], 1, 3, 3, 4)); // stops at the transparent row
    EXPECT_TRUE(is(region[3], 1, 0, 3, 2)); // two rows joined
    // Every opaque pixel is covered, every transparent one is not.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x) {
            bool in = false;
            for (const auto& r : region) in |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            EXPECT_EQ(in, rows[y][x] == '#') << x << "," << y;
        }
    Pictrel clear;
    clear.Create(3, 3);
    EXPECT_TRUE(clear.CreateRgnFromImage().empty());
}

TEST(PictrelModule, VersionRecord)
{
    Pictrel p; // the library is loaded; found by its name among the loaded ones
    // RTLD_NOLOAD gives a handle only for a library already in the process and does not load one.
    // The handle still counts as a reference, hence the dlclose at the end.
    void* lib = dlopen("libPictrel.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    auto get = reinterpret_cast<HRESULT (*)(ModuleVersionInfo**)>(dlsym(lib, "DllGetVersionInfo"));
    auto release = reinterpret_cast<void (*)(ModuleVersionInfo*)>(dlsym(lib, "DllReleaseVersionInfo"));
    ASSERT_TRUE(get && release);
    // A null out-pointer must be answered with an error code, not written through.
    EXPECT_EQ(get(nullptr), E_POINTER);
    ModuleVersionInfo* info = nullptr;
    ASSERT_EQ(get(&info), S_OK);
    EXPECT_STREQ(info->szFileName, "Pictrel.dll");
    EXPECT_STREQ(info->szFileVersion, "1.0.0.3");
    EXPECT_STREQ(info->szCompanyName, "Oberane Inc.");
    EXPECT_EQ(info->dwBuildCounter, 1u);
    // The record goes back through the library's own release function, before dlclose gives up the
    // handle that function was found with.
    release(info);
    dlclose(lib);
}

} // namespace
