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
std::string AppText(ICoAppInfo* app, HRESULT (ICoAppInfo::*get)(BSTR*));

// The DWORD value under HKEY_LOCAL_MACHINE "SOFTWARE\Oberane\Tessary\": a
// switch is on only when the value is exactly 1.
bool RegistrySwitch(const char* name);

} // namespace mirrendel
