// The sample content of the server set-up, the multiplayer after-action page
// and the script-list dialog (their layouts are testing/layouts/serversetup.xml):
// the texts of table 38 they name.
#pragma once

#include "testsupport/StringsResWriter.h"

namespace sample {

void ServerSetupStrings(stringsres::File& strings);

} // namespace sample
