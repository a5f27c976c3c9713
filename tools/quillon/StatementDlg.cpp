/*
 * Edits one statement in place: picking a name gives it a new description, each parameter gets a
 * tab, and the tab's controls write straight into that parameter's binding. OnStatementChange
 * leads through RebuildTabs to ShowParamPage, which lays out the page by parameter type;
 * OnLiteral, OnSelect and OnQuery then store what the user enters. m_pendingQuery is the query
 * behind the Query button, and DropUnboundPending runs before a page or the dialog is left so that
 * an unused one does not stay in the block. Queries are edited by a nested dialog of this same
 * class.
 */
#include "quillon/StatementDlg.h"

#include <cstring>

#include "quillon/ConstantTable.h"
#include "quillon/ConstantsDlg.h"
#include "quillon/DialogLists.h"
#include "quillon/LiteralTable.h"
#include "quillon/QuillonResources.h"
#include "quillon/StatementTables.h"
#include "quillon/TagsDlg.h"
#include "quillon/TypeTables.h"

namespace quillon {

namespace {

// Limits typing and pasting; EM_LIMITTEXT does not shorten text the program sets itself.
constexpr int kLiteralLimit = 511;

// Integer, Number and String parameters take constants of the same type.
int32_t ConstantTypeOf(int32_t paramType) { return paramType - kParamInteger; }

bool IsLiteralType(int32_t type) { return type == kParamInteger || type == kParamNumber || type == kParamString; }

LPARAM ComboData(HWND combo, LRESULT row) { return SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(row), 0); }

// Selects the row whose item data is `value`: true when there is one.
bool SelectByData(HWND combo, LPARAM value)
{
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (ComboData(combo, i) == value) {
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return true;
        }
    // No match clears the selection, so an earlier choice cannot pass for the value asked for.
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return false;
}

void AddSorted(HWND combo, const std::string& text, LPARAM value)
{
    // The returned index is where the text landed, which in a sorted list need not be the end; the
    // data has to go on that row.
    const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), value);
}

void Show(HWND window, bool shown) { ShowWindow(window, shown ? SW_SHOW : SW_HIDE); }

std::string Shown(const ScriptBlock& block, const Statement* s)
{
    std::string text;
    return s && block.FormatStatement(*s, text) ? text : std::string();
}

} // namespace

BEGIN_MESSAGE_MAP(CStatementDlg, CDialog)
ON_MESSAGE(WM_COMMAND, OnCommand)
ON_MESSAGE(WM_NOTIFY, OnNotify)
END_MESSAGE_MAP()

CStatementDlg::CStatementDlg(CWnd* parent) : CDialog(IDD_QUILLON_STATEMENT, parent, ResourceModule()) {}

void CStatementDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_STATEMENT_TYPE, m_typeLabel);
    DDX_Control(dx, IDC_STATEMENT_QUERY_EDIT, m_editQuery);
    DDX_Control(dx, IDC_STATEMENT_QUERY_TEXT, m_queryText);
    DDX_Control(dx, IDC_STATEMENT_LITERAL_EDIT, m_literal);
    DDX_Control(dx, IDC_STATEMENT_SELECT_LIST, m_selectList);
    DDX_Control(dx, IDC_STATEMENT_SELECT_EDIT, m_editSelect);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, IDC_STATEMENT_CLOSE, m_close);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDC_STATEMENT_TABS, m_tabs);
    DDX_Control(dx, IDC_STATEMENT_NO_PARAMS, m_noParams);
    DDX_Control(dx, IDC_STATEMENT_DESCRIPTION, m_description);
    DDX_Control(dx, IDC_STATEMENT_LIST, m_statements);
    DDX_Control(dx, IDC_STATEMENT_LITERAL, m_literalRadio);
    DDX_Control(dx, IDC_STATEMENT_SELECT, m_selectRadio);
    DDX_Control(dx, IDC_STATEMENT_QUERY, m_queryRadio);
}

BOOL CStatementDlg::OnInitDialog()
{
    // Runs DoDataExchange, which attaches the control members; they have no window before this
    // call.
    CDialog::OnInitDialog();
    if (!m_statement || !m_block || m_kind < kTriggerEvent || m_kind > kQuery) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    ShowModeButtons(m_hWnd, m_newMode, IDC_STATEMENT_CLOSE);
    static const char* const captions[] = {"Trigger Event", "Condition", "Response", "Query"};
    ::SetWindowTextA(m_hWnd, captions[m_kind]);
    StatementTables& tables = GetStatementTables();
    // A query list holds just the queries that return the type the parent's parameter needs.
    if (m_kind == kQuery) {
        uint32_t row = 0;
        for (const QueryDesc* q = tables.FirstQueryOfType(m_returnType, m_returnRow, row); q; q = tables.NextQueryOfType(row))
            AddSorted(m_statements, q->name, static_cast<LPARAM>(row));
    } else {
        // Names starting with an underscore are left out of the list. The table row travels as
        // item data, because a sorted position says nothing about it.
        for (uint32_t row = 0; const StatementDesc* d = tables.Get(m_kind, row); ++row)
            if (d->name.empty() || d->name[0] != '_') AddSorted(m_statements, d->name, static_cast<LPARAM>(row));
    }
    if (m_statement->row >= 0) SelectByData(m_statements, m_statement->row);
    if (m_kind == kTriggerEvent) EnableWindow(m_editQuery, FALSE);
    // Nothing selected, as for a new statement: the first name is taken. CB_SETCURSEL sends no
    // CBN_SELCHANGE, so the handler is called by hand.
    if (SendMessageA(m_statements, CB_GETCURSEL, 0, 0) < 0 && SendMessageA(m_statements, CB_GETCOUNT, 0, 0) > 0) {
        SendMessageA(m_statements, CB_SETCURSEL, 0, 0);
        OnStatementChange();
    } else {
        RebuildTabs();
    }
    SendMessageA(m_literal, EM_LIMITTEXT, kLiteralLimit, 0);
    ResetPlacement(*this);
    return TRUE;
}

LRESULT CStatementDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const WORD id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case IDC_STATEMENT_LIST:
        if (code == CBN_SELCHANGE) OnStatementChange();
        return 0;
    case IDC_STATEMENT_LITERAL_EDIT:
        // EN_CHANGE also comes when the program sets the text; while ShowLiteralPage does so
        // m_editReaction is false, and the binding stays as it is.
        if (code == EN_CHANGE && m_editReaction) {
            EnableWindow(m_literalRadio, TRUE);
            CheckRadio(&m_literalRadio);
            OnLiteral();
        }
        return 0;
    case IDC_STATEMENT_SELECT_LIST:
        if (code != CBN_SELCHANGE) return 0;
        if (SendMessageA(m_selectList, CB_GETCURSEL, 0, 0) < 0) {
            EnableWindow(m_selectRadio, FALSE);
        } else {
            EnableWindow(m_selectRadio, TRUE);
            CheckRadio(&m_selectRadio);
            OnSelect();
        }
        return 0;
    default: break;
    }
    if (code == BN_CLICKED) switch (id) {
        case IDC_STATEMENT_LITERAL: OnLiteral(); return 0;
        case IDC_STATEMENT_SELECT: OnSelect(); return 0;
        case IDC_STATEMENT_QUERY: OnQuery(); return 0;
        case IDC_STATEMENT_SELECT_EDIT: OnEditSelect(); return 0;
        case IDC_STATEMENT_QUERY_EDIT: OnEditQuery(); return 0;
        case IDC_STATEMENT_CLOSE: OnOK(); return 0;
        default: break;
        }
    return Default(WM_COMMAND, wParam, lParam);
}

LRESULT CStatementDlg::OnNotify(WPARAM wParam, LPARAM lParam)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    // TCN_SELCHANGE arrives after the tab has changed, so ShowParamPage can ask the control for
    // the new one.
    if (hdr && hdr->hwndFrom == m_tabs.GetSafeHwnd() && hdr->code == TCN_SELCHANGE) {
        ShowParamPage();
        return 0;
    }
    return Default(WM_NOTIFY, wParam, lParam);
}

// The pages hide and show controls: where one went, the dialog's own
// background (the colour a window starts with) is painted again.
void CStatementDlg::OnStatementChange()
{
    const LRESULT at = SendMessageA(m_statements, CB_GETCURSEL, 0, 0);
    if (at < 0) return;
    const auto row = static_cast<int32_t>(ComboData(m_statements, at));
    // Choosing the same name again keeps the bindings, which a new description would reset.
    if (row == m_statement->row) return;
    // For every kind through the block, so that queries of the old bindings
    // (a trigger event read from a stream may hold some) go with them.
    m_block->SetStatementDescription(*m_statement, row);
    RebuildTabs();
}

void CStatementDlg::RebuildTabs()
{
    SendMessageA(m_tabs, TCM_DELETEALLITEMS, 0, 0);
    if (const StatementDesc* desc = m_statement->GetDescription())
        for (size_t i = 0; i < desc->params.size(); ++i) {
            // Left uninitialized apart from mask and the field it names. For an insertion the
            // control reads the text and does not write to it, hence the cast.
            TCITEMA item;
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<char*>(desc->params[i].name.c_str());
            SendMessageA(m_tabs, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        }
    // Without parameters there is no tab, TCM_GETCURSEL gives -1 and the page shows the
    // no-parameters label.
    ShowParamPage();
    UpdateDescription();
}

// Checks the index against both lists, so a result that is not null also promises a binding at the
// same index. CurrentBinding and the handlers that dereference it rely on this.
const ParamDesc* CStatementDlg::CurrentParam() const
{
    const StatementDesc* desc = m_statement->GetDescription();
    if (!desc || m_currentParam < 0 || static_cast<size_t>(m_currentParam) >= desc->params.size() ||
        static_cast<size_t>(m_currentParam) >= m_statement->bindings.size())
        return nullptr;
    return &desc->params[static_cast<size_t>(m_currentParam)];
}

ParamBinding* CStatementDlg::CurrentBinding()
{
    return CurrentParam() ? &m_statement->bindings[static_cast<size_t>(m_currentParam)] : nullptr;
}

bool CStatementDlg::PendingIsBound()
{
    const ParamBinding* b = CurrentBinding();
    return b && b->kind == kBindQuery && b->value == m_pendingQuery;
}

// What the Query button would bind and does not is deleted. The binding,
// not the button, decides: a bound query is never deleted from under it.
void CStatementDlg::DropUnboundPending()
{
    // Binding a literal or constant over a query does not delete the query at once: it stays
    // pending, and the Query button can bind it again until this runs.
    if (m_pendingQuery != -1 && !PendingIsBound()) m_block->DeleteQuery(m_pendingQuery);
    // Forgotten even when bound: the binding keeps the id, and ShowQueryBinding takes it up again
    // when the page is next shown.
    m_pendingQuery = -1;
}

void CStatementDlg::ShowParamPage()
{
    // Has to come before m_currentParam changes: whether the query is bound is judged by the
    // binding of the page being left.
    DropUnboundPending();
    m_currentParam = static_cast<int32_t>(SendMessageA(m_tabs, TCM_GETCURSEL, 0, 0));
    const ParamDesc* param = CurrentParam();
    if (!param) {
        HideParamControls();
        Show(m_noParams, true);
        InvalidateRect(m_hWnd, nullptr, TRUE);
        return;
    }
    const ParamBinding binding = *CurrentBinding();
    // A page starts with no button checked and the select and query buttons disabled; the page
    // code then enables the one that matches the binding.
    CheckRadio(nullptr);
    Show(m_selectRadio, true);
    EnableWindow(m_selectRadio, FALSE);
    Show(m_selectList, true);
    const bool queries = m_kind != kTriggerEvent;
    for (CWnd* c : {&m_queryRadio, &m_queryText, &m_editQuery}) Show(*c, queries);
    EnableWindow(m_queryRadio, FALSE);
    Show(m_noParams, false);
    if (IsLiteralType(param->type)) ShowLiteralPage(*param, binding);
    else if (param->type == kParamTag) ShowTagPage(*param, binding);
    else ShowChoicePage(*param, binding);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CStatementDlg::HideParamControls()
{
    for (CWnd* c : {&m_literalRadio, &m_selectRadio, &m_queryRadio, &m_literal, &m_typeLabel, &m_selectList, &m_editSelect,
                    &m_editQuery, &m_queryText})
        Show(*c, false);
}

// A null radio unchecks all three. BM_SETCHECK sends no BN_CLICKED, so this does not run
// OnLiteral, OnSelect or OnQuery.
void CStatementDlg::CheckRadio(CWnd* radio)
{
    for (CWnd* r : {&m_literalRadio, &m_selectRadio, &m_queryRadio})
        SendMessageA(*r, BM_SETCHECK, r == radio ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool CStatementDlg::QueryFor(const ParamDesc& param)
{
    uint32_t row = 0;
    return GetStatementTables().FirstQueryOfType(param.type, param.typeRow, row) != nullptr;
}

// Constants and tags carry their id as item data, while Boolean and enumerated rows are known by
// position; OnSelect has to read them back the same way. Refilling also clears the selection.
void CStatementDlg::FillSelectList(const ParamDesc& param)
{
    SendMessageA(m_selectList, CB_RESETCONTENT, 0, 0);
    std::string name;
    if (IsLiteralType(param.type)) {
        ConstantTable& constants = GetConstantTable();
        int32_t id = -1;
        for (const Constant* c = constants.FirstConstantOfType(ConstantTypeOf(param.type), id); c;
             c = constants.NextConstantOfType(id))
            AddSorted(m_selectList, c->name, id);
    } else if (param.type == kParamTag) {
        int32_t id = -1;
        for (bool more = GetTypeTables().FirstFamilyTag(param.typeRow, name, id); more;
             more = GetTypeTables().NextFamilyTag(name, id))
            AddSorted(m_selectList, name, id);
    } else {
        // By position: the row index is the value, whatever the list's sorting.
        auto insert = [&](int index, const std::string& text) {
            SendMessageA(m_selectList, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
        };
        if (param.type == kParamBoolean) {
            // Row 0 is true, the reverse of the stored values: 1 is shown at row 0 and 0 at row 1.
            // ShowChoicePage and OnSelect both convert.
            insert(0, "true");
            insert(1, "false");
        } else {
            for (int32_t i = 0; GetTypeTables().GetEnumValueName(param.typeRow, i, name); ++i) insert(i, name);
        }
    }
}

void CStatementDlg::ShowQueryBinding(const ParamBinding& binding)
{
    // Taking up the bound id makes OnEditQuery open this query instead of adding a second one.
    m_pendingQuery = binding.value;
    UpdateQueryText();
    EnableWindow(m_queryRadio, TRUE);
    CheckRadio(&m_queryRadio);
}

void CStatementDlg::StartPage(const ParamDesc& param, const char* selectName)
{
    ::SetWindowTextA(m_selectRadio, selectName);
    FillSelectList(param);
    // With no query of the fitting type the nested dialog would have an empty list.
    EnableWindow(m_editQuery, m_kind != kTriggerEvent && QueryFor(param));
}

void CStatementDlg::ShowSelected(bool found)
{
    if (found) {
        EnableWindow(m_selectRadio, TRUE);
        CheckRadio(&m_selectRadio);
    }
    ::SetWindowTextA(m_queryText, "");
}

void CStatementDlg::ShowLiteralPage(const ParamDesc& param, const ParamBinding& binding)
{
    Show(m_literalRadio, true);
    Show(m_literal, true);
    static const char* const typeNames[] = {"", "Integer", "Number", "String"};
    ::SetWindowTextA(m_typeLabel, typeNames[param.type]);
    Show(m_typeLabel, true);
    Show(m_editSelect, true);
    StartPage(param, "Constant");
    // Setting the text below raises EN_CHANGE. Without this guard OnLiteral would run for a
    // parameter bound to a constant, read the empty field and turn the binding into a literal.
    m_editReaction = false;
    switch (binding.kind) {
    case kBindLiteral: {
        Constant shown;
        shown.type = ConstantTypeOf(param.type);
        shown.value = static_cast<uint32_t>(binding.value);
        ::SetWindowTextA(m_literal, ConstantTable::FormatValue(shown).c_str());
        CheckRadio(&m_literalRadio);
        ::SetWindowTextA(m_queryText, "");
        break;
    }
    case kBindConstant:
        ::SetWindowTextA(m_literal, "");
        ShowSelected(SelectByData(m_selectList, binding.value));
        break;
    default:
        ::SetWindowTextA(m_literal, "");
        ShowQueryBinding(binding);
        break;
    }
    m_editReaction = true;
}

void CStatementDlg::ShowChoicePage(const ParamDesc& param, const ParamBinding& binding)
{
    for (CWnd* c : {&m_literalRadio, &m_literal, &m_typeLabel, &m_editSelect}) Show(*c, false);
    StartPage(param, "Specify");
    if (binding.kind == kBindQuery) {
        ShowQueryBinding(binding);
        return;
    }
    // The low byte decides a Boolean, as in Statement::FormatParam: a value of 0 selects row 1. An
    // enumerated value is its own row.
    const int row = param.type == kParamBoolean ? ((binding.value & 0xFF) != 0 ? 0 : 1) : binding.value;
    // CB_SETCURSEL gives a negative result for a row beyond the list, which counts as not found.
    ShowSelected(SendMessageA(m_selectList, CB_SETCURSEL, static_cast<WPARAM>(row), 0) >= 0);
}

void CStatementDlg::ShowTagPage(const ParamDesc& param, const ParamBinding& binding)
{
    for (CWnd* c : {&m_literalRadio, &m_literal, &m_typeLabel}) Show(*c, false);
    Show(m_editSelect, true);
    StartPage(param, "Tag");
    if (binding.kind == kBindQuery) {
        ShowQueryBinding(binding);
        return;
    }
    // With no tag yet (-1) nothing is selected.
    ShowSelected(binding.value != -1 && SelectByData(m_selectList, binding.value));
}

// Runs on a click and on each change the user makes to the text, so half-typed input is parsed and
// stored too.
void CStatementDlg::OnLiteral()
{
    const ParamDesc* param = CurrentParam();
    if (!param || !IsLiteralType(param->type)) return;
    ParamBinding& b = *CurrentBinding();
    const std::string text = WindowText(m_literal);
    switch (param->type) {
    case kParamInteger: b.value = CConstantsDlg::ReadInteger(text); break;
    case kParamNumber: {
        const float f = CConstantsDlg::ReadNumber(text);
        std::memcpy(&b.value, &f, sizeof f);
        break;
    }
    // A constant or query id must not reach SetText, so the kind is tested first; where the entry
    // is absent a new one is added.
    default:
        // The statement owns its text: replaced in place while it is a literal.
        if (b.kind != kBindLiteral || !GetLiteralTable().SetText(b.value, text)) b.value = GetLiteralTable().Add(text);
        break;
    }
    // Set last, since the String case needs the old kind to tell its own text id from a constant
    // or query id.
    b.kind = kBindLiteral;
    UpdateDescription();
}

void CStatementDlg::OnSelect()
{
    const ParamDesc* param = CurrentParam();
    const LRESULT at = SendMessageA(m_selectList, CB_GETCURSEL, 0, 0);
    if (!param || at < 0) return;
    ParamBinding& b = *CurrentBinding();
    switch (param->type) {
    case kParamBoolean:
        b.kind = kBindLiteral;
        b.value = at == 0 ? 1 : 0;
        break;
    case kParamString:
        // The literal's text is given back before its id is overwritten, or this binding could no
        // longer name the entry. A String already bound to a constant owns none.
        if (b.kind == kBindLiteral) GetLiteralTable().Remove(b.value);
        [[fallthrough]];
    case kParamInteger:
    case kParamNumber:
        b.kind = kBindConstant;
        b.value = static_cast<int32_t>(ComboData(m_selectList, at));
        break;
    case kParamEnum:
        b.kind = kBindLiteral;
        b.value = static_cast<int32_t>(at);
        break;
    default:
        b.kind = kBindLiteral;
        b.value = static_cast<int32_t>(ComboData(m_selectList, at));
        break;
    }
    UpdateDescription();
}

void CStatementDlg::OnQuery()
{
    const ParamDesc* param = CurrentParam();
    if (!param || m_pendingQuery == -1) return;
    ParamBinding& b = *CurrentBinding();
    if (b.kind == kBindQuery && b.value == m_pendingQuery) return;
    // As in OnSelect, the owned text goes before the query id replaces it.
    if (param->type == kParamString && b.kind == kBindLiteral) GetLiteralTable().Remove(b.value);
    b.kind = kBindQuery;
    b.value = m_pendingQuery;
    UpdateDescription();
}

void CStatementDlg::OnEditSelect()
{
    const ParamDesc* param = CurrentParam();
    if (!param) return;
    const ParamDesc copy = *param;
    const LRESULT at = SendMessageA(m_selectList, CB_GETCURSEL, 0, 0);
    // Remembered by id, since additions or deletions in the dialog can move rows: id 7 at row 2
    // may come back at row 3.
    const LPARAM selected = at >= 0 ? ComboData(m_selectList, at) : LPARAM(-1);
    if (copy.type == kParamTag) {
        CTagsDlg tags(this);
        tags.m_preselectedType = copy.typeRow;
        tags.DoModal();
    } else {
        CConstantsDlg(this).DoModal();
    }
    FillSelectList(copy);
    // An entry that vanished leaves no selection and a disabled button; this step does not touch
    // the binding.
    if (at < 0 || !SelectByData(m_selectList, selected)) EnableWindow(m_selectRadio, FALSE);
    // A changed constant or tag can show in either text, so both are formatted anew.
    UpdateDescription();
    UpdateQueryText();
}

void CStatementDlg::OnEditQuery()
{
    const ParamDesc* param = CurrentParam();
    if (!param || m_kind == kTriggerEvent) return;
    const bool isNew = m_pendingQuery == -1;
    // Added to the block first, because the nested dialog edits the block's own query and not a
    // copy. If that dialog ends without OK, DropUnboundPending deletes the new query again.
    if (isNew) m_pendingQuery = m_block->AddQuery(QueryStatement());
    CStatementDlg nested(this);
    nested.m_kind = kQuery;
    nested.m_statement = m_block->FindQuery(m_pendingQuery);
    nested.m_block = m_block;
    nested.m_newMode = isNew;
    nested.m_returnType = param->type;
    nested.m_returnRow = param->typeRow;
    if (nested.DoModal() == IDOK) {
        EnableWindow(m_queryRadio, TRUE);
        CheckRadio(&m_queryRadio);
        OnQuery();
    } else {
        // A query the parameter is bound to stays (an edit-mode editor ends
        // without OK only on a query with no description); a new one goes.
        DropUnboundPending();
    }
    UpdateDescription();
    UpdateQueryText();
}

void CStatementDlg::UpdateDescription() { ::SetWindowTextA(m_description, Shown(*m_block, m_statement).c_str()); }

void CStatementDlg::UpdateQueryText()
{
    const QueryStatement* q = m_pendingQuery == -1 ? nullptr : m_block->FindQuery(m_pendingQuery);
    ::SetWindowTextA(m_queryText, Shown(*m_block, q).c_str());
}

void CStatementDlg::OnOK()
{
    if (!m_statement->GetDescription()) {
        // Nothing chosen: as Cancel, in either mode.
        DropUnboundPending();
        EndDialog(IDCANCEL);
        return;
    }
    int32_t missing = -1;
    if (!m_statement->IsComplete(&missing)) {
        MessageBoxA(m_hWnd, "Not all parameters have been initialized.", "Uninitialized parameter", MB_OK);
        // TCM_SETCURSEL sends no TCN_SELCHANGE, so the page is switched by hand; when the tab is
        // already current there is nothing to switch.
        if (missing >= 0 && missing != m_currentParam) {
            SendMessageA(m_tabs, TCM_SETCURSEL, static_cast<WPARAM>(missing), 0);
            SetFocus(m_tabs);
            ShowParamPage();
        }
        return;
    }
    DropUnboundPending();
    EndDialog(IDOK);
}

void CStatementDlg::OnCancel()
{
    // Edits are already in the statement and no earlier state is kept, so outside new mode Cancel
    // acts as OK, including the check for missing tags. In new mode the result is IDCANCEL and the
    // opener deals with the statement: OnEditQuery deletes its new query.
    if (!m_newMode) {
        OnOK();
        return;
    }
    DropUnboundPending();
    EndDialog(IDCANCEL);
}

} // namespace quillon
