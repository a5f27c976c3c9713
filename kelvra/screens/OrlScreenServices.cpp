#include "screens/OrlScreenServices.h"

#include <sys/stat.h>

#include "core/UserFolders.h"
#include "display/OrlDisplayMgr.h"
#include "foundation/HvFileName.h"
#include "framework/HvGameDirectories.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlNetworkMgr.h"
#include "sound/OrlSoundMgr.h"
#include "ui/OrlUIMgr.h"
#include "win/Win.h"

namespace {
OrlScreenServices g_base;
OrlScreenServices* g_installed = nullptr;
bool g_training = false;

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
    struct stat st {};
    if (stat("/proc/self/exe", &st) != 0) return false;
    const time_t when = st.st_mtime;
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
    PostToLocal(HvGameMessage::Create(183));
    if (HvGameMessage* m = HvGameMessage::Create(181)) {
        m->AddParam(HvUIStr::Create(HvWString("")));
        m->AddParam(HvUIStr::Create(HvWString("MAIN")));
        m->AddParam(HvBool::Create(false));
        PostToLocal(m);
    }
}

bool OrlScreenServices::HasReplays() const
{
    const HvGameStateMgr* state = HvGameStateMgr::Existing();
    const HvGameDirectories* folders = state ? state->GetDirectories() : nullptr;
    if (!folders) return false;
    HvFileName search;
    const bool found = search.FindFirst(HvString("*.rpf"), folders->replayFolder);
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

std::string OrlScreenServices::TempFolder() const { return core::UserDataFolder() + "/temp"; }

void OrlScreenServices::StartSound()
{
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

void OrlScreenServices::DestroyMediaPlayer(HvMediaPlayer* player)
{
    if (!player) return;
    if (OrlUIMgr* ui = OrlUIMgr::Existing()) ui->DestroyMediaPlayer(player);
}

void OrlScreenServices::PostCharacter(uint32_t character, uint32_t keyData)
{
    const OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    HWND window = display ? display->GetWindow() : nullptr;
    if (window) PostMessageA(window, WM_CHAR, character, keyData);
}
