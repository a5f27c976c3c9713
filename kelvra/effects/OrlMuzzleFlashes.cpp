/*
 * Runs short, repeating flashes on owner nodes, each made of a model and a light that swell and
 * shrink together. MakePool must come before Create, which hangs a pooled record's parts under the
 * owner and links the record into a list; Update then ages the list and frees what has run out.
 * Records return to the pool with their model still built for the next flash, until Clear(true)
 * destroys parts and pool.
 */
#include "effects/OrlMuzzleFlashes.h"

#include <cmath>

#include "foundation/HvMatrix3.h"
#include "scene/lights/HvLight.h"
#include "scene/nodes/HvNode.h"

HvTransformNode* OrlFlashParts::MakeLight()
{
    auto* light = new HvLight;
    light->lightType = 2;
    // A starting value, as intensity below is: Create overwrites both when it hangs the light
    // under an owner.
    light->diffuseScale = 2.0f;
    // A point light adds no ambient of its own; its highlight is its colour.
    light->ambientColor = HvColor{0.0f, 0.0f, 0.0f, 1.0f};
    light->diffuseColor = HvColor{0.8f, 0.6f, 0.2f, 1.0f};
    light->specularColor = light->diffuseColor;
    light->intensity = 2.0f;
    light->enabled = 1;
    light->UpdateTransform();
    return light;
}

namespace {
HvLight* AsLight(HvTransformNode* n)
{
    return n && n->IsLight() ? static_cast<HvLight*>(n) : nullptr;
}
} // namespace

void MuzzleFlashRecord::DetachFrom(HvTransformNode* node)
{
    // The owner is being destroyed: a group gives its children back before
    // its attachments are told. The model (a geometry node) lost the
    // reference the owner held, which the record takes again, so the model
    // stays built for the next flash; the light, a plain child, was deleted.
    if (!list || static_cast<HvTransformNode*>(owner) != node) {
        if (node) node->RemoveAttachment(this);
        return;
    }
    node->RemoveAttachment(this);
    if (model) {
        model->parent = nullptr;
        model->refCount += 1;
    }
    // With built still set and light null, the next Create on this record makes just a new light.
    light = nullptr;
    owner = nullptr;
    // Unlink clears the record's list pointer, so it is kept here to reach the pool afterwards.
    OrlMuzzleFlashes* l = list;
    l->Unlink(this);
    l->pool_->Release(this);
}

OrlMuzzleFlashes::~OrlMuzzleFlashes()
{
    Clear(true);
}

void OrlMuzzleFlashes::MakePool()
{
    if (!pool_) pool_ = std::make_unique<HvMemoryPool<MuzzleFlashRecord>>("MuzzleFlashPool", kRecordsPerBlock, 1, 1);
}

// Rises from 0 to 1 and falls back to 0: f of 0.25, 0.5 and 0.75 gives 0.5, 1 and 0.5. A period
// longer than kShortPeriod flashes within its first kShortPeriod and stays dark for the rest.
float OrlMuzzleFlashes::Fade(float elapsed, float period)
{
    float f;
    if (period <= kShortPeriod) f = elapsed / period;
    else f = elapsed <= kShortPeriod ? elapsed / kShortPeriod : 0.0f;
    return f <= 0.5f ? 2.0f * f : 1.0f - 2.0f * (f - 0.5f);
}

MuzzleFlashRecord* OrlMuzzleFlashes::Find(const HvNode* owner) const
{
    for (MuzzleFlashRecord* r = head_; r; r = r->next)
        if (r->owner == owner) return r;
    return nullptr;
}

bool OrlMuzzleFlashes::Create(HvNode* owner, float intensity, float period, uint32_t cycleLimit,
                              const HvVector3& position, const HvQuaternion& orientation)
{
    // The negated test refuses a NaN period as well as 0 or less; Update and Fade divide by it.
    if (!owner || !pool_ || !(period > 0.0f)) return false;
    // Keeps one record per owner, which lets Find stop at the first match.
    Remove(owner, false);
    MuzzleFlashRecord* r = pool_->Alloc();
    if (!r) return false;
    if (!r->built) {
        r->model = parts_ ? parts_->MakeModel() : nullptr;
        // The record's own reference keeps the model alive when an owner drops it.
        if (r->model) r->model->refCount += 1;
        r->light = parts_ ? parts_->MakeLight() : nullptr;
        r->built = 1;
        built_.Append(r);
    } else if (!r->light && parts_) {
        r->light = parts_->MakeLight(); // the last owner took the old one with it
    }
    r->owner = owner;
    r->intensity = intensity;
    HvMatrix3 rotation;
    rotation.FromQuaternion(orientation);
    rotation.Transpose();
    for (HvTransformNode* part : {r->model, r->light}) {
        if (!part) continue;
        part->localPosition = position;
        part->localRotation = rotation;
        part->localScale = part == r->model ? intensity : 1.0f;
        owner->AddChild(part);
    }
    if (HvLight* light = AsLight(r->light)) {
        light->diffuseScale = intensity;
        light->intensity = 0.0f; // the fade at elapsed 0
    }
    owner->AddAttachment(r);
    owner->UpdateTransformsUp();
    r->elapsed = 0.0f;
    r->period = period;
    r->cycleLimit = cycleLimit;
    r->cycles = 0;
    r->finished = 0;
    r->fade = 0.0f;
    r->prev = tail_;
    r->next = nullptr;
    (tail_ ? tail_->next : head_) = r;
    tail_ = r;
    r->list = this;
    ++count_;
    return true;
}

void OrlMuzzleFlashes::Unlink(MuzzleFlashRecord* r)
{
    (r->prev ? r->prev->next : head_) = r->next;
    (r->next ? r->next->prev : tail_) = r->prev;
    r->prev = r->next = nullptr;
    r->list = nullptr;
    --count_;
}

// The parts and the attachment come off the owner before the record returns to the pool; the parts
// stay with the record.
void OrlMuzzleFlashes::Free(MuzzleFlashRecord* r)
{
    if (HvNode* owner = r->owner) {
        if (r->model) owner->RemoveChild(r->model);
        if (r->light) owner->RemoveChild(r->light);
        owner->RemoveAttachment(r);
    }
    r->owner = nullptr;
    Unlink(r);
    pool_->Release(r);
}

// A deferred removal leaves the record for the next Update to free; immediate overrides deferred.
void OrlMuzzleFlashes::Remove(HvNode* owner, bool deferred, bool immediate)
{
    MuzzleFlashRecord* r = Find(owner);
    if (!r) return;
    if (!deferred || immediate) Free(r);
    else r->finished = 1;
}

void OrlMuzzleFlashes::Update(float frameTime)
{
    for (MuzzleFlashRecord* r = head_; r;) {
        // Free clears the record's next pointer, so it is read first.
        MuzzleFlashRecord* next = r->next;
        r->elapsed += frameTime;
        if (!r->finished && r->elapsed > r->period) {
            // The whole periods passed at once: a long frame over a short
            // period would otherwise loop for each of them.
            const double n = std::ceil(double(r->elapsed) / double(r->period)) - 1.0;
            // For elapsed 0.35 and period 0.1, n is ceil(3.5) - 1 = 3, which leaves 0.05. The
            // flash ends when n reaches the cycles left, so limits of 0 and 1 both end it after
            // one period.
            if (n >= double(r->cycleLimit) - double(r->cycles)) {
                r->finished = 1;
            } else {
                r->cycles += static_cast<uint32_t>(n);
                r->elapsed = static_cast<float>(double(r->elapsed) - n * double(r->period));
            }
        }
        if (r->finished) {
            Free(r);
        } else {
            r->fade = Fade(r->elapsed, r->period);
            if (r->model) r->model->localScale = r->fade * r->intensity;
            if (HvLight* light = AsLight(r->light)) light->intensity = r->fade;
        }
        r = next;
    }
}

// Clear frees the listed records first, so no part still hangs under an owner, and drops the pool
// afterwards, as built_ points to records the pool holds.
void OrlMuzzleFlashes::DestroyParts()
{
    for (int32_t i = 0; i < built_.Count(); ++i) {
        MuzzleFlashRecord* r = built_[i];
        if (r->model) {
            r->model->refCount -= 1;
            if (parts_) parts_->ReleaseModel(r->model);
        }
        if (r->light && parts_) parts_->ReleaseLight(r->light);
        r->model = r->light = nullptr;
        r->built = 0;
    }
    built_.SetSize(0);
}

void OrlMuzzleFlashes::Clear(bool deletePool)
{
    while (head_) Free(head_);
    if (!deletePool) return;
    DestroyParts();
    pool_.reset();
}
