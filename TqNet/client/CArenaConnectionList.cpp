/*
 * Routes requests to arena connections and turns what fails into messages for the caller. A
 * request with no connection waits in m_held while its arena moves from state 0 to 1 (join sent)
 * and 2 (login accepted); ConnectArena, FinishConnects and LoginSucceeded must follow in that
 * order, and LoginFailed leads back to 0. Engine has to be called repeatedly, because it alone
 * finishes connects, finds dead connections and runs the timeouts. GetMessage hands out notices
 * first, then queued replies, then received traffic. The arena id is the key that ties a record to
 * its connection in the inherited list.
 */
#include "client/CArenaConnectionList.h"

#include "client/clServiceBase.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr uint8_t kJoinArena = 82, kLoginArena = 104, kNotAccessible = 142, kDeleteBasicGroup = 145,
                  kArenaDisconnection = 139;

// Null text becomes an empty string, and longer text is cut to fit the terminator: the 36-byte
// alias keeps at most 35 characters. The capacity must not be 0, or nothing is terminated.
void CopyCut(char* out, const char* text, size_t capacity)
{
    std::snprintf(out, capacity, "%s", text ? text : "");
}
} // namespace

// Takes its own copy of the payload, so a held request does not depend on the caller's list.
ArenaMessage::ArenaMessage(int32_t id, uint8_t number, uint8_t destination, const clDataList& payload, bool arena)
    : m_id(id), m_number(number), m_destination(destination), m_payload(new clDataList(payload)), m_arena(arena)
{
}

ArenaMessage::~ArenaMessage()
{
    // A held join or creation carries a password.
    clWipeTexts(*m_payload);
    delete m_payload;
}

CArenaConnectionList::CArenaConnectionList(CConnection* router) : m_router(router) {}

CArenaConnectionList::~CArenaConnectionList()
{
    // Reset closes connections through their arena records; the DeleteRange after it frees any
    // connection still in the list.
    Reset();
    DeleteRange(begin(), end());
}

time_t CArenaConnectionList::NowSeconds()
{
    // In the first second the division gives 0 (999 ms / 1000), which would read as an unset
    // timer, so 1 is returned instead.
    const time_t now = time_t(clNowMs() / 1000);
    return now ? now : 1; // 0 means unset
}

void CArenaConnectionList::SetAlias(const char* alias) { CopyCut(m_alias, alias, sizeof m_alias); }

ArenaRecord* CArenaConnectionList::Find(int32_t arena)
{
    auto it = m_arenas.find(arena);
    return it == m_arenas.end() ? nullptr : &it->second;
}

bool CArenaConnectionList::AddArena(int32_t arena, int32_t range, const char* name, const char* address)
{
    // A repeated announcement leaves the existing record, with its state and sessions, untouched.
    // A new record starts in state 0; no connection is opened until a request needs one.
    if (m_arenas.count(arena)) return false;
    ArenaRecord& r = m_arenas[arena];
    r.m_id = arena;
    r.m_range = range;
    CopyCut(r.m_name, name, sizeof r.m_name);
    CopyCut(r.m_address, address, sizeof r.m_address);
    return true;
}

int32_t CArenaConnectionList::GetArenaOfSession(int32_t session) const
{
    for (const auto& [id, r] : m_arenas) {
        // Computed in 64 bits: an id near the top of the range must not wrap.
        const int64_t low = id, high = int64_t(id) + int64_t(r.m_range);
        // The upper bound is exclusive: arena 1000 with range 100 holds 1000 to 1099, and 1100
        // belongs elsewhere. A range of 0 holds nothing.
        if (session >= low && session < high) return id;
    }
    return 0;
}

int32_t CArenaConnectionList::GetLoggedInArena() const
{
    for (const auto& [id, r] : m_arenas)
        if (r.m_state == 2) return id;
    return 0;
}

void CArenaConnectionList::DropNotice(int32_t id)
{
    if (!m_notices.count(id)) return;
    m_notices.DeleteByKey(id);
    m_noticeOrder.remove(id);
}

void CArenaConnectionList::Notice(int32_t id, int32_t code, bool removed)
{
    // At most one notice exists per id, and the newest wins and moves to the back. With 5 and 7
    // waiting, a new notice for 5 leaves the order 7, 5.
    DropNotice(id);
    m_notices[id] = new CSessionNotice(removed ? 0 : code, removed);
    m_noticeOrder.push_back(id);
}

void CArenaConnectionList::QueueReply(int32_t id, uint8_t number, uint8_t destination, clDataList payload)
{
    m_replies.push_back(new ArenaMessage(id, number, destination, payload, true));
}

bool CArenaConnectionList::SendToSession(int32_t session, uint8_t number, uint8_t destination,
                                         const clDataList& payload)
{
    // Session 0 means the request is for an arena rather than a session, so a logged-in arena is
    // picked.
    const int32_t arena = session ? GetArenaOfSession(session) : GetLoggedInArena();
    if (arena == 0) {
        Notice(session, clArenaCode::NoArena, false);
        return false;
    }
    ArenaRecord* r = Find(arena);
    if (!r) return false;
    if (!FindById(uint32_t(arena))) {
        // Only state 0 asks the router, so several requests held for one arena cause one join. If
        // the join cannot be sent, the state stays 0 and the next request tries again.
        if (r->m_state == 0) RequestJoin(arena);
        // A true result here means held, not sent. A request without a session is filed under the
        // arena's id and flagged, so LoginSucceeded matches it by arena.
        m_held.push_back(new ArenaMessage(session ? session : arena, number, destination, payload, session == 0));
        return true;
    }
    // Traffic to an arena without joined sessions restarts its empty period, so it is not dropped
    // while in use.
    if (r->m_sessions.empty()) r->m_emptySince = 0;
    return SendToId(uint32_t(arena), number, destination, payload);
}

bool CArenaConnectionList::SendToArena(int32_t arena, uint8_t number, uint8_t destination, const clDataList& payload)
{
    // Unlike SendToSession, an unknown arena gives only false and leaves no notice.
    ArenaRecord* r = Find(arena);
    if (!r) return false;
    if (FindById(uint32_t(arena))) return SendToId(uint32_t(arena), number, destination, payload);
    if (r->m_state == 0) RequestJoin(arena);
    m_held.push_back(new ArenaMessage(arena, number, destination, payload, true));
    return true;
}

bool CArenaConnectionList::SendToAll(uint8_t number, uint8_t destination, const clDataList& payload)
{
    // Goes straight to the base class: no join is requested and nothing is held for arenas without
    // a connection.
    return CConnectionList::SendToAll(number, destination, payload);
}

bool CArenaConnectionList::RequestJoin(int32_t arena)
{
    ArenaRecord* r = Find(arena);
    if (!r || !m_router) return false;
    clDataList join;
    clAddBinary32(join, arena);
    if (!m_router->Send(kJoinArena, clKindRouter, join)) return false;
    // Set only after the router took the request, since ConnectArena accepts a port only in state
    // 1.
    r->m_state = 1;
    return true;
}

bool CArenaConnectionList::ConnectArena(int32_t arena, uint16_t port, uint8_t flag)
{
    ArenaRecord* r = Find(arena);
    if (!r) return false;
    r->m_port = port;
    // The port is recorded even when this refuses. A connect starts only for a requested join with
    // neither a connection nor a pending attempt, so a repeated router answer cannot start a
    // second one.
    if (FindById(uint32_t(arena)) || r->m_state != 1 || r->m_connect.m_state == CConnectAttempt::Pending)
        return false;
    r->m_flag = flag ? 1 : 0;
    if (!r->m_connect.Begin(r->m_address, port)) {
        clWarnTrace("Arena %d: connection to %s:%u failed (%d)\n", arena, r->m_address, unsigned(port),
                    r->m_connect.m_error);
        r->m_state = 0;
        LoginFailed(arena, clArenaCode::NoConnection);
        return false;
    }
    // A connect that completed at once still logs in from the pump, so that
    // every arena takes the same road.
    return true;
}

bool CArenaConnectionList::Adopt(ArenaRecord& r)
{
    auto* c = new CConnection;
    c->m_endpoint = r.m_connect.TakeConnection(KeepAlive, clKindPlayer, KindArena, CConnection::ReceiveTimeout);
    c->m_id = uint32_t(r.m_id);
    c->m_userValue = uint32_t(r.m_range);
    c->m_port = r.m_port;
    CopyCut(c->m_address, r.m_address, sizeof c->m_address);
    if (!c->m_endpoint) {
        delete c;
        return false;
    }
    // Inserts in ascending id order: with 10 and 30 present, 20 goes in before 30.
    auto it = begin();
    while (it != end() && int32_t((*it)->m_id) <= r.m_id) ++it;
    insert(it, c);
    return true;
}

bool CArenaConnectionList::SendLogin(ArenaRecord& r)
{
    clDataList login;
    login.AddString(m_alias);
    login.AddBinary(&r.m_flag, 1);
    // Sends by id, so Adopt must have put the connection into the list first.
    return SendToId(uint32_t(r.m_id), kLoginArena, KindArena, login);
}

void CArenaConnectionList::FinishConnects()
{
    ExtAlloc::vector<int32_t> failed, connected;
    for (auto& [id, r] : m_arenas) {
        const auto state = r.m_connect.Poll();
        if (state == CConnectAttempt::Done) connected.push_back(id);
        else if (state == CConnectAttempt::Failed) failed.push_back(id);
    }
    for (int32_t id : connected) {
        ArenaRecord* r = Find(id);
        if (!r) continue;
        if (!Adopt(*r)) {
            // Joins the failed list, which is handled below, so its held requests come back with
            // NoConnection too.
            failed.push_back(id);
            continue;
        }
        if (!SendLogin(*r)) {
            r->m_state = 0;
            LoginFailed(id, clArenaCode::LoginNotSent);
        }
    }
    for (int32_t id : failed) {
        ArenaRecord* r = Find(id);
        if (!r) continue;
        clWarnTrace("Arena %d: connection to %s:%u failed (%d)\n", id, r->m_address, unsigned(r->m_port),
                    r->m_connect.m_error);
        r->m_connect.Cancel();
        r->m_state = 0;
        LoginFailed(id, clArenaCode::NoConnection);
    }
}

bool CArenaConnectionList::LoginSucceeded(int32_t arena)
{
    ArenaRecord* r = Find(arena);
    if (!r) return false;
    r->m_state = 2;
    for (auto it = m_held.begin(); it != m_held.end();) {
        ArenaMessage* m = *it;
        // With arena 1000 and range 100, a flagged message matches by id 1000 itself, while a
        // session message for 1005 matches through the range.
        const bool mine = m->m_arena ? m->m_id == arena : GetArenaOfSession(m->m_id) == arena;
        if (!mine) {
            ++it;
            continue;
        }
        SendToId(uint32_t(arena), m->m_number, m->m_destination, *m->m_payload);
        it = m_held.DeleteAt(it);
    }
    return true;
}

void CArenaConnectionList::LoginFailed(int32_t arena, int32_t reason)
{
    ArenaRecord* r = Find(arena);
    if (!r) return;
    r->m_state = 0;
    for (auto it = m_held.begin(); it != m_held.end();) {
        ArenaMessage* m = *it;
        // A request held for the arena itself names the arena's id, which the
        // arena's own range holds.
        if (GetArenaOfSession(m->m_id) != arena) {
            ++it;
            continue;
        }
        // Copied first because DeleteAt frees the message. Several held requests for one session
        // end as a single notice.
        const int32_t id = m->m_id;
        it = m_held.DeleteAt(it);
        Notice(id, reason, false);
    }
}

void CArenaConnectionList::AddSession(int32_t session)
{
    ArenaRecord* r = Find(GetArenaOfSession(session));
    if (!r) return;
    // Comes before the duplicate check, so a repeated join also clears the empty timer.
    r->m_emptySince = 0;
    for (int32_t s : r->m_sessions)
        if (s == session) return;
    r->m_sessions.push_back(session);
}

void CArenaConnectionList::RemoveSession(int32_t session)
{
    // When the last session goes, the next Engine pass starts the empty period.
    if (ArenaRecord* r = Find(GetArenaOfSession(session))) r->m_sessions.remove(session);
}

bool CArenaConnectionList::AddBasicGroup(int32_t session)
{
    ArenaRecord* r = Find(GetArenaOfSession(session));
    if (!r) return false;
    r->m_basicGroups.insert(session);
    return true;
}

bool CArenaConnectionList::RemoveBasicGroup(int32_t session)
{
    ArenaRecord* r = Find(GetArenaOfSession(session));
    if (!r) return false;
    r->m_basicGroups.erase(session);
    return true;
}

bool CArenaConnectionList::DisconnectArena(int32_t arena)
{
    ArenaRecord* r = Find(arena);
    if (!r) return false;
    // The record stays in m_arenas, so a later request can join the arena again; ArenaLost is what
    // erases it.
    r->m_state = 0;
    r->m_emptySince = 0;
    r->m_connect.Cancel();
    return RemoveById(uint32_t(arena));
}

void CArenaConnectionList::DisconnectAll()
{
    for (auto& [id, r] : m_arenas) DisconnectArena(id);
}

bool CArenaConnectionList::ArenaLost(int32_t arena)
{
    ArenaRecord* r = Find(arena);
    if (!r) return false;
    // The notices must be made before the record is erased, as it owns both collections. An id
    // found in both ends up with the removed notice, because the second call replaces the first.
    for (int32_t s : r->m_sessions) Notice(s, clArenaCode::ArenaGone, false);
    for (int32_t g : r->m_basicGroups) Notice(g, 0, true);
    DisconnectArena(arena);
    m_arenas.erase(arena);
    if (GetLoggedInArena() == 0) {
        // With no arena logged in, pending replies give way to the single disconnection message.
        m_replies.DeleteAll();
        QueueReply(0, kArenaDisconnection, clKindPlayer, clDataList());
    }
    return true;
}

bool CArenaConnectionList::AllArenasLost()
{
    while (!m_arenas.empty()) ArenaLost(m_arenas.begin()->first);
    // Each ArenaLost may have queued its own disconnection message; clearing them leaves exactly
    // one, even if there were no arenas at all.
    m_replies.DeleteAll();
    QueueReply(0, kArenaDisconnection, clKindPlayer, clDataList());
    return true;
}

bool CArenaConnectionList::Engine()
{
    FinishConnects();
    for (uint32_t dead = FirstDeadId(); dead != 0; dead = FirstDeadId()) {
        // Each pass must remove the dead connection, or FirstDeadId would return the same id
        // forever.
        if (!ArenaLost(int32_t(dead))) RemoveById(dead); // a connection without a record cannot stay
    }
    const time_t now = NowSeconds();
    if (m_arenas.empty() && m_noticeOrder.empty()) {
        if (m_idleSince == 0) m_idleSince = now;
        // Strictly more than the limit: idle since 100, the call at 115 still returns true and the
        // one at 116 returns false. Clearing the timer then starts a new period at the next call.
        if (difftime(now, m_idleSince) > IdleSeconds) {
            m_idleSince = 0;
            return false;
        }
        return true;
    }
    m_idleSince = 0;
    ExtAlloc::vector<int32_t> drop;
    for (auto& [id, r] : m_arenas) {
        // Only logged-in arenas without joined sessions time out; a pending join or connect is
        // left alone.
        if (r.m_state != 2 || !r.m_sessions.empty()) continue;
        if (r.m_emptySince == 0) r.m_emptySince = now;
        else if (difftime(now, r.m_emptySince) > EmptySeconds) drop.push_back(id);
    }
    for (int32_t id : drop) DisconnectArena(id);
    return true;
}

CCurMessage* CArenaConnectionList::GetMessage()
{
    if (!m_noticeOrder.empty()) {
        const int32_t id = m_noticeOrder.front();
        CSessionNotice* n = m_notices.count(id) ? m_notices[id] : nullptr;
        clDataList payload;
        clAddBinary32(payload, id);
        uint8_t number = kDeleteBasicGroup;
        if (!n || !n->m_removed) {
            number = kNotAccessible;
            clAddBinary32(payload, n ? n->m_code : clArenaCode::NoArena);
        }
        DropNotice(id);
        // DropNotice returns early when the map has no entry, so the id is taken off the order
        // here; otherwise it would stay at the front and block everything behind it.
        if (!n) m_noticeOrder.remove(id);
        return new CCurMessage(number, &payload, 0);
    }
    if (!m_replies.empty()) {
        ArenaMessage* first = m_replies.front();
        // Copied because the loop deletes the first entry, then goes on comparing. All queued
        // replies with this id are removed, and only the first is delivered.
        const int32_t id = first->m_id;
        auto* message = new CCurMessage(first->m_number, first->m_payload, 0);
        for (auto it = m_replies.begin(); it != m_replies.end();) {
            if ((*it)->m_id == id) it = m_replies.DeleteAt(it);
            else ++it;
        }
        return message;
    }
    return Receive();
}

void CArenaConnectionList::Reset()
{
    // Must come before the clear, since the connections are found through the arena records.
    DisconnectAll();
    m_arenas.clear();
    m_held.DeleteAll();
    m_replies.DeleteAll();
    m_notices.DeleteAll();
    m_noticeOrder.clear();
    m_alias[0] = '\0';
}
