// clSessionService: the game-session protocol. Logs the player into the
// session system through the router, sends the session requests through the
// arena connection list (which joins, connects and logs into arenas as the
// requests need them), keeps game results per group until they are sent, and
// turns the answers and notices from the router and the arenas into calls of
// the session callback object.
//
// Numbers travel as 4-byte blocks, least significant byte first; pings and
// flags as 1-byte blocks, the real ping as 2 bytes. Received texts follow the
// service rule: display texts are cut to their buffer; names and addresses
// that do not fit drop the message. A malformed answer or notice calls no
// slot. Passwords are wiped from every request list once it is sent or held.
#pragma once

#include "client/CArenaConnectionList.h"
#include "client/clServiceBase.h"

#include "connection/clResults.h"

class clSessionService : public clServiceBase<clSessionCallbacks, clSessionCB> {
public:
    // Receiving buffers, terminating zero included.
    static constexpr uint32_t NameSize = 16, GroupNameSize = 36, VersionSize = 33, AddressSize = 129,
                              StartAddressSize = 132, StartAltAddressSize = 148, HostAddressSize = 152,
                              ReasonSize = 152, InfoSize = 1052, GroupTextSize = 1025, ArenaNameSize = 36,
                              ArenaAddressSize = 132;

    clSessionService() = default;
    ~clSessionService();

    bool Init(CConnection* connection, CMsgQueue* queue, const char* alias);
    bool Reset();
    bool Login(const char* loginText, uint8_t ipAdrPublic);
    bool CheckArenas();
    CCurMessage* GetMessage();
    bool AllArenasLost();
    bool ArenasFailed();

    bool CreateSession(const char* groupName, const char* game, const char* clientVersion, const char* gameVersion,
                       int32_t flag, int32_t maxPlayers, int32_t maxKibitzers, const char* gameInfo,
                       const char* password, int32_t parentId);
    bool JoinSession(int32_t groupId, const char* password, const char* version, uint8_t isKibitzer);
    bool LeaveSession(int32_t groupId);
    bool BeginGame(int32_t groupId);
    bool PlayerKick(const char* player, int32_t groupId, const char* reason);
    bool Disconnect();
    bool SetGroupData(int32_t groupId, const void* data, uint32_t size);
    bool GameFinished(int32_t groupId);
    bool NewMaster(int32_t groupId);
    bool RootGroupSizeRequest(const int32_t* ids, int32_t count);
    bool Sleep();
    bool WakeUp();
    bool GetParentID(int32_t groupId);
    bool JoinedQuakeLike(const char* uglyName, const char* addressAndPort);
    bool ChangeRequestedGames(const char* text);
    bool DirectPlayStarting(int32_t groupId);
    bool BeginClientHostGame(int32_t groupId);
    bool GameResult(int32_t groupId);
    bool SetGroupSZData(int32_t groupId, const char* text);
    bool UpdatePlayerGroupPing(int32_t groupId, uint16_t ping);

    bool SetBinaryGameResult(int32_t groupId, const char* player, const char* key, const void* data, uint32_t size);
    bool SetStringGameResult(int32_t groupId, const char* player, const char* key, const char* text);
    bool SetNumericGameResult(int32_t groupId, const char* player, const char* key, int32_t number);

    // Arena management, run as soon as the message arrives.
    bool HandleArenaNew();
    bool HandleArenaRemoved();
    bool HandleJoinArena();
    bool HandleLoginArena();
    bool HandlePing();

    // Answers and notices, run by the session engine.
    bool HandleBeginGame();
    bool HandleBeginClientHostGame();
    bool HandleCreateSession();
    bool HandleDeleteBasicGroup();
    bool HandleGroupData();
    bool HandleGroupInfo();
    bool HandleGroupNotAccessible();
    bool HandleJoinSession();
    bool HandleLoginSession();
    bool HandleMasterChanged();
    bool HandlePlayerKick();
    bool HandleNewBasicGroup();
    bool HandleGetParentId();
    bool HandleJoinNew();
    bool HandleJoinLeave();
    bool HandleSessionNew();
    bool HandleUpdateSessionState();
    bool HandleSessionRemove();
    bool HandleSetGroupData();
    bool HandleStartGame();
    bool HandleUpdatePlayerPing();
    bool HandleUpdateGroupPing();
    bool HandleUpdateGroupSize();
    bool HandleArenaDisconnection();
    bool HandleSetGroupSZData();
    bool HandleGroupSZData();
    // Runs the handler of a session-queue key; false for a key it has none for.
    bool Handle(uint16_t key);

    // Message 206's 4-byte form of a dotted address: up to four decimal
    // parts, each shifted in, stored first octet first.
    static void DottedToNetwork(const char* dotted, uint8_t out[4]);

    CArenaConnectionList* m_arenas = nullptr;
    uint8_t m_active = 0;
    uint8_t m_publicAddress = 1;
    clPointerMap<int32_t, clGameResult*> m_gameResults;

private:
    bool ToSession(int32_t groupId, uint8_t number, clDataList& list);
    bool ToRouter(uint8_t number, const clDataList& list);
    bool GroupOnly(int32_t groupId, uint8_t number);
    clGameResult& Results(int32_t groupId);
    // Fetches the answer and its item-1 list; false when either is malformed.
    bool Answer(uint8_t number, uint8_t& result, int32_t& reason, const clDataList*& list);
    // An answer whose list carries the group id (index 0 on success, 1 on failure).
    bool GroupAnswer(uint8_t number, uint8_t& result, int32_t& reason, int32_t& group);
    // Fetches a notice whose type is the number; its list, or null.
    const clDataList* Notice(uint8_t number);
    bool ArenaAnswer(uint8_t number, uint8_t& result, int32_t& reason, const clDataList*& list, int32_t& arena);
};
