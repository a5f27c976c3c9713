// Private to platform_win: the table of SDL2 windows behind class windows.
#pragma once

#include "win/Win.h"

struct SDL_Window;

namespace win_sdl {

void Attach(HWND window, SDL_Window* sdl);
// The class window of an SDL2 window id, or null.
HWND WindowOfId(unsigned int id);
// Whether the calling thread is the one that started SDL2's video: every
// SDL2 call that reaches the display server is made there alone.
bool OnVideoThread();
// VideoAvailable() on the video thread (starting video here if nobody has).
bool VideoHere();
// Puts a class window's SDL2 window where the program moved the tree window
// (on the video thread; elsewhere the display places it).
void Moved(HWND window, int x, int y);
// The work area of the screen a person sees (SDL2's usable bounds of the
// first display, read on the video thread and kept for the other threads);
// false headless or on SDL2's dummy and offscreen drivers.
bool WorkArea(RECT* area);
// Reads the work area again (on the video thread; elsewhere nothing).
void RefreshWorkArea();
// Destroys (on the video thread) the SDL2 windows whose class window went away.
void DropDeadWindows();
// Whether the desktop's pointer was ever seen over one of our windows (an
// SDL2 mouse motion came in): until then SDL2's mouse state names no place
// (the dummy driver never has one), and the pointer is the last one set.
bool PointerSeen();

} // namespace win_sdl
