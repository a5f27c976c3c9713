// The in-game panels' sample layouts and texts, written as the layout
// sources' XML and compiled: the action menu "ACTION_MENU" (type 39), the
// save dialog "SAVE_MENU" (41), the saved-games page "SAVED_GAMES" (47), the
// orders panel "COMMAND_MODE" (40, its order images and their "_H"
// variants as coloured quads), the chat bar "CHATBAR" (35) and the console
// "CONSOLE" (34, five lines, the edit field and the hidden help panel
// "COMMANDHELP" of rows "HELP0" to "HELP19"). Save rows use the selection
// groups 18 (dialog) and 19 (page).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testsupport/StringsResWriter.h"
#include "testsupport/UiResourceWriter.h"

namespace sample {
std::vector<uires::Node> PanelScreens(const std::map<std::string, uint32_t>& colours);
// Table 38's panel texts: objective states 373 to 376, the re-pick and
// restart questions 149 to 151 and 497, the overwrite and delete questions
// 353 and 91, the chat prompts 522 and 523.
void PanelStrings(stringsres::File& strings);
} // namespace sample
