/*
 * Tests reading, writing and comparing PNG images, and the check of an image against a stored
 * golden file. The reader is tried on a PNG put together here byte by byte, so that it is not
 * tested only against the project's own writer. Damaged versions of the same bytes must be refused
 * with a reason. The last test runs the golden check through a match, a mismatch, an absent file
 * and an update, steps that build on each other's files.
 */
#include "GoldenImage.h"

#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>

namespace {

using testsupport::Image;

// Highest byte first, as PNG stores its numbers: 7 becomes 00 00 00 07.
void Put32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xFF));
}

// One PNG chunk: length, type, data, CRC over type and data.
void Chunk(std::string& out, const char* type, const std::string& data)
{
    Put32(out, uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    Put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// A 2x1 8-bit RGB picture (no alpha) built byte by byte, its pixel data in one
// stored (uncompressed) deflate block.
std::string HandBuiltRgbPng()
{
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    Put32(header, 2);
    Put32(header, 1);
    // The length is given because the literal holds zero bytes, and the string would otherwise end
    // at the first.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // depth 8, colour type RGB
    Chunk(png, "IHDR", header);
    const std::string pixels("\x00\xFF\x00\x00\x10\x20\x30", 7);  // filter 0, red, then 10 20 30
    std::string zlib("\x78\x01", 2);
    zlib += std::string("\x01", 1);  // final stored block
    // A stored block gives its length low byte first, then the same bits inverted: 07 00 F8 FF for
    // the 7 pixel bytes.
    zlib.push_back(char(pixels.size() & 0xFF));
    zlib.push_back(char(pixels.size() >> 8));
    zlib.push_back(char(~pixels.size() & 0xFF));
    zlib.push_back(char((~pixels.size() >> 8) & 0xFF));
    zlib += pixels;
    // The checksum covers the uncompressed bytes and, unlike the block length, is stored highest
    // byte first.
    Put32(zlib, uint32_t(adler32(1, reinterpret_cast<const Bytef*>(pixels.data()), uInt(pixels.size()))));
    Chunk(png, "IDAT", zlib);
    Chunk(png, "IEND", "");
    return png;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // a test reads the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

class GoldenImageTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder_.path + "/" + name; }
    testsupport::TempFolder folder_;
};

TEST_F(GoldenImageTest, ReadsAHandBuiltRgbFileAsOpaqueRgba)
{
    WriteFile(Path("rgb.png"), HandBuiltRgbPng());
    Image image;
    std::string error;
    ASSERT_TRUE(testsupport::ReadPng(Path("rgb.png"), &image, &error)) << error;
    ASSERT_EQ(image.width, 2u);
    ASSERT_EQ(image.height, 1u);
    EXPECT_EQ(image.Rgba(0, 0), 0xFF0000FFu);
    EXPECT_EQ(image.Rgba(1, 0), 0x102030FFu);
}

TEST_F(GoldenImageTest, WritesWhatItReadsBack)
{
    // The last pixel has alpha 0 but still a colour, so losing the colour of transparent pixels
    // would fail the test too.
    const Image image(3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 0});
    ASSERT_TRUE(testsupport::WritePng(Path("out.png"), image));
    Image back;
    ASSERT_TRUE(testsupport::ReadPng(Path("out.png"), &back));
    EXPECT_EQ(back.width, 3u);
    EXPECT_EQ(back.height, 2u);
    EXPECT_EQ(back.rgba, image.rgba);
}

TEST_F(GoldenImageTest, DamagedFilesAreRefusedWithAReason)
{
    const std::string good = HandBuiltRgbPng();
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string badCrc = good;
    // Signature 8, length 4, type 4 and header data 13 bytes put the first CRC byte at offset 29.
    badCrc[29] ^= 0x01;  // inside the IHDR CRC
    // The good file has 75 bytes. Its first 20 end inside the header data; dropping the last 20
    // removes the 12 of IEND and the final 8 of IDAT, its two checksums.
    const Case cases[] = {
        {"empty", ""},
        {"not a PNG", "GIF89a and then some"},
        {"cut in the header", good.substr(0, 20)},
        {"cut in the pixels", good.substr(0, good.size() - 20)},
        {"header CRC wrong", badCrc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Path("bad.png"), c.bytes);
        Image image;
        std::string error;
        EXPECT_FALSE(testsupport::ReadPng(Path("bad.png"), &image, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(image.width, 0u);
    }
    std::string error;
    Image image;
    EXPECT_FALSE(testsupport::ReadPng(Path("missing.png"), &image, &error));
    EXPECT_FALSE(testsupport::WritePng(Path("empty.png"), Image(), &error));
}

TEST(GoldenImageCompare, ToleranceIsPerChannelAndInclusive)
{
    const Image a(2, 1, {10, 20, 30, 255, 0, 0, 0, 255});
    struct Case {
        std::vector<uint8_t> pixels;
        int tolerance;
        size_t differing;
    };
    // A difference equal to the tolerance passes: alpha 253 against 255 at tolerance 2 counts
    // nothing, red 13 against 10 counts one pixel. A pixel counts once, however many of its
    // channels differ.
    const Case cases[] = {
        {{10, 20, 30, 255, 0, 0, 0, 255}, 0, 0},
        {{12, 20, 30, 255, 0, 0, 0, 253}, 2, 0},
        {{13, 20, 30, 255, 0, 0, 0, 255}, 2, 1},
        {{10, 20, 30, 255, 0, 0, 3, 255}, 2, 1},
        {{0, 0, 0, 0, 9, 9, 9, 9}, 2, 2},
    };
    for (const Case& c : cases) {
        const auto d = testsupport::CompareImages(a, Image(2, 1, c.pixels), c.tolerance);
        EXPECT_TRUE(d.sameSize);
        EXPECT_EQ(d.pixels, c.differing);
    }
    const auto d = testsupport::CompareImages(a, Image(2, 1, {10, 20, 30, 255, 0, 0, 7, 255}), 2);
    EXPECT_EQ(d.firstX, 1u);
    EXPECT_EQ(d.largest, 7);
    // Both images have two pixels and tolerance 255 admits any value, so only the shape differs.
    EXPECT_FALSE(testsupport::CompareImages(a, Image(1, 2, {10, 20, 30, 255, 0, 0, 0, 255}), 255).sameSize);
}

TEST_F(GoldenImageTest, FailureWritesTheActualImageAndUpdateIsOptIn)
{
    const Image golden(1, 1, {0, 0, 0, 255});
    const Image actual(1, 1, {50, 0, 0, 255});
    const std::string goldenPath = Path("sample.png");
    ASSERT_TRUE(testsupport::WritePng(goldenPath, golden));
    const std::filesystem::path actualPath = std::filesystem::absolute("sample.actual.png");
    // A file left by an earlier run would upset the check below that a match writes none.
    std::filesystem::remove(actualPath);
    ::unsetenv("CORVANE_UPDATE_GOLDEN");
    EXPECT_TRUE(testsupport::MatchesGolden(golden, goldenPath, 0));
    EXPECT_FALSE(std::filesystem::exists(actualPath));
    const auto result = testsupport::MatchesGolden(actual, goldenPath, 10);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("sample.actual.png"), std::string::npos) << result.message();
    Image written;
    ASSERT_TRUE(testsupport::ReadPng(actualPath.string(), &written));
    EXPECT_EQ(written.rgba, actual.rgba);
    // A missing golden fails too, and is not made.
    EXPECT_FALSE(testsupport::MatchesGolden(actual, Path("none.png"), 10));
    EXPECT_FALSE(std::filesystem::exists(Path("none.png")));
    // With the opt-in the actual image becomes the golden.
    ::setenv("CORVANE_UPDATE_GOLDEN", "1", 1);
    // At tolerance 0 this image would not match the old golden, so the pass comes from the update;
    // the next call, with the variable cleared, shows that the golden has changed.
    EXPECT_TRUE(testsupport::MatchesGolden(actual, goldenPath, 0));
    ::unsetenv("CORVANE_UPDATE_GOLDEN");
    EXPECT_TRUE(testsupport::MatchesGolden(actual, goldenPath, 0));
    // These files lie in the working directory, not in the test's own folder.
    std::filesystem::remove(actualPath);
    std::filesystem::remove(std::filesystem::absolute("none.actual.png"));
}

} // namespace
