#include "client/CTqNetLobbySession.h"

#include "client/ProxyClient.h"
#include "client/TqNetListener.h"

#include "Ossary/Messages.h"

#include <cstring>

namespace {

constexpr DWORD kPeriodMs = 120;

CTqListenerEvents g_events;

void Pump() { TqNetLobbyWrapper().Lobby_Engine(); }

template <class M, class... A>
void Post(A&&... values)
{
    M m(std::forward<A>(values)...);
    PostToObservers(m);
}

CString S(const char* text) { return CString(clOrEmpty(text)); }
UINT U(int32_t v) { return UINT(v); }

void LobbyCallback_LobbyLogin(uint8_t result, int32_t reason)
{
    if (result != 38) {
        if (CTqNet* net = CTqNet::Current()) net->SetTqNetLastError(reason);
        g_events.Fail();
        return;
    }
    Post<CMessageTqNetInLobbyLoginResult>(result, reason);
    g_events.Succeed();
}
void LobbyCallback_LobbyDisconnection(int32_t server)
{
    if (CTqNet* net = CTqNet::Current()) net->DisconnectedFromSession();
    Post<CMessageTqNetInLobbyDisconnection>(server);
}
void LobbyCallback_CreateRoom(uint8_t result, int32_t reason, const char* room, int32_t groupId, int32_t server)
{
    Post<CMessageTqNetInCreateRoom>(result, reason, S(room), groupId, server);
}
void LobbyCallback_JoinRoom(uint8_t result, int32_t reason, const char* text, int32_t groupId, int32_t server)
{
    Post<CMessageTqNetInJoinRoomResult>(result, reason, S(text), groupId, server);
}
// Decided here, where it is left open: the lobby join's answer and a
// member's arrival are posted too, as the room join's is. Without them the
// lobby's windows never learn they are in the lobby (no chat channel, no
// player list), though they read both messages.
void LobbyCallback_JoinLobby(uint8_t result, int32_t reason, const char* text, int32_t groupId, int32_t server)
{
    Post<CMessageTqNetInJoinLobbyResult>(result, reason, S(text), groupId, server);
}
void LobbyCallback_MemberJoined(const char* member, int32_t visitor, int32_t groupId, int32_t server, const char* ip,
                                const char* altIp, int32_t ping, const void*, int32_t, int32_t)
{
    Post<CMessageTqNetInMemberJoined>(S(member), visitor, groupId, server, S(ip), S(altIp), WORD(ping));
}
// The new-room notice gives the game where the room information gives the
// games allowed, and the other way round.
void LobbyCallback_NewRoom CL_ROOM_RECORD_PARAMETERS
{
    (void)infoLength;
    Post<CMessageTqNetInNewRoom>(groupType, S(name), groupId, server, parentId, config, level, S(master), S(game),
                                 S(gamesAllowed), S(clientVersion), S(gameVersion), LobbyInfoText(info, infoLength),
                                 U(maxPlayers), U(players), U(maxVisitors), U(visitors), S(ip), S(altIp), eventId);
}
void LobbyCallback_RoomInfo CL_ROOM_RECORD_PARAMETERS
{
    Post<CMessageTqNetInRoomInfo>(groupType, S(name), groupId, server, parentId, config, level, S(master),
                                  S(gamesAllowed), S(game), S(clientVersion), S(gameVersion),
                                  LobbyInfoText(info, infoLength), U(maxPlayers), U(players), U(maxVisitors),
                                  U(visitors), S(ip), S(altIp), eventId);
}
void LobbyCallback_NewLobby CL_LOBBY_RECORD_PARAMETERS
{
    Post<CMessageTqNetInNewLobby>(groupType, S(name), groupId, server, parentId, config, level, S(master),
                                  S(gamesAllowed), S(game), LobbyInfoText(info, infoLength), U(maxMembers),
                                  U(members), eventId);
}
void LobbyCallback_LobbyInfo CL_LOBBY_RECORD_PARAMETERS
{
    Post<CMessageTqNetInLobbyInfo>(groupType, S(name), groupId, server, parentId, config, level, S(master),
                                   S(gamesAllowed), S(game), LobbyInfoText(info, infoLength), U(maxMembers),
                                   U(members), eventId);
}
void LobbyCallback_GroupRemove(int32_t groupId, int32_t server) { Post<CMessageTqNetInGroupRemove>(groupId, server); }
void LobbyCallback_MemberLeave(const char* member, int32_t groupId, int32_t server)
{
    Post<CMessageTqNetInMemberLeave>(S(member), groupId, server);
}
void LobbyCallback_StartMatch(uint8_t result, int32_t reason, int32_t groupId, int32_t server)
{
    Post<CMessageTqNetInStartMatch>(result, reason, groupId, server);
}
void LobbyCallback_MasterNew(uint8_t result, int32_t reason, const char* alias, int32_t groupId, int32_t server)
{
    Post<CMessageTqNetInMasterNew>(result, reason, S(alias), groupId, server);
}
// Decided here, where it is left open: a room's master change and its match
// start are posted too, each from its notice's own fields (a match-started
// notice names no address, port or group type: empty, 0 and a room's 16), so
// a room window on the lobby service alone hears both, as it reads them.
void LobbyCallback_MasterChanged(int32_t groupId, int32_t server, const char* alias, const char* ip, const char* altIp)
{
    Post<CMessageTqNetInMasterChanged>(groupId, S(alias), server, S(ip), S(altIp));
}
void LobbyCallback_MatchStarted(int32_t groupId, int32_t server, int32_t number)
{
    Post<CMessageTqNetInMatchStarted>(groupId, server, LONG(16), UINT(number), CString(), CString(), LONG(0));
}
void LobbyCallback_MatchFinished(uint8_t result, int32_t reason, int32_t groupId, int32_t server)
{
    Post<CMessageTqNetInMatchFinished>(result, reason, groupId, server);
}
void LobbyCallback_KickOut(int32_t groupId, int32_t server, const char* reason)
{
    Post<CMessageTqNetInKickOut>(groupId, S(reason), server);
}
void LobbyCallback_PlayerKick(uint8_t result, int32_t reason, const char* player, int32_t groupId, int32_t server)
{
    Post<CMessageTqNetInPlayerKick>(result, reason, S(player), groupId, server);
}
void LobbyCallback_GetParentGroupID(uint8_t result, int32_t reason, int32_t groupId, int32_t server, int32_t parentId)
{
    // The message takes the parent group before the server.
    Post<CMessageTqNetInGetParentGroupID>(result, reason, groupId, parentId, server);
}
void LobbyCallback_GroupLeave(uint8_t result, int32_t reason, int32_t groupId, int32_t server)
{
    Post<CMessageTqNetInGroupLeave>(result, reason, groupId, server);
}
void LobbyCallback_GroupConfigUpdate(int32_t groupId, int32_t server, int32_t flags)
{
    Post<CMessageTqNetInGroupConfigUpdate>(groupId, server, flags);
}
void LobbyCallback_SubmitMatchResult(uint8_t result, int32_t reason, int32_t matchId)
{
    Post<CMessageTqNetInSubmitMatchResult>(result, reason, matchId);
}
void LobbyCallback_UpdatePlayerPing(int32_t groupId, int32_t server, const char* alias, uint16_t ping)
{
    Post<CMessageTqNetInUpdatePlayerPing>(groupId, server, S(alias), ping);
}

} // namespace

CString LobbyInfoText(const void* info, int32_t length)
{
    if (!info || length <= 0) return CString();
    const char* text = static_cast<const char*>(info);
    const void* zero = std::memchr(text, 0, size_t(length));
    const size_t n = zero ? size_t(static_cast<const char*>(zero) - text) : size_t(length);
    return CString(text, int(n));
}

CTqNetLobbySession& TqNetLobbyWrapper()
{
    static CTqNetLobbySession instance;
    return instance;
}

bool CTqNetLobbySession::Lobby_Engine() { return Locked([] { return ProxyLobby_Engine(kReceiveMs, kProcessMs); }); }
int CTqNetLobbySession::Lobby_Sockets(int* out, int max) { return Locked([&] { return ProxyLobbySockets(out, max); }); }
bool CTqNetLobbySession::LobbySend_Login(const char* games, int ipAdrPublic)
{
    return Request([&] { return ProxyLobbySend_Login(clOrEmpty(games), uint8_t(ipAdrPublic)); });
}
bool CTqNetLobbySession::LobbySend_Disconnect(int32_t s) { return Request([&] { return ProxyLobbySend_Disconnect(s); }); }
bool CTqNetLobbySession::LobbySend_DisconnectAll() { return Request([] { return ProxyLobbySend_DisconnectAll(); }); }
bool CTqNetLobbySession::LobbySend_JoinLobby(int32_t g, int32_t s, const char* password, int32_t config)
{
    return Request([&] { return ProxyLobbySend_JoinLobby(g, s, clOrEmpty(password), config); });
}
bool CTqNetLobbySession::LobbySend_JoinRoom(int32_t g, int32_t s, const char* password, uint8_t visitor,
                                            const char* version, int32_t config)
{
    return Request([&] {
        return ProxyLobbySend_JoinRoom(g, s, clOrEmpty(password), visitor, clOrEmpty(version), config);
    });
}
bool CTqNetLobbySession::LobbySend_LeaveGroup(int32_t g, int32_t s) { return Request([&] { return ProxyLobbySend_LeaveGroup(g, s); }); }
bool CTqNetLobbySession::LobbySend_CreateRoom(int32_t g, int32_t s, const char* a, const char* b, uint16_t n1,
                                              uint16_t n2, uint16_t n3, const void* data, uint32_t length,
                                              const char* c, const char* d, const char* e)
{
    return Request([&] {
        return ProxyLobbySend_CreateRoom(g, s, clOrEmpty(a), clOrEmpty(b), n1, n2, n3, data, data ? length : 0,
                                         clOrEmpty(c), clOrEmpty(d), clOrEmpty(e));
    });
}
bool CTqNetLobbySession::LobbySend_StartMatch(int32_t g, int32_t s) { return Request([&] { return ProxyLobbySend_StartMatch(g, s); }); }
bool CTqNetLobbySession::LobbySend_NewMaster(int32_t g, int32_t s, const char* alias)
{
    return Request([&] { return ProxyLobbySend_NewMaster(g, s, clOrEmpty(alias)); });
}
bool CTqNetLobbySession::LobbySend_PlayerKick(int32_t g, int32_t s, const char* player, const char* reason)
{
    return Request([&] { return ProxyLobbySend_PlayerKick(g, s, clOrEmpty(player), clOrEmpty(reason)); });
}
bool CTqNetLobbySession::LobbySend_MatchFinished(int32_t g, int32_t s)
{
    return Request([&] { return ProxyLobbySend_MatchFinished(g, s); });
}
bool CTqNetLobbySession::LobbySend_GetParentGroupID(int32_t g, int32_t s)
{
    return Request([&] { return ProxyLobbySend_GetParentGroupID(g, s); });
}
bool CTqNetLobbySession::LobbySend_InitMatchResults(uint32_t id)
{
    return Request([&] { return ProxyLobbySend_InitMatchResults(id); });
}
bool CTqNetLobbySession::LobbySend_SetMatchResult(const char* alias, uint32_t field, int32_t value)
{
    return Request([&] { return ProxyLobbySend_SetMatchResult(clOrEmpty(alias), field, value); });
}
bool CTqNetLobbySession::LobbySend_SubmitMatchResult(int32_t g, int32_t s)
{
    return Request([&] { return ProxyLobbySend_SubmitMatchResult(g, s); });
}
bool CTqNetLobbySession::LobbySend_ClearMatchResult() { return Request([] { return ProxyLobbySend_ClearMatchResult(); }); }
bool CTqNetLobbySession::LobbySend_UpdatePing(int32_t g, int32_t s, uint16_t ping)
{
    return Request([&] { return ProxyLobbySend_UpdatePing(g, s, ping); });
}
bool CTqNetLobbySession::LobbySend_UpdatePlayerGroupPing(int32_t, uint16_t)
{
    return Request([] { return false; });
}

void CTqNetLobbySession::RegisterCallbacks()
{
    Hold lock(*this);
    ProxyLobbySet_OnLobbyLogin(&LobbyCallback_LobbyLogin);
    ProxyLobbySet_OnLobbyDisconnection(&LobbyCallback_LobbyDisconnection);
    ProxyLobbySet_OnCreateRoom(&LobbyCallback_CreateRoom);
    ProxyLobbySet_OnJoinRoom(&LobbyCallback_JoinRoom);
    ProxyLobbySet_OnJoinLobby(&LobbyCallback_JoinLobby);
    ProxyLobbySet_OnMemberJoined(&LobbyCallback_MemberJoined);
    ProxyLobbySet_OnNewRoom(&LobbyCallback_NewRoom);
    ProxyLobbySet_OnNewLobby(&LobbyCallback_NewLobby);
    ProxyLobbySet_OnRoomInfo(&LobbyCallback_RoomInfo);
    ProxyLobbySet_OnLobbyInfo(&LobbyCallback_LobbyInfo);
    ProxyLobbySet_OnGroupRemove(&LobbyCallback_GroupRemove);
    ProxyLobbySet_OnMemberLeave(&LobbyCallback_MemberLeave);
    ProxyLobbySet_OnStartMatch(&LobbyCallback_StartMatch);
    ProxyLobbySet_OnMasterNew(&LobbyCallback_MasterNew);
    ProxyLobbySet_OnMasterChanged(&LobbyCallback_MasterChanged);
    ProxyLobbySet_OnMatchStarted(&LobbyCallback_MatchStarted);
    ProxyLobbySet_OnMatchFinished(&LobbyCallback_MatchFinished);
    ProxyLobbySet_OnKickOut(&LobbyCallback_KickOut);
    ProxyLobbySet_OnPlayerKick(&LobbyCallback_PlayerKick);
    ProxyLobbySet_OnGetParentGroupID(&LobbyCallback_GetParentGroupID);
    ProxyLobbySet_OnGroupLeave(&LobbyCallback_GroupLeave);
    ProxyLobbySet_OnGroupConfigUpdate(&LobbyCallback_GroupConfigUpdate);
    ProxyLobbySet_OnSubmitMatchResult(&LobbyCallback_SubmitMatchResult);
    ProxyLobbySet_OnUpdatePlayerPing(&LobbyCallback_UpdatePlayerPing);
}

namespace {
int Sockets(int* out, int max) { return TqNetLobbyWrapper().Lobby_Sockets(out, max); }
} // namespace

// Wakes as the session listener does (see SessionListenerThread), on its
// lobby servers' bytes.
UINT LobbyListenerThread(void* param)
{
    return RunTqListener(param, kPeriodMs, g_events, &Pump, nullptr, &Sockets);
}
