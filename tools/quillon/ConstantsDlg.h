// The Constants dialog (template 1001): the script's constants with their
// type, value and references (counted at each paint), over a form that adds
// a constant or edits the selected one. Changes go to the tables at once.
#pragma once

#include <string>

#include "mfc/CDialog.h"

namespace quillon {

class CConstantsDlg : public CDialog {
public:
    explicit CConstantsDlg(CWnd* parent = nullptr);

    static std::string ColumnText(int32_t constantId, int column);
    // Name and Value by bytes, Type by its code, References descending.
    static int CompareConstants(LPARAM a, LPARAM b, LPARAM column);
    // The edits' texts as values; what does not read is 0 (C locale).
    static int32_t ReadInteger(const std::string& text);
    static float ReadNumber(const std::string& text);

    CWnd m_close, m_constants, m_value, m_name, m_delete, m_add;
    int32_t m_editId = -1;
    int32_t m_sortColumn = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnNotify(WPARAM wParam, LPARAM lParam);
    void OnSelectionChange();
    void OnAdd();
    void OnCreate();
    void OnDelete();
    void Sort();
    void EnableTypes(bool enable);

    DECLARE_MESSAGE_MAP()
};

} // namespace quillon
