/*
 * Runs the client's start-up and shutdown inside the test process: language table, configuration
 * file, splash, hand-off from a second start, and the update check with its patcher. A test
 * registers the component libraries, cleans the shared home, fills a fresh program folder, then
 * constructs CClientApp and calls InitInstance; WaitConfigDownload and ExitInstance end a started
 * client. Home, registry and HTTP server are shared by the whole process, which is why CleanHome
 * runs first and cases that publish files use paths of their own. Message boxes are answered
 * through WindowDriver callbacks, and hooks on the client object stand in for the main window and
 * the program's end.
 */
#include "ClientApp.h"

#include "Cenrick/ICoAppInfo.h"
#include "com/Com.h"
#include "core/PathMapper.h"
#include "patch/PatchManifest.h"
#include "patch/Sha256.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <zip.h>

#include <algorithm>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "DialogStatusWait.h"
#include "Limner/VoDialog.h"
#include "SharedHome.h"
#include "testsupport/Signing.h"
#include "SplashScreen.h"
#include "registry/Registry.h"
#include "testsupport/LoopbackHttp.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"
#include "client/CTqNet.h"
#include "ui/Controls.h"
#include "CorvaneBuildPaths.h"

namespace {

namespace fs = std::filesystem;
const std::string kSample = VANTOR_SAMPLE_DIR;

void RegisterServer(const char* path)
{
    // RTLD_NOW resolves the library's symbols here, so a missing one fails at this line with the
    // path in the message. The library is not closed and stays loaded for the rest of the process.
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << path;
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK) << path;
}

// Expects an absolute host path: "/tmp/a" becomes "C:\tmp\a".
std::string WindowsForm(const std::string& host)
{
    std::string w = "C:" + host;
    for (char& c : w)
        if (c == '/') c = '\\';
    return w;
}

// Opens the key or creates it if CleanHome has just deleted it, so several values can be set one
// after the other. A plain number such as 1 picks this overload, text picks the one below.
void SetMachine(const char* name, DWORD value)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, CClientApp::kMachineKey, 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(k);
}

void SetMachine(const char* name, const std::string& value)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, CClientApp::kMachineKey, 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    // The stored length counts the terminating zero, as REG_SZ data should.
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
}

// The word goes into the two error texts only, so a box that reads "No Tq.ini (english)" also
// tells which table was loaded. The code serves both as the attribute of the language and as the
// tag around its texts: "de" gives <de>Vantor</de>.
std::string Language(const char* word, const char* name, const char* code)
{
    return std::string(R"(<languagefile><enumlang><lang code=")") + code + "\">" + name +
           R"(</lang></enumlang><stringtable><section id="General"><entry id="AppName"><)" + code + ">Vantor</" +
           code + R"(></entry><entry id="CannotReadIniFile"><)" + code + ">No Tq.ini (" + word + ")</" + code +
           R"(></entry><entry id="CouldNotGetIniFile"><)" + code + ">No download (" + word + ")</" + code +
           "></entry></section></stringtable></languagefile>";
}

// One start-up, in a fresh home and program folder.
struct StartCase {
    // Becomes part of the test's name, so it has to be letters and digits without blanks.
    std::string name;
    // Runs once the default files are in place and before the preferences are written, so a case
    // can add to those files or remove them.
    std::function<void(const std::string& programFolder)> arrange; // files and registry
    std::vector<std::pair<const char*, const char*>> preferences;   // before the start
    std::string commandLine;
    // The answer expected from InitInstance. When it is false, updateDue and iniAfter are not
    // looked at.
    bool started;
    std::vector<std::string> boxes;  // message texts shown during start-up
    std::string language;            // "Preferences"/"language" afterwards ("" = not looked at)
    bool updateDue;
    // The default lets a case leave this member out.
    std::string iniAfter = {}; // the configuration file's contents afterwards ("" = not looked at)
};

// The strings passed in and the one handed back belong to the caller, so the three are freed here
// once the text has been copied out.
std::string Preference(ICoExtendedConfig* config, const char* key)
{
    BSTR section = com::AllocBstrFromAnsi("Preferences"), name = com::AllocBstrFromAnsi(key), value = nullptr;
    config->GetConfigString(section, name, &value);
    std::string text = com::AnsiFromBstr(value);
    SysFreeString(section);
    SysFreeString(name);
    SysFreeString(value);
    return text;
}

// The setter only borrows its three strings; they are freed after the call.
void SetPreference(ICoExtendedConfig* config, const char* key, const char* value)
{
    BSTR section = com::AllocBstrFromAnsi("Preferences"), name = com::AllocBstrFromAnsi(key),
         text = com::AllocBstrFromAnsi(value);
    config->SetConfigString(section, name, text);
    SysFreeString(section);
    SysFreeString(name);
    SysFreeString(text);
}

class ClientAppTest : public ::testing::TestWithParam<StartCase> {};

// The configuration component keeps one application object per process, with
// the profile folder it found first; so every case shares one home, and each
// starts from an empty configuration and machine key.
// Start-up makes the program's folder the current one; the tests' folders go
// away, so each test puts the current folder back.
struct KeepFolder {
    fs::path was = fs::current_path();
    // Tests declare this object before their temporary folders, and locals are destroyed in
    // reverse order, so it runs after those folders have been dealt with.
    ~KeepFolder()
    {
        // The form with an error code does not throw, and an exception leaving a destructor would
        // end the process.
        std::error_code ec;
        fs::current_path(was, ec);
    }
};


// Call it after RegisterServer, because it creates CoAppInfo to learn where the profile is. It
// deletes the client's machine key and the two configuration files, and leaves the patcher's keys
// and files to the update tests.
void CleanHome()
{
    SharedHome();
    com::DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary");
    CoInitialize(nullptr);
    ICoAppInfo* app = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo,
                               reinterpret_cast<void**>(&app)),
              S_OK);
    BSTR profile = nullptr;
    app->GetAppUserProfilePath(&profile);
    const std::string root = com::AnsiFromBstr(profile);
    SysFreeString(profile);
    app->Release();
    // The names are appended directly, so the profile path has to end in a backslash. The result
    // of remove is ignored, since a file that is not there is the normal case.
    for (const char* name : {"Core\\Tq.cfg", "Core\\Tq.ini"}) std::remove(core::ToHostPath(root + name).c_str());
    CoUninitialize();
}

testsupport::LoopbackHttp& Http()
{
    // Made on first use and kept until the process ends. Answers set by one test therefore stay in
    // place for later ones.
    static testsupport::LoopbackHttp http;
    return http;
}

TEST_P(ClientAppTest, StartUp)
{
    const StartCase& c = GetParam();
    SharedHome();
    KeepFolder folder;
    testsupport::TempFolder program;
    RegisterServer(VANTOR_CENRICK);
    RegisterServer(VANTOR_HEARTHEN);
    CleanHome();
    fs::copy(kSample + "/dmtoolbar.xml", program.path + "/dmtoolbar.xml");
    fs::copy(kSample + "/images", program.path + "/images");
    // The English table is the default for the cases; the one that wants no table at all removes
    // it again in arrange.
    std::ofstream(program.path + "/core_english.xml") << Language("english", "English", "en");
    c.arrange(program.path);
    {
        CoInitialize(nullptr);
        ICoExtendedConfig* config = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_CoExtendedConfig, nullptr, CLSCTX_INPROC_SERVER, IID_ICoExtendedConfig,
                                   reinterpret_cast<void**>(&config)),
                  S_OK);
        // Without this key start-up shows the splash, as the splash test below relies on. The
        // case's own preferences are written afterwards and could override it.
        SetPreference(config, "Splash", "0");
        for (auto& [key, value] : c.preferences) SetPreference(config, key, value);
        config->Release();
    }

    testsupport::WindowDriver driver;
    std::vector<std::string> boxes;
    driver.OnModal([&](HWND box) {
        // The text has to be read before the click, because the click closes the box.
        char text[256] = {};
        GetWindowTextA(driver.Find(box, IDC_MESSAGE_TEXT), text, sizeof text);
        boxes.push_back(text);
        driver.Click(driver.Find(box, IDOK));
    });
    CClientApp app(WindowsForm(program.path) + "\\Vantor.exe", "Vantor.exe " + c.commandLine);
    EXPECT_EQ(app.InitInstance() != FALSE, c.started);
    EXPECT_EQ(boxes, c.boxes);
    if (!c.language.empty()) {
        ASSERT_NE(app.m_pConfig, nullptr);
        EXPECT_EQ(Preference(app.m_pConfig, "language"), c.language);
        // The requested change is used up by the start. Left in place, it would be applied again
        // the next time.
        EXPECT_EQ(Preference(app.m_pConfig, "LanguageChanged"), "");
    }
    if (c.started) {
        EXPECT_EQ(app.m_bUpdateCheckDue, c.updateDue);
        EXPECT_NE(app.m_pHost, nullptr);
        EXPECT_FALSE(app.m_bSplashStarted); // "Splash" is 0
        if (!c.iniAfter.empty()) {
            std::ifstream in(core::ToHostPath(app.m_strConfigFile.Str()));
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.iniAfter);
        }
        // Reached only after a successful start, while ExitInstance below also runs after a start
        // that was refused.
        app.WaitConfigDownload();
    }
    app.ExitInstance();
    CoUninitialize();
}

const std::string kIni = "[Servers]\nChat=127.0.0.1\n";

// The expected boxes show which source a message came from. With no table left, the text is the
// program's own "No valid string table was found!"; a missing or undownloadable configuration file
// is reported in the words of the English table. A preferred language without a file, here german,
// is no error: start-up falls back to english, shows no box and stores the new choice. Members
// after a refused start, such as the last true, are only placeholders.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClientAppTest,
    ::testing::Values(
        StartCase{"PlainLocalStart", [](const std::string&) {}, {}, "", true, {}, "english", true},
        StartCase{"MissingLanguageFallsBackToEnglish", [](const std::string&) {}, {{"language", "german"}}, "", true,
                  {}, "english", true},
        StartCase{"ChangedLanguageTakesEffect",
                  [](const std::string& p) {
                      std::ofstream(p + "/core_german.xml") << Language("german", "Deutsch", "de");
                  },
                  {{"language", "english"}, {"LanguageChanged", "german"}}, "", true, {}, "german", true},
        StartCase{"NoLanguageTableEnds", [](const std::string& p) { fs::remove(p + "/core_english.xml"); },
                  {{"language", "german"}}, "", false, {"No valid string table was found!"}, "", true},
        StartCase{"LocalIniFileMissingEnds", [](const std::string&) { SetMachine("LocalIniFile", 1); }, {}, "", false,
                  {"No Tq.ini (english)"}, "", true},
        StartCase{"NoPatchSwitch", [](const std::string&) {}, {}, "+user bob -nopatch", true, {}, "", false},
        StartCase{"NoAutoPatchValue", [](const std::string&) { SetMachine("NoAutoPatch", 1); }, {}, "", true, {}, "",
                  false},
        StartCase{"ConnectUrlDownloadsTheIni",
                  [](const std::string&) {
                      // The address is published in its filled-in form: no user is given, so the
                      // first %s becomes empty and the second becomes TqCLIENT1.0. If the client
                      // filled them differently, the download would miss this path and the start
                      // would fail.
                      Http().Set("/tqinit.php?user=&dp=TqCLIENT1.0", {200, "", kIni});
                      // %n and %x stay as they stand: the value is not a printf format.
                      SetMachine("ConnectURL", Http().Url("/tqinit.php?user=%s&dp=%s"));
                  },
                  {}, "", true, {}, "", true, kIni},
        StartCase{"ConnectUrlFailureEnds",
                  [](const std::string&) { SetMachine("ConnectURL", Http().Url("/missing?%n%x")); }, {}, "", false,
                  {"No download (english)"}, "", true}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

TEST(ClientAppSplashTest, AMissingSplashKeyShowsTheSplashAndWritesOne)
{
    SharedHome();
    KeepFolder folder;
    testsupport::TempFolder program;
    RegisterServer(VANTOR_CENRICK);
    RegisterServer(VANTOR_HEARTHEN);
    CleanHome();
    fs::copy(kSample + "/dmtoolbar.xml", program.path + "/dmtoolbar.xml");
    fs::copy(kSample + "/images", program.path + "/images");
    std::ofstream(program.path + "/core_english.xml") << Language("english", "English", "en");
    // CleanHome removed the stored preferences and this test sets none, so the "Splash" key really
    // is missing.
    CClientApp app(WindowsForm(program.path) + "\\Vantor.exe", "Vantor.exe");
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(app.m_bSplashStarted);
    EXPECT_EQ(Preference(app.m_pConfig, "Splash"), "1");
    HWND splash = nullptr;
    // The splash window is made on a thread of its own, so its appearance is polled for, up to 500
    // times 10 ms.
    for (int i = 0; i < 500 && !(splash = FindWindowA(VoDialog::kWindowClass, nullptr)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(splash, nullptr);
    SendMessageA(splash, WM_NULL, 0, 0); // its thread has reached its loop
    win::InjectMouse(splash, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    // The click is handled on the splash's thread too, so the window may still stand for a moment.
    for (int i = 0; i < 500 && IsWindow(splash); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(IsWindow(splash));
    testsupport::WindowDriver driver;
    // Answers with OK whatever box comes up from here to the end, so the test does not wait for a
    // person.
    driver.OnModal([&](HWND box) { driver.Click(driver.Find(box, IDOK)); });
    app.WaitConfigDownload();
    app.ExitInstance();
    CoUninitialize();
}

// The splash thread never outlives the client: without a picture it ends at
// once, and the client's end takes a standing splash down and waits for it.
TEST(ClientAppSplashTest, TheClientsEndTakesItsSplashDownAndNoSplashThreadIsLeft)
{
    // The first round leaves the splash nothing to show, the second leaves it standing until the
    // client ends.
    for (const bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "with its picture" : "without its picture");
        SharedHome();
        KeepFolder folder;
        testsupport::TempFolder program;
        RegisterServer(VANTOR_CENRICK);
        RegisterServer(VANTOR_HEARTHEN);
        CleanHome();
        fs::copy(kSample + "/dmtoolbar.xml", program.path + "/dmtoolbar.xml");
        fs::copy(kSample + "/images", program.path + "/images");
        // The broker keeps a picture by its name for a while, so the picture
        // that is missing has a name no other case uses.
        if (!picture) {
            std::ifstream in(program.path + "/dmtoolbar.xml");
            std::string skin((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Closed before the same file is opened again for writing.
            in.close();
            const size_t at = skin.find("splash.bmp");
            ASSERT_NE(at, std::string::npos);
            // 10 is the length of "splash.bmp"; only its first occurrence in the skin is replaced.
            std::ofstream(program.path + "/dmtoolbar.xml") << skin.replace(at, 10, "nosplash.bmp");
        }
        std::ofstream(program.path + "/core_english.xml") << Language("english", "English", "en");
        testsupport::WindowDriver driver;
        driver.OnModal([&](HWND box) { driver.Click(driver.Find(box, IDOK)); });
        CClientApp app(WindowsForm(program.path) + "\\Vantor.exe", "Vantor.exe");
        ASSERT_TRUE(app.InitInstance());
        // The thread is started in both rounds: a missing picture is noticed on the thread itself,
        // not before it.
        ASSERT_NE(app.m_pSplashThread, nullptr);
        HWND splash = nullptr;
        if (picture) {
            for (int i = 0; i < 500 && !(splash = FindWindowA(VoDialog::kWindowClass, nullptr)); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_NE(splash, nullptr);
        } else {
            // Nothing has been clicked and the client has not ended, so the thread must finish by
            // itself. The client still holds the thread object, which keeps the handle usable for
            // this wait.
            EXPECT_EQ(WaitForSingleObject(app.m_pSplashThread->m_hThread, 5000), WAIT_OBJECT_0)
                << "a splash thread with nothing to show ends";
        }
        app.WaitConfigDownload();
        app.ExitInstance();
        // ExitInstance clears the pointer, and with it the splash has to be gone: in the round
        // with a picture nobody clicked the window, so the client took it down.
        EXPECT_EQ(app.m_pSplashThread, nullptr);
        if (splash) {
            EXPECT_FALSE(IsWindow(splash));
        }
        EXPECT_EQ(CSplashScreen::Current(), nullptr);
        CoUninitialize();
    }
}

TEST(ClientAppExitTest, ShutdownLogsOutOfTheServiceAndStartUpEndsWithTheMainWindow)
{
    SharedHome();
    KeepFolder folder;
    testsupport::TempFolder program;
    RegisterServer(VANTOR_CENRICK);
    RegisterServer(VANTOR_HEARTHEN);
    CleanHome();
    fs::copy(kSample + "/dmtoolbar.xml", program.path + "/dmtoolbar.xml");
    std::ofstream(program.path + "/core_english.xml") << Language("english", "English", "en");
    testsupport::WindowDriver driver;
    driver.OnModal([&](HWND box) { driver.Click(driver.Find(box, IDOK)); });
    CClientApp app(WindowsForm(program.path) + "\\Vantor.exe", "Vantor.exe -nopatch");
    // The hook's lambda captures nothing, so it hands its result over through a static. The
    // assignment after it matters when the test is repeated in one process, since a static is
    // initialized only once.
    static CClientApp* made = nullptr;
    made = nullptr;
    app.m_pfnCreateMainWindow = [](CClientApp& a) {
        made = &a;
        return true;
    };
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(made, &app); // the last step, with everything before it done
    EXPECT_NE(app.m_pHost, nullptr);
    // The logged-in state is set by hand, without a server, so that ExitInstance has something to
    // log out of.
    TqNetInstance()->SetLoggedIn(true);
    app.WaitConfigDownload();
    app.ExitInstance();
    // The service object must outlive ExitInstance for this line to work: its state changes, the
    // object stays.
    EXPECT_FALSE(CTqNet::Current()->IsLoggedIn());
    EXPECT_EQ(app.m_pHost, nullptr);
    CoUninitialize();
}

TEST(ClientAppHandOffTest, ASecondStartHandsItsCommandLineToTheButtonBar)
{
    SharedHome();
    KeepFolder folder;
    testsupport::TempFolder program;
    RegisterServer(VANTOR_CENRICK);
    RegisterServer(VANTOR_HEARTHEN);
    CleanHome();
    fs::copy(kSample + "/dmtoolbar.xml", program.path + "/dmtoolbar.xml");
    std::ofstream(program.path + "/core_english.xml") << Language("english", "English", "en");
    // The clients below are given the same program path, and the later ones start while the first
    // is still running.
    const std::string exe = WindowsForm(program.path) + "\\Vantor.exe";
    testsupport::WindowDriver driver;
    driver.OnModal([&](HWND box) { driver.Click(driver.Find(box, IDOK)); });

    CClientApp first(exe, "Vantor.exe");
    ASSERT_TRUE(first.InitInstance());
    ASSERT_FALSE(first.m_bHandedOff);
    std::vector<std::string> received;
    // The window procedure captures nothing and reaches the test's list through this static.
    static std::vector<std::string>* sink = nullptr;
    sink = &received;
    WNDCLASSEXA wc;
    wc.lpszClassName = "ClientAppTestBar";
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_COPYDATA) {
            auto* data = reinterpret_cast<const COPYDATASTRUCT*>(l);
            // The text is built from cbData, so the terminating zero that travels with it stays in
            // the string. That is why the expected value below has '\0' added.
            if (data->dwData == 1) sink->push_back(std::string(static_cast<const char*>(data->lpData), data->cbData));
            return TRUE;
        }
        return DefWindowProcA(h, m, w, l);
    };
    RegisterClassExA(&wc);

    // No button bar yet (the login dialog stands): the line is dropped.
    CClientApp early(exe, "Vantor.exe +user early");
    // A start that hands its line over still answers TRUE; m_bHandedOff is what tells it from a
    // real one.
    EXPECT_TRUE(early.InitInstance());
    EXPECT_TRUE(early.m_bHandedOff);
    EXPECT_EQ(early.m_pHost, nullptr); // it made nothing
    // The first client takes in the waiting lines here. The early one is used up without a bar to
    // receive it, and it does not turn up in the list at the end either.
    first.DeliverHandOffs(200);
    EXPECT_TRUE(received.empty());

    HWND bar = CreateWindowExA(0, CClientApp::kButtonBarClass, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
    ASSERT_NE(bar, nullptr);
    // The window is of the client's own button bar class, so the hand-off can find it; replacing
    // its procedure lets the test see what arrives.
    SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc.lpfnWndProc));
    CClientApp second(exe, "C:\\Games\\Vantor.exe +user bob");
    EXPECT_TRUE(second.InitInstance());
    EXPECT_TRUE(second.m_bHandedOff);
    // At 1100 characters the line is too long to be passed on. The start is still treated as a
    // success, and the line is missing from the list below.
    CClientApp tooLong(exe, std::string(1100, 'x'));
    EXPECT_TRUE(tooLong.InitInstance());
    // A password without the account it belongs to is not passed on.
    CClientApp passwordAlone(exe, "C:\\Games\\Vantor.exe +pswd guess");
    EXPECT_TRUE(passwordAlone.InitInstance());
    first.DeliverHandOffs(200);
    // Of the three starts since the bar was made, one line arrives, complete with its program
    // path.
    EXPECT_EQ(received, (std::vector<std::string>{std::string("C:\\Games\\Vantor.exe +user bob") + '\0'}));
    DestroyWindow(bar);
    first.WaitConfigDownload();
    // Only the first client is shut down, because the later ones handed off their lines instead of
    // starting up.
    first.ExitInstance();
    CoUninitialize();
}


// The update check, run by start-up against the loopback server and the fake patcher.
namespace update {

// The update texts sit in a "General" section nested inside "AutoUpdate", apart from the outer
// "General" with the program's name. The three texts differ, so the list of boxes shows exactly
// which questions and messages appeared.
const std::string kLanguage =
    R"(<languagefile><enumlang><lang code="en">English</lang></enumlang><stringtable>)"
    R"(<section id="General"><entry id="AppName"><en>Vantor</en></entry></section>)"
    R"(<section id="AutoUpdate"><section id="General">)"
    R"(<entry id="AdminRightsForUpdate"><en>No rights</en></entry>)"
    R"(<entry id="WishUpdate"><en>Update now?</en></entry>)"
    R"(<entry id="UpdateNotSuccess"><en>Not updated</en></entry>)"
    R"(</section></section></stringtable></languagefile>)";
// The date is fixed, so a later check sees the same archive as unchanged. It is a complete header
// line, line end included.
const char* kLastModified = "Last-Modified: Wed, 01 Jan 2025 00:00:00 GMT\r\n";

// Missing publishes nothing, Unsigned publishes the archive without its signature,
// SignedByStranger uses another key, and Damaged changes the archive after it was signed.
enum class Archive { Missing, Signed, Unsigned, SignedByStranger, Damaged };

struct UpdateCase {
    std::string name;
    bool keySet;
    Archive archive;
    bool pending;             // the patcher's peek answers "update pending"
    // The id of a button, IDYES or IDNO. A box without that button is answered with OK.
    int answer;               // to the question, when asked
    std::string commandLine;  // after the program's quoted path
    // When false, start-up skips the check and the test runs it by hand with a program folder that
    // does not exist.
    bool installWritable;
    // Expected:
    std::vector<std::string> runs;  // the patcher's runs, arguments joined by '|'
    std::vector<std::string> boxes; // message texts
    int ended;                      // the exit code asked for, -1: start-up went on
    bool waitWindow;                // the wait window came up with its three texts
};

// Written by a hook that captures nothing, hence at namespace level. Tests that use it set it to
// -1 before the start, so a value left by an earlier case cannot count.
int g_ended = -1;

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

// A file that cannot be opened gives an empty string, so a log that was never written reads as no
// runs.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An archive holding the fake patcher under the name the registration gives.
std::string PatcherArchive(const std::string& folder, const char* program = VANTOR_FAKE_PATCHER)
{
    const std::string path = folder + "/TqPatcher.zip";
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return {};
    // The file is not read yet: libzip does that in zip_close, so the program has to exist until
    // then.
    zip_source_t* src = zip_source_file(z, program, 0, -1);
    if (!src || zip_file_add(z, "TqPatcher", src, ZIP_FL_OVERWRITE) < 0) {
        // The archive takes over the source only when zip_file_add succeeds. After a failure it is
        // still ours to free, and zip_discard drops the archive without writing it.
        zip_source_free(src);
        zip_discard(z);
        return {};
    }
    // This is the step that writes the archive, so it has to succeed before the file is read back.
    // Failures give an empty string, which callers check for.
    if (zip_close(z) != 0) return {};
    return ReadAll(path);
}

// Gives the profile's Core folder as a host path with a trailing slash, so file names can be
// appended directly. It needs the component libraries registered, and pairs its own CoInitialize
// and CoUninitialize so that it can be called before the client starts.
std::string ProfileCore()
{
    ICoAppInfo* app = nullptr;
    CoInitialize(nullptr);
    CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo, reinterpret_cast<void**>(&app));
    BSTR profile = nullptr;
    app->GetAppUserProfilePath(&profile);
    const std::string root = com::AnsiFromBstr(profile);
    SysFreeString(profile);
    app->Release();
    CoUninitialize();
    return core::ToHostPath(root + "Core") + "/";
}

class UpdateCheckTest : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateCheckTest, Check)
{
    const UpdateCase& c = GetParam();
    SharedHome();
    KeepFolder keep;
    testsupport::TempFolder program, work;
    RegisterServer(VANTOR_CENRICK);
    RegisterServer(VANTOR_HEARTHEN);
    CleanHome();
    // CleanHome does not touch the patcher's keys, so both the machine's and the user's are
    // deleted here.
    com::DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\DadeVAZuzud");
    com::DeleteKeyTree(HKEY_CURRENT_USER, "SOFTWARE\\Oberane\\DadeVAZuzud");
    const std::string core = ProfileCore();
    fs::create_directories(core);
    // The home is shared, so an archive or patcher unpacked by an earlier case would still be
    // there and spoil the checks for their absence.
    for (const char* f : {"TqPatcher.zip", "TqPatcher.zip.sig", "TqPatcher"}) fs::remove(core + f);
    fs::copy(kSample + "/dmtoolbar.xml", program.path + "/dmtoolbar.xml");
    std::ofstream(program.path + "/core_english.xml") << kLanguage;

    // The web folder: an archive, its signature, a date.
    const std::string prefix = "/" + c.name + "/";
    testsign::Publisher publisher, stranger;
    std::string archive = PatcherArchive(work.path);
    ASSERT_FALSE(archive.empty());
    // The signature is made over the intact archive, before the damage below, so the damaged bytes
    // no longer match it.
    std::string signature = publisher.Sign(archive);
    if (c.archive == Archive::SignedByStranger) signature = stranger.Sign(archive);
    // Flips a single bit in the middle byte. The length stays the same, so only the contents can
    // give the damage away.
    if (c.archive == Archive::Damaged) archive[archive.size() / 2] ^= 0x20;
    if (c.archive != Archive::Missing) Http().Set(prefix + "TqPatcher.zip", {200, kLastModified, archive});
    if (c.archive != Archive::Missing && c.archive != Archive::Unsigned)
        Http().Set(prefix + "TqPatcher.zip.sig", {200, kLastModified, signature});
    // With LocalIniFile set below, start-up reads this file instead of downloading one, and finds
    // the case's web folder in it.
    std::ofstream(core + "Tq.ini") << "[Maintenance]\nPatchURL=" << Http().Url(prefix) << "\n";

    SetMachine("LocalIniFile", 1);
    if (!c.installWritable) SetMachine("NoAutoPatch", 1); // run by hand below, from another folder
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, CClientApp::kPatcherKey, 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    auto setString = [&](const char* name, const std::string& value) {
        RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    };
    // The same name as the entry inside the archive, so the unpacked file is the one that gets
    // run.
    setString("PatcherExe", "TqPatcher");
    setString("PatcherDir", "C:\\Patcher");
    // Without the key the cases expect no run and not even the wait window, although a properly
    // signed archive is published.
    if (c.keySet) setString("PatcherPublicKey", publisher.Hex());
    RegCloseKey(k);

    const std::string log = work.path + "/runs";
    // The patcher runs as a process of its own and inherits these variables: where to write its
    // runs, and what to answer to the peek.
    setenv("VANTOR_FAKE_PATCHER_LOG", log.c_str(), 1);
    setenv("VANTOR_FAKE_PATCHER_PENDING", c.pending ? "1" : "0", 1);

    testsupport::WindowDriver driver;
    std::vector<std::string> boxes;
    driver.OnModal([&](HWND box) {
        char text[256] = {};
        GetWindowTextA(driver.Find(box, IDC_MESSAGE_TEXT), text, sizeof text);
        boxes.push_back(text);
        // The question has the button asked for; a plain message such as "Not updated" does not,
        // so it falls back to OK.
        const HWND yes = driver.Find(box, c.answer);
        driver.Click(yes ? yes : driver.Find(box, IDOK));
    });
    const std::string exe = WindowsForm(program.path) + "\\Vantor.exe";
    CClientApp app(exe, "\"" + exe + "\" " + c.commandLine);
    g_ended = -1;
    // Stands in for ending the program, which would take the test process with it. The code is
    // kept and the client carries on.
    app.m_pfnEndProgram = [](int code) { g_ended = code; };
    std::vector<std::string> waitTexts;
    // Called while the wait window stands, the one moment its caption and two lines can be read.
    // One showing gives three texts, so a second would make the list too long.
    app.m_onWaitWindow = [&](HWND wait) {
        char text[128] = {};
        GetWindowTextA(wait, text, sizeof text);
        waitTexts.push_back(text);
        for (int id : {IDC_STATUS_UPPER, IDC_STATUS_BOTTOM}) {
            GetWindowTextA(GetDlgItem(wait, id), text, sizeof text);
            waitTexts.push_back(text);
        }
    };
    ASSERT_TRUE(app.InitInstance());
    if (!c.installWritable) {
        // This folder was never created, so the client cannot write to it and must report the
        // missing rights.
        app.m_strProgramFolder = WindowsForm(work.path) + "\\missing\\";
        app.CheckForUpdate();
    }
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(g_ended, c.ended);
    const std::vector<std::string> shown = {"Obranet Auto Patcher", "Please wait.", "Updating patcher..."};
    EXPECT_EQ(waitTexts, c.waitWindow ? shown : std::vector<std::string>());
    EXPECT_EQ(FindWindowA(nullptr, "Obranet Auto Patcher"), nullptr); // closed again
    // The update run does not wait: give it a moment to write its line.
    auto lines = [&] {
        const std::string text = ReadAll(log);
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    };
    // Waits up to 3 seconds for the expected number of lines. Cases that expect no run pass
    // straight through, as zero lines are there at once.
    for (int i = 0; i < 300 && lines() < c.runs.size(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string expected;
    for (const std::string& r : c.runs) expected += r + "\n";
    // Compares the whole log, so both the order of the runs and the way the arguments were split
    // have to match.
    EXPECT_EQ(ReadAll(log), expected);
    // An archive that does not verify is not kept, and nothing of it is unpacked.
    const bool verified = c.keySet && (c.archive == Archive::Signed);
    EXPECT_EQ(fs::exists(core + "TqPatcher"), verified);
    EXPECT_EQ(fs::exists(core + "TqPatcher.zip"), verified);

    app.WaitConfigDownload();
    app.ExitInstance();
    // The variables belong to the process and would otherwise carry over into later tests.
    unsetenv("VANTOR_FAKE_PATCHER_LOG");
    unsetenv("VANTOR_FAKE_PATCHER_PENDING");
    CoUninitialize();
}

// The first run is the peek, and the question follows only if it reports an update. Accepting
// starts a second run with the user's arguments and lets start-up go on, so the exit code stays
// -1; declining, or lacking rights, ends with 0. An archive with a missing, foreign or mismatched
// signature gives neither runs nor boxes, though the wait window has shown for the download.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateCheckTest,
    ::testing::Values(
        UpdateCase{"NothingPending", true, Archive::Signed, false, IDYES, "+user bob", true, {"-peek"}, {}, -1, true},
        UpdateCase{"PendingAndAccepted", true, Archive::Signed, true, IDYES, "+user bob", true,
                   {"-peek", "+user|bob"}, {"Update now?"}, -1, true},
        // Each argument reaches the patcher as it came: quotes group, blanks stay inside.
        UpdateCase{"AcceptedArgumentsStayWhole", true, Archive::Signed, true, IDYES, "-l +sg \"Kelvra 2\" x;y", true,
                   {"-peek", "-l|+sg|Kelvra 2|x;y"}, {"Update now?"}, -1, true},
        UpdateCase{"PendingAndDeclined", true, Archive::Signed, true, IDNO, "+user bob", true, {"-peek"},
                   {"Update now?", "Not updated"}, 0, true},
        UpdateCase{"PendingWithoutRightsToTheInstallFolder", true, Archive::Signed, true, IDYES, "", false, {"-peek"},
                   {"No rights"}, 0, true},
        UpdateCase{"NoPublisherKeyRunsNothing", false, Archive::Signed, true, IDYES, "", true, {}, {}, -1, false},
        UpdateCase{"UnsignedArchiveRunsNothing", true, Archive::Unsigned, true, IDYES, "", true, {}, {}, -1, true},
        UpdateCase{"StrangersSignatureRunsNothing", true, Archive::SignedByStranger, true, IDYES, "", true, {}, {}, -1,
                   true},
        UpdateCase{"DamagedArchiveRunsNothing", true, Archive::Damaged, true, IDYES, "", true, {}, {}, -1, true},
        UpdateCase{"FailedDownloadRunsNothing", true, Archive::Missing, true, IDYES, "", true, {}, {}, -1, true}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return info.param.name; });

// An archive whose date has not changed is not fetched again; the peek still runs.
TEST(UpdateCheckAgainTest, AnUnchangedArchiveIsNotFetchedAgain)
{
    SharedHome();
    KeepFolder keep;
    testsupport::TempFolder program, work;
    RegisterServer(VANTOR_CENRICK);
    RegisterServer(VANTOR_HEARTHEN);
    CleanHome();
    com::DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\DadeVAZuzud");
    const std::string core = ProfileCore();
    fs::create_directories(core);
    for (const char* f : {"TqPatcher.zip", "TqPatcher.zip.sig", "TqPatcher"}) fs::remove(core + f);
    fs::copy(kSample + "/dmtoolbar.xml", program.path + "/dmtoolbar.xml");
    std::ofstream(program.path + "/core_english.xml") << kLanguage;
    testsign::Publisher publisher;
    const std::string archive = PatcherArchive(work.path);
    Http().Set("/again/TqPatcher.zip", {200, kLastModified, archive});
    Http().Set("/again/TqPatcher.zip.sig", {200, kLastModified, publisher.Sign(archive)});
    std::ofstream(core + "Tq.ini") << "[Maintenance]\nPatchURL=" << Http().Url("/again/") << "\n";
    SetMachine("LocalIniFile", 1);
    // Keeps start-up from checking by itself, so the two calls below are the only checks, and
    // hooking the wait window after InitInstance misses nothing.
    SetMachine("NoAutoPatch", 1);
    HKEY k = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, CClientApp::kPatcherKey, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
    for (auto [name, value] : {std::pair<const char*, std::string>{"PatcherExe", "TqPatcher"},
                               {"PatcherDir", "C:\\Patcher"}, {"PatcherPublicKey", publisher.Hex()}})
        RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
    const std::string log = work.path + "/runs";
    setenv("VANTOR_FAKE_PATCHER_LOG", log.c_str(), 1);
    setenv("VANTOR_FAKE_PATCHER_PENDING", "0", 1);
    testsupport::WindowDriver driver;
    driver.OnModal([&](HWND box) { driver.Click(driver.Find(box, IDOK)); });

    const std::string exe = WindowsForm(program.path) + "\\Vantor.exe";
    CClientApp app(exe, exe);
    ASSERT_TRUE(app.InitInstance());
    int waits = 0;
    app.m_onWaitWindow = [&](HWND) { ++waits; };
    auto fetches = [] {
        int n = 0;
        // The blank after ".zip" keeps requests for "TqPatcher.zip.sig" out of the count. A match
        // at position 0 adds one.
        for (const std::string& r : Http().Requests()) n += r.rfind("GET /again/TqPatcher.zip ", 0) == 0;
        return n;
    };
    app.CheckForUpdate();
    EXPECT_EQ(fetches(), 1);
    app.CheckForUpdate();
    EXPECT_EQ(fetches(), 1);
    // The window belongs to the download: the second check fetched nothing and did not show it.
    EXPECT_EQ(waits, 1);
    // The log is read without polling, so a peek has to be finished when CheckForUpdate returns.
    EXPECT_EQ(ReadAll(log), "-peek\n-peek\n");
    // A stale "pending" from an earlier run is reset before the question.
    HKEY user = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, CClientApp::kPatcherKey, 0, KEY_READ, &user), ERROR_SUCCESS);
    // Starts at 99, so the 0 expected below must have been read from the registry.
    DWORD value = 99, size = sizeof value;
    RegQueryValueExA(user, "CurrentUpdate", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(user);
    EXPECT_EQ(value, 0u);

    app.WaitConfigDownload();
    app.ExitInstance();
    unsetenv("VANTOR_FAKE_PATCHER_LOG");
    unsetenv("VANTOR_FAKE_PATCHER_PENDING");
    CoUninitialize();
}

// The real patcher in the archive: its peek over the patch library finds the
// signed step waiting for a registered product and says so; the person
// declines, and nothing of the product changes.
TEST(UpdateCheckRealPatcherTest, AWaitingUpdateIsFoundByThePatchersPeek)
{
    SharedHome();
    KeepFolder keep;
    testsupport::TempFolder program, work, product;
    RegisterServer(VANTOR_CENRICK);
    RegisterServer(VANTOR_HEARTHEN);
    CleanHome();
    com::DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\DadeVAZuzud");
    com::DeleteKeyTree(HKEY_CURRENT_USER, "SOFTWARE\\Oberane\\DadeVAZuzud");
    // The patch library keeps its products under this key, and one left from before could be found
    // by the peek as well.
    com::DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\pocketsoft");
    const std::string core = ProfileCore();
    fs::create_directories(core);
    for (const char* f : {"TqPatcher.zip", "TqPatcher.zip.sig", "TqPatcher"}) fs::remove(core + f);
    fs::copy(kSample + "/dmtoolbar.xml", program.path + "/dmtoolbar.xml");
    std::ofstream(program.path + "/core_english.xml") << kLanguage;
    std::ofstream(product.path + "/readme.txt") << "version one\n";

    testsign::Publisher publisher;
    // The real program is packed under the same entry name as the fake one, so the registration
    // stays the same.
    const std::string archive = PatcherArchive(work.path, VANTOR_REAL_PATCHER);
    ASSERT_FALSE(archive.empty());
    Http().Set("/real/TqPatcher.zip", {200, kLastModified, archive});
    Http().Set("/real/TqPatcher.zip.sig", {200, kLastModified, publisher.Sign(archive)});
    std::ofstream(core + "Tq.ini") << "[Maintenance]\nPatchURL=" << Http().Url("/real/") << "\n";
    // Describes one step from version 1 to 2 that replaces a single file. The old hash is that of
    // the text just written to the product folder, so the step fits what is installed.
    patch::PatchManifest step;
    step.fromVersion = "1";
    step.toVersion = "2";
    patch::ManifestEntry readme;
    readme.path = "readme.txt";
    readme.oldHash = patch::Sha256::Of("version one\n");
    readme.newHash = patch::Sha256::Of("version two\n");
    // The length of "version two\n": 7 letters, a blank, 3 letters and the line end.
    readme.size = 12;
    // Relative to the product's UpdateURL: "/real/update/" and "2/readme.txt" give the address
    // published below.
    readme.payload = "2/readme.txt";
    step.entries = {readme};
    const std::string manifest = patch::WriteManifest(step);
    // Named after the version the step starts from, which is the product's CurrentVersion.
    Http().Set("/real/update/1.manifest", {200, "", manifest});
    // Signed over the exact bytes that are served, so the manifest is written once and reused.
    Http().Set("/real/update/1.manifest.sig", {200, "", publisher.Sign(manifest)});
    // The new file is really published, so its absence from the requests at the end means that it
    // was not asked for.
    Http().Set("/real/update/2/readme.txt", {200, "", "version two\n"});

    SetMachine("LocalIniFile", 1);
    SetMachine("NoAutoPatch", 1);
    auto set = [](HKEY root, const std::string& key, const char* name, const std::string& value) {
        HKEY k = nullptr;
        RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
        RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(k);
    };
    set(HKEY_LOCAL_MACHINE, CClientApp::kPatcherKey, "PatcherExe", "TqPatcher");
    set(HKEY_LOCAL_MACHINE, CClientApp::kPatcherKey, "PatcherDir", "C:\\Patcher");
    set(HKEY_LOCAL_MACHINE, CClientApp::kPatcherKey, "PatcherPublicKey", publisher.Hex());
    // The same product name appears here and under the library's key: this entry says where the
    // product is installed, the other where its updates are, which version it has and which key
    // signs them.
    const std::string productKey = "SOFTWARE\\Oberane\\DadeVAZuzud\\{TEST-PRODUCT}";
    set(HKEY_LOCAL_MACHINE, productKey, "ApplyDir", WindowsForm(product.path));
    set(HKEY_LOCAL_MACHINE, productKey, "", "Test product");
    const std::string libraryKey = "SOFTWARE\\pocketsoft\\rtpatch\\DadeVAZuzud\\client\\{TEST-PRODUCT}";
    set(HKEY_LOCAL_MACHINE, libraryKey, "UpdateURL", Http().Url("/real/update/"));
    set(HKEY_LOCAL_MACHINE, libraryKey, "CurrentVersion", "1");
    set(HKEY_LOCAL_MACHINE, libraryKey, "PublicKey", publisher.Hex());

    testsupport::WindowDriver driver;
    std::vector<std::string> boxes;
    driver.OnModal([&](HWND box) {
        char text[256] = {};
        GetWindowTextA(driver.Find(box, IDC_MESSAGE_TEXT), text, sizeof text);
        boxes.push_back(text);
        // Declines the question; the message after it has no No button and gets OK.
        const HWND no = driver.Find(box, IDNO);
        driver.Click(no ? no : driver.Find(box, IDOK));
    });
    const std::string exe = WindowsForm(program.path) + "\\Vantor.exe";
    CClientApp app(exe, "\"" + exe + "\"");
    g_ended = -1;
    app.m_pfnEndProgram = [](int code) { g_ended = code; };
    ASSERT_TRUE(app.InitInstance());
    // Start-up did not check, because of NoAutoPatch, so both boxes come from this call.
    app.CheckForUpdate();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Update now?", "Not updated"}));
    EXPECT_EQ(g_ended, 0);
    HKEY user = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, CClientApp::kPatcherKey, 0, KEY_READ, &user), ERROR_SUCCESS);
    // Starts at 0, so the expected number can only come from the patcher's report under the user's
    // key.
    DWORD value = 0, size = sizeof value;
    RegQueryValueExA(user, "CurrentUpdate", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(user);
    EXPECT_EQ(value, 1638u);
    // The peek fetched the step's manifest only and changed nothing.
    EXPECT_EQ(ReadAll(product.path + "/readme.txt"), "version one\n");
    // Looks through the requests of the whole process. The path is used by this test alone, so
    // earlier tests cannot disturb the result.
    for (const std::string& r : Http().Requests()) EXPECT_EQ(r.find("/real/update/2/"), std::string::npos) << r;

    app.WaitConfigDownload();
    app.ExitInstance();
    CoUninitialize();
}

} // namespace update

} // namespace
