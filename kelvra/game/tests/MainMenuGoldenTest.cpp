// The game's first screen as a person sees it: the main menu drawn by the UI
// manager's frame (scene, tree, texts, cursor) on the OpenGL device, headless,
// at 640 x 480 and again at 800 x 600, the cursor over the menu, its version
// label with a fixed date. The game
// is built in a forked child so that it can draw on the OpenGL device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "GoldenImage.h"
#include "d3d8/GLDevice.h"
#include "display/OrlDisplayMgr.h"
#include "framework/HvClock.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "screens/UIMainMenu.h"
#include "ui/game/OrlRootContainer.h"
#include "ui/components/HvTextComponent.h"
#include "ui/OrlUIMgr.h"

namespace {

const std::string kGolden = KELVRA_GAME_GOLDEN_DIR;

struct MenuShots {
    int32_t skipped = 0; // 1: a game was here already; 2: no OpenGL back end
    int32_t mainOpen = 0;
    uint32_t width[2] = {}, height[2] = {};
    int32_t matched[2] = {};
};

int32_t Shoot(HvD3D8RenderDevice& device, const char* golden, uint32_t& width, uint32_t& height)
{
    OrlUIMgr::Existing()->Update();
    std::vector<uint8_t> rgba;
    if (!D3D8GLAccess::ReadRenderTarget(device.Device(), &width, &height, &rgba)) return 0;
    return testsupport::MatchesGolden(testsupport::Image(width, height, rgba), kGolden + "/" + golden, 3) ? 1 : 0;
}

MenuShots ShootMenu()
{
    MenuShots out;
    if ((out.skipped = BuildGameOnOpenGL()) != 0) return out;
    OrlUIMgr* ui = OrlUIMgr::Existing();
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    if (!ui || !display || !display->GetDevice() || !ui->GetRootContainer()) return out;
    out.mainOpen = ui->GetRootContainer()->IsScreenOpen(HvWString("MAIN")) ? 1 : 0;
    // The label's date is the program file's, new with every build: the
    // picture takes a fixed one.
    if (HvContainer* menu = ui->GetRootContainer()->FindComponent("MAIN")->AsContainer()) {
        if (auto* label = dynamic_cast<HvTextComponent*>(menu->FindComponent("VERSION"))) {
            std::tm when{};
            when.tm_year = 103;
            when.tm_mon = 2;
            when.tm_mday = 5;
            when.tm_hour = 9;
            when.tm_min = 7;
            label->label = UIMainMenu::FormatVersion(0x000C0000u, UIMainMenu::kBuildLabel, &when);
        }
    }
    HvD3D8RenderDevice& device = *display->GetDevice();
    device.showFrameRate = false;
    HvClock::GetInstance()->frameTime = 2.5f; // past the slide-in
    ui->SetCursorPosition(300, 200);
    out.matched[0] = Shoot(device, "main_menu_640x480.png", out.width[0], out.height[0]);
    if (device.SetDisplayMode(800, 600, 32, 24, false))
        out.matched[1] = Shoot(device, "main_menu_800x600.png", out.width[1], out.height[1]);
    return out;
}

TEST(MainMenuGolden, TheGameOpensOnTheMainMenuWithItsCursor)
{
    MenuShots s;
    ASSERT_TRUE(RunInChild([] { return ShootMenu(); }, s));
    SKIP_UNLESS_BUILT_ON_OPENGL(s.skipped);
    EXPECT_EQ(s.mainOpen, 1);
    EXPECT_EQ(s.width[0], 640u);
    EXPECT_EQ(s.height[0], 480u);
    EXPECT_EQ(s.matched[0], 1);
    EXPECT_EQ(s.width[1], 800u);
    EXPECT_EQ(s.height[1], 600u);
    EXPECT_EQ(s.matched[1], 1);
}

} // namespace
