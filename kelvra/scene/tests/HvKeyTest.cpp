/*
 * Checks how position, rotation and weight keys are prepared, evaluated and streamed. A typical
 * test lines keys up in time order, calls Prepare on the first key with the whole pointer array,
 * and then asks a track function for the value at a time. Prepare reports the time range and, for
 * spline keys, fills in the tangents and coefficients that evaluation relies on, so it has to come
 * first. Outputs often start at odd values such as 9 or 99, so that a result that was never
 * written can be told from a real one.
 */
#include "scene/animation/HvKey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "SceneTestSupport.h"

namespace {

// Builds one key per point in the order given, without sorting, so callers must list the times in
// ascending order. The vector owns the keys.
template <class Key>
std::vector<std::unique_ptr<Key>> Track(std::initializer_list<std::pair<float, HvVector3>> points)
{
    std::vector<std::unique_ptr<Key>> keys;
    for (const auto& [t, v] : points) {
        keys.push_back(std::make_unique<Key>());
        keys.back()->time = t;
        keys.back()->value = v;
    }
    return keys;
}

// Upcasts to the base pointers that Prepare and the evaluator take. They are borrowed: the key
// vector must outlive the result.
template <class Key>
std::vector<HvPositionKey*> Pointers(const std::vector<std::unique_ptr<Key>>& keys)
{
    std::vector<HvPositionKey*> p;
    for (const auto& k : keys) p.push_back(k.get());
    return p;
}

TEST(HvKey, LinearTrackAtKeysBetweenAndOutside)
{
    auto keys = Track<HvLinearPositionKey>({{0, {0, 0, 0}}, {1, {2, 0, 0}}, {3, {2, 4, 0}}});
    auto p = Pointers(keys);
    // Neither -5 is a key time, so both must be overwritten by Prepare.
    float first = -5, last = -5;
    p[0]->Prepare(3, p.data(), first, last);
    EXPECT_EQ(first, 0.0f);
    EXPECT_EQ(last, 3.0f);

    // An index of 99 means the evaluator left it alone, which happens at or beyond either end,
    // where the end key's value is returned. Inside, it is the key that opens the span: time 1
    // lies exactly on key 1 and gives 1, and time 2 is halfway from 1 to 3, so y is 0 + 0.5 * 4 =
    // 2.
    struct Row {
        float t;
        HvVector3 v;
        uint32_t index;
    } rows[] = {{-1, {0, 0, 0}, 99}, {0, {0, 0, 0}, 99}, {0.5f, {1, 0, 0}, 0}, {1, {2, 0, 0}, 1},
                {2, {2, 2, 0}, 1},   {3, {2, 4, 0}, 99}, {7, {2, 4, 0}, 99}};
    for (const Row& r : rows) {
        HvVector3 out;
        uint32_t index = 99;
        ASSERT_TRUE(HvEvaluatePositionTrack(out, p.data(), 3, r.t, index));
        EXPECT_EQ(out, r.v) << "t " << r.t;
        EXPECT_EQ(index, r.index) << "t " << r.t;
    }
    // With no keys the call returns false and the output keeps its old value.
    HvVector3 none(7, 7, 7);
    uint32_t index = 0;
    EXPECT_FALSE(HvEvaluatePositionTrack(none, p.data(), 0, 1.0f, index));
    EXPECT_EQ(none, HvVector3(7, 7, 7));
}

TEST(HvKey, HeldKeysInterpolateToZeroAndIdentityAndReportNoTimes)
{
    // The base key class does no blending: between two such keys the result is zero, not the 2
    // that a linear track would give, and Prepare leaves the range as it was.
    auto keys = Track<HvPositionKey>({{0, {1, 1, 1}}, {2, {3, 3, 3}}});
    auto p = Pointers(keys);
    float first = -5, last = -5;
    p[0]->Prepare(2, p.data(), first, last);
    EXPECT_EQ(first, -5.0f);
    EXPECT_EQ(last, -5.0f);
    HvVector3 out(9, 9, 9);
    uint32_t index = 0;
    HvEvaluatePositionTrack(out, p.data(), 2, 1.0f, index);
    EXPECT_EQ(out, HvVector3(0, 0, 0));

    HvRotationKey a, b;
    a.time = 0;
    b.time = 2;
    a.rotation = HvQuaternion(1, 0, 0, 0);
    HvRotationKey* r[] = {&a, &b};
    // Neither the old content of q nor the rotation of key a may show through; the identity has
    // its 1 in the last component, w.
    HvQuaternion q(1, 2, 3, 4);
    HvEvaluateRotationTrack(q, r, 2, 1.0f, index);
    EXPECT_EQ(q, HvQuaternion(0, 0, 0, 1));
}

TEST(HvKey, SlerpTrackHalfwayBetweenIdentityAndAQuarterTurn)
{
    HvSlerpRotationKey a, b;
    a.time = 0;
    b.time = 2;
    // A quaternion holds the sine and cosine of half the angle, so a quarter turn of 90 degrees
    // uses those of 45, both sqrt(0.5).
    const float h = std::sqrt(0.5f);
    b.rotation = HvQuaternion(0, 0, h, h);
    HvRotationKey* r[] = {&a, &b};
    float first = 0, last = 0;
    a.Prepare(2, r, first, last);
    EXPECT_EQ(last, 2.0f);
    HvQuaternion q;
    uint32_t index = 9;
    HvEvaluateRotationTrack(q, r, 2, 1.0f, index);
    // Halfway is a turn of 45 degrees, and half of that is 22.5 degrees or 0.3926991 radians.
    EXPECT_NEAR(q.z, std::sin(0.3926991f), 1e-5f);
    EXPECT_NEAR(q.w, std::cos(0.3926991f), 1e-5f);
    EXPECT_EQ(index, 0u);
    // At the last key's time the stored rotation comes back unblended, hence the exact comparison.
    HvEvaluateRotationTrack(q, r, 2, 2.0f, index);
    EXPECT_EQ(q, b.rotation);
}

TEST(HvKey, SplineTangentsUsePhantomPointsAtBothEnds)
{
    // x: 0, 1, 0 at times 0, 1, 2. Phantoms -1 before and -1 after give
    // tangents 1, 0, -1; both halves are 0.625 at their midpoints.
    auto keys = Track<HvTCBPositionKey>({{0, {0, 0, 0}}, {1, {1, 0, 0}}, {2, {0, 0, 0}}});
    auto p = Pointers(keys);
    float first = 0, last = 0;
    p[0]->Prepare(3, p.data(), first, last);
    EXPECT_EQ(last, 2.0f);
    // With tension, continuity and bias at zero a tangent is half the difference of its
    // neighbours: (1 - -1) / 2 = 1 for the first key and (0 - 0) / 2 = 0 for the middle one.
    EXPECT_FLOAT_EQ(keys[0]->tangent.x, 1.0f);
    EXPECT_FLOAT_EQ(keys[1]->tangent.x, 0.0f);
    EXPECT_FLOAT_EQ(keys[2]->tangent.x, -1.0f);
    // The span is a s^3 + b s^2 + tangent s + value. The first gives -0.125 + 0.25 + 0.5 + 0 =
    // 0.625 at s 0.5, the second 0.125 - 0.5 + 0 + 1 = 0.625.
    EXPECT_EQ(keys[0]->a, HvVector3(-1, 0, 0));
    EXPECT_EQ(keys[0]->b, HvVector3(1, 0, 0));
    EXPECT_EQ(keys[1]->a, HvVector3(1, 0, 0));
    EXPECT_EQ(keys[1]->b, HvVector3(-2, 0, 0));
    HvVector3 out;
    uint32_t index = 0;
    HvEvaluatePositionTrack(out, p.data(), 3, 0.5f, index);
    EXPECT_FLOAT_EQ(out.x, 0.625f);
    HvEvaluatePositionTrack(out, p.data(), 3, 1.5f, index);
    EXPECT_FLOAT_EQ(out.x, 0.625f);
    EXPECT_EQ(index, 1u);
}

TEST(HvKey, SplineWithFullTensionEasesInAndOut)
{
    auto keys = Track<HvTCBPositionKey>({{0, {0, 0, 0}}, {1, {0, 0, 1}}});
    // Tension must be set before Prepare, which bakes it into the tangents; 1 scales them to zero.
    for (auto& k : keys) k->tension = 1.0f;
    auto p = Pointers(keys);
    float first = 0, last = 0;
    p[0]->Prepare(2, p.data(), first, last);
    EXPECT_EQ(keys[0]->tangent, HvVector3(0, 0, 0));
    EXPECT_EQ(keys[1]->tangent, HvVector3(0, 0, 0));
    HvVector3 out;
    uint32_t index = 0;
    HvEvaluatePositionTrack(out, p.data(), 2, 0.25f, index);
    EXPECT_FLOAT_EQ(out.z, 0.15625f); // -2 s^3 + 3 s^2
    HvEvaluatePositionTrack(out, p.data(), 2, 0.5f, index);
    EXPECT_FLOAT_EQ(out.z, 0.5f);

    // One key: nothing but the times.
    HvTCBPositionKey one;
    one.time = 4;
    HvPositionKey* single[] = {&one};
    one.Prepare(1, single, first, last);
    EXPECT_EQ(first, 4.0f);
    EXPECT_EQ(last, 4.0f);
}

// The default count of 3 matches the weight arrays below. Target is not limited to the count,
// which lets a test pass one outside it.
std::unique_ptr<HvTCBWeightKey> WeightKey(float time, float value, uint32_t target, uint32_t count = 3)
{
    auto k = std::make_unique<HvTCBWeightKey>();
    k->time = time;
    k->value = value;
    k->target = target;
    k->SetWeightCount(count);
    return k;
}

TEST(HvKey, WeightKeysSplitBetweenTwoTargets)
{
    struct Row {
        float v0, v1;
        uint32_t t0, t1;
        float s;
        // The split is how far the blended value has moved from v0 towards v1. The first target
        // gets 1 - split and the second gets split, written in that order, which is why a shared
        // target keeps the second.
        float w[3];
    } rows[] = {
        {0, 1, 0, 1, 0.25f, {0.75f, 0.25f, 0}},
        // The same target on both keys ends as w, not 1.
        {0, 1, 2, 2, 0.25f, {0, 0, 0.25f}},
        // Equal values give the split 0, not 0/0.
        {1, 1, 0, 1, 0.5f, {1, 0, 0}},
        // A target outside the weight count is not written.
        {0, 1, 0, 7, 0.5f, {0.5f, 0, 0}},
    };
    for (const Row& r : rows) {
        auto a = WeightKey(0, r.v0, r.t0);
        auto b = WeightKey(1, r.v1, r.t1);
        HvWeightKey* keys[] = {a.get(), b.get()};
        float first = 0, last = 0;
        a->Prepare(2, keys, first, last);
        EXPECT_EQ(last, 1.0f);
        // The nines show that Evaluate also zeroes the weights neither key targets.
        float w[3] = {9, 9, 9};
        a->Evaluate(r.s, *b, w);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(w[i], r.w[i]) << "row " << (&r - rows) << " weight " << i;
    }
}

TEST(HvKey, WeightTrackBracketsAndNeverDividesByAZeroSpan)
{
    auto a = WeightKey(0, 0, 0);
    auto b = WeightKey(2, 1, 1);
    auto c = WeightKey(2, 1, 2); // the same time as b
    // Prepare takes base class pointers and the track function takes HvTCBWeightKey pointers, so
    // the same keys need two arrays.
    HvTCBWeightKey* keys[] = {a.get(), b.get(), c.get()};
    HvWeightKey* pair[] = {a.get(), b.get()};
    float first = 0, last = 0;
    a->Prepare(2, pair, first, last);
    // Unlike position tracks, weight tracks do not clamp below the first key: time -1 in the span
    // 0 to 2 gives s -0.5, hence the weights 1.5 and -0.5.
    struct Row {
        uint32_t count;
        float t;
        float w[3];
    } rows[] = {
        {2, 1, {0.5f, 0.5f, 0}},
        {2, -1, {1.5f, -0.5f, 0}}, // before the first key: the first pair, s below 0
        {1, 5, {0, 0, 0}},         // one key with itself: s 0, its target ends as the split 0
        {3, 2, {0, 1, 0}},         // the last pair shares its time: s 0
    };
    for (const Row& r : rows) {
        float w[3] = {9, 9, 9};
        uint32_t index = 7;
        ASSERT_TRUE(HvEvaluateWeightTrack(keys, r.count, r.t, index, w));
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(w[i], r.w[i]) << "t " << r.t << " weight " << i;
    }
    float w[3];
    uint32_t index = 0;
    EXPECT_FALSE(HvEvaluateWeightTrack(keys, 0, 1, index, w));
}

TEST(HvKey, StreamFormsFieldByField)
{
    core::ByteWriter w;
    w.U32(7);                                    // number
    scenetest::Floats(w, {1.5f, 1, 2, 3});       // time, value
    scenetest::Floats(w, {0.25f, -0.5f, 0.75f}); // tension, continuity, bias
    std::istringstream in(scenetest::Text(w));
    HvTCBPositionKey k;
    ASSERT_TRUE(k.Read(in));
    EXPECT_EQ(k.number, 7u);
    // The bytes hold no type id; it comes from the class of the key being read.
    EXPECT_EQ(k.typeId, 5u);
    EXPECT_EQ(k.time, 1.5f);
    EXPECT_EQ(k.value, HvVector3(1, 2, 3));
    EXPECT_EQ(k.bias, 0.75f);
    std::ostringstream out;
    // Equal bytes show that the tangent and coefficients are not stored, so a position key that
    // was read needs Prepare before it is evaluated.
    k.Write(out);
    EXPECT_EQ(out.str(), scenetest::Text(w));

    core::ByteWriter r;
    r.U32(1);
    // Time, then the value every key kind here carries, then the rotation as x, y, z, w.
    scenetest::Floats(r, {2, 4, 5, 6, 0, 0, 1, 0});
    std::istringstream rin(scenetest::Text(r));
    HvSlerpRotationKey rk;
    ASSERT_TRUE(rk.Read(rin));
    EXPECT_EQ(rk.value, HvVector3(4, 5, 6));
    EXPECT_EQ(rk.rotation, HvQuaternion(0, 0, 1, 0));

    // Weight keys: the count before the time.
    core::ByteWriter wk;
    wk.U32(4);
    wk.F32(0.5f);
    wk.U32(2);
    // Bias is the fourth float, d the eighth and the tangent the ninth: weight keys do store their
    // spline data.
    scenetest::Floats(wk, {0.1f, 0.2f, 0.3f, 0.4f, 1, 2, 3, 4, 5});
    std::istringstream win(scenetest::Text(wk));
    HvTCBWeightKey tk;
    ASSERT_TRUE(tk.Read(win));
    EXPECT_EQ(tk.weightCount, 4u);
    EXPECT_EQ(tk.time, 0.5f);
    EXPECT_EQ(tk.target, 2u);
    EXPECT_EQ(tk.bias, 0.4f);
    EXPECT_EQ(tk.d, 4.0f);
    EXPECT_EQ(tk.tangent, 5.0f);
    std::ostringstream wout;
    tk.Write(wout);
    EXPECT_EQ(wout.str(), scenetest::Text(wk));

    // Ten bytes cover the number and the time and end inside the first component of the value.
    std::istringstream cut(scenetest::Text(w).substr(0, 10));
    HvTCBPositionKey c;
    EXPECT_FALSE(c.Read(cut));
}

TEST(HvKey, CreateByTypeId)
{
    for (uint32_t id = 1; id <= 5; ++id) {
        // Create returns a raw pointer that the caller must delete.
        std::unique_ptr<HvKey> k(HvKey::Create(id));
        ASSERT_TRUE(k);
        EXPECT_EQ(k->typeId, id);
    }
    // The ids on either side of the valid range 1 to 5 give null.
    EXPECT_EQ(HvKey::Create(0), nullptr);
    EXPECT_EQ(HvKey::Create(6), nullptr);
}

} // namespace
