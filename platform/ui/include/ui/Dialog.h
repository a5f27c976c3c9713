// Dialogs made from templates: each module registers its dialog templates
// (its resource script, written as tables in the module's own source) once at
// load, and a dialog is made from a template by (module, id).
//
// Template coordinates are dialog units. The one choice of this layer: the
// dialog font's base units are 6 by 13 pixels (the 8-point dialog face at
// 96 dpi), so x pixels = x units * 6 / 4 and y pixels = y units * 13 / 8,
// rounded to the nearest (MapDialogRect).
//
// CreateDialogFromTemplate makes the dialog window of the class given (the
// caller's dialog procedure serves it), with the template's caption, style and
// rectangle; WM_CREATE carries the caller's parameter in lpCreateParams. The
// controls follow in template order (the tab order), each given the dialog
// font, then WM_INITDIALOG (wParam: the first tab stop, lParam: the parameter)
// reaches the dialog; a non-zero answer puts the focus on that first tab stop.
// A template with WS_VISIBLE is shown last, DS_CENTER centres it on its parent
// (the screen for none). A control class that is not registered fails the
// dialog: it is destroyed and null is returned.
#pragma once

#include <string>
#include <vector>

#include "core/Types.h"
#include "gdi/Gdi.h"
#include "win/Win.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"

constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_CENTER = 0x0800;
// A dialog's default button (CDialog answers them): DM_GETDEFID gives
// MAKELONG(id, DC_HASDEFID), DM_SETDEFID sets the id in wParam.
constexpr UINT DM_GETDEFID = 0x0400;
constexpr UINT DM_SETDEFID = 0x0401;
constexpr WORD DC_HASDEFID = 0x534B;

struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

// What a control asks of the dialog manager (WM_GETDLGCODE; lParam the
// key's MSG or null).
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// The dialog manager's keys for a key-down in the dialog (its own or a
// control's below it): Tab and Shift+Tab move the focus to the next and the
// previous tab stop (ui::NextTabStop; an edit reached so has its text
// selected), Return presses the focused push button or else the default one
// (DM_GETDEFID, IDOK without one), Escape presses IDCANCEL (a disabled
// button is not pressed, the key is still taken), each as WM_COMMAND with
// BN_CLICKED. A control that asks for the key (DLGC_WANTTAB, DLGC_WANTALLKEYS
// or DLGC_WANTMESSAGE for it) keeps it. TRUE when the key was taken; unlike
// Windows, every other message is left to the caller to dispatch.
BOOL IsDialogMessageA(HWND dialog, MSG* msg);

namespace ui {

// The tab stop after (or before) `from` among the dialog's controls: every
// visible, enabled WS_TABSTOP window below the dialog, in child order, depth
// first (a tab stop's own children are not walked); round at the ends. From
// none of them, the first (the last). Null when there is none.
HWND NextTabStop(HWND dialog, HWND from, bool previous);
// Moves the focus by Tab (Shift+Tab when `previous`) from the focus window
// within its top-level window: what an edit does with a Tab character that
// no dialog manager took. False when there is no tab stop to go to.
bool TabFrom(HWND focus, bool previous);

struct DialogItem {
    std::string className;
    std::string text;
    int id = 0;
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
};

struct DialogTemplate {
    WORD id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    std::string caption;
    std::vector<DialogItem> items;
};

// A later registration of the same (module, id) replaces the earlier one.
void RegisterDialogTemplate(HINSTANCE module, const DialogTemplate& dialog);
// A copy of the template, looked up for the module and then for the null
// module (the program's shared templates); false when neither has it.
bool FindDialogTemplate(HINSTANCE module, WORD id, DialogTemplate* out);
// Dialog units to pixels, in place.
void MapDialogRect(RECT* rect);
// The dialog face (DEFAULT_GUI_FONT's) at the largest pixel height, 11 down
// to 8, at which the text of every one-line static control of the dialog
// fits its width: templates are laid out in dialog units for a narrower
// 8-point face than the one we draw with, and a label that does not fit
// wraps out of sight. The fonts are made once; the process keeps them.
HFONT DialogFontFitting(HWND dialog);
HWND CreateDialogFromTemplate(HINSTANCE module, WORD id, LPCSTR dialogClass, HWND parent, LPVOID param);

} // namespace ui

// The open and save file boxes: modal, over the path mapper (paths in and out
// are Windows form). The box lists the folder (".." first, then folders as
// "name\", then the files matching the first pattern list of the filter,
// ";"-separated, "*" and "?" wild), with the name in an edit: OK takes the
// edit's name in the listed folder (a folder's name or ".." goes into it),
// a double click takes the entry. The open box with OFN_FILEMUSTEXIST keeps
// asking for a missing file; the save box adds lpstrDefExt to a name without
// one and with OFN_OVERWRITEPROMPT asks (Yes/No) before an existing file.
// lpstrFile gives the first folder and name (else lpstrInitialDir, else the
// working folder) and takes the chosen path; FALSE for Cancel, or when the
// path does not fit nMaxFile (CommDlgExtendedError then gives
// FNERR_BUFFERTOOSMALL).
struct OPENFILENAMEA {
    DWORD lStructSize = sizeof(OPENFILENAMEA);
    HWND hwndOwner = nullptr;
    HINSTANCE hInstance = nullptr;
    LPCSTR lpstrFilter = nullptr; // "Text\0*.txt\0All\0*.*\0\0" pairs
    DWORD nFilterIndex = 1;
    LPSTR lpstrFile = nullptr;
    DWORD nMaxFile = 0;
    LPCSTR lpstrInitialDir = nullptr;
    LPCSTR lpstrTitle = nullptr;
    DWORD Flags = 0;
    LPCSTR lpstrDefExt = nullptr;
};
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
// The box's controls: the folder label, the listing and the name.
constexpr int IDC_FILE_FOLDER = 1088, IDC_FILE_LIST = 1120, IDC_FILE_NAME = 1152;
BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn);
DWORD CommDlgExtendedError();
#define GetOpenFileName GetOpenFileNameA
#define GetSaveFileName GetSaveFileNameA
