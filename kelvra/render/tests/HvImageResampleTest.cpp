#include "render/images/HvBitmapImage.h"
#include "render/images/HvImage.h"
#include "render/images/HvTgaImage.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using rendertest::Direct;
using rendertest::LogCapture;

namespace {

TEST(HvImageResample, AreaAveragingDealsSourceRowsOutInBoxes)
{
    // 256 x 256, red = row: target row i averages rows floor(i*256/100) .. floor((i+1)*256/100) - 1.
    HvImage image = Direct(8, 8, 8, 0, 256, 256);
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x) image.pixels[(y * 256 + x) * 3] = uint8_t(y);
    HvImage target;
    ASSERT_TRUE(image.SubSample(target, 100, 100));
    EXPECT_EQ(target.width, 100u);
    EXPECT_EQ(target.pixels.size(), 100u * 100 * 3);
    const uint8_t expected[] = {0 /* rows 0,1 */, 3 /* rows 2..4 */, 5 /* rows 5,6 */};
    for (int row = 0; row < 3; ++row) EXPECT_EQ(target.pixels[row * 300], expected[row]) << row;
    EXPECT_EQ(target.pixels[99 * 300], 254); // rows 253..255

    // To its own size, and into itself: pixel for pixel.
    HvImage copy;
    ASSERT_TRUE(image.SubSample(copy, 256, 256));
    EXPECT_EQ(copy.pixels, image.pixels);
    HvImage self = Direct(8, 8, 8, 8, 2, 2);
    self.pixels = {0, 0, 0, 0, 100, 100, 100, 100, 200, 200, 200, 200, 40, 40, 40, 40};
    ASSERT_TRUE(self.SubSample(self, 1, 1));
    EXPECT_EQ(self.pixels, (std::vector<uint8_t>{85, 85, 85, 85}));
}

TEST(HvImageResample, MixedOneBitAlphaAveragesToASetBit)
{
    HvImage image = Direct(5, 5, 5, 1, 2, 1);
    image.pixels = {0x00, 0x80, 0x00, 0x00}; // one opaque black, one clear black
    HvImage target;
    ASSERT_TRUE(image.SubSample(target, 1, 1));
    EXPECT_EQ(target.pixels, (std::vector<uint8_t>{0x00, 0x80}));
}

TEST(HvImageResample, IndexedBoxesAverageTheirPaletteColours)
{
    HvImage image;
    image.indexed = 1;
    image.indexBits = 4;
    image.SetFormat(8, 8, 8, 8);
    image.width = 4;
    image.height = 2;
    image.AllocateBuffers();
    for (uint32_t i = 0; i < 16; ++i) {
        uint8_t* e = image.PaletteEntry(i);
        e[0] = 255;
        e[1] = uint8_t(i * 16);
        e[2] = e[3] = 0;
    }
    image.pixels = {0x02, 0x46, 0x02, 0x46}; // indices 0 2 4 6 in both rows
    HvImage target;
    ASSERT_TRUE(image.SubSample(target, 2, 2));
    // Boxes of two: (0, 2) gives red 16 = entry 1; (4, 6) gives 80 = entry 5.
    EXPECT_EQ(target.pixels, (std::vector<uint8_t>{0x15, 0x15}));
    EXPECT_EQ(target.palette, image.palette);

    LogCapture log;
    EXPECT_FALSE(image.SubSample(target, 6, 5));
    EXPECT_FALSE(image.SubSample(target, 1, 2));
    EXPECT_EQ(LogCapture::Text(), "Can't sub-sample to non-even dimension in 4bit indexed format.\n"
                                  "Can't sub-sample to non-even dimension in 4bit indexed format.\n");
}

TEST(HvImageResample, NearestNeighbourScaling)
{
    HvImage image = Direct(8, 8, 8, 0, 2, 2);
    image.pixels = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    HvImage target;
    ASSERT_TRUE(image.SubSample(target, 4, 4)); // larger: forwarded to ScaleTo
    const uint8_t blocks[16] = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(target.pixels[i * 3], blocks[i]) << i;

    HvImage four;
    four.indexed = 1;
    four.indexBits = 4;
    four.SetFormat(5, 5, 5, 1);
    four.width = 4;
    four.height = 2;
    four.AllocateBuffers();
    four.pixels = {0x12, 0x34, 0x56, 0x78};
    ASSERT_TRUE(four.ScaleTo(target, 8, 2));
    EXPECT_EQ(target.pixels, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
}

// 4-bit pixels are one nibble stream: an odd width still has every pixel in
// the buffer (a 5 x 5 picture takes 13 bytes, its last pixel in the high
// nibble of byte 12), and both resamplers read pixel (x, y) at nibble
// y * width + x.
TEST(HvImageResample, OddWidthsAtFourBitsStayInsideTheBuffer)
{
    auto fourBit = [](uint32_t w, uint32_t h) {
        HvImage image;
        image.indexed = 1;
        image.indexBits = 4;
        image.SetFormat(8, 8, 8, 8);
        image.width = w;
        image.height = h;
        image.AllocateBuffers();
        for (uint32_t i = 0; i < 16; ++i) {
            uint8_t* e = image.PaletteEntry(i);
            e[0] = 255;
            e[1] = uint8_t(i * 16);
            e[2] = e[3] = 0;
        }
        return image;
    };
    HvImage five = fourBit(5, 5);
    EXPECT_EQ(five.PixelDataSize(5, 5), 13u);
    ASSERT_EQ(five.pixels.size(), 13u);
    five.pixels[12] = 0xF0; // pixel (4, 4), the last one, is entry 15
    HvImage target;
    ASSERT_TRUE(five.SubSample(target, 2, 2));
    // Box (1, 1) holds pixels x 2..4, y 2..4: eight of entry 0 and one of 15,
    // red 240 / 9 = 26, nearest entry 2 (red 32).
    EXPECT_EQ(target.pixels, (std::vector<uint8_t>{0x00, 0x02}));

    // 3 x 2 with pixels 1 2 3 / 4 5 6 in three bytes, scaled to 6 x 2.
    HvImage three = fourBit(3, 2);
    ASSERT_EQ(three.pixels.size(), 3u);
    three.pixels = {0x12, 0x34, 0x56};
    ASSERT_TRUE(three.ScaleTo(target, 6, 2));
    EXPECT_EQ(target.pixels, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));

    // A buffer of the old, rounded-down size is refused, not read past.
    HvImage shortBuffer = fourBit(5, 5);
    shortBuffer.pixels.resize(12);
    EXPECT_FALSE(shortBuffer.SubSample(target, 2, 2));
    EXPECT_FALSE(shortBuffer.ScaleTo(target, 10, 10));
}

TEST(HvImageResample, SquarePowerOfTwoAndSideLimits)
{
    HvImage image = Direct(8, 8, 8, 0, 300, 200);
    HvImage target;
    ASSERT_TRUE(image.MakeSquarePowerOfTwo(target));
    EXPECT_EQ(target.width, 128u);
    EXPECT_EQ(target.height, 128u);
    HvImage thin = Direct(8, 8, 8, 0, 5, 1);
    ASSERT_TRUE(thin.MakeSquarePowerOfTwo(target));
    EXPECT_EQ(target.width, 1u);

    LogCapture log;
    HvImage wide = Direct(8, 8, 8, 0, 1, 1);
    EXPECT_FALSE(wide.ScaleTo(target, 65536, 1));
    EXPECT_FALSE(wide.SubSample(target, 0, 1));
    HvImage huge;
    huge.SetFormat(8, 8, 8, 0);
    huge.width = 70000;
    huge.height = 1;
    EXPECT_FALSE(huge.SubSample(target, 2, 1));
    EXPECT_EQ(target.width, 1u); // untouched by the refusals
}

TEST(HvImageResample, DirectColourImporters)
{
    const uint8_t argb[4] = {0xC0, 0x10, 0x20, 0xF0}; // alpha, blue, green, red as a TGA holds them
    const uint8_t bgr[3] = {0x10, 0x20, 0xF0};
    struct Row {
        const char* what;
        void (HvImage::*import)(const uint8_t*, uint32_t, uint32_t, uint32_t);
        const uint8_t* source;
        uint32_t stride;
        uint32_t code;
        std::vector<uint8_t> pixel;
    } rows[] = {
        {"565 from 4", &HvImage::Import565, argb, 4, 0, {0x02, 0xF1}},   // (F0>>3)<<11 | (20>>2)<<5 | 10>>3
        {"565 from 3", &HvImage::Import565, bgr, 3, 0, {0x02, 0xF1}},
        {"1555", &HvImage::Import1555, argb, 4, 1, {0x82, 0xF8}},       // 1<<15 | 30<<10 | 4<<5 | 2
        {"4444", &HvImage::Import4444, argb, 4, 2, {0x21, 0xCF}},       // C<<12 | F<<8 | 2<<4 | 1
        {"RGB from 4", &HvImage::ImportRGB, argb, 4, 3, {0xF0, 0x20, 0x10}},
        {"RGB from 3", &HvImage::ImportRGB, bgr, 3, 3, {0xF0, 0x20, 0x10}},
        {"ARGB from 4", &HvImage::ImportARGB, argb, 4, 4, {0xC0, 0xF0, 0x20, 0x10}},
        {"ARGB from 3", &HvImage::ImportARGB, bgr, 3, 4, {0xFF, 0xF0, 0x20, 0x10}},
    };
    for (const Row& row : rows) {
        HvImage image;
        (image.*row.import)(row.source, row.stride, 1, 1);
        EXPECT_EQ(image.formatCode, row.code) << row.what;
        EXPECT_EQ(image.pixels, row.pixel) << row.what;
    }
}

TEST(HvImageResample, IndexedImportersConvertTheBmpPalette)
{
    const uint8_t pal[8] = {0x10, 0x20, 0xF0, 0x99, 0x00, 0x00, 0x08, 0x00}; // blue, green, red, unused
    const uint8_t indices[2] = {1, 0};
    HvImage wide;
    wide.ImportIndexed8888(indices, pal, 4, 2, 2, 1);
    EXPECT_EQ(wide.formatCode, 8u);
    EXPECT_EQ(std::vector<uint8_t>(wide.PaletteEntry(0), wide.PaletteEntry(0) + 4),
              (std::vector<uint8_t>{0xFF, 0xF0, 0x20, 0x10}));
    EXPECT_EQ(std::vector<uint8_t>(wide.PaletteEntry(2), wide.PaletteEntry(2) + 4),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF})); // past the count: white
    EXPECT_EQ(wide.pixels, (std::vector<uint8_t>{1, 0}));

    HvImage narrow;
    narrow.ImportIndexed1555(indices, pal, 4, 2, 2, 1);
    EXPECT_EQ(narrow.formatCode, 6u);
    // (F0 & F8) << 7 | 0x8000 | (20 & F8) << 2 | 10 >> 3 = 0xF882
    EXPECT_EQ(narrow.PaletteEntry(0)[0], 0x82);
    EXPECT_EQ(narrow.PaletteEntry(0)[1], 0xF8);
    EXPECT_EQ(narrow.PaletteEntry(1)[1], 0x84); // red 8 only, opaque
    EXPECT_EQ(narrow.PaletteEntry(255)[0], 0xFF);
    EXPECT_EQ(narrow.PaletteEntry(255)[1], 0xFF);
}

TEST(HvImageResample, ImportFromTheReaders)
{
    HvTgaImage tga;
    tga.width = 1;
    tga.height = 1;
    tga.bytesPerPixel = 4;
    tga.pixels = {0xC3, 0x17, 0x2B, 0xF9}; // alpha, blue, green, red
    HvImage image;
    ASSERT_TRUE(image.ImportTga(tga, 2));
    EXPECT_EQ(image.formatCode, 2u);
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{0x21, 0xCF})); // top four bits of each
    HvImage none;
    ASSERT_TRUE(none.ImportTga(tga, 5));
    EXPECT_EQ(none.formatCode, HvImage::kNoFormat);

    HvBitmapImage bmp;
    bmp.info.width = 1;
    bmp.info.height = 1;
    bmp.info.bitsPerPixel = 24;
    bmp.pixels = {0x10, 0x20, 0xF0};
    bmp.loaded = true;
    ASSERT_TRUE(image.ImportBmp(bmp, 0));
    EXPECT_EQ(image.formatCode, 0u);
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{0x02, 0xF1}));
    bmp.info.bitsPerPixel = 8;
    bmp.pixels = {3};
    bmp.paletteCount = 4;
    bmp.palette[3] = {0x10, 0x20, 0xF0, 0};
    HvImage indexed;
    ASSERT_TRUE(indexed.ImportBmp(bmp, 3));
    EXPECT_EQ(indexed.formatCode, 8u);
    EXPECT_EQ(indexed.PaletteEntry(3)[1], 0xF0);
}

} // namespace
