/*
 * Checks HvTgaImage::Read against small TGA files built byte by byte in memory. TgaHeader lays
 * down the header, Pixel and the plain Bytes calls append what follows it, and Stream hands the
 * result to Read. The accepting tests look at the decoded bytes, the row order and the colour map;
 * the refusing ones alter a header field, overrun a row or shorten the data and expect false. Each
 * test builds its own input and images, so no state passes between them.
 */
#include "render/images/HvTgaImage.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using rendertest::Bytes;

namespace {

// The defaults describe a 32-bit picture with its top row first, no id text and no colour map, so
// a test spells out only what it varies. The fields add up to 18 bytes, a size the truncation
// tests count on.
Bytes TgaHeader(uint32_t type, uint32_t w, uint32_t h, uint32_t depth = 32, uint32_t descriptor = 0x20,
                uint32_t idLength = 0, uint32_t mapType = 0, uint32_t mapLength = 0, uint32_t mapBits = 0)
{
    Bytes b;
    b.u8(idLength).u8(mapType).u8(type).u16(0).u16(mapLength).u8(mapBits).u16(0).u16(0).u16(w).u16(h).u8(depth).u8(
        descriptor);
    return b;
}

// The file's blue, green, red, alpha.
Bytes& Pixel(Bytes& b, uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha)
{
    return b.u8(blue).u8(green).u8(red).u8(alpha);
}

TEST(HvTgaImage, RawPixelsAreHeldAsRRGGBBAAWithTheTopRowFirst)
{
    Bytes topDown = TgaHeader(2, 2, 2, 32, 0x20, 3);
    // The id length of 3 puts these bytes between header and pixels; a reader that did not step
    // over them would take 'i' for the first blue.
    topDown.u8('i').u8('d').u8('!');
    Pixel(topDown, 0x10, 0x20, 0x30, 0x40);
    Pixel(topDown, 1, 2, 3, 4);
    Pixel(topDown, 5, 6, 7, 8);
    Pixel(topDown, 9, 10, 11, 12);
    HvTgaImage image;
    auto in = topDown.Stream();
    ASSERT_TRUE(image.Read(in));
    EXPECT_EQ(image.width, 2u);
    EXPECT_FALSE(image.bottomUp);
    // 0x30201040 stored little-endian: alpha, blue, green, red.
    EXPECT_EQ(std::vector<uint8_t>(image.pixels.begin(), image.pixels.begin() + 4),
              (std::vector<uint8_t>{0x40, 0x10, 0x20, 0x30}));
    // The second row starts at byte 8 (2 pixels of 4 bytes), so this is the alpha of the file's
    // third pixel.
    EXPECT_EQ(image.pixels[8], 8);

    // Bottom-up: the file's last row is the buffer's first.
    Bytes bottomUp = TgaHeader(2, 1, 2, 32, 0x00);
    Pixel(bottomUp, 1, 1, 1, 1);
    Pixel(bottomUp, 2, 2, 2, 2);
    HvTgaImage flipped;
    auto in2 = bottomUp.Stream();
    ASSERT_TRUE(flipped.Read(in2));
    EXPECT_TRUE(flipped.bottomUp);
    EXPECT_EQ(flipped.pixels[0], 2);
    EXPECT_EQ(flipped.pixels[4], 1);
}

TEST(HvTgaImage, RunLengthPacketsRepeatOrCopy)
{
    Bytes file = TgaHeader(10, 4, 2);
    // A set high bit means repeat, and the low seven bits hold the count less one: 0x83 is one
    // pixel four times, 0x03 below is four pixels stored in full.
    file.u8(0x83);
    Pixel(file, 1, 2, 3, 4); // four copies
    file.u8(0x03);
    Pixel(file, 10, 0, 0, 0);
    Pixel(file, 11, 0, 0, 0);
    Pixel(file, 12, 0, 0, 0);
    Pixel(file, 13, 0, 0, 0);
    HvTgaImage image;
    auto in = file.Stream();
    ASSERT_TRUE(image.Read(in));
    EXPECT_TRUE(image.runLengthEncoded);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(image.pixels[i * 4], 4) << i;
    // The second row starts at byte 16; the + 1 steps over alpha to blue, the channel that tells
    // these four pixels apart.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(image.pixels[16 + i * 4 + 1], 10 + i) << i;
}

TEST(HvTgaImage, RunLengthPicturesCutAtAPacketHeaderAreRefused)
{
    // 3 x 2, top row first: each row one repeat packet of two pixels and one raw
    // pixel; every cut at a packet header is refused and leaves no pixels.
    Bytes file = TgaHeader(10, 3, 2);
    for (int row = 0; row < 2; ++row) {
        file.u8(0x81);
        // Alpha carries the row number (4 then 5 here, 8 then 9 below), so a row decoded into the
        // wrong place shows up in the checks.
        Pixel(file, 1, 2, 3, uint8_t(4 + row));
        file.u8(0x00);
        Pixel(file, 5, 6, 7, uint8_t(8 + row));
    }
    HvTgaImage whole;
    auto full = file.Stream();
    ASSERT_TRUE(whole.Read(full));
    EXPECT_EQ(whole.pixels[8], 8);
    EXPECT_EQ(whole.pixels[20], 9);

    // After the top row's first packet, after the whole top row, and inside
    // the bottom row.
    for (size_t keep : {size_t(18 + 5), size_t(18 + 10), size_t(18 + 15)}) {
        Bytes cut = file;
        cut.data.resize(keep);
        HvTgaImage image;
        auto in = cut.Stream();
        EXPECT_FALSE(image.Read(in)) << keep;
        EXPECT_TRUE(image.pixels.empty()) << keep;
    }
}

TEST(HvTgaImage, AColourMapOf24BitEntriesIsReadAndKept)
{
    Bytes file = TgaHeader(2, 1, 1, 32, 0x20, 0, 1, 2, 24);
    // The six map bytes sit between header and pixels. Entries are stored blue first but held red
    // first, so the first entry's element 0 is 3.
    file.u8(1).u8(2).u8(3).u8(4).u8(5).u8(6); // blue, green, red twice
    Pixel(file, 0, 0, 0, 0);
    HvTgaImage image;
    auto in = file.Stream();
    ASSERT_TRUE(image.Read(in));
    EXPECT_EQ(image.colorMapLength, 2u);
    EXPECT_EQ(image.colorMap[0][0], 3); // red
    EXPECT_EQ(image.colorMap[1][2], 4); // blue
}

TEST(HvTgaImage, RefusesOtherFormatsAndDamagedPictures)
{
    Bytes runPastRow = TgaHeader(10, 2, 2);
    runPastRow.u8(0x82); // three pixels in a row of two
    Pixel(runPastRow, 1, 1, 1, 1);
    // All three pixels are present in the data, so a short file cannot be the reason for this
    // refusal.
    Bytes rawPastRow = TgaHeader(10, 2, 1);
    rawPastRow.u8(0x02);
    for (int i = 0; i < 3; ++i) Pixel(rawPastRow, 1, 1, 1, 1);
    Bytes cut = TgaHeader(2, 2, 2);
    Pixel(cut, 1, 1, 1, 1);
    Bytes rleCut = TgaHeader(10, 64, 64);
    rleCut.u8(0xFF);
    Pixel(rleCut, 1, 1, 1, 1);
    Bytes map16 = TgaHeader(2, 1, 1, 32, 0x20, 0, 1, 1, 16);
    map16.u16(0);
    Bytes mapNoEntries = TgaHeader(2, 1, 1, 32, 0x20, 0, 1, 0, 24);
    Bytes mapPast256 = TgaHeader(2, 1, 1, 32, 0x20, 0, 1, 257, 24);
    // At 4 bytes a pixel this size claims 17,179,344,900 bytes, more than 32 bits can count, while
    // the 200 bytes that follow hold 40 packets of 128 pixels, 5,120 in all.
    Bytes huge = TgaHeader(10, 65535, 65535);
    huge.fill(200, 0xFF);
    struct Row {
        const char* what;
        // Holds its own copy of the bytes, because most rows take them from a temporary Bytes that
        // is gone once the table is built.
        std::string bytes;
    } rows[] = {
        {"depth 24", TgaHeader(2, 1, 1, 24).fill(4, 0).data},
        {"type 1", TgaHeader(1, 1, 1).fill(4, 0).data},
        {"type 3", TgaHeader(3, 1, 1).fill(4, 0).data},
        {"type 9", TgaHeader(9, 1, 1).fill(4, 0).data},
        {"type 11", TgaHeader(11, 1, 1).fill(4, 0).data},
        {"depth 12", TgaHeader(2, 1, 1, 12).fill(4, 0).data},
        {"interleaved", TgaHeader(2, 1, 1, 32, 0x40).fill(4, 0).data},
        {"colour-map type 2", Bytes(TgaHeader(2, 1, 1, 32, 0x20, 0, 2)).fill(4, 0).data},
        {"16-bit colour map", map16.data},
        {"colour map without entries", mapNoEntries.data},
        {"colour map over 256", mapPast256.data},
        {"packet past the row", runPastRow.data},
        {"raw packet past the row", rawPastRow.data},
        {"raw pixels cut", cut.data},
        {"packets cut", rleCut.data},
        {"header cut", TgaHeader(2, 1, 1).data.substr(0, 17)},
        {"picture larger than the file", huge.data},
    };
    for (const Row& row : rows) {
        HvTgaImage image;
        std::istringstream in(row.bytes);
        EXPECT_FALSE(image.Read(in)) << row.what;
    }
}

} // namespace
