// The soldier's segment test on the sample character standing at the origin:
// the coarse cylinder, the bone hit with its packed bone and offset words,
// a ray between the limbs, and the offset packing itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "HumanMotionKit.h"
#include "foundation/HvRay.h"

namespace {

class HumanHitTest : public HumanMotionTest {
protected:
    void SetUp() override
    {
        HumanMotionTest::SetUp();
        human->currentState.position = HvVector3(0.0f, 0.0f, 0.0f);
        human->worldCentre = HvVector3(0.0f, 0.0f, 0.0f);
        human->UpdateUprightFrame();
        human->RunMotion();
    }
    struct Answer {
        bool hit = false;
        uint32_t bone = 0, offset = 0;
        HvVector3 point, pointCopy;
        float distance = 0.0f;
    };
    // A ray along +x at height z, sideways y, from x = -5.
    Answer Cast(float y, float z, uint32_t flags = 0)
    {
        Answer a;
        const HvVector3 origin(-5.0f, y, z);
        const HvRay ray(origin, HvVector3(1.0f, 0.0f, 0.0f));
        HvVector3 normal, normalCopy;
        uint8_t hitByte = 9;
        a.bone = 0xFFFFu;
        a.offset = 0x5Au;
        a.hit = human->IntersectSegment(ray, origin, a.point, a.pointCopy, a.distance, normal, normalCopy, 0.0f,
                                        hitByte, a.bone, flags, a.offset);
        EXPECT_EQ(hitByte, 0);
        return a;
    }
};

} // namespace

TEST_F(HumanHitTest, ABoneHitNamesTheBoneAndWhereOnIt)
{
    const Answer a = Cast(0.02f, 1.1f);
    ASSERT_TRUE(a.hit);
    EXPECT_EQ(SimHuman::GetHitBone(a.bone), 1u) << "the spine root";
    EXPECT_EQ(a.bone & ~0xFFu, 0u);
    EXPECT_EQ(a.offset & 0xFFu, 0x5Au) << "the low byte is left as it was";
    HvVector3 local;
    SimHuman::DecodeHitOffset(local, a.offset);
    EXPECT_LT(std::fabs(local.x), 1.28f);
    // The world point lies on the body, on the ray, and the distance is its own.
    EXPECT_LT(std::fabs(a.point.x), 0.35f);
    EXPECT_NEAR(a.point.y, 0.02f, 0.02f);
    EXPECT_NEAR(a.point.z, 1.1f, 0.02f);
    EXPECT_NEAR(a.distance, (a.point - HvVector3(-5.0f, 0.02f, 1.1f)).Length(), 1e-4f);
    EXPECT_TRUE(a.pointCopy.x == a.point.x && a.pointCopy.z == a.point.z);
    EXPECT_EQ(SimHuman::GetHitBone(Cast(0.02f, 1.45f).bone), 4u) << "the upper spine";
    EXPECT_EQ(SimHuman::GetHitBone(Cast(0.02f, 1.65f).bone), 7u) << "the head";
    EXPECT_STREQ(human->GetBoneName(1).CStr(), human->motion->boneMap->GetBoneName(1).CStr());
    EXPECT_EQ(human->GetBoneName(22).Length(), 0u);
}

TEST_F(HumanHitTest, MissesAndTheCoarseCylinder)
{
    const Answer between = Cast(0.02f, 0.3f);
    EXPECT_FALSE(between.hit) << "inside the cylinder, between the legs";
    EXPECT_EQ(between.bone, 0u);
    EXPECT_EQ(between.offset, 0x5Au) << "the offset word is unchanged";
    EXPECT_FALSE(Cast(0.5f, 1.1f).hit) << "beside the cylinder";

    const Answer wide = Cast(0.25f, 1.1f, 0x40);
    EXPECT_FALSE(wide.hit) << "the coarse cylinder is half as wide";
    const Answer coarse = Cast(0.1f, 0.3f, 0x40);
    EXPECT_TRUE(coarse.hit);
    EXPECT_EQ(coarse.bone, 0u) << "a coarse hit names no bone";
    EXPECT_NEAR(coarse.point.x, -std::sqrt(0.175f * 0.175f - 0.01f), 1e-3f);
    EXPECT_FLOAT_EQ(human->hitRadius, 0.35f) << "the radius is restored";

    // Through the world's ray test the flag word is the hit code.
    const HvVector3 origin(-5.0f, 0.02f, 1.1f);
    HvVector3 p1, p2, n1, n2;
    float d = 0.0f;
    const HvModelPolygon* polygon = nullptr;
    uint8_t kind = 0;
    uint32_t code = 0;
    ASSERT_TRUE(human->IntersectRay(HvRay(origin, HvVector3(1, 0, 0)), origin, p1, p2, d, n1, n2, 0.0f, polygon, kind,
                                    code, 0, 0));
    EXPECT_EQ(code, 1u);
    EXPECT_NE(human->lastHitOffset, 0u);
}

TEST(HumanHitOffsetTest, PackingIsExactInRangeAndClampedOutside)
{
    uint32_t w = 0x11u;
    SimHuman::EncodeHitOffset(HvVector3(0, 0, 0), 3, w);
    EXPECT_EQ(w, 0x80808011u);
    HvVector3 out;
    SimHuman::DecodeHitOffset(out, 0x80808000u);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
    for (float v : {-1.28f, -0.37f, 0.01f, 0.5f, 1.27f}) {
        uint32_t word = 0;
        SimHuman::EncodeHitOffset(HvVector3(v, -v * 0.5f, 0.2f), 0, word);
        SimHuman::DecodeHitOffset(out, word);
        EXPECT_NEAR(out.x, v, 0.0051f) << v;
        EXPECT_NEAR(out.y, -v * 0.5f, 0.0051f) << v;
        EXPECT_NEAR(out.z, 0.2f, 0.0051f) << v;
    }
    // Beyond the range each value stays in its own byte.
    uint32_t word = 0;
    SimHuman::EncodeHitOffset(HvVector3(3.0f, -2.0f, 0.0f), 0, word);
    EXPECT_EQ(word, 0xFF008000u);
    uint32_t flags = 0x100u;
    SimHuman::SetFlagBits(0x1234u, flags);
    EXPECT_EQ(flags, 0x134u);
}
