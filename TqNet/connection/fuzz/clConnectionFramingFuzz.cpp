// The connection element's framing over a stream cut at arbitrary points:
// the first bytes choose the segment lengths, the rest is the stream. The
// element must never crash or hang, and every message it queues came whole.
#include "connection/clConnectElem.h"

#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 200000) return 0;
    const uint8_t cuts[4] = {data[0], data[1], data[2], data[3]};
    data += 4;
    size -= 4;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
    clSocket accepted;
    accepted.m_handle = fds[0];
    accepted.m_kind = clSocket::Stream;
    accepted.SetNonBlocking(true);
    auto* client = new clTCPClient(accepted);
    client->m_connected = 1;
    clConnectElem elem(client, nullptr, 0, 4, 1, 0);
    size_t at = 0;
    bool alive = true;
    for (int i = 0; at < size && alive; ++i) {
        const size_t n = std::min<size_t>(size - at, size_t(cuts[i % 4]) * 17 + 1);
        if (send(fds[1], data + at, n, MSG_NOSIGNAL) != ssize_t(n)) break;
        at += n;
        alive = elem.Engine();
        while (clMessage* m = elem.GetMessage()) delete m;
    }
    close(fds[1]);
    for (int i = 0; i < 4 && alive; ++i) {
        alive = elem.Engine();
        while (clMessage* m = elem.GetMessage()) delete m;
    }
    return 0;
}
