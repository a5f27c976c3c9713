// OrlMuzzleFlashes: the live muzzle flashes of the effects manager. A flash is
// a small flame model and a yellow point light hung for a few cycles under
// the node of a weapon that fires.
//
// Rules:
// - Records come from the pool "MuzzleFlashPool" (blocks of 4; the fifth
//   simultaneous flash grows it by one block) and live on an intrusive list,
//   so a steady frame allocates nothing. A record keeps its model when it goes
//   back to the pool and does not load it again on reuse.
// - An owner has at most one flash: a new request replaces the old one.
// - A period of 0 or less (or not a number) is refused at creation: the
//   update's cycle loop would never end.
// - Each record is an attachment of its owner node: when the owner is
//   destroyed the flash leaves the list at once, not at the next update
//   (which would touch the dead node).
// - Update(dt): elapsed grows by dt; each whole period passed adds a cycle,
//   and reaching the cycle limit finishes the flash. The fade f is elapsed /
//   period for a period of at most 0.1 s, else elapsed / 0.1 over the first
//   0.1 s and 0 after; the shown value is 2f up to f = 0.5, then 1 - 2(f - 0.5).
//   The model's scale becomes fade x intensity; the light's strength is its
//   base value (the request's intensity, in diffuseScale) x its factor (the
//   fade, in intensity), so it is that of the flame.
// - A record's light is a plain child of the owner, which deletes it with
//   itself; the record makes a new one on its next use.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/HvMemoryPool.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvVector3.h"
#include "scene/nodes/HvTransformNode.h"

class HvNode;
class OrlMuzzleFlashes;

// Makes and gives back the parts of a flash (a test gives its own).
class OrlFlashParts {
public:
    virtual ~OrlFlashParts() = default;
    // The flame model with one reference for the record, or null.
    virtual HvTransformNode* MakeModel() = 0;
    virtual void ReleaseModel(HvTransformNode* model) = 0;
    // The flash light: a point light (type 2) of diffuse colour
    // (0.8, 0.6, 0.2), base value and intensity 2, enabled.
    virtual HvTransformNode* MakeLight();
    virtual void ReleaseLight(HvTransformNode* light) { delete light; }
};

struct MuzzleFlashRecord : HvNodeAttachment {
    static constexpr int32_t kAttachmentKind = 0x4d46; // tells the record among a node's attachments

    MuzzleFlashRecord() { kind = kAttachmentKind; }
    void DetachFrom(HvTransformNode* node) override;

    uint8_t built = 0;
    HvNode* owner = nullptr;
    HvTransformNode* model = nullptr;
    HvTransformNode* light = nullptr;
    float intensity = 0.0f;
    float period = 0.0f;
    uint32_t cycleLimit = 0;
    float elapsed = 0.0f;
    uint8_t finished = 0;
    uint32_t cycles = 0;
    float fade = 0.0f; // the last update's fade, as the light factor
    MuzzleFlashRecord* prev = nullptr;
    MuzzleFlashRecord* next = nullptr;
    OrlMuzzleFlashes* list = nullptr; // while live
};

class OrlMuzzleFlashes {
public:
    static constexpr int32_t kRecordsPerBlock = 4;
    static constexpr float kShortPeriod = 0.1f;

    OrlMuzzleFlashes() = default;
    OrlMuzzleFlashes(const OrlMuzzleFlashes&) = delete;
    OrlMuzzleFlashes& operator=(const OrlMuzzleFlashes&) = delete;
    ~OrlMuzzleFlashes();

    void SetParts(OrlFlashParts* parts) { parts_ = parts; }
    OrlFlashParts* Parts() const { return parts_; }
    // Makes the pool (one block) when there is none.
    void MakePool();
    bool HasPool() const { return pool_ != nullptr; }
    int32_t PoolSize() const { return pool_ ? pool_->BlockCount() * pool_->ElementsPerBlock() : 0; }

    // False (nothing made) without an owner or pool, or for a period <= 0.
    bool Create(HvNode* owner, float intensity, float period, uint32_t cycleLimit, const HvVector3& position,
                const HvQuaternion& orientation);
    // Deferred: the flash is marked finished and goes at the next update,
    // unless immediate is set (the state manager's flag 0x20).
    void Remove(HvNode* owner, bool deferred, bool immediate = false);
    void Update(float frameTime);
    // Every live flash off its owner and back to the pool; with deletePool the
    // pool goes too (its records give back their parts).
    void Clear(bool deletePool);

    int32_t Count() const { return count_; }
    MuzzleFlashRecord* Find(const HvNode* owner) const;
    MuzzleFlashRecord* Head() const { return head_; }
    // The fade for a time into a cycle (the rule above).
    static float Fade(float elapsed, float period);

private:
    friend struct MuzzleFlashRecord;
    void Unlink(MuzzleFlashRecord* r);
    // Off the owner, off the list, back to the pool.
    void Free(MuzzleFlashRecord* r);
    void DestroyParts();

    OrlFlashParts* parts_ = nullptr;
    std::unique_ptr<HvMemoryPool<MuzzleFlashRecord>> pool_;
    HvArray<MuzzleFlashRecord*> built_{16}; // every record with parts, for giving them back
    MuzzleFlashRecord* head_ = nullptr;
    MuzzleFlashRecord* tail_ = nullptr;
    int32_t count_ = 0;
};
