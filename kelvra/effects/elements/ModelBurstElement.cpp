/*
 * Keeps each burst in two stages held by two pointers: a node waits in prepared_ until the first
 * update past the delay, then Activate copies the pointer to node_, fixes the burst's place and
 * joins it to a batch. From then on both pointers name one node, so the code that deletes compares
 * them first. Update drives the stages and ends the burst, and DrawAll recounts the batch members
 * before it renders. The stream functions store whichever node the current stage uses, and
 * pointers to the source, owner and room are not written.
 */
#include "effects/elements/ModelBurstElement.h"

#include <istream>
#include <memory>
#include <ostream>

#include "foundation/HvStreamIO.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/nodes/HvNode.h"
#include "effects/EffectManager.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "scene/primitives/HvTriangleListNode.h"

namespace {

// Stops at the first component that fails, so v may be left partly overwritten.
bool MbReadVec(std::istream& in, HvVector3& v)
{
    return ReadLE(in, v.x) && ReadLE(in, v.y) && ReadLE(in, v.z);
}

void MbWriteVec(std::ostream& out, const HvVector3& v)
{
    WriteLE(out, v.x);
    WriteLE(out, v.y);
    WriteLE(out, v.z);
}

// Tests the device too, because MbTakeSourceStates calls GetState6 on it with no check of its own.
bool MbRendererSets(const HvGraphNode& node)
{
    return HvRenderDevice::Get() && node.stateSet &&
           HvGraphNode::StateSetBinding() == &HvRendererStateSets::Instance();
}

// The source mesh's states of the kinds the pieces take (base texture,
// blend, fog, material), then a cull state of its own.
void MbTakeSourceStates(HvGraphNode& mesh, const HvGeometryNode* source)
{
    if (!MbRendererSets(mesh)) return;
    // Only the source's first part is consulted. With no source or no parts the mesh still gets
    // the cull state.
    const HvMeshPart* first = source && source->parts.Count() > 0 ? source->parts[0] : nullptr;
    if (first && MbRendererSets(*first))
        for (uint32_t kind : {uint32_t(HvRenderState::kBaseTexture), uint32_t(HvRenderState::kBlend), 4u, 7u})
            if (HvRenderState* s = first->stateSet->FindState(kind)) mesh.stateSet->AddState(s);
    if (HvRenderState* cull = HvRenderDevice::Get()->GetState6(0)) mesh.stateSet->AddState(cull);
    mesh.CaptureStates();
}

const void* MbTextureOf(const HvGraphNode& mesh)
{
    // Null is a usable batch texture: meshes without a base texture share a batch when their keys
    // match.
    return MbRendererSets(mesh) ? mesh.stateSet->FindState(HvRenderState::kBaseTexture) : nullptr;
}

} // namespace

HvModelBurstElement::~HvModelBurstElement()
{
    delete node_;
    // After activation both pointers name one node, and this test keeps it from being deleted
    // twice.
    if (prepared_ != node_) delete prepared_;
}

HvModelBurstElement* HvModelBurstElement::Create(const HvVector3& at, const HvVector3& along, HvGeometryNode* model,
                                                 HvTransformNode* owner, HvRoom* room, int32_t id, float delayMs)
{
    HvModelBurstElement* e = Class::Create();
    if (!e) return nullptr;
    e->position = at;
    e->direction = along;
    e->source = model;
    e->burstOwner_ = owner;
    // The id outlives the pointer: Activate clears burstOwner_, while WriteBody still stores
    // ownerId.
    e->ownerId = owner ? owner->hostId : -1;
    e->room_ = room;
    e->roomId = room ? id : -1;
    e->delay = delayMs;
    // A negative start marks a burst not yet timed, so the delay runs from the first update and
    // not from creation.
    e->startTime = -1.0f;
    return e;
}

bool HvModelBurstElement::ReleaseAll(bool keepPersistent)
{
    Class::ReleaseAll(keepPersistent);
    // Elements that stay may still point into the batches, so these are deleted only when nothing
    // is kept.
    if (!keepPersistent) {
        for (int32_t i = 0; i < s_batches.Count(); ++i) delete s_batches[i];
        s_batches.SetSize(0);
    }
    return true;
}

void HvModelBurstElement::UpdateAll(float timeMs)
{
    for (HvEffectElement* e = Live().Head(); e;) {
        // Taken before the update, which may release e and take it off the list.
        HvEffectElement* next = HvEffectElementList::Next(e);
        static_cast<HvModelBurstElement*>(e)->Update(timeMs);
        e = next;
    }
}

void HvModelBurstElement::DrawAll(HvCamera* camera)
{
    ResetBatches();
    for (HvEffectElement* e = Live().Head(); e; e = HvEffectElementList::Next(e)) {
        auto* b = static_cast<HvModelBurstElement*>(e);
        if (!b->activated || !b->node_) continue;
        if (b->batch_) ++b->batch_->meshes;
        b->node_->Render(camera, 2);
    }
}

void HvModelBurstElement::Install()
{
    // Static because the kind registry is handed the table's address.
    static const HvEffectKindOps ops = [] {
        HvEffectKindOps o = Class::DefaultOps();
        o.update = [](float ms, HvCamera*) { UpdateAll(ms); };
        o.draw = &DrawAll;
        o.releaseAll = &ReleaseAll;
        return o;
    }();
    HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::ModelBurst), &ops);
}

HvModelBurstElement::Batch* HvModelBurstElement::FindBatch(const void* texture, uint32_t key)
{
    // Textures are compared by address: two state objects with equal contents get separate
    // batches.
    for (int32_t i = 0; i < s_batches.Count(); ++i)
        if (s_batches[i]->texture == texture && s_batches[i]->key == key) return s_batches[i];
    return nullptr;
}

HvModelBurstElement::Batch* HvModelBurstElement::AddBatch(const void* texture, uint32_t key)
{
    auto* b = new Batch{texture, key, 0};
    // A failed append yields null, which JoinBatch stores and DrawAll skips when counting.
    if (s_batches.Append(b) < 0) {
        delete b;
        return nullptr;
    }
    return b;
}

void HvModelBurstElement::ResetBatches()
{
    // Only the counts go back to 0; the batches stay where they are, so the elements' batch_
    // pointers remain valid.
    for (int32_t i = 0; i < s_batches.Count(); ++i) s_batches[i]->meshes = 0;
}

void HvModelBurstElement::SetPreparedNode(HvNode* node)
{
    // Setting the same node again must do nothing, or the delete below would destroy the node
    // being kept.
    if (prepared_ == node) return;
    if (prepared_ != node_) delete prepared_;
    prepared_ = node;
    if (node) EffectManager::OwnDraws(static_cast<HvParticleSystemNode*>(node->FindFirstParticleSystem(true)));
}

HvParticleSystemNode* HvModelBurstElement::System() const
{
    return node_ ? static_cast<HvParticleSystemNode*>(node_->FindFirstParticleSystem(true)) : nullptr;
}

void HvModelBurstElement::JoinBatch()
{
    HvParticleSystemNode* s = System();
    HvTriangleListNode* mesh = s ? s->triangleRenderer : nullptr;
    // Without a triangle mesh the burst joins no batch, yet DrawAll still renders its node.
    if (!mesh) return;
    const void* texture = MbTextureOf(*mesh);
    const uint32_t key = uint32_t(mesh->texSetCount);
    batch_ = FindBatch(texture, key);
    if (!batch_) batch_ = AddBatch(texture, key);
}

bool HvModelBurstElement::Activate()
{
    // Later updates leave here, so the position is turned into world space once only.
    if (activated) return true;
    if (!prepared_) {
        // The element is gone after this, so a caller that gets false must not touch it again.
        Release(this);
        return false;
    }
    node_ = prepared_;
    HvParticleSystemNode* s = System();
    if (s) {
        s->playing = 1;
        s->restartPending = 1;
        s->ownerFlag = 1;
        if (s->triangleRenderer) MbTakeSourceStates(*s->triangleRenderer, source);
    }
    if (burstOwner_) {
        // With an owner, position is an offset in the owner's frame until here and a world point
        // afterwards. For an unrotated owner at (10, 0, 0) with scale 2, an offset of (1, 0, 0)
        // becomes (12, 0, 0).
        HvVector3 turned;
        HvMatrix3::Transform(turned, burstOwner_->worldRotation, position);
        position = burstOwner_->worldPosition + turned * burstOwner_->worldScale;
        burstOwner_ = nullptr; // not read again: the owner need not outlive the burst
    }
    node_->localPosition = position;
    node_->CaptureStates();
    node_->UpdateWorld();
    // Joined only after the source states are in place, since the base texture is half of the
    // batch's key.
    JoinBatch();
    activated = 1;
    return true;
}

void HvModelBurstElement::Update(float timeMs)
{
    // With a first update at 12000 ms, a delay of 300 and a duration of 5000, activation comes at
    // the first update from 12300 on and release at the first one past 17300.
    if (startTime < 0.0f) startTime = timeMs;
    const float age = timeMs - startTime;
    if (age < delay) return;
    if (!Activate()) return;
    // Tested after activation, so an update that jumps past the whole duration activates the burst
    // and releases it in one call.
    if (delay + duration < age) {
        Release(this);
        return;
    }
    float elapsed = age - delay;
    // Written as a negated test so that a NaN also becomes 0.
    if (!(elapsed > 0.0f)) elapsed = 0.0f;
    // The system gets the total time since the delay, not the step since the last update: 1000 ms
    // is passed as 4800 ticks.
    if (HvParticleSystemNode* s = System()) s->Update(elapsed * kTicksPerMs);
}

void HvModelBurstElement::OnRelease()
{
    if (prepared_ != node_) delete prepared_;
    delete node_;
    node_ = prepared_ = nullptr;
    // Only the pointer is dropped; the batch belongs to s_batches and may serve other bursts.
    batch_ = nullptr;
    activated = 0;
    burstOwner_ = nullptr;
    room_ = nullptr;
    roomId = -1;
    source = nullptr;
    position = direction = HvVector3();
    textureStates.SetSize(0);
    delay = 0.0f;
    duration = kDefaultDuration;
    startTime = -1.0f;
    spareCount = 1;
    flags[0] = flags[1] = flags[2] = 0;
    HvEffectElement::OnRelease();
}

bool HvModelBurstElement::ReadBody(std::istream& in)
{
    uint8_t hasNode = 0;
    if (!ReadLE(in, activated) || !MbReadVec(in, position) || !MbReadVec(in, direction) || !ReadLE(in, hasNode))
        return false;
    // Nodes held before are deleted only once the head has been read; a failure above leaves them
    // in place.
    if (prepared_ != node_) delete prepared_;
    delete node_;
    node_ = prepared_ = nullptr;
    if (hasNode) {
        // Held by a unique_ptr so that either failed test below frees the half-read node.
        auto node = std::make_unique<HvNode>();
        if (!node->Read(in) || !node->FindFirstParticleSystem(true)) return false;
        node->CaptureStates();
        node->UpdateWorld();
        // A burst saved before its activation takes its node over later.
        (activated ? node_ : prepared_) = node.release();
    }
    uint32_t again = 0;
    // The repeated spare count goes to a local and is dropped; it must still be consumed to leave
    // the stream at the end of the body.
    if (!ReadLE(in, ownerId) || !ReadLE(in, roomId) || !ReadLE(in, delay) || !ReadLE(in, duration) ||
        !ReadLE(in, startTime) || !ReadLE(in, spareCount) || !ReadLE(in, flags[0]) || !ReadLE(in, flags[1]) ||
        !ReadLE(in, flags[2]) || !ReadLE(in, again))
        return false;
    if (activated && !node_) activated = 0; // nothing to take over: released at its next update
    // A node still waiting in prepared_ joins its batch later, in Activate.
    if (node_) JoinBatch();
    source = nullptr; // re-linked, with owner and room, by the restore step
    return true;
}

void HvModelBurstElement::WriteBody(std::ostream& out) const
{
    WriteLE(out, activated);
    MbWriteVec(out, position);
    MbWriteVec(out, direction);
    // A burst saved during its delay stores the prepared node, which ReadBody puts back in
    // prepared_ because activated is 0.
    const HvNode* stored = activated ? node_ : prepared_;
    WriteLE(out, uint8_t(stored ? 1 : 0));
    if (stored) stored->Write(out);
    WriteLE(out, ownerId);
    WriteLE(out, roomId);
    WriteLE(out, delay);
    WriteLE(out, duration);
    WriteLE(out, startTime);
    WriteLE(out, spareCount);
    WriteLE(out, flags[0]);
    WriteLE(out, flags[1]);
    WriteLE(out, flags[2]);
    WriteLE(out, spareCount);
}
