// The statement editor (template 103): which description a statement of a
// block uses and how each of its parameters is bound (literal, constant or
// query), one tab per parameter. It serves every statement kind and opens
// itself again, nested, for the query that feeds a parameter. Every choice
// goes into the statement at once; OK only checks it is complete.
//
// A query made with the query "Edit..." button lives in the block from
// then on; it is deleted when its page is left, or the editor closed, while
// the parameter is not bound to it.
#pragma once

#include "mfc/CDialog.h"
#include "quillon/Script.h"

namespace quillon {

class CStatementDlg : public CDialog {
public:
    explicit CStatementDlg(CWnd* parent = nullptr);

    int32_t m_kind = kTriggerEvent;
    Statement* m_statement = nullptr;
    ScriptBlock* m_block = nullptr;
    bool m_newMode = false;
    // What a query must return (kind 3 only).
    int32_t m_returnType = kParamBoolean, m_returnRow = -1;
    CWnd m_typeLabel, m_editQuery, m_queryText, m_literal, m_selectList, m_editSelect, m_cancel, m_close, m_ok, m_tabs,
        m_noParams, m_description, m_statements;
    CWnd m_literalRadio, m_selectRadio, m_queryRadio;
    int32_t m_currentParam = -1;
    int32_t m_pendingQuery = -1; // a query of the block for the current page
    bool m_editReaction = true;  // off while the dialog sets the literal edit itself

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;

private:
    LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnNotify(WPARAM wParam, LPARAM lParam);
    void OnStatementChange();
    void RebuildTabs();
    void ShowParamPage();
    void ShowLiteralPage(const ParamDesc& param, const ParamBinding& binding);
    void ShowChoicePage(const ParamDesc& param, const ParamBinding& binding);
    void ShowTagPage(const ParamDesc& param, const ParamBinding& binding);
    // Names the select radio, fills the select list and enables the query
    // button for a query of the parameter's type.
    void StartPage(const ParamDesc& param, const char* selectName);
    // A found selection enables and checks the select radio.
    void ShowSelected(bool found);
    void ShowQueryBinding(const ParamBinding& binding);
    void HideParamControls();
    void OnLiteral();
    void OnSelect();
    void OnQuery();
    void OnEditSelect();
    void OnEditQuery();
    void UpdateDescription();
    void UpdateQueryText();
    void FillSelectList(const ParamDesc& param);
    void CheckRadio(CWnd* radio); // that one alone, or none
    bool QueryFor(const ParamDesc& param);
    // The current parameter's description and binding, or null.
    const ParamDesc* CurrentParam() const;
    ParamBinding* CurrentBinding();
    bool PendingIsBound();
    void DropUnboundPending();

    DECLARE_MESSAGE_MAP()
};

} // namespace quillon
