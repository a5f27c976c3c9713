/*
 * Ties a C++ dialog object to a window built from a template and runs it modally or modeless.
 * Create passes the object along as the creation parameter, Proc stores it in the window's user
 * data at WM_CREATE, and later messages go through WindowProc to the message map or Default.
 * DoModal adds a message loop whose keys are filtered by ModalKeys. WM_DESTROY cuts the link
 * between window and object, so m_hWnd is valid only between those two messages.
 */
#include "mfc/CDialog.h"

#include <cstring>
#include <mutex>

#include "gdi/Gdi.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"

CDialog::CDialog(UINT templateId, CWnd* parent, HINSTANCE module)
    : m_nIDTemplate(templateId), m_pParentWnd(parent), m_hModule(module)
{
}

CDialog::~CDialog()
{
    if (m_hWnd && IsWindow(m_hWnd)) {
        // Cut the link first: otherwise the messages sent during destruction would reach an object
        // whose derived part is already gone.
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hWnd);
    }
}

// The window class is registered once per process, before the first window needs it. A zero
// template id or null parent keeps the value given to the constructor.
BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    static std::once_flag once;
    std::call_once(once, [] {
        ui::RegisterControlClasses();
        WNDCLASSEXA wc;
        wc.lpfnWndProc = &CDialog::Proc;
        wc.lpszClassName = kWindowClass;
        RegisterClassExA(&wc);
    });
    if (templateId) m_nIDTemplate = templateId;
    if (parent) m_pParentWnd = parent;
    const HWND made = ui::CreateDialogFromTemplate(m_hModule, static_cast<WORD>(m_nIDTemplate), kWindowClass,
                                                   m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr, this);
    // Proc may have set m_hWnd before creation failed, so the handle is cleared here.
    if (!made) m_hWnd = nullptr;
    return made ? TRUE : FALSE;
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(m_hWnd, saveAndValidate);
    DoDataExchange(&dx);
    return dx.m_bFail ? FALSE : TRUE;
}

HWND CDialog::GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }

CDialog* CDialog::FromHandle(HWND window)
{
    WNDCLASSEXA wc;
    char name[32] = {};
    // User data means a CDialog only in windows that use our procedure; for other windows the cast
    // would be wrong, so they give null.
    if (!window || !GetClassNameA(window, name, sizeof name) || !GetClassInfoExA(nullptr, name, &wc) ||
        wc.lpfnWndProc != &CDialog::Proc)
        return nullptr;
    return reinterpret_cast<CDialog*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK()
{
    // If a field fails validation the dialog stays open, with the focus where the exchange put it.
    if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Returns the value passed to EndDialog, or -1 if the window could not be created.
INT_PTR CDialog::DoModal()
{
    HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    m_bModal = true;
    if (!Create(m_nIDTemplate, m_pParentWnd)) {
        m_bModal = false;
        return -1;
    }
    // A copy, because WM_DESTROY sets m_hWnd to null while this function still has to test the
    // window.
    HWND window = m_hWnd;
    win::ModalOwner modal(owner);
    // The focus OnInitDialog gave stays where it was put once the dialog shows.
    HWND focus = GetFocus();
    if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOW);
    if (focus && IsChild(window, focus) && GetFocus() != focus) SetFocus(focus);
    const int result = win::RunModalLoop(window, &CDialog::ModalKeys, this);
    modal.Release();
    if (IsWindow(window)) ::DestroyWindow(window);
    m_bModal = false;
    return result;
}

void CDialog::EndDialog(int result)
{
    if (!m_hWnd) return;
    // A modal dialog only ends its loop here; DoModal then destroys the window. A modeless one has
    // no loop and is destroyed directly.
    if (m_bModal) win::EndModalLoop(m_hWnd, result);
    else DestroyWindow();
}

// An id set through DM_SETDEFID wins, then the first child button with the default style, then
// IDOK.
WORD CDialog::DefaultId() const
{
    if (m_defId) return m_defId;
    for (HWND child = GetWindow(m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[16] = {};
        if (GetClassNameA(child, name, sizeof name) && std::strcmp(name, "Button") == 0 &&
            (static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE)) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return static_cast<WORD>(GetDlgCtrlID(child));
    }
    return IDOK;
}

// Returns true when the key has been dealt with and false to let it be dispatched normally. Only
// key presses for the dialog or its children are considered.
bool CDialog::ModalKeys(MSG& msg, void* user)
{
    auto* self = static_cast<CDialog*>(user);
    HWND window = self->m_hWnd;
    if (msg.message != WM_KEYDOWN || !window || (msg.hwnd != window && !IsChild(window, msg.hwnd))) return false;
    if (msg.wParam == VK_TAB) return IsDialogMessageA(window, &msg) != FALSE;
    // A control that wants every key (an open drop-down list) takes Return and
    // Escape itself, also from the edit field inside it.
    if ((msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE) && msg.hwnd != window) {
        auto wantsAll = [&](HWND h) {
            return (SendMessageA(h, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)) & 0x0004) != 0;
        };
        if (wantsAll(msg.hwnd)) return false;
        HWND parent = GetParent(msg.hwnd);
        if (parent && parent != window && IsChild(window, parent) && wantsAll(parent)) {
            // The key was aimed at the inner edit field, so it is passed to the parent that asked
            // for it and not dispatched again.
            SendMessageA(parent, WM_KEYDOWN, msg.wParam, msg.lParam);
            return true;
        }
    }
    WORD id = 0;
    if (msg.wParam == VK_ESCAPE) id = IDCANCEL;
    else if (msg.wParam == VK_RETURN) {
        HWND focus = GetFocus();
        char name[16] = {};
        const DWORD type = focus ? static_cast<DWORD>(GetWindowLongA(focus, GWL_STYLE)) & BS_TYPEMASK : 0;
        const bool pushButton = focus && IsChild(window, focus) && GetClassNameA(focus, name, sizeof name) &&
                                std::strcmp(name, "Button") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
        // Return presses the focused push button if there is one, otherwise the default button.
        // With the focus on Cancel, Return therefore cancels.
        id = pushButton ? static_cast<WORD>(GetDlgCtrlID(focus)) : LOWORD(SendMessageA(window, DM_GETDEFID, 0, 0));
    } else {
        return false;
    }
    // A disabled button is not pressed by its key; Escape still cancels.
    HWND button = ::GetDlgItem(window, id);
    if (button && !IsWindowEnabled(button)) return true;
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return true;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The first matching entry takes the message and its result is final; the table ends at an
    // entry without a handler.
    if (const AFX_MSGMAP_ENTRY* e = GetMessageMap())
        for (; e->handler; ++e)
            if (e->message == message) return (this->*(e->handler))(wParam, lParam);
    return Default(message, wParam, lParam);
}

LRESULT CDialog::Default(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) OnOK();
        else if (LOWORD(wParam) == IDCANCEL) OnCancel();
        return 0;
    case WM_CLOSE:
        if (m_bModal) OnCancel();
        else DestroyWindow();
        return 0;
    case DM_GETDEFID: return static_cast<LRESULT>(MAKEWPARAM(DefaultId(), DC_HASDEFID));
    case DM_SETDEFID: m_defId = static_cast<WORD>(wParam); return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint marks the window as painted; without it WM_PAINT would keep coming back.
        if (BeginPaint(m_hWnd, &ps)) EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        // The dialog's colour, or the brush its WM_CTLCOLORDLG answer gives.
        const HDC dc = reinterpret_cast<HDC>(wParam);
        const auto asked = reinterpret_cast<HBRUSH>(
            SendMessageA(m_hWnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(m_hWnd)));
        RECT r;
        GetClientRect(m_hWnd, &r);
        FillRect(dc, &r, asked ? asked : GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    default: return DefWindowProcA(m_hWnd, message, wParam, lParam);
    }
}

LRESULT CDialog::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CDialog*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self && message == WM_CREATE) {
        self = static_cast<CDialog*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        // Returning -1 from WM_CREATE makes the window creation fail.
        if (!self) return -1;
        self->m_hWnd = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Messages sent before WM_CREATE and after WM_DESTROY have no object and get the system's
    // default handling.
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        // The labels are laid out in dialog units for a narrower face than
        // ours: the controls draw in the size that keeps them whole.
        const auto font = reinterpret_cast<WPARAM>(ui::DialogFontFitting(window));
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            SendMessageA(child, WM_SETFONT, font, 0);
    }
    // Handled before WindowProc, so a message map does not see WM_DESTROY. PostNcDestroy comes
    // last, and self must not be touched after it.
    if (message == WM_DESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        self->m_hWnd = nullptr;
        self->PostNcDestroy(); // may delete the object
        return 0;
    }
    return self->WindowProc(message, wParam, lParam);
}
