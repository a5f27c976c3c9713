// Showing the window tree to a person: one SDL2 window per visible top-level
// window of the tree, its surface uploaded as a texture whenever it was
// painted, and the SDL2 window's mouse, key and text events fed into the
// tree's input path (win::InjectMouse/InjectKey/InjectChar), the path the
// test driver uses. Headless (no display), nothing of this runs. A window a
// device presents into itself (win::MarkDeviceWindow, the game's) is left to
// its device.
//
// Every SDL call is made on the thread that started the display, the main
// thread: other UI threads only hand over their frames (the pixels are copied
// when a surface changes, under a lock) and the main thread's pump shows
// them. StartDisplay makes the pump the main thread's wait source
// (win::SetWaitSource): it runs whenever a message loop or modal loop of that
// thread would wait, and the thread then sleeps until the X server, another
// thread or a timer has something for it (a video driver whose events cannot
// be waited for, not X11 nor SDL2's stand-ins, is looked at every 15 ms).
#pragma once

#include "core/Types.h"
#include "win/Win.h"
#include "win/WindowClass.h"

struct SDL_Window;

namespace ui {

// Starts the display on the calling thread when a display exists; false when
// headless. Idempotent on the thread that started it.
bool StartDisplay();
// False when SDL2's stand-in video drivers ("dummy", "offscreen") are asked
// for: they make a display that nobody looks at.
bool DisplayIsSeen();
// Whether a window's opacity (SetLayeredWindowAttributes) is shown to a
// person: the display runs and is seen. Headless the value is only kept.
bool WindowOpacityShown();
// Makes, resizes and drops the SDL2 windows, shows the frames handed over and
// turns the SDL2 events into input. Only on the display's thread.
void PumpDisplay();
// Drops every SDL2 window and stops taking frames.
void StopDisplay();
// Without a display nobody can answer a message box: a program that runs
// headless may have each one told on standard error and answered with its
// default button at once (every box's text goes to standard error then).
void AnswerMessageBoxesHeadless(bool answer);
// Whether they are (the file boxes then take their proposed name at once).
bool MessageBoxesAnsweredHeadless();
// The SDL2 window that shows a top-level window, or null.
SDL_Window* DisplayWindowOf(HWND topLevel);
// The icon the desktop was given for a shown top-level window (its
// WM_SETICON icon, win::WindowIcon), or null. Only on the display's thread.
HICON DisplayIconOf(HWND topLevel);
// A file dropped on a shown window (SDL2's drop event) goes to the sink with
// the screen point of the mouse's last place over that window; the program
// installs it (the shell's drop of files, shell/DropFiles.h). Null: dropped
// files are ignored.
using FileDropSink = void (*)(POINT screen, const char* path);
void SetFileDropSink(FileDropSink sink);

} // namespace ui
