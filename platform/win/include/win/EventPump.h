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
//   one WM_CHAR per Windows-1252 character, and SDL's own quit WM_QUIT.
//   Focus and close are posted; the sizes are sent, as Windows does.
// Keyboard and mouse states are read by the input devices (platform/dinput)
// after a pump; they may watch the raw events through AddEventWatch.
#pragma once

#include "core/Types.h"
#include "win/Win.h"

union SDL_Event;

namespace win {

// Installs the SIGINT/SIGTERM handlers (idempotent).
void InstallQuitSignalHandlers();
// Whether a quit signal came in and was not yet turned into WM_QUIT.
bool QuitSignalPending();

void PumpWindowEvents();

// Starts SDL2's video once when a display exists (a display server is named in
// the environment, or SDL_VIDEODRIVER is set); false when headless.
bool VideoAvailable();
// Whether the video subsystem is already up, without starting it: for callers
// off the main thread, where starting SDL would leave its thread data behind.
bool VideoStarted();
// The SDL_Window* of a window, or null (headless, or not a class window).
void* SdlWindowOf(HWND window);

using EventWatch = void (*)(const SDL_Event& event, void* user);
// Called for every SDL2 event the pump takes, before it is turned into a message.
void AddEventWatch(EventWatch watch, void* user);
void RemoveEventWatch(EventWatch watch, void* user);

} // namespace win
