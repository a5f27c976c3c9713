/*
 * Plays a sound at randomly chosen points with random pauses between starts. The constructor
 * copies the record's points and settings; Update then runs one repeat timer, where zero or less
 * means a new pause must be drawn.
 */
#include "sound/OrlRandomAmbientSound.h"

#include <algorithm>

#include "data/OrlSoundEnvironment.h"
#include "foundation/HvRandom.h"
#include "sound/device/HvSndEffect.h"

OrlRandomAmbientSound::OrlRandomAmbientSound(OrlSoundEffectHost& host, const OrlAmbientRecord& record)
    : OrlSoundEffect(host, true, record.positional != 0)
{
    HvList<HvVector3> points = record.points; // the list walks only mutable
    if (record.kind == OrlAmbientRecord::kMultiPoint) {
        // Points come in start and end pairs: 7 points make 3 pairs if kMaxPoints allows, with 0,
        // 2 and 4 as starts, 1, 3 and 5 as ends, and the last one dropped.
        const int32_t n = std::min(points.Count() / 2, kMaxPoints);
        pointCount_ = endPointCount_ = n;
        int32_t taken = 0;
        for (const HvVector3& p : points) {
            if (taken >= 2 * n) break;
            if (taken % 2 == 0) points_[taken / 2] = p;
            else endPoints_[taken / 2] = p;
            ++taken;
        }
    } else {
        for (const HvVector3& p : points) {
            if (pointCount_ >= kMaxPoints) break;
            points_[pointCount_++] = p;
        }
    }
    for (int32_t i = 0; i < kMaxPoints; ++i) pointRooms_[i] = endPointRooms_[i] = kNoRoom;
    if (record.occlusion) SetOcclusionFlag();
    SetWave(record.name.CStr(), 0);
    SetFadeLevel(record.volume, false);
    SetRandomRepeat(record.minPeriod, record.maxPeriod);
}

void OrlRandomAmbientSound::Update(float dt)
{
    if (!GetDeviceEffect() || !Host().IsCategoryOn(OrlSoundEffectHost::kEffects)) {
        Stop(true);
        // Back on, the source waits a new pause.
        RepeatTimer() = 0.0f;
        return;
    }
    float& timer = RepeatTimer();
    if (timer <= 0.0f) {
        // Drawing takes up this whole update; the countdown begins with the next.
        timer = std::max(Host().RandomRange(GetShortestGap(), GetLongestGap()), kMinPause);
        return;
    }
    if (timer >= kNever || pointCount_ <= 0) return;
    timer -= dt;
    if (timer <= 0.0f) {
        // The remainder is always a valid index: with 3 points, a draw of 100 picks point 1.
        const int32_t i = g_HvRandom.RangeInt(1, 100) % pointCount_;
        playPosition_ = points_[i];
        SetPosition(playPosition_, pointRooms_[i]);
        Play(false, endPointCount_ > 0 ? -1 : 0, 0.0f);
    }
    // The voice is held for kVoiceKeep after the last start, then released once playback has
    // ended.
    if (!IsPlaying() && Host().Now() - GetLastStart() >= kVoiceKeep) GetDeviceEffect()->FreeVoice();
}
