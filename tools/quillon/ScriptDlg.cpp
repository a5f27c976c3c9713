/*
 * Runs the main script window: a sortable list of blocks, with buttons to create, edit, delete and
 * summarise them. Each list row carries a block's address, and the cell texts, the sort and the
 * edit and delete commands all go through it, so a row must not outlive its block. Commands change
 * the global script directly and then re-sort or reselect. Other dialogs and the viewer are
 * reached through one shared, replaceable set of links, and the summary is written to a file
 * before the viewer is started on it.
 */
#include "quillon/ScriptDlg.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sstream>

#include "quillon/DialogLists.h"
#include "quillon/BlockDlg.h"
#include "quillon/ConstantsDlg.h"
#include "quillon/QuillonResources.h"
#include "quillon/Statement.h"
#include "quillon/StatementDlg.h"
#include "quillon/TagsDlg.h"
#include "quillon/TypeTables.h"
#include "shell/WebOpener.h"


// Compiled from resources/Quillon.rc as the library builds.
void RegisterResources_Quillon(HINSTANCE module);

namespace quillon {

// The address of a local static serves as the handle: it is unique in the process and the same at
// every call. The resources are registered under it once, even when several threads ask first,
// before any caller gets the handle.
HINSTANCE ResourceModule()
{
    // The library's own module handle: a host's templates may use the same ids.
    static char tag;
    static std::once_flag once;
    HINSTANCE module = reinterpret_cast<HINSTANCE>(&tag);
    std::call_once(once, [module] { RegisterResources_Quillon(module); });
    return module;
}

namespace {

constexpr const char* kSummaryFile = "script.txt";
constexpr const char* kSummaryCaption = "Summary Unavailable";

// write may take only part of the bytes, so the loop goes on from what was accepted. An
// interrupted call is repeated; any other error, or a write of nothing, ends it with false.
bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

DialogLinks DefaultDialogLinks()
{
    DialogLinks links;
    // DoModal returns only when the dialog closes, so the block must stay alive and at its address
    // for all that time; the dialog works on it through a pointer.
    links.editBlock = [](CWnd* parent, ScriptBlock& block, bool isNew) -> INT_PTR {
        CBlockDlg dialog(parent);
        dialog.m_block = &block;
        dialog.m_newMode = isNew;
        return dialog.DoModal();
    };
    links.editStatement = [](CWnd* parent, int32_t kind, Statement& statement, ScriptBlock& block, bool isNew) -> INT_PTR {
        CStatementDlg dialog(parent);
        dialog.m_kind = kind;
        dialog.m_statement = &statement;
        dialog.m_block = &block;
        dialog.m_newMode = isNew;
        return dialog.DoModal();
    };
    links.showConstants = [](CWnd* parent) { CConstantsDlg(parent).DoModal(); };
    links.showTags = [](CWnd* parent) { CTagsDlg(parent).DoModal(); };
    // The viewer is the desktop's, as the platform opens every file of its own.
    links.startViewer = [](const char* const* argv) { return shell::OpenFileInViewer(argv[1] ? argv[1] : ""); };
    return links;
}

// Built from the defaults at the first use and then shared: assigning a link through this
// reference changes it for every later caller.
DialogLinks& GetDialogLinks()
{
    static DialogLinks links = DefaultDialogLinks();
    return links;
}

// The start's errno in place of the old start call's results: 0 out of
// memory or resources, 2 not found, 3 path not found, 11 bad format.
const char* SummaryStartMessage(int error, UINT* icon)
{
    // Several errors share one message, as with ENOTDIR, ELOOP and ENAMETOOLONG. An errno that is
    // not listed, like success, yields null, and OnSummary then shows nothing.
    const struct {
        int error;
        const char* text;
        UINT icon;
    } messages[] = {
        {ENOMEM, "System is out of memory or resources.  Summary saved to script.txt.", MB_ICONEXCLAMATION},
        {EAGAIN, "System is out of memory or resources.  Summary saved to script.txt.", MB_ICONEXCLAMATION},
        {ENOENT, "Notepad.exe file not found.  Summary saved to script.txt.", MB_ICONHAND},
        {ENOTDIR, "Notepad.exe path not found.  Summary saved to script.txt.", MB_ICONHAND},
        {ELOOP, "Notepad.exe path not found.  Summary saved to script.txt.", MB_ICONHAND},
        {ENAMETOOLONG, "Notepad.exe path not found.  Summary saved to script.txt.", MB_ICONHAND},
        {ENOEXEC, "Error finding viewer.  Summary saved to script.txt.", MB_ICONHAND},
        {EACCES, "Error finding viewer.  Summary saved to script.txt.", MB_ICONHAND},
    };
    for (const auto& m : messages)
        if (error != 0 && m.error == error) {
            // Written only when a message is found, so the caller must set a starting value
            // itself.
            if (icon) *icon = m.icon;
            return m.text;
        }
    return nullptr;
}

BEGIN_MESSAGE_MAP(CScriptDlg, CDialog)
ON_MESSAGE(WM_COMMAND, OnCommand)
ON_MESSAGE(WM_NOTIFY, OnNotify)
END_MESSAGE_MAP()

CScriptDlg::CScriptDlg(CWnd* parent) : CDialog(IDD_QUILLON_SCRIPT, parent, ResourceModule()) {}

void CScriptDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDOK, m_close);
    DDX_Control(dx, IDC_SCRIPT_EDIT, m_edit);
    DDX_Control(dx, IDC_SCRIPT_DELETE, m_delete);
    DDX_Control(dx, IDC_SCRIPT_BLOCKS, m_blocks);
}

BOOL CScriptDlg::OnInitDialog()
{
    // The base call comes first: it runs the data exchange that attaches the list and button
    // members used below.
    CDialog::OnInitDialog();
    // Twice the visible width together, so that the list scrolls sideways.
    SetUpList(m_blocks, {{"Group", 30}, {"Trigger", 30}, {"Comment", 140}});
    Script& script = GetScript();
    // Uses the script's only block cursor, so any other walk in progress is taken over here. The
    // row stores the block's address, which holds until the block is removed.
    for (ScriptBlock* block = script.FirstBlock(); block; block = script.NextBlock())
        AppendCallbackRow(m_blocks, reinterpret_cast<LPARAM>(block));
    Sort();
    // Nothing is selected yet; UpdateButtons turns both on once exactly one row is.
    EnableWindow(m_edit, FALSE);
    EnableWindow(m_delete, FALSE);
    return TRUE;
}

std::string CScriptDlg::ColumnText(const ScriptBlock& block, int column)
{
    std::string text;
    switch (column) {
    case 0:
        if (block.group == -1) text = "<Default>";
        else GetTypeTables().GetTagName(0, block.group, text);
        break;
    case 1:
        // A trigger without a description leaves the text empty, so its block shows a blank cell
        // and sorts ahead of the named ones.
        if (const StatementDesc* d = block.trigger.GetDescription()) text = d->name;
        break;
    case 2: text = block.comment; break;
    default: break;
    }
    return text;
}

// The list passes the two rows' stored values, here block addresses, and the column number given
// with the sort message. The texts are built afresh for each comparison, so the order follows the
// present names and comments.
int CScriptDlg::CompareBlocks(LPARAM a, LPARAM b, LPARAM column)
{
    // std::string compares as unsigned bytes, a prefix first.
    return ColumnText(*reinterpret_cast<const ScriptBlock*>(a), static_cast<int>(column))
        .compare(ColumnText(*reinterpret_cast<const ScriptBlock*>(b), static_cast<int>(column)));
}

LRESULT CScriptDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) switch (LOWORD(wParam)) {
        case IDC_SCRIPT_NEW: OnNew(); return 0;
        case IDC_SCRIPT_EDIT: OnEdit(); return 0;
        case IDC_SCRIPT_DELETE: OnDelete(); return 0;
        // No sort is needed afterwards: the columns show group, trigger name and comment, none of
        // which depends on a constant.
        case IDC_SCRIPT_CONSTANTS: GetDialogLinks().showConstants(this); return 0;
        case IDC_SCRIPT_TAGS:
            GetDialogLinks().showTags(this);
            Sort(); // group names may have changed
            return 0;
        case IDC_SCRIPT_SUMMARY: OnSummary(); return 0;
        default: break;
        }
    // Whatever is not handled above, the IDOK button included, gets the dialog's default
    // treatment.
    return Default(WM_COMMAND, wParam, lParam);
}

LRESULT CScriptDlg::OnNotify(WPARAM wParam, LPARAM lParam)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    // Other controls' notifications must not reach the casts below, which assume the block list's
    // structures.
    if (!hdr || hdr->idFrom != static_cast<UINT_PTR>(IDC_SCRIPT_BLOCKS))
        return Default(WM_NOTIFY, wParam, lParam);
    switch (hdr->code) {
    case LVN_GETDISPINFOA: {
        auto* info = reinterpret_cast<NMLVDISPINFOA*>(lParam);
        // The rows hold no text of their own: each request is answered from the block's present
        // state.
        AnswerCellText(info, ColumnText(*reinterpret_cast<const ScriptBlock*>(info->item.lParam), info->item.iSubItem));
        return 0;
    }
    case LVN_ITEMCHANGED: UpdateButtons(); return 0;
    case NM_DBLCLK:
        // A double click on the empty part of the list can arrive with no row selected.
        if (SelectedCount(m_blocks) == 1) OnEdit();
        return 0;
    case LVN_COLUMNCLICK:
        // The column is kept, so that the sorts after later edits use it as well.
        m_sortColumn = reinterpret_cast<NMLISTVIEW*>(lParam)->iSubItem;
        Sort();
        return 0;
    default: return 0;
    }
}

void CScriptDlg::Sort() { SendMessageA(m_blocks, LVM_SORTITEMS, static_cast<WPARAM>(m_sortColumn), reinterpret_cast<LPARAM>(&CompareBlocks)); }

// Edit and Delete act on one block, so they are enabled for exactly one selected row, not for none
// or several.
void CScriptDlg::UpdateButtons()
{
    const BOOL one = SelectedCount(m_blocks) == 1 ? TRUE : FALSE;
    EnableWindow(m_edit, one);
    EnableWindow(m_delete, one);
}

void CScriptDlg::OnNew()
{
    Script& script = GetScript();
    // The block joins the script before it is edited, so the dialog already works at the address
    // the row will store. On cancel it is removed again; no row was made for it.
    ScriptBlock* block = script.AddBlock(ScriptBlock());
    if (GetDialogLinks().editBlock(this, *block, true) == IDOK) {
        SelectRow(m_blocks, AppendCallbackRow(m_blocks, reinterpret_cast<LPARAM>(block)));
        UpdateButtons();
    } else {
        script.RemoveBlock(block);
    }
    Sort();
}

void CScriptDlg::OnEdit()
{
    const int index = FirstSelected(m_blocks);
    // A negative index means no row is selected.
    if (index < 0) return;
    GetDialogLinks().editBlock(this, *reinterpret_cast<ScriptBlock*>(RowValue(m_blocks, index)), false);
    Sort(); // its texts may have changed, whatever the answer
}

void CScriptDlg::OnDelete()
{
    const int index = FirstSelected(m_blocks);
    if (index < 0) return;
    if (MessageBoxA(m_hWnd, "Are you sure you want to delete the selected script block?", "Confirm Script Block Deletion",
                    MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return;
    GetScript().RemoveBlock(reinterpret_cast<ScriptBlock*>(RowValue(m_blocks, index)));
    SendMessageA(m_blocks, LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
    const int count = static_cast<int>(SendMessageA(m_blocks, LVM_GETITEMCOUNT, 0, 0));
    if (count > 0) {
        // The row that moved up into the gap is selected, or the new last one: deleting index 2 of
        // three rows leaves two and selects index 1, while deleting index 0 selects index 0 again.
        SelectRow(m_blocks, std::min(index, count - 1));
        UpdateButtons();
    } else {
        HandDefaultToClose(m_hWnd, m_delete);
        UpdateButtons();
    }
    SetFocus(m_blocks);
}

void CScriptDlg::OnSummary()
{
    // Never through a link planted under the name.
    const int fd = open(kSummaryFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        MessageBoxA(m_hWnd, "Error saving summary to script.txt", kSummaryCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    std::ostringstream summary;
    GetScript().WriteSummary(summary);
    std::string text;
    // The summary uses bare line feeds and the file is opened without any translation, so "a\nb"
    // becomes a, CR, LF, b here.
    for (char c : summary.str()) {
        if (c == '\n') text += '\r'; // text mode: each line ends in CR LF
        text += c;
    }
    WriteAll(fd, text); // write and close errors after a good open are not reported
    close(fd);
    // Laid out as a program call, name first and null last; the default link reads only the file
    // name at index 1. That name is relative, so it means the same folder the file was just
    // written to.
    const char* const argv[] = {"xdg-open", kSummaryFile, nullptr};
    UINT icon = 0;
    if (const char* message = SummaryStartMessage(GetDialogLinks().startViewer(argv), &icon))
        MessageBoxA(m_hWnd, message, kSummaryCaption, MB_OK | icon);
}

} // namespace quillon
