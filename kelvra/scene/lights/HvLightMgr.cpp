/*
 * Copies lights into records keyed by light id and maps the enabled ones onto the fixed-function
 * lights and the ambient render state. SetLight finds or creates the record, copies the light when
 * the update counts differ, then lets Enable or Disable settle its slot and WriteHardware fill the
 * slot's D3DLIGHT8. UpdateForView and RefreshAll rewrite those same structures in another space. A
 * record's chainNext serves both the hash chain and the free list, so it must leave one before it
 * enters the other.
 */
#include "scene/lights/HvLightMgr.h"

#include <algorithm>
#include <cmath>

struct HvLightMgr::Record final : HvLight {
    Record() : HvLight(RecordTag{}) {}
};

namespace {

std::vector<HvLightMgr*>& LiveManagers()
{
    static std::vector<HvLightMgr*> managers;
    return managers;
}

constexpr float kPi = 3.1415927f;

D3DCOLORVALUE ToD3D(const HvColor& c) { return {c.red, c.green, c.blue, c.alpha}; }

void Multiply(HvColor& out, const HvColor& c, float s) { out.Set(c.red * s, c.green * s, c.blue * s, c.alpha * s); }

uint32_t ToByte(float v)
{
    const float clamped = std::clamp(v, 0.0f, 1.0f);
    return uint32_t(std::lrint(clamped * 255.0f)); // halves to the even neighbour
}

} // namespace

HvLightMgr::HvLightMgr() : defaultLight_(std::make_unique<Record>())
{
    HvLight& d = *defaultLight_;
    d.lightType = 2;
    d.range = 200.0f;
    d.coneAngle = 45.0f;
    d.constantAttenuation = 0.0f;
    d.linearAttenuation = 1.0f;
    d.quadraticAttenuation = 0.0f;
    d.ambientColor.Set(0.2f, 0.2f, 0.2f, 1.0f);
    d.diffuseColor.Set(0, 0, 0, 1.0f);
    d.specularColor.Set(0, 0, 0, 1.0f);
    ++d.updateCount;
    AddBlock();
    LiveManagers().push_back(this);
}

HvLightMgr::~HvLightMgr()
{
    auto& live = LiveManagers();
    // Comes before the records go, so LightDestroyed can no longer reach a manager that is being
    // torn down.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    blocks_.clear();
    std::fill(std::begin(slotUsed_), std::end(slotUsed_), false);
    std::fill(std::begin(hardware_), std::end(hardware_), D3DLIGHT8{});
}

const HvLight& HvLightMgr::DefaultLight() const { return *defaultLight_; }

void HvLightMgr::AddBlock()
{
    // The vector holds pointers to the arrays, so records keep their addresses when it grows.
    // Chains, lists and lastFound_ all point straight into them.
    auto block = std::make_unique<Record[]>(kBlockSize);
    // In block order on the free list: the first record comes out first.
    for (int32_t i = kBlockSize - 1; i >= 0; --i) {
        block[i].managerData.chainNext = freeList_;
        freeList_ = &block[i];
    }
    blocks_.push_back(std::move(block));
}

int32_t HvLightMgr::FreeCount() const
{
    int32_t n = 0;
    for (const HvLight* r = freeList_; r; r = r->managerData.chainNext) ++n;
    return n;
}

void HvLightMgr::SetDevice(IDirect3D8* d3d, IDirect3DDevice8* device)
{
    d3d_ = d3d;
    device_ = device;
    if (!device_) return;
    device_->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
    device_->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    device_->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR1);
}

HvLight* HvLightMgr::Find(uint32_t id)
{
    // Repeated calls for one light skip the chain walk. A failed search leaves the remembered
    // record as it was.
    if (lastFound_ && lastFound_->id == id) return lastFound_;
    for (HvLight* r = buckets_[id % kBucketCount]; r; r = r->managerData.chainNext) {
        if (r->id == id) {
            lastFound_ = r;
            return r;
        }
    }
    return nullptr;
}

HvLight* HvLightMgr::FindOrCreate(uint32_t id)
{
    if (HvLight* r = Find(id)) return r;
    if (!freeList_) AddBlock();
    HvLight* r = freeList_;
    freeList_ = r->managerData.chainNext;
    r->id = id;
    r->enabled = 0;
    // A count the light is not expected to have, so the first SetLight sees a change and copies
    // the parameters.
    r->updateCount = 0xFFFFFFFFu;
    r->managerData = HvLightMgrLinks{};
    HvLight*& head = buckets_[id % kBucketCount];
    r->managerData.chainNext = head;
    head = r;
    return r;
}

void HvLightMgr::Forget(uint32_t id)
{
    HvLight* r = Find(id);
    if (!r) return;
    // Has to run while managerData is intact: Disable reads the slot and the list links that the
    // reset below wipes.
    if (r->enabled) Disable(r);
    for (HvLight** link = &buckets_[id % kBucketCount]; *link; link = &(*link)->managerData.chainNext) {
        if (*link == r) {
            *link = r->managerData.chainNext;
            break;
        }
    }
    // The freed record keeps its id, so a pointer left here would make Find return a record that
    // is on the free list.
    if (lastFound_ == r) lastFound_ = nullptr;
    r->managerData = HvLightMgrLinks{};
    r->managerData.chainNext = freeList_;
    freeList_ = r;
}

void HvLightMgr::LightDestroyed(uint32_t id)
{
    for (HvLightMgr* m : LiveManagers()) m->Forget(id);
}

// Types 0 to 7 pass through. A light of type 8 is recorded by its mode: 0 becomes a spot (5), 1 a
// directional (1) and 2 a point light (2). An unknown type or mode keeps what the record had.
uint32_t HvLightMgr::RecordType(const HvLight& source, uint32_t previous)
{
    const uint32_t t = source.lightType;
    if (t <= 7) return t;
    if (t == 8) {
        switch (source.KindMode()) {
        case 0:
            return 5;
        case 1:
            return 1;
        case 2:
            return 2;
        default:
            return previous;
        }
    }
    return previous;
}

void HvLightMgr::CopyFrom(HvLight* r, HvLight* light)
{
    r->managerData.source = light;
    r->intensity = light->intensity;
    r->ambientScale = light->ambientScale;
    r->diffuseScale = light->diffuseScale;
    r->scale4 = light->scale4;
    Multiply(r->ambientColor, light->ambientColor, light->intensity * light->ambientScale);
    Multiply(r->diffuseColor, light->diffuseColor, light->intensity * light->diffuseScale);
    Multiply(r->specularColor, light->specularColor, light->intensity * light->scale4);
    r->constantAttenuation = light->constantAttenuation;
    r->linearAttenuation = light->linearAttenuation;
    r->quadraticAttenuation = light->quadraticAttenuation;
    r->range = light->range;
    r->localDirection = light->localDirection;
    r->localRotation = light->worldRotation;
    r->localPosition = light->worldPosition;
    r->coneAngle = light->coneAngle;
    r->coneSinSq = light->coneSinSq;
    r->coneCosSq = light->coneCosSq;
    r->updateCount = light->updateCount;
    r->UpdateTransform();
    // SetLight compares the two counts, so the record has to end with the light's value. The
    // decrement relies on UpdateTransform having raised the count by exactly one.
    --r->updateCount;

    r->lightType = RecordType(*light, r->lightType);
    const uint32_t t = r->lightType;
    if (t >= 5 && t <= 7) {
        // Degrees become radians, the unit D3DLIGHT8 takes: 45 gives 0.785, and both squares then
        // come out as 0.5.
        r->coneAngle = kPi * light->coneAngle * 0.0055555557f;
        const float c = std::cos(r->coneAngle);
        const float s = std::sin(r->coneAngle);
        r->coneCosSq = c * c;
        r->coneSinSq = s * s;
    }
    // A range of 0 would give an infinite attenuation: the light reaches
    // nothing anyway, so it gets none.
    if (t == 3 || t == 6 || t == 7) r->linearAttenuation = r->range != 0.0f ? 64.0f / r->range : 0.0f;
}

void HvLightMgr::SetLight(HvLight* light, bool enable)
{
    if (!light) return;
    HvLight* r = FindOrCreate(light->id);
    const bool changed = r->updateCount != light->updateCount;
    if (changed) CopyFrom(r, light);

    if (enable) {
        if (!r->enabled) {
            // Enable picks the slot that WriteHardware fills, hence the order. When it refuses,
            // enabled stays 0, so the next call with enable set tries again.
            if (Enable(r)) WriteHardware(r, r->worldPosition, r->worldDirection, true);
            return;
        }
    } else if (r->enabled) {
        Disable(r);
        return;
    }
    // Reached when the on/off state does not change. A light that changed while enabled keeps its
    // slot and gets fresh values.
    if (changed && r->managerData.hasSlot) WriteHardware(r, r->worldPosition, r->worldDirection, true);
}

// Enable and Disable both ask here, so the answer for a record must not change while it is linked,
// or the heads and counts would go wrong.
HvLightMgr::EnabledList* HvLightMgr::ListOf(const HvLight* r)
{
    if (r->lightType <= 7) return &lists_[0];
    if (r->lightType == 8) {
        const HvLight* source = r->managerData.source;
        return &lists_[source && source->SubKind() == 1 ? 2 : 1];
    }
    return nullptr;
}

void HvLightMgr::WriteAmbient()
{
    if (!device_) return;
    // Clamping happens in this packing and not in ambientSum_, so subtracting a light can bring an
    // overbright total back into range. Red 1, green 0.5, blue 0 and alpha 1 are sent as
    // 0xFFFF8000.
    const HvColor& s = ambientSum_;
    const DWORD value = ToByte(s.alpha) << 24 | ToByte(s.red) << 16 | ToByte(s.green) << 8 | ToByte(s.blue);
    device_->SetRenderState(D3DRS_AMBIENT, value);
}

bool HvLightMgr::Enable(HvLight* r)
{
    if (r->lightType == 0) {
        ++ambientCount_;
        const float k = r->intensity * r->ambientScale;
        ambientSum_.red += r->ambientColor.red * k;
        ambientSum_.green += r->ambientColor.green * k;
        ambientSum_.blue += r->ambientColor.blue * k;
        ambientSum_.alpha += r->ambientColor.alpha * k;
        WriteAmbient();
    } else {
        int32_t slot = 0;
        while (slot < kHardwareLights && slotUsed_[slot]) ++slot;
        // Leaves before the record or a list has changed, so a refused light needs no undoing.
        if (slot == kHardwareLights) return false;
        slotUsed_[slot] = true;
        r->managerData.hasSlot = 1;
        r->managerData.slot = uint32_t(slot);
        if (device_) device_->LightEnable(DWORD(slot), TRUE);
    }
    r->enabled = 1;
    if (EnabledList* list = ListOf(r)) {
        r->managerData.enabledPrev = nullptr;
        r->managerData.enabledNext = list->head;
        if (list->head) list->head->managerData.enabledPrev = r;
        list->head = r;
        ++list->count;
    }
    return true;
}

void HvLightMgr::Disable(HvLight* r)
{
    if (r->lightType == 0) {
        --ambientCount_;
        const float k = r->intensity * r->ambientScale;
        ambientSum_.red -= r->ambientColor.red * k;
        ambientSum_.green -= r->ambientColor.green * k;
        ambientSum_.blue -= r->ambientColor.blue * k;
        ambientSum_.alpha -= r->ambientColor.alpha * k;
        // With the last ambient light gone the sum is set to exact zero, which drops the rounding
        // error left by adding and subtracting floats.
        if (ambientCount_ <= 0) {
            ambientCount_ = 0;
            ambientSum_.Set(0, 0, 0, 0);
        }
        WriteAmbient();
    } else if (r->managerData.hasSlot) {
        const uint32_t slot = r->managerData.slot;
        if (device_) device_->LightEnable(DWORD(slot), FALSE);
        slotUsed_[slot] = false;
        r->managerData.hasSlot = 0;
        r->managerData.slot = 0;
    }
    r->enabled = 0;
    if (EnabledList* list = ListOf(r)) {
        HvLightMgrLinks& links = r->managerData;
        if (links.enabledPrev) links.enabledPrev->managerData.enabledNext = links.enabledNext;
        if (links.enabledNext) links.enabledNext->managerData.enabledPrev = links.enabledPrev;
        if (list->head == r) list->head = links.enabledNext;
        links.enabledPrev = links.enabledNext = nullptr;
        --list->count;
    }
}

void HvLightMgr::WriteHardware(HvLight* r, const HvVector3& position, const HvVector3& direction, bool world)
{
    if (r->lightType == 0 || !r->managerData.hasSlot) return;
    D3DLIGHT8& h = hardware_[r->managerData.slot];
    switch (r->lightType) {
    case 1:
        h.Type = D3DLIGHT_DIRECTIONAL;
        break;
    case 2:
    case 3:
    case 4:
        h.Type = D3DLIGHT_POINT;
        break;
    default:
        h.Type = D3DLIGHT_SPOT;
        break;
    }
    h.Diffuse = ToD3D(r->diffuseColor);
    h.Specular = ToD3D(r->specularColor);
    h.Ambient = ToD3D(r->ambientColor);
    h.Position = {position.x, position.y, position.z};
    // From world values a point light gets a fixed direction; from view
    // values it gets the turned one.
    h.Direction = world && h.Type == D3DLIGHT_POINT ? D3DVECTOR{0, 0, 1.0f}
                                                    : D3DVECTOR{direction.x, direction.y, direction.z};
    h.Range = r->range;
    h.Falloff = 1.0f;
    // The attenuation 1 / (1 + 0·d + 0·d²) is 1 at any distance, so the light does not fade within
    // its range.
    h.Attenuation0 = 1.0f;
    h.Attenuation1 = 0.0f;
    h.Attenuation2 = 0.0f;
    h.Theta = r->coneAngle;
    h.Phi = r->coneAngle;
    if (device_) device_->SetLight(DWORD(r->managerData.slot), &h);
}

void HvLightMgr::UpdateForView(const HvVector3& framePosition, const HvMatrix3& frameRotation)
{
    for (HvLight* r = lists_[0].head; r; r = r->managerData.enabledNext) {
        HvVector3 position;
        HvVector3 direction;
        // The position is moved and turned, the direction just turned. With the frame at (10, 0,
        // 0) and no rotation, a light at (12, 0, 0) is sent as (2, 0, 0).
        HvMatrix3::TransformTransposed(position, r->worldPosition - framePosition, frameRotation);
        HvMatrix3::TransformTransposed(direction, r->worldDirection, frameRotation);
        WriteHardware(r, position, direction, false);
    }
}

void HvLightMgr::RefreshAll()
{
    // Puts the world values back after UpdateForView, which leaves the lights in the frame of the
    // last object.
    for (HvLight* r = lists_[0].head; r; r = r->managerData.enabledNext)
        WriteHardware(r, r->worldPosition, r->worldDirection, true);
}
