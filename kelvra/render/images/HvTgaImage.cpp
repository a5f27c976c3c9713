#include "render/images/HvTgaImage.h"

#include "foundation/HvStreamIO.h"

#include <istream>

namespace {

uint32_t U16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// The file's blue, green, red, alpha as the little-endian 0xRRGGBBAA.
void StorePixel(uint8_t* dst, const uint8_t* file)
{
    const uint32_t v = uint32_t(file[0]) | uint32_t(file[1]) << 8 | uint32_t(file[2]) << 16 | uint32_t(file[3]) << 24;
    const uint32_t rotated = (v << 8) | (v >> 24);
    dst[0] = uint8_t(rotated);
    dst[1] = uint8_t(rotated >> 8);
    dst[2] = uint8_t(rotated >> 16);
    dst[3] = uint8_t(rotated >> 24);
}

} // namespace

bool HvTgaImage::Read(std::istream& in)
{
    uint8_t header[18];
    if (!HvReadBytes(in, header, sizeof header)) return false;
    const uint32_t idLength = header[0];
    const uint32_t mapType = header[1];
    uint32_t imageType = header[2];
    const uint32_t mapFirst = U16(header + 3);
    const uint32_t mapLength = U16(header + 5);
    const uint32_t mapEntryBits = header[7];
    const uint32_t depth = header[16];
    const uint32_t descriptor = header[17];
    width = U16(header + 12);
    height = U16(header + 14);
    bytesPerPixel = depth / 8;
    bottomUp = (descriptor & 0x20) == 0;

    if (mapType >= 2 || depth < 8 || depth > 32 || depth % 8 != 0 || descriptor >= 64) return false;
    if (imageType > 8) {
        runLengthEncoded = true;
        imageType -= 8;
    }
    if (imageType != 2 || bytesPerPixel != 4) return false;

    uint8_t skipped[255];
    if (!HvReadBytes(in, skipped, idLength)) return false;

    if (mapLength == 0) {
        if (mapType != 0) return false;
    } else if (mapLength <= 256 && mapFirst == 0) {
        if (mapEntryBits != 24) return false;
        for (uint32_t i = 0; i < mapLength; ++i) {
            uint8_t bgr[3];
            if (!HvReadBytes(in, bgr, 3)) return false;
            colorMap[i] = {bgr[2], bgr[1], bgr[0], 0};
        }
        colorMapLength = mapLength;
    } else {
        return false;
    }

    // A raw picture holds four bytes a pixel; a run-length one at least five
    // bytes for every 128 pixels.
    const uint64_t count = uint64_t(width) * height;
    const uint64_t least = runLengthEncoded ? (count + 127) / 128 * 5 : count * 4;
    if (count > kMaxPixels || !HvStreamFits(in, least)) return false;
    pixels.assign(size_t(count * 4), 0);

    for (uint32_t i = 0; i < height; ++i) {
        currentRow = bottomUp ? height - 1 - i : i;
        if (!ReadRow(in, pixels.data() + size_t(currentRow) * width * 4)) {
            pixels.clear();
            return false;
        }
    }
    return true;
}

bool HvTgaImage::ReadRow(std::istream& in, uint8_t* row)
{
    currentColumn = 0;
    while (currentColumn < width) {
        uint8_t value[4];
        if (!runLengthEncoded) {
            if (!HvReadBytes(in, value, 4)) return false;
            StorePixel(row + size_t(currentColumn) * 4, value);
            ++currentColumn;
            continue;
        }
        uint8_t head = 0;
        // No packet header left: the file ends inside its pixel data and is
        // refused, as a cut raw picture is, rather than read with the rest of
        // the picture left clear.
        if (!HvReadBytes(in, &head, 1)) return false;
        runLength = (head & 127u) + 1;
        // A packet may not run past the end of its row (and so of the picture).
        if (runLength > width - currentColumn) return false;
        if (head & 0x80) {
            if (!HvReadBytes(in, value, 4)) return false;
            for (uint32_t k = 0; k < runLength; ++k) StorePixel(row + size_t(currentColumn + k) * 4, value);
        } else {
            for (uint32_t k = 0; k < runLength; ++k) {
                if (!HvReadBytes(in, value, 4)) return false;
                StorePixel(row + size_t(currentColumn + k) * 4, value);
            }
        }
        currentColumn += runLength;
    }
    return true;
}
