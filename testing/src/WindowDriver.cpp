/*
 * Plays the user for tests of windows: it injects mouse, key and character input and empties the
 * message queue before returning, so a test can look at the result at once. Hooks and a modal
 * observer, set by the constructor and removed by the destructor, record messages and the titles
 * of modal windows. Time is a manual clock that Advance moves. The hooks reach the records through
 * one global pointer, so only one driver may live at a time.
 */
#include "testsupport/WindowDriver.h"

#include "gdi/DeviceContext.h"
#include "ui/Menu.h"
#include "win/WindowTree.h"

namespace testsupport {

namespace {

// The records of the one driver of the test, which its hooks fill.
std::vector<WindowDriver::Record>* g_records = nullptr;

LRESULT GetHook(int, WPARAM removed, LPARAM lp)
{
    const MSG* m = reinterpret_cast<const MSG*>(lp);
    // Peeks that leave the message in the queue are skipped, or it would be recorded again on its
    // removal. The last field is false here and true for sent messages.
    if (g_records && removed == PM_REMOVE) g_records->push_back({m->hwnd, m->message, m->wParam, m->lParam, false});
    return 0;
}

LRESULT SendHook(int, WPARAM, LPARAM lp)
{
    const CWPSTRUCT* c = reinterpret_cast<const CWPSTRUCT*>(lp);
    if (g_records) g_records->push_back({c->hwnd, c->message, c->wParam, c->lParam, true});
    return 0;
}

} // namespace

WindowDriver::WindowDriver()
{
    g_records = &records_;
    win::UseManualClock(0);
    getHook_ = SetWindowsHookExA(WH_GETMESSAGE, GetHook, nullptr, 0);
    sendHook_ = SetWindowsHookExA(WH_CALLWNDPROC, SendHook, nullptr, 0);
    win::SetModalObserver(&WindowDriver::Observer, this);
}

WindowDriver::~WindowDriver()
{
    win::SetModalObserver(nullptr, nullptr);
    UnhookWindowsHookEx(static_cast<HHOOK>(getHook_));
    UnhookWindowsHookEx(static_cast<HHOOK>(sendHook_));
    win::UseSystemClock();
    g_records = nullptr;
}

// Empties the queue before the answer runs, so the window has handled its pending messages by
// then. With no answer set, the window is left as it is.
void WindowDriver::Observer(HWND window, void* self)
{
    auto* d = static_cast<WindowDriver*>(self);
    char title[256];
    GetWindowTextA(window, title, sizeof title);
    d->modalTitles_.push_back(title);
    d->Pump();
    if (d->answer_) d->answer_(window);
}

void WindowDriver::OnModal(std::function<void(HWND)> answer) { answer_ = std::move(answer); }

// Searches depth first, a child before what lies below it and that before the next sibling, so an
// id used twice gives the first in this order. The root itself is not tested.
HWND WindowDriver::Find(HWND root, int id) const
{
    for (HWND c = GetWindow(root, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(c) == id) return c;
        if (HWND deeper = Find(c, id)) return deeper;
    }
    return nullptr;
}

void WindowDriver::Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        // PeekMessageA returns WM_QUIT like other messages, so the loop notes it and goes on to
        // what is queued behind it.
        if (m.message == WM_QUIT) {
            quit_ = true;
            quitCode_ = static_cast<int>(m.wParam);
            continue;
        }
        if (win::PreTranslateModal(m)) continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

void WindowDriver::ClickAt(HWND window, int x, int y)
{
    HWND top = GetAncestor(window, GA_ROOT);
    RECT w, t;
    GetWindowRect(window, &w);
    GetWindowRect(top, &t);
    // Shifts x and y from the window's outer corner to its root's: a window at left 120 in a root
    // at 100 turns x = 5 into 25.
    const int tx = w.left - t.left + x, ty = w.top - t.top + y;
    win::InjectMouse(top, WM_LBUTTONDOWN, tx, ty, MK_LBUTTON);
    Pump();
    win::InjectMouse(top, WM_LBUTTONUP, tx, ty, 0);
    Pump();
}

void WindowDriver::MoveTo(HWND window, int x, int y)
{
    HWND top = GetAncestor(window, GA_ROOT);
    RECT w, t;
    GetWindowRect(window, &w);
    GetWindowRect(top, &t);
    win::InjectMouse(top, WM_MOUSEMOVE, w.left - t.left + x, w.top - t.top + y, 0);
    Pump();
}

// Looks for the command in this menu first, then for a submenu that contains it, and calls itself
// on that submenu's window.
bool WindowDriver::PickMenuCommand(HWND menuWindow, UINT command)
{
    const auto menu = reinterpret_cast<HMENU>(SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
    if (!menu) return false;
    const int count = GetMenuItemCount(menu);
    RECT window, item;
    GetWindowRect(menuWindow, &window);
    // The item's middle in the menu window's client space.
    auto middle = [&](int position, POINT* p) {
        if (!GetMenuItemRect(menuWindow, menu, static_cast<UINT>(position), &item)) return false;
        *p = POINT{(item.left + item.right) / 2 - window.left, (item.top + item.bottom) / 2 - window.top};
        return true;
    };
    POINT p;
    for (int i = 0; i < count; ++i) {
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if ((state & (MF_POPUP | MF_SEPARATOR)) || GetMenuItemID(menu, i) != command) continue;
        if (!middle(i, &p)) return false;
        MoveTo(menuWindow, p.x, p.y);
        ClickAt(menuWindow, p.x, p.y);
        return true;
    }
    for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(menu, i);
        if (!sub || GetMenuState(sub, command, MF_BYCOMMAND) == kMenuNoItem) continue;
        if (!middle(i, &p)) return false;
        MoveTo(menuWindow, p.x, p.y);
        // Looked up only after the move over its parent item; without a window for the submenu the
        // pick fails.
        HWND subWindow = ui::MenuWindow(sub);
        return subWindow && PickMenuCommand(subWindow, command);
    }
    return false;
}

void WindowDriver::Click(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    ClickAt(window, r.right / 2, r.bottom / 2);
}

void WindowDriver::Type(const std::string& text)
{
    for (unsigned char c : text) {
        win::InjectChar(c);
        Pump();
    }
}

void WindowDriver::Key(UINT vk)
{
    win::InjectKey(vk, true);
    Pump();
    // The value is a release's usual lParam: repeat count 1, with bits 30 and 31 set for a key
    // that was down and goes up.
    win::InjectKey(vk, false, static_cast<LPARAM>(0xC0000001u));
    Pump();
}

void WindowDriver::Advance(DWORD ms)
{
    win::AdvanceClock(ms);
    Pump();
}

std::vector<UINT> WindowDriver::MessagesTo(HWND window) const
{
    std::vector<UINT> out;
    for (const Record& r : records_)
        if (r.window == window) out.push_back(r.message);
    return out;
}

Image WindowDriver::Snapshot(HWND window)
{
    // Pending paints are handled first, or the copy could show an older picture.
    Pump();
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    if (!gdi::CopyWindowPixels(window, &w, &h, &pixels)) return Image();
    std::vector<uint8_t> rgba;
    rgba.reserve(pixels.size() * 4);
    // Reorders 0xAARRGGBB into R, G, B, A bytes: 0x80102030 becomes 10 20 30 80.
    for (uint32_t p : pixels) {
        rgba.push_back(static_cast<uint8_t>(p >> 16));
        rgba.push_back(static_cast<uint8_t>(p >> 8));
        rgba.push_back(static_cast<uint8_t>(p));
        rgba.push_back(static_cast<uint8_t>(p >> 24));
    }
    return Image(static_cast<uint32_t>(w), static_cast<uint32_t>(h), std::move(rgba));
}

} // namespace testsupport
