// The splash: the client's start picture (the skin's background image of
// dialog 140) shown for four seconds, or until a key or a mouse button is
// pressed on it, on a user-interface thread of its own so that it keeps
// painting while start-up is busy. One splash at a time per process; its
// module-wide state belongs to the splash thread.
#pragma once

#include "Limner/VoDialog.h"
#include "mfc/CWinThread.h"

class CSplashScreen : public VoDialog {
public:
    static constexpr UINT_PTR kTimer = 1;
    static constexpr UINT kShowMilliseconds = 4000;

    static void EnableSplashScreen(bool enable);
    // When enabled and no splash exists: makes one with the given parent and
    // paints it at once; with quitOnClose its end ends its thread's loop.
    static void ShowSplashScreen(CWnd* parent, bool quitOnClose);
    // Key and mouse-button presses hide the splash and are consumed (true).
    static bool PreTranslateAppMessage(MSG* msg);
    static void HideSplashScreen();
    // The splash window now, or null.
    static HWND Current();

    ~CSplashScreen() override;

protected:
    CSplashScreen();
    int OnCreate(CREATESTRUCTA* create) override;
    void OnTimer(UINT_PTR id) override;
    void PostNcDestroy() override;
};

class CSplashScreenThread : public CWinThread {
    DECLARE_DYNCREATE(CSplashScreenThread)
public:
    CSplashScreenThread() = default;
    // Without a splash to show (disabled, or no picture) the thread ends at once.
    BOOL InitInstance() override;
    // A quit posted to the thread takes its splash down with it.
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* msg) override;
};
