// The weapon reticle: the kind each held item gives, the arms' spread from
// the aim error and the field of view, the art switching with the item, the
// colours, free aim, the scope view, and the missing-texture fallback.
#include "ui/hud/HudReticle.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/GunFile.h"
#include "data/Inventory.h"
#include "data/InventoryItem.h"
#include "data/tests/InventoryCatalogue.h"
#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "render/tests/RenderTestDevice.h"
#include "sim/human/SimHuman.h"
#include "ui/hud/HudElements.h"

namespace {

// Drives a reticle on a counting test device and checks its state through the quads it builds and
// the kind it reports. The fixture arms a soldier, registers the texture sheets and hands the
// reticle a reader over one shared inputs struct. A test changes those inputs or the held slot,
// calls Update to rebuild the quads, or Draw for colour and visibility, then reads corners back in
// screen pixels or texels. In the main mesh quad 0 is the centre and quads 1 to 4 are the left,
// top, right and bottom arms; the overlay mesh carries the scope and sight images.
constexpr float kRetNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kRetInf = std::numeric_limits<float>::infinity();
constexpr float kRetPi = 3.14159265f;

// A soldier whose weapon can be called scoped.
class ReticleSoldier : public SimHuman {
public:
    // The override below replaces the real scope query, so a test can turn the scope view on
    // without a scoped gun in hand; the query itself is tested on a plain SimHuman at the end.
    ReticleSoldier() : SimHuman(HvString("s")) {}
    bool HasScopedWeapon() override { return scoped; }
    // Writes the held slot straight into the soldier's state, so the switch is complete before the
    // next Update. A slot with no item, such as 4, stands for empty hands.
    void Hold(int slot) { currentState.itemIndex = slot; }
    bool scoped = false;
};

// Captures log output for one scope. It borrows a global log that already exists and destroys it
// at the end only if it had to create one.
struct ReticleLogLines {
    ReticleLogLines()
    {
        if (!HvLog::Get()) {
            HvLog::CreateGlobal();
            created = true;
        }
        HvLog::Get()->SetEcho(false);
        // Keep is a static function because the callback carries no object with it; that is also
        // why the lines live in a static store instead of a member.
        HvLog::Get()->SetCallback(&Keep);
        // The store outlives each instance, so lines left by an earlier use have to be dropped
        // here.
        Lines().clear();
    }
    ~ReticleLogLines()
    {
        // The callback is detached first, so a log that lives on no longer calls Keep once the
        // scope has ended.
        HvLog::Get()->SetCallback(nullptr);
        if (created) HvLog::DestroyGlobal();
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> l;
        return l;
    }
    static void Keep(const char* text) { Lines().push_back(text); }
    bool created = false;
};

// Quad q's corners as 640 x 480 device pixels.
HudRect RetPixels(const HvDynamicMeshNode& mesh, uint32_t q)
{
    // Vertices 4q and 4q + 3 are opposite corners of a quad. Positions run from 0 to 1 across the
    // screen, so x 0.5 reads as pixel 320.
    const auto& a = mesh.vertices[4 * q].position;
    const auto& d = mesh.vertices[4 * q + 3].position;
    return HudRect{a.x * 640, a.y * 480, d.x * 640, d.y * 480};
}
// Its texture rectangle as 256 x 256 pixels, whatever its orientation.
HudRect RetTexPixels(const HvDynamicMeshNode& mesh, uint32_t q)
{
    // Starts inside out, so the first vertex replaces all four bounds. Taking the smallest and
    // largest over four vertices gives the same rectangle for art that is turned or mirrored.
    HudRect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (uint32_t k = 4 * q; k < 4 * q + 4; ++k) {
        r.x0 = std::min(r.x0, mesh.vertices[k].uv[0].u * 256);
        r.y0 = std::min(r.y0, mesh.vertices[k].uv[0].v * 256);
        r.x1 = std::max(r.x1, mesh.vertices[k].uv[0].u * 256);
        r.y1 = std::max(r.y1, mesh.vertices[k].uv[0].v * 256);
    }
    return r;
}
// A hidden quad is collapsed to the screen's origin. The exact comparison with zero means a quad
// of no area anywhere else does not count as empty.
bool RetEmpty(const HvDynamicMeshNode& mesh, uint32_t q)
{
    const HudRect r = RetPixels(mesh, q);
    return r.x0 == 0 && r.y0 == 0 && r.x1 == 0 && r.y1 == 0;
}

// Members are destroyed in reverse order, so the reticle goes before the soldier, inventory and
// device it works with, and the catalogue goes last.
class Reticle : public ::testing::Test {
protected:
    void SetUp() override
    {
        Inventory& inv = *soldier.GetInventory();
        rifle = inv.AddFirearmByName(0, "rifle.gun", 3);
        // A failed assertion leaves SetUp at once, before the gun is dereferenced; TearDown then
        // finds no sheets and releases nothing.
        ASSERT_NE(rifle, nullptr);
        inv.AddThrownItemByName(1, "frag.prj", 4);
        inv.AddHandHeldItemByName(2, "binoculars.itm", 1);
        inv.AddHandHeldItemByName(3, "sensor.itm", 1);
        // The rifle's art on the 256 x 256 reticle sheet.
        GunFile& gun = const_cast<GunFile&>(*rifle->GetGun());
        gun.reticuleTextureName = HvString("rifle_reticle.hvb");
        gun.reticuleBase = GunRect{0, 0, 20, 10};
        // 10 texels long and 4 thick, which at one texel to a pixel gives arms of 10 x 4 pixels.
        gun.reticulePip = GunRect{30, 0, 40, 4};
        gun.reticulePipMaxOffset = 10;
        gun.reticulePipBaseOffset = 6;
        for (const char* name : {"reticle_misc.hvb", "reticle_at4.hvb", "rifle_reticle.hvb"}) {
            HvSurface* s = device.surfaces.AcquireSurface(HvFileName(name), 3, 1);
            // Texture rectangles are divided by the surface's size, so 256 here has to agree with
            // the 256 that RetTexPixels multiplies by.
            s->width = s->height = 256;
            // Each acquired surface is kept so that TearDown can give it back exactly once.
            sheets.push_back(s);
        }
        soldier.Hold(0);
        in.soldier = &soldier;
        in.player = &soldier;
        // The reader returns the struct as it stands at the call, so a test only has to change a
        // field of in before the next Update or Draw.
        reticle.SetReader([this] { return in; });
        reticle.Init();
    }
    void TearDown() override
    {
        for (HvSurface* s : sheets) device.surfaces.ReleaseSurface(s);
    }
    // The top arm's top edge and the left arm's left edge after an update.
    void Update(float error, uint8_t variant = 0) { reticle.Update(error, variant); }
    float TopArm() { return RetPixels(reticle.Mesh(), 2).y0; }
    float LeftArm() { return RetPixels(reticle.Mesh(), 1).x0; }

    InventoryCatalogue catalogue;
    rendertest::CountingDevice device;
    std::vector<HvSurface*> sheets;
    ReticleSoldier soldier;
    FirearmItem* rifle = nullptr;
    HudReticleInputs in;
    HudReticle reticle;
};

TEST_F(Reticle, KindByHeldItem)
{
    struct Row {
        int slot;
        bool soldier;
        int kind;
    };
    // Slot 0 rifle (motion type 1), 1 grenade, 2 binoculars (Type 0), 3 a
    // sensor (Type 1), 4 nothing; no soldier at all last.
    for (Row r : {Row{0, true, 1}, Row{1, true, 2}, Row{2, true, 3}, Row{3, true, 7}, Row{4, true, 8},
                  Row{0, true, 1}, Row{0, false, 8}}) {
        // The rifle comes round again after the empty slot, which shows that kind 8 does not
        // stick.
        soldier.Hold(r.slot);
        in.soldier = r.soldier ? &soldier : nullptr;
        Update(0);
        EXPECT_EQ(reticle.GetKind(), r.kind) << r.slot;
        EXPECT_EQ(reticle.IsShown(), r.kind != 8) << r.slot;
    }
}

TEST_F(Reticle, MotionType2Or3IsKind0)
{
    // The slot stays 0 throughout, so the kind must follow the gun's motion type even when the
    // held item has not changed. Going from 3 back to 1 checks the return to kind 1.
    for (int type : {2, 3, 1, 4}) {
        const_cast<GunFile&>(*rifle->GetGun()).weaponMotionType = type;
        Update(0);
        EXPECT_EQ(reticle.GetKind(), type == 2 || type == 3 ? 0 : 1) << type;
    }
}

struct SpreadCase {
    float fov, error;
    float moved; // pixels each arm moves out
};

class ReticleSpread : public Reticle, public ::testing::WithParamInterface<SpreadCase> {};

// Measures each arm against its own place at zero error, so the cases don't depend on the art's
// layout. With field of view pi/4 the factor is 2: error 0.27 gives s = 0.54, 10 s = 5.4 and 5
// pixels. Error -0.04 gives -0.8, which truncates to 0 where rounding down would give -1. At pi/2
// the factor is 1, so 0.5 moves the arms 5 pixels.
TEST_P(ReticleSpread, ArmsMoveByTheTruncatedSpread)
{
    const SpreadCase c = GetParam();
    Update(0);
    const float top = TopArm(), left = LeftArm();
    const HudRect right = RetPixels(reticle.Mesh(), 3), bottom = RetPixels(reticle.Mesh(), 4);
    in.fieldOfView = c.fov;
    Update(c.error);
    // Outward means a smaller coordinate for the top and left arms and a larger one for the right
    // and bottom, hence the swapped order of the differences. A negative error pulls all four
    // inwards.
    EXPECT_NEAR(top - TopArm(), c.moved, 1e-3);
    EXPECT_NEAR(left - LeftArm(), c.moved, 1e-3);
    EXPECT_NEAR(RetPixels(reticle.Mesh(), 3).x1 - right.x1, c.moved, 1e-3);
    EXPECT_NEAR(RetPixels(reticle.Mesh(), 4).y1 - bottom.y1, c.moved, 1e-3);
}

// Max offset 10: s = (pi / 2 / fov) x error, n = trunc(10 s). A field of
// view that is no angle counts as pi/4, an error that is no number as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReticleSpread,
    ::testing::Values(SpreadCase{kRetPi / 4, 0, 0}, SpreadCase{kRetPi / 4, 0.5f, 10}, SpreadCase{kRetPi / 4, -0.5f, -10},
                      SpreadCase{kRetPi / 4, 0.04f, 0}, SpreadCase{kRetPi / 4, -0.04f, 0}, SpreadCase{kRetPi / 2, 0.5f, 5},
                      SpreadCase{kRetPi / 4, 0.27f, 5}, SpreadCase{0, 0.5f, 10}, SpreadCase{-1, 0.5f, 10},
                      SpreadCase{kRetNaN, 0.5f, 10}, SpreadCase{kRetInf, 0.5f, 10}, SpreadCase{kRetPi / 4, kRetNaN, 0},
                      SpreadCase{kRetPi / 4, kRetInf, 0}));

TEST_F(Reticle, ArmsAtTheirBasePlaces)
{
    // Base offset 6, pip 10 x 4 (a = 5, b = 2): the top arm spans
    // (318, 224)-(322, 234) of the 640 x 480 screen, the left (304, 238)-(314, 242).
    Update(0);
    // The inner end sits one base offset from the centre: 240 - 6 = 234 for the top arm, 320 - 6 =
    // 314 for the left. The length of 10 then reaches out to 224 and 304, and half the thickness,
    // 2, lies on either side of the axis.
    const HudRect top = RetPixels(reticle.Mesh(), 2), left = RetPixels(reticle.Mesh(), 1);
    EXPECT_FLOAT_EQ(top.x0, 318);
    EXPECT_FLOAT_EQ(top.y0, 224);
    EXPECT_FLOAT_EQ(top.x1, 322);
    EXPECT_FLOAT_EQ(top.y1, 234);
    EXPECT_FLOAT_EQ(left.x0, 304);
    EXPECT_FLOAT_EQ(left.y0, 238);
    EXPECT_FLOAT_EQ(left.x1, 314);
    EXPECT_FLOAT_EQ(left.y1, 242);
    const HudRect tex = RetTexPixels(reticle.Mesh(), 0);
    EXPECT_FLOAT_EQ(tex.x1, 20);
    EXPECT_FLOAT_EQ(tex.y1, 10);
}

TEST_F(Reticle, ThrownItemHidesTheArmsAndBackRestoresThem)
{
    // The same error is used before and after the switch, so the arms can be compared directly
    // once the rifle is back.
    Update(0.5f);
    const HudRect top = RetPixels(reticle.Mesh(), 2);
    soldier.Hold(1);
    Update(0.5f);
    EXPECT_EQ(reticle.GetKind(), 2);
    for (uint32_t q = 1; q < 5; ++q) EXPECT_TRUE(RetEmpty(reticle.Mesh(), q)) << q;
    const HudRect tex = RetTexPixels(reticle.Mesh(), 0);
    // The grenade's own 32 x 32 picture, not the rifle's 20 x 10 base.
    EXPECT_FLOAT_EQ(tex.x0, 165);
    EXPECT_FLOAT_EQ(tex.y0, 96);
    EXPECT_FLOAT_EQ(tex.x1, 197);
    EXPECT_FLOAT_EQ(tex.y1, 128);
    soldier.Hold(0);
    Update(0.5f);
    EXPECT_EQ(reticle.GetKind(), 1);
    const HudRect back = RetPixels(reticle.Mesh(), 2);
    EXPECT_FLOAT_EQ(back.y0, top.y0);
    EXPECT_FLOAT_EQ(back.x0, top.x0);
    // The right edge at texel 20 shows that the centre has the rifle's art again as well as the
    // arms.
    EXPECT_FLOAT_EQ(RetTexPixels(reticle.Mesh(), 0).x1, 20);
}

TEST_F(Reticle, MissingTextureHidesWithOneLogLine)
{
    ReticleLogLines log;
    for (const char* name : {"", "nowhere.hvb"}) {
        ReticleLogLines::Lines().clear();
        const_cast<GunFile&>(*rifle->GetGun()).reticuleTextureName = HvString(name);
        // Holding the grenade for one update makes the return to slot 0 a change of item, which is
        // when the new texture name is taken up.
        soldier.Hold(1);
        Update(0);
        soldier.Hold(0);
        // Three frames with the same item must leave a single line: the failure is reported on the
        // switch, not on each frame.
        for (int frame = 0; frame < 3; ++frame) Update(0.2f);
        EXPECT_EQ(reticle.GetKind(), 8) << name;
        EXPECT_FALSE(reticle.IsShown()) << name;
        for (uint32_t q = 0; q < 5; ++q) EXPECT_TRUE(RetEmpty(reticle.Mesh(), q)) << name << " " << q;
        // Stops the test on a wrong count, since the next check reads element 0.
        ASSERT_EQ(ReticleLogLines::Lines().size(), 1u) << name;
        EXPECT_NE(ReticleLogLines::Lines()[0].find("HudReticle"), std::string::npos);
    }
}

TEST_F(Reticle, ColourIffOverNightVisionOverOption)
{
    in.colour = HvColor{1, 0, 0, 1};
    in.iffColour = HvColor{0, 0, 1, 1};
    reticle.Init();
    Update(0);
    struct Row {
        bool nv, iff;
        HvColor colour;
    };
    // IFF wins over night vision, which turns the reticle white, and the option colour applies
    // when both are off. The rows go back and forth to show that no earlier colour lingers. Only
    // Draw runs between them, so the colour is chosen at draw time and needs no Update.
    for (Row r : {Row{false, false, {1, 0, 0, 1}}, Row{true, false, {1, 1, 1, 1}}, Row{true, true, {0, 0, 1, 1}},
                  Row{true, false, {1, 1, 1, 1}}, Row{false, true, {0, 0, 1, 1}}, Row{false, false, {1, 0, 0, 1}}}) {
        in.nightVision = r.nv;
        in.iff = r.iff;
        reticle.Draw(nullptr);
        EXPECT_EQ(reticle.GetColour().red, r.colour.red) << r.nv << r.iff;
        EXPECT_EQ(reticle.GetColour().green, r.colour.green) << r.nv << r.iff;
        EXPECT_EQ(reticle.GetColour().blue, r.colour.blue) << r.nv << r.iff;
    }
}

TEST_F(Reticle, FreeAimMovesCentreAndArmsNotTheLauncherSight)
{
    Update(0);
    const HudRect centre = RetPixels(reticle.Mesh(), 0), top = RetPixels(reticle.Mesh(), 2);
    // An aim of 0.6 moves a tenth of the width, 64 of 640 pixels, and 0.45 a twentieth of the
    // height, 24 of 480. Screen y grows downwards, so a positive aimY lowers y0.
    in.freeAim = true;
    in.aimX = 0.6f;  // 64 pixels right
    in.aimY = 0.45f; // 24 pixels up
    Update(0);
    EXPECT_NEAR(RetPixels(reticle.Mesh(), 0).x0 - centre.x0, 64, 1e-3);
    EXPECT_NEAR(RetPixels(reticle.Mesh(), 0).y0 - centre.y0, -24, 1e-3);
    EXPECT_NEAR(RetPixels(reticle.Mesh(), 2).x0 - top.x0, 64, 1e-3);
    EXPECT_NEAR(RetPixels(reticle.Mesh(), 2).y0 - top.y0, -24, 1e-3);
    in.freeAim = false;
    Update(0);
    EXPECT_NEAR(RetPixels(reticle.Mesh(), 0).x0, centre.x0, 1e-3);

    // Binoculars: the sight's vertical line stays on the centre.
    soldier.Hold(2);
    // aimX still holds 0.6 here, so a sight that followed the aim would have its line start at
    // 382.5 instead of 318.5.
    in.freeAim = true;
    Update(0);
    EXPECT_EQ(reticle.GetKind(), 3);
    const HudRect line = RetPixels(reticle.Overlay(), 5);
    EXPECT_FLOAT_EQ(line.x0, 318.5f);
    EXPECT_FLOAT_EQ(line.x1, 320.5f);
    EXPECT_FLOAT_EQ(line.y1, 480);
}

TEST_F(Reticle, ScopeViewFollowsTheVariant)
{
    soldier.scoped = true;
    struct Row {
        int variant;
        float top; // scope image's top texel row
    };
    // The two images lie one above the other on the sheet: 49 + 86 = 135. Variant 1 is repeated to
    // show that an unchanged variant keeps its image, and the final 0 shows the way back.
    for (Row r : {Row{0, 49}, Row{1, 135}, Row{1, 135}, Row{0, 49}}) {
        Update(0, uint8_t(r.variant));
        EXPECT_EQ(reticle.GetScopeVariant(), r.variant);
        EXPECT_FLOAT_EQ(RetTexPixels(reticle.Overlay(), 0).y0, r.top) << r.variant;
        // 43 x 86 texels on the screen's centre.
        const HudRect p = RetPixels(reticle.Overlay(), 0);
        EXPECT_NEAR(p.x1 - p.x0, 43, 1e-3);
        EXPECT_NEAR(p.y1 - p.y0, 86, 1e-3);
    }
    soldier.scoped = false;
    // The loop ends on variant 0, so a reported 1 would mean the variant was taken over without a
    // scope.
    Update(0, 1);
    EXPECT_EQ(reticle.GetScopeVariant(), 0) << "no scope, no change";
}

TEST_F(Reticle, DrawnOnlyWithAShownReticleAndAVisibleSoldier)
{
    struct Row {
        int slot;
        bool soldier, hidden, drawn;
    };
    // Slot 4 is empty: kind 8 hides the reticle and with it the scope view,
    // which is drawn with the reticle otherwise.
    for (Row r : {Row{0, true, false, true}, Row{0, true, true, false}, Row{0, false, false, false},
                  Row{4, true, false, false}, Row{2, true, false, true}}) {
        soldier.Hold(r.slot);
        soldier.scoped = true;
        soldier.SetReticleHidden(r.hidden);
        in.soldier = &soldier;
        // The update sees the soldier in each row, so the reticle has its kind. Taking him away
        // only afterwards makes the third row test Draw's own check.
        Update(0);
        in.soldier = r.soldier ? &soldier : nullptr;
        // A drawn mesh has its device copy brought up to date.
        const_cast<HvDynamicMeshNode&>(reticle.Mesh()).deviceDirty = 1;
        // The flag is raised again in each row because a draw in an earlier row has cleared it; if
        // it is still 1 after Draw, the mesh was skipped.
        const_cast<HvDynamicMeshNode&>(reticle.Overlay()).deviceDirty = 1;
        reticle.Draw(nullptr);
        EXPECT_EQ(reticle.Mesh().deviceDirty == 0, r.drawn) << r.slot << r.soldier << r.hidden;
        EXPECT_EQ(reticle.Overlay().deviceDirty == 0, r.drawn) << r.slot << r.soldier << r.hidden;
    }
}

TEST_F(Reticle, TheCameraOverlayIsTheReticle)
{
    // This HUD makes a reticle of its own, apart from the fixture's, so it needs its own reader
    // before it can see the soldier.
    HudElements hud;
    EXPECT_FALSE(hud.HasCameraOverlay());
    EXPECT_EQ(hud.GetCameraOverlayState(), -1);
    hud.CameraOverlayCommand(0, 0); // nothing to update
    hud.CreateCameraOverlay();
    ASSERT_NE(hud.GetReticle(), nullptr);
    EXPECT_EQ(hud.GetCameraOverlayState(), -1) << "no kind before the first update";
    hud.GetReticle()->SetReader([this] { return in; });
    soldier.Hold(2);
    // The float travels as its bit pattern in an integer argument: 0.25 becomes 0x3E800000, where
    // an ordinary conversion would pass 0.
    hud.CameraOverlayCommand(std::bit_cast<uint32_t>(0.25f), 1);
    EXPECT_EQ(hud.GetCameraOverlayState(), 3);
    soldier.Hold(0);
    hud.CameraOverlayCommand(std::bit_cast<uint32_t>(0.25f), 1);
    EXPECT_EQ(hud.GetCameraOverlayState(), 1);
    // The pointer from GetReticle is not used past this call, and the state falls back to -1 as
    // before creation.
    hud.DestroyCameraOverlay();
    EXPECT_EQ(hud.GetCameraOverlayState(), -1);
}

TEST(ReticleSoldierQueries, ScopedMeansAHeldGunOfMotionType5)
{
    InventoryCatalogue catalogue;
    // A plain SimHuman, because ReticleSoldier would answer with its own flag.
    SimHuman soldier{HvString("s")};
    FirearmItem* rifle = soldier.GetInventory()->AddFirearmByName(0, "rifle.gun", 1);
    ASSERT_NE(rifle, nullptr);
    soldier.GetInventory()->AddThrownItemByName(1, "frag.prj", 1);
    GunFile& gun = const_cast<GunFile&>(*rifle->GetGun());
    struct Row {
        int slot, motionType;
        bool scoped;
    };
    // Slots 1 and 3 are tried while the rifle in slot 0 has motion type 5: a grenade or an empty
    // slot must give false, so the query looks at the held item and not at the whole inventory.
    for (Row r : {Row{0, 5, true}, Row{0, 2, false}, Row{1, 5, false}, Row{3, 5, false}}) {
        gun.weaponMotionType = r.motionType;
        soldier.currentState.itemIndex = r.slot;
        EXPECT_EQ(soldier.HasScopedWeapon(), r.scoped) << r.slot << " " << r.motionType;
    }
    EXPECT_FALSE(soldier.IsReticleHidden());
    soldier.SetReticleHidden(true);
    EXPECT_TRUE(soldier.IsReticleHidden());
}

} // namespace
