// The squad panel: the name as shown, the order icons of the local unit, the
// figures by condition and posture, the team tint, night vision, and when it
// is drawn at all.
#include "ui/hud/HudSquadPanel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "render/tests/RenderTestDevice.h"
#include "ui/hud/HudQuads.h"

namespace {

// Quad q's texture rectangle in pixels of the 256 x 256 sheet.
HudRect SquadTexOf(const HvDynamicMeshNode& mesh, uint32_t q)
{
    HudRect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (uint32_t k = 4 * q; k < 4 * q + 4; ++k) {
        r.x0 = std::min(r.x0, std::round(mesh.vertices[k].uv[0].u * 256));
        r.y0 = std::min(r.y0, std::round(mesh.vertices[k].uv[0].v * 256));
        r.x1 = std::max(r.x1, std::round(mesh.vertices[k].uv[0].u * 256));
        r.y1 = std::max(r.y1, std::round(mesh.vertices[k].uv[0].v * 256));
    }
    return r;
}

constexpr uint32_t kDay = 0xFFF2AE5Du, kNight = 0xFF50CC50u, kRed = 0xFFFF0000u, kYellow = 0xFFFFFF00u,
                   kBlue = 0xFF0000FFu;

class SquadPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        in.hasSoldier = true;
        in.name = u"John Smith";
        in.members = {HudSquadMember{}};
        in.hasLocalUnit = true;
        in.localUnit[0] = 1, in.localUnit[1] = 2, in.localUnit[2] = 3;
        panel.SetReader([this] { return in; });
    }
    // Draws and tells whether the mesh went to the device.
    bool Drawn()
    {
        const_cast<HvDynamicMeshNode&>(panel.Mesh()).deviceDirty = 1;
        panel.Draw(nullptr);
        return panel.Mesh().deviceDirty == 0;
    }
    void Send(uint16_t id, uint32_t a, uint32_t b, uint32_t c, int32_t value)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        m->AddParam(HvULong::Create(a));
        m->AddParam(HvULong::Create(b));
        m->AddParam(HvULong::Create(c));
        m->AddParam(HvInt::Create(value));
        panel.HandleGameMessage(m);
        m->Release();
    }
    uint32_t Packed(uint32_t q) { return panel.Mesh().vertices[4 * q].packed; }

    rendertest::CountingDevice device;
    HudSquadInputs in;
    HudSquadPanel panel;
};

TEST(SquadPanelName, FirstWordDroppedUnlessARemoteSoldierInMultiplayer)
{
    struct Row {
        const char16_t* name;
        bool multiplayer;
        int32_t controlKind;
        const char16_t* shown;
    };
    for (Row r : {Row{u"John Smith", false, 1, u" SMITH"}, Row{u"John Smith", false, 2, u" SMITH"},
                  Row{u"John Smith", true, 1, u" SMITH"}, Row{u"John Smith", true, 2, u"JOHN SMITH"},
                  Row{u"Hawk", false, 1, u"HAWK"}, Row{u"a b c", false, 1, u" B C"}, Row{u"", false, 1, u""}})
        EXPECT_EQ(HudSquadPanel::ShownName(r.name, r.multiplayer, r.controlKind), r.shown) << r.multiplayer;
}

TEST_F(SquadPanel, NameAsDrawn)
{
    in.multiplayer = true;
    in.controlKind = 0;
    ASSERT_TRUE(Drawn());
    EXPECT_EQ(panel.GetName(), u"JOHN SMITH");
}

TEST_F(SquadPanel, OrdersOfTheLocalUnitOnly)
{
    ASSERT_TRUE(Drawn());
    struct Row {
        uint16_t id;
        uint32_t unit[3];
        bool localUnit;
        int32_t value;
        uint32_t quad;
        float left; // the icon's left edge on the sheet afterwards
    };
    for (Row r : {Row{417, {1, 2, 3}, true, 0, 7, 89}, Row{417, {1, 2, 3}, true, 1, 7, 59},
                  Row{417, {1, 2, 3}, true, 0, 7, 89}, Row{417, {1, 2, 3}, true, 2, 7, 59},
                  Row{418, {1, 2, 3}, true, 0, 8, 149}, Row{418, {1, 2, 3}, true, 2, 8, 119},
                  Row{418, {1, 2, 4}, true, 0, 8, 119}, Row{418, {9, 2, 3}, true, 0, 8, 119},
                  Row{418, {1, 2, 3}, false, 0, 8, 119}, Row{464, {1, 2, 3}, true, 1, 6, 0},
                  Row{464, {1, 2, 3}, true, 0, 6, 29}}) {
        in.hasLocalUnit = r.localUnit;
        Send(r.id, r.unit[0], r.unit[1], r.unit[2], r.value);
        EXPECT_EQ(SquadTexOf(panel.Mesh(), r.quad).x0, r.left) << r.id << " " << r.value;
    }
}

TEST_F(SquadPanel, FiguresByConditionAndPosture)
{
    struct Row {
        std::vector<HudSquadMember> members;
        uint32_t colours[3]; // quads 5, 4, 3
        float lefts[3];      // their images' left edges (0: empty)
    };
    const HudSquadMember ok{}, dead{true, false, 0}, hurt{false, true, 0}, prone{false, false, 2},
        deadProne{true, true, 1};
    for (const Row& r :
         {Row{{ok}, {kDay, kDay, kDay}, {60, 0, 0}}, Row{{prone, hurt}, {kDay, kYellow, kDay}, {88, 27, 0}},
          Row{{ok, dead, deadProne}, {kDay, kRed, kRed}, {60, 27, 45}},
          // The fourth and fifth have no figure: the soldier's stays his.
          Row{{hurt, ok, ok, dead, deadProne}, {kYellow, kDay, kDay}, {60, 27, 27}}}) {
        in.members = r.members;
        HudSquadPanel fresh;
        fresh.SetReader([this] { return in; });
        fresh.Draw(nullptr);
        const uint32_t quads[3] = {5, 4, 3};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(fresh.Mesh().vertices[4 * quads[k]].packed, r.colours[k]) << r.members.size() << " " << k;
            EXPECT_EQ(SquadTexOf(fresh.Mesh(), quads[k]).x0, r.lefts[k]) << r.members.size() << " " << k;
        }
    }
}

TEST_F(SquadPanel, TeamTintInMultiplayerOnly)
{
    struct Row {
        bool multiplayer;
        int32_t code;
        uint32_t background;
    };
    for (Row r : {Row{true, 2, kBlue}, Row{true, 1, kRed}, Row{false, 2, kDay}, Row{true, 9, kDay}}) {
        in.multiplayer = r.multiplayer;
        in.teamColourCode = r.code;
        HudSquadPanel fresh;
        fresh.SetReader([this] { return in; });
        fresh.Draw(nullptr);
        EXPECT_EQ(fresh.Mesh().vertices[0].packed, r.background) << r.multiplayer << " " << r.code;
    }
}

TEST_F(SquadPanel, NightVisionTurnsEverythingGreenAtOnce)
{
    in.members = {HudSquadMember{}, HudSquadMember{}, HudSquadMember{false, true, 0}};
    ASSERT_TRUE(Drawn());
    in.nightVision = true;
    Drawn();
    for (uint32_t q : {0u, 1u, 5u, 4u, 8u}) EXPECT_EQ(Packed(q), kNight) << q;
    EXPECT_EQ(Packed(3), kYellow) << "the wounded stay yellow";
}

TEST_F(SquadPanel, WhenItIsDrawn)
{
    struct Row {
        bool soldier, commandMode, toggle;
        bool drawn;
    };
    for (Row r : {Row{true, false, false, true}, Row{false, false, false, false}, Row{true, true, false, false},
                  Row{true, false, true, false}, Row{true, false, true, true}}) {
        in.hasSoldier = r.soldier;
        in.commandModeVisible = r.commandMode;
        if (r.toggle) {
            HvGameMessage* m = HvGameMessage::Create(HudSquadPanel::kMsgToggle);
            m->AddParam(HvBool::Create(true));
            panel.HandleGameMessage(m);
            m->Release();
        }
        EXPECT_EQ(Drawn(), r.drawn) << r.soldier << r.commandMode << r.toggle;
    }
    // While the command mode hides the panel its members keep changing.
    in.hasSoldier = true;
    in.commandModeVisible = true;
    in.members = {HudSquadMember{true, false, 0}};
    EXPECT_FALSE(Drawn());
    EXPECT_EQ(Packed(5), kRed);
}

} // namespace
