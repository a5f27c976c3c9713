// clFriendsService: the friends protocol on the main connection once it is
// with the wait module: the friends login, friend list and changes, status,
// pages, peer data, search, session lookup, scores and web games, and the
// answers and notices that reach the friends callback object.
#pragma once

#include "client/clServiceBase.h"

class clFriendsService : public clServiceBase<clFriendsCallbacks, clFriendsCB> {
public:
    // The largest peer block taken from a notice; the wire's own bound.
    static constexpr int32_t MaxPeerData = 3000000;


    bool Login(int32_t status, int32_t mood);
    bool Disconnect();
    bool FriendList();
    bool AddFriend(const char* friendName, const char* group, int32_t options);
    bool ChangeFriend(const char* friendName, const char* group, int32_t options);
    bool DelFriend(const char* friendName);
    bool GetSession(const char* friendName);
    bool PagePlayer(const char* friendName, const char* message);
    bool PeerPlayer(const char* friendName, const void* data, uint32_t size);
    bool StatusChange(int32_t status, int32_t mood);
    bool SearchPlayer(const char* alias, const char* lastName, const char* firstName, const char* country,
                      const char* email, int32_t sex, const char* game);
    bool GetPlayerScores(const char* player);
    bool JoinedWebBased(const char* address);
    bool LeaveWebBased(const char* address);

    bool HandleLoginFriends();
    bool HandleAddFriend();
    bool HandleDelFriend();
    bool HandleGetSession();
    bool HandleWebGame();
    bool HandlePager();
    bool HandlePagePlayer();
    bool HandlePeerMsg();
    bool HandlePeerPlayer();
    bool HandleChangeFriend();
    bool HandleStatusChange();
    bool HandleUpdateFriend();
    bool HandleSearchPlayer();
    bool HandlePlayerScores();

private:
    // 75 or 76: the friend on success.
    bool HandleFriendAnswer(uint8_t number);
    // 88 or 91: the friend on success, or from the failure list.
    bool HandleFriendOrFailList(uint8_t number);
    const clDataList* Notice(uint8_t number);
};
