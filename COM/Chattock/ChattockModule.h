// The chat component's server: the class object of CoIrc (one new object per
// creation), its registry entries (the class and the type library) and its
// version record with the module list.
#pragma once

#include <string>

#include "Brasswick/ModuleVersionInfo.h"
#include "com/ClassFactory.h"

namespace chattock {
com::ModuleCount& Module();
// The version record's extended text: the module list, cut to its reserved space.
std::string ModuleListText();
} // namespace chattock

extern "C" {
HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
HRESULT DllCanUnloadNow();
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
HRESULT DllGetVersionInfo(ModuleVersionInfo** info);
void DllReleaseVersionInfo(ModuleVersionInfo* info);
}
