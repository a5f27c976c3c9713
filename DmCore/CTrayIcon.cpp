/*
 * Keeps one NOTIFYICONDATAA record as the icon's state and hands it to Shell_NotifyIconA to add,
 * change or delete the icon. Create fills the record, and the setters return FALSE while enabled_
 * is false. Animation runs on its own thread, which steps through frames_ at each timeout until
 * StopAnimation signals stop_ and waits for done_.
 */
#include "DmCore/CTrayIcon.h"

#include <algorithm>
#include <cstring>

#include "sync/Sync.h"

IMPLEMENT_DYNAMIC(CTrayIcon, CObject)

CTrayIcon::CTrayIcon() { data_.cbSize = NOTIFYICONDATAA_SIZE; }

// The result of Create is dropped here, so a caller learns of a failure through IsEnabled.
CTrayIcon::CTrayIcon(HWND parent, UINT callbackMessage, const char* tip, HICON icon, UINT id) : CTrayIcon()
{
    Create(parent, callbackMessage, tip, icon, id);
}

CTrayIcon::~CTrayIcon()
{
    // The animation thread reads this object: it stops before the icon goes.
    StopAnimation();
    RemoveIcon();
}

namespace {

void CopyTip(char (&tip)[128], const char* text)
{
    // strncpy writes no terminator when it cuts. Zeroing all 128 bytes and copying at most 127
    // keeps the last one zero, and a null text gives an empty tip.
    std::memset(tip, 0, sizeof tip);
    if (text) std::strncpy(tip, text, sizeof tip - 1);
}

} // namespace

BOOL CTrayIcon::Create(HWND parent, UINT callbackMessage, const char* tip, HICON icon, UINT id)
{
    if (created_) return TRUE;
    // The low byte of GetVersion is the major version: 0x0A04 gives 4 and passes.
    if ((GetVersion() & 0xFF) < 4 || !parent || !IsWindow(parent)) {
        enabled_ = false;
        return FALSE;
    }
    data_ = NOTIFYICONDATAA{};
    data_.cbSize = NOTIFYICONDATAA_SIZE;
    data_.hWnd = parent;
    data_.uID = id;
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data_.uCallbackMessage = callbackMessage;
    data_.hIcon = icon;
    CopyTip(data_.szTip, tip);
    enabled_ = Shell_NotifyIconA(NIM_ADD, &data_) != FALSE;
    created_ = true;
    return enabled_ ? TRUE : FALSE;
}

void CTrayIcon::RemoveIcon()
{
    if (!enabled_) return;
    data_.uFlags = 0;
    Shell_NotifyIconA(NIM_DELETE, &data_);
    enabled_ = false;
}

void CTrayIcon::HideIcon()
{
    if (!enabled_ || hidden_) return;
    // The shell drops the icon, but data_ and enabled_ stay, so ShowIcon can add it back.
    data_.uFlags = NIF_ICON;
    Shell_NotifyIconA(NIM_DELETE, &data_);
    hidden_ = true;
}

void CTrayIcon::ShowIcon()
{
    if (!enabled_ || !hidden_) return;
    // The shell forgot the deleted icon, so message, icon and tip must all be sent again.
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    Shell_NotifyIconA(NIM_ADD, &data_);
    hidden_ = false;
}

void CTrayIcon::RefreshIcon()
{
    HideIcon();
    ShowIcon();
}

BOOL CTrayIcon::SetIcon(HICON icon)
{
    if (!enabled_) return FALSE;
    data_.uFlags = NIF_ICON;
    data_.hIcon = icon;
    return Shell_NotifyIconA(NIM_MODIFY, &data_);
}

BOOL CTrayIcon::SetIcon(const char* resourceName) { return SetIcon(LoadIconA(GetModuleHandleA(nullptr), resourceName)); }

BOOL CTrayIcon::SetIcon(UINT resourceId)
{
    return SetIcon(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(static_cast<WORD>(resourceId))));
}

// A null module selects the system's predefined icons instead of the program's own resources.
BOOL CTrayIcon::SetStandardIcon(const char* name) { return SetIcon(LoadIconA(nullptr, name)); }

BOOL CTrayIcon::SetStandardIcon(UINT id) { return SetIcon(LoadIconA(nullptr, MAKEINTRESOURCEA(static_cast<WORD>(id)))); }

HICON CTrayIcon::GetIcon() const { return enabled_ ? data_.hIcon : nullptr; }

BOOL CTrayIcon::SetTooltipText(const char* text)
{
    if (!enabled_) return FALSE;
    data_.uFlags = NIF_TIP;
    CopyTip(data_.szTip, text);
    return Shell_NotifyIconA(NIM_MODIFY, &data_);
}

std::string CTrayIcon::GetTooltipText() const { return enabled_ ? std::string(data_.szTip) : std::string(); }

BOOL CTrayIcon::SetNotificationWnd(HWND window)
{
    if (!enabled_) return FALSE;
    data_.hWnd = window;
    data_.uFlags = 0;
    return Shell_NotifyIconA(NIM_MODIFY, &data_);
}

HWND CTrayIcon::GetNotificationWnd() const { return data_.hWnd; }

LRESULT CTrayIcon::OnTrayNotification(WPARAM wParam, LPARAM) { return wParam == data_.uID ? TRUE : FALSE; }

BOOL CTrayIcon::SetAnimationInterval(int ms)
{
    // A negative value would turn into a huge unsigned wait, with -1 becoming INFINITE. Zero is
    // accepted and means no pause between frames.
    if (ms < 0) return FALSE;
    interval_ = ms;
    return TRUE;
}

BOOL CTrayIcon::AddAnimationIcon(HICON icon)
{
    if (std::find(frames_.begin(), frames_.end(), icon) != frames_.end()) return FALSE;
    frames_.push_back(icon);
    return TRUE;
}

BOOL CTrayIcon::RemoveAnimationIcon(HICON icon)
{
    auto it = std::find(frames_.begin(), frames_.end(), icon);
    if (it == frames_.end()) return FALSE;
    frames_.erase(it);
    return TRUE;
}

BOOL CTrayIcon::Refresh()
{
    if (!enabled_) return FALSE;
    return Shell_NotifyIconA(NIM_MODIFY, &data_);
}

BOOL CTrayIcon::ShowAnimationFrame(int index)
{
    if (!enabled_ || index < 0 || index >= static_cast<int>(frames_.size())) return FALSE;
    current_ = index;
    // The frame goes out in a copy, so data_.hIcon keeps the icon set by SetIcon and GetIcon still
    // returns it during animation.
    NOTIFYICONDATAA frame = data_;
    frame.uFlags = NIF_ICON;
    frame.hIcon = frames_[static_cast<size_t>(index)];
    return Shell_NotifyIconA(NIM_MODIFY, &frame);
}

BOOL CTrayIcon::NextAnimationFrame()
{
    const int n = static_cast<int>(frames_.size());
    if (n == 0) return FALSE;
    // Wraps at the end: with 3 frames, index 2 is followed by 0.
    return ShowAnimationFrame(current_ + 1 >= n ? 0 : current_ + 1);
}

BOOL CTrayIcon::PrevAnimationFrame()
{
    const int n = static_cast<int>(frames_.size());
    if (n == 0) return FALSE;
    return ShowAnimationFrame(current_ - 1 < 0 ? n - 1 : current_ - 1);
}

DWORD CTrayIcon::AnimationThread(void* self)
{
    auto* t = static_cast<CTrayIcon*>(self);
    // One wait is both frame timer and stop check: a timeout draws the next frame, while a
    // signalled stop_ ends the loop without waiting out the interval.
    while (WaitForSingleObject(t->stop_, static_cast<DWORD>(t->interval_)) == WAIT_TIMEOUT) {
        std::lock_guard lk(t->lock_);
        t->NextAnimationFrame();
    }
    // Must stay the thread's last use of the object, since the owner may destroy it once done_ is
    // set.
    SetEvent(t->done_);
    return 0;
}

void CTrayIcon::StartAnimation()
{
    if (animating_) return;
    current_ = 0;
    // Both events are manual-reset, so a signal set before the other side waits is not lost. They
    // must exist before the thread starts, because it reads them.
    stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    done_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    animating_ = true;
    HANDLE thread = CreateThread(nullptr, 0, &CTrayIcon::AnimationThread, this, 0, nullptr);
    if (thread) {
        SetThreadPriority(thread, THREAD_PRIORITY_LOWEST);
        // Closing the handle does not end the thread; done_ reports its end instead.
        CloseHandle(thread);
    } else {
        SetEvent(done_); // no thread: a later stop finds nothing to wait for
    }
}

BOOL CTrayIcon::StopAnimation()
{
    // Null events mean nothing was started or it has already stopped, so the destructor can call
    // this unconditionally.
    if (!stop_ || !done_) return FALSE;
    SetEvent(stop_);
    // The thread may still be using both events, so they are closed only after it reports its end.
    WaitForSingleObject(done_, INFINITE);
    CloseHandle(stop_);
    CloseHandle(done_);
    stop_ = done_ = nullptr;
    current_ = 0;
    animating_ = false;
    return TRUE;
}
