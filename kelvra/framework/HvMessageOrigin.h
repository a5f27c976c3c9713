// HvMessageOrigin: who may send a game message that arrives from the network.
// The carriers (network messages 3002, 3010 and the replicated family) ask
// Check before they dispatch a received game message, so a message that
// breaks its rule reaches no handler; the server forwards only what a player
// may send to other players.
//
//   kLocalOnly      made and handled on one peer; never accepted from the network
//   kServerToPeers  only the server may send it (state changes, assignments,
//                   user records, mission loading, object creation and deletion)
//   kClientToServer a client's request; the server takes it, no client does
//   kRelayable      any peer may send it to any other; the server forwards it
//   kOwnObject      any peer, about an object it owns: the parameter `param`
//                   is the object's id (checked on the server)
//   kForItself      any peer, for itself: the parameter `param` is the
//                   player's index and must be the sender's (checked on the server)
//   kSpeaksViaServer a client to the server, for itself as kForItself, and the
//                   server to its clients; never forwarded, because the server
//                   decides who hears it (the chat relay)
//   kAsksForItself  a client's request to the server, for itself: the
//                   parameter `param` is the player's index and must be the
//                   sender's; never forwarded (the lobby's player requests)
//   kForOwnTeam     any peer, an order to a fire team of its own: parameters
//                   0, 1 and 2 (company, platoon, team) name a fire team with
//                   a member the sender owns (checked on the server)
//   kOwnTeamRecord  a client's request to the server about a team record it
//                   owns: the parameter `param` is the record's slot (checked
//                   on the server); never forwarded
//
// The table is settled in HvMessageOrigin.cpp, in one place, with a row for
// every id the message manager knows (0 to kLastId); an id it does not name,
// and any id beyond, is local only. A client checks only the origin: what the
// server sends or forwards it has checked itself.
#pragma once

#include <cstdint>

class HvGameMessage;

namespace HvMessageOrigin {

enum Origin : uint8_t {
    kLocalOnly = 0,
    kServerToPeers = 1,
    kClientToServer = 2,
    kRelayable = 3,
    kOwnObject = 4,
    kForItself = 5,
    kWithServer = 6,
    kSpeaksViaServer = 7,
    kAsksForItself = 8,
    kForOwnTeam = 9,
    kOwnTeamRecord = 10,
};

struct Rule {
    Origin origin = kLocalOnly;
    uint8_t param = 0; // the object id's or the player's parameter
};

constexpr uint16_t kLastId = 515;

Rule RuleOf(uint16_t gameMessageId);
inline Origin Of(uint16_t gameMessageId) { return RuleOf(gameMessageId).origin; }

// Whether a game message with that id, received on this peer (server or
// client) from the server or from a client, may be dispatched here by its
// origin alone (the owner and player checks need the message: Check).
bool Accepts(uint16_t gameMessageId, bool localIsServer, bool fromServer);

enum Verdict : uint8_t { kAccepted = 0, kWrongOrigin, kNotForItself, kNotItsObject, kNotItsTeam };

// The whole rule for a received message: on the server, a kOwnObject message
// must name an object whose owner is the sender, a kForItself message the
// sender itself. A missing or unknown object is not the sender's.
Verdict Check(const HvGameMessage& message, uint8_t sender, bool localIsServer, bool fromServer);

// The owner of a game object by id, -1 for none; the game object manager
// installs it. Without one no object is anyone's.
using OwnerLookup = int32_t (*)(int32_t objectId);
void SetOwnerLookup(OwnerLookup lookup);
OwnerLookup GetOwnerLookup();

// Whether the player owns a member of the fire team (company, platoon, team);
// the AI manager installs it. Without one no fire team is anyone's.
using TeamLookup = bool (*)(int32_t company, int32_t platoon, int32_t team, uint8_t player);
void SetTeamLookup(TeamLookup lookup);
TeamLookup GetTeamLookup();

// The owner of the team record in a slot, -1 for an empty slot; the rules
// manager installs it. Without one no record is anyone's.
using RecordLookup = int32_t (*)(int32_t slot);
void SetRecordLookup(RecordLookup lookup);
RecordLookup GetRecordLookup();

// Whether the server may forward the id from one client to another.
inline bool MayForward(uint16_t gameMessageId)
{
    const Origin o = Of(gameMessageId);
    return o == kRelayable || o == kOwnObject || o == kForItself || o == kForOwnTeam;
}

// Whether a client sends the id at all: what the server would refuse from it
// (the server's own and local messages) stays on the client.
inline bool ClientMaySend(uint16_t gameMessageId)
{
    const Origin o = Of(gameMessageId);
    return o != kLocalOnly && o != kServerToPeers;
}

// A client logs once per id what it keeps back.
void NoteUnsent(uint16_t gameMessageId);

// Refusals per sender: the first of a burst is logged with the sender and the
// id, then at most one line a second; a sender that breaks the rules
// kDisconnectAfter times within kWindowSeconds is to be disconnected (true).
constexpr int32_t kDisconnectAfter = 200;
constexpr double kWindowSeconds = 10.0;
bool NoteRefusal(uint16_t gameMessageId, uint8_t sender, Verdict verdict, double now);
void ResetRefusals();

} // namespace HvMessageOrigin
