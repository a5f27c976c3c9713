// The sample content of the server set-up, the multiplayer after-action page
// and the script-list dialog (their layouts are testing/layouts/serversetup.xml):
// the texts of table 38 they name; a second multiplayer mission ("Outpost",
// the yard flagged for team and co-op play and game types) and a second game
// type ("Sweep", mode 4, without content of its own).
#pragma once

#include <vector>

#include "testing/SampleCharacter.h"
#include "testsupport/StringsResWriter.h"

namespace sample {

void ServerSetupStrings(stringsres::File& strings);
std::vector<ContentFile> ServerSetupFiles();

} // namespace sample
