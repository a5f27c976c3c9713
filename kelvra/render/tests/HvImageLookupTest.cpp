/*
 * Checks how LoadByName finds a texture by name, when it converts a TGA or BMP into an .hvb beside
 * it, and what it logs on failure. The fixture points the process-wide game folder at a temporary
 * one that names a single mod. Tests write their files first and then call Start, which creates
 * the mods system and scans; files changed after that need a listing refresh. File times decide
 * between an existing .hvb and its source, so tests shift them explicitly.
 */
#include "render/images/HvImage.h"

#include "RenderTestSupport.h"

#include "core/PathMapper.h"
#include "foundation/HvModsSystem.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

using rendertest::Bytes;
using rendertest::LogCapture;

namespace fs = std::filesystem;

namespace {

// An 18-byte header followed by one 32-bit pixel, stored blue, green, red, alpha.
std::string Tga1x1(uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha)
{
    Bytes b;
    b.u8(0).u8(0).u8(2).u16(0).u16(0).u8(0).u16(0).u16(0).u16(1).u16(1).u8(32).u8(0x20);
    b.u8(blue).u8(green).u8(red).u8(alpha);
    return b.data;
}

// The headers take 14 + 40 = 54 bytes, which is the pixel offset. The three colour bytes are
// padded to a four-byte row, giving the file size of 58.
std::string Bmp24(uint8_t blue, uint8_t green, uint8_t red)
{
    Bytes b;
    b.u16(19778).u32(58).u16(0).u16(0).u32(54).u32(40).u32(1).u32(1).u16(1).u16(24).u32(0).u32(4);
    b.u32(0).u32(0).u32(0).u32(0).u8(blue).u8(green).u8(red).u8(0);
    return b.data;
}

class ImageLookup : public ::testing::Test {
protected:
    ImageLookup() : game_("lookup")
    {
        core::SetGameFolder(game_.path);
        Write("ModsSet.txt", "\"\\mods\\hd\"");
        fs::create_directories(fs::path(game_.path) / "mods/hd");
    }
    // The game folder and the mods system outlive a test unless undone here. Members are destroyed
    // after this body, so the temporary folder still exists while the mods system goes away.
    ~ImageLookup() override
    {
        DestroyModsSystem();
        core::SetGameFolder("");
    }
    void Start()
    {
        CreateModsSystem(nullptr);
        GetModsSystem()->ScanMods();
    }
    void Write(const std::string& rel, const std::string& bytes)
    {
        fs::path p = fs::path(game_.path) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Moves a file's time back, so that older and newer do not depend on the clock resolution of
    // the file system or on waiting.
    void Age(const std::string& rel, int seconds)
    {
        fs::path p = fs::path(game_.path) / rel;
        fs::last_write_time(p, fs::last_write_time(p) - std::chrono::seconds(seconds));
    }
    bool Exists(const std::string& rel) { return fs::exists(fs::path(game_.path) / rel); }

    testsupport::TempFolder game_;
    LogCapture log_;
};

// One 24-bit pixel with the same value in each channel, so the value tells which file was loaded.
HvImage SavedHvb(uint8_t value)
{
    HvImage image;
    image.SetFormat(8, 8, 8, 0);
    image.width = image.height = 1;
    image.AllocateBuffers();
    image.pixels = {value, value, value};
    return image;
}

void WriteHvb(const std::string& path, uint8_t value)
{
    std::ofstream out(path, std::ios::binary);
    SavedHvb(value).Write(out);
}

TEST_F(ImageLookup, ATgaWithoutHvbIsConvertedBesideItAs4444)
{
    Write("data/textures/wall.tga", Tga1x1(0x10, 0x20, 0xF0, 0xC0));
    Start();
    HvImage image;
    ASSERT_TRUE(image.LoadByName(HvFileName("wall.tga"), false));
    EXPECT_EQ(image.formatCode, 2u);
    // Each channel keeps its top four bits: alpha C, red F, green 2, blue 1 make 0xCF21, stored
    // low byte first.
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{0x21, 0xCF}));
    EXPECT_TRUE(Exists("data/textures/wall.hvb"));
    EXPECT_NE(std::string(image.name.CStr()).find("wall.hvb"), std::string::npos);
    // The written file reads back as the same image.
    HvImage again;
    ASSERT_TRUE(again.LoadByName(HvFileName("wall.tga"), false));
    EXPECT_EQ(again.pixels, image.pixels);
}

TEST_F(ImageLookup, ANewerHvbIsReadAndAnOlderOneRebuilt)
{
    // Text in place of a bitmap makes the load fail if the older source were opened after all.
    Write("data/textures/wall.bmp", "not a bitmap at all, never opened");
    WriteHvb(game_.path + "/data/textures/wall.hvb", 77);
    Age("data/textures/wall.bmp", 100);
    Start();
    HvImage image;
    ASSERT_TRUE(image.LoadByName(HvFileName("wall.bmp"), false));
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{77, 77, 77}));

    // Now the source is newer: converted again (24-bit BMP to 5-6-5).
    Write("data/textures/wall.bmp", Bmp24(0x10, 0x20, 0xF0));
    Age("data/textures/wall.hvb", 100);
    core::RefreshListings(); // made behind the program's back: seen now, not once the watcher woke
    HvImage rebuilt;
    ASSERT_TRUE(rebuilt.LoadByName(HvFileName("wall.bmp"), false));
    EXPECT_EQ(rebuilt.formatCode, 0u);
    // Red 0xF0 gives 30 << 11, green 0x20 gives 8 << 5 and blue 0x10 gives 2: 0xF102, low byte
    // first.
    EXPECT_EQ(rebuilt.pixels, (std::vector<uint8_t>{0x02, 0xF1}));
    HvImage reread;
    // Loads the .hvb by its path, bypassing the lookup. The earlier file was 24-bit, so format
    // code 0 shows that it was overwritten on disk.
    reread.name.SetPath("data\\textures\\wall.hvb");
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.formatCode, 0u);
}

TEST_F(ImageLookup, ResolvedHvbNamesComeFromTheModThatHasThem)
{
    WriteHvb(game_.path + "/data/textures/sky.hvb", 1);
    fs::create_directories(game_.path + "/mods/hd/textures");
    WriteHvb(game_.path + "/mods/hd/textures/sky.hvb", 2);
    Start();
    HvImage image;
    ASSERT_TRUE(image.LoadByName(HvFileName("sky.hvb"), true));
    // Both folders hold the name; 2 is the mod's copy, 1 the game's.
    EXPECT_EQ(image.pixels[0], 2);
}

TEST_F(ImageLookup, FailuresAndTheirLogLines)
{
    // 30 bytes end inside the 54 bytes of headers, so the file is found but cannot be read.
    Write("data/textures/broken.bmp", Bmp24(1, 2, 3).substr(0, 30));
    Write("data/textures/broken.tga", "\x00\x00\x02");
    Start();
    HvImage image;
    LogCapture::Text().clear();
    EXPECT_FALSE(image.LoadByName(HvFileName("wall.jpg"), false));
    // An extension outside the handled ones fails without a log line, unlike a missing file.
    EXPECT_EQ(LogCapture::Text(), "");

    EXPECT_FALSE(image.LoadByName(HvFileName("missing.hvb"), true));
    EXPECT_NE(LogCapture::Text().find("Unable to find missing.hvb anywhere.\n"), std::string::npos) << LogCapture::Text();

    LogCapture::Text().clear();
    EXPECT_FALSE(image.LoadByName(HvFileName("missing.bmp"), false));
    EXPECT_NE(LogCapture::Text().find("Unable to find missing.bmp anywhere.\n"), std::string::npos);

    LogCapture::Text().clear();
    EXPECT_FALSE(image.LoadByName(HvFileName("broken.bmp"), false));
    EXPECT_NE(LogCapture::Text().find("broken.bmp as a .HvBMP file\n"), std::string::npos) << LogCapture::Text();
    // A failed conversion must not leave an .hvb behind, since a newer one would be preferred to
    // the source next time.
    EXPECT_FALSE(Exists("data/textures/broken.hvb"));

    LogCapture::Text().clear();
    EXPECT_FALSE(image.LoadByName(HvFileName("broken.tga"), false));
    EXPECT_NE(LogCapture::Text().find("Cannot read "), std::string::npos);
    EXPECT_EQ(LogCapture::Text().find(".HvBMP"), std::string::npos);
}

} // namespace
