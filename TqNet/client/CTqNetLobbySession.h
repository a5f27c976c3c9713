// CTqNetLobbySession: the lobby service wrapper. Each method takes the client
// lock, calls the lobby entry point of the same name and releases the lock,
// returning the entry point's result; LobbySend_UpdatePlayerGroupPing has no
// lobby request and returns false.
//
// Beside it live the 20 lobby callbacks the facade registers and the lobby
// listener. Each callback posts one incoming message whatever the result,
// except the lobby login: its acceptance is posted and sets the success
// event, its refusal stores the reason as the facade's last error and sets
// the failure event. A lost lobby server clears the facade's session and
// lobby flags before its notice is posted. Room and lobby records lose their
// info length; their info bytes become the info text, read no further than
// the given length or the first zero byte.
#pragma once

#include "client/CTqClientSyncroObject.h"

#include "mfc/CString.h"

#include <cstdint>

class CTqNetLobbySession : public CTqClientSyncroObject {
public:
    bool Lobby_Engine();
    // The sockets the lobby listener waits on (its lobby servers'); their count.
    int Lobby_Sockets(int* out, int max);
    bool LobbySend_Login(const char* requestedGames, int ipAdrPublic);
    bool LobbySend_Disconnect(int32_t server);
    bool LobbySend_DisconnectAll();
    bool LobbySend_JoinLobby(int32_t groupId, int32_t server, const char* password, int32_t config);
    bool LobbySend_JoinRoom(int32_t groupId, int32_t server, const char* password, uint8_t visitor,
                            const char* version, int32_t config);
    bool LobbySend_LeaveGroup(int32_t groupId, int32_t server);
    bool LobbySend_CreateRoom(int32_t groupId, int32_t server, const char* a, const char* b, uint16_t n1, uint16_t n2,
                              uint16_t n3, const void* data, uint32_t length, const char* c, const char* d,
                              const char* e);
    bool LobbySend_StartMatch(int32_t groupId, int32_t server);
    bool LobbySend_NewMaster(int32_t groupId, int32_t server, const char* alias);
    bool LobbySend_PlayerKick(int32_t groupId, int32_t server, const char* player, const char* reason);
    bool LobbySend_MatchFinished(int32_t groupId, int32_t server);
    bool LobbySend_GetParentGroupID(int32_t groupId, int32_t server);
    bool LobbySend_InitMatchResults(uint32_t matchId);
    bool LobbySend_SetMatchResult(const char* alias, uint32_t fieldId, int32_t value);
    bool LobbySend_SubmitMatchResult(int32_t groupId, int32_t server);
    bool LobbySend_ClearMatchResult();
    bool LobbySend_UpdatePing(int32_t groupId, int32_t server, uint16_t ping);
    bool LobbySend_UpdatePlayerGroupPing(int32_t groupId, uint16_t ping);

    // Registers the 20 lobby callbacks under the lock.
    void RegisterCallbacks();
};

CTqNetLobbySession& TqNetLobbyWrapper();

UINT LobbyListenerThread(void* param);

// The info text of a record: the bytes up to the first zero or the length.
CString LobbyInfoText(const void* info, int32_t length);
