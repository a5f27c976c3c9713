// The Script dialog (template 1000): the script's blocks in a list whose
// cells come from the blocks themselves at each paint (text callback), so a
// group renamed or a statement changed shows at the next repaint; New, Edit
// and Delete change the script at once, and Summary writes "script.txt" in
// the current folder and opens it in the desktop's viewer.
//
// The dialogs it leads to and the viewer's start are links (DialogLinks)
// the tests replace.
#pragma once

#include <functional>
#include <string>

#include "mfc/CDialog.h"
#include "quillon/Script.h"

namespace quillon {

// The links between the editor's dialogs.
struct DialogLinks {
    // Shows the Block dialog on the block (new or edit mode): IDOK or IDCANCEL.
    std::function<INT_PTR(CWnd* parent, ScriptBlock& block, bool isNew)> editBlock;
    // Shows the statement editor on a statement of the block (kind 0 trigger,
    // 1 condition, 2 response): IDOK or IDCANCEL.
    std::function<INT_PTR(CWnd* parent, int32_t kind, Statement& statement, ScriptBlock& block, bool isNew)> editStatement;
    std::function<void(CWnd* parent)> showConstants;
    std::function<void(CWnd* parent)> showTags;
    // Starts the viewer on the argument vector without waiting for it: 0, or
    // the errno of a start that failed.
    std::function<int(const char* const* argv)> startViewer;
};

// The links every dialog of the editor uses; the defaults show the dialogs
// and start "xdg-open" through the program search.
DialogLinks& GetDialogLinks();
DialogLinks DefaultDialogLinks();

// The summary message for a failed start of the viewer: null when the start
// is not reported. `icon` gets MB_ICONEXCLAMATION or MB_ICONHAND.
const char* SummaryStartMessage(int error, UINT* icon);

class CScriptDlg : public CDialog {
public:
    explicit CScriptDlg(CWnd* parent = nullptr);

    // A block's text in a column as the list shows it: 0 the group's name,
    // 1 the trigger's statement name, 2 the comment.
    static std::string ColumnText(const ScriptBlock& block, int column);
    // The list's order: the column's texts byte by byte, ascending.
    static int CompareBlocks(LPARAM a, LPARAM b, LPARAM column);

    CWnd m_close, m_edit, m_delete, m_blocks;
    int32_t m_sortColumn = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnNotify(WPARAM wParam, LPARAM lParam);
    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnSummary();
    void Sort();
    void UpdateButtons();

    DECLARE_MESSAGE_MAP()
};

} // namespace quillon
