// CWinApp: the one application object of a program, a CWinThread that runs
// on the program's own thread. RunApp is the program's start: InitInstance,
// then (when it returned TRUE) the message loop until WM_QUIT, then
// ExitInstance, whose answer (else the quit code) is the exit code.
#pragma once

#include "mfc/CString.h"
#include "mfc/CWinThread.h"
#include "mfc/CWnd.h"
#include "win/WindowClass.h"

class CWinApp : public CWinThread {
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    int RunApp();

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;  // the module whose resources the program uses
    CString m_pszAppName;
};

// The application object while one exists, else null.
CWinApp* AfxGetApp();
