// The status popup: a small modeless window (dialog 9997 of the widget
// library) with a text (a read-only rich edit), a clip, an optional progress
// meter and one button that reads Cancel or Close, shown while a window waits for the service. One manager
// per process (GetStatusPopupManager) keeps at most one popup; while it is up
// the window that asked for it is disabled, and that window is enabled again
// however the popup goes.
//
// The busy form has no button, ignores Escape and shows the wait cursor. The
// progress form draws the skin's "image.progressback" with the left share of
// "image.progressmeter" (step / total, at least one pixel; no meter at all
// while the total is 0, so nothing is divided by it) over it, at
// "private_layout.progressback_position" and "…progressmeter_position"; a
// missing picture draws no meter.
//
// The animation control plays "Images\Status.avi" below the application's
// root folder, endlessly, at "private_layout.animate_position" with
// "private_layout.animate_size" (the template's place when the skin has
// none). The library cannot ask the configuration component for that folder
// itself: the client installs the question (SetStatusPopupRootSource); with
// nothing installed, or no answer, the popup shows no clip.
//
// Show and Close belong to the window thread. SetStep, SetText and
// SetWaitCursor may come from any thread (the login run's worker drives the
// meter): they keep the value under the manager's lock and post the popup a
// refresh, which its own thread serves.
#pragma once

#include <functional>
#include <mutex>

#include "Limner/VoDialog.h"
#include "mfc/CString.h"

constexpr UINT IDD_STATUS_POPUP = 9997;
constexpr int IDC_STATUS_TEXT = 1194;
constexpr int IDC_STATUS_BUTTON = 1193;
constexpr int IDC_STATUS_ANIMATION = 1120;

// The application's root folder, ending in a backslash; false when it cannot
// be told. Asked each time a popup opens, on the window thread.
using StatusPopupRootSource = std::function<bool(CString* root)>;
void SetStatusPopupRootSource(StatusPopupRootSource source);

class CStatusPopupManager;

class CDialogStatus : public VoDialog {
public:
    // `module` is the module showing the popup: its template 9997 (else the
    // widget library's), its skin section and its texts.
    CDialogStatus(CWnd* owner, bool busy, bool progress, HINSTANCE module = nullptr);

    // The registered close request "{6080667A-D7B9-49d9-9303-577D6088E849}".
    static UINT CloseMessage();
    // The cancel notice "{C857817B-0B37-405b-9DC1-61940CB37629}" sent to the owner (wParam the popup id).
    static UINT CancelMessage();

    bool IsBusy() const { return busy_; }
    bool HasProgress() const { return progress_; }
    void SetPopupId(UINT id) { popupId_ = id; }
    void ShowCancel(bool show);
    void ShowClose(bool show);
    // Plays the clip from its first to its last frame, endlessly; Stop halts
    // it on its first frame.
    void RestartAnimation();
    void StopAnimation();

protected:
    int OnCreate(CREATESTRUCTA* create) override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    void OnCancel() override;
    void OnOK() override {}
    BOOL OnSetCursor(HWND window, UINT hitTest, UINT message) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    void PostNcDestroy() override { delete this; }

private:
    friend class CStatusPopupManager;
    void Refresh();

    CWnd* ownerWindow_;
    bool busy_, progress_;
    UINT popupId_ = 0;
    Pictrel* back_ = nullptr;
    Pictrel* meter_ = nullptr;
    RECT backRect_{}, meterRect_{};
    HCURSOR previous_ = nullptr;
    bool waitCursor_ = false;
};

class CStatusPopupManager {
public:
    ~CStatusPopupManager();

    // Closes a popup that is up, disables the owner, shows a new one with the
    // text; a time-out above 0 starts the timer (id, procedure) on it.
    void Show(const char* text, bool busy, bool progress, CWnd* owner, UINT popupId, UINT_PTR timerId,
              UINT timeoutMs, TIMERPROC timerProc, HINSTANCE module = nullptr);
    // Enables the disabled owner, closes the popup; nothing else when none is up.
    void Close();
    void Hide() { Close(); }
    bool IsOpen() const;

    void SetStepCount(int total);
    void SetStep(int step);
    void SetText(const char* text);
    void SetWaitCursor(bool on);
    void ShowCancel(bool show);
    void ShowClose(bool show);
    void RestartAnimation();
    void StopAnimation();

    CString GetText() const;
    // The popup's own text as it shows (empty without a popup).
    CString PopupText() const;
    // Makes the window the popup's parent, when both exist.
    void AttachTo(HWND window);
    // The progress: value and total are the step and the step count; the
    // format (from a language file: its two number fields filled safely,
    // value first) gives the text the popup shows as it moves; empty: none.
    void SetProgress(int value) { SetStep(value); }
    void SetProgressFormat(const char* format);
    CString ProgressText() const;
    bool GetWaitCursor() const;
    int GetStep() const;
    int GetStepCount() const;
    // step / total, 0 without a total.
    double GetFraction() const;
    HWND GetPopupWindow() const;
    HWND GetDisabledWindow() const;

    // The popup's own cancel: it is gone.
    void PopupGone(CDialogStatus* popup);

private:
    void PostRefresh();

    mutable std::mutex lock_;
    CDialogStatus* popup_ = nullptr;
    HWND popupWindow_ = nullptr;
    HWND disabled_ = nullptr;
    UINT_PTR timerId_ = 0;
    UINT timeout_ = 0;
    CString text_;
    CString progressFormat_;
    int total_ = 0;
    int step_ = 0;
    bool waitCursor_ = false;
};

CStatusPopupManager* GetStatusPopupManager();
