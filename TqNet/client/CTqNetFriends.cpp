#include "client/CTqNetFriends.h"

#include "client/ProxyClient.h"
#include "client/TqNetListener.h"

#include "connection/clTrace.h"
#include "core/ByteStream.h"

#include "Ossary/Messages.h"

#include <cstring>
#include <strings.h>
#include <memory>

namespace {

constexpr DWORD kPeriodMs = 250;

CTqListenerEvents g_events;

void Pump() { TqNetFriendsListenerWrapper().Friends_Engine(); }

void FriendsCallback_LoginFriends(uint8_t result, int32_t reason)
{
    if (result != 38) {
        if (CTqNet* net = CTqNet::Current()) net->SetTqNetLastError(reason);
        g_events.Fail();
        return;
    }
    CMessageTqNetInLoginFriends m(result, reason);
    PostToObservers(m);
    g_events.Succeed();
}

void FriendsCallback_AddFriend(uint8_t result, int32_t reason, const char* friendName)
{
    if (result != 38) return;
    CMessageTqNetInAddFriend m(result, reason, clOrEmpty(friendName));
    PostToObservers(m);
}

void FriendsCallback_DelFriend(uint8_t result, int32_t reason, const char* friendName)
{
    if (result != 38) return;
    CMessageTqNetInDelFriend m(result, reason, clOrEmpty(friendName));
    PostToObservers(m);
}

void FriendsCallback_GetSession(uint8_t result, int32_t reason, const char* player, const char* session,
                                int32_t groupId, int32_t parentId, int32_t maxPlayers, int32_t maxKibitzers,
                                int32_t players, int32_t kibitzers, const char* /*name*/, int32_t options,
                                const char* info, const char* game)
{
    if (result != 38) return;
    CMessageTqNetInGetSession m(result, reason, clOrEmpty(player), clOrEmpty(session), groupId, parentId,
                                maxPlayers, maxKibitzers, players, kibitzers, options, clOrEmpty(info),
                                clOrEmpty(game));
    PostToObservers(m);
}

void FriendsCallback_GetWebGame(const char* player, const char* url)
{
    CMessageTqNetInFriendsGetWebGame m(clOrEmpty(player), clOrEmpty(url));
    PostToObservers(m);
}

void FriendsCallback_Pager(const char* friendName, const char* message, const char* timeStamp)
{
    CMessageTqNetInPager m(clOrEmpty(friendName), clOrEmpty(message), clOrEmpty(timeStamp));
    PostToObservers(m);
}

void FriendsCallback_PagePlayer(uint8_t result, int32_t reason, const char* friendName)
{
    if (result != 38) return;
    CMessageTqNetInPagePlayer m(result, reason, clOrEmpty(friendName));
    PostToObservers(m);
}

void FriendsCallback_PeerMsg(const char* sender, const void* data, int32_t size)
{
    if (size < 0) return;
    PostPeerBlock(sender, data, uint32_t(size));
}

void FriendsCallback_PeerPlayer(uint8_t, int32_t, const char*) {}
void FriendsCallback_ChangeFriend(uint8_t, int32_t) {}

void FriendsCallback_StatusChange(uint8_t result, int32_t reason)
{
    if (result != 38) return;
    CMessageTqNetInStatusChange m(result, reason);
    PostToObservers(m);
}

void FriendsCallback_UpdateFriend(const char* friendName, int32_t status, const char* group, int32_t mood,
                                  int32_t options)
{
    CMessageTqNetInUpdateFriend m(clOrEmpty(friendName), FriendsClientStatus(status), clOrEmpty(group), mood,
                                  options);
    PostToObservers(m);
}

void FriendsCallback_SearchPlayer(uint8_t result, int32_t reason, const char* player, int32_t status)
{
    CMessageTqNetInSearchPlayer m(result, reason, clOrEmpty(player), status);
    PostToObservers(m);
}

void FriendsCallback_GetPlayerScores(uint8_t result, int32_t reason, const char* player, const char* game,
                                     const char* score)
{
    if (result != 38) return;
    CMessageTqNetInScoreCard m(result, reason, clOrEmpty(player), clOrEmpty(game), clOrEmpty(score));
    PostToObservers(m);
}

// A new, empty message of the peer class of a type; null for other types.
std::unique_ptr<CMessage> NewPeerMessage(uint32_t type)
{
    switch (type) {
    case 3: return std::make_unique<CMessagePeerChatReq>();
    case 4: return std::make_unique<CMessagePeerChatAns>();
    case 5: return std::make_unique<CMessagePeerChatFriendJoin>();
    case 6: return std::make_unique<CMessagePeerChatFriendPart>();
    case 7: return std::make_unique<CMessagePeerChatGo>();
    case 8: return std::make_unique<CMessagePeerReqXFer>();
    case 9: return std::make_unique<CMessagePeerAnsXFer>();
    case 10: return std::make_unique<CMessagePeerIPAndPort>();
    case 11: return std::make_unique<CMessagePeerConnectionDetails>();
    case 12: return std::make_unique<CMessagePeerStart>();
    case 13: return std::make_unique<CMessagePeerDone>();
    case 14: return std::make_unique<CMessagePeerAbort>();
    case 15: return std::make_unique<CMessagePeerChatFriendCancel>();
    case 126: return std::make_unique<CMessagePeerVoiceChatReq>();
    case 127: return std::make_unique<CMessagePeerVoiceChatAns>();
    default: return nullptr;
    }
}

} // namespace

int32_t FriendsClientStatus(int32_t s)
{
    static constexpr int32_t table[] = {1, 11, 3, 2, 4, 5, 6, 13};
    return s >= 0 && s < 8 ? table[s] : s;
}

int32_t FriendsServiceStatus(int32_t s)
{
    switch (s) {
    case 0: return 1;
    case 1: return 0;
    case 2: return 3;
    case 3: return 2;
    case 11: return 1;
    case 12: return 6;
    case 13: return 7;
    default: return s; // 4, 5, 6 to 10 and any other number stay
    }
}

std::unique_ptr<CMessagePeer> RebuildPeerBlock(const char* sender, const void* data, uint32_t size)
{
    if (!data || !sender || !*sender) return nullptr;
    core::ByteReader reader(data, size);
    const uint32_t type = reader.U32();
    if (!reader.Ok()) {
        clWarnTrace("peer block of %u bytes dropped: shorter than its type", size);
        return nullptr;
    }
    std::unique_ptr<CMessage> message = NewPeerMessage(type);
    if (!message) return nullptr;
    CByteArray bytes;
    bytes.SetSize(size);
    std::memcpy(bytes.GetData(), data, size);
    try {
        message->SerializeFromByteArray(bytes);
    } catch (const CException&) {
        clWarnTrace("peer block of type %u dropped: its fields do not read", type);
        return nullptr;
    }
    // The service vouches for who relayed the block, never the sender's own
    // FriendFrom. A join announcement (5) names another participant: it
    // passes with its relaying sender, and the chat window checks that.
    std::unique_ptr<CMessagePeer> peer(static_cast<CMessagePeer*>(message.release()));
    if (type != 5) {
        if (strcasecmp(peer->GetFriendFrom().GetString(), sender) != 0) {
            clWarnTrace("peer block of type %u dropped: it claims to be from \"%s\" but came from \"%s\"", type,
                        peer->GetFriendFrom().GetString(), sender);
            return nullptr;
        }
        peer->SetFriendFrom(sender);
    }
    peer->SetRelaySender(sender);
    return peer;
}

bool PostPeerBlock(const char* sender, const void* data, uint32_t size)
{
    std::unique_ptr<CMessagePeer> peer = RebuildPeerBlock(sender, data, size);
    if (!peer) return false;
    PostToObservers(*peer);
    return true;
}

CTqNetFriends& TqNetFriendsWrapper()
{
    static CTqNetFriends instance;
    return instance;
}

CTqNetFriends& TqNetFriendsListenerWrapper()
{
    static CTqNetFriends instance;
    return instance;
}

int CTqNetFriends::Friends_Engine() { return Locked([] { return ProxyFriends_Engine(kReceiveMs, kProcessMs); }); }
int CTqNetFriends::Friends_Socket() { return Locked([] { return ProxyServiceSocket(); }); }
int CTqNetFriends::FriendsSend_Login(int status, int mood)
{
    return Locked([&] { return ProxyFriendsSend_Login(status, mood); });
}
int CTqNetFriends::FriendsSend_Disconnect() { return Locked([] { return ProxyFriendsSend_Disconnect(); }); }
int CTqNetFriends::FriendsSend_AddFriend(const char* f, const char* g, int o)
{
    return Locked([&] { return ProxyFriendsSend_AddFriend(clOrEmpty(f), clOrEmpty(g), o); });
}
int CTqNetFriends::FriendsSend_DelFriend(const char* f)
{
    return Locked([&] { return ProxyFriendsSend_DelFriend(clOrEmpty(f)); });
}
int CTqNetFriends::FriendsSend_GetSession(const char* f)
{
    return Locked([&] { return ProxyFriendsSend_GetSession(clOrEmpty(f)); });
}
int CTqNetFriends::FriendsSend_FriendList() { return Locked([] { return ProxyFriendsSend_FriendList(); }); }
int CTqNetFriends::FriendsSend_PagePlayer(const char* f, const char* m)
{
    return Locked([&] { return ProxyFriendsSend_PagePlayer(clOrEmpty(f), clOrEmpty(m)); });
}
int CTqNetFriends::FriendsSend_PeerPlayer(const char* to, const void* data, unsigned int size)
{
    return Locked([&] { return ProxyFriendsSend_PeerPlayer(clOrEmpty(to), data, size); });
}
int CTqNetFriends::FriendsSend_StatusChange(int status, int mood)
{
    return Locked([&] { return ProxyFriendsSend_StatusChange(status, mood); });
}
int CTqNetFriends::FriendsSend_ChangeFriend(const char* f, const char* g, int o)
{
    return Locked([&] { return ProxyFriendsSend_ChangeFriend(clOrEmpty(f), clOrEmpty(g), o); });
}
int CTqNetFriends::FriendsSend_SearchPlayer(const char* alias, const char* lastName, const char* firstName,
                                            const char* country, const char* eMail, int sex, const char* game)
{
    return Locked([&] {
        return ProxyFriendsSend_SearchPlayer(clOrEmpty(alias), clOrEmpty(lastName), clOrEmpty(firstName),
                                             clOrEmpty(country), clOrEmpty(eMail), sex, clOrEmpty(game));
    });
}
int CTqNetFriends::FriendsSend_GetPlayerScores(const char* p)
{
    return Locked([&] { return ProxyFriendsSend_GetPlayerScores(clOrEmpty(p)); });
}
int CTqNetFriends::FriendsSend_JoinedWebBased(const char* u)
{
    return Locked([&] { return ProxyFriendsSend_JoinedWebBased(clOrEmpty(u)); });
}
int CTqNetFriends::FriendsSend_LeaveWebBased(const char* u)
{
    return Locked([&] { return ProxyFriendsSend_LeaveWebBased(clOrEmpty(u)); });
}

void CTqNetFriends::RegisterCallbacks()
{
    Hold lock(*this);
    ProxyFriendsSet_OnLoginFriends(&FriendsCallback_LoginFriends);
    ProxyFriendsSet_OnAddFriend(&FriendsCallback_AddFriend);
    ProxyFriendsSet_OnDelFriend(&FriendsCallback_DelFriend);
    ProxyFriendsSet_OnGetSession(&FriendsCallback_GetSession);
    ProxyFriendsSet_OnGetWebGame(&FriendsCallback_GetWebGame);
    ProxyFriendsSet_OnPager(&FriendsCallback_Pager);
    ProxyFriendsSet_OnPagePlayer(&FriendsCallback_PagePlayer);
    ProxyFriendsSet_OnPeerMsg(&FriendsCallback_PeerMsg);
    ProxyFriendsSet_OnPeerPlayer(&FriendsCallback_PeerPlayer);
    ProxyFriendsSet_OnChangeFriend(&FriendsCallback_ChangeFriend);
    ProxyFriendsSet_OnStatusChange(&FriendsCallback_StatusChange);
    ProxyFriendsSet_OnUpdateFriend(&FriendsCallback_UpdateFriend);
    ProxyFriendsSet_OnSearchPlayer(&FriendsCallback_SearchPlayer);
    ProxyFriendsSet_OnGetPlayerScores(&FriendsCallback_GetPlayerScores);
}

static int ServiceSocket(int* out, int max)
{
    if (max < 1) return 0;
    out[0] = TqNetFriendsListenerWrapper().Friends_Socket();
    return out[0] >= 0 ? 1 : 0;
}

// The friends listener wakes on the service's bytes: a page reaches the
// friends window as it arrives, not at the next period.
UINT FriendsListenerThread(void* param)
{
    return RunTqListener(param, kPeriodMs, g_events, &Pump, nullptr, &ServiceSocket);
}
