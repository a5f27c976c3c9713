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
// - The recorder flushes its stream at Start and, while records wait in the
//   stream's buffer, at the first Record or Tick kFlushPeriodMs or more after
//   the last flush: a game killed mid-mission leaves a journal the player
//   reads up to a few seconds before the end (a record cut by the kill ends
//   the playback there, as above).
#pragma once

#include <cstdint>
#include <iosfwd>

class HvObject;

class HvNetMessageRecorder {
public:
    static constexpr uint32_t kFlushPeriodMs = 2000;
    explicit HvNetMessageRecorder(std::ostream* out) : mStream(out) {}
    void Start();
    // The carrier (an HvObject that is a network game message).
    void Record(const HvObject* carrier);
    // Flushes what waits once the period has passed; called every frame.
    void Tick();
    // The same at a given time (milliseconds, timeGetTime's clock).
    void Tick(uint32_t nowMs);
    void Stop();
    uint16_t GetState() const { return mState; }

private:
    void Flush(uint32_t nowMs);

    uint16_t mState = 0;
    float mStartTime = 0.0f;
    std::ostream* mStream;
    uint32_t mLastFlushMs = 0;
    bool mUnflushed = false;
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
