// The shell's screens as a person sees them, drawn on the OpenGL device at
// the display sizes the game offers.
#include <gtest/gtest.h>

#include "ScreenGolden.h"
#include "ScreenServicesFake.h"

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

} // namespace
