// HvImage: pixel access, palette colours, 16-bit expansions, half-size
// reductions, the mip chain and dropping top levels.
#include "render/images/HvImage.h"

#include "foundation/HvLog.h"

#include <cstdlib>

namespace {

// Reads a 16-bit value low byte first, whatever the host's byte order and at any alignment: the
// bytes 34 12 give 0x1234.
uint16_t Word(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

// Counterpart of Word: stores the low 16 bits of v and drops anything above them.
void PutWord(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// 4-bit pixels run as one nibble stream, the even pixel in the high nibble.
uint32_t Nibble(const uint8_t* data, uint64_t index)
{
    // Index 5 lies in byte 2 and, being odd, in its low half. Rows are not padded, so with an odd
    // width a row can begin in the middle of a byte.
    const uint8_t byte = data[index / 2];
    return (index & 1) ? (byte & 0x0F) : (byte >> 4);
}

void PutNibble(uint8_t* data, uint64_t index, uint32_t value)
{
    // Only one half of the byte changes, so the two pixels that share it can be written in either
    // order.
    uint8_t& byte = data[index / 2];
    if (index & 1) byte = uint8_t((byte & 0xF0) | (value & 0x0F));
    else byte = uint8_t((byte & 0x0F) | ((value & 0x0F) << 4));
}

void LogNotPowerOfTwo(const HvImage& image)
{
    HvLog::Line("HvB: ", image.name, ", cannot generate mip maps for non-power of two image.");
}

// The 3 x 3 filter around source pixel (x, y): weights 5 centre, 2 beside, 1
// corners; without wrapping, samples outside the image go with their weights.
// sample(sx, sy, channels) adds the pixel's four channels to channels.
struct Tap {
    // x and y are already wrapped into the image, so a sampler can use them as they are.
    uint32_t x, y, weight;
};

int FilterTaps(uint32_t x, uint32_t y, uint32_t w, uint32_t h, bool wrap, Tap (&taps)[9])
{
    // Adding w - 1 instead of subtracting 1 keeps the unsigned value from passing below zero: x =
    // 0 with w = 8 gives column 7.
    const uint32_t xs[3] = {(x + w - 1) % w, x % w, (x + 1) % w};
    const uint32_t ys[3] = {(y + h - 1) % h, y % h, (y + 1) % h};
    static constexpr uint32_t kWeights[3][3] = {{1, 2, 1}, {2, 5, 2}, {1, 2, 1}};
    bool dropRow[3] = {false, false, false};
    bool dropColumn[3] = {false, false, false};
    // The halving methods pass x = 2 * i with i < w / 2, so x + 1 stays below w; for them only the
    // first row and the first column lose taps.
    if (!wrap) {
        if (y == 0) dropRow[0] = true;
        else if (y + 1 >= h) dropRow[2] = true;
        if (x == 0) dropColumn[0] = true;
        else if (x + 1 >= w) dropColumn[2] = true;
    }
    int n = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!dropRow[r] && !dropColumn[c]) taps[n++] = {xs[c], ys[r], kWeights[r][c]};
    return n;
}

// Sums each channel over the taps and divides by the weights actually used: 17 inside the image,
// 13 along one dropped edge, 10 in a corner. A flat colour therefore comes out unchanged, borders
// included. The division truncates.
template <class Sample>
void Filter(uint32_t x, uint32_t y, uint32_t w, uint32_t h, bool wrap, int channels, Sample sample, int* out)
{
    Tap taps[9];
    const int n = FilterTaps(x, y, w, h, wrap, taps);
    int sums[4] = {0, 0, 0, 0};
    uint32_t divisor = 0;
    for (int i = 0; i < n; ++i) {
        // A sampler that returns without writing counts as zeros, while its weight still enters
        // the divisor. HalveIndexed relies on this for indices outside the palette.
        int values[4] = {0, 0, 0, 0};
        sample(taps[i].x, taps[i].y, values);
        for (int c = 0; c < channels; ++c) sums[c] += values[c] * int(taps[i].weight);
        divisor += taps[i].weight;
    }
    for (int c = 0; c < channels; ++c) out[c] = sums[c] / int(divisor);
}

} // namespace

// Widens a stored pixel to channels of 0 to 255 by shifting, which leaves the low bits zero: a
// full 5-bit red reads as 248, not 255. Formats without alpha give a = 0. An unknown formatCode
// leaves the outputs as they were, so callers set them beforehand.
void HvImage::UnpackPixel(const uint8_t* p, int& r, int& g, int& b, int& a) const
{
    switch (formatCode) {
    case 0: {
        const uint32_t v = Word(p);
        r = (v >> 8) & 0xF8;
        g = (v >> 3) & 0xFC;
        b = (v & 0x1F) << 3;
        a = 0;
        break;
    }
    case 1: {
        const uint32_t v = Word(p);
        a = v >= 0x8000 ? 255 : 0;
        r = (v >> 7) & 0xF8;
        g = (v >> 2) & 0xF8;
        b = (v & 0x1F) << 3;
        break;
    }
    case 2: {
        const uint32_t v = Word(p);
        a = (v >> 8) & 0xF0;
        r = (v >> 4) & 0xF0;
        g = v & 0xF0;
        b = (v & 0x0F) << 4;
        break;
    }
    case 3:
        r = p[0];
        g = p[1];
        b = p[2];
        a = 0;
        break;
    case 4:
        a = p[0];
        r = p[1];
        g = p[2];
        b = p[3];
        break;
    default: break;
    }
}

// Inverse of UnpackPixel for the same formatCode. Low bits are cut, not rounded, so a pixel that
// is unpacked and packed again keeps its stored value.
void HvImage::PackPixel(int r, int g, int b, int a, uint8_t* p) const
{
    switch (formatCode) {
    case 0: PutWord(p, ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xFF) >> 3)); break;
    // Any non-zero alpha sets the top bit. When SubSample averages four pixels of which one is
    // opaque, alpha is 255 / 4 = 63 and the result is opaque.
    case 1: PutWord(p, ((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (a != 0 ? 0x8000 : 0) | ((b & 0xFF) >> 3)); break;
    case 2: PutWord(p, ((a & 0xF0) << 8) | ((r & 0xF0) << 4) | (g & 0xF0) | ((b & 0xFF) >> 4)); break;
    case 3:
        p[0] = uint8_t(r);
        p[1] = uint8_t(g);
        p[2] = uint8_t(b);
        break;
    case 4:
        p[0] = uint8_t(a);
        p[1] = uint8_t(r);
        p[2] = uint8_t(g);
        p[3] = uint8_t(b);
        break;
    default: break;
    }
}

// The layout follows colorEntrySize, not formatCode: two bytes are a 1555 word, four are A, R, G,
// B. An index past the entry count or past the stored bytes, or any other entry size, gives four
// zeros.
void HvImage::GetPaletteColor(uint32_t index, int& r, int& g, int& b, int& a) const
{
    r = g = b = a = 0;
    if (index >= paletteEntryCount || size_t(index + 1) * colorEntrySize > palette.size()) return;
    const uint8_t* e = PaletteEntry(index);
    if (colorEntrySize == 2) {
        const uint32_t v = Word(e);
        r = (v >> 7) & 0xF8;
        g = (v >> 2) & 0xF8;
        b = (v & 0x1F) << 3;
        a = (v & 0x8000) ? 255 : 0;
    } else if (colorEntrySize == 4) {
        a = e[0];
        r = e[1];
        g = e[2];
        b = e[3];
    }
}

// Holds four ints per entry in the order r, g, b, a, so a channel is found at entry * 4 + channel.
// Decoding once per image spares the per-pixel searches from unpacking the entries again.
std::vector<int> HvImage::DecodedPalette() const
{
    std::vector<int> colours(size_t(paletteEntryCount) * 4);
    for (uint32_t i = 0; i < paletteEntryCount; ++i) {
        int* c = colours.data() + size_t(i) * 4;
        GetPaletteColor(i, c[0], c[1], c[2], c[3]);
    }
    return colours;
}

// The smallest sum of absolute channel differences wins, with alpha counting as much as a colour.
// The strict comparison keeps the lowest index on a tie, and a palette of fewer than two entries
// gives 0.
uint32_t HvImage::NearestIn(const std::vector<int>& colours, int r, int g, int b, int a) const
{
    const uint32_t count = uint32_t(colours.size() / 4);
    if (count < 2) return 0;
    uint32_t best = 0;
    int bestDistance = 0x7FFFFFFF;
    for (uint32_t i = 0; i < count; ++i) {
        const int* c = colours.data() + size_t(i) * 4;
        const int d = std::abs(c[0] - r) + std::abs(c[1] - g) + std::abs(c[2] - b) + std::abs(c[3] - a);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
        // Nothing beats a distance of 0, so the search ends. A match at entry 0 lets the loop run
        // on, with the same result, because no later distance can be smaller.
        if (i > 0 && d == 0) break;
    }
    return best;
}

// Decodes the whole palette on each call. A loop over pixels should keep one DecodedPalette and
// call NearestIn, as HalveIndexed does.
uint32_t HvImage::NearestPaletteIndex(int r, int g, int b, int a) const
{
    return NearestIn(DecodedPalette(), r, g, b, a);
}

// 0x1234 becomes R 0x10, G 0x44, B 0xA0, and PackRGB565 turns those bytes back into 0x1234. The
// caller must supply w * h * 2 readable bytes.
std::vector<uint8_t> HvImage::ExpandRGB565(const uint8_t* words, uint32_t w, uint32_t h)
{
    const size_t n = size_t(w) * h;
    std::vector<uint8_t> out(n * 3);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = Word(words + 2 * i);
        out[3 * i] = uint8_t((p >> 8) & 0xF8);
        out[3 * i + 1] = uint8_t((p >> 3) & 0xFC);
        out[3 * i + 2] = uint8_t((p << 3) & 0xFF);
    }
    return out;
}

// Takes R, G, B triples as ExpandRGB565 and Halve24 produce them. Low bits are cut, so red 0xFF
// and red 0xF8 both store 31.
std::vector<uint8_t> HvImage::PackRGB565(const uint8_t* bytes, uint32_t w, uint32_t h)
{
    const size_t n = size_t(w) * h;
    std::vector<uint8_t> out(n * 2);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = bytes + 3 * i;
        PutWord(out.data() + 2 * i, ((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
    }
    return out;
}

// Writes one byte per channel in the order A, R, G, B: 0xABCD becomes A0 B0 C0 D0.
std::vector<uint8_t> HvImage::ExpandARGB4444(const uint8_t* words, uint32_t w, uint32_t h)
{
    const size_t n = size_t(w) * h;
    std::vector<uint8_t> out(n * 4);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t lo = words[2 * i];
        const uint8_t hi = words[2 * i + 1];
        const uint32_t p = uint32_t(lo) | uint32_t(hi) << 8;
        out[4 * i] = uint8_t(hi & 0xF0);
        out[4 * i + 1] = uint8_t((p >> 4) & 0xF0);
        out[4 * i + 2] = uint8_t(lo & 0xF0);
        out[4 * i + 3] = uint8_t((lo << 4) & 0xFF);
    }
    return out;
}

// Keeps the upper four bits of each byte, so 0xBF and 0xB0 both store 0xB.
std::vector<uint8_t> HvImage::PackARGB4444(const uint8_t* bytes, uint32_t w, uint32_t h)
{
    const size_t n = size_t(w) * h;
    std::vector<uint8_t> out(n * 2);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = bytes + 4 * i;
        PutWord(out.data() + 2 * i, ((p[0] >> 4) << 12) | ((p[1] >> 4) << 8) | ((p[2] >> 4) << 4) | (p[3] >> 4));
    }
    return out;
}

// Averages colours, not indices, since neighbouring index values need not be similar colours, then
// maps the average to the nearest entry so that the palette can stay as it is. With filter off or
// pointSample set, the top left index of each 2 x 2 block is kept.
std::vector<uint8_t> HvImage::HalveIndexed(const uint8_t* source, uint32_t w, uint32_t h, bool filter) const
{
    const uint32_t ow = w / 2, oh = h / 2;
    const bool four = indexBits == 4;
    const uint64_t count = uint64_t(ow) * oh;
    // Rounded up so that an odd number of 4-bit pixels keeps its last nibble: a 2 x 2 source
    // leaves one pixel, which takes one byte.
    std::vector<uint8_t> out(size_t(four ? (count + 1) / 2 : count), 0);
    const bool wrap = properties.flags[5] != 0;
    const std::vector<int> colours = DecodedPalette();
    const uint32_t entries = uint32_t(colours.size() / 4);
    auto index = [&](uint32_t x, uint32_t y) {
        const uint64_t at = uint64_t(y) * w + x;
        return four ? Nibble(source, at) : uint32_t(source[at]);
    };
    uint64_t o = 0;
    for (uint32_t j = 0; j < oh; ++j)
        for (uint32_t i = 0; i < ow; ++i, ++o) {
            uint32_t value;
            if (filter && !pointSample) {
                int c[4];
                Filter(2 * i, 2 * j, w, h, wrap, 4,
                       [&](uint32_t x, uint32_t y, int* v) {
                           const uint32_t e = index(x, y);
                           if (e >= entries) return;
                           for (int k = 0; k < 4; ++k) v[k] = colours[size_t(e) * 4 + k];
                       },
                       c);
                value = NearestIn(colours, c[0], c[1], c[2], c[3]);
            } else {
                value = index(2 * i, 2 * j);
            }
            if (four) PutNibble(out.data(), o, value);
            else out[size_t(o)] = uint8_t(value);
        }
    return out;
}

// Filters only pixels without alpha bits. With alpha, the two bytes of the top left pixel of each
// 2 x 2 block are copied, so no new colour or alpha values arise.
std::vector<uint8_t> HvImage::Halve16(const uint8_t* source, uint32_t w, uint32_t h, bool filter) const
{
    const uint32_t ow = w / 2, oh = h / 2;
    std::vector<uint8_t> out(size_t(ow) * oh * 2, 0);
    const bool filtered = filter && alphaBits == 0;
    const bool wrap = properties.flags[5] != 0;
    // Lends only its formatCode to UnpackPixel and PackPixel, so the filtered path reads and
    // writes 565 whatever code this image has.
    HvImage rgb565;
    rgb565.formatCode = 0;
    for (uint32_t j = 0; j < oh; ++j)
        for (uint32_t i = 0; i < ow; ++i) {
            uint8_t* dst = out.data() + (size_t(j) * ow + i) * 2;
            if (filtered) {
                int c[4] = {0, 0, 0, 0};
                Filter(2 * i, 2 * j, w, h, wrap, 3,
                       [&](uint32_t x, uint32_t y, int* v) {
                           rgb565.UnpackPixel(source + (size_t(y) * w + x) * 2, v[0], v[1], v[2], v[3]);
                       },
                       c);
                rgb565.PackPixel(c[0], c[1], c[2], 0, dst);
            } else {
                const uint8_t* src = source + (size_t(2 * j) * w + 2 * i) * 2;
                dst[0] = src[0];
                dst[1] = src[1];
            }
        }
    return out;
}

// The size comes in as arguments because the source is often an earlier mip level.
// GenerateMipLevels also sends 565 images through here once they are widened to three bytes.
std::vector<uint8_t> HvImage::Halve24(const uint8_t* source, uint32_t w, uint32_t h, bool filter) const
{
    const uint32_t ow = w / 2, oh = h / 2;
    std::vector<uint8_t> out(size_t(ow) * oh * 3, 0);
    const bool wrap = properties.flags[5] != 0;
    for (uint32_t j = 0; j < oh; ++j)
        for (uint32_t i = 0; i < ow; ++i) {
            uint8_t* dst = out.data() + (size_t(j) * ow + i) * 3;
            if (filter) {
                int c[4];
                Filter(2 * i, 2 * j, w, h, wrap, 3,
                       [&](uint32_t x, uint32_t y, int* v) {
                           const uint8_t* p = source + (size_t(y) * w + x) * 3;
                           v[0] = p[0];
                           v[1] = p[1];
                           v[2] = p[2];
                       },
                       c);
                dst[0] = uint8_t(c[0]);
                dst[1] = uint8_t(c[1]);
                dst[2] = uint8_t(c[2]);
            } else {
                const uint8_t* src = source + (size_t(2 * j) * w + 2 * i) * 3;
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
            }
        }
    return out;
}

// The unnamed filter argument has no effect: each output pixel is a copy of the top left pixel of
// its 2 x 2 block.
std::vector<uint8_t> HvImage::Halve32(const uint8_t* source, uint32_t w, uint32_t h, bool) const
{
    const uint32_t ow = w / 2, oh = h / 2;
    std::vector<uint8_t> out(size_t(ow) * oh * 4, 0);
    for (uint32_t j = 0; j < oh; ++j)
        for (uint32_t i = 0; i < ow; ++i) {
            const uint8_t* src = source + (size_t(2 * j) * w + 2 * i) * 4;
            uint8_t* dst = out.data() + (size_t(j) * ow + i) * 4;
            for (int c = 0; c < 4; ++c) dst[c] = src[c];
        }
    return out;
}

// Rebuilds mipLevels from pixels, each level from the one before it. Entry 0 is the half-size
// level, not the base image. The early returns leave the existing levels untouched.
void HvImage::GenerateMipLevels()
{
    if (!HasMips()) return;
    if (!HvIsPowerOfTwo(width) || !HvIsPowerOfTwo(height)) {
        LogNotPowerOfTwo(*this);
        return;
    }
    // The halving loops do not check the buffer length, so a short buffer has to be turned away
    // here.
    if (pixels.size() < PixelDataSize(width, height)) return;
    // Levels below one pixel a side (or one byte) do not exist.
    properties.mipCount = std::min(properties.mipCount, MaxMipCount());
    FreeMipLevels();
    // Sized once before the loop, so that source can point into one level while the next is being
    // filled.
    mipLevels.resize(properties.mipCount);

    std::vector<uint8_t> work;
    const uint8_t* source = pixels.data();
    const bool sixteen = !indexed && bytesPerPixel == 2;
    // 16-bit pixels are widened once, and each level is made from the widened form of the previous
    // one. Packing happens only on the way out, so its truncation does not add up from level to
    // level.
    if (sixteen) {
        work = alphaBits == 0 ? ExpandRGB565(pixels.data(), width, height) : ExpandARGB4444(pixels.data(), width, height);
        source = work.data();
    }
    uint32_t w = width, h = height;
    for (uint32_t level = 0; level < properties.mipCount; ++level) {
        std::vector<uint8_t>& out = mipLevels[level];
        if (indexed) {
            out = HalveIndexed(source, w, h, true);
            source = out.data();
        } else if (sixteen && alphaBits == 0) {
            std::vector<uint8_t> t = Halve24(source, w, h, true);
            out = PackRGB565(t.data(), w / 2, h / 2);
            work = std::move(t);
            // The old source pointed into the buffer that work has just replaced, so it must be
            // set again after the move.
            source = work.data();
        } else if (sixteen) {
            std::vector<uint8_t> t = Halve32(source, w, h, true);
            out = PackARGB4444(t.data(), w / 2, h / 2);
            work = std::move(t);
            source = work.data();
        } else if (bytesPerPixel == 3) {
            out = Halve24(source, w, h, true);
            source = out.data();
        } else {
            out = Halve32(source, w, h, true);
            source = out.data();
        }
        // The file form of a level is (base size) >> 2i bytes.
        out.resize(size_t(PixelDataSize(width, height) >> (2 * (level + 1))));
        w /= 2;
        h /= 2;
    }
}

// Halves the image up to count times but stops once a side is below 16, so no halving leaves a
// side under 8: 64 x 16 with count 3 becomes 32 x 8. Stopping early still returns true.
bool HvImage::DropTopLevels(uint32_t count, bool filter)
{
    if (count == 0) return true;
    if (!HvIsPowerOfTwo(width) || !HvIsPowerOfTwo(height)) {
        LogNotPowerOfTwo(*this);
        return false;
    }
    if (pixels.size() < PixelDataSize(width, height)) return false;
    for (uint32_t i = 0; i < count && width >= 16 && height >= 16; ++i) {
        std::vector<uint8_t> half;
        if (indexed) half = HalveIndexed(pixels.data(), width, height, filter);
        else if (bytesPerPixel == 2) half = Halve16(pixels.data(), width, height, filter);
        else if (bytesPerPixel == 3) half = Halve24(pixels.data(), width, height, filter);
        else half = Halve32(pixels.data(), width, height, filter);
        // Pixels and both sides must change together, because the next pass and GenerateMipLevels
        // take the size of the buffer from width and height.
        pixels = std::move(half);
        width /= 2;
        height /= 2;
    }
    if (HasMips()) {
        // Keeps no more levels than before, and only those with both sides at 8 or more: a 64 x 64
        // base keeps 32, 16 and 8, so n is at most 3.
        uint32_t n = 0;
        while (n < properties.mipCount && (width >> (n + 1)) >= 8 && (height >> (n + 1)) >= 8) ++n;
        properties.mipCount = n;
        GenerateMipLevels();
    }
    return true;
}
