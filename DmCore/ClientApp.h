// CClientApp: the client program's application object. InitInstance brings
// the client up in a fixed order (single instance, window classes, program
// folder, configuration component, widget library and language table, image
// folders, splash, configuration file, update decision, plug-in host,
// catalogue download); PreTranslateMessage and OnIdle feed the plug-ins
// through the host; ExitInstance tears down what start-up made.
//
// The single instance is held the safe way (shell::SingleInstance, per user,
// same-user peers only): a second start hands its command line to the first
// one through the instance's socket instead of a window message any local
// process could send, and the first one passes each received line to its
// button bar window ("DmButtonbar v4") as WM_COPYDATA of kind 1 with the
// terminating zero (DeliverHandOffs). A line is at most 1,024 bytes with its
// zero; a longer one is not handed over.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Cenrick/ICoExtendedConfig.h"
#include "CopyData.h"
#include "Hearthen/IHost.h"
#include "WorkerThread.h"
#include "mfc/CString.h"
#include "mfc/CWinThread.h"
#include "shell/SingleInstance.h"


// The games catalogue download (the configuration component's games object).
class CConfigDownloadThread : public CWorkerThread {
public:
    DWORD Run() override;
    volatile LONG m_bDone = 0;
};

class CClientApp : public CWinThread {
public:
    static constexpr const char* kInstanceName = "Oberane Dunmere Client";
    static constexpr const char* kMainWindowClass = "DmMain v4";
    static constexpr const char* kButtonBarClass = "DmButtonbar v4";
    static constexpr const char* kMachineKey = "SOFTWARE\\Oberane\\Tessary\\";
    static constexpr const char* kProductId = "TqCLIENT1.0";
    // The patcher's registration (machine-wide) and its answer (per user).
    static constexpr const char* kPatcherKey = "SOFTWARE\\Oberane\\DadeVAZuzud\\";
    static constexpr DWORD kUpdatePending = 1638;

    // The program's path in Windows form (its folder holds "dmtoolbar.xml",
    // "images\" and the language tables) and its command line.
    CClientApp(std::string programPath, std::string commandLine);
    ~CClientApp() override;

    BOOL InitInstance() override;
    // Writes "Directory" and "Exe" under kMachineKey, as the installer would.
    void RegisterWithGame() const;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnIdle(LONG count);

    void StartConfigDownload();
    bool IsConfigDownloadFinished();
    bool WaitConfigDownload();
    // Passes the command lines handed over by later instances to the button bar.
    void DeliverHandOffs(int timeoutMs = 0);
    // The command line the program was started with.
    const std::string& CommandLine() const { return commandLine_; }

    // Start-up's step 15 (UpdateCheck.cpp): may end the program through
    // m_pfnEndProgram when an update is pending and not taken.
    void CheckForUpdate();
    // The program's arguments after its own name, as the system gave them;
    // without them the command line is split the C runtime's way.
    void SetArguments(std::vector<std::string> arguments);
    std::vector<std::string> Arguments() const;
    // What stands for administrator rights: the install folder can be written.
    bool CanWriteInstallFolder() const;

    // Ends the program at once (the C library's exit; tests put in their own).
    void (*m_pfnEndProgram)(int) = &std::exit;
    // Start-up's last step, the main window (the program sets it; without
    // one, start-up ends after the catalogue download has started).
    bool (*m_pfnCreateMainWindow)(CClientApp& app) = nullptr;
    // Told of the update check's wait window once it is up (tests look at it).
    std::function<void(HWND)> m_onWaitWindow;

    // What start-up found, for the main window and the tests.
    CString m_strExternalAddress;
    IHost* m_pHost = nullptr;
    ICoExtendedConfig* m_pConfig = nullptr;
    CString m_strProgramFolder;
    CString m_strProfileFolder;
    CString m_strLanguage;
    bool m_bHandedOff = false;    // another instance runs: this one ends
    bool m_bSplashStarted = false;
    CWinThread* m_pSplashThread = nullptr; // until it has ended and been waited for
    bool m_bUpdateCheckDue = false; // step 15's decision
    CString m_strConfigFile;

private:
    CString Translate(const char* key) const;
    void Fail(const char* text, UINT icon = 0) const;
    void FailTranslated(const char* key) const;
    CString ReadPreference(const char* key, bool* ok = nullptr) const;
    void WritePreference(const char* key, const char* value) const;
    void StartSplash();
    void StopSplash(); // waits for the splash thread's end

    std::string programPath_;
    std::string commandLine_;
    std::vector<std::string> arguments_;
    bool argumentsGiven_ = false;
    std::unique_ptr<shell::SingleInstance> instance_;
    CConfigDownloadThread* download_ = nullptr;
    bool comInitialised_ = false;
};
