#include "Limner/StatusPopup.h"

#include <algorithm>
#include <mutex>

#include "Brasswick/SafeFormat.h"
#include "Limner/Limner.h"
#include "Pictrel/Pictrel.h"
#include "ui/Animate.h"
#include "ui/Controls.h"
#include "ui/RichEdit.h"

namespace {

// Sent (posted) to the popup when a value changed on any thread.
constexpr UINT kRefresh = WM_APP + 0x3A;
constexpr UINT_PTR kProgressTimer = 487;
constexpr UINT kProgressIntervalMs = 200;
const LPCSTR kWaitCursor = MAKEINTRESOURCEA(32514);
constexpr char kClip[] = "Images\\Status.avi";

std::mutex& RootLock()
{
    static std::mutex lock;
    return lock;
}
StatusPopupRootSource& RootSource()
{
    static StatusPopupRootSource source;
    return source;
}

RECT Placed(CXMLControl* skin, const char* key, const Pictrel* picture)
{
    const POINT at = skin->GetCtrlPosition(key);
    return RECT{at.x, at.y, at.x + picture->GetWidth(), at.y + picture->GetHeight()};
}

} // namespace

void SetStatusPopupRootSource(StatusPopupRootSource source)
{
    std::lock_guard lk(RootLock());
    RootSource() = std::move(source);
}

// --- the popup ---------------------------------------------------------------

CDialogStatus::CDialogStatus(CWnd* owner, bool busy, bool progress, HINSTANCE module)
    : VoDialog(IDD_STATUS_POPUP, owner, module), ownerWindow_(owner), busy_(busy), progress_(progress)
{
}

UINT CDialogStatus::CloseMessage()
{
    static const UINT message = RegisterWindowMessageA("{6080667A-D7B9-49d9-9303-577D6088E849}");
    return message;
}

UINT CDialogStatus::CancelMessage()
{
    static const UINT message = RegisterWindowMessageA("{C857817B-0B37-405b-9DC1-61940CB37629}");
    return message;
}

int CDialogStatus::OnCreate(CREATESTRUCTA* create)
{
    if (VoDialog::OnCreate(create) != 0) return -1;
    if (!progress_) return 0;
    std::lock_guard lk(limner::SkinMutex());
    CXMLControl* skin = GetXMLParser(GetOwnerInstance());
    skin->SetCtrlType(CXMLControl::kDialog);
    if (!skin->InitControl(static_cast<int>(IDD_STATUS_POPUP))) return 0;
    const CString back = skin->GetSafeElementText("image.progressback");
    const CString meter = skin->GetSafeElementText("image.progressmeter");
    if (!back.IsEmpty()) back_ = GetImgBroker()->GetImage(back);
    if (!meter.IsEmpty()) meter_ = GetImgBroker()->GetImage(meter);
    if (back_) backRect_ = Placed(skin, "private_layout.progressback_position", back_);
    if (meter_) meterRect_ = Placed(skin, "private_layout.progressmeter_position", meter_);
    return 0;
}

BOOL CDialogStatus::OnInitDialog()
{
    VoDialog::OnInitDialog();
    if (HWND animation = GetDlgItem(m_hWnd, IDC_STATUS_ANIMATION)) {
        POINT at{-1, -1};
        CSize size(-1, -1);
        {
            std::lock_guard lk(limner::SkinMutex());
            CXMLControl* skin = GetXMLParser(GetOwnerInstance());
            skin->SetCtrlType(CXMLControl::kDialog);
            if (skin->InitControl(static_cast<int>(IDD_STATUS_POPUP))) {
                at = skin->GetCtrlPosition("private_layout.animate_position");
                size = skin->GetCtrlSize("private_layout.animate_size");
            }
        }
        if (at.x != -1 && at.y != -1 && size.cx != -1 && size.cy != -1)
            MoveWindow(animation, at.x, at.y, size.cx, size.cy, TRUE);
        StatusPopupRootSource source;
        {
            std::lock_guard lk(RootLock());
            source = RootSource();
        }
        CString root;
        if (source && source(&root) && !root.IsEmpty()) {
            const CString clip = root + kClip;
            if (SendMessageA(animation, ACM_OPENA, 0, reinterpret_cast<LPARAM>(clip.GetString()))) RestartAnimation();
        }
    }
    // Centred on the owner, then moved inside the work area, never above or
    // left of its origin.
    RECT me, around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    GetWindowRect(m_hWnd, &me);
    HWND owner = ownerWindow_ ? ownerWindow_->GetSafeHwnd() : nullptr;
    if (owner && IsWindow(owner)) GetWindowRect(owner, &around);
    const int w = me.right - me.left, h = me.bottom - me.top;
    int x = (around.left + around.right - w) / 2, y = (around.top + around.bottom - h) / 2;
    x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - w));
    y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - h));
    SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (progress_) {
        SetTimer(m_hWnd, kProgressTimer, kProgressIntervalMs, nullptr);
        if (back_) { // the text gives the meter its room at the bottom
            HWND text = GetDlgItem(m_hWnd, IDC_STATUS_TEXT);
            // Both rectangles in the tree's own coordinates (a shown window's
            // screen origin may be the display's, not the tree's).
            RECT r, dialog;
            GetWindowRect(text, &r);
            GetWindowRect(m_hWnd, &dialog);
            const POINT tl{r.left - dialog.left, r.top - dialog.top};
            MoveWindow(text, tl.x, tl.y, r.right - r.left, std::max<LONG>(0, r.bottom - r.top - back_->GetHeight()),
                       TRUE);
        }
    }
    if (busy_) ShowWindow(GetDlgItem(m_hWnd, IDC_STATUS_BUTTON), SW_HIDE);
    else ShowCancel(true);
    if (HWND text = GetDlgItem(m_hWnd, IDC_STATUS_TEXT)) {
        // A read-only rich edit on the popup's own face.
        SetWindowLongA(text, GWL_STYLE, GetWindowLongA(text, GWL_STYLE) | WS_CHILD | WS_CLIPCHILDREN);
        SendMessageA(text, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_BTNFACE)));
    }
    return TRUE;
}

void CDialogStatus::ShowCancel(bool show)
{
    HWND button = GetDlgItem(m_hWnd, IDC_STATUS_BUTTON);
    if (!button) return;
    if (show) ::SetWindowTextA(button, GetTranslator(nullptr)->Lookup("DialogStatus.ButtonCancel"));
    ShowWindow(button, show ? SW_SHOW : SW_HIDE);
}

void CDialogStatus::ShowClose(bool show)
{
    HWND button = GetDlgItem(m_hWnd, IDC_STATUS_BUTTON);
    if (!button) return;
    if (show) ::SetWindowTextA(button, GetTranslator(nullptr)->Lookup("DialogStatus.ButtonClose"));
    ShowWindow(button, show ? SW_SHOW : SW_HIDE);
}

void CDialogStatus::RestartAnimation()
{
    if (HWND animation = GetDlgItem(m_hWnd, IDC_STATUS_ANIMATION))
        SendMessageA(animation, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF));
}

void CDialogStatus::StopAnimation()
{
    HWND animation = GetDlgItem(m_hWnd, IDC_STATUS_ANIMATION);
    if (!animation) return;
    SendMessageA(animation, ACM_STOP, 0, 0);
    SendMessageA(animation, ACM_PLAY, 1, MAKELPARAM(0, 0)); // shows the first frame and stops there
}

void CDialogStatus::Refresh()
{
    CStatusPopupManager* manager = GetStatusPopupManager();
    const CString progressText = progress_ ? manager->ProgressText() : CString();
    const CString text = progressText.IsEmpty() ? manager->GetText() : progressText;
    HWND control = GetDlgItem(m_hWnd, IDC_STATUS_TEXT);
    CString shown;
    CWnd(control).GetWindowText(shown);
    if (shown != text) ::SetWindowTextA(control, text);
    const bool wait = manager->GetWaitCursor();
    if (wait != waitCursor_) {
        waitCursor_ = wait;
        if (wait) previous_ = SetCursor(LoadCursorA(nullptr, kWaitCursor));
        else SetCursor(previous_);
    }
    if (progress_) InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CDialogStatus::OnPaint()
{
    VoDialog::OnPaint();
    if (!progress_ || !back_ || !meter_) return;
    HDC dc = GetDC(m_hWnd);
    MemoryCanvas backCanvas(back_->GetWidth(), back_->GetHeight(), 0xFF000000u);
    back_->Display(backCanvas, 0, 0);
    gdi::DrawCanvas(dc, backRect_.left, backRect_.top, backCanvas);
    if (GetStatusPopupManager()->GetStepCount() <= 0) { // no total: an empty meter
        ReleaseDC(m_hWnd, dc);
        return;
    }
    const double fraction = std::clamp(GetStatusPopupManager()->GetFraction(), 0.0, 1.0);
    const int width = std::max(1, static_cast<int>(meter_->GetWidth() * fraction));
    MemoryCanvas part(width, meter_->GetHeight(), 0xFF000000u);
    meter_->Display(part, 0, 0);
    gdi::DrawCanvas(dc, meterRect_.left, meterRect_.top, part);
    ReleaseDC(m_hWnd, dc);
}

BOOL CDialogStatus::OnSetCursor(HWND window, UINT hitTest, UINT message)
{
    if (!waitCursor_) return VoDialog::OnSetCursor(window, hitTest, message);
    SetCursor(LoadCursorA(nullptr, kWaitCursor));
    return TRUE;
}

BOOL CDialogStatus::PreTranslateMessage(MSG* msg)
{
    if (msg && msg->message == WM_KEYDOWN && (msg->hwnd == m_hWnd || IsChild(m_hWnd, msg->hwnd))) {
        if (msg->wParam == VK_RETURN) return TRUE;
        if (msg->wParam == VK_ESCAPE && busy_) return TRUE;
    }
    return VoDialog::PreTranslateMessage(msg);
}

void CDialogStatus::OnCancel()
{
    HWND button = GetDlgItem(m_hWnd, IDC_STATUS_BUTTON);
    if (busy_ || !button || !IsWindowEnabled(button)) return;
    EnableWindow(button, FALSE);
    HWND owner = ownerWindow_ ? ownerWindow_->GetSafeHwnd() : nullptr;
    if (owner && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
        SendMessageA(owner, CancelMessage(), popupId_, 0);
        EnableWindow(owner, TRUE);
    }
    GetStatusPopupManager()->PopupGone(this); // may destroy this object
}

LRESULT CDialogStatus::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CloseMessage()) {
        ::DestroyWindow(m_hWnd); // the popup frees itself when its window is gone
        return 0;
    }
    if (message == kRefresh) {
        Refresh();
        return 0;
    }
    if (message == WM_TIMER && wParam == kProgressTimer) {
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_STATUS_BUTTON && HIWORD(wParam) == BN_CLICKED) {
        OnCancel();
        return 0;
    }
    return VoDialog::WindowProc(message, wParam, lParam);
}

void CDialogStatus::OnDestroy()
{
    KillTimer(m_hWnd, kProgressTimer);
    if (HWND animation = GetDlgItem(m_hWnd, IDC_STATUS_ANIMATION)) SendMessageA(animation, ACM_OPENA, 0, 0);
    if (back_) GetImgBroker()->ReleaseImage(back_);
    if (meter_) GetImgBroker()->ReleaseImage(meter_);
    if (waitCursor_) SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    waitCursor_ = false;
}

// --- the manager -------------------------------------------------------------

CStatusPopupManager* GetStatusPopupManager()
{
    static CStatusPopupManager manager;
    return &manager;
}

CStatusPopupManager::~CStatusPopupManager()
{
    if (disabled_ && IsWindow(disabled_)) EnableWindow(disabled_, TRUE);
    if (popupWindow_ && IsWindow(popupWindow_)) SendMessageA(popupWindow_, CDialogStatus::CloseMessage(), 0, 0);
}

void CStatusPopupManager::Show(const char* text, bool busy, bool progress, CWnd* owner, UINT popupId,
                               UINT_PTR timerId, UINT timeoutMs, TIMERPROC timerProc, HINSTANCE module)
{
    Close();
    limner::RegisterSharedResources();
    HWND ownerWindow = owner ? owner->GetSafeHwnd() : nullptr;
    if (ownerWindow && IsWindow(ownerWindow)) {
        EnableWindow(ownerWindow, FALSE);
        std::lock_guard lk(lock_);
        disabled_ = ownerWindow;
    }
    {
        std::lock_guard lk(lock_);
        text_ = text ? text : "";
        waitCursor_ = busy;
    }
    auto* popup = new CDialogStatus(owner, busy, progress, module);
    if (!popup->Create(IDD_STATUS_POPUP, owner)) {
        delete popup;
        return;
    }
    popup->SetPopupId(popupId);
    {
        std::lock_guard lk(lock_);
        popup_ = popup;
        popupWindow_ = popup->GetSafeHwnd();
        timerId_ = timerId;
        timeout_ = timeoutMs;
    }
    popup->Refresh();
    EnableWindow(popupWindow_, TRUE);
    ShowWindow(popupWindow_, SW_SHOW);
    InvalidateRect(popupWindow_, nullptr, TRUE);
    UpdateWindow(popupWindow_);
    if (timeoutMs > 0) SetTimer(popupWindow_, timerId, timeoutMs, timerProc);
}

void CStatusPopupManager::Close()
{
    HWND disabled = nullptr, popup = nullptr;
    UINT_PTR timer = 0;
    {
        std::lock_guard lk(lock_);
        disabled = disabled_;
        popup = popupWindow_;
        timer = timerId_;
        disabled_ = nullptr;
        popupWindow_ = nullptr;
        popup_ = nullptr;
    }
    if (disabled && IsWindow(disabled)) EnableWindow(disabled, TRUE);
    if (popup && IsWindow(popup)) {
        KillTimer(popup, timer);
        SendMessageA(popup, CDialogStatus::CloseMessage(), 0, 0);
    }
}

void CStatusPopupManager::PopupGone(CDialogStatus* popup)
{
    HWND disabled = nullptr, window = nullptr;
    UINT_PTR timer = 0;
    {
        std::lock_guard lk(lock_);
        if (popup != popup_) return;
        disabled = disabled_;
        window = popupWindow_;
        timer = timerId_;
        disabled_ = nullptr;
        popupWindow_ = nullptr;
        popup_ = nullptr;
    }
    if (disabled && IsWindow(disabled)) EnableWindow(disabled, TRUE);
    if (window && IsWindow(window)) {
        KillTimer(window, timer);
        ::DestroyWindow(window);
    }
}

bool CStatusPopupManager::IsOpen() const
{
    std::lock_guard lk(lock_);
    return popupWindow_ && IsWindow(popupWindow_);
}

void CStatusPopupManager::PostRefresh()
{
    HWND popup = GetPopupWindow();
    if (popup) PostMessageA(popup, kRefresh, 0, 0);
}

void CStatusPopupManager::SetStepCount(int total)
{
    {
        std::lock_guard lk(lock_);
        total_ = total;
    }
    PostRefresh();
}

void CStatusPopupManager::SetStep(int step)
{
    {
        std::lock_guard lk(lock_);
        step_ = step;
    }
    PostRefresh();
}

void CStatusPopupManager::SetText(const char* text)
{
    {
        std::lock_guard lk(lock_);
        if (!popupWindow_) return; // only a popup that is up takes a text
        text_ = text ? text : "";
    }
    PostRefresh();
}

void CStatusPopupManager::SetWaitCursor(bool on)
{
    {
        std::lock_guard lk(lock_);
        if (!popupWindow_) return;
        waitCursor_ = on;
    }
    PostRefresh();
}

void CStatusPopupManager::ShowCancel(bool show)
{
    std::lock_guard lk(lock_);
    if (popup_ && popupWindow_) popup_->ShowCancel(show);
}

void CStatusPopupManager::ShowClose(bool show)
{
    std::lock_guard lk(lock_);
    if (popup_ && popupWindow_) popup_->ShowClose(show);
}

void CStatusPopupManager::RestartAnimation()
{
    std::lock_guard lk(lock_);
    if (popup_ && popupWindow_) popup_->RestartAnimation();
}

void CStatusPopupManager::StopAnimation()
{
    std::lock_guard lk(lock_);
    if (popup_ && popupWindow_) popup_->StopAnimation();
}

CString CStatusPopupManager::GetText() const
{
    std::lock_guard lk(lock_);
    return text_;
}

int CStatusPopupManager::GetStep() const
{
    std::lock_guard lk(lock_);
    return step_;
}

int CStatusPopupManager::GetStepCount() const
{
    std::lock_guard lk(lock_);
    return total_;
}

CString CStatusPopupManager::PopupText() const
{
    HWND popup = nullptr;
    {
        std::lock_guard lk(lock_);
        popup = popupWindow_;
    }
    if (!popup || !IsWindow(popup)) return {};
    CString text;
    CWnd(GetDlgItem(popup, IDC_STATUS_TEXT)).GetWindowText(text);
    return text;
}

void CStatusPopupManager::AttachTo(HWND window)
{
    HWND popup = nullptr;
    {
        std::lock_guard lk(lock_);
        popup = popupWindow_;
    }
    if (popup && IsWindow(popup) && window && IsWindow(window)) SetParent(popup, window);
}

void CStatusPopupManager::SetProgressFormat(const char* format)
{
    {
        std::lock_guard lk(lock_);
        progressFormat_ = format ? format : "";
    }
    PostRefresh();
}

CString CStatusPopupManager::ProgressText() const
{
    std::lock_guard lk(lock_);
    if (progressFormat_.IsEmpty()) return {};
    return client::SafeFormat(static_cast<const char*>(progressFormat_), {step_, total_}).c_str();
}

double CStatusPopupManager::GetFraction() const
{
    std::lock_guard lk(lock_);
    return total_ > 0 ? static_cast<double>(step_) / total_ : 0.0;
}

HWND CStatusPopupManager::GetPopupWindow() const
{
    std::lock_guard lk(lock_);
    return popupWindow_;
}

bool CStatusPopupManager::GetWaitCursor() const
{
    std::lock_guard lk(lock_);
    return waitCursor_;
}

HWND CStatusPopupManager::GetDisabledWindow() const
{
    std::lock_guard lk(lock_);
    return disabled_;
}
