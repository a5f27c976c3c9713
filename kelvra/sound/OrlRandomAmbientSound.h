// OrlRandomAmbientSound: an ambient sound heard now here, now there: after a
// random pause it plays at one of up to ten positions drawn at random. Made
// by the sound manager for a multi-point ambient record (pairs of play
// position and end point; each play loops until the next) and for a plain
// record of more than one point (each play once).
//
// Rules:
// - The pause is drawn between the record's shortest and longest gaps and is
//   never below kMinPause; a pause of kNever or more never ends.
// - The position is 1 to 100 drawn from g_HvRandom modulo the point count,
//   so three points are taken 34, 33 and 33 times in 100 (1, 2, 0).
// - A source without points never plays (the draw has nothing to take its
//   modulo by).
// - With the effects category off it stops at once and draws a new pause
//   when it is back on.
#pragma once

#include <cstdint>

#include "sound/OrlSoundEffect.h"

struct OrlAmbientRecord;

class OrlRandomAmbientSound : public OrlSoundEffect {
public:
    static constexpr int32_t kMaxPoints = 10;
    static constexpr float kMinPause = 3.0f;
    static constexpr float kNever = 10000.0f;
    static constexpr float kVoiceKeep = 5.0f;
    // Every point of a sound lies in no room (the simulation's answer for
    // sound points).
    static constexpr uint16_t kNoRoom = 0x0FFF;

    OrlRandomAmbientSound(OrlSoundEffectHost& host, const OrlAmbientRecord& record);
    ~OrlRandomAmbientSound() override = default;

    void Update(float dt) override;

    int32_t GetPointCount() const { return pointCount_; }
    int32_t GetEndPointCount() const { return endPointCount_; }
    const HvVector3& GetPoint(int32_t i) const { return points_[i]; }
    const HvVector3& GetPlayPosition() const { return playPosition_; }

private:
    int32_t pointCount_ = 0;
    int32_t endPointCount_ = 0;
    HvVector3 points_[kMaxPoints];
    HvVector3 endPoints_[kMaxPoints];
    uint16_t pointRooms_[kMaxPoints] = {};
    uint16_t endPointRooms_[kMaxPoints] = {};
    HvVector3 playPosition_{0.0f, 0.0f, 0.0f};
};
