/*
 * Keeps one NOTIFYICONDATAA block as the icon's full description and hands it to the shell for
 * each add, change and delete. Create fills the block and sets enabled_, which the other calls
 * test before they reach the shell. The setters write into the block even while the icon is
 * hidden, so Show can add it again with the latest icon, tip and window.
 */
#include "FriendsPlugin/TrayIcon.h"

#include <cstring>

#include "FriendsPlugin/FriendsModule.h"
#include "win/WindowClass.h"

CTrayIcon::CTrayIcon() { data_.cbSize = NOTIFYICONDATAA_SIZE; }

CTrayIcon::~CTrayIcon() { Remove(); }

void CTrayIcon::PutTip(const char* text)
{
    std::memset(data_.szTip, 0, sizeof data_.szTip);
    // strncpy writes no terminator when text has 127 characters or more; the zero fill above ends
    // the tip then, and leaves it empty for a null text.
    if (text) std::strncpy(data_.szTip, text, kMaxTip);
}

bool CTrayIcon::Create(CWnd* window, UINT callbackMessage, const char* tip, HICON icon, UINT id)
{
    if (created_) return true;
    if ((GetVersion() & 0xFF) < 4 || !window || !IsWindow(window->GetSafeHwnd())) {
        enabled_ = false;
        return false;
    }
    data_ = NOTIFYICONDATAA{};
    // The reset above also cleared the size set by the constructor.
    data_.cbSize = NOTIFYICONDATAA_SIZE;
    data_.hWnd = window->GetSafeHwnd();
    data_.uID = id;
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data_.uCallbackMessage = callbackMessage;
    data_.hIcon = icon;
    PutTip(tip);
    window_ = window;
    enabled_ = Shell_NotifyIconA(NIM_ADD, &data_) != FALSE;
    created_ = true;
    return enabled_;
}

void CTrayIcon::Remove()
{
    if (!enabled_) return;
    data_.uFlags = 0;
    Shell_NotifyIconA(NIM_DELETE, &data_);
    enabled_ = false;
}

void CTrayIcon::Hide()
{
    if (!enabled_ || hidden_) return;
    data_.uFlags = NIF_ICON;
    Shell_NotifyIconA(NIM_DELETE, &data_);
    hidden_ = true;
}

void CTrayIcon::Show()
{
    if (!enabled_ || !hidden_) return;
    // Hide and the setters leave narrower flags behind; without all three the icon would come back
    // lacking its tip or its mouse messages.
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    Shell_NotifyIconA(NIM_ADD, &data_);
    hidden_ = false;
}

bool CTrayIcon::SetIcon(HICON icon)
{
    if (!enabled_) return false;
    data_.uFlags = NIF_ICON;
    data_.hIcon = icon;
    return Shell_NotifyIconA(NIM_MODIFY, &data_) != FALSE;
}

bool CTrayIcon::SetIcon(const char* resourceName)
{
    if (!enabled_) return false;
    HICON icon = LoadIconA(cordeline::ResourceModule(), resourceName);
    // A name that the module lacks is tried among the system's own icons.
    if (!icon) icon = LoadIconA(nullptr, resourceName);
    return SetIcon(icon);
}

bool CTrayIcon::SetIcon(UINT resourceId) { return SetIcon(MAKEINTRESOURCEA(static_cast<WORD>(resourceId))); }

bool CTrayIcon::SetStandardIcon(const char* name) { return enabled_ && SetIcon(LoadIconA(nullptr, name)); }

bool CTrayIcon::SetStandardIcon(UINT id) { return SetStandardIcon(MAKEINTRESOURCEA(static_cast<WORD>(id))); }

bool CTrayIcon::SetTooltipText(const char* text)
{
    if (!enabled_) return false;
    PutTip(text);
    data_.uFlags = NIF_TIP;
    return Shell_NotifyIconA(NIM_MODIFY, &data_) != FALSE;
}

CString CTrayIcon::GetTooltipText() const { return enabled_ ? CString(data_.szTip) : CString(); }

bool CTrayIcon::SetNotificationWindow(CWnd* window)
{
    if (!enabled_ || !window) return false;
    window_ = window;
    // The shell names an icon by its window and id: a modify under the new
    // window would reach no icon, so the icon moves (removed, added again).
    if (!hidden_) {
        data_.uFlags = 0;
        Shell_NotifyIconA(NIM_DELETE, &data_);
    }
    data_.hWnd = window->GetSafeHwnd();
    // A hidden icon is not with the shell, so only the block changes and Show adds it under the
    // new window.
    if (hidden_) return true;
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    return Shell_NotifyIconA(NIM_ADD, &data_) != FALSE;
}
