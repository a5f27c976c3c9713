#include "foundation/HvFileData.h"

#include "foundation/HvModsSystem.h"

#include "GameFolder.h"

#include "core/PathMapper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string S(const HvString& s) { return s.CStr(); }

class FileDataTest : public ::testing::Test {
protected:
    FileDataTest() : game_("fd")
    {
        game_.Write("data/items/Sword.itm", "sword");
        game_.Write("data/items/axe.itm", "axe");
        game_.Write("data/items/empty.itm", "");
        game_.Write("mods/one/items/bow.itm", "bow");
        game_.Write("mods/one/items/sword.itm", "one sword");
        game_.Write("mods/two/items/club.itm", "club");
        game_.Write("mods/off/items/spear.itm", "spear");
        game_.Write("ModsSet.txt", "\"\\mods\\one\" \"\\mods\\two\"");
        CreateModsSystem(nullptr);
        GetModsSystem()->ScanMods();
        fd_ = HvFileData::Get();
    }
    ~FileDataTest() override { DestroyModsSystem(); }

    GameFolder game_;
    HvFileData* fd_ = nullptr;
};

TEST_F(FileDataTest, EntriesByNameIgnoringCase)
{
    int32_t a = fd_->Open("Sword.itm");
    EXPECT_EQ(fd_->Open("sword.itm"), a);
    EXPECT_EQ(fd_->FindIndex("SWORD.ITM"), a);
    EXPECT_EQ(fd_->FindIndex("none.itm"), -1);
    EXPECT_NE(fd_->Open("axe.itm"), a);
    EXPECT_EQ(fd_->GetEntry(a)->index, a);
    EXPECT_EQ(fd_->GetEntry(99), nullptr);
    EXPECT_FALSE(fd_->IsFound(99));
}

TEST_F(FileDataTest, ReadsThroughTheMappedView)
{
    std::istream* in = fd_->OpenReadText("sword.itm");
    ASSERT_NE(in, nullptr);
    std::string text;
    std::getline(*in, text);
    EXPECT_EQ(text, "one sword");
    EXPECT_EQ(fd_->GetMappedSize("sword.itm"), 9u);
    in = fd_->OpenReadBinary("sword.itm"); // rewound
    std::getline(*in, text);
    EXPECT_EQ(text, "one sword");
    fd_->CloseStreams("sword.itm");
    EXPECT_EQ(fd_->GetInputStream("sword.itm"), nullptr);
    EXPECT_EQ(fd_->OpenReadText("empty.itm"), nullptr);
    EXPECT_EQ(fd_->OpenReadText("missing.itm"), nullptr);
}

TEST_F(FileDataTest, SearchWalksDataFolderThenActiveModsInOrder)
{
    std::vector<std::string> found;
    HvFileName& first = fd_->FindFirst("*.itm", "data\\items", true);
    int32_t index = fd_->FindIndex("*.itm");
    for (bool ok = fd_->IsFound(index); ok; ok = fd_->IsFound(index)) {
        found.push_back(S(fd_->GetPath(index)));
        fd_->FindNext(index);
    }
    fd_->FindClose(index);
    (void)first;
    EXPECT_EQ(found, (std::vector<std::string>{
                         "data\\items\\axe.itm", "data\\items\\empty.itm", "data\\items\\sword.itm",
                         "mods\\one\\items\\bow.itm", "mods\\one\\items\\sword.itm", "mods\\two\\items\\club.itm"}));
    EXPECT_FALSE(fd_->IsFound(index));
}

TEST_F(FileDataTest, WritesCreateFilesThatReadsThenSee)
{
    std::ostream* out = fd_->OpenWriteText("save.txt");
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(out->good());
    *out << "saved";
    EXPECT_TRUE(fd_->OpenWriteText("save.txt")->fail()); // already open
    fd_->CloseStreams("save.txt");
    EXPECT_EQ(game_.Read("save.txt"), "saved");
    std::ostream* again = fd_->OpenUpdateBinary("save.txt");
    ASSERT_TRUE(again->good());
    again->seekp(0);
    *again << "S";
    fd_->CloseStreams("save.txt");
    EXPECT_EQ(game_.Read("save.txt"), "Saved");
}

TEST_F(FileDataTest, PathsOutsideTheGameFolderAreRefused)
{
    struct Case {
        const char* path;
        bool inside;
    } cases[] = {
        {"data\\a.txt", true}, {"C:\\data\\a.txt", true}, {"\\data\\a.txt", true}, {"/data/a", true},
        {"..\\a.txt", false},  {"data\\..\\..\\a", false}, {"d:\\a.txt", false},  {"data/../a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HvFileData::IsInsideGameFolder(c.path), c.inside) << c.path;

    std::string outside = (game_.Root().parent_path() / "corvane_escape.txt").string();
    std::filesystem::remove(outside);
    EXPECT_EQ(fd_->OpenReadText("..\\..\\etc\\passwd"), nullptr);
    EXPECT_FALSE(fd_->IsFound("..\\..\\etc\\passwd"));
    std::ostream* out = fd_->OpenWriteText("..\\corvane_escape.txt");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->fail());
    EXPECT_FALSE(std::filesystem::exists(outside));
    fd_->FindFirst("*.*", "..\\..", true);
    EXPECT_FALSE(fd_->IsFound("*.*"));
}

TEST_F(FileDataTest, OpenResolvedTakesThePathAsFound)
{
    int32_t i = fd_->OpenResolved(HvFileName("c:\\data\\items\\axe.itm"));
    EXPECT_TRUE(fd_->IsFound(i));
    EXPECT_EQ(S(fd_->GetPath(i)), "c:\\data\\items\\axe.itm");
    ASSERT_NE(fd_->OpenReadText(i), nullptr);
}

// FindFile and FindFileIndex(Open) resolve a name alike, in any case, with or
// without a folder, found as given in the game folder, in a mod, or nowhere.
TEST_F(FileDataTest, FindFileResolvesEveryFormOfANameAlike)
{
    game_.Write("Top.itm", "top");
    core::RefreshListings();
    const struct {
        const char* name;
        const char* path;
        bool found;
    } cases[] = {
        {"Sword.itm", "c:\\mods\\one\\items\\sword.itm", true},      // the highest active mod wins
        {"SWORD.ITM", "c:\\mods\\one\\items\\sword.itm", true},      // the same entry
        {"AXE.itm", "c:\\data\\items\\axe.itm", true},                 // the data folder is asked last
        {"items\\Club.ITM", "c:\\mods\\two\\items\\club.itm", true}, // a folder: its file name counts
        {"Data\\Items\\Axe.itm", "data\\items\\axe.itm", true},       // there as given
        {"TOP.ITM", "top.itm", true},                                 // a bare name there as given
        {"spear.itm", "spear.itm", false},                            // only in an inactive mod
        {"none.itm", "none.itm", false},
    };
    for (const auto& c : cases) {
        fd_->ResetAll();
        EXPECT_EQ(S(fd_->FindFile(c.name)), c.path) << c.name;
        EXPECT_EQ(fd_->IsFound(c.name), c.found) << c.name;
        fd_->ResetAll();
        EXPECT_EQ(S(fd_->FindFileIndex(fd_->Open(c.name))), c.path) << c.name;
    }
    EXPECT_EQ(S(fd_->GetEntry("sword.itm")->name), "Sword.itm") << "the entry keeps its first spelling";
}

// Names are resolved through one index merged from the sources' indexes, and
// each entry keeps its link into it. Every change to the sources must show in
// the next resolve: a merged index or link left stale keeps the old winner.
// Each step changes the sources, forgets resolved names as the game does, and
// asks for names in several spellings, by name and by index.
TEST_F(FileDataTest, ResolvesFollowEveryChangeToTheSources)
{
    HvModsSystem& mods = *GetModsSystem();
    auto mod = [&](const char* name) { return mods.FindMod(HvString("\\mods\\") + name); };
    const char* const none = nullptr; // not found: the name comes back as given
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::pair<const char*, const char*>> expected; // name -> path, or none
    };
    const Step steps[] = {
        {"as started", [] {},
         {{"Sword.itm", "c:\\mods\\one\\items\\sword.itm"},
          {"items\\SWORD.itm", "c:\\mods\\one\\items\\sword.itm"},
          {"CLUB.itm", "c:\\mods\\two\\items\\club.itm"},
          {"spear.itm", none}}},
        {"a mod switched on", [&] { mods.ActivateMod(mod("off")); },
         {{"SPEAR.ITM", "c:\\mods\\off\\items\\spear.itm"}, {"Sword.itm", "c:\\mods\\one\\items\\sword.itm"}}},
        {"a mod switched off", [&] { mods.DeactivateMod(mod("one")); },
         {{"sword.ITM", "c:\\data\\items\\sword.itm"},
          {"items\\Sword.itm", "c:\\data\\items\\sword.itm"},
          {"bow.itm", none},
          {"spear.itm", "c:\\mods\\off\\items\\spear.itm"}}},
        {"a file made in a higher source",
         [&] {
             mods.SelectMod("two");
             game_.Write("mods/two/items/axe.itm", "two axe");
             ASSERT_TRUE(mods.RegisterNewFile("Axe.itm", "c:\\mods\\two\\items"));
         },
         {{"AXE.itm", "c:\\mods\\two\\items\\axe.itm"}, {"sword.itm", "c:\\data\\items\\sword.itm"}}},
        {"the indexes built again with a file added in a higher source",
         [&] {
             game_.Write("mods/two/items/bow.itm", "two bow");
             game_.Write("mods/one/items/club.itm", "one club");
             mods.ScanMods(); // switches one on again, below two
         },
         {{"Bow.itm", "c:\\mods\\two\\items\\bow.itm"},
          {"club.itm", "c:\\mods\\two\\items\\club.itm"},
          {"SWORD.itm", "c:\\mods\\one\\items\\sword.itm"}}},
        {"the sources reordered",
         [&] {
             mods.SetModOrderByName("one", 9);
             mods.SortMods();
         },
         {{"CLUB.ITM", "c:\\mods\\one\\items\\club.itm"},
          {"items\\club.itm", "c:\\mods\\one\\items\\club.itm"},
          {"bow.itm", "c:\\mods\\one\\items\\bow.itm"},
          {"axe.itm", "c:\\mods\\two\\items\\axe.itm"}}},
    };
    for (const Step& step : steps) {
        step.change();
        for (const auto& [name, path] : step.expected) {
            fd_->ResetAll();
            EXPECT_EQ(S(fd_->FindFile(name)), path ? path : name) << step.what << ": " << name;
            EXPECT_EQ(fd_->IsFound(name), path != none) << step.what << ": " << name;
            fd_->ResetAll();
            EXPECT_EQ(S(fd_->FindFileIndex(fd_->Open(name))), path ? path : name) << step.what << ": " << name;
        }
    }
}

// A name resolved again after ResetAll is first looked for as given. Inside a
// resolve batch that has read the watch, the last "not there" stands; a file
// made behind the program's back is seen by the next batch, and outside any
// batch by the next resolve after the watcher marked it (or a refresh).
TEST_F(FileDataTest, ANameMadeThereAsGivenIsSeenAtTheNextLookForChanges)
{
    auto resolve = [&](const char* name) {
        fd_->ResetAll();
        return S(fd_->FindFile(name));
    };
    {
        core::ResolveBatch batch;
        EXPECT_EQ(resolve("Bow.itm"), "c:\\mods\\one\\items\\bow.itm"); // the batch's one look at the watch
        game_.Write("Bow.itm", "top bow");
        EXPECT_EQ(resolve("Bow.itm"), "c:\\mods\\one\\items\\bow.itm") << "not looked for again in this batch";
        fd_->ResetAll();
        EXPECT_EQ(S(fd_->FindFileIndex(fd_->Open("bow.itm"))), "c:\\mods\\one\\items\\bow.itm");
    }
    {
        core::ResolveBatch next;
        EXPECT_EQ(resolve("Bow.itm"), "bow.itm") << "the next batch sees it";
    }
    EXPECT_EQ(resolve("Club.itm"), "c:\\mods\\two\\items\\club.itm");
    game_.Write("Club.itm", "top club");
    core::RefreshListings();
    EXPECT_EQ(resolve("Club.itm"), "club.itm") << "outside a batch: seen at the next resolve after a refresh";
    {
        core::ResolveBatch batch;
        EXPECT_EQ(resolve("Axe.itm"), "c:\\data\\items\\axe.itm");
        // Made through the mapper: seen at once, batch or not.
        std::ofstream(core::HostPathForWrite("Axe.itm")) << "mine";
        EXPECT_EQ(resolve("Axe.itm"), "axe.itm");
    }
}

} // namespace
