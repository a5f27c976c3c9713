// CTqNetFriends: the friends-service wrapper. Each method takes the client
// lock, calls the friends entry point of the same name and releases the lock,
// returning the entry point's result.
//
// Beside it live the fourteen friends callbacks and the friends listener.
// The callbacks post the friends answers and notices to the facade's
// observers (failed add, delete, session, page, status and score answers post
// nothing, and the peer-player and change-friend callbacks have empty bodies);
// the friends login callback ends ConnectToFriends' wait. A peer
// block relayed by the service is rebuilt into its peer message class only
// when it holds at least its 4-byte type, the class reads it whole and it
// comes from whom it names; any other block is dropped with a trace line.
#pragma once

#include "client/CTqClientSyncroObject.h"

#include <cstdint>
#include <memory>

class CMessagePeer;

class CTqNetFriends : public CTqClientSyncroObject {
public:
    int Friends_Engine();
    // The socket the friends listener waits on (-1 without a connection).
    int Friends_Socket();
    int FriendsSend_Login(int status, int mood);
    int FriendsSend_Disconnect();
    int FriendsSend_AddFriend(const char* friendName, const char* group, int options);
    int FriendsSend_DelFriend(const char* friendName);
    int FriendsSend_GetSession(const char* friendName);
    int FriendsSend_FriendList();
    int FriendsSend_PagePlayer(const char* friendName, const char* message);
    int FriendsSend_PeerPlayer(const char* friendTo, const void* data, unsigned int size);
    int FriendsSend_StatusChange(int status, int mood);
    int FriendsSend_ChangeFriend(const char* friendName, const char* group, int options);
    int FriendsSend_SearchPlayer(const char* alias, const char* lastName, const char* firstName, const char* country,
                                 const char* eMail, int sex, const char* game);
    int FriendsSend_GetPlayerScores(const char* player);
    int FriendsSend_JoinedWebBased(const char* url);
    int FriendsSend_LeaveWebBased(const char* url);

    // Registers the fourteen friends callbacks under the lock.
    void RegisterCallbacks();
};

// The instance the facade calls, and the one the friends listener pumps.
CTqNetFriends& TqNetFriendsWrapper();
CTqNetFriends& TqNetFriendsListenerWrapper();

UINT FriendsListenerThread(void* param);

// The presence numbers of the client and of the service, each way.
int32_t FriendsClientStatus(int32_t serviceStatus);
int32_t FriendsServiceStatus(int32_t clientStatus);

// The relayed-peer step of the peer-message callback: posts the rebuilt
// message and returns true, or drops the block and returns false. The
// sender is the service's: a block whose FriendFrom names another user
// (ignoring case) is dropped; else FriendFrom takes the service's spelling,
// and the message carries the sender as its relaying sender.
bool PostPeerBlock(const char* sender, const void* data, uint32_t size);
// Its rebuilding and checks alone: the message, or null for a dropped block.
std::unique_ptr<CMessagePeer> RebuildPeerBlock(const char* sender, const void* data, uint32_t size);
