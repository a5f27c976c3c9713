// The ping component's server: the class object of CPing (one new object per
// creation), its registry entries (the class and the type library)
// and its version record.
#pragma once

#include "Brasswick/ModuleVersionInfo.h"
#include "com/ClassFactory.h"

namespace echolt {
com::ModuleCount& Module();
}

extern "C" {
HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
HRESULT DllCanUnloadNow();
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
HRESULT DllGetVersionInfo(ModuleVersionInfo** info);
void DllReleaseVersionInfo(ModuleVersionInfo* info);
}
