// The button bar's plug-in table, its loader thread and its command lines,
// with the test plug-in library registered in the registry store.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Limner/Limner.h"
#include "PluginList.h"
#include "SharedHome.h"
#include "registry/Registry.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"
#include "CorvaneBuildPaths.h"

namespace {

const char* kLobby = "{6F1B3E0A-1C2D-4E5F-8A9B-0C1D2E3F4A01}";
const char* kFriends = "{6F1B3E0A-1C2D-4E5F-8A9B-0C1D2E3F4A03}";
const char* kGhost = "{6F1B3E0A-1C2D-4E5F-8A9B-0C1D2E3F4AFF}"; // served by nobody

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

std::string PluginLog()
{
    void* lib = dlopen(VANTOR_TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return "<no library>";
    auto log = reinterpret_cast<const char* (*)()>(dlsym(lib, "TestPluginLog"));
    std::string text = log ? log() : "<no log>";
    dlclose(lib);
    return text;
}

// Whether the log's entries (separated by ';') hold the given ones in this
// order, other entries between them allowed (the loader thread and the
// window thread log at the same time).
bool InOrder(const std::string& log, const std::vector<std::string>& wanted)
{
    size_t next = 0, from = 0;
    while (next < wanted.size() && from < log.size()) {
        const size_t end = log.find(';', from);
        if (log.substr(from, end - from) == wanted[next]) ++next;
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return next == wanted.size();
}

class PluginTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SharedHome();
        RegisterServer(VANTOR_CENRICK);
        RegisterServer(VANTOR_HEARTHEN);
        CoInitialize(nullptr);
        RegisterPlugin(kLobby, "VantorTest.Lobby.1", "Game Lobby");
        RegisterPlugin(kFriends, "VantorTest.Friends.1", "Friends Plugin");
        std::ofstream(folder_.path + "/core_english.xml")
            << R"(<languagefile><enumlang><lang code="en">English</lang></enumlang><stringtable>
<section id="General"><entry id="AppName"><en>Vantor</en></entry></section></stringtable></languagefile>)";
        ASSERT_NE(LimnerStringTableInit((folder_.path + "/core_english.xml").c_str(), nullptr), 0);
        GetTranslator(nullptr)->SetLanguage("English");
        ASSERT_EQ(CoCreateInstance(CLSID_Host, nullptr, CLSCTX_INPROC_SERVER, IID_IHost,
                                   reinterpret_cast<void**>(&host_)),
                  S_OK);
        current_ = this;
        main_ = CreateHeadlessWindow(&MainProc, "main");
        bar_ = CreateHeadlessWindow(&BarProc, "bar");
        ASSERT_TRUE(main_ && bar_);
        PluginLog();
        driver_.OnModal([this](HWND box) { driver_.Click(driver_.Find(box, IDOK)); });
    }
    void TearDown() override
    {
        tables_.reset();
        DestroyWindow(bar_);
        DestroyWindow(main_);
        if (host_) host_->Release();
        LimnerCleanup(nullptr);
        current_ = nullptr;
        CoUninitialize();
    }

    void WriteList(const std::string& plugins)
    {
        std::ofstream(folder_.path + "/DmPlugins.xml") << "<DmPluginsFile><plugins>" << plugins
                                                        << "</plugins></DmPluginsFile>";
        tables_ = std::make_unique<CPluginTables>(CString(folder_.path + "/"));
        tables_->LoadPluginList();
        CPluginTables::Links links;
        links.buttonBar = bar_;
        links.mainWindow = main_;
        links.host = host_;
        links.logOff = [this] { ++logOffs_; };
        links.hasMainWindow = [] { return true; };
        links.setMainCommandLine = [this](const CString& text) { mainCommandLine_ = text.Str(); };
        tables_->SetLinks(links);
    }
    static std::string Plugin(const char* sw, const char* name, const char* clsid, const char* menu = "true")
    {
        return std::string(R"(<plugin cmdlineswitch=")") + sw + R"(" name=")" + name + R"(" guid=")" + clsid +
               R"(" menuitem=")" + menu + R"("/>)";
    }
    // Pumps the window thread until the loader's messages have been handled.
    void WaitLoaded(int count)
    {
        for (int i = 0; i < 1000 && loaded_ < count; ++i) {
            driver_.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(loaded_, count);
    }
    void SetCurrentUser(const char* name)
    {
        ICoAppInfo* app = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo,
                                   reinterpret_cast<void**>(&app)),
                  S_OK);
        BSTR b = com::AllocBstrFromAnsi(name);
        app->SetCurrentUser(b);
        SysFreeString(b);
        app->Release();
    }

    static LRESULT MainProc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        const PluginMessageIds& ids = PluginMessages();
        if (current_ && m == ids.startTrayAnimation) current_->tray_.push_back("start");
        else if (current_ && m == ids.stopTrayAnimation) current_->tray_.push_back("stop");
        else if (current_ && m == ids.resetTrayIcon) current_->tray_.push_back("reset");
        else return DefWindowProcA(h, m, w, l);
        return 0;
    }
    // The button bar's handlers, as the window routes them.
    static LRESULT BarProc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (current_ && current_->tables_) {
            CPluginTables& t = *current_->tables_;
            if (m == PluginMessages().pluginLoaded) {
                ++current_->loaded_;
                return t.OnPluginLoaded(w, l);
            }
            if (m == WM_APP_RUN_COMMAND_LINE)
                return t.OnProcessCommandLine(static_cast<int>(w), reinterpret_cast<const char*>(l));
            if (m == WM_COPYDATA) {
                t.OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(l));
                return TRUE;
            }
        }
        return DefWindowProcA(h, m, w, l);
    }

    static inline PluginTableTest* current_ = nullptr;
    testsupport::TempFolder folder_;
    testsupport::WindowDriver driver_;
    IHost* host_ = nullptr;
    HWND main_ = nullptr, bar_ = nullptr;
    std::unique_ptr<CPluginTables> tables_;
    std::vector<std::string> tray_;
    int loaded_ = 0;
    int logOffs_ = 0;
    std::string mainCommandLine_;
};

TEST_F(PluginTableTest, CommandIdsKeepTheGapsOfClassesThatCouldNotBeMade)
{
    // Switch order: a (nobody serves it), f (not registered yet), l.
    com::DeleteKeyTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kFriends);
    WriteList(Plugin("a", "Ghost", kGhost) + Plugin("f", "Friends", kFriends, "no") + Plugin("l", "Lobby", kLobby));
    ASSERT_EQ(tables_->BuildPluginTable(), 1);
    ASSERT_EQ(tables_->PluginsById().size(), 1u);
    const CPluginInfo* lobby = tables_->PluginsById().at(20002).get();
    EXPECT_EQ(lobby->m_strName, CString("Game Lobby")); // the registered name, not the list's
    EXPECT_TRUE(lobby->m_strCmdLineSwitch.IsEmpty());
    EXPECT_EQ(PluginLog(), "created;released;"); // made once to prove the class, let go
    EXPECT_EQ(tables_->IsPluginInMenu(kLobby), 1);
    EXPECT_EQ(tables_->IsPluginInMenu(kFriends), 0);
    EXPECT_EQ(tables_->PluginsById().size(), 1u); // a lookup adds nothing
    EXPECT_FALSE(tables_->OnCommand(20000, 0));   // the gap belongs to no plug-in
    EXPECT_TRUE(tray_.empty());

    // The friends class can be made now: its switch adds it, under an unused id.
    RegisterPlugin(kFriends, "VantorTest.Friends.1", "Friends Plugin");
    tables_->OnProcessCommandLine(0, "-F Hello World");
    ASSERT_EQ(tables_->PluginsById().size(), 2u);
    const CPluginInfo* friends = tables_->PluginsById().at(20003).get();
    EXPECT_EQ(friends->m_strCmdLineSwitch, CString("f"));
    EXPECT_EQ(friends->m_strName, CString("Friends")); // the list's name this time
    EXPECT_TRUE(friends->m_bInMenu);                   // not copied from the list
    EXPECT_EQ(tables_->PluginByClsid(kFriends), friends);
    EXPECT_EQ(CPluginTables::QueuedLoads(), 1u);
    EXPECT_TRUE(tables_->PluginLoading());
    EXPECT_EQ(tray_, (std::vector<std::string>{"start"}));
    // A text sent with the message is lower-cased as a whole.
    ASSERT_EQ(tables_->PendingArguments().count(kFriends), 1u);
    EXPECT_EQ(tables_->PendingArguments().find(kFriends)->second, CString("hello world"));
    tables_->OnProcessCommandLine(0, "-a"); // its class cannot be made: ignored
    EXPECT_EQ(tables_->PluginsById().size(), 2u);

    // The window goes with a record still queued: the queue forgets it.
    tables_->Shutdown();
    EXPECT_EQ(CPluginTables::QueuedLoads(), 0u);
    EXPECT_TRUE(tables_->PluginsById().empty());
}

TEST_F(PluginTableTest, TheLoaderCreatesShowsAndDeliversTheArgumentsInOrder)
{
    WriteList(Plugin("f", "Friends", kFriends) + Plugin("l", "Lobby", kLobby));
    ASSERT_EQ(tables_->BuildPluginTable(), 1);
    ASSERT_EQ(tables_->PluginsById().size(), 2u);
    PluginLog();
    tables_->StartLoaderThread();

    // How the game starts the client.
    tables_->SetCommandLine("\"C:\\Games\\Vantor.exe\" -f -l +sg \"Kelvra\"");
    tables_->OnProcessCommandLine(1, nullptr);
    const CPluginInfo* lobby = tables_->PluginByClsid(kLobby);
    ASSERT_NE(lobby, nullptr);
    WaitLoaded(2);
    EXPECT_EQ(tray_, (std::vector<std::string>{"start", "start", "stop", "reset", "stop", "reset"}));
    EXPECT_FALSE(tables_->PluginLoading());
    EXPECT_TRUE(tables_->PendingArguments().empty());
    EXPECT_TRUE(lobby->m_bCreated);
    const std::string log = PluginLog();
    // Created on the loader thread in queue order; each shown, then given its
    // text; the lobby's follow-up event because friends came with it.
    EXPECT_TRUE(InOrder(log, {"F:created", "F:connected", "created", "connected"})) << log;
    EXPECT_TRUE(InOrder(log, {"F:connected", "F:9", "F:14()"})) << log;
    EXPECT_TRUE(InOrder(log, {"connected", "9", "20", "14(+sg \"Kelvra\")"})) << log;

    // The same line from a second instance: both run, so the texts go at once, no follow-up.
    const std::string line = "\"C:\\Games\\Vantor.exe\" -f -l +sg \"Kelvra\"";
    COPYDATASTRUCT data;
    data.dwData = 1;
    data.cbData = static_cast<DWORD>(line.size() + 1);
    data.lpData = const_cast<char*>(line.c_str());
    SendMessageA(bar_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    data.dwData = 2; // another kind: ignored
    SendMessageA(bar_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    driver_.Pump();
    EXPECT_EQ(PluginLog(), "F:14();14(+sg \"Kelvra\");");

    // The lobby's window closes: it is stopped; an unknown class stops nothing.
    const CLSID unknown{};
    tables_->OnPluginClosed(reinterpret_cast<WPARAM>(&unknown), 0);
    tables_->OnPluginClosed(0, 0);
    EXPECT_TRUE(lobby->m_bCreated);
    tables_->OnPluginClosed(reinterpret_cast<WPARAM>(&lobby->m_clsid), 0);
    EXPECT_FALSE(lobby->m_bCreated);
    EXPECT_NE(PluginLog().find("10;disconnected;released;"), std::string::npos);
    // Chosen again from the tray menu: created and shown again.
    EXPECT_TRUE(tables_->OnCommand(20001, 0));
    WaitLoaded(3);
    EXPECT_TRUE(lobby->m_bCreated);

    // Switching to another account logs off and hands the next session the
    // account with the running plug-ins' switches; later tokens are not handled.
    SetCurrentUser("bob");
    tables_->OnProcessCommandLine(0, "+user Zed +pswd pw -l more");
    EXPECT_TRUE(tables_->RelogPending());
    EXPECT_EQ(logOffs_, 1);
    EXPECT_EQ(mainCommandLine_, " +user zed +pswd pw -f -l");
    EXPECT_EQ(PluginLog().find("14("), std::string::npos);

    tables_->Shutdown();
    EXPECT_NE(PluginLog().find("F:disconnected;F:released;"), std::string::npos);
}

TEST_F(PluginTableTest, TheAutomaticStartQueuesTheListedPluginsBeforeTheLoaderRuns)
{
    SetCurrentUser("carol");
    ICoAppInfo* app = nullptr;
    ICoExtendedConfig* config = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo,
                               reinterpret_cast<void**>(&app)),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_CoExtendedConfig, nullptr, CLSCTX_INPROC_SERVER, IID_ICoExtendedConfig,
                               reinterpret_cast<void**>(&config)),
              S_OK);
    BSTR file = nullptr;
    app->GetCurrentUserConfigFile(&file);
    auto text = [](const char* t) { return com::AllocBstrFromAnsi(t); };
    BSTR profile = text("Profile"), launch = text("LaunchPluginsOnStart"), run = text("RunPlugins"),
         lobbyKey = text(kLobby), friendsKey = text(kFriends), one = text("1"), empty = text("");
    config->SetConfigLongEx(file, profile, launch, 1);
    config->SetConfigStringEx(file, run, lobbyKey, one);
    config->SetConfigStringEx(file, run, friendsKey, empty); // an empty value does not count
    for (BSTR b : {file, profile, launch, run, lobbyKey, friendsKey, one, empty}) SysFreeString(b);
    config->Release();
    app->Release();

    WriteList(Plugin("f", "Friends", kFriends) + Plugin("l", "Lobby", kLobby));
    ASSERT_EQ(tables_->BuildPluginTable(), 1);
    EXPECT_EQ(CPluginTables::QueuedLoads(), 1u);
    EXPECT_TRUE(tables_->PluginLoading());
    EXPECT_EQ(tray_, (std::vector<std::string>{"start"}));
    PluginLog();
    tables_->StartLoaderThread(); // the queued record wakes the loader at once
    WaitLoaded(1);
    EXPECT_TRUE(tables_->PluginByClsid(kLobby)->m_bCreated);
    EXPECT_FALSE(tables_->PluginByClsid(kFriends)->m_bCreated);
    EXPECT_EQ(PluginLog().find("F:"), std::string::npos);
    tables_->Shutdown();
    SetCurrentUser("");
}

TEST_F(PluginTableTest, AccountSwitches)
{
    const struct {
        const char* line;
        const char* user;
        const char* password;
        bool relog;
        const char* next; // the next session's command line
    } cases[] = {
        {"+user BOB +pswd secret", "BOB", "secret", false, ""}, // the same user in other letters
        {"+user alice +pswd secret +user carl", "alice", "secret", true, " +user alice +pswd secret"},
        {"+pswd alone", "", "alone", true, " +user  +pswd alone"},
        // The hyphen starts a plug-in switch, which holds the rest.
        {"+user al-ice +pswd x", "al", "", false, ""},
        {"+user \"al-ice\" +pswd x", "\"al-ice\"", "x", true, " +user \"al-ice\" +pswd x"},
        {"+user bob +other thing", "bob", "", false, ""},
        {"+user \"open +pswd x", "", "", false, ""}, // a quote without its partner: nothing
    };
    SetCurrentUser("bob");
    for (const auto& c : cases) {
        WriteList(Plugin("l", "Lobby", kLobby));
        logOffs_ = 0;
        mainCommandLine_.clear();
        tables_->SetCommandLine(c.line);
        tables_->OnProcessCommandLine(1, nullptr);
        EXPECT_EQ(tables_->CommandLineUser(), CString(c.user)) << c.line;
        EXPECT_EQ(tables_->CommandLinePassword(), CString(c.password)) << c.line;
        EXPECT_EQ(tables_->RelogPending(), c.relog) << c.line;
        EXPECT_EQ(logOffs_, c.relog ? 1 : 0) << c.line;
        EXPECT_EQ(mainCommandLine_, c.next) << c.line;
    }
    EXPECT_EQ(CPluginTables::QueuedLoads(), 0u); // no list plug-in was named
}

} // namespace
