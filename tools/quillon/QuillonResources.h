// The editor's dialog and control ids, shared by its resource script and its
// dialog classes; the styles the script names come with the widget headers.
#pragma once

#include "ui/CommonControls.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"

namespace quillon {

// The module the editor's templates are registered for; registered on first use.
HINSTANCE ResourceModule();

} // namespace quillon

constexpr WORD IDD_QUILLON_SCRIPT = 1000;
constexpr int IDC_SCRIPT_BLOCKS = 1000;
constexpr int IDC_SCRIPT_NEW = 1001;
constexpr int IDC_SCRIPT_EDIT = 1002;
constexpr int IDC_SCRIPT_DELETE = 1013;
constexpr int IDC_SCRIPT_TAGS = 1029;
constexpr int IDC_SCRIPT_CONSTANTS = 1030;
constexpr int IDC_SCRIPT_SUMMARY = 1031;
