// CTrayIcon: the friends plug-in's icon in the notification area, through
// the shell's notification-icon call. The main friends window owns one: it
// creates the icon (its own callback message WM_APP + 1 brings the mouse),
// changes its icon and tip, hides and shows it, and removes it when it goes.
// Every change does nothing while the icon was never added (disabled).
#pragma once

#include "mfc/CString.h"
#include "mfc/CWnd.h"
#include "shell/Tray.h"

class CTrayIcon {
public:
    // A tip holds at most this many characters.
    static constexpr int kMaxTip = 127;

    CTrayIcon();
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // False (and disabled) on a shell before version 4 or without a window;
    // a second call returns true at once.
    bool Create(CWnd* window, UINT callbackMessage, const char* tip, HICON icon, UINT id);
    void Remove();
    void Hide();
    void Show();
    bool SetIcon(HICON icon);
    // From the plug-in's module, then the resource chain.
    bool SetIcon(const char* resourceName);
    bool SetIcon(UINT resourceId);
    // A system icon (IDI_ values).
    bool SetStandardIcon(const char* name);
    bool SetStandardIcon(UINT id);
    bool SetTooltipText(const char* text);
    CString GetTooltipText() const;
    // Moves the icon to another window (the shell names icons by window and id).
    bool SetNotificationWindow(CWnd* window);
    CWnd* GetNotificationWindow() const { return window_; }

    bool IsEnabled() const { return enabled_; }
    bool IsHidden() const { return hidden_; }
    const NOTIFYICONDATAA& Data() const { return data_; }

private:
    void PutTip(const char* text);

    bool enabled_ = false;
    bool hidden_ = false;
    bool created_ = false;
    NOTIFYICONDATAA data_;
    CWnd* window_ = nullptr;
};
