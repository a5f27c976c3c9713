// The menus' 3-D view inside the screens that show it, drawn on the OpenGL
// device: the briefing's team page with its three soldiers standing in the
// sample menu room, and the lobby's soldier page with the chosen soldier
// holding his kit's first weapon beside the kit's rows and pictures.
#include <gtest/gtest.h>

#include "SPServicesFake.h"
#include "ScreenGolden.h"
#include "ScreenServicesFake.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvScene.h"
#include "core/PathMapper.h"
#include "data/KitRestriction.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvModsSystem.h"
#include "foundation/HvRandom.h"
#include "multiplayer/OrlGameInfo.h"
#include "scene/device/HvSceneDeviceParts.h"
#include "screens/MPPCPregame.h"
#include "screens/SPBriefing.h"
#include "screens/ScreenText.h"
#include "scene/rooms/HvSceneNode.h"
#include "ui/OrlUIDataMgr.h"
#include "ui/game/UIHuman.h"
#include "ui/game/UIView3D.h"
#include "scene/animation/HvMotion.h"
#include "scene/animation/OrlMotionMgr.h"
#include "ui/components/HvComponentFactory.h"

using namespace screentest;

namespace {

const ActorFile* Actor(const char* file) { return OrlDataMgr::GetInstance()->GetActor(HvString(file)); }

// The sample data and its mods for the soldiers' files, the UI data manager
// with its view on the display's camera, and both taken down again.
void StageMenuView(GoldenShot& shot, std::function<void()> records)
{
    shot.before = [records] {
        HvSceneDeviceParts::Install();
        core::SetGameFolder(std::string(CORVANE_SAMPLE_DATA_DIR) + "/..");
        CreateModsSystem(nullptr);
        GetModsSystem()->ScanMods();
        g_HvRandom.Seed(3);
        HvClock::GetInstance()->gameTime = 0.0f;
        records();
    };
    shot.withDisplay = [] { OrlUIDataMgr::GetInstance()->Initialize(); };
    shot.beforeDisplayGoes = [] {
        delete OrlUIDataMgr::Existing();
        if (OrlDataMgr* d = OrlDataMgr::Existing()) d->Release();
    };
}

void EndMenuView()
{
    DestroyModsSystem();
    core::SetGameFolder("");
}

// Pixels that are neither the screen's panel nor the clear colour inside a
// rectangle of the 640 x 480 picture.
int Drawn(uint32_t width, const std::vector<uint8_t>& rgba, const UIView3D::Rect& r)
{
    const uint8_t* panel = &rgba[(size_t(r.top) * width + size_t(r.left)) * 4];
    int n = 0;
    for (int y = int(r.top); y < int(r.bottom); ++y)
        for (int x = int(r.left); x < int(r.right); ++x) {
            const uint8_t* p = &rgba[(size_t(y) * width + size_t(x)) * 4];
            if (std::abs(p[0] - panel[0]) + std::abs(p[1] - panel[1]) + std::abs(p[2] - panel[2]) > 24) ++n;
        }
    return n;
}

// The shot drawn, with at least that many pixels of the view drawn in its rectangle.
void DrawWithView(GoldenShot& shot, const UIView3D::Rect& rect, int atLeast)
{
    shot.check = [rect, atLeast](uint32_t width, uint32_t, const std::vector<uint8_t>& rgba) {
        EXPECT_GT(Drawn(width, rgba, rect), atLeast);
    };
    DrawGolden(shot);
    EndMenuView();
}

TEST(MenuViewGolden, TheBriefingTeamWithThreeSoldiers)
{
    FakeServices services;
    FakeSP sp;
    sp.current.file = "drill.mis";
    sp.current.missionName = HvWString("Ambush Drill");
    sp.current.briefing = HvWString("Cross the yard with the squad and reach the exit.");
    sp.objectives = {"Reach the exit"};
    sp.teamMembers = {"rifleman.atr", "medic.atr", "rifleman_blue.atr"};
    // The outfit the mission offers: two riflemen and a grenadier, each
    // holding his kit's first item.
    sp.current.outfits = {"drill.oft"};
    sp.outfits = {SPOutfit{"drill.oft", HvWString("Drill"), HvWString(""), {"r1.kit", "r2.kit", "g.kit"}}};
    const SPKitItem rifle{0, "m16.gun", HvWString("M16"), HvWString(""), "m16.qob", 3, 30};
    const SPKitItem grenade{2, "frag.prj", HvWString("Frag"), HvWString(""), "frag.qob", 2, 0};
    sp.kits = {{"r1.kit", {rifle, grenade}}, {"r2.kit", {rifle}}, {"g.kit", {grenade, rifle}}};
    GoldenShot shot;
    StageMenuView(shot, [&sp] {
        for (const std::string& f : sp.teamMembers) sp.actorRecords.push_back(Actor(f.c_str()));
        for (const ActorFile* a : sp.actorRecords) ASSERT_NE(a, nullptr);
    });
    shot.screen = u"SINGLE_BRIEFING";
    shot.opener = u"QUICK_MISSION";
    shot.golden = "briefing_team_soldiers.png";
    shot.fill = [&sp](HvRootContainer&, HvContainer& top) {
        auto* briefing = dynamic_cast<SPBriefing*>(&top);
        ASSERT_NE(briefing, nullptr);
        // Shown again with a seeded draw, so the squad stands in one order;
        // hiding gives the soldiers back and showing takes them anew.
        briefing->SetVisible(false);
        EXPECT_EQ(briefing->GetMenuSoldier(0), nullptr);
        EXPECT_EQ(OrlUIDataMgr::Existing()->GetUIHumanCount(), 0);
        briefing->GetRandom().Seed(5);
        briefing->SetVisible(true);
        ASSERT_NE(briefing->GetViewModel(), nullptr) << "the screen's model \"menu_room.map\"";
        for (int32_t s = 0; s < SPBriefing::kMaxSoldiers; ++s) {
            UIHuman* soldier = briefing->GetMenuSoldier(s);
            ASSERT_NE(soldier, nullptr);
            EXPECT_TRUE(soldier->IsLoaded()) << "soldier " << s;
            EXPECT_EQ(soldier->stance, s);
            ASSERT_NE(soldier->root, nullptr);
            EXPECT_FLOAT_EQ(soldier->root->GetPosition().x, SPBriefing::kSoldierPlaces[s][0]);
            EXPECT_FLOAT_EQ(soldier->root->GetPosition().y, SPBriefing::kSoldierPlaces[s][1]);
            ASSERT_NE(soldier->hands[0].node, nullptr);
            EXPECT_EQ(soldier->hands[0].node->GetChildCount(), 1) << "soldier " << s << " holds his kit's first item";
            EXPECT_EQ(soldier->hands[0].offset, s == 2 ? 1 : 0) << "the grenade at the hand's offset";
        }
        // A kit that does not read leaves its soldier's hand empty, not with
        // the item shown before; read again, he holds it again.
        const auto kit = sp.kits.extract("r2.kit");
        briefing->ShowOutfit(0);
        EXPECT_EQ(briefing->GetMenuSoldier(1)->hands[0].node->GetChildCount(), 0);
        EXPECT_EQ(briefing->GetMenuSoldier(0)->hands[0].node->GetChildCount(), 1);
        sp.kits.insert({"r2.kit", kit.mapped()});
        briefing->ShowOutfit(0);
        EXPECT_EQ(briefing->GetMenuSoldier(1)->hands[0].node->GetChildCount(), 1);
        // The screen's model and its first object (the menu room has no part
        // "menu_roomroom0") are the view's; the model is counted once.
        UIView3D* view = OrlUIDataMgr::Existing()->GetUIView();
        EXPECT_EQ(view->model, briefing->GetViewModel());
        EXPECT_EQ(view->startRoom, briefing->GetViewModel()->scene->rooms[0]);
        EXPECT_EQ(briefing->GetViewModel()->refCount, 1);
        EXPECT_EQ(view->closeFraming, 0);
        if (HvComponent* team = top.FindComponent("TEAM_SWITCH")) top.SendClick(team);
        EXPECT_EQ(briefing->GetTab(), SPBriefing::kTeamTab);
        // A frame on, as a person sees the page: a stance motion stored a
        // sample every few frames takes hold only at the second update.
        briefing->Update();
        const float crouched[SPBriefing::kMaxSoldiers] = {0.0f, 1.0f, 0.0f};
        for (int32_t s = 0; s < SPBriefing::kMaxSoldiers; ++s) {
            HvVector3 hand;
            HvQuaternion turn;
            ASSERT_TRUE(briefing->GetMenuSoldier(s)->motion->GetBoneWorldTransform(HvString("RHand"), hand, turn));
            // Each holds his rifle at the ready, the crouching one lower.
            EXPECT_GT(hand.x, 0.15f) << "soldier " << s;
            EXPECT_GT(hand.z, crouched[s] != 0.0f ? 0.6f : 1.0f) << "soldier " << s;
            if (crouched[s] != 0.0f) {
                EXPECT_LT(hand.z, 0.9f) << "soldier " << s;
            }
        }
    };
    // The soldiers and the room fill the view's rectangle.
    DrawWithView(shot, UIView3D::kNormal, 5000);
}

TEST(MenuViewGolden, TheBriefingHidesItsSoldiersWithTheEquipmentPage)
{
    FakeServices services;
    FakeSP sp;
    sp.current.file = "drill.mis";
    sp.teamMembers = {"rifleman.atr", "medic.atr", "rifleman_blue.atr"};
    GoldenShot shot;
    StageMenuView(shot, [&sp] {
        for (const std::string& f : sp.teamMembers) sp.actorRecords.push_back(Actor(f.c_str()));
    });
    shot.screen = u"SINGLE_BRIEFING";
    shot.opener = u"QUICK_MISSION";
    int withTeam = 0;
    shot.fill = [](HvRootContainer&, HvContainer& top) {
        if (HvComponent* c = top.FindComponent("DETAILTAB_EQUIPMENT")) top.SendClick(c);
    };
    shot.check = [&withTeam](uint32_t width, uint32_t, const std::vector<uint8_t>& rgba) {
        // Below the equipment grid (which ends at 380) nothing of the room shows.
        withTeam = Drawn(width, rgba, UIView3D::Rect{71, 302, 381, 386});
    };
    DrawGolden(shot);
    EXPECT_EQ(withTeam, 0);
    EndMenuView();
}

// A lobby whose local player holds no place (kit class 1) and whose class
// offers the sample rifleman with one kit of a rifle and a grenade.
class SoldierLobby : public MPPCPregame {
public:
    SoldierLobby()
    {
        KitRestrictionEntry e;
        e.actorName = HvString("rifleman.atr");
        e.kits.Append(HvString("r.kit"));
        kits.platoons[1].Append(kits.entries.Append(e));
        s.mGameName = HvString("Yard night");
        s.mMissionName = HvString("Training Yard");
        s.mMultiplayerGameType = HvString("Cooperative");
    }
    void GatherPlayers(std::vector<LobbyPlayer>& out) const override { out.clear(); }
    const OrlGameInfo* Settings() const override { return &s; }
    int32_t LocalPlayer() const override { return 0; }
    bool IsServer() const override { return true; }
    const KitRestriction* Kits() const override { return &kits; }
    const ActorFile* SelectedSoldier() const override { return Actor("rifleman.atr"); }
    void StoreChoice() override {}
    void LoadChoice() override {}
    OrlGameInfo s;
    KitRestriction kits;
};

TEST(MenuViewGolden, TheLobbySoldierPage)
{
    FakeServices services;
    FakeSP sp;
    SPKitItem rifle{0, "m16.gun", HvWString("M16"), HvWString("A rifle."), "m16.qob", 3, 30};
    SPKitItem grenade{2, "frag.prj", HvWString("Frag"), HvWString("A grenade."), "frag.qob", 2, 0};
    sp.kits["r.kit"] = {rifle, grenade};
    GoldenShot shot;
    StageMenuView(shot, [] {
        HvComponentFactory::Register(56, []() -> HvComponent* { return new SoldierLobby(); });
        ASSERT_NE(Actor("rifleman.atr"), nullptr);
    });
    shot.screen = u"MULTI_PREGAME";
    shot.golden = "multi_lobby_soldier.png";
    shot.fill = [](HvRootContainer&, HvContainer& top) {
        if (HvComponent* tab = top.FindComponent("ROSTERTAB1")) top.SendClick(tab);
        auto* lobby = dynamic_cast<SoldierLobby*>(&top);
        ASSERT_NE(lobby, nullptr);
        UIHuman* soldier = lobby->GetMenuSoldier();
        ASSERT_NE(soldier, nullptr);
        EXPECT_TRUE(soldier->IsLoaded());
        EXPECT_EQ(soldier->hands[0].used, 1) << "the rifle in his hand";
        EXPECT_EQ(soldier->hands[0].offset, 0);
        ASSERT_NE(soldier->hands[0].node, nullptr);
        EXPECT_EQ(soldier->hands[0].node->GetChildCount(), 1) << "the rifle's model in his hand";
        // He stands in the lobby's stance motion with the rifle at the ready:
        // the right hand forward of the hip and raised from where it hangs at
        // rest (0, -0.25, 0.92 from his feet).
        soldier->Update();
        HvVector3 hand;
        HvQuaternion turn;
        ASSERT_TRUE(soldier->motion->GetBoneWorldTransform(HvString("RHand"), hand, turn));
        ASSERT_NE(soldier->motion->GetActiveMotion(HvString()), nullptr);
        EXPECT_STREQ(soldier->motion->GetActiveMotion(HvString())->GetName().CStr(), "2512_tks_dmo");
        EXPECT_GT(hand.x, 0.15f);
        EXPECT_GT(hand.z, 1.0f);
        UIView3D* view = OrlUIDataMgr::Existing()->GetUIView();
        EXPECT_EQ(view->closeFraming, 1);
        EXPECT_EQ(view->model, lobby->GetViewModel());
        const auto text = [&top](const char* name) {
            HvComponent* view = top.FindNestedComponent(HvWString("ROSTERBOX"), HvWString("SOLDIER_VIEW"));
            HvComponent* c = view && view->AsContainer() ? view->AsContainer()->FindComponent(name) : nullptr;
            return c ? ScreenText::Get(c).ToHvString() : HvString("<none>");
        };
        EXPECT_EQ(text("PRIMARY"), HvString("M16"));
        EXPECT_EQ(text("PRIMARYAMMO"), HvString("90/3"));
        EXPECT_EQ(text("SECONDARY"), HvString("Frag"));
        EXPECT_EQ(text("SECONDARYAMMO"), HvString("2"));
        EXPECT_EQ(text("ITEM1"), HvString(""));
    };
    DrawWithView(shot, UIView3D::kClose, 3000);
}

TEST(MenuViewGolden, TheLobbySoldierGivesBackHisModelsWhenTheDataSynchronises)
{
    FakeServices services;
    FakeSP sp;
    sp.kits["r.kit"] = {SPKitItem{0, "m16.gun", HvWString("M16"), HvWString(""), "m16.qob", 3, 30}};
    GoldenShot shot;
    StageMenuView(shot, [] { HvComponentFactory::Register(56, []() -> HvComponent* { return new SoldierLobby(); }); });
    shot.screen = u"MULTI_PREGAME";
    bool loaded = false, unloaded = true, released = false;
    shot.fill = [&](HvRootContainer&, HvContainer& top) {
        if (HvComponent* tab = top.FindComponent("ROSTERTAB1")) top.SendClick(tab);
        auto* lobby = dynamic_cast<SoldierLobby*>(&top);
        ASSERT_NE(lobby, nullptr);
        loaded = lobby->GetMenuSoldier() && lobby->GetMenuSoldier()->IsLoaded();
        lobby->HandleSyncStarted();
        unloaded = !lobby->GetMenuSoldier()->IsLoaded();
        // The screen's surfaces give its model back to the cache, which drops
        // it at its last user (and the view with it); restored, it is read anew.
        const bool once = lobby->GetViewModel() && lobby->GetViewModel()->refCount == 1;
        lobby->ReleaseSurface();
        released = once && lobby->GetViewModel() == nullptr && OrlUIDataMgr::Existing()->GetUIView()->model == nullptr;
        lobby->RestoreSurface();
        released = released && lobby->GetViewModel() && lobby->GetViewModel()->refCount == 1;
    };
    DrawGolden(shot);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(unloaded);
    EXPECT_TRUE(released);
    EndMenuView();
}

} // namespace
