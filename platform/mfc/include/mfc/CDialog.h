// CDialog: the class library's dialog, made modeless from a dialog template of
// a module (ui/Dialog.h) and served by its object: WM_INITDIALOG reaches
// OnInitDialog (whose default fills the controls through DoDataExchange),
// IDOK and IDCANCEL reach OnOK and OnCancel, WM_CLOSE destroys the window.
// DoModal makes it modal instead: its owner is disabled while the loop runs,
// EndDialog ends the loop with its result, WM_CLOSE cancels, and the keys
// work as a dialog's do: Escape presses IDCANCEL, Enter the focused push
// button or else the default button (DM_GETDEFID: the id DM_SETDEFID gave,
// else the first BS_DEFPUSHBUTTON, else IDOK). The window is gone when
// DoModal returns.
// It paints itself as a dialog does: the dialog colour (COLOR_BTNFACE, or the
// brush its own WM_CTLCOLORDLG answer gives) under its controls, which get
// ui::DialogFontFitting before WM_INITDIALOG.
//
// A message map names the messages a derived dialog handles itself; they
// are looked up before the defaults above:
//     class CMyDlg : public CDialog { ... LRESULT OnDone(WPARAM, LPARAM); DECLARE_MESSAGE_MAP() };
//     BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//         ON_MESSAGE(WM_APP + 1, OnDone)
//     END_MESSAGE_MAP()
#pragma once

#include "mfc/CDataExchange.h"
#include "mfc/CWnd.h"
#include "win/WindowClass.h"

class CDialog;
using AFX_PMSG = LRESULT (CDialog::*)(WPARAM, LPARAM);
struct AFX_MSGMAP_ENTRY {
    UINT message;
    AFX_PMSG handler;
};

#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    const AFX_MSGMAP_ENTRY* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP_ENTRY* theClass::GetMessageMap() const                                                            \
    {                                                                                                                  \
        using ThisClass = theClass;                                                                                    \
        static const AFX_MSGMAP_ENTRY entries[] = {
#define ON_MESSAGE(message, memberFunction) {message, static_cast<AFX_PMSG>(&ThisClass::memberFunction)},
#define END_MESSAGE_MAP()                                                                                              \
    {0, nullptr}                                                                                                       \
    }                                                                                                                  \
    ;                                                                                                                  \
    return entries;                                                                                                    \
    }

class CDialog : public CWnd {
public:
    static constexpr const char* kWindowClass = "MfcDialog";

    explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr, HINSTANCE module = nullptr);
    ~CDialog() override;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Modeless; false when the template is unknown or the making failed.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // The result EndDialog gave (IDOK, IDCANCEL from the defaults), -1 when
    // the dialog could not be made or went away.
    virtual INT_PTR DoModal();
    // Modal: ends the loop with the result; modeless: destroys the window.
    void EndDialog(int result);
    bool IsModal() const { return m_bModal; }
    // Fills the controls (FALSE) or reads them back (TRUE); false when a
    // value did not read.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    HWND GetDlgItem(int id) const;

    // The dialog object of a window of this class, or null.
    static CDialog* FromHandle(HWND window);

protected:
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* dx);
    virtual void OnOK();
    virtual void OnCancel();
    // The map first, then the defaults, then DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The defaults alone, for a map handler that leaves a message to them.
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);
    virtual const AFX_MSGMAP_ENTRY* GetMessageMap() const { return nullptr; }
    // After the window has gone.
    virtual void PostNcDestroy() {}

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    HINSTANCE m_hModule;

private:
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static bool ModalKeys(MSG& msg, void* self);
    WORD DefaultId() const;

    bool m_bModal = false;
    WORD m_defId = 0; // 0 until DM_SETDEFID
};
