// HvTgaImage: reads 32-bit true-colour Truevision TGA files, raw (type 2) or
// run-length encoded (type 10), from an engine binary stream. A reader object
// is used for one image: read, take the pixels, destroy.
//
// The pixels always hold the top row first, width x height x 4 bytes, each
// pixel the 32-bit value 0xRRGGBBAA stored little-endian (so the bytes are
// alpha, blue, green, red). Read answers false for a damaged header, every
// format but 32-bit true colour, a colour map other than 24-bit, a picture
// whose packets run past the end of a row, and a file shorter than its
// picture (raw: four bytes a pixel; run-length: five bytes for every 128
// pixels, or a packet cut after its header byte); nothing is ever written past
// the buffer. A run-length picture whose packets stop at a header byte ends
// its rows there: the pixels not reached stay 0 and Read answers true.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <vector>

class HvTgaImage {
public:
    // The largest picture accepted: 64 Mi pixels (256 MiB of pixels).
    static constexpr uint64_t kMaxPixels = uint64_t(64) << 20;

    HvTgaImage() = default;
    virtual ~HvTgaImage() = default;

    bool Read(std::istream& in);

    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t decoding = 3; // true colour, the only decoding
    uint32_t currentRow = 0;
    uint32_t currentColumn = 0;
    uint32_t runLength = 0;
    uint32_t bytesPerPixel = 0;
    bool runLengthEncoded = false;
    bool bottomUp = false;
    std::array<std::array<uint8_t, 4>, 256> colorMap{}; // red, green, blue, reserved
    uint32_t colorMapLength = 0;

private:
    bool ReadRow(std::istream& in, uint8_t* row);
};
