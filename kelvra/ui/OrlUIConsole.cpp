#include "ui/OrlUIConsole.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "display/HvDisplayMgr.h"
#include "foundation/HvConsole.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "ui/game/OrlRootContainer.h"
#include "ui/OrlUIMgr.h"

namespace {

void Post(uint16_t id, HvObject* param = nullptr)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    if (!m) {
        if (param) param->Release();
        return;
    }
    if (param) m->AddParam(param);
    m->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
    m->Release();
}

void Print(const char* a, const char* b)
{
    if (HvConsole* console = HvConsole::GetInstance()) console->Printf("%s %s", a, b);
}

// The typed name, or null (with a line) when it is missing or not plain.
const char* NameArgument(int argc, char** argv)
{
    if (argc < 2 || !argv[1]) return nullptr;
    if (OrlUIConsole::IsPlainFileName(argv[1])) return argv[1];
    Print(argv[0], "takes a plain file name");
    return nullptr;
}

void LoadGame(void*, int argc, char** argv)
{
    if (const char* name = NameArgument(argc, argv)) Post(60, HvStr::Create(HvString(name)));
}

void SaveGame(void*, int argc, char** argv)
{
    const char* name = NameArgument(argc, argv);
    if (!name) return;
    if (OrlStateMgr* state = OrlStateMgr::Existing()) state->SetPendingSaveTitle(HvWString(u"ConsoleSave"));
    Post(59, HvStr::Create(HvString(name)));
}

void JournalRecordStart(void*, int argc, char** argv)
{
    if (argc >= 2) {
        const char* name = NameArgument(argc, argv);
        if (!name) return;
        if (HvGameStateMgr* state = HvGameStateMgr::Existing()) state->SetJournalOutputName(HvFileName(name));
    }
    Post(47);
}

void JournalPlayStart(void*, int argc, char** argv)
{
    if (argc >= 2) {
        const char* name = NameArgument(argc, argv);
        if (!name) return;
        if (HvGameStateMgr* state = HvGameStateMgr::Existing()) state->SetJournalInputName(HvFileName(name));
    }
    Post(52);
}

void JournalRecordStop(void*, int, char**) { Post(51); }
void JournalPlayStop(void*, int, char**) { Post(58); }

HvDisplayMgr* Display() { return HvDisplayMgr::GetInstance(); }

void TogglePerf(void*, int, char**)
{
    if (HvDisplayMgr* d = Display()) d->ToggleStatistics();
}

void ToggleFrameRate(void*, int, char**)
{
    if (HvDisplayMgr* d = Display()) d->ToggleFrameRate();
}

template <uint32_t kPage>
void TogglePage(void*, int, char**)
{
    if (HvDisplayMgr* d = Display()) d->ToggleStatisticsPage(kPage);
}

void SetGama(void*, int argc, char** argv)
{
    if (argc < 2 || !argv[1]) return;
    if (HvDisplayMgr* d = Display()) d->SetGamma(OrlUIConsole::ParseGamma(argv[1]));
}

template <uint16_t kMessage, OrlRulesMgr::Flag kFlag>
void Cheat(void*, int, char** argv)
{
    Post(kMessage);
    // Printed after posting: the new state unless delivery is deferred.
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    Print(argv[0], rules && rules->GetFlag(kFlag) ? "On" : "Off");
}

void Quit(void*, int, char**)
{
    Post(157);
    Post(151, HvBool::Create(true));
}

void ToggleUI(void*, int, char**)
{
    OrlUIMgr* ui = OrlUIMgr::Existing();
    if (OrlRootContainer* root = ui ? ui->GetRootContainer() : nullptr) root->shown = root->shown ? 0 : 1;
}

HvConsoleCmd g_loadGame("LoadGame", LoadGame);
HvConsoleCmd g_saveGame("SaveGame", SaveGame);
HvConsoleCmd g_journalRecordStart("JournalRecordStart", JournalRecordStart);
HvConsoleCmd g_journalRecordStop("JournalRecordStop", JournalRecordStop);
HvConsoleCmd g_journalPlayStart("JournalPlayStart", JournalPlayStart);
HvConsoleCmd g_journalPlayStop("JournalPlayStop", JournalPlayStop);
HvConsoleCmd g_togglePerf("ToggleShowPerfCounters", TogglePerf);
HvConsoleCmd g_perf("perf", TogglePerf);
HvConsoleCmd g_toggleFrameRate("ToggleShowFrameRate", ToggleFrameRate);
// The device's statistics pages 0 to 7 have the mask bits 1, 2, 4, 8, 16,
// 64, 32, 128: system memory (bit 64) is page 5, texture memory (32) page 6.
HvConsoleCmd g_total("ToggleShowTotalStats", TogglePage<0>);
HvConsoleCmd g_level("ToggleShowLevelStats", TogglePage<1>);
HvConsoleCmd g_actors("ToggleShowActorCharacterStats", TogglePage<2>);
HvConsoleCmd g_interface("ToggleShowInterfaceStats", TogglePage<3>);
HvConsoleCmd g_effects("ToggleShowEffectsStats", TogglePage<4>);
HvConsoleCmd g_system("ToggleShowSystemMemoryStats", TogglePage<5>);
HvConsoleCmd g_texture("ToggleShowTextureMemoryStats", TogglePage<6>);
HvConsoleCmd g_scene("ToggleShowSceneStats", TogglePage<7>);
HvConsoleCmd g_setGama("SetGama", SetGama);
HvConsoleCmd g_shadow("shadow", Cheat<32, OrlRulesMgr::kShadow>);
HvConsoleCmd g_teamShadow("teamshadow", Cheat<33, OrlRulesMgr::kTeamShadow>);
HvConsoleCmd g_superman("superman", Cheat<34, OrlRulesMgr::kSuperman>);
HvConsoleCmd g_teamSuperman("teamsuperman", Cheat<35, OrlRulesMgr::kTeamSuperman>);
HvConsoleCmd g_quit("Quit", Quit);
HvConsoleCmd g_toggleUI("ToggleUI", ToggleUI);

} // namespace

namespace OrlUIConsole {

void Link() {}

bool IsPlainFileName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxFileName || name == "." || name.find("..") != std::string_view::npos)
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

float ParseGamma(const char* text)
{
    double value = 0.0;
    if (text) {
        // from_chars reads the C locale's form whatever the program's locale.
        const char* end = text + std::strlen(text);
        if (std::from_chars(text, end, value).ec != std::errc()) value = 0.0;
    }
    if (std::isnan(value)) value = 0.0;
    if (value < kGammaLow) value = kGammaLow;
    if (value > kGammaHigh) value = kGammaHigh;
    return static_cast<float>(value);
}

} // namespace OrlUIConsole
