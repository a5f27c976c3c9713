#include "effects/elements/HvLightHaloElement.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

#include "effects/EffectManager.h"
#include "effects/elements/HvBillboardElement.h"
#include "effects/elements/HvEffectBatches.h"
#include "foundation/HvGeometry.h"
#include "foundation/HvStreamIO.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvLODNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"

namespace {

HvEffectBatches& HaloBatches()
{
    static HvEffectBatches batches;
    return batches;
}

} // namespace

HvHaloElement::HvHaloElement()
{
    elementKind = static_cast<uint32_t>(HvEffectElementKind::Halo);
}

HvHaloElement::~HvHaloElement()
{
    delete node;
}

void HvHaloElement::Install()
{
    static const HvEffectKindOps ops = [] {
        HvEffectKindOps o = Class::DefaultOps();
        o.releaseAll = &ReleaseAll;
        o.update = [](float ms, HvCamera*) { UpdateAll(ms); };
        o.draw = &DrawAll;
        return o;
    }();
    HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::Halo), &ops);
}

HvHaloElement* HvHaloElement::Create(const Args& a)
{
    HvHaloElement* e = Class::Create();
    if (!e) return nullptr;
    e->localPosition = e->worldPosition = a.position;
    e->direction = a.direction;
    e->directional = std::fabs(a.direction.x) > 1e-6f || std::fabs(a.direction.y) > 1e-6f ||
                             std::fabs(a.direction.z) > 1e-6f
                         ? 1
                         : 0;
    e->AttachTo(a.owner);
    e->room.Set(a.room);
    e->size = a.size;
    e->maxSize = a.maxSize;
    e->colour = HvColor{a.colour[0], a.colour[1], a.colour[2], a.colour[3]};
    e->delay = a.delay;
    e->startTime = -1.0f;
    e->on = 1;
    return e;
}

bool HvHaloElement::ReleaseAll(bool keepPersistent)
{
    for (HvEffectElement* e = Class::Live().Head(); e;) {
        HvEffectElement* next = HvEffectElementList::Next(e);
        auto* h = static_cast<HvHaloElement*>(e);
        if (keepPersistent && h->persistent) {
            // Kept: its occlusion is asked again soon after.
            h->sampleDue = 0;
            h->lastSampleTime = -100.0f;
        } else {
            Release(h);
        }
        e = next;
    }
    if (Class::Live().Count() == 0) HaloBatches().Clear();
    return true;
}

const HvArray<HvMeshBatch*>& HvHaloElement::Batches()
{
    return HaloBatches().All();
}

HvEffectElement* HvHaloElement::CreateOfType(int32_t global, const void* args)
{
    if (!args) return nullptr;
    HvHaloElement* e = Create(*static_cast<const Args*>(args));
    if (!e) return nullptr;
    const HvEffectTypeFrames& t = EffectManager::TypeFrames(global);
    e->animated = 1;
    e->frameCount = uint32_t(t.count);
    // The animation's period is the frames' time; a plain texture (0 ms)
    // keeps the default life, so that the frame step never divides by 0.
    if (t.frameMs * float(t.count) > 0.0f) e->life = t.frameMs * float(t.count);
    e->sourceBlend = t.source;
    e->destinationBlend = t.destination;
    EffectManager::FillFrames(global, e->frames);
    return e;
}

void HvHaloElement::RestoreOfType(int32_t global, HvEffectElement* element)
{
    auto* e = dynamic_cast<HvHaloElement*>(element);
    if (!e) return;
    EffectManager::FillFrames(global, e->frames);
    if (e->ownerId != -1) {
        const int32_t id = e->ownerId;
        e->ownerId = -1;
        e->AttachTo(EffectManager::FindHost(id));
    }
    if (e->room.id != -1)
        if (HvScene* scene = HvScene::Current(); scene && e->room.id < scene->rooms.Count())
            e->room.room = scene->rooms[e->room.id];
    e->shownFrame = -1;
}

void HvHaloElement::UpdateAll(float timeMs)
{
    for (HvEffectElement* e = Class::Live().Head(); e;) {
        HvEffectElement* next = HvEffectElementList::Next(e);
        static_cast<HvHaloElement*>(e)->Update(timeMs);
        e = next;
    }
}

void HvHaloElement::DrawAll(HvCamera* camera)
{
    HvEffectBatches& batches = HaloBatches();
    batches.ClearMarks();
    for (HvEffectElement* e = Class::Live().Head(); e; e = HvEffectElementList::Next(e)) {
        auto* h = static_cast<HvHaloElement*>(e);
        if (!h->nodeBuilt) continue;
        h->Draw(camera);
        // Placed by this frame's matrix, or as a point when not drawn.
        if (HvGeometryNode* model = HvBatchableBillboardModel(h->node)) HvEffectBatches::Place(*model);
    }
    batches.Flush();
}

void HvHaloElement::SetOnAll(bool value)
{
    for (HvEffectElement* e = Class::Live().Head(); e; e = HvEffectElementList::Next(e))
        static_cast<HvHaloElement*>(e)->on = value ? 1 : 0;
}

void HvHaloElement::Place()
{
    if (HvTransformNode* owner = Owner()) worldPosition = HvFollowedNode::Place(*owner, localPosition);
    if (node) {
        node->localPosition = worldPosition;
        node->UpdateTransform();
    }
}

void HvHaloElement::Update(float t)
{
    if (!on) return;
    if (startTime < 0.0f) startTime = t;
    age = t - startTime;
    if (!(age > delay)) return;
    if (!nodeBuilt && !BuildNode()) {
        Release(this);
        return;
    }
    if (!endless && age > delay + life) {
        Release(this);
        return;
    }
    if (Owner()) Place();
    if (!sampleDue && age - lastSampleTime > kSampleEveryMs) {
        sampleDue = 1;
        lastSampleTime = age;
    }
    if (frames.Count() > 1 && life > 0.0f) {
        int32_t frame = int32_t(std::fmod(age - delay, life) / life * float(frameCount));
        frame = std::clamp(frame, 0, frames.Count() - 1);
        if (frame != shownFrame) {
            shownFrame = frame;
            HvAddNodeState(*node, static_cast<HvRenderState*>(frames[frame]));
            node->CaptureStates();
            if (HvGeometryNode* model = HvBatchableBillboardModel(node)) HaloBatches().Rejoin(*model);
        }
    }
}

bool HvHaloElement::BuildNode()
{
    HvEffectResources* resources = EffectManager::Resources();
    void* loaded = resources ? resources->LoadBillboardModel(HvString(kModelFile)) : nullptr;
    auto* model = static_cast<HvGeometryNode*>(loaded);
    if (!model) return false;
    for (HvMeshPart* part : model->parts)
        if (part) part->SetColourAll(HvVertexColour{colour.red, colour.green, colour.blue, colour.alpha});
    HvGiveBillboardTexCoords(*model);
    model->UpdateBounds();
    delete node;
    node = new HvBillboardNode;
    node->AddChild(model);
    if (HvRenderDevice* device = HvRenderDevice::Get()) {
        HvAddNodeState(*node, device->GetState0(0, sourceBlend, destinationBlend));
        HvAddNodeState(*node, device->GetState11(0, 3, 0, 0, 0));
    }
    if (frames.Count() > 0) {
        HvAddNodeState(*node, static_cast<HvRenderState*>(frames[0]));
        shownFrame = 0;
    }
    node->localScale = maxSize * size;
    node->CaptureStates();
    nodeBuilt = 1;
    Place();
    if (HvGeometryNode* batchable = HvBatchableBillboardModel(node)) HaloBatches().Join(*batchable, true);
    return true;
}

float HvHaloElement::DistanceSize(const HvVector3& eye, const HvVector3& view) const
{
    const float d = (worldPosition - eye).Length();
    float s = d - 0.75f > 0.0f ? std::sqrt(d - 0.75f) : 0.0f;
    if (directional && d > 0.0f) {
        HvVector3 axis = direction;
        if (HvTransformNode* owner = Owner()) HvMatrix3::Transform(axis, owner->worldRotation, direction);
        const HvVector3 toEye = (eye - worldPosition) * (1.0f / d);
        const float a = std::acos(std::clamp(toEye.Dot(axis), -1.0f, 1.0f));
        if (a <= kConeAngle) {
            const float k = std::fabs(axis.Dot(view));
            const float m = (5.0f - 1.0f) * (1.0f - a / kConeAngle) + 1.0f;
            s = (k - 0.5f) * 10.0f * m * s + s;
        }
    }
    return std::min(s, maxSize);
}

bool HvHaloElement::Draw(HvCamera* camera)
{
    if (!on || !camera || !node) return false;
    const HvVector3 eye = camera->worldPosition;
    const float d = (worldPosition - eye).Length();
    if (d > camera->farZ) return false;
    if (room.room && !Owner() && !room.room->WasVisited()) return false;
    const float s = DistanceSize(eye, camera->forward);
    node->localScale = s * size;
    node->UpdateTransform();
    const float sphere[4] = {node->worldSphere.centre.x, node->worldSphere.centre.y, node->worldSphere.centre.z,
                             node->worldSphere.radius};
    if (camera->IsSphereCulled(sphere)) return false;
    if (sampleDue && sVisibilitySampler) {
        const float hidden = sVisibilitySampler(worldPosition);
        sampleDue = 0;
        visibility = 1.0f - hidden;
    }
    // A fully visible halo keeps the scale it was culled at: no second
    // transform.
    if (const float scaled = visibility * size * s; scaled != node->localScale) {
        node->localScale = scaled;
        node->UpdateTransform();
    }
    if (!(node->worldScale > 0.0f)) return false;
    node->Render(camera, 2);
    return true;
}

void HvHaloElement::DetachOwner(HvTransformNode* n)
{
    // The halo stays where its node last put it.
    if (n && n == Owner()) {
        worldPosition = HvFollowedNode::Place(*n, localPosition);
        localPosition = worldPosition;
    }
    HvEffectElement::DetachOwner(n);
}

void HvHaloElement::OnRelease()
{
    if (nodeBuilt) {
        delete node;
        node = nullptr;
        nodeBuilt = 0;
    }
    delay = 0.0f;
    size = maxSize = visibility = 1.0f;
    colour = HvColor{1, 1, 1, 1};
    room.Set(nullptr);
    worldPosition = direction = HvVector3();
    directional = 0;
    lastSampleTime = -100.0f;
    sampleDue = 0;
    endless = 0;
    animated = 0;
    life = 1000.0f;
    frames.SetSize(0);
    shownFrame = -1;
    HvEffectElement::OnRelease();
}

void HvHaloElement::WriteBody(std::ostream& out) const
{
    WriteLE(out, nodeBuilt);
    WriteLE(out, size);
    WriteLE(out, maxSize);
    WriteLE(out, colour.red);
    WriteLE(out, colour.green);
    WriteLE(out, colour.blue);
    WriteLE(out, colour.alpha);
    HvWriteVector3(out, localPosition);
    WriteLE(out, directional);
    HvWriteVector3(out, direction);
    WriteLE(out, ownerId);
    WriteLE(out, room.id);
    WriteLE(out, delay);
    WriteLE(out, endless);
    WriteLE(out, life);
    WriteLE(out, startTime);
    WriteLE(out, frameCount);
}

bool HvHaloElement::ReadBody(std::istream& in)
{
    uint8_t built = 0;
    float c[4] = {};
    if (!ReadLE(in, built) || !ReadLE(in, size) || !ReadLE(in, maxSize)) return false;
    for (float& f : c)
        if (!ReadLE(in, f)) return false;
    colour = HvColor{c[0], c[1], c[2], c[3]};
    if (!HvReadVector3(in, localPosition) || !ReadLE(in, directional) || !HvReadVector3(in, direction) || !ReadLE(in, ownerId) ||
        !ReadLE(in, room.id) || !ReadLE(in, delay) || !ReadLE(in, endless) || !ReadLE(in, life) ||
        !ReadLE(in, startTime) || !ReadLE(in, frameCount))
        return false;
    // Rebuilt on the next update; the owner and the room come back through
    // the type's restore.
    worldPosition = localPosition;
    nodeBuilt = 0;
    return true;
}
