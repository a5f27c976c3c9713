/*
 * Tests how the Direct3D 8 surface manager turns image files into surfaces: format mapping, mip
 * levels, quality reduction, the fallback file, scratch surfaces and palette numbers. The fixture
 * writes small images into a temporary game folder and rescans the mods system so that the manager
 * can find them. Tests then acquire a surface by name, check its size, levels and flags, and
 * release it.
 */
#include "render/backends/HvD3D8SurfaceMgr.h"

#include "render/backends/HvD3D8Palette.h"

#include "RenderTestDevice.h"
#include "RenderTestSupport.h"

#include "core/PathMapper.h"
#include "foundation/HvModsSystem.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using rendertest::Bytes;
using rendertest::D3D8Device;
using rendertest::LogCapture;

namespace fs = std::filesystem;

namespace {

// A square 32-bit image with a mip chain, as an .hvb file.
HvImage Chain(uint32_t w, uint32_t h, uint32_t mips, uint32_t detailClass)
{
    HvImage image = rendertest::Direct(8, 8, 8, 8, w, h);
    image.properties.detailClass = detailClass;
    // mips counts the levels below the top one: 3 on a 64 x 64 image gives 64, 32, 16 and 8, which
    // a surface reports as 4 levels. The count has to be set before the levels are generated.
    if (mips) {
        image.properties.flags[2] = 1;
        image.properties.mipCount = mips;
        image.GenerateMipLevels();
    }
    return image;
}

// A 32-bit 2 x 2 TGA.
std::string Tga32()
{
    Bytes b;
    // The 18-byte header says uncompressed true colour (2), 2 x 2 pixels and 32 bits. In the
    // descriptor 0x20 the low four bits, the number of alpha bits, are zero. Four pixels of 4
    // bytes follow.
    b.u8(0).u8(0).u8(2).u16(0).u16(0).u8(0).u16(0).u16(0).u16(2).u16(2).u8(32).u8(0x20);
    b.fill(16, 0xFF);
    return b.data;
}

class SurfaceMgr : public ::testing::Test {
protected:
    SurfaceMgr() : game_("surfaces")
    {
        // The folder must be set before the scan, which looks for files there. The device is a
        // member and so already exists when this body runs; it is destroyed after the destructor
        // body has taken the mods system down.
        core::SetGameFolder(game_.path);
        fs::create_directories(fs::path(game_.path) / "data/textures");
        CreateModsSystem(nullptr);
        GetModsSystem()->ScanMods();
    }
    ~SurfaceMgr() override
    {
        // The setting is static and shared by all surfaces, so it is put back for the next test.
        HvSurface::mipMapSetting = false;
        DestroyModsSystem();
        core::SetGameFolder("");
    }
    void Save(const std::string& name, const HvImage& image)
    {
        std::ofstream out(fs::path(game_.path) / "data/textures" / name, std::ios::binary);
        image.Write(out);
        // Closing first makes sure that the whole file is on disk when the scan runs.
        out.close();
        GetModsSystem()->ScanMods(); // the finder lists the files it scanned
    }
    void SaveRaw(const std::string& name, const std::string& bytes)
    {
        std::ofstream(fs::path(game_.path) / "data/textures" / name, std::ios::binary) << bytes;
        GetModsSystem()->ScanMods();
    }
    HvD3D8SurfaceMgr& Mgr() { return *device_->D3D8SurfaceMgr(); }

    testsupport::TempFolder game_;
    LogCapture log_;
    D3D8Device device_;
};

} // namespace

TEST(HvD3D8SurfaceMgrTables, ImageFormatsAndGeneratedLevels)
{
    const uint32_t expected[15] = {2, 3, 4, 0, 1, 5, 5, 5, 5, 6, 7, 8, 9, 10, 11};
    for (uint32_t f = 0; f < 15; ++f) EXPECT_EQ(HvD3D8SurfaceMgr::FormatOfImage(f), expected[f]) << f;
    // Both sides must be powers of two, and 4096 is already too large; otherwise the answer is 0.
    // In 256 x 64 the shorter side sets the count: 64 halves down to 1 in 7 levels.
    const struct {
        uint32_t w, h, levels;
    } sizes[] = {{1, 1, 1}, {256, 64, 7}, {2048, 2048, 12}, {4096, 4096, 0}, {48, 64, 0}, {64, 48, 0}};
    for (const auto& s : sizes) EXPECT_EQ(HvD3D8SurfaceMgr::GeneratedLevels(s.w, s.h), s.levels) << s.w << "x" << s.h;
}

TEST_F(SurfaceMgr, AnUnsetPerformanceTypeIsLoggedAndBecomesZero)
{
    Save("wall.hvb", Chain(16, 8, 0, 0));
    HvSurface* s = Mgr().AcquireSurface("wall.hvb", HvSurface::kNoPerformanceType, 1);
    ASSERT_NE(s, nullptr) << log_.Text();
    EXPECT_NE(log_.Text().find("Peformance type not set for surface [wall.hvb]\n"), std::string::npos);
    EXPECT_EQ(s->performanceType, 0u);
    EXPECT_EQ(s->width, 16u);
    EXPECT_EQ(s->height, 8u);
    EXPECT_EQ(s->levels, 1u);
    EXPECT_EQ(s->format, 1u); // 8-8-8-8 images are A8R8G8B8 surfaces
    EXPECT_EQ(s->size, 16u * 8 * 4);
    Mgr().ReleaseSurface(s);
}

TEST_F(SurfaceMgr, AnUnreadableFileGivesTheFallbackAndOnlyThenNothing)
{
    EXPECT_EQ(Mgr().AcquireSurface("missing.hvb", 0, 0), nullptr);
    Save("fallback.hvb", Chain(4, 4, 0, 0));
    Mgr().fallbackFileName = "fallback.hvb";
    HvSurface* s = Mgr().AcquireSurface("missing.hvb", 0, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 4u);
    EXPECT_EQ(Mgr().FindSurface("missing.hvb"), s); // cached under the name asked for
    Mgr().ReleaseSurface(s);
}

TEST_F(SurfaceMgr, QualityTableDropsTopLevelsExceptForDetailClassThree)
{
    Mgr().qualityTable[1][0] = 1; // threshold
    Mgr().qualityTable[1][1] = 1; // above it
    Mgr().qualityTable[1][2] = 2; // at or below it
    Save("high.hvb", Chain(64, 64, 3, 2));
    Save("low.hvb", Chain(64, 64, 3, 1));
    Save("exempt.hvb", Chain(64, 64, 3, 3));
    Save("darkmap_a.hvb", Chain(64, 64, 3, 1));
    // Each image starts with 64 pixels a side and 4 levels. Class 2 is above the threshold and
    // loses one level (32, 3); class 1 loses two (16, 2); class 3 keeps everything. The darkmap
    // name earns no exemption.
    const struct {
        const char* name;
        uint32_t side, levels;
    } cases[] = {{"high.hvb", 32, 3}, {"low.hvb", 16, 2}, {"exempt.hvb", 64, 4}, {"darkmap_a.hvb", 16, 2}};
    for (const auto& c : cases) {
        HvSurface* s = Mgr().AcquireSurface(c.name, 1, 1);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->width, c.side) << c.name;
        EXPECT_EQ(s->levels, c.levels) << c.name;
        Mgr().ReleaseSurface(s);
    }
    // Another performance type has its own (zero) entry.
    HvSurface* s = Mgr().AcquireSurface("high.hvb", 0, 1);
    EXPECT_EQ(s->width, 64u);
    Mgr().ReleaseSurface(s);
}

TEST_F(SurfaceMgr, ATgaWithoutAlphaFlagsGetsTheFirstAndTheMipRuleSkipsTypesTwoAndThree)
{
    SaveRaw("plain.tga", Tga32());
    HvSurface* tga = Mgr().AcquireSurface("plain.tga", 0, 1);
    ASSERT_NE(tga, nullptr) << log_.Text();
    EXPECT_TRUE(tga->oneBitAlpha);
    EXPECT_FALSE(tga->fullAlpha);
    Mgr().ReleaseSurface(tga);

    HvSurface::mipMapSetting = true;
    Save("strip.hvb", Chain(256, 64, 2, 0));
    // Type 0 takes the generated count for 256 x 64, 7, instead of the file's own 3 levels.
    HvSurface* generated = Mgr().AcquireSurface("strip.hvb", 0, 1);
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(generated->levels, 7u);
    EXPECT_TRUE(generated->mipMapped);
    Mgr().ReleaseSurface(generated);
    HvSurface* effects = Mgr().AcquireSurface("strip.hvb", 2, 1);
    EXPECT_EQ(effects->levels, 3u); // the image's own chain
    Mgr().ReleaseSurface(effects);
}

TEST_F(SurfaceMgr, ScratchAndDefaultFormat)
{
    EXPECT_EQ(Mgr().DefaultFormat(), 1u); // the recording desktop is 32-bit
    HvSurface* s = Mgr().CreateScratchSurface(32, 16, HvSurface::kNoPerformanceType, HvSurface::kFormatNotSet);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->format, 1u);
    EXPECT_EQ(s->performanceType, 0u);
    EXPECT_TRUE(s->generated);
    EXPECT_NE(s->stagingTexture, nullptr);
    EXPECT_EQ(std::string(s->name.CStr()).rfind("Scratch", 0), 0u);
    EXPECT_NE(log_.Text().find("Peformance type not set for scratch surface\n"), std::string::npos);
    // The caller owns a scratch surface and deletes it directly.
    delete s;
    Mgr().SetDevice(device_->Direct3D(), device_->Device(), 2);
    EXPECT_EQ(Mgr().DefaultFormat(), 2u);
}

TEST_F(SurfaceMgr, PalettesTakeTheLowestFreeNumber)
{
    const uint8_t entries[8] = {255, 1, 2, 3, 0, 4, 5, 6};
    std::vector<HvPalette*> made;
    for (int i = 0; i < 4; ++i) made.push_back(Mgr().CreatePalette(entries, 2, 1));
    Mgr().ReleasePalette(made[2]);
    auto* again = dynamic_cast<HvD3D8Palette*>(Mgr().CreatePalette(entries, 2, 1));
    ASSERT_NE(again, nullptr);
    // The four palettes took 0 to 3; releasing the third frees number 2, which is reused before 4
    // is handed out.
    EXPECT_EQ(again->number, 2);
    uint8_t r, g, b, flags;
    again->GetEntry(1, r, g, b, flags);
    // An entry is four bytes with the flags first, so entry 1 is {0, 4, 5, 6}: flags 0 and red 4.
    EXPECT_EQ(r, 4);
    EXPECT_EQ(flags, 0);
}
