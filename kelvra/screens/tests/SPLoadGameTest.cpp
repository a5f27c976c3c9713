// The saved-games page and its list on hand-built save files: which saves
// of the two save folders are listed for a context, in which order, the
// header that does not read, deletion of exactly the listed file, and what
// loading posts, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>

#include "SampleRoot.h"
#include "screens/SPLoadGame.h"
#include "testsupport/TempFolder.h"
#include "ui/widgets/HvPager.h"
#include "ui/widgets/HvPicture.h"

using namespace screentest;
namespace fs = std::filesystem;

namespace {

// A save file whose header names the title, mission and campaign state; the
// bytes after it stand for the game.
void WriteSave(const fs::path& path, const char* title, const char* campaign, int32_t difficulty,
               fs::file_time_type when, const char* gameType = "")
{
    OrlSaveGameHeader h;
    h.title = HvWString(title);
    h.description = HvWString((std::string(title) + " - 00:01:02").c_str());
    h.missionFile = HvFileName("mission/m01.mis");
    h.gameTypeFile = HvFileName(gameType);
    h.campaignFile = HvFileName(campaign);
    h.difficulty = difficulty;
    std::ofstream out(path, std::ios::binary);
    h.Write(out);
    out << "game";
    out.close();
    fs::last_write_time(path, when);
}

class LoadGame : public SampleRoot {
protected:
    void SetUp() override
    {
        SampleRoot::SetUp();
        fs::create_directories(current);
        fs::create_directories(defaults);
        services.currentSaveFolder = current.string();
        services.saveFolder = defaults.string();
        Load();
        page = Find<SPLoadGame>("SAVED_GAMES");
        ASSERT_NE(page, nullptr);
        box = page->FindComponent("BOX")->AsContainer();
        list = dynamic_cast<HvPager*>(box->FindComponent("SAVE_LIST"));
        ASSERT_NE(list, nullptr);
    }
    std::vector<std::string> Titles()
    {
        std::vector<std::string> out;
        for (const SaveListEntry& e : page->GetSaves()) out.push_back(Narrow(e.header.title));
        return out;
    }
    fs::file_time_type At(int seconds) { return base + std::chrono::seconds(seconds); }

    testsupport::TempFolder tmp{"loadgame"};
    fs::path current = fs::path(tmp.path) / "mod" / "save";
    fs::path defaults = fs::path(tmp.path) / "data" / "save" / "game";
    fs::file_time_type base = fs::file_time_type::clock::now() - std::chrono::hours(24);
    SPLoadGame* page = nullptr;
    HvContainer* box = nullptr;
    HvPager* list = nullptr;
};

// The hand-built folder: saves of a campaign, of another campaign and of
// none; "checkpoint.sav" and a case variant; a file too short for a header;
// two saves of equal time.
void FillFolder(const fs::path& d, const std::function<fs::file_time_type(int)>& at)
{
    WriteSave(d / "save0000.sav", "Outside one", "", 1, at(10));
    WriteSave(d / "save0001.sav", "Campaign one", "save\\game\\alpha.csf", 2, at(20));
    WriteSave(d / "save0002.sav", "Other campaign", "save\\game\\bravo.csf", 0, at(30));
    WriteSave(d / "checkpoint.sav", "The checkpoint", "", 0, at(40));
    WriteSave(d / "Checkpoint.sav", "Case variant", "", 0, at(5));
    WriteSave(d / "b_equal.sav", "Equal b", "", 7, at(50));
    WriteSave(d / "a_equal.sav", "Equal a", "", -3, at(50));
    std::ofstream(d / "broken.sav", std::ios::binary) << "abc";
    std::ofstream(d / "notes.txt") << "not a save";
}

TEST_F(LoadGame, ContextFiltersNewestFirstTiesByNameSkipsUnreadable)
{
    FillFolder(defaults, [&](int s) { return At(s); });
    struct Case {
        const char* campaign;
        std::vector<std::string> titles;
    } cases[] = {
        {"", {"Equal a", "Equal b", "Outside one", "Case variant"}},
        {"alpha.csf", {"Campaign one"}},
        {"bravo.csf", {"Other campaign"}},
        {"charlie.csf", {}},
    };
    for (const Case& c : cases) {
        services.campaignName = c.campaign;
        log.Text().clear();
        Close("SAVED_GAMES");
        Open("SAVED_GAMES", "MAIN");
        EXPECT_EQ(Titles(), c.titles) << c.campaign;
        EXPECT_NE(log.Text().find("broken.sav does not read"), std::string::npos) << c.campaign;
        EXPECT_EQ(page->FindComponent("ACCEPT")->IsEnabled(), !c.titles.empty());
        EXPECT_EQ(page->FindComponent("DELETE")->IsEnabled(), !c.titles.empty());
        EXPECT_EQ(list->itemCount, int32_t(c.titles.size()));
    }
    services.campaignName = "";
    Close("SAVED_GAMES");
    Open("SAVED_GAMES", "MAIN");
    // Upper-cased rows, the first chosen; the difficulty held to 0-2.
    EXPECT_EQ(Narrow(list->items[0]), "EQUAL A");
    EXPECT_EQ(Narrow(ScreenTextOf(box, "TEXT")), "EQUAL A");
    EXPECT_EQ(page->GetSaves()[0].header.difficulty, 0);
    EXPECT_EQ(page->GetSaves()[1].header.difficulty, 2);
}

TEST_F(LoadGame, BothFoldersMergeByPathAndDeleteTakesTheListedFile)
{
    WriteSave(current / "save0000.sav", "In the mod", "", 1, At(20));
    WriteSave(defaults / "save0000.sav", "In the data", "", 1, At(10));
    // The same folder named twice lists its files once.
    services.currentSaveFolder = (defaults / ".." / "game").string();
    Open("SAVED_GAMES", "MAIN");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"In the data"}));
    Close("SAVED_GAMES");
    services.currentSaveFolder = current.string();
    Open("SAVED_GAMES", "MAIN");
    ASSERT_EQ(Titles(), (std::vector<std::string>{"In the mod", "In the data"}));
    // Choosing the second and deleting it removes the default folder's file
    // only, though a file of that name sits in the current folder.
    box->FindComponent("SAVE_LIST")->AsContainer()->SendClick(list->FindComponent("SAVE1"));
    page->SendClick(page->FindComponent("DELETE"));
    EXPECT_TRUE(Find<HvComponent>("DIALOG_YESNO_SM")->IsVisible());
    Find<HvContainer>("DIALOG_YESNO_SM")->SendClick(Find<HvContainer>("DIALOG_YESNO_SM")->FindComponent("YES"));
    EXPECT_FALSE(fs::exists(defaults / "save0000.sav"));
    EXPECT_TRUE(fs::exists(current / "save0000.sav"));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"In the mod"}));
    // BACK with the question open closes only the question.
    page->SendClick(page->FindComponent("DELETE"));
    page->Back();
    EXPECT_FALSE(Find<HvComponent>("DIALOG_YESNO_SM")->IsVisible());
    EXPECT_TRUE(page->IsVisible());
}

TEST_F(LoadGame, AcceptPostsInOrderWithTheFoundPath)
{
    WriteSave(defaults / "save0003.sav", "Typed", "", 2, At(10), "gametypes/coop.gtf");
    WriteSave(defaults / "save0004.sav", "Newer", "", 1, At(20));
    services.state = 0x03010000u;
    Open("SAVED_GAMES", "MAIN");
    box->FindComponent("SAVE_LIST")->AsContainer()->SendClick(list->FindComponent("SAVE1"));
    spy.posted.clear();
    services.calls.clear();
    page->Accept();
    const std::string path = (defaults / "save0003.sav").string();
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"383(mission/m01.mis true gametypes/coop.gtf)", "60(" + path + ")",
                                                    "37(u100728832)"}));
    EXPECT_EQ(services.calls, (std::vector<std::string>{"difficulty 2", "push state"}));
    // "LOADING" opened after the mission was assigned and before the load.
    const auto at = [&](const std::string& head) {
        return std::find_if(spy.posted.begin(), spy.posted.end(),
                            [&](const std::string& s) { return s.rfind(head, 0) == 0; }) -
               spy.posted.begin();
    };
    EXPECT_LT(at("383("), at("181(SAVED_GAMES LOADING"));
    EXPECT_LT(at("181(SAVED_GAMES LOADING"), at("60("));
    EXPECT_FALSE(page->IsVisible());
}

TEST_F(LoadGame, AnEmptyFolderLeavesTheActionsOff)
{
    Open("SAVED_GAMES", "MAIN");
    EXPECT_TRUE(page->GetSaves().empty());
    EXPECT_FALSE(page->FindComponent("ACCEPT")->IsEnabled());
    EXPECT_FALSE(page->FindComponent("DELETE")->IsEnabled());
    spy.posted.clear();
    page->Accept();
    EXPECT_TRUE(spy.posted.empty());
}

} // namespace
