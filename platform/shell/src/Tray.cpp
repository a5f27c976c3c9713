#include "shell/Tray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "StatusNotifier.h"
#include "gdi/Gdi.h"
#include "sync/ProcessSingleton.h"
#include "sync/Sync.h"
#include "ui/Controls.h"
#include "win/EventPump.h"

namespace shell_detail {

// The state shared by the callers, the window procedures and the bus thread; each access to a
// field holds lock. An icon is identified by its window and id together, in icons and in
// standInWindows alike.
struct Tray {
    std::mutex lock;
    std::vector<shell::TrayCall> calls;
    std::vector<shell::TrayIcon> icons;
    bool refuseAdd = false;
    DWORD major = 5, minor = 0;
    bool standIns = false;
    struct StandIn {
        HWND owner;
        UINT id;
        HWND window;
    };
    std::vector<StandIn> standInWindows;
    // A hidden window of the thread that added the icons: the bus thread
    // asks it to make the stand-ins again when the desktop's tray leaves.
    HWND host = nullptr;
};

Tray& tray() { return ProcessSingleton<Tray>(); }

constexpr const char* kStandInClass = "CorvaneTrayStandIn";
constexpr int kStandInWidth = 160, kStandInHeight = 24;

// What a stand-in passes on: the icon's window, id and callback message.
struct StandInTarget {
    HWND owner;
    UINT id;
    UINT callback;
};

// Looks the picture up at each paint instead of keeping it with the window, so a NIM_MODIFY shows
// after a mere invalidate. Null when the icon has been deleted or has no picture.
HICON StandInIcon(HWND owner, UINT id)
{
    Tray& t = tray();
    std::lock_guard lk(t.lock);
    for (const shell::TrayIcon& i : t.icons)
        if (i.window == owner && i.id == id) return i.icon;
    return nullptr;
}

LRESULT StandInProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    // Null while CreateWindowExA still runs, since MakeStandIn stores the target afterwards, and
    // null again after WM_DESTROY; each use below checks for that.
    auto* target = reinterpret_cast<StandInTarget*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    switch (m) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        // The owner gets what a tray icon's callback carries: the id in wParam and the mouse
        // message in lParam. An icon added without NIF_MESSAGE has no callback, and its clicks end
        // here.
        if (target && target->callback) PostMessageA(target->owner, target->callback, target->id, static_cast<LPARAM>(m));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        FillRaisedPanel(dc, r);
        // The icon's picture, 16 by 16; a mark where it has none to show.
        RECT mark{4, 4, 20, 20};
        HICON icon = target ? StandInIcon(target->owner, target->id) : nullptr;
        int iw = 0, ih = 0;
        if (icon && win::IconPixels(icon, &iw, &ih))
            DrawIconEx(dc, mark.left, mark.top, icon, 16, 16, 0, nullptr, DI_NORMAL);
        else
            FillRect(dc, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
        // The tip is the window's own text: set at creation, and replaced by Shell_NotifyIconA on
        // a change.
        char tip[128] = {};
        GetWindowTextA(h, tip, sizeof tip);
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        RECT text{24, 0, r.right - 4, r.bottom};
        DrawTextA(dc, tip, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_DESTROY:
        // The window owns its target; clearing the pointer afterwards keeps later messages from
        // using freed memory.
        delete target;
        SetWindowLongPtrA(h, GWLP_USERDATA, 0);
        return 0;
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

// The stand-ins stack up from the screen's bottom-right corner; each process
// has its own, so a second client on the same screen (script/run-friends)
// starts its row higher with CORVANE_TRAY_ROW (a number from 0 to 99).
int StandInFirstRow()
{
    const char* row = std::getenv("CORVANE_TRAY_ROW");
    if (!row || !*row) return 0;
    char* end = nullptr;
    const long n = std::strtol(row, &end, 10);
    // The whole text must be a number in range: "7" gives 7, while "7x", "-1" and "100" give 0.
    return *end || n < 0 || n > 99 ? 0 : static_cast<int>(n);
}

// Call it without the tray's lock. The index counts from 0 at the bottom; the caller records the
// returned window, which is null when it could not be made.
HWND MakeStandIn(const shell::TrayIcon& icon, int index)
{
    static const bool registered = [] {
        ui::RegisterControlClasses();
        WNDCLASSEXA wc;
        wc.lpfnWndProc = StandInProc;
        wc.lpszClassName = kStandInClass;
        return RegisterClassExA(&wc) != 0;
    }();
    (void)registered;
    const int x = GetSystemMetrics(SM_CXSCREEN) - kStandInWidth - 4;
    const int rows = StandInFirstRow() + index + 1;
    // Each row takes 28 pixels, 24 of window and 4 of gap: a first row of 2 and an index of 1 make
    // 4 rows, so the window's top lies 112 pixels above the screen's bottom.
    const int y = GetSystemMetrics(SM_CYSCREEN) - (kStandInHeight + 4) * rows;
    HWND h = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kStandInClass, icon.tip.c_str(), WS_POPUP, x, y,
                             kStandInWidth, kStandInHeight, nullptr, nullptr, nullptr, nullptr);
    if (!h) return nullptr;
    // From here the window owns the target and frees it in WM_DESTROY.
    SetWindowLongPtrA(h, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(new StandInTarget{icon.window, icon.id, icon.callbackMessage}));
    ShowWindow(h, SW_SHOWNOACTIVATE);
    // Shown, the stand-ins' band is the task bar's: no window opens over it.
    win::ReserveScreenBottom((kStandInHeight + 4) * rows);
    return h;
}

// Copies the icon under the lock, so the bus thread holds no reference into a list that others
// change. When the icon is gone, out stays untouched.
bool TrayIconOf(HWND owner, UINT id, shell::TrayIcon* out)
{
    Tray& t = tray();
    std::lock_guard lk(t.lock);
    for (const shell::TrayIcon& i : t.icons)
        if (i.window == owner && i.id == id) {
            *out = i;
            return true;
        }
    return false;
}

constexpr UINT kBringStandIns = WM_APP + 0x3A1;

// Makes a stand-in for each icon that has none (on the host's thread).
void MakeMissingStandIns()
{
    Tray& t = tray();
    std::vector<shell::TrayIcon> bare;
    {
        std::lock_guard lk(t.lock);
        if (!t.standIns) return;
        // The icons without a window are copied under the lock and their windows made after it is
        // released.
        for (const shell::TrayIcon& i : t.icons)
            if (std::none_of(t.standInWindows.begin(), t.standInWindows.end(),
                             [&](const Tray::StandIn& w) { return w.owner == i.window && w.id == i.id; }))
                bare.push_back(i);
    }
    for (const shell::TrayIcon& i : bare) {
        // The lock is held only to read the count and to store the window. The index is read anew
        // for each icon, so every window added moves the next one a row up.
        std::unique_lock lk(t.lock);
        const int index = static_cast<int>(t.standInWindows.size());
        lk.unlock();
        HWND w = MakeStandIn(i, index);
        lk.lock();
        if (w) t.standInWindows.push_back({i.window, i.id, w});
    }
}

LRESULT TrayHostProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == kBringStandIns) {
        // Posted when a watcher left; one that came since shows the icons, and
        // the request, taken later on this thread, is stale.
        if (!DesktopShowsIcons()) MakeMissingStandIns();
        return 0;
    }
    return DefWindowProcA(h, m, wp, lp);
}

// The host of the calling thread's stand-ins, made once (hidden).
void MakeHost()
{
    Tray& t = tray();
    {
        std::lock_guard lk(t.lock);
        // An existing host is kept, whichever thread made it; a new one is made only when that
        // window is gone.
        if (t.host && IsWindow(t.host)) return;
    }
    static const bool registered = [] {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = TrayHostProc;
        wc.lpszClassName = "CorvaneTrayHost";
        return RegisterClassExA(&wc) != 0;
    }();
    (void)registered;
    HWND h = CreateWindowExA(WS_EX_TOOLWINDOW, "CorvaneTrayHost", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                             nullptr, nullptr);
    std::lock_guard lk(t.lock);
    t.host = h;
}

void BringStandInsBack()
{
    Tray& t = tray();
    std::lock_guard lk(t.lock);
    // Posted, not sent, so the bus thread does not wait and the windows are made on the host's
    // thread. Without a host nothing happens; NIM_ADD makes one while the tray is shown on the
    // desktop.
    if (t.host) PostMessageA(t.host, kBringStandIns, 0, 0);
}

void DropStandIns()
{
    Tray& t = tray();
    std::vector<Tray::StandIn> gone;
    {
        std::lock_guard lk(t.lock);
        // The swap empties the list at once, so TrayStandIn stops finding these windows before
        // they have closed.
        gone.swap(t.standInWindows);
    }
    for (const Tray::StandIn& w : gone) PostMessageA(w.window, WM_CLOSE, 0, 0);
}

} // namespace shell_detail
using namespace shell_detail;

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data)
{
    if (!data) return FALSE;
    Tray& t = tray();
    std::unique_lock lk(t.lock);
    shell::TrayCall call;
    call.message = message;
    call.data = *data;
    call.data.szTip[sizeof call.data.szTip - 1] = '\0';
    // Reads no further than the array, so a tip that fills it without a terminator is taken whole.
    const std::string tip(data->szTip, strnlen(data->szTip, sizeof data->szTip));
    auto it = std::find_if(t.icons.begin(), t.icons.end(), [&](const shell::TrayIcon& i) {
        return i.window == data->hWnd && i.id == data->uID;
    });
    BOOL ok = FALSE;
    switch (message) {
    case NIM_ADD:
        // A second add of the same window and id fails, as does any add while refuseAdd is set.
        if (it == t.icons.end() && !t.refuseAdd) {
            shell::TrayIcon icon;
            icon.window = data->hWnd;
            icon.id = data->uID;
            if (data->uFlags & NIF_MESSAGE) icon.callbackMessage = data->uCallbackMessage;
            if (data->uFlags & NIF_ICON) icon.icon = data->hIcon;
            if (data->uFlags & NIF_TIP) icon.tip = tip;
            t.icons.push_back(icon);
            ok = TRUE;
        }
        break;
    case NIM_MODIFY:
        if (it != t.icons.end()) {
            // Only the fields named by the flags are replaced; the others keep their values.
            if (data->uFlags & NIF_MESSAGE) it->callbackMessage = data->uCallbackMessage;
            if (data->uFlags & NIF_ICON) it->icon = data->hIcon;
            if (data->uFlags & NIF_TIP) it->tip = tip;
            ok = TRUE;
        }
        break;
    case NIM_DELETE:
        if (it != t.icons.end()) {
            t.icons.erase(it);
            ok = TRUE;
        }
        break;
    default: break;
    }
    call.answer = ok;
    // Refused and unknown messages are logged too, with FALSE as their answer.
    t.calls.push_back(call);
    if (!ok) return ok;
    // The desktop's tray and the stand-ins, outside the lock: the bus is
    // asked, and making and changing windows sends messages.
    const bool desktop = t.standIns;
    const UINT flags = data->uFlags;
    HWND change = nullptr, drop = nullptr;
    auto standIn = std::find_if(t.standInWindows.begin(), t.standInWindows.end(),
                                [&](const Tray::StandIn& w) { return w.owner == data->hWnd && w.id == data->uID; });
    if (message == NIM_MODIFY && standIn != t.standInWindows.end()) {
        change = standIn->window;
    } else if (message == NIM_DELETE && standIn != t.standInWindows.end()) {
        drop = standIn->window;
        t.standInWindows.erase(standIn);
    }
    // The icon is found for sure: change is set only after a NIM_MODIFY that succeeded, and the
    // lock has been held since. The tip is copied because the list may change after the unlock.
    const std::string shown = change ? std::find_if(t.icons.begin(), t.icons.end(), [&](const shell::TrayIcon& i) {
                                           return i.window == data->hWnd && i.id == data->uID;
                                       })->tip
                                     : std::string();
    // The icon just added is still the last one, as the lock has not been released since.
    const shell::TrayIcon made = message == NIM_ADD ? t.icons.back() : shell::TrayIcon();
    lk.unlock();
    if (desktop && message == NIM_ADD) MakeHost();
    if (desktop && message == NIM_ADD && !DesktopItemAdd(made.window, made.id)) {
        // No desktop tray shows the icon: a stand-in does.
        lk.lock();
        const int index = static_cast<int>(t.standInWindows.size());
        lk.unlock();
        HWND w = MakeStandIn(made, index);
        std::lock_guard again(t.lock);
        if (w) t.standInWindows.push_back({made.window, made.id, w});
    }
    if (message == NIM_MODIFY)
        DesktopItemChanged(data->hWnd, data->uID, (flags & NIF_ICON) != 0, (flags & NIF_TIP) != 0);
    if (message == NIM_DELETE) DesktopItemRemove(data->hWnd, data->uID);
    // The bus thread may have had the window closed since the unlock, so the handle is checked
    // first.
    if (change && IsWindow(change)) {
        SetWindowTextA(change, shown.c_str());
        InvalidateRect(change, nullptr, TRUE);
    }
    if (drop && IsWindow(drop)) {
        // A window can be destroyed only by the thread that made it; from another thread it is
        // asked to close.
        if (GetWindowThreadProcessId(drop, nullptr) == GetCurrentThreadId()) DestroyWindow(drop);
        else PostMessageA(drop, WM_CLOSE, 0, 0);
    }
    return ok;
}

DWORD GetVersion()
{
    Tray& t = tray();
    std::lock_guard lk(t.lock);
    // The major version goes in the low byte and the minor in the next: 5.1 gives 0x0105.
    return (t.major & 0xFF) | ((t.minor & 0xFF) << 8);
}

namespace shell {

std::vector<TrayCall> TrayCalls()
{
    Tray& t = tray();
    std::lock_guard lk(t.lock);
    return t.calls;
}

std::vector<TrayIcon> TrayIcons()
{
    Tray& t = tray();
    std::lock_guard lk(t.lock);
    return t.icons;
}

void ClearTray()
{
    Tray& t = tray();
    std::lock_guard lk(t.lock);
    t.calls.clear();
    t.icons.clear();
    t.refuseAdd = false;
    t.major = 5;
    t.minor = 0;
}

void SetTrayRefusesAdd(bool refuse)
{
    Tray& t = tray();
    std::lock_guard lk(t.lock);
    t.refuseAdd = refuse;
}

void ShowTrayOnDesktop(bool show)
{
    Tray& t = tray();
    std::lock_guard lk(t.lock);
    // Only sets the choice for later calls; icons already recorded get no item or window here.
    t.standIns = show;
}

HWND TrayStandIn(HWND window, UINT id)
{
    Tray& t = tray();
    std::lock_guard lk(t.lock);
    for (const Tray::StandIn& w : t.standInWindows)
        if (w.owner == window && w.id == id) return w.window;
    return nullptr;
}

void SetWindowsVersion(DWORD major, DWORD minor)
{
    Tray& t = tray();
    std::lock_guard lk(t.lock);
    t.major = major;
    t.minor = minor;
}

} // namespace shell
