// CTrayIcon: one icon in the shell's notification area, owned by the main
// window. It is added with the window that receives its mouse events (the
// callback message, the icon id in wParam and the mouse message in lParam),
// changed as the connection state changes, hidden and shown again, and
// animated by a background thread that shows a list of icons in turn.
//
// The frame list must not change while the animation runs: only the
// animation thread and the owner's thread touch the object, and the thread
// takes the lock around each frame. Icon handles are never destroyed here.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "mfc/CObject.h"
#include "shell/Tray.h"
#include "win/WindowClass.h"

class CTrayIcon : public CObject {
    DECLARE_DYNAMIC(CTrayIcon)

public:
    CTrayIcon();
    CTrayIcon(HWND parent, UINT callbackMessage, const char* tip, HICON icon, UINT id);
    ~CTrayIcon() override;
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // True when already created; false (and disabled) on a shell older than
    // version 4 or a parent that is not a window; else the shell's answer.
    BOOL Create(HWND parent, UINT callbackMessage, const char* tip, HICON icon, UINT id);
    void RemoveIcon();
    void HideIcon();
    void ShowIcon();
    void RefreshIcon();

    BOOL SetIcon(HICON icon);
    BOOL SetIcon(const char* resourceName);
    BOOL SetIcon(UINT resourceId);
    BOOL SetStandardIcon(const char* name);
    BOOL SetStandardIcon(UINT id);
    HICON GetIcon() const;

    // The tip is cut to its 127 characters and terminator.
    BOOL SetTooltipText(const char* text);
    std::string GetTooltipText() const;

    BOOL SetNotificationWnd(HWND window);
    HWND GetNotificationWnd() const;

    virtual LRESULT OnTrayNotification(WPARAM wParam, LPARAM lParam);

    BOOL SetAnimationInterval(int milliseconds);
    BOOL AddAnimationIcon(HICON icon);
    BOOL RemoveAnimationIcon(HICON icon);
    BOOL Refresh();
    BOOL ShowAnimationFrame(int index);
    BOOL NextAnimationFrame();
    BOOL PrevAnimationFrame();
    void StartAnimation();
    BOOL StopAnimation();

    bool IsEnabled() const { return enabled_; }
    bool IsHidden() const { return hidden_; }
    bool IsAnimating() const { return animating_; }
    int CurrentFrame() const { return current_; }

private:
    static DWORD AnimationThread(void* self);

    bool enabled_ = false;
    bool hidden_ = false;
    NOTIFYICONDATAA data_;
    bool created_ = false;
    bool animating_ = false;
    int interval_ = 400;
    std::vector<HICON> frames_;
    int current_ = 0;
    HANDLE stop_ = nullptr;
    HANDLE done_ = nullptr;
    std::mutex lock_;
};
