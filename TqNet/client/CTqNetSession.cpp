#include "client/CTqNetSession.h"

#include "client/ProxyClient.h"
#include "client/TqNetListener.h"

#include "Ossary/Messages.h"

#include <charconv>
#include <cstring>

namespace {

constexpr DWORD kPeriodMs = 120;

CTqListenerEvents g_events;

void Pump() { TqNetSessionWrapper().Session_Engine(); }

template <class M, class... A>
void Post(A&&... values)
{
    M m(std::forward<A>(values)...);
    PostToObservers(m);
}

CString S(const char* text) { return CString(clOrEmpty(text)); }

void SessionCallback_BeginGame(uint8_t result, int32_t reason, int32_t groupId)
{
    Post<CMessageTqNetInSessionBeginGame>(result, reason, groupId);
}
void SessionCallback_BeginClientHostGame(uint8_t result, int32_t reason, int32_t groupId, const char* session,
                                         const char* game, const char* serverIp, int32_t serverPort)
{
    Post<CMessageTqNetInSessionBeginClientHostGame>(result, reason, groupId, clOrEmpty(session), clOrEmpty(game),
                                                    clOrEmpty(serverIp), serverPort);
}
void SessionCallback_CreateSession(uint8_t result, int32_t reason, const char* session, int32_t groupId)
{
    Post<CMessageTqNetInSessionCreateSession>(result, reason, S(session), groupId);
}
void SessionCallback_DeleteBasicGroup(int32_t groupId) { Post<CMessageTqNetInSessionDeleteBasicGroup>(groupId); }
void SessionCallback_GroupData(int32_t groupId, const void* data, int32_t length)
{
    CByteArray bytes;
    if (data && length > 0) {
        bytes.SetSize(length);
        std::memcpy(bytes.GetData(), data, size_t(length));
    }
    Post<CMessageTqNetInSessionGroupData>(groupId, bytes);
}
void SessionCallback_GroupInfo(const char* name, int32_t groupId, int32_t parentId, int32_t maxPlayers,
                               int32_t maxKibitzers, int32_t players, int32_t kibitzers, const char* master,
                               const char* config, const char* info, const char* game, const char* clientVersion,
                               const char* gameVersion, const char* ip, const char* altIp)
{
    Post<CMessageTqNetInSessionGroupInfo>(S(name), groupId, parentId, maxPlayers, maxKibitzers, players, kibitzers,
                                          S(master), SessionConfigValue(config), S(info), S(game), S(clientVersion),
                                          S(gameVersion), S(ip), S(altIp));
}
void SessionCallback_GroupNotAccessible(int32_t groupId, int32_t reason)
{
    Post<CMessageTqNetInSessionGroupNotAccessible>(groupId, reason);
}
void SessionCallback_JoinSession(uint8_t result, int32_t reason, int32_t groupId)
{
    Post<CMessageTqNetInSessionJoinSession>(result, reason, groupId);
}
void SessionCallback_LoginSession(uint8_t result, int32_t reason)
{
    if (result != 38) {
        if (CTqNet* net = CTqNet::Current()) net->SetTqNetLastError(reason);
        g_events.Fail();
        return;
    }
    Post<CMessageTqNetInSessionLogin>(result, reason);
    g_events.Succeed();
}
void SessionCallback_MasterChanged(int32_t groupId, const char* master, const char* ip, const char* altIp)
{
    Post<CMessageTqNetInSessionMasterChanged>(groupId, S(master), -1, S(ip), S(altIp));
}
void SessionCallback_PlayerKick(int32_t groupId, const char* reason, const char* groupName)
{
    Post<CMessageTqNetInSessionPlayerKick>(groupId, S(reason), S(groupName));
}
void SessionCallback_NewBasicGroup(const char* name, int32_t groupId, int32_t parentId, int32_t maxPlayers,
                                   int32_t maxKibitzers, int32_t players, int32_t kibitzers, const char* master,
                                   const char* config, const char* info, const char* game, const char* gamesAllowed)
{
    Post<CMessageTqNetInSessionNewBasicGroup>(S(name), groupId, parentId, maxPlayers, maxKibitzers, players,
                                              kibitzers, S(master), SessionConfigValue(config), S(info), S(game),
                                              S(gamesAllowed));
}
void SessionCallback_GetParentId(int32_t groupId, int32_t parentId)
{
    Post<CMessageTqNetInSessionGetParentId>(groupId, parentId);
}
void SessionCallback_JoinNew(const char* player, int32_t groupId, uint8_t kibitzer, const char* ip, const char* altIp)
{
    Post<CMessageTqNetInSessionJoinNew>(S(player), groupId, int(kibitzer), S(ip), S(altIp));
}
void SessionCallback_JoinLeave(const char* player, int32_t groupId)
{
    Post<CMessageTqNetInSessionJoinLeave>(S(player), groupId);
}
void SessionCallback_SessionNew(const char* session, int32_t groupId, int32_t maxPlayers, int32_t maxKibitzers,
                                int32_t players, int32_t kibitzers, const char* master, const char* config,
                                const char* info, const char* game, int32_t parentId, const char* clientVersion,
                                const char* gameVersion, const char* ip, const char* altIp)
{
    Post<CMessageTqNetInSessionNewSession>(S(session), groupId, maxPlayers, maxKibitzers, players, kibitzers,
                                           S(master), SessionConfigValue(config), S(info), S(game), parentId,
                                           S(clientVersion), S(gameVersion), S(ip), S(altIp));
}
void SessionCallback_UpdateSessionState(int32_t groupId, int32_t state)
{
    Post<CMessageTqNetInSessionUpdateState>(groupId, state);
}
void SessionCallback_SessionRemove(int32_t groupId) { Post<CMessageTqNetInSessionRemoveSession>(groupId); }
void SessionCallback_SetGroupData(uint8_t result, int32_t reason, int32_t groupId)
{
    Post<CMessageTqNetInSessionSetGroupData>(result, reason, groupId);
}
void SessionCallback_StartGame(int32_t groupId, const char* serverIp, int32_t port, const char* altIp)
{
    Post<CMessageTqNetInSessionStartGame>(groupId, S(serverIp), port, S(altIp));
}
void SessionCallback_UpdatePlayerPing(const char* player, int32_t groupId, uint8_t ping, uint16_t realPing)
{
    // The message takes the ping before the group id.
    Post<CMessageTqNetInSessionUpdatePlayerPing>(S(player), ping, groupId, realPing);
}
void SessionCallback_UpdateGroupSize(int32_t groupId, int32_t size)
{
    Post<CMessageTqNetInSessionUpdateGroupSize>(groupId, int(size));
}
void SessionCallback_ArenaDisconnection()
{
    if (CTqNet* net = CTqNet::Current()) net->DisconnectedFromSession();
    Post<CMessageTqNetInSessionDisconnected>();
}
void SessionCallback_SetGroupSZData(uint8_t result, int32_t reason, int32_t groupId)
{
    Post<CMessageTqNetInSessionSetInfo>(result, reason, groupId);
}
void SessionCallback_GroupSZData(int32_t groupId, const char* info)
{
    Post<CMessageTqNetInSessionUpdateInfo>(groupId, S(info));
}

} // namespace

int32_t SessionConfigValue(const char* text)
{
    if (!text) return 0;
    const char* end = text + std::strlen(text);
    int32_t value = 0;
    const auto r = std::from_chars(text, end, value);
    return r.ec == std::errc() ? value : 0;
}

CTqNetSession& TqNetSessionWrapper()
{
    static CTqNetSession instance;
    return instance;
}

bool CTqNetSession::Session_Engine() { return Locked([] { return ProxySession_Engine(kReceiveMs, kProcessMs); }); }
int CTqNetSession::Session_Sockets(int* out, int max) { return Locked([&] { return ProxySessionSockets(out, max); }); }
bool CTqNetSession::Session_SetBinaryGameResult(int32_t g, const char* p, const char* k, const void* d, uint32_t n)
{
    return Request([&] { return ProxySession_SetBinaryGameResult(g, clOrEmpty(p), clOrEmpty(k), d, d ? n : 0); });
}
bool CTqNetSession::Session_SetStringGameResult(int32_t g, const char* p, const char* k, const char* t)
{
    return Request([&] { return ProxySession_SetStringGameResult(g, clOrEmpty(p), clOrEmpty(k), clOrEmpty(t)); });
}
bool CTqNetSession::Session_SetNumericGameResult(int32_t g, const char* p, const char* k, int32_t v)
{
    return Request([&] { return ProxySession_SetNumericGameResult(g, clOrEmpty(p), clOrEmpty(k), v); });
}
bool CTqNetSession::SessionSend_BeginGame(int32_t g) { return Request([&] { return ProxySessionSend_BeginGame(g); }); }
bool CTqNetSession::SessionSend_BeginClientHostGame(int32_t g)
{
    return Request([&] { return ProxySessionSend_BeginClientHostGame(g); });
}
bool CTqNetSession::SessionSend_DirectPlayStarting(int32_t g)
{
    return Request([&] { return ProxySessionSend_DirectPlayStarting(g); });
}
bool CTqNetSession::SessionSend_CreateSession(const char* groupName, const char* game, const char* clientVersion,
                                              const char* gameVersion, int32_t flag, int32_t maxPlayers,
                                              int32_t maxKibitzers, const char* gameInfo, const char* password,
                                              int32_t parentId)
{
    return Request([&] {
        return ProxySessionSend_CreateSession(clOrEmpty(groupName), clOrEmpty(game), clOrEmpty(clientVersion),
                                              clOrEmpty(gameVersion), flag, maxPlayers, maxKibitzers,
                                              clOrEmpty(gameInfo), clOrEmpty(password), parentId);
    });
}
bool CTqNetSession::SessionSend_Disconnect() { return Request([] { return ProxySessionSend_Disconnect(); }); }
bool CTqNetSession::SessionSend_GameResult(int32_t g) { return Request([&] { return ProxySessionSend_GameResult(g); }); }
bool CTqNetSession::SessionSend_GameFinished(int32_t g)
{
    return Request([&] { return ProxySessionSend_GameFinished(g); });
}
bool CTqNetSession::SessionSend_GetParentID(int32_t g) { return Request([&] { return ProxySessionSend_GetParentID(g); }); }
bool CTqNetSession::SessionSend_JoinedQuakeLike(const char* name, const char* where)
{
    return Request([&] { return ProxySessionSend_JoinedQuakeLike(clOrEmpty(name), clOrEmpty(where)); });
}
bool CTqNetSession::SessionSend_JoinSession(int32_t g, const char* password, const char* version, int isKibitzer)
{
    return Request([&] {
        return ProxySessionSend_JoinSession(g, clOrEmpty(password), clOrEmpty(version), uint8_t(isKibitzer));
    });
}
bool CTqNetSession::SessionSend_LeaveSession(int32_t g) { return Request([&] { return ProxySessionSend_LeaveSession(g); }); }
bool CTqNetSession::SessionSend_Login(const char* games, int ipAdrPublic)
{
    return Request([&] { return ProxySessionSend_Login(clOrEmpty(games), uint8_t(ipAdrPublic)); });
}
bool CTqNetSession::SessionSend_NewMaster(int32_t g) { return Request([&] { return ProxySessionSend_NewMaster(g); }); }
bool CTqNetSession::SessionSend_PlayerKick(const char* player, int32_t g, const char* reason)
{
    return Request([&] { return ProxySessionSend_PlayerKick(clOrEmpty(player), g, clOrEmpty(reason)); });
}
bool CTqNetSession::SessionSend_RootGroupSizeRequest(const int32_t* ids, int32_t count)
{
    if (!ids || count <= 0) return false;
    return Request([&] { return ProxySessionSend_RootGroupSizeRequest(ids, count); });
}
bool CTqNetSession::SessionSend_SetGroupData(int32_t g, const void* data, uint32_t length)
{
    return Request([&] { return ProxySessionSend_SetGroupData(g, data, data ? length : 0); });
}
bool CTqNetSession::SessionSend_SetGroupSZData(int32_t g, const char* info)
{
    return Request([&] { return ProxySessionSend_SetGroupSZData(g, clOrEmpty(info)); });
}
bool CTqNetSession::SessionSend_ChangeRequestedGames(const char* games)
{
    return Request([&] { return ProxySessionSend_ChangeRequestedGames(clOrEmpty(games)); });
}
bool CTqNetSession::SessionSend_UpdatePlayerGroupPing(int32_t g, uint16_t ping)
{
    return Request([&] { return ProxySessionSend_UpdatePlayerGroupPing(g, ping); });
}

void CTqNetSession::RegisterCallbacks()
{
    Hold lock(*this);
    ProxySessionSet_OnBeginGame(&SessionCallback_BeginGame);
    ProxySessionSet_OnBeginClientHostGame(&SessionCallback_BeginClientHostGame);
    ProxySessionSet_OnCreateSession(&SessionCallback_CreateSession);
    ProxySessionSet_OnDeleteBasicGroup(&SessionCallback_DeleteBasicGroup);
    ProxySessionSet_OnGroupData(&SessionCallback_GroupData);
    ProxySessionSet_OnGroupInfo(&SessionCallback_GroupInfo);
    ProxySessionSet_OnGroupNotAccessible(&SessionCallback_GroupNotAccessible);
    ProxySessionSet_OnJoinSession(&SessionCallback_JoinSession);
    ProxySessionSet_OnLoginSession(&SessionCallback_LoginSession);
    ProxySessionSet_OnMasterChanged(&SessionCallback_MasterChanged);
    ProxySessionSet_OnPlayerKick(&SessionCallback_PlayerKick);
    ProxySessionSet_OnNewBasicGroup(&SessionCallback_NewBasicGroup);
    ProxySessionSet_OnGetParentId(&SessionCallback_GetParentId);
    ProxySessionSet_OnJoinNew(&SessionCallback_JoinNew);
    ProxySessionSet_OnJoinLeave(&SessionCallback_JoinLeave);
    ProxySessionSet_OnSessionNew(&SessionCallback_SessionNew);
    ProxySessionSet_OnUpdateSessionState(&SessionCallback_UpdateSessionState);
    ProxySessionSet_OnSessionRemove(&SessionCallback_SessionRemove);
    ProxySessionSet_OnSetGroupData(&SessionCallback_SetGroupData);
    ProxySessionSet_OnStartGame(&SessionCallback_StartGame);
    ProxySessionSet_OnUpdatePlayerPing(&SessionCallback_UpdatePlayerPing);
    ProxySessionSet_OnUpdateGroupSize(&SessionCallback_UpdateGroupSize);
    ProxySessionSet_OnArenaDisconnection(&SessionCallback_ArenaDisconnection);
    ProxySessionSet_OnSetGroupSZData(&SessionCallback_SetGroupSZData);
    ProxySessionSet_OnGroupSZData(&SessionCallback_GroupSZData);
}

namespace {
int Sockets(int* out, int max) { return TqNetSessionWrapper().Session_Sockets(out, max); }
} // namespace

// As the friends listener: the session listener wakes on its arena servers'
// bytes, on a request queued through the facade and on session messages the
// main connection's listener queued, so a join goes out and its answers come
// in at once; the period stays its longest pause.
UINT SessionListenerThread(void* param)
{
    return RunTqListener(param, kPeriodMs, g_events, &Pump, nullptr, &Sockets);
}
