#include "shell/Tray.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "sync/ProcessSingleton.h"

namespace shell_detail {

struct Tray {
    std::mutex lock;
    std::vector<shell::TrayCall> calls;
    std::vector<shell::TrayIcon> icons;
    bool refuseAdd = false;
    DWORD major = 5, minor = 0;
};

Tray& tray() { return ProcessSingleton<Tray>(); }

} // namespace shell_detail
using namespace shell_detail;

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data)
{
    if (!data) return FALSE;
    Tray& t = tray();
    std::lock_guard lk(t.lock);
    shell::TrayCall call;
    call.message = message;
    call.data = *data;
    call.data.szTip[sizeof call.data.szTip - 1] = '\0';
    const std::string tip(data->szTip, strnlen(data->szTip, sizeof data->szTip));
    auto it = std::find_if(t.icons.begin(), t.icons.end(), [&](const shell::TrayIcon& i) {
        return i.window == data->hWnd && i.id == data->uID;
    });
    BOOL ok = FALSE;
    switch (message) {
    case NIM_ADD:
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
    t.calls.push_back(call);
    return ok;
}

DWORD GetVersion()
{
    Tray& t = tray();
    std::lock_guard lk(t.lock);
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

void SetWindowsVersion(DWORD major, DWORD minor)
{
    Tray& t = tray();
    std::lock_guard lk(t.lock);
    t.major = major;
    t.minor = minor;
}

} // namespace shell
