/*
 * Writes network carriers to a journal stream and later delivers them again at their recorded
 * times. Recorder and player each have a state, 0 stopped and 5 running; outside 5, recording,
 * updating and stopping do nothing. The player holds at most one carrier read ahead: Update waits
 * for its time, delivers it, drops it and reads the next. The leading start time is written by one
 * Start and read by the other, so Start must come before the first record on both sides.
 */
#include "framework/HvNetMessageRecorder.h"

#include <istream>
#include <ostream>

#include "foundation/HvFileException.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvClassUtils.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvObject.h"
#include "framework/IHvNetGameCarrier.h"
#include "time/Time.h"

namespace {

float ClockNow()
{
    HvClock* clock = HvClock::Existing();
    return clock ? clock->gameTime : 0.0f;
}

} // namespace

void HvNetMessageRecorder::Start()
{
    if (mState != 0) return;
    mState = 5;
    mStartTime = ClockNow();
    if (mStream) WriteLE(*mStream, mStartTime);
    // Besides pushing out the start time, this sets mLastFlushMs, so the first flush period counts
    // from here and not from 0.
    Flush(timeGetTime());
}

void HvNetMessageRecorder::Record(const HvObject* carrier)
{
    if (mState != 5 || !mStream || !carrier) return;
    // The type id goes first because ReadNext must build the object before it can read the
    // payload.
    WriteLE(*mStream, carrier->GetTypeId());
    carrier->Write(*mStream);
    mUnflushed = true;
    Tick();
}

void HvNetMessageRecorder::Tick() { Tick(timeGetTime()); }

void HvNetMessageRecorder::Tick(uint32_t nowMs)
{
    // The difference of the wrapping counter, so the 49-day wrap does not stop the flushes.
    if (mState == 5 && mUnflushed && nowMs - mLastFlushMs >= kFlushPeriodMs) Flush(nowMs);
}

void HvNetMessageRecorder::Flush(uint32_t nowMs)
{
    if (mStream) mStream->flush();
    mLastFlushMs = nowMs;
    mUnflushed = false;
}

void HvNetMessageRecorder::Stop()
{
    if (mState != 5) return;
    mState = 0;
    if (HvGameStateMgr* state = HvGameStateMgr::Existing()) state->CloseJournalOutputStream();
}

// Stop leaves a carrier that was read ahead in place, so its reference is released here.
HvNetMessagePlayer::~HvNetMessagePlayer()
{
    Stop();
    DropPending();
}

void HvNetMessagePlayer::Start()
{
    if (mState != 0) return;
    mState = 5;
    mEnded = 0;
    mEndLogged = 0;
    mDelivered = 0;
    mStartTime = ClockNow();
    // A missing or too short stream counts as ended but leaves the state at 5, so Update still
    // logs the end and posts the end message.
    if (!mStream || !ReadLE(*mStream, mRecordedStart)) mEnded = 1;
}

void HvNetMessagePlayer::Stop()
{
    if (mState != 5) return;
    mState = 0;
    if (HvGameStateMgr* state = HvGameStateMgr::Existing()) state->CloseJournalInputStream();
}

void HvNetMessagePlayer::DropPending()
{
    if (mPending) mPending->Release();
    mPending = nullptr;
    mPendingTime = 0.0f;
}

void HvNetMessagePlayer::ReadNext()
{
    uint16_t type = 0;
    // Any carrier the network manager sends can be in the journal (the
    // generic 39 and 40 and the game's compact family): the type is trusted
    // only when the class utilities build a carrier from it.
    if (!ReadLE(*mStream, type)) {
        mEnded = 1;
        return;
    }
    HvClassUtils* classes = HvClassUtils::Existing();
    HvObject* object = classes ? classes->Create(type) : nullptr;
    auto* carrier = dynamic_cast<IHvNetGameCarrier*>(object);
    if (!carrier) {
        if (object) object->Release();
        mEnded = 1;
        return;
    }
    try {
        object->Read(*mStream);
    } catch (const HvFileException&) {
        // A thrown read error becomes a stream failure, so the one test below covers both ways a
        // read can fail.
        mStream->setstate(std::ios::failbit);
    }
    if (!*mStream || !carrier->GetGameMessage()) {
        object->Release();
        mEnded = 1;
        return;
    }
    mPending = object;
    mPendingTime = carrier->GetTime();
}

void HvNetMessagePlayer::Update()
{
    if (mState != 5) return;
    // With a recorded start of 120, playback begun at 15 and the clock at 20, the replay time is
    // (20 - 15) + 120 = 125.
    mReplayTime = (ClockNow() - mStartTime) + mRecordedStart;
    while (!mEnded) {
        if (mPending) {
            // A carrier that is not yet due stays pending for a later update. Those already due go
            // out in one update, in journal order.
            if (mReplayTime < mPendingTime) return;
            dynamic_cast<IHvNetGameCarrier*>(mPending)->DeliverLocally();
            ++mDelivered;
            DropPending();
        }
        if (!mStream || mStream->peek() == std::char_traits<char>::eof()) {
            mEnded = 1;
            break;
        }
        ReadNext();
    }
    if (!mEndLogged) {
        // Told once: a replay that ends at once shows here as 0 messages.
        mEndLogged = 1;
        HvLog::Line("HvNetMessagePlayer: the journal ended after ", mDelivered, " messages at replay time ",
                    mReplayTime - mRecordedStart, " s");
    }
    HvGameMessage* end = HvGameMessage::Create(kMsgPlaybackEnded);
    if (!end) return;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(end, false);
    end->Release();
}
