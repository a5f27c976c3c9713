/*
 * Drives the surface cache, single surfaces and the texture memory manager against a recording
 * Direct3D 8 device, so results can be checked without real graphics hardware. The cache tests
 * follow one surface through acquiring, sharing, releasing and preparing. The surface tests set a
 * format and size, give the surface an image, create a staging texture, fill it and read texels
 * back, in that order. The memory tests keep a small budget full to see which surfaces lose their
 * textures. Format results are shared by all surfaces, so tests that depend on them hold a Probe
 * for their whole length.
 */
#include "render/surfaces/HvSurface.h"
#include "render/surfaces/HvTextureMemoryManager.h"

#include "RenderTestDevice.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using rendertest::LogCapture;
using rendertest::TestDevice;

namespace {

// Declare it after the device: locals are destroyed in reverse order, so the second call, with
// null arguments, runs while the device still exists. The format results belong to the class
// HvSurface and not to one surface, so they would otherwise carry over into the next test.
struct Probe {
    explicit Probe(TestDevice& device) { HvSurface::ProbeFormats(device.d3d, device.device, &device.caps); }
    ~Probe() { HvSurface::ProbeFormats(nullptr, nullptr, nullptr); }
};

// Bytes come in the order alpha, red, green, blue for each texel. The list may be shorter than the
// image, even empty as Square passes it, but must not be longer, since the copy does not check the
// end of the pixel buffer. Format and size are set before the buffers are allocated.
HvImage Image32(uint32_t w, uint32_t h, std::initializer_list<uint8_t> argb)
{
    HvImage image;
    image.SetFormat(8, 8, 8, 8);
    image.width = w;
    image.height = h;
    image.AllocateBuffers();
    std::copy(argb.begin(), argb.end(), image.pixels.begin());
    return image;
}

} // namespace

TEST(HvSurfaceMgr, KeysShareByBaseNameAndHashTheirLastTwelveCharacters)
{
    EXPECT_EQ(HvSurfaceMgr::BucketOf("abc"), 71u);
    EXPECT_EQ(HvSurfaceMgr::BucketOf(""), 0u);
    // Bytes above 0x7F are negative where char is signed; the bucket must still fall inside the
    // table.
    EXPECT_LT(HvSurfaceMgr::BucketOf("\xe9\xe9\xe9"), HvSurfaceMgr::kBucketCount);
    EXPECT_EQ(HvSurfaceMgr::KeyOf("data\\tex\\Wall.hvb"), "wall");

    TestDevice device;
    HvSurface* a = device.surfaces.AcquireSurface("Data\\Tex\\Wall.hvb", 0, 1);
    HvSurface* b = device.surfaces.AcquireSurface("maps\\wall.hvb", 0, 1);
    // Folder, extension and letter case play no part in the key, so both paths give "wall" and the
    // second call only raises the count to 2.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->refCount, 2);
    EXPECT_EQ(device.surfaces.FindSurface("WALL.tga"), a);
}

TEST(HvSurfaceMgr, TheLastReleaseDeletesAndExtraReleasesAreIgnored)
{
    TestDevice device;
    HvSurface* s = nullptr;
    // Three acquisitions of one name leave a count of 3, so the first two releases below keep the
    // surface cached and the third deletes it.
    for (int i = 0; i < 3; ++i) s = device.surfaces.AcquireSurface("rock.hvb", 1, 1);
    const uint32_t firstId = s->serialId;
    device.surfaces.ReleaseSurface(s);
    device.surfaces.ReleaseSurface(s);
    EXPECT_EQ(device.surfaces.CachedCount(), 1u);
    device.surfaces.ReleaseSurface(s);
    EXPECT_EQ(device.surfaces.CachedCount(), 0u);
    HvSurface* again = device.surfaces.AcquireSurface("rock.hvb", 1, 1);
    // The serial id is compared and not the pointer, because a new surface may be allocated at the
    // address of the deleted one.
    EXPECT_NE(again->serialId, firstId);
    EXPECT_EQ(device.surfaces.created.size(), 2u);

    // A holder that lowered the count itself leaves it at 0: a release then is
    // one too many and must not delete the surface the cache still holds.
    --again->refCount;
    device.surfaces.ReleaseSurface(again);
    EXPECT_EQ(device.surfaces.FindSurface("rock"), again);
    EXPECT_TRUE(device.surfaces.ReleaseAllSurfaces());
    EXPECT_EQ(device.surfaces.CachedCount(), 0u);
}

TEST(HvSurfaceMgr, SerialIdsRestartInAcquisitionOrder)
{
    TestDevice device;
    HvSurface* a = device.surfaces.AcquireSurface("a.hvb", 0, 1);
    HvSurface* b = device.surfaces.AcquireSurface("b.hvb", 0, 1);
    device.surfaces.ResetSerialIds();
    // The surfaces stay cached over the reset; each gets its new number when next acquired. Asking
    // for b first therefore gives b 1 and a 2, the reverse of their creation order.
    device.surfaces.AcquireSurface("b.hvb", 0, 1);
    device.surfaces.AcquireSurface("a.hvb", 0, 1);
    EXPECT_EQ(b->serialId, 1u);
    EXPECT_EQ(a->serialId, 2u);

    device.prepared.clear();
    a->performanceType = 2;
    device.surfaces.PrepareSurfaces(2);
    EXPECT_EQ(device.prepared, (std::vector<std::string>{"a.hvb"}));
    device.surfaces.PrepareSurfaces(HvSurface::kNoPerformanceType);
    // The list is not cleared in between: one entry from the call for type 2, plus two from this
    // call, which does not filter by type.
    EXPECT_EQ(device.prepared.size(), 3u);
}

TEST(HvSurface, TextureCategories)
{
    struct Case {
        uint32_t w, h;
        bool mip;
        int32_t category;
    } cases[] = {{1, 1, false, 0},      {1, 1, true, 1},        {1, 2, false, 2},       {2, 1, false, 3},
                 {1, 2, true, 4},       {2, 1, true, 5},        {2, 2, false, 7},       {2, 2, true, 10},
                 {32, 32, false, 115},  {1024, 1, false, 120},  {1, 1024, true, 121},   {32, 32, true, 126},
                 {2, 1024, false, 132}, {1024, 2, true, 151},   {1024, 8, true, 185},   {2048, 8, false, 186},
                 {16, 1024, false, 188}, {1024, 16, false, 194}, {16, 1024, true, 195}, {1024, 1024, false, 264},
                 {1024, 1024, true, 267}, {2048, 2048, true, 275}, {1, 2048, false, -1}, {3, 4, false, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(HvSurface::CategoryOf(c.w, c.h, c.mip), c.category) << c.w << "x" << c.h << " " << c.mip;

    // Every number is used once.
    std::vector<int> seen(HvSurface::kCategoryCount, 0);
    // Tries 12 widths, 12 heights and both mip settings, 288 combinations, and skips those without
    // a category. A count of 0 would be a gap in the numbering, a count of 2 two shapes sharing a
    // number.
    for (uint32_t w = 1; w <= 2048; w *= 2)
        for (uint32_t h = 1; h <= 2048; h *= 2)
            for (bool mip : {false, true})
                if (int32_t c = HvSurface::CategoryOf(w, h, mip); c >= 0) ++seen[size_t(c)];
    for (int n : seen) EXPECT_EQ(n, 1);

    HvSurface odd;
    odd.width = 300, odd.height = 200;
    // Unlike CategoryOf, this call changes the surface: a size that has no category is replaced by
    // one that has, and the width drops from 300 to 128, not to the nearest lower power of two,
    // 256.
    EXPECT_EQ(odd.GetTextureCategory(), 191);
    EXPECT_EQ(odd.width, 128u);
    // A square above the largest category side is clamped, not searched forever.
    HvSurface huge;
    huge.width = huge.height = 4096;
    huge.mipMapped = true;
    EXPECT_EQ(huge.GetTextureCategory(), 275);
    EXPECT_EQ(huge.width, 2048u);
}

TEST(HvSurface, FormatChoiceAndSizes)
{
    TestDevice device;
    Probe probe(device);
    // The recording device takes A8R8G8B8 but not R8G8B8.
    struct Case {
        uint32_t index, resolved;
        D3DFORMAT d3d;
    } cases[] = {{0, 1, D3DFMT_A8R8G8B8}, {1, 1, D3DFMT_A8R8G8B8}, {2, 2, D3DFMT_R5G6B5}, {3, 3, D3DFMT_A1R5G5B5},
                 {4, 4, D3DFMT_A4R4G4B4}, {5, 5, D3DFMT_P8},       {6, 6, D3DFMT_DXT1},   {10, 10, D3DFMT_DXT5}};
    for (const Case& c : cases) {
        EXPECT_EQ(HvSurface::ResolveIndex(c.index), c.resolved) << c.index;
        EXPECT_EQ(HvSurface::ToD3DFormat(c.index), c.d3d) << c.index;
    }

    HvSurface s;
    s.format = 1, s.width = 512, s.height = 256, s.levels = 10;
    s.ComputeSize();
    // Level 0 takes 512 x 256 x 4 = 524288 bytes, and each further level counts as a quarter of
    // the one before. The tenth therefore adds 2 bytes, not the 4 of a real 1 x 1 texel, and the
    // sum is 699050. A cube has six such faces: 4194300.
    EXPECT_EQ(s.size, 699050u);
    s.cube = true;
    s.ComputeSize();
    EXPECT_EQ(s.size, 4194300u);
    HvSurface dxt;
    dxt.format = 6, dxt.width = dxt.height = 8;
    dxt.ComputeSize();
    // DXT1 stores each 4 x 4 block in 8 bytes, and 8 x 8 texels make four blocks.
    EXPECT_EQ(dxt.size, 32u);

    HvColor c;
    HvSurface f3;
    f3.format = 3;
    // Only the top bit is set, which is the whole alpha channel of A1R5G5B5; it widens to 255.
    f3.ColorToValue(0x8000, c);
    EXPECT_FLOAT_EQ(c.red, 0);
    EXPECT_FLOAT_EQ(c.alpha, 255 * HvColor::kByteScale);
    HvSurface f4;
    f4.format = 4;
    f4.ColorToValue(0xF0F0, c);
    // 0xF0F0 splits into alpha F, red 0, green F, blue 0. A four-bit value becomes the high half
    // of a byte, so F reads as 240 / 255 = 0.941 and full alpha does not reach 1.
    EXPECT_NEAR(c.green, 0.941, 0.001);
    EXPECT_NEAR(c.alpha, 0.941, 0.001);
    EXPECT_FLOAT_EQ(c.blue, 0);
}

TEST(HvSurface, A32BitTexelReadsBackAsItWasFilled)
{
    TestDevice device;
    Probe probe(device);
    HvSurface s;
    s.format = 1, s.width = 2, s.height = 1;
    s.images[0] = Image32(2, 1, {0x80, 0x10, 0x20, 0x30, 0xFF, 0xC0, 0xB0, 0xA0});
    ASSERT_TRUE(s.CreateStagingTexture());
    s.FillTexture();
    EXPECT_TRUE(s.images[0].pixels.empty()); // the texture keeps the pixels now
    HvColor c;
    ASSERT_TRUE(s.GetPixelColor(0, 0, c));
    EXPECT_FLOAT_EQ(c.red, 0x10 * HvColor::kByteScale);
    EXPECT_FLOAT_EQ(c.green, 0x20 * HvColor::kByteScale);
    EXPECT_FLOAT_EQ(c.blue, 0x30 * HvColor::kByteScale);
    EXPECT_FLOAT_EQ(c.alpha, 0x80 * HvColor::kByteScale);
    // The second texel starts at byte 4 of the list, with alpha 0xFF before red 0xC0.
    ASSERT_TRUE(s.GetPixelColor(1, 0, c));
    EXPECT_FLOAT_EQ(c.red, 0xC0 * HvColor::kByteScale);
    s.ReleaseStagingTexture();
}

TEST(HvSurface, A24BitImageFillsTheThirtyTwoBitFormatWithOpaqueAlpha)
{
    TestDevice device;
    Probe probe(device);
    HvSurface s;
    s.format = 0, s.width = 1, s.height = 1;
    HvImage& image = s.images[0];
    image.SetFormat(8, 8, 8, 0);
    image.width = image.height = 1;
    image.AllocateBuffers();
    image.pixels = {0x11, 0x22, 0x33};
    ASSERT_TRUE(s.CreateStagingTexture());
    s.FillTexture();
    // The default device does not offer R8G8B8, so the surface's own format changes from 0 to 1,
    // and the alpha missing from the image is filled with 255.
    EXPECT_EQ(s.format, 1u);
    HvColor c;
    ASSERT_TRUE(s.GetPixelColor(0, 0, c));
    EXPECT_FLOAT_EQ(c.red, 0x11 * HvColor::kByteScale);
    EXPECT_FLOAT_EQ(c.blue, 0x33 * HvColor::kByteScale);
    EXPECT_FLOAT_EQ(c.alpha, 1.0f * 255 * HvColor::kByteScale);
    s.ReleaseStagingTexture();
}

// On a device that offers R8G8B8 the texels are the little-endian 24-bit word
// 0xRRGGBB, blue first in memory, as A8R8G8B8 stores them: red and blue must
// not swap between the image and the texture.
TEST(HvSurface, A24BitImageFillsR8G8B8InTheDevicesByteOrder)
{
    D3D8RecordingConfig config = D3D8RecordingConfig::Default();
    // The format has to be in the configuration before the device is built and probed.
    config.formats.push_back({D3DRTYPE_TEXTURE, D3DFMT_R8G8B8, 0});
    TestDevice device(config);
    Probe probe(device);
    HvSurface s;
    s.format = 0, s.width = 2, s.height = 1;
    HvImage& image = s.images[0];
    image.SetFormat(8, 8, 8, 0);
    image.width = 2, image.height = 1;
    image.AllocateBuffers();
    image.pixels = {0x11, 0x22, 0x33, 0xA0, 0xB0, 0xC0}; // red, green, blue each
    ASSERT_TRUE(s.CreateStagingTexture());
    s.FillTexture();
    EXPECT_EQ(s.format, 0u); // supported: kept

    auto* texture = static_cast<IDirect3DTexture8*>(s.stagingTexture);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const auto* texels = static_cast<const uint8_t*>(locked.pBits);
    // Six bytes are two texels of the single row, so the row pitch does not matter here.
    EXPECT_EQ(std::vector<uint8_t>(texels, texels + 6), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0xC0, 0xB0, 0xA0}));
    texture->UnlockRect(0);

    HvColor c;
    ASSERT_TRUE(s.GetPixelColor(1, 0, c));
    EXPECT_FLOAT_EQ(c.red, 0xA0 * HvColor::kByteScale);
    EXPECT_FLOAT_EQ(c.green, 0xB0 * HvColor::kByteScale);
    EXPECT_FLOAT_EQ(c.blue, 0xC0 * HvColor::kByteScale);
    s.ReleaseStagingTexture();
}

// The debug log's line for a format without a single texel value ends with
// one line feed, not two.
TEST(HvSurface, ColorToValueOfAnUnknownFormatLogsOneLine)
{
    LogCapture log;
    HvSurface dxt;
    dxt.format = 6;
    HvColor c;
    dxt.ColorToValue(0x1234, c);
    EXPECT_EQ(LogCapture::Text(), "ColorToValue() : Unknown bit depth\n");
    EXPECT_FLOAT_EQ(c.red, 0);
}

namespace {

// A manager over the recording device whose surfaces have their images.
struct Memory : HvD3D8TextureMemory {
    bool LoadImage(HvSurface*) override { return false; }
};

// The caller owns the surface and deletes it after releasing its staging texture.
HvSurface* Square(uint32_t side, uint32_t fill)
{
    auto* s = new HvSurface;
    s->format = 1, s->width = s->height = side, s->performanceType = 0;
    s->images[0] = Image32(side, side, {});
    std::fill(s->images[0].pixels.begin(), s->images[0].pixels.end(), uint8_t(fill));
    return s;
}

} // namespace

TEST(HvTextureMemoryManager, BudgetReuseAndEviction)
{
    D3D8RecordingConfig config = D3D8RecordingConfig::Default();
    config.textureMemory = 3 * 64 * 64 * 4; // three 64 x 64 32-bit textures
    TestDevice device(config);
    Probe probe(device);
    Memory memory;
    memory.Init(device.d3d, device.device);
    uint32_t total = 0, free = 0;
    memory.GetMemory(total, free);
    EXPECT_EQ(total, free);

    HvSurface* a = Square(64, 1);
    HvSurface* b = Square(64, 2);
    HvSurface* c = Square(64, 3);
    HvSurface* d = Square(64, 4);
    ASSERT_TRUE(memory.MakeResident(a));
    ASSERT_TRUE(memory.MakeResident(b));
    ASSERT_TRUE(memory.MakeResident(c));
    EXPECT_EQ(memory.FreeMemory(), 0u);
    EXPECT_EQ(device.GetTextureMemory(0), 3u * 64 * 64 * 4);
    // Used again: a moves to the newest end.
    ASSERT_TRUE(memory.MakeResident(a));
    // From oldest to newest the order is now b, c, a.
    EXPECT_EQ(memory.Newest(a->category), a);
    EXPECT_EQ(memory.Oldest(a->category), b);

    // No room: d takes over the oldest same-shaped texture, b's.
    IDirect3DBaseTexture8* bTexture = b->videoTexture;
    ASSERT_TRUE(memory.MakeResident(d));
    EXPECT_EQ(d->videoTexture, bTexture);
    EXPECT_EQ(b->videoTexture, nullptr);
    EXPECT_FALSE(b->listed);
    // The texture changed hands and none was created, so the full budget of 49152 bytes stays in
    // use. The order is now c, a, d.
    EXPECT_EQ(memory.FreeMemory(), 0u);

    // A surface of another shape evicts least recently used surfaces until
    // its width x height x 2 bytes are free, and no further.
    HvSurface* e = Square(32, 5);
    // The room asked for is 32 x 32 x 2 = 2048 bytes. Evicting c, the oldest, frees 64 x 64 x 4 =
    // 16384, so a and d stay.
    ASSERT_TRUE(memory.MakeResident(e));
    EXPECT_FALSE(c->listed);
    EXPECT_TRUE(a->listed);
    EXPECT_TRUE(d->listed);

    memory.ReleaseAll();
    for (HvSurface* s : {a, b, c, d, e}) {
        EXPECT_FALSE(s->listed);
        EXPECT_EQ(s->videoTexture, nullptr);
    }
    memory.GetMemory(total, free);
    EXPECT_EQ(free, total);
    EXPECT_EQ(device.GetTextureMemory(0), 0u);
    EXPECT_EQ(D3D8RecordingAccess::LiveDefaultPoolObjects(device.device), 0u);
    // An evicted or robbed surface keeps its staging copy until released.
    for (HvSurface* s : {a, b, c, d, e}) {
        s->ReleaseStagingTexture();
        delete s;
    }
}

TEST(HvTextureMemoryManager, RestoreNeedsRoomAndEvictionOfANonResidentSurfaceIsFree)
{
    TestDevice device;
    Probe probe(device);
    Memory memory;
    memory.Init(device.d3d, device.device);
    HvSurface s;
    // A surface that was never resident counts as evicted, and the free memory stays at what the
    // device reports.
    EXPECT_TRUE(memory.EvictTexture(&s));
    EXPECT_EQ(memory.FreeMemory(), device.device->GetAvailableTextureMem());
    EXPECT_FALSE(memory.RestoreTexture(&s)); // no texture to restore
}
