/*
 * Shows the tags in a list whose items each carry a pointer to a TagRow record held in rows_. Cell
 * text is worked out on demand: names, types and the bound mark come from the type tables, the
 * reference count from the record. Selecting exactly one tag fills m_editType and m_editId and
 * turns the form to renaming; any other selection resets them to -1 and turns it back to adding,
 * and OnAdd chooses its action by that field. Adding, renaming and deleting change the type tables
 * first, then the list, which is never refilled.
 */
#include "quillon/TagsDlg.h"

#include <algorithm>

#include "quillon/DialogLists.h"
#include "quillon/QuillonResources.h"
#include "quillon/Script.h"
#include "quillon/TypeTables.h"

namespace quillon {

namespace {

constexpr int kNameLimit = 63;

} // namespace

BEGIN_MESSAGE_MAP(CTagsDlg, CDialog)
ON_MESSAGE(WM_COMMAND, OnCommand)
ON_MESSAGE(WM_NOTIFY, OnNotify)
END_MESSAGE_MAP()

CTagsDlg::CTagsDlg(CWnd* parent) : CDialog(IDD_QUILLON_TAGS, parent, ResourceModule()) {}

void CTagsDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDOK, m_close);
    DDX_Control(dx, IDC_TAGS_LIST, m_tags);
    DDX_Control(dx, IDC_FORM_NAME, m_name);
    DDX_Control(dx, IDC_TAGS_TYPE, m_types);
    DDX_Control(dx, IDC_FORM_DELETE, m_delete);
    DDX_Control(dx, IDC_TAGS_ADD, m_add);
}

BOOL CTagsDlg::OnInitDialog()
{
    // The base call comes first because it runs DoDataExchange, which attaches the control members
    // used below.
    CDialog::OnInitDialog();
    SetUpList(m_tags, {{"Name", 40}, {"ID", 10}, {"Type", 30}, {"References", 20}});
    TypeTables& types = GetTypeTables();
    std::string name;
    for (int32_t row = 0; types.GetTagTypeName(row, name); ++row) {
        int32_t id;
        std::string tag;
        // FirstTag and NextTag give a type's own tags and not those of derived types, so a tag
        // gets one row, under the type that holds it.
        for (bool more = types.FirstTag(row, tag, id); more; more = types.NextTag(tag, id))
            AddRow(row, id, GetScript().CountTagRefs(row, id));
        // The type's row goes into the item data, because a sorting combo box may put the name at
        // an index other than that row.
        const int at = static_cast<int>(SendMessageA(m_types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())));
        SendMessageA(m_types, CB_SETITEMDATA, static_cast<WPARAM>(at), row);
    }
    Sort();
    SelectType(m_preselectedType);
    SendMessageA(m_name, EM_LIMITTEXT, kNameLimit, 0);
    EnableButton(m_hWnd, m_add, false);
    EnableButton(m_hWnd, m_delete, false);
    SetFocus(m_name);
    return FALSE; // the focus is set
}

// The record is allocated on its own so that its address stays the same when rows_ grows; the list
// item keeps that address as its value.
void CTagsDlg::AddRow(int32_t typeRow, int32_t id, int32_t refs)
{
    rows_.push_back(std::make_unique<TagRow>(TagRow{typeRow, id, refs}));
    AppendCallbackRow(m_tags, reinterpret_cast<LPARAM>(rows_.back().get()));
}

// When no item matches, as with -1, the current choice stays as it is.
void CTagsDlg::SelectType(int32_t typeRow)
{
    const int count = static_cast<int>(SendMessageA(m_types, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (SendMessageA(m_types, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == typeRow) {
            SendMessageA(m_types, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
}

int32_t CTagsDlg::SelectedType() const
{
    // CB_GETCURSEL gives CB_ERR, which is -1, when nothing is chosen.
    const LRESULT at = SendMessageA(m_types, CB_GETCURSEL, 0, 0);
    return at < 0 ? -1 : static_cast<int32_t>(SendMessageA(m_types, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

std::string CTagsDlg::ColumnText(const TagRow& row, int column)
{
    const TypeTables& types = GetTypeTables();
    std::string text;
    switch (column) {
    case 0: types.GetTagName(row.typeRow, row.id, text); break;
    case 1: text = std::to_string(row.id); break;
    case 2: types.GetTagTypeName(row.typeRow, text); break;
    case 3: text = std::to_string(row.refs) + (types.IsTagBound(row.typeRow, row.id) ? "*" : ""); break;
    default: break;
    }
    return text;
}

// The list passes the values of two items, which are their record pointers, and the column number
// given to LVM_SORTITEMS.
int CTagsDlg::CompareTags(LPARAM a, LPARAM b, LPARAM column)
{
    const auto& x = *reinterpret_cast<const TagRow*>(a);
    const auto& y = *reinterpret_cast<const TagRow*>(b);
    switch (column) {
    // Ids compare as numbers; as text, 10 would come before 9.
    case 1: return x.id < y.id ? -1 : x.id > y.id ? 1 : 0;
    case 3: {
        // For example, a count of 5, an unbound 3 and a bound 3 sort as 5, 3*, 3.
        if (x.refs != y.refs) return x.refs > y.refs ? -1 : 1;
        const bool xb = GetTypeTables().IsTagBound(x.typeRow, x.id), yb = GetTypeTables().IsTagBound(y.typeRow, y.id);
        return xb == yb ? 0 : xb ? -1 : 1;
    }
    default: return ColumnText(x, static_cast<int>(column)).compare(ColumnText(y, static_cast<int>(column)));
    }
}

void CTagsDlg::Sort()
{
    SendMessageA(m_tags, LVM_SORTITEMS, static_cast<WPARAM>(m_sortColumn), reinterpret_cast<LPARAM>(&CompareTags));
}

// Both modes go through this test; while renaming, the type is the one SelectType set for the
// selected tag.
void CTagsDlg::UpdateAdd() { EnableButton(m_hWnd, m_add, !WindowText(m_name).empty() && SelectedType() >= 0); }

LRESULT CTagsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const WORD id = LOWORD(wParam), code = HIWORD(wParam);
    if ((id == IDC_FORM_NAME && code == EN_CHANGE) || (id == IDC_TAGS_TYPE && code == CBN_SELCHANGE)) {
        UpdateAdd();
        return 0;
    }
    if (code == BN_CLICKED) switch (id) {
        case IDC_TAGS_ADD: OnAdd(); return 0;
        case IDC_TAGS_CREATE: OnCreate(); return 0;
        case IDC_FORM_DELETE: OnDelete(); return 0;
        default: break;
        }
    return Default(WM_COMMAND, wParam, lParam);
}

LRESULT CTagsDlg::OnNotify(WPARAM wParam, LPARAM lParam)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr || hdr->idFrom != static_cast<UINT_PTR>(IDC_TAGS_LIST)) return Default(WM_NOTIFY, wParam, lParam);
    switch (hdr->code) {
    case LVN_GETDISPINFOA: {
        auto* info = reinterpret_cast<NMLVDISPINFOA*>(lParam);
        AnswerCellText(info, ColumnText(*reinterpret_cast<const TagRow*>(info->item.lParam), info->item.iSubItem));
        return 0;
    }
    // This notice comes for items losing the selection as well as gaining it, so OnSelectionChange
    // asks the list for its present state instead of reading the notice.
    case LVN_ITEMCHANGED: OnSelectionChange(); return 0;
    case LVN_COLUMNCLICK:
        m_sortColumn = reinterpret_cast<NMLISTVIEW*>(lParam)->iSubItem;
        Sort();
        return 0;
    default: return 0;
    }
}

void CTagsDlg::OnSelectionChange()
{
    // With none or several selected the form goes back to adding. OnCreate calls this method only
    // while exactly one row is selected, so the two do not call each other without end.
    if (SelectedCount(m_tags) != 1) {
        EnableButton(m_hWnd, m_delete, false);
        OnCreate();
        return;
    }
    const auto& row = *reinterpret_cast<const TagRow*>(RowValue(m_tags, FirstSelected(m_tags)));
    m_editType = row.typeRow;
    m_editId = row.id;
    m_editRefs = row.refs;
    SelectType(row.typeRow);
    // A rename changes only the name, so the type is locked until OnCreate enables it again.
    EnableWindow(m_types, FALSE);
    std::string name;
    GetTypeTables().GetTagName(row.typeRow, row.id, name);
    ::SetWindowTextA(m_name, name.c_str());
    ::SetWindowTextA(m_add, "&Apply");
    ::SetWindowTextA(GetDlgItem(IDC_FORM_GROUP), "Rename Tag");
    EnableButton(m_hWnd, m_delete, row.refs == 0 && !GetTypeTables().IsTagBound(row.typeRow, row.id));
    UpdateAdd();
}

void CTagsDlg::OnAdd()
{
    const std::string name = WindowText(m_name);
    // A negative m_editType means no single tag is selected, so the button adds; otherwise it
    // renames that tag.
    if (m_editType < 0) {
        const int32_t type = SelectedType();
        int32_t id = -1;
        if (type >= 0 && GetTypeTables().AddTag(type, name, id)) {
            AddRow(type, id, 0);
            Sort();
            ::SetWindowTextA(m_name, "");
            UpdateAdd();
        } else {
            MessageBoxA(m_hWnd, "A tag by this name already exists.", "Cannot create tag", MB_OK);
        }
    } else if (GetTypeTables().RenameTag(m_editType, m_editId, name)) {
        // The list reads the name from the type tables, so the record needs no change, only the
        // order may.
        Sort();
    } else {
        MessageBoxA(m_hWnd, "A tag by this name already exists.", "Cannot rename tag", MB_OK);
    }
    SetFocus(m_name);
}

void CTagsDlg::OnCreate()
{
    const int selected = FirstSelected(m_tags);
    // Deselecting does the reset in this case: OnSelectionChange then finds no single selection
    // and calls back here, which runs the lines below.
    if (SelectedCount(m_tags) == 1) {
        DeselectRow(m_tags, selected);
        OnSelectionChange(); // returns here with none selected
        return;
    }
    // These go back to -1 so that the next OnAdd creates a tag instead of renaming the last one
    // selected.
    m_editType = m_editId = m_editRefs = -1;
    EnableWindow(m_types, TRUE);
    SelectType(m_preselectedType);
    ::SetWindowTextA(m_name, "");
    ::SetWindowTextA(m_add, "&Add");
    ::SetWindowTextA(GetDlgItem(IDC_FORM_GROUP), "Add Tag");
    UpdateAdd();
}

void CTagsDlg::OnDelete()
{
    const int index = FirstSelected(m_tags);
    // m_editType is negative unless exactly one row is selected, so a multiple selection deletes
    // nothing.
    if (index < 0 || m_editType < 0) return;
    auto* row = reinterpret_cast<TagRow*>(RowValue(m_tags, index));
    if (row->refs != 0 || GetTypeTables().IsTagBound(row->typeRow, row->id)) return;
    GetTypeTables().DeleteTag(row->typeRow, row->id);
    // The item leaves the list before its record is freed, since the list may still ask for text
    // through the pointer.
    SendMessageA(m_tags, LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
    rows_.erase(std::find_if(rows_.begin(), rows_.end(), [row](const auto& r) { return r.get() == row; }));
    const int count = static_cast<int>(SendMessageA(m_tags, LVM_GETITEMCOUNT, 0, 0));
    if (count > 0) {
        // The row that moved up into the gap is selected, or the new last one: deleting index 4 of
        // 5 rows leaves 4, and min(4, 3) selects index 3.
        SelectRow(m_tags, std::min(index, count - 1));
    } else {
        EnableButton(m_hWnd, m_delete, false);
        OnCreate();
    }
    SetFocus(m_tags);
}

} // namespace quillon
