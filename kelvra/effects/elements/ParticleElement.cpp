/*
 * Runs a live particle effect from creation to release. Create fills an element from the request,
 * and SetNode gives it the model copy that it owns from then on. UpdateAll drives each live
 * element: Update stamps the start time, waits out the delay, lets Start take over the particle
 * system once, then follows the owner, fades and steps the simulation. Start saves the system's
 * base values, and later frames scale from those saved values. ReadBody and WriteBody carry the
 * state through a stream, and OnRelease returns every setting to its initial value.
 */
#include "effects/elements/ParticleElement.h"

#include <cmath>
#include <istream>
#include <memory>
#include <ostream>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvStreamIO.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/camera/HvCamera.h"
#include "scene/nodes/HvNode.h"
#include "scene/particles/HvParticleAffector.h"
#include "effects/EffectManager.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "scene/primitives/HvSpriteListNode.h"
#include "scene/primitives/HvTriangleListNode.h"

// Serves both as the reference axis for building frames and as the fallback for a direction that
// has no usable length.
const HvVector3 HvParticleElement::kEmitterUp{0.0f, 0.0f, 1.0f};

namespace {

// A zero, infinite or NaN length gives kEmitterUp, so callers can build a frame from a direction
// that was never set.
HvVector3 PeUnit(const HvVector3& v)
{
    const float l2 = v.LengthSquared();
    return l2 > 0.0f && std::isfinite(l2) ? v * HvFastInvSqrt(l2) : HvParticleElement::kEmitterUp;
}

HvMatrix3 PeMultiply(const HvMatrix3& a, const HvMatrix3& b)
{
    HvMatrix3 out;
    Matrix3Multiply(out, a, b);
    return out;
}

HvVector3 PeTurn(const HvMatrix3& m, const HvVector3& v)
{
    HvVector3 out;
    HvMatrix3::Transform(out, m, v);
    return out;
}

// Stops at the first component that fails, so v may be left partly overwritten when this returns
// false.
bool PeReadV(std::istream& in, HvVector3& v)
{
    return ReadLE(in, v.x) && ReadLE(in, v.y) && ReadLE(in, v.z);
}

void PeWriteV(std::ostream& out, const HvVector3& v)
{
    WriteLE(out, v.x);
    WriteLE(out, v.y);
    WriteLE(out, v.z);
}

// The system's base values in the element's order.
constexpr float HvParticleSystemNode::*kPeBaseFields[6] = {
    &HvParticleSystemNode::lifeTime, &HvParticleSystemNode::lifeVariance, &HvParticleSystemNode::size,
    &HvParticleSystemNode::sizeVariance, &HvParticleSystemNode::speed, &HvParticleSystemNode::speedVariance};

} // namespace

// Covers an element destroyed while it still holds its node; after OnRelease node_ is null and the
// delete does nothing.
HvParticleElement::~HvParticleElement()
{
    delete node_;
}

HvParticleElement* HvParticleElement::Create(const HvVector3& localPosition, const HvVector3& localDirection,
                                             HvTransformNode* owner, HvRoom* room, int32_t roomId, float scale,
                                             float delay, float valueA, float valueB, uint8_t byteC)
{
    HvParticleElement* e = Class::Create();
    if (!e) return nullptr;
    // Both pairs start equal but are read in different cases: the local pair is relative to an
    // owner's transform, the fixed pair is used as world values when there is no owner.
    e->localPosition = e->fixedPosition = localPosition;
    e->localDirection = e->fixedDirection = localDirection;
    if (owner) e->AttachTo(owner);
    e->room_ = room;
    // An id without a room is dropped, so roomId is not -1 only if a room was given.
    e->roomId = room ? roomId : -1;
    e->scale = scale;
    e->delay = delay;
    e->valueA = valueA;
    e->valueB = valueB;
    e->byteC = byteC;
    e->startTime = -1.0f;
    return e;
}

void HvParticleElement::UpdateAll(float timeMs)
{
    for (HvEffectElement* e = Live().Head(); e;) {
        // The next link is read before Update, because Update can release e and take it out of the
        // list being walked.
        HvEffectElement* next = HvEffectElementList::Next(e);
        static_cast<HvParticleElement*>(e)->Update(timeMs);
        e = next;
    }
}

void HvParticleElement::DrawAll(HvCamera* camera)
{
    for (HvEffectElement* e = Live().Head(); e; e = HvEffectElementList::Next(e)) {
        auto* p = static_cast<HvParticleElement*>(e);
        // An element still waiting for its delay has started at 0 and is not drawn, although its
        // node already exists.
        if (p->started && p->node_) p->node_->Render(camera, 2);
    }
}

void HvParticleElement::Install()
{
    // Takes the class's default operations and replaces only update and draw. The table is static
    // because its address is handed to the kind registry and has to outlive this call.
    static const HvEffectKindOps ops = [] {
        HvEffectKindOps o = Class::DefaultOps();
        o.update = [](float ms, HvCamera*) { UpdateAll(ms); };
        o.draw = &DrawAll;
        return o;
    }();
    HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::Particle), &ops);
}

HvMatrix3 HvParticleElement::EmitterFrame(const HvVector3& d)
{
    // The cross product with the reference vanishes when d is nearly parallel to it, within about
    // 0.36 degrees at 0.99998, so a second reference takes over there. For d = (0, 0, 1) the
    // columns come out as (1, 0, 0), (0, -1, 0) and (0, 0, 1). Swapping the operands of either
    // cross would flip an axis.
    const HvVector3 r = std::fabs(d.Dot(kEmitterUp)) >= 0.99998f ? HvVector3(0.0f, -1.0f, 0.0f) : kEmitterUp;
    const HvVector3 first = PeUnit(d.Cross(r));
    const HvVector3 second = PeUnit(first.Cross(d));
    HvMatrix3 m;
    m.SetColumn(0, first);
    m.SetColumn(1, second);
    m.SetColumn(2, d);
    return m;
}

// A limit of 0 switches that fade off. The fade-out is tested first and wins where the two ranges
// overlap. With limits 0.25 and 0.75, phase 0.1 gives 0.4, phase 0.5 gives 1 and phase 0.875 gives
// 1 - 0.125 / 0.75, about 0.83; at phase 1 the factor is still about 0.67.
float HvParticleElement::Fade(float phase, float fadeInEnd, float fadeOutStart)
{
    if (phase != phase) return 0.0f; // NaN: a duration that is not finite
    float f = 1.0f;
    if (fadeOutStart != 0.0f && phase >= fadeOutStart) {
        // Divided by the start, not by the span that remains: the fade keeps
        // its authored slope. A start below one half would fall below 0 before
        // the cycle ends (at 0.9 of a start at 0.1, f = -8) and give negative
        // sizes, so f is held within 0..1.
        f = 1.0f - (phase - fadeOutStart) / fadeOutStart;
    } else if (fadeInEnd != 0.0f && phase <= fadeInEnd) {
        f = phase / fadeInEnd;
    }
    if (!(f > 0.0f)) return 0.0f; // NaN too
    return f < 1.0f ? f : 1.0f;
}

void HvParticleElement::SetNode(HvNode* node)
{
    // Setting the node already held must do nothing, or the delete below would destroy the node
    // being kept.
    if (node_ == node) return;
    delete node_;
    node_ = node;
    // The cached system points into the node's tree, so it has to be looked up again whenever the
    // node changes, and becomes null with it.
    system_ = node ? static_cast<HvParticleSystemNode*>(node->FindFirstParticleSystem(true)) : nullptr;
    EffectManager::OwnDraws(system_);
}

// Works out the placement from the owner or the fixed pair itself, so it does not depend on Start
// or FollowOwner having run. The owner's scale goes to the forces as well as to the offset.
void HvParticleElement::PlaceForces()
{
    HvParticleSystemNode* s = System();
    if (!s || (s->affectorsA.Count() == 0 && s->affectorsB.Count() == 0)) return;
    HvVector3 position;
    HvMatrix3 rotation;
    float sc = 1.0f;
    if (HvTransformNode* owner = Owner()) {
        position = owner->worldPosition + PeTurn(owner->worldRotation, localPosition) * owner->worldScale;
        rotation = PeMultiply(owner->worldRotation, EmitterFrame(PeUnit(localDirection)));
        sc = owner->worldScale;
    } else {
        position = fixedPosition;
        rotation = EmitterFrame(PeUnit(fixedDirection));
    }
    for (HvPtrList<HvParticleAffector>* list : {&s->affectorsA, &s->affectorsB})
        for (auto* n = list->Begin(); n; n = n->next)
            if (n->value && !n->value->shared) n->value->Transform(position, rotation, sc);
}

void HvParticleElement::PlaceNode(const HvVector3& position, const HvMatrix3& rotation)
{
    node_->localPosition = position;
    node_->localRotation = rotation;
    node_->UpdateWorld();
}

void HvParticleElement::FollowOwner()
{
    HvTransformNode* owner = Owner();
    // The local offset is turned and scaled by the owner before its position is added: offset (1,
    // 0, 0) on an unrotated owner at (10, 0, 0) with scale 2 gives (12, 0, 0).
    worldPosition = owner->worldPosition + PeTurn(owner->worldRotation, localPosition) * owner->worldScale;
    // Stays in the owner's space despite its name; the owner's rotation enters through the matrix
    // product on the next line.
    worldDirection = localDirection;
    PlaceNode(worldPosition, PeMultiply(owner->worldRotation, EmitterFrame(PeUnit(worldDirection))));
}

void HvParticleElement::ApplyFade(float f)
{
    HvParticleSystemNode* s = System();
    if (!s) return;
    // Multiplies the saved values, not the current ones, so factors do not build up: two frames at
    // 0.5 leave half the size, not a quarter.
    for (int i = 0; i < 6; ++i) s->*kPeBaseFields[i] = f * baseValues[i];
}

namespace {

// Either renderer may be absent. The states are captured once, after both replacements, and only
// if at least one was made.
void TintRenderers(HvParticleSystemNode& s)
{
    // Only the renderer's own sets take states (as the system's renderers do).
    HvRenderDevice* device = HvRenderDevice::Get();
    if (!device || HvGraphNode::StateSetBinding() != &HvRendererStateSets::Instance()) return;
    HvRenderState* tint = device->GetState10(1, HvColor::White, 1.0f);
    if (!tint) return;
    bool tinted = false;
    for (HvGraphNode* r : {static_cast<HvGraphNode*>(s.spriteRenderer), static_cast<HvGraphNode*>(s.triangleRenderer)})
        if (r && r->stateSet) {
            r->stateSet->ReplaceState(tint);
            tinted = true;
        }
    if (tinted) s.CaptureStates(); // the draw uses the states as last captured
}

} // namespace

bool HvParticleElement::Start()
{
    // A loaded element that had already started leaves here, which keeps the base values from the
    // stream. Taking them again would save values that a fade had already reduced.
    if (started) return true;
    HvParticleSystemNode* s = System();
    if (!node_ || !s) {
        // The element may be reused after this, so a caller must not touch it once false is
        // returned.
        Release(this);
        return false;
    }
    // The three start switches: playing, a restart on the next step and
    // drawn.
    s->playing = 1;
    s->restartPending = 1;
    s->ownerFlag = 1;
    // Has to happen before the first ApplyFade, which overwrites these same fields.
    for (int i = 0; i < 6; ++i) baseValues[i] = s->*kPeBaseFields[i];
    // The system's renderer took its blend, texture and depth states from
    // its texture's image when the model was read; the element gives it its
    // plain white material (a tint), under which the renderer multiplies the
    // texture by each particle's colour. Without it the texture was drawn
    // alone: a blast's fire and smoke were white puffs.
    TintRenderers(*s);
    if (Owner()) {
        FollowOwner();
    } else {
        worldPosition = fixedPosition;
        worldDirection = fixedDirection;
        PlaceNode(worldPosition, EmitterFrame(PeUnit(worldDirection)));
    }
    // Comes after the placement above, so the node already stands at its start position and
    // rotation when the particles are transformed.
    if (s->rendererKind == HvParticleSystemNode::kModels) {
        s->TransformParticlesToWorld();
        node_->UpdateWorld();
    }
    started = 1;
    return true;
}

void HvParticleElement::Update(float timeMs)
{
    // A negative start time means not yet timed: the clock begins at the first update, not at
    // creation. A non-negative time read from a stream is kept.
    if (startTime < 0.0f) startTime = timeMs;
    age = timeMs - startTime;
    if (age < delay) return;
    if (!Start()) return;
    // With delay 500 and duration 2000 the element is released at the first update whose age
    // exceeds 2500. A duration of 0 ends it at the first update past the delay.
    if (!endless && delay + duration < age) {
        Release(this);
        return;
    }
    if (Owner()) FollowOwner();
    if (!endless) {
        // The test avoids a division by zero. With delay 500, duration 2000 and age 1500 the phase
        // is 0.5, and the system below is stepped to 1000 × 4.8 = 4800 ticks.
        const float phase = duration > 0.0f ? std::fmod(age - delay, duration) / duration : 0.0f;
        ApplyFade(Fade(phase, fadeInEnd, fadeOutStart));
    }
    float elapsed = age - delay;
    if (!(elapsed > 0.0f)) elapsed = 0.0f;
    // The system receives the total time since the delay ended, not the step since the last frame.
    if (HvParticleSystemNode* s = System()) s->Update(elapsed * kTicksPerMs);
}

void HvParticleElement::DetachOwner(HvTransformNode*)
{
    // The argument is ignored in favour of the current owner. The callback runs last, when the
    // link and the id are already cleared.
    if (HvTransformNode* owner = Owner()) HvEffectElement::DetachOwner(owner);
    ownerId = -1;
    if (ownerLost) ownerLost(this);
}

void HvParticleElement::SetRoom(const void* room, int32_t id)
{
    if (room == room_) return;
    room_ = static_cast<HvRoom*>(const_cast<void*>(room));
    roomId = room_ ? id : -1;
}

void HvParticleElement::OnRelease()
{
    // Deletes the node and clears the cached system with it. The resets that follow repeat the
    // member initialisers, so a reused element starts like a new one; a changed default must be
    // changed in both places.
    SetNode(nullptr);
    started = 0;
    endless = 0;
    spareFlags[0] = spareFlags[1] = 0;
    duration = 0.0f;
    fadeInEnd = 0.25f;
    fadeOutStart = 0.75f;
    delay = 0.0f;
    spareValue = 1000.0f;
    spareWords[0] = spareWords[1] = 0;
    startTime = age = -1.0f;
    spareCount = 1;
    byteC = 0;
    valueA = valueB = 0.0f;
    scale = 1.0f;
    room_ = nullptr;
    roomId = -1;
    ownerLost = nullptr; // before the owner goes: a release is not a lost owner
    HvEffectElement::OnRelease();
    fixedDirection = fixedPosition = localDirection = localPosition = HvVector3();
    worldDirection = worldPosition = HvVector3();
    for (float& v : baseValues) v = 0.0f;
}

// The order and widths must match WriteBody exactly, as the stream has no field tags. A failure
// can leave earlier fields already changed.
bool HvParticleElement::ReadBody(std::istream& in)
{
    uint8_t hasNode = 0;
    if (!ReadLE(in, started) || !ReadLE(in, scale) || !PeReadV(in, localPosition) || !PeReadV(in, fixedPosition) ||
        !PeReadV(in, localDirection) || !PeReadV(in, fixedDirection) || !ReadLE(in, ownerId) || !ReadLE(in, roomId) ||
        !ReadLE(in, hasNode))
        return false;
    if (hasNode) {
        // The unique_ptr frees the node if it fails to read or holds no particle system; ownership
        // passes to the element only at SetNode.
        auto node = std::make_unique<HvNode>();
        if (!node->Read(in) || !node->FindFirstParticleSystem(true)) return false;
        node->CaptureStates();
        node->UpdateWorld();
        SetNode(node.release());
    } else {
        SetNode(nullptr);
    }
    for (float& v : baseValues)
        if (!ReadLE(in, v)) return false;
    if (!ReadLE(in, spareFlags[0]) || !ReadLE(in, spareFlags[1]) || !ReadLE(in, valueA) || !ReadLE(in, valueB) ||
        !ReadLE(in, duration) || !ReadLE(in, fadeInEnd) || !ReadLE(in, fadeOutStart) || !ReadLE(in, delay) ||
        !ReadLE(in, endless) || !ReadLE(in, spareValue) || !ReadLE(in, spareWords[0]) ||
        !ReadLE(in, spareWords[1]) || !ReadLE(in, startTime) || !ReadLE(in, spareCount) || !ReadLE(in, byteC))
        return false;
    // Links the stream does not carry come back through the restore step.
    room_ = nullptr;
    return true;
}

// The age and the world position are left out: Update derives the age from the start time, and
// FollowOwner recomputes the position when there is an owner.
void HvParticleElement::WriteBody(std::ostream& out) const
{
    WriteLE(out, started);
    WriteLE(out, scale);
    PeWriteV(out, localPosition);
    PeWriteV(out, fixedPosition);
    PeWriteV(out, localDirection);
    PeWriteV(out, fixedDirection);
    WriteLE(out, ownerId);
    WriteLE(out, roomId);
    WriteLE(out, uint8_t(node_ ? 1 : 0));
    if (node_) node_->Write(out);
    for (float v : baseValues) WriteLE(out, v);
    WriteLE(out, spareFlags[0]);
    WriteLE(out, spareFlags[1]);
    WriteLE(out, valueA);
    WriteLE(out, valueB);
    WriteLE(out, duration);
    WriteLE(out, fadeInEnd);
    WriteLE(out, fadeOutStart);
    WriteLE(out, delay);
    WriteLE(out, endless);
    WriteLE(out, spareValue);
    WriteLE(out, spareWords[0]);
    WriteLE(out, spareWords[1]);
    WriteLE(out, startTime);
    WriteLE(out, spareCount);
    WriteLE(out, byteC);
}
