/*
 * Checks the pixel arithmetic of HvImage: packing and unpacking of each direct format, palette
 * matching, halving with a 3 x 3 filter or by point sampling, building mip chains and dropping
 * their top levels. The expected numbers are worked out by hand from small images whose pixels
 * encode their position. Larger operations rest on the smaller ones: mip levels come from repeated
 * halving, and indexed halving averages palette colours and then looks for the nearest entry.
 * Tests of mip levels must first set flag 2 and a level count, and call GenerateMipLevels or
 * DropTopLevels to have levels built.
 */
#include "render/images/HvImage.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using rendertest::Direct;
using rendertest::LogCapture;

namespace {

// Builds a paletted image whose entries can be told apart. Index size, format and dimensions are
// set before AllocateBuffers, which sizes the buffers from them.
HvImage Indexed(uint32_t bits, uint32_t w, uint32_t h)
{
    HvImage image;
    image.indexed = 1;
    image.indexBits = bits;
    image.SetFormat(8, 8, 8, 8);
    image.width = w;
    image.height = h;
    image.AllocateBuffers();
    // Entry i: alpha 255, red i, green 255 - i, blue 0 (all distinct).
    for (uint32_t i = 0; i < image.paletteEntryCount; ++i) {
        uint8_t* e = image.PaletteEntry(i);
        e[0] = 255;
        e[1] = uint8_t(i);
        e[2] = uint8_t(255 - i);
        e[3] = 0;
    }
    return image;
}

// Only records the request: flag 2 allows mip levels and mipCount says how many. No level exists
// until it is generated.
void WithMips(HvImage& image, uint32_t count)
{
    image.properties.flags[2] = 1;
    image.properties.mipCount = count;
}

TEST(HvImagePixels, UnpackAndPackEveryDirectFormat)
{
    // Pixel bytes are in memory order, so 16-bit words appear low byte first. Channels are shifted
    // up without filling the low bits: a full five-bit channel reads 0xF8, not 255. Formats
    // without alpha report alpha 0, and the one-bit alpha reads 0 or 255.
    struct Row {
        uint32_t code;
        std::vector<uint8_t> pixel;
        int r, g, b, a;
    } rows[] = {
        {0, {0x1F, 0xF8}, 0xF8, 0x00, 0xF8, 0},  // 0xF81F
        {0, {0xE0, 0x07}, 0x00, 0xFC, 0x00, 0},  // 0x07E0
        {1, {0x1F, 0x80}, 0x00, 0x00, 0xF8, 255}, // 0x801F
        {1, {0x00, 0x7C}, 0xF8, 0x00, 0x00, 0},  // 0x7C00
        {2, {0x5A, 0xF3}, 0x30, 0x50, 0xA0, 0xF0}, // 0xF35A
        {3, {1, 2, 3}, 1, 2, 3, 0},
        {4, {4, 5, 6, 7}, 5, 6, 7, 4},
    };
    for (const Row& row : rows) {
        HvImage image;
        image.formatCode = row.code;
        // -1 cannot be a channel value, so a channel that UnpackPixel leaves unset shows up.
        int r = -1, g = -1, b = -1, a = -1;
        image.UnpackPixel(row.pixel.data(), r, g, b, a);
        EXPECT_EQ(r, row.r) << row.code;
        EXPECT_EQ(g, row.g) << row.code;
        EXPECT_EQ(b, row.b) << row.code;
        EXPECT_EQ(a, row.a) << row.code;
        // Filled with 0xEE so that a byte PackPixel fails to write differs from the expected
        // pixel.
        std::vector<uint8_t> packed(row.pixel.size(), 0xEE);
        image.PackPixel(r, g, b, a, packed.data());
        EXPECT_EQ(packed, row.pixel) << row.code;
    }
    // Any alpha from 1 sets the 1-5-5-5 alpha bit; other codes write nothing.
    HvImage image;
    image.formatCode = 1;
    uint8_t word[2] = {0, 0};
    image.PackPixel(0, 0, 0, 1, word);
    EXPECT_EQ(word[1], 0x80);
    image.formatCode = 6;
    uint8_t untouched[4] = {9, 9, 9, 9};
    image.PackPixel(1, 2, 3, 4, untouched);
    EXPECT_EQ(untouched[0], 9);
}

TEST(HvImagePixels, PaletteColoursAndTheNearestEntry)
{
    HvImage small;
    small.indexed = 1;
    small.indexBits = 4;
    small.SetFormat(5, 5, 5, 1);
    small.AllocateBuffers();
    small.PaletteEntry(2)[0] = 0x1F; // 0xFC1F
    small.PaletteEntry(2)[1] = 0xFC;
    int r, g, b, a;
    // 0xFC1F splits into alpha bit 1, red 31, green 0 and blue 31; the five-bit values are shifted
    // up by three, giving 0xF8.
    small.GetPaletteColor(2, r, g, b, a);
    EXPECT_EQ(r, 0xF8);
    EXPECT_EQ(g, 0x00);
    EXPECT_EQ(b, 0xF8);
    EXPECT_EQ(a, 255);

    HvImage image = Indexed(8, 1, 1);
    // Two identical entries: the lower index wins.
    std::copy(image.PaletteEntry(200), image.PaletteEntry(200) + 4, image.PaletteEntry(100));
    EXPECT_EQ(image.NearestPaletteIndex(200, 55, 0, 255), 100u);
    EXPECT_EQ(image.NearestPaletteIndex(7, 248, 0, 255), 7u);
    // Taken as a sum of channel differences, each entry is equally far from this colour: 255 for
    // alpha plus i + (255 - i) makes 510. The tie goes to the lowest index.
    EXPECT_EQ(image.NearestPaletteIndex(0, 0, 0, 0), 0u);
    // The search must stop at paletteEntryCount even though the palette buffer still holds the
    // exact match at entry 7.
    image.paletteEntryCount = 1;
    EXPECT_EQ(image.NearestPaletteIndex(7, 248, 0, 255), 0u);
}

TEST(HvImagePixels, SixteenBitExpansions)
{
    const uint8_t w565[2] = {0xFF, 0xFF};
    EXPECT_EQ(HvImage::ExpandRGB565(w565, 1, 1), (std::vector<uint8_t>{0xF8, 0xFC, 0xF8}));
    const uint8_t rgb[3] = {0xFF, 0x80, 0x08};
    // The low bits are cut, not rounded: 0xFF >> 3 = 31, 0x80 >> 2 = 32 and 0x08 >> 3 = 1.
    EXPECT_EQ(HvImage::PackRGB565(rgb, 1, 1), (std::vector<uint8_t>{0x01, 0xFC})); // 0xFC01
    const uint8_t w4444[2] = {0x5A, 0xF3};
    EXPECT_EQ(HvImage::ExpandARGB4444(w4444, 1, 1), (std::vector<uint8_t>{0xF0, 0x30, 0x50, 0xA0}));
    // Exact inverses on every 16-bit word, so 1-5-5-5 words pass unchanged.
    std::vector<uint8_t> all(65536 * 2);
    // Fills in each possible 16-bit word once; 65536 words are exactly a 256 x 256 image.
    for (uint32_t v = 0; v < 65536; ++v) {
        all[2 * v] = uint8_t(v);
        all[2 * v + 1] = uint8_t(v >> 8);
    }
    const auto expanded = HvImage::ExpandARGB4444(all.data(), 256, 256);
    EXPECT_EQ(HvImage::PackARGB4444(expanded.data(), 256, 256), all);
}

// Red = x + 4y, green = 2 * red, on a 4 x 4 24-bit image.
HvImage Ramp4x4()
{
    HvImage image = Direct(8, 8, 8, 0, 4, 4);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            uint8_t* p = image.pixels.data() + (y * 4 + x) * 3;
            p[0] = uint8_t(x + 4 * y);
            p[1] = uint8_t(2 * (x + 4 * y));
            p[2] = 0;
        }
    return image;
}

TEST(HvImagePixels, TheThreeByThreeFilterAtEdgesWithAndWithoutWrapping)
{
    HvImage image = Ramp4x4();
    // Flag 5 turns wrapping on. With it off, samples outside the image are left out together with
    // their weights, so the divisor shrinks at the edges.
    image.properties.flags[5] = 0;
    auto half = image.Halve24(image.pixels.data(), 4, 4, true);
    ASSERT_EQ(half.size(), 12u);
    // (0, 0): samples (0,0)x5 (1,0)x2 (0,1)x2 (1,1)x1 = 0+2+8+5 = 15, /10.
    EXPECT_EQ(half[0], 1);
    // Each channel is summed and divided on its own: green is 30 / 10 = 3, not twice the truncated
    // red.
    EXPECT_EQ(half[1], 3);
    // (1, 1) centred on (2, 2): all nine, 170 / 17 and 340 / 17.
    EXPECT_EQ(half[9], 10);
    EXPECT_EQ(half[10], 20);

    image.properties.flags[5] = 1;
    half = image.Halve24(image.pixels.data(), 4, 4, true);
    // (0, 0) wraps to column 3 and row 3: 80 / 17 and 160 / 17.
    EXPECT_EQ(half[0], 4);
    // The weights are 5 for the centre, 2 for each side and 1 for each corner, 17 in all. Red at
    // (0, 0) sums to 0 x 5 + (1 + 3 + 4 + 12) x 2 + (5 + 7 + 13 + 15) = 80.
    EXPECT_EQ(half[1], 9);

    // Point sampling takes the top-left pixel of each block.
    half = image.Halve24(image.pixels.data(), 4, 4, false);
    EXPECT_EQ(half[0], 0);
    EXPECT_EQ(half[3], 2);
    EXPECT_EQ(half[6], 8);
    EXPECT_EQ(half[9], 10);

    // 2 x 8, pixel (0, 2) centred on (0, 4): the left column goes, divisor 13.
    HvImage tall = Direct(8, 8, 8, 0, 2, 8);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 2; ++x) tall.pixels[(y * 2 + x) * 3] = uint8_t(x + 2 * y);
    tall.properties.flags[5] = 0;
    half = tall.Halve24(tall.pixels.data(), 2, 8, true);
    ASSERT_EQ(half.size(), 12u);
    // Losing the left column removes weights 2 + 1 + 1, so 17 becomes 13. The sum is 8 x 5 + (6 +
    // 10 + 9) x 2 + 7 + 11 = 108.
    EXPECT_EQ(half[2 * 3], 108 / 13);
}

TEST(HvImagePixels, AUniformImageKeepsItsColourInEveryLevelAndFormat)
{
    struct Row {
        uint32_t r, g, b, a;
        std::vector<uint8_t> pixel;
    } rows[] = {
        {5, 6, 5, 0, {0x34, 0x9A}},    {5, 5, 5, 1, {0x34, 0x9A}}, {4, 4, 4, 4, {0x34, 0x9A}},
        {8, 8, 8, 0, {10, 200, 30}},   {8, 8, 8, 8, {40, 50, 60, 70}},
    };
    for (const Row& row : rows) {
        HvImage image = Direct(row.r, row.g, row.b, row.a, 8, 8);
        // Repeats the pixel's bytes over the buffer, so any mix-up of channels or byte offsets in
        // a level breaks the pattern.
        for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = row.pixel[i % row.pixel.size()];
        WithMips(image, 3);
        image.GenerateMipLevels();
        ASSERT_EQ(image.mipLevels.size(), 3u);
        for (uint32_t level = 0; level < 3; ++level) {
            const auto& data = image.mipLevels[level];
            // Both sides halve, so each level has a quarter of the bytes of the one before: 8 x 8
            // goes to 4 x 4, 2 x 2 and 1 x 1.
            ASSERT_EQ(data.size(), image.pixels.size() >> (2 * (level + 1))) << image.formatCode;
            for (size_t i = 0; i < data.size(); ++i)
                ASSERT_EQ(data[i], row.pixel[i % row.pixel.size()]) << image.formatCode << " level " << level;
        }
    }
    for (uint32_t bits : {4u, 8u}) {
        HvImage image = Indexed(bits, 8, 8);
        // A byte holds two 4-bit pixels, so 0x55 is index 5 twice.
        std::fill(image.pixels.begin(), image.pixels.end(), bits == 4 ? 0x55 : 5);
        WithMips(image, 2);
        image.GenerateMipLevels();
        ASSERT_EQ(image.mipLevels.size(), 2u);
        for (const auto& level : image.mipLevels)
            for (uint8_t v : level) EXPECT_EQ(v, bits == 4 ? 0x55 : 5) << bits;
    }
}

TEST(HvImagePixels, SixteenBitChainsFilterFromEightBitCopiesOrPointSample)
{
    // A 2 x 2 5-6-5 image, red only at (0, 0): with wrapping, 248 x 5 / 17 = 72.
    HvImage image = Direct(5, 6, 5, 0, 2, 2);
    image.pixels = {0x00, 0xF8, 0, 0, 0, 0, 0, 0};
    WithMips(image, 1);
    image.GenerateMipLevels();
    ASSERT_EQ(image.mipLevels.size(), 1u);
    // Red fills the top five bits of the word, so its truncated value is also the high byte: 72 >>
    // 3 = 9, and 9 << 3 = 72.
    EXPECT_EQ(image.mipLevels[0], (std::vector<uint8_t>{0x00, 72 >> 3 << 3}));

    // 1-5-5-5 levels are exact copies of the base at even coordinates.
    HvImage alpha = Direct(5, 5, 5, 1, 4, 4);
    // Gives neighbouring words different values, so averaging or a wrong source position would not
    // reproduce the expected word.
    for (size_t i = 0; i < alpha.pixels.size(); ++i) alpha.pixels[i] = uint8_t(i * 37 + 11);
    WithMips(alpha, 2);
    alpha.GenerateMipLevels();
    ASSERT_EQ(alpha.mipLevels.size(), 2u);
    auto word = [&](const std::vector<uint8_t>& d, size_t i) { return d[2 * i] | d[2 * i + 1] << 8; };
    EXPECT_EQ(word(alpha.mipLevels[0], 0), word(alpha.pixels, 0));
    EXPECT_EQ(word(alpha.mipLevels[0], 1), word(alpha.pixels, 2));
    EXPECT_EQ(word(alpha.mipLevels[0], 2), word(alpha.pixels, 8));
    // Word 10 of the 4-wide base is pixel (2, 2), the source of pixel (1, 1) in the halved level.
    EXPECT_EQ(word(alpha.mipLevels[0], 3), word(alpha.pixels, 10));
    EXPECT_EQ(word(alpha.mipLevels[1], 0), word(alpha.pixels, 0));
}

TEST(HvImagePixels, IndexedHalvingFiltersPaletteColoursUnlessPointSampled)
{
    HvImage image = Indexed(8, 2, 2);
    image.pixels = {10, 20, 30, 40};
    // With wrapping: red (10*5 + 20*4 + 30*4 + 40*4) / 17 = 24, green 255 - 24.
    auto half = image.HalveIndexed(image.pixels.data(), 2, 2, true);
    EXPECT_EQ(half, (std::vector<uint8_t>{24}));
    // The image's own pointSample setting wins over the filter argument, which is still true in
    // the next call.
    image.pointSample = 1;
    half = image.HalveIndexed(image.pixels.data(), 2, 2, true);
    EXPECT_EQ(half, (std::vector<uint8_t>{10}));

    // 4-bit point sampling takes the high nibble of every other byte.
    HvImage four = Indexed(4, 4, 2);
    // The rows are 1 2 3 4 and 5 6 7 8. Halving keeps columns 0 and 2 of the first row, and the
    // indices 1 and 3 are packed into one byte.
    four.pixels = {0x12, 0x34, 0x56, 0x78};
    half = four.HalveIndexed(four.pixels.data(), 4, 2, false);
    EXPECT_EQ(half, (std::vector<uint8_t>{0x13}));
}

TEST(HvImagePixels, MipChainSizesAndTheNonPowerOfTwoRefusal)
{
    HvImage image = Direct(8, 8, 8, 8, 256, 64);
    WithMips(image, 3);
    image.GenerateMipLevels();
    ASSERT_EQ(image.mipLevels.size(), 3u);
    EXPECT_EQ(image.mipLevels[0].size(), 128u * 32 * 4);
    EXPECT_EQ(image.mipLevels[1].size(), 64u * 16 * 4);
    EXPECT_EQ(image.mipLevels[2].size(), 32u * 8 * 4);

    // Without flag 2 nothing happens.
    HvImage plain = Direct(8, 8, 8, 8, 4, 4);
    plain.properties.mipCount = 2;
    plain.GenerateMipLevels();
    EXPECT_TRUE(plain.mipLevels.empty());

    LogCapture log;
    HvImage odd = Direct(8, 8, 8, 0, 48, 32);
    odd.name = "odd.hvb";
    WithMips(odd, 2);
    // 48 is not a power of two, so the request is refused with a log line and no partial chain is
    // left.
    odd.GenerateMipLevels();
    EXPECT_TRUE(odd.mipLevels.empty());
    EXPECT_EQ(LogCapture::Text(), "HvB: odd.hvb, cannot generate mip maps for non-power of two image.\n");

    // A count beyond the halvings stops at the 1-pixel level.
    HvImage small = Direct(8, 8, 8, 0, 4, 2);
    WithMips(small, 6);
    small.GenerateMipLevels();
    // The count is corrected in the image itself: 4 x 2 halves once to 2 x 1, and as one side is
    // then 1 the other five requested levels are dropped.
    EXPECT_EQ(small.properties.mipCount, 1u);
    EXPECT_EQ(small.mipLevels.size(), 1u);
}

TEST(HvImagePixels, DroppingTopLevels)
{
    HvImage image = Direct(8, 8, 8, 8, 64, 64);
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = uint8_t(i);
    WithMips(image, 6);
    EXPECT_TRUE(image.DropTopLevels(0, true));
    EXPECT_EQ(image.width, 64u);
    // The levels were never generated before this call, so the ones checked below were built by
    // DropTopLevels from the new base.
    ASSERT_TRUE(image.DropTopLevels(1, true));
    EXPECT_EQ(image.width, 32u);
    EXPECT_EQ(image.height, 32u);
    EXPECT_EQ(image.properties.mipCount, 2u);
    ASSERT_EQ(image.mipLevels.size(), 2u);
    // The chain below the 32 x 32 base is 16 x 16 and then 8 x 8, which matches the reduced count
    // of 2.
    EXPECT_EQ(image.mipLevels[1].size(), 8u * 8 * 4);
    // The 32-bit base was point sampled: pixel (1, 0) is old pixel (2, 0).
    EXPECT_EQ(image.pixels[4], uint8_t(8));

    HvImage small = Direct(8, 8, 8, 8, 32, 32);
    WithMips(small, 5);
    small.GenerateMipLevels();
    // Returns true although only two of the three halvings happen: 32 to 16 to 8.
    ASSERT_TRUE(small.DropTopLevels(3, true));
    EXPECT_EQ(small.width, 8u); // the third halving is not taken below 16
    EXPECT_EQ(small.properties.mipCount, 0u);
    EXPECT_EQ(small.mipLevels.size(), 5u); // old buffers stay unused
    // ... and are still written, each cut to the size of its level below the new
    // 8 x 8 base (64, 16, 4, 1 and 0 bytes), the old level's leading bytes. The
    // reader takes none of them (mip count 0) and leaves them unread.
    std::ostringstream written;
    ASSERT_TRUE(small.Write(written));
    // The copy arrives without mip levels, as the next check confirms, so writing it gives the
    // same header and base with nothing after them.
    HvImage clean = small;
    ASSERT_TRUE(clean.mipLevels.empty());
    std::ostringstream expected;
    clean.Write(expected);
    std::string tail;
    for (size_t i = 0; i < 4; ++i) {
        // The 8 x 8 base has 256 bytes and each level a quarter of the one above: 64, 16, 4 and 1.
        // The fifth buffer would add 256 >> 10 = 0 bytes and is left out of the loop.
        const size_t size = (8u * 8 * 4) >> (2 * (i + 1));
        tail.append(reinterpret_cast<const char*>(small.mipLevels[i].data()), size);
    }
    ASSERT_EQ(tail.size(), 64u + 16 + 4 + 1);
    EXPECT_EQ(written.str(), expected.str() + tail);
    std::istringstream back(written.str());
    HvImage reread;
    ASSERT_TRUE(reread.Read(back));
    EXPECT_EQ(reread.width, 8u);
    EXPECT_EQ(reread.properties.mipCount, 0u);
    EXPECT_EQ(reread.pixels, small.pixels);

    // Live levels are written whole, each at its file size.
    HvImage live = Direct(8, 8, 8, 0, 32, 32);
    WithMips(live, 2);
    live.GenerateMipLevels();
    std::ostringstream withLevels;
    live.Write(withLevels);
    // Taking the 8 x 8 x 4 base from the earlier stream leaves the header size. The new base and
    // its two levels of 16 x 16 and 8 x 8 pixels then add three bytes per pixel. This relies on
    // 24-bit and 32-bit images having headers of equal length.
    EXPECT_EQ(withLevels.str().size(), expected.str().size() - 8 * 8 * 4 + 32 * 32 * 3 + 16 * 16 * 3 + 8 * 8 * 3);

    LogCapture log;
    HvImage odd = Direct(8, 8, 8, 0, 48, 32);
    EXPECT_FALSE(odd.DropTopLevels(1, true));
    // A refused call must leave the image as it was, dimensions included.
    EXPECT_EQ(odd.width, 48u);
}

} // namespace
