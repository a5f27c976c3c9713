// The notification area ("tray") of the shell: Shell_NotifyIconA adds,
// changes and removes icons, each named by its window and id.
//
// Underneath is a recording tray: it keeps the icons the shell would show and
// logs every call with a copy of the record as it was passed, so tests read
// the tray's call log. For a person at a display, ShowTrayOnDesktop(true)
// also puts each icon added after it on the desktop's tray: a
// StatusNotifierItem on the session bus (DBUS_SESSION_BUS_ADDRESS, else
// $XDG_RUNTIME_DIR/bus), registered with the StatusNotifierWatcher whenever
// one is on the bus. The item shows the icon's picture (IconPixmap) and its
// tip (ToolTip and Title), says NewIcon, NewToolTip and NewTitle when they
// change, and its Activate, SecondaryActivate and ContextMenu reach the
// icon's window as the callback messages of a left click, a left double
// click and a right click (wParam the icon's id, lParam each mouse message).
// Where no watcher is when the icon is added, a small stand-in window shows
// it instead: a visible, topmost pop-up (160 by 24 pixels, stacked up from
// the screen's bottom right corner) showing the icon's tip, whose mouse
// presses, releases and double clicks reach the icon's window as its
// callback message, as the shell's tray passes them on. A stand-in lives on
// the thread that added its icon and goes with the icon, or when a watcher
// comes to the bus (a watcher that leaves brings no stand-in back).
// The shell's rules: NIM_ADD fails for an icon already there, NIM_MODIFY and
// NIM_DELETE for one that is not; a tip is read only within its 128 bytes.
#pragma once

#include <string>
#include <vector>

#include "core/Types.h"
#include "win/WindowClass.h"

// The record in its later form: 488 bytes in the 32-bit layout, which is the
// value of cbSize that callers fill in.
struct NOTIFYICONDATAA {
    DWORD cbSize = 0;
    HWND hWnd = nullptr;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    HICON hIcon = nullptr;
    char szTip[128] = {};
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    char szInfo[256] = {};
    UINT uTimeoutOrVersion = 0;
    char szInfoTitle[64] = {};
    DWORD dwInfoFlags = 0;
};
constexpr DWORD NOTIFYICONDATAA_SIZE = 488;

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data);
#define Shell_NotifyIcon Shell_NotifyIconA

// The Windows version the shell stands for, in GetVersion's form: the major
// version in the low byte, the minor in the next (5.0 unless a test sets it).
DWORD GetVersion();

namespace shell {

struct TrayCall {
    DWORD message = 0;
    NOTIFYICONDATAA data;  // the record as passed (the tip terminated within its 128 bytes)
    BOOL answer = FALSE;
};

struct TrayIcon {
    HWND window = nullptr;
    UINT id = 0;
    UINT callbackMessage = 0;
    HICON icon = nullptr;
    std::string tip;
};

// The recording tray: its log and icons, for tests; thread-safe.
std::vector<TrayCall> TrayCalls();
std::vector<TrayIcon> TrayIcons();
void ClearTray();
// The shell then refuses every NIM_ADD (a shell that is not running).
void SetTrayRefusesAdd(bool refuse);
void SetWindowsVersion(DWORD major, DWORD minor);
// The desktop's tray (or a stand-in) for the icons added from now on (see above).
void ShowTrayOnDesktop(bool show);
// The stand-in window of an icon, or null.
HWND TrayStandIn(HWND window, UINT id);

} // namespace shell
