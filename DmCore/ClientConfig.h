// The client windows' access to their two components: the application
// information and the configuration store. Plain sections are the client's
// own store ("Preferences"); the Ex forms name a file (a profile, "Tq.ini").
// Each read gives the store's result, so a caller can tell a missing key
// (kKeyNotFound) from other failures; a failed read leaves the value empty or 0.
#pragma once

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "mfc/CString.h"

namespace client {

// What the store answers for a key it does not have.
constexpr HRESULT kKeyNotFound = static_cast<HRESULT>(0x80040809);

// Both components, in-process, local or handler; false when either cannot be made.
ICoAppInfo* CreateAppInfo();
ICoExtendedConfig* CreateExtendedConfig();

HRESULT ReadLong(ICoExtendedConfig* store, const char* section, const char* key, LONG& value);
HRESULT ReadString(ICoExtendedConfig* store, const char* section, const char* key, CString& value);
HRESULT WriteLong(ICoExtendedConfig* store, const char* section, const char* key, LONG value);
HRESULT WriteString(ICoExtendedConfig* store, const char* section, const char* key, const char* value);
HRESULT ReadLongEx(ICoExtendedConfig* store, const char* file, const char* section, const char* key, LONG& value);
HRESULT ReadStringEx(ICoExtendedConfig* store, const char* file, const char* section, const char* key,
                     CString& value);
HRESULT WriteLongEx(ICoExtendedConfig* store, const char* file, const char* section, const char* key, LONG value);
HRESULT WriteStringEx(ICoExtendedConfig* store, const char* file, const char* section, const char* key,
                      const char* value);

// Application information as texts (empty when the call fails).
CString CurrentUser(ICoAppInfo* app);
CString CurrentUserConfigFile(ICoAppInfo* app);
CString AppUserProfilePath(ICoAppInfo* app);
CString AppRootPath(ICoAppInfo* app);

// Tells the status popup where the application's root folder is (its clip
// lies below it): the application information's answer each time.
void InstallStatusPopupRoot();
HRESULT SetCurrentUser(ICoAppInfo* app, const char* user);
HRESULT SetCurrentPassword(ICoAppInfo* app, const char* password);

} // namespace client
