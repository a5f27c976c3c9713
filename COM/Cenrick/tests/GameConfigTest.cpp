// The game configuration page: the template expansion, the start modes, the
// location and versions boxes on the caller's page (with a golden image), the
// detect button and the check when the page is left.
#include "Cenrick/CoGameConfig.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "BstrText.h"
#include "CorvaneBuildPaths.h"
#include "Cenrick/CenrickModule.h"
#include "Cenrick/CenrickTexts.h"
#include "Cenrick/CoSupportedGames.h"
#include "GoldenImage.h"
#include "core/PathMapper.h"
#include "registry/Registry.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"

namespace {

namespace fs = std::filesystem;
using testbstr::B;
using testbstr::Take;

const std::string kGolden = CENRICK_GOLDEN_DIR;
const std::string kSample = CENRICK_SAMPLE_DIR;

// The application facts the page asks for; everything else is not used.
class FakeAppInfo final : public ICoAppInfo {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The counts are constants because the object is a plain member of the fixture, app_: no
    // Release may ever delete it, and its life ends with the test.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetAppRootPath(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetAppExeName(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetCurrentUser(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetCurrentUserConfigFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetCurrentPassword(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetCurrentIRCNick(BSTR*) override { return E_NOTIMPL; }
    // This is the address that %LOCALIP% turns into in the expansion tests. The string is newly
    // allocated for each call, and by the COM rule for out parameters it then belongs to the
    // caller.
    HRESULT GetCurrentRealIP(BSTR* ip) override
    {
        *ip = com::AllocBstrFromAnsi("10.1.2.3");
        return S_OK;
    }
    HRESULT GetCurrentMood(LONG*) override { return E_NOTIMPL; }
    HRESULT GetCurrentStatus(LONG*, LONG) override { return E_NOTIMPL; }
    HRESULT SetCurrentUser(BSTR) override { return E_NOTIMPL; }
    HRESULT SetCurrentPassword(BSTR) override { return E_NOTIMPL; }
    HRESULT SetCurrentIRCNick(BSTR) override { return E_NOTIMPL; }
    HRESULT SetCurrentRealIP(BSTR) override { return E_NOTIMPL; }
    HRESULT SetCurrentMood(LONG) override { return E_NOTIMPL; }
    HRESULT SetCurrentStatus(LONG) override { return E_NOTIMPL; }
    HRESULT ClearGameStatus() override { return E_NOTIMPL; }
    HRESULT SetGameStatus(LONG) override { return E_NOTIMPL; }
    HRESULT RemoveGameStatus(LONG) override { return E_NOTIMPL; }
    HRESULT IsUserPlaying(LONG*) override { return E_NOTIMPL; }
    // The same folder that SetUp hands to CoSupportedGames. Drive C: leads to drive_, so the path
    // means drive_/profile, where SetUp writes Games.ini and the version files under Core/Xml.
    HRESULT GetAppUserProfilePath(BSTR* path) override
    {
        *path = com::AllocBstrFromAnsi("C:\\profile\\");
        return S_OK;
    }
};

// A finder that "finds" the game where the test put it.
class FakeFinder final : public ICoGameFinder {
public:
    explicit FakeFinder(ICoSupportedGames* games) : games_(games) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // Leaves behind what the tests need from a successful detection: status 3 and the folder.
    // "Exec" is not written, so a test that wants a complete location has to store it itself.
    HRESULT DetectSingleGame(BSTR game) override
    {
        calls.push_back(com::AnsiFromBstr(game));
        GameInfo info;
        // The whole record is read before it is saved, so that only the status changes and the
        // other fields keep their values.
        games_->GetGameInfo(game, &info);
        info.status = 3;
        games_->SaveGameInfo(&info);
        // The folder is stored with its closing backslash and without the file name: "C:\Found\"
        // and an "Exec" of "solo.exe" show in the box as "C:\Found\solo.exe".
        games_->SaveExtendedGameInfo(game, B("ExePath"), B("C:\\Found\\"));
        return S_OK;
    }
    HRESULT DetectAllGames() override { return E_NOTIMPL; }
    HRESULT DetectAllNewGames() override { return E_NOTIMPL; }
    std::vector<std::string> calls;

private:
    // Borrowed from the fixture, which deletes the object in TearDown; the finder must make no use
    // of it after that.
    ICoSupportedGames* games_;
};

// One game for each kind of page: Sky's location box is read-only, Solo's can be edited and has a
// detect button, and Web has no detect button but is still checked when the page is left. Each
// GameN entry names a [Game-...] section.
const char* const kCatalogue =
    "[Games]\nGame1=Sky\nGame2=Solo\nGame3=Web\n\n"
    "[Game-Sky]\nPrettyName=Sky Battle\nGameType=DirectPlay\n"
    "[Game-Solo]\nPrettyName=Solo Run\nGameType=3rdPartyExe\nExeName=solo.exe\n"
    "[Game-Web]\nPrettyName=Web\nGameType=WebBased\nExeName=web.exe\n";

// Each element under basicinfo is a section for GetGameConfig: its mode gives the number (CMD 0,
// REG 1, anything else -1) and its arg is the template. The default ports are the fallback for
// ports the game has not stored itself, so port1 yields 2302 until a "Port1" is saved.
const char* const kGameXml =
    "<products><game>"
    "<basicinfo>"
    "<client mode=\"CMD\" arg=\"-connect %LOCALIP%:%LOCALPORT1% -name %PLAYERNAME% %junk% x%LOCALPORT% %LOCALPORT1%\"/>"
    "<server mode=\"REG\" arg=\"%ROOMNAME% %MAXPLAYERS% %ROOMPASSWORD% %LOCALPORT9%.\"/>"
    "<lower mode=\"cmd\" arg=\"b\"/>"
    "<open mode=\"CMD\" arg=\"%LOCALIP% is 50% done\"/>"
    "</basicinfo>"
    "<default><port0>1000</port0><port1>2302</port1></default>"
    "</game></products>";

class GameConfigTest : public ::testing::Test {
protected:
    // The order counts. The files are on disk and the version finder is registered before the
    // objects that use them exist, and the folder for drive C: is set before CoSupportedGames
    // receives a path on that drive.
    void SetUp() override
    {
        fs::create_directories(drive_ + "/profile/Core/Xml");
        std::ofstream(drive_ + "/profile/Core/Games.ini", std::ios::binary) << kCatalogue;
        std::ofstream(drive_ + "/game.xml") << kGameXml;
        // The version finder through COM, as the page makes it.
        void* lib = dlopen(CENRICK_REVISK, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr);
        // Looked up through the library's own handle, since a function of the same name is linked
        // into this program and a plain call would reach that one.
        auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), S_OK);
        CLSID finder;
        // The ProgID can be resolved only after the registration above has succeeded; the CLSID it
        // yields names the key that is corrected next.
        ASSERT_EQ(CLSIDFromProgIDA("Revisk.Finder", &finder), S_OK);
        // The library names itself by the address of its DllRegisterServer,
        // which resolves to this program's own (Cenrick, linked in): name it here.
        HKEY key = nullptr;
        const std::string server = "CLSID\\" + GuidToString(finder) + "\\InprocServer32";
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, server.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The null name means the key's default value, which is where COM looks for the library to
        // load. The length includes the closing zero, as REG_SZ data requires.
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(CENRICK_REVISK),
                       static_cast<DWORD>(std::strlen(CENRICK_REVISK) + 1));
        RegCloseKey(key);
        // The checksum belongs to the content "x" that the tests write into solo.exe, which is why
        // the page shows version 2.5 and 7. Whoever changes that content has to change the
        // checksum too, or the version checks fail.
        std::ofstream(drive_ + "/profile/Core/Xml/Solo.xml")
            << "<root><products><p name=\"Solo\"><versions productversion=\"0.0\" tqversion=\"undetected\" "
               "patchurl=\"\"><v productversion=\"2.5\" tqversion=\"7\" patchurl=\"\">"
               "<f name=\"solo.exe\" checksum=\"9dd4e461268c8034f5c8564e155c67a6\"/></v></versions></p></products></root>";
        // Sky has no v element, so no file can match and the page has only the attributes of
        // versions to show. The capitals in UNDETECTED test that the word is recognised in any
        // case.
        std::ofstream(drive_ + "/profile/Core/Xml/Sky.xml")
            << "<root><products><p name=\"Sky\"><versions productversion=\"\" tqversion=\"UNDETECTED\" "
               "patchurl=\"\"/></p></products></root>";
        // The callback fixes the language to english; the literal texts the tests expect, such as
        // "not detected", depend on it.
        cenrick::LoadComponentTexts(kSample + "/", [](std::string& l) {
            l = "english";
            return true;
        });
        core::SetGameFolder(drive_);
        games_ = new CoSupportedGames(cenrick::Module(), "C:\\profile\\", {});
        finder_ = std::make_unique<FakeFinder>(games_);
        // The page object gets plain pointers to the games, the application facts and the finder.
        // All three have to outlive it, hence the order in TearDown.
        config_ = std::make_unique<CoGameConfig>(cenrick::Module(), games_, &app_, finder_.get());
        ui::RegisterControlClasses();
        // This window stands for the caller's page, on which CreateGameConfigDlg places its
        // controls. Its size, 380 by 170, is part of the golden image.
        page_ = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 380, 170, nullptr, nullptr, nullptr,
                                nullptr);
    }
    // Runs even when an ASSERT in SetUp stopped it halfway, so each pointer may still be null
    // here. The page object goes first because it holds pointers to the window and to games_, both
    // of which end below.
    void TearDown() override
    {
        config_.reset();
        if (page_) DestroyWindow(page_);
        delete games_;
        cenrick::ReleaseComponentTexts();
        core::SetGameFolder("");
    }
    // Makes a game look installed: the file on disk, status 3, and the location split into
    // "ExePath" and "Exec". Call it before CreateGameConfigDlg, which fills the boxes from these
    // values.
    void Install(const char* game, const char* folder, const char* exec)
    {
        fs::create_directories(drive_ + "/" + folder);
        std::ofstream(drive_ + "/" + folder + "/" + exec) << "x";
        GameInfo info;
        ASSERT_EQ(games_->GetGameInfo(B(game), &info), S_OK);
        info.status = 3;
        games_->SaveGameInfo(&info);
        // The folder comes with forward slashes so that it can serve the disk as it is; the
        // recorded form needs backslashes. "Games/Solo" first becomes "C:\Games/Solo\" and then,
        // in the loop, "C:\Games\Solo\".
        std::string windows = std::string("C:\\") + folder + "\\";
        for (char& c : windows)
            if (c == '/') c = '\\';
        games_->SaveExtendedGameInfo(B(game), B("ExePath"), B(windows));
        games_->SaveExtendedGameInfo(B(game), B("Exec"), B(exec));
    }
    std::string Value(const char* game, const char* key)
    {
        BSTR v = nullptr;
        games_->GetExtendedGameInfo(B(game), B(key), &v);
        return Take(v);
    }
    // The buffer is zeroed, so a window without text, or a missing one, reads as an empty string.
    // Texts beyond 511 characters would be cut.
    static std::string Text(HWND h)
    {
        char buf[512] = {};
        GetWindowTextA(h, buf, sizeof buf);
        return buf;
    }
    HWND Item(int id) { return GetDlgItem(page_, id); }
    // Folds a failing result into the text "(failed)", so that one comparison covers both the
    // HRESULT and the expansion. The mode is handed through for the test to check.
    std::string Config(const char* section, LONG* mode)
    {
        BSTR out = nullptr;
        HRESULT hr = config_->GetGameConfig(B(section), mode, &out);
        return FAILED(hr) ? "(failed)" : Take(out);
    }

    // Members are initialised in the order of their declaration, and drive_ is built from
    // temp_.path; temp_ therefore has to stay above it.
    testsupport::TempHome temp_{"corvane-gameconfig"};
    std::string drive_ = temp_.path + "/drive";
    CoSupportedGames* games_ = nullptr;
    FakeAppInfo app_;
    std::unique_ptr<FakeFinder> finder_;
    std::unique_ptr<CoGameConfig> config_;
    HWND page_ = nullptr;
};

TEST_F(GameConfigTest, NothingWorksBeforeAnXmlFileIsLoaded)
{
    LONG mode = 5;
    EXPECT_EQ(Config("client", &mode), "(failed)");
    EXPECT_EQ(config_->CreateGameConfigDlg(0, page_, nullptr), E_FAIL);
    // A failed Initialize must leave the object as unusable as it was before: the next call still
    // fails, and no control has appeared on the page.
    EXPECT_EQ(config_->Initialize(B("Solo"), B("C:\\missing.xml")), E_FAIL);
    EXPECT_EQ(config_->CreateGameConfigDlg(0, page_, nullptr), E_FAIL);
    EXPECT_EQ(Item(IDC_GAMECONFIG_LOCATION), nullptr);
}

TEST_F(GameConfigTest, TemplatesAndModes)
{
    // Competes with the port0 of 1000 in the XML file. The bare %LOCALPORT% must give 7777, the
    // game's own value.
    games_->SaveExtendedGameInfo(B("Solo"), B("Port0"), B("7777"));
    ASSERT_EQ(config_->Initialize(B("Solo"), B("C:\\game.xml")), S_OK);
    // 5 is none of the modes expected below, so an untouched out parameter would be noticed. In
    // the client template %PLAYERNAME% stays for someone else to fill in, while the unknown %junk%
    // becomes nothing and leaves the two spaces around it standing side by side.
    LONG mode = 5;
    // Port 1: the default element; the bare port token: the game's "Port0".
    EXPECT_EQ(Config("client", &mode), "-connect 10.1.2.3:2302 -name %PLAYERNAME%  x7777 2302");
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(Config("server", &mode), "%ROOMNAME% %MAXPLAYERS% %ROOMPASSWORD% ."); // no port 9 anywhere
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(Config("lower", &mode), "b");
    EXPECT_EQ(mode, -1); // the mode is compared with case
    // An unclosed '%' ends the expansion; the text from it stays.
    EXPECT_EQ(Config("open", &mode), "10.1.2.3 is 50% done");
    EXPECT_EQ(Config("absent", &mode), "(failed)");
    // A per-game port wins over the default element.
    games_->SaveExtendedGameInfo(B("Solo"), B("Port1"), B("4000"));
    // Piece by piece: port 1 gives 4000, port 2 is known nowhere and gives nothing, "%%" is a
    // token with an empty name, and "%free text%" is an unknown one. What is left is 4000, the
    // three slashes and the exclamation mark. The port was saved after Initialize, so it is not
    // read once and kept.
    EXPECT_EQ(config_->ExpandTemplate("%LOCALPORT1%/%LOCALPORT2%/%%/%free text%!"), "4000///!");
}

TEST_F(GameConfigTest, LocationAndVersionsBoxesOfAnExecutableGame)
{
    Install("Solo", "Games/Solo", "solo.exe");
    ASSERT_EQ(config_->Initialize(B("Solo"), B("C:\\game.xml")), S_OK);
    ASSERT_EQ(config_->CreateGameConfigDlg(0, page_, nullptr), S_OK);
    HWND edit = Item(IDC_GAMECONFIG_LOCATION);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(Text(edit), "C:\\Games\\Solo\\solo.exe");
    EXPECT_TRUE(IsWindowEnabled(edit));
    EXPECT_FALSE(GetWindowLongPtrA(edit, GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(IsWindowVisible(Item(IDC_GAMECONFIG_DETECT)));
    EXPECT_EQ(Text(Item(IDC_GAMECONFIG_GAME_VERSION)), "2.5");
    EXPECT_EQ(Text(Item(IDC_GAMECONFIG_TQ_VERSION)), "7");
    testsupport::WindowDriver d;
    // Compares the whole page, so that a control that moved or a caption that changed is caught
    // even though the checks above read only a few of them.
    EXPECT_TRUE(testsupport::MatchesGolden(d.Snapshot(page_), kGolden + "/gameconfig_page.png", 0));

    // A second call replaces the controls.
    ASSERT_EQ(config_->CreateGameConfigDlg(0, page_, nullptr), S_OK);
    // The old controls are destroyed, not reused, so a handle taken before the second call is dead
    // and the box has to be looked up again.
    EXPECT_FALSE(IsWindow(edit));
    // Counts the page's direct children through the sibling chain. Controls left over from the
    // first call would push the number above 9.
    int count = 0;
    for (HWND c = GetWindow(page_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++count;
    EXPECT_EQ(count, 9);
    // Leaving: a path that is not the game's program keeps the page, text selected.
    HWND fresh = Item(IDC_GAMECONFIG_LOCATION);
    // The page becomes the active window first, so that the focus set by OnKillActive can be seen
    // with GetFocus.
    SetActiveWindow(page_);
    SetWindowTextA(fresh, "C:\\Games\\Nowhere\\solo.exe");
    EXPECT_EQ(config_->OnKillActive(), E_FAIL);
    EXPECT_EQ(GetFocus(), fresh);
    // Both start at values that differ from the expected ones, so a message that writes nothing
    // cannot pass. The end of a selection lies behind its last character, hence the full length of
    // the text.
    DWORD from = 9, to = 0;
    SendMessageA(fresh, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, std::string("C:\\Games\\Nowhere\\solo.exe").size());
    fs::create_directories(drive_ + "/Other");
    core::RefreshListings();
    SetWindowTextA(fresh, "C:\\Other"); // exists, but is not the program
    EXPECT_EQ(config_->OnKillActive(), E_FAIL);
    // The name on disk is in capitals and the catalogue has solo.exe: the comparison with the
    // game's program must ignore case.
    std::ofstream(drive_ + "/Other/SOLO.EXE") << "x";
    core::RefreshListings(); // made behind the program's back: seen now, not once the watcher woke
    SetWindowTextA(fresh, "C:\\Other\\SOLO.EXE");
    EXPECT_EQ(config_->OnKillActive(), S_OK);
    // The accepted text is split at the file name. "ExePath" gets the folder with its backslash,
    // and "Exec" reads solo.exe, not the capitals that were typed.
    EXPECT_EQ(Value("Solo", "ExePath"), "C:\\Other\\");
    EXPECT_EQ(Value("Solo", "Exec"), "solo.exe");
}

TEST_F(GameConfigTest, DetectButtonAsksTheFinderAndRefreshes)
{
    // Install is not called here, so the game starts without a location and the box shows a
    // message in place of a path.
    ASSERT_EQ(config_->Initialize(B("Solo"), B("C:\\game.xml")), S_OK);
    ASSERT_EQ(config_->CreateGameConfigDlg(0, page_, nullptr), S_OK);
    HWND edit = Item(IDC_GAMECONFIG_LOCATION);
    EXPECT_EQ(Text(edit), "The game is not installed.");
    EXPECT_FALSE(IsWindowEnabled(edit));
    EXPECT_EQ(Text(Item(IDC_GAMECONFIG_GAME_VERSION)), "???"); // not installed: not shown
    EXPECT_EQ(config_->OnCommand(IDC_GAMECONFIG_LOCATION, 0), S_FALSE);
    // The low 16 bits of the command are the control's id and the high 16 bits the notification
    // code. Code 1 from the button is not a click, which has code 0, so the finder must not be
    // asked.
    EXPECT_EQ(config_->OnCommand(IDC_GAMECONFIG_DETECT | (1 << 16), 0), S_FALSE);
    EXPECT_TRUE(finder_->calls.empty());
    // The fake finder writes only the status and the folder, so the file and the "Exec" value have
    // to be there before the button is pressed.
    fs::create_directories(drive_ + "/Found");
    std::ofstream(drive_ + "/Found/solo.exe") << "x";
    games_->SaveExtendedGameInfo(B("Solo"), B("Exec"), B("solo.exe"));
    EXPECT_EQ(config_->OnCommand(IDC_GAMECONFIG_DETECT, 0), S_OK);
    EXPECT_EQ(finder_->calls, std::vector<std::string>{"Solo"});
    // The handle from before the detection is still valid: the refresh updates the existing
    // controls, unlike a new call of CreateGameConfigDlg.
    EXPECT_TRUE(IsWindowEnabled(edit));
    EXPECT_EQ(Text(edit), "C:\\Found\\solo.exe");
    EXPECT_EQ(Text(Item(IDC_GAMECONFIG_GAME_VERSION)), "2.5");
    EXPECT_EQ(Text(Item(IDC_GAMECONFIG_TQ_VERSION)), "7");
}

TEST_F(GameConfigTest, RegistryGamesShowTheirExecAndMayAlwaysBeLeft)
{
    Install("Sky", "Games/Sky", "sky.exe");
    ASSERT_EQ(config_->Initialize(B("Sky"), B("C:\\game.xml")), S_OK);
    ASSERT_EQ(config_->CreateGameConfigDlg(0, page_, nullptr), S_OK);
    HWND edit = Item(IDC_GAMECONFIG_LOCATION);
    EXPECT_EQ(Text(edit), "C:\\Games\\Sky\\sky.exe"); // the "Exec" value
    EXPECT_TRUE(GetWindowLongPtrA(edit, GWL_STYLE) & ES_READONLY);
    EXPECT_FALSE(IsWindowVisible(Item(IDC_GAMECONFIG_DETECT)));
    // "undetected", in any case, shows as the translated text; an empty version is not shown.
    EXPECT_EQ(Text(Item(IDC_GAMECONFIG_TQ_VERSION)), "not detected");
    EXPECT_EQ(Text(Item(IDC_GAMECONFIG_GAME_VERSION)), "???");
    // The read-only style stops only typing, not SetWindowTextA. A text that names no program is
    // accepted here, because the location of such a game is not checked on leaving.
    SetWindowTextA(edit, "nonsense");
    EXPECT_EQ(config_->OnKillActive(), S_OK);
    // A web game: no detect button either; its page is refused like an executable's.
    ASSERT_EQ(config_->Initialize(B("Web"), B("C:\\game.xml")), S_OK);
    ASSERT_EQ(config_->CreateGameConfigDlg(0, page_, nullptr), S_OK);
    EXPECT_FALSE(IsWindowVisible(Item(IDC_GAMECONFIG_DETECT)));
    // No web.exe was installed, so the box cannot name the game's program and the page must not be
    // left.
    EXPECT_EQ(config_->OnKillActive(), E_FAIL);
}

} // namespace
