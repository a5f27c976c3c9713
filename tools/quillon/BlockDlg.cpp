/*
 * Edits one script block in place: the caller sets m_block and m_newMode before the dialog runs,
 * and the handlers write to that block directly. Each row of the two statement lists carries a
 * pointer to its statement as item data, so a handler goes from the selected row straight to the
 * statement, and the rows must follow whatever the block does. Conditions and responses share one
 * set of handlers, told apart by the Lane they are given. Statements are edited through the
 * function held in the dialog links, after which Refresh rebuilds the controls from the block. The
 * comment alone waits in its edit control until OnOK.
 */
#include "quillon/BlockDlg.h"

#include "quillon/DialogLists.h"
#include "quillon/QuillonResources.h"
#include "quillon/ScriptDlg.h"
#include "quillon/StatementTables.h"
#include "quillon/TagsDlg.h"
#include "quillon/TypeTables.h"
#include "ui/ListBox.h"

namespace quillon {

namespace {

constexpr int kCommentLimit = 255;

std::string Shown(const ScriptBlock& block, const Statement& s)
{
    std::string text;
    // A statement that can't be formatted still gets a row, an empty one, so it can be selected
    // and removed.
    return block.FormatStatement(s, text) ? text : std::string();
}

// The list scrolls sideways as far as its widest row, measured in its font,
// and 6 pixels more.
void FitExtent(HWND list)
{
    HDC dc = GetDC(list);
    // A fresh device context measures in the system font, which would give wrong widths for a list
    // that uses another.
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
    int widest = 0;
    const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // LB_GETTEXTLEN answers -1 on failure; without the clamp the cast would ask for an
        // enormous string. The terminator LB_GETTEXT adds falls on the string's own.
        std::string text(static_cast<size_t>(std::max<LRESULT>(0, SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0))), '\0');
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        SIZE size{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        widest = std::max(widest, static_cast<int>(size.cx));
    }
    ReleaseDC(list, dc);
    SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 6), 0);
}

} // namespace

BEGIN_MESSAGE_MAP(CBlockDlg, CDialog)
ON_MESSAGE(WM_COMMAND, OnCommand)
ON_MESSAGE(WM_NOTIFY, OnNotify)
END_MESSAGE_MAP()

CBlockDlg::CBlockDlg(CWnd* parent) : CDialog(IDD_QUILLON_BLOCK, parent, ResourceModule()) {}

void CBlockDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_BLOCK_TRIGGER_EDIT, m_editTrigger);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDC_BLOCK_CLOSE, m_close);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, IDC_BLOCK_GROUP, m_groups);
    DDX_Control(dx, IDC_BLOCK_COMMENT, m_comment);
    DDX_Control(dx, IDC_BLOCK_TRIGGER, m_trigger);
    DDX_Control(dx, IDC_BLOCK_RESPONSE_SPIN, m_responseSpin);
    DDX_Control(dx, IDC_BLOCK_CONDITION_SPIN, m_conditionSpin);
    DDX_Control(dx, IDC_BLOCK_RESPONSE_REMOVE, m_removeResponse);
    DDX_Control(dx, IDC_BLOCK_CONDITION_REMOVE, m_removeCondition);
    DDX_Control(dx, IDC_BLOCK_RESPONSE_EDIT, m_editResponse);
    DDX_Control(dx, IDC_BLOCK_CONDITION_EDIT, m_editCondition);
    DDX_Control(dx, IDC_BLOCK_RESPONSES, m_responses);
    DDX_Control(dx, IDC_BLOCK_CONDITIONS, m_conditions);
}

BOOL CBlockDlg::OnInitDialog()
{
    // The base call has to come first: the control members used below are bound through
    // DoDataExchange.
    CDialog::OnInitDialog();
    if (!m_block) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // The arrows step toward the low end upward: up moves a statement forward.
    for (CWnd* spin : {&m_responseSpin, &m_conditionSpin}) {
        // The range runs from 100 to 0, so the up arrow reports a negative delta, which OnMove
        // takes as one place forward.
        SendMessageA(*spin, UDM_SETRANGE32, 100, 0);
        // The position has no meaning of its own, as only the sign of a step is used; 50 leaves
        // room both ways.
        SendMessageA(*spin, UDM_SETPOS32, 0, 50);
    }
    Refresh();
    ::SetWindowTextA(m_comment, m_block->comment.c_str());
    // The limit holds for what the user enters. A longer comment set by the line above is not cut.
    SendMessageA(m_comment, EM_LIMITTEXT, kCommentLimit, 0);
    // OnOK makes the same test, so a trigger is demanded only when this button can supply one.
    if (!GetStatementTables().GetTrigger(0)) EnableWindow(m_editTrigger, FALSE);
    // Freshly filled lists have no selection, and the lane buttons act on the selected row.
    // OnCommand enables them once a row is chosen.
    EnableLane(Responses(), false);
    EnableLane(Conditions(), false);
    ShowModeButtons(m_hWnd, m_newMode, IDC_BLOCK_CLOSE);
    ResetPlacement(*this);
    return TRUE;
}

int CBlockDlg::DefaultButton() const { return m_newMode ? IDOK : IDC_BLOCK_CLOSE; }

// Rebuilds groups, trigger text and both lists from the block. It leaves the comment control
// alone, since text typed there is not in the block yet and would be lost.
void CBlockDlg::Refresh()
{
    SendMessageA(m_groups, CB_RESETCONTENT, 0, 0);
    auto addGroup = [&](const std::string& name, int32_t id) {
        const LRESULT at = SendMessageA(m_groups, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // The item data goes to the row CB_ADDSTRING returned, not to the last one, because
        // sorting may have put the name anywhere.
        SendMessageA(m_groups, CB_SETITEMDATA, static_cast<WPARAM>(at), id);
    };
    addGroup("<Default>", -1);
    std::string name;
    int32_t id;
    for (bool more = GetTypeTables().FirstTag(0, name, id); more; more = GetTypeTables().NextTag(name, id)) addGroup(name, id);
    // Selected once all are in: the sorted list moves rows as they come.
    const int count = static_cast<int>(SendMessageA(m_groups, CB_GETCOUNT, 0, 0));
    // If no row carries the block's group, for instance after its tag was deleted, the box shows
    // no selection and the block keeps its id.
    for (int i = 0; i < count; ++i)
        if (SendMessageA(m_groups, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == m_block->group)
            SendMessageA(m_groups, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    std::string trigger;
    ::SetWindowTextA(m_trigger, m_block->FormatStatement(m_block->trigger, trigger) ? trigger.c_str() : "<Uninitialized>");
    FillLane(Conditions());
    FillLane(Responses());
}

void CBlockDlg::FillLane(const Lane& lane)
{
    HWND list = *lane.list;
    // The selection is remembered by row number, not by statement. With row 3 selected and only 3
    // rows after the refill, nothing is selected, as the last row is 2.
    const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    auto add = [&](Statement* s) {
        const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Shown(*m_block, *s).c_str()));
        SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(s));
    };
    if (lane.kind == kCondition)
        for (Statement* s = m_block->FirstCondition(); s; s = m_block->NextCondition()) add(s);
    else
        for (Statement* s = m_block->FirstResponse(); s; s = m_block->NextResponse()) add(s);
    if (selected >= 0 && selected < SendMessageA(list, LB_GETCOUNT, 0, 0))
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    FitExtent(list);
}

void CBlockDlg::EnableLane(const Lane& lane, bool enable)
{
    // Adding needs no selection, so the Add button is not part of this.
    for (CWnd* c : {lane.edit, lane.remove, lane.spin}) EnableWindow(*c, enable ? TRUE : FALSE);
}

LRESULT CBlockDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const WORD id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_BLOCK_GROUP && code == CBN_SELCHANGE) {
        const LRESULT at = SendMessageA(m_groups, CB_GETCURSEL, 0, 0);
        if (at >= 0) m_block->group = static_cast<int32_t>(SendMessageA(m_groups, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
        return 0;
    }
    for (const Lane& lane : {Responses(), Conditions()}) {
        if (id != GetDlgCtrlID(*lane.list)) continue;
        const bool selected = SendMessageA(*lane.list, LB_GETCURSEL, 0, 0) >= 0;
        // The selection is asked for again rather than assumed, so a double click on the empty
        // part of a list opens nothing.
        if (code == LBN_SELCHANGE) EnableLane(lane, selected);
        if (code == LBN_DBLCLK && selected) OnEdit(lane);
        return 0;
    }
    if (code == BN_CLICKED) switch (id) {
        case IDC_BLOCK_GROUP_EDIT: OnEditGroup(); return 0;
        case IDC_BLOCK_TRIGGER_EDIT: OnEditTrigger(); return 0;
        case IDC_BLOCK_RESPONSE_ADD: OnAdd(Responses()); return 0;
        case IDC_BLOCK_RESPONSE_EDIT: OnEdit(Responses()); return 0;
        case IDC_BLOCK_RESPONSE_REMOVE: OnRemove(Responses()); return 0;
        case IDC_BLOCK_CONDITION_ADD: OnAdd(Conditions()); return 0;
        case IDC_BLOCK_CONDITION_EDIT: OnEdit(Conditions()); return 0;
        case IDC_BLOCK_CONDITION_REMOVE: OnRemove(Conditions()); return 0;
        case IDC_BLOCK_CLOSE: OnOK(); return 0;
        default: break;
        }
    // IDOK and IDCANCEL are not handled above and take this way too.
    return Default(WM_COMMAND, wParam, lParam);
}

LRESULT CBlockDlg::OnNotify(WPARAM wParam, LPARAM lParam)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && hdr->code == UDN_DELTAPOS) {
        const int delta = reinterpret_cast<NMUPDOWN*>(lParam)->iDelta;
        if (hdr->hwndFrom == m_responseSpin.GetSafeHwnd()) OnMove(Responses(), delta);
        else if (hdr->hwndFrom == m_conditionSpin.GetSafeHwnd()) OnMove(Conditions(), delta);
        return 0; // the control's own change is always allowed
    }
    return Default(WM_NOTIFY, wParam, lParam);
}

void CBlockDlg::OnEditGroup()
{
    CTagsDlg tags(this);
    tags.m_preselectedType = 0; // "Group"
    tags.DoModal();
    // The dialog's answer is not looked at: the tags are read again however it was left.
    Refresh();
}

void CBlockDlg::OnEditTrigger()
{
    // Row -1 marks a trigger that was never configured. This is read before the editor runs, as
    // editing may set the row.
    const bool isNew = m_block->trigger.row == -1;
    if (GetDialogLinks().editStatement(this, kTriggerEvent, m_block->trigger, *m_block, isNew) == IDOK) {
        Refresh();
    } else if (isNew) {
        // Its queries and literals go with it, so nothing is left unbound.
        m_block->DeleteNestedQueries(m_block->trigger);
        // Release comes last because the call above still needs the trigger to find what is nested
        // in it.
        m_block->trigger.Release();
    }
}

void CBlockDlg::OnAdd(const Lane& lane)
{
    // The statement joins the block before it is edited, since the editor is given both the block
    // and a statement living in it. A cancelled edit therefore has to take it out again.
    Statement* s = lane.kind == kCondition ? static_cast<Statement*>(m_block->AddCondition(ConditionStatement()))
                                           : static_cast<Statement*>(m_block->AddResponse(ResponseStatement()));
    if (GetDialogLinks().editStatement(this, lane.kind, *s, *m_block, true) == IDOK) {
        Refresh();
        const LRESULT count = SendMessageA(*lane.list, LB_GETCOUNT, 0, 0);
        SendMessageA(*lane.list, LB_SETCURSEL, static_cast<WPARAM>(count - 1), 0);
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the buttons must be enabled by hand.
        EnableLane(lane, true);
    } else {
        if (lane.kind == kCondition) m_block->RemoveCondition(static_cast<ConditionStatement*>(s));
        else m_block->RemoveResponse(static_cast<ResponseStatement*>(s));
        Refresh();
    }
}

void CBlockDlg::OnEdit(const Lane& lane)
{
    const LRESULT at = SendMessageA(*lane.list, LB_GETCURSEL, 0, 0);
    if (at < 0) return;
    auto* s = reinterpret_cast<Statement*>(SendMessageA(*lane.list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    GetDialogLinks().editStatement(this, lane.kind, *s, *m_block, false);
    // Refresh runs whatever the editor answered, and FillLane selects the same row again.
    Refresh();
}

void CBlockDlg::OnRemove(const Lane& lane)
{
    const LRESULT at = SendMessageA(*lane.list, LB_GETCURSEL, 0, 0);
    if (at < 0) return;
    auto* s = reinterpret_cast<Statement*>(SendMessageA(*lane.list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    if (lane.kind == kCondition) m_block->RemoveCondition(static_cast<ConditionStatement*>(s));
    else m_block->RemoveResponse(static_cast<ResponseStatement*>(s));
    // The row's pointer is stale once the block has dropped the statement, so the row goes at
    // once, before anything can read it.
    SendMessageA(*lane.list, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
    FitExtent(*lane.list);
    const LRESULT count = SendMessageA(*lane.list, LB_GETCOUNT, 0, 0);
    if (count > 0) {
        // The next statement moves into the selection, or the new last one: removing row 2 of 3
        // leaves 2 rows and selects min(2, 1) = 1.
        SendMessageA(*lane.list, LB_SETCURSEL, static_cast<WPARAM>(std::min<LRESULT>(at, count - 1)), 0);
        return;
    }
    EnableLane(lane, false);
    // The Remove button just pressed is now disabled. It can't stay the default button, and the
    // keyboard would be dead if it kept the focus, so the list takes that.
    HandDefaultTo(m_hWnd, *lane.remove, DefaultButton());
    SetFocus(*lane.list);
}

void CBlockDlg::OnMove(const Lane& lane, int delta)
{
    const LRESULT at = SendMessageA(*lane.list, LB_GETCURSEL, 0, 0);
    const LRESULT count = SendMessageA(*lane.list, LB_GETCOUNT, 0, 0);
    // Stops at both ends: row 0 can't go up, nor the last row down. An empty list has no selection
    // and ends here too.
    if (at < 0 || delta == 0 || (delta < 0 && at == 0) || (delta > 0 && at >= count - 1)) return;
    auto* s = reinterpret_cast<Statement*>(SendMessageA(*lane.list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    Statement* moved;
    if (lane.kind == kCondition) {
        auto* c = static_cast<ConditionStatement*>(s);
        moved = delta < 0 ? m_block->MoveConditionUp(c) : m_block->MoveConditionDown(c);
    } else {
        auto* r = static_cast<ResponseStatement*>(s);
        moved = delta < 0 ? m_block->MoveResponseUp(r) : m_block->MoveResponseDown(r);
    }
    // The block hands back the statement at its new place, and that pointer, not the old one, goes
    // into the row. On null the list stays as it was.
    if (!moved) return;
    // One place per notification, however large delta is. Moving row 1 down deletes it, which
    // shifts row 2 to 1, and inserting at 2 puts it just behind.
    const LRESULT to = delta < 0 ? at - 1 : at + 1;
    SendMessageA(*lane.list, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
    SendMessageA(*lane.list, LB_INSERTSTRING, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(Shown(*m_block, *moved).c_str()));
    SendMessageA(*lane.list, LB_SETITEMDATA, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(moved));
    // Deleting the selected row cleared the selection; setting it again lets the user press the
    // arrow repeatedly.
    SendMessageA(*lane.list, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
}

void CBlockDlg::OnOK()
{
    if (m_block->trigger.row == -1 && GetStatementTables().GetTrigger(0)) {
        MessageBoxA(m_hWnd, "A trigger event must be configured.", "Incomplete block", MB_OK);
        OnEditTrigger();
        // The dialog stays open even if the trigger has now been configured; the user confirms
        // once more.
        return;
    }
    // With no trigger description in the tables there is nothing to
    // configure: the block is left as it is, else there were no way out.
    m_block->comment = WindowText(m_comment);
    EndDialog(IDOK);
}

void CBlockDlg::OnCancel()
{
    // In edit mode, cancelling equals Close: changes are already in the block, so the comment is
    // kept with them. In new mode nothing is undone here; the caller learns of it by IDCANCEL.
    if (m_newMode) EndDialog(IDCANCEL);
    else OnOK();
}

} // namespace quillon
