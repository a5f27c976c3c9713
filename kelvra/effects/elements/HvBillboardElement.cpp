#include "effects/elements/HvBillboardElement.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <typeinfo>

#include "effects/EffectManager.h"
#include "effects/elements/HvEffectBatches.h"
#include "foundation/HvStreamIO.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvLODNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"

namespace {

// The file's pi, for the model's fixed turn.
const float kBillboardPi = 3.14159265358979f;

HvEffectBatches& BillboardBatches()
{
    static HvEffectBatches batches;
    return batches;
}

} // namespace

HvGeometryNode* HvBatchableBillboardModel(const HvBillboardNode* node)
{
    if (!node || node->children.Count() != 1) return nullptr;
    // Asked for every billboard and halo each frame: the model is a plain
    // geometry node, told by its type without the cast's walk.
    HvTransformNode* child = node->children[0];
    auto* model = child && typeid(*child) == typeid(HvGeometryNode) ? static_cast<HvGeometryNode*>(child)
                                                                     : dynamic_cast<HvGeometryNode*>(child);
    if (!model || model->parts.Count() != 1 || model->sharedInstance) return nullptr;
    return model;
}

void HvGiveBillboardTexCoords(HvGeometryNode& model)
{
    float extent = 0.0f;
    for (const HvVector3& p : model.positions) extent = std::max({extent, std::fabs(p.y), std::fabs(p.z)});
    if (!(extent > 0.0f)) return;
    for (HvMeshPart* part : model.parts) {
        if (!part || part->texSetCount > 0) continue;
        part->texSetCount = 1;
        for (int32_t k = 0; k < part->VertexCount(); ++k)
            if (const HvVector3* p = part->GetPositionPointer(k))
                part->SetTexCoord(k, 0.5f + 0.5f * p->y / extent, 0.5f - 0.5f * p->z / extent, 0);
        part->ChooseVertexFormat();
        part->deviceDirty = 1;
    }
    model.deviceDirty = 1;
}

HvBillboardElement::HvBillboardElement()
{
    elementKind = static_cast<uint32_t>(HvEffectElementKind::Billboard);
}

HvBillboardElement::~HvBillboardElement()
{
    anchor.Drop(this);
    delete node;
}

void HvBillboardElement::Install()
{
    static const HvEffectKindOps ops = [] {
        HvEffectKindOps o = Class::DefaultOps();
        o.update = [](float ms, HvCamera* camera) { UpdateAll(ms, camera); };
        o.draw = &DrawAll;
        o.releaseAll = &ReleaseAll;
        return o;
    }();
    HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::Billboard), &ops);
}

bool HvBillboardElement::ReleaseAll(bool keepPersistent)
{
    Class::ReleaseAll(keepPersistent);
    if (Class::Live().Count() == 0) BillboardBatches().Clear();
    return true;
}

const HvArray<HvMeshBatch*>& HvBillboardElement::Batches()
{
    return BillboardBatches().All();
}

HvBillboardElement* HvBillboardElement::Create(const Args& a)
{
    HvBillboardElement* e = Class::Create();
    if (!e) return nullptr;
    // A pooled element keeps what Release does not reset: the construction's
    // values first.
    e->sourceBlend = 2;
    e->destinationBlend = 3;
    e->spareFlag = 0;
    e->duration = 1000.0f;
    e->spare[0] = e->spare[1] = 0.0f;
    e->frameCount = 0;
    e->position = a.position;
    e->anchor.Follow(e, a.anchor);
    e->room.Set(a.room);
    e->scale = a.scale;
    e->delay = a.delay;
    e->startTime = -1.0f;
    return e;
}

HvEffectElement* HvBillboardElement::CreateOfType(int32_t global, const void* args)
{
    if (!args) return nullptr;
    HvBillboardElement* e = Create(*static_cast<const Args*>(args));
    if (!e) return nullptr;
    e->SetSaved(false);
    const HvEffectTypeFrames& t = EffectManager::TypeFrames(global);
    // The type's frame time is each frame's: the flip-book runs once over
    // all of them (a plain texture: one frame, a second).
    e->duration = t.frameMs * float(t.count > 0 ? t.count : 1);
    e->frameCount = uint32_t(t.count);
    e->sourceBlend = t.source;
    e->destinationBlend = t.destination;
    EffectManager::FillFrames(global, e->frames);
    return e;
}

void HvBillboardElement::RestoreOfType(int32_t global, HvEffectElement* element)
{
    auto* e = dynamic_cast<HvBillboardElement*>(element);
    if (!e) return;
    EffectManager::FillFrames(global, e->frames);
    const int32_t anchorId = e->anchor.id;
    e->anchor.id = -1;
    if (anchorId != -1 && !e->started) e->anchor.Follow(e, EffectManager::FindHost(anchorId));
    if (e->room.id != -1)
        if (HvScene* scene = HvScene::Current(); scene && e->room.id < scene->rooms.Count())
            e->room.room = scene->rooms[e->room.id];
    e->shownFrame = -1;
}

void HvBillboardElement::UpdateAll(float timeMs, HvCamera*)
{
    for (HvEffectElement* e = Class::Live().Head(); e;) {
        HvEffectElement* next = HvEffectElementList::Next(e);
        static_cast<HvBillboardElement*>(e)->Update(timeMs);
        e = next;
    }
}

void HvBillboardElement::DrawAll(HvCamera* camera)
{
    HvEffectBatches& batches = BillboardBatches();
    batches.ClearMarks();
    // The node turns its model to the camera; a batched model marks its
    // entry and is placed there by the matrix it was turned to.
    for (HvEffectElement* e = Class::Live().Head(); e; e = HvEffectElementList::Next(e)) {
        auto* b = static_cast<HvBillboardElement*>(e);
        if (!b->started || !b->node) continue;
        b->node->Render(camera, 2);
        if (HvGeometryNode* model = HvBatchableBillboardModel(b->node)) HvEffectBatches::Place(*model);
    }
    batches.Flush();
}

int32_t HvBillboardElement::FrameAt(float elapsed) const
{
    // A duration of 0 would divide by zero: the first frame then.
    if (!(duration > 0.0f)) return 0;
    const int32_t frame = int32_t(std::fmod(elapsed - delay, duration) / duration * float(frameCount));
    return frame < 0 ? 0 : frame;
}

void HvBillboardElement::Update(float t)
{
    if (startTime < 0.0f) startTime = t;
    const float elapsed = t - startTime;
    if (!(elapsed > delay)) return;
    if (!started && !Start()) {
        Release(this);
        return;
    }
    if (delay + duration < elapsed) {
        Release(this);
        return;
    }
    const int32_t frame = FrameAt(elapsed);
    if (frame < frames.Count() && frame != shownFrame && node) {
        shownFrame = frame;
        HvAddNodeState(*node, static_cast<HvRenderState*>(frames[frame]));
        node->CaptureStates(); // the draw uses the states as last captured
        if (HvGeometryNode* model = HvBatchableBillboardModel(node)) BillboardBatches().Rejoin(*model);
    }
}

bool HvBillboardElement::Start()
{
    HvEffectResources* resources = EffectManager::Resources();
    void* loaded = resources ? resources->LoadBillboardModel(HvString(kModelFile)) : nullptr;
    auto* model = static_cast<HvGeometryNode*>(loaded);
    if (!model) return false;
    // The model lies turned -pi/2 about x.
    const float a = -kBillboardPi / 2.0f, c = std::cos(a), s = std::sin(a);
    model->localRotation = HvMatrix3{1, 0, 0, 0, c, s, 0, -s, c};
    if (model->parts.Count() > 0 && model->parts[0]) model->parts[0]->SetColourAll(HvVertexColour{1, 1, 1, 1});
    HvGiveBillboardTexCoords(*model);
    model->UpdateBounds();
    delete node;
    node = new HvBillboardNode;
    node->AddChild(model);
    if (HvRenderDevice* device = HvRenderDevice::Get()) {
        HvAddNodeState(*node, device->GetState0(0, sourceBlend, destinationBlend));
        HvAddNodeState(*node, device->GetState11(1, 3, 0, 0, 0));
    }
    node->localScale = scale;
    node->CaptureStates();
    // Placed once: the anchor is not followed after the start.
    if (anchor.node) {
        position = HvFollowedNode::Place(*anchor.node, position);
        anchor.Drop(this);
    }
    node->localPosition = position;
    node->UpdateTransform();
    if (HvGeometryNode* batchable = HvBatchableBillboardModel(node)) BillboardBatches().Join(*batchable, true);
    shownFrame = -1;
    started = 1;
    return true;
}

void HvBillboardElement::DetachOwner(HvTransformNode* n)
{
    if (n && n == anchor.node) {
        position = HvFollowedNode::Place(*n, position);
        anchor.Drop(this);
    }
    HvEffectElement::DetachOwner(n);
}

void HvBillboardElement::OnRelease()
{
    if (started) {
        delete node;
        node = nullptr;
        started = 0;
    }
    delay = 0.0f;
    scale = 1.0f;
    room.Set(nullptr);
    anchor.Drop(this);
    position = HvVector3();
    frames.SetSize(0);
    shownFrame = -1;
    HvEffectElement::OnRelease();
}

void HvBillboardElement::WriteBody(std::ostream& out) const
{
    WriteLE(out, started);
    WriteLE(out, scale);
    WriteLE(out, position.x);
    WriteLE(out, position.y);
    WriteLE(out, position.z);
    WriteLE(out, anchor.id);
    WriteLE(out, room.id);
    const uint8_t hasNode = node ? 1 : 0;
    WriteLE(out, hasNode);
    if (node) node->Write(out);
    WriteLE(out, delay);
    WriteLE(out, spareFlag);
    WriteLE(out, duration);
    WriteLE(out, spare[0]);
    WriteLE(out, spare[1]);
    WriteLE(out, startTime);
    WriteLE(out, frameCount);
}

bool HvBillboardElement::ReadBody(std::istream& in)
{
    uint8_t hasNode = 0;
    if (!ReadLE(in, started) || !ReadLE(in, scale) || !ReadLE(in, position.x) || !ReadLE(in, position.y) ||
        !ReadLE(in, position.z) || !ReadLE(in, anchor.id) || !ReadLE(in, room.id) || !ReadLE(in, hasNode))
        return false;
    if (hasNode) {
        auto* fresh = new HvBillboardNode;
        if (!fresh->Read(in)) {
            delete fresh;
            started = 0;
            return false;
        }
        fresh->UpdateTransform();
        delete node;
        node = fresh;
        if (HvGeometryNode* model = HvBatchableBillboardModel(node)) BillboardBatches().Join(*model, true);
    }
    // A started billboard needs its node, and only a started one has one.
    if (started && !node) return false;
    if (!started && node) {
        delete node;
        node = nullptr;
    }
    return ReadLE(in, delay) && ReadLE(in, spareFlag) && ReadLE(in, duration) && ReadLE(in, spare[0]) &&
           ReadLE(in, spare[1]) && ReadLE(in, startTime) && ReadLE(in, frameCount);
}
