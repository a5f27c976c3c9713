#include "client/TqNetListener.h"

#include "sync/Sync.h"

void CTqListenerEvents::Succeed() const
{
    if (HANDLE e = m_success.load()) SetEvent(e);
}

void CTqListenerEvents::Fail() const
{
    if (HANDLE e = m_failure.load()) SetEvent(e);
}

UINT RunTqListener(void* param, DWORD periodMs, CTqListenerEvents& events, void (*pump)(),
                   void (*started)(const _ListenerThreadParam&))
{
    const _ListenerThreadParam local = *static_cast<const _ListenerThreadParam*>(param);
    events.Take(local);
    if (started) started(local);
    SetEvent(local.hStart);
    for (;;) {
        const DWORD r = WaitForSingleObject(local.hStop, periodMs);
        if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) break;
        pump();
    }
    events.Drop(local);
    SetEvent(local.hDone);
    return 0;
}

void PostToObservers(CMessage& message)
{
    if (CTqNet* net = CTqNet::Current()) net->AddMessage(message);
}
