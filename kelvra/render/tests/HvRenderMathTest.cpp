/*
 * Checks vector, plane, quaternion and matrix routines against small values worked out by hand,
 * and the values that soft-vertex records hold right after construction. The tests share no state
 * and need no device, so they can run in any order.
 */
#include "render/device/HvSoftVertex.h"

#include "foundation/HvMatrix44.h"
#include "foundation/HvPlane.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvVector3.h"

#include <gtest/gtest.h>

namespace {

TEST(HvRenderMath, VectorRoutinesWithOutArguments)
{
    struct Row {
        HvVector3 a, b, cross;
        float dot;
    } rows[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, 0},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}, 32},
    };
    for (const Row& r : rows) {
        HvVector3 out;
        // The result goes to the first argument, the right-hand operand is the second. Row three
        // by hand: 2*6-3*5 = -3, 3*4-1*6 = 6, 1*5-2*4 = -3.
        r.a.Cross(out, r.b);
        EXPECT_EQ(out, r.cross);
        EXPECT_FLOAT_EQ(r.a.Dot(r.b), r.dot);
        r.a.Negate(out);
        EXPECT_EQ(out, (HvVector3{-r.a.x, -r.a.y, -r.a.z}));
    }
    HvVector3 v{1, 2, 3};
    v.Zero();
    EXPECT_EQ(v, HvVector3::kZero);
}

TEST(HvRenderMath, PlaneFromNormalAndPoint)
{
    HvPlane p;
    p.FromNormalAndPoint({0, 0, 1}, {0, 0, 5});
    EXPECT_EQ(p.a, 0.0f);
    EXPECT_EQ(p.c, 1.0f);
    EXPECT_EQ(p.d, -5.0f);
    EXPECT_FLOAT_EQ(p.SignedDistance({0, 0, 6}), 1.0f);
    // The normal is not of unit length and is used as given: d = -(1*1 + 2*1 + 3*1) = -6.
    p.FromNormalAndPoint({1, 2, 3}, {1, 1, 1});
    EXPECT_EQ(p.d, -6.0f);
}

TEST(HvRenderMath, IdentitiesAndVertexRecordStartValues)
{
    HvQuaternion q{1, 2, 3, 4};
    q.SetIdentity();
    EXPECT_EQ(q, (HvQuaternion{0, 0, 1, 0}));
    HvMatrix44 m;
    m.m[1] = 7;
    m.SetIdentity();
    // In 16 entries the multiples of 5 (0, 5, 10, 15) are the diagonal. The 7 put in m[1] shows
    // that the other entries are cleared too.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;

    HvSoftVertexShared shared;
    EXPECT_EQ(shared.position, nullptr);
    EXPECT_EQ(shared.packedColor, 0xFFFFFFFFu);
    EXPECT_EQ(shared.extra, 0u);
    for (float c : shared.color) EXPECT_EQ(c, 1.0f);
    for (float n : shared.normal) EXPECT_EQ(n, 1.0f);
    for (float u : shared.uv1) EXPECT_EQ(u, 0.0f);
    HvSoftVertexLocalExt ext;
    const float plane[4] = {0, 0, 1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ext.plane[i], plane[i]);
    for (float p : ext.position) EXPECT_EQ(p, 0.0f);
    HvSoftVertexLocal local;
    for (float p : local.position) EXPECT_EQ(p, 0.0f);
}

} // namespace
