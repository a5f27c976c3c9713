// The user connection: the handshake that admits a player to a multiplayer
// game, one state machine on each side. HvClientUserConnection holds the
// client's one connection to the server; HvServerUserConnection one state per
// user index 0 to 35 (0: the server's own player). Each owns its port, an
// HvGameClient or HvGameServer, which registers the session messages its side
// receives (net/HvGameNetMessages.h).
//
// States: 0 unconnected, 1 pending version, 2 pending info, 3 pending password,
// 4 pending entry, 5 connected, 6 disconnecting, 7 aborting, 8 disconnected.
// Every state change goes through the network manager's SetState (which
// forwards here), so that the game's network manager sees it.
//
// Rules (the handshake is held to its order):
// - The server takes 3003 only in state 2 and 3008 only in state 3 (a version
//   report in state 3 would otherwise skip the password); any other arrival
//   disconnects the user with reason 0. A 3005 goes to SetState(5), which
//   refuses it as an illegal change outside state 4.
// - User indices: the server takes users 1 to 35; the client's granted index
//   must be below 36. Others are dropped and logged.
// - A wrong password disconnects with reason 4. Passwords never reach a log.
// - Time-outs (strictly more than the limit, on the clock manager's real time):
//   30 s in states 1, 2, 4; 90 s in 3; 5 s in 6; 7 is 5 s on the client and 30 s
//   on the server, where it is only logged (Disconnect does nothing in 7).
//   User 0 is never timed out.
// - Admission (server): a connection that is not admitted (state 5) within
//   kHandshakeLimit seconds of connecting is closed by the transport, in any
//   state but 3, where a person types the password and the 90 s stay; so an
//   aborting user (7) that never closes goes at that deadline too. At most
//   kUnfinishedPerAddress unfinished handshakes per address and
//   kUnfinishedTotal in all: a connection past either is closed at once, so
//   silent or trickling connections cannot hold the player slots. Past the
//   total it is told that the server is full (3007, reason 12); past its
//   address's cap it is told so (reason kReasonAddressJoining, 13, a reason of
//   our own beside the game's 0, 2 to 6 and 12): the server is not full, and
//   the player may join once his other connections have finished or gone.
#pragma once

#include <cstdint>

#include "foundation/HvString.h"
#include "framework/HvObject.h"
#include "framework/IHvUserConnection.h"
#include "net/HvClient.h"
#include "net/HvDiscovery.h"
#include "net/HvIPInterface.h"
#include "net/HvServer.h"

class HvClientUserConnection;
class HvServerUserConnection;
class HvPlayerInfo;

enum HvUserConnectState : int16_t {
    kUserConnectState_Unconnected = 0,
    kUserConnectState_PendingVersion = 1,
    kUserConnectState_PendingInfo = 2,
    kUserConnectState_PendingPassword = 3,
    kUserConnectState_PendingEntry = 4,
    kUserConnectState_Connected = 5,
    kUserConnectState_Disconnecting = 6,
    kUserConnectState_Aborting = 7,
    kUserConnectState_Disconnected = 8,
};

class HvUserConnection : public HvObject, public IHvUserConnection {
public:
    static constexpr uint16_t kTypeId = 43;
    static constexpr uint8_t kMaxTransports = 32;
    static constexpr uint8_t kMaxUser = 35;
    static constexpr float kHandshakeLimit = 5.0f;
    static constexpr int kUnfinishedPerAddress = 4;
    static constexpr int kUnfinishedTotal = 8;
    static constexpr int16_t kReasonServerFull = 12;
    static constexpr int16_t kReasonAddressJoining = 13;

    // Session settings the network manager holds: the protocol byte, the two
    // version records, the game port and the selected host's TCP/IP address.
    struct Settings {
        uint8_t protocol = 1;
        HvVersion version;
        HvVersion required;
        uint16_t gamePort = 2346;
        HvAddress hostAddress;
        // The UDP port number of the server's unreliable data (the server's
        // own, or the one the client sends its hellos to); 0: the game port's.
        uint16_t udpPort = 0;
    };

    using Creator = HvNetPeer* (*)(HvUserConnection& owner, const HvIPInterface& ip);
    struct Transport {
        uint8_t role = 0;
        uint8_t kind = 0;
        Creator creator = nullptr;
        uint16_t successMessage = 0;
        uint16_t failureMessage = 0;
    };

    HvUserConnection(const char* host, bool flag, const Settings& settings);
    ~HvUserConnection() override;

    uint16_t GetTypeId() const override { return kTypeId; }

    void Start() override;
    virtual bool IsActive() const = 0;
    void Update() override;
    void Shutdown() override;
    bool IsStopping() const override { return mStopping != 0; }
    void Flush() override;
    void SetTransport(uint32_t code) override;
    bool IsConnected(int32_t user) const override { return GetState(user) == kUserConnectState_Connected; }
    bool IsConnecting(int32_t user) const override;
    bool IsDisconnecting(int32_t user) const override;
    virtual void Reset() = 0;
    virtual void RegisterTransports() = 0;
    virtual bool Open(HvNetPeer* port) = 0;
    virtual bool SelectTransport(const Transport& entry);

    // Appends an entry; false when the table is full (32).
    bool AddTransport(const Transport& entry);
    HvNetPeer* GetPort() const { return mPort; }
    Settings& GetSettings() { return mSettings; }
    const HvIPInterface& GetInterface() const { return mInterface; }
    bool IsStarted() const { return mStarted != 0; }

    // The clock manager's real time in seconds (0 without a clock).
    static float Now();
    // Posts game message id with the values (references taken over) to the mask.
    static void Post(uint16_t id, uint64_t recipients, HvObject* a = nullptr, HvObject* b = nullptr,
                     HvObject* c = nullptr, HvObject* d = nullptr, HvObject* e = nullptr);
    static void PostToLocal(uint16_t id, HvObject* a = nullptr, HvObject* b = nullptr);
    // The network manager's SetState, or this machine's own without one.
    void ChangeState(int32_t user, int16_t state, HvObject* value = nullptr);
    void Retire();

protected:
    virtual void CheckTimeouts() = 0;
    static void LogIllegal(int32_t oldState, int16_t state, int32_t user);

    uint8_t mStarted = 0;
    uint8_t mStopping = 0;
    uint8_t mReady = 0;
    uint32_t mTransportCode = 0;
    HvIPInterface mInterface;
    HvString mHostText{""};
    HvNetPeer* mPort = nullptr;
    HvNetPeer* mRetiring = nullptr;
    uint8_t mRetireCurrent = 0;
    Transport mTransports[kMaxTransports] = {};
    uint8_t mTransportCount = 0;
    uint8_t mPumpToggle = 0;
    Settings mSettings;
};

class HvGameClient : public HvClient, public HvObject {
public:
    static constexpr uint16_t kBufferBytes = 16384;
    HvGameClient(HvClientUserConnection* owner, const HvNetInterface* ip);
    uint16_t GetTypeId() const override { return 41; }
    HvClientUserConnection* GetOwner() const { return mOwner; }
    void OnPeerConnected(uint8_t) override;
    void OnPeerDisconnected(uint8_t) override;
    void OnConnectFailed(uint8_t) override;
    // Logs the first datagram that arrives from the server.
    void Pump() override;

private:
    HvClientUserConnection* mOwner;
    uint8_t mDatagramsSeen = 0;
};

class HvGameServer : public HvServer, public HvObject {
public:
    static constexpr uint16_t kBufferBytes = 16384;
    HvGameServer(HvServerUserConnection* owner, const HvNetInterface* ip);
    uint16_t GetTypeId() const override { return 42; }
    HvServerUserConnection* GetOwner() const { return mOwner; }
    void OnPeerConnected(uint8_t id) override;
    void OnPeerDisconnected(uint8_t id) override;
    // Logs when a user's UDP address becomes known.
    void OnHello(uint8_t clientId, const HvAddress* source) override;
    // Tells the players who is in the game (game messages 139 and 137).
    virtual void OnUserEntered(int32_t user, HvPlayerInfo* info, bool local);
    void GetUserText(int32_t user, HvString& text) const;

private:
    HvServerUserConnection* mOwner;
};

class HvClientUserConnection : public HvUserConnection {
public:
    static constexpr uint16_t kTypeId = 44;
    HvClientUserConnection(const char* host, bool flag, const Settings& settings);
    ~HvClientUserConnection() override;
    uint16_t GetTypeId() const override { return kTypeId; }

    bool IsActive() const override { return mStarted && mReady; }
    float GetStateTime(int32_t) const override { return mStateTime; }
    int16_t GetState(int32_t) const override { return mState; }
    void SetState(int32_t user, int16_t state, HvObject* value) override;
    void Disconnect(int32_t user, int16_t reason) override;
    void Reset() override;
    bool Open(HvNetPeer* port) override;
    void RegisterTransports() override;
    void SendCarrier(HvObject* carrier, uint64_t recipients, bool reliable) override;
    void SendPassword(int8_t kind, const HvString& password);
    int16_t GetReason() const { return mReason; }

    // From the port and the received messages.
    void OnVersionCheck(uint8_t sender, HvVersionMessage::Verdict verdict);
    void OnPasswordRequest(int8_t kind);
    void OnEntryGrant(int8_t player);

protected:
    void CheckTimeouts() override;

private:
    bool Send(HvNetMessage* message);
    int16_t mState = 0;
    int16_t mReason = -1;
    float mStateTime = 0.0f;
};

class HvServerUserConnection : public HvUserConnection {
public:
    static constexpr uint16_t kTypeId = 45;
    HvServerUserConnection(const char* host, bool flag, const Settings& settings);
    ~HvServerUserConnection() override;
    uint16_t GetTypeId() const override { return kTypeId; }

    bool IsActive() const override { return mStarted && mPort && mPort->IsValid(); }
    float GetStateTime(int32_t user) const override;
    int16_t GetState(int32_t user) const override;
    void SetState(int32_t user, int16_t state, HvObject* value) override;
    void Disconnect(int32_t user, int16_t reason) override;
    void Reset() override;
    bool Open(HvNetPeer* port) override;
    void RegisterTransports() override;
    void SendCarrier(HvObject* carrier, uint64_t recipients, bool reliable) override;
    virtual void ForgetUser(int32_t) {}
    bool IsAcceptingPlayers() const { return mAccepting != 0; }
    void SetAcceptingPlayers(bool on) { mAccepting = on ? 1 : 0; }
    void Stop();
    HvGameServer* GetServerPort() const { return static_cast<HvGameServer*>(mPort); }

    // From the port and the received messages.
    void OnNewUser(uint8_t user);
    void OnUserClosed(uint8_t user);
    void OnVersionReport(uint8_t user, uint8_t protocol, const HvVersion& version);
    void OnPasswordReply(uint8_t user, int8_t kind, const HvString& password);
    void OnPlayerInfo(uint8_t user, HvPlayerInfo* info);

protected:
    void CheckTimeouts() override;

private:
    bool SendTo(HvNetMessage* message, int32_t user);
    bool Expect(uint8_t user, int16_t state, const char* what);
    bool Unfinished(int32_t user) const;
    bool PeerAddress(int32_t user, HvAddress& out) const;
    void Refuse(uint8_t user, int16_t reason, const char* why);
    void CheckAdmission(int32_t user, float now);
    int16_t mStates[kMaxUser + 1] = {};
    float mStateTimes[kMaxUser + 1] = {};
    float mJoinTimes[kMaxUser + 1] = {};
    // Told to leave before a handshake began: closed once the notice is out.
    uint8_t mClosing[kMaxUser + 1] = {};
    float mClosingSince[kMaxUser + 1] = {};
    uint8_t mAccepting = 0;
};
