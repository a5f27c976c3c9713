// The Block dialog (template 104): one block's group, comment, trigger event
// and ordered responses. New mode (a block just appended) ends with OK or
// Cancel; edit mode only with Close, which keeps every change. All but the
// comment go into the block at once; the comment when the dialog ends with
// OK. The hidden conditions controls are served as the responses' are.
#pragma once

#include "mfc/CDialog.h"
#include "quillon/Script.h"

namespace quillon {

class CBlockDlg : public CDialog {
public:
    explicit CBlockDlg(CWnd* parent = nullptr);

    ScriptBlock* m_block = nullptr;
    bool m_newMode = false;
    CWnd m_editTrigger, m_ok, m_close, m_cancel, m_groups, m_comment, m_trigger, m_responseSpin, m_conditionSpin,
        m_removeResponse, m_removeCondition, m_editResponse, m_editCondition, m_responses, m_conditions;

    void Refresh();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;

private:
    // The controls and block calls of one statement list (conditions, responses).
    struct Lane {
        int32_t kind;
        CWnd *list, *spin, *edit, *remove;
    };
    Lane Conditions() { return {kCondition, &m_conditions, &m_conditionSpin, &m_editCondition, &m_removeCondition}; }
    Lane Responses() { return {kResponse, &m_responses, &m_responseSpin, &m_editResponse, &m_removeResponse}; }

    LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnNotify(WPARAM wParam, LPARAM lParam);
    void OnEditGroup();
    void OnEditTrigger();
    void OnAdd(const Lane& lane);
    void OnEdit(const Lane& lane);
    void OnRemove(const Lane& lane);
    void OnMove(const Lane& lane, int delta);
    void EnableLane(const Lane& lane, bool enable);
    void FillLane(const Lane& lane);
    int DefaultButton() const;

    DECLARE_MESSAGE_MAP()
};

} // namespace quillon
