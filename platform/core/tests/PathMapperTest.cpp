#include "core/FindFile.h"
#include "core/PathMapper.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "testsupport/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// A game folder with mixed-case names, a folder with a dot and one with spaces.
class GameFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These cases are the watcher's own: run it whatever the test run says.
        if (const char* v = std::getenv("CORVANE_PATH_WATCHER")) savedWatcher_ = v;
        ::setenv("CORVANE_PATH_WATCHER", "1", 1);
        fs::create_directories(root_ / "Data" / "Guns");
        fs::create_directories(root_ / "Mods" / "ver1.2");
        fs::create_directories(root_ / "Mods" / "My Mod" / "Sound");
        Write("Data/Guns/M16.GUN", "m16");
        Write("Data/Guns/ak47.gun", "ak");
        Write("Data/Guns/Readme.TXT", "r");
        Write("Data/loading1.txt", "1");
        Write("Data/Loading2.TXT", "22");
        Write("Data/Sword.itm", "s");
        Write("Mods/ver1.2/ModsCont.txt", "NAME x");
        Write("Mods/My Mod/Sound/Shot Gun.wav", "w");
        core::SetGameFolder(root_.string());
    }
    void TearDown() override
    {
        core::SetGameFolder("");
        if (savedWatcher_) ::setenv("CORVANE_PATH_WATCHER", savedWatcher_->c_str(), 1);
        else ::unsetenv("CORVANE_PATH_WATCHER");
    }
    std::optional<std::string> savedWatcher_;
    void Write(const std::string& rel, const std::string& text)
    {
        std::ofstream(root_ / rel, std::ios::binary) << text;
    }
    std::string Host(const std::string& rel) { return (root_ / rel).string(); }

    std::vector<std::string> Find(const char* pattern)
    {
        std::vector<std::string> names;
        WIN32_FIND_DATA fd;
        HANDLE h = FindFirstFile(pattern, &fd);
        if (h == INVALID_HANDLE_VALUE) return names;
        do names.push_back(fd.cFileName);
        while (FindNextFile(h, &fd));
        EXPECT_TRUE(FindClose(h));
        return names;
    }

    // The game folder and the places beside it ("-user", "-other") in one
    // temporary folder.
    testsupport::TempFolder folder_{"corvane-pm"};
    fs::path root_ = fs::path(folder_.path) / "Game";
};

// The mapper's threads that wait on the watch, by their name.
int WatcherThreads()
{
    int n = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "path watcher") ++n;
    }
    return n;
}

// The signals the watcher blocks (its SigBlk), or 0 when none runs.
unsigned long long WatcherBlockedSignals()
{
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (!std::getline(comm, name) || name != "path watcher") continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
    }
    return 0;
}

// True once the answer is wanted, asked every millisecond for at most ten
// seconds (the watcher wakes within microseconds on an idle core).
template <class Ask>
bool SoonTrue(Ask ask)
{
    for (int i = 0; i < 10000; ++i) {
        if (ask()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST_F(GameFolderTest, ResolvesEachComponentCaseInsensitively)
{
    struct Case {
        const char* windows;
        const char* host;
    } cases[] = {
        {"data\\guns\\m16.gun", "Data/Guns/M16.GUN"},
        {"DATA\\GUNS\\AK47.GUN", "Data/Guns/ak47.gun"},
        {"C:\\Data\\Guns\\M16.GUN", "Data/Guns/M16.GUN"},
        {"\\data\\guns\\readme.txt", "Data/Guns/Readme.TXT"},
        {"mods\\VER1.2\\modscont.txt", "Mods/ver1.2/ModsCont.txt"},
        {"mods\\my mod\\sound\\SHOT GUN.WAV", "Mods/My Mod/Sound/Shot Gun.wav"},
        {"data/./guns/../guns/m16.gun", "Data/Guns/M16.GUN"},
        {"..\\..\\data\\sword.itm", "Data/Sword.itm"}, // never above the game folder
        {"data\\new\\file.txt", "Data/new/file.txt"},   // missing parts kept as given
    };
    for (const Case& c : cases) EXPECT_EQ(core::ToHostPath(c.windows), Host(c.host)) << c.windows;
}

TEST_F(GameFolderTest, WithoutGameFolderDriveRootIsHostRoot)
{
    core::SetGameFolder("");
    EXPECT_EQ(core::ToHostPath("C:\\"), "/");
    std::string rooted = "C:" + root_.string() + "/data/guns/m16.gun";
    EXPECT_EQ(core::ToHostPath(rooted), Host("Data/Guns/M16.GUN"));
}

TEST_F(GameFolderTest, FullWindowsPathAndWorkingFolder)
{
    EXPECT_EQ(core::FullWindowsPath("data\\sound"), "C:\\data\\sound");
    EXPECT_EQ(core::FullWindowsPath("\\mods\\x\\..\\y\\"), "C:\\mods\\y");
    EXPECT_EQ(core::FullWindowsPath("d:\\tmp"), "d:\\tmp");
    EXPECT_EQ(core::WorkingFolder(), "C:\\");
    char buf[64];
    char* file = nullptr;
    EXPECT_EQ(GetFullPathName("data\\a.txt", sizeof buf, buf, &file), 13u);
    EXPECT_STREQ(buf, "C:\\data\\a.txt");
    EXPECT_STREQ(file, "a.txt");
    EXPECT_EQ(GetFullPathName("data\\a.txt", 4, buf, nullptr), 14u); // size needed
}

TEST(WildcardMatch, MatchesCaseInsensitively)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "noext", true},        {"*.*", "a.b", true},         {"*.itm", "SWORD.ITM", true},
        {"*.itm", "sword.itmx", false}, {"loading*.txt", "Loading2.TXT", true},
        {"loading*.txt", "xloading.txt", false}, {"a?c", "ABC", true}, {"a?c", "ac", false},
        {"*", "", true},                {"", "a", false},             {"*a*b", "xaYaBb", true},
        // A star and a plain tail: the name's end, in any case, and nothing shorter.
        {"*.gun", ".gun", true},        {"*.gun", "gun", false},      {"*.gun", "m16.GuN", true},
        {"*.gun", "m16.gun.bak", false}, {"*x", "x", true},           {"*x", "", false},
        {"*.gun", "m16.gum", false},
    };
    for (const Case& c : cases) EXPECT_EQ(core::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(GameFolderTest, FindFileListsMatchesInNameOrder)
{
    EXPECT_EQ(Find("DATA\\*.txt"), (std::vector<std::string>{"loading1.txt", "Loading2.TXT"}));
    EXPECT_EQ(Find("data\\LOADING*.TXT"), (std::vector<std::string>{"loading1.txt", "Loading2.TXT"}));
    EXPECT_EQ(Find("data\\*.ITM"), (std::vector<std::string>{"Sword.itm"}));
    EXPECT_EQ(Find("data\\*.*"),
              (std::vector<std::string>{".", "..", "Guns", "loading1.txt", "Loading2.TXT", "Sword.itm"}));
    EXPECT_EQ(Find("mods\\my mod\\sound\\shot gun.wav"), (std::vector<std::string>{"Shot Gun.wav"}));
    EXPECT_TRUE(Find("data\\*.none").empty());
    EXPECT_TRUE(Find("nowhere\\*.*").empty());
    EXPECT_TRUE(Find("data\\").empty());
}

TEST_F(GameFolderTest, FindDataCarriesKindSizeAndTime)
{
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile("data\\loading2.txt", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(fd.nFileSizeLow, 2u);
    EXPECT_FALSE(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_GT(fd.ftLastWriteTime.dwHighDateTime, 0u);
    EXPECT_FALSE(FindNextFile(h, &fd));
    FindClose(h);
    h = FindFirstFile("data\\GUNS", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);
}

TEST_F(GameFolderTest, FindDataMarksSymbolicLinks)
{
    fs::create_directory_symlink(root_ / "Data" / "Guns", root_ / "Data" / "GunLink");
    fs::create_symlink(root_ / "Data" / "Sword.itm", root_ / "Data" / "SwordLink.itm");
    core::DropListingCache();
    auto attributes = [](const char* pattern) {
        WIN32_FIND_DATA fd;
        HANDLE h = FindFirstFile(pattern, &fd);
        if (h == INVALID_HANDLE_VALUE) return DWORD(0xFFFFFFFF);
        FindClose(h);
        return fd.dwFileAttributes;
    };
    // A link keeps the kind of what it points at, and is marked.
    EXPECT_EQ(attributes("data\\gunlink"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_TRUE(attributes("data\\swordlink.itm") & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_FALSE(attributes("data\\swordlink.itm") & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(attributes("data\\guns"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(attributes("data\\sword.itm") & FILE_ATTRIBUTE_REPARSE_POINT);
}

TEST_F(GameFolderTest, StaleHandlesAreRefused)
{
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile("data\\*.txt", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindClose(h));
    EXPECT_FALSE(FindClose(h));
    EXPECT_FALSE(FindNextFile(h, &fd));
    EXPECT_FALSE(FindNextFile(INVALID_HANDLE_VALUE, &fd));
    EXPECT_FALSE(FindNextFile(reinterpret_cast<HANDLE>(uintptr_t(0xdead)), &fd));
}

TEST_F(GameFolderTest, CacheFollowsChangesThroughTheMapperAndFromOutside)
{
    ASSERT_EQ(Find("data\\*.new").size(), 0u); // caches the listing of Data
    // Created through the mapper: seen at once.
    std::ofstream(core::HostPathForWrite("data\\Made.new")) << "x";
    EXPECT_EQ(Find("data\\*.new"), (std::vector<std::string>{"Made.new"}));
    EXPECT_TRUE(core::CreateFolder("data\\NewDir"));
    EXPECT_EQ(core::ToHostPath("data\\newdir\\x"), Host("Data/NewDir/x"));
    EXPECT_TRUE(core::RenameFile("data\\made.new", "data\\Renamed.new"));
    EXPECT_EQ(Find("data\\*.new"), (std::vector<std::string>{"Renamed.new"}));
    EXPECT_TRUE(core::RemoveFile("data\\renamed.NEW"));
    EXPECT_TRUE(Find("data\\*.new").empty());
    // Created behind the mapper's back: once the watch's report is applied, a
    // lookup that misses finds it.
    Write("Data/Outside.TXT", "o");
    core::RefreshListings();
    EXPECT_EQ(core::ToHostPath("data\\outside.txt"), Host("Data/Outside.TXT"));
}

// A watched folder keeps its one watch over many rescans; a folder moved away
// or deleted and made again at the same path is watched anew, so changes
// behind the program's back in the new folder are still seen.
TEST_F(GameFolderTest, AFolderReplacedAtItsPathIsWatchedAgain)
{
    for (int i = 0; i < 3; ++i) {
        std::ofstream(core::HostPathForWrite("data\\guns\\Temp.new")) << i;
        ASSERT_TRUE(core::RenameFile("data\\guns\\temp.new", "data\\guns\\Kept.new"));
        EXPECT_EQ(Find("data\\guns\\*.new"), (std::vector<std::string>{"Kept.new"}));
    }
    fs::rename(root_ / "Data" / "Guns", root_ / "Data" / "OldGuns");
    fs::create_directories(root_ / "Data" / "Guns");
    core::RefreshListings();
    EXPECT_TRUE(Find("data\\guns\\*.new").empty());
    Write("Data/Guns/Fresh.GUN", "f");
    core::RefreshListings();
    EXPECT_EQ(core::ToHostPath("data\\guns\\fresh.gun"), Host("Data/Guns/Fresh.GUN"));
    fs::remove_all(root_ / "Data" / "Guns");
    fs::create_directories(root_ / "Data" / "Guns");
    core::RefreshListings();
    EXPECT_TRUE(Find("data\\guns\\*.new").empty());
    Write("Data/Guns/Again.GUN", "a");
    core::RefreshListings();
    EXPECT_EQ(Find("data\\guns\\*.gun"), (std::vector<std::string>{"Again.GUN"}));
    // The moved folder, reached under its new name, is its own listing.
    EXPECT_EQ(Find("data\\oldguns\\*.new"), (std::vector<std::string>{"Kept.new"}));
    Write("Data/OldGuns/Late.new", "l");
    core::RefreshListings();
    EXPECT_EQ(core::ToHostPath("data\\oldguns\\late.NEW"), Host("Data/OldGuns/Late.new"));
}

// A bare name (no folder) is looked up in the game folder's listing directly;
// it follows every rule a longer path does.
TEST_F(GameFolderTest, BareNamesFollowTheRulesOfEveryPath)
{
    Write("Top.TXT", "t");
    Write("Gone.txt", "g");
    const struct {
        const char* path;
        bool exists;
    } cases[] = {
        {"top.txt", true}, {"TOP.txt", true}, {"top.tx", false}, {"top.txt.", false},
        {"DATA", true},    {"guns", false},   {".", true},       {"..", true},
        {"C:top.txt", true}, {"\\Top.txt", true}, {"data\\..\\top.txt", true}, {"data/guns", true},
        {"*.txt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(core::PathExists(c.path), c.exists) << c.path;

    // A per-user place holds its names, wherever the game folder has them.
    const fs::path user = root_.string() + "-user";
    fs::create_directories(user);
    Write("options.xml", "o");
    core::MapToUserFolder("options.xml", user.string(), false);
    EXPECT_FALSE(core::PathExists("options.xml"));
    EXPECT_FALSE(core::PathExists("OPTIONS.XML.1"));
    std::ofstream(user / "Options.xml.1") << "1";
    core::RefreshListings();
    EXPECT_TRUE(core::PathExists("options.xml.1"));
    EXPECT_TRUE(core::PathExists("top.txt")) << "other names stay in the game folder";
    core::ClearUserFolders();
    EXPECT_TRUE(core::PathExists("options.xml"));
    fs::remove_all(user);

    // Files that appear or vanish behind the program's back: a batch keeps
    // the listing it has, the next batch sees the change.
    EXPECT_TRUE(core::PathExists("gone.txt"));
    {
        core::ResolveBatch batch;
        EXPECT_FALSE(core::PathExists("nothing.txt")); // the batch's one look at the watch
        fs::remove(root_ / "Gone.txt");
        Write("Late.txt", "l");
        EXPECT_TRUE(core::PathExists("GONE.TXT"));
        EXPECT_FALSE(core::PathExists("late.txt"));
    }
    {
        core::ResolveBatch next;
        EXPECT_TRUE(core::PathExists("LATE.TXT"));
        EXPECT_FALSE(core::PathExists("gone.txt"));
    }
    EXPECT_EQ(core::ToHostPath("late.txt"), Host("Late.txt"));
}

// The finder's form of PathExists: a "no" is marked to stand while no
// listing changed and no report of the watch waits (inside a batch, once the
// batch has read the watch, until it ends).
TEST_F(GameFolderTest, AnAbsentMarkStandsOnlyWhileNothingMayHaveChanged)
{
    uint64_t mark = 1;
    EXPECT_FALSE(core::PathExists("data\\late.txt", mark));
    EXPECT_EQ(mark, 0u) << "the listings were made by this ask";
    EXPECT_FALSE(core::AbsentStands(mark));
    EXPECT_TRUE(core::PathExists("data\\sword.itm", mark));
    EXPECT_EQ(mark, 0u);
    // Outside a batch: while the watcher has nothing to mark.
    EXPECT_TRUE(SoonTrue([&] { return !core::PathExists("data\\late.txt", mark) && core::AbsentStands(mark); }));
    std::ofstream(core::HostPathForWrite("data\\Mine0.txt")) << "m"; // through the mapper: at once
    EXPECT_FALSE(core::AbsentStands(mark));
    EXPECT_TRUE(core::PathExists("data\\mine0.txt"));
    EXPECT_TRUE(SoonTrue([&] { return !core::PathExists("data\\late.txt", mark) && core::AbsentStands(mark); }));
    Write("Data/Late.txt", "l"); // behind the program's back: once the watcher marks it
    EXPECT_TRUE(SoonTrue([&] { return !core::AbsentStands(mark); }));
    EXPECT_TRUE(core::PathExists("data\\late.txt", mark));
    fs::remove(root_ / "Data" / "Late.txt");
    core::RefreshListings();
    {
        core::ResolveBatch batch;
        EXPECT_FALSE(core::PathExists("data\\first.txt")); // the batch's one look at the watch
        EXPECT_FALSE(core::PathExists("data\\late.txt", mark));
        ASSERT_NE(mark, 0u);
        EXPECT_TRUE(core::AbsentStands(mark));
        Write("Data/Late.txt", "l"); // behind the program's back: for the next batch
        EXPECT_TRUE(core::AbsentStands(mark));
        std::ofstream(core::HostPathForWrite("data\\Mine.txt")) << "m"; // through the mapper: at once
        EXPECT_FALSE(core::AbsentStands(mark));
    }
    {
        core::ResolveBatch next;
        EXPECT_TRUE(core::PathExists("data\\late.txt", mark));
        EXPECT_EQ(mark, 0u);
    }
}

TEST_F(GameFolderTest, ABatchLooksForOutsideChangesOnceAndTheNextOneSeesThem)
{
    EXPECT_FALSE(core::PathExists("data\\late.txt"));
    {
        core::ResolveBatch batch;
        EXPECT_FALSE(core::PathExists("data\\first.txt")); // the batch's one look at the watch
        Write("Data/Late.txt", "l");
        EXPECT_FALSE(core::PathExists("data\\late.txt")) << "not looked for again in this batch";
        EXPECT_TRUE(core::PathExists("data\\sword.itm")) << "cached names resolve as always";
        {
            core::ResolveBatch nested; // joins the outer one
            EXPECT_FALSE(core::PathExists("data\\late.txt"));
        }
        // Changes through the mapper are seen at once, batch or not.
        std::ofstream(core::HostPathForWrite("data\\Mine.txt")) << "m";
        EXPECT_TRUE(core::PathExists("data\\mine.txt"));
    }
    {
        core::ResolveBatch next;
        EXPECT_TRUE(core::PathExists("data\\late.txt"));
        EXPECT_EQ(core::ToHostPath("data\\LATE.TXT"), Host("Data/Late.txt"));
    }
    // Outside a batch a miss reads the watch once its report is marked, or
    // after RefreshListings.
    Write("Data/Later.txt", "l");
    core::RefreshListings();
    EXPECT_TRUE(core::PathExists("data\\later.txt"));
    EXPECT_TRUE(core::PathExists("data\\LATER.txt"));
}

} // namespace

namespace {

// Per-user places: files and folders of the game folder that map into host
// folders elsewhere; everything else stays where it was.
TEST_F(GameFolderTest, UserPlacesMapIntoTheirHostFolders)
{
    const fs::path user = root_.string() + "-user";
    fs::create_directories(user / "config");
    fs::create_directories(user / "data" / "save" / "Game");
    fs::create_directories(user / "data" / "mods" / "My Mod" / "save");
    std::ofstream(user / "data" / "save" / "Game" / "one.csf") << "1";
    core::MapToUserFolder("options.xml", (user / "config").string(), false);
    core::MapToUserFolder("data\\save", (user / "data" / "save").string(), true);
    core::MapToUserFolder("mods\\*\\save", (user / "data" / "mods" / "*" / "save").string(), true);
    const struct {
        const char* windows;
        std::string host;
    } cases[] = {
        {"options.xml", (user / "config" / "options.xml").string()},
        {"C:\\Options.XML.tmp", (user / "config" / "Options.XML.tmp").string()},
        {"options.xmlx", Host("options.xmlx")},
        {"data\\options.xml", Host("Data/options.xml")},
        {"DATA\\SAVE\\game\\ONE.CSF", (user / "data" / "save" / "Game" / "one.csf").string()},
        {"data\\save\\replay\\r.rpf", (user / "data" / "save" / "replay" / "r.rpf").string()},
        {"data\\guns\\m16.gun", Host("Data/Guns/M16.GUN")},
        {"mods\\my mod\\save\\game\\a.csf", (user / "data" / "mods" / "my mod" / "save" / "game" / "a.csf").string()},
        {"mods\\my mod\\sound\\shot gun.wav", Host("Mods/My Mod/Sound/Shot Gun.wav")},
    };
    for (const auto& c : cases) EXPECT_EQ(core::ToHostPath(c.windows), c.host) << c.windows;
    EXPECT_TRUE(core::PathExists("data\\save\\game\\one.csf"));
    EXPECT_EQ(Find("data\\save\\game\\*.csf"), std::vector<std::string>{"one.csf"});
    int error = 0;
    EXPECT_EQ(core::WriteFileReplacing("options.xml", [](std::ostream& out) { return bool(out << "<o/>"); }, &error),
              core::ReplaceResult::Written);
    std::ifstream in(user / "config" / "options.xml");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "<o/>");
    EXPECT_FALSE(fs::exists(root_ / "options.xml"));
    EXPECT_FALSE(fs::exists(user / "config" / "options.xml.tmp"));
    // A named file is found where it maps to, with its size (the options'
    // reader asks this before it opens the file).
    EXPECT_EQ(Find("options.xml"), std::vector<std::string>{"options.xml"});
    EXPECT_EQ(Find("C:\\OPTIONS.XML"), std::vector<std::string>{"options.xml"});
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile("options.xml", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(fd.nFileSizeLow, 4u);
    FindClose(h);
    EXPECT_TRUE(Find("options.xml.1").empty());
    core::ClearUserFolders();
    EXPECT_EQ(core::ToHostPath("options.xml"), Host("options.xml"));
    fs::remove_all(user);
}

// The whole-or-nothing write: a failed writer leaves the old file and no
// temporary; a folder that cannot take the file says so.
TEST_F(GameFolderTest, WriteFileReplacingKeepsTheOldFileOnFailure)
{
    Write("Data/list.xml", "old");
    EXPECT_EQ(core::WriteFileReplacing("data\\list.xml", [](std::ostream& out) {
                  out << "half";
                  return false;
              }),
              core::ReplaceResult::CannotWrite);
    std::ifstream in(root_ / "Data" / "list.xml");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "old");
    EXPECT_FALSE(fs::exists(root_ / "Data" / "list.xml.tmp"));
    int error = 0;
    EXPECT_EQ(core::WriteFileReplacing("nowhere\\list.xml", [](std::ostream&) { return true; }, &error),
              core::ReplaceResult::CannotOpen);
    EXPECT_EQ(error, ENOENT);
}

} // namespace

// Files of one folder resolve through the folder's host path kept from the
// last resolve: every path resolves as it would alone, whatever came before,
// and the kept folder goes with any change the mapper sees.
TEST_F(GameFolderTest, PathsOfOneFolderResolveAsAloneAfterEachOther)
{
    const fs::path user = root_.string() + "-user";
    fs::create_directories(user / "special");
    fs::create_directories(user / "save");
    struct Case {
        const char* windows;
        std::string host;
    };
    const std::vector<Case> plain = {
        {"data\\guns\\m16.gun", Host("Data/Guns/M16.GUN")},
        {"data\\guns\\AK47.gun", Host("Data/Guns/ak47.gun")},
        {"data\\guns\\new.gun", Host("Data/Guns/new.gun")},
        {"data\\guns\\", Host("Data/Guns")},
        {"data\\guns\\.", Host("Data/Guns")},
        {"data\\guns\\..", Host("Data")},
        {"data\\guns\\..\\sword.itm", Host("Data/Sword.itm")},
        {"data\\guns\\..\\loading2.txt", Host("Data/Loading2.TXT")},
        {"data\\missing\\a.gun", Host("Data/missing/a.gun")},
        {"data\\missing\\b.gun", Host("Data/missing/b.gun")},
        {"C:\\data\\guns\\readme.txt", Host("Data/Guns/Readme.TXT")},
        {"C:\\data\\guns\\m16.gun", Host("Data/Guns/M16.GUN")},
        {"sword.itm", Host("sword.itm")},
    };
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : plain) EXPECT_EQ(core::ToHostPath(c.windows), c.host) << c.windows << " pass " << pass;

    // A place of a file in that folder, and one of a folder of its depth,
    // take their paths though the folder was resolved just before.
    core::MapToUserFolder("data\\guns\\special.gun", (user / "special").string(), false);
    core::MapToUserFolder("data\\save", (user / "save").string(), true);
    const std::vector<Case> placed = {
        {"data\\guns\\m16.gun", Host("Data/Guns/M16.GUN")},
        {"data\\guns\\special.gun", (user / "special" / "special.gun").string()},
        {"data\\guns\\ak47.gun", Host("Data/Guns/ak47.gun")},
        {"data\\save\\a.sav", (user / "save" / "a.sav").string()},
        {"data\\sword.itm", Host("Data/Sword.itm")},
        {"data\\save\\b.sav", (user / "save" / "b.sav").string()},
    };
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : placed) EXPECT_EQ(core::ToHostPath(c.windows), c.host) << c.windows << " pass " << pass;
    core::ClearUserFolders();
    EXPECT_EQ(core::ToHostPath("data\\guns\\special.gun"), Host("Data/Guns/special.gun"));

    // A folder renamed through the mapper is not taken from the kept one.
    EXPECT_EQ(core::ToHostPath("data\\guns\\m16.gun"), Host("Data/Guns/M16.GUN"));
    EXPECT_TRUE(core::RenameFile("data\\guns", "data\\Rifles"));
    fs::create_directories(root_ / "Data" / "guns");
    Write("Data/guns/m16.gun", "new");
    EXPECT_EQ(core::ToHostPath("data\\guns\\m16.gun"), Host("Data/guns/m16.gun"));
    EXPECT_EQ(core::ToHostPath("data\\rifles\\m16.gun"), Host("Data/Rifles/M16.GUN"));
    fs::remove_all(user);
}

// Without a game folder a relative path starts at the working folder, which
// moves without any listing changing.
// The inodes of the folders this process watches, from inotify's fdinfo.
std::set<unsigned long long> WatchedInodes()
{
    std::set<unsigned long long> out;
    for (const auto& e : fs::directory_iterator("/proc/self/fdinfo")) {
        std::ifstream in(e.path());
        for (std::string line; std::getline(in, line);) {
            const size_t ino = line.find(" ino:");
            if (line.rfind("inotify wd:", 0) == 0 && ino != std::string::npos)
                out.insert(std::stoull(line.substr(ino + 5), nullptr, 16));
        }
    }
    return out;
}

unsigned long long InodeOf(const fs::path& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Only the game's own folders are watched: the working folder (the game
// folder when none is set) and what it holds. Its parents are not even
// listed, and a folder elsewhere is compared by its time instead, so writes
// anywhere else on the machine do not wake the game; changes there are
// still seen.
TEST_F(GameFolderTest, OnlyTheGameFoldersAreWatched)
{
    core::SetGameFolder("");
    core::ClearUserFolders();
    const fs::path before = fs::current_path();
    fs::current_path(root_ / "Data");
    EXPECT_EQ(core::ToHostPath("guns\\m16.gun"), Host("Data/Guns/M16.GUN"));
    std::set<unsigned long long> watched = WatchedInodes();
    EXPECT_TRUE(watched.count(InodeOf(root_ / "Data")));
    EXPECT_TRUE(watched.count(InodeOf(root_ / "Data" / "Guns")));
    for (const fs::path& parent : {root_, root_.parent_path(), fs::path("/")})
        EXPECT_FALSE(watched.count(InodeOf(parent))) << parent;
    Write("Data/Guns/Behind.gun", "b");
    core::RefreshListings();
    EXPECT_EQ(core::ToHostPath("guns\\BEHIND.gun"), Host("Data/Guns/Behind.gun"));

    const fs::path other = root_.string() + "-other";
    fs::create_directories(other);
    std::ofstream(other / "A.txt") << "a";
    EXPECT_EQ(core::ToHostPath((other / "a.txt").string()), (other / "A.txt").string());
    watched = WatchedInodes();
    for (const fs::path& folder : {other, root_, fs::path("/")})
        EXPECT_FALSE(watched.count(InodeOf(folder))) << folder;
    std::ofstream(other / "B.TXT") << "b";
    EXPECT_EQ(core::ToHostPath((other / "b.txt").string()), (other / "B.TXT").string());
    fs::current_path(before);
    fs::remove_all(other);
}

// A folder the program wrote into is listed once: the watch's report of its
// own write does not drop the new listing again. The reports of other
// folders read meanwhile are kept: outside a batch the next miss sees them,
// inside one the next batch does.
TEST_F(GameFolderTest, OwnWritesKeepTheOtherFoldersReports)
{
    EXPECT_EQ(core::ToHostPath("data\\guns\\m16.gun"), Host("Data/Guns/M16.GUN"));
    Write("Data/Guns/Late.gun", "l");
    std::ofstream(core::HostPathForWrite("data\\Mine.txt")) << "m";
    EXPECT_TRUE(core::PathExists("data\\mine.txt"));
    EXPECT_TRUE(core::PathExists("data\\guns\\late.gun"));
    {
        core::ResolveBatch batch;
        EXPECT_FALSE(core::PathExists("data\\nothing.txt")); // the batch's one look at the watch
        Write("Data/Guns/Later.gun", "l");
        std::ofstream(core::HostPathForWrite("data\\Mine2.txt")) << "m";
        EXPECT_TRUE(core::PathExists("data\\mine2.txt"));
        EXPECT_FALSE(core::PathExists("data\\guns\\later.gun")) << "the batch keeps the listing it has";
    }
    {
        core::ResolveBatch next;
        EXPECT_TRUE(core::PathExists("data\\guns\\later.gun"));
    }
    EXPECT_TRUE(core::PathExists("data\\guns\\m16.gun"));
}

// The program's own writes, removals and renames keep a watched folder's
// listing and change it by the one name (the watch's report adds what a
// write made): what it holds afterwards is what the folder holds, and what
// others do behind the program's back is still seen.
TEST_F(GameFolderTest, OwnChangesKeepTheListingTrueByName)
{
    const auto names = [] {
        std::vector<std::string> out;
        for (const core::FolderEntry& e : core::ListFolder("data")) out.push_back(e.name);
        return out;
    };
    EXPECT_EQ(core::ToHostPath("data\\sword.itm"), Host("Data/Sword.itm"));
    const std::vector<std::string> before = names();
    ASSERT_EQ(core::WriteFileReplacing("data\\Saved.xml", [](std::ostream& out) { return bool(out << "x"); }),
              core::ReplaceResult::Written);
    std::vector<std::string> expected = before;
    expected.push_back("Saved.xml");
    std::vector<std::string> now = names();
    std::sort(expected.begin(), expected.end());
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, expected);
    EXPECT_TRUE(core::PathExists("data\\saved.xml"));
    EXPECT_FALSE(core::PathExists("data\\saved.xml.tmp"));
    // Gone through the mapper, then made behind its back in another case.
    EXPECT_TRUE(core::RemoveFile("data\\saved.xml"));
    EXPECT_FALSE(core::PathExists("data\\saved.xml"));
    Write("Data/SAVED.xml", "y");
    core::RefreshListings();
    EXPECT_EQ(core::ToHostPath("data\\saved.xml"), Host("Data/SAVED.xml"));
    // Renamed through the mapper: the old name goes at once, the new one comes.
    EXPECT_TRUE(core::RenameFile("data\\saved.xml", "data\\Kept.xml"));
    EXPECT_FALSE(core::PathExists("data\\saved.xml"));
    EXPECT_EQ(core::ToHostPath("data\\kept.xml"), Host("Data/Kept.xml"));
    Write("Data/Other.TXT", "z");
    core::RefreshListings();
    EXPECT_EQ(core::ToHostPath("data\\other.txt"), Host("Data/Other.TXT"));
}

// A change behind the program's back is seen without a sync point once the
// watcher has woken, and at once after RefreshListings; a miss in between
// costs no system call, so until then the old answer may stand.
TEST_F(GameFolderTest, OutsideChangesAreSeenSoonByThemselvesAndAtOnceAfterARefresh)
{
    EXPECT_EQ(core::ToHostPath("data\\guns\\m16.gun"), Host("Data/Guns/M16.GUN"));
    EXPECT_EQ(WatcherThreads(), 1);
    Write("Data/Guns/Late.GUN", "l");
    core::RefreshListings();
    EXPECT_TRUE(core::PathExists("data\\guns\\late.gun"));
    Write("Data/Guns/Later.gun", "l");
    EXPECT_TRUE(SoonTrue([] { return core::PathExists("data\\guns\\LATER.gun"); }));
    EXPECT_EQ(core::ToHostPath("data\\guns\\later.GUN"), Host("Data/Guns/Later.gun"));
    // A name the listing holds is answered from it; a removal is seen at the
    // first miss after the watcher woke.
    fs::remove(root_ / "Data" / "Guns" / "Late.GUN");
    EXPECT_TRUE(SoonTrue([] { return !core::PathExists("data\\guns\\none.gun") && !core::PathExists("data\\guns\\late.gun"); }));
    // A bare name in the game folder, and a folder made there, alike.
    Write("Top.txt", "t");
    EXPECT_TRUE(SoonTrue([] { return core::PathExists("TOP.TXT"); }));
    fs::create_directories(root_ / "Data" / "Maps");
    Write("Data/Maps/Town.map", "m");
    EXPECT_TRUE(SoonTrue([] { return core::PathExists("data\\maps\\town.map"); }));
}

// What the program makes, removes or renames itself is seen at the next
// lookup, whether the watcher has woken or not: many in a row, each asked for
// at once.
TEST_F(GameFolderTest, OwnChangesAreSeenAtOnceEveryTime)
{
    EXPECT_EQ(core::ToHostPath("data\\sword.itm"), Host("Data/Sword.itm"));
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        std::ofstream(core::HostPathForWrite("data\\Made" + n + ".txt")) << n;
        ASSERT_TRUE(core::PathExists("data\\made" + n + ".TXT")) << n;
        ASSERT_TRUE(core::RenameFile("data\\made" + n + ".txt", "data\\Moved" + n + ".txt")) << n;
        ASSERT_FALSE(core::PathExists("data\\made" + n + ".txt")) << n;
        ASSERT_EQ(core::ToHostPath("data\\moved" + n + ".txt"), Host("Data/Moved" + n + ".txt")) << n;
        ASSERT_TRUE(core::CreateFolder("data\\Dir" + n)) << n;
        ASSERT_EQ(core::ToHostPath("data\\DIR" + n + "\\x"), Host("Data/Dir" + n + "/x")) << n;
        ASSERT_EQ(core::WriteFileReplacing("data\\dir" + n + "\\Saved.xml", [](std::ostream& out) { return bool(out << "s"); }),
                  core::ReplaceResult::Written);
        ASSERT_TRUE(core::PathExists("data\\dir" + n + "\\saved.xml")) << n;
        ASSERT_TRUE(core::RemoveFile("data\\moved" + n + ".txt")) << n;
        ASSERT_FALSE(core::PathExists("data\\moved" + n + ".txt")) << n;
    }
}

// The names the folder holds, and those its listing in the mapper holds, in
// one order.
std::vector<std::string> HostNames(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}
std::vector<std::string> MappedNames(const char* folder)
{
    std::vector<std::string> out;
    for (const core::FolderEntry& e : core::ListFolder(folder)) out.push_back(e.name);
    std::sort(out.begin(), out.end());
    return out;
}

// What the program writes itself goes into its folder's listing by name: the
// next lookup finds it (in another case too) without a new listing of the
// folder, and a hit right after costs no read of the watch; a name about to
// be written but never made stays absent.
TEST_F(GameFolderTest, OwnWritesAreFoundWithoutListingTheFolderAgain)
{
    struct Case {
        const char* what;
        const char* written;   // through the mapper
        const char* asked;     // looked up afterwards
        const char* host;      // what it maps to ("" when absent)
        const char* text;      // what the file holds afterwards
        bool replacing;        // WriteFileReplacing, else HostPathForWrite and a stream
    };
    const Case cases[] = {
        {"a new file", "data\\Mine.TXT", "data\\mine.txt", "Data/Mine.TXT", "m", false},
        {"a new file asked in capitals", "data\\guns\\new.gun", "DATA\\GUNS\\NEW.GUN", "Data/Guns/new.gun", "n", false},
        {"a file written beside and renamed", "data\\Saved.XML", "data\\saved.xml", "Data/Saved.XML", "s", true},
        {"a file replaced", "data\\sword.ITM", "Data\\SWORD.itm", "Data/Sword.itm", "replaced", true},
        {"a file truncated", "DATA\\LOADING1.TXT", "data\\loading1.txt", "Data/loading1.txt", "again", false},
        {"a bare name", "Top.cfg", "TOP.CFG", "Top.cfg", "t", false},
    };
    // Every folder listed once first.
    EXPECT_EQ(core::ToHostPath("data\\guns\\m16.gun"), Host("Data/Guns/M16.GUN"));
    EXPECT_FALSE(core::PathExists("nothing.here"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t listed = core::CountsSoFar().listingsMade;
        const std::string host = Host(c.host);
        const std::string folder = host.substr(0, host.find_last_of('/')), name = host.substr(host.find_last_of('/') + 1);
        struct stat st {};
        (void)core::StatEntry(folder, name, st); // an old file's status held
        if (c.replacing) {
            ASSERT_EQ(core::WriteFileReplacing(c.written, [&](std::ostream& out) { return bool(out << c.text); }),
                      core::ReplaceResult::Written);
        } else {
            std::ofstream(core::HostPathForWrite(c.written), std::ios::binary | std::ios::trunc) << c.text;
        }
        const uint64_t reads = core::CountsSoFar().watchReads;
        EXPECT_TRUE(core::PathExists(c.asked));
        EXPECT_EQ(core::ToHostPath(c.asked), Host(c.host));
        EXPECT_EQ(core::CountsSoFar().watchReads, reads) << "a hit reads no watch";
        std::ifstream in(core::ToHostPath(c.asked), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text);
        EXPECT_TRUE(core::StatEntry(folder, name, st));
        EXPECT_EQ(st.st_size, off_t(std::string(c.text).size())) << "the status of the file written, not the old one";
        EXPECT_FALSE(core::PathExists(std::string(c.asked) + ".tmp"));
        EXPECT_EQ(core::CountsSoFar().listingsMade, listed) << "the folder is not listed again";
    }
    EXPECT_EQ(MappedNames("data"), HostNames(root_ / "Data"));
    EXPECT_EQ(MappedNames(""), HostNames(root_));
    // Named for writing, never made: absent, and seen once made behind the back.
    (void)core::HostPathForWrite("data\\Never.txt");
    EXPECT_FALSE(core::PathExists("data\\never.txt"));
    Write("Data/Never.txt", "late");
    EXPECT_TRUE(core::PathExists("data\\NEVER.txt")) << "awaited: the miss reads the watch";
    // A folder made and one renamed through the mapper, and a write inside a batch.
    const uint64_t listed = core::CountsSoFar().listingsMade;
    ASSERT_TRUE(core::CreateFolder("data\\Made"));
    ASSERT_TRUE(core::RenameFile("data\\made", "data\\Moved"));
    {
        core::ResolveBatch batch;
        EXPECT_FALSE(core::PathExists("data\\absent.txt"));
        std::ofstream(core::HostPathForWrite("data\\InBatch.txt")) << "b";
        EXPECT_TRUE(core::PathExists("data\\inbatch.txt"));
    }
    EXPECT_EQ(core::CountsSoFar().listingsMade, listed);
    bool movedIsFolder = false;
    for (const core::FolderEntry& e : core::ListFolder("data")) movedIsFolder |= e.name == "Moved" && e.isFolder;
    EXPECT_TRUE(movedIsFolder);
    EXPECT_FALSE(core::PathExists("data\\made"));
    EXPECT_EQ(core::ToHostPath("data\\moved\\x.txt"), Host("Data/Moved/x.txt"));
    core::RefreshListings();
    EXPECT_EQ(MappedNames("data"), HostNames(root_ / "Data")) << "the watch's echoes change nothing";
}

// A change made behind the program's back right after one of its own writes
// is seen after RefreshListings (and by the watcher soon, without one), while
// the echoes of the own write change nothing: the listing ends as the folder is.
TEST_F(GameFolderTest, AnOutsideChangeRightAfterAnOwnWriteIsStillSeen)
{
    EXPECT_EQ(core::ToHostPath("data\\guns\\m16.gun"), Host("Data/Guns/M16.GUN"));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const std::string n = std::to_string(round);
        std::ofstream(core::HostPathForWrite("data\\Own" + n + ".txt")) << "o";
        ASSERT_EQ(core::WriteFileReplacing("data\\Saved.xml", [](std::ostream& out) { return bool(out << "s"); }),
                  core::ReplaceResult::Written);
        Write("Data/Behind" + n + ".TXT", "b");
        Write("Data/SAVED.xml", "other case");
        fs::remove(root_ / "Data" / ("Own" + n + ".txt"));
        if (round == 0) fs::remove(root_ / "Data" / "Sword.itm");
        EXPECT_TRUE(core::PathExists("data\\saved.xml"));
        if (round % 2) {
            core::RefreshListings();
        } else {
            ASSERT_TRUE(SoonTrue([&] { return core::PathExists("data\\behind" + n + ".txt"); }));
        }
        EXPECT_EQ(core::ToHostPath("data\\behind" + n + ".txt"), Host("Data/Behind" + n + ".TXT"));
        EXPECT_FALSE(core::PathExists("data\\own" + n + ".txt"));
        EXPECT_FALSE(core::PathExists("data\\sword.itm"));
        EXPECT_EQ(core::ToHostPath("data\\Saved.xml"), Host("Data/Saved.xml")) << "the exact name first";
        EXPECT_EQ(core::ToHostPath("data\\SAVED.xml"), Host("Data/SAVED.xml"));
        EXPECT_EQ(MappedNames("data"), HostNames(root_ / "Data"));
    }
}

// Bytes written over a file through its resolved name: no read of the watch
// and no new listing, save after save, the file's own case kept, the status
// the new one; the echoes change nothing. A temporary that cannot be made
// keeps the old file.
TEST_F(GameFolderTest, ReplaceFileBytesReadsNoWatchAndKeepsTheListing)
{
    Write("Data/List.XML", "old");
    ASSERT_EQ(core::ToHostPath("data\\list.xml"), Host("Data/List.XML"));
    const std::string folder = Host("Data");
    struct stat st {};
    ASSERT_TRUE(core::StatEntry(folder, "List.XML", st));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string text = "saved " + std::string(size_t(round + 1), 'x');
        const core::MapperCounts before = core::CountsSoFar();
        ASSERT_EQ(core::ReplaceFileBytes("DATA\\LIST.xml", text), core::ReplaceResult::Written);
        EXPECT_EQ(core::ToHostPath("data\\list.xml"), Host("Data/List.XML"));
        EXPECT_EQ(core::CountsSoFar().watchReads, before.watchReads);
        EXPECT_TRUE(core::StatEntry(folder, "List.XML", st)); // a status asks the watch first
        EXPECT_EQ(st.st_size, off_t(text.size()));
        EXPECT_EQ(core::CountsSoFar().listingsMade, before.listingsMade);
        std::ifstream in(root_ / "Data" / "List.XML", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
        EXPECT_FALSE(fs::exists(root_ / "Data" / "List.XML.tmp"));
    }
    core::RefreshListings();
    EXPECT_EQ(MappedNames("data"), HostNames(root_ / "Data"));
    fs::create_directory(root_ / "Data" / "List.XML.tmp");
    int error = 0;
    EXPECT_EQ(core::ReplaceFileBytes("data\\list.xml", "new", &error), core::ReplaceResult::CannotOpen);
    EXPECT_EQ(error, EISDIR);
    std::ifstream in(root_ / "Data" / "List.XML", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "saved xxx");
    EXPECT_EQ(core::ReplaceFileBytes("nowhere\\list.xml", "new", &error), core::ReplaceResult::CannotOpen);
    EXPECT_EQ(error, ENOENT);
}

// The watcher ends when asked (the program's exit asks too); without it every
// miss reads the watch, and a new game folder gets a new watcher. It blocks
// every signal, so an alarm or an interrupt reaches the program's threads.
TEST_F(GameFolderTest, NoWatcherThreadIsLeftOnceStopped)
{
    EXPECT_EQ(core::ToHostPath("data\\guns\\m16.gun"), Host("Data/Guns/M16.GUN"));
    EXPECT_EQ(WatcherThreads(), 1);
    // It takes none of the signals meant for the program's threads.
    const unsigned long long blocked = WatcherBlockedSignals();
    for (int signal : {SIGALRM, SIGINT, SIGTERM, SIGCHLD, SIGPIPE, SIGUSR1, SIGHUP})
        EXPECT_TRUE(blocked & (1ull << (signal - 1))) << signal;
    core::StopWatchingForChanges();
    EXPECT_EQ(WatcherThreads(), 0);
    Write("Data/Guns/Late.gun", "l");
    EXPECT_TRUE(core::PathExists("data\\guns\\late.gun")) << "read at the miss itself";
    EXPECT_EQ(WatcherThreads(), 0);
    core::SetGameFolder(root_.string());
    EXPECT_EQ(core::ToHostPath("data\\guns\\m16.gun"), Host("Data/Guns/M16.GUN"));
    EXPECT_EQ(WatcherThreads(), 1);
    core::SetGameFolder("");
    EXPECT_EQ(WatcherThreads(), 0) << "a game folder set anew ends the old watcher";
}

// A forked child (the game's tests run the game in one) has no copy of the
// watcher: its first look leaves the parent's watch to the parent (reading it
// would take the parent's reports), lists anew and watches on its own; its
// exit ends its watcher. The parent goes on seeing changes.
TEST_F(GameFolderTest, AForkedChildWatchesOnItsOwnAndLeavesTheParentsWatchAlone)
{
    EXPECT_EQ(core::ToHostPath("data\\guns\\m16.gun"), Host("Data/Guns/M16.GUN"));
    ASSERT_EQ(WatcherThreads(), 1);
    // The watcher just started: a fork while it still allocates leaves the
    // child the sanitizer allocator's lock held by a thread it does not have,
    // and the child's own watcher hangs in it. Let it settle into its wait
    // first; the child's alarm ends a hang as a failure instead.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(30);
        int code = 0;
        if (WatcherThreads() != 0) code = 10;
        Write("Data/Guns/Child.gun", "c");
        if (!code && !core::PathExists("data\\guns\\child.gun")) code = 11;
        if (!code && WatcherThreads() != 1) code = 12;
        Write("Data/Guns/Child2.gun", "c");
        if (!code && !SoonTrue([] { return core::PathExists("data\\guns\\child2.gun"); })) code = 13;
        std::exit(code); // static destructors: the child's watcher is joined
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(SoonTrue([] { return core::PathExists("data\\guns\\child2.gun"); })) << "the parent's reports stay its own";
    Write("Data/Guns/Parent.gun", "p");
    EXPECT_TRUE(SoonTrue([] { return core::PathExists("data\\guns\\parent.gun"); }));
    EXPECT_EQ(WatcherThreads(), 1);
}

TEST_F(GameFolderTest, RelativePathsFollowTheWorkingFolder)
{
    core::SetGameFolder("");
    const fs::path before = fs::current_path();
    fs::current_path(root_ / "Data");
    EXPECT_EQ(core::ToHostPath("guns\\m16.gun"), Host("Data/Guns/M16.GUN"));
    fs::current_path(root_ / "Mods");
    EXPECT_EQ(core::ToHostPath("guns\\m16.gun"), Host("Mods/guns/m16.gun"));
    fs::current_path(before);
}

// A search reports each file's size, time and attributes as they are: a file
// written and closed, or given new attributes, behind the program's back is
// seen by the next search outside a batch once the watch's report is applied.
TEST_F(GameFolderTest, FindDataFollowsWritesAndAttributes)
{
    auto sizeOf = [](const char* pattern, DWORD* attributes = nullptr) {
        WIN32_FIND_DATA fd;
        HANDLE h = FindFirstFile(pattern, &fd);
        if (h == INVALID_HANDLE_VALUE) return DWORD(-1);
        FindClose(h);
        if (attributes) *attributes = fd.dwFileAttributes;
        return fd.nFileSizeLow;
    };
    EXPECT_EQ(sizeOf("data\\loading2.txt"), 2u);
    EXPECT_EQ(sizeOf("data\\loading2.txt"), 2u); // from the kept status
    Write("Data/Loading2.TXT", "twelve bytes");
    core::RefreshListings();
    EXPECT_EQ(sizeOf("data\\loading2.txt"), 12u);
    DWORD attributes = 0;
    EXPECT_EQ(sizeOf("data\\loading2.txt", &attributes), 12u);
    EXPECT_FALSE(attributes & FILE_ATTRIBUTE_READONLY);
    fs::permissions(root_ / "Data" / "Loading2.TXT", fs::perms::owner_write, fs::perm_options::remove);
    core::RefreshListings();
    EXPECT_EQ(sizeOf("data\\loading2.txt", &attributes), 12u);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
    fs::permissions(root_ / "Data" / "Loading2.TXT", fs::perms::owner_write, fs::perm_options::add);
    // A new write time set alone, and a write not yet closed, are seen too.
    auto timeOf = [] {
        WIN32_FIND_DATA fd;
        HANDLE h = FindFirstFile("data\\loading2.txt", &fd);
        if (h == INVALID_HANDLE_VALUE) return uint64_t(0);
        FindClose(h);
        return (uint64_t(fd.ftLastWriteTime.dwHighDateTime) << 32) | fd.ftLastWriteTime.dwLowDateTime;
    };
    const uint64_t written = timeOf();
    fs::last_write_time(root_ / "Data" / "Loading2.TXT",
                        fs::last_write_time(root_ / "Data" / "Loading2.TXT") + std::chrono::hours(1));
    core::RefreshListings();
    EXPECT_EQ(timeOf(), written + uint64_t(36000000000)); // an hour in 100 ns steps
    {
        std::ofstream open(root_ / "Data" / "Loading2.TXT", std::ios::app | std::ios::binary);
        open << "+more" << std::flush;
        core::RefreshListings();
        EXPECT_EQ(sizeOf("data\\loading2.txt"), 17u);
    }
    // Every file of a search has its own status.
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile("data\\*.txt", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<std::pair<std::string, DWORD>> seen;
    do seen.emplace_back(fd.cFileName, fd.nFileSizeLow);
    while (FindNextFile(h, &fd));
    FindClose(h);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, DWORD>>{{"loading1.txt", 1}, {"Loading2.TXT", 17}}));
    // A status asked of a name the folder does not hold, or of a folder never
    // listed, comes from the system.
    struct stat st;
    EXPECT_FALSE(core::StatEntry(Host("Data"), "absent.txt", st));
    EXPECT_TRUE(core::StatEntry(Host("Mods/My Mod/Sound"), "Shot Gun.wav", st));
    EXPECT_EQ(st.st_size, 1);
}

namespace {

// A static object whose destructor maps names, as a component saving its files
// when it is unloaded does: it runs after the main thread's thread variables
// are gone.
struct MapsAtExit {
    std::string folder;
    ~MapsAtExit()
    {
        const std::string host = core::ToHostPath("Data\\guns\\m16.gun");
        const bool found = host == folder + "/Data/Guns/M16.GUN" && core::PathExists("Data\\Sword.itm");
        std::fflush(nullptr);
        std::_Exit(found ? 0 : 5);
    }
};

[[noreturn]] void MapThenExit(const std::string& folder)
{
    if (core::ToHostPath("Data\\guns\\ak47.gun") != folder + "/Data/Guns/ak47.gun") std::_Exit(4);
    static MapsAtExit late;
    late.folder = folder;
    std::exit(0);
}

} // namespace

TEST_F(GameFolderTest, NamesMapInStaticDestructorsAtExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(MapThenExit(root_.string()), ::testing::ExitedWithCode(0), "");
}
