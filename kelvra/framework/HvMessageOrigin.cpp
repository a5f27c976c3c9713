#include "framework/HvMessageOrigin.h"

#include <array>
#include <initializer_list>

#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"

namespace HvMessageOrigin {

namespace {

struct Group {
    Rule rule;
    std::initializer_list<uint16_t> ids;
};

// The one table, by group. An id in no group is local only.
const Group kGroups[] = {
    // Local only: the network manager's own hooks and notices (38 mode, 39
    // transport, 125 reset, 50/51 recording, 55-58 playback, 81 drop of a
    // silent player, 92/93 connection lost, 94 synch
    // start, 99 password prompt, 101 a joined client's data request, posted
    // by the server to itself), the transport's notices 348-357, the kill
    // report 451 for the server's own rules manager; and what acts on this
    // machine alone: 37 a state request, 47 and 63 replay recording, 52 a
    // journal playback, 111 a screenshot, 151 quit, 157 back to the menu.
    {{kLocalOnly, 0}, {37, 38, 39, 47, 50, 51, 52, 55, 56, 57, 58, 63, 81, 92, 93, 94, 99, 101, 111, 125, 151,
                       157, 348, 349, 350, 351, 354, 355, 356, 357, 451}},
    // From the server only: the game's state changes (32-36, 122), the user
    // records and tags (137-140), the recipient masks and assignments, the
    // host's game information (259), the mission chain (116-120: mission,
    // environment, map), the data tables a client files as its own (360,
    // 361, 363-375, 382) and a mission selection (383), object creation,
    // ownership, replication and deletion (69, 71, 72, 73, 76), control
    // assignments and view subjects (22, 23), and the authoritative
    // simulation's outcomes: hit reports 411 (a client's own soldier is hurt
    // by the server's report too), a fled soldier (430) and a vehicle's hit
    // result (443).
    {{kServerToPeers, 0},
     {22,  23,  32,  33,  34,  35,  36,  69,  71,  72,  73,  76,  100, 116, 117, 118, 119, 120, 122, 137, 138,
      139, 140, 149, 241, 254, 256, 258, 259, 283, 285, 296, 305, 307, 318, 343, 360, 361, 363, 364, 365, 366,
      367, 368, 369, 370, 372, 373, 374, 375, 382, 383, 385, 411, 430, 443}},
    // ... and what the server sends a joined client in the lobby and in
    // play: the mission's messages and texts (109), weather and environment
    // (113, 115, 380, 381), the mission running (171), kits (198), the
    // rules' and script's notices to the players and the mission's end (98,
    // 123, 212, 297, 319, 376, 379, 398, 401, 454, 478, 505), and the host's
    // notices shown in every player's chat (90).
    {{kServerToPeers, 0},
     {90, 98, 109, 113, 115, 123, 171, 198, 212, 297, 319, 376, 379, 380, 381, 398, 401, 454, 478, 505}},
    // The effects: a named effect (400) and the sky's lightning (402) come
    // from the server's script and weather, as the weather (401) and the
    // mission's preparation (376) above; the impact of a shot (410) from the
    // server's resolution of the hit (a client's own pass-through marks stay
    // on the client, which draws them itself).
    {{kServerToPeers, 0}, {400, 402, 410}},
    // ... and the rest of the effects act on this machine alone: 387, 388 and
    // 393 carry pointers, which mean nothing on another machine; 389, 391,
    // 396, 397, 399 and 404 are made by this machine's own simulation; 403
    // is this player's particle detail; 392, 394 and 395 read nothing.
    {{kLocalOnly, 0}, {387, 388, 389, 391, 392, 393, 394, 395, 396, 397, 399, 403, 404}},
    // The user interface: the screen to open that the server names (181),
    // the closing of every screen its after-action CONTINUE sends (183), and
    // its timed notice (504).
    {{kServerToPeers, 0}, {181, 183, 504}},
    // ... and the rest of its ids act on this machine alone: the mouse,
    // keys and screens (162-180, 182, 184-197), mouse look (209, 210), the key
    // actions (466-471, 474-476, 479-488, 506, 509); 175 runs its text as a
    // console line (loading, quitting, cheats).
    {{kLocalOnly, 0}, {162, 163, 164, 165, 166, 167, 168, 169, 170, 172, 173, 174, 175, 176, 177, 178, 179, 180,
                       182, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 209, 210,
                       466, 467, 468, 469, 470, 471, 474, 475, 476, 479, 480, 481, 482, 483, 484, 485, 486, 487,
                       488, 506, 509}},
    // The settings protocol: the server's answers go to every peer.
    {{kServerToPeers, 0},
     {128, 131, 133, 141, 142, 143, 144, 145, 234, 236, 238, 240, 242, 244, 246, 248, 250, 252, 261, 263, 265, 267,
      269, 271, 273, 275, 277, 279, 289, 291, 293, 300, 302, 303, 304, 309, 310, 311, 312, 314, 316, 321, 323, 325}},
    // ... and the requests go to the server alone.
    // A kick vote's request (298) names its target by name: any player may
    // ask for one.
    {{kClientToServer, 0},
     {233, 235, 237, 243, 245, 247, 249, 251, 260, 262, 264, 266, 268, 270, 272, 274, 276, 278, 288, 290, 298,
      299, 301, 308, 320, 322, 324, 384}},
    // The lobby's requests a player makes for itself, parameter 0 naming it
    // (the voter of a vote): a kit (255), an actor (257), a team position
    // (253), a platoon-leader vote (282), observing (284), ready (292), a
    // vote to kick or keep (313), a new name (315). The rules manager's
    // handlers take the server's own player for anyone; from the network
    // only the sender itself.
    {{kAsksForItself, 0}, {253, 255, 257, 282, 284, 292, 313, 315}},
    // A team record's update (132) names its slot: only the record's owner
    // may ask for it.
    {{kOwnTeamRecord, 0}, {132}},
    // A team record created for its owner (127: parameter 1), the sender.
    {{kAsksForItself, 1}, {127}},
    // A player asks for itself: control (21), observing (31), and speaks as
    // itself: a chat line (89) names its sender first, so a client cannot
    // speak as another player.
    {{kForItself, 0}, {21, 31, 89}},
    // The chat line on its way (91): to the server, spoken as the sender
    // itself, and from the server to the audience the rules name. The
    // transport does not forward it, or a client could reach a team it is not
    // on past the relay.
    {{kSpeaksViaServer, 0}, {91}},
    // About the sender's own object (parameter 0): the objects' states (327
    // a human's, 332 a vehicle's, 329, 334, 339, 347), shots fired (386), trigger and reload (414, 415), a
    // projectile launched (416), magazine and fire mode (412, 413), an
    // operate request of its soldier (422), and what its own shot struck,
    // resolved on the shooter's peer and sent to the server: a surface
    // (407), an object (408), nothing (409); its soldier leaves a manned gun
    // (440) or places an explosive (442).
    {{kOwnObject, 0}, {327, 329, 332, 334, 339, 347, 386, 407, 408, 409, 412, 413, 414, 415, 416, 422, 440, 442}},
    // Its soldier sets off a placed explosive (441: the explosive, then the
    // soldier in parameter 1).
    {{kOwnObject, 1}, {441}},
    // Orders to the sender's own fire team from the command mode: movement,
    // combat and formation rules (417, 418, 464) to the company's players and
    // the server, a door order (461) to the server.
    {{kForOwnTeam, 0}, {417, 418, 461, 464}},
    // Between players: synch request, reply and outcome (95-97; a group's
    // master may be any player).
    {{kRelayable, 0}, {95, 96, 97}},
    // The map check (148): each client checks its map against the server's
    // and the server each client's; a forwarded one would tell a client the
    // server's map differs, and it would leave.
    {{kWithServer, 0}, {148}},
};

using Table = std::array<Rule, kLastId + 1>;

Table Build()
{
    Table t{};
    for (const Group& g : kGroups)
        for (uint16_t id : g.ids)
            if (id <= kLastId) t[id] = g.rule;
    return t;
}

const Table& TheTable()
{
    static const Table table = Build();
    return table;
}

OwnerLookup g_owner = nullptr;
TeamLookup g_team = nullptr;
RecordLookup g_record = nullptr;

struct SenderRecord {
    double windowStart = -1.0e9;
    int32_t inWindow = 0;
    double lastLine = -1.0e9;
    int32_t unlogged = 0;
};
std::array<SenderRecord, 256> g_refusals{};

const char* Why(Verdict v)
{
    switch (v) {
    case kWrongOrigin: return "not accepted from that sender";
    case kNotForItself: return "names another player";
    case kNotItsObject: return "names an object that is not the sender's";
    case kNotItsTeam: return "names a fire team that is not the sender's";
    case kAccepted: break;
    }
    return "";
}

} // namespace

Rule RuleOf(uint16_t id)
{
    return id <= kLastId ? TheTable()[id] : Rule{};
}

bool Accepts(uint16_t id, bool localIsServer, bool fromServer)
{
    switch (Of(id)) {
    case kLocalOnly: return false;
    case kServerToPeers: return !localIsServer && fromServer;
    case kClientToServer:
    case kAsksForItself:
    case kOwnTeamRecord: return localIsServer && !fromServer;
    case kRelayable:
    case kOwnObject:
    case kForOwnTeam:
    case kForItself: return true;
    case kWithServer:
    case kSpeaksViaServer: return localIsServer != fromServer;
    }
    return false;
}

Verdict Check(const HvGameMessage& m, uint8_t sender, bool localIsServer, bool fromServer)
{
    const Rule rule = RuleOf(m.GetId());
    if (!Accepts(m.GetId(), localIsServer, fromServer)) return kWrongOrigin;
    if (!localIsServer || fromServer) return kAccepted;
    const HvObject* p = m.GetParam(rule.param);
    switch (rule.origin) {
    case kForItself:
    case kSpeaksViaServer:
    case kAsksForItself:
        // A player index travels as an 8-bit character, a team record's
        // owner unsigned; a value reads as 0 in the other type.
        return p && (static_cast<uint8_t>(p->AsChar()) | p->AsUChar()) == sender ? kAccepted : kNotForItself;
    case kForOwnTeam: {
        const HvObject* platoon = m.GetParam(rule.param + 1);
        const HvObject* team = m.GetParam(rule.param + 2);
        const bool own = p && platoon && team && g_team &&
                         g_team(static_cast<int32_t>(p->AsULong()), static_cast<int32_t>(platoon->AsULong()),
                                static_cast<int32_t>(team->AsULong()), sender);
        return own ? kAccepted : kNotItsTeam;
    }
    case kOwnObject: {
        const int32_t owner = p && g_owner ? g_owner(p->AsLong()) : -1;
        return owner >= 0 && static_cast<uint8_t>(owner) == sender ? kAccepted : kNotItsObject;
    }
    case kOwnTeamRecord: {
        const int32_t owner = p && g_record ? g_record(p->AsUShort()) : -1;
        return owner >= 0 && static_cast<uint8_t>(owner) == sender ? kAccepted : kNotItsObject;
    }
    default:
        return kAccepted;
    }
}

void SetOwnerLookup(OwnerLookup lookup) { g_owner = lookup; }
OwnerLookup GetOwnerLookup() { return g_owner; }
void SetTeamLookup(TeamLookup lookup) { g_team = lookup; }
TeamLookup GetTeamLookup() { return g_team; }
void SetRecordLookup(RecordLookup lookup) { g_record = lookup; }
RecordLookup GetRecordLookup() { return g_record; }

bool NoteRefusal(uint16_t id, uint8_t sender, Verdict verdict, double now)
{
    SenderRecord& r = g_refusals[sender];
    if (now - r.windowStart > kWindowSeconds) {
        r.windowStart = now;
        r.inWindow = 0;
    }
    ++r.inWindow;
    if (now - r.lastLine >= 1.0) {
        if (r.unlogged > 0)
            HvLog::Line("[NETWORKING] Dropped game message ", static_cast<int32_t>(id), " from player ",
                        static_cast<int32_t>(sender), ": ", Why(verdict), " (and ", r.unlogged,
                        " more refused since the last line)");
        else
            HvLog::Line("[NETWORKING] Dropped game message ", static_cast<int32_t>(id), " from player ",
                        static_cast<int32_t>(sender), ": ", Why(verdict));
        r.lastLine = now;
        r.unlogged = 0;
    } else {
        ++r.unlogged;
    }
    if (r.inWindow < kDisconnectAfter) return false;
    r.windowStart = now; // one disconnection per burst
    r.inWindow = 0;
    return true;
}

void NoteUnsent(uint16_t id)
{
    static std::array<bool, kLastId + 2> logged{};
    bool& once = logged[id <= kLastId ? id : kLastId + 1];
    if (once) return;
    once = true;
    HvLog::Line("[NETWORKING] Not sent: game message ", static_cast<int32_t>(id), " is not a client's to send");
}

void ResetRefusals() { g_refusals.fill(SenderRecord{}); }

} // namespace HvMessageOrigin
