// The game finder: the registry and DirectPlay lookups, the folder rule, the
// drive scan (what it lists and what it never follows), the grouping and the
// choice dialogs, the interactive attempts, and golden images of its dialogs.
#include "Cenrick/GameFinderCore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "BstrText.h"
#include "CorvaneBuildPaths.h"
#include "Cenrick/CenrickModule.h"
#include "Cenrick/CenrickTexts.h"
#include "Cenrick/CoGameFinder.h"
#include "Cenrick/CoSupportedGames.h"
#include "Cenrick/GameFinderDialogs.h"
#include "GoldenImage.h"
#include "core/PathMapper.h"
#include "dplay/DPlayLobby.h"
#include "registry/Registry.h"
#include "shell/FolderChooser.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"

namespace {

namespace fs = std::filesystem;
using testbstr::B;
using testbstr::Take;

const std::string kGolden = CENRICK_GOLDEN_DIR;
const std::string kSample = CENRICK_SAMPLE_DIR;

// Creates the key with any missing parents, or opens it when it exists, and replaces a value of
// the same name; the tests call it again to change a path. An ASSERT in here ends only this
// helper, not the calling test.
void SetString(HKEY root, const std::string& key, const char* name, const std::string& value)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
}

// Chosen for the special cases. Harn and harn differ only in case, for the fallback keys; Alpha
// and Gamma share one program name in different case, for the grouping; Sky carries the DPGUID
// that is looked up in the DirectPlay list. The Oberane games are located through the registry,
// the exe types through the drive scan.
const char* const kCatalogue =
    "[Games]\n"
    "Game1=Sky\n"
    "Game2=Harn\n"
    "Game3=harn\n"
    "Game4=Flight\n"
    "Game5=Alpha\n"
    "Game6=Gamma\n"
    "Game7=Solo\n"
    "\n"
    "[Game-Sky]\nPrettyName=Sky Battle\nGameType=DirectPlay\nDPGUID={11111111-2222-3333-4444-555555555555}\n"
    "[Game-Harn]\nPrettyName=Harn\nGameType=Oberane\nExeName=harn.exe\n"
    "[Game-harn]\nPrettyName=harn lower\nGameType=Oberane\nExeName=harn.exe\n"
    "[Game-Flight]\nPrettyName=Flight\nGameType=Oberane\nExeName=flight.exe\n"
    "[Game-Alpha]\nPrettyName=Alpha Strike\nGameType=HybridExe\nExeName=shared.exe\n"
    "[Game-Gamma]\nPrettyName=Gamma Ops\nGameType=3rdPartyExe\nExeName=SHARED.EXE\n"
    "[Game-Solo]\nPrettyName=Solo Run\nGameType=3rdPartyExe\nExeName=solo.exe\n";

// Gives each test a drive of its own with a fresh catalogue. A test sets up files and registry
// keys, scripts the dialogs it expects, runs the finder and then reads Value and Status. The
// statuses seen here are 0 for a game not yet examined, 1 for one that was looked for and not
// found, and 3 for a found one.
class FinderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(profile_ + "Core");
        std::ofstream(profile_ + "Core/Games.ini", std::ios::binary) << kCatalogue;
        cenrick::LoadComponentTexts(kSample + "/", [](std::string& l) {
            l = "english";
            return true;
        });
        // Drive C: is the test's folder from here on; the catalogue lives on it.
        core::SetGameFolder(drive_);
        // Needs the catalogue on disk and the folder for drive C: in place, because it gets the
        // profile as a path on C:, not as the real one.
        games_ = new CoSupportedGames(cenrick::Module(), kProfileRoot, {});
    }
    void TearDown() override
    {
        delete games_;
        cenrick::ReleaseComponentTexts();
        core::SetGameFolder("");
    }
    // The path has to begin with a slash, as it is appended directly to drive_. Missing folders
    // are created on the way.
    void Touch(const std::string& relative)
    {
        fs::create_directories(fs::path(drive_ + relative).parent_path());
        std::ofstream(drive_ + relative) << "x";
        // Made behind the program's back: seen now, not once the folder watcher woke.
        core::RefreshListings();
    }
    std::string Value(const char* game, const char* key)
    {
        BSTR v = nullptr;
        games_->GetExtendedGameInfo(B(game), B(key), &v);
        return Take(v);
    }
    DWORD Status(const char* game)
    {
        // 99 is no status used here, so a call that fails without writing cannot be taken for 0,
        // "not examined".
        DWORD s = 99;
        games_->GetGameStatus(B(game), &s);
        return s;
    }
    void SetStatus(const char* game, DWORD status)
    {
        // The record is read first and saved whole, so the other fields of the game survive the
        // change of status.
        GameInfo info;
        ASSERT_EQ(games_->GetGameInfo(B(game), &info), S_OK);
        info.status = status;
        ASSERT_EQ(games_->SaveGameInfo(&info), S_OK);
    }
    // Answers the modal windows in order; a missing step fails the test and
    // closes the window.
    void Script(testsupport::WindowDriver& d, std::vector<std::function<void(HWND)>> steps)
    {
        // The steps are kept in members because the hook runs long after this function has
        // returned. A second call replaces the list and starts counting again. Steps that capture
        // locals of the test by reference rely on those living until the modal call is over.
        steps_ = std::move(steps);
        next_ = 0;
        d.OnModal([this](HWND w) {
            // A surplus window is closed by a posted cancel, so that the modal call can return and
            // the test ends with a failure rather than hanging.
            if (next_ >= steps_.size()) {
                ADD_FAILURE() << "unexpected modal window";
                PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            // The counter moves on before the step runs. This matters because steps nest: a step
            // that presses a button may open a message box, and that box must get the next step
            // while the current one is still waiting.
            steps_[next_++](w);
        });
    }
    // Presses Begin and serves the timer until the scan's dialog has ended.
    static void RunScan(testsupport::WindowDriver& d, HWND dialog)
    {
        d.Click(d.Find(dialog, IDC_DETECT_BEGIN));
        // Each round gives the scan 2 ms of real time and then moves the driver's clock by 200, so
        // that the dialog's timer can notice the end. The loop stops when the dialog is gone or
        // hidden, and after 500 rounds, about one second of sleeping, in any case.
        for (int i = 0; i < 500 && IsWindow(dialog) && IsWindowVisible(dialog); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            d.Advance(200);
        }
    }
    // Picks the combo box entry with the text and presses OK.
    static void Choose(testsupport::WindowDriver& d, HWND dialog, const char* text)
    {
        HWND combo = d.Find(dialog, IDC_SPECIFY_CHOICES);
        // The -1 starts the search at the first entry, and the whole text has to match. Without a
        // match the result is negative; the ASSERT then leaves the helper before OK is pressed.
        const LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
        ASSERT_GE(at, 0) << text;
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        d.Click(d.Find(dialog, IDOK));
    }
    static std::string Text(HWND h)
    {
        char buf[512] = {};
        GetWindowTextA(h, buf, sizeof buf);
        return buf;
    }
    static void Press(testsupport::WindowDriver& d, HWND w, int id) { d.Click(d.Find(w, id)); }

    // The order of these members matters: drive_ is built from temp_, and profile_ from drive_.
    testsupport::TempHome temp_{"corvane-finder"};
    std::string drive_ = temp_.path + "/drive";
    std::string profile_ = drive_ + "/profile/";
    // The folder of profile_ as the finder sees it, through drive C:.
    static constexpr const char* kProfileRoot = "C:\\profile\\";
    CoSupportedGames* games_ = nullptr;
    // The script of the running test and the index of its next step. Afterwards next_ tells how
    // many windows were opened, so comparing it with the expected number also catches a dialog
    // that never came.
    std::vector<std::function<void(HWND)>> steps_;
    size_t next_ = 0;
};

// A doubled backslash at the end becomes a single one, and everything else is left alone. The
// drive's root needs this: "C:\" with another backslash appended has to come back as "C:\" and
// must not lose its only one.
TEST(GameFinderRules, CommonFolderRule)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\Games\\Flight\\", "C:\\Games\\Flight\\"},
        {"C:\\Games\\Flight\\\\", "C:\\Games\\Flight\\"},
        {"C:\\\\", "C:\\"},
        {"C:\\", "C:\\"},
        {"", ""},
        {"\\", "\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(gamefinder::TidyFolder(c.in), c.out) << c.in;
}

TEST_F(FinderTest, DirectPlayGameFromTheApplicationList)
{
    // Each application has a subkey here with its Guid, Path and Launcher. "Other" has a different
    // GUID and "Broken" an unreadable one; neither may be taken for the game or keep "Sky Battle"
    // from being found.
    const std::string apps = std::string(kDirectPlayApplicationsKey) + "\\";
    SetString(HKEY_LOCAL_MACHINE, apps + "Other", "Guid", "{99999999-2222-3333-4444-555555555555}");
    SetString(HKEY_LOCAL_MACHINE, apps + "Sky Battle", "Guid", "{11111111-2222-3333-4444-555555555555}");
    SetString(HKEY_LOCAL_MACHINE, apps + "Sky Battle", "Path", "D:\\Games\\Sky");
    SetString(HKEY_LOCAL_MACHINE, apps + "Sky Battle", "Launcher", "sky.exe");
    SetString(HKEY_LOCAL_MACHINE, apps + "Broken", "Guid", "not a guid");
    // The registered path is on D:, yet this file in the test's own folder is the one the lookup
    // finds.
    Touch("/Games/Sky/sky.exe");

    GameFinderCore core(games_);
    // The record has to be loaded before a lookup; the tests do it for each game they turn to.
    ASSERT_EQ(core.LoadRecord("Sky"), S_OK);
    EXPECT_EQ(core.LocateDirectPlayGame("Sky"), S_OK);
    EXPECT_TRUE(core.found);
    // The registered path has no separator at its end, so one is added before the launcher's name
    // is joined to it and the folder stored.
    EXPECT_EQ(Value("Sky", "ExePath"), "D:\\Games\\Sky\\");
    EXPECT_EQ(Value("Sky", "Exec"), "sky.exe");
    EXPECT_EQ(Status("Sky"), 3u);

    // A path ending in a slash gets no backslash; a missing file records "not found".
    SetString(HKEY_LOCAL_MACHINE, apps + "Sky Battle", "Path", "D:\\Games\\Gone/");
    // S_OK says only that the lookup could be carried out. Whether the game is there is told by
    // found and by the status.
    EXPECT_EQ(core.LocateDirectPlayGame("Sky"), S_OK);
    EXPECT_FALSE(core.found);
    EXPECT_EQ(Status("Sky"), 1u);
    EXPECT_EQ(Value("Sky", "ExePath"), "D:\\Games\\Sky\\"); // nothing else written

    // Only new games: an examined one is left alone.
    core.examineAll = false;
    SetString(HKEY_LOCAL_MACHINE, apps + "Sky Battle", "Path", "D:\\Games\\Sky/");
    EXPECT_EQ(core.LocateDirectPlayGame("Sky"), S_OK);
    EXPECT_EQ(Status("Sky"), 1u);
    // Status 0 makes the game new again. The record is loaded once more, since the status was
    // changed without the core taking part.
    SetStatus("Sky", 0);
    ASSERT_EQ(core.LoadRecord("Sky"), S_OK);
    EXPECT_EQ(core.LocateDirectPlayGame("Sky"), S_OK);
    EXPECT_EQ(Status("Sky"), 3u);
    // The slash from the registry is stored as it stands, neither turned into a backslash nor
    // followed by one.
    EXPECT_EQ(Value("Sky", "ExePath"), "D:\\Games\\Sky/");

    // No lobby: the failure, and nothing recorded.
    core.examineAll = true;
    // Replaces the function that creates the lobby by one that fails. Its error has to come back
    // unchanged, and the 3 of the previous lookup has to stay.
    core.SetLobbyMaker([](REFCLSID, IUnknown*, DWORD, REFIID, void**) -> HRESULT { return E_OUTOFMEMORY; });
    EXPECT_EQ(core.LocateDirectPlayGame("Sky"), E_OUTOFMEMORY);
    EXPECT_EQ(Status("Sky"), 3u);
    // The failing lobby maker is still in place, but the answer is "not supported" and not
    // E_OUTOFMEMORY: the name is checked against the catalogue before a lobby is made.
    EXPECT_EQ(core.LocateDirectPlayGame("Unknown"), CENRICK_E_GAME_NOT_SUPPORTED);
}

TEST_F(FinderTest, LobbyCreationAndEnumerationRules)
{
    IDirectPlayLobby3A* lobby = nullptr;
    // Three attempts that differ in one argument each: first the wrong class, then the right class
    // in the wrong context, and last the pair that works.
    EXPECT_EQ(dplay::CreateLobby(CLSID_CoSupportedGames, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectPlayLobby3A,
                                 reinterpret_cast<void**>(&lobby)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(dplay::CreateLobby(CLSID_DirectPlayLobby, nullptr, CLSCTX_LOCAL_SERVER, IID_IDirectPlayLobby3A,
                                 reinterpret_cast<void**>(&lobby)),
              REGDB_E_CLASSNOTREG);
    ASSERT_EQ(dplay::CreateLobby(CLSID_DirectPlayLobby, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectPlayLobby3A,
                                 reinterpret_cast<void**>(&lobby)),
              S_OK);
    // Captures nothing, so that it converts to the plain callback pointer. The counter travels
    // through the context argument.
    auto count = [](LPCDPLAPPINFO, LPVOID n, DWORD) -> BOOL {
        ++*static_cast<int*>(n);
        return FALSE; // stops after the first
    };
    int n = 0;
    // With no application registered the enumeration succeeds without a single callback; an empty
    // list is not an error.
    EXPECT_EQ(lobby->EnumLocalApplications(count, &n, 0), DP_OK); // none registered
    EXPECT_EQ(n, 0);
    const std::string apps = std::string(kDirectPlayApplicationsKey) + "\\";
    SetString(HKEY_LOCAL_MACHINE, apps + "A", "Guid", "{11111111-2222-3333-4444-555555555555}");
    SetString(HKEY_LOCAL_MACHINE, apps + "B", "Guid", "{21111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(lobby->EnumLocalApplications(count, &n, 0), DP_OK);
    // Two applications are registered, but the callback returned FALSE after the first, and that
    // has to end the enumeration. The call as such still succeeds.
    EXPECT_EQ(n, 1);
    // The last argument, the flags, must be 0, and the callback must not be null. Either mistake
    // is refused as an invalid parameter.
    EXPECT_EQ(lobby->EnumLocalApplications(count, &n, 1), DPERR_INVALIDPARAMS);
    EXPECT_EQ(lobby->EnumLocalApplications(nullptr, &n, 0), DPERR_INVALIDPARAMS);
    // Gives back the reference that CreateLobby handed out; the pointer is a plain one and nothing
    // else releases it.
    lobby->Release();
}

TEST_F(FinderTest, ServiceGamesFromTheirKeysWithTheHarnFallbacks)
{
    // Below this key each game has a subkey of its name, whose "exec" value holds the full path of
    // the program.
    const std::string base = "SOFTWARE\\Oberane\\Tessary Games\\";
    Touch("/Games/Flight/flight.exe");
    // Two copies of the same program in different folders, so that the stored "ExePath" reveals
    // which of the fallback keys was used.
    Touch("/Games/Coop/harn.exe");
    Touch("/Games/Fight/harn.exe");
    SetString(HKEY_LOCAL_MACHINE, base + "Flight", "exec", "C:\\Games\\Flight\\flight.exe");
    GameFinderCore core(games_);
    ASSERT_EQ(core.LoadRecord("Flight"), S_OK);
    EXPECT_EQ(core.LocateServiceGame("Flight"), S_OK);
    EXPECT_TRUE(core.found);
    // The one registered path is split behind its last backslash: the folder goes to "ExePath"
    // with the backslash, the file name to "Exec".
    EXPECT_EQ(Value("Flight", "ExePath"), "C:\\Games\\Flight\\");
    EXPECT_EQ(Value("Flight", "Exec"), "flight.exe");
    EXPECT_EQ(Status("Flight"), 3u);
    // A doubled backslash is stored single.
    SetString(HKEY_LOCAL_MACHINE, base + "Flight", "exec", "C:\\Games\\Flight\\\\flight.exe");
    EXPECT_EQ(core.LocateServiceGame("Flight"), S_OK);
    EXPECT_EQ(Value("Flight", "ExePath"), "C:\\Games\\Flight\\");
    // A missing file: status 1, the values stay.
    SetString(HKEY_LOCAL_MACHINE, base + "Flight", "exec", "C:\\Games\\Flight\\gone.exe");
    EXPECT_EQ(core.LocateServiceGame("Flight"), S_OK);
    EXPECT_FALSE(core.found);
    EXPECT_EQ(Status("Flight"), 1u);
    EXPECT_EQ(Value("Flight", "Exec"), "flight.exe");

    // "Harn" falls back to the co-op key, then to the dogfight key.
    SetString(HKEY_LOCAL_MACHINE, base + "Harn_DFIGHT", "exec", "C:\\Games\\Fight\\harn.exe");
    ASSERT_EQ(core.LoadRecord("Harn"), S_OK);
    EXPECT_EQ(core.LocateServiceGame("Harn"), S_OK);
    EXPECT_EQ(Value("Harn", "ExePath"), "C:\\Games\\Fight\\");
    // Now both fallback keys exist and the co-op key must win, which shows that they are tried in
    // a fixed order.
    SetString(HKEY_LOCAL_MACHINE, base + "Harn_COOP", "exec", "C:\\Games\\Coop\\harn.exe");
    EXPECT_EQ(core.LocateServiceGame("Harn"), S_OK);
    EXPECT_EQ(Value("Harn", "ExePath"), "C:\\Games\\Coop\\");
    // Another letter case gets no fallback (the catalogue's sections are
    // the same for both spellings, so only the outcome tells).
    ASSERT_EQ(core.LoadRecord("harn"), S_OK);
    EXPECT_EQ(core.LocateServiceGame("harn"), S_OK);
    EXPECT_FALSE(core.found);
}

TEST_F(FinderTest, TheScanListsMatchesAndFoldersAndFollowsNoLink)
{
    // Differs in case from the name searched for and must match all the same; the path found keeps
    // the spelling on disk.
    Touch("/a/Solo.EXE");
    Touch("/a/b/solo.exe");
    Touch("/a/other.txt");
    Touch("/.hidden/solo.exe");
    Touch("/z/solo.exe");
    // This folder lies beside the drive and can be reached only through the link made below. A
    // copy found here would mean that a link was followed.
    fs::create_directories(temp_.path + "/outside");
    std::ofstream(temp_.path + "/outside/solo.exe") << "x";
    fs::create_directory_symlink(temp_.path + "/outside", drive_ + "/link");
    fs::create_directories(drive_ + "/y");
    fs::create_symlink(drive_ + "/z/solo.exe", drive_ + "/y/solo.exe"); // a linked file is no game's file
    fs::create_directory_symlink(drive_, drive_ + "/a/loop"); // a loop, if it were followed
    core::RefreshListings(); // made behind the program's back: seen now, not once the watcher woke

    DriveTable drives;
    // The table has a place for each drive letter, and index 2 is C:. Only this drive is filled
    // in.
    drives[2] = std::make_unique<ScanNode>();
    drives[2]->kind = ScanNode::kDrive;
    drives[2]->path = "c:\\";
    // Hangs the matching files and the subfolders below the given node. The last argument is asked
    // whether to stop; here it never says so.
    gamefinder::SearchNode(*drives[2], {"solo.exe"}, [] { return false; });
    // Works only on the tree built above and collects the files with this name. The capitals show
    // that case is ignored here as well.
    std::vector<CString> found = gamefinder::FindCandidates(drives, "SOLO.exe");
    std::vector<std::string> got;
    for (const CString& c : found) got.push_back(c.Str());
    // Drive order, depth first, the names' matches before the subfolders.
    EXPECT_EQ(got, (std::vector<std::string>{"c:\\a\\Solo.EXE", "c:\\a\\b\\solo.exe", "c:\\z\\solo.exe"}));
    // Folders are kept; other files are not.
    ASSERT_FALSE(drives[2]->children.empty());
    // Folder paths end in a backslash, so these are the forms the link and the hidden folder would
    // have. The ASSERT before the loop matters: with no children the loop would pass without
    // checking anything.
    for (const auto& child : drives[2]->children) {
        EXPECT_NE(child->path, "c:\\link\\");
        EXPECT_NE(child->path, "c:\\.hidden\\");
    }

    // Stopped: nothing below the first node.
    ScanNode root;
    root.kind = ScanNode::kDrive;
    root.path = "c:\\";
    gamefinder::SearchNode(root, {"solo.exe"}, [] { return true; });
    EXPECT_TRUE(root.children.empty());
    // No names: every file.
    ScanNode all;
    all.kind = ScanNode::kFolder;
    all.path = "c:\\a\\";
    gamefinder::SearchNode(all, {}, [] { return false; });
    bool sawText = false;
    // The list may hold the subfolders too, so it is enough that the text file turns up somewhere
    // among the children.
    for (const auto& child : all.children) sawText |= child->path == "c:\\a\\other.txt";
    EXPECT_TRUE(sawText);
}

TEST_F(FinderTest, DriveImagesByType)
{
    EXPECT_EQ(DialogDetectGame::DriveImage("c:\\"), 3);
    EXPECT_EQ(DialogDetectGame::DriveImage("q:\\"), -1); // no root directory: no item
}

TEST_F(FinderTest, ScanOfOneGameRecordsItsOnlyCopy)
{
    Touch("/Games/Solo/solo.exe");
    testsupport::WindowDriver d;
    std::string initialTree;
    // Runs inside RunDriveScan while the detect dialog is open. It first checks the dialog as it
    // opens, then RunScan drives it to its end.
    Script(d, {[&](HWND w) {
                   HWND tree = d.Find(w, IDC_DETECT_TREE);
                   ASSERT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 1);
                   auto c = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
                   EXPECT_EQ(TreeView_GetCheckState(tree, c), TRUE); // the fixed disk is ticked
                   EXPECT_FALSE(IsWindowVisible(d.Find(w, IDC_DETECT_SEARCHING)));
                   EXPECT_TRUE(testsupport::MatchesGolden(d.Snapshot(w), kGolden + "/finder_detect.png", 0));
                   RunScan(d, w);
               }});
    GameFinderCore core(games_);
    // Sky and Flight are located through the registry, so the scan skips them although they were
    // asked for; only Solo is searched.
    EXPECT_EQ(core.RunDriveScan({"Sky", "Flight", "Solo"}), S_OK);
    // One window in all: a single copy is recorded without any question.
    EXPECT_EQ(next_, 1u);
    EXPECT_EQ(Status("Solo"), 3u);
    // The small drive letter comes from the scan, which builds its paths from "c:\". The registry
    // lookups keep the spelling of the registry instead.
    EXPECT_EQ(Value("Solo", "ExePath"), "c:\\Games\\Solo\\");
    EXPECT_EQ(Value("Solo", "Exec"), "solo.exe");
    EXPECT_EQ(Status("Sky"), 0u); // not a scanned game
    EXPECT_TRUE(core.found);

    // Only registry games: no dialog, E_FAIL.
    Script(d, {});
    EXPECT_EQ(core.RunDriveScan({"Sky", "Flight"}), E_FAIL);
    // Only new games: an examined one is not searched.
    core.examineAll = false;
    // Solo has status 3 from the first scan, so no game is left to search and the result is the
    // same E_FAIL.
    EXPECT_EQ(core.RunDriveScan({"Solo"}), E_FAIL);
}

TEST_F(FinderTest, NoDriveTickedKeepsTheDialogAndCancelRecordsNothing)
{
    testsupport::WindowDriver d;
    HWND detect = nullptr;
    Script(d, {[&](HWND w) {
                   detect = w;
                   HWND tree = d.Find(w, IDC_DETECT_TREE);
                   auto c = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
                   d.ClickAt(tree, 16 + 5, 8); // the check box
                   EXPECT_EQ(TreeView_GetCheckState(tree, c), FALSE);
                   // Returns only after the message box has been answered by the next step. The
                   // checks that follow therefore see the dialog as it is after the message.
                   Press(d, w, IDC_DETECT_BEGIN);
                   // The message came and went; the dialog is usable again.
                   EXPECT_TRUE(IsWindowEnabled(tree));
                   EXPECT_TRUE(IsWindowEnabled(d.Find(w, IDC_DETECT_BEGIN)));
                   EXPECT_FALSE(IsWindowVisible(d.Find(w, IDC_DETECT_SEARCHING)));
                   Press(d, w, IDCANCEL);
               },
               [&](HWND box) {
                   EXPECT_EQ(Text(d.Find(box, IDC_MESSAGE_TEXT)), "Tick at least one drive to search.");
                   Press(d, box, IDOK);
               }});
    GameFinderCore core(games_);
    // The cancel has its own code, distinct from the E_FAIL for nothing to search, and the status
    // stays 0, so the game still counts as new.
    EXPECT_EQ(core.RunDriveScan({"Solo"}), CENRICK_E_LOCATION_CANCELLED);
    EXPECT_EQ(next_, 2u);
    EXPECT_EQ(Status("Solo"), 0u);
}

TEST_F(FinderTest, AbortDuringTheScanRecordsNothing)
{
    // A copy does exist. Without the abort the scan would find it and set status 3, so the 0 at
    // the end shows that results are dropped after a stop.
    Touch("/Games/Solo/solo.exe");
    testsupport::WindowDriver d;
    Script(d, {[&](HWND w) {
                   SetFocus(d.Find(w, IDC_DETECT_TREE));
                   d.Key(VK_RETURN); // the default button: the scan begins, the dialog stays
                   ASSERT_TRUE(IsWindow(w));
                   // While the scan runs the drives cannot be changed and a second scan cannot be
                   // started; only the cancel button is left to press.
                   EXPECT_FALSE(IsWindowEnabled(d.Find(w, IDC_DETECT_TREE)));
                   EXPECT_FALSE(IsWindowEnabled(d.Find(w, IDC_DETECT_BEGIN)));
                   EXPECT_TRUE(IsWindowVisible(d.Find(w, IDC_DETECT_SEARCHING)));
                   Press(d, w, IDCANCEL); // asks, and the answer sets the stop event
                   // A stopped scan does not close the dialog at once; it ends when the timer is
                   // served. The loop is that of RunScan without pressing Begin, because the scan
                   // is already running.
                   for (int i = 0; i < 500 && IsWindow(w) && IsWindowVisible(w); ++i) {
                       std::this_thread::sleep_for(std::chrono::milliseconds(2));
                       d.Advance(200);
                   }
               },
               [&](HWND box) {
                   EXPECT_EQ(Text(d.Find(box, IDC_MESSAGE_TEXT)), "Stop the search?");
                   Press(d, box, IDYES);
               }});
    GameFinderCore core(games_);
    EXPECT_EQ(core.RunDriveScan({"Solo"}), CENRICK_E_LOCATION_CANCELLED);
    EXPECT_EQ(Status("Solo"), 0u);
}

TEST_F(FinderTest, SharedExecutableOneChoicePerCopy)
{
    // Alpha and Gamma both name this program, in different case, and so form one group. A file
    // alone cannot tell which game it is, so the user is asked once for each copy.
    Touch("/One/shared.exe");
    Touch("/Two/Shared.exe");
    testsupport::WindowDriver d;
    Script(d, {[&](HWND w) { RunScan(d, w); },
               [&](HWND w) {
                   EXPECT_EQ(Text(d.Find(w, IDC_SPECIFY_PROMPT)), "Which is the program of c:\\One\\shared.exe?");
                   HWND combo = d.Find(w, IDC_SPECIFY_CHOICES);
                   // Three entries: "(select)", which is chosen at first, and the two games of the
                   // group.
                   EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
                   EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
                   EXPECT_TRUE(testsupport::MatchesGolden(d.Snapshot(w), kGolden + "/finder_specify.png", 0));
                   // The message box takes the third step while this one waits. The dialog must
                   // still be there afterwards, so that a valid entry can be chosen.
                   Press(d, w, IDOK); // "(select)" is refused by the dialog itself
                   ASSERT_TRUE(IsWindow(w));
                   Choose(d, w, "Gamma Ops");
               },
               [&](HWND box) {
                   EXPECT_EQ(Text(d.Find(box, IDC_MESSAGE_TEXT)), "Choose an entry of the list.");
                   Press(d, box, IDOK);
               },
               [&](HWND) { d.Key(VK_ESCAPE); }}); // the second copy: skipped
    GameFinderCore core(games_);
    EXPECT_EQ(core.RunDriveScan({"Alpha", "Gamma"}), S_OK);
    // The scan dialog, the question for the first copy, the message and the question for the
    // second copy.
    EXPECT_EQ(next_, 4u);
    EXPECT_EQ(Status("Gamma"), 3u);
    EXPECT_EQ(Value("Gamma", "ExePath"), "c:\\One\\");
    EXPECT_EQ(Value("Gamma", "Exec"), "shared.exe"); // the group's name: its first game's
    EXPECT_EQ(Status("Alpha"), 1u); // assigned no path
}

TEST_F(FinderTest, SeveralCopiesOfOneGameAskWhichAndCancelStops)
{
    Touch("/One/solo.exe");
    Touch("/Two/solo.exe");
    testsupport::WindowDriver d;
    // Here the question is the other way round: one game with several files, so the list offers
    // paths and the prompt names the game.
    Script(d, {[&](HWND w) { RunScan(d, w); },
               [&](HWND w) {
                   EXPECT_EQ(Text(d.Find(w, IDC_SPECIFY_PROMPT)), "Which is the program of Solo Run?");
                   Choose(d, w, "c:\\Two\\solo.exe");
               }});
    GameFinderCore core(games_);
    EXPECT_EQ(core.RunDriveScan({"Solo"}), S_OK);
    EXPECT_EQ(Value("Solo", "ExePath"), "c:\\Two\\");
    EXPECT_EQ(Status("Solo"), 3u);

    // The same scan again: with examineAll at its default a found game is searched once more.
    // Cancelling this question ends the run with the cancel code, whereas in the test with the
    // shared program it only skipped one copy.
    Script(d, {[&](HWND w) { RunScan(d, w); }, [&](HWND) { d.Key(VK_ESCAPE); }});
    EXPECT_EQ(core.RunDriveScan({"Solo"}), CENRICK_E_LOCATION_CANCELLED);
}

TEST_F(FinderTest, DetectSingleGameOffersTheModeDialogUntilDone)
{
    Touch("/solo.exe"); // in the drive's root
    CoGameFinder finder(cenrick::Module(), games_);
    testsupport::WindowDriver d;
    auto chooseRoot = [&](HWND w) {
        HWND tree = d.Find(w, kFolderChooserTreeId);
        auto root = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
        Press(d, w, IDOK);
    };
    // Builds a step that selects the folder with the given name directly below the root and
    // presses OK. The name is captured by value because the parameter is gone by the time the step
    // runs.
    auto chooseChild = [&](const char* name) {
        return [&, name](HWND w) {
            HWND tree = d.Find(w, kFolderChooserTreeId);
            auto root = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
            for (auto i = reinterpret_cast<HTREEITEM>(
                     SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
                 i; i = reinterpret_cast<HTREEITEM>(
                        SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(i)))) {
                char text[64] = {};
                TVITEMA it;
                // The mask limits the request to the text; pszText and cchTextMax say where it
                // goes and how much room there is.
                it.mask = TVIF_TEXT;
                it.hItem = i;
                it.pszText = text;
                it.cchTextMax = sizeof text;
                SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
                if (std::string(text) == name) SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(i));
            }
            Press(d, w, IDOK);
        };
    };
    fs::create_directories(drive_ + "/Empty");
    // Six windows in a row: the mode dialog, a cancelled folder chooser, the mode dialog again, a
    // folder without the program, the question whether to choose another, and the chooser with the
    // right folder. A failed attempt leads back to the mode dialog; only a hit or a cancel there
    // ends the loop.
    Script(d, {[&](HWND w) {
                   EXPECT_EQ(Text(w), "Find a game");
                   EXPECT_TRUE(testsupport::MatchesGolden(d.Snapshot(w), kGolden + "/finder_mode.png", 0));
                   Press(d, w, IDC_MODE_MANUAL);
               },
               [&](HWND w) { Press(d, w, IDCANCEL); }, // no folder: the attempt gives up
               [&](HWND w) { Press(d, w, IDC_MODE_MANUAL); },
               chooseChild("Empty"),
               [&](HWND box) {
                   EXPECT_EQ(Text(d.Find(box, IDC_MESSAGE_TEXT)),
                             "The game's program is not in that folder. Choose another?");
                   Press(d, box, IDYES);
               },
               chooseRoot});
    EXPECT_EQ(finder.DetectSingleGame(B("Solo")), S_OK);
    EXPECT_EQ(next_, 6u);
    EXPECT_EQ(Status("Solo"), 3u);
    EXPECT_EQ(Value("Solo", "ExePath"), "C:\\"); // the root's doubled backslash made single
    EXPECT_EQ(Value("Solo", "Exec"), "solo.exe");

    // Cancel in the mode dialog ends it at once, with nothing recorded.
    SetStatus("Alpha", 0);
    Script(d, {[&](HWND w) { Press(d, w, IDCANCEL); }});
    // Cancelling the mode dialog is no error: the result is S_OK, and only the unchanged status
    // shows that nothing happened.
    EXPECT_EQ(finder.DetectSingleGame(B("Alpha")), S_OK);
    EXPECT_EQ(Status("Alpha"), 0u);
    // The script is used up, so a window at this point would fail the test: an unknown game is
    // refused before the user is asked anything.
    EXPECT_EQ(finder.DetectSingleGame(B("Unknown")), CENRICK_E_GAME_NOT_SUPPORTED);
}

TEST_F(FinderTest, AutomaticDetectionThatFindsNothingOffersTheFolderChooser)
{
    CoGameFinder finder(cenrick::Module(), games_);
    testsupport::WindowDriver d;
    // No solo.exe is created, so the scan ends empty. Answering No to the offer leads back to the
    // mode dialog, the fourth window, and only the cancel there ends the detection.
    Script(d, {[&](HWND w) { Press(d, w, IDC_MODE_AUTO); },
               [&](HWND w) { RunScan(d, w); },
               [&](HWND box) {
                   EXPECT_EQ(Text(d.Find(box, IDC_MESSAGE_TEXT)), "The game was not found. Choose its folder yourself?");
                   Press(d, box, IDNO);
               },
               [&](HWND w) { Press(d, w, IDCANCEL); }});
    EXPECT_EQ(finder.DetectSingleGame(B("Solo")), S_OK);
    EXPECT_EQ(next_, 4u);
    EXPECT_EQ(Status("Solo"), 1u); // the scan looked and found nothing
}

TEST_F(FinderTest, AllGamesLooksUpTheRegistryGamesWithoutAScanWhenNoneNeedsOne)
{
    const char* const onlyRegistry =
        "[Games]\nGame1=Flight\n\n[Game-Flight]\nPrettyName=Flight\nGameType=Oberane\nExeName=flight.exe\n";
    // The object from SetUp was built on the larger catalogue, so it is replaced by one made after
    // the file was rewritten. The new one is stored in games_ again, so that TearDown deletes it.
    delete games_;
    std::ofstream(profile_ + "Core/Games.ini", std::ios::binary | std::ios::trunc) << onlyRegistry;
    games_ = new CoSupportedGames(cenrick::Module(), kProfileRoot, {});
    Touch("/F/flight.exe");
    SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary Games\\Flight", "exec", "C:\\F\\flight.exe");
    CoGameFinder finder(cenrick::Module(), games_);
    testsupport::WindowDriver d;
    // No window may appear: the only game is looked up in the registry, so there is nothing to
    // scan.
    Script(d, {});
    EXPECT_EQ(finder.DetectAllGames(), S_OK);
    EXPECT_EQ(Status("Flight"), 3u);
    // The key and the file are still in place, so another lookup would set the status back to 3.
    // That it stays 1 shows the game was passed over.
    SetStatus("Flight", 1);
    EXPECT_EQ(finder.DetectAllNewGames(), S_OK); // examined: left alone
    EXPECT_EQ(Status("Flight"), 1u);
}

} // namespace
