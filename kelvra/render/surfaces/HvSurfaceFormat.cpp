// Format indices, the format probe, sizes, the texture categories and texel
// decoding of HvSurface.
#include "render/backends/HvD3D8Palette.h"
#include "render/surfaces/HvSurface.h"

#include "foundation/HvLog.h"

#include <algorithm>
#include <array>

namespace {

// Held as plain pointers without AddRef, so both objects must outlive every format query and
// texture call made through them.
IDirect3D8* gD3D = nullptr;
IDirect3DDevice8* gDevice = nullptr;
D3DCAPS8 gCaps;

// Indexed by a resolved format index, and ToD3DFormat answers D3DFMT_UNKNOWN from 11 on. The
// switches in ColorToValue, GetPixelColor and Convert use the same numbers, so the order here is
// shared with them.
constexpr D3DFORMAT kD3DFormats[11] = {D3DFMT_R8G8B8,   D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5,
                                       D3DFMT_A4R4G4B4, D3DFMT_P8,       D3DFMT_DXT1,   D3DFMT_DXT2,
                                       D3DFMT_DXT3,     D3DFMT_DXT4,     D3DFMT_DXT5};

bool IsPowerOfTwo(uint32_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

// Rounds down, and gives 0 for both 0 and 1. CategoryOf lets only powers of two through, for which
// the result is exact: 256 gives 8.
uint32_t Log2(uint32_t v)
{
    uint32_t n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

// The sizes with a side of 2048 keep numbers of their own; every other size
// takes the free numbers in ascending texel count, then without before with a
// mip chain, then ascending width.
struct FixedCategory {
    int16_t number;
    uint16_t width, height;
    bool mip;
};
constexpr FixedCategory kFixed[] = {
    {186, 2048, 8, false},    {187, 8, 2048, false},     {202, 8, 2048, true},      {203, 2048, 8, true},
    {210, 16, 2048, false},   {211, 2048, 16, false},    {218, 16, 2048, true},     {219, 2048, 16, true},
    {225, 2048, 32, false},   {226, 32, 2048, false},    {232, 32, 2048, true},     {233, 2048, 32, true},
    {234, 2048, 64, false},   {239, 64, 2048, false},    {240, 2048, 64, true},     {245, 64, 2048, true},
    {249, 128, 2048, false},  {250, 2048, 128, false},   {254, 128, 2048, true},    {255, 2048, 128, true},
    {256, 256, 2048, false},  {259, 2048, 256, false},   {262, 256, 2048, true},    {263, 2048, 256, true},
    {265, 2048, 512, false},  {266, 512, 2048, false},   {268, 512, 2048, true},    {269, 2048, 512, true},
    {270, 1024, 2048, false}, {271, 2048, 1024, false},  {272, 1024, 2048, true},   {273, 2048, 1024, true},
    {274, 2048, 2048, false}, {275, 2048, 2048, true},
};

// [mip][log2 width][log2 height] -> category, -1 for the sizes without one.
using CategoryTable = std::array<std::array<std::array<int16_t, 12>, 12>, 2>;

// Places the fixed numbers first, then hands the remaining ones to the sizes with both sides at
// most 1024. Those are 11 x 11 sizes, with and without mips, so 242 numbers; with the 34 fixed
// ones that makes 0 to 275, and kCategoryCount must cover them all or next runs past the end of
// taken.
CategoryTable BuildCategories()
{
    CategoryTable table;
    for (auto& m : table)
        for (auto& row : m) row.fill(-1);
    std::array<bool, HvSurface::kCategoryCount> taken{};
    for (const FixedCategory& f : kFixed) {
        table[f.mip][Log2(f.width)][Log2(f.height)] = f.number;
        taken[size_t(f.number)] = true;
    }
    size_t next = 0;
    // The counter is the log2 of the texel count, from 1x1 at 0 to 2048x2048 at 22. Numbering
    // starts with 1x1 as 0, 1x1 with mips as 1, 1x2 as 2, 2x1 as 3, then 1x2 and 2x1 with mips as
    // 4 and 5.
    for (uint32_t texels = 0; texels <= 22; ++texels)
        for (int mip = 0; mip < 2; ++mip)
            for (uint32_t lw = 0; lw <= 11; ++lw) {
                // The first test must come first: the subtraction is unsigned and would wrap if lw
                // were the larger.
                if (texels < lw || texels - lw > 11) continue;
                const uint32_t lh = texels - lw;
                // The six are 2048 by 1, 2 or 4 and the same sizes turned on their side; they keep
                // the -1 from the initial fill.
                if ((lw == 11 || lh == 11)) continue; // fixed, or one of the six without a category
                while (taken[next]) ++next;
                table[mip][lw][lh] = int16_t(next);
                taken[next] = true;
            }
    return table;
}

const CategoryTable& Categories()
{
    // Built on the first lookup and constant afterwards.
    static const CategoryTable table = BuildCategories();
    return table;
}

} // namespace

// Must run before any texture work: until the pointers are stored, SupportsTextureFormat answers
// false for every format. The pointers are stored before the log test because the probe loop
// itself queries through them. Null caps become zeros, which ClampToDevice reads as no limit.
void HvSurface::ProbeFormats(IDirect3D8* d3d, IDirect3DDevice8* device, const D3DCAPS8* caps)
{
    gD3D = d3d;
    gDevice = device;
    gCaps = caps ? *caps : D3DCAPS8{};
    if (!HvLog::Get()) return;
    HvLog::Line("SURFACE FORMATS\n");
    static const struct {
        D3DFORMAT format;
        const char* name;
    } probed[] = {{D3DFMT_R8G8B8, "D3DFMT_R8G8B8"},
                  {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8"},
                  {D3DFMT_A8R8G8B8, "D3DFMT_A8R8G8B8"},
                  {D3DFMT_A4R4G4B4, "D3DFMT_A4R4G4B4"},
                  {D3DFMT_R5G6B5, "D3DFMT_R5G6B5"}};
    for (const auto& p : probed)
        HvLog::Line("Format ", p.name, SupportsTextureFormat(p.format) ? " Supported\n" : " Not Supported\n");
}

IDirect3DDevice8* HvSurface::ProbedDevice()
{
    return gDevice;
}

bool HvSurface::SupportsTextureFormat(D3DFORMAT format)
{
    if (!gD3D || !gDevice) return false;
    D3DDISPLAYMODE mode;
    // A texture format is checked against the display format, so a failed query falls back to
    // 32-bit X8R8G8B8 rather than using an unset mode.
    if (gDevice->GetDisplayMode(&mode) != D3D_OK) mode.Format = D3DFMT_X8R8G8B8;
    return gD3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format, 0, D3DRTYPE_TEXTURE, format) == D3D_OK;
}

// Only indices 0 and 1 depend on the device. Index 0 stays 0 if 24-bit textures work, otherwise it
// becomes 1, or 4 when 32-bit is missing too; index 1 never turns into 0. Resolving a result again
// gives the same index on the same device, which lets the fill store it back in format.
uint32_t HvSurface::ResolveIndex(uint32_t index)
{
    if (index == 0 && SupportsTextureFormat(D3DFMT_R8G8B8)) return 0;
    if (index <= 1) return SupportsTextureFormat(D3DFMT_A8R8G8B8) ? 1 : 4;
    return index;
}

uint32_t HvSurface::ResolveFormat() const
{
    return ResolveIndex(format);
}

D3DFORMAT HvSurface::ToD3DFormat(uint32_t index)
{
    const uint32_t resolved = ResolveIndex(index);
    return resolved < 11 ? kD3DFormats[resolved] : D3DFMT_UNKNOWN;
}

// Sums the bytes of all levels, each a quarter of the one before. A 256x256 surface of index 1
// with 3 levels takes 262144 + 65536 + 16384 = 344064 bytes, and six times that as a cube.
void HvSurface::ComputeSize()
{
    static constexpr uint32_t kBytes[12] = {3, 4, 2, 2, 2, 1, 0, 1, 1, 1, 1, 0};
    const uint32_t resolved = ResolveFormat();
    // Index 6 is DXT1 at half a byte per texel, which a table of whole bytes can't hold, so its
    // entry there is 0 and the size is computed apart.
    uint32_t level = resolved == 6 ? width * height / 2 : width * height * kBytes[std::min(resolved, 11u)];
    uint32_t total = level;
    for (uint32_t i = 1; i < levels; ++i) {
        level /= 4;
        total += level;
    }
    size = cube ? total * 6 : total;
}

namespace {

// Halves both sides together until the width fits, then until the height
// fits, and sub-samples the image to that size.
void ClampToDevice(HvImage& image)
{
    // A limit of 0 means no caps were recorded and counts as unlimited.
    const uint32_t maxW = gCaps.MaxTextureWidth ? gCaps.MaxTextureWidth : 0xFFFFFFFFu;
    const uint32_t maxH = gCaps.MaxTextureHeight ? gCaps.MaxTextureHeight : 0xFFFFFFFFu;
    if (image.width <= maxW && image.height <= maxH) return;
    uint32_t w = image.width, h = image.height;
    // Both sides shrink together to keep the proportions: 4096x1024 under a 2048 limit becomes
    // 2048x512. If a side reaches 0 or SubSample fails, the image is left as it was.
    while (w > maxW) {
        w >>= 1;
        h >>= 1;
    }
    while (h > maxH) {
        w >>= 1;
        h >>= 1;
    }
    HvImage smaller;
    if (w && h && image.SubSample(smaller, w, h)) image = std::move(smaller);
}

} // namespace

bool HvSurface::LoadImage(const HvFileName& file, bool resolve)
{
    if (images.empty()) images.resize(1);
    if (!images[0].LoadByName(file, resolve)) return false;
    ClampToDevice(images[0]);
    return true;
}

// Reads six entries from names, in face order. A failure stops at that face and leaves the earlier
// ones loaded.
bool HvSurface::LoadCubeImages(const HvFileName* names, bool resolve)
{
    images.resize(6);
    for (int face = 0; face < 6; ++face) {
        if (!images[size_t(face)].LoadByName(names[face], resolve)) return false;
        ClampToDevice(images[size_t(face)]);
    }
    return true;
}

int32_t HvSurface::CategoryOf(uint32_t w, uint32_t h, bool mip)
{
    // Also guards the table lookup, since Log2 of an accepted side is at most 11.
    if (!IsPowerOfTwo(w) || !IsPowerOfTwo(h) || w > kMaxCategorySide || h > kMaxCategorySide) return -1;
    return Categories()[mip][Log2(w)][Log2(h)];
}

// Not a plain getter: for a size without a category it rescales the first image and overwrites
// width and height. 640x480 becomes 256x256, as 512 no longer fits within 480. It therefore has to
// run before textures are created from those fields.
int32_t HvSurface::GetTextureCategory()
{
    int32_t found = CategoryOf(width, height, mipMapped);
    if (found >= 0) return found;
    // A square of the largest power of two within the smaller side always has
    // a category once its side is at most 2048; a larger square never would.
    uint32_t side = 1;
    while (side * 2 <= std::min(width, height) && side < kMaxCategorySide) side *= 2;
    if (!images.empty() && images[0].width && images[0].height) {
        HvImage square;
        if (images[0].SubSample(square, side, side)) images[0] = std::move(square);
    }
    width = height = side;
    return CategoryOf(width, height, mipMapped);
}

// Unpacks a raw texel into a colour, despite the name. Narrow channels are shifted up without
// filling the low bits, so full red in R5G6B5, 0xF800, gives 248 and not 255.
void HvSurface::ColorToValue(uint32_t v, HvColor& out) const
{
    int r = 0, g = 0, b = 0, a = 255;
    switch (ResolveFormat()) {
    case 0: r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255; break;
    case 1: r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255, a = int(v >> 24); break;
    case 2: r = (v >> 8) & 248, g = (v >> 3) & 252, b = int(v & 31) * 8; break;
    case 3: r = (v >> 7) & 248, g = (v >> 2) & 248, b = int(v & 31) * 8, a = (v & 0x8000) ? 255 : 0; break;
    case 4: r = (v >> 4) & 240, g = v & 240, b = int(v & 15) * 16, a = (v >> 8) & 240; break;
    case 5:
        // Without a palette the texel stays opaque black.
        if (palette) {
            uint8_t pr = 0, pg = 0, pb = 0, pa = 0;
            palette->GetEntry(v & 255, pr, pg, pb, pa);
            r = pr, g = pg, b = pb, a = pa;
        }
        break;
    default:
        // Compressed texels have no single value: opaque black.
        r = g = b = 0;
        HvLog::Line("ColorToValue() : Unknown bit depth");
        break;
    }
    out.SetBytes(r, g, b, a);
}

bool HvSurface::GetPixelColor(uint32_t x, uint32_t y, HvColor& out)
{
    // Set first, so that every failed return leaves opaque black in out.
    out.Set(0, 0, 0, 1);
    if (!stagingTexture || cube || x >= width || y >= height) return false;
    auto* texture = static_cast<IDirect3DTexture8*>(stagingTexture);
    D3DLOCKED_RECT locked;
    if (texture->LockRect(0, &locked, nullptr, 0) != D3D_OK) return false;
    const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
    uint32_t value = 0;
    switch (ResolveFormat()) {
    case 0:
        // The fill stores blue, green, red: the little-endian 24-bit word.
        if (uint32_t(locked.Pitch) == width * 3) {
            const uint8_t* p = row + x * 3;
            value = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        } else {
            const uint8_t* p = row + x * 4;
            value = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
        break;
    case 1: {
        // The fill stores blue, green, red, alpha: the little-endian word.
        const uint8_t* p = row + x * 4;
        value = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        break;
    }
    case 2:
    case 3:
    // Joins two bytes with the low one first: 00 F8 in memory reads as 0xF800.
    case 4: value = uint32_t(row[x * 2]) | uint32_t(row[x * 2 + 1]) << 8; break;
    case 5: value = row[x]; break;
    // Compressed formats keep value 0; ColorToValue then logs and gives opaque black, and the call
    // still returns true.
    default: break;
    }
    texture->UnlockRect(0);
    ColorToValue(value, out);
    return true;
}
