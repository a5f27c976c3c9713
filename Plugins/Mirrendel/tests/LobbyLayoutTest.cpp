// The lobby's skin and language choice and its splitters' limits.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Mirrendel/LobbySkin.h"
#include "Mirrendel/LobbySplitters.h"

namespace {

using mirrendel::ChooseSkin;
using mirrendel::SkinInputs;

// Checks the lobby's layout decisions as plain calculations, without opening a window: which skin
// folder and language file are chosen, which keys and languages are accepted as names, and how far
// the splitters may move. Most cases are table rows that hold a name, the inputs and the expected
// results, and the name is printed when a row fails. The splitter tests share the limits from
// Limits() and build their panes anew for each case, so no drag affects another.
struct SkinCase {
    const char* name;
    const char* gameKey;
    bool useDefault;
    bool languageRead;
    const char* language;
    std::set<std::string> present;
    const char* skinFolder;
    bool gameSkin;
    const char* languageFile;
    const char* chosenLanguage;
};

class SkinChoiceTest : public ::testing::TestWithParam<SkinCase> {};

TEST_P(SkinChoiceTest, PicksTheFolderAndTheLanguageFile)
{
    const SkinCase& c = GetParam();
    SkinInputs in;
    // Three different roots, so that an expected path shows which of them it was built from.
    in.rootFolder = "R\\";
    in.pluginFolder = "P\\";
    in.programFolder = "X\\";
    in.gameKey = c.gameKey;
    in.useDefault = c.useDefault;
    in.languageRead = c.languageRead;
    in.language = c.language;
    // Stands in for the disk. Paths are compared as exact strings, so a folder in a row's set
    // needs its closing backslash.
    in.exists = [&](const std::string& path) { return c.present.count(path) != 0; };
    const mirrendel::SkinChoice out = ChooseSkin(in);
    EXPECT_EQ(out.skinFolder, c.skinFolder) << c.name;
    EXPECT_EQ(out.gameSkin, c.gameSkin) << c.name;
    EXPECT_EQ(out.languageFile, c.languageFile) << c.name;
    EXPECT_EQ(out.language, c.chosenLanguage) << c.name;
    // The fall-back's images come first, then the program's and the icons.
    const std::vector<std::string> images =
        c.gameSkin ? std::vector<std::string>{"P\\skins\\default\\images\\", "X\\images\\", "R\\Core\\icons\\"}
                   : std::vector<std::string>{"X\\images\\", "R\\Core\\icons\\"};
    EXPECT_EQ(out.imagePaths, images) << c.name;
}

// Defined before the table because kSkins uses both strings while it is being initialised, and
// within a file that happens in order of definition.
const std::string kGame = "R\\Plugins\\skins\\KELVRA\\";
const std::string kDefault = "P\\skins\\default\\";

// The language file is looked for in the game's folder, then in the default one, and then English
// is taken. That last step does not ask whether the file exists: "language nowhere" lists only the
// game's folder and still gets lobby_english.xml.
const SkinCase kSkins[] = {
    {"game skin with its language", "KELVRA", false, true, "german", {kGame, kGame + "lobby_german.xml"},
     "R\\Plugins\\skins\\KELVRA\\", true, "R\\Plugins\\skins\\KELVRA\\lobby_german.xml", "german"},
    {"game skin, language from the default", "KELVRA", false, true, "german",
     {kGame, kDefault + "lobby_german.xml"}, "R\\Plugins\\skins\\KELVRA\\", true,
     "P\\skins\\default\\lobby_german.xml", "german"},
    {"language nowhere: English", "KELVRA", false, true, "german", {kGame}, "R\\Plugins\\skins\\KELVRA\\", true,
     "P\\skins\\default\\lobby_english.xml", "english"},
    {"no game folder", "KELVRA", false, true, "english", {kDefault + "lobby_english.xml"}, "P\\skins\\default\\",
     false, "P\\skins\\default\\lobby_english.xml", "english"},
    {"default asked for", "KELVRA", true, true, "english", {kGame}, "P\\skins\\default\\", false,
     "P\\skins\\default\\lobby_english.xml", "english"},
    {"unreadable language", "KELVRA", false, false, "german", {kDefault + "lobby_german.xml"},
     "P\\skins\\default\\", false, "P\\skins\\default\\lobby_english.xml", "english"},
    // Keys and languages that would climb out of their folders are not used.
    {"key with dots", "..\\..\\x", false, true, "english", {"R\\Plugins\\skins\\..\\..\\x\\"}, "P\\skins\\default\\",
     false, "P\\skins\\default\\lobby_english.xml", "english"},
    {"key as InvalidGame", "a/b", false, true, "english", {"R\\Plugins\\skins\\InvalidGame\\"},
     "R\\Plugins\\skins\\InvalidGame\\", true, "P\\skins\\default\\lobby_english.xml", "english"},
    {"language with a path", "KELVRA", false, true, "..\\evil", {kDefault + "lobby_..\\evil.xml"},
     "P\\skins\\default\\", false, "P\\skins\\default\\lobby_english.xml", "english"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SkinChoiceTest, ::testing::ValuesIn(kSkins));

TEST(GameFolderNameTest, OnlyPlainKeysBecomeFolders)
{
    EXPECT_EQ(mirrendel::GameFolderName("KELVRA_2"), "KELVRA_2");
    for (const char* bad : {"", ".", "..", "a b", "a\\b", "a/b", "K\xC3\xA9", "a:b"})
        EXPECT_EQ(mirrendel::GameFolderName(bad), "InvalidGame") << bad;
    // Language names allow letters, hyphens and underscores but no digits: "en1" falls back to
    // English, while the game key "KELVRA_2" above is kept.
    EXPECT_EQ(mirrendel::LanguageName("pt-BR_x"), "pt-BR_x");
    for (const char* bad : {"", "en1", "../x", "a b", "a.b"}) EXPECT_EQ(mirrendel::LanguageName(bad), "english") << bad;
}

// A 600 by 400 dialog: the chat panel (0, 100)-(400, 380), the player list
// (410, 40)-(600, 380), bottom margin 20, room area from y 40.
mirrendel::SplitterLimits Limits()
{
    mirrendel::SplitterLimits l;
    l.playerMinWidth = 120;
    l.playerMaxWidth = 260;
    l.roomMinHeight = 50;
    l.chatMinHeight = 80;
    l.roomMinWidth = 300;
    l.roomTop = 40;
    l.bottomMargin = 20;
    return l;
}

struct VerticalCase {
    const char* name;
    bool room;
    int roomWidth;
    int dx;
    bool moved;
    int playerWidth;
};

class VerticalSplitterTest : public ::testing::TestWithParam<VerticalCase> {};

TEST_P(VerticalSplitterTest, StopsAtTheLimits)
{
    const VerticalCase& c = GetParam();
    // The player list starts 190 wide, with a gap of 10 between it and the chat panel.
    mirrendel::LobbySplitters s(Limits(), RECT{410, 40, 600, 380}, RECT{0, 100, 400, 380});
    if (c.room) s.SetRoom(true, RECT{0, 40, c.roomWidth, 100});
    EXPECT_EQ(s.MoveVertical(c.dx), c.moved) << c.name;
    EXPECT_EQ(s.Players().right - s.Players().left, c.playerWidth) << c.name;
    if (c.moved) {
        // The chat panel gains what the list loses. Dragging by 30 narrows the list from 190 to
        // 160 and moves the chat's right edge from 400 to 430.
        EXPECT_EQ(s.Chat().right, 400 + (190 - c.playerWidth)) << c.name;
        EXPECT_EQ(s.Players().right, 600) << c.name;
    }
}

// A positive dx narrows the list. Its own limits cut a drag short: 190 + 500 ends at 260. The
// room's minimum refuses the drag altogether: 320 - 40 = 280 is below 300, so nothing moves.
const VerticalCase kVertical[] = {
    {"nothing", false, 0, 0, false, 190},
    {"narrower", false, 0, 30, true, 160},
    {"stops at the minimum", false, 0, 200, true, 120},
    {"wider", false, 0, -40, true, 230},
    {"stops at the maximum", false, 0, -500, true, 260},
    {"room keeps its minimum: no move", true, 320, -40, false, 190},
    {"room wide enough", true, 400, -40, true, 230},
};

INSTANTIATE_TEST_SUITE_P(Drags, VerticalSplitterTest, ::testing::ValuesIn(kVertical));

// A list may start outside its limits. A drag that would take it further out is refused, while one
// that brings it back is accepted.
TEST(VerticalSplitterLimitTest, AListBeyondItsLimitRefusesToGrowFurther)
{
    mirrendel::LobbySplitters wide(Limits(), RECT{300, 40, 600, 380}, RECT{0, 100, 290, 380}); // 300 > 260
    EXPECT_FALSE(wide.MoveVertical(-10));
    EXPECT_TRUE(wide.MoveVertical(10));
    mirrendel::LobbySplitters narrow(Limits(), RECT{500, 40, 600, 380}, RECT{0, 100, 490, 380}); // 100 < 120
    EXPECT_FALSE(narrow.MoveVertical(10));
}

struct HorizontalCase {
    const char* name;
    bool room;
    int roomBottom; // the chat panel starts here
    int d;
    bool relative;
    bool moved;
    int chatTop;
};

class HorizontalSplitterTest : public ::testing::TestWithParam<HorizontalCase> {};

TEST_P(HorizontalSplitterTest, KeepsBothPanesAtTheirMinimum)
{
    const HorizontalCase& c = GetParam();
    mirrendel::LobbySplitters s(Limits(), RECT{410, 40, 600, 380}, RECT{0, c.roomBottom, 400, 380});
    // The room ends where the chat panel begins, so both rectangles use roomBottom as their common
    // edge.
    if (c.room) s.SetRoom(true, RECT{0, 40, 400, c.roomBottom});
    EXPECT_EQ(s.MoveHorizontal(c.d, c.relative, 400), c.moved) << c.name;
    EXPECT_EQ(s.Chat().top, c.chatTop) << c.name;
    EXPECT_EQ(s.Chat().bottom, 380) << c.name;
    // The two panes must still meet after a move, with no gap and no overlap.
    if (c.room && c.moved) {
        EXPECT_EQ(s.Room().bottom, c.chatTop) << c.name;
    }
}

// The chat's top stays between 90 (room top 40 plus minimum 50) and 300 (bottom 380 less minimum
// 80), so 200 + 500 stops at 300 and 200 - 500 at 90. With relative false, d is the new top
// itself. Without a room, the distance does not matter and the chat goes up to the room area's
// top, 40.
const HorizontalCase kHorizontal[] = {
    {"nothing", true, 200, 0, true, false, 200},
    {"down", true, 200, 50, true, true, 250},
    {"down stops with the chat at its minimum", true, 200, 500, true, true, 300},
    {"up", true, 200, -60, true, true, 140},
    {"up stops with the room at its minimum", true, 200, -500, true, true, 90},
    {"absolute", true, 200, 260, false, true, 260},
    {"room of no height gets its minimum", true, 40, -5, true, true, 90},
    {"no room: the chat takes the area", false, 200, 30, true, true, 40},
};

INSTANTIATE_TEST_SUITE_P(Drags, HorizontalSplitterTest, ::testing::ValuesIn(kHorizontal));

} // namespace
