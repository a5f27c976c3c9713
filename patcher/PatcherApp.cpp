#include "patcher/PatcherApp.h"

#include "Brasswick/CRegistry.h"
#include "patcher/PatcherResources.h"

CPatcherApp::CPatcherApp(std::vector<std::string> arguments) : CWinApp("Mendrel")
{
    m_dlg.SetArguments(std::move(arguments));
}

BOOL CPatcherApp::InitInstance()
{
    m_pMainWnd = &m_dlg;
    // Without its window no walk would ever end the loop: the run ends at once.
    return m_dlg.Create(IDD_PATCHER, nullptr);
}

int CPatcherApp::ExitInstance()
{
    // The machine's key only when it exists; the user's is made. A failed
    // write changes nothing else.
    const DWORD status = static_cast<DWORD>(m_dlg.m_nPatchStatus);
    {
        CRegistry machine(HKEY_LOCAL_MACHINE, kProductsKey, false, KEY_READ | KEY_WRITE);
        if (machine.IsOpen()) machine.WriteDWord("CurrentUpdate", status);
    }
    {
        CRegistry user(HKEY_CURRENT_USER, kProductsKey, true, KEY_READ | KEY_WRITE);
        user.WriteDWord("CurrentUpdate", status);
    }
    // The exit code says whether the updates went in: 1 when some product's
    // update failed with one of the library's error results (the codes with
    // a box; the others, 257 among them, are no failure), else the base's.
    // A restarted client takes the process over before this runs.
    const int code = CWinApp::ExitInstance();
    return m_dlg.m_bUpdateFailed ? 1 : code;
}
