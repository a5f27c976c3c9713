// A DirectPlay application for the lobby's tests: reads the connection from
// the descriptor the lobby handed on, writes what it got into the report
// file, answers with the system message types asked for and ends.
//
//   dplay_fake_app [--report FILE] [--answer TYPE]... [--linger MS] [--exit CODE]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dplay/DPlayLobby.h"

int main(int argc, char** argv)
{
    std::string report;
    std::vector<uint32_t> answers;
    int linger = 0, code = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string o = argv[i];
        if (o == "--report") report = argv[i + 1];
        else if (o == "--answer") answers.push_back(static_cast<uint32_t>(std::atoi(argv[i + 1])));
        else if (o == "--linger") linger = std::atoi(argv[i + 1]);
        else if (o == "--exit") code = std::atoi(argv[i + 1]);
    }
    const char* fdText = std::getenv("DPLAY_LOBBY_FD");
    if (!fdText) return 90;
    const int fd = std::atoi(fdText);
    std::vector<uint8_t> bytes(4);
    size_t got = 0;
    while (got < 4) {
        const ssize_t n = read(fd, bytes.data() + got, 4 - got);
        if (n <= 0) return 91;
        got += static_cast<size_t>(n);
    }
    const uint32_t count = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    bytes.resize(4 + count);
    while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0) return 92;
        got += static_cast<size_t>(n);
    }
    dplay::ConnectionData c;
    if (!dplay::DecodeConnection(bytes.data(), bytes.size(), &c)) return 93;
    if (!report.empty()) {
        std::ofstream out(report);
        out << "flags=" << c.flags << "\nsession=" << c.sessionName << "\nplayer=" << c.shortName
            << "\nmax=" << c.maxPlayers << "\napp=" << GuidToString(c.application)
            << "\nsp=" << GuidToString(c.serviceProvider)
            << "\nhost=" << dplay::AddressHost(c.address.data(), c.address.size()) << "\n";
    }
    for (uint32_t a : answers) {
        const uint8_t b[4] = {static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a >> 16),
                              static_cast<uint8_t>(a >> 24)};
        if (write(fd, b, 4) != 4) return 94;
    }
    if (linger > 0) std::this_thread::sleep_for(std::chrono::milliseconds(linger));
    return code;
}
