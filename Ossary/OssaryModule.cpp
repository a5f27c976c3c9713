#include "Ossary/OssaryModule.h"

#include "Brasswick/ModuleVersionInfo.h"
#include "Ossary/CMessage.h"
#include "com/Com.h"
#include "win/Win.h"

UINT OssaryWindowMessage()
{
    static const UINT number = [] {
        const UINT n = RegisterWindowMessageA(OSSARY_WINDOW_MESSAGE_NAME);
        // A message posted to an observer's window owns its CMessage: when the
        // window goes before taking it, the message is freed here.
        win::SetPostedDropHandler(n, [](const MSG& m) { delete reinterpret_cast<CMessage*>(m.lParam); });
        return n;
    }();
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
