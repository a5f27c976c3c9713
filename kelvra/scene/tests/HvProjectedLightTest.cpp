/*
 * Exercises a projected light in its three working modes, 0 perspective, 1 parallel and 2 radial,
 * and in modes outside that range. A helper sets the mode, updates the transform and installs an
 * identity target space, so points can be given in world coordinates. The tests then query texture
 * coordinates, sphere rejection, intensity, the frame built for a triangle and the drawn volume.
 * The last ones read the light from its stream form and its map record, whole and cut short.
 */
#include "scene/lights/HvProjectedLight.h"

#include "LightTestModel.h"
#include "render/tests/RenderTestDevice.h"
#include "render/tests/RenderTestSupport.h"
#include "scene/lights/HvLightMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using rendertest::Bytes;
using rendertest::TestDevice;

namespace {

// Set width, height and aim before calling this: SetTargetSpace derives the target-space copies
// from them, for example targetWidth = width / scale.
HvProjectedLight& Ready(HvProjectedLight& light, int32_t mode = 0)
{
    light.mode = mode;
    light.UpdateTransform();
    light.SetTargetSpace(HvVector3::kZero, HvMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1), 1.0f);
    return light;
}

std::array<float, 3> Tex(const HvProjectedLight& light, const HvVector3& q)
{
    std::array<float, 3> out;
    light.TexCoord(out.data(), q);
    return out;
}

} // namespace

TEST(HvProjectedLight, NewLightIsAPerspectiveLightOfType8)
{
    HvProjectedLight light;
    EXPECT_EQ(light.lightType, 8u);
    EXPECT_EQ(light.typeId, 1);
    EXPECT_EQ(light.reservedWord, 1u);
    EXPECT_FLOAT_EQ(light.nearDistance, 0.01f);
    EXPECT_FLOAT_EQ(light.farDistance, 100.0f);
    EXPECT_EQ(light.KindMode(), 0);
    EXPECT_EQ(HvLightMgr::RecordType(light, 3), 5u); // a spot record in the light manager
}

TEST(HvProjectedLight, PerspectiveTextureCoordinates)
{
    HvProjectedLight light;
    Ready(light, 0);
    EXPECT_FLOAT_EQ(light.targetS.z, -1.0f); // U × F, opposite to the world side
    // In this frame the light looks along +X, so u = 0.5 - z / x, v = 0.5 - y / x and the third
    // value is -x. The last case gives u = 0.5 + 1 / 2 = 1.
    struct Case {
        HvVector3 q;
        float u, v, third;
    } cases[] = {
        {{1, 0, 0}, 0.5f, 0.5f, -1.0f},
        {{1, 0, -0.5f}, 1.0f, 0.5f, -1.0f},
        {{1, 0, 0.5f}, 0.0f, 0.5f, -1.0f},
        {{1, 0.5f, 0}, 0.5f, 0.0f, -1.0f},
        {{2, 0, -1.0f}, 1.0f, 0.5f, -2.0f}, // twice as far, twice as wide
    };
    for (const Case& c : cases) {
        const auto t = Tex(light, c.q);
        EXPECT_NEAR(t[0], c.u, 1e-5f) << c.q.x << " " << c.q.y << " " << c.q.z;
        EXPECT_NEAR(t[1], c.v, 1e-5f);
        EXPECT_NEAR(t[2], c.third, 1e-5f);
    }
    // A vertex in the apex plane has no projection: no infinities.
    const auto t = Tex(light, HvVector3(0, 1, 0));
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_EQ(t[1], 0.0f);
}

TEST(HvProjectedLight, ParallelTextureCoordinatesFollowTheTargetFrame)
{
    HvProjectedLight light;
    light.width = 2.0f;
    light.height = 4.0f;
    Ready(light, 1);
    // Along the X axis, the rectangle spans z (width) and y (height).
    auto t = Tex(light, HvVector3(7, 1, 0.5f));
    // u = 0.5 + z / width = 0.5 + 0.5 / 2 and v = 0.5 - y / height = 0.5 - 1 / 4. Nothing is
    // divided by depth, and the third value is the depth itself, positive where the perspective
    // mode has it negative.
    EXPECT_NEAR(t[0], 0.75f, 1e-6f);
    EXPECT_NEAR(t[1], 0.25f, 1e-6f);
    EXPECT_NEAR(t[2], 7.0f, 1e-6f);
    // A target scaled by 2 sees the rectangle half as large.
    light.SetTargetSpace(HvVector3::kZero, HvMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1), 2.0f);
    EXPECT_FLOAT_EQ(light.targetWidth, 1.0f);
    t = Tex(light, HvVector3(7, 0, 0.25f));
    EXPECT_NEAR(t[0], 0.75f, 1e-6f);
    // An aim point across the X axis gives finite values.
    light.aim = HvVector3(0, 1, 0);
    // Running Ready again rebuilds the frame for the new aim and also puts the target scale back
    // to 1.
    Ready(light, 1);
    t = Tex(light, HvVector3(1, 1, 1));
    for (float v : t) EXPECT_TRUE(std::isfinite(v));
}

TEST(HvProjectedLight, PerspectiveVolumeWithItsMarginOfTwoRadii)
{
    HvProjectedLight light;
    Ready(light, 0);
    EXPECT_FALSE(light.IsSphereOutside(HvVector3(-1, 0, 0), 1.0f));  // -1.01 > -2
    EXPECT_TRUE(light.IsSphereOutside(HvVector3(-2.5f, 0, 0), 1.0f));
    EXPECT_FALSE(light.IsSphereOutside(HvVector3(50, 0, 0), 0.1f));
    // The far plane is at 100, so this centre is 3 beyond it, more than the two radii allowed; at
    // 101.5 the sphere would be kept.
    EXPECT_TRUE(light.IsSphereOutside(HvVector3(103, 0, 0), 1.0f));   // past far
    EXPECT_TRUE(light.IsSphereOutside(HvVector3(10, 0, 30), 1.0f));   // off to the side
    // The plane normals point into the volume, so a negative distance means outside.
    for (const HvPlane& p : light.planes) EXPECT_GT(p.SignedDistance(HvVector3(50, 0, 0)), 0.0f);
}

TEST(HvProjectedLight, ParallelVolumeIsABox)
{
    HvProjectedLight light;
    light.width = 2.0f;
    light.height = 4.0f;
    Ready(light, 1);
    EXPECT_NEAR(light.planes[0].SignedDistance(HvVector3(5, 0, -1)), 0.0f, 1e-5f);
    EXPECT_NEAR(light.planes[1].SignedDistance(HvVector3(5, 0, 1)), 0.0f, 1e-5f);
    EXPECT_NEAR(light.planes[2].SignedDistance(HvVector3(5, 2, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(light.planes[3].SignedDistance(HvVector3(5, -2, 0)), 0.0f, 1e-5f);
    EXPECT_FALSE(light.IsSphereOutside(HvVector3(5, 0, 0), 0.5f));
    // The wall is at z = 1, so the centre is 2.1 beyond it, just over two radii.
    EXPECT_TRUE(light.IsSphereOutside(HvVector3(5, 0, 3.1f), 1.0f));
}

TEST(HvProjectedLight, RadialSphereTestUsesWidthThenHeight)
{
    HvProjectedLight light;
    light.width = 2.0f;
    light.height = 4.0f;
    Ready(light, 2);
    struct Case {
        float distance;
        bool outside;
    } cases[] = {{3.0f, false}, {4.5f, false}, {5.0f, false}, {5.5f, true}};
    // The limit is height 4 plus the sphere's radius 1, and exactly 5 is still kept. The case at
    // 4.5 is past width plus radius, 3, so being beyond the width alone does not reject.
    for (const Case& c : cases) EXPECT_EQ(light.IsSphereOutside(HvVector3(0, c.distance, 0), 1.0f), c.outside);
}

TEST(HvProjectedLight, OtherModesHaveNoVolumeAndNoIntensity)
{
    for (int32_t mode : {-1, 3, 99}) {
        HvProjectedLight light;
        Ready(light, mode);
        // A mode without a volume must not cull: even a sphere far behind the light is kept, and
        // the light simply adds nothing there because its intensity is 0.
        EXPECT_FALSE(light.IsSphereOutside(HvVector3(-1000, 0, 0), 1.0f)) << mode;
        EXPECT_EQ(light.IntensityAt(HvVector3(1, 0, 0)), 0.0f);
        const auto t = Tex(light, HvVector3(1, 0, 0));
        EXPECT_EQ(t[0], 0.0f);
        EXPECT_FALSE(light.PrepareTriangle({0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    }
}

TEST(HvProjectedLight, IntensityByMode)
{
    HvProjectedLight light;
    light.intensity = 3.0f;
    light.diffuseScale = 2.0f;
    Ready(light, 0);
    // 3 * 2 / 4: the light falls off with distance, not with its square. The parallel mode has no
    // falloff, so the same point gets 3 * 2 = 6.
    EXPECT_FLOAT_EQ(light.IntensityAt(HvVector3(0, 4, 0)), 1.5f);
    EXPECT_EQ(light.IntensityAt(HvVector3::kZero), 0.0f); // at the light: nothing, not infinity
    light.mode = 1;
    EXPECT_FLOAT_EQ(light.IntensityAt(HvVector3(0, 4, 0)), 6.0f);
    light.mode = 2;
    EXPECT_FLOAT_EQ(light.IntensityAt(HvVector3(0, 0, 2)), 3.0f);
}

TEST(HvProjectedLight, RadialFrameOnATriangleBelowTheApex)
{
    HvProjectedLight light;
    light.apex = HvVector3(0, 0, 2);
    light.width = 2.0f;
    light.height = 2.0f;
    Ready(light, 2);
    // False means the triangle is kept. The call also stores the foot point and frame that
    // TexCoord uses in this mode, so a triangle must be prepared before its vertices are mapped.
    ASSERT_FALSE(light.PrepareTriangle({0, 0, 1}, {-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}));
    EXPECT_NEAR(light.footPoint.x, 0.0f, 1e-5f);
    EXPECT_NEAR(light.footPoint.y, 0.0f, 1e-5f);
    EXPECT_NEAR(light.frameNormal.z, -1.0f, 1e-6f);
    EXPECT_NEAR(light.frameTangent.y, -1.0f, 1e-6f);
    EXPECT_NEAR(light.frameBitangent.x, 1.0f, 1e-6f);
    auto t = Tex(light, light.footPoint);
    EXPECT_NEAR(t[0], 0.5f, 1e-6f);
    EXPECT_NEAR(t[1], 0.5f, 1e-6f);
    EXPECT_EQ(t[2], 0.0f);
    t = Tex(light, HvVector3(0, -1, 0)); // one tangent step: u moves by 1 / width
    EXPECT_NEAR(t[0], 1.0f, 1e-5f);

    // Back faces: the face normal points up, towards the apex; N points down.
    light.skipBackFaces = 1;
    EXPECT_FALSE(light.PrepareTriangle({0, 0, 1}, {-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}));
    // Only the normal passed in has changed, not the corners, so that normal decides the facing:
    // its dot product with N goes from -1 to 1.
    EXPECT_TRUE(light.PrepareTriangle({0, 0, -1}, {-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}));
}

TEST(HvProjectedLight, ClipToVolumeKeepsExactlyHalfTheWidth)
{
    struct Case {
        // The apex is at the origin, so this is its distance from the triangle's plane. Half the
        // width is 1: a distance of exactly 1 is kept.
        float below;
        bool skipped;
    } cases[] = {{1.0f, false}, {1.001f, true}};
    for (const Case& c : cases) {
        HvProjectedLight light;
        light.width = 2.0f;
        light.clipToVolume = 1;
        Ready(light, 2);
        // The triangle's first vertex is the apex's foot point.
        EXPECT_EQ(light.PrepareTriangle({0, 0, 1}, {0, 0, -c.below}, {1, 0, -c.below}, {0, 1, -c.below}),
                  c.skipped)
            << c.below;
    }
}

TEST(HvProjectedLight, DegenerateTriangleUsesItsFirstVertexAndTheReversedFaceNormal)
{
    HvProjectedLight light;
    Ready(light, 2);
    // Apex on the triangle's plane, collinear corners.
    EXPECT_FALSE(light.PrepareTriangle({0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}));
    // The apex is on the plane, so the vector from it to the foot point has no length and cannot
    // give a normal. The reversed face normal, (0, 0, -1), takes its place and keeps the frame
    // finite.
    EXPECT_EQ(light.footPoint, HvVector3(0, 0, 0));
    EXPECT_NEAR(light.frameNormal.z, -1.0f, 1e-6f);
}

TEST(HvProjectedLight, VolumeWallsFaceBothWaysAndDrawAsEffects)
{
    HvProjectedLight light;
    Ready(light, 0);
    HvProjectedLight::Volume v;
    light.BuildVolume(v);
    EXPECT_NEAR(v.corners[0].z, 0.5f, 1e-6f);
    EXPECT_NEAR(v.corners[0].y, 0.5f, 1e-6f);
    // The far corners are placed by their distance from the apex along the volume's edge, not by
    // depth.
    EXPECT_NEAR(std::sqrt(v.corners[4].LengthSquared()), 10.0f, 1e-4f);
    // Four walls of two triangles each, repeated eight places later with the opposite facing, so
    // the volume shows from inside and outside.
    for (int t = 0; t < 8; ++t) {
        const HvPlane& a = v.planes[t];
        const HvPlane& b = v.planes[t + 8];
        EXPECT_NEAR(a.a, -b.a, 1e-5f) << t; // the same wall from the other side
        EXPECT_NEAR(a.c, -b.c, 1e-5f) << t;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.SignedDistance(v.corners[v.triangles[t][k]]), 0.0f, 1e-4f);
    }

    TestDevice device;
    device.Context()->device = device.device;
    device.Submitter()->SetDevice(device.d3d, device.device);
    device.Log().Clear();
    light.DrawVolume(nullptr);
    const auto draws = device.Log().Of("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[2], 8u);
    EXPECT_EQ(draws[0].args[4], 16u);
    EXPECT_EQ(device.byCategory[HvRenderDevice::kIndexedTriangles][2], 16u);
    // Temporary buffers must be gone after the draw, because Direct3D 8 cannot reset a device
    // while default-pool resources are alive.
    EXPECT_EQ(D3D8RecordingAccess::LiveDefaultPoolObjects(device.device), 0u);
    // Without a device there is nothing to draw with.
    device.Context()->device = nullptr;
    light.DrawVolume(nullptr);
}

namespace {

Bytes LightPart()
{
    Bytes b;
    b.str("torch").u32(8);
    b.f32(1).f32(0).f32(0).f32(45).f32(0.5f).f32(0.5f).f32(1).f32(1).f32(1).f32(1000);
    for (int c = 0; c < 3; ++c) b.f32(1).f32(1).f32(1).f32(1);
    b.u8(1);
    return b;
}

} // namespace

TEST(HvProjectedLight, StreamFormMatchesAHandBuiltLight)
{
    Bytes b = LightPart();
    // In order: mode, skipBackFaces, clipToVolume, the two reserved words, width, height, near and
    // far. The reserved words differ, so swapping or dropping one would fail the comparison with
    // the written bytes.
    b.u32(2).u32(1).u32(0).u32(7).u32(9).f32(2).f32(3).f32(0.1f).f32(4.0f);
    std::istringstream in(b.data);
    HvProjectedLight light;
    ASSERT_TRUE(light.Read(in));
    EXPECT_EQ(light.mode, 2);
    EXPECT_EQ(light.skipBackFaces, 1u);
    EXPECT_EQ(light.clipToVolume, 0u);
    EXPECT_EQ(light.reservedWord, 7u);
    EXPECT_EQ(light.reservedWord2, 9u);
    EXPECT_FLOAT_EQ(light.width, 2.0f);
    EXPECT_FLOAT_EQ(light.height, 3.0f);
    EXPECT_FLOAT_EQ(light.nearDistance, 0.1f);
    EXPECT_FLOAT_EQ(light.farDistance, 4.0f);
    std::ostringstream out;
    ASSERT_TRUE(light.Write(out));
    EXPECT_EQ(out.str(), b.data);

    std::istringstream cut(b.data.substr(0, b.data.size() - 1));
    HvProjectedLight fresh;
    EXPECT_FALSE(fresh.Read(cut));
    // The mode was complete in the shortened stream and is still not taken over: a failed Read
    // must leave the light as it was.
    EXPECT_EQ(fresh.mode, 0);
    EXPECT_FLOAT_EQ(fresh.farDistance, 100.0f);
}

TEST(HvProjectedLight, MapRecordKeepsNearAndFarAndDropsItsString)
{
    Bytes b;
    for (float v : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 5.f, 6.f, 7.f}) b.f32(v);
    b.u32(8);
    for (int c = 0; c < 3; ++c) b.f32(1).f32(1).f32(1).f32(1);
    b.f32(2).f32(0).f32(0).f32(0).f32(30).u8(0).u32(0);
    // This form carries no near and far values, so the defaults survive below. The string at the
    // end must be consumed although the light drops it, or the next record would start in the
    // wrong place.
    b.u32(1).u32(1).u32(1).u32(5).u32(6).f32(3).f32(2).str("spot.hvb");
    b.u32(0xABCD); // what follows the record
    std::istringstream in(b.data);
    HvProjectedLight light;
    ASSERT_TRUE(light.ReadMapRecord(in, nullptr));
    EXPECT_EQ(light.mode, 1);
    EXPECT_EQ(light.clipToVolume, 1u);
    EXPECT_FLOAT_EQ(light.width, 3.0f);
    EXPECT_FLOAT_EQ(light.localPosition.x, 5.0f);
    EXPECT_FLOAT_EQ(light.range, 30.0f);
    EXPECT_FLOAT_EQ(light.nearDistance, 0.01f);
    EXPECT_FLOAT_EQ(light.farDistance, 100.0f);
    uint32_t next = 0;
    in.read(reinterpret_cast<char*>(&next), 4);
    EXPECT_EQ(next, 0xABCDu);

    // Removes the trailing word and the last four bytes of the string, so the failure comes after
    // mode and range have been read.
    std::istringstream cut(b.data.substr(0, b.data.size() - 8));
    HvProjectedLight fresh;
    EXPECT_FALSE(fresh.ReadMapRecord(cut, nullptr));
    EXPECT_EQ(fresh.mode, 0);
    EXPECT_FLOAT_EQ(fresh.range, 1000.0f);
}
