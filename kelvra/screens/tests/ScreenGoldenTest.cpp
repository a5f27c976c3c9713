// The shell's screens as a person sees them, drawn on the OpenGL device at
// the display sizes the game offers.
#include <gtest/gtest.h>

#include "ScreenGolden.h"
#include "ScreenServicesFake.h"
#include "screens/UIIntroMovies.h"
#include "sound/video/HvMediaPlayer.h"
#include "sound/video/HvMediaPlayerPC.h"
#include "video/DShow.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include "render/surfaces/HvSurface.h"
#include "screens/UICredits.h"
#include "framework/HvClock.h"
#include "ui/widgets/HvPicture.h"

using namespace screentest;

namespace {

// The label's version and date fixed, so the picture does not follow the build.
void FixedLabel(FakeServices& services)
{
    services.version = 0x000C0000u;
    services.dated = true;
    services.when.tm_year = 103;
    services.when.tm_mon = 10;
    services.when.tm_mday = 12;
    services.when.tm_hour = 21;
    services.when.tm_min = 30;
}

TEST(ScreenGolden, MainMenuAt800x600)
{
    FakeServices services;
    FixedLabel(services);
    GoldenShot shot;
    shot.width = 800;
    shot.height = 600;
    shot.golden = "main_menu_800x600.png";
    DrawGolden(shot);
}

TEST(ScreenGolden, MainMenuAt1024x768)
{
    FakeServices services;
    FixedLabel(services);
    GoldenShot shot;
    shot.width = 1024;
    shot.height = 768;
    shot.golden = "main_menu_1024x768.png";
    DrawGolden(shot);
}

// A mission's loading screen half-way through its load.
void LoadingShot(int width, int height, const char* golden)
{
    FakeServices services;
    services.displayWidth = width;
    services.displayHeight = height;
    OrlMissionFacts& f = services.facts;
    f.missionName = "Training 3: Grenades";
    f.mapShot = "shell\\t03_shot.hvb";
    f.location = "Training Ground, Range 3";
    f.date = "03 June 2003";
    f.time = "03:00";
    f.weather = 2;
    f.gameTypeName = "Training";
    f.objectives = {"Reach the exit", "Throw a grenade into the pit", "Keep your team together"};
    services.training = true;
    services.hints = {"Check your corners before you move on."};
    GoldenShot shot;
    shot.width = width;
    shot.height = height;
    shot.screen = u"LOADING";
    shot.golden = golden;
    // The map shot is found in the sample data folder, where the drawer reads it.
    const HvPicture::Finder finder = HvPicture::GetFinder();
    HvPicture::SetFinder([](const std::string& name, std::string& found) {
        found = name;
        return true;
    });
    shot.fill = [](HvRootContainer&, HvContainer& loading) {
        for (int i = 0; i < 9; ++i) {
            HvGameMessage* m = HvGameMessage::Create(190);
            loading.HandleGameMessage(m);
            m->Release();
        }
    };
    DrawGolden(shot);
    HvPicture::SetFinder(finder);
}

TEST(ScreenGolden, LoadingAt800x600) { LoadingShot(800, 600, "loading_800x600.png"); }
TEST(ScreenGolden, LoadingAt1024x768) { LoadingShot(1024, 768, "loading_1024x768.png"); }

// The roll some way in: the background, the first titles, names and the
// badge between the black bands.
TEST(ScreenGolden, CreditsAfterThreeHundredSteps)
{
    FakeServices services;
    GoldenShot shot;
    shot.screen = u"CREDITS";
    shot.golden = "credits_300_steps.png";
    shot.fill = [](HvRootContainer&, HvContainer& credits) {
        HvClock* clock = HvClock::GetInstance();
        clock->frameTime = UICredits::kStepSeconds;
        for (int i = 0; i < 300; ++i) credits.Update();
    };
    DrawGolden(shot);
}

// A player whose one frame is built here: four 512 x 256 blocks (red, green,
// blue, white) with the alpha the decoder leaves, 0, written into the
// surface's staging texture as a decoded frame is.
class BlockFramePlayer : public HvMediaPlayer {
public:
    bool Open(const char*, HvSurface* surface) override
    {
        auto* staging = surface ? static_cast<IDirect3DTexture8*>(surface->stagingTexture) : nullptr;
        D3DLOCKED_RECT locked{};
        if (!staging || staging->LockRect(0, &locked, nullptr, 0) != D3D_OK) return false;
        static const uint32_t kBlocks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FFFFFFu};
        for (int y = 0; y < 512; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (int x = 0; x < 1024; ++x) row[x] = kBlocks[(y / 256) * 2 + x / 512];
        }
        staging->UnlockRect(0);
        surface->needsUpload = true;
        return true;
    }
    bool Close() override { return true; }
    bool Play() override { return true; }
    bool Update() override { return true; }
    bool Pause() override { return true; }
    bool Stop() override { return true; }
    bool Rewind() override { return true; }
};

// The frame covers the display, opaque although its alpha is 0.
TEST(ScreenGolden, IntroDrawsTheFrameOverTheDisplay)
{
    FakeServices services;
    services.files = {"logoobra.avi"};
    services.makePlayer = []() -> HvMediaPlayer* { return new BlockFramePlayer(); };
    GoldenShot shot;
    shot.screen = u"INTRO_MOVIE";
    shot.golden = "intro_frame.png";
    shot.fill = [](HvRootContainer&, HvContainer& screen) {
        auto* intro = dynamic_cast<UIIntroMovies*>(&screen);
        ASSERT_NE(intro, nullptr);
        ASSERT_NE(intro->GetSurface(), nullptr);
        ASSERT_NE(intro->GetSurface()->textureSurface, nullptr);
        EXPECT_FALSE(intro->IsEnding());
    };
    DrawGolden(shot);
}

// One real decode: the first logo's first picture (colour bars, 320 x 240 in
// the top-left corner of the 1024 x 512 surface) fills the display. The bars
// are told apart by their colours where frame columns 180 and 220, row 60,
// land on the 640 x 480 display (twice the frame's x and y).
TEST(ScreenGolden, IntroDecodesTheFirstLogoOntoTheDisplay)
{
    FakeServices services;
    services.folder = std::string(CORVANE_SAMPLE_DATA_DIR) + "/shell/";
    services.files = {"logoobra.avi", "logohalvorn.avi", "intro.avi"};
    services.makePlayer = []() -> HvMediaPlayer* { return new HvMediaPlayerPC(); };
    // The video's sound goes to the loopback device, not to a sound card.
    SetVideoSoundDevice("loopback");
    GoldenShot shot;
    shot.screen = u"INTRO_MOVIE";
    shot.golden = "";
    shot.fill = [](HvRootContainer&, HvContainer& screen) {
        auto* intro = dynamic_cast<UIIntroMovies*>(&screen);
        ASSERT_NE(intro, nullptr);
        HvMediaPlayer* player = intro->GetPlayer();
        ASSERT_NE(player, nullptr);
        ASSERT_NE(intro->GetSurface(), nullptr);
        HvSurface* video = intro->GetSurface()->textureSurface;
        ASSERT_NE(video, nullptr);
        auto* staging = static_cast<IDirect3DTexture8*>(video->stagingTexture);
        ASSERT_NE(staging, nullptr);
        // The decoding thread delivers the picture at its time: wait for it
        // (a bound, not a measure), then hold the player still.
        bool arrived = false;
        for (int i = 0; i < 1500 && !arrived; ++i) {
            player->Update();
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), D3D_OK);
            const auto* bar = static_cast<const uint8_t*>(locked.pBits) + 60 * locked.Pitch + 180 * 4;
            arrived = bar[0] | bar[1] | bar[2];
            staging->UnlockRect(0);
            if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(arrived);
        player->Pause();
        video->needsUpload = true;
        EXPECT_FALSE(intro->IsEnding());
    };
    shot.check = [](uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
        ASSERT_EQ(width, 640u);
        ASSERT_EQ(height, 480u);
        const auto at = [&](int x, int y) { return &rgba[(size_t(y) * width + size_t(x)) * 4]; };
        const struct {
            int x, y;
            bool red, green, blue;
        } cases[] = {
            {360, 120, true, true, false}, // frame (180, 60): yellow
            {440, 120, false, true, false}, // frame (220, 60): green
        };
        for (const auto& c : cases) {
            const uint8_t* p = at(c.x, c.y);
            EXPECT_EQ(p[0] > 160, c.red) << c.x << "," << c.y << " red " << int(p[0]);
            EXPECT_EQ(p[1] > 160, c.green) << c.x << "," << c.y << " green " << int(p[1]);
            EXPECT_EQ(p[2] > 160, c.blue) << c.x << "," << c.y << " blue " << int(p[2]);
            EXPECT_LT(std::abs(int(p[0]) - (c.red ? 255 : 0)) + std::abs(int(p[2]) - (c.blue ? 255 : 0)), 120);
        }
        // The picture reaches the display's far corner: none of the
        // surface's black beyond the frame is stretched over it.
        const uint8_t* corner = at(600, 440);
        EXPECT_GT(std::max({corner[0], corner[1], corner[2]}), 160)
            << "600,440: " << int(corner[0]) << " " << int(corner[1]) << " " << int(corner[2]);
    };
    DrawGolden(shot);
    SetVideoSoundDevice("");
}

} // namespace
