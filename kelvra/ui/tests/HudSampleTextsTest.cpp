// The HUD's texts and colours in the committed sample files: the
// leaderboard's string ids, the sample items' names by their catalogue keys,
// and the sides' colours the leaderboard reads by id.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "CorvaneBuildPaths.h"
#include "core/ByteStream.h"
#include "foundation/HvStrMgr.h"
#include "testing/SampleHud.h"
#include "testing/SampleUi.h"
#include "ui/components/HvColorTable.h"
#include "ui/hud/HudLeaderboard.h"

namespace {

std::string ReadHudSample(const std::string& name)
{
    std::ifstream in(std::string(CORVANE_SAMPLE_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string HudSampleNarrow(const HvWString& w)
{
    std::string out;
    for (const char16_t* c = w.GetBuffer(); c && *c; ++c) out.push_back(char(*c));
    return out;
}

TEST(HudSampleTexts, TheLeaderboardsStringsAndTheItemNames)
{
    HvStrMgr strings;
    std::istringstream in(ReadHudSample("strings.res"), std::ios::binary);
    ASSERT_TRUE(strings.Read(in, "strings.res"));
    struct Row {
        uint32_t id;
        const char* text;
    };
    for (Row r : {Row{HudLeaderboard::kTeamNameBase + 1, "Red Team"}, Row{HudLeaderboard::kTeamNameBase + 2, "Blue Team"},
                  Row{HudLeaderboard::kTeamNameBase + 3, "Green Team"}, Row{HudLeaderboard::kTeamNameBase + 4, "Gold Team"},
                  Row{HudLeaderboard::kClockLabel, "Time"}, Row{HudLeaderboard::kHeaderName, "Player"},
                  Row{HudLeaderboard::kHeaderScore, "Score"}, Row{HudLeaderboard::kHeaderLives, "Lives"}})
        EXPECT_EQ(HudSampleNarrow(strings.GetText(r.id)), r.text) << std::hex << r.id;
    // The item names come from the shell folder's keyed texts.
    const sample::ContentFile shell = sample::HudShellStrings();
    EXPECT_TRUE(ReadHudSample(shell.path) == shell.bytes) << "run script/make-sample-content";
    strings.LoadKeyText((std::string(CORVANE_SAMPLE_DATA_DIR) + "/" + shell.path).c_str());
    struct Key {
        const char* key;
        const char* text;
    };
    for (Key k : {Key{"GUN_M16", "M16"}, Key{"GUN_MP5SD", "MP5SD"}, Key{"GUN_AT4", "AT4"},
                  Key{"GUN_MG_MOUNTED", "Mounted MG"}, Key{"ITM_BINOCULARS", "Binoculars"},
                  Key{"ITM_FLASHBANG", "Flashbang"}, Key{"ITM_MEDKIT", "Medkit"}, Key{"PRJ_FRAG", "Frag"}})
        EXPECT_EQ(HudSampleNarrow(strings.GetTextByKey(k.key)), k.text) << k.key;
    // The UI's own texts stay where they were.
    EXPECT_EQ(HudSampleNarrow(strings.GetText(7)), "Quit");
}

// The multiplayer line for a downed player is his name, this text and the
// responsible soldier's name: the text keeps the two names apart.
TEST(HudSampleTexts, TheDownedPlayersLineSeparatesTheNames)
{
    HvStrMgr strings;
    std::istringstream in(ReadHudSample("strings.res"), std::ios::binary);
    ASSERT_TRUE(strings.Read(in, "strings.res"));
    EXPECT_EQ("Hostman" + HudSampleNarrow(strings.GetText(0x2600158)) + "Joiner", "Hostman was downed by Joiner");
}

// Ids 17 to 20 are the sides' colours: each differs from white, which a
// missing side falls back to; id 3 (the item name's) is the UI's selected
// colour.
TEST(HudSampleTexts, TheSidesColoursByIdFromTheColourTable)
{
    const uires::File layout = sample::UiLayout();
    HvColorTableMgr* colours = HvColorTableMgr::Create();
    std::vector<std::unique_ptr<HvColorTable>> tables;
    for (const std::vector<uires::Colour>& t : layout.tables) {
        auto table = std::make_unique<HvColorTable>();
        for (const uires::Colour& c : t) table->entries.push_back(HvColor{c.r, c.g, c.b, c.a});
        tables.push_back(std::move(table));
    }
    colours->Append(std::move(tables));
    const HvColor white{1, 1, 1, 1};
    const HvColor expected[4] = {{1, 0.25f, 0.2f, 1}, {0.3f, 0.5f, 1, 1}, {0.2f, 0.9f, 0.3f, 1}, {1, 0.8f, 0.2f, 1}};
    for (int side = 1; side <= 4; ++side) {
        EXPECT_EQ(HudLeaderboard::TeamColour(side), expected[side - 1]) << side;
        EXPECT_NE(HudLeaderboard::TeamColour(side), white) << side;
    }
    EXPECT_EQ(colours->GetColor(3), (HvColor{0.4f, 0.8f, 1, 1}));
    HvColorTableMgr::Destroy();
}

} // namespace
