// The proxy client's callback interfaces and their ready-made implementations.
//
// Every answer or notice a service receives becomes one call of an operation
// of its service's interface. clLoginCB, clFriendsCB, clSessionCB and clLobbyCB
// hold one plain-function pointer per operation (null after construction) and
// forward each call unchanged to it; an operation without a function does
// nothing. A caller may instead install an object of its own derived from the
// interface; the service then deletes its default object once and never
// deletes the caller's. Texts and buffers passed to an operation belong to
// the caller: a callee copies what it keeps. Nothing here locks.
#pragma once

#include "connection/ExtAlloc.h"

#include <cstdint>

// The virtual base through which every callback object is destroyed and
// allocated with the SDK's hooks.
class clExtalloc_Override_Baseclass : public virtual ExtAlloc::OverrideAllocOperators {
public:
    virtual ~clExtalloc_Override_Baseclass() = default;
};

// X(name, parameters, arguments) per operation, in operation order.
#define CL_LOGIN_OPERATIONS(X)                                                                                     \
    X(OnPlayerInfo,                                                                                                \
      (uint8_t result, const char* alias, const char* lastName, const char* firstName, const char* country,       \
       const char* email, const char* ircNick, const char* realIp, int32_t reason),                               \
      (result, alias, lastName, firstName, country, email, ircNick, realIp, reason))                              \
    X(OnJoinWaitModule, (uint8_t result, const char* address, uint16_t port, int32_t reason),                     \
      (result, address, port, reason))                                                                             \
    X(OnLogin, (uint8_t result, int32_t reason), (result, reason))                                                \
    X(OnLoginWaitModule, (uint8_t result, int32_t reason), (result, reason))                                      \
    X(OnSystemPage, (int32_t subtype, const char* text), (subtype, text))                                         \
    X(OnDisconnection, (), ())                                                                                     \
    X(OnNewUserRequest, (uint8_t result, int32_t reason), (result, reason))                                       \
    X(OnModifyUser, (uint8_t result, int32_t reason), (result, reason))

#define CL_FRIENDS_OPERATIONS(X)                                                                                   \
    X(OnLoginFriends, (uint8_t result, int32_t reason), (result, reason))                                         \
    X(OnAddFriend, (uint8_t result, int32_t reason, const char* friendName), (result, reason, friendName))        \
    X(OnDelFriend, (uint8_t result, int32_t reason, const char* friendName), (result, reason, friendName))        \
    X(OnGetSession,                                                                                                \
      (uint8_t result, int32_t reason, const char* player, const char* session, int32_t groupId,                  \
       int32_t parentId, int32_t maxPlayers, int32_t maxKibitzers, int32_t players, int32_t kibitzers,             \
       const char* name, int32_t options, const char* info, const char* game),                                    \
      (result, reason, player, session, groupId, parentId, maxPlayers, maxKibitzers, players, kibitzers, name,    \
       options, info, game))                                                                                       \
    X(OnGetWebGame, (const char* player, const char* address), (player, address))                                 \
    X(OnPager, (const char* friendName, const char* message, const char* stamp), (friendName, message, stamp))   \
    X(OnPagePlayer, (uint8_t result, int32_t reason, const char* friendName), (result, reason, friendName))       \
    X(OnPeerMsg, (const char* sender, const void* data, int32_t length), (sender, data, length))                  \
    X(OnPeerPlayer, (uint8_t result, int32_t reason, const char* friendName), (result, reason, friendName))       \
    X(OnChangeFriend, (uint8_t result, int32_t reason), (result, reason))                                         \
    X(OnStatusChange, (uint8_t result, int32_t reason), (result, reason))                                         \
    X(OnUpdateFriend,                                                                                              \
      (const char* friendName, int32_t status, const char* group, int32_t mood, int32_t options),                 \
      (friendName, status, group, mood, options))                                                                  \
    X(OnSearchPlayer, (uint8_t result, int32_t reason, const char* player, int32_t status),                       \
      (result, reason, player, status))                                                                            \
    X(OnGetPlayerScores,                                                                                           \
      (uint8_t result, int32_t reason, const char* player, const char* game, const char* score),                  \
      (result, reason, player, game, score))

#define CL_SESSION_OPERATIONS(X)                                                                                   \
    X(OnBeginGame, (uint8_t result, int32_t reason, int32_t groupId), (result, reason, groupId))                  \
    X(OnBeginClientHostGame,                                                                                       \
      (uint8_t result, int32_t reason, int32_t groupId, const char* session, const char* game,                    \
       const char* serverIp, int32_t serverPort),                                                                  \
      (result, reason, groupId, session, game, serverIp, serverPort))                                              \
    X(OnCreateSession, (uint8_t result, int32_t reason, const char* session, int32_t groupId),                    \
      (result, reason, session, groupId))                                                                          \
    X(OnDeleteBasicGroup, (int32_t groupId), (groupId))                                                            \
    X(OnGroupData, (int32_t groupId, const void* data, int32_t length), (groupId, data, length))                  \
    X(OnGroupInfo,                                                                                                 \
      (const char* name, int32_t groupId, int32_t parentId, int32_t maxPlayers, int32_t maxKibitzers,             \
       int32_t players, int32_t kibitzers, const char* master, const char* config, const char* info,              \
       const char* game, const char* clientVersion, const char* gameVersion, const char* ip,                      \
       const char* altIp),                                                                                         \
      (name, groupId, parentId, maxPlayers, maxKibitzers, players, kibitzers, master, config, info, game,         \
       clientVersion, gameVersion, ip, altIp))                                                                     \
    X(OnGroupNotAccessible, (int32_t groupId, int32_t reason), (groupId, reason))                                 \
    X(OnJoinSession, (uint8_t result, int32_t reason, int32_t groupId), (result, reason, groupId))                \
    X(OnLoginSession, (uint8_t result, int32_t reason), (result, reason))                                         \
    X(OnMasterChanged, (int32_t groupId, const char* master, const char* ip, const char* altIp),                  \
      (groupId, master, ip, altIp))                                                                                \
    X(OnPlayerKick, (int32_t groupId, const char* reason, const char* groupName), (groupId, reason, groupName))  \
    X(OnNewBasicGroup,                                                                                             \
      (const char* name, int32_t groupId, int32_t parentId, int32_t maxPlayers, int32_t maxKibitzers,             \
       int32_t players, int32_t kibitzers, const char* master, const char* config, const char* info,              \
       const char* game, const char* gamesAllowed),                                                                \
      (name, groupId, parentId, maxPlayers, maxKibitzers, players, kibitzers, master, config, info, game,         \
       gamesAllowed))                                                                                              \
    X(OnGetParentId, (int32_t groupId, int32_t parentId), (groupId, parentId))                                    \
    X(OnJoinNew,                                                                                                   \
      (const char* player, int32_t groupId, uint8_t kibitzer, const char* ip, const char* altIp),                 \
      (player, groupId, kibitzer, ip, altIp))                                                                      \
    X(OnJoinLeave, (const char* player, int32_t groupId), (player, groupId))                                      \
    X(OnSessionNew,                                                                                                \
      (const char* session, int32_t groupId, int32_t maxPlayers, int32_t maxKibitzers, int32_t players,           \
       int32_t kibitzers, const char* master, const char* config, const char* info, const char* game,             \
       int32_t parentId, const char* clientVersion, const char* gameVersion, const char* ip, const char* altIp),  \
      (session, groupId, maxPlayers, maxKibitzers, players, kibitzers, master, config, info, game, parentId,      \
       clientVersion, gameVersion, ip, altIp))                                                                     \
    X(OnUpdateSessionState, (int32_t groupId, int32_t state), (groupId, state))                                   \
    X(OnSessionRemove, (int32_t groupId), (groupId))                                                               \
    X(OnSetGroupData, (uint8_t result, int32_t reason, int32_t groupId), (result, reason, groupId))               \
    X(OnStartGame, (int32_t groupId, const char* serverIp, int32_t port, const char* altIp),                      \
      (groupId, serverIp, port, altIp))                                                                            \
    X(OnUpdatePlayerPing, (const char* player, int32_t groupId, uint8_t ping, uint16_t realPing),                 \
      (player, groupId, ping, realPing))                                                                           \
    X(OnUpdateGroupPing, (int32_t groupId, int32_t ping), (groupId, ping))                                        \
    X(OnUpdateGroupSize, (int32_t groupId, int32_t size), (groupId, size))                                        \
    X(OnArenaDisconnection, (), ())                                                                                \
    X(OnSetGroupSZData, (uint8_t result, int32_t reason, int32_t groupId), (result, reason, groupId))             \
    X(OnGroupSZData, (int32_t groupId, const char* info), (groupId, info))

// The room record (21 values) and the lobby record (15 values).
#define CL_ROOM_RECORD_PARAMETERS                                                                                  \
    (uint16_t groupType, const char* name, int32_t groupId, int32_t server, int32_t parentId, int32_t config,     \
     uint16_t level, const char* master, const char* gamesAllowed, const char* game, const char* gameVersion,     \
     const char* clientVersion, const void* info, int32_t infoLength, int32_t maxPlayers, int32_t players,        \
     int32_t maxVisitors, int32_t visitors, const char* ip, const char* altIp, int32_t eventId)
#define CL_ROOM_RECORD_ARGUMENTS                                                                                   \
    (groupType, name, groupId, server, parentId, config, level, master, gamesAllowed, game, gameVersion,          \
     clientVersion, info, infoLength, maxPlayers, players, maxVisitors, visitors, ip, altIp, eventId)
#define CL_LOBBY_RECORD_PARAMETERS                                                                                 \
    (uint16_t groupType, const char* name, int32_t groupId, int32_t server, int32_t parentId, int32_t config,     \
     uint16_t level, const char* master, const char* gamesAllowed, const char* game, const void* info,            \
     int32_t infoLength, int32_t maxMembers, int32_t members, int32_t eventId)
#define CL_LOBBY_RECORD_ARGUMENTS                                                                                  \
    (groupType, name, groupId, server, parentId, config, level, master, gamesAllowed, game, info, infoLength,     \
     maxMembers, members, eventId)

#define CL_RESULT_GROUP (uint8_t result, int32_t reason, int32_t groupId, int32_t server)
#define CL_RESULT_GROUP_ARGS (result, reason, groupId, server)

#define CL_LOBBY_OPERATIONS(X)                                                                                     \
    X(OnLobbyLogin, (uint8_t result, int32_t reason), (result, reason))                                           \
    X(OnLobbyDisconnection, (int32_t server), (server))                                                            \
    X(OnCreateRoom, (uint8_t result, int32_t reason, const char* room, int32_t groupId, int32_t server),          \
      (result, reason, room, groupId, server))                                                                     \
    X(OnJoinLobby, (uint8_t result, int32_t reason, const char* text, int32_t groupId, int32_t server),           \
      (result, reason, text, groupId, server))                                                                     \
    X(OnJoinRoom, (uint8_t result, int32_t reason, const char* text, int32_t groupId, int32_t server),            \
      (result, reason, text, groupId, server))                                                                     \
    X(OnNewRoom, CL_ROOM_RECORD_PARAMETERS, CL_ROOM_RECORD_ARGUMENTS)                                              \
    X(OnNewLobby, CL_LOBBY_RECORD_PARAMETERS, CL_LOBBY_RECORD_ARGUMENTS)                                           \
    X(OnRoomInfo, CL_ROOM_RECORD_PARAMETERS, CL_ROOM_RECORD_ARGUMENTS)                                             \
    X(OnLobbyInfo, CL_LOBBY_RECORD_PARAMETERS, CL_LOBBY_RECORD_ARGUMENTS)                                          \
    X(OnGroupRemove, (int32_t groupId, int32_t server), (groupId, server))                                        \
    X(OnMemberJoined,                                                                                              \
      (const char* member, int32_t visitor, int32_t groupId, int32_t server, const char* ip, const char* altIp,   \
       int32_t ping, const void* data, int32_t length, int32_t justJoined),                                        \
      (member, visitor, groupId, server, ip, altIp, ping, data, length, justJoined))                               \
    X(OnMemberLeave, (const char* member, int32_t groupId, int32_t server), (member, groupId, server))            \
    X(OnStartMatch, CL_RESULT_GROUP, CL_RESULT_GROUP_ARGS)                                                         \
    X(OnMasterNew, (uint8_t result, int32_t reason, const char* alias, int32_t groupId, int32_t server),          \
      (result, reason, alias, groupId, server))                                                                    \
    X(OnMasterChanged,                                                                                             \
      (int32_t groupId, int32_t server, const char* alias, const char* ip, const char* altIp),                    \
      (groupId, server, alias, ip, altIp))                                                                         \
    X(OnMatchFinished, CL_RESULT_GROUP, CL_RESULT_GROUP_ARGS)                                                      \
    X(OnKickOut, (int32_t groupId, int32_t server, const char* reason), (groupId, server, reason))                \
    X(OnPlayerKick, (uint8_t result, int32_t reason, const char* player, int32_t groupId, int32_t server),        \
      (result, reason, player, groupId, server))                                                                   \
    X(OnGetParentGroupID,                                                                                          \
      (uint8_t result, int32_t reason, int32_t groupId, int32_t server, int32_t parentId),                        \
      (result, reason, groupId, server, parentId))                                                                 \
    X(OnGroupLeave, CL_RESULT_GROUP, CL_RESULT_GROUP_ARGS)                                                         \
    X(OnGroupConfigUpdate, (int32_t groupId, int32_t server, int32_t flags), (groupId, server, flags))            \
    X(OnMatchStarted, (int32_t groupId, int32_t server, int32_t number), (groupId, server, number))               \
    X(OnUpdateGroupSettings, CL_RESULT_GROUP, CL_RESULT_GROUP_ARGS)                                                \
    X(OnSubmitMatchResult, (uint8_t result, int32_t reason, int32_t matchId), (result, reason, matchId))          \
    X(OnUpdatePlayerPing, (int32_t groupId, int32_t server, const char* alias, uint16_t ping),                    \
      (groupId, server, alias, ping))                                                                              \
    X(OnGameStart, CL_RESULT_GROUP, CL_RESULT_GROUP_ARGS)                                                          \
    X(OnGameReady, CL_RESULT_GROUP, CL_RESULT_GROUP_ARGS)                                                          \
    X(OnGameStarted,                                                                                               \
      (int32_t groupId, int32_t server, const void* data, int32_t length, const char* ip, const char* altIp,      \
       uint16_t port),                                                                                             \
      (groupId, server, data, length, ip, altIp, port))                                                            \
    X(OnMembersList, (int32_t groupId, int32_t server, const char* alias, int32_t visitor),                       \
      (groupId, server, alias, visitor))                                                                           \
    X(OnGameUpdateInfo, CL_RESULT_GROUP, CL_RESULT_GROUP_ARGS)                                                     \
    X(OnPlayerBan, (uint8_t result, int32_t reason, int32_t groupId, int32_t server, const char* alias),          \
      (result, reason, groupId, server, alias))                                                                    \
    X(OnPlayerUnban, (uint8_t result, int32_t reason, int32_t groupId, int32_t server, const char* alias),        \
      (result, reason, groupId, server, alias))                                                                    \
    X(OnPlayerBannedList, (int32_t groupId, int32_t server, const char* alias), (groupId, server, alias))         \
    X(OnLobbyMessage63, (int32_t number, int32_t server, const char* text), (number, server, text))               \
    X(OnMatchReady, (int32_t groupId, int32_t server), (groupId, server))                                         \
    X(OnWakeUp, (int32_t server), (server))                                                                        \
    X(OnLobbyMessage42, (uint8_t result, int32_t reason), (result, reason))                                       \
    X(OnLobbyMessage66, (const char* text, const void* data, int32_t length), (text, data, length))               \
    X(OnPlayerGroupGet, (const char* alias, int32_t first, int32_t second), (alias, first, second))

#define CL_DECLARE_PURE(name, params, args) virtual void name params = 0;
#define CL_DECLARE_FORWARD(name, params, args)                                                                     \
public:                                                                                                            \
    using name##Fn = void(*) params;                                                                               \
    void Set##name(name##Fn fn) { m_##name = fn; }                                                                 \
    void name params override                                                                                      \
    {                                                                                                              \
        if (m_##name) m_##name args;                                                                               \
    }                                                                                                              \
                                                                                                                   \
private:                                                                                                           \
    name##Fn m_##name = nullptr;

class clLoginCallbacks {
public:
    CL_LOGIN_OPERATIONS(CL_DECLARE_PURE)
};
class clFriendsCallbacks {
public:
    CL_FRIENDS_OPERATIONS(CL_DECLARE_PURE)
};
class clSessionCallbacks {
public:
    CL_SESSION_OPERATIONS(CL_DECLARE_PURE)
};
class clLobbyCallbacks {
public:
    CL_LOBBY_OPERATIONS(CL_DECLARE_PURE)
};

class clLoginCB : public clLoginCallbacks, public virtual clExtalloc_Override_Baseclass {
    CL_LOGIN_OPERATIONS(CL_DECLARE_FORWARD)
};
class clFriendsCB : public clFriendsCallbacks, public virtual clExtalloc_Override_Baseclass {
    CL_FRIENDS_OPERATIONS(CL_DECLARE_FORWARD)
};
class clSessionCB : public clSessionCallbacks, public virtual clExtalloc_Override_Baseclass {
    CL_SESSION_OPERATIONS(CL_DECLARE_FORWARD)
};
class clLobbyCB : public clLobbyCallbacks, public virtual clExtalloc_Override_Baseclass {
    CL_LOBBY_OPERATIONS(CL_DECLARE_FORWARD)
};

// The persistent-data service's results: two values; none; five values of
// which the fourth is a data buffer and the fifth its length; three values.
class clPersistentCallbacks {
public:
    virtual void OnFirst(int32_t a, int32_t b) = 0;
    virtual void OnSecond() = 0;
    virtual void OnThird(int32_t a, int32_t b, int32_t c, const void* data, int32_t length) = 0;
    virtual void OnFourth(int32_t a, int32_t b, int32_t c) = 0;
};

class clPersistentCB : public clPersistentCallbacks, public virtual clExtalloc_Override_Baseclass {
public:
    using FirstFn = void (*)(int32_t, int32_t);
    using SecondFn = void (*)();
    using ThirdFn = void (*)(int32_t, int32_t, int32_t, const void*, int32_t);
    using FourthFn = void (*)(int32_t, int32_t, int32_t);

    // In field order: the third setter stores the fourth callback's function
    // and the fourth setter the third's, as the service's setters call them.
    void SetFirst(FirstFn fn) { m_first = fn; }
    void SetSecond(SecondFn fn) { m_second = fn; }
    void SetFourth(FourthFn fn) { m_fourth = fn; }
    void SetThird(ThirdFn fn) { m_third = fn; }

    void OnFirst(int32_t a, int32_t b) override
    {
        if (m_first) m_first(a, b);
    }
    void OnSecond() override
    {
        if (m_second) m_second();
    }
    void OnThird(int32_t a, int32_t b, int32_t c, const void* data, int32_t length) override
    {
        if (m_third) m_third(a, b, c, data, length);
    }
    void OnFourth(int32_t a, int32_t b, int32_t c) override
    {
        if (m_fourth) m_fourth(a, b, c);
    }

private:
    FirstFn m_first = nullptr;
    SecondFn m_second = nullptr;
    FourthFn m_fourth = nullptr;
    ThirdFn m_third = nullptr;
};
