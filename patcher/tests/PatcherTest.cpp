// Mendrel over the scripted patch library: the callbacks' answers, the error
// boxes, the walk over the registered products, the peek and normal runs
// with both hives, the restart's argument vector and dialog 102's pixels.
#include <gtest/gtest.h>
#include <strings.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "FakeLibrary.h"
#include "GoldenImage.h"
#include "patcher/PatcherApp.h"
#include "patcher/PatcherResources.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"
#include "ui/Animate.h"
#include "ui/Controls.h"
#include "ui/Progress.h"
#include "win/WindowTree.h"

namespace {

using fakepatch::Step;

const std::string kGolden = MENDREL_GOLDEN_DIR;

// The ASSERT leaves this helper alone and not the calling test, which runs on with the failure
// recorded. The stored size counts the terminating null, as REG_SZ data should.
void SetString(HKEY root, const std::string& key, const char* name, const std::string& value)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
}

// Creates the key without values, so a product can exist that lacks its "ApplyDir" or its title.
void MakeKey(HKEY root, const std::string& key)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegCloseKey(k);
}

// "CurrentUpdate" of the products key, -1 when the value or the key is missing.
long long CurrentUpdate(HKEY root)
{
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, kProductsKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return -1;
    DWORD value = 0, size = sizeof value, type = 0;
    const LONG r = RegQueryValueExA(k, "CurrentUpdate", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(k);
    // The DWORD is widened to long long, so no stored value can be mistaken for the -1 that stands
    // for a missing one. A value of another registry type counts as missing too.
    return r == ERROR_SUCCESS && type == REG_DWORD ? value : -1;
}

// Opens and never creates, so that asking whether a key exists cannot bring it into being.
bool KeyExists(HKEY root, const char* path)
{
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

std::string Text(HWND window)
{
    char buffer[512] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

// Puts a bar between the words so that a blank inside one stays visible: {"+user", "bob smith"}
// gives "+user|bob smith", which differs from three separate words.
std::string Joined(const std::vector<std::string>& words)
{
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : "|") + w;
    return s;
}

// Puts logging hooks in place of the patcher's own, so pauses, restarts and error boxes land in
// the same event list as the library calls and their order can be compared as a whole.
class PatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterMendrelResources(nullptr);
        saved_ = Hooks();
        // Logs the pause instead of taking it, which keeps the tests fast and still shows where it
        // falls.
        Hooks().sleep = [](DWORD ms) { fakepatch::Log("sleep " + std::to_string(ms)); };
        // Answers false, as the real hook does when it could not replace the process. The run
        // therefore comes back to the test, which can then read the logged words.
        Hooks().exec = [](const std::vector<std::string>& argv) {
            fakepatch::Log("exec " + Joined(argv));
            return false;
        };
        Hooks().messageBox = [](HWND owner, const char* text, const char* caption, UINT type) {
            // The owner counts as "owned" only if its handle maps back to a CPatcherDlg; a null or
            // foreign window would be logged as "unowned" and fail the comparison.
            const bool owned = dynamic_cast<CPatcherDlg*>(CDialog::FromHandle(owner)) != nullptr;
            fakepatch::Log(std::string("box ") + (owned ? "owned " : "unowned ") + text + " / " + caption + " / " +
                           std::to_string(type));
            return IDOK;
        };
        // Empties the script, the calls, the events and the gate counts, which are global and
        // would otherwise carry over from the test before.
        fakepatch::Script({});
    }
    // The hooks are global as well, so the saved set goes back for whatever test runs next.
    void TearDown() override { Hooks() = saved_; }

    // A product registered for patching.
    void Product(const std::string& name, const char* applyDir, const char* title)
    {
        // The name is appended directly, so kProductsKey has to end in a backslash.
        const std::string key = std::string(kProductsKey) + name;
        MakeKey(HKEY_LOCAL_MACHINE, key);
        // A null argument leaves the value out altogether, which is a different case from an empty
        // string.
        if (applyDir) SetString(HKEY_LOCAL_MACHINE, key, "ApplyDir", applyDir);
        // The empty value name addresses the key's default value, which holds the product's title.
        if (title) SetString(HKEY_LOCAL_MACHINE, key, "", title);
    }
    // The products' key names as the registry lists them.
    std::vector<std::string> Enumerated()
    {
        // Lets a test build its expectation from the registry's own order instead of assuming that
        // keys come back sorted or in order of creation.
        std::vector<std::string> names;
        HKEY k = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductsKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return names;
        char name[260];
        for (DWORD i = 0;; ++i) {
            // RegEnumKeyExA overwrites the size with the length of the name it found, so the full
            // buffer size has to be set again in each round; otherwise a longer name after a short
            // one would not fit.
            DWORD n = sizeof name;
            if (RegEnumKeyExA(k, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.push_back(name);
        }
        RegCloseKey(k);
        return names;
    }
    int RunApp(std::vector<std::string> arguments)
    {
        // The app and its dialog live for this call alone, so the events and registry values a
        // test checks afterwards are those left once both are gone.
        CPatcherApp app(std::move(arguments));
        const int code = app.RunApp();
        status_ = app.m_dlg.m_nPatchStatus;
        return code;
    }

    testsupport::TempHome home;
    PatcherHooks saved_;
    int32_t status_ = -1;
};

// The client's key is matched whole and without regard to letter case, and the other names keep
// their relative order. A name that merely contains the key, such as "x" in front of it, stays
// where it is. When two spellings are listed, the first moves behind the second.
TEST(WalkOrderTest, TheClientsKeyMovesLastOnce)
{
    const std::string client = kClientProductKey;
    const struct {
        std::vector<std::string> names, order;
    } cases[] = {
        {{}, {}},
        {{"a", "b"}, {"a", "b"}},
        {{client, "a", "b"}, {"a", "b", client}},
        {{"a", "{aeddf5a3-29ce-11d5-A8C2-000102246aae}", "b"}, {"a", "b", "{aeddf5a3-29ce-11d5-A8C2-000102246aae}"}},
        // Only the first one moves.
        {{client, "a", "{AEDDF5A3-29CE-11D5-A8C2-000102246AAE}"}, {"a", "{AEDDF5A3-29CE-11D5-A8C2-000102246AAE}", client}},
        {{"x" + client, "a"}, {"x" + client, "a"}},
    };
    for (const auto& c : cases) EXPECT_EQ(CPatchWorker::WalkOrder(c.names), c.order) << Joined(c.names);
}

// Says what the callback's return value is compared with: the pointer passed in, a fixed number,
// the dialog given as context, or the text of the current apply folder.
enum class Answer { DataPointer, Value, Context, Folder };

// One callback and the complete state of the controls after it. Since every row states all four
// controls, a callback that touches one it should leave alone fails as well.
struct CallbackCase {
    UINT id;
    const char* text; // null: a null pointer
    int32_t number;   // for 6 and 4101 (-1: text)
    Answer answer;
    // Compared for Answer::Value only; the other kinds ignore it and their rows hold 0.
    uintptr_t value;
    const char* status;  // the status line afterwards
    const char* message; // the message text afterwards
    int position;        // the progress position afterwards
    int high;            // the progress range's high end afterwards
};

class CallbackTableTest : public PatcherTest, public ::testing::WithParamInterface<CallbackCase> {};

TEST_P(CallbackTableTest, AnswersAndControls)
{
    const CallbackCase& c = GetParam();
    CPatcherDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_PATCHER, nullptr));
    dlg.m_worker.Wait(); // nothing registered: the walk is over at once
    // Set once the walk has ended, so the worker cannot be using the folder at the same moment.
    // The row for 4109 expects exactly this text back.
    CurrentApplyFolder() = "C:\\Games\\Product";
    // A start position other than 0 tells three outcomes apart: 5 means untouched, 6 means one
    // step on, and 0 means reset.
    SendMessageA(dlg.m_progress, PBM_SETPOS, 5, 0);
    alignas(8) char buffer[16] = {};
    std::string text = c.text ? c.text : "";
    void* data = nullptr;
    // A number of 0 or more takes precedence over the text and is passed as a four-byte integer at
    // the data pointer. With neither, the pointer stays null.
    if (c.number >= 0) {
        std::memcpy(buffer, &c.number, 4);
        data = buffer;
    } else if (c.text) {
        data = text.data();
    }
    // Called on the test's own thread, which also owns the window, so the control changes are
    // finished when it returns and no pumping is needed before the checks.
    const uintptr_t got = PatchCallback(c.id, data, &dlg);
    switch (c.answer) {
    case Answer::DataPointer: EXPECT_EQ(got, reinterpret_cast<uintptr_t>(data)); break;
    case Answer::Value: EXPECT_EQ(got, c.value); break;
    case Answer::Context: EXPECT_EQ(got, reinterpret_cast<uintptr_t>(&dlg)); break;
    case Answer::Folder: EXPECT_STREQ(reinterpret_cast<const char*>(got), "C:\\Games\\Product"); break;
    }
    EXPECT_EQ(Text(dlg.m_status), c.status);
    EXPECT_EQ(Text(dlg.m_message), c.message);
    EXPECT_EQ(SendMessageA(dlg.m_progress, PBM_GETPOS, 0, 0), c.position);
    // With FALSE, PBM_GETRANGE returns the high end of the range; TRUE would return the low end.
    EXPECT_EQ(SendMessageA(dlg.m_progress, PBM_GETRANGE, FALSE, 0), c.high);
    if (c.id == 6) {
        // The callback writes its answer over the number it was given. The explicit length of 8
        // makes the comparison include the null after "COMBINE", which a plain C string would
        // drop.
        EXPECT_EQ(std::string(buffer, 8), std::string("COMBINE\0", 8));
    }
    if (c.id == 4108) {
        EXPECT_TRUE(SendMessageA(dlg.m_animation, ACM_ISPLAYING, 0, 0));
        // In normal mode 4108 leaves the status at 257; the peek test covers the case where it
        // changes.
        EXPECT_EQ(dlg.m_nPatchStatus, 257); // not a peek: the status stays
    }
    DestroyWindow(dlg.GetSafeHwnd());
}

// What the status line shows once the dialog is up, hence the expected text for callbacks that do
// not write to that line.
const char* const kVerifying = "Verifying for updates...";

// In these rows 0x8000 is the untouched high end of the range. Id 6 carrying 40 makes the range
// end at 40 and resets the position from 5 to 0, while 4101 carrying 300 sets the position
// directly. Id 4 with a null pointer clears the status line. For 4108 the line shows a text of the
// program's own and not the "starting" that was passed. Ids without special handling, up to
// 0xFFFFFFFF, answer 4100 and change nothing.
INSTANTIATE_TEST_SUITE_P(
    Ids, CallbackTableTest,
    ::testing::Values(CallbackCase{2, "two", -1, Answer::DataPointer, 0, "two", "", 5, 0x8000},
                      CallbackCase{4, "four", -1, Answer::DataPointer, 0, "four", "", 5, 0x8000},
                      CallbackCase{4, nullptr, -1, Answer::DataPointer, 0, "", "", 5, 0x8000},
                      CallbackCase{5, "five", -1, Answer::DataPointer, 0, kVerifying, "", 5, 0x8000},
                      CallbackCase{12, "twelve", -1, Answer::DataPointer, 0, kVerifying, "", 5, 0x8000},
                      CallbackCase{4116, "x", -1, Answer::DataPointer, 0, kVerifying, "", 5, 0x8000},
                      CallbackCase{6, nullptr, 40, Answer::DataPointer, 0, kVerifying, "", 0, 40},
                      CallbackCase{8, nullptr, -1, Answer::Value, 4100, kVerifying, "", 6, 0x8000},
                      CallbackCase{9, "nine", -1, Answer::Value, 9, "nine", "", 5, 0x8000},
                      CallbackCase{4100, "status", -1, Answer::Value, 4100, "status", "", 5, 0x8000},
                      CallbackCase{4101, nullptr, 300, Answer::Value, 4101, kVerifying, "", 300, 0x8000},
                      CallbackCase{4102, "a message", -1, Answer::Value, 4100, kVerifying, "a message", 5, 0x8000},
                      CallbackCase{4103, "loading", -1, Answer::Value, 4100, "loading", "", 5, 0x8000},
                      CallbackCase{4104, "applying", -1, Answer::DataPointer, 0, "applying", "", 5, 0x8000},
                      CallbackCase{4108, "starting", -1, Answer::Context, 0, "Update starting...", "", 0, 0x8000},
                      CallbackCase{4109, nullptr, -1, Answer::Folder, 0, kVerifying, "", 5, 0x8000},
                      CallbackCase{1, "one", -1, Answer::Value, 4100, kVerifying, "", 5, 0x8000},
                      CallbackCase{4117, "x", -1, Answer::Value, 4100, kVerifying, "", 5, 0x8000},
                      CallbackCase{0xFFFFFFFF, nullptr, -1, Answer::Value, 4100, kVerifying, "", 5, 0x8000}),
    [](const ::testing::TestParamInfo<CallbackCase>& info) {
        // The row index keeps the names unique, as gtest requires: id 4 occurs twice and becomes
        // Id4_1 and Id4_2.
        return "Id" + std::to_string(info.param.id) + "_" + std::to_string(info.index);
    });

TEST_F(PatcherTest, APeeksStartAnswersZeroAndMarksTheUpdate)
{
    CPatcherDlg dlg;
    dlg.SetArguments({"-peek"});
    ASSERT_TRUE(dlg.Create(IDD_PATCHER, nullptr));
    // The walk must be over before the status is checked: 257 is its result when nothing is
    // registered, and the callback below has to change it from there.
    dlg.m_worker.Wait();
    EXPECT_TRUE(dlg.m_bPeek);
    EXPECT_FALSE(IsWindowVisible(dlg.GetSafeHwnd()));
    EXPECT_EQ(dlg.m_nPatchStatus, 257);
    char message[] = "Updating";
    // The answer 0 takes the place of the dialog pointer that a normal run returns, and the status
    // goes from 257 to 1638, the mark of a pending update.
    EXPECT_EQ(PatchCallback(4108, message, &dlg), 0u);
    EXPECT_EQ(dlg.m_nPatchStatus, 1638);
    DestroyWindow(dlg.GetSafeHwnd());
}

TEST_F(PatcherTest, ErrorBoxesForTheirCodesOnly)
{
    CPatcherDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_PATCHER, nullptr));
    dlg.m_worker.Wait();
    // The texts are compared character by character, including the tab in the text for 271 and the
    // missing full stop after 258 and 275.
    const std::map<int, std::string> shown = {
        {258, "Download not trusted. Update aborted"},
        {260, "No internet connection detected. Update aborted."},
        {261, "Update verification failed. Update aborted."},
        {262, "Patch DLL verification failed. Update aborted."},
        {263, "Patch file verification failed. Update aborted."},
        {264, "Error downloading patch DLL. Update aborted."},
        {265, "Internal error. Update aborted."},
        {266, "Registry error. Update aborted."},
        {267, "Error downloading patch file (RTP). Update aborted."},
        {268, "Cyclical update error. Update aborted."},
        {270, "A locked file was patched (but no other errors encountered)."},
        {271, "A locked file was patched, and more update packages are available. A reboot is needed before "
              "additional updates\tcan be applied. Update aborted."},
        {272, "Could not locate any RTPatch DLL for download, or on target machine. Update aborted."},
        {273, "No current version specified for this application. Update aborted."},
        {274, "No update URL specified for this application. Update aborted."},
        {275, "Could not locate an RTPatch DLL of sufficient version. Update aborted"},
        {276, "The update chain is too long (more than 256 steps). Update aborted."},
        {277, "The update server did not answer, or sent too little, in time. Update aborted."},
    };
    // Codes outside the table, among them a negative one, the two walk results' neighbours and the
    // largest int, must be turned down without a box.
    std::vector<int> codes = {-1, 0, 1, 256, 278, 1638, 4100, 0x7FFFFFFF};
    // Covers the table's range without a gap, so 257, 259 and 269, which are absent from the map,
    // are checked to show nothing.
    for (int code = 257; code <= 277; ++code) codes.push_back(code);
    for (int code : codes) {
        // Clears the event list for each code, so the comparison sees this code's box alone.
        fakepatch::Script({});
        const bool box = dlg.ShowPatchError(code, "Kelvra");
        const auto it = shown.find(code);
        EXPECT_EQ(box, it != shown.end()) << code;
        const std::vector<std::string> expected =
            it == shown.end() ? std::vector<std::string>{}
                              : std::vector<std::string>{"box owned Kelvra : " + it->second +
                                                         " / Obranet Auto Patcher / 16"};
        // Comparing the whole list also catches a second box for the same code. The 16 at the end
        // is MB_ICONERROR with a plain OK button.
        EXPECT_EQ(fakepatch::Events(), expected) << code;
    }
    DestroyWindow(dlg.GetSafeHwnd());
}

// Order, the pause before the client's key, no call without "ApplyDir", the
// product name carried over, the key path, the folder handed to 4109.
TEST_F(PatcherTest, TheWalkOverTheRegisteredProducts)
{
    const std::string client = "{aeddf5a3-29ce-11d5-a8c2-000102246aae}"; // any letter case
    Product(client, "C:\\Program Files\\Vantor", "Vantor");
    Product("Kelvra", "C:\\Games\\Kelvra", "Kelvra");
    // Scripted with an error result although it must never be called: a call would add both a
    // "call" line and a box to the events.
    Product("NoFolder", nullptr, "Never");
    Product("Unnamed", "C:\\Games\\Unnamed", nullptr);
    // Asks for the apply folder with a null data pointer; the fake library keeps the text behind
    // the answer, so each call shows which folder was current.
    const Step folder{kPatchCbApplyFolder, "", -1, true, false};
    fakepatch::Script({{client, {{folder}, kPatchApplied}},
                       {"Kelvra", {{folder}, kPatchFileCheck}},
                       {"Unnamed", {{folder}, kPatchNoUpdateUrl}},
                       {"NoFolder", {{folder}, kPatchNotTrusted}}});
    // The exit code is 1 however many products fail; the client's success, coming last, does not
    // clear it.
    EXPECT_EQ(RunApp({}), 1) << "two products failed";

    std::vector<std::string> order;
    // The expected order is the registry's own, with the client taken out, whatever its letter
    // case, and put back at the end. "NoFolder" is left out because it is never called.
    for (const std::string& name : Enumerated())
        if (strcasecmp(name.c_str(), client.c_str()) != 0 && name != "NoFolder") order.push_back(name);
    order.push_back(client);
    std::vector<std::string> expected;
    std::string last; // the product name read last: a key without one shows it again
    // Replays the walk to build the events. If the registry lists Kelvra before Unnamed, the box
    // for Unnamed starts with "Kelvra", the last title read.
    for (const std::string& name : order) {
        if (name == client) expected.push_back("sleep 1000");
        expected.push_back(std::string("call ") + kLibraryKey + name);
        if (name == client) last = "Vantor";
        if (name == "Kelvra") last = "Kelvra";
        if (name == "Kelvra")
            expected.push_back("box owned " + last +
                               " : Patch file verification failed. Update aborted. / Obranet Auto Patcher / 16");
        if (name == "Unnamed")
            expected.push_back("box owned " + last +
                               " : No update URL specified for this application. Update aborted. / Obranet Auto "
                               "Patcher / 16");
    }
    EXPECT_EQ(fakepatch::Events(), expected);
    const auto calls = fakepatch::Calls();
    // Four keys are registered and the one without "ApplyDir" is skipped, which leaves three
    // calls.
    ASSERT_EQ(calls.size(), 3u);
    for (const auto& call : calls) {
        EXPECT_EQ(call.root, HKEY_LOCAL_MACHINE);
        EXPECT_EQ(call.flags, 0u);
        EXPECT_NE(call.context, nullptr);
        // Cuts the library's key prefix off and leaves the product's name, by which the expected
        // folder is chosen.
        const std::string name = call.keyPath.substr(std::strlen(kLibraryKey));
        EXPECT_EQ(call.folder, name == "Kelvra"    ? "C:\\Games\\Kelvra"
                               : name == "Unnamed" ? "C:\\Games\\Unnamed"
                                                   : "C:\\Program Files\\Vantor");
    }
}

// One run of the whole program: what the registry and the command line hold before it, and the
// restart and the two "CurrentUpdate" values expected after it.
struct RunCase {
    const char* name;
    std::vector<std::string> arguments;
    bool machineKey;       // HKLM's products key exists (a product is registered)
    bool updateStarts;     // the library calls 4108
    const char* directory; // the client's "Directory", null: none
    const char* exe;       // the client's "Exe", null: none
    const char* exec;      // the restart's words, "" for none
    long long machine, user; // "CurrentUpdate" afterwards, -1: none
};

class RunTest : public PatcherTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunTest, StatusAndRestart)
{
    const RunCase& c = GetParam();
    // Without a product the machine's products key is never created, which is the state the rows
    // with machineKey false need.
    if (c.machineKey) Product("Kelvra", "C:\\Games\\Kelvra", "Kelvra");
    std::vector<Step> steps;
    if (c.updateStarts) steps.push_back({kPatchCbUpdateStarting, "Updating", -1, false, false});
    // Both results count as success, so the exit code is 0 in every row, whether or not an update
    // started.
    fakepatch::Script({{"Kelvra", {steps, c.updateStarts ? kPatchApplied : kPatchAlreadyCurrent}}});
    if (c.directory) SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary\\", "Directory", c.directory);
    if (c.exe) SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary\\", "Exe", c.exe);

    EXPECT_EQ(RunApp(c.arguments), 0);
    std::string exec;
    for (const std::string& e : fakepatch::Events())
        if (e.rfind("exec ", 0) == 0) exec = e.substr(5);
    EXPECT_EQ(exec, c.exec);
    // The two hives differ when no product is registered: the machine's value is then missing and
    // reads as -1, while the user's is still written.
    EXPECT_EQ(CurrentUpdate(HKEY_LOCAL_MACHINE), c.machine);
    EXPECT_EQ(CurrentUpdate(HKEY_CURRENT_USER), c.user);
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, kProductsKey), c.machineKey); // never made by the patcher
}

const char* const kNone = "";

// A peek never restarts the client and records 1638 if an update started, 257 if not. A normal run
// records 257 even when an update was applied. For the restart, "C:\Games\Vantor" and "Vantor"
// become "/Games/Vantor/Vantor", followed by the patcher's own arguments unchanged and then
// "-nopatch". The restart is dropped if either value is missing or if "Exe" contains a slash or
// backslash.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunTest,
    ::testing::Values(
        RunCase{"PeekWithAnUpdate", {"-peek"}, true, true, "C:\\Vantor", "Vantor", kNone, 1638, 1638},
        RunCase{"PeekWithNothingWaiting", {"-peek"}, true, false, "C:\\Vantor", "Vantor", kNone, 257, 257},
        RunCase{"PeekWithoutProducts", {"-peek"}, false, false, "C:\\Vantor", "Vantor", kNone, -1, 257},
        RunCase{"PeekAmongOtherArguments", {"+user", "-peek"}, true, true, nullptr, nullptr, kNone, 1638, 1638},
        // Only an argument that is "-peek" itself asks for a peek.
        RunCase{"PeekInsideAWordIsNoPeek", {"-peekaboo"}, true, true, "C:\\Vantor", "Vantor",
                "/Vantor/Vantor|-peekaboo|-nopatch", 257, 257},
        RunCase{"NormalRestartsTheClient", {"+user", "bob smith", "-l"}, true, true, "C:\\Games\\Vantor", "Vantor",
                "/Games/Vantor/Vantor|+user|bob smith|-l|-nopatch", 257, 257},
        RunCase{"AFolderEndingInABackslashGetsNoSecond", {}, true, false, "C:\\Games\\Vantor\\", "Vantor",
                "/Games/Vantor/Vantor|-nopatch", 257, 257},
        RunCase{"NoProductsStillRestarts", {}, false, false, "C:\\Vantor", "Vantor", "/Vantor/Vantor|-nopatch", -1,
                257},
        RunCase{"NoExeNoRestart", {}, true, false, "C:\\Vantor", nullptr, kNone, 257, 257},
        RunCase{"NoDirectoryNoRestart", {}, true, false, nullptr, "Vantor", kNone, 257, 257},
        RunCase{"AnExeWithAPathIsRefused", {}, true, false, "C:\\Vantor", "..\\..\\bin\\sh", kNone, 257, 257},
        RunCase{"AnExeWithASlashIsRefused", {}, true, false, "C:\\Vantor", "bin/sh", kNone, 257, 257}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// What a person sees: dialog 102 as it starts, during an update and under an
// error box, pixel for pixel.
TEST_F(PatcherTest, TheStatusWindowGoldens)
{
    Product("Kelvra", "C:\\Games\\Kelvra", "Kelvra");
    // The same step is used twice in the script: the first gate holds the worker before any
    // callback, the second after the progress callbacks and before the error result.
    const Step gate{0, "", -1, false, true};
    fakepatch::Script({{"Kelvra",
                        {{gate,
                          {kPatchCbUpdateStarting, "Updating", -1, false, false},
                          {kPatchCbMessage, "Updating version 1 to 2", -1, false, false},
                          {kPatchCbProgressSteps, "", 8, false, false},
                          {kPatchCbProgressStep, "", -1, true, false},
                          {kPatchCbProgressStep, "", -1, true, false},
                          {kPatchCbProgressStep, "", -1, true, false},
                          {kPatchCbDownloading, "Downloading data\\table.dat", -1, false, false},
                          gate},
                         kPatchFileCheck}}});
    // Replaces the logging hook with the real message box, since this test needs its window and
    // its pixels.
    Hooks().messageBox = [](HWND owner, const char* text, const char* caption, UINT type) {
        return MessageBoxA(owner, text, caption, type);
    };
    testsupport::WindowDriver driver;
    // Declared before the dialog and so destroyed after it; the handler below uses them by
    // reference from the worker's thread.
    std::mutex boxLock;
    std::condition_variable boxChanged;
    HWND box = nullptr;
    bool boxDone = false;
    // On the worker's thread, once the box is up and painted: hand it to the
    // test and wait until its pixels are taken.
    driver.OnModal([&](HWND window) {
        std::unique_lock lk(boxLock);
        box = window;
        boxChanged.notify_all();
        boxChanged.wait(lk, [&] { return boxDone; });
        // Ends the box as if OK had been pressed, which lets the worker go on and finish the walk.
        win::EndModalLoop(window, IDOK);
    });
    auto untilGate = [&] {
        // The worker's callbacks send messages to this thread and block until they are handled, so
        // waiting without pumping would never reach the gate. The loop gives up after 500 waits of
        // 10 ms, about five seconds; the last Pump handles what is still queued.
        for (int i = 0; i < 500 && !fakepatch::WaitAtGate(10); ++i) driver.Pump();
        driver.Pump();
    };
    CPatcherDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_PATCHER, nullptr));
    const HWND window = dlg.GetSafeHwnd();
    untilGate();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(Text(window), "Obranet Auto Patcher");
    EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(window), kGolden + "/patcher_start.png", 0));

    fakepatch::Release();
    untilGate();
    // Each 50 ms advance moves the clip by one frame, so five of them lead to frame 5.
    for (int i = 0; i < 5; ++i) driver.Advance(50); // the clip runs: five frames on
    EXPECT_EQ(ui::AnimateFrame(dlg.m_animation), 5);
    // The script set a range of 8 steps and then made three of them.
    EXPECT_EQ(SendMessageA(dlg.m_progress, PBM_GETPOS, 0, 0), 3);
    EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(window), kGolden + "/patcher_progress.png", 0));

    // Opens the second gate: the library call returns its file check error, and the worker puts up
    // the box.
    fakepatch::Release();
    {
        std::unique_lock lk(boxLock);
        // The lock is let go while pumping, because the box needs this thread to handle messages
        // and the handler needs the lock to report its window. Waiting in slices of 10 ms keeps
        // the pumping going.
        while (!box) {
            lk.unlock();
            driver.Pump();
            lk.lock();
            boxChanged.wait_for(lk, std::chrono::milliseconds(10));
        }
    }
    driver.Pump();
    EXPECT_FALSE(IsWindowEnabled(window)); // the box's owner waits for it
    EXPECT_EQ(Text(driver.Find(box, IDC_MESSAGE_TEXT)), "Kelvra : Patch file verification failed. Update aborted.");
    // Both snapshots are taken while the handler still holds the box open; once boxDone is set,
    // the box may vanish at any moment.
    EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(window), kGolden + "/patcher_error_owner.png", 0));
    EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(box), kGolden + "/patcher_error_box.png", 0));
    {
        std::lock_guard lk(boxLock);
        // Set under the lock, so the handler cannot check it, miss the change and then sleep
        // through the notification.
        boxDone = true;
        boxChanged.notify_all();
    }
    // The window closes by itself once the end of the walk has been handled, which needs pumping
    // here. The loop is bounded so that a window that stays open fails the check below instead of
    // hanging the test.
    for (int i = 0; i < 500 && IsWindow(window); ++i) {
        driver.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(IsWindow(window));
    // Closing the window must also post the quit message, for that is what ends the program's
    // message loop.
    EXPECT_TRUE(driver.QuitSeen());
}

} // namespace
