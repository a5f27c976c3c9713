// CTqNetSession: the session (arena) service wrapper. Each method takes the
// client lock, calls the session entry point of the same name and releases
// the lock, returning the entry point's result.
//
// Beside it live the 25 session callbacks (every session operation but the
// group ping) and the session listener. Each callback posts one incoming
// message whatever the result, except the session login: its acceptance is
// posted and sets the success event, its refusal stores the reason as the
// facade's last error and sets the failure event. The arena's disconnection
// notice clears the facade's session and lobby flags before it is posted.
// Group configurations arrive as text and travel in the messages as their
// decimal value (leading digits, 0 when there are none).
#pragma once

#include "client/CTqClientSyncroObject.h"

#include <cstdint>

class CTqNetSession : public CTqClientSyncroObject {
public:
    bool Session_Engine();
    // The sockets the session listener waits on (its arena servers'); their count.
    int Session_Sockets(int* out, int max);
    bool Session_SetBinaryGameResult(int32_t groupId, const char* player, const char* key, const void* data,
                                     uint32_t length);
    bool Session_SetStringGameResult(int32_t groupId, const char* player, const char* key, const char* text);
    bool Session_SetNumericGameResult(int32_t groupId, const char* player, const char* key, int32_t number);
    bool SessionSend_BeginGame(int32_t groupId);
    bool SessionSend_BeginClientHostGame(int32_t groupId);
    bool SessionSend_DirectPlayStarting(int32_t groupId);
    bool SessionSend_CreateSession(const char* groupName, const char* game, const char* clientVersion,
                                   const char* gameVersion, int32_t flag, int32_t maxPlayers, int32_t maxKibitzers,
                                   const char* gameInfo, const char* password, int32_t parentId);
    bool SessionSend_Disconnect();
    bool SessionSend_GameResult(int32_t groupId);
    bool SessionSend_GameFinished(int32_t groupId);
    bool SessionSend_GetParentID(int32_t groupId);
    bool SessionSend_JoinedQuakeLike(const char* uglyName, const char* addressAndPort);
    bool SessionSend_JoinSession(int32_t groupId, const char* password, const char* version, int isKibitzer);
    bool SessionSend_LeaveSession(int32_t groupId);
    bool SessionSend_Login(const char* requestedGames, int ipAdrPublic);
    bool SessionSend_NewMaster(int32_t groupId);
    bool SessionSend_PlayerKick(const char* player, int32_t groupId, const char* reason);
    bool SessionSend_RootGroupSizeRequest(const int32_t* ids, int32_t count);
    bool SessionSend_SetGroupData(int32_t groupId, const void* data, uint32_t length);
    bool SessionSend_SetGroupSZData(int32_t groupId, const char* info);
    bool SessionSend_ChangeRequestedGames(const char* requestedGames);
    bool SessionSend_UpdatePlayerGroupPing(int32_t groupId, uint16_t ping);

    // Registers the session callbacks under the lock.
    void RegisterCallbacks();
};

CTqNetSession& TqNetSessionWrapper();

UINT SessionListenerThread(void* param);

// A configuration text as the messages carry it.
int32_t SessionConfigValue(const char* text);
