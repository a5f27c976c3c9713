// The bridge between the host's event sources and the thread's message queue.
//
// PumpWindowEvents, called by a message loop before it drains its queue, turns
// what happened since the last call into window messages:
// - SIGINT or SIGTERM (after InstallQuitSignalHandlers) posts WM_QUIT with
//   code 0, once per signal; the handler only sets a flag, so it is
//   async-signal-safe, and the program ends through its normal shutdown;
// - events of the SDL2 windows (WindowClass.h): focus gained/lost posts
//   WM_SETFOCUS and WM_ACTIVATEAPP(1) / WM_KILLFOCUS and WM_ACTIVATEAPP(0),
//   a close request WM_CLOSE, a new size the window's rect and WM_SIZE
//   (SIZE_RESTORED with the client size), minimising WM_SIZE(SIZE_MINIMIZED,
//   0 x 0), restoring or maximising WM_SIZE with the client size, text input
//   one WM_CHAR per Windows-1252 character (to the focus window when it lies
//   in the window typed into, else to that window), and SDL's own quit WM_QUIT.
//   Focus and close are posted; the sizes are sent, as Windows does.
// Every SDL2 call that reaches the display server (windows made, shown,
// hidden, raised or destroyed, events taken) is made on the thread that
// started the video, the main thread: on any other thread a class window gets
// no SDL2 window of its own (ui::StartDisplay shows it from its canvas), and
// the pump there only turns the quit signal into a message.
// Keyboard and mouse states are read by the input devices (platform/dinput)
// after a pump; they may watch the raw events through AddEventWatch.
#pragma once

#include <string>

#include "core/Types.h"
#include "win/Win.h"
#include "win/WindowTree.h"

union SDL_Event;

namespace win {

// Installs the SIGINT/SIGTERM handlers (idempotent).
void InstallQuitSignalHandlers();
// Whether a quit signal came in and was not yet turned into WM_QUIT.
bool QuitSignalPending();
// A program that ends on a quit signal by its own path (a log-off first)
// takes the signals itself with TakeQuitSignal; the pump then posts no WM_QUIT.
void LeaveQuitSignalsToProgram(bool program);
// True once for each signal that came in (clearing it).
bool TakeQuitSignal();
// Such a program's procedure for the signal: called on the thread that set
// it, inside whatever message loop runs there, as a timer's procedure is,
// while a signal is there that it has not taken (TakeQuitSignal). A signal
// wakes the main thread's wait, so set it there. Null: none.
void SetQuitSignalProc(TIMERPROC proc);

void PumpWindowEvents();
// The one window whose SDL2 key presses and releases also post WM_KEYDOWN
// and WM_KEYUP (wParam the virtual key, bit 30 of lParam on a repeat), as
// Windows does; null for none (the default: the input devices read the keys).
void PostKeyMessages(HWND window);
// The virtual-key code of an SDL2 key code; 0 for a key without one.
UINT VirtualKeyOfSdl(int32_t sdlKey);

// Starts SDL2's video once when a display exists (a display server is named in
// the environment, or SDL_VIDEODRIVER is set); false when headless. Only the
// process's main thread starts it; before that every other thread hears false.
bool VideoAvailable();
// Why a display that was named could not be started (SDL2's words), once
// VideoAvailable said false for it; empty when it started or none was named.
std::string VideoStartError();
// Whether the calling thread started the video (the one thread of SDL2's
// display calls).
bool OnVideoThread();
// Whether the video subsystem is already up, without starting it: for callers
// off the main thread, where starting SDL would leave its thread data behind.
bool VideoStarted();
// The SDL_Window* of a window, or null (headless, not a class window, or made
// off the video thread).
void* SdlWindowOf(HWND window);
// Puts another SDL2 window (made on the video thread) behind a class window
// that has one, and gives back the old one for the caller to destroy (after
// whatever it drew into it): the display swaps in a shaped window this way,
// since SDL2 shapes only windows made shaped. Null when the window had none.
void* ReplaceSdlWindow(HWND window, void* replacement);
// A window whose pixels its owner puts into its SDL2 window itself (a
// Direct3D device presenting into it, as the game's window): the display of
// the window tree leaves such a window alone. Set by the device; cleared when
// the window goes.
void MarkDeviceWindow(HWND window);
bool IsDeviceWindow(HWND window);

// Whether the desktop's window manager frames a top-level window of this
// style (title bar, close button, a way to move it): a window with a caption,
// or an overlapped one; a pop-up without a caption (a skinned window draws
// its own title) has no frame.
bool FramedByDesktop(DWORD style);
// The work area of the screen a person sees, in screen coordinates (what the
// desktop's panels leave); false headless and on SDL2's dummy and offscreen
// drivers.
bool ScreenWorkArea(RECT* area);
// Keeps a band of this height at the screen's bottom out of the work area, as
// the desktop's task bar is: the tray's stand-in windows stand there. The
// band only grows, from any thread.
void ReserveScreenBottom(int height);

using EventWatch = void (*)(const SDL_Event& event, void* user);
// Called for every SDL2 event the pump takes, before it is turned into a message.
void AddEventWatch(EventWatch watch, void* user);
void RemoveEventWatch(EventWatch watch, void* user);

} // namespace win
