// HvMotion: one skeletal motion as the game plays it. frameCount frames are
// kept as samples taken every framesPerSample frames, each holding the root
// bone's position and one rotation per bone (optionally packed into four
// 16-bit integers, c -> trunc(10000 c), to save memory). Motions are made by
// the motion loader, owned by the motion tables and played through the
// playback records; after loading they are only read.
//
// Rules:
// - framesPerSample below 1 is refused: SetFrameCount and Read fail and
//   leave no samples. Sample storage is bounded (kMaxRotations rotations over
//   all samples) so that a forged frame or bone count cannot exhaust memory.
// - Frame stores (SetRootPosition, SetRotation) at a frame that is not a whole
//   multiple of framesPerSample succeed without storing.
// - Stream form (little-endian): frameCount, sampleCount, framesPerSample
//   (u32 each); the samples (firstFrame u32, boneCount u32, root position 3 x
//   f32, boneCount rotations 4 x f32); the name (u32 length, bytes); root
//   velocity and start position (3 x f32 each). Packed samples are written
//   unpacked. Every count is checked against the bytes the stream still holds
//   before anything is allocated; a failed Read leaves the motion empty. The
//   frame count must not exceed what the samples cover (sampleCount x
//   framesPerSample).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "foundation/HvQuaternion.h"
#include "foundation/HvString.h"
#include "foundation/HvVector3.h"

// The motion operations the playback uses. Motions are destroyed through
// their concrete type, never through this interface.
class IHvMotion {
public:
    virtual int32_t GetFrameCount() const = 0;
    virtual const HvString& GetName() const = 0;
    virtual void GetRootVelocity(HvVector3& out) const = 0;
    virtual void GetStartPosition(HvVector3& out) const = 0;
    virtual uint32_t GetCallerValue() const = 0;
    virtual int32_t GetFramesPerSample() const = 0;
    virtual uint32_t GetFlags() const = 0;

protected:
    ~IHvMotion() = default;
};

struct HvPackedRotation {
    int16_t x = 0, y = 0, z = 0, w = 10000;
};

class HvMotionSample {
public:
    HvMotionSample() = default;
    HvMotionSample(const HvMotionSample&) = delete;
    HvMotionSample& operator=(const HvMotionSample&) = delete;

    // boneCount identity rotations, packed or not; false when boneCount < 0.
    bool Allocate(int32_t bones, bool pack);
    // False for a bone index out of range; unpacks packed rotations.
    bool GetRotation(int32_t bone, HvQuaternion& out) const;
    bool SetRotation(int32_t bone, const HvQuaternion& q);

    static int16_t Pack(float c);
    static float Unpack(int16_t v) { return static_cast<float>(v) / 10000.0f; }

    int32_t firstFrame = 0;
    int32_t boneCount = 0;
    HvVector3 rootPosition;
    uint8_t packed = 0;
    std::unique_ptr<HvQuaternion[]> rotations;
    std::unique_ptr<HvPackedRotation[]> packedRotations;
};

class HvMotion final : public IHvMotion {
public:
    // Rotations over all samples a motion may hold (64 MiB unpacked).
    static constexpr int64_t kMaxRotations = int64_t(1) << 22;

    HvMotion(uint32_t callerValue, int32_t framesPerSample, uint8_t compressed);
    HvMotion(const HvMotion&) = delete;
    HvMotion& operator=(const HvMotion&) = delete;
    ~HvMotion();

    int32_t GetFrameCount() const override { return frameCount; }
    const HvString& GetName() const override { return name; }
    void GetRootVelocity(HvVector3& out) const override { out = rootVelocity; }
    void GetStartPosition(HvVector3& out) const override { out = startPosition; }
    uint32_t GetCallerValue() const override { return callerValue; }
    int32_t GetFramesPerSample() const override { return framesPerSample; }
    uint32_t GetFlags() const override { return flags; }

    // ceil(frames / framesPerSample) samples of boneCount identity rotations.
    // False (no samples) for framesPerSample < 1, negative counts or more
    // than kMaxRotations rotations in all.
    bool SetFrameCount(int32_t frames, int32_t boneCount);
    // True when frames of boneCount rotations fit the bound above.
    static bool FitsLimit(int64_t frames, int64_t boneCount, int32_t framesPerSample);
    HvMotionSample* GetSample(int32_t frame) const;
    bool SetRootPosition(int32_t frame, const HvVector3& position);
    bool SetRotation(int32_t frame, int32_t bone, const HvQuaternion& q);
    // Position of time t between its sample and the next one; in the last
    // sample the span is the frames that remain (0 when none remain).
    float SampleFraction(float t) const;

    bool Read(std::istream& in);
    bool Write(std::ostream& out) const;

    void SetName(const HvString& n) { name = n; }
    void SetRootVelocity(const HvVector3& v) { rootVelocity = v; }
    void SetStartPosition(const HvVector3& p) { startPosition = p; }
    void SetFlags(uint32_t f) { flags = f; }
    int32_t GetSampleCount() const { return sampleCount; }

    int32_t frameCount = 0;
    int32_t sampleCount = 0;
    std::unique_ptr<HvMotionSample[]> samples;
    HvString name;
    uint32_t callerValue;
    HvVector3 rootVelocity;
    HvVector3 startPosition;
    int32_t framesPerSample;
    uint8_t compressed;
    uint32_t flags = 0;

private:
    void FreeSamples();
    HvMotionSample* StoreSample(int32_t frame, bool& store) const;
};
