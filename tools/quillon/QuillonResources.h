// The editor's dialog and control ids, shared by its resource script and its
// dialog classes; the styles the script names come with the widget headers.
#pragma once

#include "ui/CommonControls.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/ListBox.h"

namespace quillon {

// The module the editor's templates are registered for; registered on first use.
HINSTANCE ResourceModule();

} // namespace quillon

// Dialog ids and control ids are separate number spaces, so this dialog and its block list can
// both be 1000. Control ids need to be unique only within one dialog: 1001 is a button here and
// another control in the constants dialog.
constexpr WORD IDD_QUILLON_SCRIPT = 1000;
constexpr int IDC_SCRIPT_BLOCKS = 1000;
constexpr int IDC_SCRIPT_NEW = 1001;
constexpr int IDC_SCRIPT_EDIT = 1002;
constexpr int IDC_SCRIPT_DELETE = 1013; // also IDC_FORM_DELETE
constexpr int IDC_SCRIPT_TAGS = 1029;
constexpr int IDC_SCRIPT_CONSTANTS = 1030;
constexpr int IDC_SCRIPT_SUMMARY = 1031;

// Many labels may share this value, so a label that code must find or change needs an id of its
// own.
constexpr int IDC_QUILLON_LABEL = -1; // labels nothing names
// The values of the IDC_FORM_ ids, 1013, 1028 and 1032, are used by no other id in the tags and
// constants groups; a new control there must avoid them too.
constexpr int IDC_FORM_GROUP = 1032;
constexpr int IDC_FORM_NAME = 1028;

constexpr WORD IDD_QUILLON_TAGS = 1002;
constexpr int IDC_TAGS_TYPE = 1031;
constexpr int IDC_TAGS_ADD = 1033;
constexpr int IDC_TAGS_LIST = 1034;
constexpr int IDC_TAGS_CREATE = 1035;
constexpr int IDC_FORM_DELETE = 1013;

constexpr WORD IDD_QUILLON_CONSTANTS = 1001;
constexpr int IDC_CONSTANTS_CREATE = 1001;
constexpr int IDC_CONSTANTS_LIST = 1021;
constexpr int IDC_CONSTANTS_VALUE = 1022;
constexpr int IDC_CONSTANTS_ADD = 1024;
constexpr int IDC_CONSTANTS_INTEGER = 1025;
constexpr int IDC_CONSTANTS_NUMBER = 1026;
constexpr int IDC_CONSTANTS_STRING = 1027;

constexpr WORD IDD_QUILLON_BLOCK = 104;
// The same number as the system's IDCLOSE, and distinct from IDOK and IDCANCEL, so a handler can
// tell the three apart.
constexpr int IDC_BLOCK_CLOSE = 8;
constexpr int IDC_BLOCK_CONDITION_SPIN = 1003;
constexpr int IDC_BLOCK_RESPONSE_SPIN = 1004;
constexpr int IDC_BLOCK_GROUP = 1005;
constexpr int IDC_BLOCK_COMMENT = 1006;
constexpr int IDC_BLOCK_TRIGGER_EDIT = 1007;
constexpr int IDC_BLOCK_TRIGGER = 1008;
constexpr int IDC_BLOCK_CONDITION_ADD = 1012;
// 1013 is a delete button in other dialogs and a list here, so a handler must know which dialog a
// command comes from.
constexpr int IDC_BLOCK_CONDITIONS = 1013;
constexpr int IDC_BLOCK_CONDITION_EDIT = 1014;
constexpr int IDC_BLOCK_CONDITION_REMOVE = 1015;
constexpr int IDC_BLOCK_RESPONSE_ADD = 1020;
constexpr int IDC_BLOCK_RESPONSES = 1021;
constexpr int IDC_BLOCK_RESPONSE_EDIT = 1022;
constexpr int IDC_BLOCK_RESPONSE_REMOVE = 1023;
constexpr int IDC_BLOCK_GROUP_EDIT = 1036;

constexpr WORD IDD_QUILLON_STATEMENT = 103;
constexpr int IDC_STATEMENT_CLOSE = 8;
constexpr int IDC_STATEMENT_LIST = 1009;
constexpr int IDC_STATEMENT_TABS = 1010;
constexpr int IDC_STATEMENT_DESCRIPTION = 1011;
constexpr int IDC_STATEMENT_NO_PARAMS = 1012;
constexpr int IDC_STATEMENT_QUERY_EDIT = 1013;
constexpr int IDC_STATEMENT_SELECT_EDIT = 1014;
constexpr int IDC_STATEMENT_QUERY_TEXT = 1015;
constexpr int IDC_STATEMENT_LITERAL = 1016;
constexpr int IDC_STATEMENT_SELECT = 1017;
constexpr int IDC_STATEMENT_QUERY = 1018;
constexpr int IDC_STATEMENT_SELECT_LIST = 1019;
constexpr int IDC_STATEMENT_LITERAL_EDIT = 1020;
// Lies outside the 1009 to 1020 run of this dialog's other controls, so code must not treat its
// ids as one unbroken range.
constexpr int IDC_STATEMENT_TYPE = 1037;
