// HvImage: every texture of the game is one. An uncompressed raster in one of
// nine pixel formats (five direct-colour, four palette), an optional chain of
// smaller mip levels, the texture properties (HvImageProperties) and the name
// of its file. Stored in HvB image files (".hvb"), the engine's little-endian
// format, versions 0 to 8 read, version 8 always written.
//
// Format codes (SetFormat turns the four channel widths into one):
//   0  5-6-5        16-bit word: red 15-11, green 10-5, blue 4-0
//   1  1-5-5-5      16-bit word: alpha 15, red 14-10, green 9-5, blue 4-0
//   2  4-4-4-4      16-bit word: alpha 15-12, red 11-8, green 7-4, blue 3-0
//   3  8-8-8        bytes red, green, blue
//   4  8-8-8-8      bytes alpha, red, green, blue
//   5, 6  4-bit / 8-bit indices into 1-5-5-5 palette entries
//   7, 8  4-bit / 8-bit indices into 8-8-8-8 palette entries
//   14 no recognised format
// Words are little-endian; rows run top to bottom without padding; 4-bit
// pixels run as one nibble stream, pixel i in byte i / 2, the even one in the
// high nibble, so an odd pixel count takes its size rounded up to whole bytes.
//
// The mip count of the properties, not the size of the mip array, is what
// users of the levels go by (mip count + 1 levels are uploaded). Level i is
// (width >> i) x (height >> i) and holds (base pixel data size) >> 2i bytes.
// Write writes the mip count's levels only, never buffers left behind it.
//
// Outside data: HvB, BMP and TGA files come from data and mod folders, so
// Read checks every size, count and blob length against the bytes the stream
// still holds before allocating (width x height without overflow), refuses
// index widths other than 4 and 8 and caps a mip count beyond the halvings a
// level can take; a refused file leaves the image as it was. The resamplers
// refuse sides of 65,536 or more (their remainders are 16-bit) and sides of 0.
#pragma once

#include "foundation/HvArray.h"
#include "foundation/HvFileName.h"
#include "foundation/HvString.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <vector>

class HvBitmapImage;
class HvTgaImage;

class HvImageProperties {
public:
    struct NamedList {
        HvString name;
        HvArray<std::array<uint32_t, 4>> items{1};
    };

    HvImageProperties() = default;
    HvImageProperties(const HvImageProperties& other) { *this = other; }
    HvImageProperties& operator=(const HvImageProperties& other);

    // Reads the record of a file of the given version (fields newer than the
    // version keep their values); false on a short stream or a count that the
    // stream cannot hold, the record then undefined in part.
    bool Read(std::istream& in, uint32_t version);
    bool Write(std::ostream& out) const;

    // flag 0 one-bit alpha, 1 full alpha, 2 has mip levels, 4 scrolls with
    // pair G, 5 filters wrap around the edges, 6 may be stored compressed.
    uint8_t flags[8] = {0, 0, 0, 0, 0, 1, 0, 0};
    uint32_t surfaceKind = 0;
    uint32_t wordB = 2; // source blend factor used with flag 0
    uint32_t wordC = 3; // destination blend factor
    uint32_t wordD = 0;
    uint8_t byteE = 0;
    HvArray<HvString> strings{1};
    uint32_t wordH = 0;
    uint32_t wordI = 0;
    uint32_t wordF = 0;
    float pairG[2] = {0, 0};
    uint32_t detailClass = 0;
    uint32_t mipCount = 0;
    uint8_t hasText = 0;
    HvString text;
    int32_t wordL = -1;
    HvArray<NamedList> namedLists{1};
    std::vector<uint8_t> blob; // its size is the blob size
};

class HvImage {
public:
    static constexpr uint32_t kCurrentVersion = 8;
    static constexpr uint32_t kNoFormat = 14;
    static constexpr uint32_t kMaxSide = 65535;

    HvImage() = default;
    HvImage(const HvImage& other) { *this = other; }
    HvImage& operator=(const HvImage& other);
    HvImage(HvImage&&) = default;
    HvImage& operator=(HvImage&&) = default;
    virtual ~HvImage() = default;

    // --- description and buffers ---
    void SetFormat(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
    uint32_t PaletteSize() const { return paletteEntryCount * colorEntrySize; }
    // 64-bit so that no size taken from a file can wrap.
    uint64_t PixelDataSize(uint32_t w, uint32_t h) const;
    uint8_t* PaletteEntry(uint32_t i) { return palette.data() + size_t(i) * colorEntrySize; }
    const uint8_t* PaletteEntry(uint32_t i) const { return palette.data() + size_t(i) * colorEntrySize; }
    void AllocateBuffers();
    void FreeBuffers();
    void FreeMipLevels();
    void AllocateMipLevels();
    void CopyDescription(const HvImage& other);
    void Clear() { FreeBuffers(); }
    // The most mip levels this image's size can take: every level at least one
    // pixel on both sides and one byte of data.
    uint32_t MaxMipCount() const;

    // --- HvB files ---
    bool ReadHeader(std::istream& in);
    bool Read(std::istream& in);
    bool Write(std::ostream& out) const;
    bool Load();
    bool Save() const;

    // --- pixels ---
    void UnpackPixel(const uint8_t* p, int& r, int& g, int& b, int& a) const;
    void PackPixel(int r, int g, int b, int a, uint8_t* p) const;
    void GetPaletteColor(uint32_t index, int& r, int& g, int& b, int& a) const;
    uint32_t NearestPaletteIndex(int r, int g, int b, int a) const;
    static std::vector<uint8_t> ExpandRGB565(const uint8_t* words, uint32_t w, uint32_t h);
    static std::vector<uint8_t> PackRGB565(const uint8_t* bytes, uint32_t w, uint32_t h);
    static std::vector<uint8_t> ExpandARGB4444(const uint8_t* words, uint32_t w, uint32_t h);
    static std::vector<uint8_t> PackARGB4444(const uint8_t* bytes, uint32_t w, uint32_t h);
    std::vector<uint8_t> HalveIndexed(const uint8_t* source, uint32_t w, uint32_t h, bool filter) const;
    std::vector<uint8_t> Halve16(const uint8_t* source, uint32_t w, uint32_t h, bool filter) const;
    std::vector<uint8_t> Halve24(const uint8_t* source, uint32_t w, uint32_t h, bool filter) const;
    std::vector<uint8_t> Halve32(const uint8_t* source, uint32_t w, uint32_t h, bool filter) const;
    void GenerateMipLevels();
    bool DropTopLevels(uint32_t count, bool filter);

    // --- resampling and import ---
    bool SubSample(HvImage& target, uint32_t tw, uint32_t th) const;
    bool ScaleTo(HvImage& target, uint32_t tw, uint32_t th) const;
    bool MakeSquarePowerOfTwo(HvImage& target) const;
    void ImportIndexed1555(const uint8_t* indices, const uint8_t* pal, uint32_t stride, uint32_t count, uint32_t w,
                           uint32_t h);
    void ImportIndexed8888(const uint8_t* indices, const uint8_t* pal, uint32_t stride, uint32_t count, uint32_t w,
                           uint32_t h);
    void Import565(const uint8_t* pixels, uint32_t stride, uint32_t w, uint32_t h);
    void Import1555(const uint8_t* pixels, uint32_t stride, uint32_t w, uint32_t h);
    void Import4444(const uint8_t* pixels, uint32_t stride, uint32_t w, uint32_t h);
    void ImportRGB(const uint8_t* pixels, uint32_t stride, uint32_t w, uint32_t h);
    void ImportARGB(const uint8_t* pixels, uint32_t stride, uint32_t w, uint32_t h);
    bool ImportBmp(const HvBitmapImage& reader, uint32_t format);
    bool ImportTga(const HvTgaImage& reader, uint32_t format);

    // --- lookup by name ---
    bool LoadByName(const HvFileName& fileName, bool resolve);

    uint32_t version = 1;
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t indexed = 0;
    uint8_t pointSample = 0;
    uint8_t spareFlag = 0;
    uint32_t indexBits = 0;
    uint32_t paletteEntryCount = 0;
    uint32_t redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0;
    uint32_t bytesPerPixel = 2;
    uint32_t colorEntrySize = 2;
    uint32_t formatCode = kNoFormat;
    HvImageProperties properties;
    std::vector<uint8_t> palette;
    std::vector<uint8_t> pixels;
    std::vector<std::vector<uint8_t>> mipLevels;
    HvFileName name;

private:
    bool HasMips() const { return properties.flags[2] != 0 && properties.mipCount != 0; }
    // Every palette entry's colour as GetPaletteColor gives it, four ints an
    // entry, and the nearest-entry search over such a table.
    std::vector<int> DecodedPalette() const;
    uint32_t NearestIn(const std::vector<int>& colours, int r, int g, int b, int a) const;
    // The refusals both resamplers share, and the target's description and
    // zeroed pixels of tw x th.
    bool BeginResample(HvImage& result, uint32_t tw, uint32_t th) const;
    void ImportIndexed(const uint8_t* indices, const uint8_t* pal, uint32_t stride, uint32_t count, uint32_t w,
                       uint32_t h, bool wide);
    void BeginDirectImport(uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t w, uint32_t h);
};

// Powers of two: 1, 2, 4, ... (0 is not one).
bool HvIsPowerOfTwo(uint32_t n);
