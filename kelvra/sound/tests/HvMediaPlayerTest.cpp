/*
 * Checks the video player and its texture renderer against a recording Direct3D 8 device, small
 * video files and a loopback sound output. The player tests open a file into a Surface, drive it
 * with Update and the transport calls, and compare results, state numbers, log text, elapsed time,
 * texture bytes or the sound that was mixed. The renderer tests leave the graph out and hand
 * HvTextureRenderer media types and samples made on the stack. A Device has to be declared before
 * its Surface, and the Surface before the player, so that they are destroyed in the reverse order.
 * The sound output's name is set by a free function and outlives a test, so the tests that choose
 * the loopback set it again at their end.
 */
#include "sound/video/HvMediaPlayerPC.h"
#include "sound/video/HvTextureRenderer.h"

#include "render/surfaces/HvSurface.h"

#include "d3d8/RecordingDevice.h"
#include "video/DShow.h"

#include "CorvaneBuildPaths.h"
#include "LogCapture.h"
#include "SoundDeviceFixture.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kVideos = CORVANE_VIDEO_TEST_DATA;

struct Device {
    Device()
    {
        D3D8RecordingConfig config = D3D8RecordingConfig::Default();
        // Adds 24-bit textures to the default set, which the 24-bit rows of the copy and loan
        // tables need.
        config.formats.push_back({D3DRTYPE_TEXTURE, D3DFMT_R8G8B8, 0});
        d3d = CreateRecordingDirect3D8(config);
        D3DPRESENT_PARAMETERS params;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &device);
        device->GetDeviceCaps(&caps);
        // A static call, so what it finds is not tied to one surface. It has to run before a
        // Surface is built, whose constructor asks HvSurface for the Direct3D format.
        HvSurface::ProbeFormats(d3d, device, &caps);
    }
    ~Device()
    {
        // Probes again with nulls while the device still exists, so that the static side of
        // HvSurface is told before both pointers go stale.
        HvSurface::ProbeFormats(nullptr, nullptr, nullptr);
        device->Release();
        d3d->Release();
    }
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    D3DCAPS8 caps;
};

// A surface with a lockable texture of its own.
struct Surface {
    // The defaults give a 32-bit texture in system memory, which can be locked. CreateTexture
    // hands over one reference, and both surface.stagingTexture and texture point at it.
    Surface(Device& d, uint32_t width, uint32_t height, uint32_t format = 1, D3DPOOL pool = D3DPOOL_SYSTEMMEM)
    {
        surface.width = width;
        surface.height = height;
        surface.format = format;
        IDirect3DTexture8* t = nullptr;
        d.device->CreateTexture(width, height, 1, 0, HvSurface::ToD3DFormat(format), pool, &t);
        surface.stagingTexture = t;
        texture = t;
    }
    ~Surface()
    {
        if (texture) texture->Release();
        // The only reference was released just above, so the pointer is cleared before the
        // HvSurface member is destroyed with it.
        surface.stagingTexture = nullptr;
    }
    // Reads one texture row as bytes. Rows lie Pitch bytes apart, which may be more than the width
    // needs, and the bytes are copied out because the pointer ends with the unlock. The lock also
    // fails the test if the texture was left locked.
    std::vector<uint8_t> Row(uint32_t y, uint32_t bytes)
    {
        D3DLOCKED_RECT r;
        EXPECT_EQ(texture->LockRect(0, &r, nullptr, 0), D3D_OK);
        auto* p = static_cast<uint8_t*>(r.pBits) + size_t(y) * size_t(r.Pitch);
        std::vector<uint8_t> row(p, p + bytes);
        texture->UnlockRect(0);
        return row;
    }
    void Fill(uint8_t value)
    {
        D3DLOCKED_RECT r;
        texture->LockRect(0, &r, nullptr, 0);
        // Pitch times height covers the padding at the end of each row as well as the pixels.
        std::memset(r.pBits, value, size_t(r.Pitch) * surface.height);
        texture->UnlockRect(0);
    }
    HvSurface surface;
    IDirect3DTexture8* texture = nullptr;
};

// Gives a test file another name, so that a case can set its extension against its content. The
// copy throws if the source is missing or the target already exists.
std::string Copy(const testsupport::TempFolder& tmp, const std::string& from, const std::string& name)
{
    std::string to = tmp.path + "/" + name;
    std::filesystem::copy_file(kVideos + "/" + from, to);
    return to;
}

// 254 characters: short enough for a file name on the usual file systems, while the folder and the
// slash in front take the whole path past 259.
const std::string kLongNameText = std::string(250, 'a') + ".mpg";
// Points into the string above, so it has to be defined after it.
const char* const kLongName = kLongNameText.c_str();

// One file, the name it is opened under, and what Open must return and log. The width is the
// surface's: the same tone.mpg opens at 1024 and is refused at 512.
struct OpenCase {
    const char* label;
    const char* file;  // copied under name into a temporary folder ("" none)
    const char* name;
    uint32_t width;
    bool result;
    const char* log;  // the whole log
};

class OpenTable : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenTable, ResultAndLog)
{
    const OpenCase& c = GetParam();
    Device d;
    Surface s(d, c.width, 256);
    testsupport::TempFolder tmp("player");
    // Without a source file only the path is made, and Open meets a name that does not exist.
    std::string path = *c.file ? Copy(tmp, c.file, c.name) : tmp.path + "/" + c.name;
    SetVideoSoundDevice("loopback");
    // Capturing starts after the device, the surface and the file are ready, since the whole text
    // is compared.
    LogCapture log;
    HvMediaPlayerPC player;
    EXPECT_EQ(player.Open(path.c_str(), &s.surface), c.result);
    // A successful Open leaves the player already playing (3); a failed one leaves it at 0, and
    // Close still returns true then.
    EXPECT_EQ(player.State(), c.result ? 3u : 0u);
    EXPECT_TRUE(player.Close());
    EXPECT_EQ(player.State(), 0u);
    EXPECT_EQ(LogCapture::Text(), c.log);
    SetVideoSoundDevice("");
}

// The label becomes part of the test's name, so it must be unique and made of letters and digits.
// "Silent" shows that a missing sound track is logged but does not fail Open, whereas a missing
// picture pin does.
INSTANTIATE_TEST_SUITE_P(
    Files, OpenTable,
    ::testing::Values(
        OpenCase{"Mpeg", "tone.mpg", "tone.mpg", 1024, true, ""},
        OpenCase{"Avi", "tone.avi", "tone.avi", 1024, true, ""},
        OpenCase{"NarrowSurface", "tone.mpg", "tone.mpg", 512, false, ""},
        OpenCase{"MissingFile", "", "none.mpg", 1024, false, ""},
        // The graph gets the first 259 characters: past them the file is not found.
        OpenCase{"NameCutAt259", "tone.mpg", kLongName, 1024, false, ""},
        // The extension is matched as written.
        OpenCase{"Capitals", "tone.mpg", "TONE.MPG", 1024, false, "Media Player: Unknown Media TypeS_OK\n"},
        OpenCase{"OtherExtension", "tone.mpg", "tone.wav", 1024, false, "Media Player: Unknown Media TypeS_OK\n"},
        // ".mpg" wins: an AVI named so goes to the MPEG-1 splitter, which refuses it.
        OpenCase{"BothMpegFile", "tone.mpg", "tone.avi.mpg", 1024, true, ""},
        OpenCase{"BothAviFile", "tone.avi", "tone.mpg.avi", 1024, false,
                 "Media Player: Unable to Connect Splitter Pin Unknown\n"},
        OpenCase{"Silent", "silent.avi", "silent.avi", 1024, true,
                 "Media Player: Unable to Find Splitter Audio out PinE_FAIL\n"},
        OpenCase{"DecoderNotTaken", "msmpeg4.avi", "msmpeg4.avi", 1024, false,
                 "Media Player: Unable to Find Splitter Vid out PinE_FAIL\n"},
        OpenCase{"NotAvi", "matroska.avi", "matroska.avi", 1024, false,
                 "Media Player: Unable to Connect Splitter Pin Unknown\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// The second Open is refused and the running video keeps playing. The log is captured only after
// the first Open, because silent.avi logs its missing audio pin there.
TEST(HvMediaPlayer, OpenWhileOpenChangesNothing)
{
    Device d;
    Surface s(d, 1024, 256);
    HvMediaPlayerPC player;
    ASSERT_TRUE(player.Open((kVideos + "/silent.avi").c_str(), &s.surface));
    LogCapture log;
    EXPECT_FALSE(player.Open((kVideos + "/silent.avi").c_str(), &s.surface));
    EXPECT_EQ(player.State(), 3u);
    EXPECT_EQ(LogCapture::Text(), "");
}

// Width 1024 gets past the check that stops the 512 case, so Open goes on until the renderer finds
// no texture. The order of the three lines shows the sound side being tried before the video
// filter.
TEST(HvMediaPlayer, SurfaceWithoutTextureFailsWithItsLine)
{
    HvSurface surface;
    surface.width = 1024;
    LogCapture log;
    HvMediaPlayerPC player;
    EXPECT_FALSE(player.Open((kVideos + "/silent.avi").c_str(), &surface));
    EXPECT_EQ(LogCapture::Text(), "Media Player: Unable to Find Splitter Audio out PinE_FAIL\n"
                                  "Media Player:  Unable to Load Texture: \n"
                                  "Media Player: Unable to create Video FilterE_FAIL\n");
    EXPECT_TRUE(player.Close());
}

// Each state is reached from an opened (playing) player: 0 a fresh one.
struct StateCase {
    // 0 nothing open, 1 stopped, 2 paused, 3 playing.
    uint32_t from;
    char op;  // P play, A pause, S stop, R rewind
    bool result;
    uint32_t to;
};

class StateTable : public ::testing::TestWithParam<StateCase> {};

// The starting state is reached with the player's own Stop or Pause and then asserted, so a
// failure there is not mistaken for a wrong result of the operation under test.
TEST_P(StateTable, Operation)
{
    const StateCase& c = GetParam();
    Device d;
    Surface s(d, 1024, 256);
    HvMediaPlayerPC player;
    if (c.from != 0) {
        ASSERT_TRUE(player.Open((kVideos + "/silent.avi").c_str(), &s.surface));
    }
    if (c.from == 1) player.Stop();
    if (c.from == 2) player.Pause();
    ASSERT_EQ(player.State(), c.from);
    // Any letter other than P, A and S rewinds.
    bool r = c.op == 'P' ? player.Play() : c.op == 'A' ? player.Pause() : c.op == 'S' ? player.Stop() : player.Rewind();
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(player.State(), c.to);
}

// Two rows are easy to get wrong. Pause returns true even with nothing open or when stopped, and
// changes nothing there. Rewind stops a playing video (3 to 1) but leaves a paused one paused (2
// to 2).
INSTANTIATE_TEST_SUITE_P(States, StateTable,
                         ::testing::Values(StateCase{0, 'P', false, 0}, StateCase{0, 'A', true, 0},
                                           StateCase{0, 'S', false, 0}, StateCase{0, 'R', false, 0},
                                           StateCase{1, 'P', true, 3}, StateCase{1, 'A', true, 1},
                                           StateCase{1, 'S', true, 1}, StateCase{1, 'R', true, 1},
                                           StateCase{2, 'P', true, 3}, StateCase{2, 'A', true, 2},
                                           StateCase{2, 'S', true, 1}, StateCase{2, 'R', true, 2},
                                           StateCase{3, 'P', true, 3}, StateCase{3, 'A', true, 2},
                                           StateCase{3, 'S', true, 1}, StateCase{3, 'R', true, 1}));

// Updates until the player reports the end; the number of calls.
int PlayToEnd(HvMediaPlayerPC& player, int maxCalls = 400)
{
    // The Update that returns false is not counted. A result equal to maxCalls means that the end
    // was not seen, so callers can test for less than that.
    int calls = 0;
    while (player.Update() && ++calls < maxCalls) {
    }
    return calls;
}

TEST(HvMediaPlayer, CompleteAfterTheLastFrameStopsThePlayer)
{
    Device d;
    Surface s(d, 1024, 256);
    // Zero is the background that the check below the picture relies on.
    s.Fill(0);
    HvMediaPlayerPC player;
    ASSERT_TRUE(player.Open((kVideos + "/silent.avi").c_str(), &s.surface));
    auto start = std::chrono::steady_clock::now();
    int calls = PlayToEnd(player);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(calls, 400);
    EXPECT_EQ(player.State(), 1u);
    EXPECT_NEAR(seconds, 1.0, 0.3);  // a one-second file, played at its pace
    // At the end the player stops by itself: Update then returns false, while Stop on the stopped
    // player still succeeds.
    EXPECT_FALSE(player.Update());
    EXPECT_TRUE(player.Stop());
    // The flat colour 0x204080 arrived at the texture's top-left (ARGB bytes B, G, R).
    std::vector<uint8_t> row = s.Row(10, 64 * 4);
    // Pixel 30 of row 10 starts at byte 4 * 30 = 120: blue, then green, then red. The margin of 10
    // leaves room for what coding and colour conversion do to the values.
    EXPECT_NEAR(row[4 * 30 + 0], 0x80, 10);
    EXPECT_NEAR(row[4 * 30 + 1], 0x40, 10);
    EXPECT_NEAR(row[4 * 30 + 2], 0x20, 10);
    EXPECT_EQ(s.Row(48, 4)[0], 0);  // below the 48-row picture: untouched
    // A delivered frame marks the surface for upload; FailedLockDropsTheFrameAndUpdateWaits checks
    // the opposite case.
    EXPECT_TRUE(s.surface.needsUpload);
}

TEST(HvMediaPlayer, RewindOfAPlayingVideoStopsAtItsStart)
{
    Device d;
    Surface s(d, 1024, 256);
    HvMediaPlayerPC player;
    ASSERT_TRUE(player.Open((kVideos + "/silent.avi").c_str(), &s.surface));
    // Moves the video away from its start first, as a rewind at the start would prove nothing.
    for (int i = 0; i < 10; ++i) player.Update();
    EXPECT_TRUE(player.Rewind());
    EXPECT_EQ(player.State(), 1u);
    EXPECT_FALSE(player.Update());
    ASSERT_TRUE(player.Play());
    // Played again from its start: a whole second to the end.
    auto start = std::chrono::steady_clock::now();
    // Had Rewind only stopped the video, the time to the end would be shorter by the part already
    // played.
    PlayToEnd(player);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NEAR(seconds, 1.0, 0.3);
}

// Stopped and played again, a video goes on from where it stopped: the
// one-second file takes its second in all, less the time it was stopped.
TEST(HvMediaPlayer, StopThenPlayGoesOnFromWhereItStopped)
{
    Device d;
    Surface s(d, 1024, 256);
    HvMediaPlayerPC player;
    ASSERT_TRUE(player.Open((kVideos + "/silent.avi").c_str(), &s.surface));
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(450)) player.Update();
    ASSERT_TRUE(player.Stop());
    auto stopped = std::chrono::steady_clock::now();
    // This pause is longer than the tolerance at the end, so that a clock running on while stopped
    // would show. Going on correctly gives about 0.45 + 0.55 = 1.0 s; a clock that ran on would
    // give about 0.7, and a restart from the beginning about 1.45.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(player.Update());
    ASSERT_TRUE(player.Play());
    auto resumed = std::chrono::steady_clock::now();
    PlayToEnd(player);
    // Adds the stretch before Stop and the one after Play, leaving out the pause between them.
    double played = std::chrono::duration<double>(stopped - start).count() +
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - resumed).count();
    EXPECT_EQ(player.State(), 1u);
    EXPECT_NEAR(played, 1.0, 0.25);
}

// A failed Open must leave nothing behind that blocks the next one, and Close may be called again
// on a closed player.
TEST(HvMediaPlayer, CloseAfterAFailedOpenAndOpenAgain)
{
    Device d;
    Surface s(d, 1024, 256);
    HvMediaPlayerPC player;
    LogCapture log;
    EXPECT_FALSE(player.Open((kVideos + "/msmpeg4.avi").c_str(), &s.surface));
    EXPECT_TRUE(player.Close());
    EXPECT_TRUE(player.Open((kVideos + "/silent.avi").c_str(), &s.surface));
    EXPECT_TRUE(player.Close());
    EXPECT_TRUE(player.Close());
}

TEST(HvMediaPlayer, FailedLockDropsTheFrameAndUpdateWaits)
{
    Device d;
    // A default-pool texture that is not dynamic cannot be locked.
    Surface s(d, 1024, 256, 1, D3DPOOL_DEFAULT);
    // Cleared here so that the check after Close shows that no dropped frame set it.
    s.surface.needsUpload = false;
    HvMediaPlayerPC player;
    LogCapture log;
    ASSERT_TRUE(player.Open((kVideos + "/silent.avi").c_str(), &s.surface));
    auto start = std::chrono::steady_clock::now();
    // No picture arrives, yet the video is still running, so Update returns true. The time below
    // shows that it waited for a frame instead of returning at once, which would make the caller's
    // loop spin.
    EXPECT_TRUE(player.Update());
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ms, 27.0);
    // Closed before the flag and the log are read, so that playback is over by then.
    player.Close();
    EXPECT_FALSE(s.surface.needsUpload);
    // Searched for rather than compared whole, because Open has already logged the missing audio
    // pin and the lock may fail for more than one frame.
    EXPECT_NE(LogCapture::Text().find("Unable To Lock Video Texture:   D3DERR_INVALIDCALL\n"), std::string::npos);
}

// The renderer's copy, fed by hand: a frame-counter pattern (byte = frame *
// 16 + picture row) in every layout, both row orders, clipped to the texture.
struct CopyCase {
    const char* label;
    // In the table, 0 goes with 24 bits, 1 with 32 and 2 with 16; the renderer must ask for the
    // subtype that fits.
    uint32_t format;  // the surface's format index
    int bits;
    int32_t width, height;  // the frame's; height < 0 top-down
    uint32_t sizeImage;     // 0: rows padded to 4
    uint32_t texWidth, texHeight;
};

class CopyTable : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyTable, RowsLandUprightAndClipped)
{
    const CopyCase& c = GetParam();
    Device d;
    Surface s(d, c.texWidth, c.texHeight, c.format);
    // A marker that the pattern cannot produce: its largest byte is 2 * 16 + 9 = 41. A 0xEE after
    // the copy was therefore not written.
    s.Fill(0xEE);
    // Starts as a failure, so that S_OK can only come from the constructor.
    HRESULT hr = E_FAIL;
    // Counted by reference: the test ends it with Release, not with delete.
    auto* r = new HvTextureRenderer(&s.surface, &hr);
    ASSERT_EQ(hr, S_OK);
    const GUID expected = c.bits == 24 ? MEDIASUBTYPE_RGB24 : c.bits == 32 ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_RGB565;
    EXPECT_EQ(r->AcceptedSubtype(), expected);
    VIDEOINFOHEADER vih;
    vih.bmiHeader.biWidth = c.width;
    vih.bmiHeader.biHeight = c.height;
    vih.bmiHeader.biBitCount = WORD(c.bits);
    vih.bmiHeader.biSizeImage = c.sizeImage;
    AM_MEDIA_TYPE mt;
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = expected;
    mt.formattype = FORMAT_VideoInfo;
    mt.cbFormat = sizeof vih;
    // The format block stays on the stack, so vih has to live as long as mt is used.
    mt.pbFormat = reinterpret_cast<BYTE*>(&vih);
    EXPECT_EQ(r->CheckMediaType(&mt), S_OK);
    ASSERT_EQ(r->SetMediaType(&mt), S_OK);
    uint32_t rows = uint32_t(std::abs(c.height));
    uint32_t rowBytes = uint32_t(c.bits / 8 * c.width);
    // The distance between rows in the sample. Five 24-bit pixels take 15 bytes and are padded to
    // 16; with a given image size it is size over rows, as in 48 / 3 = 16 for the 14-byte rows of
    // Rgb565TopDown.
    uint32_t stride = c.sizeImage ? c.sizeImage / rows : (rowBytes + 3) & ~3u;
    EXPECT_EQ(r->SourceStride(), stride);

    // A sample on the stack around a borrowed vector. AddRef and Release count nothing, so a
    // Release by the renderer cannot free it.
    class Sample : public IMediaSample {
    public:
        explicit Sample(std::vector<BYTE>& b) : b_(b) {}
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        HRESULT GetPointer(BYTE** p) override { return *p = b_.data(), S_OK; }
        long GetSize() override { return long(b_.size()); }
        long GetActualDataLength() override { return long(b_.size()); }
        std::vector<BYTE>& b_;
    };
    uint32_t texel = c.bits / 8;
    // The second frame has other bytes, so it must replace the first completely and signal the
    // event again.
    for (int frame = 1; frame <= 2; ++frame) {
        // The padding holds 0x55, which would turn up in the texture if the copy took a wrong
        // stride or too many bytes.
        std::vector<BYTE> data(size_t(stride) * rows, 0x55);
        for (uint32_t i = 0; i < rows; ++i) {
            // A positive height means that the buffer starts with the picture's bottom row: with 6
            // rows, buffer row 0 holds picture row 5, and its bytes are 16 + 5 = 21 in frame 1.
            uint32_t pictureRow = c.height > 0 ? rows - 1 - i : i;
            std::memset(&data[size_t(i) * stride], frame * 16 + int(pictureRow), rowBytes);
        }
        Sample sample(data);
        ASSERT_EQ(r->DoRenderSample(&sample), S_OK);
        // A timeout of 0 asks whether the event is already set when DoRenderSample returns.
        EXPECT_EQ(WaitForSingleObject(r->FrameEvent(), 0), WAIT_OBJECT_0);
        // A 12x10 frame of 32 bits in an 8x4 texture shows min(10, 4) = 4 rows of min(48, 32) = 32
        // bytes, counted from the picture's top in both row orders.
        uint32_t shownRows = std::min(rows, c.texHeight);
        uint32_t shownBytes = std::min(rowBytes, c.texWidth * texel);
        for (uint32_t y = 0; y < c.texHeight; ++y) {
            std::vector<uint8_t> row = s.Row(y, c.texWidth * texel);
            for (uint32_t x = 0; x < row.size(); ++x) {
                int want = y < shownRows && x < shownBytes ? frame * 16 + int(y) : 0xEE;
                ASSERT_EQ(row[x], want) << "frame " << frame << " row " << y << " byte " << x;
            }
        }
    }
    r->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Frames, CopyTable,
    ::testing::Values(CopyCase{"Rgb32BottomUp", 1, 32, 8, 6, 0, 16, 8},
                      CopyCase{"Rgb32TopDown", 1, 32, 8, -6, 8 * 4 * 6, 16, 8},
                      CopyCase{"Rgb24BottomUpPadded", 0, 24, 5, 4, 0, 8, 8},
                      CopyCase{"Rgb24TopDown", 0, 24, 5, -4, 16 * 4, 8, 8},
                      CopyCase{"Rgb565BottomUp", 2, 16, 6, 3, 0, 8, 4},
                      CopyCase{"Rgb565TopDown", 2, 16, 7, -3, 16 * 3, 8, 4},
                      // Larger than the texture both ways: the top-left part.
                      CopyCase{"OversizedBottomUp", 1, 32, 12, 10, 0, 8, 4},
                      CopyCase{"OversizedTopDown", 1, 32, 12, -10, 0, 8, 4}),
    [](const auto& info) { return std::string(info.param.label); });

// The texture lent to the graph: only when the whole frame fits it; the
// graph's rows land as written, and DoRenderSample then only unlocks.
struct LendCase {
    const char* label;
    uint32_t format;
    int bits;
    int32_t width, height;
    uint32_t texWidth, texHeight;
    // Whether LendPictureBuffer must hand the texture out.
    bool lends;
};

class LendTable : public ::testing::TestWithParam<LendCase> {};

TEST_P(LendTable, WholeFramesOnly)
{
    const LendCase& c = GetParam();
    Device d;
    Surface s(d, c.texWidth, c.texHeight, c.format);
    s.Fill(0xEE);
    // Cleared so that the check after DoRenderSample shows the frame setting it.
    s.surface.needsUpload = false;
    HRESULT hr = E_FAIL;
    auto* r = new HvTextureRenderer(&s.surface, &hr);
    ASSERT_EQ(hr, S_OK);
    VIDEOINFOHEADER vih;
    vih.bmiHeader.biWidth = c.width;
    vih.bmiHeader.biHeight = c.height;
    vih.bmiHeader.biBitCount = WORD(c.bits);
    vih.bmiHeader.biSizeImage = 0;
    AM_MEDIA_TYPE mt;
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = r->AcceptedSubtype();
    mt.formattype = FORMAT_VideoInfo;
    mt.cbFormat = sizeof vih;
    mt.pbFormat = reinterpret_cast<BYTE*>(&vih);
    ASSERT_EQ(r->SetMediaType(&mt), S_OK);
    BYTE* bits = nullptr;
    long pitch = 0;
    ASSERT_EQ(r->LendPictureBuffer(&bits, &pitch), c.lends);
    uint32_t texel = uint32_t(c.bits / 8), rows = uint32_t(std::abs(c.height)), rowBytes = texel * uint32_t(c.width);
    if (!c.lends) {
        // Nothing stays locked: the texture locks again at once.
        D3DLOCKED_RECT locked;
        EXPECT_EQ(s.texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        s.texture->UnlockRect(0);
        r->Release();
        return;
    }
    // The pitch is the texture's, not the frame's, so whoever writes into the loan has to step by
    // it.
    EXPECT_GE(pitch, long(c.texWidth * texel));
    EXPECT_FALSE(r->LendPictureBuffer(&bits, &pitch)) << "one loan at a time";
    // Written from the first buffer row down, also for the bottom-up case. The check below expects
    // the same order, so a lent picture is not turned over, unlike a copied one.
    for (uint32_t y = 0; y < rows; ++y) std::memset(bits + size_t(y) * size_t(pitch), 0x30 + int(y), rowBytes);
    // Its pointer is the loan itself, so the picture is already in the texture when the sample is
    // rendered.
    class Sample : public IMediaSample {
    public:
        Sample(BYTE* p, long n) : p_(p), n_(n) {}
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        HRESULT GetPointer(BYTE** p) override { return *p = p_, S_OK; }
        long GetSize() override { return n_; }
        long GetActualDataLength() override { return n_; }
        BYTE* p_;
        long n_;
    } sample(bits, pitch * long(rows));
    ASSERT_EQ(r->DoRenderSample(&sample), S_OK);
    EXPECT_EQ(WaitForSingleObject(r->FrameEvent(), 0), WAIT_OBJECT_0);
    EXPECT_TRUE(s.surface.needsUpload);
    // Row locks the texture again, which works only if rendering has ended the loan.
    for (uint32_t y = 0; y < c.texHeight; ++y) {
        std::vector<uint8_t> row = s.Row(y, c.texWidth * texel);
        for (uint32_t x = 0; x < row.size(); ++x)
            ASSERT_EQ(row[x], y < rows && x < rowBytes ? 0x30 + int(y) : 0xEE) << "row " << y << " byte " << x;
    }
    // A loan handed back unlocks without a frame.
    ASSERT_TRUE(r->LendPictureBuffer(&bits, &pitch));
    // Ends the loan without a sample, as when the graph gives up a picture it has begun.
    r->ReturnPictureBuffer();
    // The earlier wait used up the signal of the rendered frame, so a set event here could only
    // come from handing the loan back.
    EXPECT_EQ(WaitForSingleObject(r->FrameEvent(), 0), WAIT_TIMEOUT);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(s.texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    s.texture->UnlockRect(0);
    r->Release();
}

// A frame as large as the texture still fits (8x8 in 8x8). One dimension too large is enough to
// refuse: 20 pixels in 16, or 10 rows in 8.
INSTANTIATE_TEST_SUITE_P(Frames, LendTable,
                         ::testing::Values(LendCase{"Rgb32BottomUp", 1, 32, 8, 6, 16, 8, true},
                                           LendCase{"Rgb32TopDown", 1, 32, 8, -6, 16, 8, true},
                                           LendCase{"Rgb24ExactWidth", 0, 24, 8, 8, 8, 8, true},
                                           LendCase{"Rgb565", 2, 16, 6, 3, 8, 4, true},
                                           LendCase{"WiderThanTexture", 1, 32, 20, 6, 16, 8, false},
                                           LendCase{"TallerThanTexture", 1, 32, 8, 10, 16, 8, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(HvTextureRenderer, RefusesHeightZeroAndOtherTypes)
{
    Device d;
    Surface s(d, 8, 8, 2);
    HRESULT hr = E_FAIL;
    auto* r = new HvTextureRenderer(&s.surface, &hr);
    VIDEOINFOHEADER vih;
    vih.bmiHeader.biWidth = 8;
    vih.bmiHeader.biHeight = 0;
    vih.bmiHeader.biBitCount = 16;
    AM_MEDIA_TYPE mt;
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = MEDIASUBTYPE_RGB565;
    mt.formattype = FORMAT_VideoInfo;
    mt.cbFormat = sizeof vih;
    mt.pbFormat = reinterpret_cast<BYTE*>(&vih);
    // Surface format 2 takes RGB565, so everything but the height is acceptable and the refusal is
    // due to the zero alone.
    EXPECT_EQ(r->SetMediaType(&mt), E_INVALIDARG);
    mt.subtype = MEDIASUBTYPE_RGB32;
    EXPECT_EQ(r->CheckMediaType(&mt), E_FAIL);
    // The subtype is still the refused RGB32, but the result changes from E_FAIL to E_INVALIDARG:
    // a wrong kind of format block counts before the subtype.
    mt.formattype = FORMAT_WaveFormatEx;
    EXPECT_EQ(r->CheckMediaType(&mt), E_INVALIDARG);
    r->Release();
}

// Goertzel power of one frequency in mono samples.
double Power(const std::vector<double>& x, double freq)
{
    // s1 and s2 are the filter's last two outputs. The rate is fixed at 44100, so samples at
    // another rate would be measured at the wrong frequency.
    double w = 2 * M_PI * freq / 44100, c = 2 * std::cos(w), s1 = 0, s2 = 0;
    for (double v : x) {
        double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Dividing by the square of the count makes the result independent of the length: a sine of
    // amplitude A gives about A * A / 4, so 0.5 gives about 0.06. x must not be empty.
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / double(x.size() * x.size());
}

TEST(HvMediaPlayer, SoundHeardThroughLoopback)
{
    Device d;
    Surface s(d, 1024, 256);
    SetVideoSoundDevice("loopback");
    HvMediaPlayerPC player;
    ASSERT_TRUE(player.Open((kVideos + "/tone.mpg").c_str(), &s.surface));
    EXPECT_TRUE(player.HasSound());
    // Gives the graph time to queue sound before the mix is taken.
    for (int i = 0; i < 20; ++i) player.Update();
    // Two channels, interleaved: 8192 frames are 16384 values, about 186 ms at 44100 Hz.
    std::vector<int16_t> mix(2 * 8192);
    ASSERT_TRUE(VideoLoopbackRender(mix.data(), 8192));
    std::vector<double> left;
    for (size_t i = 0; i < mix.size(); i += 2) left.push_back(mix[i] / 32768.0);
    // The file's 1 kHz tone, well above its neighbours.
    EXPECT_GT(Power(left, 1000), 1e-3);
    // Compared with a frequency the file does not hold, so that loud noise cannot pass for the
    // tone.
    EXPECT_GT(Power(left, 1000), 100 * Power(left, 700));
    player.Close();
    // With the player closed, nothing is left to render and the call must say so.
    EXPECT_FALSE(VideoLoopbackRender(mix.data(), 16));
    SetVideoSoundDevice("");
}

// The game's sound device around a video: closed before it, the video's own
// sound renderer heard alone, the game's device opened again afterwards and
// heard as before. The video's context is its thread's only, so that the
// game's device (even one left open) keeps its own.
class GameDeviceAroundVideo : public soundtest::SoundDeviceTest {
protected:
    // A looping 441 Hz tone on the game's device.
    void HoldTone()
    {
        IDirectSound8* ds = device_.GetDevice();
        WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
        // 88200 bytes are exactly one second of 16-bit mono, which holds 441 whole periods, so the
        // loop joins without a click.
        DSBUFFERDESC desc{36, DSBCAPS_STATIC, 44100 * 2, 0, &f, {}};
        ASSERT_EQ(ds->CreateSoundBuffer(&desc, &buffer_, nullptr), DS_OK);
        void* p1;
        void* p2;
        DWORD n1, n2;
        // The whole buffer is locked from offset 0, so it comes as one piece in p1 and nothing has
        // to be written through p2.
        buffer_->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
        for (DWORD i = 0; i < n1 / 2; ++i)
            static_cast<int16_t*>(p1)[i] = int16_t(12000 * std::sin(2 * M_PI * 441 * i / 44100.0));
        buffer_->Unlock(p1, n1, p2, n2);
        buffer_->Play(0, 0, DSBPLAY_LOOPING);
    }
    // The left channel of the game device's mix. Render gives interleaved floats, so they are not
    // scaled as the video's 16-bit samples are.
    std::vector<double> GameMix()
    {
        std::vector<float> s = Render(8192);
        std::vector<double> left;
        for (size_t i = 0; i < s.size(); i += 2) left.push_back(s[i]);
        return left;
    }
    // A reference that the tests release themselves; HoldTone overwrites it, so an earlier buffer
    // has to be released first.
    IDirectSoundBuffer* buffer_ = nullptr;
};

TEST_F(GameDeviceAroundVideo, ClosedForTheVideoAndHeardAgainAfter)
{
    ASSERT_TRUE(Open());
    HoldTone();
    std::vector<double> before = GameMix();
    EXPECT_GT(Power(before, 441), 1e-3);
    // The buffer belongs to the device, so it goes first; the tone is made anew after the device
    // is opened again.
    buffer_->Release();
    buffer_ = nullptr;
    device_.Release();  // closed while the video plays

    Device d;
    Surface s(d, 1024, 256);
    SetVideoSoundDevice("loopback");
    {
        // The inner block destroys the player before the sound output is set again and the game's
        // device reopened.
        HvMediaPlayerPC player;
        ASSERT_TRUE(player.Open((kVideos + "/tone.mpg").c_str(), &s.surface));
        for (int i = 0; i < 20; ++i) player.Update();
        std::vector<int16_t> mix(2 * 8192);
        ASSERT_TRUE(VideoLoopbackRender(mix.data(), 8192));
        std::vector<double> left;
        for (size_t i = 0; i < mix.size(); i += 2) left.push_back(mix[i] / 32768.0);
        EXPECT_GT(Power(left, 1000), 1e-3);
        // The game's tone must be at least 100 times weaker than the video's, so nothing of it has
        // reached the video's mix.
        EXPECT_LT(Power(left, 441), Power(left, 1000) / 100);
        EXPECT_TRUE(player.Stop());
    }
    SetVideoSoundDevice("");

    ASSERT_TRUE(device_.Initialize(true, false, false));
    HoldTone();
    std::vector<double> after = GameMix();
    // The same tone must come back at about the same strength, within a fifth of the power
    // measured before the video.
    EXPECT_NEAR(Power(after, 441), Power(before, 441), Power(before, 441) * 0.2);
    EXPECT_LT(Power(after, 1000), Power(after, 441) / 100);
    buffer_->Release();
}

// Unlike the test before it, the game's device stays open and its tone keeps looping while the
// video plays. Both mixes are then taken in turn, and each must hold its own tone at 100 times the
// power of the other's.
TEST_F(GameDeviceAroundVideo, AnOpenGameDeviceKeepsItsOwnMix)
{
    ASSERT_TRUE(Open());
    HoldTone();
    Device d;
    Surface s(d, 1024, 256);
    SetVideoSoundDevice("loopback");
    HvMediaPlayerPC player;
    ASSERT_TRUE(player.Open((kVideos + "/tone.mpg").c_str(), &s.surface));
    for (int i = 0; i < 20; ++i) player.Update();
    // The game's device, driven from this thread while the video's renderer
    // queues on its own: each mix holds its own tone only.
    std::vector<double> game = GameMix();
    EXPECT_GT(Power(game, 441), 1e-3);
    EXPECT_LT(Power(game, 1000), Power(game, 441) / 100);
    std::vector<int16_t> mix(2 * 8192);
    ASSERT_TRUE(VideoLoopbackRender(mix.data(), 8192));
    std::vector<double> left;
    for (size_t i = 0; i < mix.size(); i += 2) left.push_back(mix[i] / 32768.0);
    EXPECT_GT(Power(left, 1000), 1e-3);
    EXPECT_LT(Power(left, 441), Power(left, 1000) / 100);
    player.Close();
    SetVideoSoundDevice("");
    buffer_->Release();
}

}  // namespace
