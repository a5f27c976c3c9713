/*
 * Keeps dialog templates in a process-wide table, builds dialogs from them and handles their
 * keyboard. A template is registered under its module and id, then looked up and turned into a
 * hidden window with its controls, which is sent WM_INITDIALOG before it is shown. A message loop
 * passes key presses to IsDialogMessageA, which turns Tab into a focus move and Enter or Escape
 * into a WM_COMMAND. The template table is guarded by its own mutex, and lookups hand out copies,
 * so no lock is held while window procedures run.
 */
#include "ui/Dialog.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "gdi/Gdi.h"
#include "ui/Controls.h"

namespace {

struct Templates {
    std::mutex lock;
    std::map<std::pair<HINSTANCE, WORD>, ui::DialogTemplate> map;
};

Templates& templates()
{
    static Templates t;
    return t;
}

// The dialog font's base units (see the header).
constexpr int kBaseX = 6, kBaseY = 13;

// Depth first in child order, which is the order Tab follows. A hidden or disabled window takes
// its whole subtree out, and a tab stop is not searched for further stops inside it.
void CollectTabStops(HWND parent, std::vector<HWND>& out)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child) || !IsWindowEnabled(child)) continue;
        if (static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE)) & WS_TABSTOP) out.push_back(child);
        else CollectTabStops(child, out);
    }
}

bool IsPushButton(HWND h)
{
    char name[16] = {};
    if (!h || !GetClassNameA(h, name, sizeof name) || std::strcmp(name, "Button") != 0) return false;
    const DWORD type = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

// A disabled button swallows the key. With no such control the command is still sent, with a null
// lParam, so Escape reaches a dialog that has no Cancel button.
void Press(HWND dialog, WORD id)
{
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button)) return;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

bool MoveFocus(HWND dialog, HWND from, bool previous)
{
    HWND next = ui::NextTabStop(dialog, from, previous);
    if (!next) return false;
    SetFocus(next);
    // The window that took the focus (a combo box's edit field) has its text selected.
    HWND took = GetFocus();
    if (took && SendMessageA(took, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(took, EM_SETSEL, 0, -1);
    return true;
}

} // namespace

BOOL IsDialogMessageA(HWND dialog, MSG* msg)
{
    if (!msg || !dialog || msg->message != WM_KEYDOWN) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    const UINT vk = static_cast<UINT>(msg->wParam);
    if (vk != VK_TAB && vk != VK_RETURN && vk != VK_ESCAPE) return FALSE;
    // The control that has the key is asked first, so one that handles Tab, Enter or Escape itself
    // gets the message through normal dispatch.
    const LRESULT code = SendMessageA(msg->hwnd, WM_GETDLGCODE, vk, reinterpret_cast<LPARAM>(msg));
    if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return FALSE;
    if (vk == VK_TAB) {
        if (code & DLGC_WANTTAB) return FALSE;
        MoveFocus(dialog, GetFocus(), (GetKeyState(VK_SHIFT) & 0x8000) != 0);
        return TRUE;
    }
    if (vk == VK_ESCAPE) {
        Press(dialog, IDCANCEL);
        return TRUE;
    }
    HWND focus = GetFocus();
    // A focused push button takes Enter ahead of the dialog's default button.
    if (focus && IsChild(dialog, focus) && IsPushButton(focus)) {
        Press(dialog, static_cast<WORD>(GetDlgCtrlID(focus)));
        return TRUE;
    }
    const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    // The high word tells whether the low word holds a default id; without it Enter counts as
    // IDOK.
    Press(dialog, HIWORD(static_cast<uintptr_t>(def)) == DC_HASDEFID ? LOWORD(static_cast<uintptr_t>(def))
                                                                        : static_cast<WORD>(IDOK));
    return TRUE;
}

namespace ui {

HWND NextTabStop(HWND dialog, HWND from, bool previous)
{
    std::vector<HWND> stops;
    CollectTabStops(dialog, stops);
    if (stops.empty()) return nullptr;
    const int n = static_cast<int>(stops.size());
    int at = -1;
    // Climbs from the focused window to the nearest ancestor that is a stop, since the focus may
    // sit in a child of one, such as a combo box's edit field.
    for (HWND h = from; h && h != dialog && at < 0; h = GetParent(h))
        for (int i = 0; i < n; ++i)
            if (stops[static_cast<size_t>(i)] == h) at = i;
    if (at < 0) return stops[previous ? static_cast<size_t>(n - 1) : 0];
    // Adding n - 1 steps back without a negative remainder: with three stops, back from 0 gives (0
    // + 2) % 3 = 2, and forward from 2 gives 0.
    return stops[static_cast<size_t>((at + (previous ? n - 1 : 1)) % n)];
}

bool TabFrom(HWND focus, bool previous)
{
    HWND root = focus ? GetAncestor(focus, GA_ROOT) : nullptr;
    return root && root != focus && MoveFocus(root, focus, previous);
}

void RegisterDialogTemplate(HINSTANCE module, const DialogTemplate& dialog)
{
    std::lock_guard lk(templates().lock);
    // Registering the same module and id again replaces the earlier template.
    templates().map[{module, dialog.id}] = dialog;
}

bool FindDialogTemplate(HINSTANCE module, WORD id, DialogTemplate* out)
{
    std::lock_guard lk(templates().lock);
    auto& map = templates().map;
    auto it = map.find({module, id});
    // A template registered with a null module serves any module that has none of its own under
    // that id.
    if (it == map.end()) it = map.find({nullptr, id});
    if (it == map.end()) return false;
    if (out) *out = it->second;
    return true;
}

// Four horizontal units make one base width and eight vertical units one base height: x 100
// becomes 150, y 100 becomes 163 (162.5 rounded). Edges are rounded separately, so equal heights
// can differ by a pixel: 0 to 10 gives 16, 2 to 12 gives 17.
void MapDialogRect(RECT* rect)
{
    if (!rect) return;
    rect->left = MulDiv(rect->left, kBaseX, 4);
    rect->right = MulDiv(rect->right, kBaseX, 4);
    rect->top = MulDiv(rect->top, kBaseY, 8);
    rect->bottom = MulDiv(rect->bottom, kBaseY, 8);
}

HFONT DialogFontFitting(HWND dialog)
{
    constexpr int kLargest = 11, kSmallest = 8;
    // Indexed by pixel height, so entries below kSmallest stay null. The fonts are shared by all
    // callers, who must not delete them.
    static HFONT fonts[kLargest + 1] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        LOGFONTA face{};
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face);
        for (int height = kSmallest; height <= kLargest; ++height) {
            // A negative height asks for the character height, without the internal leading.
            face.lfHeight = -height;
            fonts[height] = CreateFontIndirectA(&face);
        }
    });
    // The labels: one-line statics of text (left, centred or right).
    struct Label {
        std::string text;
        int width, height;
    };
    std::vector<Label> labels;
    for (HWND child = dialog ? GetWindow(dialog, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[16] = {};
        if (!GetClassNameA(child, name, sizeof name) || std::strcmp(name, "Static") != 0) continue;
        if ((static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE)) & 0x1F) > 2) continue;
        char text[256] = {};
        GetWindowTextA(child, text, sizeof text);
        std::string shown;
        // Drops the mnemonic marks, which take no width on screen: "Save && E&xit" is measured as
        // "Save & Exit".
        for (const char* p = text; *p; ++p)
            if (*p != '&' || p[1] == '&') shown += *p == '&' ? *++p : *p;
        RECT r;
        GetClientRect(child, &r);
        if (!shown.empty()) labels.push_back({shown, r.right - r.left, r.bottom - r.top});
    }
    HDC dc = CreateMeasureDC(96, 96);
    int chosen = kSmallest;
    // Largest first, stopping at the first height where all labels fit. The smallest is the
    // fallback and is not measured; with no labels the largest wins.
    for (int height = kLargest; height > kSmallest; --height) {
        HGDIOBJ old = SelectObject(dc, fonts[height]);
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        bool fits = true;
        for (const Label& label : labels) {
            if (label.height >= 2 * metrics.tmHeight) continue; // it wraps by design
            SIZE size{};
            GetTextExtentPoint32A(dc, label.text.c_str(), static_cast<int>(label.text.size()), &size);
            fits = fits && size.cx <= label.width;
        }
        SelectObject(dc, old);
        if (fits) {
            chosen = height;
            break;
        }
    }
    DeleteDC(dc);
    return fonts[chosen];
}

HWND CreateDialogFromTemplate(HINSTANCE module, WORD id, LPCSTR dialogClass, HWND parent, LPVOID param)
{
    RegisterControlClasses();
    DialogTemplate t;
    if (!FindDialogTemplate(module, id, &t)) return nullptr;
    RECT r{t.x, t.y, t.x + t.cx, t.y + t.cy};
    MapDialogRect(&r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (t.style & DS_CENTER) {
        RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (parent) GetWindowRect(parent, &around);
        // Centres on the parent, or on the screen without one: a parent from 100 to 900 and a
        // width of 300 give 100 + (800 - 300) / 2 = 350.
        r.left = around.left + (around.right - around.left - width) / 2;
        r.top = around.top + (around.bottom - around.top - height) / 2;
    } else if (parent && (t.style & WS_CHILD) == 0) {
        // A top-level dialog's template place is relative to its owner.
        RECT owner;
        GetWindowRect(parent, &owner);
        r.left += owner.left;
        r.top += owner.top;
    }
    // Kept hidden until the controls exist and WM_INITDIALOG has run, so a half-built dialog is
    // not seen.
    const DWORD style = t.style & ~WS_VISIBLE;
    HWND dialog = CreateWindowExA(t.exStyle, dialogClass, t.caption.c_str(), style, r.left, r.top, width, height,
                                  parent, nullptr, module, param);
    if (!dialog) return nullptr;
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    HWND firstStop = nullptr;
    for (const DialogItem& item : t.items) {
        RECT ir{item.x, item.y, item.x + item.cx, item.y + item.cy};
        MapDialogRect(&ir);
        HWND control = CreateWindowExA(0, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD, ir.left,
                                       ir.top, ir.right - ir.left, ir.bottom - ir.top, dialog,
                                       reinterpret_cast<void*>(static_cast<uintptr_t>(item.id)), module, nullptr);
        if (!control) {
            // Destroying the dialog takes the controls made so far with it.
            DestroyWindow(dialog);
            return nullptr;
        }
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        if (!firstStop && (item.style & WS_TABSTOP) && !(item.style & WS_DISABLED)) firstStop = control;
    }
    if (!IsWindow(dialog)) return nullptr;
    const LRESULT focus =
        SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstStop), reinterpret_cast<LPARAM>(param));
    if (!IsWindow(dialog)) return nullptr; // it ended itself while starting
    if (t.style & WS_VISIBLE) ShowWindow(dialog, SW_SHOW);
    // A zero answer to WM_INITDIALOG means the dialog set the focus itself. The handler may also
    // have destroyed the control, hence the IsWindow test.
    if (focus && firstStop && IsWindow(firstStop)) SetFocus(firstStop);
    return dialog;
}

} // namespace ui
