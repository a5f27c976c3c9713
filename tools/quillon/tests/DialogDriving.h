// What the dialog tests share to read and work the editor's dialogs.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "quillon/DialogLists.h"
#include "testsupport/WindowDriver.h"
#include "ui/CommonControls.h"

namespace quillon_test {

// A column's texts as the list shows them, top to bottom.
inline std::vector<std::string> ListColumnTexts(HWND list, int column)
{
    std::vector<std::string> texts;
    const int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < rows; ++i) {
        char buffer[600] = {};
        LVITEMA item;
        item.iSubItem = column;
        item.pszText = buffer;
        item.cchTextMax = sizeof buffer;
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        texts.push_back(buffer);
    }
    return texts;
}

// The row whose first column shows `text`, -1 for none.
inline int ListRowOf(HWND list, const std::string& text)
{
    const auto texts = ListColumnTexts(list, 0);
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text) return static_cast<int>(i);
    return -1;
}

// Clicks a column's header, near the left of its part of the header row.
inline void ClickListHeader(testsupport::WindowDriver& driver, HWND list, int column)
{
    int left = 0;
    for (int i = 0; i < column; ++i) left += static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
    driver.ClickAt(list, left + 8, 5);
}

// The rows of a combo box, top to bottom.
inline std::vector<std::string> ComboTexts(HWND combo)
{
    std::vector<std::string> texts;
    for (LRESULT i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
        std::string text(static_cast<size_t>(std::max<LRESULT>(0, SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0))), '\0');
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        texts.push_back(text);
    }
    return texts;
}

// Picks the combo box's row that shows `text` as a user does: the box
// tells its dialog. False when no row shows it.
inline bool PickComboRow(HWND dialog, int id, const std::string& text)
{
    HWND combo = GetDlgItem(dialog, id);
    const auto texts = ComboTexts(combo);
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text) {
            SendMessageA(combo, CB_SETCURSEL, i, 0);
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
            return true;
        }
    return false;
}

// Empties the edit, focuses it and types the text.
inline void TypeInto(testsupport::WindowDriver& driver, HWND edit, const std::string& text)
{
    SetWindowTextA(edit, "");
    SetFocus(edit);
    driver.Type(text);
}

// A message box as "caption: text".
inline std::string BoxText(HWND box)
{
    return quillon::WindowText(box) + ": " + quillon::WindowText(GetDlgItem(box, IDC_MESSAGE_TEXT));
}

} // namespace quillon_test
