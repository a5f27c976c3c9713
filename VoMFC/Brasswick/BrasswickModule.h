// The utility library's module exports: its version record.
#pragma once

#include "Brasswick/ModuleVersionInfo.h"

extern "C" {
HRESULT DllGetVersionInfo(ModuleVersionInfo** info);
void DllReleaseVersionInfo(ModuleVersionInfo* info);
}
