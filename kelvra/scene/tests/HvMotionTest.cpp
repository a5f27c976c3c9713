/*
 * Tests a motion clip that keeps one sample of root position and bone rotations per fixed run of
 * frames, both in memory and in its stream form. SetFrameCount comes before the setters and
 * getters because it creates the samples they address. The stream tests share one hand-written
 * fixture, OneSampleMotion, whose bytes they compare, cut or patch to produce damaged input. A
 * failed Read has to return false and leave the motion with no samples.
 */
#include "scene/animation/HvMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "SceneTestSupport.h"

namespace {

TEST(HvMotion, SamplesEveryFewFrames)
{
    // The second argument is the frames per sample: 10 frames at 4 per sample round up to 3
    // samples, the last covering only frames 8 and 9.
    HvMotion m(5, 4, 0);
    ASSERT_TRUE(m.SetFrameCount(10, 2));
    ASSERT_EQ(m.GetSampleCount(), 3);
    EXPECT_EQ(m.samples[0].firstFrame, 0);
    EXPECT_EQ(m.samples[1].firstFrame, 4);
    EXPECT_EQ(m.samples[2].firstFrame, 8);
    EXPECT_EQ(m.samples[2].boneCount, 2);
    HvQuaternion q(1, 1, 1, 1);
    ASSERT_TRUE(m.samples[2].GetRotation(1, q));
    EXPECT_EQ(q, HvQuaternion());

    // Frame 5 is in range but starts no sample, so the call succeeds and stores nothing; frame 4
    // starts sample 1 and is stored.
    EXPECT_TRUE(m.SetRootPosition(5, HvVector3(1, 2, 3)));
    EXPECT_EQ(m.samples[1].rootPosition, HvVector3());
    EXPECT_TRUE(m.SetRootPosition(4, HvVector3(1, 2, 3)));
    EXPECT_EQ(m.samples[1].rootPosition, HvVector3(1, 2, 3));
    EXPECT_FALSE(m.SetRootPosition(10, HvVector3()));
    EXPECT_FALSE(m.SetRootPosition(-1, HvVector3()));

    EXPECT_EQ(m.GetSample(9), &m.samples[2]);
    EXPECT_EQ(m.GetSample(3), &m.samples[0]);
    EXPECT_EQ(m.GetSample(10), nullptr);
    EXPECT_EQ(m.GetSample(-1), nullptr);
    // The fraction is the distance from the sample's first frame over its span, and the last span
    // ends at the frame count: (9 - 8) / (10 - 8) and (6 - 4) / 4 both give 0.5.
    EXPECT_FLOAT_EQ(m.SampleFraction(9.0f), 0.5f);
    EXPECT_FLOAT_EQ(m.SampleFraction(6.0f), 0.5f);
    EXPECT_FLOAT_EQ(m.SampleFraction(10.0f), 1.0f);
    EXPECT_FLOAT_EQ(m.SampleFraction(13.0f), 0.0f); // past the frames: 0, not a negative span

    EXPECT_TRUE(m.SetRotation(8, 1, HvQuaternion(0, 1, 0, 0)));
    EXPECT_TRUE(m.SetRotation(9, 1, HvQuaternion(1, 0, 0, 0))); // between samples: dropped
    m.samples[2].GetRotation(1, q);
    EXPECT_EQ(q, HvQuaternion(0, 1, 0, 0));
    EXPECT_FALSE(m.SetRotation(8, 2, HvQuaternion()));
    EXPECT_FALSE(m.SetRotation(8, -1, HvQuaternion()));
    EXPECT_FALSE(m.SetRotation(12, 0, HvQuaternion()));

    HvMotion one(0, 1, 0);
    ASSERT_TRUE(one.SetFrameCount(7, 1));
    EXPECT_EQ(one.GetSampleCount(), 7);
    EXPECT_EQ(one.samples[6].firstFrame, 6);
}

TEST(HvMotion, RefusesZeroFramesPerSampleAndUnboundedStorage)
{
    HvMotion zero(0, 0, 0);
    EXPECT_FALSE(zero.SetFrameCount(10, 2));
    EXPECT_EQ(zero.GetSampleCount(), 0);
    EXPECT_EQ(zero.GetSample(0), nullptr);
    EXPECT_FLOAT_EQ(zero.SampleFraction(3.0f), 0.0f);

    HvMotion huge(0, 1, 0);
    // One sample per frame with 40 rotations of 16 bytes would need over a terabyte, so the
    // request has to be refused before anything is allocated.
    EXPECT_FALSE(huge.SetFrameCount(std::numeric_limits<int32_t>::max(), 40));
    EXPECT_FALSE(huge.SetFrameCount(10, -1));
    EXPECT_EQ(huge.GetFrameCount(), 0);
}

TEST(HvMotion, PackedRotationsTruncateToFourDecimals)
{
    HvMotion m(0, 1, 1);
    ASSERT_TRUE(m.SetFrameCount(2, 1));
    ASSERT_TRUE(m.SetRotation(0, 0, HvQuaternion(0.70710677f, 0, 0, 0.70710677f)));
    EXPECT_EQ(m.samples[0].packed, 1);
    EXPECT_EQ(m.samples[0].packedRotations[0].x, 7071);
    HvQuaternion q;
    m.samples[0].GetRotation(0, q);
    EXPECT_FLOAT_EQ(q.x, 0.7071f);
    EXPECT_FLOAT_EQ(q.w, 0.7071f);
    m.samples[1].GetRotation(0, q);
    EXPECT_EQ(q, HvQuaternion(0, 0, 0, 1));

    // Scaling by 10000 gives -9999.9, and dropping the fraction moves it towards zero, not on to
    // -10000.
    EXPECT_EQ(HvMotionSample::Pack(-0.99999f), -9999);
    EXPECT_EQ(HvMotionSample::Pack(5.0f), 32767); // out of range is held at the end
    EXPECT_EQ(HvMotionSample::Pack(-5.0f), -32768);
    // Converting NaN to an integer is undefined in C++, so it needs a result of its own.
    EXPECT_EQ(HvMotionSample::Pack(std::nanf("")), 0);
}

// The damage tests rely on these byte offsets: frames 0, samples 4, frames per sample 8, first
// frame 12, bone count 16, root position 20, rotations from 32 at 16 bytes per bone, then the name
// and six floats.
core::ByteWriter OneSampleMotion(uint32_t bones = 1)
{
    core::ByteWriter w;
    w.U32(2); // frames
    w.U32(1); // samples
    w.U32(2); // frames per sample
    w.U32(0); // first frame
    w.U32(bones);
    scenetest::Floats(w, {1, 2, 3});
    for (uint32_t b = 0; b < bones; ++b) scenetest::Floats(w, {0.5f, 0.5f, 0.5f, 0.5f});
    scenetest::String(w, "walk");
    scenetest::Floats(w, {0.25f, 0, 0, 4, 5, 6});
    return w;
}

TEST(HvMotion, StreamFormRoundTripAgainstAFixture)
{
    const core::ByteWriter w = OneSampleMotion();
    std::istringstream in(scenetest::Text(w));
    HvMotion m(3, 9, 0);
    ASSERT_TRUE(m.Read(in));
    EXPECT_EQ(m.GetFrameCount(), 2);
    EXPECT_EQ(m.GetFramesPerSample(), 2);
    EXPECT_EQ(m.GetCallerValue(), 3u);
    ASSERT_EQ(m.GetSampleCount(), 1);
    EXPECT_EQ(m.samples[0].rootPosition, HvVector3(1, 2, 3));
    EXPECT_STREQ(m.GetName().CStr(), "walk");
    HvVector3 v;
    m.GetRootVelocity(v);
    EXPECT_EQ(v, HvVector3(0.25f, 0, 0));
    m.GetStartPosition(v);
    EXPECT_EQ(v, HvVector3(4, 5, 6));
    std::ostringstream out;
    ASSERT_TRUE(m.Write(out));
    EXPECT_EQ(out.str(), scenetest::Text(w));
}

TEST(HvMotion, PackedMotionWritesFloatsThatReadBackUnpacked)
{
    HvMotion packed(0, 1, 1);
    ASSERT_TRUE(packed.SetFrameCount(2, 1));
    packed.SetRotation(1, 0, HvQuaternion(0.70710677f, 0, 0, 0.70710677f));
    std::ostringstream out;
    packed.Write(out);
    std::istringstream in(out.str());
    HvMotion plain(0, 1, 0);
    ASSERT_TRUE(plain.Read(in));
    // The motion that reads decides about packing, not the stream, which carries plain floats. The
    // digits lost in packing stay lost: 0.70710677 comes back as 0.7071.
    EXPECT_EQ(plain.samples[1].packed, 0);
    EXPECT_EQ(plain.samples[1].rotations[0], HvQuaternion(0.7071f, 0, 0, 0.7071f));
}

TEST(HvMotion, DamagedStreamsFailBeforeAllocatingAndLeaveNoSamples)
{
    const std::string good = scenetest::Text(OneSampleMotion());
    // Every truncated prefix fails.
    for (size_t n = 0; n < good.size(); ++n) {
        std::istringstream in(good.substr(0, n));
        HvMotion m(0, 1, 0);
        EXPECT_FALSE(m.Read(in)) << n;
        EXPECT_EQ(m.GetSampleCount(), 0) << n;
    }
    std::string forged = good;
    // The count is little-endian, so setting bytes 4 to 6 turns 1 into 0x00ffffff, about 16.7
    // million samples.
    forged[4] = '\xff'; // sample count far beyond the bytes
    forged[5] = '\xff';
    forged[6] = '\xff';
    std::istringstream a(forged);
    HvMotion m(0, 1, 0);
    EXPECT_FALSE(m.Read(a));

    forged = good;
    forged[16] = '\x00'; // bone count 0x7f000001: far beyond the bytes left
    forged[17] = '\x00';
    forged[18] = '\x00';
    forged[19] = '\x7f';
    std::istringstream b(forged);
    EXPECT_FALSE(m.Read(b));

    forged = good;
    forged[8] = 0; // frames per sample 0
    std::istringstream c(forged);
    EXPECT_FALSE(m.Read(c));
    EXPECT_EQ(m.GetSampleCount(), 0);
}

TEST(HvMotion, FramesClaimedStayWithinWhatTheSamplesCover)
{
    // One sample every 2 frames covers 2 frames.
    const std::string good = scenetest::Text(OneSampleMotion());
    const struct {
        uint32_t frames, samples;
        bool reads;
    } cases[] = {
        {2, 1, true},           // as written
        {1, 1, true},           // fewer frames than the sample spans
        {3, 1, false},          // a frame past the last sample
        {1068415058u, 1, false}, // the forged claim of a damaged cache
        {1, 0, false},          // frames with no sample at all
        {0, 0, true},           // the empty motion
    };
    // The limit is samples times frames per sample: 1 times 2 accepts 1 or 2 frames and refuses 3,
    // while 0 samples accept 0 frames and refuse 1.
    for (const auto& c : cases) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i) bytes[size_t(i)] = char(c.frames >> (8 * i));
        if (c.samples == 0) {
            // Drop the sample (first frame, bone count, root, one rotation).
            bytes[4] = 0;
            // From offset 12, 4 + 4 bytes hold the two integers, 12 the root position and 16 the
            // one rotation, 36 in all.
            bytes.erase(12, 36);
        }
        std::istringstream in(bytes);
        HvMotion m(0, 1, 0);
        EXPECT_EQ(m.Read(in), c.reads) << c.frames;
        EXPECT_EQ(m.GetFrameCount(), c.reads ? int32_t(c.frames) : 0) << c.frames;
    }
}

} // namespace
