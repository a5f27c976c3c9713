/*
 * Button, static and edit windows are run here by window procedures that paint themselves, next to
 * dialog helpers and a text clipboard held in memory. A procedure offers a message to Common
 * first, apart from the edit's WM_SETTEXT, and then handles what is its own. What a control
 * remembers lies in one map keyed by window handle and guarded by one mutex, while its text and
 * style stay with the window. A handler changes the state, invalidates the window, and the next
 * WM_PAINT draws from a fresh copy. User actions go to the parent as WM_COMMAND.
 * RegisterControlClasses has to run before windows of these classes are created.
 */
#include "ui/Controls.h"

#include "ui/Dialog.h"

#include "ui/Animate.h"
#include "ui/CommonControls.h"
#include "ui/Menu.h"
#include "ui/Progress.h"
#include "ui/RichEdit.h"
#include "ui/Toolbar.h"
#include "ui/ToolTip.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// One record serves buttons, statics and edits alike; each uses the fields that concern it. The
// defaults are what a control has before any message changed it.
struct ControlState {
    // Null means the default GUI font. The handle is only borrowed: nothing here deletes it, so
    // its creator must keep it alive while the control uses it.
    HFONT font = nullptr;
    bool pressed = false;   // a push button held down
    bool checked = false;
    bool focused = false;
    // selStart is the anchor and may lie behind selEnd, as after Shift+Left. Both can also exceed
    // a text that has become shorter, so users take the minimum and maximum and clamp them to the
    // length.
    size_t selStart = 0, selEnd = 0; // an edit's selection; the caret is at selEnd
    size_t limit = 30000;
    // Zero shows the text as it is; another value is drawn in place of each character and also
    // blocks copying.
    char password = 0;
    bool caretHidden = false;
    int firstLine = 0; // a multi-line edit's first visible line
    HANDLE image = nullptr; // a push button's picture (BM_SETIMAGE)
    WPARAM imageType = 0;
};

// The mutex is not recursive and is held just for a lookup or a short change. Code that runs under
// it must not call Get, Update or Forget, nor send a message to a control, since the handler would
// lock again and hang.
struct States {
    std::mutex lock;
    std::unordered_map<HWND, ControlState> map;
};

States& states()
{
    // Built on first use, and C++ makes that initialisation thread-safe, so callers need no set-up
    // order.
    static States s;
    return s;
}

// A copy of the control's state, changed through Update.
ControlState Get(HWND h)
{
    std::lock_guard lk(states().lock);
    // The subscript adds a default record for an unknown handle, so controls need no set-up step.
    // It also means that even this read can modify the map and needs the lock.
    return states().map[h];
}

// Runs f on the live record while the lock is held. Callers therefore collect text and lengths
// beforehand and do their repainting and notifying afterwards.
template <class F>
void Update(HWND h, F f)
{
    std::lock_guard lk(states().lock);
    f(states().map[h]);
}

// Window handles are reused by the system. Without this a new control could inherit the font,
// check mark or selection of a destroyed one.
void Forget(HWND h)
{
    std::lock_guard lk(states().lock);
    states().map.erase(h);
}

std::string TextOf(HWND h)
{
    std::string s(static_cast<size_t>(GetWindowTextLengthA(h)), '\0');
    // The count includes the terminating zero, which lands on the string's own terminator, so a
    // text of 5 characters is read with a count of 6 into a string of size 5.
    if (!s.empty()) GetWindowTextA(h, s.data(), static_cast<int>(s.size()) + 1);
    return s;
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

// SendMessageA returns only after the parent has handled the command, and the parent may change or
// destroy the control meanwhile. Callers notify last, or use no earlier copy of the state
// afterwards. The low word carries the control's id and the high word the code: id 5 with
// EN_CHANGE (0x0300) gives 0x03000005.
void Notify(HWND control, WORD code)
{
    HWND parent = GetParent(control);
    if (!parent) return;
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
                 reinterpret_cast<LPARAM>(control));
}

HFONT FontOf(const ControlState& s) { return s.font ? s.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Asks the parent for the background brush; the default when it has none.
HBRUSH Background(HWND control, HDC dc, UINT message, HBRUSH fallback)
{
    HWND parent = GetParent(control);
    LRESULT r = parent ? SendMessageA(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control))
                       : 0;
    // A zero reply counts as no answer, so a parent that ignores the colour message gets the
    // control's standard background.
    return r ? reinterpret_cast<HBRUSH>(r) : fallback;
}

// Common handling of every control; true when the message was taken.
bool Common(HWND h, UINT m, WPARAM wp, LRESULT* result)
{
    switch (m) {
    case WM_SETFONT:
        Update(h, [&](ControlState& s) { s.font = reinterpret_cast<HFONT>(wp); });
        InvalidateRect(h, nullptr, TRUE);
        *result = 0;
        return true;
    // Returns the font really used for drawing, so a control that was given none answers with the
    // stock font and not with null.
    case WM_GETFONT: *result = reinterpret_cast<LRESULT>(FontOf(Get(h))); return true;
    case WM_SETTEXT:
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        *result = TRUE;
        return true;
    case WM_ERASEBKGND: *result = 1; return true; // each control paints all of itself
    case WM_DESTROY: Forget(h); *result = 0; return true;
    default: return false;
    }
}

// --- Button ---------------------------------------------------------------

bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// Sets the mark without telling the parent, which makes it fit for changes made by the program.
// The repaint waits until the lock is released and is left out when nothing changed.
void SetChecked(HWND h, bool checked)
{
    bool changed = false;
    Update(h, [&](ControlState& s) {
        changed = s.checked != checked;
        s.checked = checked;
    });
    if (changed) InvalidateRect(h, nullptr, TRUE);
}

// The automatic radio buttons of h's group other than h itself.
std::vector<HWND> RadioGroup(HWND h)
{
    // The group is found by sibling order: back from h to the nearest control with WS_GROUP, or to
    // the first sibling, then forward up to the next WS_GROUP. With siblings A (WS_GROUP), B, C, D
    // (WS_GROUP) and h = C, the range is A to C and the result holds A and B if they are automatic
    // radio buttons.
    HWND parent = GetParent(h);
    std::vector<HWND> siblings;
    for (HWND c = parent ? GetWindow(parent, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
        siblings.push_back(c);
    const auto at = std::find(siblings.begin(), siblings.end(), h);
    // Also the way out for a window without a parent, whose sibling list is empty.
    if (at == siblings.end()) return {};
    auto first = at;
    while (first != siblings.begin() && !(StyleOf(*first) & WS_GROUP)) --first;
    // Starts after h, because h may itself carry the WS_GROUP that opens the group.
    auto last = at + 1;
    while (last != siblings.end() && !(StyleOf(*last) & WS_GROUP)) ++last;
    std::vector<HWND> group;
    for (auto i = first; i != last; ++i)
        if (*i != h && (StyleOf(*i) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) group.push_back(*i);
    return group;
}

// Mouse, Space and BM_CLICK all end here. The automatic types change their mark before the parent
// hears of the click, so its handler already reads the new state; for the other types the mark is
// left to the parent.
void Click(HWND h)
{
    const DWORD type = StyleOf(h) & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX) {
        Update(h, [](ControlState& s) { s.checked = !s.checked; });
        InvalidateRect(h, nullptr, TRUE);
    } else if (type == BS_AUTORADIOBUTTON) {
        // The others are cleared before h is set, so the group does not show two marks in between.
        for (HWND other : RadioGroup(h)) SetChecked(other, false);
        SetChecked(h, true);
    }
    Notify(h, BN_CLICKED);
}

// The radio button's round box: a 12-pixel ring drawn pixel by pixel (the
// raster has no ellipse), sunken like the check box, with a 4-pixel dot.
void PaintRadioBox(HDC dc, int top, bool enabled, bool checked)
{
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF fill = GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            // The centre of pixels 0 to 11 is 5.5. Squared distances avoid a root: 36 is a radius
            // of 6 and 20.25 one of 4.5. Corner pixel (0, 0) has 60.5 and is skipped, leaving the
            // background; (0, 5) has 30.5 and belongs to the ring.
            const double dx = x - 5.5, dy = y - 5.5, d = dx * dx + dy * dy;
            if (d > 36.0) continue;
            COLORREF c = fill;
            if (d > 20.25) c = (dx + dy < 0) ? shadow : light; // the ring, dark at the top left
            else if (checked && d <= 4.5) c = ink;
            SetPixel(dc, x, top + y, c);
        }
    }
}

// The picture centred on the face; a bitmap's pixels are blended by their alpha.
void PaintButtonImage(HDC dc, const RECT& face, const ControlState& st)
{
    if (st.imageType == IMAGE_ICON) {
        int w = 0, h = 0;
        // The size is needed only to centre the icon. On a face 40 pixels wide a 16-pixel icon
        // starts at (0 + 40 - 16) / 2 = 12. When no pixels can be had, nothing is drawn.
        if (!win::IconPixels(static_cast<HICON>(st.image), &w, &h)) return;
        DrawIconEx(dc, (face.left + face.right - w) / 2, (face.top + face.bottom - h) / 2, static_cast<HICON>(st.image),
                   0, 0, 0, nullptr, DI_NORMAL);
    } else if (MemoryCanvas* picture = BitmapCanvas(static_cast<HBITMAP>(st.image))) {
        gdi::DrawCanvas(dc, (face.left + face.right - picture->Width()) / 2,
                        (face.top + face.bottom - picture->Height()) / 2, *picture);
    }
}

// One routine draws all button types, with three layouts: box with text at its right, group frame,
// and push button. Types not named in the branches are drawn as push buttons.
void PaintButton(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    const ControlState st = Get(h);
    const DWORD style = StyleOf(h);
    const DWORD type = style & BS_TYPEMASK;
    const bool enabled = IsWindowEnabled(h);
    RECT r;
    GetClientRect(h, &r);
    // Set before Background is called, so that a parent answering the colour message may choose
    // another text colour on the same device context.
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // A group box paints only its frame and label: the controls it frames
    // stand below it and are not painted over.
    if (type != BS_GROUPBOX) FillRect(dc, &r, Background(h, dc, WM_CTLCOLORBTN, GetSysColorBrush(COLOR_BTNFACE)));
    // Comes after the parent's turn, so the text is drawn transparently whatever background mode
    // the parent left.
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, FontOf(st));
    const std::string text = TextOf(h);
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || IsRadio(type)) {
        const int box = 13;
        // Centred vertically: with a client height of 20 the box runs from 3 to 16.
        RECT b{0, (r.bottom - box) / 2, box, (r.bottom - box) / 2 + box};
        if (IsRadio(type)) {
            PaintRadioBox(dc, b.top, enabled, st.checked);
        } else {
            RECT edge = b;
            DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
            FillRect(dc, &edge, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
        }
        if (st.checked && !IsRadio(type)) { // the tick: two strokes, 3 pixels thick
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
            HGDIOBJ old = SelectObject(dc, pen);
            for (int k = 0; k < 3; ++k) {
                MoveToEx(dc, b.left + 3, b.top + 5 + k, nullptr);
                LineTo(dc, b.left + 5, b.top + 7 + k);
                LineTo(dc, b.left + 10, b.top + 2 + k);
            }
            // The old pen goes back first, because a pen still selected into a device context must
            // not be deleted.
            SelectObject(dc, old);
            DeleteObject(pen);
        }
        RECT t{box + 4, 0, r.right, r.bottom};
        DrawTextA(dc, text.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (st.focused) {
            RECT f = t;
            // DT_CALCRECT draws nothing and shrinks f to the text's size at the top of the client
            // area; the next step moves it to the vertical centre where the text was drawn. A
            // height of 20 and a text of 13 give an offset of 3.
            DrawTextA(dc, text.c_str(), -1, &f, DT_CALCRECT | DT_SINGLELINE);
            OffsetRect(&f, 0, (r.bottom - (f.bottom - f.top)) / 2);
            InflateRect(&f, 1, 1);
            DrawFocusRect(dc, &f);
        }
    } else if (type == BS_GROUPBOX) {
        TEXTMETRICA tm;
        GetTextMetricsA(dc, &tm);
        // The frame's top edge runs through the middle of the label's height, so the label
        // interrupts the line.
        RECT frame{0, tm.tmHeight / 2, r.right, r.bottom};
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        SIZE ext;
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &ext);
        // Wipes the frame behind the label. It is 4 pixels wider than the text and starts 2 before
        // it, which leaves a gap of 2 pixels on either side.
        RECT label{8, 0, 8 + ext.cx + 4, tm.tmHeight};
        FillRect(dc, &label, GetSysColorBrush(COLOR_BTNFACE));
        RECT t{10, 0, r.right, tm.tmHeight};
        DrawTextA(dc, text.c_str(), -1, &t, DT_LEFT | DT_SINGLELINE);
    } else {
        RECT e = r;
        if (type == BS_DEFPUSHBUTTON || st.focused) { // the default button's black ring
            HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
            FrameRect(dc, &e, black);
            InflateRect(&e, -1, -1);
        }
        DrawEdge(dc, &e, st.pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        // Taken from the full client area and not from e, so the caption does not move when the
        // black ring appears. Only pressing shifts it, by one pixel.
        RECT t = r;
        if (st.pressed) OffsetRect(&t, 1, 1);
        // A picture replaces the caption altogether; setting a null image brings the caption back.
        if (st.image) PaintButtonImage(dc, t, st);
        else DrawTextA(dc, text.c_str(), -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (st.focused) {
            RECT f = r;
            InflateRect(&f, -4, -4);
            DrawFocusRect(dc, &f);
        }
    }
    EndPaint(h, &ps);
}

LRESULT ButtonProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    LRESULT r = 0;
    if (Common(h, m, wp, &r)) return r;
    const DWORD type = StyleOf(h) & BS_TYPEMASK;
    switch (m) {
    case WM_PAINT: PaintButton(h); return 0;
    // A group box lets the mouse through to the controls it frames, which
    // stand below it in creation order.
    case WM_NCHITTEST: return type == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_LBUTTONDOWN:
        if (type == BS_GROUPBOX) return 0;
        SetFocus(h);
        // With the capture the button also receives a release outside its area, so it cannot stay
        // drawn as pressed.
        SetCapture(h);
        Update(h, [](ControlState& s) { s.pressed = true; });
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_LBUTTONUP: {
        // Read before the flag is cleared. A release without an earlier press on this button does
        // not count as a click.
        const bool was = Get(h).pressed;
        Update(h, [](ControlState& s) { s.pressed = false; });
        if (GetCapture() == h) ReleaseCapture();
        InvalidateRect(h, nullptr, TRUE);
        RECT c;
        GetClientRect(h, &c);
        // The words are read as signed, since a captured mouse can be left of or above the button.
        // A low word of 0xFFFB is -5, which the test below rejects; unsigned it would be 65531.
        POINT p{static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lp))), static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lp)))};
        // Last step on purpose: the parent's handler may destroy the button, and nothing after
        // this touches it.
        if (was && PtInRect(&c, p)) Click(h);
        return 0;
    }
    case WM_KEYUP:
        if (wp == VK_SPACE && type != BS_GROUPBOX) Click(h);
        return 0;
    case BM_CLICK:
        // A disabled button ignores the simulated click as well.
        if (IsWindowEnabled(h)) Click(h);
        return 0;
    case BM_GETCHECK: return Get(h).checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_GETIMAGE: return Get(h).imageType == wp ? reinterpret_cast<LRESULT>(Get(h).image) : 0;
    case BM_SETIMAGE: {
        if (wp != IMAGE_BITMAP && wp != IMAGE_ICON) return 0;
        HANDLE old = nullptr;
        Update(h, [&](ControlState& s) {
            // The former handle is returned only if it was of the same type. Neither picture is
            // deleted here; they stay the sender's to release.
            old = s.imageType == wp ? s.image : nullptr;
            s.image = reinterpret_cast<HANDLE>(lp);
            s.imageType = wp;
        });
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    // Anything but BST_CHECKED clears the mark, as there is no third state. No BN_CLICKED follows.
    case BM_SETCHECK: SetChecked(h, wp == BST_CHECKED); return 0;
    case BM_GETSTATE: {
        ControlState s = Get(h);
        // The bits combine: checked (1) and held down (4) give 5.
        return (s.checked ? BST_CHECKED : 0) | (s.pressed ? BST_PUSHED : 0);
    }
    case BM_SETSTYLE: {
        // The type bits only (the default-button handover); lParam TRUE repaints.
        const DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
        SetWindowLongA(h, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | (static_cast<DWORD>(wp) & BS_TYPEMASK)));
        if (lp) InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case BM_SETSTATE:
        // Changes the look only; the click logic in WM_LBUTTONUP clears the flag again.
        Update(h, [&](ControlState& s) { s.pressed = wp != 0; });
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Update(h, [&](ControlState& s) { s.focused = m == WM_SETFOCUS; });
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

// --- Static ---------------------------------------------------------------

LRESULT StaticProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    LRESULT r = 0;
    if (Common(h, m, wp, &r)) return r;
    switch (m) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT c;
        GetClientRect(h, &c);
        // The parent may override both colours while it answers WM_CTLCOLORSTATIC below.
        SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        FillRect(dc, &c, Background(h, dc, WM_CTLCOLORSTATIC, GetSysColorBrush(COLOR_BTNFACE)));
        SetBkMode(dc, TRANSPARENT);
        SelectObject(dc, FontOf(Get(h)));
        const DWORD style = StyleOf(h);
        if ((style & SS_SUNKEN) || (GetWindowLongPtrA(h, GWL_EXSTYLE) & WS_EX_STATICEDGE)) {
            // One pixel: shadow above and left, highlight below and right.
            RECT edges[] = {{c.left, c.top, c.right, c.top + 1}, {c.left, c.top, c.left + 1, c.bottom},
                            {c.left, c.bottom - 1, c.right, c.bottom}, {c.right - 1, c.top, c.right, c.bottom}};
            for (int i = 0; i < 4; ++i)
                FillRect(dc, &edges[i], GetSysColorBrush(i < 2 ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
            // Keeps the text off the one-pixel border.
            c = {c.left + 1, c.top + 1, c.right - 1, c.bottom - 1};
        }
        // The low five bits hold the static's type. SS_LEFTNOWORDWRAP is 0x0C, whose two lowest
        // bits are zero, so it passes the alignment tests below as left-aligned.
        UINT format = (style & 0x1F) == SS_LEFTNOWORDWRAP ? 0 : DT_WORDBREAK;
        if ((style & 0x3) == SS_CENTER) format |= DT_CENTER;
        else if ((style & 0x3) == SS_RIGHT) format |= DT_RIGHT;
        const std::string text = TextOf(h);
        DrawTextA(dc, text.c_str(), -1, &c, format);
        EndPaint(h, &ps);
        return 0;
    }
    // Without SS_NOTIFY the label is transparent to the mouse and clicks go to what lies beneath.
    case WM_NCHITTEST: return (StyleOf(h) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONUP:
        if (StyleOf(h) & SS_NOTIFY) Notify(h, STN_CLICKED);
        return 0;
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

// --- Edit -----------------------------------------------------------------

// Replaces the selection with `with`, keeps the limit, puts the caret after
// it and tells the parent.
void ReplaceSelection(HWND h, const std::string& with, bool notify)
{
    // Typing, deleting, cutting and pasting all go through here; deleting is a replacement with an
    // empty string. Read-only is not checked, so that is up to the caller.
    std::string text = TextOf(h);
    ControlState st = Get(h);
    // The selection may be backwards or out of date, so it is ordered and clamped to the present
    // text before it is used as a position.
    size_t a = std::min(std::min(st.selStart, st.selEnd), text.size());
    size_t b = std::min(std::max(st.selStart, st.selEnd), text.size());
    std::string insert = with;
    // The selected part is about to go and does not count against the limit. With a limit of 10, a
    // text of 8 and 3 selected, 10 - 5 = 5 characters fit. The comparison comes first because the
    // unsigned subtraction would wrap for a text already over the limit.
    const size_t room = st.limit > text.size() - (b - a) ? st.limit - (text.size() - (b - a)) : 0;
    if (insert.size() > room) insert.resize(room);
    // Nothing to insert and nothing to remove. Only when characters were offered and none fitted
    // is the parent told; Backspace at the start of the text ends here silently.
    if (insert.empty() && a == b) {
        if (!with.empty()) Notify(h, EN_MAXTEXT);
        return;
    }
    text.replace(a, b - a, insert);
    const size_t caret = a + insert.size();
    // Setting the text resets the caret (WM_SETTEXT); it goes after the new
    // text before EN_CHANGE, so that a parent rewriting text and caret there
    // has the last word.
    SetWindowTextA(h, text.c_str());
    Update(h, [&](ControlState& s) { s.selStart = s.selEnd = caret; });
    if (notify) Notify(h, EN_CHANGE);
}

// A multi-line text's lines, "\r\n" or "\n" ending each.
std::vector<std::string> Lines(const std::string& text)
{
    // Starts with one line, so even an empty text yields one, which the clamp in EM_LINESCROLL
    // needs. "a\r\nb\n" gives "a", "b" and an empty last line.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        // Drops the '\r' of a pair only; a lone '\r' stays in the line as a character.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n') lines.emplace_back();
        else lines.back() += text[i];
    }
    return lines;
}

// The raw line holding the text position.
int LineOf(const std::string& text, size_t position)
{
    // Counts the same '\n' characters at which Lines splits, so the result is an index into its
    // vector. A position right after a '\n' belongs to the new line.
    int line = 0;
    for (size_t i = 0; i < std::min(position, text.size()); ++i)
        if (text[i] == '\n') ++line;
    return line;
}

// Draws from the first visible line down until the area is full. Scrolling counts raw lines, while
// a long raw line may wrap and take several rows.
void PaintMultiLine(HWND h, HDC dc, const ControlState& st, RECT t)
{
    const std::string text = TextOf(h);
    const std::vector<std::string> lines = Lines(text);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    const int caretLine = LineOf(text, st.selEnd);
    int y = t.top + 1;
    for (size_t i = static_cast<size_t>(std::max(st.firstLine, 0)); i < lines.size() && y < t.bottom; ++i) {
        RECT r{t.left, y, t.right - 1, t.bottom};
        // A separate copy, because DT_CALCRECT overwrites it with the measured size that later
        // moves y.
        RECT measure = r;
        DrawTextA(dc, lines[i].c_str(), -1, &measure, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        DrawTextA(dc, lines[i].c_str(), -1, &r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        if (st.focused && !st.caretHidden && static_cast<int>(i) == caretLine) {
            // Searches from the character before the caret, so a line break just before it counts
            // as this line's start. In "ab\ncd" with the caret at 3 the break is at 2 and the line
            // starts at 3, which puts the caret at the left edge.
            const size_t lineStart = text.rfind('\n', st.selEnd ? st.selEnd - 1 : 0);
            // Position 0 is treated apart: in a text beginning with '\n' the search would find
            // that very character, and the start would lie behind the caret.
            const size_t from = (lineStart == std::string::npos || st.selEnd == 0) ? 0 : lineStart + 1;
            SIZE upTo{};
            GetTextExtentPoint32A(dc, text.c_str() + from, static_cast<int>(st.selEnd - from), &upTo);
            RECT caret{t.left + upTo.cx, y, t.left + upTo.cx + 1, y + tm.tmHeight};
            FillRect(dc, &caret, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        // An empty line measures no height of its own, so it takes at least one row of the font.
        y += std::max<LONG>(tm.tmHeight, measure.bottom - measure.top);
    }
}

void PaintEdit(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    const ControlState st = Get(h);
    const DWORD style = StyleOf(h);
    RECT c;
    GetClientRect(h, &c);
    const bool enabled = IsWindowEnabled(h);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    // Only a fallback: read-only and disabled edits look grey unless the parent supplies a brush.
    HBRUSH back = GetSysColorBrush(enabled && !(style & ES_READONLY) ? COLOR_WINDOW : COLOR_BTNFACE);
    back = Background(h, dc, WM_CTLCOLOREDIT, back);
    RECT e = c;
    DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
    FillRect(dc, &e, back);
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, FontOf(st));
    std::string text = TextOf(h);
    // The mask has the text's length, so the caret measured on it below matches what is drawn.
    if (st.password) text.assign(text.size(), st.password);
    RECT t = e;
    t.left += 2;
    if (style & ES_MULTILINE) {
        PaintMultiLine(h, dc, st, t);
        EndPaint(h, &ps);
        return;
    }
    DrawTextA(dc, text.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (st.focused && !st.caretHidden) { // the caret: a one-pixel bar after the caret's character
        SIZE upTo;
        // The caret's x position is the width of the text before it, clamped in case the text has
        // become shorter.
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(std::min(st.selEnd, text.size())), &upTo);
        TEXTMETRICA tm;
        GetTextMetricsA(dc, &tm);
        const int top = (t.top + t.bottom - tm.tmHeight) / 2;
        RECT caret{t.left + upTo.cx, top, t.left + upTo.cx + 1, top + tm.tmHeight};
        FillRect(dc, &caret, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    EndPaint(h, &ps);
}

// The characters Ctrl+A, C, V and X give (TranslateMessage).
constexpr unsigned char kCtrlA = 1, kCtrlC = 3, kCtrlV = 22, kCtrlX = 24;

// The cast matters: isalnum is undefined for negative values, which a signed char gives for bytes
// from 0x80 up.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Ctrl+Left: to the start of the word before the caret.
size_t WordStart(const std::string& text, size_t at)
{
    while (at > 0 && !IsWordChar(text[at - 1])) --at;
    while (at > 0 && IsWordChar(text[at - 1])) --at;
    // In "ab cd" the caret at 5 goes to 3; from 3 it passes the blank and goes to 0. Punctuation
    // is skipped like blanks.
    return at;
}

// Ctrl+Right: past the word at the caret and the blanks after it.
size_t WordEnd(const std::string& text, size_t at)
{
    while (at < text.size() && IsWordChar(text[at])) ++at;
    while (at < text.size() && !IsWordChar(text[at])) ++at;
    // In "ab cd" the caret at 0 passes the word to 2 and the blank to 3, the start of the next
    // word.
    return at;
}

LRESULT EditProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    // Has to stand before Common, which would take WM_SETTEXT itself and leave the selection
    // pointing into the old text.
    if (m == WM_SETTEXT) { // a text set from outside puts the caret at its start
        Update(h, [](ControlState& s) { s.selStart = s.selEnd = 0; });
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    LRESULT r = 0;
    if (Common(h, m, wp, &r)) return r;
    const DWORD style = StyleOf(h);
    switch (m) {
    case WM_CREATE:
        if (style & ES_PASSWORD) Update(h, [](ControlState& s) { s.password = '*'; });
        return 0;
    case EM_LINESCROLL: {
        if (!(style & ES_MULTILINE)) return FALSE;
        const int count = static_cast<int>(Lines(TextOf(h)).size());
        // lp is a number of lines, negative for up. In a text of 5 lines, firstLine 2 and lp 10
        // give 4, so the last line stays in view.
        Update(h, [&](ControlState& s) { s.firstLine = std::clamp(s.firstLine + static_cast<int>(lp), 0, count - 1); });
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case EM_GETFIRSTVISIBLELINE: return Get(h).firstLine;
    case EM_GETLINECOUNT: return static_cast<LRESULT>(Lines(TextOf(h)).size());
    case EM_SCROLLCARET: {
        if (!(style & ES_MULTILINE)) return TRUE;
        const std::string text = TextOf(h);
        const int line = LineOf(text, Get(h).selEnd);
        Update(h, [&](ControlState& s) {
            if (line < s.firstLine) s.firstLine = line;
        });
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case WM_PAINT: PaintEdit(h); return 0;
    case WM_LBUTTONDOWN: SetFocus(h); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Update(h, [&](ControlState& s) { s.focused = m == WM_SETFOCUS; });
        InvalidateRect(h, nullptr, TRUE);
        Notify(h, m == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // A multi-line edit with ES_WANTRETURN takes Return for a line break.
        const auto* key = reinterpret_cast<const MSG*>(lp);
        if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN && (style & ES_MULTILINE) &&
            (style & ES_WANTRETURN))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_CHAR: {
        const auto ch = static_cast<unsigned char>(wp);
        // Tab reaches an edit only when no dialog manager took its key.
        if (ch == VK_TAB) {
            ui::TabFrom(h, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
            return 0;
        }
        if (ch == kCtrlA) {
            SendMessageA(h, EM_SETSEL, 0, -1);
            return 0;
        }
        if (ch == kCtrlC) return SendMessageA(h, WM_COPY, 0, 0);
        // Select all and copy are handled above since they leave the text alone; what follows
        // changes it.
        if (style & ES_READONLY) return 0;
        if (ch == kCtrlX) return SendMessageA(h, WM_CUT, 0, 0);
        if (ch == kCtrlV) return SendMessageA(h, WM_PASTE, 0, 0);
        if (ch == VK_BACK) {
            ControlState st = Get(h);
            // Without a selection, Backspace first selects the character before the caret and then
            // deletes it like any selection. At position 0 the selection stays empty and nothing
            // happens.
            if (st.selStart == st.selEnd && st.selEnd > 0)
                Update(h, [](ControlState& s) { s.selStart = s.selEnd - 1; });
            ReplaceSelection(h, "", true);
            return 0;
        }
        if (ch == '\r' && (style & ES_MULTILINE) && (style & ES_WANTRETURN)) {
            ReplaceSelection(h, "\r\n", true);
            return 0;
        }
        // Control characters without a meaning here are dropped and not inserted into the text.
        if (ch < 0x20 || ch == 0x7F) return 0; // Enter and Escape belong to the dialog
        if ((style & ES_NUMBER) && (ch < '0' || ch > '9')) return 0;
        ReplaceSelection(h, std::string(1, static_cast<char>(ch)), true);
        return 0;
    }
    case WM_COPY:
    case WM_CUT: {
        const ControlState st = Get(h);
        // A password is not copied out of its box.
        if (st.password || !ui::CopySelection(TextOf(h), st.selStart, st.selEnd)) return 0;
        // On a read-only edit a cut only copies.
        if (m == WM_CUT && !(style & ES_READONLY)) ReplaceSelection(h, "", true);
        return 0;
    }
    case WM_PASTE: {
        if (style & ES_READONLY) return 0;
        const std::string paste = ui::PasteText(style);
        // An empty paste is skipped, as it would otherwise delete the selection.
        if (!paste.empty()) ReplaceSelection(h, paste, true);
        return 0;
    }
    case WM_CLEAR:
        if (!(style & ES_READONLY)) ReplaceSelection(h, "", true);
        return 0;
    case WM_KEYDOWN: {
        if ((style & ES_MULTILINE) && (wp == VK_UP || wp == VK_DOWN)) {
            SendMessageA(h, EM_LINESCROLL, 0, wp == VK_UP ? -1 : 1);
            return 0;
        }
        const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0, ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        if (wp == VK_INSERT) {
            if (shift) SendMessageA(h, WM_PASTE, 0, 0);
            else if (ctrl) SendMessageA(h, WM_COPY, 0, 0);
            return 0;
        }
        // Must return before the plain Delete below, which would remove the text without copying
        // it.
        if (wp == VK_DELETE && shift) return SendMessageA(h, WM_CUT, 0, 0);
        // Read before the lock is taken; the lambda below works on this copy.
        const std::string text = TextOf(h);
        const size_t len = text.size();
        const bool moves = wp == VK_LEFT || wp == VK_RIGHT || wp == VK_HOME || wp == VK_END;
        if (moves) {
            // In "hello" with anchor 1 and caret 3, Shift+Right gives anchor 1 and caret 4, plain
            // Right puts both at 3 and plain Left both at 1. Home and End ignore the old selection
            // and go straight to 0 or the length.
            Update(h, [&](ControlState& s) {
                const size_t lo = std::min(std::min(s.selStart, s.selEnd), len);
                const size_t hi = std::min(std::max(s.selStart, s.selEnd), len);
                size_t caret = std::min(s.selEnd, len);
                if (!shift && lo != hi && (wp == VK_LEFT || wp == VK_RIGHT)) {
                    // An arrow without Shift first drops the selection at its edge.
                    s.selStart = s.selEnd = wp == VK_LEFT ? lo : hi;
                    return;
                }
                if (wp == VK_LEFT) caret = ctrl ? WordStart(text, caret) : caret > 0 ? caret - 1 : 0;
                else if (wp == VK_RIGHT) caret = ctrl ? WordEnd(text, caret) : std::min(caret + 1, len);
                else if (wp == VK_HOME) caret = 0;
                else caret = len;
                // Shift moves the caret end and keeps the anchor.
                if (!shift) s.selStart = caret;
                else s.selStart = std::min(s.selStart, len);
                s.selEnd = caret;
            });
        }
        if (wp == VK_DELETE && !(style & ES_READONLY)) {
            ControlState st = Get(h);
            // Without a selection, Delete selects the character after the caret first. At the
            // text's end there is none, and the replacement does nothing.
            if (st.selStart == st.selEnd && st.selEnd < len) Update(h, [](ControlState& s) { s.selEnd++; });
            ReplaceSelection(h, "", true);
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case EM_GETSEL: {
        ControlState st = Get(h);
        if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(st.selStart);
        if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(st.selEnd);
        // The return value has room for 16 bits of each position, start in the low word: 3 and 5
        // give 0x00050003. Longer texts need the two optional pointers, which receive 32 bits.
        return static_cast<LRESULT>((st.selStart & 0xFFFF) | ((st.selEnd & 0xFFFF) << 16));
    }
    case EM_SETSEL: {
        // -1 as the start removes the selection; -1 as the end is the text's end.
        const size_t len = static_cast<size_t>(GetWindowTextLengthA(h));
        // Signed, so that -1 can be told from a position. 0 and -1 select the whole text, which
        // Ctrl+A uses.
        const auto start = static_cast<intptr_t>(wp), end = static_cast<intptr_t>(lp);
        Update(h, [&](ControlState& s) {
            if (start < 0) {
                s.selStart = s.selEnd;
                return;
            }
            s.selStart = std::min(static_cast<size_t>(start), len);
            s.selEnd = end < 0 ? len : std::min(static_cast<size_t>(end), len);
        });
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case EM_REPLACESEL:
        // The last argument suppresses EN_CHANGE for a replacement made by the program; EN_MAXTEXT
        // can still be sent. A null text deletes the selection.
        ReplaceSelection(h, lp ? reinterpret_cast<const char*>(lp) : "", false);
        return 0;
    case EM_LIMITTEXT:
        // Zero asks for the largest limit. A text already longer is not cut; it merely takes no
        // further characters until it is shorter.
        Update(h, [&](ControlState& s) { s.limit = wp ? static_cast<size_t>(wp) : 0x7FFFFFFE; });
        return 0;
    case EM_SETPASSWORDCHAR:
        // Zero ends the masking and allows copying again.
        Update(h, [&](ControlState& s) { s.password = static_cast<char>(wp); });
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case EM_SETREADONLY:
        SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(wp ? (style | ES_READONLY) : (style & ~ES_READONLY)));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

} // namespace

namespace ui {

// May be called repeatedly and from several threads as far as the three classes here go: call_once
// registers them a single time and makes other callers wait until that is done.
void RegisterControlClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct {
            const char* name;
            WNDPROC proc;
        } classes[] = {{"Button", ButtonProc}, {"Static", StaticProc}, {"Edit", EditProc}};
        for (auto& c : classes) {
            WNDCLASSEXA wc;
            wc.lpfnWndProc = c.proc;
            wc.lpszClassName = c.name;
            RegisterClassExA(&wc);
        }
    });
    // These stand outside the once block and run on every call.
    RegisterCommonControlClasses();
    RegisterToolTipClass();
    RegisterMenuClass();
    RegisterToolbarClass();
    RegisterRichEditClass();
    RegisterAnimateClass();
    RegisterProgressClass();
}

} // namespace ui

// Sets the one button whose id equals check and clears the rest: with 101 to 103 and check 102,
// buttons 101 and 103 are cleared. Ids without a control are skipped, and a check outside the
// range clears them all. The state is changed directly, with no message to the buttons or the
// parent.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    for (int id = first; id <= last; ++id)
        if (HWND button = GetDlgItem(dialog, id)) SetChecked(button, id == check);
    return TRUE;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND button = GetDlgItem(dialog, id);
    if (!button) return FALSE;
    // Goes through the window procedure, so a control with its own handling of BM_SETCHECK can
    // answer it.
    SendMessageA(button, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    // A missing control reads as 0, the same as BST_UNCHECKED.
    return button ? static_cast<UINT>(SendMessageA(button, BM_GETCHECK, 0, 0)) : 0;
}

BOOL HideCaret(HWND window)
{
    // Update would add a record for any handle, so one that is no window is turned away first.
    if (!IsWindow(window)) return FALSE;
    // A flag and not a count: a single ShowCaret ends it however often it was set. The paint code
    // reads it together with the focus.
    Update(window, [](ControlState& s) { s.caretHidden = true; });
    InvalidateRect(window, nullptr, TRUE);
    return TRUE;
}

BOOL ShowCaret(HWND window)
{
    if (!IsWindow(window)) return FALSE;
    Update(window, [](ControlState& s) { s.caretHidden = false; });
    InvalidateRect(window, nullptr, TRUE);
    return TRUE;
}

namespace {
// Guards g_clipboard alone and is separate from the control map's mutex.
std::mutex g_clipboardLock;
std::string g_clipboard;
} // namespace

void ui::SetClipboardText(const std::string& text)
{
    std::lock_guard lk(g_clipboardLock);
    g_clipboard = text;
}

// Returns a copy made under the lock, so the caller can go on using it while another thread sets a
// new text.
std::string ui::ClipboardText()
{
    std::lock_guard lk(g_clipboardLock);
    return g_clipboard;
}

// Takes the two ends in either order and clamps them. False means that nothing was selected and
// the clipboard is unchanged.
bool ui::CopySelection(const std::string& text, size_t selStart, size_t selEnd)
{
    const size_t a = std::min(std::min(selStart, selEnd), text.size());
    const size_t b = std::min(std::max(selStart, selEnd), text.size());
    if (a == b) return false;
    SetClipboardText(text.substr(a, b - a));
    return true;
}

std::string ui::PasteText(LONG style)
{
    std::string paste = ClipboardText();
    // A single-line edit gets the text up to the first line break: "one\r\ntwo" gives "one".
    // Without a break the search returns npos, and substr keeps everything.
    if (!(style & ES_MULTILINE)) paste = paste.substr(0, paste.find_first_of("\r\n"));
    return paste;
}

// IsWindow is tested first, so Get adds no record for a dead handle. The focus plays no part: true
// means only that the caret is not hidden.
bool IsCaretShown(HWND window) { return IsWindow(window) && !Get(window).caretHidden; }
