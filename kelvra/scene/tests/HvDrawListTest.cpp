/*
 * Checks that queued nodes come out farthest first, that captured lights are replayed around a
 * draw, and that queue entries survive for reuse. A fake camera supplies the eye, depth range and
 * light stack, and marker nodes log their ids into a shared vector, so draw order can be read off
 * as a list of numbers. The index order of the fast sort is compared with a plain exchange sort,
 * ties and NaN included. Two small tests at the end cover material equality and the stream form of
 * a vector array.
 */
#include "scene/camera/HvDrawList.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include "SceneTestSupport.h"
#include "scene/nodes/HvGraphNode.h"
#include "scene/device/HvMaterial.h"
#include "scene/geometry/HvVector3Array.h"

using scenetest::Text;

namespace {

// The camera hands out this struct's address cast to HvLight*. Such a pointer must go back through
// Of before it is read, and must not be dereferenced as a real HvLight.
struct FakeLight {
    int32_t kind = 3;
    // Counts SetLightKind calls, so a kind that was changed and then restored still shows up as 2.
    int32_t changes = 0;
};

HvLight* AsLight(FakeLight* l) { return reinterpret_cast<HvLight*>(l); }
FakeLight* Of(const HvLight* l) { return const_cast<FakeLight*>(reinterpret_cast<const FakeLight*>(l)); }

class FakeCamera : public HvDrawListCamera {
public:
    HvCamera* Camera() override { return nullptr; }
    HvVector3 EyePosition() const override { return eye; }
    float NearDistance() const override { return 0.1f; }
    float FarDistance() const override { return 1000.0f; }
    int32_t LightStackCount() const override { return static_cast<int32_t>(stack.size()); }
    HvLight* LightStackAt(int32_t i) const override { return stack[static_cast<size_t>(i)]; }
    void PushState(HvLight* l) override
    {
        stack.push_back(l);
        pushedKinds.push_back(Of(l)->kind);
    }
    HvLight* PopState() override
    {
        // back() on an empty vector is undefined, so a pop needs an earlier push.
        HvLight* l = stack.back();
        stack.pop_back();
        return l;
    }
    void SetWorldMatrix(const float (&m)[16]) override { lastMatrix12 = m[12]; }
    int32_t LightKind(const HvLight* l) const override { return Of(l)->kind; }
    void SetLightKind(HvLight* l, int32_t kind) override
    {
        Of(l)->kind = kind;
        ++Of(l)->changes;
    }

    HvVector3 eye;
    std::vector<HvLight*> stack;
    std::vector<int32_t> pushedKinds;
    float lastMatrix12 = 0;
};

class Marker : public HvGraphNode {
public:
    // The sphere centre sits on the x axis, so x is the distance from an eye at the origin. The
    // vector is held by reference and must outlive the marker.
    Marker(int id, std::vector<int>& drawn, float x) : id_(id), drawn_(drawn) { worldSphere.centre = HvVector3(x, 0, 0); }
    void RenderQueued(HvCamera*, int32_t) override { drawn_.push_back(id_); }

private:
    int id_;
    std::vector<int>& drawn_;
};

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The exchange sort as the engine states it, on the keys themselves.
std::vector<int32_t> Reference(std::vector<float> keys)
{
    std::vector<int32_t> idx(keys.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int32_t>(i);
    for (size_t i = 0; i < keys.size(); ++i) {
        for (size_t j = i + 1; j < keys.size(); ++j) {
            // The strict comparison leaves equal keys where they are. It is also false for NaN, so
            // a NaN keeps its slot: {2, NaN, 5} becomes {5, NaN, 2}.
            if (keys[i] < keys[j]) {
                std::swap(keys[i], keys[j]);
                std::swap(idx[i], idx[j]);
            }
        }
    }
    return idx;
}

std::vector<int32_t> Fast(const std::vector<float>& keys)
{
    std::vector<int32_t> order(keys.size());
    // The sort writes one index per key into the caller's array, so order must already have the
    // full size.
    HvDrawList::ExchangeOrder(keys.data(), static_cast<int32_t>(keys.size()), order.data());
    return order;
}

} // namespace

TEST(HvDrawList, BothListsDrawFarthestFirst)
{
    for (bool buckets : {false, true}) {
        HvBucketDrawList bucketList;
        HvDrawList plainList;
        HvDrawList& list = buckets ? static_cast<HvDrawList&>(bucketList) : plainList;
        FakeCamera camera;
        std::vector<int> drawn;
        Marker a(5, drawn, 5), b(10, drawn, 10), c(2, drawn, 2);
        for (Marker* m : {&a, &b, &c}) list.AddWithMatrix(camera, m, kIdentity, 0);
        list.Flush(camera);
        EXPECT_EQ(drawn, (std::vector<int>{10, 5, 2})) << buckets;
        EXPECT_EQ(list.used, 0);

        // A frame with nothing queued draws nothing and keeps the entries.
        drawn.clear();
        list.Flush(camera);
        EXPECT_TRUE(drawn.empty());
        EXPECT_EQ(list.entries.Count(), 3);
    }
}

TEST(HvDrawList, ExchangeOrderKeepsTheUnstableTieOrder)
{
    // {1a, 1b, 5}: the 5 swaps with 1a, which then lands behind 1b.
    EXPECT_EQ(Fast({1, 1, 5}), (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(Fast({7}), (std::vector<int32_t>{0}));

    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(19);
    for (int round = 0; round < 200; ++round) {
        const int n = 1 + static_cast<int>(rng() % 300);
        const int spread = round % 3 == 0 ? 4 : 1 << 20; // many ties, or almost none
        std::vector<float> keys(static_cast<size_t>(n));
        for (float& k : keys) k = static_cast<float>(rng() % spread);
        if (round % 7 == 0) keys[rng() % keys.size()] = std::nanf("");
        ASSERT_EQ(Fast(keys), Reference(keys)) << "round " << round;
    }
}

TEST(HvDrawList, SortMovesWholeEntries)
{
    HvDrawList list;
    FakeCamera camera;
    std::vector<int> drawn;
    Marker near(1, drawn, 1), far(2, drawn, 9);
    float m[16] = {};
    m[12] = 42;
    list.AddWithMatrix(camera, &near, kIdentity, 0);
    list.AddWithMatrix(camera, &far, m, 3);
    camera.eye = HvVector3(0, 0, 0);
    // Sort is called here without Flush, so the test fills in the keys itself: squared distances 1
    // and 81.
    for (int i = 0; i < 2; ++i) list.entries[i].key = list.entries[i].node->worldSphere.centre.LengthSquared();
    list.Sort(camera);
    EXPECT_EQ(list.entries[0].node, &far);
    EXPECT_EQ(list.entries[0].matrix[12], 42.0f);
    EXPECT_EQ(list.entries[0].counter, 3);
    EXPECT_EQ(list.entries[0].entryKind, 1);
}

TEST(HvBucketDrawList, BucketsAndQueueOrderOfEqualKeys)
{
    // The distance goes in squared while the near and far limits do not. 0.05 lies before the near
    // limit and 2000 beyond the far one, so they land in the end buckets 0 and 31.
    EXPECT_EQ(HvBucketDrawList::BucketOf(0.05f * 0.05f, 0.1f, 1000), 0);
    EXPECT_EQ(HvBucketDrawList::BucketOf(2000.0f * 2000.0f, 0.1f, 1000), 31);
    EXPECT_EQ(HvBucketDrawList::BucketOf(25, 5, 5), 0) << "no depth range: 0 / 0";
    EXPECT_EQ(HvBucketDrawList::BucketOf(100, 5, 5), 31);

    HvBucketDrawList list;
    FakeCamera camera;
    std::vector<int> drawn;
    Marker a(1, drawn, 3), b(2, drawn, 3), c(3, drawn, 3.01f);
    for (Marker* m : {&a, &b, &c}) list.AddWithMatrix(camera, m, kIdentity, 0);
    list.Flush(camera);
    // Marker 3 is slightly farther and leads; the tied markers keep queue order. The exchange sort
    // would turn the same tie round and give 3, 2, 1.
    EXPECT_EQ(drawn, (std::vector<int>{3, 1, 2}));
}

TEST(HvDrawList, CapturedLightsArePushedAndKind8DrawsAsKind3)
{
    HvDrawList list;
    FakeCamera camera;
    FakeLight plain, projected;
    projected.kind = 8;
    camera.stack = {AsLight(&plain), AsLight(&projected)};
    std::vector<int> drawn;
    Marker node(1, drawn, 4);
    list.AddWithMatrix(camera, &node, kIdentity, 0);
    // With the camera's stack emptied, the lights pushed during Flush can only come from what the
    // entry captured when it was queued.
    camera.stack.clear();
    list.Flush(camera);
    EXPECT_EQ(camera.pushedKinds, (std::vector<int32_t>{3, 3}));
    EXPECT_EQ(projected.kind, 8);
    // One change takes 8 to 3 before the push, the other puts 8 back after the draw.
    EXPECT_EQ(projected.changes, 2);
    EXPECT_EQ(plain.changes, 0);
    EXPECT_TRUE(camera.stack.empty());
    EXPECT_EQ(list.entries[0].lights.Count(), 0);
}

TEST(HvMaterial, EqualOnlyWhenAllSeventeenFloatsAre)
{
    HvMaterial a, b;
    EXPECT_EQ(a, b);
    b.power = 1;
    EXPECT_NE(a, b);
    // Copying a back undoes the power change, so the next comparison rests on the emissive
    // component alone.
    b = a;
    b.emissive[3] = 0.5f;
    EXPECT_NE(a, b);
}

TEST(HvVector3Array, StreamFormAgainstAFixture)
{
    core::ByteWriter w;
    w.U32(2);
    scenetest::Floats(w, {1, 2, 3, 4, 5, 6});
    std::istringstream in(Text(w));
    HvVector3Array a;
    ASSERT_TRUE(HvVector3ArrayRead(in, a));
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a[1], HvVector3(4, 5, 6));
    std::ostringstream out;
    HvVector3ArrayWrite(out, a);
    EXPECT_EQ(Text(out), Text(w));

    core::ByteWriter big;
    // The count promises 12,000,000 bytes but 12 follow, so the read has to fail before it resizes
    // the array.
    big.U32(1000000);
    scenetest::Floats(big, {1, 2, 3});
    std::istringstream bigIn(Text(big));
    EXPECT_FALSE(HvVector3ArrayRead(bigIn, a));
    EXPECT_EQ(a.Count(), 2) << "a count the stream cannot hold changes nothing";
}
