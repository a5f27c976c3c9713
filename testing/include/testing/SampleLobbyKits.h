// The lobby's sample kit restriction "kits/no_restrictions.kil", the file the
// default game settings name: the four soldier classes, each with the
// platoon's "mp_pltN_male.atr" first (his own kit "multi_01.kit" first, so a
// player who picks nothing keeps the soldier and kit he had), then the
// platoon's rifleman where the sample data has one.
#pragma once

#include <vector>

#include "testing/SampleCharacter.h"

namespace sample {

std::vector<ContentFile> LobbyKitFiles();

} // namespace sample
