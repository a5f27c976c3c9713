// The game program's entry, window procedure and frame loop.
//
// WinMain runs RunGame inside the structured-exception frame whose filter
// writes "Crash.log" (the crash then goes on to the system's handling).
// RunGame: the memory log switch ("memdump" among the blank-separated tokens,
// any case), the working folder (the executable's), the per-user files
// (MapUserFiles), the foundation set-up
// (debug log and "Game.log", square-root tables, system information), the
// window class, the game manager (initialised, set up, started), the frame
// loop until the game manager stops, then shutdown; each step writes a
// "Main: ..." line to the memory log when it is on. A failing start-up step's
// result is the exit code. WM_QUIT (the window closed, or SIGINT/SIGTERM) ends
// the loop through message 151 and the game manager's Stop.
// The frame loop sleeps what is left of 16 ms after a frame, so that a headless
// game does not keep a core busy; the environment's KELVRA_FRAME_MS may ask for
// another pace (FramePaceMs).
#pragma once

#include <cstdint>
#include <string>

#include "win/WindowClass.h"

constexpr const char* kGameTitle = "Corvane";
constexpr WORD kGameCursorResource = 110;
constexpr uint16_t kMsgWindowFocus = 154;
constexpr uint16_t kMsgAppActive = 155;
constexpr uint16_t kMsgWindowChar = 158;

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, char* commandLine, int showCommand);
int32_t RunGame(HINSTANCE instance, HINSTANCE previousInstance, char* commandLine, int showCommand);
// 0 when registered, -1 when not.
int32_t RegisterGameWindowClass(HINSTANCE instance, bool useSystemArrow);
LRESULT GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Maps the files a player makes (options.xml, Game.log, memory.log, the unlocked lists,
// best times, the save and replay folders, a mod campaign's save folder) into
// the per-user folders through the path mapper, creating those folders, so a
// game folder that cannot be written still runs. RunGame calls it once the
// working folder is set.
void MapUserFiles();
// The host path of the debug log this instance writes. The first running game
// of a per-user state folder writes "Game.log" (its previous run's kept as
// "Game.log.1"); a second one started meanwhile must not rotate that log under
// the first, so it writes "Game.2.log" beside it (then "Game.3.log", up to 9).
// Each claim is a lock held on "<log>.lock" until the process ends; the file
// descriptor of the claim is kept in *lockFd (-1 when no lock could be made,
// and then "Game.log" is used as before).
std::string ClaimGameLog(const std::string& gameLogHostPath, int* lockFd);
// The frame loop's pace in ms: 16, or the text's whole number from 1 to 1000
// (KELVRA_FRAME_MS). A test that plays a whole game and checks no frame rate
// asks for fewer frames: under the sanitizers a frame takes most of 16 ms of
// a processor, while a mission's scripted timers run on real time at any
// frame rate.
DWORD FramePaceMs(const char* text);
// Whether a token of the command line is "memdump" (any case).
bool CommandLineAsksMemoryLog(const char* commandLine);
// One pass of the loop's message draining; false once WM_QUIT was seen (the
// game manager is then stopped).
bool DrainWindowMessages();
