#include "scene/animation/HvBone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <sstream>
#include <vector>

#include "scene/geometry/HvGeometryNode.h"

namespace {

const float kH = std::sqrt(0.5f);
const HvQuaternion kQuarterZ(0, 0, kH, kH);

// A motion of frames frames, one sample a frame, every bone held at one
// rotation, the root at rootAt + frame x step.
std::unique_ptr<HvMotion> Held(int32_t frames, int32_t bones, const HvQuaternion& q,
                               HvVector3 rootAt = HvVector3(), HvVector3 step = HvVector3())
{
    auto m = std::make_unique<HvMotion>(0, 1, 0);
    m->SetFrameCount(frames, bones);
    for (int32_t f = 0; f < frames; ++f) {
        for (int32_t b = 0; b < bones; ++b) m->SetRotation(f, b, q);
        m->SetRootPosition(f, rootAt + step * static_cast<float>(f));
    }
    return m;
}

// root -> a chain of bones along x, each one unit from its parent.
struct Chain {
    explicit Chain(int bones)
    {
        HvBone* last = &root;
        for (int i = 1; i < bones; ++i) {
            HvBone* b = new HvBone(last);
            b->boneIndex = i;
            b->localPosition = HvVector3(1, 0, 0);
            last->firstChild = b;
            last = b;
        }
        // One frame a second: steps in whole frames.
        for (HvBone* b = &root; b; b = b->firstChild) b->SetFrameTime(1.0f);
    }
    HvBone* At(int i)
    {
        HvBone* b = &root;
        while (i-- > 0) b = b->firstChild;
        return b;
    }
    void Frame(float step = 1.0f)
    {
        root.AdvanceTree(step, 0, 1);
        root.PoseTree(nullptr, nullptr, 1.0f, 0, HvVector3(1, 1, 1));
    }
    HvBone root;
};

void ExpectNear(const HvVector3& a, const HvVector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(HvBonePlayback, StartingQueuesAndLowersTheBlend)
{
    auto m = Held(10, 1, HvQuaternion());
    HvBone bone;
    bone.StartMotion(m.get(), 0, 5, 8, 0);
    EXPECT_EQ(bone.playbackOn, 1);
    EXPECT_EQ(bone.blendWeight, 1.0f);
    EXPECT_EQ(bone.blendTime, 5.0f);
    ASSERT_EQ(bone.playback.count, 1u);
    EXPECT_EQ(bone.playback.tail->blendFrames, 1.0f); // 10 - 8 - 1
    EXPECT_EQ(bone.playback.tail->frame, 8.0f);

    // The same pending start again changes nothing.
    HvBone twice;
    twice.StartMotion(m.get(), 1, 2, 0, 0);
    twice.StartMotion(m.get(), 1, 2, 0, 0);
    EXPECT_EQ(twice.playback.count, 1u);
    // Other values reuse the pending record.
    twice.StartMotion(m.get(), 1, 3, 0, 0);
    EXPECT_EQ(twice.playback.count, 1u);
    EXPECT_EQ(twice.playback.tail->blendFrames, 3.0f);
}

TEST(HvBonePlayback, LoopingWrapsAndOtherRecordsStopAtTheLastFrame)
{
    auto m = Held(10, 1, HvQuaternion());
    Chain c(1);
    c.root.StartMotion(m.get(), 1, 0, 9.5f, 0);
    c.root.AdvanceTree(1.0f, 0, 1);
    EXPECT_FLOAT_EQ(c.root.playback.head->frame, 1.5f);
    EXPECT_EQ(c.root.playback.head->sample, m->GetSample(1));
    EXPECT_EQ(c.root.playback.head->nextSample, m->GetSample(2));
    EXPECT_FLOAT_EQ(c.root.playback.head->fraction, 0.5f);

    Chain d(1);
    d.root.StartMotion(m.get(), 0, 0, 8.5f, 0);
    d.root.AdvanceTree(1.0f, 0, 1);
    // Held at the last frame, with no frames left to fade over: the list ends.
    EXPECT_EQ(d.root.playbackOn, 0);
    EXPECT_EQ(d.root.playback.count, 0u);
    EXPECT_EQ(d.root.blendWeight, 0.0f);
}

TEST(HvBonePlayback, ABlendWithoutBlendFramesReplacesTheOlderRecordsAtOnce)
{
    auto walk = Held(20, 1, HvQuaternion());
    auto run = Held(20, 1, kQuarterZ);
    Chain c(1);
    c.root.StartMotion(walk.get(), 1, 0, 0, 0);
    c.Frame();
    c.root.StartBlend(run.get(), 1, 0, 0, 0, 0, 0);
    c.Frame();
    ASSERT_EQ(c.root.playback.count, 1u);
    EXPECT_EQ(c.root.playback.head->motion, run.get());
    EXPECT_EQ(c.root.playback.head->weight, 1.0f);
    EXPECT_EQ(c.root.previousMotion, walk.get());
    EXPECT_EQ(c.root.poseRotation, kQuarterZ);

    // keep: the newest active record already plays it, nothing happens.
    c.root.StartBlend(run.get(), 0, 4, 0, 0, 1, 0);
    EXPECT_EQ(c.root.playback.count, 1u);
}

TEST(HvBonePlayback, CrossFadeBlendsTheNewRecordOverTheOldByItsWeight)
{
    auto walk = Held(40, 1, HvQuaternion());
    auto turn = Held(40, 1, kQuarterZ);
    Chain c(1);
    c.root.StartMotion(walk.get(), 1, 0, 0, 0);
    c.Frame();
    c.root.StartBlend(turn.get(), 1, 4, 0, 0, 0, 0);
    c.Frame();
    ASSERT_EQ(c.root.playback.count, 2u);
    EXPECT_FLOAT_EQ(c.root.playback.tail->weight, 0.25f);
    // A quarter of a quarter turn: 22.5 degrees about z.
    EXPECT_NEAR(c.root.poseRotation.z, std::sin(0.19634954f), 1e-4f);
    EXPECT_NEAR(c.root.poseRotation.w, std::cos(0.19634954f), 1e-4f);
    for (int i = 0; i < 3; ++i) c.Frame();
    EXPECT_EQ(c.root.playback.count, 1u); // fully in: the old record is dropped
    EXPECT_EQ(c.root.poseRotation, kQuarterZ);
}

TEST(HvBonePlayback, ASecondListFadesInOverTheInheritedMotion)
{
    auto body = Held(40, 2, HvQuaternion());
    auto aim = Held(40, 2, kQuarterZ);
    Chain c(2);
    HvBone* spine = c.At(1);
    c.root.StartMotion(body.get(), 1, 0, 0, 0);
    spine->SetFrameTime(1.0f);
    spine->StartMotion(aim.get(), 1, 4, 0, 0);
    c.Frame();
    EXPECT_FLOAT_EQ(spine->blendWeight, 0.75f);
    // Own rotation slerped towards the inherited one by the blend weight.
    EXPECT_NEAR(spine->poseRotation.z, std::sin(0.19634954f), 1e-4f);
    for (int i = 0; i < 3; ++i) c.Frame();
    EXPECT_EQ(spine->blendWeight, 0.0f);
    EXPECT_EQ(spine->poseRotation, kQuarterZ);
    EXPECT_EQ(c.root.poseRotation, HvQuaternion());
}

TEST(HvBonePlayback, AMotionNearItsEndFadesOutAndEndsTheList)
{
    auto m = Held(10, 1, HvQuaternion());
    Chain c(1);
    c.root.StartMotion(m.get(), 0, 1, 0, 2); // 1 blend frame, fade over 2
    std::vector<float> weights;
    for (int i = 0; i < 10 && c.root.playbackOn; ++i) {
        c.Frame();
        weights.push_back(c.root.blendWeight);
    }
    // Fades in at once, starts fading out with 2 frames left, ends at 1.0.
    const std::vector<float> expected = {0, 0, 0, 0, 0, 0, 0.5f, 0};
    EXPECT_EQ(weights, expected);
    EXPECT_EQ(c.root.playbackOn, 0);
    EXPECT_EQ(c.root.playback.count, 0u);
}

TEST(HvBonePlayback, PosingTakesTheRootPositionAndChainsTheChildren)
{
    auto m = Held(10, 3, kQuarterZ, HvVector3(5, 0, 0), HvVector3(1, 0, 0));
    Chain c(3);
    c.root.StartMotion(m.get(), 1, 0, 0, 0);
    c.Frame();
    EXPECT_EQ(c.root.worldPosition, HvVector3(6, 0, 0));
    // Each child one unit along its parent's turned x axis.
    ExpectNear(c.At(1)->worldPosition, HvVector3(6, 1, 0));
    ExpectNear(c.At(2)->worldPosition, HvVector3(5, 1, 0));

    c.At(1)->positionOverridePending = 1;
    c.At(1)->positionOverride = HvVector3(0, 0, 2);
    c.root.SetScaleOverride(HvVector3(2, 2, 2), 0);
    c.Frame();
    EXPECT_EQ(c.At(1)->positionOverridePending, 0);
    EXPECT_EQ(c.root.worldPosition, HvVector3(14, 0, 0));
    ExpectNear(c.At(1)->worldPosition, HvVector3(14, 0, 2));

    HvBoundingBox box;
    c.root.AddToBounds(box);
    EXPECT_EQ(box.max.x, 14.0f);
}

TEST(HvBonePlayback, VelocityBlendsTheRecordsRootVelocities)
{
    auto m = Held(10, 1, HvQuaternion());
    m->SetRootVelocity(HvVector3(1, 0, 0));
    HvBone bone;
    bone.SetFrameTime(0.5f);
    EXPECT_EQ(bone.frameRate, 2.0f);
    bone.StartMotion(m.get(), 1, 0, 0, 0);
    bone.AdvanceTree(0.5f, 0, 1);
    HvVector3 v;
    bone.GetVelocity(v);
    EXPECT_EQ(v, HvVector3(2, 0, 0));
    bone.SetFrameTime(0.0f);
    EXPECT_EQ(bone.frameRate, 0.0f);
}

// root -> G -> P -> E along x; E is anchored and the aims bend G and P.
struct Limb : Chain {
    Limb() : Chain(4), motion(Held(10, 4, HvQuaternion()))
    {
        root.StartMotion(motion.get(), 1, 0, 0, 0);
        Frame();
    }
    void Reach(const HvVector3& target)
    {
        At(3)->SetLimbAnchor(target, 0);
        root.AdvanceAnchorsTree(1.0f);
        root.ApplyAimsTree(0, HvVector3(1, 1, 1));
    }
    std::unique_ptr<HvMotion> motion;
};

TEST(HvBonePlayback, TwoBoneLimbReachesATargetWithinReach)
{
    Limb limb;
    const HvVector3 target(2.5f, 0.5f, 0);
    limb.Reach(target);
    HvBone* g = limb.At(1);
    HvBone* p = limb.At(2);
    HvBone* e = limb.At(3);
    EXPECT_EQ(g->aimPending, 0);
    ExpectNear(e->worldPosition, target);
    EXPECT_NEAR(p->worldPosition.Distance(g->worldPosition), 1.0f, 1e-4f);
    EXPECT_NEAR(e->worldPosition.Distance(p->worldPosition), 1.0f, 1e-4f);
    EXPECT_LT(p->worldPosition.y, 0.0f); // the elbow stays on its side of the line
}

TEST(HvBonePlayback, TwoBoneLimbPointsAtATargetOutOfReach)
{
    Limb limb;
    limb.Reach(HvVector3(1, 6, 0));
    HvBone* g = limb.At(1);
    EXPECT_EQ(g->aimTarget, HvVector3(1, 6, 0));
    // Straight from G (at 1, 0, 0) towards the target. The shortest-arc
    // rotation of a quarter turn is good to about 2e-3 (its angle comes
    // from an arcsine near 1).
    ExpectNear(limb.At(2)->worldPosition, HvVector3(1, 1, 0), 5e-3f);
    ExpectNear(limb.At(3)->worldPosition, HvVector3(1, 2, 0), 5e-3f);

    // At the full reach a + b both aims point at the target.
    Limb full;
    full.At(3)->SetLimbAnchor(HvVector3(1, 2, 0), 0);
    full.root.AdvanceAnchorsTree(1.0f);
    EXPECT_EQ(full.At(1)->aimTarget, HvVector3(1, 2, 0));
    EXPECT_EQ(full.At(2)->aimTarget, HvVector3(1, 2, 0));
}

TEST(HvBonePlayback, AnchorsBlendInAndOutOverTheirDuration)
{
    Limb limb;
    HvBone* e = limb.At(3);
    e->SetLimbAnchor(HvVector3(3, 2, 0), 4);
    e->SetLimbAnchor(HvVector3(3, 2, 0), 2); // the same point: only the duration changes
    EXPECT_EQ(e->anchors.count, 1u);
    limb.root.AdvanceAnchorsTree(1.0f);
    EXPECT_EQ(e->anchors.head->elapsed, 1.0f);
    // Half way: the target is the midpoint of E (3, 0, 0) and the point.
    EXPECT_EQ(limb.At(2)->aimTarget, HvVector3(3, 1, 0));
    EXPECT_EQ(e->ReleaseLimbAnchor(1), e->anchors.tail);
    EXPECT_EQ(e->anchors.tail->active, 0);
    limb.root.AdvanceAnchorsTree(1.0f);
    EXPECT_EQ(e->anchors.count, 0u);
}

TEST(HvBonePlayback, AnAimNeedsExactlyOneChild)
{
    auto m = Held(10, 4, HvQuaternion());
    Chain c(2);
    HvBone* b = c.At(1);
    HvBone* second = new HvBone(c.At(1));
    second->boneIndex = 3;
    second->localPosition = HvVector3(0, 1, 0);
    b->firstChild = new HvBone(b);
    b->firstChild->boneIndex = 2;
    b->firstChild->localPosition = HvVector3(1, 0, 0);
    b->firstChild->nextSibling = second;
    c.root.StartMotion(m.get(), 1, 0, 0, 0);
    c.Frame();
    const HvQuaternion before = b->worldRotation;
    b->aimPending = 1;
    b->aimTarget = HvVector3(0, 5, 0);
    c.root.ApplyAimsTree(0, HvVector3(1, 1, 1));
    EXPECT_EQ(b->aimPending, 0);
    EXPECT_EQ(b->worldRotation, before);
}

TEST(HvBonePlayback, SkinningMovesASmallMesh)
{
    HvGeometryNode mesh;
    mesh.positions.SetSize(3);
    mesh.positions[0] = HvVector3(0.5f, 0, 0);
    mesh.positions[1] = HvVector3(1.5f, 0, 0);
    mesh.positions[2] = HvVector3(1, 1, 0);
    Chain c(2);
    c.root.AllocateSkins(2);
    c.root.AddSkinVertex(0, 0, 0, 0);
    c.At(1)->AddSkinVertex(1, 0, 0, 0);
    c.At(1)->AddSkinVertex(2, 0, 0, 0);
    c.root.BindMesh(&mesh, 0, 0);
    // Skin 1 weighs vertex 2 half on each bone.
    c.root.AddSkinVertex(2, 1, 1, 0.5f);
    c.At(1)->AddSkinVertex(2, 1, 1, 0.5f);
    HvGeometryNode weighted;
    weighted.positions.SetSize(3);
    weighted.positions[2] = HvVector3(1, 1, 0);
    c.root.BindMesh(&weighted, 1, 1);

    auto m = Held(4, 2, kQuarterZ, HvVector3(10, 0, 0));
    c.root.StartMotion(m.get(), 1, 0, 0, 0);
    c.Frame();
    float radius = 0;
    c.root.SkinTree(0, radius, HvVector3(10, 0, 0));
    // Root turned a quarter about z at (10, 0, 0); the child a further quarter.
    ExpectNear(mesh.positions[0], HvVector3(10, 0.5f, 0));
    ExpectNear(mesh.positions[1], HvVector3(9.5f, 1, 0));
    ExpectNear(mesh.positions[2], HvVector3(10, 0, 0));
    EXPECT_NEAR(radius, 1.0f, 1e-4f);

    weighted.positions[2] = HvVector3();
    c.root.SkinTree(1, radius, HvVector3(10, 0, 0));
    // Half of the root's (9, 1, 0) and half of the child's (10, 0, 0).
    ExpectNear(weighted.positions[2], HvVector3(9.5f, 0.5f, 0));

    // Scaled: local positions times the effective scale.
    c.root.PoseTree(nullptr, nullptr, 1.0f, 1, HvVector3(2, 2, 2));
    c.root.SkinTree(0, radius, HvVector3(20, 0, 0));
    ExpectNear(mesh.positions[0], HvVector3(20, 1, 0));
}

void MakeCapsule(HvBone& b)
{
    b.boneIndex = 4;
    b.volume->capsuleBottom = HvVector3(0, 0, 0);
    b.volume->capsuleTop = HvVector3(0, 2, 0);
    b.volume->capsuleRadius = 0.5f;
}

TEST(HvBonePlayback, CapsuleHitTests)
{
    const float s = 1.0f / std::sqrt(1.04f);
    struct Row {
        HvVector3 origin, direction;
        bool hit;
        float ratio;
        HvVector3 point;
    } rows[] = {
        {{-2, 1, 0}, {1, 0, 0}, true, 1.0f, {-0.5f, 1, 0}},              // through the side
        {{0, 5, 0}, {0, -1, 0}, false, 0, {}},                           // straight down: never
        {{0.2f, -1, 0}, {0, 1, 0}, true, 0.4f, {0.2f, 0, 0}},            // up through the bottom
        {{0.2f, 3, 0}, {0, 1, 0}, false, 0, {}},                         // up from above the top
        {{0.6f, -1, 0}, {0, 1, 0}, false, 0, {}},                        // bottom plane outside r
        {{0, 3, 0}, {0.2f * s, -s, 0}, true, 0.4f, {0.2f, 2, 0}},        // down through the top
        {{-2, 1, 3}, {1, 0, 0}, false, 0, {}},                           // passes beside
        {{-2, 5, 0}, {1, 0, 0}, false, 0, {}},                           // passes above
        {{2, 1, 0}, {1, 0, 0}, false, 0, {}},                            // points away
    };
    HvBone b;
    MakeCapsule(b);
    for (const Row& r : rows) {
        int32_t index = -1;
        float ratio = -1;
        HvVector3 point;
        const bool hit = b.HitTest(HvRay(r.origin, r.direction), index, ratio, point, 0, 0);
        EXPECT_EQ(hit, r.hit) << "row " << (&r - rows);
        if (!hit || !r.hit) continue;
        EXPECT_EQ(index, 4);
        EXPECT_NEAR(ratio, r.ratio, 1e-4f) << "row " << (&r - rows);
        ExpectNear(point, r.point);
    }
}

// The sphere HitTest asks first: a ray inside it still gets the full test
// (and may miss), a ray outside it is never tested.
TEST(HvBonePlayback, TheReachSphereOnlySparesRaysThatMissTheVolume)
{
    HvBone b;
    MakeCapsule(b); // radius 0.5 from height 0 to 2: the sphere's radius is about 2.1
    struct Row {
        HvVector3 origin, direction;
        bool reaches, hit;
    } rows[] = {
        {{-2, 1, 0.6f}, {1, 0, 0}, true, false},   // inside the sphere, beside the capsule
        {{-2, 2.05f, 0}, {1, 0, 0}, true, false},  // inside the sphere, over the top
        {{-2, 1, 0.45f}, {1, 0, 0}, true, true},   // grazes the side
        {{-2, 1, 2.5f}, {1, 0, 0}, false, false},  // outside the sphere
        {{0, 1, -50}, {0, 0, 1}, true, true},      // from far away, through the axis
        {{3, -200, 0}, {0, 1, 0}, false, false},   // along the axis, beside it
    };
    for (const Row& r : rows) {
        const HvRay ray(r.origin, r.direction);
        int32_t index = -1;
        float ratio = 0;
        HvVector3 point;
        EXPECT_EQ(b.MayReach(ray), r.reaches) << "row " << (&r - rows);
        EXPECT_EQ(b.HitTest(ray, index, ratio, point, 0, 0), r.hit) << "row " << (&r - rows);
    }
}

// Whatever the bone's place, turn and volume, a ray the volume test hits is
// one the sphere lets through, so HitTest answers what the volume test
// alone answers, to the bit: rays from near and far, grazing the side wall
// and the end caps, and nearly along the bone's axis.
TEST(HvBonePlayback, TheReachSphereNeverHidesAHit)
{
    const uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const auto vec = [&](float scale) { return HvVector3(unit(rng), unit(rng), unit(rng)) * scale; };
    int32_t hits = 0, spared = 0;
    for (int32_t k = 0; k < 200000; ++k) {
        HvBone b;
        b.boneIndex = 3;
        b.worldPosition = vec(2.0f);
        HvQuaternion q(unit(rng), unit(rng), unit(rng), unit(rng));
        const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        b.worldRotation = HvQuaternion(q.x / n, q.y / n, q.z / n, q.w / n);
        b.ComputeInverseTerms();
        const float yb = 0.1f * unit(rng), yt = yb + 0.5f * (unit(rng) + 1.0f);
        b.volume->capsuleBottom = HvVector3(0.05f * unit(rng), yb, 0.05f * unit(rng));
        b.volume->capsuleTop = HvVector3(0, yt, 0);
        b.volume->capsuleRadius = 0.02f + 0.15f * (unit(rng) + 1.0f);
        // A point on or near the volume, in the bone's frame, then in the world.
        const float r = b.volume->capsuleRadius * (1.0f + 0.02f * unit(rng));
        const float a = 3.14159265f * unit(rng);
        HvVector3 local;
        switch (k % 3) {
        case 0: // the side wall
            local = HvVector3(b.volume->capsuleBottom.x + r * std::cos(a), yb + (yt - yb) * 0.5f * (unit(rng) + 1.0f),
                              b.volume->capsuleBottom.z + r * std::sin(a));
            break;
        case 1: // the top cap's rim
            local = HvVector3(r * std::cos(a), yt, r * std::sin(a));
            break;
        default: // the bottom cap's rim, with its height counted
            local = HvVector3(std::sqrt(std::fmax(r * r - yb * yb, 0.0f)) * std::cos(a), yb,
                              std::sqrt(std::fmax(r * r - yb * yb, 0.0f)) * std::sin(a));
            break;
        }
        HvVector3 target;
        b.worldRotation.RotateVector(target, local);
        target = target + b.worldPosition;
        if (k % 4 == 3) target = target + vec(3.0f); // most of these pass the bone by
        if (k % 4 == 2) target = target + vec(0.3f); // near misses: from far, float lets some through
        // Nearly along the bone's axis for some, from any side for others.
        HvVector3 axis;
        b.worldRotation.RotateVector(axis, HvVector3(0, 1, 0));
        HvVector3 dir = k % 7 == 0 ? axis * (unit(rng) < 0 ? -1.0f : 1.0f) + vec(1e-3f) : vec(1.0f);
        if (dir.LengthSquared() < 1e-6f) continue;
        dir = dir * (1.0f / std::sqrt(dir.LengthSquared()));
        const float range = k % 5 == 0 ? 500.0f : (k % 5 == 1 ? 100.0f : 3.0f);
        const HvRay ray(target - dir * (range * 0.5f * (unit(rng) + 1.0f)), dir);

        HvVector3 alone;
        float aloneRatio = -1.0f;
        const bool volumeHit = b.HitsVolume(ray, alone, aloneRatio);
        int32_t index = -1;
        float ratio = -1.0f;
        HvVector3 point;
        const bool hit = b.HitTest(ray, index, ratio, point, 0, 0);
        ASSERT_EQ(hit, volumeHit) << "ray " << k;
        if (volumeHit) {
            ASSERT_TRUE(b.MayReach(ray)) << "ray " << k;
            ASSERT_EQ(index, 3);
            ASSERT_EQ(ratio, aloneRatio);
            ASSERT_EQ(point, alone);
            ++hits;
        }
        spared += !b.MayReach(ray);
    }
    // Both kinds were met.
    EXPECT_GT(hits, 10000);
    EXPECT_GT(spared, 1000);
}

TEST(HvBonePlayback, HitSearchWalksSiblingsAndChildren)
{
    HvBone root;
    root.volume->capsuleRadius = 0.0f; // nothing to hit, but the search goes on
    HvBone* a = new HvBone(&root);
    root.firstChild = a;
    HvBone* b = new HvBone(&root);
    a->nextSibling = b;
    b->boneIndex = 7;
    b->worldPosition = HvVector3(0, 10, 0);
    b->volume->capsuleTop = HvVector3(0, 2, 0);
    b->volume->capsuleRadius = 0.5f;

    int32_t index = -1;
    float ratio = 0;
    HvVector3 point;
    const HvRay ray({-3, 11, 0}, {1, 0, 0});
    EXPECT_TRUE(root.HitTest(ray, index, ratio, point, 1, 1));
    EXPECT_EQ(index, 7);
    EXPECT_EQ(ratio, 1.0f);
    EXPECT_FALSE(root.HitTest(ray, index, ratio, point, 0, 0));
    // A bone with a negative radius stops the search at itself.
    a->volume->capsuleRadius = -1.0f;
    EXPECT_FALSE(root.HitTest(ray, index, ratio, point, 1, 1));

    HvVector3 n;
    HvBone c;
    MakeCapsule(c);
    c.GetVolumeNormal(n, HvVector3(3, 1, 4));
    ExpectNear(n, HvVector3(3, 1, 4) * (1.0f / std::sqrt(26.0f)));
    c.GetVolumeNormal(n, HvVector3(0, 1, 0));
    EXPECT_EQ(n, HvVector3(0, 1, 0));
    c.GetVolumeNormal(n, HvVector3(1, 2, 0));
    EXPECT_EQ(n, HvVector3(0, 1, 0));
    c.GetVolumeNormal(n, HvVector3(1, -1, 0));
    EXPECT_EQ(n, HvVector3(0, -1, 0));
}

TEST(HvBonePlayback, SavedStateRestoresThePlaybackAndDropsUnknownMotions)
{
    HvMotionTable motions(HvString(""), nullptr, 31);
    auto walk = Held(10, 1, kQuarterZ);
    walk->SetName("walk");
    motions.Add(HvString("walk"), walk.get());
    Chain c(1);
    c.root.StartMotion(walk.get(), 1, 2, 0, 3);
    c.Frame();
    c.root.SetLimbAnchor(HvVector3(1, 2, 3), 5);
    std::ostringstream out;
    ASSERT_TRUE(c.root.SaveState(out));

    HvBone copy;
    std::istringstream in(out.str());
    ASSERT_TRUE(copy.LoadState(in, &motions));
    EXPECT_EQ(copy.playbackOn, 1);
    EXPECT_EQ(copy.frameRate, 1.0f);
    EXPECT_EQ(copy.blendWeight, c.root.blendWeight);
    ASSERT_EQ(copy.playback.count, 1u);
    EXPECT_EQ(copy.playback.head->motion, walk.get());
    EXPECT_EQ(copy.playback.head->sample, walk->GetSample(1));
    EXPECT_EQ(copy.playback.head->fadeLength, 3.0f);
    ASSERT_EQ(copy.anchors.count, 1u);
    EXPECT_EQ(copy.anchors.head->point, HvVector3(1, 2, 3));
    EXPECT_EQ(copy.worldRotation, kQuarterZ);

    HvMotionTable empty(HvString(""), nullptr, 31);
    HvBone other;
    std::istringstream again(out.str());
    ASSERT_TRUE(other.LoadState(again, &empty));
    EXPECT_EQ(other.playback.count, 0u);
}

} // namespace
