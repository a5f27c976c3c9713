// The small wait window shown while the update check fetches a new patcher:
// a modeless dialog (template 366) on a user-interface thread of its own, so
// that it keeps painting while the window thread blocks in the download.
// The thread object holds the three texts; each set-text call also puts its
// text on the dialog at once when the dialog exists.
#pragma once

#include "Limner/VoDialog.h"
#include "mfc/CString.h"
#include "mfc/CWinThread.h"

constexpr UINT IDD_STATUS_WAIT = 366;
constexpr int IDC_STATUS_BOTTOM = 2000;
constexpr int IDC_STATUS_UPPER = 2003;
constexpr int IDC_STATUS_ANIMATION = 2004;
// The clip the animation control plays.
constexpr UINT IDR_STATUS_WAIT_CLIP = 367;

class CDialogStatusWait : public VoDialog {
public:
    CDialogStatusWait() : VoDialog(IDD_STATUS_WAIT, nullptr) {}

protected:
    BOOL OnInitDialog() override;
};

class CDialogStatusTqThread : public CWinThread {
public:
    CDialogStatusTqThread() = default;
    ~CDialogStatusTqThread() override;

    void SetBottomText(const CString& text);
    void SetCaptionText(const CString& text);
    void SetUpperText(const CString& text);

    // Starts the thread and returns once its dialog is up (or could not be
    // made); false when the thread could not be started (the object is the
    // caller's then).
    bool Start();
    // Ends the thread's loop, waits until the thread has ended and frees the
    // object: the caller must not touch it afterwards. The object stays alive
    // (no auto-delete) until the wait has returned, so the wait never looks at
    // a freed thread.
    void Stop();

    // The dialog's window while the thread runs (for tests), else null.
    HWND DialogWindow() const;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* msg) override;

private:
    CString bottom_, caption_, upper_;
    CDialogStatusWait* dialog_ = nullptr;
    HANDLE ready_ = nullptr; // set at the end of InitInstance
};
