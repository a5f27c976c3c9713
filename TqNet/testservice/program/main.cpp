// Runs the loopback test service until interrupted:
//   tqnet_testservice_run [router port] [wait-module port]
// then point the client at 127.0.0.1 and the router port it prints.
#include "testservice/clTestService.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void Stop(int) { g_stop = 1; }
uint16_t PortArgument(const char* text)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    return (end && *end == '\0' && v > 0 && v < 65535) ? uint16_t(v) : 0;
}
} // namespace

int main(int argc, char** argv)
{
    const uint16_t router = argc > 1 ? PortArgument(argv[1]) : 0;
    const uint16_t wait = argc > 2 ? PortArgument(argv[2]) : 0;
    clTestService service;
    if (!service.Start(router, wait)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::printf("router 127.0.0.1:%u, wait module 127.0.0.1:%u, lobby server 127.0.0.1:%u\n", service.RouterPort(),
                service.WaitModulePort(), service.LobbyServerPort());
    std::fflush(stdout);
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    while (!g_stop) {
        service.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}
