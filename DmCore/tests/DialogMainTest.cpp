// The main window: its login cycle, the network messages it acts on (player
// information, a lost login connection) against the loopback test service,
// the web and help addresses it opens, and its private messages.
#define TQNET_TEST_CENRICK_LIBRARY VANTOR_CENRICK
#include "client/tests/FacadeTestSupport.h"

#include "DialogMain.h"

#include <gtest/gtest.h>

#include "Brasswick/StringScrambler.h"
#include "ClientConfig.h"
#include "DialogButtons.h"
#include "DialogLogin.h"
#include "GoldenImage.h"
#include "ConfigPropertySheet.h"
#include "Limner/Limner.h"
#include "Limner/StatusPopup.h"
#include "Ossary/Messages.h"
#include "VantorResources.h"
#include "core/PathMapper.h"
#include "testsupport/WindowDriver.h"
#include "ui/Controls.h"
#include "CorvaneBuildPaths.h"

using namespace facadetest;

namespace {

const std::string kSample = VANTOR_SAMPLE_DIR;
const std::string kGolden = VANTOR_GOLDEN_DIR;

class TestMain : public CDialogMain {
public:
    bool runCycle = false;
    void UseButtonBar(CDialogButtons* bar) { m_pButtonBar = m_pActiveButtonBar = bar; }
    BOOL initResult = -1;

protected:
    BOOL OnInitDialog() override
    {
        if (runCycle) return initResult = CDialogMain::OnInitDialog();
        return VoDialog::OnInitDialog();
    }
};

std::string WindowText(HWND h)
{
    char buffer[512] = {};
    GetWindowTextA(h, buffer, sizeof buffer);
    return buffer;
}

struct Launched {
    std::string program, argument;
    bool operator==(const Launched&) const = default;
};

class DialogMainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ProcessConfiguration::Get().Registered());
        ASSERT_NE(LimnerInit((kSample + "/dmtoolbar.xml").c_str(), (kSample + "/images/").c_str(), nullptr), 0);
        ASSERT_NE(LimnerStringTableInit((kSample + "/core_english.xml").c_str(), nullptr), 0);
        GetTranslator(nullptr)->SetLanguage("English");
        RegisterVantorResources();
        for (const char* name : {kMainWindowClassName, kButtonBarClassName}) {
            WNDCLASSEXA wc;
            wc.lpfnWndProc = VoDialog::ClassProcedure();
            wc.lpszClassName = name;
            RegisterClassExA(&wc);
        }
        app = client::CreateAppInfo();
        config = client::CreateExtendedConfig();
        ASSERT_TRUE(app && config);
        root = client::AppUserProfilePath(app);
        // A remembered user with a saved password (an earlier case's) would
        // log in by itself when the login dialog opens: every case starts as
        // a first start.
        for (const char* key : {"UseExtIp", "Not-Disconnected", "language", "SavePasswordState", "LastUserNick"}) {
            BSTR s = com::AllocBstrFromAnsi("Preferences"), k = com::AllocBstrFromAnsi(key);
            config->DeleteConfigKey(s, k);
            SysFreeString(s);
            SysFreeString(k);
        }
        app->ClearGameStatus();
        net = TqNetInstance();
        net->SetAnswerWaitMs(5000);
        CDialogMain::SetLauncher([this](const std::string& program, const std::string& argument) {
            launched.push_back({program, argument});
            return true;
        });
        driver.OnModal([this](HWND window) {
            if (HWND text = driver.Find(window, IDC_MESSAGE_TEXT)) {
                boxes.push_back(WindowText(text));
                driver.Click(driver.Find(window, IDOK));
                return;
            }
            if (onModal) onModal(window);
        });
    }
    void TearDown() override
    {
        CDialogMain::SetLauncher(nullptr);
        main.reset();
        if (CTqNet::Current()) {
            CTqNet::Current()->ReleaseItf();
            CTqNet::DestroyInstance();
        }
        if (app) app->Release();
        if (config) config->Release();
        LimnerCleanup(nullptr);
    }
    void MakeMain(bool runCycle = false)
    {
        main = std::make_unique<TestMain>();
        main->runCycle = runCycle;
        ASSERT_TRUE(main->Create(IDD_MAIN, nullptr));
    }
    // Logs "alice" in through the facade, as the login dialog would.
    void LogIn(ServiceThread& service)
    {
        Routers({{"127.0.0.1", service.RouterPort()}});
        CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
        ASSERT_TRUE(net->Login("alice", "secret", errors, nullptr));
        client::SetCurrentUser(app, "alice");
    }
    CString Profile() const { return root + "Core\\Profiles\\alice.cfg"; }
    // The router list, in the "Tq.ini" of the profile folder this process's
    // configuration component uses.
    void Routers(const std::vector<std::pair<std::string, int>>& r)
    {
        const std::string path = core::ToHostPath((root + "Core\\Tq.ini").Str());
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << "[Servers]\r\n";
        for (size_t i = 0; i < r.size(); ++i)
            f << "RouterIP" << i << "=" << r[i].first << "\r\nRouterPort" << i << "=" << r[i].second << "\r\n";
    }
    CString RealIP() const
    {
        BSTR b = nullptr;
        app->GetCurrentRealIP(&b);
        CString s(com::AnsiFromBstr(b).c_str());
        SysFreeString(b);
        return s;
    }
    void Serve(int ms)
    {
        WaitUntil(
            [&] {
                driver.Pump();
                return false;
            },
            ms);
    }

    testsupport::WindowDriver driver;
    std::vector<std::string> boxes;
    std::vector<Launched> launched;
    std::function<void(HWND)> onModal;
    ICoAppInfo* app = nullptr;
    ICoExtendedConfig* config = nullptr;
    CString root;
    CTqNet* net = nullptr;
    std::unique_ptr<TestMain> main;
};

TEST_F(DialogMainTest, CancellingTheLoginEndsTheClientWithoutASession)
{
    bool barSeen = false;
    onModal = [&](HWND window) {
        barSeen = barSeen || FindWindowA(kButtonBarClassName, nullptr) != nullptr;
        if (driver.Find(window, IDC_LOGIN_CANCEL)) driver.Click(driver.Find(window, IDC_LOGIN_CANCEL));
    };
    MakeMain(true);
    EXPECT_EQ(main->initResult, FALSE);
    EXPECT_FALSE(barSeen);
    EXPECT_EQ(driver.ModalTitles(), (std::vector<std::string>{"Login"}));
    driver.Pump();
    EXPECT_TRUE(driver.QuitSeen());
}

struct AddressCase {
    const char* name;
    const char* alias;
    const char* realIp;       // what the service says it sees
    const char* useExtIp;     // "Preferences"/"UseExtIp" before ("" = absent)
    const char* currentReal;  // the current real address afterwards
    const char* useExtIpAfter;
    bool warned;
};

TEST_F(DialogMainTest, PlayerInformationSetsTheAddressAndWarnsOnceBehindATranslator)
{
    ServiceThread service;
    LogIn(service);
    MakeMain();
    const std::string local = net->GetLocalIPAddress().Str();
    ASSERT_FALSE(local.empty());
    const AddressCase cases[] = {
        {"another player's information", "zed", "203.0.113.9", "", "", "", false},
        {"the same address", "ALICE", local.c_str(), "", local.c_str(), "", false},
        {"behind a translator, first time", "alice", "203.0.113.7", "", "203.0.113.7", "1", true},
        {"the service's address chosen", "alice", "203.0.113.7", "1", "203.0.113.7", "1", false},
        {"the local address chosen", "alice", "203.0.113.7", "0", local.c_str(), "0", false},
    };
    main->AttachToSubject(net, main->GetSafeHwnd());
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        BSTR none = com::AllocBstrFromAnsi("");
        app->SetCurrentRealIP(none);
        SysFreeString(none);
        if (*c.useExtIp) client::WriteString(config, "Preferences", "UseExtIp", c.useExtIp);
        else {
            BSTR s = com::AllocBstrFromAnsi("Preferences"), k = com::AllocBstrFromAnsi("UseExtIp");
            config->DeleteConfigKey(s, k);
            SysFreeString(s);
            SysFreeString(k);
        }
        CMessageTqNetInPlayerInfo info(c.alias, "", "", "", "", "chatty", 0, c.realIp);
        net->AddMessage(info);
        WaitUntil([&] {
            driver.Pump();
            return RealIP() == CString(c.currentReal) && *c.currentReal;
        }, *c.currentReal ? 3000 : 100);
        EXPECT_EQ(RealIP().Str(), c.currentReal);
        CString after;
        client::ReadString(config, "Preferences", "UseExtIp", after);
        EXPECT_EQ(after.Str(), c.useExtIpAfter);
        driver.Advance(kIpWarningDelayMs - 1);
        EXPECT_TRUE(boxes.empty());
        driver.Advance(1);
        if (c.warned) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find(local), std::string::npos);
            EXPECT_NE(boxes[0].find("203.0.113.7"), std::string::npos);
            EXPECT_LT(boxes[0].find(local), boxes[0].find("203.0.113.7")); // the local address first
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
    main->DetachFromSubject(net);
}

// A lost login connection ends the session; "AutoReconnect" decides between
// a log-off with the reconnecting popup (the login dialog then logs in by
// itself) and the lost-connection box.
TEST_F(DialogMainTest, LostConnectionEndsTheSessionByAutoReconnect)
{
    struct Case {
        LONG autoReconnect;
        int exitReason;
        bool popup;
        std::vector<std::string> boxes;
    } cases[] = {{1, kExitLogOff, true, {}}, {0, kExitConnectionLost, false, {"The connection to the service was lost."}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoReconnect);
        boxes.clear();
        ServiceThread service;
        LogIn(service);
        MakeMain();
        main->AttachToSubject(net, main->GetSafeHwnd());
        client::WriteLongEx(config, Profile(), "Profile", "AutoReconnect", c.autoReconnect);
        client::WriteLong(config, "Preferences", "Not-Disconnected", 0);
        CDialogButtons bar(main.get());
        main->UseButtonBar(&bar);
        bool popupShown = false;
        onModal = [&](HWND) {
            service.With([](clTestService& s) { s.DropAll(); });
            WaitUntil([&] {
                driver.Pump();
                popupShown = popupShown || GetStatusPopupManager()->IsOpen();
                return bar.GetExitReason() != kExitNone;
            });
        };
        bar.DoModal();
        main->UseButtonBar(nullptr);
        EXPECT_EQ(bar.GetExitReason(), c.exitReason);
        EXPECT_EQ(popupShown, c.popup);
        EXPECT_EQ(boxes, c.boxes);
        LONG notDisconnected = 0;
        client::ReadLong(config, "Preferences", "Not-Disconnected", notDisconnected);
        EXPECT_EQ(notDisconnected, 1);
        GetStatusPopupManager()->Close();
        main->DetachFromSubject(net);
        main.reset();
        net->ReleaseItf();
        CTqNet::DestroyInstance();
        net = TqNetInstance();
        net->SetAnswerWaitMs(5000);
    }
}

TEST_F(DialogMainTest, ALossDuringAGameWaitsForAPlugInWindow)
{
    MakeMain();
    const HWND window = main->GetSafeHwnd();
    SendMessageA(window, WM_APP_GAME_RUNNING, 1, 0);
    EXPECT_TRUE(main->IsGameRunning());
    SendMessageA(window, CDialogMain::NetworkMessage(), 128,
                 reinterpret_cast<LPARAM>(new CMessageTqNetInLoginDisconnected()));
    EXPECT_TRUE(main->IsDisconnectPending());
    SendMessageA(window, WM_APP_GAME_RUNNING, 0, 0);
    EXPECT_FALSE(main->IsGameRunning());
    EXPECT_TRUE(main->IsDisconnectPending());
    SendMessageA(window, WM_APP_RECONNECT, 0, 0);
    EXPECT_FALSE(main->IsDisconnectPending());
    GetStatusPopupManager()->Close();
    // A zero type or no object is ignored.
    SendMessageA(window, CDialogMain::NetworkMessage(), 0, 0);
    SendMessageA(window, CDialogMain::NetworkMessage(), 128, 0);
    EXPECT_FALSE(main->IsDisconnectPending());
}

TEST_F(DialogMainTest, OnlyWebAddressesAreOpenedAndAsOneArgument)
{
    MakeMain();
    struct Case {
        const char* address;
        bool opened;
    } cases[] = {
        {"http://www.example.com/account?lang=en", true},
        {"HTTPS://www.example.com/a b;rm -rf ~", true}, // one argument: nothing is a shell's
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-n http://www.example.com/", false},
        {"C:\\Windows\\calc.exe", false},
        {"http://www.example.com/\nsecond", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        launched.clear();
        SendMessageA(main->GetSafeHwnd(), WM_APP_OPEN_URL, reinterpret_cast<WPARAM>(c.address), 0);
        if (c.opened) EXPECT_EQ(launched, (std::vector<Launched>{{"xdg-open", c.address}}));
        else EXPECT_TRUE(launched.empty());
    }
}

TEST_F(DialogMainTest, HelpPagesFollowTheLanguage)
{
    MakeMain();
    const CString ini = root + "Core\\Tq.ini";
    client::WriteStringEx(config, ini, "DynamicContent", "HelpURL", "http://help.example/");
    struct Case {
        const char* language; // "" = absent
        const char* page;     // null: the site
        const char* address;
    } cases[] = {
        {"english", "tqconfig/core.htm", "http://help.example/tqconfig/core.htm"},
        {"german", "tqconfig/core.htm", "http://help.example/german/tqconfig/core.htm"},
        {"English", "tqconfig/core.htm", "http://help.example/English/tqconfig/core.htm"},
        {"", "login/index_login.htm", "http://help.example//login/index_login.htm"},
        {"english", nullptr, "http://help.example/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        launched.clear();
        if (*c.language) client::WriteString(config, "Preferences", "language", c.language);
        else {
            BSTR s = com::AllocBstrFromAnsi("Preferences"), k = com::AllocBstrFromAnsi("language");
            config->DeleteConfigKey(s, k);
            SysFreeString(s);
            SysFreeString(k);
        }
        SendMessageA(main->GetSafeHwnd(), WM_APP_HELP, reinterpret_cast<WPARAM>(c.page), 0);
        EXPECT_EQ(launched, (std::vector<Launched>{{"xdg-open", c.address}}));
    }
}


// A session's tray menu, its commands and a relog handed over by another
// instance, on a button bar run by the main window of a logged-in client.
class ButtonBarSessionTest : public DialogMainTest {
protected:
    // Runs a button bar; `work` is given its window once it runs and ends it.
    void RunBar(ServiceThread& service, const std::function<void(CDialogButtons&)>& work)
    {
        LogIn(service);
        MakeMain();
        main->AttachToSubject(net, main->GetSafeHwnd());
        auto bar = std::make_unique<CDialogButtons>(main.get());
        main->UseButtonBar(bar.get());
        bool started = false;
        onModal = [&](HWND window) {
            if (window == bar->GetSafeHwnd() && !started) {
                started = true;
                work(*bar);
                return;
            }
            if (nested) nested(window);
        };
        bar->DoModal();
        exitReason = bar->GetExitReason();
        main->UseButtonBar(nullptr);
        bar.reset();
        main->DetachFromSubject(net);
    }
    static std::string ClassOf(HWND h)
    {
        char name[64] = {};
        GetClassNameA(h, name, sizeof name);
        return name;
    }
    std::function<void(HWND)> nested;
    int exitReason = -1;
};

TEST_F(ButtonBarSessionTest, TheTrayMenuNamesTheUserAndOpensTheSettings)
{
    ServiceThread service;
    std::vector<std::string> seen;
    RunBar(service, [&](CDialogButtons& bar) {
        nested = [&](HWND window) {
            if (ClassOf(window) == "#32768") {
                seen.push_back("menu");
                EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(window), kGolden + "/tray_menu.png", 0));
                EXPECT_TRUE(driver.PickMenuCommand(window, kCommandConfigure));
                return;
            }
            if (driver.Find(window, AFX_IDC_TAB_CONTROL)) {
                seen.push_back("settings");
                driver.Click(driver.Find(window, IDCANCEL));
            }
        };
        SendMessageA(bar.GetSafeHwnd(), WM_APP + 4, kTrayIconId, WM_RBUTTONDOWN);
        driver.Pump();
        // Home page and play now: the publisher's page without "Tq.ini" values.
        launched.clear();
        SendMessageA(bar.GetSafeHwnd(), WM_COMMAND, kCommandHomePage, 0);
        client::WriteStringEx(config, root + "Core\\Tq.ini", "DynamicContent", "PlayNowURL",
                              "https://play.example/%s/now");
        SendMessageA(bar.GetSafeHwnd(), WM_APP_PLAY_NOW, 0, 0);
        EXPECT_EQ(launched, (std::vector<Launched>{{"xdg-open", kDefaultPublisherPage},
                                                   {"xdg-open", "https://play.example/en/now"}}));
        SendMessageA(bar.GetSafeHwnd(), WM_COMMAND, kCommandExit, 0);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"menu", "settings"}));
    EXPECT_EQ(exitReason, kExitProgram);
}

// A quit signal while a dialog runs modally inside the bar (the settings
// sheet here, a lobby's create-session dialog in a run) cancels it and ends
// the client as Exit does.
TEST_F(ButtonBarSessionTest, AQuitSignalEndsTheClientWithADialogOpen)
{
    ServiceThread service;
    int sheets = 0;
    RunBar(service, [&](CDialogButtons& bar) {
        nested = [&](HWND window) {
            if (!driver.Find(window, AFX_IDC_TAB_CONTROL)) return;
            ++sheets;
            EXPECT_TRUE(main->EndOnQuitSignal());
        };
        SendMessageA(bar.GetSafeHwnd(), WM_COMMAND, kCommandConfigure, 0);
    });
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(exitReason, kExitProgram);
}

TEST_F(ButtonBarSessionTest, ACommandLineHandedOverRelogsAsTheOtherUser)
{
    ServiceThread service;
    RunBar(service, [&](CDialogButtons& bar) {
        const std::string line = "\"C:\\Vantor\\Vantor.exe\" +user bob +pswd hunter2";
        COPYDATASTRUCT data;
        data.dwData = 1;
        data.cbData = static_cast<DWORD>(line.size() + 1);
        data.lpData = const_cast<char*>(line.c_str());
        SendMessageA(bar.GetSafeHwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        WaitUntil([&] {
            driver.Pump();
            return bar.GetExitReason() != kExitNone;
        });
    });
    EXPECT_EQ(exitReason, kExitLogOff) << "the session ends for the next login";
    EXPECT_NE(main->m_strCommandLine.Str().find("+user bob +pswd hunter2"), std::string::npos)
        << "the next login dialog starts from the other account";
}

TEST_F(ButtonBarSessionTest, AHandedOverPasswordWithoutItsUserIsRefused)
{
    ServiceThread service;
    LRESULT answer = TRUE;
    RunBar(service, [&](CDialogButtons& bar) {
        const std::string line = "\"C:\\Vantor\\Vantor.exe\" +pswd guess";
        COPYDATASTRUCT data;
        data.dwData = 1;
        data.cbData = static_cast<DWORD>(line.size() + 1);
        data.lpData = const_cast<char*>(line.c_str());
        answer = SendMessageA(bar.GetSafeHwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        for (int i = 0; i < 20; ++i) driver.Pump();
        EXPECT_EQ(bar.GetExitReason(), kExitNone);
        SendMessageA(bar.GetSafeHwnd(), WM_COMMAND, kCommandExit, 0);
    });
    EXPECT_EQ(answer, FALSE);
    EXPECT_EQ(exitReason, kExitProgram) << "no relog with a password alone";
    EXPECT_EQ(main->m_strCommandLine.Str().find("guess"), std::string::npos);
}

} // namespace
