/*
 * Reads and writes uncompressed BMP pictures and builds 24-bit ones from raw surface memory. The
 * paths share one state: two headers, a palette and a pixel buffer with the top row first and no
 * padding. Read turns the file's bottom-up rows around and drops their padding; Write does the
 * reverse. Both decide from info.imageSize whether rows are padded, so that field has to agree
 * with the pixels.
 */
#include "render/images/HvBitmapImage.h"

#include "foundation/HvStreamIO.h"

#include <istream>
#include <new>
#include <ostream>

namespace {

// The result runs from 0 to 3, which the 3-byte buffers of Read and Write rely on. A row of 15
// bytes gives 1; the outer remainder turns the 4 of a 16-byte row into 0.
uint32_t RowPadding(uint64_t rowBytes)
{
    return uint32_t((4 - rowBytes % 4) % 4);
}

} // namespace

int HvBitmapImage::Read(std::istream& in)
{
    if (!in || in.peek() == std::char_traits<char>::eof()) return 1;
    FileHeader f;
    InfoHeader h;
    const bool ok = ReadLE(in, f.type) && ReadLE(in, f.size) && ReadLE(in, f.reserved1) &&
                    ReadLE(in, f.reserved2) && ReadLE(in, f.offset) && ReadLE(in, h.size) && ReadLE(in, h.width) &&
                    ReadLE(in, h.height) && ReadLE(in, h.planes) && ReadLE(in, h.bitsPerPixel) &&
                    ReadLE(in, h.compression) && ReadLE(in, h.imageSize) && ReadLE(in, h.xPelsPerMeter) &&
                    ReadLE(in, h.yPelsPerMeter) && ReadLE(in, h.colorsUsed) && ReadLE(in, h.colorsImportant);
    if (!ok || h.planes != 1) return 1;
    if (h.bitsPerPixel != 8 && h.bitsPerPixel != 24) return 2;
    if (h.compression != 0) return 3;
    // Top-down (negative) heights are not provided for; sizes must fit. A side
    // of 0 holds no picture, and a huge height over a width of 0 would
    // otherwise cost one pass a row for no byte at all.
    if (h.width <= 0 || h.height <= 0) return 1;
    const uint32_t w = uint32_t(h.width), rows = uint32_t(h.height);
    const uint32_t bytes = h.bitsPerPixel / 8;
    if (uint64_t(w) * rows > kMaxPixels) return 1;
    uint64_t imageSize = h.imageSize;
    // A width of 5 at 24 bits gives 8 * 3 = 24 bytes a row against 15 of picture, which marks the
    // rows as padded below.
    if (imageSize == 0) imageSize = uint64_t((w + 3) & ~3u) * rows * (bytes == 3 ? 3 : 1);

    uint32_t count = 0;
    std::array<std::array<uint8_t, 4>, 256> pal{};
    if (bytes == 1) {
        count = h.colorsUsed == 0 ? 256 : h.colorsUsed;
        if (count > 256) return 1;
        for (uint32_t i = 0; i < count; ++i)
            if (!HvReadBytes(in, pal[i].data(), 4)) return 1;
    }

    const uint64_t rowBytes = uint64_t(w) * bytes;
    // A size that leaves no room for padding means packed rows. Two rows of 5 index bytes skip 3
    // bytes each when the size is 16 (8 > 5) and none when it is 10.
    const bool padded = rows != 0 && imageSize / rows > rowBytes;
    const uint32_t pad = padded ? RowPadding(rowBytes) : 0;
    if (!HvStreamFits(in, (rowBytes + pad) * rows)) return 1;
    std::vector<uint8_t> px;
    try {
        px.assign(size_t(rowBytes * rows), 0);
    } catch (const std::bad_alloc&) {
        return 4;
    }
    // The file's first row is the bottom one: with 3 rows, i = 0 fills row 2.
    for (uint32_t i = 0; i < rows; ++i) {
        uint8_t skip[3];
        if (!HvReadBytes(in, px.data() + size_t(rows - 1 - i) * rowBytes, size_t(rowBytes)) ||
            !HvReadBytes(in, skip, pad))
            return 1;
    }
    // Members change only from here on, so a failure above leaves headers and palette untouched
    // too.
    file = f;
    info = h;
    // The computed size replaces a stored 0, with which Write would leave out the padding.
    info.imageSize = uint32_t(imageSize);
    palette = pal;
    paletteCount = count;
    pixels = std::move(px);
    loaded = true;
    return 0;
}

int HvBitmapImage::Write(std::ostream& out) const
{
    if (!out) return 1;
    WriteLE(out, file.type);
    WriteLE(out, file.size);
    WriteLE(out, file.reserved1);
    WriteLE(out, file.reserved2);
    WriteLE(out, file.offset);
    WriteLE(out, info.size);
    WriteLE(out, info.width);
    WriteLE(out, info.height);
    WriteLE(out, info.planes);
    WriteLE(out, info.bitsPerPixel);
    WriteLE(out, info.compression);
    WriteLE(out, info.imageSize);
    WriteLE(out, info.xPelsPerMeter);
    WriteLE(out, info.yPelsPerMeter);
    WriteLE(out, info.colorsUsed);
    WriteLE(out, info.colorsImportant);
    const uint32_t bytes = info.bitsPerPixel == 8 ? 1 : 3;
    if (bytes == 1)
        for (uint32_t i = 0; i < paletteCount && i < 256; ++i)
            out.write(reinterpret_cast<const char*>(palette[i].data()), 4);
    const uint32_t w = Width(), rows = Height();
    const uint64_t rowBytes = uint64_t(w) * bytes;
    // An image without a size passes, as it needs 0 bytes; the test of rows below then prevents a
    // division by 0.
    if (pixels.size() < rowBytes * rows) return 1;
    const bool padded = rows != 0 && info.imageSize / rows > rowBytes;
    const char zeros[3] = {0, 0, 0};
    for (uint32_t r = rows; r-- > 0;) {
        out.write(reinterpret_cast<const char*>(pixels.data() + size_t(r) * rowBytes), std::streamsize(rowBytes));
        if (padded) out.write(zeros, RowPadding(rowBytes));
    }
    return out ? 0 : 1;
}

// The width comes in as a multiple of 4, so a row needs no padding: 5 columns become 8, or 24
// bytes.
void HvBitmapImage::SetHeaders24(uint32_t paddedWidth, uint32_t h)
{
    const uint32_t imageSize = paddedWidth * 3 * h;
    file = FileHeader{19778, 54 + imageSize, 0, 0, 54};
    info = InfoHeader{40, int32_t(paddedWidth), int32_t(h), 1, 24, 0, imageSize, 4740, 4740, 0, 0};
    paletteCount = 0;
    pixels.assign(size_t(imageSize), 0);
}

void HvBitmapImage::SetFromR5G6B5(const void* source, uint32_t w, uint32_t h, uint32_t pitch)
{
    SetFrom(source, w, h, pitch, 2, [](const uint8_t* s, uint8_t* d) {
        const uint32_t p = uint32_t(s[0]) | uint32_t(s[1]) << 8;
        // Each channel moves to the top of its byte with its low bits 0, so the word 0xFFFF
        // becomes 248, 252, 248.
        d[0] = uint8_t((p & 31) << 3);
        d[1] = uint8_t(((p >> 5) & 63) << 2);
        d[2] = uint8_t(((p >> 11) & 31) << 3);
    });
}

void HvBitmapImage::SetFromX8R8G8B8(const void* source, uint32_t w, uint32_t h, uint32_t pitch)
{
    SetFrom(source, w, h, pitch, 4, [](const uint8_t* s, uint8_t* d) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    });
}

void HvBitmapImage::SetFrom(const void* source, uint32_t w, uint32_t h, uint32_t pitch, uint32_t sourceBytes,
                            void (*convert)(const uint8_t* source, uint8_t* blueGreenRed))
{
    const uint32_t padded = (w + 3) & ~3u;
    // This sizes and zeroes the pixels, so it must precede the loop; columns from w up to the
    // padded width stay black.
    SetHeaders24(padded, h);
    const auto* src = static_cast<const uint8_t*>(source);
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t x = 0; x < w; ++x)
            convert(src + size_t(r) * pitch + size_t(x) * sourceBytes, pixels.data() + (size_t(r) * padded + x) * 3);
}
