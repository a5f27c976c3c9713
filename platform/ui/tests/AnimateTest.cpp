/*
 * Checks AVI decoding pixel by pixel on seed files, its refusal of damaged copies of them, and the
 * animation control that plays such a clip. Damaged inputs are made in memory by finding a chunk
 * tag and overwriting bytes at a known distance from it. The control tests move time with the
 * window driver's Advance, so frame changes do not depend on real time.
 */
#include "ui/Animate.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "testsupport/WindowDriver.h"
#include "CorvaneBuildPaths.h"

namespace {

const std::string kGolden = CORVANE_UI_GOLDEN_DIR;
const std::string kSeeds = CORVANE_UI_AVI_SEEDS;

// A file that cannot be opened gives an empty vector, not an error, so the tests must notice that
// themselves.
std::vector<uint8_t> Seed(const std::string& name)
{
    std::ifstream in(kSeeds + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes go through at(): a damage planted past the end of a seed fails the
// test instead of writing past the buffer.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    // Little-endian, as RIFF stores numbers: 5000 (0x1388) is written as 88 13 00 00.
    for (int i = 0; i < 4; ++i) v.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(x >> (8 * i));
}

// The offset of a chunk tag in a seed; a seed without it (missing, cut, or
// rebuilt differently) fails the test rather than yielding an offset to wrap.
size_t Find(const std::vector<uint8_t>& v, const char* four)
{
    // Written as i + 4 <= size because size - 4 would wrap for a seed shorter than a tag.
    for (size_t i = 0; i + 4 <= v.size(); ++i)
        if (std::equal(four, four + 4, v.begin() + static_cast<std::ptrdiff_t>(i))) return i;
    throw std::runtime_error(std::string("no tag ").append(four, 4).append(" in the seed"));
}

// Pixels are 0xAARRGGBB in rows from the top, so in a clip 4 wide, index 4 is the first pixel of
// the second row. Reads are asserted, since the lines after them index into the frames.
TEST(AviTest, ClipsDecodeThePixelsOfEachKind)
{
    ui::AviClip clip;
    std::string error;
    const std::vector<uint8_t> u8 = Seed("uncompressed8");
    ASSERT_TRUE(ui::ReadAvi(u8.data(), u8.size(), &clip, &error)) << error;
    EXPECT_EQ(clip.width, 4);
    EXPECT_EQ(clip.height, 2);
    EXPECT_EQ(clip.microsecondsPerFrame, 100000u);
    ASSERT_EQ(clip.frames.size(), 2u);
    EXPECT_EQ(clip.frames[0][0], 0xFFFF0000u);
    EXPECT_EQ(clip.frames[0][3], 0xFF00FF00u);
    EXPECT_EQ(clip.frames[1][0], 0xFF000000u);

    const std::vector<uint8_t> t24 = Seed("truecolour24");
    ASSERT_TRUE(ui::ReadAvi(t24.data(), t24.size(), &clip, &error)) << error;
    // The file's rows are bottom-up: the top row is the one with green 100.
    EXPECT_EQ(clip.frames[0][0], 0xFFC86400u);
    // Red 200, green 0, blue 120.
    EXPECT_EQ(clip.frames[0][3 + 2], 0xFFC80078u);

    const std::vector<uint8_t> rle = Seed("rle8");
    ASSERT_TRUE(ui::ReadAvi(rle.data(), rle.size(), &clip, &error)) << error;
    ASSERT_EQ(clip.frames.size(), 2u);
    // Frame 0: bottom row all red; top row green, red, green, black.
    EXPECT_EQ(clip.frames[0][4], 0xFFFF0000u);
    EXPECT_EQ(clip.frames[0][0], 0xFF00FF00u);
    EXPECT_EQ(clip.frames[0][1], 0xFFFF0000u);
    EXPECT_EQ(clip.frames[0][3], 0xFF000000u);
    // Frame 1 moves one pixel right and paints green over frame 0's bottom row.
    EXPECT_EQ(clip.frames[1][4], 0xFFFF0000u) << "skipped pixels keep the frame before";
    EXPECT_EQ(clip.frames[1][5], 0xFF00FF00u);
}

TEST(AviTest, DamageIsRefusedWithAReason)
{
    const std::vector<uint8_t> good = Seed("uncompressed8");
    const std::vector<uint8_t> rle = Seed("rle8");
    // Also keeps begin() + cut within the seed for the longest cut.
    ASSERT_GT(good.size(), 1200u) << "the seed is missing or shorter than the cuts below";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"not RIFF", std::vector<uint8_t>(good.begin() + 4, good.end())});
    for (size_t cut : {20u, 100u, 1200u}) cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + cut)});
    {
        auto b = good;
        // Skips the tag and size (8 bytes), then the header's own size field (4), to reach
        // biWidth; biCompression is at 16 in the same header.
        Put32(b, Find(b, "strf") + 8 + 4, 5000); // width
        cases.push_back({"too wide", b});
    }
    {
        auto b = good;
        Put32(b, Find(b, "strf") + 8 + 16, 2); // RLE4
        cases.push_back({"unplayable compression", b});
    }
    {
        auto b = good;
        // The size field directly follows the tag, so the chunk now claims far more bytes than the
        // file holds.
        Put32(b, Find(b, "00db") + 4, 0x7FFFFFF0u);
        cases.push_back({"chunk past its list", b});
    }
    {
        auto b = good;
        // The stream type is the first field of strh; changing its first letter is enough to stop
        // it reading as vids.
        b.at(Find(b, "strh") + 8) = 'a'; // an audio stream only
        cases.push_back({"no video", b});
    }
    {
        auto b = rle;
        const size_t frame = Find(b, "00dc") + 8;
        b.at(frame + 4) = 0;
        // In RLE8 a zero byte followed by a count of 3 or more announces that many literal pixels.
        b.at(frame + 5) = 200; // a literal run of 200 past the chunk
        cases.push_back({"RLE literal past the end", b});
    }
    for (const Case& c : cases) {
        // A fresh clip and error for each case, so a leftover from the case before cannot satisfy
        // or break the checks.
        ui::AviClip clip;
        std::string error;
        EXPECT_FALSE(ui::ReadAvi(c.bytes.data(), c.bytes.size(), &clip, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(clip.frames.empty()) << c.what;
    }
}

class AnimateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::RegisterControlClasses();
        // SetUp runs before each test, so the classes and the clip are registered repeatedly in
        // one process. 367 is the only clip number registered here.
        ui::RegisterAviResource(nullptr, 367, Seed("uncompressed8"));
        parent = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr, nullptr,
                                 nullptr);
    }
    void TearDown() override
    {
        // Destroys the child controls along with the parent; the pump then runs whatever that left
        // queued.
        DestroyWindow(parent);
        driver.Pump();
    }
    // The control is 20 by 10, larger than the 4 by 2 clip, so centring has a visible effect.
    HWND Make(DWORD style, const char* text = "")
    {
        return CreateWindowExA(0, "SysAnimate32", text, WS_CHILD | WS_VISIBLE | style, 10, 10, 20, 10, parent,
                               reinterpret_cast<void*>(static_cast<uintptr_t>(2004)), nullptr, nullptr);
    }
    testsupport::WindowDriver driver;
    HWND parent = nullptr;
};

TEST_F(AnimateTest, PlaysOnTheClockLoopsAndStops)
{
    HWND a = Make(0);
    // -1 means that no clip is open.
    EXPECT_EQ(ui::AnimateFrame(a), -1);
    EXPECT_FALSE(SendMessageA(a, ACM_OPENA, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(368))));
    ASSERT_TRUE(SendMessageA(a, ACM_OPENA, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(367))));
    EXPECT_EQ(ui::AnimateFrame(a), 0);
    EXPECT_FALSE(SendMessageA(a, ACM_ISPLAYING, 0, 0));
    // A count of -1 repeats endlessly, and 0xFFFF as the end stands for the last frame.
    ASSERT_TRUE(SendMessageA(a, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF)));
    EXPECT_TRUE(SendMessageA(a, ACM_ISPLAYING, 0, 0));
    std::vector<int> frames;
    for (int i = 0; i < 4; ++i) {
        // The clip has 100000 microseconds per frame, so each 100 ms step advances exactly one
        // frame.
        driver.Advance(100);
        frames.push_back(ui::AnimateFrame(a));
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 0, 1, 0})) << "endless, from the first to the last frame";
    SendMessageA(a, ACM_STOP, 0, 0);
    // Three periods are an odd number: a two-frame clip still running would show frame 1 here.
    driver.Advance(300);
    EXPECT_EQ(ui::AnimateFrame(a), 0) << "stopped where it was";
    // Twice through, then it stops by itself.
    ASSERT_TRUE(SendMessageA(a, ACM_PLAY, 2, MAKELPARAM(0, 0xFFFF)));
    // Two passes over two frames take four periods of 100 ms.
    driver.Advance(100);
    driver.Advance(100);
    driver.Advance(100);
    driver.Advance(100);
    EXPECT_FALSE(SendMessageA(a, ACM_ISPLAYING, 0, 0));
    EXPECT_FALSE(SendMessageA(a, ACM_PLAY, 1, MAKELPARAM(5, 1))) << "from after to";
    const auto codes = driver.MessagesTo(parent);
    EXPECT_NE(std::count(codes.begin(), codes.end(), WM_COMMAND), 0);
    // Opening a null name closes the clip.
    SendMessageA(a, ACM_OPENA, 0, 0);
    EXPECT_EQ(ui::AnimateFrame(a), -1) << "closed";
}

TEST_F(AnimateTest, TemplateTextNamesTheClipAndAutoPlayStartsIt)
{
    HWND a = Make(ACS_AUTOPLAY | ACS_CENTER, "#367");
    EXPECT_TRUE(SendMessageA(a, ACM_ISPLAYING, 0, 0));
    // Taken before the clock moves, so the picture holds the first frame.
    EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(parent), kGolden + "/animate_centre.png", 0));
    driver.Advance(100);
    EXPECT_EQ(ui::AnimateFrame(a), 1);
    HWND missing = Make(0, "Images\\none.avi");
    // A clip that cannot be found leaves the control without one, just as if no text had been
    // given.
    EXPECT_EQ(ui::AnimateFrame(missing), -1);
}

} // namespace
