// The component's texts: one translator for the whole library, loaded from
// "Cenrick_<language>.xml" in the executable folder (keys separated by "."),
// the language being "language" in section "Preferences" of the extended
// configuration's default file; English when that cannot be read or its file
// is missing. Loaded when the game finder's object is made, freed when the
// library unloads. A missing English file leaves every lookup showing its
// missing-key text.
#pragma once

#include <functional>
#include <string>

#include "Polyvar/VoTranslator.h"

namespace cenrick {

// Reads the language setting; false when it cannot be had.
using LanguageReader = std::function<bool(std::string& language)>;

// The reader of the real component: asks the extended configuration object.
bool ReadConfiguredLanguage(std::string& language);

// Loads the texts from exeFolder (ending in a separator); returns the
// language used. Never fails on account of the texts.
std::string LoadComponentTexts(const std::string& exeFolder, const LanguageReader& readLanguage);
void ReleaseComponentTexts();
VoTranslator& ComponentTexts();

} // namespace cenrick
