// Game-message carriers (3002, 3010) with arbitrary payloads entering the
// server-role and the client-role receiver: a game message that only the
// server may send is delivered only on a client and only from the server
// (never relayed from another player), and a local-only one never.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../tests/SessionTestEnv.h"
#include "framework/HvMessageOrigin.h"
#include "net/HvUserConnection.h"

namespace {

// The flags describe the input in hand and must be set before Handle runs, because On gets just
// the message and cannot see who received it, who sent it or whether it was relayed.
struct Check {
    static inline bool server = false;
    static inline bool fromServer = false;
    static inline bool forwarded = false;
    void On(HvGameMessage* m)
    {
        switch (HvMessageOrigin::Of(m->GetId())) {
        // The trap does not return, so control cannot fall into the next case.
        case HvMessageOrigin::kLocalOnly: __builtin_trap();
        case HvMessageOrigin::kServerToPeers:
            if (server || !fromServer || forwarded) __builtin_trap();
            break;
        case HvMessageOrigin::kClientToServer:
            if (!server) __builtin_trap();
            break;
        default: break;
        }
    }
};

struct World {
    World() : ip("127.0.0.1", 0), client(nullptr, &ip), server(nullptr, &ip)
    {
        // The same handler is registered for each id from 0 up to the router's maximum, so
        // whichever message gets through is judged by On.
        for (uint16_t id = 0; id <= env.router->GetMaxMessageId(); ++id)
            env.router->RegisterProcessor(id, new HvGameMessageHandler<Check>(&check, &Check::On), 0, true);
    }
    // Declared first, so it is built before the client and server and destroyed after them.
    sessiontest::Env env;
    Check check;
    HvIPInterface ip;
    HvGameClient client;
    HvGameServer server;
};

World& TheWorld()
{
    static World w;
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 20000) return 0;
    World& w = TheWorld();
    const uint8_t mode = data[0];
    const bool relay = mode & 1;
    Check::server = (mode & 2) != 0;
    // Bit 2 picks the server as sender, otherwise bits 3 and 4 give player 1 to 4. Mode 0x1A is a
    // transfer to the server role from player 4: (0x1A >> 3) & 3 is 3, plus 1.
    const uint8_t sender = (mode & 4) ? HvSender::kServer : static_cast<uint8_t>(1 + ((mode >> 3) & 3));
    Check::fromServer = sender == HvSender::kServer;
    if (Check::server)
        w.env.BeServer();
    else
        w.env.BeClient(2);
    const uint16_t id = relay ? HvGameMessageRelay::kId : HvGameMessageTransfer::kId;
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
    bytes.insert(bytes.end(), data + 1, data + size);
    HvCommBuffer b;
    // The size limit keeps this at 20001 bytes at most, so the cast loses nothing.
    if (!b.SetData(static_cast<uint16_t>(bytes.size() > 65535 ? 65535 : bytes.size()), bytes.data(), 0)) return 0;
    HvNetMessage* m = relay ? HvGameMessageRelay::Create(sender, nullptr, &b) : HvGameMessageTransfer::Create(sender, nullptr, &b);
    if (!m) return 0;
    auto* r = dynamic_cast<HvGameMessageRelay*>(m);
    // A transfer fails the cast and counts as not forwarded.
    Check::forwarded = r && r->GetOrigin() != HvGameMessageRelay::kNoOrigin;
    HvNetMessageFactory* receiver = Check::server ? static_cast<HvNetMessageFactory*>(&w.server) : &w.client;
    m->Handle(receiver);
    delete m;
    return 0;
}
