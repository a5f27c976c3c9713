/*
 * Forwards the sound calls made on a base object to whichever manager is registered, and keeps
 * that registration valid over the managers' lifetimes.
 */
#include "sound/HvSoundMgr.h"

HvSoundMgr* HvSoundMgr::GetInstance()
{
    if (!s_instance) {
        // Lives for the program, as the game's own does.
        static HvSoundMgr plain;
        // Registered here rather than in the constructor, so merely creating a manager does not
        // replace the current one.
        s_instance = &plain;
    }
    return s_instance;
}

HvSoundMgr::HvSoundMgr() = default;

HvSoundMgr::~HvSoundMgr()
{
    UnregisterManagerHooks();
    // Destroying a manager that is not the registered one must leave the registration alone.
    if (s_instance == this) s_instance = nullptr;
}

int32_t HvSoundMgr::Initialize(HWND window, bool)
{
    window_ = window;
    return HvManager::Initialize();
}

int32_t HvSoundMgr::RegisterHandlers()
{
    return RegisterManagerHooks();
}

void HvSoundMgr::PlaySound2D(const char* wave, float volume)
{
    if (HvSoundMgr* t = Target()) t->PlaySound2D(wave, volume);
}

void HvSoundMgr::PlayVoiceStream(const char* wave, bool stopMusic, bool)
{
    if (HvSoundMgr* t = Target()) t->PlayVoiceStream(wave, stopMusic, true);
}

void HvSoundMgr::OnVoiceStreamEnd()
{
    if (HvSoundMgr* t = Target()) t->OnVoiceStreamEnd();
}

void HvSoundMgr::PlayMusic(const char* wave, int32_t loopCount, bool fadeIn)
{
    if (HvSoundMgr* t = Target()) t->PlayMusic(wave, loopCount, fadeIn);
}

void HvSoundMgr::StopMusic(bool fadeOut)
{
    if (HvSoundMgr* t = Target()) t->StopMusic(fadeOut);
}
