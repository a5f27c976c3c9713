/*
 * Turns screen requests into calls on the game's managers and on a few files, then hands back
 * plain values the screens can show. Managers are looked up again at the time of a call and no
 * manager pointer is kept here, so a screen can ask before a manager exists or after it has gone.
 * What is kept between calls is the installed services pointer, the training flag and the play
 * mode. Some answers build on others through virtual calls, as IsPlaying does on GetState and
 * IsClient on IsHosting, so overriding one in a derived class changes the answers that depend on
 * it.
 */
#include "screens/OrlScreenServices.h"

#include <sys/stat.h>

#include <fstream>

#include "core/PathMapper.h"
#include "core/UserFolders.h"
#include "ai/OrlAIMgr.h"
#include "ai/controllers/AIFireTeamController.h"
#include "data/CampaignStateFile.h"
#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "data/TOEFile.h"
#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "foundation/HvStrMgr.h"
#include "display/OrlDisplayMgr.h"
#include "foundation/HvFileName.h"
#include "framework/HvGameDirectories.h"
#include "framework/HvGameMgr.h"
#include "framework/HvNetworkMgr.h"
#include "framework/IOrlSimulationMgr.h"
#include "multiplayer/OrlSaveGameHeader.h"
#include "sim/IOrlSimController.h"
#include "sim/OrlSimulationMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlNetworkMgr.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "render/backends/HvD3D8RenderDevice.h"
#include "screens/UIOptions.h"
#include "ui/OrlInputMgr.h"
#include "framework/IOrlSoundMgr.h"
#include "sound/OrlSoundMgr.h"
#include "ui/OrlUIMgr.h"
#include "win/Win.h"

namespace {
// Answers while nothing is installed, so Get has an object to return without any set-up call.
OrlScreenServices g_base;
// A borrowed pointer: whoever installs services must install others, or null, before destroying
// them, otherwise Get would return a dangling reference.
OrlScreenServices* g_installed = nullptr;
// This flag and the play mode below sit at file level rather than in the class, so all service
// objects share them and they survive a change of the installed one.
bool g_training = false;
int32_t g_playMode = 0;

// A text pair of the mission record: the localised text of the id, or the
// stored text when the id is -1.
HvWString Localised(const HvString& stored, int32_t id)
{
    // The id is used only when it is not -1 and a string manager exists. Without the manager, even
    // a real id falls through to the stored text below.
    if (id != -1)
        if (HvStrMgr* strings = HvStrMgr::Get()) return strings->GetText(uint32_t(id));
    return HvWString(stored.CStr());
}

// Consumes the caller's reference on both paths: the router releases the message after posting,
// and without a router it is released here. Callers must not touch the message afterwards. Null is
// accepted, so the result of Create can be passed straight in.
void PostToLocal(HvGameMessage* m)
{
    if (!m) return;
    m->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
        router->PostAndRelease(m);
    else
        m->Release();
}
} // namespace

OrlScreenServices& OrlScreenServices::Get() { return g_installed ? *g_installed : g_base; }
void OrlScreenServices::Install(OrlScreenServices* services) { g_installed = services; }

uint32_t OrlScreenServices::GetVersion() const
{
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules ? rules->GetVersion() : 0;
}

bool OrlScreenServices::GetProgramTime(std::tm& local) const
{
    // stat follows the /proc link, so the time read is that of the running program's file and not
    // of the link itself.
    struct stat st {};
    if (stat("/proc/self/exe", &st) != 0) return false;
    const time_t when = st.st_mtime;
    // localtime_r fills the caller's own struct, so the result does not depend on the static
    // buffer that localtime shares between calls.
    return localtime_r(&when, &local) != nullptr;
}

uint32_t OrlScreenServices::GetState() const
{
    const HvGameStateMgr* state = HvGameStateMgr::Existing();
    return state ? state->GetCurrentState() : 0;
}

void OrlScreenServices::PushState()
{
    if (HvGameStateMgr* state = HvGameStateMgr::Existing()) state->PushState();
}

void OrlScreenServices::SetTrainingMission(bool on) { g_training = on; }
bool OrlScreenServices::IsTrainingMission() const { return g_training; }

void OrlScreenServices::ReturnToMainMenu()
{
    // Message 183 is posted ahead of 181, so the state request is queued before the request that
    // changes the screens. PostToLocal copes with a null 183; the 181 message needs its own test
    // because parameters are added to it first.
    PostToLocal(HvGameMessage::Create(183));
    if (HvGameMessage* m = HvGameMessage::Create(181)) {
        m->AddParam(HvUIStr::Create(HvWString("")));
        m->AddParam(HvUIStr::Create(HvWString("MAIN")));
        m->AddParam(HvBool::Create(false));
        PostToLocal(m);
    }
}

// The phase is the top byte of the state word: 0x06020000 >> 24 is 6, which counts as playing.
// Without a state manager GetState gives 0 and the answer is false.
bool OrlScreenServices::IsPlaying() const { return (GetState() >> 24) == 6; }

int32_t OrlScreenServices::GetPlayMode() const { return g_playMode; }
void OrlScreenServices::SetPlayMode(int32_t mode) { g_playMode = mode; }

void OrlScreenServices::GetDisplaySize(int32_t& width, int32_t& height) const
{
    // The fallback size is written first, so both outputs are set on all paths. The display's size
    // replaces it only when width and height are both positive; a half-set size such as 800 x 0
    // still gives 640 x 480.
    width = 640;
    height = 480;
    if (const OrlDisplayMgr* display = OrlDisplayMgr::Existing()) {
        if (display->GetWidth() > 0 && display->GetHeight() > 0) {
            width = display->GetWidth();
            height = display->GetHeight();
        }
    }
}

void OrlScreenServices::GetMissionFacts(OrlMissionFacts& facts) const
{
    // Clears whatever the caller's struct held. Without this a reused struct would keep old texts,
    // and the objectives, which are appended below, would pile up from one call to the next.
    facts = OrlMissionFacts{};
    OrlDataMgr* data = OrlDataMgr::Existing();
    if (data) {
        // A mission chosen on a page (383) reads only its setup into the
        // current record until it loads; its shell facts (names, map shot,
        // place, date, weather) are those of the listed record of its file.
        const MissionFile* current = data->GetCurrentMission();
        const MissionFile* listed = data->GetMission(HvFileName(current->name.CStr()));
        // When the data manager does not list the file, the current record itself supplies the
        // facts.
        const MissionFile& m = listed ? *listed : *current;
        facts.missionName = Localised(m.missionName, m.missionNameId);
        facts.mapName = Localised(m.mapName, m.mapNameId);
        facts.mapShot = m.mapShotsFile.CStr();
        facts.location = Localised(m.locationText, m.locationId);
        facts.date = Localised(m.dateText, m.dateId);
        facts.time = Localised(m.timeText, m.timeId);
        facts.weather = m.weatherIndex;
        // Index 0xFFFF is the mark for no game type, so index 0 still counts as having one.
        facts.hasGameType = data->GetCurrentGameTypeIndex() != 0xFFFF;
    }
    if (const OrlRulesMgr* rules = OrlRulesMgr::Existing()) {
        facts.gameTypeName = rules->GetSelectedGameTypeName();
        facts.multiplayer = rules->IsMultiplayer();
        facts.difficulty = rules->GetDifficulty();
        for (int32_t i = 0; i < rules->GetObjectiveCount(); ++i) facts.objectives.push_back(rules->GetObjectiveText(i));
    }
    // Takes bits 16 to 23 of the state word: 0x06020000 >> 16 is 0x0602, and the mask leaves 2.
    // This is the byte just below the phase that IsPlaying tests.
    facts.sessionMode = int32_t((GetState() >> 16) & 0xFF);
}

HvWString OrlScreenServices::GetMissionName(const std::string& file) const
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    const MissionFile* m = data ? data->GetMission(HvFileName(file.c_str())) : nullptr;
    // Covers both a missing data manager and a file it has no record for, so the caller always
    // gets a name to show.
    if (!m) return HvWString("Custom Mission");
    return Localised(m->missionName, m->missionNameId);
}

std::string OrlScreenServices::GetMapShot(const std::string& file) const
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    const MissionFile* m = data ? data->GetMission(HvFileName(file.c_str())) : nullptr;
    return m ? m->mapShotsFile.CStr() : "";
}

// Works on the data manager's own organisation document, not on a copy: whatever it held is
// replaced by the training one and stays replaced after the call, even when the write fails.
bool OrlScreenServices::SaveTrainingOrganisation(const std::string& target)
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    HvFileData* files = HvFileData::Get();
    if (!data || !files) return false;
    TOEFile* toe = data->GetTOE();
    // Emptied before the load, so that nothing of the previous organisation is written out when
    // "training.toe" cannot be opened.
    toe->Reset();
    // A missing or damaged "training.toe" leaves the document empty; it is
    // written all the same.
    const int32_t in = files->Open(HvString("training.toe"));
    if (in >= 0) {
        toe->LoadFromFile(in);
        files->CloseIndex(in);
    }
    // The record of "avatar.toe" names the written file, so the mission load
    // reads this one.
    const int32_t out = files->Open(HvString("avatar.toe"));
    HvFileDataEntry* entry = files->GetEntry(out);
    if (!entry) return false;
    // The path must be changed before SaveToFile, because the save writes through this file index
    // and would otherwise go to the place the record named before.
    entry->path.SetPath(HvString(target.c_str()));
    entry->found = 1;
    const bool ok = toe->SaveToFile(out);
    files->CloseIndex(out);
    return ok;
}

int32_t OrlScreenServices::GetLoadingHintCount() const
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    return data ? data->GetLoadingTextCount() : 0;
}

bool OrlScreenServices::ReadLoadingHint(int32_t index, size_t maxBytes, std::string& bytes) const
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    const HvFileName* file = data ? data->GetLoadingTextFile(index) : nullptr;
    if (!file) return false;
    std::ifstream in(core::ToHostPath(file->CStr()));
    if (!in) return false;
    // The buffer is sized to the cap first because read writes straight into it, then shrunk to
    // what arrived. With a cap of 4096 and a 100-byte file, gcount is 100 and the string ends up
    // 100 bytes long. A read that stops short sets the stream's fail state, which is expected here
    // and still returns true.
    bytes.assign(maxBytes, '\0');
    in.read(bytes.data(), std::streamsize(maxBytes));
    bytes.resize(size_t(in.gcount()));
    return true;
}

bool OrlScreenServices::HasReplays() const
{
    const HvGameStateMgr* state = HvGameStateMgr::Existing();
    const HvGameDirectories* folders = state ? state->GetDirectories() : nullptr;
    if (!folders) return false;
    HvFileName search;
    const bool found = search.FindFirst(HvString("*.rpf"), folders->replayFolder);
    // The search is closed whether or not a file matched, and before the answer is returned; only
    // the first match matters.
    search.FindClose();
    return found;
}

std::string OrlScreenServices::ResolveFile(const std::string& name) const
{
    HvFileName file(name.c_str());
    file.Resolve();
    return file.CStr();
}

bool OrlScreenServices::FileExists(const std::string& path) const { return HvFileName(path.c_str()).Exists(); }

std::string OrlScreenServices::TempFolder() const { return core::ToHostPath("data\\temp"); }

void OrlScreenServices::StartSound()
{
    // The readiness test makes repeated calls harmless: a device that is already open is not
    // opened again.
    if (OrlSoundMgr* sound = OrlSoundMgr::Existing())
        if (!sound->IsDeviceReady()) sound->OpenDevice();
}

void OrlScreenServices::StopSound()
{
    if (OrlSoundMgr* sound = OrlSoundMgr::Existing()) sound->CloseDevice(false);
}

void OrlScreenServices::PlayShellMusic()
{
    if (OrlSoundMgr* sound = OrlSoundMgr::Existing()) sound->PlayMenuMusic();
}

void OrlScreenServices::PlayMusic(const char* wave, int32_t loops, bool fadeIn)
{
    if (OrlSoundMgr* sound = OrlSoundMgr::Existing()) sound->PlayMusic(wave, loops, fadeIn);
}

void OrlScreenServices::UpdateNetworkSettings()
{
    if (OrlNetworkMgr* net = OrlNetworkMgr::Existing()) net->UpdateNetworkSettings();
}

HvMediaPlayer* OrlScreenServices::CreateMediaPlayer()
{
    OrlUIMgr* ui = OrlUIMgr::Existing();
    return ui ? ui->CreateMediaPlayer() : nullptr;
}

// Counterpart of CreateMediaPlayer: the player goes back to the UI manager that made it and must
// not be deleted by the screen. Null is ignored, so a failed creation needs no special case.
void OrlScreenServices::DestroyMediaPlayer(HvMediaPlayer* player)
{
    if (!player) return;
    if (OrlUIMgr* ui = OrlUIMgr::Existing()) ui->DestroyMediaPlayer(player);
}

void OrlScreenServices::PostCharacter(uint32_t character, uint32_t keyData)
{
    const OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    HWND window = display ? display->GetWindow() : nullptr;
    // PostMessageA only queues the character and returns at once, so the window handles it later,
    // when its message loop reaches it. The caller must not expect the effect to be visible yet.
    if (window) PostMessageA(window, WM_CHAR, character, keyData);
}

// --- The options screen ---

OrlOptions* OrlScreenServices::GetOptions()
{
    OrlStateMgr* state = OrlStateMgr::Existing();
    return state ? state->GetOptions() : nullptr;
}

// The caller owns the new record, which is separate from the live one GetOptions points to, so
// changing it leaves the running settings alone. Without a state manager it is built with null
// directories.
std::unique_ptr<OrlOptions> OrlScreenServices::CreateDefaultOptions()
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    return std::make_unique<OrlOptions>(state ? state->GetDirectories() : nullptr);
}

void OrlScreenServices::SetCampaignMode(bool on)
{
    if (OrlDataMgr* data = OrlDataMgr::Existing()) data->SetCampaignMode(on);
}

bool OrlScreenServices::IsCampaignMode() const
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    return data && data->IsCampaignMode();
}

CampaignStateFile* OrlScreenServices::GetCampaignState()
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    // The campaign flag is checked as well as the record, so a state left in the data manager
    // after campaign mode is switched off is not handed out.
    return data && IsCampaignMode() ? data->GetCurrentCampaignState() : nullptr;
}

// Unlike GetCampaignState, this does not look at the campaign flag: it saves whenever a current
// state exists, under that state's own file name. A failed save is only logged, so the caller
// learns nothing of it.
void OrlScreenServices::SaveCampaignState()
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    const CampaignStateFile* state = data ? data->GetCurrentCampaignState() : nullptr;
    if (state && !data->SaveCurrentCampaignState(state->GetFileName()))
        HvLog::Line("OrlScreenServices: the campaign state could not be saved");
}

int32_t OrlScreenServices::GetDifficulty() const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetDifficulty() : 0;
}

bool OrlScreenServices::IsMultiplayer() const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules && rules->IsMultiplayer();
}

bool OrlScreenServices::IsHosting() const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return IsMultiplayer() && rules && rules->IsServer();
}

// The outputs are written only on success, after all the tests, so on false the caller's id and
// name keep their old values.
bool OrlScreenServices::GetLocalPlayer(int8_t& id, HvString& name) const
{
    if (!IsMultiplayer()) return false;
    OrlStateMgr* state = OrlStateMgr::Existing();
    const OrlPlayerInfo* player = state ? state->GetLocalPlayerInfo() : nullptr;
    if (!player) return false;
    id = player->systemID;
    name = player->username;
    return true;
}

void OrlScreenServices::SetGamma(float gamma)
{
    if (OrlDisplayMgr* display = OrlDisplayMgr::Existing()) display->SetGamma(gamma);
}

void OrlScreenServices::SetDisplayMode(int32_t width, int32_t height)
{
    if (OrlDisplayMgr* display = OrlDisplayMgr::Existing()) display->ApplyDisplayOptions(width, height);
}

std::vector<UIOptionsDisplayMode> OrlScreenServices::GetDeviceModes() const
{
    std::vector<UIOptionsDisplayMode> out;
    const OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    const HvD3D8RenderDevice* device = display ? display->GetDevice() : nullptr;
    if (!device) return out;
    const HvD3D8ModeInfo* first = nullptr;
    uint32_t count = 0;
    device->GetModeTable(first, count);
    // The table is the device's own and is only read here; a null table yields an empty list. Its
    // surface formats are reduced to a bit count, so two formats of equal depth give entries that
    // look the same to the screen.
    for (uint32_t i = 0; first && i < count; ++i)
        out.push_back({first[i].width, first[i].height, uint32_t(HvD3D8RenderDevice::ColorBitsOf(first[i].format))});
    return out;
}

// The screen's mode carries only a bit count, while the device needs a surface format to judge
// depth support. The mode table is therefore searched again, and the first row with the same
// width, height and colour bits supplies the format. A mode that is not in the table counts as
// unsupported.
bool OrlScreenServices::IsDepthSupported(const UIOptionsDisplayMode& mode, int32_t depthBits) const
{
    const OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    const HvD3D8RenderDevice* device = display ? display->GetDevice() : nullptr;
    if (!device) return false;
    const HvD3D8ModeInfo* first = nullptr;
    uint32_t count = 0;
    device->GetModeTable(first, count);
    for (uint32_t i = 0; first && i < count; ++i)
        if (first[i].width == mode.width && first[i].height == mode.height &&
            uint32_t(HvD3D8RenderDevice::ColorBitsOf(first[i].format)) == mode.bits)
            return device->IsDepthBitsSupported(first[i].format, uint32_t(depthBits));
    return false;
}

// The renderer keeps no mipmapping switch of its own: the texture reloads
// that follow a change read the options' flag.
void OrlScreenServices::SetDefaultMipMapping(bool) {}

void OrlScreenServices::ReloadTextures(int32_t category, int32_t detail)
{
    if (OrlDisplayMgr* display = OrlDisplayMgr::Existing())
        display->SetTextureQuality(uint32_t(category), detail, true);
}

// Only sets the flag on the render device; no texture is reloaded by this call.
void OrlScreenServices::SetTextureCompression(bool on)
{
    const OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    if (HvD3D8RenderDevice* device = display ? display->GetDevice() : nullptr) device->compressTextures = on;
}

void OrlScreenServices::StartVolumePreview()
{
    if (IOrlSoundMgr* sound = IOrlSoundMgr::Existing()) sound->BeginOptionsPreview();
}

void OrlScreenServices::StopVolumePreview()
{
    if (IOrlSoundMgr* sound = IOrlSoundMgr::Existing()) sound->EndOptionsPreview();
}

void OrlScreenServices::PreviewVolume(int32_t channel, float level, float master)
{
    if (IOrlSoundMgr* sound = IOrlSoundMgr::Existing()) sound->PreviewSound(channel, level, master);
}

// The way out of menu use does not restore a remembered set: the input manager picks the bindings
// for the state the game is in at that moment. Change the state first if the new one should
// decide.
void OrlScreenServices::SetMenuInput(bool menu)
{
    OrlInputMgr* input = OrlInputMgr::Existing();
    if (!input) return;
    if (menu)
        input->ApplyMenuBindings();
    else
        input->ApplyBindingsForState();
}

void OrlScreenServices::SetHudShown(bool shown)
{
    if (OrlDisplayMgr* display = OrlDisplayMgr::Existing()) display->SetHudEnabled(shown);
}

void OrlScreenServices::SetKeyCapture(bool on)
{
    OrlInputMgr* input = OrlInputMgr::Existing();
    if (!input) return;
    if (on)
        input->EnableKeyCapture();
    else
        input->DisableKeyCapture();
}

// The game manager's first flag, which it hands down to every child manager.
void OrlScreenServices::ResumeGame()
{
    // The flag is cleared only when it is set, so resuming a game that is not paused does nothing.
    // Pauses are not counted: one ResumeGame undoes any number of PauseGame calls.
    if (HvGameMgr* game = HvGameMgr::Existing(); game && game->HasFlag1()) game->ClearFlag1();
}

void OrlScreenServices::ReloadData()
{
    if (OrlDataMgr* data = OrlDataMgr::Existing()) data->ReloadAll();
}

// Points at the input manager's own mapping, so edits through it take effect there directly. It
// must not be deleted, nor kept longer than the manager lives.
KeyMapping* OrlScreenServices::GetKeyMapping()
{
    OrlInputMgr* input = OrlInputMgr::Existing();
    return input ? &input->GetCurrentMapping() : nullptr;
}

KeyMapping* OrlScreenServices::GetDefaultKeyMapping()
{
    OrlInputMgr* input = OrlInputMgr::Existing();
    return input ? &input->GetDefaultMapping() : nullptr;
}

void OrlScreenServices::LoadKeyMap(const std::string& path)
{
    if (OrlInputMgr* input = OrlInputMgr::Existing()) input->LoadKeyFile(HvString(path.c_str()));
}

std::string OrlScreenServices::DefaultSaveFolder() const
{
    const HvGameStateMgr* state = HvGameStateMgr::Existing();
    const HvGameDirectories* folders = state ? state->GetDirectories() : nullptr;
    return folders ? core::ToHostPath(folders->saveFolder.CStr()) : std::string();
}

std::vector<std::string> OrlScreenServices::GetLocalAddresses() const
{
    // Collecting into a set drops duplicates and sorts the addresses as text, not by number, so
    // one starting with "10" comes before one starting with "9".
    std::set<std::string> all;
    if (const OrlNetworkMgr* net = OrlNetworkMgr::Existing()) net->GetLocalAddresses(all);
    return {all.begin(), all.end()};
}

// --- The in-game panels and the saved games ---

std::string OrlScreenServices::CurrentSaveFolder() const
{
    const HvGameStateMgr* state = HvGameStateMgr::Existing();
    const HvGameDirectories* folders = state ? state->GetDirectories() : nullptr;
    return folders ? core::ToHostPath(folders->currentSaveFolder.CStr()) : std::string();
}

// Expects a host path and opens it as given, without the ToHostPath step used for the game's own
// folder names. Binary mode keeps the header's bytes unchanged. On false the header may be partly
// filled and should not be used.
bool OrlScreenServices::ReadSaveHeader(const std::string& path, OrlSaveGameHeader& header) const
{
    std::ifstream in(path, std::ios::binary);
    return in && header.Read(in);
}

std::string OrlScreenServices::CampaignStateName() const
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    const CampaignStateFile* state = data && IsCampaignMode() ? data->GetCurrentCampaignState() : nullptr;
    return state ? std::string(state->GetFileName().GetFileName().CStr()) : std::string();
}

// A state that forbids saving counts only in campaign mode; outside it, or without a state, saving
// is not forbidden.
bool OrlScreenServices::CampaignForbidsSaving() const
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    const CampaignStateFile* state = data && IsCampaignMode() ? data->GetCurrentCampaignState() : nullptr;
    return state && state->noSaves != 0;
}

void OrlScreenServices::CloseOpenFile(const std::string& path)
{
    if (HvFileData* finder = HvFileData::Get()) finder->Close(HvString(path.c_str()));
}

// Mirror of ResumeGame: the flag is raised only when it is down, so a second pause has no further
// effect.
void OrlScreenServices::PauseGame()
{
    if (HvGameMgr* game = HvGameMgr::Existing(); game && !game->HasFlag1()) game->SetFlag1();
}

// Not the plain opposite of IsHosting: in a single-player game both are false.
bool OrlScreenServices::IsClient() const { return IsMultiplayer() && !IsHosting(); }

bool OrlScreenServices::IsPlayingJournal() const
{
    const HvNetworkMgr* net = HvNetworkMgr::Existing();
    return net && net->IsPlaying();
}

bool OrlScreenServices::IsRecordingJournal() const
{
    const HvNetworkMgr* net = HvNetworkMgr::Existing();
    return net && net->IsRecording();
}

int32_t OrlScreenServices::GetObjectiveCount() const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetObjectiveCount() : 0;
}

HvWString OrlScreenServices::GetObjectiveText(int32_t index) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetObjectiveText(index) : HvWString(u"");
}

int32_t OrlScreenServices::GetObjectiveState(int32_t index) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetObjectiveState(index) : 0;
}

std::string OrlScreenServices::GetCurrentMissionFile() const
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    const MissionFile* mission = data ? data->GetCurrentMission() : nullptr;
    return mission ? std::string(mission->GetFileName().CStr()) : std::string();
}

std::string OrlScreenServices::GetGameTypeFile() const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    // && binds tighter than ?:, so the file is asked for only when the rules manager exists and a
    // game type is selected.
    return rules && rules->HasSelectedGameType() ? std::string(rules->GetGameTypeFile().CStr()) : std::string();
}

// Every simulated human's gunfire and explosive counts and name, by object id,
// kept in the data manager's shooter table for the after-action report.
void OrlScreenServices::CaptureMissionStats()
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    // The simulation is looked up only when there is a data manager, because the table to be
    // filled belongs to it. Call this while the simulation still exists; without one the table is
    // left as it was.
    if (OrlSimulationMgr* sim = data ? OrlSimulationMgr::Existing() : nullptr) sim->CopyShooterStatistics(data->GetShooterTable());
}

// The current state to the server group's peers, which adopt its phase; the
// state manager sends it only from the group's own player.
void OrlScreenServices::ShareState()
{
    if (HvGameStateMgr* state = HvGameStateMgr::Existing()) state->BroadcastState(1, true, false, false, false);
}

void OrlScreenServices::SetSaveName(const HvWString& name)
{
    if (OrlStateMgr* state = OrlStateMgr::Existing()) state->SetPendingSaveTitle(name);
}

void OrlScreenServices::SetDifficulty(int32_t difficulty)
{
    if (OrlRulesMgr* rules = OrlRulesMgr::Existing()) rules->SetDifficulty(difficulty);
}

void OrlScreenServices::SetCursorPosition(int32_t x, int32_t y)
{
    if (OrlInputMgr* input = OrlInputMgr::Existing()) input->SetCursor(x, y);
}

namespace {
// Gives the simulation's current subject, but only if it has a simulated human behind it. Other
// subjects are treated like none, so callers need a single null test.
IOrlSimController* PlayerSoldier()
{
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    IOrlSimController* subject = sim ? sim->GetSubjectInterface() : nullptr;
    return subject && subject->GetSimHuman() ? subject : nullptr;
}
} // namespace

bool OrlScreenServices::IsPlayerOut() const
{
    // The phase is tested first because a missing soldier means "out" only during play; in the
    // menus there is no soldier either, and the answer must be false.
    if (!IsPlaying()) return false;
    IOrlSimController* soldier = PlayerSoldier();
    return !soldier || soldier->IsDisabled();
}

// True needs a soldier, a rules manager and a known unit together. The dead flag is written only
// then, so callers must not read it after false.
bool OrlScreenServices::GetLocalSoldier(int32_t& company, int32_t& platoon, int32_t& team, bool& dead) const
{
    IOrlSimController* soldier = PlayerSoldier();
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    if (!soldier || !rules || !rules->GetLocalUnit(company, platoon, team)) return false;
    dead = soldier->IsDisabled();
    return true;
}

bool OrlScreenServices::GetFireTeamRules(int32_t& formation, int32_t& movement, int32_t& combat) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    const OrlAIMgr* ai = OrlAIMgr::Existing();
    // Local variables receive the unit, so the lookup leaves the caller's three outputs alone;
    // they are written only once the controller has been found.
    int32_t company = 0, platoon = 0, team = 0;
    if (!rules || !ai || !rules->GetLocalUnit(company, platoon, team)) return false;
    const AIFireTeamController* controller = ai->GetFireTeam(company, platoon, team);
    if (!controller) return false;
    formation = controller->formationROE;
    movement = controller->GetMovementRule();
    combat = controller->GetCombatRule();
    return true;
}

bool OrlScreenServices::IsLocalPlatoonLeader(int32_t company, int32_t platoon) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules && rules->IsLocalPlayerPlatoonLeader(company, platoon);
}

int32_t OrlScreenServices::LookedAtObject(float range) const
{
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    IOrlSimController* soldier = PlayerSoldier();
    if (!sim || !soldier) return -1;
    bool sameSide = false;
    float distance = 0.0f;
    // GetLookTarget also reports the side, which is ignored here, so friend and foe alike are
    // returned. Its distance is read only when there is a target, and the limit is inclusive: with
    // a range of 50, a target at exactly 50 still counts.
    IOrlSimController* target = sim->GetLookTarget(soldier, sameSide, distance);
    return target && distance <= range ? target->GetObjectId() : -1;
}

// Without a rules manager the mask is 0, in which no company's bit is set.
uint64_t OrlScreenServices::GetCompanyMask(int32_t company, int32_t relation) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetCompanyMask(company, relation) : 0;
}
