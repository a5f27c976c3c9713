// CPatcherApp: Mendrel's application object. Its status dialog is the main
// window; at the end the patch status goes to "CurrentUpdate" of HKLM
// "SOFTWARE\Oberane\DadeVAZuzud\" (only when that key exists) and of the
// same key of HKCU (made when missing); the exit code is 1 when some
// product's update failed with a library error, else 0.
#pragma once

#include <string>
#include <vector>

#include "mfc/CWinApp.h"
#include "patcher/PatcherDlg.h"

class CPatcherApp : public CWinApp {
public:
    explicit CPatcherApp(std::vector<std::string> arguments);

    BOOL InitInstance() override;
    int ExitInstance() override;

    CPatcherDlg m_dlg;
};
