// Test helpers for the lobby: lists built item by item, lobby messages and
// answers, room and lobby records, and a recorder that writes every lobby
// callback as one line ("OnJoinRoom 39 5 full 77 7").
#pragma once

#include "client/clLobbyService.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

namespace lobbytest {

// One item: a number (decimal text), a text, a byte block or a list.
struct Item {
    enum Kind { Number, Text, Bytes, List } kind;
    int32_t number = 0;
    std::string text;
    clDataList list;
    Item(int32_t v) : kind(Number), number(v) {}
    Item(const char* t) : kind(Text), text(t) {}
    Item(std::string t) : kind(Text), text(std::move(t)) {}
    Item(const clDataList& l) : kind(List), list(l) {}
    static Item Block(const std::string& b)
    {
        Item i{std::string(b)};
        i.kind = Bytes;
        return i;
    }
};

inline clDataList L(std::initializer_list<Item> items)
{
    clDataList l;
    for (const Item& i : items) {
        switch (i.kind) {
        case Item::Number: l.AddNumber(i.number); break;
        case Item::Text: l.AddString(i.text.c_str()); break;
        case Item::Bytes: l.AddBinary(i.text.data(), uint32_t(i.text.size())); break;
        case Item::List: l.AddList(i.list); break;
        }
    }
    return l;
}

// A LOBBY_MSG [number, fields] from a lobby server.
inline CCurMessage* Msg(int32_t number, const clDataList& fields, uint32_t server = 7)
{
    clDataList p = L({number, fields});
    return new CCurMessage(clLobbyMsg, &p, server);
}
// [38, [request, x]] or [39, [request, x]] with x given whole.
inline CCurMessage* Reply(int32_t kind, int32_t request, const clDataList& x, uint32_t server = 7)
{
    return Msg(kind, L({request, x}), server);
}

inline clDataList Lobby(int32_t groupId, int32_t server = 7, const char* name = "Main")
{
    return L({0, name, groupId, server, 0, 1, 2, "boss", "kelvra", "kelvra", Item::Block(""), 9, 500, 12});
}
inline clDataList Room(int32_t groupId, int32_t server = 7, const std::string& name = "room",
                       const Item& info = Item::Block("ab"))
{
    return L({3, name, groupId, server, 100, 1, 2, "boss", "kelvra", "kelvra", info, 9, 8, 2, 4, 1, "1.0", "2.0",
              "10.0.0.1", "10.0.0.2"});
}

inline std::vector<std::string> g_calls;

inline std::string Show(const char* s) { return s ? (*s ? s : "''") : "(null)"; }
inline std::string Show(const void* p) { return p ? "ptr" : "null"; }
template <class T>
    requires std::is_integral_v<T>
std::string Show(T v)
{
    return std::to_string(int64_t(v));
}
template <class... A>
std::string Join(const char* name, A... a)
{
    std::string s = name;
    (s.append(" ").append(Show(a)), ...);
    return s;
}

#define LOBBYTEST_RECORDER(name, params, args)                                                                     \
    inline void Rec##name params { g_calls.push_back(Join(#name, LOBBYTEST_EXPAND args)); }
#define LOBBYTEST_EXPAND(...) __VA_ARGS__
CL_LOBBY_OPERATIONS(LOBBYTEST_RECORDER)
#undef LOBBYTEST_RECORDER

// Every slot of the service writes to g_calls.
inline void RecordAll(clLobbyService& service)
{
#define LOBBYTEST_REGISTER(name, params, args) service.Set##name(&Rec##name);
    CL_LOBBY_OPERATIONS(LOBBYTEST_REGISTER)
#undef LOBBYTEST_REGISTER
}

} // namespace lobbytest

#include "ProxyTestPeer.h"

#include <deque>
#include <memory>

namespace lobbytest {

// A lobby server on loopback: the list connects to it and logs in, and the
// test reads what the list sends.
struct ServerPeer {
    explicit ServerPeer(CLobbySrvConnectionList& list, int32_t serverId = 7, bool logIn = true, uint8_t flag = 1)
        : list(list), server(clConnectFlagTCP, 0, 2, 4, 180), serverId(serverId)
    {
        port = uint16_t(server.ReservePorts(proxytest::FreePort(), 1));
        if (!list.IsKnown(serverId)) list.AddLobbySrv(serverId, "", 0);
        list.m_servers[serverId].m_state = 1;
        EXPECT_TRUE(list.ConnectLobbySrv(serverId, "127.0.0.1", port, flag));
        login = Next();
        if (logIn) list.LoginSucceeded(serverId);
    }
    // The next message the list sent (keep-alives skipped), or none.
    std::unique_ptr<clTqMessage> Next(int ms = 2000)
    {
        proxytest::PumpUntil([&] {
            list.Engine();
            while (int accepted = server.Accept()) id = accepted;
            server.EngineAll();
            int from = 0;
            while (clMessage* m = server.GetTCPMessage(from)) {
                if (m->m_type != 58) received.emplace_back(static_cast<clTqMessage*>(m));
                else delete m;
            }
            return !received.empty();
        }, ms);
        if (received.empty()) return nullptr;
        auto got = std::move(received.front());
        received.pop_front();
        return got;
    }
    void Send(uint8_t type, const clDataList& payload)
    {
        server.SendMessage(id, type, 2, 4, payload);
        server.EngineAll();
    }
    proxytest::LocalOnly local;
    CLobbySrvConnectionList& list;
    clConnectList server;
    int32_t serverId;
    uint16_t port = 0;
    int id = 0;
    std::unique_ptr<clTqMessage> login;
    std::deque<std::unique_ptr<clTqMessage>> received;
};

} // namespace lobbytest
