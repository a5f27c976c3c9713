// The shell's screens as a person sees them, drawn on the OpenGL device at
// the display sizes the game offers.
#include <gtest/gtest.h>

#include "ScreenGolden.h"
#include "ScreenServicesFake.h"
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

} // namespace
