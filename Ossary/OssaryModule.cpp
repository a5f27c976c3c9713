#include "Ossary/OssaryModule.h"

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

extern "C" HRESULT DllGetVersionInfo(ModuleVersionInfo** info)
{
    return client::MakeModuleVersionInfo(info, {"Ossary.dll", "1.0.0.4"});
}

extern "C" void DllReleaseVersionInfo(ModuleVersionInfo* info) { client::FreeModuleVersionInfo(info); }
