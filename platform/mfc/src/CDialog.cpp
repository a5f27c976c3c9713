#include "mfc/CDialog.h"

#include <mutex>

#include "ui/Controls.h"
#include "ui/Dialog.h"

CDialog::CDialog(UINT templateId, CWnd* parent, HINSTANCE module)
    : m_nIDTemplate(templateId), m_pParentWnd(parent), m_hModule(module)
{
}

CDialog::~CDialog()
{
    if (m_hWnd && IsWindow(m_hWnd)) {
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hWnd);
    }
}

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
    if (UpdateData(TRUE)) DestroyWindow();
}

void CDialog::OnCancel() { DestroyWindow(); }

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (const AFX_MSGMAP_ENTRY* e = GetMessageMap())
        for (; e->handler; ++e)
            if (e->message == message) return (this->*(e->handler))(wParam, lParam);
    switch (message) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) OnOK();
        else if (LOWORD(wParam) == IDCANCEL) OnCancel();
        return 0;
    case WM_CLOSE: DestroyWindow(); return 0;
    default: return DefWindowProcA(m_hWnd, message, wParam, lParam);
    }
}

LRESULT CDialog::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CDialog*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self && message == WM_CREATE) {
        self = static_cast<CDialog*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        if (!self) return -1;
        self->m_hWnd = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_DESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        self->m_hWnd = nullptr;
        self->PostNcDestroy(); // may delete the object
        return 0;
    }
    return self->WindowProc(message, wParam, lParam);
}
