// The flat entry points of the proxy client: the only way the rest of the
// network library reaches it. Each acts on the one process-wide CProxyClient
// (made by ProxyCreate, destroyed by ProxyDestroy) and forwards its arguments
// unchanged. Calls outside that span are caller errors. The callers serialise
// them under the client lock. Registration functions (ProxyLoginSet_OnLogin
// and so on) store one plain function in the service's default callback
// object; null clears it.
#pragma once

#include "client/CProxyClient.h"

// Call this before any forwarding function. Calling it again while a client lives keeps that
// client and its state; to start afresh, call ProxyDestroy first.
bool ProxyCreate();
// Ends the life of the client and of pointers obtained from ProxyInstance. ProxyCreate may be
// called again afterwards and makes a new client, so callback registrations have to be made again
// on it.
bool ProxyDestroy();
// The process-wide client, null outside ProxyCreate and ProxyDestroy.
CProxyClient* ProxyInstance();
// The caller owns the buffer and must make it large enough, as no size is passed.
bool ProxyGetLocalIPAddress(char* buffer);

// Both budgets are in milliseconds, receiving first and processing second. The friends, session
// and lobby engines take the same pair, and each service is pumped by its own call.
bool ProxyLogin_Engine(int32_t receiveMs, int32_t processMs);
bool ProxyFriends_Engine(int32_t receiveMs, int32_t processMs);
// The socket of the connection to the service (-1 without one), for a
// listener to wait on; asked under the facade's lock.
int ProxyServiceSocket();
// The session and lobby engines' sockets, as CProxyClient's; 0 without a client.
int ProxySessionSockets(int* out, int max);
// Writes at most max descriptors to out and returns how many. The signature matches
// TqListenerSockets, but these functions take no lock, so a listener's callback has to hold the
// client lock around the call.
int ProxyLobbySockets(int* out, int max);
// Installs a callback object for the service. The caller should assume it must outlive its use,
// since only a pointer is handed over.
bool ProxyLoginSetCallbacks(clLoginCallbacks* callbacks);
bool ProxyFriendsSetCallbacks(clFriendsCallbacks* callbacks);

// The port is 16 bits wide, so a larger integer is narrowed before the call: 65537 would arrive as
// 1.
bool ProxyLoginSend_Connect(const char* address, uint16_t port);
bool ProxyLoginSend_Disconnect();
bool ProxyLoginSend_LoginRouter(const char* alias, const char* password, const char* version, uint8_t ipAdrPublic);
bool ProxyLoginSend_LoginWaitModule(const char* alias);
bool ProxyLoginSend_JoinWaitModule();
bool ProxyLoginSend_PlayerInfo(const char* alias);
bool ProxyLoginSend_Sleep();
bool ProxyLoginSend_WakeUp();
// Seven strings of one type are told apart by position alone, so a swapped pair compiles. Keep the
// order the same in the declaration, the definition and the call.
bool ProxyLoginSend_NewUserRequest(const char* a1, const char* a2, const char* a3, const char* a4, const char* a5,
                                   const char* a6, const char* a7);
bool ProxyLoginSend_ModifyUser(const char* a1, const char* a2, const char* a3, const char* a4, const char* a5);

// Opens the friends connection with a starting status and mood; later changes go through
// ProxyFriendsSend_StatusChange.
bool ProxyFriendsSend_Login(int32_t status, int32_t mood);
bool ProxyFriendsSend_Disconnect();
bool ProxyFriendsSend_AddFriend(const char* friendName, const char* group, int32_t options);
bool ProxyFriendsSend_DelFriend(const char* friendName);
bool ProxyFriendsSend_GetSession(const char* player);
bool ProxyFriendsSend_FriendList();
bool ProxyFriendsSend_PagePlayer(const char* player, const char* message);
// The length counts the bytes of data, which need not be text or end in zero.
bool ProxyFriendsSend_PeerPlayer(const char* player, const void* data, uint32_t length);
bool ProxyFriendsSend_StatusChange(int32_t status, int32_t mood);
bool ProxyFriendsSend_ChangeFriend(const char* friendName, const char* group, int32_t options);
// The last name comes before the first name, and sex sits between the two last strings. Only that
// integer would be caught by the compiler if moved.
bool ProxyFriendsSend_SearchPlayer(const char* alias, const char* lastName, const char* firstName,
                                   const char* country, const char* email, int32_t sex, const char* game);
bool ProxyFriendsSend_GetPlayerScores(const char* player);
bool ProxyFriendsSend_JoinedWebBased(const char* address);
bool ProxyFriendsSend_LeaveWebBased(const char* address);

// These three and ProxyLobbySend_SubmitMatchResult act on the client directly. The match id is
// given only here; the later calls do not repeat it, and submitting names a group and a server
// instead.
bool ProxyLobbySend_InitMatchResults(uint32_t matchId);
bool ProxyLobbySend_SetMatchResult(const char* alias, uint32_t field, int32_t value);
bool ProxyLobbySend_ClearMatchResult();

// ---- lobby ----------------------------------------------------------------------
bool ProxyLobby_Engine(int32_t receiveMs, int32_t processMs);
// Sets the lobby's callback object as a whole, while the ProxyLobbySet_ functions declared below
// each set one operation.
bool ProxyLobbySetCallbacks(clLobbyCallbacks* callbacks);
bool ProxyLobbySend_Login(const char* games, uint8_t ipAdrPublic);
// Takes only the server, since it ends a connection rather than membership of a group;
// ProxyLobbySend_LeaveGroup is the call that names a group.
bool ProxyLobbySend_Disconnect(int32_t server);
bool ProxyLobbySend_DisconnectAll();
// From here on most lobby calls name their target by group and server, group first. Both are
// int32_t, so the compiler does not notice when they are exchanged.
bool ProxyLobbySend_JoinLobby(int32_t groupId, int32_t server, const char* password, int32_t config);
bool ProxyLobbySend_JoinRoom(int32_t groupId, int32_t server, const char* password, uint8_t visitor,
                             const char* version, int32_t config);
bool ProxyLobbySend_LeaveGroup(int32_t groupId, int32_t server);
// The three numbers are 16 bits wide and a larger integer loses its upper bits on the way in:
// 65536 becomes 0. Check ranges before calling.
bool ProxyLobbySend_CreateRoom(int32_t groupId, int32_t server, const char* a, const char* b, uint16_t n1,
                               uint16_t n2, uint16_t n3, const void* data, uint32_t length, const char* c,
                               const char* d, const char* e);
bool ProxyLobbySend_StartMatch(int32_t groupId, int32_t server);
bool ProxyLobbySend_NewMaster(int32_t groupId, int32_t server, const char* alias);
bool ProxyLobbySend_MatchFinished(int32_t groupId, int32_t server);
bool ProxyLobbySend_PlayerKick(int32_t groupId, int32_t server, const char* player, const char* reason);
bool ProxyLobbySend_GetParentGroupID(int32_t groupId, int32_t server);
// The three flags are signed bytes, so a value must lie between -128 and 127 to arrive unchanged.
// The text has no length of its own; the length at the end belongs to data.
bool ProxyLobbySend_UpdateGroupSettings(int32_t groupId, int32_t server, int8_t f1, int8_t f2, int8_t f3, int32_t n1,
                                        int32_t n2, const char* text, const void* data, uint32_t length);
bool ProxyLobbySend_SubmitMatchResult(int32_t groupId, int32_t server);
// The ping is an unsigned 16-bit value, as in the session's version: 70000 would arrive as 4464,
// so clamp large measurements first.
bool ProxyLobbySend_UpdatePing(int32_t groupId, int32_t server, uint16_t ping);
bool ProxyLobbySend_GameReady(int32_t groupId, int32_t server, const void* data, uint32_t length, uint16_t port,
                              const char* address);
bool ProxyLobbySend_GameFinished(int32_t groupId, int32_t server);
bool ProxyLobbySend_GameConnected(int32_t groupId, int32_t server);
bool ProxyLobbySend_GameStart(int32_t groupId, int32_t server);
bool ProxyLobbySend_GroupInfoGet(int32_t groupId, int32_t server, int32_t number);
bool ProxyLobbySend_GameUpdateInfo(int32_t groupId, int32_t server, const void* data, uint32_t length, uint16_t port,
                                   const char* address);
bool ProxyLobbySend_PlayerBan(int32_t groupId, int32_t server, const char* p, const char* q);
bool ProxyLobbySend_PlayerUnban(int32_t groupId, int32_t server, const char* p);
bool ProxyLobbySend_GetPlayerBannedList(int32_t groupId, int32_t server);
// Carries a block of bytes and its length, with no group or server to choose a target.
bool ProxyLobbySend_Message42(const void* data, uint32_t length);
bool ProxyLobbySend_PlayerGroupGet(const char* player);
// Expands to one prototype per lobby operation. The macro is undefined right after use so that the
// source file can define the same name again with a function body; two different definitions at
// once would be an error.
#define CL_PROXY_LOBBY_SET(name, params, args) bool ProxyLobbySet_##name(clLobbyCB::name##Fn fn);
CL_LOBBY_OPERATIONS(CL_PROXY_LOBBY_SET)
#undef CL_PROXY_LOBBY_SET
// ---- end lobby ------------------------------------------------------------------

#define CL_PROXY_LOGIN_SET(name, params, args) bool ProxyLoginSet_##name(clLoginCB::name##Fn fn);
#define CL_PROXY_FRIENDS_SET(name, params, args) bool ProxyFriendsSet_##name(clFriendsCB::name##Fn fn);
CL_LOGIN_OPERATIONS(CL_PROXY_LOGIN_SET)
CL_FRIENDS_OPERATIONS(CL_PROXY_FRIENDS_SET)
#undef CL_PROXY_LOGIN_SET
#undef CL_PROXY_FRIENDS_SET

// ---- session ----
bool ProxySession_Engine(int32_t receiveMs, int32_t processMs);
bool ProxySessionSetCallbacks(clSessionCallbacks* callbacks);
// Results are addressed by group, player and key. Choose the setter by the type of the value:
// bytes with a length here, then text, then a 32-bit number.
bool ProxySession_SetBinaryGameResult(int32_t groupId, const char* player, const char* key, const void* data,
                                      uint32_t length);
bool ProxySession_SetStringGameResult(int32_t groupId, const char* player, const char* key, const char* text);
bool ProxySession_SetNumericGameResult(int32_t groupId, const char* player, const char* key, int32_t number);
bool ProxySessionSend_BeginGame(int32_t groupId);
bool ProxySessionSend_BeginClientHostGame(int32_t groupId);
bool ProxySessionSend_DirectPlayStarting(int32_t groupId);
// parentId comes last, after the password, and is the only integer apart from the three in the
// middle.
bool ProxySessionSend_CreateSession(const char* groupName, const char* game, const char* clientVersion,
                                    const char* gameVersion, int32_t flag, int32_t maxPlayers, int32_t maxKibitzers,
                                    const char* gameInfo, const char* password, int32_t parentId);
bool ProxySessionSend_Disconnect();
bool ProxySessionSend_GameResult(int32_t groupId);
bool ProxySessionSend_GameFinished(int32_t groupId);
bool ProxySessionSend_GetParentID(int32_t groupId);
bool ProxySessionSend_JoinedQuakeLike(const char* uglyName, const char* addressAndPort);
// The last argument is a byte used as a flag, so pass 0 or 1; an integer such as 256 would be
// narrowed to 0.
bool ProxySessionSend_JoinSession(int32_t groupId, const char* password, const char* version, uint8_t isKibitzer);
bool ProxySessionSend_LeaveSession(int32_t groupId);
bool ProxySessionSend_Login(const char* requestedGames, uint8_t ipAdrPublic);
bool ProxySessionSend_NewMaster(int32_t groupId);
// Player first, then group, the reverse of the lobby's kick; the types differ, so a call written
// in the lobby's order does not compile.
bool ProxySessionSend_PlayerKick(const char* player, int32_t groupId, const char* reason);
// count is the number of ids, not of bytes: for three groups pass 3, not 12.
bool ProxySessionSend_RootGroupSizeRequest(const int32_t* ids, int32_t count);
bool ProxySessionSend_SetGroupData(int32_t groupId, const void* data, uint32_t length);
bool ProxySessionSend_ChangeRequestedGames(const char* requestedGames);
bool ProxySessionSend_SetGroupSZData(int32_t groupId, const char* text);
bool ProxySessionSend_UpdatePlayerGroupPing(int32_t groupId, uint16_t ping);

// The session list is expanded into prototypes here and into matching definitions in the source
// file.
#define CL_PROXY_SESSION_SET(name, params, args) bool ProxySessionSet_##name(clSessionCB::name##Fn fn);
CL_SESSION_OPERATIONS(CL_PROXY_SESSION_SET)
#undef CL_PROXY_SESSION_SET
