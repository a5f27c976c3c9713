#include "effects/elements/HvTracerElement.h"

#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>


#include "effects/EffectManager.h"
#include "effects/elements/HvEffectBatches.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvStreamIO.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"

// ---- followed nodes and rooms --------------------------------------------------

void HvFollowedNode::Follow(HvNodeAttachment* self, HvTransformNode* n)
{
    if (node == n) return;
    Drop(self);
    node = n;
    id = n ? n->hostId : -1;
    if (n) n->AddAttachment(self);
}

void HvFollowedNode::Drop(HvNodeAttachment* self)
{
    if (node) node->RemoveAttachment(self);
    node = nullptr;
    id = -1;
}

HvVector3 HvFollowedNode::Place(const HvTransformNode& n, const HvVector3& local)
{
    HvVector3 turned;
    HvMatrix3::Transform(turned, n.worldRotation, local);
    return n.worldPosition + turned * n.worldScale;
}

void HvWriteVector3(std::ostream& out, const HvVector3& v)
{
    WriteLE(out, v.x);
    WriteLE(out, v.y);
    WriteLE(out, v.z);
}

bool HvReadVector3(std::istream& in, HvVector3& v)
{
    return ReadLE(in, v.x) && ReadLE(in, v.y) && ReadLE(in, v.z);
}

void HvAddNodeState(HvGraphNode& node, HvRenderState* state)
{
    if (node.stateSet && state) node.stateSet->AddState(state);
}

void HvRoomLink::Set(HvRoom* r)
{
    room = r;
    id = r ? r->index : -1;
}

bool HvFinite(const HvVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

HvRoom* HvSceneRoom(int32_t index)
{
    HvScene* scene = HvScene::Current();
    if (!scene || index < 0 || index >= scene->rooms.Count()) return nullptr;
    return scene->rooms[index];
}

void HvLineEnds::RestoreEnds(HvNodeAttachment* self)
{
    const int32_t startId = startNode.id, endId = endNode.id;
    startNode.id = endNode.id = -1;
    if (startId != -1) startNode.Follow(self, EffectManager::FindHost(startId));
    if (endId != -1) endNode.Follow(self, EffectManager::FindHost(endId));
    if (startRoom.id != -1) startRoom.room = HvSceneRoom(startRoom.id);
    if (endRoom.id != -1) endRoom.room = HvSceneRoom(endRoom.id);
}

void HvLineEnds::SetEnds(HvNodeAttachment* self, const HvLineArgs& a)
{
    localStart = worldStart = a.start;
    localEnd = worldEnd = a.end;
    startNode.Follow(self, a.startNode);
    endNode.Follow(self, a.endNode);
    startRoom.Set(a.startRoom);
    endRoom.Set(a.endRoom);
}

void HvLineEnds::PlaceEnds()
{
    currentStart = startNode.node ? HvFollowedNode::Place(*startNode.node, localStart) : worldStart;
    currentEnd = endNode.node ? HvFollowedNode::Place(*endNode.node, localEnd) : worldEnd;
}

void HvLineEnds::DetachEnd(HvNodeAttachment* self, HvTransformNode* n)
{
    if (n && n == startNode.node) {
        worldStart = HvFollowedNode::Place(*n, localStart);
        startNode.Drop(self);
    }
    if (n && n == endNode.node) {
        worldEnd = HvFollowedNode::Place(*n, localEnd);
        endNode.Drop(self);
    }
}

void HvLineEnds::ReleaseEnds(HvNodeAttachment* self)
{
    startNode.Drop(self);
    endNode.Drop(self);
    startRoom.Set(nullptr);
    endRoom.Set(nullptr);
    worldEnd = worldStart = localStart = localEnd = HvVector3();
}

void HvLineEnds::WriteEnds(std::ostream& out) const
{
    for (const HvVector3* v : {&currentStart, &currentEnd, &localStart, &localEnd, &worldStart, &worldEnd})
        HvWriteVector3(out, *v);
    WriteLE(out, startNode.id);
    WriteLE(out, endNode.id);
    WriteLE(out, startRoom.id);
    WriteLE(out, endRoom.id);
}

bool HvLineEnds::ReadEnds(std::istream& in)
{
    for (HvVector3* v : {&currentStart, &currentEnd, &localStart, &localEnd, &worldStart, &worldEnd})
        if (!HvReadVector3(in, *v)) return false;
    return ReadLE(in, startNode.id) && ReadLE(in, endNode.id) && ReadLE(in, startRoom.id) && ReadLE(in, endRoom.id);
}

int32_t HvFrameIndex(float elapsed, float period, uint32_t count, int32_t held)
{
    if (held <= 0 || !(period > 0.0f)) return -1;
    int32_t index = int32_t(std::fmod(elapsed, period) / period * float(count));
    if (index < 0) index = 0;
    if (index >= held) index = held - 1;
    return index;
}

bool HvFacingSide(const HvVector3& s, const HvVector3& D, const HvVector3& eye, bool clampToSegment,
                  HvVector3& direction, HvVector3& c, HvVector3& side)
{
    const float dd = D.LengthSquared();
    if (!(dd > 1e-12f) || !std::isfinite(dd)) return false;
    const HvVector3 dir = D * HvFastInvSqrt(dd);
    float k = (eye - s).Dot(D) / dd;
    if (clampToSegment) k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
    const HvVector3 toEye = eye - (s + D * k);
    const float ee = toEye.LengthSquared();
    if (!(ee > 1e-12f)) return false; // the viewer on the line: no facing side
    c = toEye * HvFastInvSqrt(ee);
    direction = dir;
    side = HvVector3(c.y * dir.z - c.z * dir.y, c.z * dir.x - c.x * dir.z, c.x * dir.y - c.y * dir.x);
    return true;
}

namespace {

// Shapes a streak node to the quad p: its positions, texture coordinates and
// face planes as a new one has them, facing +z until the first shape.
void ShapeStreak(HvGeometryNode& g, const HvVector3 (&p)[4])
{
    for (int i = 0; i < 4; ++i) g.positions[i] = p[i];
    HvMeshPart* part = g.parts[0];
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
        part->Vertex(k).positionIndex = uint32_t(k);
        part->Vertex(k).uv[0] = {uv[k][0], uv[k][1]};
    }
    for (int f = 0; f < 4; ++f) part->Faces()[f].plane = HvPlane{0, 0, 1, 0};
    part->deviceDirty = 1;
    g.deviceDirty = 1;
    g.UpdateBounds();
}

// The streak's node: 4 positions, one part of 4 vertices and 4 faces (front
// and back).
HvGeometryNode* MakeStreakNode(const HvVector3 (&p)[4])
{
    auto* g = new HvGeometryNode;
    g->positions.SetSizeNoCopy(4);
    auto* part = new HvMeshPart;
    part->texSetCount = 1;
    part->SetVertexCount(4);
    part->SetFaceCount(4);
    const uint32_t faces[4][3] = {{0, 1, 2}, {0, 2, 3}, {2, 1, 0}, {3, 2, 0}};
    for (int f = 0; f < 4; ++f)
        for (int c = 0; c < 3; ++c) part->Faces()[f].corner[c] = faces[f][c];
    g->AddPart(part);
    ShapeStreak(*g, p);
    return g;
}

// The streak nodes of released tracers, shaped again for the next ones, so
// a firefight's tracers allocate nothing once enough have flown; freed when
// the last live tracer goes. The pool's elements are not destroyed, so a
// node must not stay with a released element.
constexpr size_t kMostSpareStreaks = 256;

struct SpareStreaks {
    std::vector<HvGeometryNode*> nodes;
    void Free()
    {
        for (HvGeometryNode* g : nodes) delete g;
        nodes.clear();
    }
    ~SpareStreaks() { Free(); }
};

SpareStreaks& Spares()
{
    static SpareStreaks spares;
    return spares;
}

HvEffectBatches& TracerBatches()
{
    static HvEffectBatches batches;
    return batches;
}

// The node's bounds, as UpdateBounds makes them: a streak whose vertices
// are its positions in order has the node's sphere as its part's, computed
// once (it is reshaped every frame).
void UpdateStreakBounds(HvGeometryNode& g)
{
    HvMeshPart* part = g.parts[0];
    for (int32_t k = 0; k < 4; ++k)
        if (part->Vertex(k).positionIndex != uint32_t(k)) {
            g.UpdateBounds();
            return;
        }
    g.localSphere.FromPoints(g.positions.Count(), g.positions.Data());
    part->localSphere = g.localSphere;
}

bool IsStreakShape(const HvGeometryNode& g)
{
    return g.positions.Count() == 4 && g.parts.Count() == 1 && g.parts[0] && g.parts[0]->VertexCount() == 4 &&
           g.parts[0]->Faces().Count() == 4 && g.parts[0]->PositionsInRange();
}

} // namespace

// ---- the kind ------------------------------------------------------------------

HvTracerElement::HvTracerElement()
{
    elementKind = static_cast<uint32_t>(HvEffectElementKind::Tracer);
}

HvTracerElement::~HvTracerElement()
{
    if (node) HvEffectBatches::Leave(*node);
    startNode.Drop(this);
    endNode.Drop(this);
    delete node;
}

void HvTracerElement::Install()
{
    static const HvEffectKindOps ops = [] {
        HvEffectKindOps o = Class::DefaultOps();
        o.update = &UpdateAll;
        o.draw = &DrawAll;
        o.releaseAll = &ReleaseAll;
        return o;
    }();
    HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::Tracer), &ops);
}

bool HvTracerElement::ReleaseAll(bool keepPersistent)
{
    Class::ReleaseAll(keepPersistent);
    if (Class::Live().Count() == 0) {
        TracerBatches().Clear();
        Spares().Free();
    }
    return true;
}

const HvArray<HvMeshBatch*>& HvTracerElement::Batches()
{
    return TracerBatches().All();
}

HvTracerElement* HvTracerElement::Create(const Args& a)
{
    HvTracerElement* e = Class::Create();
    if (!e) return nullptr;
    // A pooled element keeps what Release does not reset: the construction's
    // values first.
    e->startHalfWidth = kStartHalfWidth;
    e->endHalfWidth = kEndHalfWidth;
    e->maxHalfLength = kMaxHalfLength;
    e->travelTime = 0.0f;
    e->spareA[0] = e->spareA[1] = e->spareB[0] = e->spareB[1] = 0.0f;
    e->direction = HvVector3(1, 0, 0);
    e->side = HvVector3(0, 1, 0);
    e->thirdAxis = HvVector3(0, 0, 1);
    e->sourceBlend = 2;
    e->destinationBlend = 3;
    e->loop = 0;
    e->framePeriod = 1000.0f;
    e->frameCount = 1;
    e->SetEnds(e, a);
    e->scale = a.scale;
    e->colour = HvColor{a.colour[0], a.colour[1], a.colour[2], a.colour[3]};
    e->delay = a.delay;
    e->speed = a.speed;
    e->startTime = -1.0f;
    return e;
}

float HvTracerElement::TravelTime(const HvVector3& a, const HvVector3& b, float speed)
{
    // A speed of 0 or less would give no finite time: one second then.
    const float length = HvFastSqrt((b - a).LengthSquared());
    if (!(speed > 0.0f)) return 1000.0f;
    return 1000.0f / speed * length;
}

HvEffectElement* HvTracerElement::CreateOfType(int32_t global, const void* args)
{
    if (!args) return nullptr;
    HvTracerElement* e = Create(*static_cast<const Args*>(args));
    if (!e) return nullptr;
    e->SetSaved(false);
    const HvEffectTypeFrames& t = EffectManager::TypeFrames(global);
    // One pass through the frames: each shown for the type's frame time.
    e->framePeriod = t.frameMs * float(t.count > 0 ? t.count : 1);
    e->frameCount = uint32_t(t.count);
    EffectManager::FillFrames(global, e->frames);
    e->PlaceEnds();
    e->travelTime = TravelTime(e->currentStart, e->currentEnd, e->speed);
    return e;
}

void HvTracerElement::RestoreOfType(int32_t global, HvEffectElement* element)
{
    auto* e = dynamic_cast<HvTracerElement*>(element);
    if (!e) return;
    EffectManager::FillFrames(global, e->frames);
    e->RestoreEnds(e);
    e->shownFrame = -1;
}

void HvTracerElement::UpdateAll(float timeMs, HvCamera* camera)
{
    for (HvEffectElement* e = Class::Live().Head(); e;) {
        HvEffectElement* next = HvEffectElementList::Next(e);
        static_cast<HvTracerElement*>(e)->Update(timeMs, camera);
        e = next;
    }
}

void HvTracerElement::DrawAll(HvCamera* camera)
{
    HvEffectBatches& batches = TracerBatches();
    batches.ClearMarks();
    // A started tracer's node marks its streak in its batch (or draws it,
    // when the streak could not join one).
    for (HvEffectElement* e = Class::Live().Head(); e; e = HvEffectElementList::Next(e)) {
        auto* t = static_cast<HvTracerElement*>(e);
        if (t->started && t->node) t->node->Render(camera, 2);
    }
    batches.Flush();
}

void HvTracerElement::Update(float t, HvCamera* camera)
{
    if (startTime < 0.0f) startTime = t;
    const float age = t - startTime;
    if (!(age > delay)) return;
    if (!started) Start();
    if (!loop && travelTime + delay < age) {
        Release(this);
        return;
    }
    ShowFrame(age);
    PlaceEnds();
    const HvVector3 eye = camera ? camera->worldPosition : HvVector3();
    if (node && Shape(age, eye)) {
        HvMeshPart* part = node->parts[0];
        // The same normal for the front and the back faces: the viewer's.
        for (int f = 0; f < 4; ++f) {
            HvMeshFace& face = part->Faces()[f];
            const HvVector3& first = node->positions[int32_t(face.corner[0])];
            face.plane = HvPlane{viewerNormal_.x, viewerNormal_.y, viewerNormal_.z, -viewerNormal_.Dot(first)};
        }
        part->deviceDirty = 1;
        part->entry.changed = true; // its batch copies the vertices again
        node->deviceDirty = 1;
        UpdateStreakBounds(*node);
        node->UpdateTransform();
    }
}

void HvTracerElement::ShowFrame(float age)
{
    if (!node) return;
    const int32_t index = HvFrameIndex(age - delay, framePeriod, frameCount, frames.Count());
    if (index < 0 || index == shownFrame) return;
    shownFrame = index;
    if (node->stateSet) node->stateSet->ReplaceState(static_cast<HvRenderState*>(frames[index]));
    node->CaptureStates(); // the draw uses the states as last captured
    if (started) TracerBatches().Rejoin(*node);
}

bool HvTracerElement::Shape(float age, const HvVector3& eye)
{
    if (!(travelTime > 0.0f) || !std::isfinite(travelTime)) return false;
    const HvVector3 s = currentStart + HvVector3(0.0001f, 0.0001f, 0.0001f);
    const HvVector3 D = currentEnd - s;
    HvVector3 dir, c, sideNow;
    if (!HvFacingSide(s, D, eye, false, dir, c, sideNow)) return false;
    const float m = std::fmod(age - delay, travelTime);
    const HvVector3 H = s + D * (m / travelTime);
    float g = framePeriod > 0.0f ? m / (framePeriod * 0.01f) : 1.0f;
    if (g > 1.0f) g = 1.0f;
    const float w = startHalfWidth + g * (endHalfWidth - startHalfWidth) * scale;
    const float l = g * maxHalfLength * scale;
    const HvVector3 p[4] = {H - dir * l - sideNow * w, H + dir * l - sideNow * w, H + dir * l + sideNow * w,
                            H - dir * l + sideNow * w};
    for (const HvVector3& q : p)
        if (!HvFinite(q)) return false;
    direction = dir;
    side = sideNow;
    viewerNormal_ = c;
    for (int i = 0; i < 4; ++i) node->positions[i] = p[i];
    HvMeshPart* part = node->parts[0];
    // The same coordinates every frame: set (and the part's coordinates
    // written to its vertex data again) only when they differ.
    static const HvTexCoord uv[4] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    for (int k2 = 0; k2 < 4; ++k2)
        if (std::memcmp(&part->Vertex(k2).uv[0], &uv[k2], sizeof uv[k2]) != 0) part->SetTexCoord(k2, uv[k2], 0);
    return true;
}

void HvTracerElement::Start()
{
    const HvVector3 p[4] = {currentStart - side * startHalfWidth, currentEnd - side * endHalfWidth,
                            currentEnd + side * endHalfWidth, currentStart + side * startHalfWidth};
    // A pooled element keeps its last streak node (released tracers leave
    // their batch): shaped again in place, so a firefight's tracers allocate
    // nothing once the pool has its nodes.
    if (node) HvEffectBatches::Leave(*node);
    delete node;
    node = nullptr;
    std::vector<HvGeometryNode*>& spares = Spares().nodes;
    if (!spares.empty()) {
        node = spares.back();
        spares.pop_back();
        // The states below and the first frame's texture replace the last
        // tracer's; with no frames its texture must go.
        if (frames.Count() == 0 && node->stateSet) node->stateSet->Clear();
        ShapeStreak(*node, p);
    } else {
        node = MakeStreakNode(p);
    }
    if (HvRenderDevice* device = HvRenderDevice::Get()) {
        HvAddNodeState(*node, device->GetState10(1, HvColor::White, 1.0f));
        HvAddNodeState(*node, device->GetState0(0, sourceBlend, destinationBlend));
        HvAddNodeState(*node, device->GetState11(1, 3, 1, 0, 0));
    }
    node->parts[0]->SetColourAll(HvVertexColour{colour.red, colour.green, colour.blue, colour.alpha});
    node->Prepare();
    node->UpdateTransform();
    TracerBatches().Join(*node);
    shownFrame = -1;
    started = 1;
}

void HvTracerElement::DetachOwner(HvTransformNode* n)
{
    DetachEnd(this, n);
    HvEffectElement::DetachOwner(n);
}

void HvTracerElement::OnRelease()
{
    // Only an untouched streak is shaped again, and only while other tracers
    // fly: the last one takes the spares with it (nodes are freed while the
    // state sets they were made with still are).
    const bool last = Class::Live().Count() == 0; // this one is off the list already
    if (last) Spares().Free();
    if (started) {
        // A batched streak holds no device buffer of its own, only its
        // vertex array, which its next tracer's batch copies again.
        const bool batched = node->parts.Count() > 0 && node->parts[0] && node->parts[0]->IsBatched();
        HvEffectBatches::Leave(*node);
        std::vector<HvGeometryNode*>& spares = Spares().nodes;
        if (!last && batched && IsStreakShape(*node) && node->stateSet && spares.size() < kMostSpareStreaks) {
            if (spares.capacity() == 0) spares.reserve(kMostSpareStreaks);
            spares.push_back(node);
        } else {
            delete node;
        }
        node = nullptr;
        started = 0;
    }
    speed = 1.0f;
    delay = 0.0f;
    scale = 1.0f;
    colour = HvColor{1, 1, 1, 1};
    loop = 0; // a looping tracer's next user would never end
    ReleaseEnds(this);
    frames.SetSize(0);
    shownFrame = -1;
    HvEffectElement::OnRelease();
}


void HvTracerElement::WriteBody(std::ostream& out) const
{
    WriteLE(out, started);
    WriteLE(out, scale);
    WriteLE(out, colour.red);
    WriteLE(out, colour.green);
    WriteLE(out, colour.blue);
    WriteLE(out, colour.alpha);
    WriteEnds(out);
    if (node) {
        node->Write(out);
    } else {
        // Not started yet: the node it would start with.
        const HvVector3 p[4] = {currentStart - side * startHalfWidth, currentEnd - side * endHalfWidth,
                                currentEnd + side * endHalfWidth, currentStart + side * startHalfWidth};
        HvGeometryNode* fresh = MakeStreakNode(p);
        fresh->Write(out);
        delete fresh;
    }
    WriteLE(out, startHalfWidth);
    WriteLE(out, endHalfWidth);
    WriteLE(out, maxHalfLength);
    WriteLE(out, travelTime);
    WriteLE(out, spareA[0]);
    WriteLE(out, spareA[1]);
    HvWriteVector3(out, direction);
    HvWriteVector3(out, side);
    HvWriteVector3(out, thirdAxis);
    WriteLE(out, delay);
    WriteLE(out, loop);
    WriteLE(out, framePeriod);
    WriteLE(out, spareB[0]);
    WriteLE(out, spareB[1]);
    WriteLE(out, startTime);
    WriteLE(out, frameCount);
    WriteLE(out, speed);
}

bool HvTracerElement::ReadBody(std::istream& in)
{
    uint8_t wasStarted = 0;
    float c[4] = {};
    if (!ReadLE(in, wasStarted) || !ReadLE(in, scale)) return false;
    for (float& f : c)
        if (!ReadLE(in, f)) return false;
    colour = HvColor{c[0], c[1], c[2], c[3]};
    if (!ReadEnds(in)) return false;
    auto* fresh = new HvGeometryNode;
    if (!fresh->Read(in) || !IsStreakShape(*fresh)) {
        delete fresh;
        return false;
    }
    fresh->UpdateTransform();
    if (node) HvEffectBatches::Leave(*node);
    delete node;
    node = fresh;
    started = 1; // the node is there; a stored 0 just has not been shaped yet
    (void)wasStarted;
    if (!ReadLE(in, startHalfWidth) || !ReadLE(in, endHalfWidth) || !ReadLE(in, maxHalfLength) ||
        !ReadLE(in, travelTime) || !ReadLE(in, spareA[0]) || !ReadLE(in, spareA[1]) || !HvReadVector3(in, direction) ||
        !HvReadVector3(in, side) || !HvReadVector3(in, thirdAxis) || !ReadLE(in, delay) || !ReadLE(in, loop) ||
        !ReadLE(in, framePeriod) || !ReadLE(in, spareB[0]) || !ReadLE(in, spareB[1]) || !ReadLE(in, startTime) ||
        !ReadLE(in, frameCount) || !ReadLE(in, speed))
        return false;
    node->Prepare();
    TracerBatches().Join(*node);
    shownFrame = -1;
    return true;
}
