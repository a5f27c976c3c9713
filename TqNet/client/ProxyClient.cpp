/*
 * Gives the rest of the network library a flat set of functions over one CProxyClient held in a
 * file-local pointer. ProxyCreate fills that pointer and ProxyDestroy empties it. Between the two,
 * a call goes either to the client itself or straight to one of its four parts, m_login,
 * m_friends, m_session and m_lobby, and the callee's result comes back unchanged. Apart from the
 * socket queries, the forwarding functions dereference the pointer without a test, so creation has
 * to come first. Macros generate the callback setters from the operation lists, one per listed
 * operation.
 */
#include "client/ProxyClient.h"

#include <new>

namespace {
// A plain pointer, not an atomic one like TSingleton's, so reading it while another thread creates
// or destroys the client is a data race. The callers' lock is what keeps those apart.
CProxyClient* g_proxy = nullptr;
}

bool ProxyCreate()
{
    if (g_proxy) return true; // one client per process; a second one would orphan the first
    try {
        // The pointer is assigned only after the constructor has finished, so a constructor that
        // throws never leaves a half-built client behind. Only std::bad_alloc is caught; another
        // exception passes to the caller with the pointer still null.
        g_proxy = new CProxyClient; // through the SDK's allocation hooks
    } catch (const std::bad_alloc&) {
        g_proxy = nullptr;
    }
    return true;
}

bool ProxyDestroy()
{
    // Deleting null does nothing, so a destroy without a create, or a second destroy, is harmless.
    delete g_proxy;
    // Without this reset the next ProxyCreate would take the dead client for a live one and return
    // early, and a second destroy would delete it twice.
    g_proxy = nullptr;
    return true;
}

// Lends the pointer without giving up ownership: it dangles after ProxyDestroy, so callers should
// ask again rather than keep it.
CProxyClient* ProxyInstance() { return g_proxy; }
bool ProxyGetLocalIPAddress(char* buffer) { return g_proxy->GetLocalIPAddress(buffer); }

// The engine calls do the periodic work of a pump. r is the receiving budget and p the processing
// budget, in that order, both in milliseconds; the listener header's constants for them are 500
// and 800. Both are int32_t, so swapping them compiles without complaint.
bool ProxyLogin_Engine(int32_t r, int32_t p) { return g_proxy->LoginEngine(r, p); }
bool ProxyFriends_Engine(int32_t r, int32_t p) { return g_proxy->FriendsEngine(r, p); }
// The socket queries test for a client because a listener asks before each wait and may do so
// while none exists. The -1 is a value the listener loop understands: it leaves negative
// descriptors out of its poll.
int ProxyServiceSocket() { return g_proxy ? g_proxy->ServiceSocket() : -1; }
// Returning 0 leaves out untouched, so the caller must read only as many entries as the count
// says. For a listener, 0 sockets means polling just its wake descriptor: with two valid sockets
// it polls three descriptors, with none it polls one.
int ProxySessionSockets(int* out, int max) { return g_proxy ? g_proxy->SessionSockets(out, max) : 0; }
int ProxyLobbySockets(int* out, int max) { return g_proxy ? g_proxy->LobbySockets(out, max) : 0; }
// Hands the whole callback object to the login part, whereas the ProxyLoginSet_ functions further
// down replace a single function. The pointer goes on as it is; nothing at this level copies or
// frees the object.
bool ProxyLoginSetCallbacks(clLoginCallbacks* c) { return g_proxy->m_login->SetCallbacks(c); }
bool ProxyFriendsSetCallbacks(clFriendsCallbacks* c) { return g_proxy->m_friends->SetCallbacks(c); }

// Connecting, disconnecting, both logins, sleep and wake-up go through the client rather than
// directly to m_login. Keep that route when changing them, as calling the part would bypass
// whatever the client does around the step. None of these wrappers calls WakeTqListeners itself.
bool ProxyLoginSend_Connect(const char* a, uint16_t port) { return g_proxy->ConnectProxy(a, port); }
bool ProxyLoginSend_Disconnect() { return g_proxy->DisconnectProxy(); }
bool ProxyLoginSend_LoginRouter(const char* alias, const char* password, const char* version, uint8_t ipAdrPublic)
{
    return g_proxy->LoginRouter(alias, password, version, ipAdrPublic);
}
bool ProxyLoginSend_LoginWaitModule(const char* alias) { return g_proxy->LoginWaitModule(alias); }
// Unlike LoginWaitModule just above, this goes straight to the login part.
bool ProxyLoginSend_JoinWaitModule() { return g_proxy->m_login->JoinWaitModule(); }
bool ProxyLoginSend_PlayerInfo(const char* alias) { return g_proxy->m_login->PlayerInfo(alias); }
bool ProxyLoginSend_Sleep() { return g_proxy->Sleep(); }
bool ProxyLoginSend_WakeUp() { return g_proxy->WakeUp(); }
bool ProxyLoginSend_NewUserRequest(const char* a1, const char* a2, const char* a3, const char* a4, const char* a5,
                                   const char* a6, const char* a7)
{
    return g_proxy->m_login->NewUser(a1, a2, a3, a4, a5, a6, a7);
}
bool ProxyLoginSend_ModifyUser(const char* a1, const char* a2, const char* a3, const char* a4, const char* a5)
{
    return g_proxy->m_login->ModifyUser(a1, a2, a3, a4, a5);
}

// Opening the friends connection is the client's job, while disconnecting and the requests that
// follow go to m_friends. The session and lobby logins are split from their parts in the same way.
bool ProxyFriendsSend_Login(int32_t s, int32_t m) { return g_proxy->ConnectFriends(s, m); }
bool ProxyFriendsSend_Disconnect() { return g_proxy->m_friends->Disconnect(); }
bool ProxyFriendsSend_AddFriend(const char* f, const char* g, int32_t o) { return g_proxy->m_friends->AddFriend(f, g, o); }
bool ProxyFriendsSend_DelFriend(const char* f) { return g_proxy->m_friends->DelFriend(f); }
bool ProxyFriendsSend_GetSession(const char* p) { return g_proxy->m_friends->GetSession(p); }
bool ProxyFriendsSend_FriendList() { return g_proxy->m_friends->FriendList(); }
bool ProxyFriendsSend_PagePlayer(const char* p, const char* m) { return g_proxy->m_friends->PagePlayer(p, m); }
bool ProxyFriendsSend_PeerPlayer(const char* p, const void* d, uint32_t n) { return g_proxy->m_friends->PeerPlayer(p, d, n); }
// Takes the same status and mood pair as ProxyFriendsSend_Login but goes to m_friends, so it is no
// substitute for logging in.
bool ProxyFriendsSend_StatusChange(int32_t s, int32_t m) { return g_proxy->m_friends->StatusChange(s, m); }
bool ProxyFriendsSend_ChangeFriend(const char* f, const char* g, int32_t o)
{
    return g_proxy->m_friends->ChangeFriend(f, g, o);
}
bool ProxyFriendsSend_SearchPlayer(const char* alias, const char* lastName, const char* firstName,
                                   const char* country, const char* email, int32_t sex, const char* game)
{
    return g_proxy->m_friends->SearchPlayer(alias, lastName, firstName, country, email, sex, game);
}
bool ProxyFriendsSend_GetPlayerScores(const char* p) { return g_proxy->m_friends->GetPlayerScores(p); }
bool ProxyFriendsSend_JoinedWebBased(const char* a) { return g_proxy->m_friends->JoinedWebBased(a); }
bool ProxyFriendsSend_LeaveWebBased(const char* a) { return g_proxy->m_friends->LeaveWebBased(a); }

// The match result calls carry the lobby prefix but are handled by the client, not by m_lobby.
// ProxyLobbySend_SubmitMatchResult follows the same route, so filling in and submitting meet in
// one object.
bool ProxyLobbySend_InitMatchResults(uint32_t id) { return g_proxy->InitMatchResults(id); }
bool ProxyLobbySend_SetMatchResult(const char* a, uint32_t f, int32_t v) { return g_proxy->SetMatchResult(a, f, v); }
bool ProxyLobbySend_ClearMatchResult() { return g_proxy->ClearMatchResult(); }

// Builds one setter per operation by pasting its name into three identifiers. For OnLogin it
// defines ProxyLoginSet_OnLogin, which takes a clLoginCB::OnLoginFn and registers it through
// &clLoginCB::SetOnLogin. An operation added to the list therefore needs both the type and the
// setter in clLoginCB, or this does not compile. The params and args columns of the list are not
// used here.
#define CL_PROXY_LOGIN_SET(name, params, args)                                                                     \
    bool ProxyLoginSet_##name(clLoginCB::name##Fn fn) { return g_proxy->m_login->Register(&clLoginCB::Set##name, fn); }
// Same scheme as the login setters, with the friends part and clFriendsCB in place of the login
// ones.
#define CL_PROXY_FRIENDS_SET(name, params, args)                                                                   \
    bool ProxyFriendsSet_##name(clFriendsCB::name##Fn fn)                                                          \
    {                                                                                                              \
        return g_proxy->m_friends->Register(&clFriendsCB::Set##name, fn);                                          \
    }
// The header expands the same lists into declarations, so adding or removing an operation in a
// list changes both sides together.
CL_LOGIN_OPERATIONS(CL_PROXY_LOGIN_SET)
CL_FRIENDS_OPERATIONS(CL_PROXY_FRIENDS_SET)

// ---- session ----
bool ProxySession_Engine(int32_t r, int32_t p) { return g_proxy->SessionEngine(r, p); }
// Replaces the session part's callback object as a whole; the setters generated below act on one
// operation each.
bool ProxySessionSetCallbacks(clSessionCallbacks* c) { return g_proxy->m_session->SetCallbacks(c); }
// The three result setters differ in the form of the value. This one carries an explicit length,
// so the data may contain zero bytes; the string form passes no length and relies on the
// terminator.
bool ProxySession_SetBinaryGameResult(int32_t g, const char* p, const char* k, const void* d, uint32_t n)
{
    return g_proxy->m_session->SetBinaryGameResult(g, p, k, d, n);
}
bool ProxySession_SetStringGameResult(int32_t g, const char* p, const char* k, const char* t)
{
    return g_proxy->m_session->SetStringGameResult(g, p, k, t);
}
bool ProxySession_SetNumericGameResult(int32_t g, const char* p, const char* k, int32_t v)
{
    return g_proxy->m_session->SetNumericGameResult(g, p, k, v);
}
bool ProxySessionSend_BeginGame(int32_t g) { return g_proxy->m_session->BeginGame(g); }
bool ProxySessionSend_BeginClientHostGame(int32_t g) { return g_proxy->m_session->BeginClientHostGame(g); }
bool ProxySessionSend_DirectPlayStarting(int32_t g) { return g_proxy->m_session->DirectPlayStarting(g); }
bool ProxySessionSend_CreateSession(const char* groupName, const char* game, const char* clientVersion,
                                    const char* gameVersion, int32_t flag, int32_t maxPlayers, int32_t maxKibitzers,
                                    const char* gameInfo, const char* password, int32_t parentId)
{
    // The arguments must stay in this order: neighbouring ones share a type, so the compiler would
    // accept flag, maxPlayers and maxKibitzers in any arrangement.
    return g_proxy->m_session->CreateSession(groupName, game, clientVersion, gameVersion, flag, maxPlayers,
                                             maxKibitzers, gameInfo, password, parentId);
}
bool ProxySessionSend_Disconnect() { return g_proxy->m_session->Disconnect(); }
bool ProxySessionSend_GameResult(int32_t g) { return g_proxy->m_session->GameResult(g); }
bool ProxySessionSend_GameFinished(int32_t g) { return g_proxy->m_session->GameFinished(g); }
bool ProxySessionSend_GetParentID(int32_t g) { return g_proxy->m_session->GetParentID(g); }
bool ProxySessionSend_JoinedQuakeLike(const char* u, const char* a) { return g_proxy->m_session->JoinedQuakeLike(u, a); }
bool ProxySessionSend_JoinSession(int32_t g, const char* pw, const char* v, uint8_t k)
{
    return g_proxy->m_session->JoinSession(g, pw, v, k);
}
bool ProxySessionSend_LeaveSession(int32_t g) { return g_proxy->m_session->LeaveSession(g); }
// Goes to the client's ConnectSession, not to m_session like the requests around it.
bool ProxySessionSend_Login(const char* games, uint8_t pub) { return g_proxy->ConnectSession(games, pub); }
bool ProxySessionSend_NewMaster(int32_t g) { return g_proxy->m_session->NewMaster(g); }
// The player comes before the group here; the lobby's kick takes the group and server first.
bool ProxySessionSend_PlayerKick(const char* p, int32_t g, const char* r) { return g_proxy->m_session->PlayerKick(p, g, r); }
bool ProxySessionSend_RootGroupSizeRequest(const int32_t* ids, int32_t n)
{
    return g_proxy->m_session->RootGroupSizeRequest(ids, n);
}
bool ProxySessionSend_SetGroupData(int32_t g, const void* d, uint32_t n) { return g_proxy->m_session->SetGroupData(g, d, n); }
bool ProxySessionSend_ChangeRequestedGames(const char* t) { return g_proxy->m_session->ChangeRequestedGames(t); }
bool ProxySessionSend_SetGroupSZData(int32_t g, const char* t) { return g_proxy->m_session->SetGroupSZData(g, t); }
bool ProxySessionSend_UpdatePlayerGroupPing(int32_t g, uint16_t p) { return g_proxy->m_session->UpdatePlayerGroupPing(g, p); }

// Uses Register with a pointer to a clSessionCB member, as the login and friends setters do.
#define CL_PROXY_SESSION_SET(name, params, args)                                                                   \
    bool ProxySessionSet_##name(clSessionCB::name##Fn fn)                                                          \
    {                                                                                                              \
        return g_proxy->m_session->Register(&clSessionCB::Set##name, fn);                                          \
    }
CL_SESSION_OPERATIONS(CL_PROXY_SESSION_SET)
// ---- lobby ----------------------------------------------------------------------
bool ProxyLobby_Engine(int32_t r, int32_t p) { return g_proxy->LobbyEngine(r, p); }
bool ProxyLobbySetCallbacks(clLobbyCallbacks* c) { return g_proxy->m_lobby->SetCallbacks(c); }
bool ProxyLobbySend_Login(const char* games, uint8_t pub) { return g_proxy->ConnectLobby(games, pub); }
// Drops the connection to the one lobby server given by s, while the next function drops them all.
// Other lobby connections are not named in this call.
bool ProxyLobbySend_Disconnect(int32_t s) { return g_proxy->m_lobby->DropLobbySrv(s); }
bool ProxyLobbySend_DisconnectAll() { return g_proxy->m_lobby->DropAllLobbySrv(); }
bool ProxyLobbySend_JoinLobby(int32_t g, int32_t s, const char* pw, int32_t config)
{
    return g_proxy->m_lobby->JoinLobby(g, s, pw, config);
}
bool ProxyLobbySend_JoinRoom(int32_t g, int32_t s, const char* pw, uint8_t visitor, const char* version,
                             int32_t config)
{
    return g_proxy->m_lobby->JoinRoom(g, s, pw, visitor, version, config);
}
bool ProxyLobbySend_LeaveGroup(int32_t g, int32_t s) { return g_proxy->m_lobby->LeaveGroup(g, s); }
bool ProxyLobbySend_CreateRoom(int32_t g, int32_t s, const char* a, const char* b, uint16_t n1, uint16_t n2,
                               uint16_t n3, const void* data, uint32_t length, const char* c, const char* d,
                               const char* e)
{
    return g_proxy->m_lobby->CreateRoom(g, s, a, b, n1, n2, n3, data, length, c, d, e);
}
bool ProxyLobbySend_StartMatch(int32_t g, int32_t s) { return g_proxy->m_lobby->StartMatch(g, s); }
bool ProxyLobbySend_NewMaster(int32_t g, int32_t s, const char* a) { return g_proxy->m_lobby->NewMaster(g, s, a); }
bool ProxyLobbySend_MatchFinished(int32_t g, int32_t s) { return g_proxy->m_lobby->MatchFinished(g, s); }
bool ProxyLobbySend_PlayerKick(int32_t g, int32_t s, const char* p, const char* r)
{
    return g_proxy->m_lobby->PlayerKick(g, s, p, r);
}
bool ProxyLobbySend_GetParentGroupID(int32_t g, int32_t s) { return g_proxy->m_lobby->GetParentGroupID(g, s); }
bool ProxyLobbySend_UpdateGroupSettings(int32_t g, int32_t s, int8_t f1, int8_t f2, int8_t f3, int32_t n1,
                                        int32_t n2, const char* text, const void* data, uint32_t length)
{
    return g_proxy->m_lobby->UpdateGroupSettings(g, s, f1, f2, f3, n1, n2, text, data, length);
}
// Goes to the client, where the match result calls above also go, rather than to m_lobby.
bool ProxyLobbySend_SubmitMatchResult(int32_t g, int32_t s) { return g_proxy->SubmitMatchResult(g, s); }
bool ProxyLobbySend_UpdatePing(int32_t g, int32_t s, uint16_t ping) { return g_proxy->m_lobby->UpdatePing(g, s, ping); }
bool ProxyLobbySend_GameReady(int32_t g, int32_t s, const void* data, uint32_t length, uint16_t port,
                              const char* address)
{
    // GameReady passes through the client, although ProxyLobbySend_GameUpdateInfo takes the same
    // arguments and goes directly to m_lobby. The two are not interchangeable.
    return g_proxy->GameReady(g, s, data, length, port, address);
}
bool ProxyLobbySend_GameFinished(int32_t g, int32_t s) { return g_proxy->m_lobby->GameFinished(g, s); }
bool ProxyLobbySend_GameConnected(int32_t g, int32_t s) { return g_proxy->m_lobby->GameConnected(g, s); }
bool ProxyLobbySend_GameStart(int32_t g, int32_t s) { return g_proxy->m_lobby->GameStart(g, s); }
// The method behind this one has another name, GroupNumberRequest; search for that when following
// the call.
bool ProxyLobbySend_GroupInfoGet(int32_t g, int32_t s, int32_t n) { return g_proxy->m_lobby->GroupNumberRequest(g, s, n); }
bool ProxyLobbySend_GameUpdateInfo(int32_t g, int32_t s, const void* data, uint32_t length, uint16_t port,
                                   const char* address)
{
    return g_proxy->m_lobby->GameUpdateInfo(g, s, data, length, port, address);
}
bool ProxyLobbySend_PlayerBan(int32_t g, int32_t s, const char* p, const char* q)
{
    return g_proxy->m_lobby->PlayerBan(g, s, p, q);
}
bool ProxyLobbySend_PlayerUnban(int32_t g, int32_t s, const char* p) { return g_proxy->m_lobby->PlayerUnban(g, s, p); }
bool ProxyLobbySend_GetPlayerBannedList(int32_t g, int32_t s) { return g_proxy->m_lobby->GetPlayerBannedList(g, s); }
// Reaches BroadcastData in the lobby part. It takes neither group nor server, so the caller cannot
// narrow the target here.
bool ProxyLobbySend_Message42(const void* data, uint32_t length) { return g_proxy->m_lobby->BroadcastData(data, length); }
bool ProxyLobbySend_PlayerGroupGet(const char* p) { return g_proxy->m_lobby->PlayerGroupGet(p); }
// Differs from the other three setter macros: it calls a method of m_lobby itself, named Set plus
// the operation, instead of going through Register. A new lobby operation therefore needs such a
// method on the lobby part.
#define CL_PROXY_LOBBY_SET(name, params, args)                                                                     \
    bool ProxyLobbySet_##name(clLobbyCB::name##Fn fn) { return g_proxy->m_lobby->Set##name(fn); }
CL_LOBBY_OPERATIONS(CL_PROXY_LOBBY_SET)
#undef CL_PROXY_LOBBY_SET
// ---- end lobby ------------------------------------------------------------------
