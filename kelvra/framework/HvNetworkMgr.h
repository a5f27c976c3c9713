// HvNetworkMgr: the engine's network manager, the only road by which a game
// message reaches other peers. The game's network manager (OrlNetworkMgr)
// derives from it.
//
// It holds the one user connection of a multiplayer game (the handshake
// machine, built by the network transport through a registered session kind),
// the table of 64 users and their tags, the six synch points, the codes of the
// network messages that carry each game message, the host the player selected,
// and the journal recorder and player. The router hands it every message
// addressed to remote players (SendGameMessage); it also handles the game
// messages about users, synch points, recording and playback, and relays
// chat lines (89, 91, 90) by the rules manager's recipient masks.
//
// Rules:
// - Switching between two modes other than 1 releases the current user
//   connection first; a release finishes at the start of the next update.
// - Indices are checked: users below 64 (and below 36 where a user connection
//   decides), synch groups below 6; anything else is dropped and logged.
// - Game messages that change the user table or the synch points (137-140,
//   94-96, 98) are taken only when not routed, or routed from the server: the
//   router's delivery has already checked their origin (HvMessageOrigin).
// - The caller of SendGameMessage keeps its reference on the message.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/HvAddress.h"
#include "framework/HvManager.h"
#include "framework/HvUserRecord.h"

class HvGameMessage;
class HvNetMessagePlayer;
class HvNetMessageRecorder;
class HvObject;
class HvPlayerInfo;
class IHvUserConnection;

class HvNetworkMgr : public HvManager {
public:
    static constexpr int32_t kMaxUsers = 64;
    static constexpr uint8_t kSynchGroups = 6;
    static constexpr uint8_t kMaxSessionKinds = 8;
    static constexpr uint16_t kNoTag = 0xFFFF;
    static constexpr uint16_t kTransferCode = 39;
    static constexpr uint16_t kRelayCode = 40;
    static constexpr int8_t kRecorderPlayer = 61;
    static constexpr int8_t kPlaybackPlayer = 62;

    // Makes a user connection for a host text and a flag byte.
    using SessionCreator = IHvUserConnection* (*)(const char* host, uint8_t flag);
    struct SessionKind {
        int8_t key = 0;
        SessionCreator creator = nullptr;
        uint16_t successMessage = 0;
        uint16_t failureMessage = 0;
    };
    struct SynchRecord {
        uint32_t value = 0;
        uint64_t waiting = 0;
        float deadline = 0.0f;
        uint8_t active = 0;
    };

    // The published network manager, or null.
    static HvNetworkMgr* Existing() { return s_instance; }
    // Publishes the game's network manager (its GetInstance does this).
    static void Publish(HvNetworkMgr* manager) { s_instance = manager; }

    HvNetworkMgr();
    ~HvNetworkMgr() override;

    // Step 2 to 4 of start-up (code table, registration hooks, full reset);
    // the game's Initialize adds the game-info manager and the versions.
    int32_t InitializeNetwork();

    uint16_t GetPort1() const { return 2346; }
    uint16_t GetPort2() const { return 2348; }
    uint16_t GetPort3() const { return 2347; }
    uint16_t GetPort4() const { return 2349; }
    // The TCP port the server listens on: the one host lists give clients (2348).
    uint16_t GetGamePort() const { return mPorts[0]; }
    // The ports the options give for joining and for announcing the game.
    uint16_t GetJoinPort() const { return mPorts[1]; }
    uint16_t GetAnnouncePort() const { return mPorts[2]; }
    void SetPorts(uint16_t a, uint16_t b, uint16_t c);

    // A host that could not open its TCP game port: the port, from the
    // failed opening until the network mode changes; 0 when none failed.
    // TakeHostingFailure answers it once, for the screen that shows it.
    void NoteHostingFailure(uint16_t port)
    {
        mHostingFailurePort = port;
        mHostingFailureNew = 1;
    }
    uint16_t GetHostingFailure() const { return mHostingFailurePort; }
    uint16_t TakeHostingFailure()
    {
        const uint16_t port = mHostingFailureNew ? mHostingFailurePort : 0;
        mHostingFailureNew = 0;
        return port;
    }

    virtual void Flush();
    // Sends the message to the peers of its recipient set; with flush set the
    // connection's pending output leaves at once.
    virtual void SendGameMessage(HvGameMessage* message, bool flush);
    void SetOption(uint8_t option) { mOption = option; }
    uint8_t GetOption() const { return mOption; }

    virtual bool IsRecording() const { return mRecording != 0; }
    // The game messages the journal being played back has delivered so far; 0 when none plays.
    int32_t GetPlaybackDelivered() const;
    virtual bool IsPlaying() const { return mPlaying != 0; }
    int8_t GetPlayerId() const { return mPlayerId; }
    int8_t GetRecorderId() const { return mRecorderId; }

    // The user list runs from 0 to the highest index with an active user, -1
    // when there is none; GetUserInfo is null for an empty place.
    virtual int32_t GetHighestUserIndex() const;
    virtual HvPlayerInfo* GetUserInfo(int32_t index) const;
    virtual int32_t CountUsers() const;
    virtual bool IsUserActive(int32_t index) const;
    virtual bool HasUser(int32_t id) const;
    virtual HvPlayerInfo* FindUserInfo(int32_t id) const;
    virtual int32_t GetUserValue(int32_t index) const;
    const HvUserRecord* GetUser(int32_t index) const;
    uint16_t GetUserTag(int32_t index) const { return index >= 0 && index < kMaxUsers ? mUserTags[index] : kNoTag; }
    void SetLocalUserId(int8_t id) { mLocalUserId = id; }
    int8_t GetLocalUserId() const { return mLocalUserId; }

    // The handshake machine of the current multiplayer game, or null. One set
    // from outside (SetUserConnection) stays its caller's; one made by a
    // session kind is the manager's. Every state change of the machine, also
    // one it makes itself, comes through SetState here, so that the game's
    // network manager sees it.
    void SetUserConnection(IHvUserConnection* connection);
    IHvUserConnection* GetUserConnection() const { return mUserConnection; }
    virtual bool IsConnected(int32_t user) const;
    virtual bool IsConnecting(int32_t user) const;
    virtual bool IsDisconnecting(int32_t user) const;
    virtual float GetStateTime(int32_t user) const;
    virtual int16_t GetState(int32_t user) const;
    virtual void SetState(int32_t user, int16_t state, HvObject* value = nullptr);
    virtual void Disconnect(int32_t user, int16_t reason);

    virtual void RegisterNetCodes() {}
    virtual void RegisterSessionKinds() {}
    virtual bool ShouldRecord(const HvGameMessage* message) const;
    void SetNetCode(uint16_t gameMessageId, uint16_t code);
    uint16_t GetNetCode(uint16_t gameMessageId) const;
    // Appends a kind, or overwrites the one with that key; false when full.
    bool AddSessionKind(int8_t key, SessionCreator creator, uint16_t successId, uint16_t failureId);
    int32_t FindSessionKind(int8_t key) const;
    uint8_t GetNetworkMode() const { return mNetworkMode; }
    void SetNetworkMode(uint8_t mode);
    void SetTransport(uint32_t code);
    void Reset();
    // The user's tag was set: the game is told that the user left.
    virtual void UserLeft(int32_t index);

    // Stores the host the client will connect to.
    virtual void SetSelectedHost(const HvString& name, const HvAddress& gameAddress, const HvAddress& tcpAddress,
                                 const HvAddress& infoAddress)
    {
        selectedHostName = name;
        selectedGameAddress = gameAddress;
        selectedTcpAddress = tcpAddress;
        selectedInfoAddress = infoAddress;
    }

    // The dotted IP text of the first address of the selected host; empty
    // when it holds no IP.
    HvString GetSelectedHostText() const;

    HvString selectedHostName;
    HvAddress selectedGameAddress;
    HvAddress selectedTcpAddress;
    HvAddress selectedInfoAddress;

    const SynchRecord& GetSynchRecord(uint8_t group) const { return mSynch[group % kSynchGroups]; }
    bool IsSynchPending() const { return mSynchPending != 0; }

    HvRunnable* GetRunnable() override { return this; }
    int32_t RegisterHandlers() override;
    void Update() override;
    // Clears the six synch records.
    void Tick();
    void OnStateChanging(HvGameMessage* message) override; // 38: the network mode
    void OnStateChanged(HvGameMessage* message) override;  // 39: the transport
    void OnGameCleared(HvGameMessage* message) override;   // 125: reset

    // The game messages this manager handles.
    void HandleMasterSynch(HvGameMessage* message);
    void RecordInJournal(HvObject* carrier, uint16_t code, HvGameMessage* message);
    void OnRecording(HvGameMessage* message);
    void OnPlayback(HvGameMessage* message);
    void OnUserMessage(HvGameMessage* message);
    // Chat: 89 a local line to the server, which relays it (91) to the
    // rules' chat recipients and shows it (90) where it is addressed.
    void SendChat(HvGameMessage* message);
    void RelayChat(HvGameMessage* message);

    void StartRecording();
    void StopRecording();
    void StartPlayback();
    void StopPlayback();

private:
    static inline HvNetworkMgr* s_instance = nullptr;

    void ReleaseUserConnection();
    void FinishRelease();
    void ClearSynch();
    void SynchStep();
    void ClearUsers();

    uint8_t mOption = 0;
    SessionKind mSessionKinds[kMaxSessionKinds] = {};
    uint8_t mSessionKindCount = 0;
    std::vector<uint16_t> mNetCodes;
    IHvUserConnection* mUserConnection = nullptr;
    uint8_t mOwnsConnection = 0;
    uint16_t mPorts[3] = {2348, 2346, 2347};
    uint8_t mNetworkMode = 0;
    uint16_t mUserTags[kMaxUsers];
    SynchRecord mSynch[kSynchGroups];
    uint8_t mSynchPending = 0;
    HvUserRecord mUsers[kMaxUsers];
    uint8_t mRecording = 0;
    int8_t mRecorderId = -1;
    HvNetMessageRecorder* mRecorder = nullptr;
    // The journal's generic carrier, kept for every record: the journal
    // writes only its type and the message, so one serves all. And whether
    // each net code makes a carrier (0 not asked yet, 1 yes, -1 no), so that
    // a message only journalled (no connection) makes no carrier to find out.
    HvObject* mJournalCarrier = nullptr;
    int8_t mCarrierCodes[256] = {};
    uint8_t mPlaying = 0;
    int8_t mPlayerId = -1;
    HvNetMessagePlayer* mJournalPlayer = nullptr;
    uint8_t mReleasePending = 0;
    int8_t mLocalUserId = -1;
    uint16_t mHostingFailurePort = 0;
    uint8_t mHostingFailureNew = 0;
};
