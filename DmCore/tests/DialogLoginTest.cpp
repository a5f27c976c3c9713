// The login dialog and its run against the loopback test service, with a
// main window that does not run its login cycle (the tests run the dialog).
#define TQNET_TEST_CENRICK_LIBRARY VANTOR_CENRICK
#include "client/tests/FacadeTestSupport.h"

#include "DialogLogin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Brasswick/StringScrambler.h"
#include "ClientConfig.h"
#include "DialogMain.h"
#include "GoldenImage.h"
#include "Limner/Limner.h"
#include "Limner/StatusPopup.h"
#include "VantorResources.h"
#include "core/PathMapper.h"
#include "testsupport/WindowDriver.h"
#include "ui/CommonControls.h"
#include "ui/Controls.h"
#include "CorvaneBuildPaths.h"

using namespace facadetest;

namespace {

const std::string kSample = VANTOR_SAMPLE_DIR;
const std::string kGolden = VANTOR_GOLDEN_DIR;

// A main window for the dialog to find, without its login cycle.
class TestMain : public CDialogMain {
protected:
    BOOL OnInitDialog() override { return VoDialog::OnInitDialog(); }
};

std::string HostOf(const CString& windowsPath) { return core::ToHostPath(windowsPath.Str()); }

std::string FileText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string WindowText(HWND h)
{
    char buffer[512] = {};
    GetWindowTextA(h, buffer, sizeof buffer);
    return buffer;
}

class DialogLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ProcessConfiguration::Get().Registered());
        ASSERT_NE(LimnerInit((kSample + "/dmtoolbar.xml").c_str(), (kSample + "/images/").c_str(), nullptr), 0);
        ASSERT_NE(LimnerStringTableInit((kSample + "/core_english.xml").c_str(), nullptr), 0);
        GetTranslator(nullptr)->SetLanguage("English");
        RegisterVantorResources();
        // The sample client folder stands for the application's root: the
        // status popup plays its "Images\Status.avi".
        SetStatusPopupRootSource([](CString* root) {
            *root = (kSample + "/").c_str();
            return true;
        });
        WNDCLASSEXA wc;
        wc.lpfnWndProc = VoDialog::ClassProcedure();
        wc.lpszClassName = kMainWindowClassName;
        RegisterClassExA(&wc);
        app = client::CreateAppInfo();
        config = client::CreateExtendedConfig();
        ASSERT_TRUE(app && config);
        root = client::AppUserProfilePath(app);
        // Every test starts as on a new computer: no preferences, no profiles.
        for (const char* key : {"SavePasswordState", "LastUserNick", "Not-Disconnected"}) {
            BSTR s = com::AllocBstrFromAnsi("Preferences"), k = com::AllocBstrFromAnsi(key);
            config->DeleteConfigKey(s, k);
            SysFreeString(s);
            SysFreeString(k);
        }
        std::filesystem::remove_all(HostOf(root + "Core\\Profiles"));
        std::filesystem::create_directories(HostOf(root + "Core\\Profiles"));
        app->ClearGameStatus();
        client::SetCurrentUser(app, "");
        g_loginStep = 1;
        net = TqNetInstance();
        net->SetAnswerWaitMs(5000);
        main = std::make_unique<TestMain>();
        ASSERT_TRUE(main->Create(IDD_MAIN, nullptr));
    }
    void TearDown() override
    {
        main.reset();
        if (CTqNet::Current()) {
            CTqNet::Current()->ReleaseItf();
            CTqNet::DestroyInstance();
        }
        if (app) app->Release();
        if (config) config->Release();
        LimnerCleanup(nullptr);
        SetStatusPopupRootSource(nullptr);
    }
    CString Profile(const char* user) const { return root + "Core\\Profiles\\" + user + ".cfg"; }
    // The router list, in the "Tq.ini" of the profile folder the configuration
    // component of this process uses (another test of the process may have
    // made it first, with another folder).
    void Routers(const std::vector<std::pair<std::string, int>>& r)
    {
        const std::string path = HostOf(root + "Core\\Tq.ini");
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << "[Servers]\r\n";
        for (size_t i = 0; i < r.size(); ++i)
            f << "RouterIP" << i << "=" << r[i].first << "\r\nRouterPort" << i << "=" << r[i].second << "\r\n";
    }

    // Runs the dialog; `answer` works it (and every message box, whose text
    // is kept) with the driver.
    INT_PTR Run(CDialogLogin& dialog, const std::function<void(HWND)>& work)
    {
        HWND dialogWindow = nullptr;
        driver.OnModal([&](HWND window) {
            if (HWND text = driver.Find(window, IDC_MESSAGE_TEXT)) {
                boxes.push_back(WindowText(text));
                if (onBox) onBox(window);
                // A box nobody expected: the user gives up, so the test ends.
                else if (dialogWindow) PostMessageA(dialogWindow, WM_COMMAND, MAKEWPARAM(IDC_LOGIN_CANCEL, BN_CLICKED), 0);
                driver.Click(driver.Find(window, IDOK));
                return;
            }
            dialogWindow = window;
            if (work) work(window);
        });
        return dialog.DoModal();
    }
    // Puts text into the dialog's fields as a person would.
    void Fill(HWND dialog, const char* user, const char* password)
    {
        SetFocus(driver.Find(dialog, IDC_LOGIN_USER));
        SendMessageA(driver.Find(dialog, IDC_LOGIN_USER), CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
        driver.Type(user);
        SetFocus(driver.Find(dialog, IDC_LOGIN_PASSWORD));
        driver.Type(password);
    }

    testsupport::WindowDriver driver;
    std::vector<std::string> boxes;
    std::function<void(HWND)> onBox;
    ICoAppInfo* app = nullptr;
    ICoExtendedConfig* config = nullptr;
    CString root;
    CTqNet* net = nullptr;
    std::unique_ptr<TestMain> main;
};

TEST_F(DialogLoginTest, FirstStartLogsInAndRemembersTheUserWithTheScrambledPassword)
{
    ServiceThread service;
    ASSERT_TRUE(service.Started());
    Routers({{"127.0.0.1", service.RouterPort()}});
    CDialogLogin dialog(main.get());
    bool checkedAtStart = false;
    HWND focusAtStart = nullptr, userField = nullptr;
    const INT_PTR result = Run(dialog, [&](HWND window) {
        userField = driver.Find(driver.Find(window, IDC_LOGIN_USER), 1001);
        focusAtStart = GetFocus();
        checkedAtStart = SendMessageA(driver.Find(window, IDC_LOGIN_SAVE_PASSWORD), BM_GETCHECK, 0, 0) == BST_CHECKED;
        EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(window), kGolden + "/login_empty.png", 0));
        Fill(window, "alice", "secret");
        driver.Click(driver.Find(window, IDC_LOGIN_LOGIN));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(checkedAtStart);
    EXPECT_EQ(focusAtStart, userField); // the user box's field
    EXPECT_TRUE(service.With([](clTestService& s) { return s.IsLoggedIn("alice"); }));
    EXPECT_EQ(service.With([](clTestService& s) { return s.LastPassword(); }), "secret");

    CString nick;
    client::ReadString(config, "Preferences", "LastUserNick", nick);
    EXPECT_EQ(nick.Str(), "alice");
    LONG save = 0;
    client::ReadLong(config, "Preferences", "SavePasswordState", save);
    EXPECT_EQ(save, 1);
    CString stored;
    client::ReadStringEx(config, Profile("alice"), "Profile", "LastUserPassword", stored);
    EXPECT_EQ(DecodeString(stored).Str(), "secret");
    EXPECT_EQ(FileText(HostOf(Profile("alice"))).find("secret"), std::string::npos); // never in the clear
    EXPECT_EQ(main->GetLoginCount(), 1);
    EXPECT_EQ(DecodeString(main->GetLoginPassword()).Str(), "secret");
    EXPECT_EQ(client::CurrentUser(app).Str(), "alice");
    EXPECT_FALSE(GetStatusPopupManager()->IsOpen());
    EXPECT_EQ(g_loginStep.load(), 1);
    EXPECT_FALSE(CDialogLogin::IsRunActive());
}

struct RefusalCase {
    const char* name;
    std::vector<int32_t> refusals; // one router each, refusing with that reason (0: none)
    std::string message;
};

TEST_F(DialogLoginTest, RefusedLoginsShowTheirTextsOnceEachInOrder)
{
    const std::vector<RefusalCase> cases = {
        {"no router", {}, "No service could be reached."},
        // A code without a text shows what the translator gives for a missing key.
        {"a refusal that ends the login", {7}, "!!DialogLogin.Error.ERROR7!!(en)"},
        // 13 and 20 move on to the next router; a text repeated next to itself is shown once.
        {"every router busy", {13, 13, 20, 13},
         "The service is busy.\r\n\r\nThe service is closed.\r\n\r\nThe service is busy."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        std::vector<std::unique_ptr<ServiceThread>> services;
        std::vector<std::pair<std::string, int>> routers;
        for (int32_t reason : c.refusals) {
            services.push_back(std::make_unique<ServiceThread>());
            services.back()->With([&](clTestService& s) { s.RefuseRouterLogins(reason); });
            routers.push_back({"127.0.0.1", services.back()->RouterPort()});
        }
        Routers(routers);
        CDialogLogin dialog(main.get());
        HWND window = nullptr;
        onBox = [&](HWND box) {
            if (c.refusals.size() == 1) {
                EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(box), kGolden + "/login_error.png", 0));
            }
            // The run is over while its box is up, so that a quit signal can
            // close the box (the main window waits only for a run).
            EXPECT_FALSE(CDialogLogin::IsRunActive());
            // The dialog stays for another try; the user then gives up.
            PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_LOGIN_CANCEL, BN_CLICKED), 0);
        };
        const INT_PTR result = Run(dialog, [&](HWND w) {
            window = w;
            Fill(w, "bob", "pw");
            driver.Click(driver.Find(w, IDC_LOGIN_LOGIN));
        });
        EXPECT_EQ(result, IDCANCEL);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], c.message);
        EXPECT_EQ(main->GetLoginCount(), 0);
        EXPECT_EQ(g_loginStep.load(), 1);
        EXPECT_FALSE(CDialogLogin::IsRunActive());
        onBox = nullptr;
    }
}

TEST_F(DialogLoginTest, AnEmptyFieldIsAskedForWithoutARun)
{
    ServiceThread service;
    Routers({{"127.0.0.1", service.RouterPort()}});
    struct Case {
        const char* user;
        const char* password;
        const char* message;
        int focused; // the control whose field has the focus afterwards
    } cases[] = {{"", "secret", "Please enter your user name.", IDC_LOGIN_USER},
                 {"alice", "", "Please enter your password.", IDC_LOGIN_PASSWORD}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        boxes.clear();
        CDialogLogin dialog(main.get());
        HWND focusAfter = nullptr, expected = nullptr, popupAfter = nullptr;
        const INT_PTR result = Run(dialog, [&](HWND w) {
            Fill(w, c.user, c.password);
            driver.Click(driver.Find(w, IDC_LOGIN_LOGIN));
            focusAfter = GetFocus();
            popupAfter = GetStatusPopupManager()->GetPopupWindow();
            HWND control = driver.Find(w, c.focused);
            expected = c.focused == IDC_LOGIN_USER ? driver.Find(control, 1001) : control;
            driver.Click(driver.Find(w, IDC_LOGIN_CANCEL));
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(boxes, (std::vector<std::string>{c.message}));
        EXPECT_EQ(focusAfter, expected);
        EXPECT_EQ(popupAfter, nullptr);
        EXPECT_EQ(service.With([](clTestService& s) { return s.RouterLogins(); }), 0);
    }
}

// A profile with its password remembered: shown restored, then logged in
// by itself when "AutoConnect" says so, at the first login of a run only.
TEST_F(DialogLoginTest, RememberedProfileRestoresThePasswordAndAutoConnectsOnce)
{
    ServiceThread service;
    Routers({{"127.0.0.1", service.RouterPort()}});
    client::WriteLong(config, "Preferences", "SavePasswordState", 1);
    client::WriteString(config, "Preferences", "LastUserNick", "carol");
    client::WriteStringEx(config, Profile("carol"), "Profile", "LastUserPassword", DecodeString("hunter2"));
    client::WriteLongEx(config, Profile("carol"), "Profile", "AutoConnect", 0);
    for (const char* other : {"<DEFAULT>", "default", "zed"}) std::ofstream(HostOf(Profile(other))) << "";

    {
        CDialogLogin dialog(main.get());
        std::vector<std::string> listed;
        std::string password;
        Run(dialog, [&](HWND w) {
            HWND box = driver.Find(w, IDC_LOGIN_USER);
            for (int i = 0; i < SendMessageA(box, CB_GETCOUNT, 0, 0); ++i) {
                char text[32] = {};
                SendMessageA(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                listed.push_back(text);
            }
            password = WindowText(driver.Find(w, IDC_LOGIN_PASSWORD));
            EXPECT_EQ(WindowText(box), "carol");
            EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(w), kGolden + "/login_restored.png", 0));
            driver.Click(driver.Find(w, IDC_LOGIN_CANCEL));
        });
        EXPECT_EQ(listed, (std::vector<std::string>{"carol", "default", "zed"}));
        EXPECT_EQ(password, "hunter2");
        EXPECT_EQ(service.With([](clTestService& s) { return s.RouterLogins(); }), 0);
    }

    client::WriteLongEx(config, Profile("carol"), "Profile", "AutoConnect", 1);
    {
        CDialogLogin dialog(main.get());
        bool worked = false;
        EXPECT_EQ(Run(dialog, [&](HWND) { worked = true; }), IDOK); // nobody pressed anything
        (void)worked;
        EXPECT_TRUE(service.With([](clTestService& s) { return s.IsLoggedIn("carol"); }));
        EXPECT_EQ(main->GetLoginCount(), 1);
    }
    net->Logout();
    // A later login of the same run does not connect by itself: reconnection decides.
    client::WriteLongEx(config, Profile("carol"), "Profile", "AutoReconnect", 0);
    {
        CDialogLogin dialog(main.get());
        bool shown = false;
        EXPECT_EQ(Run(dialog, [&](HWND w) {
            shown = IsWindowVisible(w) != FALSE;
            driver.Click(driver.Find(w, IDC_LOGIN_CANCEL));
        }),
                  IDCANCEL);
        EXPECT_TRUE(shown);
        EXPECT_EQ(main->GetLoginCount(), 1);
    }
}

TEST_F(DialogLoginTest, ChoosingAProfileLoadsItsPasswordOnlyWhenPasswordsAreSaved)
{
    client::WriteStringEx(config, Profile("dave"), "Profile", "LastUserPassword", DecodeString("pw-dave"));
    for (LONG save : {1, 0}) {
        SCOPED_TRACE(save);
        client::WriteLong(config, "Preferences", "SavePasswordState", save);
        CDialogLogin dialog(main.get());
        std::string typed, chosen;
        Run(dialog, [&](HWND w) {
            HWND box = driver.Find(w, IDC_LOGIN_USER);
            SetFocus(box);
            driver.Type("dave"); // typing a listed name loads nothing
            typed = WindowText(driver.Find(w, IDC_LOGIN_PASSWORD));
            SetWindowTextA(driver.Find(w, IDC_LOGIN_PASSWORD), "x");
            RECT r;
            GetClientRect(box, &r);
            driver.ClickAt(box, r.right - 5, r.bottom / 2); // drops the list
            driver.ClickAt(GetCapture(), 10, 9);           // its first entry
            chosen = WindowText(driver.Find(w, IDC_LOGIN_PASSWORD));
            driver.Click(driver.Find(w, IDC_LOGIN_CANCEL));
        });
        EXPECT_EQ(typed, "");
        EXPECT_EQ(chosen, save ? "pw-dave" : "");
    }
}

TEST_F(DialogLoginTest, CommandLineLoginRunsAtOnceAndKeepsTheSwitchesFromThePlugIns)
{
    ServiceThread service;
    Routers({{"127.0.0.1", service.RouterPort()}});
    struct Case {
        const char* line;
        bool logsIn;
        const char* rest;
    } cases[] = {
        {"Vantor.exe +user erin +pswd opensesame -l lobby", true, "-l lobby"},
        {"Vantor.exe +user erin -l lobby", false, "-l lobby"},
        {"Vantor.exe +user erin +pswd", false, ""},
        {"Vantor.exe \"unbalanced +user erin +pswd x", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CDialogLogin dialog(main.get());
        dialog.m_strCommandLine = c.line;
        main->m_strCommandLine = c.line;
        std::string user = "?";
        const INT_PTR result = Run(dialog, [&](HWND w) {
            user = WindowText(driver.Find(w, IDC_LOGIN_USER));
            driver.Click(driver.Find(w, IDC_LOGIN_CANCEL));
        });
        EXPECT_EQ(result, c.logsIn ? IDOK : IDCANCEL);
        EXPECT_EQ(main->m_strCommandLine.Str(), c.rest);
        if (c.logsIn) {
            EXPECT_TRUE(service.With([](clTestService& s) { return s.IsLoggedIn("erin"); }));
            net->Logout();
        }
    }
}

// While a game runs there is no popup to disable the dialog: a second press
// during the run does not start a second login.
TEST_F(DialogLoginTest, OneRunAtATimeWhileAGameRuns)
{
    ServiceThread service;
    service.With([](clTestService& s) { s.DelayAnswers(300); });
    Routers({{"127.0.0.1", service.RouterPort()}});
    app->SetGameStatus(1000001);
    LONG playing = 0;
    app->IsUserPlaying(&playing);
    ASSERT_TRUE(playing);
    CDialogLogin dialog(main.get());
    bool enabled = false, animating = false;
    HWND popup = reinterpret_cast<HWND>(1);
    const INT_PTR result = Run(dialog, [&](HWND w) {
        Fill(w, "frank", "pw");
        driver.Click(driver.Find(w, IDC_LOGIN_LOGIN));
        enabled = IsWindowEnabled(w) != FALSE;
        popup = GetStatusPopupManager()->GetPopupWindow();
        animating = main->GetTrayIcon().IsAnimating();
        driver.Click(driver.Find(w, IDC_LOGIN_LOGIN));
        driver.Key(VK_RETURN);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(popup, nullptr);
    EXPECT_TRUE(animating);
    EXPECT_EQ(service.With([](clTestService& s) { return s.RouterLogins(); }), 1);
    EXPECT_EQ(main->GetLoginCount(), 1);
    app->ClearGameStatus();
}

TEST_F(DialogLoginTest, TheProgressPopupFollowsTheRunAndDisablesTheDialog)
{
    ServiceThread service;
    service.With([](clTestService& s) { s.DelayAnswers(400); });
    Routers({{"127.0.0.1", service.RouterPort()}});
    CDialogLogin dialog(main.get());
    bool disabled = false;
    std::string text;
    int step = 0;
    const INT_PTR result = Run(dialog, [&](HWND w) {
        Fill(w, "gina", "pw");
        driver.Click(driver.Find(w, IDC_LOGIN_LOGIN));
        CStatusPopupManager* popup = GetStatusPopupManager();
        // The worker's reports arrive: reading the routers, then connecting
        // (each report moves the meter first, then the text).
        WaitUntil([&] {
            driver.Pump();
            return popup->GetStep() >= 3 &&
                   WindowText(driver.Find(popup->GetPopupWindow(), IDC_STATUS_TEXT)).rfind("Connecting", 0) == 0;
        });
        driver.Pump();
        disabled = !IsWindowEnabled(w);
        text = WindowText(driver.Find(popup->GetPopupWindow(), IDC_STATUS_TEXT));
        step = popup->GetStep();
        EXPECT_EQ(popup->GetStepCount(), kLoginStepTotal);
        EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(popup->GetPopupWindow()),
                                               kGolden + "/login_progress.png", 0));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(disabled);
    EXPECT_EQ(text, "Connecting to 127.0.0.1...");
    EXPECT_EQ(step, 3); // 1 at the start, one for the router list, one for the attempt
}

// The account and forgotten-password pages: addresses from "Tq.ini" with the
// language code as their one text field (a configuration text is never a
// printf format), opened through the main window.
TEST_F(DialogLoginTest, AccountPagesOpenThroughTheMainWindow)
{
    std::vector<std::string> opened;
    CDialogMain::SetLauncher([&](const std::string&, const std::string& address) {
        opened.push_back(address);
        return true;
    });
    const CString ini = root + "Core\\Tq.ini";
    struct Case {
        const char* name;
        const char* accountUrl; // "" = none
        const char* forgotUrl;
        bool newUserEnds; // New User ends the dialog (the client then closes)
        std::vector<std::string> opened;
        std::vector<std::string> boxes;
    } cases[] = {
        {"both pages known", "http://acct.example/new?lang=%s&x=%n", "https://acct.example/forgot/%s",
         true, {"https://acct.example/forgot/en", "http://acct.example/new?lang=en&x=%n"}, {}},
        // No forgotten-password address: its button does nothing.
        {"no account page", "", "", false, {}, {"The account page is not known."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        boxes.clear();
        Routers({});
        client::WriteStringEx(config, ini, "Maintenance", "VantorUserAccountURL", c.accountUrl);
        client::WriteStringEx(config, ini, "Maintenance", "ForgotPasswordURL", c.forgotUrl);
        CDialogLogin dialog(main.get());
        bool stillRunning = false;
        onBox = [&](HWND) {};
        const INT_PTR result = Run(dialog, [&](HWND w) {
            driver.Click(driver.Find(w, IDC_LOGIN_FORGOT));
            driver.Click(driver.Find(w, IDC_LOGIN_NEW_USER));
            stillRunning = win::InModalLoop(w);
            if (stillRunning) driver.Click(driver.Find(w, IDC_LOGIN_CANCEL));
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(stillRunning, !c.newUserEnds);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(boxes, c.boxes);
    }
    onBox = nullptr;
    CDialogMain::SetLauncher(nullptr);
}

} // namespace
