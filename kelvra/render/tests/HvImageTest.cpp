#include "render/images/HvImage.h"

#include "RenderTestSupport.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sstream>

using rendertest::Bytes;
using rendertest::LogCapture;

namespace {

// The header of a version 7 or 8 file.
Bytes Header(uint32_t version, uint32_t w, uint32_t h, uint32_t indexed, uint32_t bits, uint32_t r, uint32_t g,
             uint32_t b, uint32_t a)
{
    Bytes out;
    out.u32(version).u32(w).u32(h).u8(indexed).u32(bits).u8(0).u8(0).u32(r).u32(g).u32(b).u32(a);
    return out;
}

// A version 8 properties record with the defaults except flags and mip count.
Bytes& DefaultProperties(Bytes& out, uint8_t flag2 = 0, uint32_t mipCount = 0)
{
    out.u32(0);                                                   // no named lists
    out.u8(0).u8(0).u8(flag2).u8(0).u8(0).u8(1).u8(0).u8(0);       // flags 0..7
    out.u32(0).u32(2).u32(3).u32(0).u8(0).u32(0);                  // kind, B, C, D, E, F
    out.f32(0).f32(0).u32(0).u32(0);                               // pair G, H, I
    out.u32(0).u32(mipCount).u32(0).u8(0).u32(0xFFFFFFFFu);        // strings, mips, detail, text, L
    return out;
}

TEST(HvImage, ReadsAndWritesAVersion8FileFieldByField)
{
    Bytes file = Header(8, 2, 1, 0, 0, 8, 8, 8, 8);
    file.u8(0xFF).u8(1).u8(2).u8(3).u8(0x80).u8(4).u8(5).u8(6); // two ARGB pixels
    // Properties with every kind of field set.
    file.u32(1).u32(3).u8(9).u8(8).u8(7);                     // one named list, a 3-byte blob
    file.str("list").u32(1).u32(1).u32(2).u32(3).u32(4);      // its one item
    file.u8(1).u8(0).u8(0).u8(1).u8(1).u8(0).u8(1).u8(1);     // flags
    file.u32(5).u32(4).u32(6).u32(11).u8(12).u32(13);         // kind, B, C, D, E, F
    file.f32(0.25f).f32(-1.5f).u32(14).u32(15);               // G, H, I
    file.u32(2).str("a").str("bc").u32(0).u32(3);              // strings, mip count 0, detail 3
    file.u8(1).str("alt.hvb").u32(uint32_t(-7));              // text, L

    HvImage image;
    auto in = file.Stream();
    ASSERT_TRUE(image.Read(in));
    EXPECT_EQ(image.version, 8u);
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.formatCode, 4u);
    EXPECT_EQ(image.bytesPerPixel, 4u);
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{0xFF, 1, 2, 3, 0x80, 4, 5, 6}));
    const HvImageProperties& p = image.properties;
    EXPECT_EQ(p.blob, (std::vector<uint8_t>{9, 8, 7}));
    ASSERT_EQ(p.namedLists.Count(), 1);
    EXPECT_EQ(p.namedLists[0].name, "list");
    EXPECT_EQ(p.namedLists[0].items[0][3], 4u);
    EXPECT_EQ(p.flags[0], 1);
    EXPECT_EQ(p.flags[5], 0);
    EXPECT_EQ(p.flags[7], 1);
    EXPECT_EQ(p.wordB, 4u);
    EXPECT_EQ(p.byteE, 12);
    EXPECT_EQ(p.pairG[1], -1.5f);
    ASSERT_EQ(p.strings.Count(), 2);
    EXPECT_EQ(p.strings[1], "bc");
    EXPECT_EQ(p.detailClass, 3u);
    EXPECT_EQ(p.text, "alt.hvb");
    EXPECT_EQ(p.wordL, -7);

    std::ostringstream out;
    ASSERT_TRUE(image.Write(out));
    EXPECT_EQ(out.str(), file.data);

    HvImage copy;
    copy = image;
    std::ostringstream again;
    copy.Write(again);
    EXPECT_EQ(again.str(), file.data);
}

TEST(HvImage, OldVersionsKeepTheDefaultsOfFieldsTheyLack)
{
    // Version 3: no named-list block, flags 0 to 4 only, no words B and C.
    Bytes v3;
    v3.u32(3).u32(1).u32(1).u32(5).u32(6).u32(5).u32(0).u16(0xF800);
    v3.u8(0).u8(0).u8(0).u8(0).u8(0);     // flags 0..4
    v3.u32(7).u32(0).u8(0).u32(0);        // kind, D, E, F
    v3.f32(0).f32(0).u32(0).u32(0);       // G, H, I
    v3.u32(0).u32(0).u32(0).u8(0).u32(5); // strings, mips, detail, text, L
    HvImage image;
    auto in = v3.Stream();
    ASSERT_TRUE(image.Read(in));
    EXPECT_EQ(image.version, 3u);
    EXPECT_EQ(image.formatCode, 0u);
    EXPECT_EQ(image.properties.flags[5], 1);
    EXPECT_EQ(image.properties.flags[6], 0);
    EXPECT_EQ(image.properties.wordB, 2u);
    EXPECT_EQ(image.properties.wordC, 3u);
    EXPECT_EQ(image.properties.surfaceKind, 7u);
    EXPECT_EQ(image.properties.wordL, 5);

    // Written back in the version 8 layout with every field.
    Bytes v8 = Header(8, 1, 1, 0, 0, 5, 6, 5, 0);
    v8.u16(0xF800);
    v8.u32(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(1).u8(0).u8(0);
    v8.u32(7).u32(2).u32(3).u32(0).u8(0).u32(0).f32(0).f32(0).u32(0).u32(0);
    v8.u32(0).u32(0).u32(0).u8(0).u32(5);
    std::ostringstream out;
    image.Write(out);
    EXPECT_EQ(out.str(), v8.data);

    // Version 1 ends after the pixels; version 0 carries one extra word.
    Bytes v1;
    v1.u32(1).u32(1).u32(1).u32(8).u32(8).u32(8).u32(0).u8(1).u8(2).u8(3);
    HvImage one;
    auto in1 = v1.Stream();
    ASSERT_TRUE(one.Read(in1));
    EXPECT_EQ(one.formatCode, 3u);
    EXPECT_EQ(one.pixels, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(one.properties.wordL, -1);
    Bytes v0;
    v0.u32(0).u32(1).u32(1).u32(0xDEAD).u32(8).u32(8).u32(8).u32(0).u8(4).u8(5).u8(6);
    HvImage zero;
    auto in0 = v0.Stream();
    ASSERT_TRUE(zero.Read(in0));
    EXPECT_EQ(zero.pixels, (std::vector<uint8_t>{4, 5, 6}));
}

TEST(HvImage, IndexedSizesPalettesAndMipBlocks)
{
    HvImage image;
    image.indexed = 1;
    image.indexBits = 8;
    image.SetFormat(8, 8, 8, 8);
    EXPECT_EQ(image.formatCode, 8u);
    EXPECT_EQ(image.PaletteSize(), 1024u);
    EXPECT_EQ(image.PixelDataSize(64, 32), 2048u);
    image.indexBits = 4;
    image.SetFormat(5, 5, 5, 1);
    EXPECT_EQ(image.formatCode, 5u);
    EXPECT_EQ(image.paletteEntryCount, 16u);
    EXPECT_EQ(image.PixelDataSize(16, 16), 128u);

    // An 8-bit 4 x 4 file with two point-sampled mip levels.
    Bytes file = Header(8, 4, 4, 1, 8, 8, 8, 8, 8);
    for (int i = 0; i < 256; ++i) file.u8(0xFF).u8(i).u8(0).u8(0);
    for (int i = 0; i < 16; ++i) file.u8(i);
    DefaultProperties(file, 1, 2);
    file.fill(4, 0xAA).fill(1, 0xBB);
    HvImage read;
    auto in = file.Stream();
    ASSERT_TRUE(read.Read(in));
    EXPECT_EQ(read.formatCode, 8u);
    ASSERT_EQ(read.mipLevels.size(), 2u);
    EXPECT_EQ(read.mipLevels[0], std::vector<uint8_t>(4, 0xAA));
    EXPECT_EQ(read.mipLevels[1], std::vector<uint8_t>(1, 0xBB));
    EXPECT_EQ(read.PaletteEntry(7)[1], 7);
    std::ostringstream out;
    read.Write(out);
    EXPECT_EQ(out.str(), file.data);
}

TEST(HvImage, FormatTableLeavesUnknownCombinationsAlone)
{
    HvImage image;
    image.SetFormat(4, 4, 4, 4);
    EXPECT_EQ(image.formatCode, 2u);
    image.SetFormat(8, 8, 8, 0);
    EXPECT_EQ(image.formatCode, 3u);
    EXPECT_EQ(image.colorEntrySize, 3u);
    image.SetFormat(6, 6, 6, 0); // not in the table: code and size stay
    EXPECT_EQ(image.formatCode, 3u);
    EXPECT_EQ(image.bytesPerPixel, 3u);
}

TEST(HvImage, ANamedListCountOfZeroKeepsTheRecordsListsAndBlob)
{
    Bytes file = Header(8, 1, 1, 0, 0, 8, 8, 8, 0);
    file.u8(1).u8(2).u8(3);
    DefaultProperties(file);
    HvImage image;
    image.properties.blob = {1, 2};
    image.properties.namedLists.SetCapacity(1);
    image.properties.namedLists[0].name = "kept";
    auto in = file.Stream();
    ASSERT_TRUE(image.Read(in));
    EXPECT_EQ(image.properties.blob, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(image.properties.namedLists[0].name, "kept");
}

TEST(HvImage, DamagedFilesAreRefusedAndLeaveTheImageAsItWas)
{
    LogCapture log;
    auto withMips = [](Bytes b) { return DefaultProperties(b, 1, 2); };
    struct Row {
        const char* what;
        std::string bytes;
        const char* logged;
    } rows[] = {
        {"version 9", Header(9, 1, 1, 0, 0, 8, 8, 8, 0).data, "Error reading hvb header.\n"},
        {"index bits 3", Header(8, 2, 2, 1, 3, 8, 8, 8, 8).data, "Error reading hvb header.\n"},
        {"index bits 0", Header(8, 2, 2, 1, 0, 8, 8, 8, 8).data, "Error reading hvb header.\n"},
        {"index bits 16", Header(8, 2, 2, 1, 16, 8, 8, 8, 8).data, "Error reading hvb header.\n"},
        {"header cut", Header(8, 2, 2, 0, 0, 8, 8, 8, 8).data.substr(0, 20), "Error reading hvb header.\n"},
        {"pixels cut", Header(8, 2, 2, 0, 0, 8, 8, 8, 8).fill(15, 0).data, "the file is shorter than its image"},
        {"huge sides", Header(8, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 8, 8, 8, 8).fill(64, 0).data,
         "the file is shorter than its image"},
        {"blob past the end", Header(8, 1, 1, 0, 0, 8, 8, 8, 0).u8(0).u8(0).u8(0).u32(1).u32(1000).fill(10, 0).data,
         "damaged texture properties"},
        {"string count past the end",
         Header(8, 1, 1, 0, 0, 8, 8, 8, 0).u8(0).u8(0).u8(0).u32(0).fill(8, 0).u32(0).u32(2).u32(3).u32(0).u8(0)
             .u32(0).f32(0).f32(0).u32(0).u32(0).u32(0x40000000u).data,
         "damaged texture properties"},
        {"mip blocks missing", withMips(Header(8, 4, 4, 0, 0, 8, 8, 8, 0).fill(48, 0)).data,
         "the file is shorter than its mip levels"},
    };

    for (const Row& row : rows) {
        HvImage image;
        image.width = 3;
        image.pixels = {7, 7};
        LogCapture::Text().clear();
        std::istringstream in(row.bytes);
        EXPECT_FALSE(image.Read(in)) << row.what;
        EXPECT_EQ(image.width, 3u) << row.what;
        EXPECT_EQ(image.pixels, (std::vector<uint8_t>{7, 7})) << row.what;
        EXPECT_NE(LogCapture::Text().find(row.logged), std::string::npos) << row.what << ": " << LogCapture::Text();
    }
    // A refused version stays in the version field; an empty stream logs nothing.
    HvImage image;
    auto v9 = Header(9, 1, 1, 0, 0, 8, 8, 8, 0).Stream();
    image.Read(v9);
    EXPECT_EQ(image.version, 9u);
    LogCapture::Text().clear();
    std::istringstream empty;
    EXPECT_FALSE(image.Read(empty));
    EXPECT_EQ(LogCapture::Text(), "");
}

TEST(HvImage, AMipCountBeyondTheHalvingsIsCapped)
{
    Bytes file = Header(8, 4, 2, 0, 0, 8, 8, 8, 8);
    file.fill(32, 1);
    DefaultProperties(file, 1, 9);
    file.fill(8, 2); // level 1: 2 x 1; no level 2 exists for a height of 2
    HvImage image;
    auto in = file.Stream();
    ASSERT_TRUE(image.Read(in));
    EXPECT_EQ(image.properties.mipCount, 1u);
    ASSERT_EQ(image.mipLevels.size(), 1u);
    EXPECT_EQ(image.mipLevels[0], std::vector<uint8_t>(8, 2));
}

TEST(HvImage, SaveAndLoadByTheImagesName)
{
    testsupport::TempFolder folder("hvimage");
    LogCapture log;
    HvImage image;
    image.SetFormat(8, 8, 8, 0);
    image.width = 1;
    image.height = 1;
    image.AllocateBuffers();
    image.pixels = {9, 8, 7};
    image.name.SetPath((folder.path + "/one.hvb").c_str());
    ASSERT_TRUE(image.Save());
    HvImage back;
    back.name = image.name;
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.pixels, image.pixels);

    HvImage missing;
    missing.name.SetPath((folder.path + "/none.hvb").c_str());
    EXPECT_FALSE(missing.Load());
    EXPECT_EQ(LogCapture::Text(), "Cannot read " + folder.path + "/none.hvb\n");
    HvImage unwritable;
    unwritable.name.SetPath((folder.path + "/no/such/folder.hvb").c_str());
    EXPECT_FALSE(unwritable.Save());
}

} // namespace
