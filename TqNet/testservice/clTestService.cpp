#include "testservice/clTestService.h"
#include "testservice/clTestWire.h"

#include "connection/clSocket.h"
#include "connection/clTrace.h"

#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
constexpr uint8_t KindRouter = 1, KindPlayer = 4;
constexpr int32_t KeepAliveSeconds = 30;
constexpr int32_t ReceiveTimeout = 180;

using cltest::AddBinary32;
using cltest::Int32;
using cltest::Text;

uint16_t ChosenPort(clConnectList& list, uint16_t wanted)
{
    // The search walks upwards from a port the system just released.
    if (wanted == 0) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
            wanted = ntohs(sa.sin_port);
        if (fd >= 0) ::close(fd);
        if (wanted == 0) wanted = 20000;
    }
    const int got = list.ReservePorts(wanted, clConnectList::SearchPorts);
    return got > 0 ? uint16_t(got) : 0;
}
} // namespace

clTestService::clTestService()
    : m_router(clConnectFlagTCP, KeepAliveSeconds, KindRouter, KindPlayer, ReceiveTimeout),
      m_wait(clConnectFlagTCP, KeepAliveSeconds, KindRouter, KindPlayer, ReceiveTimeout),
      m_arena(clConnectFlagTCP, KeepAliveSeconds, 2, KindPlayer, ReceiveTimeout)
{
    for (clReadyPump* pump : {&m_routerPump, &m_waitPump, &m_arenaPump}) {
        pump->ShedIdle(true);
        pump->ShareInputBudget(&m_budget);
    }
    m_lobby.Ready().ShareInputBudget(&m_budget);
    // The chat speaks as the user the service logged in: the chat protocol
    // carries no ticket of the login, so a chat registration is bound to a
    // login by its real name (the user), its nick (his nickname, else his
    // name) and its address (that of his wait-module connection).
    m_chat.SetAdmission([this](const std::string& nick, const std::string& realName, const std::string& address) {
        for (const auto& [id, alias] : m_players) {
            if (strcasecmp(alias.c_str(), realName.c_str()) != 0) continue;
            auto record = m_records.find(alias);
            const std::string own = record != m_records.end() && !record->second.nickname.empty()
                                        ? record->second.nickname
                                        : alias;
            char at[64] = {};
            if (strcasecmp(nick.c_str(), own.c_str()) == 0 && m_wait.GetAddress(id, at) && address == at) return true;
        }
        return false;
    });
}

clTestService::~clTestService() = default;

bool clTestService::Start(uint16_t routerPort, uint16_t waitPort, uint16_t chatPort)
{
    // Loopback only: every socket the layer binds to address 0 takes 127.0.0.1.
    clSetLocalAddressValue(htonl(INADDR_LOOPBACK));
    m_routerPort = ChosenPort(m_router, routerPort);
    m_waitPort = ChosenPort(m_wait, waitPort);
    m_lobby.SetPort(ChosenPort(m_lobby.Listener(), 0)); // lobby
    return m_routerPort && m_waitPort && StartArena() && m_lobby.Port() && m_chat.Start(chatPort);
}

size_t clTestService::Room() const
{
    const size_t open = AllConnections();
    return open >= m_totalConnections ? 0 : m_totalConnections - open;
}

size_t clTestService::RefusedConnections() const
{
    return m_routerPump.Refused() + m_waitPump.Refused() + m_arenaPump.Refused() + m_lobby.Ready().Refused();
}

size_t clTestService::ShedConnections() const { return m_routerPump.Shed() + m_waitPump.Shed() + m_arenaPump.Shed(); }

uint64_t clTestService::ConnectionPumps() const
{
    return m_routerPump.Pumps() + m_waitPump.Pumps() + m_arenaPump.Pumps() + m_lobby.Ready().Pumps();
}

void clTestService::Pump()
{
    m_routerPump.AcceptAll(m_perListener, Room());
    m_waitPump.AcceptAll(m_perListener, Room());
    Drain(m_router, false);
    Drain(m_wait, true);
    const int64_t now = clNowMs();
    for (auto it = m_out.begin(); it != m_out.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        (it->wait ? m_wait : m_router).SendMessage(it->id, it->type, KindRouter, KindPlayer, it->payload);
        it = m_out.erase(it);
    }
    m_lobby.SetLimits(m_perListener, Room() + m_lobby.Connections());
    m_lobby.Pump(); // lobby
    m_routerPump.Engine([](int) {});
    m_waitPump.Engine([this](int removed) {
        auto gone = m_players.find(removed);
        if (gone == m_players.end()) return;
        const std::string alias = gone->second;
        m_players.erase(gone);
        if (m_presence.erase(alias) && !FindPlayer(alias)) TellListers(alias);
    });
    PumpArena();
    m_chat.Pump();
}

void clTestService::WaitForInput(int ms) const
{
    pollfd fds[3];
    nfds_t n = 0;
    for (const clReadyPump* pump : {&m_routerPump, &m_waitPump, &m_arenaPump})
        if (pump->ReadinessFd() >= 0) fds[n++] = pollfd{pump->ReadinessFd(), POLLIN, 0};
    poll(fds, n, ms);
}

void clTestService::Drain(clConnectList& list, bool wait)
{
    int id = 0;
    while (clMessage* m = list.GetTCPMessage(id)) {
        if (m->m_kind == clMessageKindService) {
            const auto& tq = static_cast<const clTqMessage&>(*m);
            if (tq.m_payload) {
                // A keep-alive alone leaves the connection idle.
                if (tq.m_type != clStillAliveType) (wait ? m_waitPump : m_routerPump).NoteActive(id);
                if (wait) HandleWait(id, tq);
                else HandleRouter(id, tq);
            }
        }
        delete m;
    }
}

bool clTestService::Take(Refusal& refusal, int32_t& reason)
{
    if (refusal.count <= 0) return false;
    --refusal.count;
    reason = refusal.reason;
    return true;
}

void clTestService::Queue(bool wait, int id, uint8_t type, const clDataList& payload, bool delayed)
{
    m_out.push_back(Outgoing{clNowMs() + (delayed ? m_delayMs : 0), wait, id, type, payload});
}

void clTestService::Answer(bool wait, int id, uint8_t request, const clDataList* data)
{
    clDataList reply;
    reply.AddBinary(&request, 1);
    if (data) reply.AddList(*data);
    Queue(wait, id, 38, reply);
}

// A page or peer block for a player not logged in: the failure list names him.
void clTestService::RefuseUnknown(int id, uint8_t request, const std::string& player)
{
    clDataList reply, why;
    reply.AddBinary(&request, 1);
    AddBinary32(why, clTestReason::UnknownPlayer);
    why.AddString(player.c_str());
    reply.AddList(why);
    Queue(true, id, 39, reply);
}

void clTestService::Refuse(bool wait, int id, uint8_t request, int32_t reason)
{
    clDataList reply, why;
    reply.AddBinary(&request, 1);
    AddBinary32(why, reason);
    reply.AddList(why);
    Queue(wait, id, 39, reply);
}

void clTestService::HandleRouter(int id, const clTqMessage& m)
{
    const clDataList& p = *m.m_payload;
    switch (m.m_type) {
    case 102: { // LOGIN: alias, password, version, public-address flag
        std::string alias, password;
        int32_t reason;
        if (!Text(p, 0, alias) || !Text(p, 1, password)) return Refuse(false, id, 102, clTestReason::Malformed);
        ++m_routerLogins;
        m_lastPassword = password;
        if (Take(m_refuseRouter, reason)) return Refuse(false, id, 102, reason);
        auto kept = m_passwords.find(alias);
        if (kept != m_passwords.end()) {
            if (kept->second != password) return Refuse(false, id, 102, clTestReason::WrongPassword);
            ++m_passedRouter[alias];
        }
        // Item 1: the caller's address as this router sees it (clients that
        // read only the result ignore it).
        if (m_bareLogins) return Answer(false, id, 102, nullptr);
        clDataList where;
        where.AddString(m_callerAddress.empty() ? "127.0.0.1" : m_callerAddress.c_str());
        return Answer(false, id, 102, &where);
    }
    case 93: { // JOINWAITMODULE: the wait module's address and port
        clDataList where;
        where.AddString("127.0.0.1");
        AddBinary32(where, m_waitPort);
        return Answer(false, id, 93, &where);
    }
    default:
        HandleDedicated(id, m);
        return; // anything else a router ignores
    }
}

bool clTestService::HandleDedicated(int id, const clTqMessage& m)
{
    const clDataList& p = *m.m_payload;
    const uint8_t type = m.m_type;
    if (type != 217 && type != 213 && type != 214) return false;
    m_dedicatedLog.push_back(type);
    if (m_silentDedicated) return true;
    int32_t head = 0, reason = 0;
    if (!p.GetNumber(head, 0) || head != 13) {
        Refuse(false, id, type, clTestReason::Malformed);
        return true;
    }
    if (type == 217) {
        std::string game;
        if (!Text(p, 1, game)) return Refuse(false, id, type, clTestReason::Malformed), true;
        clDataList entries;
        for (const DedicatedGroup& g : m_dedicatedGroups[game]) {
            clDataList e;
            e.AddNumber(g.first);
            e.AddNumber(g.groupId);
            e.AddString(g.name.c_str());
            e.AddNumber(g.fourth);
            entries.AddList(e);
        }
        Answer(false, id, type, &entries);
        return true;
    }
    if (type == 213) {
        clDataList* r = nullptr;
        DedicatedSession s{};
        clDataBin* block = nullptr;
        if (!p.GetNumber(s.groupId, 1) || !p.GetListItemAt(r, 2) || !r || !Text(*r, 0, s.user) ||
            !Text(*r, 1, s.name) || !Text(*r, 2, s.game) || !r->GetNumber(s.maxPlayers, 5) ||
            !r->GetNumber(s.maxVisitors, 6) || !Text(*r, 8, s.password) || !r->GetBinaryItemAt(block, 10) ||
            !Text(*r, 11, s.version) || !Text(*r, 12, s.localAddress))
            return Refuse(false, id, type, clTestReason::Malformed), true;
        if (block) s.block.assign(block->data(), block->size());
        m_registrations.push_back(s);
        if (Take(m_refuseRegister, reason)) return Refuse(false, id, type, reason), true;
        if (!m_renameTo.empty()) {
            s.name = m_renameTo;
            m_renameTo.clear();
        }
        s.sessionId = m_nextSessionId++;
        m_sessions[s.sessionId] = s;
        clDataList a;
        a.AddString("127.0.0.1");
        a.AddNumber(int32_t(27015));
        a.AddNumber(s.sessionId);
        a.AddString(s.name.c_str());
        Answer(false, id, type, &a);
        return true;
    }
    int32_t session = 0;
    if (!p.GetNumber(session, 1)) return Refuse(false, id, type, clTestReason::Malformed), true;
    m_unregistered.push_back(session);
    m_sessions.erase(session);
    Answer(false, id, type, nullptr);
    return true;
}

int clTestService::FindPlayer(const std::string& alias) const
{
    for (const auto& [id, name] : m_players)
        if (name == alias) return id;
    return 0;
}

bool clTestService::IsLoggedIn(const std::string& alias) const { return FindPlayer(alias) != 0; }

void clTestService::HandleWait(int id, const clTqMessage& m)
{
    const clDataList& p = *m.m_payload;
    const uint8_t type = m.m_type;
    if (type == 77) { // LOGINWAITMODULE: alias
        std::string alias;
        int32_t reason;
        if (!Text(p, 0, alias)) return Refuse(true, id, 77, clTestReason::Malformed);
        ++m_waitLogins;
        if (Take(m_refuseWait, reason)) return Refuse(true, id, 77, reason);
        if (m_passwords.count(alias)) {
            auto passed = m_passedRouter.find(alias);
            if (passed == m_passedRouter.end() || passed->second == 0)
                return Refuse(true, id, 77, clTestReason::WrongPassword);
            --passed->second;
        }
        m_players[id] = alias;
        m_waitPump.Keep(id);
        return Answer(true, id, 77, nullptr);
    }
    if (type == 58) return; // keep-alive
    auto self = m_players.find(id);
    if (self == m_players.end()) return Refuse(true, id, type, clTestReason::NotLoggedIn);
    if (HandleSessionOnWait(id, type, p)) return;
    if (HandleFriends(id, self->second, type, p)) return;
    switch (type) {
    case 209: // LOBBY_MSG: the router's lobby answers travel back the same way
        for (const clDataList& answer : m_lobby.RouterAnswers(self->second, p)) Queue(true, id, 209, answer);
        return;
    case 8: return HandleSearch(id, p);
    case 19: { // PLAYERINFO: nickname, alias, names, country, e-mail, address
        std::string alias;
        if (!Text(p, 0, alias)) return Refuse(true, id, 19, clTestReason::Malformed);
        auto record = m_records.find(alias);
        if (record == m_records.end() && !FindPlayer(alias)) return Refuse(true, id, 19, clTestReason::UnknownPlayer);
        const PlayerRecord r = record != m_records.end() ? record->second : PlayerRecord{alias, "", "", "", ""};
        clDataList info;
        const std::string* texts[] = {&r.nickname, &alias, &r.lastName, &r.firstName, &r.country, &r.email};
        for (const std::string* t : texts)
            info.AddString(t->c_str());
        info.AddString("127.0.0.1");
        return Answer(true, id, 19, &info);
    }
    case 91: { // PEERPLAYER: friend, [size, bytes]; the friend gets a PEERMSG
        std::string target;
        clDataList* block = nullptr;
        if (!Text(p, 0, target) || !p.GetListItemAt(block, 1)) return Refuse(true, id, 91, clTestReason::Malformed);
        const int other = FindPlayer(target);
        if (!other) return RefuseUnknown(id, 91, target);
        // The real sender, whatever the block claims: the receiver checks it.
        clDataList relayed;
        relayed.AddString(self->second.c_str());
        relayed.AddList(*block);
        Queue(true, other, 90, relayed);
        ++m_relayedPeerBlocks;
        clDataList reply;
        const uint8_t request = 91;
        reply.AddBinary(&request, 1);
        reply.AddString(target.c_str());
        return Queue(true, id, 38, reply);
    }
    case 88: { // PAGEPLAYER: [friend], message; the friend gets a PAGER
        clDataList* who = nullptr;
        std::string target, text;
        if (!p.GetListItemAt(who, 0) || !Text(*who, 0, target) || !Text(p, 1, text))
            return Refuse(true, id, 88, clTestReason::Malformed);
        const int other = FindPlayer(target);
        if (!other) return RefuseUnknown(id, 88, target);
        clDataList page;
        page.AddString(self->second.c_str());
        page.AddString(text.c_str());
        page.AddString(clPagerStampOf(static_cast<long long>(time(nullptr))).c_str());
        Queue(true, other, 101, page);
        clDataList reply;
        const uint8_t request = 88;
        reply.AddBinary(&request, 1);
        reply.AddString(target.c_str());
        return Queue(true, id, 38, reply);
    }
    default:
        return; // requests this service does not serve stay unanswered
    }
}

void clTestService::DropAll()
{
    std::vector<int> ids;
    for (auto& [id, e] : m_router) ids.push_back(id);
    for (int id : ids) m_router.Disconnect(id);
    ids.clear();
    for (auto& [id, e] : m_wait) ids.push_back(id);
    for (int id : ids) m_wait.Disconnect(id);
    m_players.clear();
    m_presence.clear();
    m_out.clear();
    DropArenas();
}

void clTestService::SendSystemPages(int count, const char* text)
{
    for (const auto& [id, alias] : m_players)
        for (int i = 0; i < count; ++i) {
            clDataList page;
            AddBinary32(page, i);
            page.AddString(text);
            Queue(true, id, 181, page, false);
        }
}

// ---- arena ----

// What the protocol leaves to the service, decided here: one arena with id
// 1000 holding session ids 1000 to 1999, on 127.0.0.1; new sessions take ids
// from 1001 upwards; a logged-in player is pinged every 10 seconds; a request
// for another arena is refused with UnknownPlayer's code.
namespace clTestArena {
constexpr int32_t Id = 1000;
constexpr int32_t Range = 1000;
constexpr int64_t PingMs = 10000;
} // namespace clTestArena

bool clTestService::StartArena()
{
    m_arenaPort = ChosenPort(m_arena, 0);
    m_nextGroup = clTestArena::Id + 1;
    return m_arenaPort != 0;
}

namespace {
clDataList RootGroupRecord();
} // namespace

bool clTestService::HandleSessionOnWait(int id, uint8_t type, const clDataList& p)
{
    switch (type) {
    case 94: { // LOGINSESSION: the requested games; the answer, then the arena
        Answer(true, id, 94, nullptr);
        clDataList arena;
        AddBinary32(arena, clTestArena::Id);
        AddBinary32(arena, clTestArena::Range);
        arena.AddString("loopback arena");
        arena.AddString("127.0.0.1");
        Queue(true, id, 141, arena);
        // The arena's top-level group from the router too: a client joins an
        // arena only for a request to one of its groups, so a lobby that has
        // sent none yet learns of the group here (the arena repeats it at its
        // login, with the sessions that stand).
        Queue(true, id, 143, RootGroupRecord());
        return true;
    }
    case 82: { // JOINARENA: the arena's port
        uint8_t b[4];
        if (!p.GetBinary(b, 4, 0)) {
            Refuse(true, id, 82, clTestReason::Malformed);
            return true;
        }
        const int32_t arena = Int32(b);
        clDataList l;
        if (arena != clTestArena::Id) {
            clDataList reply, why;
            const uint8_t request = 82;
            reply.AddBinary(&request, 1);
            AddBinary32(why, clTestReason::UnknownPlayer);
            AddBinary32(why, arena);
            reply.AddList(why);
            Queue(true, id, 39, reply);
            return true;
        }
        AddBinary32(l, arena);
        AddBinary32(l, m_arenaPort);
        Answer(true, id, 82, &l);
        return true;
    }
    case 95:  // DISCONNECTSESSION
    case 169: // UPDATEGROUPSIZE
    case 188:
    case 191:
        return true; // taken, unanswered
    default:
        return false;
    }
}

void clTestService::ArenaSend(int id, uint8_t type, const clDataList& payload)
{
    if (id <= 0) return; // a standing session's master, who has no connection
    m_arenaOut.push_back(ArenaOutgoing{clNowMs() + m_arenaDelayMs, id, type, payload});
}

void clTestService::ArenaAnswer(int id, uint8_t request, const clDataList& data)
{
    clDataList reply;
    reply.AddBinary(&request, 1);
    reply.AddList(data);
    ArenaSend(id, 38, reply);
}

void clTestService::HandleArena(int id, const clTqMessage& m)
{
    const clDataList& p = *m.m_payload;
    clDataList one;
    AddBinary32(one, clTestArena::Id);
    switch (m.m_type) {
    case 104: { // LOGINARENA: alias, flag
        std::string alias;
        int32_t reason;
        if (!Text(p, 0, alias)) return;
        ++m_arenaLogins;
        if (Take(m_refuseArena, reason)) return ArenaRefuse(id, 104, reason, clTestArena::Id);
        m_arenaPlayers[id] = clNowMs();
        m_arenaAliases[id] = alias;
        m_arenaPump.Keep(id);
        ArenaAnswer(id, 104, one);
        return AnnounceGroups(id);
    }
    case 58: return; // keep-alive
    case 59: ++m_pingAnswers; return;
    case 206: ++m_networkReports; return;
    default: break;
    }
    if (!m_arenaPlayers.count(id)) return; // nothing before the login
    uint8_t b[4];
    switch (m.m_type) {
    case 26: return CreateSession(id, p);
    case 28: return RequestJoin(id, p);
    case 183: // GETPARENTID: group, its parent (0 for the top-level group); unknown groups unanswered
        if (!p.GetBinary(b, 4, 0)) return;
        if (const int32_t group = Int32(b); group == clTestArena::Id || m_arenaSessions.count(group)) {
            clDataList l;
            AddBinary32(l, group);
            AddBinary32(l, group == clTestArena::Id ? 0 : m_arenaSessions[group].parent);
            ArenaSend(id, 183, l);
        }
        return;
    case 60: return KickPlayer(id, p);
    case 40: // BEGINGAME: the group id back
        if (!p.GetBinary(b, 4, 0)) return;
        {
            clDataList l;
            l.AddBinary(b, 4);
            ArenaAnswer(id, m.m_type, l);
            return BeginGame(id, Int32(b));
        }
    case 205: return BeginClientHostGame(id, p);
    case 32: // LEAVESESSION: unanswered but for the leave notice, which the
             // leaver hears too: his room then marks the session not joined
             // by it, so that a later join of it is asked for again
        if (p.GetBinary(b, 4, 0)) LeaveSession(id, Int32(b), true);
        return;
    case 147: return SetGroupData(id, p);
    case 216: return ReportPing(id, p);
    case 203: { // DEFERREDGAMESTARTED: unanswered; only a master's counts
        if (!p.GetBinary(b, 4, 0)) return;
        auto session = m_arenaSessions.find(Int32(b));
        if (session != m_arenaSessions.end() && session->second.master == id) m_directPlayStarts.push_back(Int32(b));
        return;
    }
    default:
        return; // other session requests stay unanswered
    }
}

void clTestService::ArenaRefuse(int id, uint8_t request, int32_t reason, int32_t groupId)
{
    clDataList reply, why;
    reply.AddBinary(&request, 1);
    AddBinary32(why, reason);
    AddBinary32(why, groupId);
    reply.AddList(why);
    ArenaSend(id, 39, reply);
}

void clTestService::SetGroupData(int id, const clDataList& p)
{
    uint8_t b[4];
    clDataBin* block = nullptr;
    if (!p.GetBinary(b, 4, 0)) return;
    const int32_t group = Int32(b);
    if (!p.GetBinaryItemAt(block, 1)) return ArenaRefuse(id, 147, clTestReason::Malformed, group);
    auto session = m_arenaSessions.find(group);
    if (session == m_arenaSessions.end() || !session->second.members.count(id))
        return ArenaRefuse(id, 147, clTestReason::NotMember, group);
    clDataList answer;
    AddBinary32(answer, group);
    ArenaAnswer(id, 147, answer);
    clDataList data;
    AddBinary32(data, group);
    data.AddBinary(block->data(), uint32_t(block->size()));
    for (int member : session->second.members) {
        if (member == id) continue;
        ArenaSend(member, 148, data);
        ++m_relayedGroupData;
    }
}

void clTestService::ReportPing(int id, const clDataList& p)
{
    uint8_t b[4], ms[2];
    if (!p.GetBinary(b, 4, 0) || !p.GetBinary(ms, 2, 1)) return;
    const int32_t group = Int32(b);
    auto session = m_arenaSessions.find(group);
    if (session == m_arenaSessions.end() || !session->second.members.count(id)) return;
    ++m_pingReports;
    ArenaSession& s = session->second;
    const uint16_t ping = uint16_t(ms[0] | ms[1] << 8);
    s.pings[id] = ping;
    const auto byte = [](uint32_t v) { return uint8_t(v > 255 ? 255 : v); };
    clDataList player; // UPDATEPLAYERPING
    player.AddString(ArenaAlias(id).c_str());
    const uint8_t capped = byte(ping);
    player.AddBinary(&capped, 1);
    AddBinary32(player, group);
    player.AddBinary(ms, 2);
    ToMembers(s, -1, 166, player);
    uint32_t sum = 0, count = 0;
    for (const auto& [member, reported] : s.pings)
        if (s.members.count(member)) sum += reported, ++count;
    clDataList groupPing; // UPDATEGROUPPING
    AddBinary32(groupPing, group);
    const uint8_t mean = byte(count ? sum / count : 0);
    groupPing.AddBinary(&mean, 1);
    auto parent = m_arenaSessions.find(s.parent);
    if (parent != m_arenaSessions.end()) {
        ToMembers(parent->second, -1, 202, groupPing);
    } else {
        for (const auto& [arenaPlayer, alias] : m_arenaAliases) ArenaSend(arenaPlayer, 202, groupPing);
    }
}

std::string clTestService::ArenaAlias(int id) const
{
    auto alias = m_arenaAliases.find(id);
    return alias == m_arenaAliases.end() ? std::string() : alias->second;
}

int32_t clTestService::TopLevelGroup() { return clTestArena::Id; }

int32_t clTestService::AddStandingSession(const std::string& name, const std::string& master,
                                          const std::string& game, int32_t maxPlayers)
{
    ArenaSession s;
    s.name = name;
    s.game = game;
    s.maxPlayers = maxPlayers;
    s.parent = clTestArena::Id;
    s.standingMaster = master;
    s.members = {0};
    s.joinOrder = {0};
    const int32_t group = m_nextGroup++;
    const ArenaSession& stored = m_arenaSessions[group] = std::move(s);
    const clDataList l = SessionRecord(group, stored);
    for (const auto& [player, alias] : m_arenaAliases) ArenaSend(player, 27, l);
    return group;
}

namespace {
// JOINNEW: player, group, visitor flag, addresses.
clDataList JoinNewOf(const std::string& alias, int32_t group)
{
    clDataList l;
    l.AddString(alias.c_str());
    AddBinary32(l, group);
    const uint8_t visitor = 0;
    l.AddBinary(&visitor, 1);
    l.AddString("127.0.0.1");
    l.AddString("127.0.0.1");
    return l;
}

// JOINLEAVE: player, group.
clDataList JoinLeaveOf(const std::string& alias, int32_t group)
{
    clDataList l;
    l.AddString(alias.c_str());
    AddBinary32(l, group);
    return l;
}
} // namespace

void clTestService::CreateSession(int id, const clDataList& p)
{
    // name, game, client version, flag, max players, max visitors, info, password, parent, game version
    ArenaSession s;
    uint8_t b[4];
    if (!Text(p, 0, s.name)) return;
    Text(p, 1, s.game);
    Text(p, 2, s.clientVersion);
    Text(p, 7, s.password);
    Text(p, 9, s.gameVersion);
    if (p.GetBinary(b, 4, 4)) s.maxPlayers = Int32(b);
    if (p.GetBinary(b, 4, 8)) s.parent = Int32(b);
    s.master = id;
    s.members = {id};
    s.joinOrder = {id};
    const int32_t group = m_nextGroup++;
    clDataList answer;
    answer.AddString(s.name.c_str());
    AddBinary32(answer, group);
    ArenaAnswer(id, 26, answer);
    const ArenaSession& stored = m_arenaSessions[group] = std::move(s);
    const clDataList l = SessionRecord(group, stored);
    for (const auto& [player, alias] : m_arenaAliases) ArenaSend(player, 27, l);
    // The creator is its first member, told as every joiner is (his player
    // list's own row, his room's joined mark).
    ArenaSend(id, 31, JoinNewOf(ArenaAlias(id), group));
}

namespace {
// The items a group record starts with: name, id, parent, max players, max
// visitors, players, visitors, master, configuration, info, game.
const char* const kTopLevelName = "Loopback games";

clDataList GroupRecordOf(const std::string& name, int32_t id, int32_t parent, int32_t maxPlayers, int32_t players,
                         const std::string& master, const std::string& game, int32_t configuration = 0)
{
    clDataList l;
    l.AddString(name.c_str());
    AddBinary32(l, id);
    AddBinary32(l, parent);
    AddBinary32(l, maxPlayers);
    AddBinary32(l, 0);
    AddBinary32(l, players);
    AddBinary32(l, 0);
    l.AddString(master.c_str());
    AddBinary32(l, configuration);
    l.AddString("");
    l.AddString(game.c_str());
    return l;
}

// The arena's one top-level group (NEWBASICGROUP, any game allowed).
clDataList RootGroupRecord()
{
    clDataList root = GroupRecordOf(kTopLevelName, clTestArena::Id, 0, 0, 0, "", "");
    root.AddString("");
    return root;
}
} // namespace

clDataList clTestService::SessionRecord(int32_t group, const ArenaSession& s) const
{
    constexpr int32_t kPrivate = 0x1;
    clDataList l = GroupRecordOf(s.name, group, s.parent, s.maxPlayers, int32_t(s.members.size()),
                                 s.master > 0 ? ArenaAlias(s.master) : s.standingMaster, s.game,
                                 s.password.empty() ? 0 : kPrivate);
    l.AddString("");
    l.AddString("");
    l.AddString(s.clientVersion.c_str());
    l.AddString(s.gameVersion.c_str());
    l.AddString("127.0.0.1");
    l.AddString("127.0.0.1");
    return l;
}

void clTestService::AnnounceGroups(int id)
{
    // The arena's one top-level group (NEWBASICGROUP, any game allowed), then
    // the sessions that already stand, so a late player sees them too.
    ArenaSend(id, 143, RootGroupRecord());
    for (const auto& [group, session] : m_arenaSessions)
        if (!session.members.empty()) ArenaSend(id, 27, SessionRecord(group, session));
}

void clTestService::ToMembers(const ArenaSession& session, int except, uint8_t type, const clDataList& payload)
{
    for (int member : session.members)
        if (member != except) ArenaSend(member, type, payload);
}

void clTestService::RequestJoin(int id, const clDataList& p)
{
    // JOINSESSION: group, password, version, visitor flag.
    uint8_t b[4];
    if (!p.GetBinary(b, 4, 0)) return;
    const int32_t group = Int32(b);
    std::string password;
    Text(p, 1, password);
    auto session = m_arenaSessions.find(group);
    if (session != m_arenaSessions.end() && !session->second.members.count(id)) {
        const ArenaSession& s = session->second;
        if (s.sentAway.count(ArenaAlias(id))) return ArenaRefuse(id, 28, clTestReason::SentAway, group);
        if (!s.password.empty() && password != s.password)
            return ArenaRefuse(id, 28, clTestReason::JoinPassword, group);
    }
    clDataList l;
    l.AddBinary(b, 4);
    ArenaAnswer(id, 28, l);
    // Entering the top-level group lists its sessions again: a room window
    // drops the announcements that came before it was in a group.
    if (group == clTestArena::Id) {
        for (const auto& [sessionId, standing] : m_arenaSessions)
            if (!standing.members.empty()) ArenaSend(id, 27, SessionRecord(sessionId, standing));
        return JoinTopLevel(id);
    }
    JoinSession(id, group);
}


void clTestService::JoinTopLevel(int id)
{
    if (!m_topLevelMembers.insert(id).second) return;
    // Its group information (the lobby's chat takes the group's channel from
    // it, the player list shows its members), then who is in it, the joiner
    // too, as a session's members are told.
    clDataList info = GroupRecordOf(kTopLevelName, clTestArena::Id, 0, 0, int32_t(m_topLevelMembers.size()), "", "");
    for (const char* item : {"", "", "", "127.0.0.1", "127.0.0.1"}) info.AddString(item);
    ArenaSend(id, 17, info);
    for (int member : m_topLevelMembers)
        if (member != id) ArenaSend(id, 31, JoinNewOf(ArenaAlias(member), clTestArena::Id));
    const clDataList joined = JoinNewOf(ArenaAlias(id), clTestArena::Id);
    for (int member : m_topLevelMembers) ArenaSend(member, 31, joined);
}

void clTestService::LeaveTopLevel(int id)
{
    if (!m_topLevelMembers.erase(id)) return;
    const clDataList left = JoinLeaveOf(ArenaAlias(id), clTestArena::Id);
    for (int member : m_topLevelMembers) ArenaSend(member, 33, left);
}

void clTestService::KickPlayer(int id, const clDataList& p)
{
    // PLAYERKICK: player, group, reason.
    std::string player, reason;
    uint8_t b[4];
    if (!Text(p, 0, player) || !p.GetBinary(b, 4, 1)) return;
    Text(p, 2, reason);
    const int32_t group = Int32(b);
    auto session = m_arenaSessions.find(group);
    if (session == m_arenaSessions.end()) return;
    ArenaSession& s = session->second;
    if (s.master != id) return ArenaRefuse(id, 60, clTestReason::NotMaster, group);
    int kicked = 0;
    for (int member : s.members)
        if (member != id && ArenaAlias(member) == player) kicked = member;
    if (!kicked) return;
    s.sentAway.insert(player);
    clDataList notice; // PLAYERKICK to the player: group, reason, the session's name
    AddBinary32(notice, group);
    notice.AddString(reason.c_str());
    notice.AddString(s.name.c_str());
    ArenaSend(kicked, 60, notice);
    LeaveSession(kicked, group);
}

void clTestService::JoinSession(int id, int32_t group)
{
    // A join of a session this arena did not create is still answered (tests
    // join made-up ids), but it makes no member.
    auto session = m_arenaSessions.find(group);
    if (session == m_arenaSessions.end() || !session->second.members.insert(id).second) return;
    session->second.joinOrder.push_back(id);
    // The joiner gets the session's group information (its chat panel takes
    // the session's channel from it).
    ArenaSend(id, 17, SessionRecord(group, session->second));
    // The joiner hears who is there already (his player list's rows), and
    // the members hear him; the joiner too: his room marks the session
    // joined by it.
    for (int member : session->second.joinOrder)
        if (member != id && member > 0) ArenaSend(id, 31, JoinNewOf(ArenaAlias(member), group));
    ToMembers(session->second, -1, 31, JoinNewOf(ArenaAlias(id), group));
    AnnounceSize(group, session->second);
}

void clTestService::AnnounceSize(int32_t group, const ArenaSession& session)
{
    // The new number of players (UPDATEGROUPSIZE: a room's list shows its
    // count from this, a record alone leaves a listed row's count as it
    // was), then the session's record again, to every arena player.
    clDataList size;
    AddBinary32(size, group);
    AddBinary32(size, int32_t(session.members.size()));
    const clDataList record = SessionRecord(group, session);
    for (const auto& [player, alias] : m_arenaAliases) {
        ArenaSend(player, 169, size);
        ArenaSend(player, 27, record);
    }
}

void clTestService::LeaveSession(int id, int32_t group, bool ownNotice)
{
    if (group == clTestArena::Id) return LeaveTopLevel(id);
    auto session = m_arenaSessions.find(group);
    if (session == m_arenaSessions.end() || !session->second.members.erase(id)) return;
    ArenaSession& s = session->second;
    std::erase(s.joinOrder, id);
    const clDataList left = JoinLeaveOf(ArenaAlias(id), group);
    if (ownNotice) ArenaSend(id, 33, left);
    ToMembers(s, id, 33, left);
    if (!s.members.empty()) {
        // A master gone from a session that goes on hands it to the member
        // who is there longest: MASTERCHANGED to the members (group, master,
        // his addresses), then the new record.
        if (s.master == id) {
            s.master = s.joinOrder.front();
            clDataList changed;
            AddBinary32(changed, group);
            changed.AddString(ArenaAlias(s.master).c_str());
            changed.AddString("127.0.0.1");
            changed.AddString("127.0.0.1");
            ToMembers(s, -1, 48, changed);
        }
        return AnnounceSize(group, s);
    }
    // The last member gone ends the session: every arena player drops it from
    // his list (SESSIONREMOVE), and its id is never answered again.
    m_arenaSessions.erase(session);
    clDataList removed;
    AddBinary32(removed, group);
    for (const auto& [player, alias] : m_arenaAliases) ArenaSend(player, 34, removed);
}

void clTestService::BeginGame(int id, int32_t group)
{
    auto session = m_arenaSessions.find(group);
    if (session == m_arenaSessions.end() || session->second.master != id) return;
    ToMembers(session->second, -1, 99, StartOf(id, group));
}

clDataList clTestService::StartOf(int master, int32_t group)
{
    char address[132] = "127.0.0.1";
    if (!m_arena.GetAddress(master, address) || !address[0]) std::snprintf(address, sizeof address, "127.0.0.1");
    clDataList l;
    AddBinary32(l, group);
    l.AddString(address);
    AddBinary32(l, 0);
    l.AddString(address);
    return l;
}

void clTestService::BeginClientHostGame(int id, const clDataList& p)
{
    uint8_t b[4];
    if (!p.GetBinary(b, 4, 0)) return;
    const int32_t group = Int32(b);
    auto session = m_arenaSessions.find(group);
    if (session == m_arenaSessions.end() || !session->second.members.count(id))
        return ArenaRefuse(id, 205, clTestReason::NotMember, group);
    const ArenaSession& s = session->second;
    if (s.master != id) return ArenaRefuse(id, 205, clTestReason::NotMaster, group);
    // Only the master starts (and hosts) the game; the others get the answer
    // naming the host, so no member's game is handed the host's part.
    const clDataList start = StartOf(id, group);
    ArenaSend(id, 99, start);
    std::string address;
    Text(start, 1, address);
    clDataList join; // group, session, game, the host's address and port
    AddBinary32(join, group);
    join.AddString(s.name.c_str());
    join.AddString(s.game.c_str());
    join.AddString(address.c_str());
    AddBinary32(join, 0);
    for (int member : s.members)
        if (member != id) ArenaAnswer(member, 205, join);
}

std::string clTestService::SessionMaster(int32_t groupId) const
{
    auto session = m_arenaSessions.find(groupId);
    if (session == m_arenaSessions.end()) return std::string();
    return session->second.master > 0 ? ArenaAlias(session->second.master) : session->second.standingMaster;
}

std::vector<std::string> clTestService::SessionMembers(int32_t groupId) const
{
    std::vector<std::string> out;
    auto session = m_arenaSessions.find(groupId);
    const std::set<int>* members = groupId == clTestArena::Id ? &m_topLevelMembers
                                   : session == m_arenaSessions.end() ? nullptr
                                                                      : &session->second.members;
    if (!members) return out;
    for (int member : *members) {
        auto alias = m_arenaAliases.find(member);
        if (alias != m_arenaAliases.end()) out.push_back(alias->second);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void clTestService::ArenaPlayerGone(int id)
{
    m_arenaPlayers.erase(id);
    // Leaving may end a session (and erase it), so the ids are taken first.
    std::vector<int32_t> groups;
    for (const auto& [group, session] : m_arenaSessions)
        if (session.members.count(id)) groups.push_back(group);
    for (int32_t group : groups) LeaveSession(id, group);
    LeaveTopLevel(id);
    m_arenaAliases.erase(id);
}

void clTestService::PumpArena()
{
    m_arenaPump.AcceptAll(m_perListener, Room());
    int id = 0;
    while (clMessage* m = m_arena.GetTCPMessage(id)) {
        if (m->m_kind == clMessageKindService) {
            const auto& tq = static_cast<const clTqMessage&>(*m);
            if (tq.m_payload) {
                if (tq.m_type != clStillAliveType) m_arenaPump.NoteActive(id);
                HandleArena(id, tq);
            }
        }
        delete m;
    }
    const int64_t now = clNowMs();
    for (auto& [player, last] : m_arenaPlayers) {
        if (now - last < clTestArena::PingMs) continue;
        last = now;
        clDataList ping;
        AddBinary32(ping, clTestArena::Id);
        ArenaSend(player, 59, ping);
    }
    for (auto it = m_arenaOut.begin(); it != m_arenaOut.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        m_arena.SendMessage(it->id, it->type, 2, KindPlayer, it->payload);
        it = m_arenaOut.erase(it);
    }
    m_arenaPump.Engine([this](int removed) { ArenaPlayerGone(removed); });
}

void clTestService::DropArenas()
{
    std::vector<int> ids;
    for (auto& [id, e] : m_arena) ids.push_back(id);
    for (int id : ids) m_arena.Disconnect(id);
    m_arenaPlayers.clear();
    m_arenaAliases.clear();
    m_topLevelMembers.clear();
    for (auto& [group, session] : m_arenaSessions) {
        session.members.clear();
        session.joinOrder.clear();
    }
    m_arenaOut.clear();
}

std::string clPagerStampOf(long long utcSeconds)
{
    const time_t t = static_cast<time_t>(utcSeconds);
    struct tm utc {};
    gmtime_r(&t, &utc);
    char out[32];
    std::snprintf(out, sizeof out, "%03d%02d%02d%02d%02d%02d", utc.tm_year % 1000, utc.tm_mon, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return out;
}
