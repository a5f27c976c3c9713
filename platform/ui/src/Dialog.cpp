#include "ui/Dialog.h"

#include <map>
#include <mutex>
#include <utility>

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

} // namespace

namespace ui {

void RegisterDialogTemplate(HINSTANCE module, const DialogTemplate& dialog)
{
    std::lock_guard lk(templates().lock);
    templates().map[{module, dialog.id}] = dialog;
}

bool FindDialogTemplate(HINSTANCE module, WORD id, DialogTemplate* out)
{
    std::lock_guard lk(templates().lock);
    auto& map = templates().map;
    auto it = map.find({module, id});
    if (it == map.end()) it = map.find({nullptr, id});
    if (it == map.end()) return false;
    if (out) *out = it->second;
    return true;
}

void MapDialogRect(RECT* rect)
{
    if (!rect) return;
    rect->left = MulDiv(rect->left, kBaseX, 4);
    rect->right = MulDiv(rect->right, kBaseX, 4);
    rect->top = MulDiv(rect->top, kBaseY, 8);
    rect->bottom = MulDiv(rect->bottom, kBaseY, 8);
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
        r.left = around.left + (around.right - around.left - width) / 2;
        r.top = around.top + (around.bottom - around.top - height) / 2;
    } else if (parent && (t.style & WS_CHILD) == 0) {
        // A top-level dialog's template place is relative to its owner.
        RECT owner;
        GetWindowRect(parent, &owner);
        r.left += owner.left;
        r.top += owner.top;
    }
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
    if (focus && firstStop && IsWindow(firstStop)) SetFocus(firstStop);
    return dialog;
}

} // namespace ui
