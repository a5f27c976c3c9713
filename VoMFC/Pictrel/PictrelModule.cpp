// The picture library's module exports: its version record.
#include "Brasswick/ModuleVersionInfo.h"

extern "C" HRESULT DllGetVersionInfo(ModuleVersionInfo** info)
{
    return client::MakeModuleVersionInfo(info, {"Pictrel.dll", "1.0.0.3"});
}

extern "C" void DllReleaseVersionInfo(ModuleVersionInfo* info) { client::FreeModuleVersionInfo(info); }
