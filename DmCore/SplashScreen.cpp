#include "SplashScreen.h"

#include "Pictrel/Pictrel.h"
#include "VantorResources.h"
#include "gdi/Gdi.h"
#include "ui/Controls.h"

IMPLEMENT_DYNCREATE(CSplashScreenThread, CWinThread)

namespace {

// The module-wide state; touched only on the splash thread.
struct SplashState {
    bool enabled = false;
    CSplashScreen* current = nullptr;
    bool quitOnClose = false;
};

SplashState& splash()
{
    static SplashState s;
    return s;
}

constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;

} // namespace

CSplashScreen::CSplashScreen() : VoDialog(IDD_SPLASH, nullptr) { splash().current = nullptr; }

CSplashScreen::~CSplashScreen() { splash().current = nullptr; }

void CSplashScreen::EnableSplashScreen(bool enable) { splash().enabled = enable; }

void CSplashScreen::ShowSplashScreen(CWnd* parent, bool quitOnClose)
{
    SplashState& s = splash();
    if (!s.enabled || s.current) return;
    RegisterVantorResources();
    auto* window = new CSplashScreen();
    s.current = window;
    s.quitOnClose = quitOnClose;
    if (!window->Create(IDD_SPLASH, parent)) {
        // A failed creation leaves no window, so nothing ends the thread's loop.
        s.quitOnClose = false;
        delete window;
        return;
    }
    UpdateWindow(window->GetSafeHwnd());
}

bool CSplashScreen::PreTranslateAppMessage(MSG* msg)
{
    if (!splash().current || !msg) return false;
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN: HideSplashScreen(); return true;
    default: return false;
    }
}

void CSplashScreen::HideSplashScreen()
{
    CSplashScreen* s = splash().current;
    // The object deletes itself while its window goes, so it is not touched after.
    if (s && s->GetSafeHwnd()) ::DestroyWindow(s->GetSafeHwnd());
}

HWND CSplashScreen::Current() { return splash().current ? splash().current->GetSafeHwnd() : nullptr; }

int CSplashScreen::OnCreate(CREATESTRUCTA* create)
{
    if (VoDialog::OnCreate(create) == -1) return -1;
    if (Pictrel* picture = GetBackgroundImage()) {
        const int w = picture->GetWidth(), h = picture->GetHeight();
        SetWindowPos(m_hWnd, HWND_TOPMOST, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, SWP_NOACTIVATE);
        SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    SetTimer(m_hWnd, kTimer, kShowMilliseconds, nullptr);
    return 0;
}

void CSplashScreen::OnTimer(UINT_PTR) { HideSplashScreen(); }

void CSplashScreen::PostNcDestroy()
{
    if (splash().quitOnClose) PostQuitMessage(0);
    delete this;
}

BOOL CSplashScreenThread::InitInstance()
{
    CSplashScreen::EnableSplashScreen(true);
    CSplashScreen::ShowSplashScreen(nullptr, true);
    return CSplashScreen::Current() != nullptr;
}

int CSplashScreenThread::ExitInstance()
{
    CSplashScreen::HideSplashScreen();
    return CWinThread::ExitInstance();
}

BOOL CSplashScreenThread::PreTranslateMessage(MSG* msg)
{
    CSplashScreen::PreTranslateAppMessage(msg); // its answer is not used
    return CWinThread::PreTranslateMessage(msg);
}
