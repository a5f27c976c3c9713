// HvNetMessageRecorder and HvNetMessagePlayer: the network traffic of a
// recorded multiplayer game in the replay journal. The recorder writes the
// start time (a float), then per carrier its class type id (u16: 39 for 3002,
// 40 for 3010, or the code of a game carrier class such as the compact family)
// and its payload's stream form. The player reads them back and
// delivers each game message when the replay clock (recorded start plus the
// time since playback began, on the game clock) reaches its time stamp; at
// the end of the journal it posts game message 57 to the local player on every
// update until it is stopped.
//
// Rules:
// - A record whose type id the class utilities do not build as a carrier, or
//   that cannot be read, ends
//   the playback as the end of the journal does: nothing else in the journal
//   is trusted after it.
// - The streams belong to the state manager, which opens and closes them; the
//   network manager sets them here.
#pragma once

#include <cstdint>
#include <iosfwd>

class HvObject;

class HvNetMessageRecorder {
public:
    explicit HvNetMessageRecorder(std::ostream* out) : mStream(out) {}
    void Start();
    // The carrier (an HvObject that is a network game message).
    void Record(const HvObject* carrier);
    void Stop();
    uint16_t GetState() const { return mState; }

private:
    uint16_t mState = 0;
    float mStartTime = 0.0f;
    std::ostream* mStream;
};

class HvNetMessagePlayer {
public:
    static constexpr uint16_t kMsgPlaybackEnded = 57;
    explicit HvNetMessagePlayer(std::istream* in) : mStream(in) {}
    ~HvNetMessagePlayer();
    void Start();
    void Update();
    void Stop();
    uint16_t GetState() const { return mState; }
    float GetReplayTime() const { return mReplayTime; }
    bool HasEnded() const { return mEnded != 0; }
    // The game messages delivered since Start.
    int32_t GetDelivered() const { return mDelivered; }

private:
    void ReadNext();
    void DropPending();

    uint16_t mState = 0;
    float mStartTime = 0.0f;
    std::istream* mStream;
    float mRecordedStart = 0.0f;
    float mReplayTime = 0.0f;
    HvObject* mPending = nullptr;
    float mPendingTime = 0.0f;
    uint8_t mEnded = 0;
    uint8_t mEndLogged = 0;
    int32_t mDelivered = 0;
};
