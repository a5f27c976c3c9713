// CTqNet's request dispatch: each outgoing message object becomes the
// request of its service wrapper. Types that name no request, and incoming
// types, are accepted and do nothing; results of the requests are not kept.
#include "client/CTqNet.h"

#include "client/CTqNetFriends.h"
#include "client/CTqNetLogin.h"

#include "Ossary/Messages.h"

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

void CTqNet::HandleSessionMessage(int, CMessage*) {}
void CTqNet::HandleLobbyMessage(int, CMessage*) {}
