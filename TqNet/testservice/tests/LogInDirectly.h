// A proxy client logged in to the test service by hand: on the wait module
// (as the login road ends) and the friends service.
#pragma once

#include "client/ProxyClient.h"
#include "connection/tests/Loopback.h"
#include "testservice/clTestService.h"

// A user with a password (the sample users) passes the router first.
inline bool LogInDirectly(CProxyClient& client, clTestService& service, const char* alias,
                          const char* password = nullptr)
{
    if (password) {
        const int before = service.RouterLogins();
        if (!client.ConnectProxy("127.0.0.1", service.RouterPort()) ||
            !client.LoginRouter(alias, password, "1.0", 0) || !loopback::PumpUntil([&] {
                service.Pump();
                client.LoginEngine(500, 800);
                return service.RouterLogins() > before;
            }) ||
            !client.DisconnectProxy())
            return false;
    }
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
