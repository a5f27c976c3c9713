// What a client may send down the client-link pipe: the bytes go to a live
// server through a raw connection, which the server reads as frames, turns
// into messages and dispatches to every handler; then the connection ends.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "clinkc/LinkObjects.h"
#include "clinkc/QueuedPipe.h"

namespace {
clinkc::CLINKC_TqQNPipe* Server()
{
    static clinkc::CLINKC_TqQNPipe* server = [] {
        setenv("CORVANE_LINK_SCOPE", ("fuzz" + std::to_string(getpid())).c_str(), 1);
        // The server lives until the process ends; its named objects must not
        // outlive it (every replay left two behind in /dev/shm).
        std::atexit(clinkc::UnlinkScopeObjects);
        auto* s = new clinkc::CLINKC_TqQNPipe(true);
        if (!s->Pipe().Open()) std::abort();
        s->SetHandler0([](const std::string& t, int32_t) {
            if (t.size() > clinkc::kPipeTextLimit) std::abort();
        });
        s->SetHandler7([](const std::vector<uint8_t>& b, int32_t length, int16_t) {
            if (static_cast<int32_t>(b.size()) != length) std::abort();
        });
        s->SetHandler15([](const std::string& t, int32_t, int32_t) {
            if (t.size() > clinkc::kPipeTextLimit) std::abort();
        });
        for (int type : {2, 3, 6}) s->SetTextHandler(type, [](const std::string&) {});
        for (int type : {1, 9, 10, 11, 13}) s->SetPlainHandler(type, [] {});
        return s;
    }();
    return server;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    clinkc::CLINKC_TqQNPipe* server = Server();
    const int before = server->Pipe().Ends();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = clinkc::TqNamedPipe::SocketPath();
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::abort();
    uint8_t ack = 0;
    if (recv(fd, &ack, 1, 0) != 1) std::abort();
    send(fd, data, size, MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
    for (int i = 0; i < 2000 && server->Pipe().Ends() == before; ++i) {
        server->Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server->Pump();
    close(fd);
    if (server->Pipe().Ends() == before) std::abort(); // the end of the stream must end the connection
    return 0;
}
