#include "Brasswick/ModuleVersionInfo.h"

#include <cstdio>
#include <cstdlib>

#include "com/Com.h"

namespace client {

const char* const kLegalNotice = "Copyright (C) 2002 Oberane Inc. All rights reserved.";

static void Put(char (&field)[255], const char* text)
{
    std::snprintf(field, sizeof field, "%s", text ? text : "");
}

HRESULT MakeModuleVersionInfo(ModuleVersionInfo** out, const ModuleVersionTexts& t)
{
    if (!out) return E_POINTER;
    auto* info = static_cast<ModuleVersionInfo*>(std::calloc(1, sizeof(ModuleVersionInfo)));
    *out = info;
    if (!info) return E_OUTOFMEMORY;
    info->dwSize = sizeof(ModuleVersionInfo);
    Put(info->szFileName, t.fileName);
    Put(info->szInternalName, t.fileName);
    Put(info->szProductName, t.fileName);
    Put(info->szComment, "No comment");
    Put(info->szDescription, "No description");
    Put(info->szFileVersion, t.fileVersion);
    Put(info->szProductVersion, t.productVersion);
    Put(info->szCompanyName, "Oberane Inc.");
    Put(info->szLegalCopyright, kLegalNotice);
    info->pszExtendedInfo = nullptr;
    info->iValue1 = t.value1;
    info->dwBuildCounter = t.buildCounter;
    info->iValue3 = t.value3;
    info->iValue4 = t.value4;
    return S_OK;
}

void FreeModuleVersionInfo(ModuleVersionInfo* info)
{
    if (!info) return;
    std::free(info->pszExtendedInfo);
    std::free(info);
}

} // namespace client
