// CTqNet's request dispatch: each outgoing message object becomes the
// request of its service wrapper. Types that name no request, and incoming
// types, are accepted and do nothing; results of the requests are not kept.
#include "client/CTqNet.h"

#include "client/CTqNetFriends.h"
#include "client/CTqNetLobbySession.h"
#include "client/CTqNetLogin.h"
#include "client/CTqNetSession.h"

#include "Ossary/Messages.h"

#include <cstdio>
#include <vector>

namespace {

bool IsPeerType(int type) { return (type >= 3 && type <= 15) || type == 126 || type == 127; }

// The message as the class its type names; a message of another class with
// that type number is ignored (a request is read only through its own class).
template <class T, class F>
void As(CMessage* message, F&& request)
{
    if (auto* m = dynamic_cast<T*>(message)) request(*m);
}

} // namespace

void CTqNet::NetSendMessage(const CMessage& message)
{
    const int type = message.GetMessageType();
    // The handlers read through getters only; the peer relay writes the byte
    // form, which needs the non-const serialiser and leaves the message as it was.
    CMessage* m = const_cast<CMessage*>(&message);
    HandleLoginMessage(type, m);
    HandleFriendMessage(type, m);
    HandleSessionMessage(type, m);
    HandleLobbyMessage(type, m);
}

void CTqNet::HandleLoginMessage(int type, CMessage* message)
{
    CTqNetLogin& login = TqNetLoginWrapper();
    switch (type) {
    case 39:
        As<CMessageTqNetOutLoginPlayerInfo>(message, [&](auto& o) {
            login.LoginSend_PlayerInfo(o.GetFriend());
        });
        break;
    case 40:
        As<CMessageTqNetOutLoginConnect>(message, [&](auto& o) {
            login.LoginSend_Connect(o.GetIP(), uint16_t(o.GetPort()));
        });
        break;
    case 41: login.LoginSend_Disconnect(); break;
    case 43:
        As<CMessageTqNetOutLoginRouter>(message, [&](auto& o) {
            login.LoginSend_LoginRouter(o.GetAlias(), o.GetPassword(), o.GetVersion(), o.GetIPAdrPublic());
        });
        break;
    case 44:
        As<CMessageTqNetOutLoginWaitModule>(message, [&](auto& o) {
            login.LoginSend_LoginWaitModule(o.GetAlias());
        });
        break;
    case 45: login.LoginSend_JoinWaitModule(); break;
    case 48: login.LoginSend_Sleep(); break;
    case 49: login.LoginSend_WakeUp(); break;
    default: break; // 42, 46 and 47 send nothing
    }
}

void CTqNet::HandleFriendMessage(int type, CMessage* message)
{
    CTqNetFriends& friends = TqNetFriendsWrapper();
    if (IsPeerType(type)) {
        // The class of the type, else the message is no peer message.
        auto* peer = dynamic_cast<CMessagePeer*>(message);
        if (!peer) return;
        CByteArray bytes;
        message->SerializeToByteArray(bytes);
        friends.FriendsSend_PeerPlayer(peer->GetFriendTo(), bytes.GetData(), unsigned(bytes.GetSize()));
        return;
    }
    switch (type) {
    case 50:
        As<CMessageTqNetOutFriendsSearchPlayer>(message, [&](auto& o) {
            friends.FriendsSend_SearchPlayer(o.GetAlias(), o.GetLastName(), o.GetFirstName(), o.GetCountry(),
                                             o.GetEMail(), int(static_cast<signed char>(o.GetSex())), o.GetGame());
        });
        break;
    case 52: friends.FriendsSend_Disconnect(); break;
    case 53: friends.FriendsSend_Login(0, 0); break;
    case 54:
        As<CMessageTqNetOutFriendsAddFriend>(message, [&](auto& o) {
            friends.FriendsSend_AddFriend(o.GetFriend(), o.GetGroup(), int(o.GetOptions()));
        });
        break;
    case 55:
        As<CMessageTqNetOutFriendsDelFriend>(message, [&](auto& o) {
            friends.FriendsSend_DelFriend(o.GetFriend());
        });
        break;
    case 56:
        As<CMessageTqNetOutFriendsGetSession>(message, [&](auto& o) {
            friends.FriendsSend_GetSession(o.GetFriend());
        });
        break;
    case 57:
        As<CMessageTqNetOutFriendsPagePlayer>(message, [&](auto& o) {
            friends.FriendsSend_PagePlayer(o.GetFriend(), o.GetMessage());
        });
        break;
    case 58:
        As<CMessageTqNetOutFriendsStatusChange>(message, [&](auto& o) {
            friends.FriendsSend_StatusChange(FriendsServiceStatus(int32_t(o.GetStatus())), int(o.GetMood()));
        });
        break;
    case 59:
        As<CMessageTqNetOutFriendsChangePlayer>(message, [&](auto& o) {
            friends.FriendsSend_ChangeFriend(o.GetFriend(), o.GetGroup(), int(o.GetOptions()));
        });
        break;
    case 60:
        As<CMessageTqNetOutFriendsGetPlayerScore>(message, [&](auto& o) {
            friends.FriendsSend_GetPlayerScores(o.GetPlayer());
        });
        break;
    case 131:
        As<CMessageTqNetOutFriendsJoinWebGame>(message, [&](auto& o) {
            friends.FriendsSend_JoinedWebBased(o.GetURL());
        });
        break;
    case 132:
        As<CMessageTqNetOutFriendsLeaveWebGame>(message, [&](auto& o) {
            friends.FriendsSend_LeaveWebBased(o.GetURL());
        });
        break;
    default: break; // 51 sends nothing: ConnectToFriends makes the connection
    }
}

void CTqNet::HandleSessionMessage(int type, CMessage* message)
{
    CTqNetSession& session = TqNetSessionWrapper();
    switch (type) {
    case 61:
        As<CMessageTqNetOutSessionBeginGame>(message, [&](auto& o) { session.SessionSend_BeginGame(o.GetGroupId()); });
        break;
    case 63:
        As<CMessageTqNetOutSessionCreateSession>(message, [&](auto& o) {
            session.SessionSend_CreateSession(o.GetGroup(), o.GetGame(), o.GetTqVersion(), o.GetGameVersion(),
                                              o.GetFlag(), o.GetMaxPlayers(), o.GetMaxKibitzers(), o.GetGameInfo(),
                                              o.GetPassword(), o.GetParentGroupId());
        });
        break;
    case 64: session.SessionSend_Disconnect(); break;
    case 65:
        As<CMessageTqNetOutSessionGameFinished>(message, [&](auto& o) { session.SessionSend_GameFinished(o.GetGroupId()); });
        break;
    case 66:
        As<CMessageTqNetOutSessionJoinQuakeLike>(message, [&](auto& o) {
            session.SessionSend_JoinedQuakeLike(o.GetUglyName(), o.GetIpAndPort());
        });
        break;
    case 67:
        As<CMessageTqNetOutSessionJoinSession>(message, [&](auto& o) {
            session.SessionSend_JoinSession(o.GetGroupId(), o.GetPassword(), o.GetVersion(),
                                            o.GetIsKibitzer() == 1 ? 1 : 0);
        });
        break;
    case 68:
        As<CMessageTqNetOutSessionLeaveSession>(message, [&](auto& o) { session.SessionSend_LeaveSession(o.GetGroupId()); });
        break;
    case 69:
        // The message carries no requested games: the login asks for none.
        As<CMessageTqNetOutSessionLogin>(message, [&](auto&) {
            session.SessionSend_Login("", KeepIPAddressPrivate() == 0 ? 1 : 0);
        });
        break;
    case 70:
        As<CMessageTqNetOutSessionPlayerKick>(message, [&](auto& o) {
            char player[33], reason[129];
            std::snprintf(player, sizeof player, "%s", o.GetPlayerName().Str().c_str());
            std::snprintf(reason, sizeof reason, "%s", o.GetReason().Str().c_str());
            session.SessionSend_PlayerKick(player, o.GetGroupId(), reason);
        });
        break;
    case 71:
        As<CMessageTqNetOutSessionNewMaster>(message, [&](auto& o) { session.SessionSend_NewMaster(o.GetGroupId()); });
        break;
    case 72:
        As<CMessageTqNetOutSessionSetGroupData>(message, [&](auto& o) {
            CByteArray* data = o.GetGroupData();
            session.SessionSend_SetGroupData(o.GetGroupId(), data->GetData(), uint32_t(data->GetSize()));
        });
        break;
    case 73:
        As<CMessageTqNetOutSessionGetParentId>(message, [&](auto& o) { session.SessionSend_GetParentID(o.GetGroupId()); });
        break;
    case 75:
        As<CMessageTqNetOutSessionRootGroupSizeRequest>(message, [&](auto& o) {
            CList<LONG, LONG> groups(10);
            o.GetListGroups(&groups);
            if (groups.IsEmpty()) return;
            std::vector<int32_t> ids;
            ids.reserve(size_t(groups.GetCount()));
            for (POSITION p = groups.GetHeadPosition(); p;) ids.push_back(int32_t(groups.GetNext(p)));
            session.SessionSend_RootGroupSizeRequest(ids.data(), int32_t(ids.size()));
        });
        break;
    case 141:
        As<CMessageTqNetOutSessionDirectPlayStarting>(message, [&](auto& o) {
            session.SessionSend_DirectPlayStarting(o.GetGroupId());
        });
        break;
    case 142:
        As<CMessageTqNetOutSessionBeginClientHostGame>(message, [&](auto& o) {
            session.SessionSend_BeginClientHostGame(o.GetGroupId());
        });
        break;
    case 145:
        As<CMessageTqNetOutSessionSetInfo>(message, [&](auto& o) {
            const CString info = o.GetInfo();
            session.SessionSend_SetGroupSZData(o.GetGroupId(), info);
        });
        break;
    case 196:
        As<CMessageTqNetOutUpdatePlayerGroupPing>(message, [&](auto& o) {
            session.SessionSend_UpdatePlayerGroupPing(o.GetGroupId(), o.GetPing());
        });
        break;
    default: break; // 62 and 74 send nothing: ConnectToSession makes the connection
    }
}

void CTqNet::HandleLobbyMessage(int type, CMessage* message)
{
    CTqNetLobbySession& lobby = TqNetLobbyWrapper();
    switch (type) {
    case 164:
        As<CMessageTqNetOutLobbyDisconnect>(message, [&](auto& o) { lobby.LobbySend_Disconnect(o.GetLobbySrvId()); });
        break;
    case 165:
        As<CMessageTqNetOutLobbyLogin>(message, [&](auto& o) {
            lobby.LobbySend_Login(o.GetGames(), KeepIPAddressPrivate() == 0 ? 1 : 0);
        });
        break;
    case 166:
        As<CMessageTqNetOutJoinLobby>(message, [&](auto& o) {
            lobby.LobbySend_JoinLobby(o.GetGroupId(), o.GetLobbySrvId(), o.GetPassword(), o.GetConfig());
        });
        break;
    case 167:
        As<CMessageTqNetOutJoinRoom>(message, [&](auto& o) {
            lobby.LobbySend_JoinRoom(o.GetGroupId(), o.GetLobbySrvId(), o.GetPassword(), uint8_t(o.IsVisitor()),
                                     o.GetVersion(), o.GetConfig());
        });
        break;
    case 168:
        As<CMessageTqNetOutLeaveGroup>(message, [&](auto& o) { lobby.LobbySend_LeaveGroup(o.GetGroupId(), o.GetLobbySrvId()); });
        break;
    case 173:
        As<CMessageTqNetOutStartMatch>(message, [&](auto& o) { lobby.LobbySend_StartMatch(o.GetGroupId(), o.GetLobbySrvId()); });
        break;
    case 178:
        As<CMessageTqNetOutNewMaster>(message, [&](auto& o) {
            const CString alias = o.GetAlias();
            lobby.LobbySend_NewMaster(o.GetGroupId(), o.GetLobbySrvId(), alias);
        });
        break;
    case 179:
        As<CMessageTqNetOutMatchFinished>(message, [&](auto& o) {
            lobby.LobbySend_MatchFinished(o.GetGroupId(), o.GetLobbySrvId());
        });
        break;
    case 180:
        As<CMessageTqNetOutPlayerKick>(message, [&](auto& o) {
            const CString player = o.GetPlayerName(), reason = o.GetReason();
            lobby.LobbySend_PlayerKick(o.GetGroupId(), o.GetLobbySrvId(), player, reason);
        });
        break;
    case 181:
        As<CMessageTqNetOutGetParentGroupID>(message, [&](auto& o) {
            lobby.LobbySend_GetParentGroupID(o.GetGroupId(), o.GetLobbySrvId());
        });
        break;
    case 190:
        As<CMessageTqNetOutUpdatePlayerPing>(message, [&](auto& o) {
            lobby.LobbySend_UpdatePing(o.GetGroupId(), o.GetLobbySrvId(), o.GetPing());
        });
        break;
    case 191:
        As<CMessageTqNetOutInitMatchResults>(message, [&](auto& o) { lobby.LobbySend_InitMatchResults(o.GetMatchId()); });
        break;
    case 192:
        As<CMessageTqNetOutSetMatchResult>(message, [&](auto& o) {
            const CString alias = o.GetAlias();
            lobby.LobbySend_SetMatchResult(alias, o.GetFieldId(), o.GetFieldValue());
        });
        break;
    case 193:
        As<CMessageTqNetOutSubmitMatchResult>(message, [&](auto& o) {
            lobby.LobbySend_SubmitMatchResult(o.GetGroupId(), o.GetLobbySrvId());
        });
        break;
    case 195: lobby.LobbySend_ClearMatchResult(); break;
    case 196:
        As<CMessageTqNetOutUpdatePlayerGroupPing>(message, [&](auto& o) {
            lobby.LobbySend_UpdatePlayerGroupPing(o.GetGroupId(), o.GetPing());
        });
        break;
    default: break; // 163, 169 to 172 and the incoming types send nothing
    }
}
