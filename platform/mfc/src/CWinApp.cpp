/*
 * Publishes the application object through an atomic global and runs it on the calling thread.
 * AfxGetApp returns the object constructed last.
 */
#include "mfc/CWinApp.h"

#include <atomic>

namespace {
std::atomic<CWinApp*> g_app{nullptr};
} // namespace

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName ? appName : "")
{
    m_bAutoDelete = FALSE;
    g_app = this;
}

CWinApp::~CWinApp()
{
    CWinApp* self = this;
    // Clears the global only if it still names this object, so a newer application stays
    // published.
    g_app.compare_exchange_strong(self, nullptr);
}

int CWinApp::RunApp()
{
    m_nThreadID = GetCurrentThreadId();
    if (!InitInstance()) return ExitInstance();
    return Run();
}

CWinApp* AfxGetApp() { return g_app; }
