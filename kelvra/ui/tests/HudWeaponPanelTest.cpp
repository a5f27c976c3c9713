// The weapon panel: fire-mode quads, slot frames, the count backing's colour,
// the reserve text, its toggle and refresh messages, its places at two
// display sizes, and nothing at all without a soldier.
#include "ui/hud/HudWeaponPanel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/Inventory.h"
#include "data/InventoryItem.h"
#include "data/tests/InventoryCatalogue.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "sim/human/SimHuman.h"
#include "ui/hud/HudQuads.h"

namespace {

// The top edge of a quad's texture, in pixels of the 256 x 256 atlas.
float TexTop(const HvDynamicMeshNode& mesh, uint32_t first)
{
    return std::round(std::min(mesh.vertices[first].uv[0].v, mesh.vertices[first + 2].uv[0].v) * 256.0f);
}
float TexLeft(const HvDynamicMeshNode& mesh, uint32_t first)
{
    return std::round(std::min(mesh.vertices[first].uv[0].u, mesh.vertices[first + 1].uv[0].u) * 256.0f);
}

class WeaponPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        FirearmItem* rifle = soldier.GetInventory()->AddFirearmByName(0, "rifle.gun", 3);
        ASSERT_NE(rifle, nullptr);
        soldier.GetInventory()->AddThrownItemByName(1, "frag.prj", 4);
        soldier.GetInventory()->AddHandHeldItemByName(3, "sensor.itm", 1);
        panel.SetSoldier(&soldier);
        panel.SetRules(HudSlotRules{0, 1});
    }
    void Rounds(int n)
    {
        auto* rifle = static_cast<FirearmItem*>(soldier.GetInventory()->GetItem(0));
        rifle->SetRounds(rifle->GetCurrentMagazine(), uint16_t(n));
    }
    InventoryCatalogue catalogue; // with its own message router
    SimHuman soldier{HvString("s")};
    HudWeaponPanel panel;
};

TEST_F(WeaponPanel, FireModeQuadByCode)
{
    struct Row {
        int code;
        bool hidden;
        float top; // the fire-mode image's top edge in the atlas
    };
    // 0, 1 and 3 pick their images; 2 (no firearm) hides the quad, and a
    // code after it shows it again; a negative code counts as 2; an unknown
    // one keeps the image.
    for (Row r : {Row{0, false, 158}, Row{1, false, 147}, Row{3, false, 136}, Row{2, true, 136}, Row{1, false, 147},
                  Row{-5, true, 147}, Row{7, false, 147}}) {
        panel.Update(0, r.code);
        EXPECT_EQ(panel.FireModeMesh().hidden != 0, r.hidden) << r.code;
        EXPECT_EQ(TexTop(panel.FireModeMesh(), 0), r.top) << r.code;
    }
    EXPECT_EQ(panel.GetFireMode(), 7);
}

TEST_F(WeaponPanel, FramesFollowTheSelectedSlot)
{
    struct Row {
        int slot;
        float lefts[4]; // the four frames' left edges in the atlas
    };
    for (Row r : {Row{0, {53, 0, 105, 105}}, Row{1, {0, 53, 105, 105}}, Row{2, {0, 0, 138, 105}},
                  Row{3, {0, 0, 105, 138}}, Row{9, {0, 0, 105, 138}}}) {
        panel.Update(int8_t(r.slot), 0);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(TexLeft(panel.MainMesh(), uint32_t(4 * (2 + k))), r.lefts[k]) << r.slot << " frame " << k;
    }
    EXPECT_EQ(panel.GetShownSlot(), 9) << "kept as shown, though it moves no frame";
}

TEST_F(WeaponPanel, CountBackingAndReserveText)
{
    struct Row {
        int slot, rounds;
        uint32_t backing; // packed colour of main quad 1
        int ready;
        const char16_t* reserve;
    };
    const uint32_t panelColour = 0xFFF2AE5Du; // (242, 174, 93)
    for (Row r : {Row{0, 9, 0xFFFFFF00u, 9, u"3"}, Row{0, 10, panelColour, 10, u"3"}, Row{0, 0, 0xFFFF0000u, 0, u"2"},
                  Row{1, 30, panelColour, 4, u"-"}, Row{2, 30, panelColour, -1, u"-"}}) {
        Rounds(r.rounds);
        panel.Update(int8_t(r.slot), 0);
        EXPECT_EQ(panel.MainMesh().vertices[4].packed, r.backing) << r.slot << " " << r.rounds;
        EXPECT_EQ(panel.GetStatus().ready, r.ready) << r.slot << " " << r.rounds;
        EXPECT_EQ(panel.ReserveText(), r.reserve) << r.slot << " " << r.rounds;
    }
    EXPECT_EQ(panel.MainMesh().vertices[0].packed, panelColour);
}

TEST_F(WeaponPanel, RefreshesOnlyWhenSomethingChanged)
{
    panel.Update(0, 0);
    EXPECT_FALSE(panel.IsDirty());
    const_cast<HvDynamicMeshNode&>(panel.MainMesh()).texCoordsDirty = 0;
    panel.Update(0, 0);
    EXPECT_EQ(panel.MainMesh().texCoordsDirty, 0) << "the same inputs change no quad";
    // The followed soldier's inventory changed (123 with his id), or another
    // soldier is followed (24).
    HvGameMessage* follow = HvGameMessage::Create(HudWeaponPanel::kMsgFollow);
    follow->AddParam(HvLong::Create(42));
    panel.HandleGameMessage(follow);
    follow->Release();
    EXPECT_TRUE(panel.IsDirty());
    panel.Update(0, 0);
    HvGameMessage* other = HvGameMessage::Create(HudWeaponPanel::kMsgInventory);
    other->AddParam(HvLong::Create(7));
    panel.HandleGameMessage(other);
    other->Release();
    EXPECT_FALSE(panel.IsDirty()) << "someone else's inventory";
    HvGameMessage* his = HvGameMessage::Create(HudWeaponPanel::kMsgInventory);
    his->AddParam(HvLong::Create(42));
    panel.HandleGameMessage(his);
    his->Release();
    EXPECT_TRUE(panel.IsDirty());
    // The toggle acts on true only.
    for (auto [value, shown] : {std::pair{true, false}, std::pair{false, false}, std::pair{true, true}}) {
        HvGameMessage* toggle = HvGameMessage::Create(HudWeaponPanel::kMsgToggle);
        toggle->AddParam(HvBool::Create(value));
        panel.HandleGameMessage(toggle);
        toggle->Release();
        EXPECT_EQ(panel.IsShown(), shown);
    }
}

TEST_F(WeaponPanel, PicturesAreTheCatalogueFilesBaseNames)
{
    EXPECT_EQ(HudWeaponPanel::PictureName("data\\equip\\rifle.gun"), "rifle.hvb");
    EXPECT_EQ(HudWeaponPanel::PictureName("frag.prj"), "frag.hvb");
    EXPECT_EQ(HudWeaponPanel::PictureName("noext"), "noext.hvb");
    panel.Update(0, 0);
    EXPECT_EQ(panel.IconMesh(0).hidden, 0);
    EXPECT_EQ(panel.IconMesh(2).hidden, 1) << "an empty slot shows no picture";
}

class PanelDevice : public rendertest::CountingDevice {
public:
    PanelDevice(int32_t w, int32_t h) : w_(w), h_(h) {}
    int32_t GetWidth() const override { return w_; }
    int32_t GetHeight() const override { return h_; }

private:
    int32_t w_, h_;
};

TEST_F(WeaponPanel, KeepsItsDistanceFromTheCornerInWholePixelsTimesTheScale)
{
    struct Row {
        int w, h;
        float x0, y0; // the background's top-left corner in pixels
    };
    // 470.5 and 418.5 units from the left and top: 169.5 and 61.5 units from
    // the right and bottom edges.
    for (Row r : {Row{640, 480, 470.5f, 418.5f}, Row{1280, 960, 1280 - 338.5f, 960 - 122.5f},
                  Row{1024, 768, 1024 - 169.5f, 768 - 61.5f}}) {
        PanelDevice device(r.w, r.h);
        HudWeaponPanel p;
        p.SetSoldier(&soldier);
        p.Update(0, 0);
        EXPECT_FLOAT_EQ(p.MainMesh().vertices[0].position.x * float(r.w), r.x0) << r.w;
        EXPECT_FLOAT_EQ(p.MainMesh().vertices[0].position.y * float(r.h), r.y0) << r.w;
    }
}

TEST(WeaponPanelAlone, WithoutASoldierNothingIsDrawn)
{
    HvRendererStateSets::Install();
    rendertest::D3D8Device device;
    HvCamera view;
    view.nearZ = 1;
    view.farZ = 100;
    view.UpdateTransform();
    view.Apply();
    HudWeaponPanel panel;
    panel.SetSoldier(nullptr);
    panel.Update(0, 0);
    device.Log().Clear();
    panel.Draw(&view);
    EXPECT_EQ(device.Log().Count("DrawIndexedPrimitive"), 0u);
}

} // namespace
