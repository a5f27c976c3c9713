// Test helpers for the arena side: an arena server on loopback that the
// arena connection list connects to, and a recorder of session callbacks.
#pragma once

#include "client/CArenaConnectionList.h"
#include "client/clSessionService.h"

#include "ProxyTestPeer.h"

#include <string>
#include <vector>

namespace proxytest {

// A listening arena; Next pumps the list and the server until the list's
// connection has sent a message (keep-alives skipped).
struct ArenaServer {
    ArenaServer() : server(clConnectFlagTCP, 0, 2, 4, 180) { port = uint16_t(server.ReservePorts(FreePort(), 1)); }
    std::unique_ptr<clTqMessage> Next(CArenaConnectionList& list, int ms = 2000)
    {
        return NextSent(server, [&] {
            list.Engine();
            if (int accepted = server.Accept()) id = accepted;
        }, ms);
    }
    void Send(uint8_t type, const clDataList& payload)
    {
        server.SendMessage(id, type, 2, 4, payload);
        server.EngineAll();
    }
    clConnectList server;
    uint16_t port = 0;
    int id = 0;
};

// Joins, connects and logs the list into an arena on the server; the login
// message the arena received is returned.
inline std::unique_ptr<clTqMessage> LogIn(CArenaConnectionList& list, ArenaServer& arena, int32_t id)
{
    if (ArenaRecord* r = list.Find(id)) r->m_state = 1;
    EXPECT_TRUE(list.ConnectArena(id, arena.port, 1));
    auto login = arena.Next(list);
    EXPECT_TRUE(login);
    EXPECT_TRUE(list.LoginSucceeded(id));
    return login;
}

// Every session callback as one line: its name and its values.
class SessionRecorder : public clSessionCallbacks {
public:
#define RECORD(name, params, args)                                                                                 \
    void name params override                                                                                      \
    {                                                                                                              \
        m_line = #name;                                                                                            \
        Put args;                                                                                                  \
        calls.push_back(m_line);                                                                                   \
    }
    CL_SESSION_OPERATIONS(RECORD)
#undef RECORD
    std::string Last() const { return calls.empty() ? "" : calls.back(); }
    std::vector<std::string> calls;

private:
    template <class... T>
    void Put(T... values)
    {
        (void)std::initializer_list<int>{(Append(values), 0)...};
    }
    void Append(const char* text) { m_line += std::string(" '") + text + "'"; }
    void Append(const void*) { m_line += " @"; }
    template <class N>
    void Append(N n)
    {
        m_line.append(" ").append(std::to_string(int64_t(n)));
    }
    std::string m_line;
};

} // namespace proxytest
