/*
 * Runs the window that lists the constants and lets the user add, rename, revalue or delete them.
 * A row carries only a constant's id; its cells are fetched through ColumnText when the list asks,
 * so the tables stay the single copy of the data. One form serves two modes told apart by
 * m_editId: -1 adds, an id edits that constant. Selecting a single row puts the form in edit mode
 * through OnSelectionChange, and OnCreate puts it back. OnAdd sorts again after a change, since
 * the list does not keep its order by itself.
 */
#include "quillon/ConstantsDlg.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "quillon/ConstantTable.h"
#include "quillon/DialogLists.h"
#include "quillon/LiteralTable.h"
#include "quillon/NumberText.h"
#include "quillon/QuillonResources.h"
#include "quillon/Script.h"

namespace quillon {

namespace {

constexpr int kNameLimit = 63;
constexpr int kValueLimit = 511;

int RadioOf(int32_t type)
{
    // A type that is neither Number nor String falls to Integer, as it does in ColumnText's Type
    // cell.
    return type == kConstantNumber ? IDC_CONSTANTS_NUMBER : type == kConstantString ? IDC_CONSTANTS_STRING : IDC_CONSTANTS_INTEGER;
}

} // namespace

BEGIN_MESSAGE_MAP(CConstantsDlg, CDialog)
ON_MESSAGE(WM_COMMAND, OnCommand)
ON_MESSAGE(WM_NOTIFY, OnNotify)
END_MESSAGE_MAP()

CConstantsDlg::CConstantsDlg(CWnd* parent) : CDialog(IDD_QUILLON_CONSTANTS, parent, ResourceModule()) {}

void CConstantsDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDOK, m_close);
    DDX_Control(dx, IDC_CONSTANTS_LIST, m_constants);
    DDX_Control(dx, IDC_CONSTANTS_VALUE, m_value);
    DDX_Control(dx, IDC_FORM_NAME, m_name);
    DDX_Control(dx, IDC_FORM_DELETE, m_delete);
    DDX_Control(dx, IDC_CONSTANTS_ADD, m_add);
}

BOOL CConstantsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetUpList(m_constants, {{"Name", 35}, {"Type", 20}, {"Value", 25}, {"References", 20}});
    ConstantTable& constants = GetConstantTable();
    // The walk ends at -1. The id stored with the row is what later comes back in
    // info->item.lParam and in the sort callback.
    for (int32_t id = constants.FirstConstantId(); id >= 0; id = constants.NextConstantId())
        AppendCallbackRow(m_constants, id);
    Sort();
    CheckRadioButton(m_hWnd, IDC_CONSTANTS_INTEGER, IDC_CONSTANTS_STRING, IDC_CONSTANTS_INTEGER);
    // The limits bind typing and pasting only; a longer name or value already in the tables is
    // still shown whole when a row is selected.
    SendMessageA(m_name, EM_LIMITTEXT, kNameLimit, 0);
    SendMessageA(m_value, EM_LIMITTEXT, kValueLimit, 0);
    EnableButton(m_hWnd, m_add, false);
    EnableButton(m_hWnd, m_delete, false);
    SetFocus(m_name);
    return FALSE; // the focus is set
}

int32_t CConstantsDlg::ReadInteger(const std::string& text)
{
    // from_chars takes neither leading blanks nor a plus sign, so both are stepped over here. An
    // all-blank text gives npos, which min turns into the end of the text, and the read then
    // yields 0.
    const char* begin = text.data() + std::min(text.find_first_not_of(" \t"), text.size());
    if (begin < text.data() + text.size() && *begin == '+') ++begin;
    int32_t value = 0;
    // Reading stops at the first character that does not fit and keeps what came before: " +42x"
    // gives 42. "abc" and the out-of-range "2147483648" both give 0.
    if (std::from_chars(begin, text.data() + text.size(), value).ec != std::errc()) return 0;
    return value;
}

float CConstantsDlg::ReadNumber(const std::string& text)
{
    const char* begin = text.data() + std::min(text.find_first_not_of(" \t"), text.size());
    if (begin < text.data() + text.size() && *begin == '+') ++begin;
    float value = 0;
    // The same rules as ReadInteger: "1.5kg" gives 1.5, while "1e99" lies outside a float's range
    // and gives 0.
    if (std::from_chars(begin, text.data() + text.size(), value).ec != std::errc()) return 0;
    return value;
}

std::string CConstantsDlg::ColumnText(int32_t constantId, int column)
{
    const Constant* c = GetConstantTable().FindConstant(constantId);
    // An id no longer in the table yields an empty cell rather than a failure, so a late paint or
    // compare does no harm.
    if (!c) return std::string();
    switch (column) {
    case 0: return c->name;
    case 1: return c->type == kConstantNumber ? "Number" : c->type == kConstantString ? "String" : "Integer";
    case 2: {
        // The cast restores the sign: a stored 0xFFFFFFFF shows as -1.
        if (c->type == kConstantInteger) return std::to_string(static_cast<int32_t>(c->value));
        if (c->type == kConstantNumber) {
            float f;
            std::memcpy(&f, &c->value, sizeof f);
            return FormatG(f);
        }
        // For a String the value is an id in the literal table, not the text; an id without an
        // entry shows as empty.
        const std::string* text = GetLiteralTable().FindText(static_cast<int32_t>(c->value));
        return text ? *text : std::string();
    }
    case 3: return std::to_string(GetScript().CountConstantRefs(constantId));
    default: return std::string();
    }
}

// The list passes the two rows' stored values, here constant ids, not row positions. Type and
// References are compared as numbers because their texts would order wrongly, "10" before "9" for
// instance. The other columns compare their cell texts, so Integer values too are ordered as text.
int CConstantsDlg::CompareConstants(LPARAM a, LPARAM b, LPARAM column)
{
    const auto x = static_cast<int32_t>(a), y = static_cast<int32_t>(b);
    if (column == 1) {
        const Constant* cx = GetConstantTable().FindConstant(x);
        const Constant* cy = GetConstantTable().FindConstant(y);
        const int32_t tx = cx ? cx->type : 0, ty = cy ? cy->type : 0;
        return tx < ty ? -1 : tx > ty ? 1 : 0;
    }
    if (column == 3) {
        const int32_t rx = GetScript().CountConstantRefs(x), ry = GetScript().CountConstantRefs(y);
        // The signs are reversed to put the most used first: 5 references against 2 returns -1.
        return rx > ry ? -1 : rx < ry ? 1 : 0;
    }
    return ColumnText(x, static_cast<int>(column)).compare(ColumnText(y, static_cast<int>(column)));
}

void CConstantsDlg::Sort()
{
    // The WPARAM reaches CompareConstants as its third argument, which is how the callback, having
    // no object, learns the column.
    SendMessageA(m_constants, LVM_SORTITEMS, static_cast<WPARAM>(m_sortColumn), reinterpret_cast<LPARAM>(&CompareConstants));
}

// The type can be chosen only for a new constant. OnAdd's edit path never writes it, and the value
// word is read according to it.
void CConstantsDlg::EnableTypes(bool enable)
{
    for (int id : {IDC_CONSTANTS_INTEGER, IDC_CONSTANTS_NUMBER, IDC_CONSTANTS_STRING})
        EnableWindow(GetDlgItem(id), enable ? TRUE : FALSE);
}

LRESULT CConstantsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const WORD id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_FORM_NAME && code == EN_CHANGE) {
        // An empty name can be neither added nor applied, because the button that does both is off
        // while the name edit is empty.
        EnableButton(m_hWnd, m_add, !WindowText(m_name).empty());
        return 0;
    }
    if (code == BN_CLICKED) switch (id) {
        case IDC_CONSTANTS_ADD: OnAdd(); return 0;
        case IDC_CONSTANTS_CREATE: OnCreate(); return 0;
        case IDC_FORM_DELETE: OnDelete(); return 0;
        default: break;
        }
    // The map hands over each WM_COMMAND, so what is not handled here, such as the Close button,
    // must go on to the default handling.
    return Default(WM_COMMAND, wParam, lParam);
}

LRESULT CConstantsDlg::OnNotify(WPARAM wParam, LPARAM lParam)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    // Each notification starts with an NMHDR. The casts to larger structures below are valid only
    // once the code has told which one it is.
    if (!hdr || hdr->idFrom != static_cast<UINT_PTR>(IDC_CONSTANTS_LIST)) return Default(WM_NOTIFY, wParam, lParam);
    switch (hdr->code) {
    case LVN_GETDISPINFOA: {
        auto* info = reinterpret_cast<NMLVDISPINFOA*>(lParam);
        AnswerCellText(info, ColumnText(static_cast<int32_t>(info->item.lParam), info->item.iSubItem));
        return 0;
    }
    case LVN_ITEMCHANGED: OnSelectionChange(); return 0;
    case LVN_COLUMNCLICK:
        m_sortColumn = reinterpret_cast<NMLISTVIEW*>(lParam)->iSubItem;
        Sort();
        return 0;
    default: return 0;
    }
}

void CConstantsDlg::OnSelectionChange()
{
    // With no row or several rows selected there is no single constant to edit, so the form
    // returns to add mode.
    if (SelectedCount(m_constants) != 1) {
        EnableButton(m_hWnd, m_delete, false);
        OnCreate();
        return;
    }
    m_editId = static_cast<int32_t>(RowValue(m_constants, FirstSelected(m_constants)));
    const Constant* c = GetConstantTable().FindConstant(m_editId);
    if (!c) return;
    // CheckRadioButton clears the whole id range from Integer to String before setting one, so the
    // three button ids must stay consecutive.
    CheckRadioButton(m_hWnd, IDC_CONSTANTS_INTEGER, IDC_CONSTANTS_STRING, RadioOf(c->type));
    EnableTypes(false);
    ::SetWindowTextA(m_value, ColumnText(m_editId, 2).c_str());
    ::SetWindowTextA(m_name, c->name.c_str());
    ::SetWindowTextA(m_add, "&Apply");
    ::SetWindowTextA(GetDlgItem(IDC_FORM_GROUP), "Edit Constant");
    // A constant still bound to a parameter cannot be deleted; OnDelete counts the references
    // again before it acts.
    EnableButton(m_hWnd, m_delete, GetScript().CountConstantRefs(m_editId) == 0);
    EnableButton(m_hWnd, m_add, !c->name.empty());
}

void CConstantsDlg::OnAdd()
{
    const std::string name = WindowText(m_name), value = WindowText(m_value);
    ConstantTable& constants = GetConstantTable();
    if (m_editId < 0) {
        Constant c;
        c.name = name;
        c.type = IsDlgButtonChecked(m_hWnd, IDC_CONSTANTS_INTEGER) ? kConstantInteger
                 : IsDlgButtonChecked(m_hWnd, IDC_CONSTANTS_NUMBER) ? kConstantNumber
                                                                     : kConstantString;
        if (c.type == kConstantInteger) c.value = static_cast<uint32_t>(ReadInteger(value));
        else if (c.type == kConstantNumber) {
            const float f = ReadNumber(value);
            std::memcpy(&c.value, &f, sizeof f);
        } else {
            // The literal must exist before the constant, since its id is the constant's value.
            c.value = static_cast<uint32_t>(GetLiteralTable().Add(value));
        }
        int32_t id = -1;
        if (constants.AddConstant(c, id)) {
            AppendCallbackRow(m_constants, id);
            Sort();
            ::SetWindowTextA(m_name, "");
            ::SetWindowTextA(m_value, "");
            // The form stays in add mode with the chosen type, ready for the next constant.
            EnableButton(m_hWnd, m_add, false);
        } else {
            // The refused constant never took ownership of the literal just added, so it is
            // removed here or nothing would ever free it.
            if (c.type == kConstantString) GetLiteralTable().Remove(static_cast<int32_t>(c.value));
            MessageBoxA(m_hWnd, "A constant by this name already exists.", "Cannot create constant", MB_OK);
        }
    } else if (!constants.RenameConstant(m_editId, name)) {
        MessageBoxA(m_hWnd, "A constant by this name already exists.", "Cannot rename constant", MB_OK);
    } else if (const Constant* c = constants.FindConstant(m_editId)) {
        // Reached only after the rename went through; a refused name leaves the value unchanged as
        // well.
        if (c->type == kConstantInteger) constants.SetConstantValue(m_editId, static_cast<uint32_t>(ReadInteger(value)));
        else if (c->type == kConstantNumber) {
            const float f = ReadNumber(value);
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            constants.SetConstantValue(m_editId, bits);
        } else {
            // The text is replaced under the same literal id, so the constant's own value word
            // needs no change.
            GetLiteralTable().SetText(static_cast<int32_t>(c->value), value);
        }
        Sort();
    }
    SetFocus(m_name);
}

void CConstantsDlg::OnCreate()
{
    // Deselecting first keeps list and form in step. The nested call finds no selection and comes
    // back to this method, which then skips this branch, so the recursion ends. With several rows
    // selected the branch is skipped too and the selection stays.
    if (SelectedCount(m_constants) == 1) {
        DeselectRow(m_constants, FirstSelected(m_constants));
        OnSelectionChange(); // returns here with none selected
        return;
    }
    m_editId = -1;
    EnableTypes(true);
    CheckRadioButton(m_hWnd, IDC_CONSTANTS_INTEGER, IDC_CONSTANTS_STRING, IDC_CONSTANTS_INTEGER);
    ::SetWindowTextA(m_name, "");
    ::SetWindowTextA(m_value, "");
    ::SetWindowTextA(m_add, "&Add");
    ::SetWindowTextA(GetDlgItem(IDC_FORM_GROUP), "Add Constant");
    EnableButton(m_hWnd, m_add, false);
}

void CConstantsDlg::OnDelete()
{
    const int index = FirstSelected(m_constants);
    if (index < 0 || m_editId < 0 || GetScript().CountConstantRefs(m_editId) != 0) return;
    GetConstantTable().DeleteConstant(m_editId); // a String's literal goes with it
    SendMessageA(m_constants, LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
    const int count = static_cast<int>(SendMessageA(m_constants, LVM_GETITEMCOUNT, 0, 0));
    if (count > 0) {
        // The row that moved up into the gap is selected, or the new last one: deleting index 4 of
        // five rows leaves four and selects index 3.
        SelectRow(m_constants, std::min(index, count - 1));
    } else {
        EnableButton(m_hWnd, m_delete, false);
        // With no row left to select, m_editId would still hold the deleted id; OnCreate sets it
        // to -1.
        OnCreate();
    }
    SetFocus(m_constants);
}

} // namespace quillon
