// The client's sound events and the tooltip hook manager.
//
// Sound events are kept in the current user's registry under "AppEvents\":
// the scheme in use is the default value of "AppEvents\Schemes\" (".None":
// sounds off; ".Current" when the store names none); an event's sounds are the default values of
// "AppEvents\Schemes\Apps\<application>\<event>\.Current" and "\.Default",
// and its label the default value of "AppEvents\EventLabels\<event>".
// RegisterSound keeps a current sound the user chose. PlaySoundEvent looks
// up the event's sound of the scheme under the sound lock and hands the file
// to the sound player. The player plays it asynchronously by file name
// (PlaySoundA with SND_ASYNC | SND_FILENAME | SND_NODEFAULT); it is a slot
// (SetSoundEventPlayer) so that tests can record what would play, and with
// none the sound is looked up and not played. Sounds play to their end
// without waiting, and the platform frees what is left at exit, so
// StopPlayingSoundEvent, the place the program calls at exit, does nothing.
//
// CToolTipHookManager gives plain windows tool tips: one tool-tip control per
// parent window, and a message hook (WH_GETMESSAGE) of the thread that
// installed the first control, which relays the mouse messages (moves,
// presses and releases; not the double clicks) of the registered tool windows
// to their control. Meant for that thread; its maps are not locked.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "mfc/CString.h"
#include "mfc/CToolTipCtrl.h"
#include "mfc/CWnd.h"
#include "win/WindowTree.h"

void RegisterSound(CString application, CString event, CString label, CString waveFolder);
bool TranslateSound(CString event, CString label);
void PlaySoundEvent(const char* event, const char* application);
void LockSound();
void UnlockSound();
void StopPlayingSoundEvent();

namespace client {
// The player of sound files (the Windows-form path from the registry); the
// previous one. Null: sounds are not played. PlaySoundEventFile, the one in
// place at the start, plays the file with PlaySoundA.
using SoundEventPlayer = std::function<void(const std::string& file)>;
SoundEventPlayer SetSoundEventPlayer(SoundEventPlayer player);
void PlaySoundEventFile(const std::string& file);
} // namespace client

class CToolTipHookManager {
public:
    virtual ~CToolTipHookManager();

    void InstallHook(CWnd* parent);
    void AddTool(CWnd* parent, CWnd* tool, const char* text);
    void UninstallHook(CWnd* parent);

    // For tests: the hook is installed.
    static bool HookInstalled();

private:
    static LRESULT CALLBACK_Hook(int code, WPARAM wParam, LPARAM lParam);
};

CToolTipHookManager* GetToolTipHookManagerInstance();
