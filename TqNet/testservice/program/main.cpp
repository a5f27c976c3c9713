// Runs the loopback test service until interrupted:
//   tqnet_testservice_run [router port] [wait-module port] [--chat PORT] [--members N]
//                         [--games NAME,NAME...] [--sample-users] [--rooms N]
// then point the client at 127.0.0.1 and the router port it prints (and its
// Tq.ini's IRCPort0 at the chat server's port: from PORT upwards, any free
// one without it). --members puts N scripted members in the lobby (every
// fifth in a running game), as a busy lobby would have. With
// --games the router offers one group ("Loopback", id 1) to the dedicated-
// server launcher for each game named, and prints the sessions it registers
// and unregisters. --sample-users makes alice, bob and carol each other's
// friends, as the friends demo starts, each with the password "loopback"
// (every other name logs in with any password). --rooms puts N rooms ("room 1"
// to "room N") in the lobby: a lobby-service client has no request that
// creates one.
#include "testservice/clTestService.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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
    std::vector<const char*> ports;
    std::string games;
    uint16_t chat = 0;
    int members = 0, rooms = 0;
    bool sampleUsers = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--games" && i + 1 < argc) games = argv[++i];
        else if (std::string(argv[i]) == "--chat" && i + 1 < argc) chat = PortArgument(argv[++i]);
        else if (std::string(argv[i]) == "--members" && i + 1 < argc) members = std::atoi(argv[++i]);
        else if (std::string(argv[i]) == "--sample-users") sampleUsers = true;
        else if (std::string(argv[i]) == "--rooms" && i + 1 < argc) rooms = std::atoi(argv[++i]);
        else ports.push_back(argv[i]);
    }
    const uint16_t router = ports.size() > 0 ? PortArgument(ports[0]) : 0;
    const uint16_t wait = ports.size() > 1 ? PortArgument(ports[1]) : 0;
    clTestService service;
    if (sampleUsers) service.AddSampleUsers();
    for (size_t at = 0; !games.empty() && at <= games.size();) {
        size_t comma = games.find(',', at);
        if (comma == std::string::npos) comma = games.size();
        if (comma > at) service.SetDedicatedGroups(games.substr(at, comma - at), {{1, 1, "Loopback", 0}});
        at = comma + 1;
    }
    if (!service.Start(router, wait, chat)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    if (rooms > 0) service.Lobby().AddRooms(std::min(rooms, 1000));
    if (members > 0) service.Lobby().AddMemberBurst(std::min(members, 10000), 5);
    std::printf("router 127.0.0.1:%u, wait module 127.0.0.1:%u, lobby server 127.0.0.1:%u, chat 127.0.0.1:%u\n",
                service.RouterPort(), service.WaitModulePort(), service.LobbyServerPort(), service.ChatPort());
    std::fflush(stdout);
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    size_t registered = 0, unregistered = 0;
    while (!g_stop) {
        service.Pump();
        for (; registered < service.Registrations().size(); ++registered) {
            const auto& r = service.Registrations()[registered];
            std::printf("launcher: %s registers \"%s\" (%s) in group %d\n", r.user.c_str(), r.name.c_str(),
                        r.game.c_str(), r.groupId);
            std::fflush(stdout);
        }
        for (; unregistered < service.Unregistered().size(); ++unregistered) {
            std::printf("launcher: session %d unregistered\n", service.Unregistered()[unregistered]);
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}
