/*
 * Plays both ends of a lobby for a test client. RouterAnswers hands its replies straight back to
 * the caller, while requests on the server's own connections go from Pump through Serve to
 * ServeGroup, which queues its replies in m_out. Pump sends what is due from that queue after
 * reading and before it runs the connection engine. m_players, keyed by connection id, holds who
 * is in which group, and m_roomOrder holds the joining order that decides a room's master, so code
 * that moves a player has to update both. SetPort belongs before the first server join, whose
 * answer carries the port.
 */
#include "testservice/clTestLobbyServer.h"

#include <algorithm>

#include "connection/clTrace.h"
#include "testservice/clTestWire.h"

#include <cstdio>
#include <vector>

namespace {
constexpr uint8_t KindLobbyServer = 2, KindPlayer = 4;
constexpr uint8_t LobbyMsg = 209, ServerLogin = 210;
// Used in two places: as the outer number of a wrapped lobby message, and, cast to uint8_t, as the
// message type that answers a lobby-server login.
constexpr int32_t Success = 38, Failure = 39;
constexpr int32_t KeepAliveSeconds = 30;
constexpr int32_t ReceiveTimeout = 180;
// Bits that are combined to say which parts a group information message carries: own record,
// members and sub-groups together give 64 + 128 + 256 = 448.
constexpr int32_t InfoOwn = 64, InfoMembers = 128, InfoSubGroups = 256;

// The shape shared by all lobby messages, a number and then one list of fields. RouterAnswers and
// Serve read requests in the same shape.
clDataList Wrap(int32_t number, const clDataList& fields)
{
    clDataList l;
    l.AddNumber(number);
    l.AddList(fields);
    return l;
}

// Nests twice, so that the request number travels inside the success message: a lobby join
// answered with group 100 becomes [38, [23, [100]]].
clDataList Answered(int32_t number, const clDataList& fields)
{
    clDataList r;
    r.AddNumber(number);
    r.AddList(fields);
    return Wrap(Success, r);
}

// The failure counterpart, with the reason and one number that echoes the request: joining the
// unknown room 1005 gives [39, [24, [31, 1005]]]. Refusals that echo a text or nothing are built
// by hand where they occur.
clDataList Refused(int32_t number, int32_t reason, int32_t tail)
{
    clDataList why, r;
    why.AddNumber(reason);
    why.AddNumber(tail);
    r.AddNumber(number);
    r.AddList(why);
    return Wrap(Failure, r);
}

using cltest::Text;

clDataList One(int32_t v)
{
    clDataList l;
    l.AddNumber(v);
    return l;
}
} // namespace

clTestLobbyServer::clTestLobbyServer()
    : m_list(clConnectFlagTCP, KeepAliveSeconds, KindLobbyServer, KindPlayer, ReceiveTimeout)
{
}

// Uses up one scripted refusal. After RefuseServerJoins(30, 2) the next two calls return true with
// reason 30 and the third returns false. When nothing is left, reason keeps its value, which
// callers rely on.
bool clTestLobbyServer::Take(Refusal& refusal, int32_t& reason)
{
    if (refusal.count <= 0) return false;
    --refusal.count;
    reason = refusal.reason;
    return true;
}

void clTestLobbyServer::AddRooms(int count)
{
    for (int i = 0; i < count; ++i) {
        // Ids come from one counter shared with created rooms and the running room, and the name
        // follows the id, not i. If ids 1000 to 1002 are taken, the next room is 1003, "room 3".
        const int32_t id = m_nextRoom++;
        m_rooms.push_back(Room{id, "room " + std::to_string(id - FirstRoomId), 8});
    }
}

// Points into m_rooms, so the result must not be kept across a push_back, which may move the
// rooms. Null means that no room has this id; the lobby is not a room and is not found either.
const clTestLobbyServer::Room* clTestLobbyServer::FindRoom(int32_t id) const
{
    for (const Room& r : m_rooms)
        if (r.id == id) return &r;
    return nullptr;
}

// Looks at logged-in connections only, so a scripted member is in no group by this test.
bool clTestLobbyServer::InGroup(const std::string& alias, int32_t groupId) const
{
    for (const auto& [id, p] : m_players)
        if (p.alias == alias && p.groups.count(groupId)) return true;
    return false;
}

clDataList clTestLobbyServer::LobbyRecord() const
{
    size_t members = 0;
    // The groups are a set, so count gives 0 or 1 and the sum is the number of connections in the
    // lobby.
    for (const auto& [id, p] : m_players) members += p.groups.count(LobbyId);
    clDataList l;
    l.AddNumber(int32_t(0)); // group type: lobby
    l.AddString("Main lobby");
    l.AddNumber(LobbyId);
    l.AddNumber(ServerId);
    l.AddNumber(int32_t(0)); // parent
    l.AddNumber(int32_t(0)); // config
    l.AddNumber(int32_t(1)); // level
    l.AddString("");
    l.AddString("kelvra");
    l.AddString("kelvra");
    l.AddBinaryItem(clDataBin());
    l.AddNumber(int32_t(0)); // event id
    l.AddNumber(int32_t(1000));
    l.AddNumber(int32_t(members));
    return l;
}

// Fields are read by position, so their order is fixed. The player count is taken anew on each
// call, from connections and scripted members; a caller that wants a joiner counted has to insert
// the group first.
clDataList clTestLobbyServer::RoomRecord(const Room& room) const
{
    int32_t players = 0;
    for (const auto& [id, p] : m_players) players += int32_t(p.groups.count(room.id));
    for (const Scripted& m : m_scripted) players += int32_t(m.room == room.id);
    clDataList l;
    l.AddNumber(int32_t(3)); // group type: room
    l.AddString(room.name.c_str());
    l.AddNumber(room.id);
    l.AddNumber(ServerId);
    l.AddNumber(LobbyId);
    l.AddNumber(room.config);
    l.AddNumber(int32_t(2));
    l.AddString("");
    l.AddString("kelvra");
    l.AddString("kelvra");
    l.AddBinary("info", 4);
    l.AddNumber(int32_t(0));
    l.AddNumber(room.maxPlayers);
    l.AddNumber(players);
    l.AddNumber(int32_t(4));
    l.AddNumber(int32_t(0));
    l.AddString("1.0");
    // No service version: a joiner's room window then checks no version.
    l.AddString("");
    l.AddString("127.0.0.1");
    l.AddString("127.0.0.1");
    return l;
}

std::vector<clDataList> clTestLobbyServer::RouterAnswers(const std::string& alias, const clDataList& payload)
{
    std::vector<clDataList> out;
    int32_t number = 0, reason = 0;
    clDataList* fields = nullptr;
    // A payload without a number and a list after it gets no answer at all, not a failure.
    if (!payload.GetNumber(number, 0) || !payload.GetListItemAt(fields, 1)) return out;
    switch (number) {
    case 21: { // LB_LOBBYLOGIN: games
        // Counts attempts, so refused logins are included.
        ++m_lobbyLogins;
        if (Take(m_refuseLogin, reason)) {
            clDataList why, r;
            why.AddNumber(reason);
            r.AddNumber(int32_t(21));
            r.AddList(why);
            out.push_back(Wrap(Failure, r));
            return out;
        }
        out.push_back(Answered(21, clDataList()));
        // The router names the lobby's server first: the client cannot ask
        // for a lobby server that no record has named.
        out.push_back(Wrap(54, LobbyRecord()));
        // Then its group information (its own record): a room window takes a
        // new group only once it has entered one, a group's information
        // always, so the lobby is listed before any join.
        clDataList own;
        own.AddNumber(LobbyId);
        own.AddNumber(InfoOwn);
        own.AddList(LobbyRecord());
        out.push_back(Wrap(53, own));
        return out;
    }
    case 3: { // LB_LOBBYSERVERJOIN: [server id]
        int32_t server = 0;
        if (!fields->GetNumber(server, 0)) return out;
        // The server id is checked before the script is asked: a join for the wrong server fails
        // on its own account and does not use up a scripted refusal.
        if (server != ServerId) reason = clTestLobbyReason::NoSuchServer;
        if (reason || Take(m_refuseJoin, reason)) {
            out.push_back(Refused(3, reason, server));
            return out;
        }
        clDataList where;
        where.AddNumber(server);
        where.AddString("127.0.0.1");
        where.AddNumber(int32_t(m_port));
        out.push_back(Answered(3, where));
        return out;
    }
    case 106: { // the groups a player is in: [alias, [group, server], ...]
        std::string who;
        if (!Text(*fields, 0, who)) return out;
        clDataList l;
        l.AddString(who.c_str());
        // An alias that is not logged in gets a list holding just the alias. For alice in the
        // lobby and room 1000 the message is [106, ["alice", [100, 7], [1000, 7]]], in rising
        // order of id because the groups are a sorted set.
        for (const auto& [id, p] : m_players) {
            if (p.alias != who) continue;
            for (int32_t g : p.groups) {
                clDataList pair;
                pair.AddNumber(g);
                pair.AddNumber(ServerId);
                l.AddList(pair);
            }
        }
        out.push_back(Wrap(106, l));
        return out;
    }
    default:
        (void)alias;
        return out;
    }
}

// Nothing leaves here; the message waits in m_out for a Pump. The due time is fixed at queueing,
// so a later DelayAnswers does not move messages that already wait.
void clTestLobbyServer::Send(int id, uint8_t type, const clDataList& payload, bool delayed)
{
    m_out.push_back(Outgoing{clNowMs() + (delayed ? m_delayMs : 0), id, type, payload});
}

void clTestLobbyServer::Notice(int id, int32_t number, const clDataList& fields, bool delayed)
{
    Send(id, LobbyMsg, Wrap(number, fields), delayed);
}

void clTestLobbyServer::Answer(int id, int32_t number, const clDataList& fields)
{
    Send(id, LobbyMsg, Answered(number, fields));
}

void clTestLobbyServer::Fail(int id, int32_t number, int32_t reason, int32_t groupId)
{
    Send(id, LobbyMsg, Refused(number, reason, groupId));
}

// Matches except against connection ids, not aliases; callers pass -1 to leave nobody out.
void clTestLobbyServer::ToLobby(int except, int32_t number, const clDataList& fields)
{
    for (const auto& [id, p] : m_players)
        if (id != except && p.groups.count(LobbyId)) Notice(id, number, fields);
}

// Callers erase the group from the player first, so the master notice reaches only those who stay.
// With alice, bob and carol in joining order, alice's leaving makes bob the master.
void clTestLobbyServer::LeaveRoom(const Player& player, int32_t room)
{
    clDataList left;
    left.AddString(player.alias.c_str());
    left.AddNumber(room);
    // The leaver hears it too: a room window marks itself out of the room so.
    ToLobby(-1, 51, left);
    auto order = m_roomOrder.find(room);
    // Leaving the lobby ends here, since only room joins make an entry in m_roomOrder.
    if (order == m_roomOrder.end()) return;
    auto& members = order->second;
    // Has to be read before the erase, after which the front is already the successor.
    const bool wasMaster = !members.empty() && members.front() == player.alias;
    members.erase(std::remove(members.begin(), members.end(), player.alias), members.end());
    if (wasMaster) MasterChanged(room);
}

void clTestLobbyServer::ToRoom(int32_t room, int32_t number, const clDataList& fields)
{
    for (const auto& [id, p] : m_players)
        if (p.groups.count(room)) Notice(id, number, fields);
}

void clTestLobbyServer::MasterChanged(int32_t room)
{
    auto order = m_roomOrder.find(room);
    // An empty room has no master and nobody to tell.
    if (order == m_roomOrder.end() || order->second.empty()) return;
    clDataList changed;
    changed.AddNumber(room);
    changed.AddString(order->second.front().c_str());
    changed.AddString("127.0.0.1");
    changed.AddString("127.0.0.1");
    ToRoom(room, 59, changed);
}

void clTestLobbyServer::Pump()
{
    // The sizes are unsigned, so the comparison keeps a list at or over the cap from wrapping
    // round to a huge allowance; it gives 0 instead.
    m_pump.AcceptAll(m_perListener, m_room > m_list.size() ? m_room - m_list.size() : 0);
    int from = 0;
    while (clMessage* m = m_list.GetTCPMessage(from)) {
        // The cast below is valid for this kind only. Messages of other kinds are dropped, and
        // each message taken from the list is deleted here, so Serve must not keep a reference to
        // it.
        if (m->m_kind == clMessageKindService) {
            const auto& tq = static_cast<const clTqMessage&>(*m);
            if (tq.m_payload) Serve(from, tq);
        }
        delete m;
    }
    // Read after serving, so with no delay set an answer queued just above goes out in the same
    // pump.
    const int64_t now = clNowMs();
    for (auto it = m_out.begin(); it != m_out.end();) {
        // A message that is not due is skipped and does not stop the walk, so undelayed notices
        // can overtake held answers. Messages with equal delay keep their order.
        if (it->due > now) {
            ++it;
            continue;
        }
        m_list.SendMessage(it->id, it->type, KindLobbyServer, KindPlayer, it->payload);
        it = m_out.erase(it);
    }
    m_pump.Engine([this](int removed) {
        auto gone = m_players.find(removed);
        if (gone == m_players.end()) return;
        // Copied because the alias is needed after the erase. The erase comes first so that ToRoom
        // no longer addresses the closed connection.
        const Player player = gone->second;
        m_players.erase(gone);
        // A dropped master passes the room on as one who left it.
        for (auto& [room, members] : m_roomOrder) {
            const bool wasMaster = !members.empty() && members.front() == player.alias;
            members.erase(std::remove(members.begin(), members.end(), player.alias), members.end());
            if (wasMaster) MasterChanged(room);
        }
    });
}

void clTestLobbyServer::Serve(int id, const clTqMessage& m)
{
    const clDataList& p = *m.m_payload;
    if (m.m_type == ServerLogin) { // alias, public-address flag, address, netmask
        std::string alias;
        int32_t reason = 0;
        clDataList answer, fields;
        answer.AddNumber(int32_t(ServerLogin));
        ++m_serverLogins;
        if (!Text(p, 0, alias)) reason = clTestLobbyReason::Malformed;
        // A malformed login keeps its own reason: the short circuit leaves the scripted refusal
        // for a later login that reads well.
        if (reason || Take(m_refuseServerLogin, reason)) {
            fields.AddNumber(reason);
            fields.AddNumber(ServerId);
            answer.AddList(fields);
            return Send(id, uint8_t(Failure), answer);
        }
        // A further login on the same connection replaces the entry and starts with no groups.
        m_players[id] = Player{alias, {}};
        fields.AddNumber(ServerId);
        answer.AddList(fields);
        return Send(id, uint8_t(Success), answer);
    }
    if (m.m_type != LobbyMsg) return; // keep-alives and the rest
    int32_t number = 0;
    clDataList* fields = nullptr;
    if (!p.GetNumber(number, 0) || !p.GetListItemAt(fields, 1)) return;
    auto player = m_players.find(id);
    int32_t groupId = 0;
    // The result is not checked because this value is only echoed in the failure below; ServeGroup
    // reads the group again for itself.
    fields->GetNumber(groupId, 0);
    if (player == m_players.end()) return Fail(id, number, clTestLobbyReason::NotLoggedIn, groupId);
    ServeGroup(id, player->second, number, *fields);
}

// Each case checks its group and then queues its answer before any notices, so the requester hears
// the outcome first as long as the delay stays the same.
void clTestLobbyServer::ServeGroup(int id, Player& player, int32_t number, const clDataList& f)
{
    int32_t groupId = 0;
    const bool hasGroup = f.GetNumber(groupId, 0);
    clDataList self = One(groupId);
    switch (number) {
    case 23: { // LB_LOBBYJOIN: group, password, config
        if (!hasGroup || groupId != LobbyId) return Fail(id, 23, clTestLobbyReason::NoSuchGroup, groupId);
        // Comes before the records are built, so the joiner is counted in the lobby's record and
        // appears in the member list.
        player.groups.insert(LobbyId);
        Answer(id, 23, self);
        clDataList g, rooms, members;
        g.AddNumber(LobbyId);
        g.AddNumber(InfoOwn | InfoMembers | InfoSubGroups);
        g.AddList(LobbyRecord());
        for (const Room& r : m_rooms) rooms.AddList(RoomRecord(r));
        g.AddList(rooms);
        for (const auto& [pid, p] : m_players)
            if (p.groups.count(LobbyId)) members.AddList(MemberEntry(p.alias, "127.0.0.1", p.groups));
        // Room 0 means lobby only and becomes an empty set. MemberEntry drops the lobby's id
        // anyway, so both kinds of member look alike to the client.
        for (const Scripted& m : m_scripted)
            members.AddList(MemberEntry(m.alias, m.address, m.room ? std::set<int32_t>{m.room} : std::set<int32_t>{}));
        g.AddList(members);
        Notice(id, 53, g);
        return;
    }
    case 24: { // LB_ROOMJOIN: group, password, config, visitor, version
        int32_t visitor = 0;
        f.GetNumber(visitor, 3);
        if (!FindRoom(groupId)) return Fail(id, 24, clTestLobbyReason::NoSuchGroup, groupId);
        player.groups.insert(groupId);
        {
            auto& order = m_roomOrder[groupId];
            // A repeated join keeps the player's old place, so a master who joins again stays
            // master and nobody is listed twice.
            if (std::find(order.begin(), order.end(), player.alias) == order.end()) order.push_back(player.alias);
        }
        Answer(id, 24, self);
        clDataList joined;
        joined.AddString(player.alias.c_str());
        joined.AddNumber(visitor ? 1 : 0);
        joined.AddNumber(groupId);
        joined.AddString("127.0.0.1");
        joined.AddString("127.0.0.1");
        joined.AddBinaryItem(clDataBin());
        ToLobby(id, 50, joined);
        // The joiner hears the room's information: its record and who is in it.
        clDataList g, members;
        g.AddNumber(groupId);
        g.AddNumber(InfoOwn | InfoMembers);
        g.AddList(RoomRecord(*FindRoom(groupId)));
        // The empty list holds the place of the sub-groups, so that the members stay in the
        // position they have in the lobby's information.
        g.AddList(clDataList()); // no sub-groups
        for (const std::string& alias : m_roomOrder[groupId]) members.AddList(MemberEntry(alias, "127.0.0.1", {}));
        g.AddList(members);
        Notice(id, 53, g);
        return;
    }
    case 8: { // LB_GROUPLEAVE: group
        // The erase is also the membership test: 0 removed means the player was not in the group,
        // and nothing is announced.
        if (!player.groups.erase(groupId)) return Fail(id, 8, clTestLobbyReason::NoSuchGroup, groupId);
        Answer(id, 8, self);
        LeaveRoom(player, groupId);
        return;
    }
    case 10:   // LB player kick: room, player, reason
    case 27: { // LB_MASTERNEW: room, alias; both for the room's master only
        std::string alias, reason;
        auto order = m_roomOrder.find(groupId);
        const bool master = order != m_roomOrder.end() && !order->second.empty() && order->second.front() == player.alias;
        if (!Text(f, 1, alias)) return Fail(id, number, clTestLobbyReason::Malformed, groupId);
        // The result is ignored, so a kick without a reason still goes through.
        if (number == 10) Text(f, 2, reason);
        auto target = std::find_if(m_players.begin(), m_players.end(), [&](const auto& e) {
            return e.second.alias == alias && e.second.groups.count(groupId);
        });
        // The target must be another logged-in connection in the same room, so scripted members
        // can be neither kicked nor made master. Past this point order is known to be valid, and
        // the hand-over below dereferences it.
        if (!master || target == m_players.end() || target->first == id) {
            // The refusal carries what the answer would: the alias, the room.
            clDataList why, r;
            why.AddNumber(clTestLobbyReason::Refused);
            why.AddString(alias.c_str());
            why.AddNumber(groupId);
            r.AddNumber(number);
            r.AddList(why);
            return Send(id, LobbyMsg, Wrap(Failure, r));
        }
        clDataList done;
        done.AddString(alias.c_str());
        done.AddNumber(groupId);
        Answer(id, number, done);
        if (number == 27) {
            // Moves the new master to the front and keeps the others in order: alice, bob, carol
            // with a hand-over to carol becomes carol, alice, bob.
            auto& members = order->second;
            members.erase(std::remove(members.begin(), members.end(), alias), members.end());
            members.insert(members.begin(), alias);
            MasterChanged(groupId);
            return;
        }
        clDataList kick;
        kick.AddNumber(groupId);
        kick.AddString(reason.c_str());
        Notice(target->first, 61, kick);
        // The group goes before LeaveRoom is called, as that method expects. The kick-out is
        // queued already, so the kicked player hears it before the leave notice.
        target->second.groups.erase(groupId);
        LeaveRoom(target->second, groupId);
        return;
    }
    case 17: { // LB_MATCHSTART: answered, and the room hears the match started
        if (!player.groups.count(groupId)) return Fail(id, number, clTestLobbyReason::NoSuchGroup, groupId);
        Answer(id, number, self);
        clDataList started;
        started.AddNumber(groupId);
        // A room's counter is created as 0 on first use and raised before it is sent, so the first
        // start says 1 and the second 2.
        started.AddNumber(++m_matchesStarted[groupId]);
        ToRoom(groupId, 62, started);
        return;
    }
    // Only adds and announces the room: its creator is not a member and becomes master by joining
    // first. A failure echoes the name, since there is no room id yet.
    case 12: { // LB_ROOMCREATE: parent, name, text, max players, two numbers, data, three texts
        std::string name;
        int32_t maxPlayers = 0;
        if (groupId != LobbyId || !Text(f, 1, name) || !f.GetNumber(maxPlayers, 3)) {
            clDataList why, r;
            why.AddNumber(clTestLobbyReason::Malformed);
            why.AddString(name.c_str());
            r.AddNumber(int32_t(12));
            r.AddList(why);
            return Send(id, LobbyMsg, Wrap(Failure, r));
        }
        const Room room{m_nextRoom++, name, maxPlayers};
        m_rooms.push_back(room);
        clDataList created;
        created.AddNumber(room.id);
        created.AddString(name.c_str());
        created.AddNumber(ServerId);
        Answer(id, 12, created);
        ToLobby(-1, 54, RoomRecord(room));
        return;
    }
    case 14: { // the parent group: the lobby is at the top, every room in the lobby
        if (groupId != LobbyId && !FindRoom(groupId)) return Fail(id, 14, clTestLobbyReason::NoSuchGroup, groupId);
        clDataList parent = self;
        // Appends the parent to the group asked about: room 1000 gives [1000, 100] and the lobby
        // [100, 0], 0 standing for no parent.
        parent.AddNumber(groupId == LobbyId ? int32_t(0) : LobbyId);
        return Answer(id, 14, parent);
    }
    case 16: // LB_MATCHFINISHED
    case 15: // LB_GAMESTART
    case 31: // LB_UPDATEGROUPSETTINGS
    case 33: // LB_GAMEREADY
    case 41: // LB_GAMEUPDATEINFO
        if (!player.groups.count(groupId)) return Fail(id, number, clTestLobbyReason::NoSuchGroup, groupId);
        return Answer(id, number, self);
    case 32: { // LB_UPDATEPING: group, ping; the lobby hears of it
        int32_t ping = 0;
        f.GetNumber(ping, 1);
        clDataList entry, notice;
        entry.AddString(player.alias.c_str());
        entry.AddNumber(ping);
        notice.AddNumber(groupId);
        notice.AddList(entry);
        // There is no separate answer; a sender who is in the lobby gets this same notice.
        ToLobby(-1, 32, notice);
        return;
    }
    default:
        return Fail(id, number, clTestLobbyReason::Unsupported, groupId);
    }
}

clDataList clTestLobbyServer::MemberEntry(const std::string& alias, const std::string& address,
                                          const std::set<int32_t>& groups)
{
    clDataList m, others;
    m.AddString(alias.c_str());
    m.AddNumber(int32_t(0));
    m.AddString(address.c_str());
    m.AddString(address.c_str());
    m.AddBinaryItem(clDataBin());
    for (int32_t other : groups)
        if (other != LobbyId) others.AddNumber(other);
    m.AddList(others);
    m.AddNumber(int32_t(0));
    return m;
}

void clTestLobbyServer::AddMemberBurst(int count, int runningEvery)
{
    for (int i = 0; i < count; ++i) {
        const int n = int(m_scripted.size()) + 1;
        char alias[24];
        std::snprintf(alias, sizeof alias, "member%03d", n);
        Scripted m{alias,
                   "127.0." + std::to_string(((n - 1) / 250) % 256) + "." + std::to_string((n - 1) % 250 + 1)};
        // Goes by the member's number, not its place in this burst: with runningEvery 3, members
        // 3, 6 and 9 play, whichever burst made them.
        if (runningEvery > 0 && n % runningEvery == 0) {
            // One running room serves all bursts. It is announced before the join notice that
            // names it, so clients know the room by then.
            if (!m_runningRoom) {
                m_runningRoom = m_nextRoom++;
                m_rooms.push_back(Room{m_runningRoom, "game in play", 16, RunningFlag});
                ToLobby(-1, 54, RoomRecord(m_rooms.back()));
            }
            m.room = m_runningRoom;
        }
        m_scripted.push_back(m);
        // A member joining the lobby, then (in a running game) its room.
        for (const int32_t group : {LobbyId, m.room}) {
            // A lobby-only member has room 0 and gives one join notice; a playing member gives
            // two, the lobby's first.
            if (!group) continue;
            clDataList joined;
            joined.AddString(m.alias.c_str());
            joined.AddNumber(int32_t(0));
            joined.AddNumber(group);
            joined.AddString(m.address.c_str());
            joined.AddString(m.address.c_str());
            joined.AddBinaryItem(clDataBin());
            ToLobby(-1, 50, joined);
        }
    }
}

void clTestLobbyServer::DropAll()
{
    // The ids are gathered first so that the walk over m_list is finished before Disconnect starts
    // closing its connections.
    std::vector<int> ids;
    for (auto& [id, e] : m_list) ids.push_back(id);
    for (int id : ids) m_list.Disconnect(id);
    m_players.clear();
    // Held answers are addressed by connection id and go with their connections.
    m_out.clear();
}

// Queues count notices for each logged-in player, in the lobby or not: two players and a count of
// 3 make six messages. They skip the scripted delay and go out with the next Pump.
void clTestLobbyServer::SendNoticeBurst(int count)
{
    for (const auto& [id, p] : m_players)
        for (int i = 0; i < count; ++i) Notice(id, 65, One(LobbyId), false);
}
