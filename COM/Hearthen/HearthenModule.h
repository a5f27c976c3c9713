// The plug-in host's server: the class object of Host (one new object per
// creation, aggregation allowed), its registry entries (the class, the type
// library and the plug-in component category), and its version record.
#pragma once

#include "Brasswick/ModuleVersionInfo.h"
#include "com/ClassFactory.h"

namespace hearthen {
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
