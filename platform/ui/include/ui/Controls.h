// The standard controls as window classes of the window tree: "Button",
// "Static" and "Edit", drawn with platform/gdi in the classic grey look, and
// the message box.
//
// They tell their parent what happened the Windows way: WM_COMMAND with the
// control id and the notification code in wParam and the control in lParam
// (BN_CLICKED; EN_CHANGE after each change of an edit's text, EN_SETFOCUS,
// EN_KILLFOCUS), and ask it for colours with WM_CTLCOLORSTATIC/WM_CTLCOLOREDIT/
// WM_CTLCOLORBTN (wParam the context, lParam the control; a non-null brush
// answer paints the background, the text colour set into the context is
// used). WM_SETFONT picks a control's font (the dialog font until then).
//
// RegisterControlClasses must run once before such windows are made (it is
// idempotent); MessageBoxA calls it itself.
#pragma once

#include "core/Types.h"
#include "gdi/Gdi.h"
#include "win/WindowTree.h"

#include <string>

constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;

// Button
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
// Radio buttons: a click on the automatic kind checks it and clears the other
// automatic radio buttons of its group (the siblings from the last WS_GROUP
// control before it up to the next WS_GROUP control); the plain kind only
// tells its parent.
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_GROUPBOX = 0x7;
// Drawn as a push button here; the widget library's skin may draw over it.
constexpr DWORD BS_OWNERDRAW = 0xB;
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_CLICK = 0x00F5;
// Sets the button's type bits (BS_PUSHBUTTON, BS_DEFPUSHBUTTON); lParam TRUE repaints.
constexpr UINT BM_SETSTYLE = 0x00F4;
// A push button's picture: wParam IMAGE_BITMAP (an HBITMAP) or IMAGE_ICON (an
// icon resource, win/WindowClass.h), lParam the handle (null: none); the old
// handle comes back. The picture is drawn centred, blended by its alpha, in
// place of the caption; the button does not own it.
constexpr UINT BM_GETIMAGE = 0x00F6;
constexpr UINT BM_SETIMAGE = 0x00F7;
constexpr WPARAM IMAGE_BITMAP = 0;
constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;
constexpr LRESULT BST_PUSHED = 4;
constexpr WORD BN_CLICKED = 0;

// Static
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_NOTIFY = 0x100;
// One line, cut at the right edge.
constexpr DWORD SS_LEFTNOWORDWRAP = 0xC;
// A one-pixel sunken edge (as WS_EX_STATICEDGE gives).
constexpr DWORD SS_SUNKEN = 0x1000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr WORD STN_CLICKED = 0;

// Edit. The multi-line kind (ES_MULTILINE) shows its text from its first
// visible line down, "\r\n" or "\n" ending a line and long lines wrapped at
// words; the Up and Down keys and EM_LINESCROLL move the first visible line,
// and EM_SCROLLCARET brings the caret's line into view. HideCaret and
// ShowCaret hide and show a control's caret (one level, not counted).
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr UINT EM_LINESCROLL = 0x00B6;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_NUMBER = 0x2000;
// Multi-line: Return inserts a line break instead of pressing the dialog's
// default button.
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_MAXTEXT = 0x0501;

// Virtual keys the controls and dialogs use.
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F5 = 0x74;

// The edit keys: Ctrl+A selects all, Ctrl+C (Ctrl+Insert) copies, Ctrl+X
// (Shift+Delete) cuts, Ctrl+V (Shift+Insert) pastes a single-line edit the
// clipboard's first line; Shift with the arrows, Home and End extends the
// selection, Ctrl with the arrows goes by words. A password box copies
// nothing out.
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;

namespace ui {
// The clipboard of the process: the text the edit controls cut and copy and
// paste (no other program's; the display has no shared one here).
void SetClipboardText(const std::string& text);
std::string ClipboardText();
// What the edit controls share of those: a selection's part of a text put on
// the clipboard (false for an empty selection), and the clipboard's text as
// a box of this style takes it (a single-line box up to the first line end).
bool CopySelection(const std::string& text, size_t selStart, size_t selEnd);
std::string PasteText(LONG style);
} // namespace ui

// Message box
constexpr UINT MB_OK = 0x00;
constexpr UINT MB_OKCANCEL = 0x01;
constexpr UINT MB_YESNOCANCEL = 0x03;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_RETRYCANCEL = 0x05;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDRETRY = 4;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
// The static text of a message box.
constexpr int IDC_MESSAGE_TEXT = 0xFFFF;

constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16); }
constexpr LPARAM MAKELPARAM(WORD low, WORD high) { return static_cast<LPARAM>(MAKEWPARAM(low, high)); }
constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }

namespace ui {

void RegisterControlClasses();

// Answers an open box as its person would (the test driver's and the
// unattended programs' step): its message text is read, then `button` is
// pressed, or OK in a box without that button (a file box takes its
// proposal so). The text; empty for a box without one.
std::string AnswerMessageBox(HWND box, int button);

} // namespace ui

// Checks the button `check` of the dialog and clears the others with ids from
// first to last; the buttons' parent is not told.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
BOOL HideCaret(HWND window);
BOOL ShowCaret(HWND window);
// The caret's state of an edit control: false when hidden.
bool IsCaretShown(HWND window);
UINT IsDlgButtonChecked(HWND dialog, int id);

// A modal box on the calling thread: the owner is disabled while it runs.
// The button pressed; Escape gives IDCANCEL (IDNO for MB_YESNO), Enter the
// first button. 0 when the box cannot be made.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
#define MessageBox MessageBoxA
