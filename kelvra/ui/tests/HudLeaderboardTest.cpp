// The leaderboard and clock: ranks with ties, the second column, the order of
// entries and team blocks, the table's limit, sides without a name, the
// lives column and night vision, and the time left.
#include "ui/hud/HudLeaderboard.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>

#include "foundation/HvFileData.h"
#include "framework/HvClassUtils.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessageMgr.h"
#include "multiplayer/OrlCompanyInfo.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "sim/human/SimHuman.h"

namespace {

// The defaults describe an unremarkable player: lives -1 means that lives are not counted,
// condition 2 is what an unhurt soldier gathers as, and 1 means wounded.
HudBoardEntry Entry(const char* name, int score, int side = 1, int lives = -1, int condition = 2, bool local = false)
{
    HudBoardEntry e;
    e.name = HvWString(name);
    e.score = score;
    e.side = side;
    e.lives = lives;
    e.condition = condition;
    e.local = local ? 1 : 0;
    return e;
}

// The text laid out at (x, y), or null.
const HudBoardText* At(const std::vector<HudBoardText>& texts, float x, float y)
{
    // Exact float comparison works because the layout's positions are small whole numbers, which a
    // float holds without error.
    for (const HudBoardText& t : texts)
        if (t.x == x && t.y == y) return &t;
    return nullptr;
}

// Each UTF-16 unit is cut to one char, so this is right only for ASCII text, which is all these
// tests use.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(HudLeaderboard, RanksShareTiesAndSkipTheirPlaces)
{
    HudBoard board;
    // Inserted out of order, with c before its equal b, so the rows below also prove the sorting.
    for (auto [name, score] : {std::pair{"d", 5}, std::pair{"a", 10}, std::pair{"c", 8}, std::pair{"b", 8}})
        ASSERT_TRUE(board.Insert(Entry(name, score)));
    std::vector<HudBoardText> texts;
    // The settings are the lobby configuration (3 lists single players, 2 team blocks), the
    // respawn type, the respawn limit and night vision.
    HudLeaderboard::Layout(board, HudBoardSettings{3, 0, 0, false}, texts);
    const struct {
        const char* rank;
        const char* name;
        const char* score;
    } rows[4] = {{" 1", "a", "10"}, {"T2", "b", "8"}, {"T2", "c", "8"}, {" 4", "d", "5"}};
    for (int q = 0; q < 4; ++q) {
        // Player rows start at 55, below the headers at 35, and are 14 apart.
        const float y = 55.0f + 14.0f * float(q);
        const HudBoardText* rank = At(texts, 20, y);
        const HudBoardText* name = At(texts, 50, y);
        const HudBoardText* score = At(texts, 185, y);
        ASSERT_TRUE(rank && name && score) << q;
        // Ranks are two characters wide. Both 8s get T2 and use up places 2 and 3, so the next
        // player is 4.
        EXPECT_EQ(Narrow(rank->text), rows[q].rank) << q;
        EXPECT_EQ(Narrow(name->text), rows[q].name) << q;
        EXPECT_EQ(Narrow(score->text), rows[q].score) << q;
        EXPECT_EQ(At(texts, 250, y), nullptr) << "respawns not counted: no lives";
    }
    EXPECT_NE(At(texts, 10, 35), nullptr);
    EXPECT_EQ(At(texts, 10, 35)->stringId, HudLeaderboard::kHeaderName);
    EXPECT_EQ(At(texts, 170, 35)->stringId, HudLeaderboard::kHeaderScore);
    EXPECT_EQ(At(texts, 225, 35), nullptr) << "no lives header with respawn type 0";
}

TEST(HudLeaderboard, The21stPlayerOpensTheRightColumnUnderItsOwnHeaders)
{
    HudBoard board;
    // Scores fall from 100 to 80, so the names p100 to p120 stay in the order of insertion and
    // p120 is the 21st.
    for (int i = 0; i < 21; ++i) board.Insert(Entry(("p" + std::to_string(100 + i)).c_str(), 100 - i));
    std::vector<HudBoardText> texts;
    HudLeaderboard::Layout(board, HudBoardSettings{3, 1, 3, false}, texts);
    // The right column repeats the left one 320 units further on, headers included.
    for (float x0 : {0.0f, 320.0f}) {
        ASSERT_NE(At(texts, x0 + 225, 35), nullptr) << x0;
        EXPECT_EQ(At(texts, x0 + 225, 35)->stringId, HudLeaderboard::kHeaderLives);
    }
    ASSERT_NE(At(texts, 320 + 50, 55), nullptr);
    EXPECT_EQ(Narrow(At(texts, 320 + 50, 55)->text), "p120");
    EXPECT_EQ(Narrow(At(texts, 320 + 20, 55)->text), " 21");
    // The 20th and last row of the left column stands at 55 + 14 * 19 = 321.
    EXPECT_EQ(Narrow(At(texts, 50, 55 + 14 * 19)->text), "p119");
}

TEST(HudLeaderboard, OrderByScoreThenSideThenName)
{
    HudBoard board;
    for (const HudBoardEntry& e : {Entry("zed", 5, 2), Entry("amy", 5, 2), Entry("bob", 5, 1), Entry("cat", 9, 4),
                                   Entry("dan", 1, 1), Entry("eve", 5, 2), Entry("am", 5, 2)})
        board.Insert(e);
    // Of the five entries with score 5, bob leads by his lower side; the rest are on side 2 and go
    // by name, where am comes before amy because a prefix sorts first.
    const char* expected[] = {"cat", "bob", "am", "amy", "eve", "zed", "dan"};
    ASSERT_EQ(board.count, 7);
    for (int i = 0; i < 7; ++i) {
        const char16_t* n = board.At(i).name.GetBuffer();
        EXPECT_EQ(Narrow(n), expected[i]) << i;
    }
}

TEST(HudLeaderboard, StopsAt36Entries)
{
    HudBoard board;
    // Each score beats the ones before, so every insertion goes to the front and moves the whole
    // table down.
    for (int i = 0; i < HudBoard::kMaxEntries; ++i) EXPECT_TRUE(board.Insert(Entry("p", i)));
    // A full table refuses even the best score; it does not push out the lowest entry to make
    // room.
    EXPECT_FALSE(board.Insert(Entry("top", 1000))) << "a 37th would be written past the table";
    EXPECT_EQ(board.count, 36);
    EXPECT_EQ(board.At(0).score, 35);
}

TEST(HudLeaderboard, TeamBlocksAlternateColumnsAndUnnamedSidesDrawWhite)
{
    HudBoard board;
    // Sides 2 (score 9), 1 (score 7), 5 (no side yet, 7), 3 (4): blocks in
    // that order, left, right, left, right.
    for (const HudBoardEntry& e : {Entry("a", 9, 2), Entry("b", 9, 2), Entry("c", 7, 1), Entry("d", 7, 5, 0),
                                   Entry("e", 4, 3, 2, 1, true)})
        board.Insert(e);
    // Both passes lay out the same board; only the colours that depend on night vision may differ.
    for (bool night : {false, true}) {
        std::vector<HudBoardText> texts;
        HudLeaderboard::Layout(board, HudBoardSettings{2, 1, 2, night}, texts);
        // Left column: side 2's header at row 0, members at rows 1 and 2,
        // then side 5's header at row 3.
        ASSERT_NE(At(texts, 10, 35), nullptr);
        // A side's name is a string id, the base plus the side number, and is not text in the
        // layout.
        EXPECT_EQ(At(texts, 10, 35)->stringId, HudLeaderboard::kTeamNameBase + 2);
        // The header shows the side's score once: a and b each carry 9, and the block does not add
        // them up to 18.
        EXPECT_EQ(Narrow(At(texts, 260, 35)->text), "9");
        EXPECT_EQ(Narrow(At(texts, 50, 49)->text), "a");
        EXPECT_EQ(Narrow(At(texts, 50, 63)->text), "b");
        // The block still takes its header row, with its score but no name, so d follows one row
        // below at 91.
        EXPECT_EQ(At(texts, 10, 77), nullptr) << "side 5 reads no team name past side 4's";
        const HudBoardText* unnamed = At(texts, 260, 77);
        ASSERT_NE(unnamed, nullptr);
        EXPECT_EQ(unnamed->colour, (HvColor{1, 1, 1, 1}));
        EXPECT_EQ(Narrow(At(texts, 50, 91)->text), "d");
        EXPECT_EQ(Narrow(At(texts, 200, 91)->text), "x0");
        EXPECT_EQ(At(texts, 200, 91)->colour, (HvColor{1, 0, 0, 1})) << "no lives left: red";
        // Right column: side 1, then side 3 with the local, wounded player.
        EXPECT_EQ(At(texts, 330, 35)->stringId, HudLeaderboard::kTeamNameBase + 1);
        // Side 1 fills two rows, its header at 35 and c at 49, so side 3 begins at 35 + 2 * 14 =
        // 63.
        EXPECT_EQ(At(texts, 330, 63)->stringId, HudLeaderboard::kTeamNameBase + 3);
        // The marker of the local player stands where a header's name would, 10 units into the
        // column.
        EXPECT_EQ(Narrow(At(texts, 330, 77)->text), ">");
        EXPECT_EQ(At(texts, 370, 77)->colour, (HvColor{1, 1, 0, 1})) << "wounded: yellow, night or not";
        const HudBoardText* lives = At(texts, 520, 77);
        ASSERT_NE(lives, nullptr);
        EXPECT_EQ(Narrow(lives->text), "x2");
        // Lives that remain are green by day and white with night vision, whereas the red for none
        // and the wounded yellow stay the same in both.
        EXPECT_EQ(lives->colour, night ? (HvColor{1, 1, 1, 1}) : (HvColor{0, 1, 0, 1})) << night;
        // Without colour tables every side is white; with night vision side 3
        // is white whatever its table colour.
        EXPECT_EQ(At(texts, 330, 63)->colour, (HvColor{1, 1, 1, 1}));
        EXPECT_EQ(Narrow(At(texts, 370, 49)->text), "c");
        EXPECT_EQ(At(texts, 370, 49)->colour, night ? (HvColor{1, 1, 1, 1}) : (HvColor{0, 1, 0, 1})) << night;
    }
    // These configurations have no board, so nothing is laid out even though the table has
    // entries.
    for (int config : {0, 1, 5}) {
        std::vector<HudBoardText> texts;
        HudLeaderboard::Layout(board, HudBoardSettings{config, 1, 2, false}, texts);
        EXPECT_TRUE(texts.empty()) << config;
    }
}

TEST(HudLeaderboard, TimeLeftRoundsToTheNearestSecond)
{
    struct Row {
        int64_t limit;
        float elapsed;
        int32_t seconds;
        const char* text;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 600 - 540.5 leaves 59.5, which rounds up to 60, while 0.4 left rounds down to 0. Time past
    // the limit is held at 0 instead of going negative, and a NaN elapsed time also gives 0.
    for (Row r : {Row{600, 540.5f, 60, "T  01:00"}, Row{600, 0.0f, 600, "T  10:00"}, Row{600, 599.6f, 0, "T  00:00"},
                  Row{600, 700.0f, 0, "T  00:00"}, Row{600, nan, 0, "T  00:00"}, Row{3599, 0.0f, 3599, "T  59:59"}}) {
        const int32_t t = HudLeaderboard::SecondsLeft(r.limit, r.elapsed);
        EXPECT_EQ(t, r.seconds) << r.elapsed;
        EXPECT_EQ(Narrow(HudLeaderboard::ClockText(u"T", t)), r.text) << r.elapsed;
    }
}

// Soldiers by id for the gathering.
struct Soldiers {
    SimHuman& Add(int32_t id, const char16_t* name, int32_t respawns = 0)
    {
        auto h = std::make_unique<SimHuman>(HvString("s"));
        h->displayName = name;
        h->respawnCount = respawns;
        // The reference is taken before the pointer moves into the map. It stays valid afterwards
        // because the soldier lives on the heap and only its owner moves; adding the same id again
        // would destroy it.
        SimHuman& out = *h;
        byId[id] = std::move(h);
        return out;
    }
    // Matches the lookup callback that Gather takes: self is the Soldiers object passed beside it,
    // and an unknown id gives null.
    static ISimHuman* Find(int32_t id, void* self)
    {
        auto& map = static_cast<Soldiers*>(self)->byId;
        auto it = map.find(id);
        return it == map.end() ? nullptr : it->second->GetSimHuman();
    }
    std::map<int32_t, std::unique_ptr<SimHuman>> byId;
};

// A company with one platoon of that name and one fire team of the ids.
std::unique_ptr<OrlCompanyInfo> Company(bool active, uint32_t score, uint32_t side, uint32_t respawnsUsed,
                                        const char* platoon, std::initializer_list<uint32_t> ids)
{
    auto c = std::make_unique<OrlCompanyInfo>(HvString("c"));
    // The company's generic fields as the board reads them: flag is active, value the score,
    // value3 the side and value2 the respawns used by the whole company.
    c->flag = active ? 1 : 0;
    c->value = score;
    c->value3 = side;
    c->value2 = respawnsUsed;
    c->AddPlatoon(HvString(platoon));
    c->GetPlatoon(0)->AddFireTeam(HvString("_Alpha"));
    for (uint32_t id : ids) c->GetPlatoon(0)->GetFireTeam(0)->AddMember(id);
    return c;
}

TEST(HudLeaderboard, GathersPlatoonSoldiersOfActiveCompanies)
{
    Soldiers soldiers;
    soldiers.Add(1, u"ann", 1);
    SimHuman& me = soldiers.Add(2, u"ben", 2);
    soldiers.Add(3, u"cy");
    soldiers.Add(4, u"dee");
    // 9 has no soldier; 3 stands in a squad outside the platoons, 4 in an
    // inactive company.
    auto a = Company(true, 7, 2, 1, "_Platoon1", {1, 9, 2});
    // This company is active and has the higher score, so cy would head the board if squads
    // outside the platoons were counted.
    auto b = Company(true, 9, 1, 0, "Squad", {3});
    auto c = Company(false, 20, 3, 0, "_Platoon2", {4});
    const OrlCompanyInfo* companies[] = {a.get(), b.get(), c.get()};
    struct Row {
        int respawnType;
        int livesAnn, livesBen;
    };
    // With a limit of 3, type 0 counts no lives (-1). Type 1 subtracts each soldier's own
    // respawns: 3 - 1 = 2 for ann, 3 - 2 = 1 for ben. Type 2 subtracts the company's single use,
    // so both have 2.
    for (Row r : {Row{0, -1, -1}, Row{1, 2, 1}, Row{2, 2, 2}}) {
        HudBoard board;
        HudLeaderboard::Gather(board, HudBoardSettings{3, r.respawnType, 3, false}, companies, 3, &Soldiers::Find,
                               &soldiers, me.GetSimHuman());
        // Only ids 1 and 2 remain; 9 is skipped because the lookup returns null for it.
        ASSERT_EQ(board.count, 2) << r.respawnType;
        EXPECT_EQ(Narrow(board.At(0).name.GetBuffer()), "ann");
        EXPECT_EQ(board.At(0).score, 7);
        EXPECT_EQ(board.At(0).side, 2);
        EXPECT_EQ(board.At(0).condition, 2);
        EXPECT_EQ(board.At(0).local, 0);
        // The local player is recognised by the soldier passed last to Gather, here ben.
        EXPECT_EQ(board.At(1).local, 1);
        EXPECT_EQ(board.At(0).lives, r.livesAnn) << r.respawnType;
        EXPECT_EQ(board.At(1).lives, r.livesBen) << r.respawnType;
    }
}

TEST(HudLeaderboard, GatheringStopsAtTheTablesEnd)
{
    Soldiers soldiers;
    std::vector<std::unique_ptr<OrlCompanyInfo>> owned;
    std::vector<const OrlCompanyInfo*> companies;
    // Four companies more than the table holds, with rising scores, so the ones left out are the
    // highest.
    for (uint32_t i = 0; i < 40; ++i) {
        soldiers.Add(int32_t(i), u"p");
        owned.push_back(Company(true, i, 1, 0, "_Platoon", {i}));
        // The list holds plain pointers; owned keeps the companies alive until the gathering is
        // done.
        companies.push_back(owned.back().get());
    }
    HudBoard board;
    HudLeaderboard::Gather(board, HudBoardSettings{}, companies.data(), 40, &Soldiers::Find, &soldiers, nullptr);
    EXPECT_EQ(board.count, HudBoard::kMaxEntries);
    // Scores 36 to 39 come too late in the list to get in, so the best one kept is 35.
    EXPECT_EQ(board.At(0).score, 35) << "the first 36 listed, in order";
}

// The rules and state managers of a hosted game, with a router of their own.
class LeaderboardGame : public ::testing::Test {
protected:
    class Router : public HvGameMessageMgr {
    public:
        // Publishes itself as the game's message manager on construction and withdraws on
        // destruction, so no pointer to it outlives the test.
        Router() : HvGameMessageMgr(515) { Publish(this); }
        ~Router() override { Publish(nullptr); }
    };
    // The order matters: the global file data and class utilities come first, then the router, and
    // the state and rules managers once a router is published.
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
    }
    // Undoes SetUp in reverse, so that the managers are released while the router and the class
    // utilities still exist.
    void TearDown() override
    {
        rules->Release();
        state->Release();
        router->Release();
        delete classes;
        HvFileData::DestroyGlobal();
    }
    HvClassUtils* classes = nullptr;
    Router* router = nullptr;
    OrlStateMgr* state = nullptr;
    OrlRulesMgr* rules = nullptr;
};

TEST_F(LeaderboardGame, TheClockComesFromTheGamesLimitAndStartOnlyInMultiplayer)
{
    state->GetGameInfo()->gameTimeLimit = 600.0f;
    state->GetGameInfo()->lobbyConfig = 3;
    // At the game's start: a clock another test left running would count.
    if (HvClock* clock = HvClock::Existing()) clock->gameTime = 0.0f;
    struct Row {
        uint32_t state;
        const char* clock; // null: nothing laid out
    };
    // Main state 3 hosting (mode 2) and mode 1 (single player).
    for (Row r : {Row{0x03020000u, "  10:00"}, Row{0x03010000u, nullptr}}) {
        state->SetState(r.state);
        // A fresh board for each row, so that texts laid out for the first cannot be mistaken for
        // the second's.
        HudLeaderboard board;
        board.Draw();
        if (!r.clock) {
            EXPECT_TRUE(board.Texts().empty()) << std::hex << r.state;
            continue;
        }
        // The clock is laid out on its own: with the game's clock at 0, the whole limit of 600
        // seconds is left and reads 10:00.
        ASSERT_EQ(board.Texts().size(), 1u) << "no companies, no rows";
        EXPECT_EQ(Narrow(board.Texts()[0].text), r.clock);
        EXPECT_EQ(board.Texts()[0].x, 50.0f);
        EXPECT_EQ(board.Texts()[0].y, 15.0f);
    }
}

TEST(HudLeaderboard, SidesOutsideOneToFourAreWhite)
{
    // 0 and 5 are the nearest values on either side of the valid range; -1 and 1000 check that a
    // far-off side still gets white and is not used to look up a colour.
    for (int side : {0, 5, -1, 1000}) EXPECT_EQ(HudLeaderboard::TeamColour(side), (HvColor{1, 1, 1, 1})) << side;
}

} // namespace
