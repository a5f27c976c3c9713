// The sample content of the shell's screens: the frame of the loading screen
// "load-screen.hvb" (256 x 128, the layout the screen cuts from 1024 x 512
// at a quarter of the size), the training missions "mission/t01.mis" to
// "t07.mis" (the yard mission on the sample map, each with its name, its
// facts for the loading screen and its map shot "shell/t0N_shot.hvb", five
// frames of 46 x 35 in 256 x 64), and the string tables the screens read
// (table 38: weather names from 365, the mode and game-type line 321, the
// modes from 299, the difficulty label 142 and names from 200; table 42:
// the credits, CreditsLines), the credits' background "01.hvb" (512 x 256)
// and their picture "credits_badge.hvb" (256 x 128).
#pragma once

#include <string>
#include <vector>

#include "testing/SampleCharacter.h"
#include "testsupport/StringsResWriter.h"

namespace sample {

std::vector<ContentFile> ScreenFiles();
// The credits' markup, one line an entry of table 42.
std::vector<std::string> CreditsLines();
// Adds the screens' tables to the sample strings (tables up to 42).
void ScreenStrings(stringsres::File& strings);

} // namespace sample
