// HvImage: area-averaging reduction, nearest-neighbour scaling, and building
// an image from the pixels of a BMP or TGA file.
#include "render/images/HvBitmapImage.h"
#include "render/images/HvImage.h"
#include "render/images/HvTgaImage.h"

#include "foundation/HvLog.h"

namespace {

constexpr const char* kOddFourBit = "Can't sub-sample to non-even dimension in 4bit indexed format.";

// Low byte first, the order in which UnpackPixel reads 16-bit pixels and GetPaletteColor reads
// two-byte entries.
void PutWord(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Zero has to be refused before any scaling, because BoxStart divides by the target side.
bool SideFits(uint32_t side)
{
    return side != 0 && side <= HvImage::kMaxSide;
}

// Target index i covers source indices [i * s / t, (i + 1) * s / t).
uint32_t BoxStart(uint32_t i, uint32_t source, uint32_t target)
{
    // Source 10 and target 4 give the starts 0, 2, 5, 7 and the end 10: boxes of 2, 3, 2 and 3
    // pixels that meet without gap or overlap.
    return uint32_t(uint64_t(i) * source / target);
}

} // namespace

// Shared start of SubSample and ScaleTo. The checks come before the first write to result; on
// success it has this image's description and palette, the new size and zeroed pixels.
bool HvImage::BeginResample(HvImage& result, uint32_t tw, uint32_t th) const
{
    if (indexed && indexBits == 4 && ((tw & 1) || (th & 1))) {
        HvLog::Line(kOddFourBit);
        return false;
    }
    if (!SideFits(width) || !SideFits(height) || !SideFits(tw) || !SideFits(th)) {
        HvLog::Line("HvB: ", name, ", cannot resample to or from a side of 0 or above 65535.");
        return false;
    }
    // The resampling loops index pixels by width and height without further checks, so a short
    // buffer must stop here.
    if (pixels.size() < PixelDataSize(width, height)) return false;
    result.CopyDescription(*this);
    result.width = tw;
    result.height = th;
    // Asked of result after CopyDescription, so that the size follows the copied pixel format.
    result.pixels.assign(size_t(result.PixelDataSize(tw, th)), 0);
    if (indexed) result.palette = palette;
    return true;
}

// Each target pixel is the plain average of its source box. If either side would grow, the whole
// job goes to ScaleTo: 100 x 50 to 50 x 60 is not averaged at all. The work happens in a local
// image that is moved out last, so target may be this image itself, and a failure leaves it
// untouched.
bool HvImage::SubSample(HvImage& target, uint32_t tw, uint32_t th) const
{
    if (tw > width || th > height) return ScaleTo(target, tw, th);
    const bool four = indexed && indexBits == 4;
    HvImage result;
    if (!BeginResample(result, tw, th)) return false;

    const std::vector<int> colours = indexed ? DecodedPalette() : std::vector<int>();
    const uint32_t entries = uint32_t(colours.size() / 4);
    uint64_t out = 0;
    for (uint32_t ty = 0; ty < th; ++ty) {
        const uint32_t y0 = BoxStart(ty, height, th), y1 = BoxStart(ty + 1, height, th);
        for (uint32_t tx = 0; tx < tw; ++tx) {
            const uint32_t x0 = BoxStart(tx, width, tw), x1 = BoxStart(tx + 1, width, tw);
            uint32_t s[4] = {0, 0, 0, 0};
            for (uint32_t y = y0; y < y1; ++y)
                for (uint32_t x = x0; x < x1; ++x) {
                    // Zeroed because UnpackPixel writes nothing for an unknown format and an index
                    // outside the palette is skipped below. Such pixels still count in n, so they
                    // pull the average towards zero.
                    int c[4] = {0, 0, 0, 0};
                    const uint64_t at = uint64_t(y) * width + x;
                    if (!indexed) {
                        UnpackPixel(pixels.data() + at * bytesPerPixel, c[0], c[1], c[2], c[3]);
                    } else {
                        // at counts pixels over the whole image, so an odd one is in the low half
                        // of byte at / 2.
                        const uint32_t index = four ? ((at & 1) ? pixels[at / 2] & 0x0F : pixels[at / 2] >> 4)
                                                    : pixels[size_t(at)];
                        if (index < entries)
                            for (int k = 0; k < 4; ++k) c[k] = colours[size_t(index) * 4 + k];
                    }
                    for (int k = 0; k < 4; ++k) s[k] += uint32_t(c[k]);
                }
            const uint32_t n = (y1 - y0) * (x1 - x0);
            int avg[4];
            for (int k = 0; k < 4; ++k) avg[k] = n ? int(s[k] / n) : 0;
            if (!indexed) {
                result.PackPixel(avg[0], avg[1], avg[2], avg[3], result.pixels.data() + out * bytesPerPixel);
            } else {
                // The average is seldom a palette colour itself, so the closest entry stands in
                // for it and the palette copied by BeginResample remains valid.
                const uint32_t index = NearestIn(colours, avg[0], avg[1], avg[2], avg[3]);
                if (four) {
                    uint8_t& byte = result.pixels[size_t(out / 2)];
                    // Relies on out rising by one: the even pixel comes first and overwrites the
                    // whole byte, then the odd one fills the low half and keeps the high half.
                    byte = (out & 1) ? uint8_t((byte & 0xF0) | (index & 0x0F)) : uint8_t((index & 0x0F) << 4);
                } else {
                    result.pixels[size_t(out)] = uint8_t(index);
                }
            }
            ++out;
        }
    }
    // The levels must come from the new pixels. A target that is not a power of two gets none
    // built here, but the call still succeeds.
    result.GenerateMipLevels();
    target = std::move(result);
    return true;
}

// Takes the first pixel of each source box, so enlarging 2 to 4 reads columns 0, 0, 1, 1. Stored
// values are copied undecoded, which keeps indices and alpha exact. As in SubSample, target
// changes only on success.
bool HvImage::ScaleTo(HvImage& target, uint32_t tw, uint32_t th) const
{
    const bool four = indexed && indexBits == 4;
    HvImage result;
    if (!BeginResample(result, tw, th)) return false;

    for (uint32_t ty = 0; ty < th; ++ty) {
        const uint32_t sy = BoxStart(ty, height, th);
        for (uint32_t tx = 0; tx < tw; ++tx) {
            const uint32_t sx = BoxStart(tx, width, tw);
            if (four) {
                // One nibble stream, as every reader of 4-bit pixels takes
                // it: for even widths the same as rows of width / 2 bytes, and
                // inside the buffer for odd ones too.
                const uint64_t at = uint64_t(sy) * width + sx;
                const uint8_t byte = pixels[size_t(at / 2)];
                const uint32_t value = (at & 1) ? (byte & 0x0F) : (byte >> 4);
                const uint64_t to = uint64_t(ty) * tw + tx;
                uint8_t& dst = result.pixels[size_t(to / 2)];
                // Even pixels come first within each byte and clear it; the odd pixel then adds
                // its low half.
                dst = (to & 1) ? uint8_t((dst & 0xF0) | value) : uint8_t(value << 4);
            } else {
                const uint8_t* src = pixels.data() + (size_t(sy) * width + sx) * bytesPerPixel;
                uint8_t* dst = result.pixels.data() + (size_t(ty) * tw + tx) * bytesPerPixel;
                // Copies whole stored pixels, so this works for any format without knowing its
                // channel layout.
                for (uint32_t k = 0; k < bytesPerPixel; ++k) dst[k] = src[k];
            }
        }
    }
    result.GenerateMipLevels();
    target = std::move(result);
    return true;
}

// Uses the largest power of two that fits the shorter side, without keeping the proportions: 300 x
// 200 becomes 128 x 128. A zero side gives p = 1 and is then refused in BeginResample.
bool HvImage::MakeSquarePowerOfTwo(HvImage& target) const
{
    const uint32_t side = std::min(width, height);
    uint32_t p = 1;
    while (p * 2 <= side && p < 0x80000000u) p *= 2;
    return SubSample(target, p, p);
}

// Palette entries arrive as blue, green, red, and stride is the distance between them. The old
// buffers are freed before indices and pal are read, so neither may point into this image. indices
// must hold one byte for each pixel.
void HvImage::ImportIndexed(const uint8_t* indices, const uint8_t* pal, uint32_t stride, uint32_t count,
                            uint32_t w, uint32_t h, bool wide)
{
    // AllocateBuffers takes no arguments, so the index kind, the format and both sides must be set
    // before it runs.
    indexed = 1;
    indexBits = 8;
    // With this clear, the GenerateMipLevels call at the end averages colours instead of picking
    // single pixels.
    pointSample = 0;
    spareFlag = 0;
    if (wide) SetFormat(8, 8, 8, 8);
    else SetFormat(5, 5, 5, 1);
    FreeBuffers();
    width = w;
    height = h;
    AllocateBuffers();
    if (count > 256) count = 256;
    // All 256 entries are written whatever count is. Those past count become 0xFF bytes, opaque
    // white in both layouts, so a stray index still finds a defined colour.
    for (uint32_t i = 0; i < 256; ++i) {
        uint8_t* e = PaletteEntry(i);
        if (i < count) {
            const uint8_t* p = pal + size_t(i) * stride;
            const uint32_t blue = p[0], green = p[1], red = p[2];
            if (wide) {
                e[0] = 0xFF;
                e[1] = uint8_t(red);
                e[2] = uint8_t(green);
                e[3] = uint8_t(blue);
            } else {
                // The entry is made opaque by 0x8000. Red 255, green 128, blue 0 gives 0x7C00 +
                // 0x8000 + 0x0200 = 0xFE00.
                PutWord(e, ((red & 0xF8) << 7) | 0x8000 | ((green & 0xF8) << 2) | (blue >> 3));
            }
        } else {
            for (uint32_t k = 0; k < colorEntrySize; ++k) e[k] = 0xFF;
        }
    }
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = indices[i];
    GenerateMipLevels();
}

void HvImage::ImportIndexed1555(const uint8_t* indices, const uint8_t* pal, uint32_t stride, uint32_t count,
                                uint32_t w, uint32_t h)
{
    ImportIndexed(indices, pal, stride, count, w, h, false);
}

void HvImage::ImportIndexed8888(const uint8_t* indices, const uint8_t* pal, uint32_t stride, uint32_t count,
                                uint32_t w, uint32_t h)
{
    ImportIndexed(indices, pal, stride, count, w, h, true);
}

// r, g, b and a are bit counts per channel. The old pixels are freed here, so an importer's source
// must lie outside this image.
void HvImage::BeginDirectImport(uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t w, uint32_t h)
{
    SetFormat(r, g, b, a);
    FreeBuffers();
    width = w;
    height = h;
    AllocateBuffers();
}

void HvImage::Import565(const uint8_t* src, uint32_t stride, uint32_t w, uint32_t h)
{
    BeginDirectImport(5, 6, 5, 0, w, h);
    const size_t n = size_t(w) * h;
    for (size_t i = 0; i < n; ++i) {
        // Four-byte pixels start with alpha, which is skipped; three-byte ones start with blue.
        // Red 255, green 128, blue 64 gives 0xF800 + 0x0400 + 8 = 0xFC08.
        const uint8_t* p = src + i * stride + (stride == 4 ? 1 : 0);
        const uint32_t blue = p[0], green = p[1], red = p[2];
        PutWord(pixels.data() + 2 * i, ((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
    }
    GenerateMipLevels();
}

void HvImage::Import1555(const uint8_t* src, uint32_t, uint32_t w, uint32_t h)
{
    BeginDirectImport(5, 5, 5, 1, w, h);
    const size_t n = size_t(w) * h;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = src + i * 4;
        const uint32_t alpha = p[0], blue = p[1], green = p[2], red = p[3];
        // Alpha becomes its top bit, so 128 and above is opaque and 127 is clear, unlike
        // PackPixel, where any non-zero alpha is opaque.
        PutWord(pixels.data() + 2 * i, ((alpha >> 7) << 15) | ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3));
    }
    GenerateMipLevels();
}

// Needs four-byte pixels in the order alpha, blue, green, red; the stride argument is ignored.
// Each channel keeps its upper four bits, so alpha 200 (0xC8) is stored as 0xC. LoadByName brings
// TGA sources in this way.
void HvImage::Import4444(const uint8_t* src, uint32_t, uint32_t w, uint32_t h)
{
    BeginDirectImport(4, 4, 4, 4, w, h);
    const size_t n = size_t(w) * h;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = src + i * 4;
        const uint32_t alpha = p[0], blue = p[1], green = p[2], red = p[3];
        PutWord(pixels.data() + 2 * i, ((alpha >> 4) << 12) | ((red >> 4) << 8) | ((green >> 4) << 4) | (blue >> 4));
    }
    GenerateMipLevels();
}

void HvImage::ImportRGB(const uint8_t* src, uint32_t stride, uint32_t w, uint32_t h)
{
    BeginDirectImport(8, 8, 8, 0, w, h);
    const size_t n = size_t(w) * h;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = src + i * stride + (stride == 4 ? 1 : 0);
        // The source runs blue, green, red; the image stores red first, as UnpackPixel reads code
        // 3.
        pixels[3 * i] = p[2];
        pixels[3 * i + 1] = p[1];
        pixels[3 * i + 2] = p[0];
    }
    GenerateMipLevels();
}

// Reverses the colour bytes behind alpha, from A, B, G, R to A, R, G, B. Any stride other than 4
// is read as blue, green, red without alpha and made opaque.
void HvImage::ImportARGB(const uint8_t* src, uint32_t stride, uint32_t w, uint32_t h)
{
    BeginDirectImport(8, 8, 8, 8, w, h);
    const size_t n = size_t(w) * h;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = src + i * stride;
        uint8_t* d = pixels.data() + 4 * i;
        if (stride == 4) {
            d[0] = p[0];
            d[1] = p[3];
            d[2] = p[2];
            d[3] = p[1];
        } else {
            d[0] = 0xFF;
            d[1] = p[2];
            d[2] = p[1];
            d[3] = p[0];
        }
    }
    GenerateMipLevels();
}

// Only codes 0 (16-bit) and 3 (8 bits per channel) do anything, for 8-bit indexed and 24-bit
// pictures; other combinations leave the image as it was. LoadByName passes 0.
bool HvImage::ImportBmp(const HvBitmapImage& reader, uint32_t format)
{
    const uint8_t* px = reader.pixels.data();
    // Multiplied in 64 bits so that large sides cannot wrap and slip past the size check below.
    const uint64_t count = uint64_t(reader.Width()) * reader.Height();
    // Only a complete picture is imported.
    if (!reader.loaded || reader.pixels.size() < count * (reader.info.bitsPerPixel / 8)) return true;
    if (reader.info.bitsPerPixel == 8) {
        if (format == 0)
            ImportIndexed1555(px, reader.palette[0].data(), 4, reader.paletteCount, reader.Width(), reader.Height());
        else if (format == 3)
            ImportIndexed8888(px, reader.palette[0].data(), 4, reader.paletteCount, reader.Width(), reader.Height());
    } else if (reader.info.bitsPerPixel == 24) {
        if (format == 0) Import565(px, 3, reader.Width(), reader.Height());
        else if (format == 3) ImportRGB(px, 3, reader.Width(), reader.Height());
    }
    return true;
}

bool HvImage::ImportTga(const HvTgaImage& reader, uint32_t format)
{
    const uint8_t* px = reader.pixels.data();
    const uint32_t stride = reader.bytesPerPixel;
    // Only a complete 32-bit picture is imported.
    if (stride != 4 || reader.pixels.size() < uint64_t(reader.width) * reader.height * 4) return true;
    // The codes match the cases of UnpackPixel: 565, 1555, 4444, RGB, ARGB. An unknown code leaves
    // the image as it was.
    switch (format) {
    case 0: Import565(px, stride, reader.width, reader.height); break;
    case 1: Import1555(px, stride, reader.width, reader.height); break;
    case 2: Import4444(px, stride, reader.width, reader.height); break;
    case 3: ImportRGB(px, stride, reader.width, reader.height); break;
    case 4: ImportARGB(px, stride, reader.width, reader.height); break;
    default: break;
    }
    return true;
}
