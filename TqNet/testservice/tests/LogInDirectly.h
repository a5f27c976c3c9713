// A proxy client logged in to the test service by hand: on the wait module
// (as the login road ends) and the friends service.
#pragma once

#include "client/ProxyClient.h"
#include "connection/tests/Loopback.h"
#include "testservice/clTestService.h"

inline bool LogInDirectly(CProxyClient& client, clTestService& service, const char* alias)
{
    if (!client.ConnectProxy("127.0.0.1", service.WaitModulePort())) return false;
    client.LoginWaitModule(alias);
    if (!loopback::PumpUntil([&] {
            service.Pump();
            client.LoginEngine(500, 800);
            return service.IsLoggedIn(alias);
        }))
        return false;
    return client.ConnectFriends(0, 0);
}
