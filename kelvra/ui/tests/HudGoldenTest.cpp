// The HUD's elements drawn on the OpenGL device, headless, as a person sees
// them at 640 x 480 and at twice that: the weapon panel (a low magazine on
// its yellow backing, full automatic, slot 0 selected), the action ring half
// full with its icon, and the message log's lines, over a plain frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CorvaneBuildPaths.h"
#include "GoldenImage.h"
#include "core/PathMapper.h"
#include "d3d8/GLDevice.h"
#include "data/Inventory.h"
#include "data/InventoryItem.h"
#include "framework/HvClock.h"
#include "framework/tests/FrameworkTestEnv.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/surfaces/HvSurface.h"
#include "render/device/HvMeshBatch.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "sim/human/SimHuman.h"
#include "testing/SampleHud.h"
#include "testsupport/TempFolder.h"
#include "HudTextureFolder.h"
#include "ui/HvFontMgr.h"
#include "ui/components/HvUIDraw.h"
#include "ui/hud/HudItem.h"
#include "ui/hud/HudMessageLog.h"
#include "ui/hud/HudWeaponPanel.h"

namespace {

const std::string kHudData = CORVANE_SAMPLE_DATA_DIR;


struct HudSize {
    uint32_t w, h;
    const char* golden;
};

class HudGolden : public ::testing::TestWithParam<HudSize> {};

TEST_P(HudGolden, PanelRingAndLog)
{
    const HudSize size = GetParam();
    std::string error;
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (!probe) GTEST_SKIP() << "no OpenGL back end: " << error;
    probe->Release();
    HudTextureFolder textures;
    FrameworkTestEnv env;
    HvClock::GetInstance()->gameTime = 1.0f;
    HvFontMgr* fonts = HvFontMgr::GetInstance();
    fonts->Initialize(1024);
    ASSERT_TRUE(fonts->LoadFromFile((kHudData + "/font.res").c_str()));
    HvD3D8RenderDevice device;
    device.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
    ASSERT_TRUE(device.Initialize(nullptr, 0));
    if (size.w != 640) {
        ASSERT_TRUE(device.SetDisplayMode(size.w, size.h, 32, 16, false));
    }
    ASSERT_EQ(uint32_t(device.GetWidth()), size.w);
    HvRenderDevice::Publish(&device);
    HvMeshBatch::SetDevice(device.Device());
    HvStateSetBinding* before = HvGraphNode::StateSetBinding();
    HvRendererStateSets::Install();
    HvUIDraw::Install(kHudData);
    testsupport::Image image;
    {
        HvSurfaceMgr* surfaces = device.GetSurfaceMgr();
        HvSurface* atlas = surfaces->AcquireSurface(HvFileName("HUD.hvb"), 3, 1);
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->width, 256u) << "the sample atlas, not the stand-in";
        surfaces->ReleaseSurface(atlas);

        // A soldier with a rifle of 9 rounds in its magazine (of no catalogue:
        // capacity 0, so the ready count is shown, not judged low) and a
        // grenade, holding the rifle on full automatic.
        SimHuman soldier{HvString("s")};
        auto* rifle = new FirearmItem();
        rifle->SetMagazineCount(3);
        rifle->SetRounds(0, 9);
        soldier.GetInventory()->SetItem(0, rifle);
        HudWeaponPanel panel;
        panel.SetSoldier(&soldier);
        panel.SetRules(HudSlotRules{0, 1});
        panel.Update(0, 3);
        HudItem ring;
        ring.SetShown(ring.Show(0.5f, 3), true);
        HudMessageLog log;
        log.Reset();
        log.AddMessage(HvWString("Alpha team: moving up"), 0, HudMessageLog::kDefaultColour);
        log.AddMessage(HvWString("Objective secured"), 0, HvColor{0.5f, 1, 0.5f, 1});

        IDirect3DDevice8* gl = device.Device();
        ASSERT_EQ(gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF405060u, 1.0f, 0), D3D_OK);
        ASSERT_EQ(gl->BeginScene(), D3D_OK);
        // The display's overlay camera.
        HvCamera view;
        view.viewport = HvScreenRect{0, float(size.w), 0, float(size.h)};
        view.aspect = float(size.w) / float(size.h);
        view.localUp = HvVector3(0, 0, 1);
        view.target = HvVector3(0, 0, 0);
        view.fieldOfView = 3.14159265f * 0.25f;
        view.nearZ = 1.0f;
        view.farZ = 1000.0f;
        view.Rebuild();
        view.Apply();
        log.Draw();
        panel.Draw(&view);
        ring.Draw(&view, true);
        ASSERT_EQ(gl->EndScene(), D3D_OK);
        ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(gl, &image.width, &image.height, &image.rgba));
    }
    HvUIDraw::Uninstall();
    HvGraphNode::InstallStateSetBinding(before);
    HvMeshBatch::SetDevice(nullptr);
    HvRenderDevice::Publish(nullptr);
    device.Shutdown();
    delete fonts;
    ASSERT_EQ(image.width, size.w);
    EXPECT_TRUE(testsupport::MatchesGolden(image, std::string(CORVANE_UI_GOLDEN_DIR) + "/" + size.golden, 3));
    // The count backing (453 units from the left, 442 from the top) is the
    // panel colour over the frame: a reddish orange, brighter than the frame.
    const uint32_t s = size.w / 640;
    const uint32_t backing = image.Rgba(size.w - (640 - 440) * s, size.h - (480 - 421) * s);
    EXPECT_GT(int(backing >> 24), 0x80) << std::hex << backing;
}

INSTANTIATE_TEST_SUITE_P(Sizes, HudGolden,
                         ::testing::Values(HudSize{640, 480, "hud_elements_640.png"},
                                           HudSize{1280, 960, "hud_elements_1280.png"}));

} // namespace
