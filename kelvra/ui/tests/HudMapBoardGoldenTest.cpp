// The mini-map and the leaderboard drawn on the OpenGL device, headless, as a
// person sees them at 640 x 480 and at twice that: the map with a yard's
// walls, three markers and threats in two sectors; the ranked leaderboard of
// five players with their lives, and the clock.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include "CorvaneBuildPaths.h"
#include "GoldenImage.h"
#include "d3d8/GLDevice.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvClock.h"
#include "framework/tests/FrameworkTestEnv.h"
#include "multiplayer/OrlCompanyInfo.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "render/device/HvMeshBatch.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "sim/human/SimHuman.h"
#include "HudTextureFolder.h"
#include "ui/HvFontMgr.h"
#include "ui/components/HvContainer.h"
#include "ui/components/HvUIDraw.h"
#include "ui/hud/HudLeaderboard.h"
#include "ui/hud/HudMiniMap.h"

namespace {

// Folder that strings.res and font.res are read from, each name joined on with a slash.
// HvUIDraw::Install is given the same folder.
const std::string kMapBoardData = CORVANE_SAMPLE_DATA_DIR;

// One display size and the reference picture that belongs to it. golden is a bare file name,
// joined to CORVANE_UI_GOLDEN_DIR when the pictures are compared. The colour samples at the end
// scale by w / 640 in whole numbers, so a width under 640 would give a scale of 0, and both sizes
// are 4:3.
struct MapBoardSize {
    uint32_t w, h;
    const char* golden;
};

class HudMapBoardGolden : public ::testing::TestWithParam<MapBoardSize> {};

// Runs in three stages: publish the device, fonts and drawing state globally, draw both elements
// into one scene and read the pixels back, then take the globals down again. The picture is
// compared only after that, when no device is left.
TEST_P(HudMapBoardGolden, MiniMapAndLeaderboard)
{
    const MapBoardSize size = GetParam();
    std::string error;
    // This first object only answers whether an OpenGL back end can be had. It is released at once
    // because the render device makes its own through the factory below. A machine without one
    // skips the case and shows the reason.
    IDirect3D8* probe = CreateGLDirect3D8(&error);
    if (!probe) GTEST_SKIP() << "no OpenGL back end: " << error;
    probe->Release();
    HudTextureFolder textures;
    FrameworkTestEnv env;
    // A fixed time, so whatever reads the clock while drawing gets the same value in each run and
    // the picture can repeat.
    HvClock::GetInstance()->gameTime = 1.0f;
    HvStrMgr strings;
    {
        std::ifstream in(kMapBoardData + "/strings.res", std::ios::binary);
        ASSERT_TRUE(strings.Read(in, "strings.res"));
    }
    HvFontMgr* fonts = HvFontMgr::GetInstance();
    fonts->Initialize(1024);
    ASSERT_TRUE(fonts->LoadFromFile((kMapBoardData + "/font.res").c_str()));
    HvD3D8RenderDevice device;
    // The factory has to be in place before Initialize, so that the Direct3D object the device
    // works with is the OpenGL one.
    device.SetDirect3DFactory([] { return CreateGLDirect3D8(); });
    ASSERT_TRUE(device.Initialize(nullptr, 0));
    // The 640 case never sets a mode and relies on the size Initialize leaves; the check of
    // image.width near the end confirms it.
    if (size.w != 640) {
        ASSERT_TRUE(device.SetDisplayMode(size.w, size.h, 32, 16, false));
    }
    HvRenderDevice::Publish(&device);
    HvMeshBatch::SetDevice(device.Device());
    // Read before Install replaces it, so that the earlier binding can be put back at the end.
    // Read afterwards, it would be the one installed here.
    HvStateSetBinding* before = HvGraphNode::StateSetBinding();
    HvRendererStateSets::Install();
    HvUIDraw::Install(kMapBoardData);
    // Declared outside the block because the pixels must outlive the scene objects and the device.
    testsupport::Image image;
    {
        // The yard: an outer wall and an inner one (codes 0 and 4), markers
        // for the player, a team-mate and an enemy; threats ahead and left.
        const std::vector<HvVector3> lines{{0.42f, 0.81f, 0}, {0.58f, 0.81f, 0}, {0.58f, 0.81f, 0}, {0.58f, 0.97f, 0},
                                           {0.58f, 0.97f, 0}, {0.42f, 0.97f, 0}, {0.42f, 0.97f, 0}, {0.42f, 0.81f, 0},
                                           {0.46f, 0.86f, 0}, {0.54f, 0.86f, 0}};
        // One code for each vertex, not for each segment. The ten vertices pair up as five
        // segments: four outer sides from the first eight, and the inner wall from the last two.
        const std::vector<int32_t> lineCodes{0, 0, 0, 0, 0, 0, 0, 0, 4, 4};
        const std::vector<HvVector3> markers{{0.5f, 0.9f, 0}, {0.47f, 0.92f, 0}, {0.55f, 0.84f, 0}};
        const std::vector<int32_t> markerCodes{1, 2, 3};
        uint8_t sectors[16] = {};
        // Sixteen sectors of 22.5 degrees run clockwise from straight up, so 0 is ahead and 12
        // lies at 12 x 22.5 = 270 degrees, which is left.
        sectors[0] = sectors[12] = 1;
        HudMiniMapFrame frame;
        // The frame points into the vectors and the sector array above. They must stay alive and
        // must not be resized until the map has been drawn.
        frame.lines = lines.data();
        frame.lineColours = lineCodes.data();
        frame.lineCount = int32_t(lines.size());
        frame.markers = markers.data();
        frame.markerColours = markerCodes.data();
        frame.markerCount = int32_t(markers.size());
        // A fraction of the screen on both axes: at 640 x 480 it is 3.84 pixels sideways and 2.88
        // up and down.
        frame.markerHalfSize = 0.006f;
        frame.sectors = sectors;
        HvContainer root;
        HudMiniMap map;
        map.SetFrame(&frame);
        // Without a non-zero indicator the set sectors would keep the border's normal colour.
        map.SetThreatIndicator(1);
        map.SetRoot(&root);

        // Five players of two sides, ranked by score, with lives.
        std::map<int32_t, std::unique_ptr<SimHuman>> soldiers;
        const char16_t* names[5] = {u"Anna", u"Bert", u"Cleo", u"Dirk", u"Emil"};
        for (int32_t id = 1; id <= 5; ++id) {
            soldiers[id] = std::make_unique<SimHuman>(HvString("s"));
            soldiers[id]->displayName = names[id - 1];
            // Gives the five players 1, 2, 0, 1 and 2 in order, so the board also shows a player
            // whose count is zero.
            soldiers[id]->respawnCount = id % 3;
        }
        soldiers[3]->currentState.woundBits = 1u << 6;
        // Builds a company with one platoon and one fire team holding all the given ids. Index 0
        // is valid in both lookups because each entry has just been added. The caller owns the
        // result.
        auto company = [](uint32_t score, uint32_t side, std::initializer_list<uint32_t> ids) {
            auto c = std::make_unique<OrlCompanyInfo>(HvString("c"));
            c->flag = 1;
            c->value = score;
            c->value3 = side;
            c->AddPlatoon(HvString("_Platoon1"));
            c->GetPlatoon(0)->AddFireTeam(HvString("_Alpha"));
            for (uint32_t id : ids) c->GetPlatoon(0)->GetFireTeam(0)->AddMember(id);
            return c;
        };
        auto red = company(10, 1, {1, 2, 3});
        auto blue = company(8, 2, {4, 5});
        // Plain pointers for Gather; red and blue keep the ownership and have to outlive the call.
        const OrlCompanyInfo* companies[] = {red.get(), blue.get()};
        HudBoardSettings settings;
        settings.lobbyConfig = 3;
        settings.respawnType = 1;
        settings.respawnCount = 3;
        HudBoard board;
        HudLeaderboard::Gather(
            board, settings, companies, 2,
            [](int32_t id, void* self) -> ISimHuman* {
                // The callback captures nothing, so the soldiers arrive through the untyped
                // pointer, and the cast must name exactly the type of the map passed below. An
                // unknown id gives null.
                auto& all = *static_cast<std::map<int32_t, std::unique_ptr<SimHuman>>*>(self);
                auto it = all.find(id);
                return it == all.end() ? nullptr : it->second.get();
            },
            &soldiers, soldiers[2].get());
        ASSERT_EQ(board.count, 5);
        HudLeaderboard leaderboard;

        IDirect3DDevice8* gl = device.Device();
        // A known opaque colour lies under everything, since the translucent map background lets
        // it show through and so makes it part of the picture.
        ASSERT_EQ(gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF405060u, 1.0f, 0), D3D_OK);
        ASSERT_EQ(gl->BeginScene(), D3D_OK);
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
        map.Draw(&view);
        // 599 seconds are 9 x 60 + 59, which the clock text shows as 09:59.
        leaderboard.DrawBoard(board, settings, HudLeaderboard::ClockText(u"Time", 599));
        ASSERT_EQ(gl->EndScene(), D3D_OK);
        ASSERT_TRUE(D3D8GLAccess::ReadRenderTarget(gl, &image.width, &image.height, &image.rgba));
        // What was laid out: the clock, the headers, five rows.
        ASSERT_FALSE(leaderboard.Texts().empty());
        EXPECT_EQ(std::u16string(leaderboard.Texts()[0].text), u"Time  09:59");
    }
    HvUIDraw::Uninstall();
    HvGraphNode::InstallStateSetBinding(before);
    // Both global pointers are cleared before the device shuts down and goes out of scope, so that
    // nothing run later can reach it through them.
    HvMeshBatch::SetDevice(nullptr);
    HvRenderDevice::Publish(nullptr);
    device.Shutdown();
    delete fonts;
    // The size comes first and stops the test, because the samples below index the picture by this
    // size.
    ASSERT_EQ(image.width, size.w);
    EXPECT_TRUE(testsupport::MatchesGolden(image, std::string(CORVANE_UI_GOLDEN_DIR) + "/" + size.golden, 3));
    // The map's outer wall (code 0, orange-brown) crosses the map's top
    // edge line at x = 0.5: not the frame's colour there.
    const uint32_t s = size.w / 640;
    // At 640 x 480 this compares pixel (320, 388), from 0.81 x 480 = 388.8 cut to a whole number,
    // with pixel (5, 300). At 1280 x 960 the pair is (640, 777) and (10, 600).
    EXPECT_NE(image.Rgba(size.w / 2, uint32_t(0.81f * float(size.h))), image.Rgba(5 * s, 300 * s));
}

INSTANTIATE_TEST_SUITE_P(Sizes, HudMapBoardGolden,
                         ::testing::Values(MapBoardSize{640, 480, "hud_map_board_640.png"},
                                           MapBoardSize{1280, 960, "hud_map_board_1280.png"}));

} // namespace
