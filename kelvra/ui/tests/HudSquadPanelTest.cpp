// The squad panel: the name as shown, the order icons of the local unit, the
// figures by condition and posture, the team tint, night vision, and when it
// is drawn at all.
#include "ui/hud/HudSquadPanel.h"

#include <gtest/gtest.h>

#include <cmath>

#include <map>
#include <memory>
#include <string>

#include "foundation/HvFileData.h"
#include "framework/HvClassUtils.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "multiplayer/OrlCompanyInfo.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"
#include "framework/HvTypedValue.h"
#include "render/tests/RenderTestDevice.h"
#include "ui/hud/HudQuads.h"

namespace {

// Quad q's texture rectangle in pixels of the 256 x 256 sheet.
HudRect SquadTexOf(const HvDynamicMeshNode& mesh, uint32_t q)
{
    // Starts inside out, so the first vertex replaces all four bounds. Taking the minimum and
    // maximum makes the result independent of the order of the corners and of a flipped image.
    HudRect r{1e9f, 1e9f, -1e9f, -1e9f};
    // Each quad owns four vertices in a row: quad 7 has vertices 28 to 31. Rounding removes the
    // float error of the division by 256, so the edges can be compared exactly.
    for (uint32_t k = 4 * q; k < 4 * q + 4; ++k) {
        r.x0 = std::min(r.x0, std::round(mesh.vertices[k].uv[0].u * 256));
        r.y0 = std::min(r.y0, std::round(mesh.vertices[k].uv[0].v * 256));
        r.x1 = std::max(r.x1, std::round(mesh.vertices[k].uv[0].u * 256));
        r.y1 = std::max(r.y1, std::round(mesh.vertices[k].uv[0].v * 256));
    }
    return r;
}

// Packed as alpha, red, green, blue from the high byte down: kDay is opaque (242, 174, 93).
constexpr uint32_t kDay = 0xFFF2AE5Du, kNight = 0xFF50CC50u, kRed = 0xFFFF0000u, kYellow = 0xFFFFFF00u,
                   kBlue = 0xFF0000FFu;

// The panel pulls its data through the reader, which returns the current `in`. A test therefore
// changes `in` and draws or sends a message again, without passing the panel anything. `in` and
// the device are declared before the panel and so outlive it.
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
        // Drawing clears this flag when the mesh is uploaded. It is set by hand first, because a
        // flag already cleared by an earlier draw would make a hidden panel look drawn.
        const_cast<HvDynamicMeshNode&>(panel.Mesh()).deviceDirty = 1;
        panel.Draw(nullptr);
        return panel.Mesh().deviceDirty == 0;
    }
    // The first three parameters name the unit an order is for, and the fourth is the order's
    // value. The panel compares the unit with localUnit, so the order of the parameters matters.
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
    // The name is put in capitals and cut at its first space, which itself stays: "a b c" becomes
    // " B C". A name without a space is kept whole. Control kind matters in multiplayer alone,
    // where kind 2 keeps the first word and kind 1 loses it.
    for (Row r : {Row{u"John Smith", false, 1, u" SMITH"}, Row{u"John Smith", false, 2, u" SMITH"},
                  Row{u"John Smith", true, 1, u" SMITH"}, Row{u"John Smith", true, 2, u"JOHN SMITH"},
                  Row{u"Hawk", false, 1, u"HAWK"}, Row{u"a b c", false, 1, u" B C"}, Row{u"", false, 1, u""}})
        EXPECT_EQ(HudSquadPanel::ShownName(r.name, r.multiplayer, r.controlKind), r.shown) << r.multiplayer;
}

TEST_F(SquadPanel, NameAsDrawn)
{
    // Control kind 0 in multiplayer also keeps the whole name, here checked through the reader and
    // a draw instead of a direct call to ShownName.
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
    // The rows run in order on one panel, so each starts from the icons the last one left. A
    // refused order must therefore show the earlier edge: after 418 with value 2 sets quad 8 to
    // 119, the next three rows send 0, which would give 149, for another unit or with no local
    // unit, and 119 stays.
    for (Row r : {Row{417, {1, 2, 3}, true, 0, 7, 89}, Row{417, {1, 2, 3}, true, 1, 7, 59},
                  Row{417, {1, 2, 3}, true, 0, 7, 89}, Row{417, {1, 2, 3}, true, 2, 7, 59},
                  Row{418, {1, 2, 3}, true, 0, 8, 149}, Row{418, {1, 2, 3}, true, 2, 8, 119},
                  Row{418, {1, 2, 4}, true, 0, 8, 119}, Row{418, {9, 2, 3}, true, 0, 8, 119},
                  Row{418, {1, 2, 3}, false, 0, 8, 119}, Row{464, {1, 2, 3}, true, 1, 6, 0},
                  Row{464, {1, 2, 3}, true, 0, 6, 29}}) {
        // No draw comes between this change and the message, so the row without a local unit
        // passes only if the panel asks its reader while it handles the message.
        in.hasLocalUnit = r.localUnit;
        Send(r.id, r.unit[0], r.unit[1], r.unit[2], r.value);
        EXPECT_EQ(SquadTexOf(panel.Mesh(), r.quad).x0, r.left) << r.id << " " << r.value;
    }
}

TEST_F(SquadPanel, FiguresByConditionAndPosture)
{
    struct Row {
        // The first member is the viewed soldier and goes to quad 5, the second to quad 4, the
        // third to quad 3. A place without a member keeps the day colour and an image whose left
        // edge is 0.
        std::vector<HudSquadMember> members;
        uint32_t colours[3]; // quads 5, 4, 3
        float lefts[3];      // their images' left edges (0: empty)
    };
    // The values are destroyed, wounded, posture. deadProne is both destroyed and wounded and is
    // expected red, so destroyed takes precedence over wounded.
    const HudSquadMember ok{}, dead{true, false, 0}, hurt{false, true, 0}, prone{false, false, 2},
        deadProne{true, true, 1};
    for (const Row& r :
         {Row{{ok}, {kDay, kDay, kDay}, {60, 0, 0}}, Row{{prone, hurt}, {kDay, kYellow, kDay}, {88, 27, 0}},
          Row{{ok, dead, deadProne}, {kDay, kRed, kRed}, {60, 27, 45}},
          // The fourth and fifth have no figure: the soldier's stays his.
          Row{{hurt, ok, ok, dead, deadProne}, {kYellow, kDay, kDay}, {60, 27, 27}}}) {
        in.members = r.members;
        // A new panel for each row, so that no figure or colour from a longer roster before it can
        // remain and hide a missing update.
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
    // Code 1 is red and code 2 blue. A code without a tint, such as 9, leaves the background in
    // the day colour, as does any code outside multiplayer. Vertex 0 belongs to quad 0, the
    // background.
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
    // The first draw has already coloured the quads for the day, so the next one has to repaint
    // them all, not just those whose member changed. Quad 3 is the third member, whose wound
    // colour wins over the green.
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
    // One panel serves all rows and the toggle persists: the fourth row's message hides it and the
    // fifth row's identical message shows it again. Reordering these rows changes what they
    // expect.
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
    // Quad 5 is expected red although nothing is drawn, so Draw must bring the figures up to date
    // before it decides to stop. Otherwise the panel would come back with an old roster.
    in.commandModeVisible = true;
    in.members = {HudSquadMember{true, false, 0}};
    EXPECT_FALSE(Drawn());
    EXPECT_EQ(Packed(5), kRed);
}

// The game's reader over the rules' organisation: one company, one platoon,
// a fire team of soldiers 10, 11 and 12, the viewed soldier 11 (its second
// member); soldier 12 wounded, 10 dead.
class SquadGame : public ::testing::Test {
protected:
    // Publishes itself while it lives and withdraws on destruction, so no pointer to a deleted
    // router stays published for the next test.
    class Router : public HvGameMessageMgr {
    public:
        Router() : HvGameMessageMgr(515) { Publish(this); }
        ~Router() override { Publish(nullptr); }
    };
    void SetUp() override
    {
        HvFileData::CreateGlobal();
        classes = HvClassUtils::GetInstance();
        classes->Initialize();
        router = new Router;
        router->Initialize();
        state = OrlStateMgr::GetInstance();
        state->Initialize("Kelvra", "");
        rules = OrlRulesMgr::GetInstance();
        rules->Initialize("Kelvra", 1, 0x100, 0x100);
        // The roster is made before the soldiers, and each soldier's indices below must agree with
        // it: ids 10, 11 and 12 are members 0, 1 and 2 of team 0 in platoon 0 of company 0.
        Organise({10, 11, 12});
        for (int32_t id : {10, 11, 12}) {
            auto h = std::make_unique<SimHuman>(HvString("Pvt Soldier"));
            h->SetObjectId(id);
            h->companyIndex = h->platoonIndex = h->teamIndex = 0;
            h->memberIndex = id - 10;
            soldiers[id] = std::move(h);
        }
        soldiers[12]->currentState.woundBits = 1u << 6; // the head
        // A death time other than 0 is what marks soldier 10 as destroyed here; nothing else about
        // him is changed.
        soldiers[10]->currentState.deathTime = 3.0f;
        soldiers[11]->motion->posture = 1;
    }
    void TearDown() override
    {
        // Taken down in the reverse of the order in SetUp: the rules and the state go before the
        // router, and the class utilities and file data they were started on go last.
        rules->Release();
        state->Release();
        router->Release();
        delete classes;
        HvFileData::DestroyGlobal();
    }
    // Calls the rules' handler directly instead of going through the router, then gives up the
    // reference from Create, so callers must not use the message afterwards.
    void Post(HvGameMessage* m, void (OrlRulesMgr::*handle)(HvGameMessage*))
    {
        (rules->*handle)(m);
        m->Release();
    }
    // A company "c" with platoon "p" and fire team "_Alpha" of these ids.
    void Organise(std::initializer_list<uint32_t> ids)
    {
        // The company has to exist before its platoon, and the platoon before its fire team. The
        // ids are then assigned in the order given, which decides each one's place in the team.
        HvGameMessage* company = HvGameMessage::Create(141);
        company->AddParam(HvStr::Create("c"));
        company->AddParam(HvULong::Create(0));
        company->AddParam(HvBool::Create(true));
        Post(company, &OrlRulesMgr::HandleAddCompany);
        HvGameMessage* platoon = HvGameMessage::Create(142);
        platoon->AddParam(HvStr::Create("p"));
        platoon->AddParam(HvULong::Create(0));
        Post(platoon, &OrlRulesMgr::HandleAddPlatoon);
        HvGameMessage* team = HvGameMessage::Create(143);
        team->AddParam(HvStr::Create("_Alpha"));
        team->AddParam(HvULong::Create(0));
        team->AddParam(HvULong::Create(0));
        Post(team, &OrlRulesMgr::HandleAddFireTeam);
        for (uint32_t id : ids) {
            OrlMemberAssignment a;
            a.memberId = id;
            rules->GetCompany(0)->Assign(a, false);
        }
    }
    // GatherSquad takes a plain function and a context pointer, so this is static and gets the
    // fixture back from `self`. An id that is not in the map gives null, which the roster shows as
    // a destroyed member.
    static ISimHuman* Find(int32_t id, void* self)
    {
        auto& map = static_cast<SquadGame*>(self)->soldiers;
        auto it = map.find(id);
        return it == map.end() ? nullptr : it->second->GetSimHuman();
    }
    // A negative id means that no soldier is viewed; otherwise the id must be one in `soldiers`.
    // Each call returns a fresh snapshot, so a test gathers again after it changes a soldier or
    // the rules.
    HudSquadInputs Gather(int32_t soldier)
    {
        HudSquadInputs in;
        in.multiplayer = multiplayer;
        HudSquadPanel::GatherSquad(in, soldier < 0 ? nullptr : soldiers[soldier].get(), rules, state->GetGameInfo(),
                                   &Find, this);
        return in;
    }
    HvClassUtils* classes = nullptr;
    Router* router = nullptr;
    OrlStateMgr* state = nullptr;
    OrlRulesMgr* rules = nullptr;
    bool multiplayer = false;
    std::map<int32_t, std::unique_ptr<SimHuman>> soldiers;
};

// (destroyed, wounded, posture) of each member as gathered.
std::string Members(const HudSquadInputs& in)
{
    // One letter, the posture and a space for each member. "-1 W0 D0 " therefore reads as unhurt
    // in posture 1, wounded in posture 0, destroyed in posture 0; the "-1" is no negative number.
    std::string out;
    for (const HudSquadMember& m : in.members)
        out += std::string(m.destroyed ? "D" : m.wounded ? "W" : "-") + std::to_string(m.motionState) + " ";
    return out;
}

struct SquadCase {
    const char* label;
    int32_t soldier;
    int32_t memberIndex;                  // -1: leave as organised
    int32_t gone;                         // a soldier the lookup no longer finds; -1 none
    bool unorganised;                     // the soldier in no fire team of the rules
    const char* members;
};

// Adds the parameter to the SquadGame fixture, so every row starts from a newly built company and
// may erase or alter soldiers freely.
class SquadGameCases : public SquadGame, public ::testing::WithParamInterface<SquadCase> {};

TEST_P(SquadGameCases, TheFireTeamFromTheSoldierOn)
{
    const SquadCase& c = GetParam();
    if (c.gone >= 0) soldiers.erase(c.gone);
    SimHuman& soldier = *soldiers[c.soldier];
    if (c.memberIndex >= 0) soldier.memberIndex = c.memberIndex;
    // Only the soldier's own index is changed; the rules still list him. The gathering has to
    // start from the soldier's indices, and without a company it returns him alone.
    if (c.unorganised) soldier.companyIndex = -1;
    const HudSquadInputs in = Gather(c.soldier);
    EXPECT_TRUE(in.hasSoldier);
    EXPECT_EQ(Members(in), c.members);
}

// The roster starts at the viewed soldier and wraps round the team: 12 at index 2 is followed by
// 10 and then 11, giving "W0 D0 -1 ". A soldier who cannot be found keeps his place as "D0". Index
// 3 is one past the last of three members. The labels become test names, so they may hold letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Rosters, SquadGameCases,
    ::testing::Values(SquadCase{"SecondMemberThenThoseAfterHim", 11, -1, -1, false, "-1 W0 D0 "},
                      SquadCase{"FirstMember", 10, -1, -1, false, "D0 -1 W0 "},
                      SquadCase{"LastMemberWrapsToTheFirst", 12, -1, -1, false, "W0 D0 -1 "},
                      SquadCase{"AGoneSoldierIsLost", 11, -1, 12, false, "-1 D0 D0 "},
                      SquadCase{"NoFireTeamLeavesHimAlone", 11, -1, -1, true, "-1 "},
                      SquadCase{"AnIndexPastTheTeamLeavesHimAlone", 11, 3, -1, false, "-1 "}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SquadGame, TheLocalUnitIsTheRulesAlphaTeam)
{
    HudSquadInputs in = Gather(-1);
    EXPECT_FALSE(in.hasLocalUnit) << "none before the rules know it";
    EXPECT_FALSE(in.hasSoldier);
    // The last three values, 2, 5 and 7, become the local unit in that order, the three numbers an
    // order message has to match. No viewed soldier is needed for this.
    rules->SetFireTeamEntry(0, OrlRulesMgr::FireTeamEntry{1, 2, 5, 7});
    in = Gather(-1);
    ASSERT_TRUE(in.hasLocalUnit);
    EXPECT_EQ(in.localUnit[0], 2u);
    EXPECT_EQ(in.localUnit[1], 5u);
    EXPECT_EQ(in.localUnit[2], 7u);
}

TEST_F(SquadGame, NameAndControlKind)
{
    soldiers[11]->SetAIControlled(0);
    HudSquadInputs in = Gather(11);
    // Copies the 16-bit characters one by one into a narrow string for the comparison, which is
    // enough for a plain ASCII name.
    EXPECT_EQ(std::string(in.name.begin(), in.name.end()), "Pvt Soldier");
    EXPECT_EQ(in.controlKind, 0);
    soldiers[11]->SetAIControlled(1);
    EXPECT_EQ(Gather(11).controlKind, 1);
}

// The tint code: the settings' colour of the team the platoon's company
// number names, in multiplayer only.
TEST_F(SquadGame, TeamColourOfThePlatoonsTeamInMultiplayer)
{
    struct Row {
        bool multiplayer;
        uint32_t platoonTeam;
        int32_t expected;
    };
    // The team number indexes this list from 0: team 1 gives 2, team 2 gives 4 and team 4 gives 3.
    // Team 0 gives 0 without a lookup, and a number past the end, such as 9, gives the first
    // entry, 5.
    state->GetGameInfo()->platoonCompanies = {5, 2, 4, 1, 3};
    for (Row r : {Row{true, 1, 2}, Row{true, 2, 4}, Row{true, 4, 3}, Row{true, 0, 0}, Row{true, 9, 5},
                  Row{false, 2, 0}}) {
        rules->GetPlatoon(0, 0)->value2 = r.platoonTeam;
        multiplayer = r.multiplayer;
        EXPECT_EQ(Gather(11).teamColourCode, r.expected) << r.multiplayer << " " << r.platoonTeam;
    }
    // Starts at -1 to show that a failed lookup leaves the caller's variable as it was.
    int32_t team = -1;
    EXPECT_FALSE(rules->GetObjectTeam(99, team)) << "in no fire team";
    EXPECT_EQ(team, -1);
}

// Drawn from the gathered roster: the three figures in their colours.
TEST_F(SquadGame, ThePanelShowsTheWholeSquad)
{
    rendertest::CountingDevice device;
    HudSquadPanel panel;
    // Joins both halves: the roster gathered from the rules for soldier 11 is 11, 12, 10, which
    // fills quads 5, 4 and 3 in that order.
    panel.SetReader([this] { return Gather(11); });
    panel.Draw(nullptr);
    EXPECT_EQ(panel.Mesh().vertices[4 * 5].packed, kDay) << "the soldier";
    EXPECT_EQ(panel.Mesh().vertices[4 * 4].packed, kYellow) << "the next member, wounded";
    EXPECT_EQ(panel.Mesh().vertices[4 * 3].packed, kRed) << "the last, dead";
}

} // namespace
