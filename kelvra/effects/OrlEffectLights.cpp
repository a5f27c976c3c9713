// The effects made by effect-type name: the family table of the helper
// points, and the soldiers' and vehicles' lights built on it.
#include "effects/OrlEffectsMgr.h"

#include <cstring>

#include "effects/elements/HvLightHaloElement.h"
#include "effects/elements/HvSpotlightElement.h"
#include "effects/elements/ParticleEffectDefinitions.h"
#include "framework/HvEffectTypes.h"
#include "scene/nodes/HvNode.h"

namespace {

constexpr int32_t kParticleFamily = 1, kBillboardFamily = 2, kDecalFamily = 0, kLightFamily = 7, kHaloFamily = 10;

// By range of type indices, in the table's order.
struct TypeRange {
    int32_t first, last;
    int32_t family;
    int32_t kindAtFirst; // the kind of the first type; the others follow on
    bool sameKind;       // every type of the range makes the same kind
};
// Both ends are inclusive and no two ranges overlap, so their order does not change the answer.
// Type 40 gives kind 28 + 2 = 30; type 72 gives kind 1, as do 71 and 73. Types 86 to 92 are in no
// range.
constexpr TypeRange kTypeRanges[] = {
    {0, 27, kParticleFamily, 0, false},  {38, 67, kParticleFamily, 28, false}, {68, 70, kBillboardFamily, 0, true},
    {71, 73, kBillboardFamily, 1, true}, {74, 76, kBillboardFamily, 2, true},  {77, 79, kBillboardFamily, 3, true},
    {80, 82, kBillboardFamily, 4, true}, {83, 85, kBillboardFamily, 5, true},  {28, 37, kBillboardFamily, 6, false},
    {93, 93, kLightFamily, 3, true},     {94, 96, kDecalFamily, 0, false},     {97, 99, kHaloFamily, 0, false},
};

// Membership of the kind's live list shows that an element is in use, not that it still serves the
// same effect. That is why DropReleasedLights has to run after a reset, before the elements are
// given out again.
bool Live(const HvEffectElement* e)
{
    const HvEffectKindOps* ops = e ? HvEffectKinds::Get(e->elementKind) : nullptr;
    return ops && ops->live && ops->live()->Contains(e);
}

} // namespace

OrlEffectsMgr::EffectFamilyKind OrlEffectsMgr::FamilyOfEffectType(int32_t type)
{
    for (const TypeRange& r : kTypeRanges)
        if (type >= r.first && type <= r.last) return {r.family, r.kindAtFirst + (r.sameKind ? 0 : type - r.first)};
    return {};
}

// The match is exact, case included, and the first one wins. The -1 for a null or unknown name
// lies in no range of the table, so FamilyOfEffectType answers it with its default.
int32_t OrlEffectsMgr::FindEffectType(const char* name)
{
    if (!name) return -1;
    for (int32_t i = 0; i < kEffectTypeCount; ++i)
        if (std::strcmp(GetEffectTypeName(i).CStr(), name) == 0) return i;
    return -1;
}

// What v holds depends on the family: a particle effect reads all eight values, a spot light the
// first five, a halo the first three. The effect made is kept in lights_, and the caller gives it
// back through ReleaseLight.
HvEffectElement* OrlEffectsMgr::CreateNamedLight(HvTransformNode* node, const char* type, const HvVector3& direction,
                                                 const float (&v)[8])
{
    const EffectFamilyKind f = FamilyOfEffectType(FindEffectType(type));
    HvEffectElement* made = nullptr;
    switch (f.family) {
    case kParticleFamily: {
        // At the node (an offset of nothing in its frame).
        HvParticleEffectRequest r;
        r.direction = direction;
        r.owner = node;
        r.scale = v[0];
        r.delay = v[1];
        r.sustain = v[2];
        r.fadeIn = v[3];
        r.fadeOut = v[4];
        r.valueA = v[5];
        r.valueB = v[6];
        r.byteC = v[7] != 0.0f ? 1 : 0;
        made = HvParticleEffects::Create(f.kind, r);
        break;
    }
    case kLightFamily: {
        // Ten units along the direction, as a helper point's spot light.
        HvProjectedLightElement::Args a;
        // The distance is ten for a direction of unit length; it is not normalised here.
        a.end = direction * 10.0f;
        a.owner = a.target = node;
        a.width = v[0];
        a.height = v[1];
        a.nearDistance = v[2];
        a.farDistance = v[3];
        a.delay = v[4];
        made = EffectManager::CreateWith(kLightFamily, f.kind, &a);
        break;
    }
    case kHaloFamily: {
        HvHaloElement::Args a;
        a.direction = direction;
        a.owner = node;
        a.size = v[0];
        a.maxSize = v[1];
        a.delay = v[2];
        made = EffectManager::CreateWith(kHaloFamily, f.kind, &a);
        break;
    }
    default:
        break; // billboards and decals are no lights; other types make nothing
    }
    // An effect that did not get into lights_ could not be switched or released later, since both
    // go through HoldsLight, so it is released at once.
    if (made && lights_.Append(made) < 0) {
        HvEffectKinds::Release(made);
        made = nullptr;
    }
    return made;
}

// The list is searched by address alone, so a pointer that is not in it is refused without being
// read.
bool OrlEffectsMgr::HoldsLight(const HvEffectElement* light) const
{
    if (!light) return false;
    for (int32_t i = 0; i < lights_.Count(); ++i)
        if (lights_[i] == light) return Live(light);
    return false;
}

void OrlEffectsMgr::SwitchLight(HvEffectElement* light, bool on)
{
    if (!HoldsLight(light)) return;
    if (auto* p = dynamic_cast<HvParticleElement*>(light)) {
        // hidden is the inverse of on, while the spot light and the halo below store on as it is.
        if (HvNode* n = p->Node()) n->hidden = on ? 0 : 1;
    } else if (auto* s = dynamic_cast<HvSpotlightElement*>(light)) {
        s->visible = on ? 1 : 0;
    } else if (auto* h = dynamic_cast<HvHaloElement*>(light)) {
        h->on = on ? 1 : 0;
    }
}

void OrlEffectsMgr::ReleaseLight(HvEffectElement* light)
{
    if (!light) return;
    // This has to be asked before the list is compacted, because HoldsLight searches that list. An
    // entry no longer live still leaves the list but is not released again.
    const bool held = HoldsLight(light);
    int32_t kept = 0;
    // Compacts in place: kept never passes i, so no entry is overwritten before it is read.
    // Releasing B from A, B, C leaves A, C and a count of 2.
    for (int32_t i = 0; i < lights_.Count(); ++i)
        if (lights_[i] != light) lights_[kept++] = lights_[i];
    lights_.SetSize(kept);
    if (held) HvEffectKinds::Release(light);
}

void OrlEffectsMgr::DropReleasedLights()
{
    // A reset released them: their pooled elements may serve other effects.
    int32_t kept = 0;
    for (int32_t i = 0; i < lights_.Count(); ++i)
        if (Live(lights_[i])) lights_[kept++] = lights_[i];
    lights_.SetSize(kept);
}

// This light is not put in lights_, so SwitchLight and ReleaseLight do not act on it; its duration
// is set here instead.
HvEffectElement* OrlEffectsMgr::CreateFlashLight(const HvVector3& point, HvRoom* room, const float (&v)[4],
                                                 float seconds)
{
    HvProjectedLightElement::Args a;
    a.start = point;
    // One unit straight down from the point.
    a.end = point - HvVector3(0, 0, 1);
    a.room = room;
    a.width = v[0];
    a.height = v[1];
    a.nearDistance = v[2];
    a.farDistance = v[3];
    auto* light = dynamic_cast<HvSpotlightElement*>(EffectManager::CreateWith(kLightFamily, 0, &a));
    if (!light) return nullptr;
    light->endless = 0;
    // The duration is stored in milliseconds, so 0.5 seconds becomes 500. A value that is not
    // finite leaves the light's own duration in place.
    SetEffectDuration(light, seconds);
    return light;
}
