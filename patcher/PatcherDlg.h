// CPatcherDlg: Mendrel's status window (dialog 102) and the answers to the
// patch library's callbacks. Its worker walks the products on a thread of its
// own; the callbacks change the controls through window messages, which this
// window's thread carries out while it pumps. WM_PATCH_DONE ends the run:
// in normal mode the client is started again in place of the patcher.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mfc/CDialog.h"
#include "patcher/PatchWorker.h"

constexpr UINT WM_PATCH_DONE = 0x8001; // WM_APP + 1
constexpr DWORD kUpdatePending = 1638;
constexpr DWORD kPatchWalked = 257;

// What the patcher reaches outside itself, replaceable by tests.
struct PatcherHooks {
    // The pause before the client's own product.
    std::function<void(DWORD milliseconds)> sleep;
    // Replaces the process by the program of argv[0] (a host path); returns
    // only when that failed.
    std::function<bool(const std::vector<std::string>& argv)> exec;
    // The error boxes.
    std::function<int(HWND owner, const char* text, const char* caption, UINT type)> messageBox;
};
PatcherHooks& Hooks();

// The callback the patch library calls on the worker thread; the context is
// the dialog.
uintptr_t PatchCallback(UINT id, void* data, void* context);

class CPatcherDlg : public CDialog {
public:
    CPatcherDlg();
    ~CPatcherDlg() override;

    // The patcher's arguments, its own path not among them.
    void SetArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }
    const std::vector<std::string>& Arguments() const { return m_arguments; }

    // For codes 258 to 275 but 259 and 269: a box with the product name, " : "
    // and the code's text, owned by this dialog; true when one was shown.
    bool ShowPatchError(int code, const std::string& productName);
    // The string of a code's box, 0 for the codes that show none.
    static unsigned ErrorString(int code);

    LRESULT OnPatchDone(WPARAM, LPARAM);
    uintptr_t Answer(UINT id, void* data);

    CPatchWorker m_worker;
    int32_t m_nPatchStatus = 0;
    // Some product's library call ended in an error of the box table; set on
    // the worker thread, read after the walk (the exit code).
    bool m_bUpdateFailed = false;
    CWnd m_animation, m_message, m_progress, m_status;
    BOOL m_bPeek = FALSE;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::string> m_arguments;
};

// A string of the program's table.
std::string LoadText(unsigned id);
