// CArenaConnectionList: the player's connections to the arena servers that
// host game sessions.
//
// The router announces each arena with its id, a range of session ids, a name
// and an address; a session belongs to the arena whose range holds its id. A
// request for an arena without a connection is held: the list asks the router
// to join the arena, connects when the router answers with the port (a
// connect that never waits: the pump finishes it), logs in and sends the held
// requests in order once the arena accepted the login. Whatever cannot be
// delivered, or is lost with an arena, comes back as made-up messages for the
// session service: 142 [id, code] for a request or joined session, 145 [id]
// for an announced session, and one 139 when no arena stays logged in.
// Logged-in arenas without a joined session are dropped after 30 seconds;
// Engine reports false once per period of more than 15 seconds with neither
// an arena nor a notice. Times are seconds of the rule clock (clNowMs).
// No lock: the client lock serialises every call.
#pragma once

#include "client/CConnectAttempt.h"
#include "client/CConnectionList.h"

#include "connection/clPointerMap.h"

#include <ctime>
#include <set>

namespace clArenaCode {
constexpr int32_t NoConnection = 40; // the arena connection could not be opened
constexpr int32_t LoginNotSent = 41; // the login could not be sent
constexpr int32_t NoArena = 43;      // no arena holds the id (or none is logged in)
constexpr int32_t ArenaGone = 44;    // the arena went away while the session was joined
} // namespace clArenaCode

struct ArenaMessage : public virtual ExtAlloc::OverrideAllocOperators {
    ArenaMessage(int32_t id, uint8_t number, uint8_t destination, const clDataList& payload, bool arena);
    ~ArenaMessage();
    ArenaMessage(const ArenaMessage&) = delete;
    ArenaMessage& operator=(const ArenaMessage&) = delete;

    int32_t m_id;
    uint8_t m_number;
    uint8_t m_destination;
    clDataList* m_payload;
    uint8_t m_arena;
};

class CSessionNotice : public virtual ExtAlloc::OverrideAllocOperators {
public:
    CSessionNotice(int32_t code, bool removed) : m_code(code), m_removed(removed) {}
    int32_t m_code;
    uint8_t m_removed;
};

struct ArenaRecord {
    int32_t m_id = 0;
    char m_name[33] = {};
    char m_address[129] = {};
    uint16_t m_port = 0;
    int32_t m_range = 0;
    uint8_t m_state = 0; // 0 not joined, 1 join requested, 2 logged in
    ExtAlloc::list<int32_t> m_sessions;
    std::set<int32_t> m_basicGroups;
    time_t m_emptySince = 0;
    uint8_t m_flag = 0;        // the login flag of the pending connect
    CConnectAttempt m_connect; // the connect in progress, if any
};

class CArenaConnectionList : public CConnectionList {
public:
    static constexpr int32_t KeepAlive = 30;
    static constexpr double IdleSeconds = 15.0;
    static constexpr double EmptySeconds = 30.0;
    static constexpr uint8_t KindArena = 2;

    explicit CArenaConnectionList(CConnection* router);
    ~CArenaConnectionList() override;

    bool AddArena(int32_t arena, int32_t range, const char* name, const char* address);
    bool SendToSession(int32_t session, uint8_t number, uint8_t destination, const clDataList& payload);
    bool SendToArena(int32_t arena, uint8_t number, uint8_t destination, const clDataList& payload);
    bool SendToAll(uint8_t number, uint8_t destination, const clDataList& payload);
    bool RequestJoin(int32_t arena);
    // Records the port and starts the connect; the login goes out when the
    // pump finds the connect done. False when nothing was started.
    bool ConnectArena(int32_t arena, uint16_t port, uint8_t flag);
    bool LoginSucceeded(int32_t arena);
    void LoginFailed(int32_t arena, int32_t reason);
    void AddSession(int32_t session);
    void RemoveSession(int32_t session);
    bool AddBasicGroup(int32_t session);
    bool RemoveBasicGroup(int32_t session);
    bool ArenaLost(int32_t arena);
    bool AllArenasLost();
    bool DisconnectArena(int32_t arena);
    void DisconnectAll();
    int32_t GetArenaOfSession(int32_t session) const;
    int32_t GetLoggedInArena() const;
    bool Engine();
    CCurMessage* GetMessage();
    void DropNotice(int32_t id);
    void QueueReply(int32_t id, uint8_t number, uint8_t destination, clDataList payload);
    void Reset();
    void SetAlias(const char* alias);

    ArenaRecord* Find(int32_t arena);
    // What the owner can look at.
    size_t HeldCount() const { return m_held.size(); }
    size_t NoticeCount() const { return m_noticeOrder.size(); }

    clPointerList<ArenaMessage*> m_held;
    clPointerList<ArenaMessage*> m_replies;
    clPointerMap<int32_t, CSessionNotice*> m_notices;
    ExtAlloc::list<int32_t> m_noticeOrder;
    ExtAlloc::map<int32_t, ArenaRecord> m_arenas;
    char m_alias[36] = {};
    CConnection* m_router;
    time_t m_idleSince = 0;

private:
    void Notice(int32_t id, int32_t code, bool removed);
    bool SendLogin(ArenaRecord& record);
    void FinishConnects();
    bool Adopt(ArenaRecord& record);
    static time_t NowSeconds();
};
