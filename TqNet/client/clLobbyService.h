// clLobbyService: the proxy client's lobby protocol.
//
// Every lobby message is a LOBBY_MSG (209) whose payload is [number, fields]:
// item 0 the lobby message number as decimal text, item 1 a list of the
// message's fields, numbers again as decimal texts. Answers carry 38 or 39 as
// their number and [request number, X] as item 1; on 39, X starts with the
// reason. The one exception is the lobby-server login's answer: a plain
// message of type 38 or 39 whose item 0 is the text 210.
// The service logs the player into the lobby system through the router, sends
// group requests through its lobby-server list (which joins lobby servers on
// demand), and turns what the servers send into calls on its clLobbyCallbacks
// object. Every answer and notice is read item by item with checked readers:
// a missing item or one of another type calls no slot; a display text (a
// reason, a version) is cut to its buffer, a name or address that does not
// fit drops its record; byte blocks are copied at their checked length. Texts
// and bytes handed to a slot live for that call only.
// Used under the process-wide client lock, from the lobby engine's thread.
#pragma once

#include "client/CLobbySrvConnectionList.h"
#include "client/clServiceBase.h"

#include <cstdint>
#include <vector>

class clLobbyService : public clServiceBase<clLobbyCallbacks, clLobbyCB> {
public:
    clLobbyService() = default;
    ~clLobbyService();

    bool Init(CConnection* router, CMsgQueue* queue, const char* alias, const char* localAddress,
              const char* localNetmask);
    bool Reset();

#define CL_LOBBY_SETTER(name, params, args)                                                                        \
    bool Set##name(clLobbyCB::name##Fn fn) { return Register(&clLobbyCB::Set##name, fn); }
    CL_LOBBY_OPERATIONS(CL_LOBBY_SETTER)
#undef CL_LOBBY_SETTER

    // Login and lobby servers.
    bool LobbyLogin(const char* games, uint8_t ipAdrPublic);
    bool DropLobbySrv(int32_t serverId);
    bool DropAllLobbySrv();
    // The router connection is gone: every lobby server is dropped and the
    // borrowed connection forgotten, so that nothing is sent through it.
    bool RouterLost();
    bool IsAlive();
    CCurMessage* GetMessage();

    // Requests.
    bool JoinLobby(int32_t groupId, int32_t serverId, const char* password, int32_t config);
    bool JoinRoom(int32_t groupId, int32_t serverId, const char* password, uint8_t visitor, const char* version,
                  int32_t config);
    bool LeaveGroup(int32_t groupId, int32_t serverId);
    bool CreateRoom(int32_t groupId, int32_t serverId, const char* a, const char* b, uint16_t n1, uint16_t n2,
                    uint16_t n3, const void* data, uint32_t length, const char* c, const char* d, const char* e);
    bool StartMatch(int32_t groupId, int32_t serverId);
    bool MatchFinished(int32_t groupId, int32_t serverId);
    bool NewMaster(int32_t groupId, int32_t serverId, const char* alias);
    bool PlayerKick(int32_t groupId, int32_t serverId, const char* player, const char* reason);
    bool GetParentGroupID(int32_t groupId, int32_t serverId);
    bool UpdatePing(int32_t groupId, int32_t serverId, uint16_t ping);
    bool SubmitMatchResults(int32_t groupId, int32_t serverId, const clDataList& results);
    bool UpdateGroupSettings(int32_t groupId, int32_t serverId, int8_t f1, int8_t f2, int8_t f3, int32_t n1,
                             int32_t n2, const char* text, const void* data, uint32_t length);
    bool GameStart(int32_t groupId, int32_t serverId);
    bool GameConnected(int32_t groupId, int32_t serverId);
    bool GameFinished(int32_t groupId, int32_t serverId);
    bool GameReady(int32_t groupId, int32_t serverId, const void* data, uint32_t length, const char* address,
                   uint16_t port);
    bool GameUpdateInfo(int32_t groupId, int32_t serverId, const void* data, uint32_t length, uint16_t port,
                        const char* address);
    bool PlayerBan(int32_t groupId, int32_t serverId, const char* p, const char* q);
    bool PlayerUnban(int32_t groupId, int32_t serverId, const char* p);
    bool GetPlayerBannedList(int32_t groupId, int32_t serverId);
    bool GroupNumberRequest(int32_t groupId, int32_t serverId, int32_t number);
    bool PlayerGroupGet(const char* alias);
    bool BroadcastData(const void* data, uint32_t length);
    bool Sleep();
    bool WakeUp();

    // The lobby answer envelope of the current message.
    bool CheckReply(int32_t expected, uint8_t& result, int32_t& reason);

    // Lobby-server admission, run as soon as the message is queued.
    bool HandleLobbySrvJoin();
    bool HandleLobbySrvRemoved();
    bool HandleLobbySrvLogin();

    // The lobby engine's handlers, by key.
    bool HandleLobbyLogin();
    bool HandleLobbySrvLost();
    bool HandleIdle();
    // Runs the handler of a key; false when the key has none.
    bool Dispatch(uint16_t key, bool& handled);

    bool HandleGroupNew();
    bool HandleGroupInfo();
    bool HandleGroupRemove();
    bool HandleMemberGroupJoin();
    bool HandleMemberGroupLeave();
    bool HandleGMMembersList();
    bool HandleUpdatePing();
    bool HandleMasterChange();
    bool HandleGroupConfigUpdate();
    bool HandlePlayerBannedList();

    bool HandleJoinLobby();
    bool HandleJoinRoom();
    bool HandleCreateRoom();
    bool HandleStartMatch();
    bool HandleMatchFinished();
    bool HandleMasterNew();
    bool HandlePlayerKick();
    bool HandleGetParentGroupID();
    bool HandleGroupLeave();
    bool HandleUpdateGroupSettings();
    bool HandleMatchResults();
    bool HandleGameStart();
    bool HandleGameReady();
    bool HandleGameUpdateInfo();
    bool HandlePlayerBan();
    bool HandlePlayerUnban();
    bool HandleLobbyMessage42();

    bool HandleMatchStarted();
    bool HandleMatchReady();
    bool HandleGameStarted();
    bool HandleWakeUp();
    bool HandleKickOut();
    bool HandleLobbyMessage63();
    bool HandleLobbyMessage66();
    bool HandlePlayerGroupGet();

    bool IsRunning() const { return m_running != 0; }
    void SetRunning(bool on) { m_running = on ? 1 : 0; }

    CLobbySrvConnectionList* m_list = nullptr;
    uint8_t m_running = 0;
    uint8_t m_ipAdrPublic = 1;

private:
    struct Answer;
    struct Record;
    bool Usable() const { return m_list && m_running; }
    bool Group(int32_t groupId, int32_t serverId, int32_t number, const clDataList& fields);
    bool Broadcast(int32_t number, const clDataList& fields);
    bool Router(int32_t number, const clDataList& fields);
    // The current message's fields when it is the notice of the key.
    const clDataList* Notice(int32_t key);
    bool FetchAnswer(int32_t key, Answer& answer);
    // Answers of one form; Slot is the callback operation they call.
    template <auto Slot>
    bool ResultGroup(int32_t key);
    template <auto Slot>
    bool JoinAnswer(int32_t key);
    template <auto Slot>
    bool BanAnswer(int32_t key);
    bool ParseRecord(const clDataList& fields, bool lobby, Record& record);
    void ReportRecord(const Record& record, bool info);
    void ApplyStopRule();
    int32_t ServerOfCurrent() const { return m_current ? int32_t(m_current->m_source) : 0; }
};
