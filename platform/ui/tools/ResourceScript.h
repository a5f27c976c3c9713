// The resource-script compiler: turns a module's resource script into C++
// that registers its dialog templates, menus, AVI clips, icons, cursors and string tables with platform/ui
// when the module loads, and that holds its version resource. It runs on the
// build host (corvane_rc), so the tables are written once, in the script, and
// checked as the module builds.
//
// The script is a subset of the classic resource-script form:
//
//   #include "DialogLogin.h"             copied into the output (ids, styles)
//   IDD_LOGIN DIALOGEX 0, 0, 186, 129    also DIALOG; x, y, cx, cy in dialog units
//   STYLE WS_POPUP | DS_SETFONT           style expressions: names and numbers joined by |
//   EXSTYLE WS_EX_TOOLWINDOW
//   CAPTION "Obranet Auto Patcher"
//   FONT 8, "MS Sans Serif"              read and not used: the dialog font is fixed
//   BEGIN                                 or {
//       CONTROL "Login", IDC_LOGIN_LOGIN, "Button", WS_VISIBLE | BS_DEFPUSHBUTTON, 129, 30, 50, 14
//   END                                   or }
//   IDR_TRAY MENU                         also MENUEX
//   BEGIN
//       POPUP "Tray"
//       BEGIN
//           MENUITEM "{0,0}MenuTrayOpen", 100
//           MENUITEM "Save", 101, GRAYED  options: GRAYED, INACTIVE, CHECKED
//           MENUITEM SEPARATOR
//       END
//   END
//   367 AVI "Status.avi"                  a file beside the script, embedded
//   3010 ICON "icons/3010.ico"            an icon file beside the script (or below): its first
//                                         picture, 24 or 32 bits, for LoadIconA (win/WindowClass.h)
//   30980 CURSOR "cursors/30980.cur"      the same for a cursor file, with its hot spot, for LoadCursorA
//   STRINGTABLE                           texts for LoadString (ui/Strings.h)
//   BEGIN
//       119, "Obranet Auto Patcher"       the comma is optional
//   END
//   1 VERSIONINFO                         at most one; numbers are literals here
//   FILEVERSION 1,0,0,7                   also PRODUCTVERSION; FILEFLAGSMASK, FILEFLAGS,
//   FILEOS 0x40004L                       FILEOS, FILETYPE, FILESUBTYPE take numbers joined by |
//   BEGIN
//       BLOCK "StringFileInfo"
//       BEGIN
//           BLOCK "040904B0"
//           BEGIN
//               VALUE "ProductVersion", "4, 3, 0, 9\0"   a text (trailing \0 dropped, one added)
//           END
//       END
//       BLOCK "VarFileInfo"
//       BEGIN
//           VALUE "Translation", 0x409, 1200   16-bit numbers (with L: 32-bit)
//       END
//   END
//
// The version resource becomes the binary VS_VERSIONINFO tree in the section
// "corvane_version" of the module (see core/FileVersion.h).
//
// Ids are names (from the included headers) or numbers. Strings take ""
// or \" for a quote and \\, \n, \t. Comments: // to the line's end, /* */.
// Any other statement, a missing END, an unterminated string or an AVI, icon or cursor file
// that cannot be read fails the whole script with "file:line: reason".
#pragma once

#include <string>

namespace rc {

// `scriptFolder` is where AVI and icon files are looked for; `function` names the
// generated registration function: void <function>(HINSTANCE module).
bool Compile(const std::string& script, const std::string& scriptName, const std::string& scriptFolder,
             const std::string& function, std::string* out, std::string* error);

} // namespace rc
