// PlaySoundA: a wave file played by file name, over OpenAL Soft.
//
// One sound plays at a time, as on Windows: every call replaces the sound
// playing (a null name only stops it, and returns once it has). SND_ASYNC
// returns at once; without it (SND_SYNC) the call returns when the sound has
// ended or another call has replaced it. The name is a Windows-form path,
// mapped through the path mapper. The file is read and checked (Wave.h) on the
// caller's thread, and a file that cannot be played changes nothing: the call
// returns FALSE and says why through OutputDebugStringA and LastPlayError.
// Without SND_FILENAME a name is a file name too, as there are no sound
// aliases here. There is no default system sound either, so SND_NODEFAULT
// changes nothing: a missing file plays nothing and gives FALSE. Other flags
// are refused (FALSE).
//
// A player thread, made on the first call, does all the OpenAL work, so no
// caller waits for the device: it opens the device for a sound, and frees the
// sound's buffers and then closes the device when the sound ends; at exit it
// stops and frees whatever is left. A device that cannot be opened is said
// through OutputDebugStringA and PlayerState::error; only a synchronous call
// can return FALSE for it. Headless machines and tests use OpenAL Soft's null
// backend (ALSOFT_DRIVERS=null).
// All functions are safe to call from several threads.
#pragma once

#include <string>

#include "core/Types.h"
#include "dsound/Wave.h"
#include "win/WindowClass.h"

constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_FILENAME = 0x00020000;

// hmod is unused (it serves resource sounds only).
BOOL PlaySoundA(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound);

namespace dsound {

// What the player is doing, for tests and diagnostics.
struct PlayerState {
    bool playing = false;    // a sound is playing now
    bool deviceOpen = false; // the sound device is open
    unsigned started = 0;    // sounds started since the process began
    std::string error;       // why the last sound handed to the device did not start ("": it did)
    // The last sound started: its host path, format and length.
    std::string hostPath;
    WaveFormat format;
    uint32_t frames = 0;
};
PlayerState CurrentPlayerState();

// Why the calling thread's last PlaySoundA returned FALSE ("" after a success).
std::string LastPlayError();

} // namespace dsound
