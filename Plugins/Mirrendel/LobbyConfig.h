// The lobby's reads and writes through the configuration component, and its
// machine-wide registry switches.
#pragma once

#include <string>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"

namespace mirrendel {

HRESULT ReadConfigString(ICoExtendedConfig* store, const std::string& file, const char* section, const char* key,
                         std::string& value);
HRESULT ReadConfigLong(ICoExtendedConfig* store, const std::string& file, const char* section, const char* key,
                       LONG& value);
HRESULT WriteConfigLong(ICoExtendedConfig* store, const std::string& file, const char* section, const char* key,
                        LONG value);
// A value of section "Preferences" of the client's own settings.
HRESULT ReadPreference(ICoExtendedConfig* store, const char* key, std::string& value);
std::string AppText(ICoAppInfo* app, HRESULT (ICoAppInfo::*get)(BSTR*));

// The splitter positions of section "Profile" of the user's file.
struct SplitterPositions {
    LONG vertical = 0;     // "VSplitterPos": skin player-list width - its width at close
    LONG gamePanel = 240;  // "HSplitterPos_Game"
    LONG folderList = 240; // "HSplitterPos_Folder"
};
SplitterPositions LoadSplitterPositions(ICoExtendedConfig* store, const std::string& userFile);
void SaveSplitterPositions(ICoExtendedConfig* store, const std::string& userFile, const SplitterPositions& p);

// The DWORD value under HKEY_LOCAL_MACHINE "SOFTWARE\Oberane\Tessary\": a
// switch is on only when the value is exactly 1.
bool RegistrySwitch(const char* name);

} // namespace mirrendel
