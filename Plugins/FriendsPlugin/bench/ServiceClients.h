// Service clients of the friends benchmarks: clients of the loopback test
// service in the benchmark's own thread, pumped with the service.
#pragma once

#include <chrono>
#include <functional>

#include "client/CProxyClient.h"
#include "testservice/clTestService.h"

namespace friendsbench {

// Pumps the service until done() or ms have passed; whether it was done.
inline bool Until(const std::function<bool()>& done, clTestService& service, int ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        service.Pump();
        if (done()) return true;
    }
    return false;
}

inline bool LogIn(CProxyClient& client, clTestService& service, const char* alias)
{
    if (!client.ConnectProxy("127.0.0.1", service.WaitModulePort())) return false;
    client.LoginWaitModule(alias);
    if (!Until([&] {
            client.LoginEngine(0, 5);
            return service.IsLoggedIn(alias);
        }, service))
        return false;
    return client.ConnectFriends(0, 0);
}

} // namespace friendsbench
