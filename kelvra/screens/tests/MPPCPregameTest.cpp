// The lobby on the sample "orl.res" over 64 fake player records: the roster
// rows (row 5 for fire team 2 position 3, records outside 1 to 3 skipped, a
// company of 5 closing the platoon, lobby configuration 2), the ready count,
// the requests a click sends, the count-down at 5,999 and 6,000 ms and the
// name entry's text.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "SampleRoot.h"
#include "data/tests/DataTestFolder.h"
#include "data/ActorFile.h"
#include "data/KitRestriction.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlGameInfo.h"
#include "screens/MPPCPregame.h"
#include "ui/components/HvComponentFactory.h"
#include "screens/MultiText.h"
#include "ui/components/HvTextBox.h"
#include "ui/widgets/HvPager.h"

using namespace screentest;

namespace {

// A lobby whose players and settings are the test's.
class TestLobby : public MPPCPregame {
public:
    // The assignment replaces whatever out held with a copy, so later edits to players do not
    // reach a list already gathered. The tests therefore call RefreshPlayers after changing a
    // record.
    void GatherPlayers(std::vector<LobbyPlayer>& out) const override { out = players; }
    // Hands out the member itself, not a copy: a test that changes settings needs no refresh
    // before the next FillPlatoon or ShowCountdown.
    const OrlGameInfo* Settings() const override { return &settings; }
    int32_t LocalPlayer() const override { return local; }
    bool IsServer() const override { return server; }
    // The default -1 matches no player, because the fixture numbers its records from 0.
    int32_t SkippedPlayer() const override { return skipped; }
    int32_t skipped = -1;
    // Three missions make 0 to 2 the valid indices; 3 is the first that must give no picture.
    int32_t MissionCount() const override { return 3; }
    // The index goes into the name so that a test can tell which mission's picture was asked for.
    std::string MissionShot(int32_t index) const override { return "shot" + std::to_string(index) + ".hvb"; }
    const KitRestriction* Kits() const override { return withKits ? &kits : nullptr; }
    bool IsDataSynchronised() const override { return synchronised; }
    // The test's soldier records by file name.
    const ActorFile* SelectedSoldier() const override
    {
        // The lookup follows soldierIndex through ChosenSoldierFile. It uses find, so asking for
        // an unknown soldier adds no empty record, and null tells ShowKit that there is no name to
        // write.
        const auto found = soldiers.find(ChosenSoldierFile().CStr());
        return found == soldiers.end() ? nullptr : &found->second;
    }
    std::map<std::string, ActorFile> soldiers;
    // Counts the calls in place of saving, so a test can check that a change was stored.
    void StoreChoice() override { ++stores; }
    // Does nothing, so the indices a test sets are not replaced by stored ones.
    void LoadChoice() override {}
    std::vector<LobbyPlayer> players;
    OrlGameInfo settings;
    // This is a player's id, not a position in players. The two agree until a test erases a
    // record, and 99 stands for a player without one.
    int32_t local = 0;
    bool server = false;
    KitRestriction kits;
    bool withKits = true, synchronised = true;
    int32_t stores = 0;
};

// A soldier entry of the test's restriction, listed in class k.
void AddSoldier(KitRestriction& r, int32_t k, const char* actor, std::vector<const char*> kitFiles)
{
    // The kits go in before the entry is appended, and what entries.Append returns is what class
    // k's list keeps. The order of the calls for one class therefore decides the soldier indices
    // in it, starting at 0.
    KitRestrictionEntry e;
    e.actorName = HvString(actor);
    for (const char* kit : kitFiles) e.kits.Append(HvString(kit));
    r.platoons[k].Append(r.entries.Append(e));
}

HvComponent* MakeLobby() { return new TestLobby(); }

// Loads the sample screens with a TestLobby in the lobby's place and gives it 64 records with ids
// 0 to 63 and names P0 to P63. Tests shape those records and then drive the lobby directly.
class Lobby : public SampleRoot {
protected:
    void SetUp() override
    {
        SampleRoot::SetUp();
        // Must come before Load: the screens are built there, and a lobby made by another function
        // would not be a TestLobby, so the Find below would give null.
        HvComponentFactory::Register(56, &MakeLobby);
        Load();
        lobby = Find<TestLobby>("MULTI_PREGAME");
        ASSERT_NE(lobby, nullptr);
        for (int i = 0; i < 64; ++i) {
            LobbyPlayer p;
            p.id = i;
            p.name = "P" + std::to_string(i);
            lobby->players.push_back(p);
        }
        // Indexed by platoon, so platoon 2 has company 3, while platoons 3 and 4 have company 5,
        // the closed one.
        lobby->settings.platoonCompanies = {1, 2, 3, 5, 5};
    }
    // Looks in two steps, first the box and then the view inside it. Null comes back when the box
    // is missing or either one is not a container, so callers assert on the result.
    HvContainer* View(const char* box, const char* view)
    {
        auto* b = dynamic_cast<HvContainer*>(lobby->FindComponent(box));
        return b ? dynamic_cast<HvContainer*>(b->FindComponent(view)) : nullptr;
    }
    HvComponent* Row(int r)
    {
        // Counts on from PLAYERS0 by child index, which relies on the nine roster rows being
        // consecutive children of the view. Inserting a component between them would shift the
        // rows the tests read.
        HvContainer* v = View("ROSTERBOX", "ROSTER_VIEW");
        return v ? v->GetComponentAt(v->IndexOfComponent(HvWString("PLAYERS0")) + r) : nullptr;
    }
    std::string RowText(int r) { return Narrow(ScreenText::Get(Row(r))); }
    TestLobby* lobby = nullptr;
};

TEST(LobbyRows, FireTeamAndPositionPickTheRow)
{
    // The row is (team - 1) * 3 + position - 1: team 2 position 3 gives 3 + 2 = 5, and 3 with 3
    // gives the last row, 8. Team and position are checked separately, so a bad value in either
    // gives -1 and cannot land in another team's row.
    const struct {
        int team, position, row;
    } cases[] = {{1, 1, 0}, {2, 3, 5}, {3, 3, 8}, {0, 1, -1}, {4, 1, -1}, {1, 0, -1}, {1, 4, -1}, {-7, 2, -1}};
    for (const auto& c : cases) EXPECT_EQ(MPPCPregame::SlotRow(c.team, c.position), c.row) << c.team << c.position;
}

TEST(LobbyName, TheEntryTakesFifteenCharactersWithoutControlCharacters)
{
    // Seventeen letters go in and the last two are cut off.
    EXPECT_EQ(Narrow(MPPCPregame::CleanName(HvWString("abcdefghijklmnopq"))), "abcdefghijklmno");
    // The literal is split after \x7F because a hex escape takes all the hex digits that follow,
    // and c is one. Tab, 0x7F and newline are dropped and the letters close up.
    EXPECT_EQ(Narrow(MPPCPregame::CleanName(HvWString("a\tb\x7F" "c\n"))), "abc");
    EXPECT_EQ(Narrow(MPPCPregame::CleanName(HvWString(""))), "");
}

TEST_F(Lobby, TheRosterShowsThePlatoonsPlayersInTheirRows)
{
    LobbyPlayer* a = &lobby->players[7];
    a->assigned = true;
    a->platoon = 2;
    a->fireTeam = 2;
    a->position = 3;
    // Position 1 is valid, so the fire team alone rules this record out. It shares platoon 2 with
    // player 7, which means FillPlatoon(2) does meet it.
    LobbyPlayer* bad = &lobby->players[9];
    bad->assigned = true;
    bad->platoon = 2;
    bad->fireTeam = 4;
    bad->position = 1;
    lobby->local = 7;
    // The refresh comes first because FillPlatoon lays out the gathered records, not the vector
    // edited above.
    lobby->RefreshPlayers();
    lobby->FillPlatoon(2);
    EXPECT_EQ(RowText(5), "P7");
    // Player 7 is also the local player here, and his row is expected in state 2.
    EXPECT_EQ(Row(5)->state, 2u);
    EXPECT_FALSE(lobby->freeRow[5]);
    for (int r : {0, 1, 2, 3, 4, 6, 7, 8}) {
        EXPECT_EQ(RowText(r), Narrow(MultiText::Text(0x0260002Fu))) << r;
        EXPECT_TRUE(lobby->freeRow[size_t(r)]);
    }
    // Company 5: every row closed, still free to ask for.
    lobby->FillPlatoon(4);
    // Platoon 4 is closed through its company, the last 5 in the fixture's list; none of the
    // test's records were changed for it.
    for (int r = 0; r < 9; ++r) {
        EXPECT_EQ(RowText(r), Narrow(MultiText::Text(0x02600030u))) << r;
        EXPECT_EQ(Row(r)->state, 3u);
    }
    // Configuration 2 on a mission game closes rows 7 to 9 of platoon 1.
    lobby->settings.lobbyConfig = 2;
    lobby->settings.missionIndex = 0;
    // Platoon 1 has company 2, so a closed row here comes from the configuration and not from
    // company 5. Row counts from 0, which makes rows 7 to 9 the indices 6 to 8 and index 5 the
    // last open one.
    lobby->FillPlatoon(1);
    EXPECT_EQ(Row(5)->state, 0u);
    EXPECT_EQ(Row(6)->state, 3u);
    EXPECT_EQ(Row(8)->state, 3u);
}

TEST_F(Lobby, ReadinessCountsAndClicksSendRequests)
{
    // Three records with one ready give "01/03"; both numbers are padded to two digits.
    lobby->players.resize(3);
    lobby->players[1].ready = true;
    lobby->local = 1;
    lobby->RefreshPlayers();
    lobby->UpdateReadyCount();
    HvContainer* info = View("INFOBOX", "MAP_INFO_VIEW");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Narrow(ScreenText::Get(info->FindComponent("READYTXT"))),
              "01/03 " + Narrow(MultiText::Text(0x0260012Cu)));
    EXPECT_EQ(info->FindComponent("READY")->state, 2u);
    spy.posted.clear();
    info->SendClick(info->FindComponent("READY"));
    ASSERT_EQ(spy.posted.size(), 1u);
    // The local player is already ready, so the click asks for false. The spy prints a character
    // value as "?" and its type id, which means the player's number is not checked here.
    EXPECT_EQ(spy.posted[0], "292(?" + std::to_string(HvChar::kTypeId) + " false)");
    spy.posted.clear();
    // The click takes its platoon from the lobby's selection, so this is set along with the rows
    // that FillPlatoon lays out.
    lobby->selectedPlatoon = 2;
    lobby->FillPlatoon(2);
    HvComponent* row = Row(5);
    // The row sits inside the roster view, so the click goes through its parent and not through
    // the lobby.
    row->parent->SendClick(row);
    ASSERT_EQ(spy.posted.size(), 1u);
    EXPECT_EQ(spy.posted[0].substr(0, 4), "253(");
    // The reverse of SlotRow: row 5 is fire team 5 / 3 + 1 = 2 and position 5 % 3 + 1 = 3, after
    // platoon 2.
    EXPECT_NE(spy.posted[0].find(" 2 2 3)"), std::string::npos) << spy.posted[0];
    // CONTINUE is the server's alone.
    spy.posted.clear();
    // The test's server flag is still false, so the click must post nothing.
    lobby->SendClick(lobby->FindComponent("CONTINUE"));
    EXPECT_TRUE(spy.posted.empty());
}

TEST_F(Lobby, TheGhostRowsMarkEachListedPlayerReadyOrObserving)
{
    // Players 0 to 9 without a record for 2; 0 is the server, who does not play.
    lobby->players.resize(10);
    // From here on a record's index and its id differ: index 2 now holds player 3. The tests below
    // go through player(), which searches by id.
    lobby->players.erase(lobby->players.begin() + 2);
    lobby->skipped = 0;
    auto player = [&](int id) -> LobbyPlayer& {
        for (LobbyPlayer& p : lobby->players)
            if (p.id == id) return p;
        // The lambda returns a reference, so a missing id has nothing to give back and must throw.
        throw std::logic_error("no player");
    };
    player(1).observer = player(1).ready = true;
    player(3).observer = player(3).assigned = true; // a place wins over the flag
    player(4).ready = true;
    player(9).observer = true;
    lobby->RefreshPlayers();
    HvContainer* view = View("ROSTERBOX", "ROSTER_VIEW");
    ASSERT_NE(view, nullptr);
    const int32_t ghost0 = view->IndexOfComponent(HvWString("GHOST0"));
    ASSERT_GE(ghost0, 0);
    auto* list = dynamic_cast<HvPager*>(view->FindComponent("UNASSIGNED_LIST"));
    ASSERT_NE(list, nullptr);
    // What one ghost row shows. The expected values below use frame 0 for an observer and 1
    // otherwise, colour 44 for a ready player and 45 for one who is not.
    struct Row {
        bool shown;
        uint32_t frame, colour;
    };
    auto rows = [&] {
        std::vector<Row> out;
        for (int g = 0; g < 6; ++g) {
            HvComponent* r = view->GetComponentAt(ghost0 + g);
            // A row without colour ids reads as colour 0, which differs from both expected colours
            // and avoids indexing an empty list.
            out.push_back({r->IsVisible(), r->frameIndex, r->colourIds.empty() ? 0u : r->colourIds[0]});
        }
        return out;
    };
    // The caller passes its own __LINE__, since a failure inside the lambda would otherwise report
    // the same place for every page.
    auto expect = [&](const std::vector<Row>& want, int line) {
        const std::vector<Row> got = rows();
        for (size_t g = 0; g < want.size(); ++g) {
            EXPECT_EQ(got[g].shown, want[g].shown) << "row " << g << " from line " << line;
            // A hidden row's frame and colour are not compared, so the zeros in {false, 0, 0} are
            // mere fillers.
            if (!want[g].shown || !got[g].shown) continue;
            EXPECT_EQ(got[g].frame, want[g].frame) << "row " << g << " from line " << line;
            EXPECT_EQ(got[g].colour, want[g].colour) << "row " << g << " from line " << line;
        }
    };
    // The first page: players 1, 3, 4, 5, 6 and 7 (2 has no record, 0 does not play).
    list->firstVisible = 0;
    lobby->ShowGhostRows();
    expect({{true, 0, 44}, {true, 1, 45}, {true, 1, 44}, {true, 1, 45}, {true, 1, 45}, {true, 1, 45}}, __LINE__);
    // The list moved on by five: players 5 to 9, the sixth row unused; the
    // frame step lays them as soon as the first visible item changes.
    list->firstVisible = 5;
    lobby->refreshTimer = 0;
    lobby->RunTimers(0.01f, 0);
    // The step remembers the position it laid out, so the rows follow the list without a direct
    // call to ShowGhostRows.
    EXPECT_EQ(lobby->lastListPosition, 5);
    expect({{true, 1, 45}, {true, 1, 45}, {true, 1, 45}, {true, 1, 45}, {true, 0, 45}, {false, 0, 0}}, __LINE__);
    // Player 5 readies: the two-second refresh marks him.
    player(5).ready = true;
    lobby->RefreshPlayers();
    lobby->ShowGhostRows();
    // The list still starts at 5, so player 5 is in the first ghost row.
    EXPECT_EQ(rows()[0].colour, 44u);
    // Nobody listed: every row hidden.
    lobby->players.clear();
    lobby->RefreshPlayers();
    lobby->ShowGhostRows();
    for (const Row& r : rows()) EXPECT_FALSE(r.shown);
}

TEST_F(Lobby, OnlyAMissionOfTheListShowsAPicture)
{
    // The first element's type fixes the type of the whole list, which lets the others be plain
    // braces. Index 2 is the last of the three missions and 3 the first past them; the two highest
    // 16-bit values must not reach MissionShot either.
    for (auto [index, file] : {std::pair{uint16_t{2}, "shot2.hvb"}, {uint16_t{0}, "shot0.hvb"}, {uint16_t{3}, ""},
                               {uint16_t{0xFFFF}, ""}, {uint16_t{0xFFFE}, ""}}) {
        lobby->settings.missionIndex = index;
        EXPECT_EQ(lobby->MapPicture(), file) << index;
    }
}

TEST_F(Lobby, TheCountdownIsHighlightedInItsLastSixSeconds)
{
    lobby->settings.autoStart = 1;
    HvComponent* label = lobby->FindComponent("SUB2");
    ASSERT_NE(label, nullptr);
    // Exactly 6,000 ms is still outside the highlighted stretch; one millisecond less is inside
    // it.
    lobby->ShowCountdown(6000);
    EXPECT_FALSE(label->HasFlag(0x4));
    EXPECT_EQ(Narrow(ScreenText::Get(label)), Narrow(MultiText::Text(0x02600110u)) + "00:06");
    lobby->ShowCountdown(5999);
    EXPECT_TRUE(label->HasFlag(0x4));
    // The seconds are cut, not rounded: 5999 / 1000 gives 5.
    EXPECT_EQ(Narrow(ScreenText::Get(label)), Narrow(MultiText::Text(0x02600110u)) + "00:05");
    // A count below zero is taken as 0, so the label cannot show a negative time.
    lobby->ShowCountdown(-300);
    EXPECT_EQ(lobby->shownCountdown, 0);
    EXPECT_EQ(Narrow(ScreenText::Get(label)), Narrow(MultiText::Text(0x02600110u)) + "00:00");
    lobby->settings.voteToKickActive = 1;
    // The call before left 0 here, and the next count is 0 too. Since counts are clamped at 0, -1
    // matches none of them and the label is written again, now with the vote's text.
    lobby->shownCountdown = -1;
    lobby->ShowCountdown(0);
    EXPECT_EQ(Narrow(ScreenText::Get(label)), Narrow(MultiText::Text(0x02600210u)));
}

TEST_F(Lobby, TheChatEntryTakesTheKeyboardAndTheTabsSwitchPages)
{
    lobby->SetVisible(true);
    auto* chat = dynamic_cast<HvContainer*>(lobby->FindComponent("CHATBOX"));
    ASSERT_NE(chat, nullptr) << "the lobby's chat box";
    auto* edit = dynamic_cast<HvTextBox6*>(chat->FindComponent("EDIT"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->editing) << "shown, the chat entry takes the keyboard";
    EXPECT_TRUE(View("ROSTERBOX", "ROSTER_VIEW")->IsVisible());
    EXPECT_FALSE(View("ROSTERBOX", "SOLDIER_VIEW")->IsVisible());
    lobby->SendClick(lobby->FindComponent("ROSTERTAB1"));
    EXPECT_FALSE(View("ROSTERBOX", "ROSTER_VIEW")->IsVisible());
    HvContainer* soldier = View("ROSTERBOX", "SOLDIER_VIEW");
    EXPECT_TRUE(soldier->IsVisible());
    lobby->kitIndex = 0;
    lobby->ShowKit();
    // The index counts from 0 and the label from 1.
    EXPECT_EQ(Narrow(ScreenTextOf(soldier, "KITNUMBER")), Narrow(MultiText::Text(MPPCPregame::kTextKitNumber)) + "1");
    // Cleared by hand so that the last check proves the roster tab gave the keyboard back, and not
    // that it was never taken away.
    edit->editing = 0;
    lobby->SendClick(lobby->FindComponent("ROSTERTAB0"));
    EXPECT_TRUE(View("ROSTERBOX", "ROSTER_VIEW")->IsVisible());
    EXPECT_TRUE(edit->editing) << "back on the roster, typing goes to the chat again";
}

// The soldier and kit page over a restriction of three soldiers in class 1
// (kits: two, one, none), one in class 2.
class LobbyKits : public Lobby {
protected:
    void SetUp() override
    {
        // Must run first: it creates the lobby and the 64 records that the lines below change.
        Lobby::SetUp();
        // In class 1 the rifleman becomes soldier 0, the medic 1 and the one without kits 2; the
        // tests rely on these numbers.
        AddSoldier(lobby->kits, 1, "mp_plt1_rifleman.atr", {"kits\\rifle.kit", "kits\\carbine.kit"});
        AddSoldier(lobby->kits, 1, "mp_plt1_medic.atr", {"medic.kit"});
        AddSoldier(lobby->kits, 1, "mp_plt1_empty.atr", {});
        AddSoldier(lobby->kits, 2, "mp_plt2_scout.atr", {"scout.kit"});
        lobby->local = 4;
        lobby->players[4].assigned = true;
        lobby->players[4].platoon = 1;
        // Replaces the base fixture's list so that each company from 1 to 5 belongs to one
        // platoon. The local player's platoon 1 has company 2, which gives kit class 1.
        lobby->settings.platoonCompanies = {5, 2, 1, 3, 4};
        lobby->RefreshPlayers();
    }
    std::string Param(HvGameMessage* m, int i) { return Show(m->GetParam(i)); }
    // Builds the server's message, the player first and then the file, and hands it straight to
    // the handler. The reference made by Create stays with this helper, which releases it after
    // the handler returns.
    void Assign(uint16_t id, int32_t player, const char* file)
    {
        HvGameMessage* m = HvGameMessage::Create(id);
        m->AddParam(HvChar::Create(static_cast<int8_t>(player)));
        m->AddParam(HvStr::Create(HvString(file)));
        if (id == MPPCPregame::kMsgKitAssigned) lobby->HandleKitAssignment(m);
        else lobby->HandleActorAssignment(m);
        m->Release();
    }
};

// The sample folder's "no_restrictions.kil", the restriction the default
// settings name, fills the soldier page: each class has a soldier and kits
// to send and to cycle through.
TEST_F(Lobby, TheSampleRestrictionFillsTheSoldierPage)
{
    // Opened in binary mode so that the bytes written to the test folder are those of the sample,
    // with no line ends changed.
    std::ifstream in(std::string(CORVANE_SAMPLE_DATA_DIR) + "/kits/no_restrictions.kil", std::ios::binary);
    ASSERT_TRUE(in) << "the sample data holds the default kit restriction";
    std::ostringstream text;
    text << in.rdbuf();
    DataTestFolder f;
    ASSERT_TRUE(lobby->kits.LoadFromFile(f.Put("no_restrictions.kil", text.str())));
    EXPECT_EQ(lobby->settings.kitRestrictionFile, "no_restrictions.kil");
    lobby->local = 4;
    lobby->players[4].assigned = true;
    lobby->players[4].platoon = 1; // company 2: class 1
    lobby->RefreshPlayers();
    lobby->SetVisible(true);
    lobby->SendClick(lobby->FindComponent("ROSTERTAB1"));
    ASSERT_TRUE(View("ROSTERBOX", "SOLDIER_VIEW")->IsVisible());
    const std::string ch = "?" + std::to_string(HvChar::kTypeId);
    // Clears the spy first and returns a copy, so each result holds the requests of one call
    // alone.
    const auto sent = [&] {
        spy.posted.clear();
        lobby->SendSoldierChoice();
        return spy.posted;
    };
    lobby->soldierIndex = -1;
    lobby->kitIndex = -1;
    EXPECT_EQ(sent(), (std::vector<std::string>{"257(" + ch + " mp_plt1_male.atr)", "255(" + ch + " multi_01.kit)"}));
    lobby->soldierIndex = 0;
    lobby->kitIndex = 0;
    HvContainer* page = View("ROSTERBOX", "SOLDIER_VIEW");
    // The soldier changes first and the kit after him, so the kit arrow steps through the new
    // soldier's list: kit 0 becomes 1, shown as "2".
    for (const char* arrow : {"RIGHTSOLDIER", "RIGHTKIT"}) {
        ASSERT_NE(page->FindComponent(arrow), nullptr) << arrow;
        page->SendClick(page->FindComponent(arrow));
    }
    EXPECT_EQ(sent(), (std::vector<std::string>{"257(" + ch + " mp_plt1_rifleman.atr)", "255(" + ch + " medic.kit)"}));
    EXPECT_EQ(Narrow(ScreenTextOf(page, "KITNUMBER")), Narrow(MultiText::Text(MPPCPregame::kTextKitNumber)) + "2");
    // The soldier's name shows once the data lists him; a soldier it does
    // not know leaves the last name standing.
    lobby->soldiers["mp_plt1_male.atr"].actorName = "Platoon 1 Rifleman";
    lobby->soldierIndex = 0;
    lobby->ShowKit();
    EXPECT_EQ(Narrow(ScreenTextOf(page, "SOLDIERNUMBER")), "Platoon 1 Rifleman");
    page->SendClick(page->FindComponent("RIGHTSOLDIER"));
    EXPECT_EQ(Narrow(ScreenTextOf(page, "SOLDIERNUMBER")), "Platoon 1 Rifleman");
    // Class 3 (company 3) has its own soldier.
    lobby->players[4].platoon = 2;
    lobby->RefreshPlayers();
    lobby->soldierIndex = 0;
    lobby->kitIndex = 0;
    EXPECT_EQ(sent(), (std::vector<std::string>{"257(" + ch + " mp_plt3_male.atr)", "255(" + ch + " multi_01.kit)"}));
}

TEST_F(LobbyKits, TheKitClassFollowsThePlatoonsCompany)
{
    // Platoon p's company in the settings: 2 is class 1, 1 is 2, 3 and 4 themselves, else 1.
    const struct {
        int platoon;
        bool assigned;
        int kitClass;
    } cases[] = {{1, true, 1}, {2, true, 2}, {3, true, 3}, {4, true, 4}, {0, true, 1}, {7, true, 1}, {2, false, 1}};
    // Platoon 0 has company 5 and platoon 7 lies past the five companies, so both fall back to
    // class 1. The last case has platoon 2, which would give class 2, but the player is not
    // assigned and the platoon does not count.
    for (const auto& c : cases) {
        lobby->players[4].platoon = c.platoon;
        lobby->players[4].assigned = c.assigned;
        lobby->RefreshPlayers();
        EXPECT_EQ(lobby->GetKitClass(), c.kitClass) << c.platoon << " " << c.assigned;
    }
    lobby->local = 99; // no record
    EXPECT_EQ(lobby->GetKitClass(), 1);
}

TEST_F(LobbyKits, SoldiersAndKitsWrapWithinTheClass)
{
    lobby->soldierIndex = 0;
    lobby->PreviousSoldier();
    EXPECT_EQ(lobby->soldierIndex, 2) << "LEFTSOLDIER from the first gives the last of three";
    lobby->NextSoldier();
    EXPECT_EQ(lobby->soldierIndex, 0) << "RIGHTSOLDIER from the last gives the first";
    // Soldier 0 has two kits, so the next after 1 is 0 and the one before 0 is 1.
    lobby->kitIndex = 1;
    lobby->NextKit();
    EXPECT_EQ(lobby->kitIndex, 0);
    lobby->PreviousKit();
    EXPECT_EQ(lobby->kitIndex, 1);
    EXPECT_EQ(lobby->ChosenKitFile(), "carbine.kit") << "the file part of the kit";
    // The soldier without kits: kit 0 on either side, and no kit file.
    lobby->soldierIndex = 2;
    lobby->NextKit();
    EXPECT_EQ(lobby->kitIndex, 0);
    lobby->PreviousKit();
    EXPECT_EQ(lobby->kitIndex, 0);
    EXPECT_EQ(lobby->ChosenKitFile(), "");
    // Six steps have run by now. The two on the soldier without kits are among them, although they
    // left the index at 0.
    EXPECT_GE(lobby->stores, 6) << "every change reaches the options";
    // A class without soldiers (company 4 gives class 4) keeps index 0.
    lobby->players[4].platoon = 4;
    // Platoon 4 has company 4, and SetUp added no soldier to class 4. There is nothing to wrap
    // around, so the step must not divide by or index into an empty list.
    lobby->RefreshPlayers();
    lobby->soldierIndex = 0;
    lobby->PreviousSoldier();
    EXPECT_EQ(lobby->soldierIndex, 0);
    EXPECT_EQ(lobby->ChosenSoldierFile(), "");
    // Without a restriction the index stays where it is.
    lobby->withKits = false;
    lobby->soldierIndex = 5;
    lobby->NextSoldier();
    EXPECT_EQ(lobby->soldierIndex, 5);
}

// Indices from a damaged options file: every step lands inside the lists and
// nothing throws (a negative kit index ended the game at "next kit").
TEST_F(LobbyKits, ADamagedChoiceStepsBackIntoTheLists)
{
    const struct {
        int32_t soldier, kit;
        int step; // 0 next kit, 1 previous kit, 2 next soldier, 3 previous soldier
    } cases[] = {{0, -5, 0}, {0, -5, 1}, {0, 1000, 0}, {0, 1000, 1}, {-7, -2, 0}, {-7, 3, 2},
                 {-7, 0, 3}, {999, 0, 2}, {999, 0, 3}, {0, INT32_MIN, 0}, {0, INT32_MAX, 1}};
    for (const auto& c : cases) {
        lobby->soldierIndex = c.soldier;
        lobby->kitIndex = c.kit;
        switch (c.step) {
        case 0: EXPECT_NO_THROW(lobby->NextKit()) << c.soldier << " " << c.kit; break;
        case 1: EXPECT_NO_THROW(lobby->PreviousKit()) << c.soldier << " " << c.kit; break;
        case 2: EXPECT_NO_THROW(lobby->NextSoldier()) << c.soldier << " " << c.kit; break;
        default: EXPECT_NO_THROW(lobby->PreviousSoldier()) << c.soldier << " " << c.kit; break;
        }
        // Runs before NormaliseChoice on purpose: the file must be found without an exception from
        // whatever pair of indices the step left.
        EXPECT_NO_THROW((void)lobby->ChosenKitFile()) << c.soldier << " " << c.kit;
        lobby->NormaliseChoice();
        // The bounds come from class 1: three soldiers, and two kits for the best supplied one. A
        // soldier without kits must end at kit 0.
        EXPECT_GE(lobby->soldierIndex, 0) << c.soldier << " " << c.kit << " " << c.step;
        EXPECT_LT(lobby->soldierIndex, 3) << c.soldier << " " << c.kit << " " << c.step;
        EXPECT_GE(lobby->kitIndex, 0) << c.soldier << " " << c.kit << " " << c.step;
        EXPECT_LE(lobby->kitIndex, 1) << c.soldier << " " << c.kit << " " << c.step;
    }
}

TEST_F(LobbyKits, TheServersAskIsAnsweredWithSoldierThenKitUnlessObserving)
{
    lobby->soldierIndex = 0;
    lobby->kitIndex = 1;
    spy.posted.clear();
    lobby->SendSoldierChoice();
    const std::string ch = "?" + std::to_string(HvChar::kTypeId);
    EXPECT_EQ(spy.posted, (std::vector<std::string>{"257(" + ch + " mp_plt1_rifleman.atr)", "255(" + ch + " carbine.kit)"}));
    // Index -1: the class's first soldier and his first kit.
    lobby->soldierIndex = -1;
    spy.posted.clear();
    lobby->SendSoldierChoice();
    EXPECT_EQ(spy.posted, (std::vector<std::string>{"257(" + ch + " mp_plt1_rifleman.atr)", "255(" + ch + " rifle.kit)"}));
    // A kit index the soldier lacks comes back within his kits first.
    lobby->soldierIndex = 1;
    // The medic has one kit, so 3 is out of range. The corrected 0 is written back to the lobby as
    // well as used for the message.
    lobby->kitIndex = 3;
    spy.posted.clear();
    lobby->SendSoldierChoice();
    EXPECT_EQ(lobby->kitIndex, 0);
    EXPECT_EQ(spy.posted.back(), "255(" + ch + " medic.kit)");
    // A soldier without kits: his 257 alone; a class without soldiers: nothing.
    lobby->soldierIndex = 2;
    spy.posted.clear();
    lobby->SendSoldierChoice();
    EXPECT_EQ(spy.posted, (std::vector<std::string>{"257(" + ch + " mp_plt1_empty.atr)"}));
    lobby->players[4].platoon = 4;
    lobby->RefreshPlayers();
    spy.posted.clear();
    lobby->SendSoldierChoice();
    EXPECT_TRUE(spy.posted.empty());
    // Back to the class with soldiers; in class 4 nothing would be sent anyway, and the checks on
    // observing and synchronising would prove nothing.
    lobby->players[4].platoon = 1;
    // An observer, or data not yet synchronised: nothing.
    lobby->players[4].observer = true;
    lobby->RefreshPlayers();
    spy.posted.clear();
    lobby->SendSoldierChoice();
    EXPECT_TRUE(spy.posted.empty());
    lobby->players[4].observer = false;
    lobby->RefreshPlayers();
    lobby->synchronised = false;
    // The player plays again and has a soldier, so the missing synchronisation alone must hold the
    // requests back.
    lobby->SendSoldierChoice();
    EXPECT_TRUE(spy.posted.empty());
}

TEST_F(LobbyKits, TheServersAssignmentsSetTheIndices)
{
    lobby->soldierIndex = 0;
    lobby->kitIndex = 0;
    // The folder is part of the match here, unlike in ChosenKitFile, which gives the file part
    // alone.
    Assign(MPPCPregame::kMsgKitAssigned, 4, "kits\\carbine.kit");
    EXPECT_EQ(lobby->kitIndex, 1) << "compared with the entry's kit names as held";
    // rifle.kit is kit 0, so an index that stays at 1 shows the message was passed over.
    Assign(MPPCPregame::kMsgKitAssigned, 3, "kits\\rifle.kit");
    EXPECT_EQ(lobby->kitIndex, 1) << "another player's assignment changes nothing";
    Assign(MPPCPregame::kMsgKitAssigned, 4, "unknown.kit");
    EXPECT_EQ(lobby->kitIndex, 0);
    Assign(MPPCPregame::kMsgSoldierAssigned, 4, "mp_plt1_empty.atr");
    EXPECT_EQ(lobby->soldierIndex, 2);
    // The scout belongs to class 2 while the local player is in class 1. The index was 2 before,
    // so 0 can be told apart from no change.
    Assign(MPPCPregame::kMsgSoldierAssigned, 4, "mp_plt2_scout.atr");
    EXPECT_EQ(lobby->soldierIndex, 0) << "the index in the soldier's own class";
    // Moved off 0 first, since the expected result is 0 again.
    lobby->soldierIndex = 2;
    Assign(MPPCPregame::kMsgSoldierAssigned, 4, "someone.atr");
    EXPECT_EQ(lobby->soldierIndex, 0) << "an unknown soldier reads as the first";
}

} // namespace

namespace {

// EDIT SERVER: the host asks for the access (299) and the server's answer
// for this player (300) opens the set-up; a client types the access password.
TEST_F(Lobby, EditServerAsksForTheAccessAndItsGrantOpensTheSetUp)
{
    services.state = 0x03020000u;
    lobby->server = true;
    Open("MULTI_PREGAME");
    HvComponent* edit = lobby->FindComponent("EDIT_SERVER");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->IsEnabled());
    spy.posted.clear();
    lobby->SendClick(edit);
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"299()"}));
    HvGameMessage* m = HvGameMessage::Create(300);
    // The player named in the grant is 0, the local player by default. The set-up opens on this
    // answer and not on the request itself.
    m->AddParam(HvChar::Create(0));
    m->SetRecipient(0);
    // Gives up the test's reference along with posting, so no Release follows as it does in
    // Assign.
    spy.PostAndRelease(m);
    EXPECT_TRUE(Find<HvComponent>("MULTI_SERVER_SETUP")->IsVisible());
    EXPECT_FALSE(lobby->IsVisible());
}

TEST_F(Lobby, AClientTypesTheAccessPassword)
{
    // The server flag stays false here, and the settings must allow access for the button to lead
    // to the password dialog.
    lobby->settings.serverAccessAllowed = 1;
    Open("MULTI_PREGAME");
    lobby->SendClick(lobby->FindComponent("EDIT_SERVER"));
    auto* dialog = Find<HvContainer>("DIALOG_EDIT");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsVisible());
    ScreenText::Set(dialog->FindComponent("EDIT"), HvWString("open"));
    spy.posted.clear();
    // The question dialogs share their YES, so the lobby keeps which question is open; AnswerYes
    // reads 1 as the access request and takes the password from the entry.
    EXPECT_EQ(lobby->pendingAction, 1);
    lobby->AnswerYes();
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"299(open)"}));
}

} // namespace

namespace {

// A click the lobby gets by name (a child of one of the shared dialogs).
void ClickNamed(MPPCPregame& lobby, const char* name)
{
    // Calls the handler directly with the name, so neither the component's enabled flag nor its
    // parent plays a part. The message is released here after the handler is done.
    HvGameMessage* m = HvGameMessage::Create(HvScreen::kMsgClicked);
    m->AddParam(HvUIStr::Create(HvWString(name)));
    lobby.HandleGameMessage(m);
    m->Release();
}

// The requests among what was posted (the screens' own opening and closing left out).
std::vector<std::string> Requests(const std::vector<std::string>& posted)
{
    std::vector<std::string> out;
    // rfind with position 0 tests the start of the text alone. The bracket belongs to the prefix
    // so that a longer message number beginning with the same digits is kept.
    for (const std::string& p : posted)
        if (p.rfind("181(", 0) != 0 && p.rfind("182(", 0) != 0 && p.rfind("183(", 0) != 0) out.push_back(p);
    return out;
}

// Who may ask for a kick vote: (vote running, eligible, vote given, launching) -> may.
struct KickCase {
    bool active, eligible;
    // 0 and 1 are votes already given, yes and no; 2 means the player has not voted.
    int32_t vote;
    bool launching, may;
};

TEST_F(Lobby, KickVotesAskVoteAndStartAfterTheQuestion)
{
    lobby->players.resize(3);
    lobby->local = 1;
    // With no vote running, eligibility does not matter and launching forbids a new one. With a
    // vote running, launching does not matter, but the player must be eligible and not have voted
    // yet.
    const KickCase cases[] = {{false, false, 2, false, true}, {false, true, 2, true, false},
                              {true, true, 2, false, true},   {true, true, 0, false, false},
                              {true, true, 2, true, true},    {true, false, 2, false, false}};
    for (const KickCase& c : cases) {
        lobby->settings.voteToKickActive = c.active;
        lobby->players[1].eligible = c.eligible;
        lobby->players[1].vote = c.vote;
        lobby->launching = c.launching;
        lobby->RefreshPlayers();
        EXPECT_EQ(lobby->CanRequestKick(), c.may) << c.active << c.eligible << c.vote << c.launching;
        // The button must agree with CanRequestKick in each case, so it is brought up to date
        // after the records.
        lobby->UpdateKickButton();
        EXPECT_EQ((lobby->FindComponent("REQUEST_KICK")->flags & HvComponent::kEnabled) != 0, c.may);
    }
    // No vote: the security dialog with the players; KICK names the chosen row (298).
    lobby->settings.voteToKickActive = 0;
    lobby->launching = false;
    lobby->RefreshPlayers();
    ClickNamed(*lobby, "REQUEST_KICK");
    auto* security = dynamic_cast<HvContainer*>(root.FindComponent("DIALOG_SECURITY"));
    ASSERT_NE(security, nullptr);
    EXPECT_TRUE(security->IsVisible());
    EXPECT_EQ(security->opener, lobby);
    auto* list = dynamic_cast<HvPager*>(security->FindComponent("KICK_LIST"));
    ASSERT_NE(list, nullptr);
    // The test's own names replace the list's; row 1 of a list that starts at 0 is Bob, whom the
    // request must name.
    list->items = {HvWString("Ann"), HvWString("Bob")};
    list->firstVisible = 0;
    list->selectedRow = 1;
    spy.posted.clear();
    ClickNamed(*lobby, "KICK");
    ASSERT_EQ(Requests(spy.posted).size(), 1u);
    EXPECT_EQ(Requests(spy.posted)[0].substr(0, 4), "298(");
    EXPECT_NE(Requests(spy.posted)[0].find("Bob"), std::string::npos) << Requests(spy.posted)[0];
    // A vote on player 2: the question, then YES votes 0 and NO votes 1 (313).
    lobby->settings.voteToKickActive = 1;
    lobby->settings.voteToKickPlayer = 2;
    // The table's last case left player 1 not eligible, which would refuse him the question.
    lobby->players[1].eligible = true;
    lobby->players[1].vote = 2;
    lobby->RefreshPlayers();
    ClickNamed(*lobby, "REQUEST_KICK");
    EXPECT_EQ(lobby->pendingAction, 3);
    EXPECT_TRUE(lobby->votePromptOpen);
    spy.posted.clear();
    ClickNamed(*lobby, "YES");
    ASSERT_EQ(Requests(spy.posted).size(), 1u);
    EXPECT_EQ(Requests(spy.posted)[0], "313(?" + std::to_string(HvChar::kTypeId) + " 0)");
    // The vote can be asked about again because the YES above was only posted: no server answered,
    // so the player's record still says 2.
    ClickNamed(*lobby, "REQUEST_KICK");
    spy.posted.clear();
    ClickNamed(*lobby, "NO");
    ASSERT_EQ(Requests(spy.posted).size(), 1u);
    EXPECT_EQ(Requests(spy.posted)[0], "313(?" + std::to_string(HvChar::kTypeId) + " 1)");
    EXPECT_EQ(lobby->pendingAction, 0);
    // CONTINUE on the server while the vote runs asks first; YES ends the vote (318).
    lobby->server = true;
    spy.posted.clear();
    ClickNamed(*lobby, "CONTINUE");
    EXPECT_TRUE(Requests(spy.posted).empty());
    EXPECT_EQ(lobby->pendingAction, 4);
    spy.posted.clear();
    // The same YES as for the kick vote, but pendingAction is now 4, so it sends 318 and not 313.
    ClickNamed(*lobby, "YES");
    ASSERT_EQ(Requests(spy.posted).size(), 1u);
    EXPECT_EQ(Requests(spy.posted)[0], "318()");
    // Without a vote CONTINUE starts at once (319 true).
    lobby->settings.voteToKickActive = 0;
    spy.posted.clear();
    ClickNamed(*lobby, "CONTINUE");
    ASSERT_EQ(Requests(spy.posted).size(), 1u);
    EXPECT_EQ(Requests(spy.posted)[0], "319(true)");
}

} // namespace
