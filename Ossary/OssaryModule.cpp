#include "Ossary/OssaryModule.h"

#include "Ossary/CMessage.h"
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
