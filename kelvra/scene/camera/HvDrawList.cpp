/*
 * Holds nodes queued for drawing, orders them by squared distance from the eye and draws them
 * farthest first. Adding fills the next slot of entries with the node, its placement and the
 * camera's current lights; Flush then computes the keys and runs Sort, Draw and the reset of used,
 * in that order. Slots stay allocated from one flush to the next. The base list reorders the
 * entries themselves, while the bucket list sorts pointers to them, so entries must not be resized
 * between its Sort and Draw.
 */
#include "scene/camera/HvDrawList.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvFloatToInt.h"
#include "scene/nodes/HvGraphNode.h"

namespace {

struct KeyRef {
    float key;
    int32_t index;
};

// The exchange itself: the running element of place i stays in a register
// and trades with every later, larger key.
void Exchange(KeyRef* a, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        KeyRef cur = a[i];
        for (int32_t j = i + 1; j < n; ++j) {
            // The strict comparison leaves equal keys alone, yet ties can still change order: keys
            // {1, 1, 2} swap the 2 with index 0, giving the order 2, 1, 0, where a stable sort
            // gives 2, 0, 1. A NaN compares false and triggers no swap.
            if (cur.key < a[j].key) std::swap(cur, a[j]);
        }
        a[i] = cur;
    }
}

} // namespace

HvDrawList& HvDrawList::Global()
{
    static HvDrawList list;
    return list;
}

void HvDrawList::ExchangeOrder(const float* keys, int32_t n, int32_t* order)
{
    if (n <= 0) return;
    std::vector<KeyRef> refs(static_cast<size_t>(n));
    bool hasNaN = false;
    for (int32_t i = 0; i < n; ++i) {
        refs[i] = {keys[i], i};
        hasNaN |= std::isnan(keys[i]);
    }
    // A NaN would break the strict weak ordering std::sort requires, so such keys go straight to
    // the exchange.
    if (!hasNaN) {
        // With all keys distinct the exchange ends in plain descending order,
        // whatever swaps it made on the way.
        std::vector<KeyRef> sorted(refs);
        std::sort(sorted.begin(), sorted.end(), [](const KeyRef& x, const KeyRef& y) { return x.key > y.key; });
        bool tie = false;
        // Equal keys are neighbours once sorted, so comparing adjacent pairs finds a tie; the
        // exchange then starts from refs, still in queue order.
        for (int32_t k = 1; k < n && !tie; ++k) tie = sorted[k - 1].key == sorted[k].key;
        if (!tie) {
            for (int32_t k = 0; k < n; ++k) order[k] = sorted[k].index;
            return;
        }
    }
    Exchange(refs.data(), n);
    for (int32_t k = 0; k < n; ++k) order[k] = refs[k].index;
}

HvDrawEntry& HvDrawList::NextEntry(HvDrawListCamera& camera, HvGraphNode* node, int32_t counter)
{
    if (used >= entries.Count()) entries.SetSize(used + 1);
    HvDrawEntry& e = entries[used];
    e.node = node;
    e.counter = counter;
    const int32_t lightCount = camera.LightStackCount();
    // Captured now because the camera's stack may differ by the time of the flush. Append relies
    // on the slot's light array being empty, as DrawEntry leaves it.
    for (int32_t i = 0; i < lightCount; ++i) e.lights.Append(camera.LightStackAt(i));
    ++used;
    return e;
}

bool HvDrawList::AddWithMatrix(HvDrawListCamera& camera, HvGraphNode* node, const float (&matrix)[16],
                               int32_t counter)
{
    HvDrawEntry& e = NextEntry(camera, node, counter);
    e.entryKind = 1;
    std::copy(std::begin(matrix), std::end(matrix), e.matrix);
    return true;
}

bool HvDrawList::AddWithTransform(HvDrawListCamera& camera, HvGraphNode* node, const HvVector3& position,
                                  const HvMatrix3& rotation, float scale, int32_t counter)
{
    HvDrawEntry& e = NextEntry(camera, node, counter);
    e.entryKind = 0;
    e.position = position;
    e.rotation = rotation;
    e.scale = scale;
    return true;
}

void HvDrawList::Flush(HvDrawListCamera& camera)
{
    const HvVector3 eye = camera.EyePosition();
    for (int32_t i = 0; i < used; ++i) {
        HvDrawEntry& e = entries[i];
        // Squares order the same as distances and save a root. An entry without a node gets 0 and
        // so sorts as nearest.
        e.key = e.node ? eye.DistanceSquared(e.node->worldSphere.centre) : 0.0f;
    }
    Sort(camera);
    Draw(camera);
    used = 0;
}

void HvDrawList::Sort(HvDrawListCamera&)
{
    if (used < 2) return;
    std::vector<float> keys(static_cast<size_t>(used));
    for (int32_t i = 0; i < used; ++i) keys[i] = entries[i].key;
    std::vector<int32_t> order(static_cast<size_t>(used));
    ExchangeOrder(keys.data(), used, order.data());
    // Entries own light arrays: move each once along its permutation cycle.
    std::vector<uint8_t> placed(static_cast<size_t>(used), 0);
    // order[k] names the entry that belongs at place k. With order {2, 0, 1}, entry 0 is held
    // aside, entry 2 moves to place 0, entry 1 to place 2, and the held entry to place 1, which
    // closes the cycle.
    for (int32_t k = 0; k < used; ++k) {
        if (placed[k]) continue;
        HvDrawEntry held = std::move(entries[k]);
        for (int32_t at = k;;) {
            placed[at] = 1;
            const int32_t from = order[at];
            if (from == k) {
                entries[at] = std::move(held);
                break;
            }
            entries[at] = std::move(entries[from]);
            at = from;
        }
    }
}

void HvDrawList::DrawEntry(HvDrawListCamera& camera, HvDrawEntry& e)
{
    camera.SetWorldMatrix(e.matrix);
    const int32_t pushed = e.lights.Count();
    for (int32_t i = 0; i < pushed; ++i) {
        HvLight* light = e.lights[i];
        if (light && camera.LightKind(light) == 8) {
            // Captured projected lights draw the queued node as plain lights.
            camera.SetLightKind(light, 3);
            camera.PushState(light);
            // Restored at once: kind 3 is in force during the push alone, and the node's drawing
            // and the pops run with 8 again.
            camera.SetLightKind(light, 8);
        } else {
            // Null lights are pushed as well, which keeps the pushes equal to the pops below.
            camera.PushState(light);
        }
    }
    if (e.node) e.node->RenderQueued(camera.Camera(), e.counter);
    for (int32_t i = 0; i < pushed; ++i) camera.PopState();
    e.lights.SetSize(0);
}

void HvDrawList::Draw(HvDrawListCamera& camera)
{
    for (int32_t i = 0; i < used; ++i) DrawEntry(camera, entries[i]);
}

HvBucketDrawList::HvBucketDrawList()
{
    buckets.SetSize(kBucketCount);
    for (Bucket& b : buckets) b.entries.SetSize(kBucketStep);
}

// With near 10 and far 330, a key of 12100 is a distance of 110 and gives 100 * 32 / 320, so
// bucket 10.
int32_t HvBucketDrawList::BucketOf(float key, float nearDistance, float farDistance)
{
    const float b = (HvFastSqrt(key) - nearDistance) * 32.0f / (farDistance - nearDistance);
    if (!(b >= 0.0f)) return 0; // below 0, or no number at all
    // Checked before the integer conversion, so a huge or infinite quotient never reaches it.
    if (b > 31.0f) return 31;
    return std::min(HvFloatToInt(b), 31);
}

void HvBucketDrawList::Sort(HvDrawListCamera& camera)
{
    const float n = camera.NearDistance();
    const float f = camera.FarDistance();
    for (int32_t i = 0; i < used; ++i) {
        HvDrawEntry* e = &entries[i];
        Bucket& bucket = buckets[BucketOf(e->key, n, f)];
        if (bucket.used >= bucket.entries.Count()) bucket.entries.SetSize(bucket.entries.Count() + kBucketStep);
        // Keeps the bucket in descending key order and steps past equal keys: a 9 arriving at {9,
        // 4} goes to place 1, behind the 9 queued earlier.
        int32_t at = 0;
        while (at < bucket.used && !(bucket.entries[at]->key < e->key)) ++at;
        for (int32_t k = bucket.used; k > at; --k) bucket.entries[k] = bucket.entries[k - 1];
        bucket.entries[at] = e;
        ++bucket.used;
    }
}

void HvBucketDrawList::Draw(HvDrawListCamera& camera)
{
    for (int32_t b = kBucketCount - 1; b >= 0; --b) {
        Bucket& bucket = buckets[b];
        for (int32_t i = 0; i < bucket.used; ++i) DrawEntry(camera, *bucket.entries[i]);
        // Sort adds to whatever the buckets hold, so they have to be emptied here before the next
        // Sort.
        bucket.used = 0;
    }
}
