/*
 * Maps a caller's time to a local one: a pending restart may rebase offset, then speed and offset
 * apply, the loop mode folds the result and a clamp holds it to the range. The first evaluation
 * after a restart therefore changes state. Copying and streaming carry a pending restart along.
 */
#include "scene/animation/HvKeyframeController.h"

#include "foundation/HvStreamIO.h"

#include <cmath>

void HvKeyframeController::Update(float) {}

float HvKeyframeController::EvaluateTime(float t)
{
    // The flag is spent whatever the start mode; mode 1 also rebases offset so that this t gives u
    // = startTime. With speed 2, startTime 0 and t 5, offset becomes -10, and t 6 then gives u =
    // 2.
    if (restartPending) {
        restartPending = 0;
        if (startMode == 1) offset = startTime - t * speed;
    }
    const float u = t * speed + offset;
    float value;
    switch (loopMode) {
    case 0:
        value = u;
        break;
    case 1: {
        // A zero length would make fmod return NaN, which passes both clamps below.
        const float length = endTime - startTime;
        value = length == 0.0f ? startTime : std::fmod(u, length) + startTime;
        break;
    }
    case 3: {
        const float length = endTime - startTime;
        if (length == 0.0f) {
            value = startTime;
        } else {
            // For a range of 0 to 4 and u = 5, fmod by 8 leaves 5, which folds back to 4 - 1 = 3.
            value = std::fmod(u, 2.0f * length) + startTime;
            // Compared with the length, not endTime: exact with a start of 0.
            if (value > length) value = endTime - (value - length);
        }
        break;
    }
    default:
        value = t;
        break;
    }
    // endTime is tested first, so on a fresh empty range a time of 1 gives endTime and 0 gives
    // startTime.
    if (value > endTime) return endTime;
    if (value < startTime) return startTime;
    return value;
}

void HvKeyframeController::Rewind()
{
    offset = startTime;
    restartPending = 0;
}

void HvKeyframeController::CopyFrom(const HvKeyframeController& o)
{
    startMode = o.startMode;
    loopMode = o.loopMode;
    ownerWord = o.ownerWord;
    startTime = o.startTime;
    endTime = o.endTime;
    speed = o.speed;
    offset = o.offset;
    restartPending = o.restartPending;
    held = o.held;
    ownerByte = o.ownerByte;
}

void HvKeyframeController::WidenRange(float first, float last)
{
    if (first < startTime) startTime = first;
    if (last > endTime) endTime = last;
}

bool HvKeyframeController::Read(std::istream& in)
{
    return ReadLE(in, playing) && ReadLE(in, ownerFlag) && ReadShort(in);
}

bool HvKeyframeController::Write(std::ostream& out) const
{
    WriteLE(out, playing);
    WriteLE(out, ownerFlag);
    return WriteShort(out);
}

bool HvKeyframeController::ReadShort(std::istream& in)
{
    return ReadLE(in, startMode) && ReadLE(in, loopMode) && ReadLE(in, ownerWord) && ReadLE(in, startTime) &&
           ReadLE(in, endTime) && ReadLE(in, speed) && ReadLE(in, offset) && ReadLE(in, restartPending) &&
           ReadLE(in, held) && ReadLE(in, ownerByte);
}

bool HvKeyframeController::WriteShort(std::ostream& out) const
{
    WriteLE(out, startMode);
    WriteLE(out, loopMode);
    WriteLE(out, ownerWord);
    WriteLE(out, startTime);
    WriteLE(out, endTime);
    WriteLE(out, speed);
    WriteLE(out, offset);
    WriteLE(out, restartPending);
    WriteLE(out, held);
    WriteLE(out, ownerByte);
    // A failed stream stays failed, so one test covers the writes above.
    return static_cast<bool>(out);
}
