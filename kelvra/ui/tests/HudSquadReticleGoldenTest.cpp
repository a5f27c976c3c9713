// The squad panel and the thrown-item reticle drawn on the OpenGL device,
// headless, as a person sees them: at 640 x 480 and at twice that, and with
// a friend under the reticle (its IFF colour).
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
#include "ui/hud/HudReticle.h"
#include "ui/hud/HudSquadPanel.h"

namespace {

const std::string kSquadReticleData = CORVANE_SAMPLE_DATA_DIR;



// One frame to draw: the display size, whether the reticle takes the IFF colour, and the image
// file to compare with.
struct SquadReticleCase {
    uint32_t w, h;
    bool iff;
    const char* golden;
};

class HudSquadReticleGolden : public ::testing::TestWithParam<SquadReticleCase> {};

TEST_P(HudSquadReticleGolden, PanelAndReticle)
{
    const SquadReticleCase size = GetParam();
    std::string error;
    // Tried first, so that a machine without a usable OpenGL back end skips the test instead of
    // failing it. The probe is released before the real device is made.
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (!probe) GTEST_SKIP() << "no OpenGL back end: " << error;
    probe->Release();
    // Declared before the environment and the device, so the working folder holds the textures
    // while they are in use and is changed back only after both are destroyed.
    HudTextureFolder textures;
    FrameworkTestEnv env;
    HvClock::GetInstance()->gameTime = 1.0f;
    HvFontMgr* fonts = HvFontMgr::GetInstance();
    fonts->Initialize(1024);
    ASSERT_TRUE(fonts->LoadFromFile((kSquadReticleData + "/font.res").c_str()));
    HvD3D8RenderDevice device;
    // The factory must be set before Initialize, which creates the device through it.
    device.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
    ASSERT_TRUE(device.Initialize(nullptr, 0));
    // The device starts at 640 wide, so only the larger case changes the mode; the check on the
    // width below covers both.
    if (size.w != 640) {
        ASSERT_TRUE(device.SetDisplayMode(size.w, size.h, 32, 16, false));
    }
    ASSERT_EQ(uint32_t(device.GetWidth()), size.w);
    HvRenderDevice::Publish(&device);
    HvMeshBatch::SetDevice(device.Device());
    // Kept so that the binding in force before the test can be put back at the end.
    HvStateSetBinding* before = HvGraphNode::StateSetBinding();
    HvRendererStateSets::Install();
    HvUIDraw::Install(kSquadReticleData);
    // Outlives the block below, so the pixels can be compared after the panel, the reticle and the
    // device are gone. The block ends before Shutdown, which destroys the drawn objects while
    // their device still exists.
    testsupport::Image image;
    {
        // A soldier holding a grenade: the thrown-item reticle. His squad
        // panel with two team members, one wounded and one down.
        SimHuman soldier{HvString("s")};
        soldier.GetInventory()->SetItem(0, new ThrownItem());
        soldier.currentState.itemIndex = 0;
        HudReticleInputs aim;
        aim.soldier = &soldier;
        aim.player = &soldier;
        // The bytes 160 and 200 scaled by 1/255, about 0.63 and 0.78. The colour is given in every
        // case, and the `iff` flag alone decides whether it is used.
        aim.iffColour = HvColor{160 * 0.003921569f, 200 * 0.003921569f, 1.0f, 1.0f};
        aim.iff = size.iff;
        HudReticle reticle;
        reticle.SetReader([&] { return aim; });
        reticle.Init();
        reticle.Update(0, 0);
        // Kind 2 is the thrown-item reticle. Stops here if the held item did not select it, since
        // the image would then show something else.
        ASSERT_EQ(reticle.GetKind(), 2);
        HudSquadInputs squad;
        squad.hasSoldier = true;
        squad.name = u"John Smith";
        squad.members = {HudSquadMember{}, HudSquadMember{false, true, 0}, HudSquadMember{true, false, 2}};
        squad.status = u"Objective secured";
        HudSquadPanel panel;
        panel.SetReader([&] { return squad; });

        IDirect3DDevice8* gl = device.Device();
        ASSERT_EQ(gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF405060u, 1.0f, 0), D3D_OK);
        ASSERT_EQ(gl->BeginScene(), D3D_OK);
        HvCamera view;
        // The order is left, right, top, bottom, not two corners.
        view.viewport = HvScreenRect{0, float(size.w), 0, float(size.h)};
        view.aspect = float(size.w) / float(size.h);
        view.localUp = HvVector3(0, 0, 1);
        view.target = HvVector3(0, 0, 0);
        view.fieldOfView = 3.14159265f * 0.25f;
        view.nearZ = 1.0f;
        view.farZ = 1000.0f;
        view.Rebuild();
        view.Apply();
        panel.Draw(&view);
        reticle.Draw(&view);
        ASSERT_EQ(gl->EndScene(), D3D_OK);
        // Read after EndScene, when the frame is complete, and while the device is still alive.
        ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(gl, &image.width, &image.height, &image.rgba));
    }
    // Withdraws what was installed above, so that nothing global points to the device once it is
    // shut down.
    HvUIDraw::Uninstall();
    HvGraphNode::InstallStateSetBinding(before);
    HvMeshBatch::SetDevice(nullptr);
    HvRenderDevice::Publish(nullptr);
    device.Shutdown();
    delete fonts;
    ASSERT_EQ(image.width, size.w);
    EXPECT_TRUE(testsupport::MatchesGolden(image, std::string(CORVANE_UI_GOLDEN_DIR) + "/" + size.golden, 3));
    // The panel background (60 units right, 40 up) is drawn over the frame.
    const uint32_t s = size.w / 640;
    // Independent of the golden file: it fails if the panel leaves its corner in the clear colour.
    // At 640 x 480 it compares pixel (60, 440) with (400, 100), at 1280 x 960 pixel (120, 880)
    // with (800, 200).
    EXPECT_NE(image.Rgba(60 * s, size.h - 40 * s), image.Rgba(size.w - 240 * s, 100 * s));
}

INSTANTIATE_TEST_SUITE_P(Sizes, HudSquadReticleGolden,
                         ::testing::Values(SquadReticleCase{640, 480, false, "hud_squad_reticle_640.png"},
                                           SquadReticleCase{1280, 960, false, "hud_squad_reticle_1280.png"},
                                           SquadReticleCase{640, 480, true, "hud_squad_reticle_iff_640.png"}));

} // namespace
