// HvNetworkMgr: the engine's network manager, the only road by which a game
// message reaches other peers. The game's network manager derives from it.
//
// Only what the game-message router needs exists so far: the class-level
// pointer through which the router finds the manager, and SendGameMessage.
// The transport (user connection, journal recorder) is not built yet, so
// SendGameMessage has neither and sends nothing. The caller keeps its
// reference on the message.
#pragma once

#include <cstdint>

#include "framework/HvManager.h"
#include "framework/HvAddress.h"

class HvGameMessage;
class HvObject;
class HvPlayerInfo;
class IHvUserConnection;

class HvNetworkMgr : public HvManager {
public:
    // The published network manager, or null.
    static HvNetworkMgr* Existing() { return s_instance; }
    // Publishes the game's network manager (its GetInstance does this).
    static void Publish(HvNetworkMgr* manager) { s_instance = manager; }

    HvNetworkMgr();
    ~HvNetworkMgr() override;

    // Sends the message to the peers of its recipient set; with flush set the
    // connection's pending output leaves at once.
    virtual void SendGameMessage(HvGameMessage* message, bool flush);
    // Whether a replay journal is being written or played back; neither while
    // the journal recorder is not built.
    virtual bool IsRecording() const { return false; }
    virtual bool IsPlaying() const { return false; }
    // The user list runs from 0 to the highest index with an active user, -1
    // when there is none; GetUserInfo is null for an empty place. No user is
    // active while the user connection is not built.
    virtual int32_t GetHighestUserIndex() const { return -1; }
    virtual HvPlayerInfo* GetUserInfo(int32_t /*index*/) const { return nullptr; }
    virtual int32_t CountUsers() const { return 0; }
    virtual bool IsUserActive(int32_t /*index*/) const { return false; }
    virtual int32_t GetUserValue(int32_t /*index*/) const { return 0; }
    // A user left the game: the game is told when the user had a tag.
    virtual void UserLeft(int32_t /*index*/) {}

    // The handshake machine of the current multiplayer game, or null; set by
    // the owner of the machine, which deletes it. Every state change of the
    // machine, also one it makes itself, comes through SetState here, so that
    // the game's network manager sees it.
    void SetUserConnection(IHvUserConnection* connection) { mUserConnection = connection; }
    IHvUserConnection* GetUserConnection() const { return mUserConnection; }
    virtual bool IsConnected(int32_t user) const;
    virtual bool IsConnecting(int32_t user) const;
    virtual bool IsDisconnecting(int32_t user) const;
    virtual float GetStateTime(int32_t user) const;
    virtual int16_t GetState(int32_t user) const;
    virtual void SetState(int32_t user, int16_t state, HvObject* value = nullptr);
    virtual void Disconnect(int32_t user, int16_t reason);
    // Stores the host the client will connect to.
    virtual void SetSelectedHost(const HvString& name, const HvAddress& gameAddress, const HvAddress& tcpAddress,
                                 const HvAddress& infoAddress)
    {
        selectedHostName = name;
        selectedGameAddress = gameAddress;
        selectedTcpAddress = tcpAddress;
        selectedInfoAddress = infoAddress;
    }

    HvString selectedHostName;
    HvAddress selectedGameAddress;
    HvAddress selectedTcpAddress;
    HvAddress selectedInfoAddress;

    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;

private:
    static inline HvNetworkMgr* s_instance = nullptr;
    IHvUserConnection* mUserConnection = nullptr;
};
