// What the editor's list dialogs share: report lists whose rows carry a
// value and take their texts from the dialog, and the default-button
// handover to Close.
#pragma once

#include <initializer_list>
#include <string>

#include "core/Types.h"
#include "mfc/CWnd.h"
#include "ui/CommonControls.h"

namespace quillon {

struct ListColumn {
    const char* text;
    int percent; // of the list's client width, truncated to whole pixels
};

// Full-row selection and the columns, left-aligned.
void SetUpList(HWND list, std::initializer_list<ListColumn> columns);
// Appends a row whose cells come from the text callback; its index.
int AppendCallbackRow(HWND list, LPARAM value);
// The cell text a text request asks for: cut to the list's buffer and
// always terminated.
void AnswerCellText(NMLVDISPINFOA* info, const std::string& text);
int SelectedCount(HWND list);
int FirstSelected(HWND list); // -1 for none
LPARAM RowValue(HWND list, int index);
// Selects and focuses the row alone.
void SelectRow(HWND list, int index);
void DeselectRow(HWND list, int index);
// Takes the default-button style off `button`, gives it to Close and makes
// Close (IDOK) the dialog's default id.
void HandDefaultToClose(HWND dialog, HWND button);
// The same toward the button `to` (OK or Close, which the Block dialog shows
// one of).
void HandDefaultTo(HWND dialog, HWND button, int to);
// Enables or disables `button`; disabled while it carries the default
// style, the default goes to Close.
void EnableButton(HWND dialog, HWND button, bool enable);
// The buttons of a dialog that ends by OK or Cancel when new and only by
// Close otherwise: new mode hides Close and makes OK the default, edit mode
// hides OK and Cancel and makes Close the default.
void ShowModeButtons(HWND dialog, bool newMode, int closeId);
// Reads the window's placement and sets it again.
void ResetPlacement(CWnd& window);
std::string WindowText(HWND window);

} // namespace quillon
