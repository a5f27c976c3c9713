// The settings sheet and its four pages: the remembered tab, help, what the
// General and Plugins pages store on OK (and not on Cancel), the Version and
// Credits texts, the read-only text box, and golden images of the tabs.
#include "ConfigPropertySheet.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ClientConfig.h"
#include "ConfigPropPageCredits.h"
#include "DialogButtons.h"
#include "DialogMain.h"
#include "GoldenImage.h"
#include "Limner/Limner.h"
#include "SharedHome.h"
#include "VantorResources.h"
#include "com/Com.h"
#include "core/UserFolders.h"
#include "ini/Ini.h"
#include "registry/Registry.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"
#include "ui/CommonControls.h"
#include "ui/Controls.h"
#include "CorvaneBuildPaths.h"

namespace {

const std::string kSample = VANTOR_SAMPLE_DIR;
const std::string kGolden = VANTOR_GOLDEN_DIR;
const char* kLobby = "{6F1B3E0A-1C2D-4E5F-8A9B-0C1D2E3F4A01}";
const char* kFriends = "{6F1B3E0A-1C2D-4E5F-8A9B-0C1D2E3F4A03}";
const char* kHidden = "{6F1B3E0A-1C2D-4E5F-8A9B-0C1D2E3F4A04}";

void SetString(HKEY root, const std::string& key, const char* name, const std::string& value)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
}

void RegisterPlugin(const char* clsid, const char* progId, const char* displayName)
{
    SetString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + clsid + "\\ProgID", nullptr, progId);
    SetString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + clsid + "\\InprocServer32", nullptr, VANTOR_TEST_PLUGIN);
    SetString(HKEY_CLASSES_ROOT, progId, nullptr, displayName);
}

void RegisterServer(const char* path)
{
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << path;
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK) << path;
}

std::string Text(HWND h)
{
    std::string s(static_cast<size_t>(GetWindowTextLengthA(h)), '\0');
    if (!s.empty()) GetWindowTextA(h, s.data(), static_cast<int>(s.size()) + 1);
    return s;
}

std::string TabText(HWND tabs, int index)
{
    char buffer[64] = {};
    TCITEMA item;
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    SendMessageA(tabs, TCM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return buffer;
}

// A button bar that never ran: the sheet's parent, holding a plug-in table.
class TestBar : public CDialogButtons {
public:
    TestBar() : CDialogButtons(nullptr) {}
    void UseTables(std::unique_ptr<CPluginTables> tables) { m_pPlugins = std::move(tables); }
    using CDialogButtons::OnBuildPluginMenu;
};

std::vector<std::string> g_help;

class ConfigPropertySheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SharedHome();
        RegisterServer(VANTOR_CENRICK);
        RegisterServer(VANTOR_HEARTHEN);
        CoInitialize(nullptr);
        ASSERT_NE(LimnerInit((kSample + "/dmtoolbar.xml").c_str(), (kSample + "/images/").c_str(), nullptr), 0);
        ASSERT_NE(LimnerStringTableInit((kSample + "/core_english.xml").c_str(), nullptr), 0);
        GetTranslator(nullptr)->SetLanguage("English");
        RegisterVantorResources();
        app = client::CreateAppInfo();
        config = client::CreateExtendedConfig();
        ASSERT_TRUE(app && config);
        client::SetCurrentUser(app, "alice");
        profile = client::CurrentUserConfigFile(app).Str();
        ASSERT_FALSE(profile.empty());
        for (const char* key : {"CfgPageIndex", "AutoConnect", "AutoReconnect", "LaunchPluginsOnStart"})
            WritePrivateProfileStringA("Profile", key, nullptr, profile.c_str());
        WritePrivateProfileStringA("RunPlugins", nullptr, nullptr, profile.c_str());
        for (const char* key : {"UseExtIp", "Splash", "LanguageChanged", "language"}) Delete("Preferences", key);
        RegDeleteKeyA(HKEY_CURRENT_USER, kRunKey);
        g_help.clear();
        driver.OnModal([this](HWND window) {
            if (HWND text = driver.Find(window, IDC_MESSAGE_TEXT)) {
                boxes.push_back(Text(text));
                driver.Click(driver.Find(window, IDOK));
                return;
            }
            if (answer) answer(window);
        });
    }
    void TearDown() override
    {
        if (app) app->Release();
        if (config) config->Release();
        LimnerCleanup(nullptr);
        CoUninitialize();
    }
    void Delete(const char* section, const char* key)
    {
        BSTR s = com::AllocBstrFromAnsi(section), k = com::AllocBstrFromAnsi(key);
        config->DeleteConfigKey(s, k);
        SysFreeString(s);
        SysFreeString(k);
    }
    LONG ProfileLong(const char* key, LONG missing = -99)
    {
        LONG v = 0;
        return SUCCEEDED(client::ReadLongEx(config, profile.c_str(), "Profile", key, v)) ? v : missing;
    }
    LONG PreferenceLong(const char* key, LONG missing = -99)
    {
        LONG v = 0;
        return SUCCEEDED(client::ReadLong(config, "Preferences", key, v)) ? v : missing;
    }
    // Runs a sheet; `work` gets its window and ends it.
    INT_PTR Run(CWnd* parent, std::function<void(HWND)> work)
    {
        answer = std::move(work);
        CConfigPropertySheet sheet("Obranet", parent, 0);
        sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
        const INT_PTR r = sheet.DoModal();
        answer = nullptr;
        return r;
    }
    void ClickTab(HWND sheet, int index)
    {
        HWND tabs = driver.Find(sheet, AFX_IDC_TAB_CONTROL);
        RECT r{};
        SendMessageA(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        driver.ClickAt(tabs, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static int ActiveTab(HWND sheet)
    {
        return static_cast<int>(SendMessageA(GetDlgItem(sheet, AFX_IDC_TAB_CONTROL), TCM_GETCURSEL, 0, 0));
    }

    ICoAppInfo* app = nullptr;
    ICoExtendedConfig* config = nullptr;
    std::string profile;
    testsupport::WindowDriver driver;
    std::vector<std::string> boxes;
    std::function<void(HWND)> answer;
};

TEST_F(ConfigPropertySheetTest, ReopensOnTheLastTabWhetherClosedWithOkOrCancel)
{
    // First opening: General; the texts are translated.
    Run(nullptr, [&](HWND sheet) {
        EXPECT_EQ(Text(sheet), "Vantor Settings");
        EXPECT_EQ(Text(GetDlgItem(sheet, IDOK)), "OK");
        EXPECT_EQ(Text(GetDlgItem(sheet, IDHELP)), "Help");
        EXPECT_EQ(GetDlgItem(sheet, ID_APPLY_NOW), nullptr) << "no Apply button";
        HWND tabs = driver.Find(sheet, AFX_IDC_TAB_CONTROL);
        EXPECT_EQ((std::vector<std::string>{TabText(tabs, 0), TabText(tabs, 1), TabText(tabs, 2), TabText(tabs, 3)}),
                  (std::vector<std::string>{"General", "Plugins", "Credits", "Version"}));
        EXPECT_EQ(ActiveTab(sheet), 0);
        ClickTab(sheet, 3);
        EXPECT_EQ(ActiveTab(sheet), 3);
        driver.Click(driver.Find(sheet, IDCANCEL));
    });
    EXPECT_EQ(ProfileLong("CfgPageIndex"), 3) << "Cancel stores the tab as well";
    Run(nullptr, [&](HWND sheet) {
        EXPECT_EQ(ActiveTab(sheet), 3);
        ClickTab(sheet, 2);
        driver.Click(driver.Find(sheet, IDOK));
    });
    EXPECT_EQ(ProfileLong("CfgPageIndex"), 2);
    for (LONG stored : {4L, -1L}) {
        client::WriteLongEx(config, profile.c_str(), "Profile", "CfgPageIndex", stored);
        Run(nullptr, [&](HWND sheet) {
            EXPECT_EQ(ActiveTab(sheet), 0) << stored << " is ignored";
            driver.Click(driver.Find(sheet, IDCANCEL));
        });
        EXPECT_EQ(ProfileLong("CfgPageIndex"), 0) << "and overwritten";
    }
}

TEST_F(ConfigPropertySheetTest, HelpGoesToTheMainWindowWhenThereIsOne)
{
    Run(nullptr, [&](HWND sheet) {
        driver.Click(driver.Find(sheet, IDHELP)); // no main window: nothing
        driver.Click(driver.Find(sheet, IDCANCEL));
    });
    EXPECT_TRUE(g_help.empty());
    // A plain window of the main window's class (the class is registered
    // here only for this test when no other test registered it).
    WNDCLASSEXA main;
    main.lpfnWndProc = DefWindowProcA;
    main.lpszClassName = kMainWindowClassName;
    const bool registeredHere = RegisterClassExA(&main) != 0;
    HWND window = CreateWindowExA(0, kMainWindowClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    driver.ClearMessages();
    Run(nullptr, [&](HWND sheet) {
        driver.Click(driver.Find(sheet, IDHELP));
        driver.Click(driver.Find(sheet, IDCANCEL));
    });
    for (const auto& r : driver.Messages())
        if (r.window == window && r.message == WM_APP_HELP) g_help.push_back(reinterpret_cast<const char*>(r.wParam));
    DestroyWindow(window);
    if (registeredHere) UnregisterClassA(kMainWindowClassName, nullptr);
    EXPECT_EQ(g_help, (std::vector<std::string>{"tqconfig/core.htm"}));
}

TEST_F(ConfigPropertySheetTest, GeneralPageStoresOnOkOnly)
{
    // Nothing stored: the internal address, splash on (the page's default).
    Run(nullptr, [&](HWND sheet) {
        EXPECT_EQ(SendMessageA(driver.Find(sheet, IDC_GENERAL_INTERNAL_IP), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(SendMessageA(driver.Find(sheet, IDC_GENERAL_EXTERNAL_IP), BM_GETCHECK, 0, 0), BST_UNCHECKED);
        HWND splash = driver.Find(sheet, IDC_GENERAL_SPLASH);
        EXPECT_EQ(SendMessageA(splash, BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(Text(splash), "Show the splash screen");
        driver.Click(driver.Find(sheet, IDC_GENERAL_START_WITH_WINDOWS));
        driver.Click(driver.Find(sheet, IDC_GENERAL_AUTO_CONNECT));
        driver.Click(driver.Find(sheet, IDCANCEL));
    });
    EXPECT_EQ(PreferenceLong("UseExtIp"), -99) << "Cancel stores nothing";
    EXPECT_EQ(ProfileLong("AutoConnect"), -99);
    HKEY run = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &run), ERROR_SUCCESS);

    Run(nullptr, [&](HWND sheet) {
        driver.Click(driver.Find(sheet, IDC_GENERAL_START_WITH_WINDOWS));
        driver.Click(driver.Find(sheet, IDC_GENERAL_AUTO_CONNECT));
        driver.Click(driver.Find(sheet, IDC_GENERAL_SPLASH));
        driver.Click(driver.Find(sheet, IDC_GENERAL_EXTERNAL_IP));
        driver.Click(driver.Find(sheet, IDOK));
    });
    EXPECT_EQ(PreferenceLong("UseExtIp"), 1);
    EXPECT_EQ(PreferenceLong("Splash"), 0);
    EXPECT_EQ(ProfileLong("AutoConnect"), 1);
    EXPECT_EQ(ProfileLong("AutoReconnect"), 0);
    EXPECT_TRUE(boxes.empty()) << "the language in use: no restart box";
    // Started without arguments: the entry is the full path and a blank.
    BSTR exe = nullptr;
    ASSERT_EQ(app->GetAppExeName(&exe), S_OK);
    const std::string exePath = com::AnsiFromBstr(exe);
    SysFreeString(exe);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &run), ERROR_SUCCESS);
    char value[1024] = {};
    DWORD size = sizeof value, type = 0;
    ASSERT_EQ(RegQueryValueExA(run, kRunValue, nullptr, &type, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
    RegCloseKey(run);
    EXPECT_EQ(std::string(value), exePath + " ");
    // The store that holds the entry is the user's alone.
    struct stat st{};
    ASSERT_EQ(stat((core::UserConfigFolder() + "/registry.store").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Reopened: the stored values show; unchecking removes the entry.
    Run(nullptr, [&](HWND sheet) {
        EXPECT_EQ(SendMessageA(driver.Find(sheet, IDC_GENERAL_START_WITH_WINDOWS), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(SendMessageA(driver.Find(sheet, IDC_GENERAL_EXTERNAL_IP), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(SendMessageA(driver.Find(sheet, IDC_GENERAL_SPLASH), BM_GETCHECK, 0, 0), BST_UNCHECKED);
        driver.Click(driver.Find(sheet, IDC_GENERAL_START_WITH_WINDOWS));
        driver.Click(driver.Find(sheet, IDOK));
    });
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &run), ERROR_SUCCESS);
    size = sizeof value;
    EXPECT_NE(RegQueryValueExA(run, kRunValue, nullptr, &type, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
    RegCloseKey(run);
}

TEST(AutostartCommandLineTest, AccountSwitchesAreDropped)
{
    const struct {
        std::vector<std::string> arguments;
        std::string line;
    } cases[] = {
        {{}, ""},
        {{"-l", "room"}, "-l room"},
        {{"+user", "bob", "+pswd", "secret", "-l"}, "-l"},
        {{"+PSWD", "secret"}, ""},
        {{"+pswd secret", "-f"}, "-f"},
        {{"+user", "-l", "x"}, "-l x"}, // a switch right after is no value
        {{"+userx", "a"}, "+userx a"},  // not an account switch
    };
    for (const auto& c : cases) EXPECT_EQ(client::CommandLineForAutostart(c.arguments), c.line);
}

TEST_F(ConfigPropertySheetTest, PluginsPageListsMenuPluginsAndRewritesRunPlugins)
{
    RegisterPlugin(kLobby, "VantorTest.Lobby.1", "Game Lobby");
    RegisterPlugin(kFriends, "VantorTest.Friends.1", "Friends Plugin");
    RegisterPlugin(kHidden, "VantorTest.Hidden.1", "Hidden Plugin");
    testsupport::TempFolder folder("config-plugins");
    std::ofstream(folder.path + "/DmPlugins.xml")
        << "<DmPluginsFile><plugins>"
        << R"(<plugin cmdlineswitch="l" name="Game Lobby" guid=")" << kLobby << R"(" menuitem="true"/>)"
        << R"(<plugin cmdlineswitch="f" name="Friends Plugin" guid=")" << kFriends << R"(" menuitem="true"/>)"
        << R"(<plugin cmdlineswitch="h" name="Hidden Plugin" guid=")" << kHidden << R"(" menuitem="false"/>)"
        << "</plugins></DmPluginsFile>";
    IHost* host = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Host, nullptr, CLSCTX_INPROC_SERVER, IID_IHost, reinterpret_cast<void**>(&host)),
              S_OK);
    auto tables = std::make_unique<CPluginTables>(CString(folder.path + "/"));
    tables->LoadPluginList();
    CPluginTables::Links links;
    links.host = host;
    links.logOff = [] {};
    links.hasMainWindow = [] { return false; };
    links.setMainCommandLine = [](const CString&) {};
    tables->SetLinks(links);
    tables->BuildPluginTable();
    TestBar bar;
    bar.UseTables(std::move(tables));
    // Automatic start off, but a stored choice still checks its item.
    WritePrivateProfileStringA("RunPlugins", kFriends, kFriends, profile.c_str());
    WritePrivateProfileStringA("RunPlugins", kHidden, kHidden, profile.c_str());
    Run(&bar, [&](HWND sheet) {
        ClickTab(sheet, 1);
        HWND list = driver.Find(sheet, IDC_PLUGINS_LIST);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 2) << "the hidden plug-in is not listed";
        EXPECT_EQ(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES, 0);
        std::vector<std::string> names;
        std::vector<bool> checks;
        for (int i = 0; i < 2; ++i) {
            char text[64] = {};
            LVITEMA it;
            it.iSubItem = 0;
            it.pszText = text;
            it.cchTextMax = sizeof text;
            SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
            names.push_back(text);
            checks.push_back(ListView_GetCheckState(list, i) != FALSE);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Friends Plugin", "Game Lobby"})) << "in command-id order";
        EXPECT_EQ(checks, (std::vector<bool>{true, false}));
        HWND configure = driver.Find(sheet, IDC_PLUGINS_CONFIGURE);
        EXPECT_FALSE(IsWindowVisible(configure));
        EXPECT_FALSE(IsWindowEnabled(configure));
        // Automatic start on: the boxes show; the lobby is chosen too.
        driver.Click(driver.Find(sheet, IDC_PLUGINS_LAUNCH_ON_START));
        EXPECT_NE(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES, 0);
        driver.ClickAt(list, 5, 8 + 17);
        EXPECT_TRUE(ListView_GetCheckState(list, 1));
        driver.ClickAt(list, 60, 8);
        EXPECT_TRUE(IsWindowEnabled(configure)) << "a focused item enables the configure button";
        driver.Click(driver.Find(sheet, IDOK));
    });
    EXPECT_EQ(ProfileLong("LaunchPluginsOnStart"), 1);
    char value[128] = {};
    GetPrivateProfileStringA("RunPlugins", kLobby, "", value, sizeof value, profile.c_str());
    EXPECT_STREQ(value, kLobby);
    GetPrivateProfileStringA("RunPlugins", kFriends, "", value, sizeof value, profile.c_str());
    EXPECT_STREQ(value, kFriends);
    GetPrivateProfileStringA("RunPlugins", kHidden, "", value, sizeof value, profile.c_str());
    EXPECT_STREQ(value, "") << "the section was emptied first";
    // Cancel writes nothing.
    Run(&bar, [&](HWND sheet) {
        ClickTab(sheet, 1);
        driver.Click(driver.Find(sheet, IDC_PLUGINS_LAUNCH_ON_START));
        driver.Click(driver.Find(sheet, IDCANCEL));
    });
    EXPECT_EQ(ProfileLong("LaunchPluginsOnStart"), 1);
    bar.UseTables(nullptr);
    host->Release();
}

TEST_F(ConfigPropertySheetTest, AnotherLanguageIsKeptForTheNextStartWithABox)
{
    // The sample's texts with a second language listed.
    std::ifstream in(kSample + "/core_english.xml");
    std::string texts((std::istreambuf_iterator<char>(in)), {});
    const std::string english = "<lang code=\"en\">English</lang>";
    const size_t at = texts.find(english);
    ASSERT_NE(at, std::string::npos);
    texts.insert(at + english.size(), "<lang code=\"de\">Deutsch</lang>");
    testsupport::TempFolder folder("config-language");
    std::ofstream(folder.path + "/core_two.xml") << texts;
    ASSERT_NE(LimnerStringTableInit((folder.path + "/core_two.xml").c_str(), nullptr), 0);
    GetTranslator(nullptr)->SetLanguage("English");
    Run(nullptr, [&](HWND sheet) {
        HWND language = driver.Find(sheet, IDC_GENERAL_LANGUAGE);
        ASSERT_EQ(SendMessageA(language, CB_GETCOUNT, 0, 0), 2);
        const LRESULT german = SendMessageA(language, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>("Deutsch"));
        ASSERT_GE(german, 0);
        SendMessageA(language, CB_SETCURSEL, static_cast<WPARAM>(german), 0);
        driver.Click(driver.Find(sheet, IDOK));
    });
    EXPECT_EQ(boxes, (std::vector<std::string>{"The new language is used from the next start of Vantor."}));
    CString changed;
    ASSERT_TRUE(SUCCEEDED(client::ReadString(config, "Preferences", "LanguageChanged", changed)));
    EXPECT_EQ(changed, CString("Deutsch"));
    EXPECT_EQ(GetTranslator(nullptr)->GetLanguage(), CString("English")) << "kept until the next start";
}

TEST_F(ConfigPropertySheetTest, ConfigureOpensAPluginsSettingsOrSaysItHasNone)
{
    RegisterPlugin(kLobby, "VantorTest.Lobby.1", "Game Lobby");
    RegisterPlugin(kFriends, "VantorTest.Friends.1", "Friends Plugin");
    testsupport::TempFolder folder("config-configure");
    std::ofstream(folder.path + "/DmPlugins.xml")
        << "<DmPluginsFile><plugins>"
        << R"(<plugin cmdlineswitch="l" name="Game Lobby" guid=")" << kLobby << R"(" menuitem="true"/>)"
        << R"(<plugin cmdlineswitch="f" name="Friends Plugin" guid=")" << kFriends << R"(" menuitem="true"/>)"
        << "</plugins></DmPluginsFile>";
    IHost* host = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Host, nullptr, CLSCTX_INPROC_SERVER, IID_IHost, reinterpret_cast<void**>(&host)),
              S_OK);
    auto tables = std::make_unique<CPluginTables>(CString(folder.path + "/"));
    tables->LoadPluginList();
    CPluginTables::Links links;
    links.host = host;
    links.logOff = [] {};
    links.hasMainWindow = [] { return false; };
    links.setMainCommandLine = [](const CString&) {};
    tables->SetLinks(links);
    tables->BuildPluginTable();
    TestBar bar;
    bar.UseTables(std::move(tables));
    Run(&bar, [&](HWND sheet) {
        ClickTab(sheet, 1);
        HWND list = driver.Find(sheet, IDC_PLUGINS_LIST);
        HWND configure = driver.Find(sheet, IDC_PLUGINS_CONFIGURE);
        driver.ClickAt(list, 60, 8); // the friends plug-in: no settings
        ASSERT_TRUE(IsWindowEnabled(configure));
        SendMessageA(configure, BM_CLICK, 0, 0); // the button is kept hidden
        driver.Pump();
        EXPECT_EQ(boxes, (std::vector<std::string>{"This plug-in has no settings."}));
        driver.ClickAt(list, 60, 8 + 17); // the lobby: its sheet opens, nothing is said
        SendMessageA(configure, BM_CLICK, 0, 0);
        driver.Pump();
        EXPECT_EQ(boxes.size(), 1u);
        driver.Click(driver.Find(sheet, IDCANCEL));
    });
    bar.UseTables(nullptr);
    host->Release();
}

TEST_F(ConfigPropertySheetTest, APluginsMenuGetsItsRegisteredEntries)
{
    testsupport::TempFolder folder("config-menu");
    std::ofstream(folder.path + "/DmPlugins.xml")
        << R"(<DmPluginsFile><menu><Lobby><_28500><en>{1,2}Join the game</en></_28500></Lobby></menu></DmPluginsFile>)";
    const std::string shell = "SOFTWARE\\Oberane\\Tessary\\shell\\Lobby";
    SetString(HKEY_LOCAL_MACHINE, shell, nullptr, kLobby);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, shell.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD id = 28500;
    RegSetValueExA(key, "Id0", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&id), sizeof id);
    RegCloseKey(key);
    TestBar bar;
    bar.UseTables(std::make_unique<CPluginTables>(CString(folder.path + "/")));
    VoMenu menu;
    ASSERT_TRUE(menu.LoadODMenu(IDR_TRAY_MENU, "TrayMenu", "English"));
    HMENU popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    const int before = menu.GetMenuItemCount(popup);
    EXPECT_EQ(bar.OnBuildPluginMenu(reinterpret_cast<WPARAM>(kLobby), reinterpret_cast<LPARAM>(&menu)), 0);
    ASSERT_EQ(menu.GetMenuItemCount(popup), before + 1);
    EXPECT_EQ(menu.GetMenuItemData(popup, before), CString("Join the game"));
    EXPECT_EQ(menu.GetMenuItemTileId(popup, before).x, 1);
    // Another class, a text that is no class identifier, or no menu: nothing added.
    EXPECT_EQ(bar.OnBuildPluginMenu(reinterpret_cast<WPARAM>(kFriends), reinterpret_cast<LPARAM>(&menu)), 0);
    EXPECT_EQ(bar.OnBuildPluginMenu(reinterpret_cast<WPARAM>("nonsense"), reinterpret_cast<LPARAM>(&menu)), 0);
    EXPECT_EQ(bar.OnBuildPluginMenu(reinterpret_cast<WPARAM>(kLobby), 0), 0);
    EXPECT_EQ(menu.GetMenuItemCount(popup), before + 1);
    bar.UseTables(nullptr);
}

TEST_F(ConfigPropertySheetTest, VersionAndCreditsTextsAndTheBoxWithoutCaret)
{
    Run(nullptr, [&](HWND sheet) {
        ClickTab(sheet, 3);
        HWND version = driver.Find(sheet, IDC_READONLY_TEXT);
        ASSERT_NE(version, nullptr);
        const std::string text = Text(version);
        EXPECT_EQ(text.rfind("\r\nService settings: TqCLIENT1.0\r\nGames list: 1.0\r\n", 0), 0u) << text;
        EXPECT_NE(text.find("Skins: 1.0\r\n\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Vantor.exe"), std::string::npos) << "the client's own record";
        EXPECT_NE(text.find("4.3.0.9"), std::string::npos);
        // The focus leaves no caret and no selection.
        SetFocus(driver.Find(sheet, IDOK)); // the page gave the box the focus at first
        ShowCaret(version);
        SendMessageA(version, EM_SETSEL, 2, 6);
        driver.Click(version);
        DWORD start = 1, end = 2;
        SendMessageA(version, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, end);
        EXPECT_FALSE(IsCaretShown(version));
        ClickTab(sheet, 2);
        // The program's version resource (this test program links the
        // client's resources) holds "4, 3, 0, 9": shown with points.
        EXPECT_EQ(Text(driver.Find(sheet, IDC_CREDITS_HEADER)), "Vantor 4.3.0.9");
        EXPECT_EQ(Text(driver.Find(sheet, IDC_CREDITS_BODY_TITLE)), "Version history");
        EXPECT_EQ(Text(driver.Find(sheet, IDC_READONLY_TEXT)).rfind("Vantor 4.3.0.9\r\n\r\nSettings sheet", 0), 0u);
        driver.Click(driver.Find(sheet, IDCANCEL));
    });
}

// The version text straight from files: the client's own, and files
// without a version resource, which give an empty text.
TEST_F(ConfigPropertySheetTest, ProductVersionReadFromTheExecutablesVersionResource)
{
    EXPECT_EQ(std::string(client::ClientProductVersion().GetString()), "4, 3, 0, 9");
    EXPECT_EQ(std::string(client::FileProductVersion(VANTOR_SAMPLE_DIR "/dmtoolbar.xml").GetString()), "");
    EXPECT_EQ(std::string(client::FileProductVersion(VANTOR_TEST_MODULE).GetString()), "") << "a library without one";
    EXPECT_EQ(std::string(client::FileProductVersion("").GetString()), "");
}

TEST_F(ConfigPropertySheetTest, TheFourTabsMatchTheirGoldens)
{
    const char* names[] = {"config_general.png", "config_plugins.png", "config_credits.png", "config_version.png"};
    Run(nullptr, [&](HWND sheet) {
        for (int i = 0; i < 4; ++i) {
            ClickTab(sheet, i);
            EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(sheet), kGolden + "/" + names[i], 0)) << names[i];
        }
        driver.Click(driver.Find(sheet, IDCANCEL));
    });
}

} // namespace
