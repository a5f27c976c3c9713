// CLobbySrvConnectionList: the player's connections to the lobby servers.
//
// The connections are those of CConnectionList, each keyed by its lobby
// server's id. A table records every lobby server the lobby service has heard
// of (from group records, request targets and the router's join answers) with
// the groups it hosts and its state: 0 not joined, 1 join or connect under
// way, 2 logged in. A request for a known server without a connection is held
// until the router has given the server's address, the connection is up and
// the lobby-server login answered; then the held requests go out in order.
// Connects never wait: a connect that is under way is polled by Engine and
// given up after clConnectWaitMs of clNowMs. When a server is lost or cannot
// be joined, the list makes up the replies the lobby service would otherwise
// wait for (a failure answer per held request, a group-removed notice per
// group, a server-lost notice for a logged-in server) and hands them out
// before anything the servers sent. Every made-up reply is kept: each held
// request gets its own answer. Engine also drops servers that hosted no group
// for more than 30 s and reports the list idle after more than 5 s without
// server and reply; both rules run on clNowMs.
// No locks: the process-wide client lock serialises all use.
#pragma once

#include "client/CConnectionList.h"

#include "connection/clSocket.h"

#include <cstdint>
#include <map>

// Reasons the list gives in the failure answers it makes up itself.
namespace clLobbyReason {
constexpr int32_t ConnectFailed = 16;
constexpr int32_t LoginNotSent = 17;
constexpr int32_t UnknownServer = 19;
} // namespace clLobbyReason

constexpr uint8_t clLobbyMsg = 209;
constexpr uint8_t clLobbyServerLogin = 210;
constexpr uint8_t clKindLobbyServer = 2;
constexpr int32_t clLobbyJoinNumber = 3;
constexpr int32_t clLobbyGroupRemoveNumber = 55;
constexpr int32_t clLobbyServerLostNumber = 18;

struct LobbySrvMessage : public virtual ExtAlloc::OverrideAllocOperators {
    int32_t m_groupId = 0;
    int32_t m_serverId = 0;
    uint8_t m_type = clLobbyMsg;
    uint8_t m_destination = 0;
    clDataList m_payload;
};

struct LobbySrvRecord {
    int32_t m_serverId = 0;
    char m_address[129] = {};
    uint16_t m_port = 0;
    uint8_t m_state = 0;
    ExtAlloc::list<int32_t> m_groups;
    int64_t m_emptySinceMs = 0;
};

class CLobbySrvConnectionList : public CConnectionList {
public:
    static constexpr int32_t KeepAliveSeconds = 30;
    static constexpr int64_t IdleLimitMs = 5000;
    static constexpr int64_t EmptyLimitMs = 30000;

    explicit CLobbySrvConnectionList(CConnection* router);
    ~CLobbySrvConnectionList() override;

    bool SendToLobbySrv(int32_t groupId, int32_t serverId, int32_t number, uint8_t destination,
                        const clDataList& payload);
    bool SendToAll(int32_t number, uint8_t destination, const clDataList& payload);
    bool RequestJoin(int32_t serverId);
    // Records the address and starts the connect; true when it is under way
    // (the login goes out once the connection stands, from Engine).
    bool ConnectLobbySrv(int32_t serverId, const char* address, uint16_t port, uint8_t ipAdrPublic);
    bool LoginSucceeded(int32_t serverId);
    void LoginFailed(int32_t serverId, int32_t reason);
    bool AddGroup(int32_t groupId, int32_t serverId);
    bool RemoveGroup(int32_t groupId, int32_t serverId);
    bool LobbySrvLost(int32_t serverId);
    bool AllLobbySrvLost();
    bool DisconnectLobbySrv(int32_t serverId);
    void DisconnectAll();
    bool Engine();
    CCurMessage* GetMessage();
    bool IsKnown(int32_t serverId) const { return m_servers.count(serverId) != 0; }
    bool IsLoggedIn(int32_t serverId) const;
    bool IsConnecting(int32_t serverId) const { return m_connecting.count(serverId) != 0; }
    bool AddLobbySrv(int32_t serverId, const char* address, uint16_t port);
    bool UpdateLobbySrv(int32_t serverId, const char* address, uint16_t port);
    // flags bit 1: a made-up reply; bit 0: a held request.
    void QueueMessage(uint8_t flags, int32_t groupId, int32_t serverId, uint8_t type, uint8_t destination,
                      const clDataList& payload);

    void SetTexts(const char* alias, const char* address, const char* netmask);
    const LobbySrvRecord* Find(int32_t serverId) const;
    // The socket error of the server's last connect attempt, 0 when it had none.
    int32_t LastConnectError(int32_t serverId) const;

    clPointerList<LobbySrvMessage*> m_pendingRequests;
    clPointerList<LobbySrvMessage*> m_replies;
    std::map<int32_t, LobbySrvRecord> m_servers;
    char m_alias[16] = {};
    char m_address[129] = {};
    char m_netmask[129] = {};
    CConnection* m_router = nullptr;
    int64_t m_idleSinceMs = 0;
    uint8_t m_ipAdrPublic = 1;

private:
    // A connect under way: its socket, when it is given up, and its error.
    struct Attempt {
        clSocket socket;
        int64_t deadlineMs = 0;
    };
    LobbySrvRecord* Record(int32_t serverId);
    void QueueFailure(int32_t groupId, int32_t serverId, uint8_t destination, int32_t number, int32_t reason);
    // Polls every connect under way; a finished one joins the connections
    // and sends its login, a failed or late one fails the server's requests.
    void AdvanceConnects();
    bool Established(int32_t serverId, Attempt& attempt);
    bool SendLogin(int32_t serverId);
    void CancelConnect(int32_t serverId);

    std::map<int32_t, Attempt> m_connecting;
    std::map<int32_t, int32_t> m_connectError;
};
