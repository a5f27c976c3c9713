// The Tags dialog (template 1002): every tag of every type, groups included,
// with its id, type and references (counted as the dialog opens, "*" after a
// tag the host's level binds), over a form that adds a tag or renames the
// selected one. Changes go to the type tables at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mfc/CDialog.h"

namespace quillon {

// A list row's record, owned by the dialog: freed with its row and with the
// window.
struct TagRow {
    int32_t typeRow;
    int32_t id;
    int32_t refs;
};

class CTagsDlg : public CDialog {
public:
    explicit CTagsDlg(CWnd* parent = nullptr);

    static std::string ColumnText(const TagRow& row, int column);
    // Name and Type by bytes, ID ascending, References descending with bound
    // tags first on equal counts.
    static int CompareTags(LPARAM a, LPARAM b, LPARAM column);
    size_t RowRecords() const { return rows_.size(); }

    int32_t m_preselectedType = -1; // the type the form adds to, -1 none
    CWnd m_close, m_tags, m_name, m_types, m_delete, m_add;
    int32_t m_editType = -1, m_editId = -1, m_editRefs = -1;
    int32_t m_sortColumn = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void PostNcDestroy() override { rows_.clear(); }

private:
    LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnNotify(WPARAM wParam, LPARAM lParam);
    void OnSelectionChange();
    void OnAdd();
    void OnCreate();
    void OnDelete();
    void Sort();
    void UpdateAdd();
    void AddRow(int32_t typeRow, int32_t id, int32_t refs);
    void SelectType(int32_t typeRow);
    int32_t SelectedType() const;

    std::vector<std::unique_ptr<TagRow>> rows_;

    DECLARE_MESSAGE_MAP()
};

} // namespace quillon
