// Keys: the time-stamped values an animated object's tracks hold, in arrays
// of pointers sorted by ascending time and owned by the object.
//
// - Position keys yield vectors (held, linear, Kochanek-Bartels spline);
//   rotation keys yield quaternions (held, spherical). Every key carries the
//   common part: a number (streamed, never evaluated), its class's type id (set
//   by the constructor, written by the owner before the key, never by the key)
//   and its time.
// - Prepare is called on a track's first key once the track is built or read;
//   it reports the first and last key times (the held kinds report nothing)
//   and the spline kind computes every key's tangent and cubic coefficients.
// - Weight keys drive numbered blend targets of a morph: Evaluate zeroes the
//   owner's weightCount weights and splits one between this key's target and
//   the next key's. A target outside the weight count is not written, and two
//   keys of equal value give the split 0 instead of 0/0.
// A short stream leaves the stream failed and the key as far as it was read.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvQuaternion.h"
#include "foundation/HvVector3.h"

class HvKey {
public:
    explicit HvKey(uint32_t type) : typeId(type) {}
    virtual ~HvKey() = default;
    virtual bool Read(std::istream& in);
    virtual bool Write(std::ostream& out) const;

    // A new key of the class with this type id (1 to 5), or null.
    static HvKey* Create(uint32_t typeId);

    uint32_t number = 0;
    uint32_t typeId;
    float time = 0.0f;
};

class HvPositionKey : public HvKey {
public:
    HvPositionKey() : HvKey(1) {}
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    virtual void Prepare(uint32_t count, HvPositionKey** keys, float& firstTime, float& lastTime);
    virtual void Interpolate(HvVector3& out, float s, const HvPositionKey& next) const;

    HvVector3 value;

protected:
    explicit HvPositionKey(uint32_t type) : HvKey(type) {}
};

class HvRotationKey : public HvKey {
public:
    HvRotationKey() : HvKey(2) {}
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    virtual void Prepare(uint32_t count, HvRotationKey** keys, float& firstTime, float& lastTime);
    virtual void Interpolate(HvQuaternion& out, float s, const HvRotationKey& next) const;

    HvVector3 value;
    HvQuaternion rotation;

protected:
    explicit HvRotationKey(uint32_t type) : HvKey(type) {}
};

class HvLinearPositionKey : public HvPositionKey {
public:
    HvLinearPositionKey() : HvPositionKey(3) {}
    void Prepare(uint32_t count, HvPositionKey** keys, float& firstTime, float& lastTime) override;
    void Interpolate(HvVector3& out, float s, const HvPositionKey& next) const override;
};

class HvSlerpRotationKey : public HvRotationKey {
public:
    HvSlerpRotationKey() : HvRotationKey(4) {}
    void Prepare(uint32_t count, HvRotationKey** keys, float& firstTime, float& lastTime) override;
    void Interpolate(HvQuaternion& out, float s, const HvRotationKey& next) const override;
};

class HvTCBPositionKey : public HvPositionKey {
public:
    HvTCBPositionKey() : HvPositionKey(5) {}
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    // keys must all be HvTCBPositionKey; others are left out of the spline.
    void Prepare(uint32_t count, HvPositionKey** keys, float& firstTime, float& lastTime) override;
    void Interpolate(HvVector3& out, float s, const HvPositionKey& next) const override;

    float tension = 0.0f;
    float continuity = 0.0f;
    float bias = 0.0f;
    HvVector3 a, b, c, d;
    HvVector3 tangent;
};

class HvWeightKey {
public:
    HvWeightKey() = default;
    virtual ~HvWeightKey() = default;
    virtual void SetWeightCount(uint32_t n) { weightCount = n; }
    virtual void Prepare(uint32_t count, HvWeightKey** keys, float& firstTime, float& lastTime);
    // weights holds weightCount floats (this key's count).
    virtual void Evaluate(float s, const HvWeightKey& next, float* weights) const;
    // weightCount first, then time: the reverse of the field order.
    virtual bool Read(std::istream& in);
    virtual bool Write(std::ostream& out) const;

    float time = 0.0f;
    uint32_t weightCount = 0;
};

class HvTCBWeightKey : public HvWeightKey {
public:
    void Prepare(uint32_t count, HvWeightKey** keys, float& firstTime, float& lastTime) override;
    void Evaluate(float s, const HvWeightKey& next, float* weights) const override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;

    uint32_t target = 0;
    float value = 0.0f;
    float tension = 0.0f;
    float continuity = 0.0f;
    float bias = 0.0f;
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    float tangent = 0.0f;
};

// Track evaluation at local time t over count keys (at least 1) ascending by
// time. At or before the first key: its value; at or after the last: its
// value; exactly at a key's time: that key's value; otherwise the bracketing
// pair interpolates. currentIndex receives the key used (the search always
// starts at key 0). Keys out of order with no bracketing pair give the first
// key's value. False with out untouched when there are no keys.
bool HvEvaluatePositionTrack(HvVector3& out, HvPositionKey* const* keys, uint32_t count, float t,
                             uint32_t& currentIndex);
bool HvEvaluateRotationTrack(HvQuaternion& out, HvRotationKey* const* keys, uint32_t count, float t,
                             uint32_t& currentIndex);
// A morph's weight track at time t: the bracketing pair (the first two keys
// at or before the first time, the last two at or after the last, else the
// pair around t, or key 0 with itself when the keys are out of order)
// evaluates the weights at s = (t - t0) / (t1 - t0). A track of one key, or
// two keys at the same time, gives s = 0 instead of 0/0. lastKeyIndex
// receives the pair's first key when the scan finds it. False without keys.
bool HvEvaluateWeightTrack(HvTCBWeightKey* const* keys, uint32_t count, float t, uint32_t& lastKeyIndex,
                           float* weights);
