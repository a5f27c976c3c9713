/*
 * Stores a motion's bone rotations in evenly spaced samples and maps frames and times onto them.
 * SetFrameCount builds identity samples for the setters to fill, while Read builds them from a
 * stream; both drop the old samples first and publish the new counts only once everything has
 * succeeded. Frame access goes through GetSample, which relies on the counts and the array
 * changing together. Packing stays inside the sample, so callers and the stream see float
 * quaternions.
 */
#include "scene/animation/HvMotion.h"

#include "foundation/HvStreamIO.h"
#include "foundation/HvStringRead.h"

#include <cmath>
#include <new>
#include <utility>

bool HvMotionSample::Allocate(int32_t bones, bool pack)
{
    // Arrays and count are cleared before anything can fail, so a failed call leaves a sample with
    // no bones, not a count without an array.
    rotations.reset();
    packedRotations.reset();
    boneCount = 0;
    if (bones < 0) return false;
    packed = pack ? 1 : 0;
    if (pack) packedRotations.reset(new (std::nothrow) HvPackedRotation[static_cast<size_t>(bones)]);
    else rotations.reset(new (std::nothrow) HvQuaternion[static_cast<size_t>(bones)]);
    // The nothrow allocation reports failure as null. Zero bones succeed either way.
    if (bones > 0 && !packedRotations && !rotations) return false;
    boneCount = bones;
    return true;
}

int16_t HvMotionSample::Pack(float c)
{
    // Truncation toward zero; a damaged value outside the 16-bit range (or
    // NaN) is held at the range's end instead of converting out of range.
    const float v = std::trunc(10000.0f * c);
    // NaN, the one value unequal to itself, becomes 0. It would fail both range tests below and
    // reach the cast.
    if (!(v == v)) return 0;
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    // 0.5 is stored as 5000 and -1.23456 as -12345; Unpack divides by 10000 again, so each
    // component can lose just under 0.0001.
    return static_cast<int16_t>(v);
}

bool HvMotionSample::GetRotation(int32_t bone, HvQuaternion& out) const
{
    if (bone < 0 || bone >= boneCount) return false;
    if (packed) {
        if (!packedRotations) return false;
        const HvPackedRotation& p = packedRotations[bone];
        out = HvQuaternion(Unpack(p.x), Unpack(p.y), Unpack(p.z), Unpack(p.w));
        return true;
    }
    if (!rotations) return false;
    out = rotations[bone];
    return true;
}

bool HvMotionSample::SetRotation(int32_t bone, const HvQuaternion& q)
{
    if (bone < 0 || bone >= boneCount) return false;
    if (packed) {
        if (!packedRotations) return false;
        packedRotations[bone] = {Pack(q.x), Pack(q.y), Pack(q.z), Pack(q.w)};
        return true;
    }
    if (!rotations) return false;
    rotations[bone] = q;
    return true;
}

HvMotion::HvMotion(uint32_t callerValue_, int32_t framesPerSample_, uint8_t compressed_)
    : callerValue(callerValue_), framesPerSample(framesPerSample_), compressed(compressed_)
{
}

HvMotion::~HvMotion() = default;

void HvMotion::FreeSamples()
{
    // With both counts at zero, GetSample refuses every frame and Write emits no samples.
    samples.reset();
    sampleCount = 0;
    frameCount = 0;
}

bool HvMotion::FitsLimit(int64_t frames, int64_t boneCount, int32_t fps)
{
    // Bounding frames first keeps the rounding sum below within 64 bits.
    if (fps < 1 || frames < 0 || boneCount < 0 || frames > kMaxRotations) return false;
    // Integer division rounded up: 10 frames at 4 per sample give (10 + 3) / 4 = 3 samples.
    const int64_t count = (frames + fps - 1) / fps;
    // Zero bones count as one, so the number of samples is bounded even when they hold no
    // rotations.
    return count * (boneCount > 0 ? boneCount : 1) <= kMaxRotations;
}

bool HvMotion::SetFrameCount(int32_t frames, int32_t boneCount)
{
    // The old samples go before the check, so a refused call also leaves the motion empty.
    FreeSamples();
    if (!FitsLimit(frames, boneCount, framesPerSample)) return false;
    // A double holds every int32_t exactly, so this agrees with the integer rounding in FitsLimit.
    const int32_t count = static_cast<int32_t>(std::ceil(static_cast<double>(frames) / framesPerSample));
    if (count > 0) {
        samples.reset(new (std::nothrow) HvMotionSample[static_cast<size_t>(count)]);
        if (!samples) return false;
        for (int32_t i = 0; i < count; ++i) {
            samples[i].firstFrame = i * framesPerSample;
            // One failed sample discards them all; the counts are still zero at this point.
            if (!samples[i].Allocate(boneCount, compressed != 0)) {
                FreeSamples();
                return false;
            }
        }
    }
    frameCount = frames;
    sampleCount = count;
    return true;
}

HvMotionSample* HvMotion::GetSample(int32_t frame) const
{
    if (frame < 0 || frame >= frameCount || !samples || framesPerSample < 1) return nullptr;
    // At 4 frames per sample, frames 4 to 7 share sample 1.
    const int32_t i = frame / framesPerSample;
    return i < sampleCount ? &samples[i] : nullptr;
}

// The sample a store at frame goes to; null for a refused frame. store is
// false for a frame between two samples, which is accepted and dropped.
HvMotionSample* HvMotion::StoreSample(int32_t frame, bool& store) const
{
    store = false;
    if (frame < 0 || frame >= frameCount || !samples || framesPerSample < 1) return nullptr;
    HvMotionSample* s = GetSample(frame);
    // At 4 frames per sample, frame 8 is stored, while frame 9 is accepted and dropped so that
    // sample 2 keeps frame 8's pose.
    store = frame == 0 || frame % framesPerSample == 0;
    return s;
}

bool HvMotion::SetRootPosition(int32_t frame, const HvVector3& position)
{
    bool store = false;
    HvMotionSample* s = StoreSample(frame, store);
    if (!s) return false;
    if (store) s->rootPosition = position;
    return true;
}

bool HvMotion::SetRotation(int32_t frame, int32_t bone, const HvQuaternion& q)
{
    bool store = false;
    HvMotionSample* s = StoreSample(frame, store);
    if (!s) return false;
    // A dropped frame succeeds before the bone index is looked at; an index out of range fails
    // only on a stored frame.
    if (!store) return true;
    return s->SetRotation(bone, q);
}

float HvMotion::SampleFraction(float t) const
{
    // The constructor takes framesPerSample unchecked, so the division is guarded here.
    if (framesPerSample < 1) return 0.0f;
    const float n = static_cast<float>(framesPerSample);
    // k is the frame at which t's sample starts. With 10 frames at 4 per sample, t = 5 gives k = 4
    // and 1 / 4 = 0.25; t = 9 gives k = 8, where only 2 frames remain, and 1 / 2 = 0.5.
    const float k = std::trunc(t / n) * n;
    const float f = t - k;
    if (k + n >= static_cast<float>(frameCount)) {
        const float span = static_cast<float>(frameCount) - k;
        return span > 0.0f ? f / span : 0.0f;
    }
    return f / n;
}

bool HvMotion::Read(std::istream& in)
{
    FreeSamples();
    uint32_t frames = 0, count = 0, fps = 0;
    if (!ReadLE(in, frames) || !ReadLE(in, count) || !ReadLE(in, fps)) return false;
    // A sample is at least 20 bytes; the name and two vectors follow.
    // The frames claimed must lie within what the samples cover: a forged
    // frame count would otherwise send every walk over the frames (playback,
    // sampling) through millions of frames that have no sample.
    if (fps < 1 || fps > INT32_MAX || frames > INT32_MAX || !HvStreamHolds(in, count, 20) ||
        int64_t(frames) > int64_t(count) * int64_t(fps)) {
        // Marking the stream failed makes a refused count look like a short stream to a caller
        // that tests only the stream.
        in.setstate(std::ios::failbit);
        return false;
    }
    std::unique_ptr<HvMotionSample[]> fresh;
    if (count > 0) {
        fresh.reset(new (std::nothrow) HvMotionSample[count]);
        if (!fresh) return false;
    }
    // The sum runs over all samples in 64 bits, because counts that each pass alone could together
    // exceed the bound.
    int64_t rotationsSeen = 0;
    for (uint32_t i = 0; i < count; ++i) {
        HvMotionSample& s = fresh[i];
        uint32_t first = 0, bones = 0;
        HvVector3 root;
        if (!ReadLE(in, first) || !ReadLE(in, bones) || !root.Read(in)) return false;
        rotationsSeen += bones;
        if (bones > INT32_MAX || !HvStreamHolds(in, bones, 16) || rotationsSeen > kMaxRotations) {
            in.setstate(std::ios::failbit);
            return false;
        }
        s.firstFrame = static_cast<int32_t>(first);
        s.rootPosition = root;
        // The stream holds floats, so the sample starts unpacked whatever the motion's setting.
        if (!s.Allocate(static_cast<int32_t>(bones), false)) return false;
        for (uint32_t b = 0; b < bones; ++b)
            if (!s.rotations[b].Read(in)) return false;
        if (compressed) {
            // Allocate releases both arrays, so the floats are moved out first and stay alive
            // until they are packed.
            std::unique_ptr<HvQuaternion[]> floats = std::move(s.rotations);
            if (!s.Allocate(static_cast<int32_t>(bones), true)) return false;
            for (uint32_t b = 0; b < bones; ++b) s.SetRotation(static_cast<int32_t>(b), floats[b]);
        }
    }
    HvString n;
    HvVector3 velocity, start;
    if (!HvString::Read(in, n) || !velocity.Read(in) || !start.Read(in)) return false;
    // Nothing can be refused from here on. Until now the name and vectors kept their old values,
    // and the new samples belonged to a local that frees them on an early return.
    samples = std::move(fresh);
    frameCount = static_cast<int32_t>(frames);
    sampleCount = static_cast<int32_t>(count);
    // The stream's spacing replaces the constructor's; compressed, callerValue and flags are not
    // streamed and keep their values.
    framesPerSample = static_cast<int32_t>(fps);
    HvTakeReadString(name, std::move(n));
    rootVelocity = velocity;
    startPosition = start;
    return true;
}

bool HvMotion::Write(std::ostream& out) const
{
    WriteLE(out, static_cast<uint32_t>(frameCount));
    WriteLE(out, static_cast<uint32_t>(sampleCount));
    WriteLE(out, static_cast<uint32_t>(framesPerSample));
    for (int32_t i = 0; i < sampleCount; ++i) {
        const HvMotionSample& s = samples[i];
        WriteLE(out, static_cast<uint32_t>(s.firstFrame));
        WriteLE(out, static_cast<uint32_t>(s.boneCount));
        s.rootPosition.Write(out);
        for (int32_t b = 0; b < s.boneCount; ++b) {
            HvQuaternion q;
            // Unpacks where needed, so a compressed motion is written with its rounded values, not
            // the ones first stored.
            s.GetRotation(b, q);
            q.Write(out);
        }
    }
    HvString::Write(out, name);
    rootVelocity.Write(out);
    startPosition.Write(out);
    return static_cast<bool>(out);
}
