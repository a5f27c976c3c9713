// Dialog data exchange, shared by the class library's dialogs (CDialog) and the
// widget library's (VoDialog): moves values
// between a dialog's controls (found by id) and the variables of its object.
// UpdateData(FALSE) fills the controls,
// UpdateData(TRUE) reads them back. A text that is not a whole number, read
// into a number, fails the exchange: the variable keeps its value, the focus
// goes to the control and m_bFail is set, so that the dialog stays open.
#pragma once

#include "core/Types.h"
#include "mfc/CString.h"
#include "mfc/CWnd.h"

class CDataExchange {
public:
    CDataExchange(HWND dialog, BOOL saveAndValidate) : m_hDialog(dialog), m_bSaveAndValidate(saveAndValidate) {}

    HWND m_hDialog;
    BOOL m_bSaveAndValidate;
    bool m_bFail = false;
};

// Binds a window object to the dialog's control.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
// A check box: 0 or 1.
void DDX_Check(CDataExchange* dx, int id, int& value);
// A combo box's selection, -1 for none.
void DDX_CBIndex(CDataExchange* dx, int id, int& value);
