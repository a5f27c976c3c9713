// Test helpers for the proxy services: a server peer on loopback that
// captures what a CConnection sends, and made-up answers built item by item.
#pragma once

#include "client/CConnectionList.h"
#include "client/clServiceBase.h"

#include "connection/clConnectList.h"
#include "connection/tests/Loopback.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace proxytest {

using namespace loopback;

inline void Add32(clDataList& l, int32_t v) { clAddBinary32(l, v); }

// 38 [request] or 39 [request, [reason]].
inline CCurMessage* Reply(uint8_t type, uint8_t request, int32_t reason = 0, const clDataList* data = nullptr)
{
    clDataList l;
    l.AddBinary(&request, 1);
    if (type == TqFAIL) {
        clDataList why;
        Add32(why, reason);
        l.AddList(why);
    } else if (data) {
        l.AddList(*data);
    }
    return new CCurMessage(type, &l, 0);
}

inline CCurMessage* Message(uint8_t type, const clDataList& l) { return new CCurMessage(type, &l, 0); }

// Pumps step and then the server until the server has taken a message other
// than a keep-alive (type 58); that message, or null when none came in ms.
inline std::unique_ptr<clTqMessage> NextSent(clConnectList& server, const std::function<void()>& step, int ms)
{
    std::unique_ptr<clTqMessage> got;
    PumpUntil([&] {
        step();
        server.EngineAll();
        int from = 0;
        while (clMessage* m = server.GetTCPMessage(from)) {
            if (m->m_type != 58) {
                got.reset(static_cast<clTqMessage*>(m));
                return true;
            }
            delete m;
        }
        return false;
    }, ms);
    return got;
}

// A server on loopback with one connected CConnection.
struct Peer {
    Peer() : server(clConnectFlagTCP, 0, 1, 4, 180)
    {
        port = uint16_t(server.ReservePorts(FreePort(), 1));
        connection.Connect("127.0.0.1", port, 1, 30, 0, 0);
        PumpUntil([&] { return (id = server.Accept()) != 0; });
    }
    // The next message the client sent (types 58 skipped), or none.
    std::unique_ptr<clTqMessage> Next()
    {
        return NextSent(server, [&] { connection.IsConnected(); }, 2000);
    }
    LocalOnly local;
    clConnectList server;
    uint16_t port = 0;
    int id = 0;
    CConnection connection;
};

// The items of a list as a short text: s:text, b:hex bytes, l(...) for lists.
inline std::string Items(const clDataList& l)
{
    std::string out;
    for (clData* item : l) {
        if (!out.empty()) out += ' ';
        switch (item->GetType()) {
        case clDataTypeStr: out += "s:" + std::string(static_cast<clDataStr*>(item)->c_str()); break;
        case clDataTypeBin: {
            out += "b:";
            static const char* hex = "0123456789abcdef";
            for (char c : *static_cast<clDataBin*>(item)) {
                out += hex[uint8_t(c) >> 4];
                out += hex[uint8_t(c) & 15];
            }
            break;
        }
        case clDataTypeList: out += "l(" + Items(*static_cast<clDataList*>(item)) + ")"; break;
        default: out += "?"; break;
        }
    }
    return out;
}

// A request, the message number it must send and its items as Items shows them.
struct SentRow {
    std::function<bool()> send;
    uint8_t type;
    const char* items;
};

inline void CheckSent(Peer& peer, const std::vector<SentRow>& rows)
{
    for (const auto& row : rows) {
        ASSERT_TRUE(row.send()) << int(row.type);
        auto m = peer.Next();
        ASSERT_TRUE(m) << int(row.type);
        EXPECT_EQ(m->m_type, row.type);
        EXPECT_EQ(m->m_source, clKindPlayer);
        EXPECT_EQ(m->m_destination, clKindRouter);
        EXPECT_EQ(Items(*m->m_payload), row.items) << int(row.type);
    }
}

} // namespace proxytest
