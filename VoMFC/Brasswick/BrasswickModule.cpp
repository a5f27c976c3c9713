/*
 * Builds the version record on request and frees it through the matching helper.
 */
#include "Brasswick/BrasswickModule.h"

extern "C" HRESULT DllGetVersionInfo(ModuleVersionInfo** info)
{
    return client::MakeModuleVersionInfo(info, {"Brasswick.dll", "1.0.0.3"});
}

extern "C" void DllReleaseVersionInfo(ModuleVersionInfo* info) { client::FreeModuleVersionInfo(info); }
