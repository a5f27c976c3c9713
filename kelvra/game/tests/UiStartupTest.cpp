// The UI manager's start-up in a whole game, each case in a fresh process of
// its own (the managers are singletons): which resource files it loads, the
// log line of each missing one, the tool's name read exactly, the front end
// opening on "MAIN", the texts of the shell folder's "strings.txt" files;
// the first screens of a game started from a command line.
#include "data/OrlDataMgr.h"
#include "foundation/HvLog.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvNetworkMgr.h"
#include "game/KelvraGame.h"
#include "game/OrlGameMgr.h"
#include "ui/game/OrlRootContainer.h"
#include "ui/OrlUIMgr.h"
#include "ui/components/HvColorTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "testsupport/TempFolder.h"

namespace {

struct UiStartCase {
    const char* name;
    const char* title;
    std::vector<const char*> removed; // files taken out of the data folder
    const char* summary;              // what the child reports
    bool keyTexts = false;            // "strings.txt" in the data folder and the mod
    bool reload = false;              // the data folder's texts changed, then the data reloaded
};

void Write(const std::string& path, const char* text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Narrow(const HvWString& w)
{
    std::string out;
    for (const char16_t* c = w.GetBuffer(); c && *c; ++c) out += char(*c);
    return out;
}

std::string ReadWholeLog(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The parent's fresh folder (the test's, which the parent removes however
// the child ends) given a copy of the sample data and made the working
// folder and the user folder; the child's process exits when it cannot.
std::string EnterFreshGameFolder(const std::string& folder)
{
    const char* dir = folder.c_str();
    if (chdir(dir) != 0) std::_Exit(2);
    std::error_code ec;
    std::filesystem::copy(KELVRA_SAMPLE_DATA, "data", std::filesystem::copy_options::recursive, ec);
    setenv("CORVANE_HOME", dir, 1);
    return dir;
}


// Starts the game in a fresh folder and reports on stderr, one line:
// "r=<result> missing=<names> screens=<children> main=<0|1> tables=<n>".
[[noreturn]] void StartAndReport(const UiStartCase& c, const std::string& folder)
{
    EnterFreshGameFolder(folder);
    std::error_code ec;
    for (const char* f : c.removed) std::filesystem::remove(std::string("data/") + f, ec);
    if (c.keyTexts) {
        Write("data/shell/strings.txt", "greeting Hello\nfarewell Bye\n");
        Write("mods/origmiss/shell/strings.txt", "greeting Moin\n");
    }
    HvLog::CreateGlobal()->Open("Game.log");
    if (RegisterGameWindowClass(nullptr, false) != 0) std::_Exit(3);
    OrlGameMgr* game = OrlGameMgr::GetInstance();
    const int32_t r = game->Initialize(14, 0xC0000, 0xC0000, c.title, 0, nullptr, nullptr, const_cast<char*>(""), 1);
    HvLog::Get()->Flush();
    const std::string log = ReadWholeLog("Game.log");
    std::string missing;
    const std::string marker = "ERROR: could not load ";
    for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
        const size_t end = log.find('\n', at);
        missing += (missing.empty() ? "" : ",") + log.substr(at + marker.size(), end - at - marker.size());
    }
    OrlUIMgr* ui = OrlUIMgr::Existing();
    // As the mods tab's ACCEPT reloads the data: the keyed texts are read again.
    if (c.reload && OrlDataMgr::Existing()) {
        Write("data/shell/strings.txt", "greeting Hello\nfarewell Ciao\n");
        OrlDataMgr::Existing()->ReloadAll();
    }
    OrlRootContainer* root = ui ? ui->GetRootContainer() : nullptr;
    HvColorTableMgr* colours = HvColorTableMgr::Existing();
    std::fprintf(stderr, "r=%d missing=%s screens=%d main=%d tables=%d", r, missing.c_str(),
                 root ? root->GetChildCount() : -1, root && root->IsScreenOpen(HvWString("MAIN")) ? 1 : 0,
                 colours ? colours->GetTableCount() : 0);
    if (c.keyTexts && ui)
        std::fprintf(stderr, " greeting=%s farewell=%s", Narrow(ui->GetTextByKey(HvString("greeting"))).c_str(),
                     Narrow(ui->GetTextByKey(HvString("farewell"))).c_str());
    std::fprintf(stderr, "\n");
    std::_Exit(0);
}

class UiStartupTest : public ::testing::TestWithParam<UiStartCase> {};

TEST_P(UiStartupTest, LoadsWhatIsThereAndLogsWhatIsNot)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const UiStartCase& c = GetParam();
    const testsupport::TempFolder folder{"kelvra_uistart"};
    EXPECT_EXIT(StartAndReport(c, folder.path), ::testing::ExitedWithCode(0), std::string("r=") + c.summary);
}

// The sample "orl.res" has two screens ("MAIN", "GALLERY") and one colour table.
const UiStartCase kStartCases[] = {
    {"AllThere", kGameTitle, {}, "0 missing= screens=49 main=1 tables=1"},
    {"NoStrings", kGameTitle, {"strings.res"}, "0 missing=strings.res screens=49 main=1 tables=1"},
    {"NoFonts", kGameTitle, {"font.res"}, "0 missing=font.res screens=49 main=1 tables=1"},
    {"NoScreens", kGameTitle, {"orl.res"}, "0 missing=orl.res screens=0 main=0 tables=0"},
    {"NoneOfThem",
     kGameTitle,
     {"strings.res", "font.res", "orl.res"},
     "0 missing=strings.res,font.res,orl.res screens=0 main=0 tables=0"},
    // The tool reads only the colour tables and settings; its name is exact.
    {"Tool", "Vask", {}, "0 missing= screens=0 main=0 tables=1"},
    {"ToolNameInOtherCase", "vask", {}, "0 missing= screens=49 main=1 tables=1"},
    // Every "strings.txt" of the shell folder, the data folder's first, then
    // the mod's over it.
    {"KeyTextsOfDataAndMod", kGameTitle, {}, "0 missing= screens=49 main=1 tables=1 greeting=Moin farewell=Bye", true},
    // A reload of the data (the mods changed) reads every "strings.txt" again.
    {"KeyTextsReadAgainByADataReload", kGameTitle, {},
     "0 missing= screens=49 main=1 tables=1 greeting=Moin farewell=Ciao", true, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, UiStartupTest, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<UiStartCase>& info) { return std::string(info.param.name); });

// A game started from a command line, set up and run for some frames: which
// screens are open, which of the root's children are drawn, the state's mode
// (level 2) and the network manager's chosen host. A client started with
// "-client <host>" shows its connecting panel alone, not over the main menu,
// and is joining that host.
struct CommandLineStart {
    const char* name;
    const char* commandLine;
    const char* report; // the child's line after "open=", a regular expression
    const char* steps = nullptr; // an input script played from the start (KELVRA_INPUT_SCRIPT)
};

// One line on stderr: "open=<stack> drawn=<visible children> mode=<n> host=<text>".
[[noreturn]] void StartFromCommandLine(const CommandLineStart& c, const std::string& folder)
{
    const std::string dir = EnterFreshGameFolder(folder);
    if (c.steps) {
        Write(dir + "/steps.input", c.steps);
        setenv("KELVRA_INPUT_SCRIPT", (dir + "/steps.input").c_str(), 1);
    }
    HvLog::CreateGlobal()->Open("Game.log");
    if (RegisterGameWindowClass(nullptr, false) != 0) std::_Exit(3);
    OrlGameMgr* game = OrlGameMgr::GetInstance();
    std::string line = c.commandLine;
    if (game->Initialize(14, 0xC0000, 0xC0000, kGameTitle, 0, nullptr, nullptr, line.data(), 1) != 0) std::_Exit(4);
    game->Setup();
    game->Start();
    // Well past the start-up's queued requests: a screen still open then is
    // one a person sees, not one caught on its way.
    for (int32_t frame = 0; frame < 40; ++frame) game->Update();
    OrlUIMgr* ui = OrlUIMgr::Existing();
    OrlRootContainer* root = ui ? ui->GetRootContainer() : nullptr;
    if (!root) std::_Exit(5);
    std::string open, drawn;
    for (const HvComponent* s : root->ScreenStack()) open += (open.empty() ? "" : ",") + Narrow(s->name);
    for (int32_t i = 0; i < root->GetChildCount(); ++i)
        if (const HvComponent* child = root->GetComponentAt(i); child && child->IsVisible())
            drawn += (drawn.empty() ? "" : ",") + Narrow(child->name);
    const HvGameStateMgr* state = HvGameStateMgr::Existing();
    const HvNetworkMgr* net = HvNetworkMgr::Existing();
    const HvString host = net ? net->GetSelectedHostText() : HvString("-");
    std::fprintf(stderr, "open=%s drawn=%s mode=%u host=%s\n", open.c_str(), drawn.c_str(),
                 state ? unsigned((state->GetCurrentState() >> 16) & 0xFF) : 99u, host.CStr() ? host.CStr() : "");
    std::_Exit(0);
}

class CommandLineStartTest : public ::testing::TestWithParam<CommandLineStart> {};

TEST_P(CommandLineStartTest, ShowsItsFirstScreenAlone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const CommandLineStart& c = GetParam();
    const testsupport::TempFolder folder{"kelvra_cmdstart"};
    EXPECT_EXIT(StartFromCommandLine(c, folder.path), ::testing::ExitedWithCode(0),
                std::string("open=") + c.report + "\n");
}

const CommandLineStart kCommandLineStarts[] = {
    // No switches, intro movie on: the movie alone (it ends on the main menu).
    {"NoSwitches", "", "INTRO_MOVIE drawn=INTRO_MOVIE mode=0 host=.*"},
    // The connecting panel with its "Connecting..." dialog, joining (mode 3)
    // the host given.
    {"Client", "-client 127.0.0.1",
     "CONNECTING,DIALOG_CONNECT drawn=CONNECTING,DIALOG_CONNECT mode=3 host=127.0.0.1"},
    // Its join cancelled: the multiplayer page alone, back in the setup mode.
    {"ClientCancelled", "-client 127.0.0.1", "MULTI_SETUP drawn=MULTI_SETUP mode=1 host=",
     "10 click DIALOG_CONNECT/CANCEL\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineStartTest, ::testing::ValuesIn(kCommandLineStarts),
                         [](const ::testing::TestParamInfo<CommandLineStart>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
