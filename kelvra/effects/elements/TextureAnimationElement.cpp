/*
 * Plays an image's flip-book and moving texture coordinates on a mesh part by changing the part's
 * render states and vertex records as the clock advances. Create ties an element to a part and
 * reads the image's settings; from then on SetTime stores the time and has Update step each live
 * element of that kind. Update picks the frame for ShowFrame and passes the elapsed time to
 * Animate. The part's link and the element's mesh_ point at each other, so every way of ending an
 * element has to clear both.
 */
#include "effects/elements/TextureAnimationElement.h"

#include <cmath>

#include "effects/elements/TextureAnimationSettings.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvMeshPart.h"

namespace {

// Only parts with this type id have their coordinates rewritten by Update; the flip-book has no
// such limit.
constexpr int32_t kTaDynamicMeshType = 13;

// Guards the casts to render states: a node's set is read or changed here only while a device
// exists and the renderer's own state sets are the ones bound.
bool TaRendererSets(const HvGraphNode& node)
{
    return HvRenderDevice::Get() && node.stateSet &&
           HvGraphNode::StateSetBinding() == &HvRendererStateSets::Instance();
}

// The part's base texture, or without one its first texture: the model and
// map loaders give a part its image as a first-texture state.
HvTextureState* TaBaseTexture(const HvGraphNode& node)
{
    if (!TaRendererSets(node)) return nullptr;
    if (auto* base = dynamic_cast<HvTextureState*>(node.stateSet->FindState(HvRenderState::kBaseTexture)))
        return base;
    return dynamic_cast<HvTextureState*>(node.stateSet->FindState(HvRenderState::kFirstTexture));
}

} // namespace

template <uint32_t Kind>
HvMeshAnimElement<Kind>::~HvMeshAnimElement()
{
    // The link is compared first because it may already hold another element, which must keep its
    // place.
    if (mesh_ && Link(*mesh_) == this) Link(*mesh_) = nullptr;
}

template <uint32_t Kind>
HvNodeEffect*& HvMeshAnimElement<Kind>::Link(HvGraphNode& part) const
{
    return Kind == 0 ? part.effect1 : part.effect2;
}

// The new element is obtained before the old one is released, so when none is available the part
// keeps its present animation. An image without animation settings still gets a linked element,
// whose steps then do nothing.
template <uint32_t Kind>
HvMeshAnimElement<Kind>* HvMeshAnimElement<Kind>::Create(HvMeshPart* part, float offset)
{
    if (!part) return nullptr;
    HvMeshAnimElement* e = Class::Create();
    if (!e) return nullptr;
    if (HvNodeEffect* held = e->Link(*part)) held->Release(*part); // one of each kind a part
    e->mesh_ = part;
    e->Link(*part) = e;
    e->timeOffset = offset;
    e->lastUpdate = -1.0f;
    e->startTime = 0.0f;
    e->ReadImage();
    return e;
}

// Needs mesh_ to be set. A part without a base texture yields empty settings, so base is never
// null inside the frame branch.
template <uint32_t Kind>
void HvMeshAnimElement<Kind>::ReadImage()
{
    HvTextureState* base = TaBaseTexture(*mesh_);
    const HvImageAnimation a = HvImageAnimation::Of(base ? base->surface : nullptr);
    if (a.frames) {
        HvRenderDevice* device = HvRenderDevice::Get();
        HvSurfaceMgr* surfaces = device ? device->GetSurfaceMgr() : nullptr;
        std::vector<void*> states;
        for (int32_t i = 0; i < a.frameCount && surfaces; ++i) {
            HvSurface* s = surfaces->AcquireSurface((*a.frameNames)[i], 2, 1);
            frameSurfaces.Append(s);
            // Each frame a state of the kind it stands in for.
            HvRenderState* st = !s ? nullptr
                                : base->kind == HvRenderState::kBaseTexture
                                    ? static_cast<HvRenderState*>(
                                          device->GetState9(s, base->words[0], base->words[1], base->words[2]))
                                    : device->GetState2(s, base->words[0], base->words[1], base->words[2]);
            // A frame that failed to load keeps its slot as null, so later frames keep their
            // numbers; ShowFrame leaves the previous texture up for it.
            if (st) st->AddRef();
            states.push_back(st);
        }
        SetFlipBook(states, a.cycleSeconds * 1000.0f);
        ownsStates_ = true;
    }
    if (a.coordinates) {
        // The texture form animates the second pair when the part has two.
        coordinateSet = Kind == 0 && mesh_->texSetCount > 1 ? 1 : 0;
        SetCoordinates(a.mode, a.uPeriodSeconds * 1000.0f, a.vPeriodSeconds * 1000.0f);
    }
}

// Copies the pointers without adding references, so the caller keeps the states alive. ReadImage
// sets ownsStates_ afterwards for the ones it referenced itself.
template <uint32_t Kind>
void HvMeshAnimElement<Kind>::SetFlipBook(const std::vector<void*>& states, float cycleMs)
{
    flipBook = 1;
    cycle = cycleMs;
    frameStates.SetSize(int32_t(states.size()));
    for (size_t i = 0; i < states.size(); ++i) frameStates[int32_t(i)] = states[i];
    frameCount = int32_t(states.size());
}

template <uint32_t Kind>
void HvMeshAnimElement<Kind>::SetCoordinates(uint32_t coordinateMode, float uMs, float vMs)
{
    scroll = 1;
    mode = coordinateMode;
    uPeriod = uMs;
    vPeriod = vMs;
    // The first period serves both modes; mode decides whether Animate reads it as uPeriod or
    // rotationPeriod.
    rotationPeriod = uMs;
}

// Each kind has its own s_now and live list. The next element is fetched before the step, so the
// walk does not depend on the current one staying in the list.
template <uint32_t Kind>
void HvMeshAnimElement<Kind>::SetTime(float nowMs)
{
    s_now = nowMs;
    for (HvEffectElement* e = Live().Head(); e;) {
        HvEffectElement* next = HvEffectElementList::Next(e);
        static_cast<HvMeshAnimElement*>(e)->Update();
        e = next;
    }
}

template <uint32_t Kind>
void HvMeshAnimElement<Kind>::Install()
{
    // Static, so the table whose address is handed over outlives this call.
    static const HvEffectKindOps ops = [] {
        HvEffectKindOps o = Class::DefaultOps();
        // The library gives its time to kinds 0 and 2: kind 0's step drives
        // the material form too.
        o.setTime = Kind == 0 ? [](float ms) {
            HvMeshAnimElement<0>::SetTime(ms);
            HvMeshAnimElement<1>::SetTime(ms);
        } : &SetTime;
        if (Kind == 1) {
            // Neither cleared nor saved: it lives as long as its part.
            o.releaseAll = nullptr;
            o.writeAll = nullptr;
            o.readAll = nullptr;
        }
        return o;
    }();
    HvEffectKinds::Install(Kind, &ops);
}

template <uint32_t Kind>
void HvMeshAnimElement<Kind>::ShowFrame(int32_t f)
{
    // Recorded even when no state can be applied, so ShownFrame reports the frame chosen, not
    // proof that it was drawn.
    shownFrame_ = f;
    void* state = f >= 0 && f < frameStates.Count() ? frameStates[f] : nullptr;
    if (!state || !TaRendererSets(*mesh_)) return;
    mesh_->stateSet->AddState(static_cast<HvRenderState*>(state));
    mesh_->CaptureStates();
}

template <uint32_t Kind>
void HvMeshAnimElement<Kind>::Update()
{
    if (!mesh_) return;
    const float now = s_now;
    if (flipBook) {
        // Runs on the first step only, as startTime is still unset. An element that also scrolls
        // therefore gets a first dt of 0, while one that only scrolls gets now + 1.
        if (lastUpdate < 0.0f) startTime = lastUpdate = now;
        if (cycle != 0.0f && frameCount > 0) {
            const float c = std::fabs(cycle);
            // With a cycle of 1000, 4 frames and 2600 ms elapsed, the remainder 600 gives 0.6,
            // then 2.4, so frame 2; a cycle of -1000 shows 3 - 2 = 1 instead.
            const float fraction = std::fabs(std::fmod(now - startTime - timeOffset, c) / c);
            int32_t f = int32_t(fraction * float(frameCount));
            if (f >= frameCount) f = frameCount - 1;
            ShowFrame(cycle < 0.0f ? frameCount - 1 - f : f);
        }
    }
    if (scroll) {
        const float dt = now - lastUpdate;
        lastUpdate = now;
        if (mesh_->typeId == kTaDynamicMeshType) Animate(dt);
    }
}

template <uint32_t Kind>
void HvMeshAnimElement<Kind>::Animate(float dt)
{
    HvMeshPart& part = *mesh_;
    const int32_t n = part.VertexCount();
    // The coordinates are copied once, before the first write. Every step computes from this copy,
    // so rounding errors do not build up in the vertices.
    if (!baseTaken_) {
        baseTaken_ = true;
        base_.resize(size_t(2 * n));
        for (int32_t k = 0; k < n; ++k) {
            base_[size_t(2 * k)] = part.Vertex(k).uv[coordinateSet].u;
            base_[size_t(2 * k + 1)] = part.Vertex(k).uv[coordinateSet].v;
        }
    }
    if (mode == 1) {
        if (rotationPeriod != 0.0f) angle += dt / rotationPeriod * kTwoPi;
        if (angle > kTwoPi) angle -= kTwoPi;
        const float c = std::cos(angle), s = std::sin(angle);
        // The second bound covers a part that has gained vertices since the copy: the extra ones
        // are left as they are.
        for (int32_t k = 0; k < n && size_t(2 * k + 1) < base_.size(); ++k) {
            const float u = base_[size_t(2 * k)] - 0.5f, v = base_[size_t(2 * k + 1)] - 0.5f;
            // Turns about the centre: with a period of 2000 and dt 500 the angle is a quarter
            // turn, and (1, 0.5) moves to (0.5, 1).
            part.Vertex(k).uv[coordinateSet] = {u * c - v * s + 0.5f, v * c + u * s + 0.5f};
        }
    } else if (mode == 0) {
        if (uPeriod != 0.0f) uOffset += dt / uPeriod;
        // One unit is taken off per step, so a long gap can leave more than 1: period 1000 and dt
        // 2500 give 1.5.
        if (uOffset > 1.0f) uOffset -= 1.0f;
        if (vPeriod != 0.0f) vOffset += dt / vPeriod;
        if (vOffset > 1.0f) vOffset -= 1.0f;
        for (int32_t k = 0; k < n && size_t(2 * k + 1) < base_.size(); ++k)
            part.Vertex(k).uv[coordinateSet] = {base_[size_t(2 * k)] + uOffset, base_[size_t(2 * k + 1)] + vOffset};
    } else {
        // Any other mode writes nothing, so the part is not marked as changed.
        return;
    }
    part.texCoordsDirty = part.deviceDirty = 1; // written straight into the records
    // A part drawn through a batch (the map's rooms) is copied there again.
    if (part.entry.inBatch) part.entry.changed = true;
}

template <uint32_t Kind>
void HvMeshAnimElement<Kind>::Release(HvGraphNode& owner)
{
    // Called from the part's destructor: only its graph-node part is used.
    if (Link(owner) == this) Link(owner) = nullptr;
    // Cleared before the element is given back, so that OnRelease finds no part to reach into
    // while the owner is being destroyed.
    mesh_ = nullptr;
    Class::Release(this);
}

template <uint32_t Kind>
void HvMeshAnimElement<Kind>::OnRelease()
{
    // Must come before the arrays are emptied. Only references taken in ReadImage are given back;
    // states passed to SetFlipBook by others are left alone.
    if (ownsStates_)
        for (int32_t i = 0; i < frameStates.Count(); ++i)
            if (frameStates[i]) static_cast<HvRenderState*>(frameStates[i])->Release();
    ownsStates_ = false;
    HvRenderDevice* device = HvRenderDevice::Get();
    for (int32_t i = 0; i < frameSurfaces.Count(); ++i)
        if (frameSurfaces[i] && device && device->GetSurfaceMgr()) device->GetSurfaceMgr()->ReleaseSurface(frameSurfaces[i]);
    // Returns the element to a blank state for its next use; startTime and lastUpdate are not
    // touched here because Create sets them.
    frameStates.SetSize(0);
    frameSurfaces.SetSize(0);
    frameCount = 0;
    cycle = timeOffset = 0.0f;
    base_.clear();
    baseTaken_ = false;
    mode = 0;
    uPeriod = vPeriod = rotationPeriod = 0.0f;
    uOffset = vOffset = angle = 0.0f;
    flipBook = scroll = 0;
    shownFrame_ = -1;
    coordinateSet = 0;
    if (mesh_ && Link(*mesh_) == this) Link(*mesh_) = nullptr;
    mesh_ = nullptr;
    HvEffectElement::OnRelease();
}

// The member definitions live in this source file, so these two kinds are the only ones other
// sources can link against.
template class HvMeshAnimElement<0>;
template class HvMeshAnimElement<1>;
