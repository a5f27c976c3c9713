// The game's connection classes: the client and server network sets (the
// handshake machines, HvClientUserConnection / HvServerUserConnection) with the
// rows that say which port class to make in which state of the state word
// (bits 16-23 the kind: 2 server, 3 client; bits 8-15 the state), and the
// four port classes.
//
//   client set: (3, 16) setup port, messages 348 / 349; (3, 26) game port, 350 / 351
//   server set: (2, 22) setup port, 354 / 355, only with start-up flag 32;
//               (2, 16) setup port, 354 / 355; (2, 26) game port, 356 / 357
//
// Of the replicated message family (OrlNetMessages.h) the client's setup port
// takes only the bulk data (3023), the game ports of both roles the state and
// event messages (3012 to 3022), the server's setup port none: a message that
// arrives in another state is not created.
#pragma once

#include <cstdint>

#include "net/HvUserConnection.h"

class OrlClientSetupConnection : public HvGameClient {
public:
    OrlClientSetupConnection(HvClientUserConnection* owner, const HvNetInterface* ip);
};

class OrlClientGameConnection : public HvGameClient {
public:
    OrlClientGameConnection(HvClientUserConnection* owner, const HvNetInterface* ip);
};

class OrlServerSetupConnection : public HvGameServer {
public:
    using HvGameServer::HvGameServer;
    // After the engine's announcement: the player joins group 1 (the game),
    // as lead when local, and its per-user value becomes 5 for the server's own
    // player with start-up flag 32, else 1.
    void OnUserEntered(int32_t user, HvPlayerInfo* info, bool local) override;
};

class OrlServerGameConnection : public HvGameServer {
public:
    OrlServerGameConnection(HvServerUserConnection* owner, const HvNetInterface* ip);
    // After the engine's announcement: the player joins group 5; value 2.
    void OnUserEntered(int32_t user, HvPlayerInfo* info, bool local) override;
};

class OrlClientNetworkSet : public HvClientUserConnection {
public:
    using HvClientUserConnection::HvClientUserConnection;
    void RegisterTransports() override;
};

class OrlServerNetworkSet : public HvServerUserConnection {
public:
    static constexpr uint32_t kStartupFlagSetupState = 32;
    using HvServerUserConnection::HvServerUserConnection;
    void RegisterTransports() override;
};
