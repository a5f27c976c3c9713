// HvBitmapImage: uncompressed Windows BMP files of 8 or 24 bits per pixel,
// read from and written to engine binary streams, and a 24-bit picture built
// from a locked 16-bit (R5G6B5) or 32-bit (X8R8G8B8) surface for screenshots.
//
// The pixels hold the top row first without row padding: one index byte or
// blue, green, red per pixel. Read answers 0 on success; 1 for a stream
// already at its end or in error, a file shorter than its picture, planes
// other than 1, a width or height of 0, negative or oversized, or more than 256
// palette entries; 2 for bits per pixel other than 8 and 24; 3 for a
// compressed file; 4 when the pixels cannot be allocated. The loaded flag is
// set only by a successful read, and a failed read keeps the old pixels.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <vector>

class HvBitmapImage {
public:
    // The largest picture accepted: 64 Mi pixels.
    static constexpr uint64_t kMaxPixels = uint64_t(64) << 20;

    struct FileHeader {
        uint16_t type = 0; // "BM" = 19778
        uint32_t size = 0;
        uint16_t reserved1 = 0;
        uint16_t reserved2 = 0;
        uint32_t offset = 0;
    };
    struct InfoHeader {
        uint32_t size = 0;
        int32_t width = 0;
        int32_t height = 0;
        uint16_t planes = 0;
        uint16_t bitsPerPixel = 0;
        uint32_t compression = 0;
        uint32_t imageSize = 0;
        int32_t xPelsPerMeter = 0;
        int32_t yPelsPerMeter = 0;
        uint32_t colorsUsed = 0;
        uint32_t colorsImportant = 0;
    };

    HvBitmapImage() = default;
    virtual ~HvBitmapImage() = default;

    int Read(std::istream& in);
    int Write(std::ostream& out) const;
    void SetFromR5G6B5(const void* source, uint32_t w, uint32_t h, uint32_t pitch);
    void SetFromX8R8G8B8(const void* source, uint32_t w, uint32_t h, uint32_t pitch);

    uint32_t Width() const { return info.width > 0 ? uint32_t(info.width) : 0; }
    uint32_t Height() const { return info.height > 0 ? uint32_t(info.height) : 0; }

    FileHeader file;
    InfoHeader info;
    std::array<std::array<uint8_t, 4>, 256> palette{}; // blue, green, red, reserved
    uint32_t paletteCount = 0;
    std::vector<uint8_t> pixels;
    bool loaded = false;

private:
    void SetHeaders24(uint32_t paddedWidth, uint32_t h);
    // A 24-bit picture of w rounded up to 4, each source pixel converted.
    void SetFrom(const void* source, uint32_t w, uint32_t h, uint32_t pitch, uint32_t sourceBytes,
                 void (*convert)(const uint8_t* source, uint8_t* blueGreenRed));
};
