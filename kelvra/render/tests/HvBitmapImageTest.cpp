/*
 * Feeds hand-built BMP files to HvBitmapImage and compares its fields, pixels and written bytes
 * with known values. Read takes a stream and answers 0 or a refusal code; Write turns the same
 * object back into a file, so a read followed by a write must give the input again, apart from the
 * padding. The screenshot setters fill the object from raw surface memory instead, and their
 * result goes through the same Write. In memory the rows run top to bottom without padding, while
 * the file holds them bottom row first, padded to four bytes.
 */
#include "render/images/HvBitmapImage.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using rendertest::Bytes;

namespace {

// Builds the 54 header bytes: 14 of file header, then the 40-byte info header, so 54 is also the
// pixel offset when no palette follows. The file size field stays 0, which Read accepts. Negative
// sides pass through as their unsigned bit patterns.
Bytes BmpHeaders(int32_t w, int32_t h, uint32_t bits, uint32_t imageSize, uint32_t colorsUsed = 0,
                 uint32_t planes = 1, uint32_t compression = 0)
{
    Bytes b;
    b.u16(19778).u32(0).u16(0).u16(0).u32(54);
    b.u32(40).u32(uint32_t(w)).u32(uint32_t(h)).u16(planes).u16(bits).u32(compression).u32(imageSize);
    b.u32(2835).u32(2835).u32(colorsUsed).u32(0);
    return b;
}

TEST(HvBitmapImage, TwentyFourBitRowsArePaddedAndStoredBottomUp)
{
    // Width 5: 15-byte rows and one padding byte each.
    Bytes file = BmpHeaders(5, 2, 24, 32);
    for (int i = 0; i < 15; ++i) file.u8(100 + i); // bottom row
    // The padding is deliberately not zero: it must not turn up among the 30 pixel bytes, and it
    // shows that Write makes its own padding instead of copying what was read.
    file.u8(0xEE);
    for (int i = 0; i < 15; ++i) file.u8(i); // top row
    file.u8(0xEE);
    HvBitmapImage image;
    auto in = file.Stream();
    ASSERT_EQ(image.Read(in), 0);
    EXPECT_TRUE(image.loaded);
    ASSERT_EQ(image.pixels.size(), 30u);
    EXPECT_EQ(image.pixels[0], 0);
    EXPECT_EQ(image.pixels[14], 14);
    EXPECT_EQ(image.pixels[15], 100);

    std::ostringstream out;
    ASSERT_EQ(image.Write(out), 0);
    std::string expected = file.data;
    expected[54 + 15] = expected[54 + 31] = 0; // padding is written as zeros
    EXPECT_EQ(out.str(), expected);
}

TEST(HvBitmapImage, EightBitPalettesAndPadding)
{
    // Width 5 at 8 bits: three padding bytes after each row; colours used 0 means 256.
    Bytes file = BmpHeaders(5, 1, 8, 0, 0);
    // Entry 9 is stored as 9, 246, 7, 0, so palette[9][1] must be 255 - 9 = 246.
    for (int i = 0; i < 256; ++i) file.u8(i).u8(255 - i).u8(7).u8(0);
    file.u8(1).u8(2).u8(3).u8(4).u8(5).u8(0).u8(0).u8(0);
    HvBitmapImage image;
    auto in = file.Stream();
    ASSERT_EQ(image.Read(in), 0);
    EXPECT_EQ(image.paletteCount, 256u);
    EXPECT_EQ(image.palette[9][1], 246);
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(image.info.imageSize, 8u); // (5 + 3) & ~3 for a size of 0

    // A palette of two entries takes 8 bytes, then comes one pixel with three padding bytes. A
    // reader that took 256 entries here as well would run out of input.
    Bytes two = BmpHeaders(1, 1, 8, 4, 2);
    two.u8(1).u8(2).u8(3).u8(0).u8(4).u8(5).u8(6).u8(0).u8(1).u8(0).u8(0).u8(0);
    HvBitmapImage small;
    auto in2 = two.Stream();
    ASSERT_EQ(small.Read(in2), 0);
    EXPECT_EQ(small.paletteCount, 2u);
    EXPECT_EQ(small.pixels, (std::vector<uint8_t>{1}));
}

TEST(HvBitmapImage, RefusalsCarryTheirCodes)
{
    // All 300 entries and the pixel row are present, so the refusal comes from the count and not
    // from a short file.
    Bytes palette300 = BmpHeaders(1, 1, 8, 4, 300);
    palette300.fill(300 * 4 + 4, 0);
    // Four rows of 12 bytes need 48; 20 are there.
    Bytes cut = BmpHeaders(4, 4, 24, 0);
    cut.fill(20, 0);
    // Sixteen entries need 64 bytes; 10 are there.
    Bytes paletteCut = BmpHeaders(1, 1, 8, 4, 16);
    paletteCut.fill(10, 0);
    // Three bytes for each of 0x7FFFFFFF pixels no longer fit in 32 bits, so the row size must be
    // checked before it is used to allocate or read.
    Bytes overflow = BmpHeaders(0x7FFFFFFF, 0x7FFFFFFF, 24, 0);
    overflow.fill(64, 0);
    struct Row {
        const char* what;
        std::string bytes;
        int code;
    } rows[] = {
        {"empty", "", 1},
        {"headers cut", BmpHeaders(1, 1, 24, 0).data.substr(0, 40), 1},
        {"two planes", BmpHeaders(1, 1, 24, 0, 0, 2).fill(4, 0).data, 1},
        {"16 bits", BmpHeaders(1, 1, 16, 0).fill(4, 0).data, 2},
        {"32 bits", BmpHeaders(1, 1, 32, 0).fill(4, 0).data, 2},
        {"compressed", BmpHeaders(1, 1, 8, 0, 0, 1, 1).fill(4, 0).data, 3},
        {"negative height", BmpHeaders(1, -1, 24, 0).fill(4, 0).data, 1},
        {"negative width", BmpHeaders(-1, 1, 24, 0).fill(4, 0).data, 1},
        {"palette over 256", palette300.data, 1},
        {"palette cut", paletteCut.data, 1},
        {"pixels cut", cut.data, 1},
        {"size overflow", overflow.data, 1},
        // A side of 0 is refused before any row is read: the 58-byte file of
        // width 0 and the largest height would cost one pass a row.
        {"width 0", BmpHeaders(0, 3, 24, 0).fill(4, 0).data, 1},
        {"height 0", BmpHeaders(4, 0, 24, 0).fill(4, 0).data, 1},
        {"width 0, huge height", BmpHeaders(0, 0x7FFFFFFF, 24, 0).fill(4, 0).data, 1},
    };
    for (const Row& row : rows) {
        HvBitmapImage image;
        // A marker value: a refused read must leave the pixels the image already had.
        image.pixels = {42};
        std::istringstream in(row.bytes);
        EXPECT_EQ(image.Read(in), row.code) << row.what;
        EXPECT_FALSE(image.loaded) << row.what;
        EXPECT_EQ(image.pixels, (std::vector<uint8_t>{42})) << row.what;
    }
}

TEST(HvBitmapImage, ScreenshotsFromSixteenAndThirtyTwoBitSurfaces)
{
    // Width 3 is written 4 wide, the last column black.
    const uint16_t words[6] = {0xFFFF, 0xF800, 0x07E0, 0x001F, 0, 0};
    uint8_t bytes[16];
    // Surface words are stored low byte first. Only 12 of the 16 bytes are used: two rows with a
    // pitch of 6.
    for (int i = 0; i < 6; ++i) {
        bytes[2 * i] = uint8_t(words[i]);
        bytes[2 * i + 1] = uint8_t(words[i] >> 8);
    }
    HvBitmapImage shot;
    shot.SetFromR5G6B5(bytes, 3, 2, 6);
    EXPECT_EQ(shot.info.width, 4);
    EXPECT_EQ(shot.file.size, 54u + 4 * 3 * 2);
    EXPECT_EQ(shot.info.imageSize, 24u);
    EXPECT_EQ(shot.info.xPelsPerMeter, 4740);
    // Pixels come out as blue, green, red. Five-bit channels are shifted up by 3 (31 becomes 248)
    // and the six-bit green by 2 (63 becomes 252), so 0xF800 gives 0, 0, 248.
    EXPECT_EQ(std::vector<uint8_t>(shot.pixels.begin(), shot.pixels.begin() + 12),
              (std::vector<uint8_t>{248, 252, 248, 0, 0, 248, 0, 252, 0, 0, 0, 0}));
    EXPECT_EQ(shot.pixels[12], 248); // row 1, (0x001F): blue 248

    std::ostringstream out;
    ASSERT_EQ(shot.Write(out), 0);
    // File size, reserved and pixels per metre as the screenshot sets them.
    Bytes head;
    head.u16(19778).u32(78).u16(0).u16(0).u32(54).u32(40).u32(4).u32(2).u16(1).u16(24).u32(0).u32(24);
    head.u32(4740).u32(4740).u32(0).u32(0);
    EXPECT_EQ(out.str().substr(0, 54), head.data);
    EXPECT_EQ(out.str().size(), 78u);
    EXPECT_EQ(out.str().substr(54, 3), std::string("\xF8\x00\x00", 3)); // the bottom row first

    // A 16-bit screen 1366 wide is written 1368 wide, its last two columns black.
    std::vector<uint8_t> screen(1366 * 2 * 2, 0xFF);
    HvBitmapImage full;
    full.SetFromR5G6B5(screen.data(), 1366, 2, 1366 * 2);
    EXPECT_EQ(full.info.width, 1368);
    EXPECT_EQ(full.file.size, 54u + 1368 * 3 * 2);
    for (int row = 0; row < 2; ++row) {
        const size_t end = size_t(row + 1) * 1368 * 3;
        // Columns 1366 and 1367 fill the last 6 bytes of a row, which makes end - 7 the red byte
        // of column 1365.
        EXPECT_EQ(full.pixels[end - 7], 248) << "column 1365 is the screen's";
        for (size_t i = end - 6; i < end; ++i) EXPECT_EQ(full.pixels[i], 0) << row;
    }
    std::ostringstream failed;
    failed.setstate(std::ios::badbit);
    EXPECT_EQ(full.Write(failed), 1) << "a stream already in error";

    // The fourth byte of each pixel, 99 here, is dropped, and width 2 is filled up to 4 with
    // black.
    const uint8_t x8[8] = {1, 2, 3, 99, 4, 5, 6, 99};
    HvBitmapImage wide;
    wide.SetFromX8R8G8B8(x8, 2, 1, 8);
    EXPECT_EQ(wide.pixels, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}));
}

} // namespace
