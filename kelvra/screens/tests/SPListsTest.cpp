// The single-player pages' list arithmetic as tables: the quick mission's
// filter and name order, the fixed-row lists, the briefing's page positions,
// the team draw, the hit statistics and the typed campaign name.
#include <gtest/gtest.h>

#include <set>

#include "foundation/HvRandom.h"
#include "screens/SPCommon.h"
#include "screens/SPLists.h"

namespace {

std::string ListText(const HvWString& w) { return SPLists::Narrow(w); }

SPMission Mission(const char* name, uint32_t flags)
{
    // Flags: 1 single player, 2 game types, 4 points, 8 bases, 16 central
    // area, 32 recon, 64 requires unlocking.
    SPMission m;
    m.file = std::string(name) + ".mis";
    m.missionName = SPLists::Widen(std::string("M ") + name);
    m.mapName = SPLists::Widen(std::string("Map ") + name);
    m.singlePlayer = flags & 1;
    m.gameTypes = flags & 2;
    m.points = flags & 4;
    m.bases = flags & 8;
    m.centralArea = flags & 16;
    m.recon = flags & 32;
    m.requiresUnlocking = flags & 64;
    return m;
}

struct FilterCase {
    const char* what;
    uint32_t typeFlags; // 4 points, 8 bases, 16 central area, 32 recon; 0xFF no filter
    uint32_t missionFlags;
    bool unlocked;
    bool listed;
};

class QuickMissionFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(QuickMissionFilter, ListsAMissionByTheTypesFlagsItsOwnAndItsLock)
{
    const FilterCase& c = GetParam();
    SPGameType type;
    type.points = c.typeFlags & 4;
    type.bases = c.typeFlags & 8;
    type.centralArea = c.typeFlags & 16;
    type.recon = c.typeFlags & 32;
    const std::vector<SPGameType> types{type};
    const std::vector<SPMission> missions{Mission("a", c.missionFlags)};
    const int32_t entry = c.typeFlags == 0xFF ? 1 : 0;
    const auto listed = SPLists::FilterMissions(missions, types, entry, {c.unlocked});
    ASSERT_EQ(listed.size(), c.listed ? 1u : 0u);
    if (c.listed) {
        EXPECT_EQ(ListText(listed[0].first), entry == 1 ? "M a" : "Map a");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuickMissionFilter,
    ::testing::Values(FilterCase{"unfiltered_single", 0xFF, 1, false, true},
                      FilterCase{"unfiltered_not_single", 0xFF, 2, false, false},
                      FilterCase{"unfiltered_locked", 0xFF, 1 | 64, false, false},
                      FilterCase{"unfiltered_unlocked", 0xFF, 1 | 64, true, true},
                      FilterCase{"type_all_false_admits_game_types", 0, 2, false, true},
                      FilterCase{"type_needs_game_types", 0, 1, false, false},
                      FilterCase{"points_recon_both", 4 | 32, 2 | 4 | 32, false, true},
                      FilterCase{"points_recon_lacks_recon", 4 | 32, 2 | 4, false, false},
                      FilterCase{"points_recon_lacks_points", 4 | 32, 2 | 32, false, false},
                      FilterCase{"bases_central", 8 | 16, 2 | 8 | 16, false, true},
                      FilterCase{"bases_lacks", 8, 2 | 16, false, false},
                      FilterCase{"filtered_locked", 0, 2 | 64, false, false},
                      FilterCase{"filtered_unlocked", 0, 2 | 64, true, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(QuickMissionOrder, NamesSortByWideCharactersAndEqualNamesKeepDataOrder)
{
    std::vector<SPMission> missions;
    for (const char* n : {"beta", "Beta", "alpha", "beta", "Alpha"}) {
        SPMission m = Mission(n, 1);
        m.missionName = SPLists::Widen(n);
        missions.push_back(m);
    }
    const auto listed = SPLists::FilterMissions(missions, {}, 0, {});
    std::vector<std::string> names;
    std::vector<int32_t> order;
    for (const auto& [name, index] : listed) {
        names.push_back(ListText(name));
        order.push_back(index);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "alpha", "beta", "beta"}));
    EXPECT_EQ(order, (std::vector<int32_t>{4, 1, 2, 0, 3}));
}

TEST(QuickMissionTypes, TheUnfilteredEntryThenTypesWithoutScriptInTheLobby)
{
    std::vector<SPGameType> types(4);
    types[0].lobbyCfg = 1;
    types[1].lobbyCfg = 0;
    types[2].lobbyCfg = 1;
    types[2].hasScript = true;
    types[3].lobbyCfg = 1;
    EXPECT_EQ(SPLists::GameTypeEntries(types), (std::vector<int32_t>{4, 0, 3}));
}

// One walk of a fixed-row list: start, then a step per letter (n NEXT, p
// PREV, d a delete leaving one fewer), then the position and the buttons.
struct RowCase {
    const char* what;
    int32_t rows, count, start;
    const char* steps;
    int32_t first, selected;
    bool next, prev;
};

class FixedRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(FixedRows, WalkToTheirPlaceAndButtons)
{
    const RowCase& c = GetParam();
    SPRowList list{c.rows};
    list.count = c.count;
    list.StartAt(c.start);
    for (const char* s = c.steps; *s; ++s) {
        if (*s == 'n') list.Next();
        if (*s == 'p') list.Prev();
        if (*s == 'd') list.AfterDelete(list.count - 1);
    }
    EXPECT_EQ(list.first, c.first);
    EXPECT_EQ(list.selected, c.selected);
    EXPECT_EQ(list.NextEnabled(), c.next);
    EXPECT_EQ(list.PrevEnabled(), c.prev);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FixedRows,
    ::testing::Values(
        // The campaign mission page: previous mission 14 shows 4 to 15 on row 11.
        RowCase{"previous_index_14", 12, 16, 15, "", 4, 11, false, true},
        RowCase{"reached_3_on_row_2", 12, 3, 2, "", 0, 2, false, true},
        RowCase{"reached_3_next_stops", 12, 3, 0, "nn", 0, 2, false, true},
        RowCase{"not_started", 12, 1, 0, "", 0, 0, false, false},
        RowCase{"prev_on_row_0_scrolls_up", 12, 16, 15, "pppppppppppp", 3, 0, true, true},
        // Seven campaigns in five rows.
        RowCase{"seven_campaigns_row_4", 5, 7, 0, "nnnn", 0, 4, true, true},
        RowCase{"seven_campaigns_scroll", 5, 7, 0, "nnnnn", 1, 4, true, true},
        RowCase{"seven_campaigns_end", 5, 7, 0, "nnnnnn", 2, 4, false, true},
        // Fifteen replays in twelve rows.
        RowCase{"fifteen_replays_scroll", 12, 15, 0, "nnnnnnnnnnnn", 1, 11, true, true},
        RowCase{"fifteen_replays_end", 12, 15, 0, "nnnnnnnnnnnnnn", 3, 11, false, true},
        // Deleting the last of a scrolled list moves it back and keeps the
        // selection on the new last entry.
        RowCase{"delete_last_scrolled", 12, 15, 0, "nnnnnnnnnnnnnnd", 2, 11, false, true},
        RowCase{"delete_last_of_three", 5, 3, 2, "d", 0, 1, false, true},
        RowCase{"delete_the_only_one", 12, 1, 0, "d", 0, -1, false, false},
        RowCase{"empty", 12, 0, 0, "", 0, 0, false, false}),
    [](const auto& info) { return std::string(info.param.what); });

struct PageCase {
    int32_t entry, total, rows, first, row;
};

TEST(BriefingPages, OutfitEntryAndNewestIntelligence)
{
    // Ten outfits, five rows, entry 8: entries 5 to 9 show, the fourth row selected.
    for (const PageCase& c : {PageCase{8, 10, 5, 5, 3}, PageCase{5, 10, 5, 5, 0}, PageCase{2, 10, 5, 0, 2},
                              PageCase{6, 7, 5, 2, 4}, PageCase{0, 0, 5, 0, 0}}) {
        const auto [first, row] = SPLists::PageOf(c.entry, c.total, c.rows);
        EXPECT_EQ(first, c.first) << c.entry << "/" << c.total;
        EXPECT_EQ(row, c.row) << c.entry << "/" << c.total;
    }
    // Seven entries in four rows open on 3 to 6 with 6 selected.
    EXPECT_EQ(SPLists::NewestPage(7, 4), std::make_pair(3, 3));
    EXPECT_EQ(SPLists::NewestPage(3, 4), std::make_pair(0, 2));
    EXPECT_EQ(SPLists::NewestPage(0, 4), std::make_pair(0, -1));
}

TEST(TeamPicks, DistinctOrFromTheDisjointRanges)
{
    HvRandom random;
    int32_t redrawn = 0;
    for (uint32_t seed = 1; seed < 200; ++seed) {
        random.Seed(seed);
        const std::vector<int32_t> picks = SPLists::PickTeam(5, 3, random);
        ASSERT_EQ(picks.size(), 3u);
        const std::set<int32_t> distinct(picks.begin(), picks.end());
        ASSERT_EQ(distinct.size(), 3u) << "seed " << seed;
        for (int32_t p : picks) ASSERT_TRUE(p >= 0 && p < 5);
        // Five files for three soldiers: a redraw takes one of each of 0..0, 1..1, 2..2.
        if (picks == std::vector<int32_t>{0, 1, 2}) ++redrawn;
    }
    EXPECT_GT(redrawn, 0);
    // The same seed draws the same team.
    random.Seed(42);
    const auto a = SPLists::PickTeam(9, 3, random);
    random.Seed(42);
    EXPECT_EQ(SPLists::PickTeam(9, 3, random), a);
}

TEST(TeamPicks, FewerFilesThanSoldiersTakeEachFileOnce)
{
    HvRandom random;
    random.Seed(3);
    EXPECT_EQ(SPLists::PickTeam(2, 3, random), (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(SPLists::PickTeam(0, 3, random).empty());
    EXPECT_TRUE(SPLists::PickTeam(4, 0, random).empty());
}

TEST(TeamView, HitStatistics)
{
    EXPECT_EQ(SPLists::HitStats(37, 12), "37/12/32%");
    EXPECT_EQ(SPLists::HitStats(0, 0), "0/0/0%");
    EXPECT_EQ(SPLists::HitStats(3, 9), "3/9/100%");
    EXPECT_EQ(SPLists::HitStats(2000000000, 2000000000), "2000000000/2000000000/100%");
}

TEST(CampaignName, APlainNameStartingWithAPrintableCharacter)
{
    const struct {
        const char* name;
        bool ok;
    } cases[] = {{"Campaign", true},     {"eighteen chars abc", true}, {" leading", false}, {"", false},
                 {"a..b", false},        {"a\\b", false},              {"a/b", false},      {"c:x", false},
                 {"wild*", false},       {"what?", false},             {"\tx", false},
                 {"0123456789012345678901234567890123456789012345678901234567890", false},
                 {"012345678901234567890123456789012345678901234567890123456789", true}};
    for (const auto& c : cases) EXPECT_EQ(SPLists::IsCampaignName(SPLists::Widen(c.name)), c.ok) << c.name;
}

TEST(Paths, PartsOfAnEnginePath)
{
    // The replay folder keeps the drive: the path mapper's form opens exactly that file.
    EXPECT_EQ(SPLists::FolderPart("C:\\games\\data\\save\\replay\\a.rpf"), "C:\\games\\data\\save\\replay");
    EXPECT_EQ(SPLists::FilePart("C:\\games\\data\\save\\replay\\a.rpf"), "a.rpf");
    EXPECT_EQ(SPLists::BaseName("C:\\x\\m01.mis"), "m01");
    EXPECT_EQ(SPLists::BaseName("noext"), "noext");
    EXPECT_TRUE(SPLists::SameName("CheckPoint.SAV", "checkpoint.sav"));
}

} // namespace

// The state a single-player page asks for keeps the current state's low bits
// and names single-player mode where the current state names no mode.
TEST(SPCommonState, APageAsksForItsPhaseInSinglePlayerMode)
{
    struct Case {
        uint32_t current, phase, expected;
    } const cases[] = {
        {0x00000000u, 0x04, 0x04010000u}, // the first main menu after the videos
        {0x03010F00u, 0x04, 0x04010F00u}, // the single-player front end
        {0x03021000u, 0x06, 0x06021000u}, // a mode already named stays
        {0x03000F00u, 0x06, 0x06010F00u},
    };
    for (const Case& c : cases) EXPECT_EQ(SPCommon::SinglePlayerState(c.current, c.phase), c.expected) << std::hex << c.current;
}
