// Sorted draw lists: nodes whose sorted flag is set are queued by the camera
// with their world matrix and the lights on the camera at that moment, then
// drawn farthest first when the camera flushes its list.
//
// HvDrawList orders its entries by the engine's exchange sort (for each i,
// swap with every later j whose key is larger). That sort is not stable, and
// what is drawn first among equal distances follows its exact swaps, so the
// order is kept bit for bit; it is computed on a compact key array and in
// O(n log n) whenever all keys differ, falling back to the exchange itself on
// that array only when keys tie (or a key is NaN).
// HvBucketDrawList files the entries into 32 depth buckets between the
// camera's near and far distances, equal keys in queue order.
//
// The camera is the renderer's class; the list reaches it through
// HvDrawListCamera, which the renderer's camera implements.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvVector3.h"

class HvCamera;
class HvGraphNode;
class HvLight;

// What a draw list needs of the camera that flushes it.
class HvDrawListCamera {
public:
    virtual ~HvDrawListCamera() = default;
    virtual HvCamera* Camera() = 0;
    virtual HvVector3 EyePosition() const = 0;
    virtual float NearDistance() const = 0;
    virtual float FarDistance() const = 0;
    virtual int32_t LightStackCount() const = 0;
    virtual HvLight* LightStackAt(int32_t index) const = 0;
    virtual void PushState(HvLight* light) = 0;
    virtual HvLight* PopState() = 0;
    virtual void SetWorldMatrix(const float (&matrix)[16]) = 0;
    virtual int32_t LightKind(const HvLight* light) const = 0;
    // Stores the kind and raises the light's change counter.
    virtual void SetLightKind(HvLight* light, int32_t kind) = 0;
};

struct HvDrawEntry {
    float key = 0.0f; // squared distance from the eye, set by Flush
    HvGraphNode* node = nullptr;
    int32_t entryKind = 0; // 1 with a world matrix, 0 with position, rotation and scale
    HvVector3 position;
    HvMatrix3 rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    float scale = 0.0f;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    HvArray<HvLight*> lights{5};
    int32_t counter = 0;
};

class HvDrawList {
public:
    HvDrawList() = default;
    HvDrawList(const HvDrawList&) = delete;
    HvDrawList& operator=(const HvDrawList&) = delete;
    virtual ~HvDrawList() = default;

    virtual void Clear() { used = 0; }
    // Keys from the eye, Sort, Draw, then nothing queued.
    virtual void Flush(HvDrawListCamera& camera);
    virtual bool AddWithMatrix(HvDrawListCamera& camera, HvGraphNode* node, const float (&matrix)[16],
                               int32_t counter);
    // Keeps whatever the entry's matrix held before.
    virtual bool AddWithTransform(HvDrawListCamera& camera, HvGraphNode* node, const HvVector3& position,
                                  const HvMatrix3& rotation, float scale, int32_t counter);
    virtual void Sort(HvDrawListCamera& camera);
    virtual void Draw(HvDrawListCamera& camera);

    // The exchange-sort order of keys[0..n): order[k] is the index of the key
    // that ends at place k. Exact, including ties and NaN.
    static void ExchangeOrder(const float* keys, int32_t n, int32_t* order);

    // The list every camera uses unless it is given one of its own.
    static HvDrawList& Global();

    int32_t used = 0;
    HvArray<HvDrawEntry> entries{1}; // count: the most entries ever needed

protected:
    HvDrawEntry& NextEntry(HvDrawListCamera& camera, HvGraphNode* node, int32_t counter);
    static void DrawEntry(HvDrawListCamera& camera, HvDrawEntry& entry);
};

class HvBucketDrawList : public HvDrawList {
public:
    static constexpr int32_t kBucketCount = 32;
    static constexpr int32_t kBucketStep = 200;

    HvBucketDrawList();

    void Sort(HvDrawListCamera& camera) override;
    void Draw(HvDrawListCamera& camera) override;

    // The bucket of a key for near n and far f: (sqrt(key) - n) * 32 / (f - n),
    // rounded, within 0..31. A distance that gives no number goes to bucket 0.
    static int32_t BucketOf(float key, float nearDistance, float farDistance);

    struct Bucket {
        int32_t used = 0;
        HvArray<HvDrawEntry*> entries{kBucketStep};
    };
    HvArray<Bucket> buckets{kBucketCount};
};
