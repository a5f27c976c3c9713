// Binoculars and night vision in the running game: on the sample yard
// mission the local player's rifleman is given the sample binoculars, and
// the controls are pressed through the real input manager on the keys their
// default bindings name. Raising the binoculars (the use key held) turns the
// display's binocular view on, the effects draw the binocular mask over the
// frame and the view narrows to the binoculars' 5x; letting go ends all
// three. The night-vision key turns the soldier's night vision on, and the
// effects draw the night mask over the frame until it is pressed again. Run
// in a child process, as the other mission tests are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "PlayerInput.h"
#include "core/PathMapper.h"
#include "data/InventoryItem.h"
#include "dinput/DInput.h"
#include "display/OrlDisplayMgr.h"
#include "effects/OrlEffectsMgr.h"
#include "foundation/HvRandom.h"
#include "framework/HvInputImpl.h"
#include "multiplayer/OrlStateMgr.h"
#include "render/device/HvRenderDevice.h"
#include "scene/primitives/HvDynamicMeshNode.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/SimHumanState.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"
#include "ui/OrlInputMgr.h"

// A namespace of its own: the game tests are compiled several files together.
namespace screen_overlays_game {
namespace {

using dinput::ScriptedInput;

constexpr const char* kSpotterTOE = R"(<TOEFile>
	<VersionNumber>2.000000</VersionNumber>
	<Company VaskId="1" Name="Training Company" Allied="1">
		<Platoon VaskId="2" Name="Platoon 1">
			<Team VaskId="3" Name="Red">
				<Actor VaskId="4" Name="Red 1" File="rifleman.atr" Kit="rifleman.kit" Owner="0"/>
			</Team>
		</Platoon>
	</Company>
</TOEFile>
)";

constexpr int32_t kSpotterSettleTicks = 90;
constexpr int8_t kBinocularSlot = 3;
// The action ids of the default bindings.
constexpr int32_t kUseItem = 11, kNightVision = 211;
// A vertex x no overlay places: a mask found elsewhere after a frame was drawn in it.
constexpr float kOverlayUnplaced = 42.0f;

// What one frame showed.
struct OverlayFrame {
    uint8_t binocularView = 0; // the display's view mode
    uint8_t binocularMask = 0; // the effects drew the binocular mask
    uint8_t nightMask = 0;     // the effects drew the night mask
    uint8_t raised = 0;        // the soldier's binoculars are up
    uint8_t nightOn = 0;       // the soldier's night vision
    float fieldOfView = 0.0f;  // the display's
};

constexpr int32_t kOverlayFrames = 150;
// The script: the use key held over [10, 80), the night-vision key pressed
// at 100 and at 130.
constexpr int32_t kHoldFrom = 10, kHoldTo = 80, kNightAt = 100, kNightOffAt = 130;

struct OverlaysSeen {
    int32_t ok = 0;            // the player's soldier stood ready with the binoculars in hand
    int32_t overlaysBuilt = 0;
    int32_t itemClass = -1;    // the given item's class (0: binoculars)
    int32_t keys[2] = {-1, -1};
    float defaultFov = 0.0f;
    int32_t width = 0, height = 0; // the render device's screen
    float maskX = 0.0f, maskY = 0.0f; // the binocular mask's vertex 3 on the last raised frame
    OverlayFrame frames[kOverlayFrames];
};

OverlaysSeen PlayOverlays()
{
    OverlaysSeen out;
    TheGame();
    std::filesystem::create_directories("mission");
    std::ofstream("mission/player.toe") << kSpotterTOE;
    core::DropListingCache();
    UseFixedStepClock();
    g_HvRandom.Seed(3);
    ScriptedInput::Clear();
    LoadMissionWithOrganisation("mission\\yard.mis", "mission\\player.toe");
    for (int32_t t = 0; t < kSpotterSettleTicks; ++t) PlayFrame();
    SimHuman* h = gametest::PlayersSoldier();
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    if (!h || !h->motion || h->GetAIControlMode() != 0 || !effects || !display) return out;
    const OrlScreenOverlays& overlays = effects->Overlays();
    out.overlaysBuilt = overlays.IsBuilt() ? 1 : 0;
    if (!out.overlaysBuilt) return out;
    InventoryItem* item = h->inventory.AddHandHeldItemByName(kBinocularSlot, "scout_binoculars.itm", 1);
    const auto* held = item && item->IsHandHeldItem() ? static_cast<HandHeldItem*>(item) : nullptr;
    out.itemClass = held ? held->GetItemType() : -1;
    if (out.itemClass != 0) return out;
    h->SelectItem(kBinocularSlot);
    for (int32_t t = 0; t < 40; ++t) PlayFrame();
    if (h->currentState.itemIndex != kBinocularSlot) return out;
    out.ok = 1;
    out.defaultFov = SimHumanState::kDefaultFieldOfView;
    if (HvRenderDevice* device = HvRenderDevice::Get()) {
        out.width = device->GetWidth();
        out.height = device->GetHeight();
    }
    out.keys[0] = gametest::KeyOf(kUseItem);
    out.keys[1] = gametest::KeyOf(kNightVision);
    for (int32_t t = 0; t < kOverlayFrames; ++t) {
        if (t == kHoldFrom) gametest::Press(out.keys[0], true);
        if (t == kHoldTo) gametest::Press(out.keys[0], false);
        if (t == kNightAt || t == kNightOffAt) gametest::Press(out.keys[1], true);
        if (t == kNightAt + 2 || t == kNightOffAt + 2) gametest::Press(out.keys[1], false);
        overlays.BinocularMask()->vertices[3].position.x = kOverlayUnplaced;
        overlays.NightMask()->vertices[3].position.x = kOverlayUnplaced;
        PlayFrame();
        OverlayFrame& f = out.frames[t];
        f.binocularView = display->GetViewMode() == OrlDisplayMgr::kBinocularView;
        f.binocularMask = overlays.BinocularMask()->vertices[3].position.x != kOverlayUnplaced;
        f.nightMask = overlays.NightMask()->vertices[3].position.x != kOverlayUnplaced;
        f.raised = h->motion->binocularsUp;
        f.nightOn = h->IsNightVisionOn() ? 1 : 0;
        f.fieldOfView = display->GetFieldOfView();
        if (f.binocularMask) {
            out.maskX = overlays.BinocularMask()->vertices[3].position.x;
            out.maskY = overlays.BinocularMask()->vertices[3].position.y;
        }
    }
    ScriptedInput::Clear();
    return out;
}

TEST(ScreenOverlaysGame, BinocularsRaisedShowTheirZoomedViewAndNightVisionItsMask)
{
    TheGame();
    OverlaysSeen s;
    ASSERT_TRUE(RunInChild([] { return PlayOverlays(); }, s));
    ASSERT_EQ(s.overlaysBuilt, 1) << "the effects built their overlays";
    ASSERT_EQ(s.itemClass, 0) << "the sample binoculars are a class-0 hand-held item";
    ASSERT_EQ(s.ok, 1) << "the player's soldier holds the binoculars";
    EXPECT_EQ(s.keys[0], 54) << "use_item on the first mouse button";
    EXPECT_EQ(s.keys[1], 109) << "night vision on N";

    // Before the use key, after it is let go (and the lowering has begun):
    // no binocular view, no mask, the default view.
    int32_t raisedAt = -1, loweredAt = -1;
    for (int32_t t = 0; t < kOverlayFrames; ++t) {
        const OverlayFrame& f = s.frames[t];
        if (raisedAt < 0 && f.raised) raisedAt = t;
        if (raisedAt >= 0 && loweredAt < 0 && !f.raised) loweredAt = t;
        // The display's view follows the soldier, and the mask the view.
        EXPECT_EQ(f.binocularView, f.raised) << "frame " << t;
        EXPECT_EQ(f.binocularMask, f.raised && !f.nightOn) << "frame " << t;
    }
    std::printf("raised at %d, lowered at %d, fov %.4f -> %.4f -> %.4f\n", raisedAt, loweredAt,
                s.frames[kHoldFrom - 1].fieldOfView, s.frames[kHoldTo - 1].fieldOfView,
                s.frames[kOverlayFrames - 1].fieldOfView);
    EXPECT_GE(raisedAt, kHoldFrom);
    EXPECT_LE(raisedAt, kHoldFrom + 2) << "raised as the key goes down";
    EXPECT_GE(loweredAt, kHoldTo);
    EXPECT_LE(loweredAt, kHoldTo + 2) << "lowered as the key comes up";
    // The view narrows to 5x while the use key is held, and widens back.
    EXPECT_NEAR(s.frames[kHoldFrom - 1].fieldOfView, s.defaultFov, 1e-4f);
    const float zoomed = 2.0f * std::atan(std::tan(s.defaultFov / 2.0f) / 5.0f);
    EXPECT_NEAR(s.frames[kHoldTo - 1].fieldOfView, zoomed, 1e-3f) << "the zoomed view through the binoculars";
    EXPECT_NEAR(s.frames[kOverlayFrames - 1].fieldOfView, s.defaultFov, 1e-4f);
    // The mask the golden image shows, placed for the game's screen: its
    // left edge half a pixel out, its middle row half a pixel above the centre.
    ASSERT_GT(s.width, 0);
    EXPECT_FLOAT_EQ(s.maskX, -0.5f / float(s.width));
    EXPECT_FLOAT_EQ(s.maskY, 0.5f - 0.5f / float(s.height));

    // Night vision from its key to its key again: the soldier's state, and
    // the night mask over every frame in between.
    for (int32_t t = 0; t < kOverlayFrames; ++t) {
        const OverlayFrame& f = s.frames[t];
        const bool on = t >= kNightAt && t < kNightOffAt;
        EXPECT_EQ(f.nightOn, on ? 1 : 0) << "frame " << t;
        EXPECT_EQ(f.nightMask, on ? 1 : 0) << "frame " << t;
    }
}

} // namespace
} // namespace screen_overlays_game
