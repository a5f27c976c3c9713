// CToolTipCtrl: the class library's window object over a tool-tip control
// (ui/ToolTip.h). A tool added without a rectangle covers the whole tool
// window; its text is copied by the control.
#pragma once

#include "mfc/CWnd.h"
#include "win/WindowTree.h"

class CToolTipCtrl : public CWnd {
public:
    CToolTipCtrl() = default;
    ~CToolTipCtrl() override;
    CToolTipCtrl(const CToolTipCtrl&) = delete;
    CToolTipCtrl& operator=(const CToolTipCtrl&) = delete;

    // A child tool-tip window of the parent; false when it cannot be made.
    BOOL Create(CWnd* parent, DWORD style = 0);
    BOOL AddTool(CWnd* tool, const char* text, const RECT* rect = nullptr, UINT_PTR id = 0);
    void Activate(BOOL active);
    void RelayEvent(MSG* message);
};
