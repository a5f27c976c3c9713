// The menu soldier on the sample character ("rifleman.atr") drawn through the
// menus' 3-D view on the OpenGL device, headless, in both framings: the
// view's own rectangle of the 640 x 480 screen, the soldier standing in the
// view's start room and facing its camera.
#include <gtest/gtest.h>

#include "CorvaneBuildPaths.h"
#include "GoldenImage.h"
#include "LogCapture.h"
#include "core/PathMapper.h"
#include "d3d8/GLDevice.h"
#include "data/ActorFile.h"
#include "data/OrlDataMgr.h"
#include "display/OrlDisplayMgr.h"
#include "display/tests/DisplayTestSupport.h"
#include "foundation/HvModsSystem.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "framework/tests/FrameworkTestEnv.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "scene/device/HvSceneDeviceParts.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "testsupport/TempFolder.h"
#include "ui/OrlUIDataMgr.h"
#include "ui/UIHuman.h"
#include "ui/UIView3D.h"

namespace {

class SoldierViewDisplay : public OrlDisplayMgr {
public:
    SoldierViewDisplay() : OrlDisplayMgr(0) {}
};

// The soldier after half a second in the lobby's stance, through the view with the
// framing given; the whole screen read back.
void DrawSoldier(uint8_t closeFraming, const char* golden)
{
    std::string error;
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (!probe) GTEST_SKIP() << "no OpenGL back end: " << error;
    probe->Release();
    const std::string data = CORVANE_SAMPLE_DATA_DIR;
    // What the game manager installs: the geometry's render states reach the device.
    HvSceneDeviceParts::Install();
    testsupport::TempHome home;
    LogCapture log;
    core::SetGameFolder(data + "/..");
    CreateModsSystem(nullptr);
    GetModsSystem()->ScanMods();
    {
        FrameworkTestEnv env;
        displaytest::WindowClass wc;
        SoldierViewDisplay display;
        display.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
        ASSERT_EQ(display.Initialize(nullptr, nullptr, SW_SHOW, true), 0) << LogCapture::Text();
        HvD3D8RenderDevice& device = *display.GetDevice();
        device.clearColor = 0xFF203040u;
        device.showFrameRate = false;
        OrlUIDataMgr* ui = OrlUIDataMgr::GetInstance();
        ASSERT_EQ(ui->Initialize(), 0);
        UIView3D* view = ui->GetUIView();
        ASSERT_NE(view->camera, nullptr) << "the display's interface camera";

        // The screen's model: one empty room for the soldier to stand in.
        UIModel model;
        model.scene = new HvScene;
        view->model = &model;
        view->startRoom = model.scene->CreateRoom();
        view->closeFraming = closeFraming;
        view->SetFraming();

        ActorFile* actor = OrlDataMgr::GetInstance()->GetActor(HvString("rifleman.atr"));
        ASSERT_NE(actor, nullptr);
        g_HvRandom.Seed(3);
        UIHuman* soldier = ui->CreateUIHuman(HvString("menu"));
        soldier->stance = 0; // the lobby's: no idles
        ASSERT_TRUE(soldier->SetCharacter(actor)) << LogCapture::Text();
        HvClock* clock = HvClock::GetInstance();
        clock->gameTime = 0.0f;
        for (int i = 0; i < 15; ++i) {
            clock->frameTime = 1.0f / 30.0f;
            clock->gameTime += clock->frameTime;
            soldier->Update();
        }
        ASSERT_EQ(soldier->idlePlaying, 0);

        display.BeginFrame();
        view->Render();
        display.EndFrame();
        UINT width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(device.Device(), &width, &height, &rgba));
        ASSERT_EQ(width, 640u);
        ASSERT_EQ(height, 480u);
        // Something was drawn inside the view's rectangle and nothing outside it.
        const UIView3D::Rect& r = closeFraming ? UIView3D::kClose : UIView3D::kNormal;
        int inside = 0, outside = 0;
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x) {
                const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
                const bool background = p[0] == 0x20 && p[1] == 0x30 && p[2] == 0x40;
                const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                if (!background) (in ? inside : outside) += 1;
            }
        EXPECT_GT(inside, 500) << "the soldier shows in the view";
        EXPECT_EQ(outside, 0);
        EXPECT_TRUE(testsupport::MatchesGolden(testsupport::Image(width, height, rgba),
                                               std::string(CORVANE_UI_GOLDEN_DIR) + "/" + golden, 3));

        ui->DestroyUIHuman(soldier);
        view->model = nullptr;
        view->startRoom = nullptr;
        delete ui;
        if (OrlDataMgr* d = OrlDataMgr::Existing()) d->Release();
    }
    DestroyModsSystem();
    core::SetGameFolder("");
}

TEST(UIHumanGolden, NormalFraming) { DrawSoldier(0, "ui_soldier_normal.png"); }
TEST(UIHumanGolden, CloseFraming) { DrawSoldier(1, "ui_soldier_close.png"); }

} // namespace
