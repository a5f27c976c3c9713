/*
 * Wraps the list-view, button and text messages that the editor's dialogs send. Rows store only an
 * LPARAM value: the control asks for each cell's text when it draws, and the dialog answers from
 * its own data, so list and data cannot drift apart. Selection is read back as row indexes, which
 * lead to the stored values. The button helpers keep a dialog's default id and the button drawn as
 * default in step. Nothing is kept here between calls; the state lives in the windows.
 */
#include "quillon/DialogLists.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ui/Controls.h"

namespace quillon {

void SetUpList(HWND list, std::initializer_list<ListColumn> columns)
{
    // The current extended styles are read first and OR-ed back, because the set message with a
    // zero mask replaces them all.
    const DWORD ex = static_cast<DWORD>(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, ex | LVS_EX_FULLROWSELECT);
    RECT client;
    GetClientRect(list, &client);
    const int width = client.right - client.left;
    int i = 0;
    for (const ListColumn& c : columns) {
        LVCOLUMNA column;
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        column.fmt = 0; // left-aligned
        // Multiplying before dividing keeps the precision: 50 percent of 333 pixels gives 16650 /
        // 100 = 166, while 50 / 100 alone would be 0.
        column.cx = width * c.percent / 100;
        column.pszText = const_cast<char*>(c.text);
        SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i++), reinterpret_cast<LPARAM>(&column));
    }
}

int AppendCallbackRow(HWND list, LPARAM value)
{
    LVITEMA item;
    item.mask = LVIF_TEXT | LVIF_PARAM;
    // The row count is the index just past the end, so with three rows the new one asks for index
    // 3.
    item.iItem = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = LPSTR_TEXTCALLBACKA;
    item.lParam = value;
    return static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

void AnswerCellText(NMLVDISPINFOA* info, const std::string& text)
{
    if (!(info->item.mask & LVIF_TEXT) || !info->item.pszText || info->item.cchTextMax <= 0) return;
    // One place is held back for the terminator: with cchTextMax 8, a ten-character text gives 7
    // bytes and the zero lands at index 7.
    const size_t n = std::min(text.size(), static_cast<size_t>(info->item.cchTextMax - 1));
    std::memcpy(info->item.pszText, text.data(), n);
    info->item.pszText[n] = '\0';
}

int SelectedCount(HWND list)
{
    int count = 0;
    // The search starts after the given index, so -1 includes row 0; the control answers -1 when
    // no selected row is left, which ends the loop.
    for (int i = -1; (i = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
        ++count;
    return count;
}

int FirstSelected(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)); }

LPARAM RowValue(HWND list, int index)
{
    LVITEMA item;
    item.mask = LVIF_PARAM;
    item.iItem = index;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return item.lParam;
}

void SelectRow(HWND list, int index)
{
    LVITEMA state;
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
}

void DeselectRow(HWND list, int index)
{
    LVITEMA state;
    // Only the selected bit is in the mask, so the row keeps its focus.
    state.stateMask = LVIS_SELECTED;
    state.state = 0;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
}

void HandDefaultToClose(HWND dialog, HWND button) { HandDefaultTo(dialog, button, IDOK); }

void HandDefaultTo(HWND dialog, HWND button, int to)
{
    SendMessageA(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendMessageA(GetDlgItem(dialog, to), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(to), 0);
}

void EnableButton(HWND dialog, HWND button, bool enable)
{
    // The button type is a number in the low bits, not a set of flags, so it is masked and
    // compared whole. The handover comes before disabling, so Enter is not left aimed at a button
    // that cannot answer.
    if (!enable && (static_cast<DWORD>(GetWindowLongA(button, GWL_STYLE)) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        HandDefaultToClose(dialog, button);
    EnableWindow(button, enable ? TRUE : FALSE);
}

void ShowModeButtons(HWND dialog, bool newMode, int closeId)
{
    if (newMode) {
        ShowWindow(GetDlgItem(dialog, closeId), SW_HIDE);
    } else {
        ShowWindow(GetDlgItem(dialog, IDOK), SW_HIDE);
        ShowWindow(GetDlgItem(dialog, IDCANCEL), SW_HIDE);
    }
    const int to = newMode ? IDOK : closeId;
    SendMessageA(GetDlgItem(dialog, to), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(to), 0);
}

void ResetPlacement(CWnd& window)
{
    WINDOWPLACEMENT placement;
    if (window.GetWindowPlacement(&placement)) window.SetWindowPlacement(&placement);
}

std::string WindowText(HWND window)
{
    // The extra place is for the terminator, so an empty title still gives a valid buffer of one
    // zero byte.
    std::vector<char> text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    return text.data();
}

} // namespace quillon
