/*
 * Recolours a mesh part over time by blending timed colour keys into its vertices' packed colours.
 * Create ties an element to the part's third effect link, and the caller then adds keys and sets
 * the duration. SetTime stores the shared clock and steps each live element through Update, which
 * asks ColourAt for the blend or releases the element when its time is up. The part and the
 * element point at each other, so each way of ending clears both links.
 */
#include "effects/elements/ColourAnimationElement.h"

#include <cmath>

#include "scene/geometry/HvMeshPart.h"

namespace {

uint32_t CaChannelByte(float v)
{
    const float r = std::nearbyint(v * 255.0f);
    // Written as a negated test so that a NaN also gives 0 and never reaches the integer cast.
    if (!(r > 0.0f)) return 0;
    return r >= 255.0f ? 255u : uint32_t(r);
}

} // namespace

HvColorAnimElement::~HvColorAnimElement()
{
    if (mesh_ && mesh_->effect3 == this) mesh_->effect3 = nullptr;
}

HvColorAnimElement* HvColorAnimElement::Create(HvMeshPart* part, float delayMs)
{
    if (!part) return nullptr;
    HvColorAnimElement* e = Class::Create();
    if (!e) return nullptr;
    // The part has one such link, so its present effect is released first. This happens only after
    // a pool element was had: with none left, the part keeps the effect it has.
    if (HvNodeEffect* held = part->effect3) held->Release(*part);
    e->mesh_ = part;
    part->effect3 = e;
    e->delay = delayMs;
    e->startTime = -1.0f;
    // A released element keeps its keep flag: a new one starts without, so
    // that it does not live for ever because its slot's last user did.
    e->keep = 0;
    return e;
}

void HvColorAnimElement::SetTime(float nowMs)
{
    s_now = nowMs;
    for (HvEffectElement* e = Live().Head(); e;) {
        // Update may release the element and unlink it, so the next one is fetched beforehand.
        HvEffectElement* next = HvEffectElementList::Next(e);
        static_cast<HvColorAnimElement*>(e)->Update();
        e = next;
    }
}

void HvColorAnimElement::Install()
{
    static const HvEffectKindOps ops = [] {
        HvEffectKindOps o = Class::DefaultOps();
        o.setTime = &SetTime;
        // Neither cleared nor saved: it lives as long as its part or its timing.
        o.releaseAll = nullptr;
        o.writeAll = nullptr;
        o.readAll = nullptr;
        return o;
    }();
    HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::ColorAnim), &ops);
}

void HvColorAnimElement::AddKey(float timeMs, const HvColor& colour)
{
    // ColourAt looks only at neighbouring keys, so keys have to be added in rising time order.
    keyTimes.Append(timeMs);
    keyColours.Append(colour);
    keyCount = keyTimes.Count();
}

bool HvColorAnimElement::ColourAt(float t, HvColor& out) const
{
    const int32_t n = keyCount < keyTimes.Count() ? keyCount : keyTimes.Count();
    if (n < 1 || keyColours.Count() < n) return false;
    int32_t lo = 0, hi = 0;
    // The first pair that holds t wins. When none does, lo and hi both stay 0 and the first key's
    // colour is the answer.
    for (int32_t i = 0; i + 1 < n; ++i)
        if (keyTimes[i] <= t && t <= keyTimes[i + 1]) {
            lo = i;
            hi = i + 1;
            break;
        }
    const float span = keyTimes[hi] - keyTimes[lo];
    if (lo == hi || !(span > 0.0f)) {
        out = keyColours[lo];
        return true;
    }
    // Keys at 0 and 200 ms with t = 50 give f = 0.25, so a red going from 1 to 0 comes out as
    // 0.75.
    const float f = (t - keyTimes[lo]) / span;
    const HvColor& a = keyColours[lo];
    const HvColor& b = keyColours[hi];
    out.red = a.red * (1.0f - f) + b.red * f;
    out.green = a.green * (1.0f - f) + b.green * f;
    out.blue = a.blue * (1.0f - f) + b.blue * f;
    out.alpha = a.alpha * (1.0f - f) + b.alpha * f;
    return true;
}

void HvColorAnimElement::Update()
{
    if (!mesh_) return;
    // A negative start time means not started: the first step sets it, so the age counts from
    // there and not from Create.
    if (startTime < 0.0f) startTime = s_now;
    const float age = s_now - startTime;
    if (!keep && duration + delay < age) {
        Release(this);
        return;
    }
    float t = age - delay;
    if (!(t > 0.0f)) t = 0.0f;
    HvColor c;
    if (!ColourAt(t, c)) return;
    HvMeshPart& part = *mesh_;
    for (int32_t k = 0; k < part.VertexCount(); ++k) {
        HvMeshVertex& v = part.Vertex(k);
        // Packed as alpha, red, green, blue from the top byte down. The source is the untouched
        // float colour, so repeated steps do not build up: red 0.8 times a key red of 0.5 gives
        // 102 each time.
        v.packed = CaChannelByte(v.colour.a * c.alpha) << 24 | CaChannelByte(v.colour.r * c.red) << 16 |
                   CaChannelByte(v.colour.g * c.green) << 8 | CaChannelByte(v.colour.b * c.blue);
    }
    part.deviceDirty = 1;
}

void HvColorAnimElement::Release(HvGraphNode& owner)
{
    // Called from the part's destructor: only its graph-node part is used.
    if (owner.effect3 == this) owner.effect3 = nullptr;
    // With mesh_ cleared first, OnRelease finds no part and does not go back to one that is being
    // destroyed.
    mesh_ = nullptr;
    Class::Release(this);
}

void HvColorAnimElement::OnRelease()
{
    keyColours.SetSize(0);
    keyTimes.SetSize(0);
    keyCount = 0;
    duration = delay = 0.0f;
    if (mesh_ && mesh_->effect3 == this) mesh_->effect3 = nullptr;
    mesh_ = nullptr;
    HvEffectElement::OnRelease();
}
