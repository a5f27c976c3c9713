// The tray's icons on the desktop's own tray: a StatusNotifierItem on the
// session bus for each icon, registered with the desktop's
// StatusNotifierWatcher whenever one is on the bus. Each item has a private
// connection of its own (name "org.kde.StatusNotifierItem-<pid>-<n>", object
// "/StatusNotifierItem"); one thread of the module does all the bus work,
// and the callers only queue what changed. The items read their icon and tip
// from the recording tray (TrayIconOf in Tray.cpp).
#pragma once

#include "core/Types.h"
#include "win/Win.h"

namespace shell {
struct TrayIcon;
}

namespace shell_detail {

// Puts an icon on the session bus; true when a watcher is there to show it
// (no stand-in is needed then). False when there is no session bus.
bool DesktopItemAdd(HWND owner, UINT id);
// Tells the desktop that the icon's picture or its tip changed.
void DesktopItemChanged(HWND owner, UINT id, bool icon, bool tip);
void DesktopItemRemove(HWND owner, UINT id);
// True while a watcher on the bus shows the icons.
bool DesktopShowsIcons();

// Defined in Tray.cpp, for the bus thread: the icon as the tray has it, the
// end of the stand-ins once a watcher shows the icons, and their return
// (made on the thread that added the icons) once no watcher does.
bool TrayIconOf(HWND owner, UINT id, shell::TrayIcon* out);
void DropStandIns();
void BringStandInsBack();

} // namespace shell_detail
