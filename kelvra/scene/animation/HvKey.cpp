/*
 * Stores the keys of animation tracks and turns a track and a time into a position, a rotation or
 * a set of weights. A key is read from a stream, and Prepare then runs over its whole track,
 * because the position spline evaluates coefficients worked out there. The track functions at the
 * end find the two keys around a time, turn it into a share s of the gap between them, and hand s
 * to the earlier key along with the later one. Keys must stand in time order, since the first and
 * last are taken as the track's limits.
 */
#include "scene/animation/HvKey.h"

#include "foundation/HvStreamIO.h"

bool HvKey::Read(std::istream& in) { return ReadLE(in, number) && ReadLE(in, time); }

bool HvKey::Write(std::ostream& out) const
{
    WriteLE(out, number);
    WriteLE(out, time);
    return static_cast<bool>(out);
}

// Returns an empty key that the caller owns and fills with Read, or null for an unknown id. Weight
// keys are not made here.
HvKey* HvKey::Create(uint32_t typeId)
{
    switch (typeId) {
    case 1: return new HvPositionKey;
    case 2: return new HvRotationKey;
    case 3: return new HvLinearPositionKey;
    case 4: return new HvSlerpRotationKey;
    case 5: return new HvTCBPositionKey;
    default: return nullptr;
    }
}

bool HvPositionKey::Read(std::istream& in) { return HvKey::Read(in) && value.Read(in); }

bool HvPositionKey::Write(std::ostream& out) const { return HvKey::Write(out) && value.Write(out); }

// The plain key has nothing to prepare and interpolates to zero; the derived keys supply the real
// work.
void HvPositionKey::Prepare(uint32_t, HvPositionKey**, float&, float&) {}

void HvPositionKey::Interpolate(HvVector3& out, float, const HvPositionKey&) const { out = HvVector3::kZero; }

// Both value and rotation are stored, but track evaluation uses only rotation.
bool HvRotationKey::Read(std::istream& in) { return HvKey::Read(in) && value.Read(in) && rotation.Read(in); }

bool HvRotationKey::Write(std::ostream& out) const
{
    return HvKey::Write(out) && value.Write(out) && rotation.Write(out);
}

void HvRotationKey::Prepare(uint32_t, HvRotationKey**, float&, float&) {}

void HvRotationKey::Interpolate(HvQuaternion& out, float, const HvRotationKey&) const { out = HvQuaternion(); }

namespace {

template <class Key>
void ReportTimes(uint32_t count, Key** keys, float& firstTime, float& lastTime)
{
    if (count == 0 || !keys) return;
    firstTime = keys[0]->time;
    lastTime = keys[count - 1]->time;
}

} // namespace

void HvLinearPositionKey::Prepare(uint32_t count, HvPositionKey** keys, float& firstTime, float& lastTime)
{
    ReportTimes(count, keys, firstTime, lastTime);
}

// With s = 0.25, values 10 and 20 give 12.5.
void HvLinearPositionKey::Interpolate(HvVector3& out, float s, const HvPositionKey& next) const
{
    out.x = (1.0f - s) * value.x + s * next.value.x;
    out.y = (1.0f - s) * value.y + s * next.value.y;
    out.z = (1.0f - s) * value.z + s * next.value.z;
}

void HvSlerpRotationKey::Prepare(uint32_t count, HvRotationKey** keys, float& firstTime, float& lastTime)
{
    ReportTimes(count, keys, firstTime, lastTime);
}

void HvSlerpRotationKey::Interpolate(HvQuaternion& out, float s, const HvRotationKey& next) const
{
    HvQuaternion::Slerp(out, rotation, next.rotation, s);
}

// The coefficients are not in the stream, so Prepare has to run after loading.
bool HvTCBPositionKey::Read(std::istream& in)
{
    return HvPositionKey::Read(in) && ReadLE(in, tension) && ReadLE(in, continuity) && ReadLE(in, bias);
}

bool HvTCBPositionKey::Write(std::ostream& out) const
{
    HvPositionKey::Write(out);
    WriteLE(out, tension);
    WriteLE(out, continuity);
    WriteLE(out, bias);
    return static_cast<bool>(out);
}

namespace {

// Kochanek-Bartels tangents and Hermite coefficients over one track, for a
// vector or a scalar value. Phantom points 2·P0 − P1 and 2·Pn−1 − Pn−2 stand
// beyond the ends; key spacing does not enter the tangents.
template <class Key, class Value, class Base, class Get>
void PrepareSpline(uint32_t n, Base* const* base, Get value)
{
    // A single key has no neighbour to form a tangent with, so its coefficients stay as they are.
    if (n < 2) return;
    // The cast is unchecked; the callers first make sure that every key has the right type.
    auto keys = [base](int64_t i) -> Key* { return static_cast<Key*>(base[i]); };
    auto point = [&](int64_t i) -> Value {
        // With P0 = 1 and P1 = 4 the phantom point is -2, so the first key sees the same
        // difference of 3 on both sides.
        if (i < 0) return value(*keys(0)) * 2.0f - value(*keys(1));
        if (i >= static_cast<int64_t>(n)) return value(*keys(n - 1)) * 2.0f - value(*keys(n - 2));
        return value(*keys(i));
    };
    for (uint32_t i = 0; i < n; ++i) {
        Key& k = *keys(i);
        const float t = k.tension, c = k.continuity, b = k.bias;
        // With tension, continuity and bias all 0, both factors are 0.5 and the tangent is the
        // mean of the two differences: values 1, 4, 9 give (3 + 5) / 2 = 4 at the middle key.
        const float in = (1.0f - t) * (1.0f + c) * (1.0f + b) / 2.0f;
        const float out = (1.0f - t) * (1.0f - c) * (1.0f - b) / 2.0f;
        const Value p = point(i);
        k.tangent = (p - point(int64_t(i) - 1)) * in + (point(int64_t(i) + 1) - p) * out;
    }
    // Needs a second pass, as each segment uses the tangent of the key after it. The last key
    // starts no segment and gets no coefficients.
    for (uint32_t i = 0; i + 1 < n; ++i) {
        Key& k = *keys(i);
        const Value p = value(k);
        const Value delta = value(*keys(i + 1)) - p;
        const Value m0 = k.tangent, m1 = keys(i + 1)->tangent;
        // The cubic yields p at s = 0 and, since a + b + c + d = p + delta, the next key's value
        // at s = 1.
        k.a = m0 + m1 - delta * 2.0f;
        k.b = delta * 3.0f - m0 * 2.0f - m1;
        k.c = m0;
        k.d = p;
    }
}

} // namespace

void HvTCBPositionKey::Prepare(uint32_t count, HvPositionKey** keys, float& firstTime, float& lastTime)
{
    if (count == 0 || !keys) return;
    ReportTimes(count, keys, firstTime, lastTime);
    // One key of another type leaves the whole track without new coefficients, though its times
    // have been reported.
    for (uint32_t i = 0; i < count; ++i)
        if (!dynamic_cast<HvTCBPositionKey*>(keys[i])) return;
    PrepareSpline<HvTCBPositionKey, HvVector3>(count, keys,
                                                [](const HvTCBPositionKey& k) { return k.value; });
}

// The next key is not needed, because its value and tangent already went into the coefficients.
void HvTCBPositionKey::Interpolate(HvVector3& out, float s, const HvPositionKey&) const
{
    out = ((a * s + b) * s + c) * s + d;
}

void HvWeightKey::Prepare(uint32_t, HvWeightKey**, float&, float&) {}

void HvWeightKey::Evaluate(float, const HvWeightKey&, float*) const {}

bool HvWeightKey::Read(std::istream& in) { return ReadLE(in, weightCount) && ReadLE(in, time); }

bool HvWeightKey::Write(std::ostream& out) const
{
    WriteLE(out, weightCount);
    WriteLE(out, time);
    return static_cast<bool>(out);
}

void HvTCBWeightKey::Prepare(uint32_t count, HvWeightKey** keys, float& firstTime, float& lastTime)
{
    if (count == 0 || !keys) return;
    ReportTimes(count, keys, firstTime, lastTime);
    for (uint32_t i = 0; i < count; ++i)
        if (!dynamic_cast<HvTCBWeightKey*>(keys[i])) return;
    PrepareSpline<HvTCBWeightKey, float>(count, keys,
                                         [](const HvTCBWeightKey& k) { return k.value; });
}

// Cross-fades from this key's target to the next one's. The spline value is turned into a share of
// the way between the two key values: 2.25 between 2 and 3 gives the next target 0.25 and this one
// 0.75. The array needs room for weightCount entries, and all others are set to 0.
void HvTCBWeightKey::Evaluate(float s, const HvWeightKey& nextKey, float* weights) const
{
    if (!weights) return;
    for (uint32_t i = 0; i < weightCount; ++i) weights[i] = 0.0f;
    const auto* next = dynamic_cast<const HvTCBWeightKey*>(&nextKey);
    const float v = ((a * s + b) * s + c) * s + d;
    const float span = next ? next->value - value : 0.0f;
    // Equal values (or a track of one key) would divide 0 by 0.
    const float w = span != 0.0f ? (v - value) / span : 0.0f;
    // Targets outside the array are skipped. If the next key is of another type, w is 0 and this
    // target gets the full weight.
    if (target < weightCount) weights[target] = 1.0f - w;
    if (next && next->target < weightCount) weights[next->target] = w;
}

// Unlike the position spline, the coefficients and tangent are stored with the key, in the order
// Write puts them.
bool HvTCBWeightKey::Read(std::istream& in)
{
    return HvWeightKey::Read(in) && ReadLE(in, target) && ReadLE(in, value) && ReadLE(in, tension) &&
           ReadLE(in, continuity) && ReadLE(in, bias) && ReadLE(in, a) && ReadLE(in, b) && ReadLE(in, c) &&
           ReadLE(in, d) && ReadLE(in, tangent);
}

bool HvTCBWeightKey::Write(std::ostream& out) const
{
    HvWeightKey::Write(out);
    WriteLE(out, target);
    WriteLE(out, value);
    WriteLE(out, tension);
    WriteLE(out, continuity);
    WriteLE(out, bias);
    WriteLE(out, a);
    WriteLE(out, b);
    WriteLE(out, c);
    WriteLE(out, d);
    WriteLE(out, tangent);
    return static_cast<bool>(out);
}

namespace {

template <class Key, class Value, class Get, class Lerp>
bool EvaluateTrack(Value& out, Key* const* keys, uint32_t n, float t, uint32_t& current, Get get, Lerp lerp)
{
    if (n == 0 || !keys) return false;
    // Times at or beyond either end hold the end key's value and leave current unchanged.
    if (t <= keys[0]->time) {
        out = get(*keys[0]);
        return true;
    }
    if (t >= keys[n - 1]->time) {
        out = get(*keys[n - 1]);
        return true;
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
        const float ti = keys[i]->time;
        if (ti == t) {
            current = i;
            out = get(*keys[i]);
            return true;
        }
        const float tn = keys[i + 1]->time;
        if (ti < t && tn > t) {
            current = i;
            // For keys at 2 and 6, time 3 gives a share of 0.25.
            lerp(out, *keys[i], (t - ti) / (tn - ti), *keys[i + 1]);
            return true;
        }
    }
    // Reached when no pair encloses the time, for example when t is NaN and all comparisons fail.
    out = get(*keys[0]);
    return true;
}

} // namespace

bool HvEvaluatePositionTrack(HvVector3& out, HvPositionKey* const* keys, uint32_t count, float t,
                             uint32_t& currentIndex)
{
    return EvaluateTrack(
        out, keys, count, t, currentIndex, [](const HvPositionKey& k) { return k.value; },
        [](HvVector3& o, const HvPositionKey& k, float s, const HvPositionKey& next) { k.Interpolate(o, s, next); });
}

bool HvEvaluateRotationTrack(HvQuaternion& out, HvRotationKey* const* keys, uint32_t count, float t,
                             uint32_t& currentIndex)
{
    return EvaluateTrack(
        out, keys, count, t, currentIndex, [](const HvRotationKey& k) { return k.rotation; },
        [](HvQuaternion& o, const HvRotationKey& k, float s, const HvRotationKey& next) { k.Interpolate(o, s, next); });
}

// Picks a pair of keys and lets the first write the weights. lastKeyIndex changes only when the
// time falls strictly between the track's ends.
bool HvEvaluateWeightTrack(HvTCBWeightKey* const* keys, uint32_t count, float t, uint32_t& lastKeyIndex,
                           float* weights)
{
    if (count == 0 || !keys || !weights) return false;
    uint32_t k0 = 0, k1 = 0;
    if (keys[0]->time >= t) {
        k1 = count > 1 ? 1 : 0;
    } else if (keys[count - 1]->time <= t) {
        k0 = count > 1 ? count - 2 : 0;
        k1 = count - 1;
    } else {
        for (uint32_t i = 0; i + 1 < count; ++i) {
            if (keys[i]->time == t || (keys[i]->time < t && keys[i + 1]->time >= t)) {
                k0 = i;
                k1 = i + 1;
                lastKeyIndex = i;
                break;
            }
        }
    }
    const float span = keys[k1]->time - keys[k0]->time;
    // A track of one key uses it as both ends, so the span is 0 and s stays 0 instead of dividing
    // by zero.
    const float s = span != 0.0f ? (t - keys[k0]->time) / span : 0.0f;
    keys[k0]->Evaluate(s, *keys[k1], weights);
    return true;
}
