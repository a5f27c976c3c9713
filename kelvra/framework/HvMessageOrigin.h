// HvMessageOrigin: where a game message may come from when it arrives from a
// peer. The carriers (network messages 3002 and 3010) ask it before they
// dispatch a received game message, the server forwards only relayable ids,
// and the simulation's and AI's sender checks ask it too.
//
//   kLocalOnly      made and handled on one peer; never accepted from the network
//   kServerToPeers  only the server may send it (state changes, assignments,
//                   user records, recipient masks)
//   kClientToServer a client's request; the server takes it, no client does
//   kRelayable      any peer may send it to any other; the server forwards it
//
// The table is settled in HvMessageOrigin.cpp, in one place; an id it does not
// name is relayable (the router's ordinary traffic between players).
#pragma once

#include <cstdint>

namespace HvMessageOrigin {

enum Origin : uint8_t { kLocalOnly = 0, kServerToPeers = 1, kClientToServer = 2, kRelayable = 3 };

Origin Of(uint16_t gameMessageId);

// Whether a game message with that id, received on this peer (server or
// client) from the server or from a client, may be dispatched here.
bool Accepts(uint16_t gameMessageId, bool localIsServer, bool fromServer);

// Whether the server may forward the id from one client to another.
inline bool MayForward(uint16_t gameMessageId) { return Of(gameMessageId) == kRelayable; }

} // namespace HvMessageOrigin
