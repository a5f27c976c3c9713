#include "Ossary/OssaryModule.h"

#include <cstdlib>
#include <cstring>

#include "Brasswick/ModuleVersionInfo.h"
#include "Ossary/CMessage.h"
#include "com/Com.h"
#include "win/Win.h"

UINT OssaryWindowMessage()
{
    static const UINT number = RegisterWindowMessageA(OSSARY_WINDOW_MESSAGE_NAME);
    return number;
}

void Ossary_AttachToResourceChain()
{
    (void)CRuntimeClass::FromName("CMessage");
    (void)OssaryWindowMessage();
}

namespace {
void Put(char (&field)[255], const char* text) { std::strncpy(field, text, sizeof field - 1); }
} // namespace

extern "C" HRESULT DllGetVersionInfo(ModuleVersionInfo** info)
{
    if (!info) return E_POINTER;
    auto* record = static_cast<ModuleVersionInfo*>(std::calloc(1, sizeof(ModuleVersionInfo)));
    if (!record) return E_OUTOFMEMORY;
    record->dwSize = sizeof(ModuleVersionInfo);
    Put(record->szFileName, "Ossary.dll");
    Put(record->szInternalName, "Ossary.dll");
    Put(record->szProductName, "Ossary.dll");
    Put(record->szComment, "No comment");
    Put(record->szDescription, "No description");
    Put(record->szFileVersion, "1.0.0.4");
    Put(record->szProductVersion, "0.0.0.0");
    Put(record->szCompanyName, "Oberane Inc.");
    Put(record->szLegalCopyright, "Copyright (C) Oberane Inc. All rights reserved.");
    record->pszExtendedInfo = nullptr;
    record->iValue1 = 2;
    record->dwBuildCounter = 1;
    record->iValue3 = 0;
    record->iValue4 = 0;
    *info = record;
    return S_OK;
}

extern "C" void DllReleaseVersionInfo(ModuleVersionInfo* info)
{
    if (!info) return;
    std::free(info->pszExtendedInfo);
    std::free(info);
}
