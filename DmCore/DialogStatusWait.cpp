/*
 * Keeps a wait window painting on its own thread, with a handshake at both ends: Start launches
 * the thread and blocks until InitInstance sets the event, and Stop posts WM_QUIT, waits for the
 * thread and deletes the object. Texts are stored in the object before the dialog is touched, so
 * those set before Start reach the dialog when InitInstance makes it.
 */
#include "DialogStatusWait.h"

#include "VantorResources.h"

BOOL CDialogStatusWait::OnInitDialog()
{
    VoDialog::OnInitDialog();
    SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE) | WS_EX_APPWINDOW);
    SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

CDialogStatusTqThread::~CDialogStatusTqThread()
{
    if (ready_) CloseHandle(ready_);
    if (dialog_) {
        if (dialog_->GetSafeHwnd()) ::DestroyWindow(dialog_->GetSafeHwnd());
        delete dialog_;
    }
}

void CDialogStatusTqThread::SetBottomText(const CString& text)
{
    bottom_ = text;
    if (HWND d = DialogWindow()) SetWindowTextA(GetDlgItem(d, IDC_STATUS_BOTTOM), bottom_);
}

void CDialogStatusTqThread::SetCaptionText(const CString& text)
{
    caption_ = text;
    if (HWND d = DialogWindow()) SetWindowTextA(d, caption_);
}

void CDialogStatusTqThread::SetUpperText(const CString& text)
{
    upper_ = text;
    if (HWND d = DialogWindow()) SetWindowTextA(GetDlgItem(d, IDC_STATUS_UPPER), upper_);
}

bool CDialogStatusTqThread::Start()
{
    m_bAutoDelete = FALSE;
    // Manual reset and initially unset: once InitInstance has set it, it stays set, so the wait
    // below succeeds even if the thread was quicker.
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!ready_ || !CreateThread()) return false;
    WaitForSingleObject(ready_, INFINITE);
    return true;
}

void CDialogStatusTqThread::Stop()
{
    PostThreadMessage(WM_QUIT, 0, 0);
    WaitForSingleObject(m_hThread, INFINITE);
    delete this;
}

HWND CDialogStatusTqThread::DialogWindow() const { return dialog_ ? dialog_->GetSafeHwnd() : nullptr; }

BOOL CDialogStatusTqThread::InitInstance()
{
    RegisterVantorResources();
    if (!dialog_) {
        dialog_ = new CDialogStatusWait();
        if (!dialog_->Create(IDD_STATUS_WAIT, nullptr)) {
            delete dialog_;
            dialog_ = nullptr;
            // The event must be set on failure too, or Start would wait forever. The set-text
            // calls then find no window and only store their text.
            SetEvent(ready_);
            return TRUE; // the loop still runs until Stop
        }
    }
    const HWND d = dialog_->GetSafeHwnd();
    SetWindowTextA(d, caption_);
    SetWindowTextA(GetDlgItem(d, IDC_STATUS_UPPER), upper_);
    SetWindowTextA(GetDlgItem(d, IDC_STATUS_BOTTOM), bottom_);
    ShowWindow(d, SW_SHOW);
    UpdateWindow(d);
    SetEvent(ready_);
    return TRUE;
}

int CDialogStatusTqThread::ExitInstance()
{
    // The dialog's window belongs to this thread: it goes before the thread does.
    if (dialog_ && dialog_->GetSafeHwnd()) ::DestroyWindow(dialog_->GetSafeHwnd());
    return CWinThread::ExitInstance();
}

BOOL CDialogStatusTqThread::PreTranslateMessage(MSG* msg)
{
    if (dialog_ && dialog_->GetSafeHwnd()) dialog_->PreTranslateMessage(msg); // its answer is not used
    return CWinThread::PreTranslateMessage(msg);
}
