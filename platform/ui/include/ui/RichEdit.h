// The rich edit control ("RichEdit20A"): text with a character format per
// character (face, size, colour, bold, italic, underline, strike-out), word
// wrapped to its formatting rectangle, with a selection, scrolling by lines
// and links.
//
// The text is the window text too (GetWindowText reads it; line breaks are
// "\n", a "\r\n" or "\r" put in becomes "\n"). SetWindowText replaces the
// whole text in the default format. EM_REPLACESEL puts text in the format
// of the selection's first character (the default format in an empty
// control), leaves the caret after it and scrolls the caret into view.
// Typing is refused under ES_READONLY; Enter makes a line break only with
// ES_MULTILINE and ES_WANTRETURN (otherwise it is the dialog's).
//
// Notifications, the rich edit way: EN_CHANGE (WM_COMMAND) only with
// ENM_CHANGE in the event mask, after each change by the user or by
// EM_REPLACESEL; EN_SETFOCUS/EN_KILLFOCUS always. With EM_AUTOURLDETECT on,
// runs that start with "http://", "https://", "ftp://", "mailto:" or "www."
// and end before white space or one of < > " (a trailing . , ; : ! ? ) ' left
// out) are links, drawn underlined in blue; with ENM_LINK, mouse moves,
// presses and releases and double clicks over a link send WM_NOTIFY EN_LINK
// (ENLINK: the mouse message and the link's character range) to the parent,
// and a non-zero answer keeps the control from handling the press.
//
// Sizes: yHeight is in twips (20 a point); at 96 dpi a font of h twips is
// h / 15 pixels tall (rounded). The default format is the dialog font in
// the window-text colour. The formatting rectangle is the client area
// inset by 1 pixel, unless EM_SETRECT gave one.
#pragma once

#include "gdi/Gdi.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"

// ES_MULTILINE, ES_AUTOVSCROLL and the line messages of the edit control
// (ui/Controls.h) serve the rich edit too, and ES_WANTRETURN.

constexpr UINT EM_GETRECT = 0x00B2;
constexpr UINT EM_SETRECT = 0x00B3;
constexpr UINT EM_LINEINDEX = 0x00BB;
constexpr UINT EM_LINEFROMCHAR = 0x00C9;
constexpr UINT EM_EXGETSEL = WM_USER + 52;
constexpr UINT EM_EXLIMITTEXT = WM_USER + 53;
constexpr UINT EM_EXSETSEL = WM_USER + 55;
constexpr UINT EM_GETCHARFORMAT = WM_USER + 58;
constexpr UINT EM_GETEVENTMASK = WM_USER + 59;
constexpr UINT EM_SETBKGNDCOLOR = WM_USER + 67;
constexpr UINT EM_SETCHARFORMAT = WM_USER + 68;
constexpr UINT EM_SETEVENTMASK = WM_USER + 69;
constexpr UINT EM_GETTEXTRANGE = WM_USER + 75;
constexpr UINT EM_AUTOURLDETECT = WM_USER + 91;
constexpr UINT EM_GETAUTOURLDETECT = WM_USER + 92;

constexpr DWORD ENM_CHANGE = 0x00000001;
constexpr DWORD ENM_UPDATE = 0x00000002;
constexpr DWORD ENM_KEYEVENTS = 0x00010000;
constexpr DWORD ENM_MOUSEEVENTS = 0x00020000;
constexpr DWORD ENM_LINK = 0x04000000;
constexpr UINT EN_MSGFILTER = 0x0700;
constexpr UINT EN_LINK = 0x070B;

constexpr WPARAM SCF_DEFAULT = 0x0000;
constexpr WPARAM SCF_SELECTION = 0x0001;
constexpr WPARAM SCF_ALL = 0x0004;

constexpr DWORD CFM_BOLD = 0x00000001;
constexpr DWORD CFM_ITALIC = 0x00000002;
constexpr DWORD CFM_UNDERLINE = 0x00000004;
constexpr DWORD CFM_STRIKEOUT = 0x00000008;
constexpr DWORD CFM_LINK = 0x00000020;
constexpr DWORD CFM_CHARSET = 0x08000000;
constexpr DWORD CFM_OFFSET = 0x10000000;
constexpr DWORD CFM_FACE = 0x20000000;
constexpr DWORD CFM_COLOR = 0x40000000;
constexpr DWORD CFM_SIZE = 0x80000000;
constexpr DWORD CFE_BOLD = CFM_BOLD;
constexpr DWORD CFE_ITALIC = CFM_ITALIC;
constexpr DWORD CFE_UNDERLINE = CFM_UNDERLINE;
constexpr DWORD CFE_STRIKEOUT = CFM_STRIKEOUT;
constexpr DWORD CFE_LINK = CFM_LINK;
constexpr DWORD CFE_AUTOCOLOR = 0x40000000;

struct CHARRANGE {
    LONG cpMin = 0;
    LONG cpMax = 0; // -1: the end of the text
};

// 60 bytes, as the client's formats are.
struct CHARFORMATA {
    UINT cbSize = sizeof(CHARFORMATA);
    DWORD dwMask = 0;
    DWORD dwEffects = 0;
    LONG yHeight = 0; // twips
    LONG yOffset = 0;
    COLORREF crTextColor = 0;
    BYTE bCharSet = 0;
    BYTE bPitchAndFamily = 0;
    char szFaceName[LF_FACESIZE] = {};
};

struct TEXTRANGEA {
    CHARRANGE chrg;
    LPSTR lpstrText = nullptr; // room for the range and a terminator
};

// EN_MSGFILTER (with ENM_KEYEVENTS): a key message before the control acts
// on it; a parent that answers non-zero takes it and the control ignores it.
struct MSGFILTER {
    NMHDR nmhdr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

struct ENLINK {
    NMHDR nmhdr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    CHARRANGE chrg;
};

namespace ui {
// Registered by RegisterControlClasses.
void RegisterRichEditClass();
} // namespace ui
