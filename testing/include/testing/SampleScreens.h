// The sample content of the shell's screens: the frame of the loading screen
// "load-screen.hvb" (1024 x 512, the pieces its 17 quads cut), the training missions "mission/t01.mis" to
// "t07.mis" (the yard mission on the sample map, each with its name, its
// facts for the loading screen and its map shot "shell/t0N_shot.hvb", five
// frames of 46 x 35 in 256 x 64), and the string tables the screens read
// (table 38: weather names from 365, the mode and game-type line 321, the
// modes from 299, the difficulty label 142 and names from 200; table 42:
// the credits, CreditsLines), the credits' background "01.hvb" (512 x 256)
// and their picture "credits_badge.hvb" (256 x 128).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testing/SampleCharacter.h"
#include "testsupport/StringsResWriter.h"
#include "testsupport/UiResourceWriter.h"

namespace sample {

std::vector<ContentFile> ScreenFiles();
// The credits' markup, one line an entry of table 42.
std::vector<std::string> CreditsLines();
// Adds the screens' tables to the sample strings (tables up to 42).
void ScreenStrings(stringsres::File& strings);

// The options screen "OPTIONS" (type 38): its layout in the layout sources'
// XML, built in loops (six panels, their controls, the button groups 1 to
// 11, the rows' groups 12 to 16, the tab buttons, "RESET", "ACCEPT", "CANCEL" and the fillers "FILL0"
// to "FILL3"), and compiled with the colour names.
std::string OptionsLayoutXml();
uires::Node OptionsScreen(const std::map<std::string, uint32_t>& colours);
// The key-map dialogs "SAVE_KEYS" (save) and "LOAD_KEYS", rows in group 17.
uires::Node KeyMapDialog(bool save, const std::map<std::string, uint32_t>& colours);
// Table 38's interface and IFF texts (500, 537 to 539), table 44's mode,
// key-capture, key-map, chat and campaign texts (2, 42, 49, 50, 52, 56, 92,
// 97, 98), table 38's question texts (89, 93) and the actions'
// keyed texts.
void OptionsStrings(stringsres::File& strings);

} // namespace sample
