/*
 * Draws a flat strip between two end points that turns to face the viewer, extends from its start
 * and then draws its tail in towards its end. Update starts the beam after its delay, picks the
 * frame, places the ends and has Shape rewrite the five positions of the beam's own node. The
 * parts of all beams share one set of batches, so a node must leave its batch before it is deleted
 * and join one only after its states are set. DrawAll clears the batch marks, lets each started
 * beam render, and then flushes the batches. A beam read from a stream comes back already started,
 * and ReadAll restores its ends afterwards.
 */
#include "effects/elements/HvBeamElement.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "effects/EffectManager.h"
#include "effects/elements/HvEffectBatches.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvStreamIO.h"
#include "render/device/HvMeshBatch.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshDevice.h"

namespace {

constexpr int32_t kBeamPositions = 5;
constexpr int32_t kBeamFaces = 3;

HvEffectBatches& BeamBatches()
{
    // One set for all beams, made on first use.
    static HvEffectBatches batches;
    return batches;
}

// The beam's node: 5 positions (the tail's two corners, the head's two, the
// tail point), one part of 5 vertices and 3 faces fanned round vertex 4.
HvGeometryNode* MakeBeamNode(const HvVector3 (&p)[kBeamPositions])
{
    // The caller owns the returned node: Start keeps it as the beam's node, WriteBody deletes it
    // after writing.
    auto* g = new HvGeometryNode;
    g->positions.SetSizeNoCopy(kBeamPositions);
    for (int i = 0; i < kBeamPositions; ++i) g->positions[i] = p[i];
    auto* part = new HvMeshPart;
    part->texSetCount = 1;
    part->SetVertexCount(kBeamPositions);
    const float uv[kBeamPositions][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}, {0.5f, 1}};
    for (int k = 0; k < kBeamPositions; ++k) {
        part->Vertex(k).positionIndex = uint32_t(k);
        part->Vertex(k).uv[0] = {uv[k][0], uv[k][1]};
    }
    part->SetFaceCount(kBeamFaces);
    const uint32_t faces[kBeamFaces][3] = {{4, 0, 1}, {4, 1, 2}, {4, 2, 3}};
    for (int f = 0; f < kBeamFaces; ++f) {
        for (int c = 0; c < 3; ++c) part->Faces()[f].corner[c] = faces[f][c];
        // Only a starting value: Update writes the plane that faces the viewer after each
        // successful Shape.
        part->Faces()[f].plane = HvPlane{0, 0, 1, 0};
    }
    g->AddPart(part);
    // No colour of its own: the texture as it is.
    part->SetColourAll(HvVertexColour{1, 1, 1, 1});
    g->UpdateBounds();
    return g;
}

// Shape and Update index parts[0], five positions and three faces without checks of their own, so
// a node from a stream has to pass here first. The null test on the part comes before the calls
// through it.
bool IsBeamShape(const HvGeometryNode& g)
{
    return g.positions.Count() == kBeamPositions && g.parts.Count() == 1 && g.parts[0] &&
           g.parts[0]->VertexCount() == kBeamPositions && g.parts[0]->Faces().Count() == kBeamFaces &&
           g.parts[0]->PositionsInRange();
}

// The corners at the construction's side vector.
void StartCorners(const HvBeamElement& b, HvVector3 (&p)[kBeamPositions])
{
    // The corner order must match the faces in MakeBeamNode and the array q in Shape. With the
    // start at the origin, side (0, 1, 0) and tail half width 0.025, corners 0 and 3 lie at y =
    // -0.025 and y = 0.025.
    const HvVector3& side = b.secondAxis;
    p[0] = b.currentStart - side * b.tailHalfWidth;
    p[1] = b.currentEnd - side * b.headHalfWidth;
    p[2] = b.currentEnd + side * b.headHalfWidth;
    p[3] = b.currentStart + side * b.tailHalfWidth;
    p[4] = b.currentStart;
}

} // namespace

HvBeamElement::HvBeamElement()
{
    elementKind = static_cast<uint32_t>(HvEffectElementKind::Beam);
    currentEnd = HvVector3(1, 0, 0);
}

HvBeamElement::~HvBeamElement()
{
    // The batch has to let go of the part before the node that holds it is deleted below.
    LeaveBatch();
    startNode.Drop(this);
    endNode.Drop(this);
    delete node;
}

void HvBeamElement::Install()
{
    static const HvEffectKindOps ops = [] {
        HvEffectKindOps o = Class::DefaultOps();
        o.update = &UpdateAll;
        o.draw = &DrawAll;
        o.releaseAll = &ReleaseAll;
        o.readAll = &ReadAll;
        return o;
    }();
    HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::Beam), &ops);
}

HvBeamElement* HvBeamElement::Create(const Args& a)
{
    HvBeamElement* e = Class::Create();
    if (!e) return nullptr;
    // A pooled element keeps what Release does not reset: the construction's
    // values first.
    e->tailHalfWidth = 0.025f;
    e->headHalfWidth = 0.05f;
    e->length = 0.0f;
    e->extendFraction = e->retractFraction = 0.5f;
    e->direction = HvVector3(1, 0, 0);
    e->secondAxis = HvVector3(0, 1, 0);
    e->thirdAxis = HvVector3(0, 0, 1);
    e->spare[0] = e->spare[1] = 0.0f;
    e->startTime = -1.0f;
    e->frameCount = 1;
    e->SetEnds(e, a);
    e->travelTime = a.travelTime;
    e->delay = a.delay;
    e->loop = a.loop ? 1 : 0;
    e->framePeriod = a.framePeriod;
    // The list is copied, so the caller's array may go afterwards, but the states it points to are
    // shared and must live on. Without a list the frames stay empty, as OnRelease left them.
    if (a.frames) {
        e->frames.SetSize(a.frames->Count());
        for (int32_t i = 0; i < a.frames->Count(); ++i) e->frames[i] = (*a.frames)[i];
        e->frameCount = uint32_t(a.frames->Count());
    }
    e->PlaceEnds();
    return e;
}

bool HvBeamElement::ReleaseAll(bool keepPersistent)
{
    Class::ReleaseAll(keepPersistent);
    // Beams kept as persistent may still have parts in the batches, so these are cleared only when
    // no beam is left.
    if (Class::Live().Count() == 0) BeamBatches().Clear();
    return true;
}

bool HvBeamElement::ReadAll(std::istream& in, const HvEffectReadCheck&)
{
    HvEffectElement* before = nullptr;
    // Remembers the last beam that was live before the read. With 2 beams live and 3 read, the
    // loop below starts behind the second and restores the ends of the 3 new ones alone; with none
    // live it starts at the head.
    for (HvEffectElement* e = Class::Live().Head(); e; e = HvEffectElementList::Next(e)) before = e;
    // No type makes beams: any effect index is taken.
    if (!Class::ReadAll(in, HvEffectReadCheck{INT32_MAX})) return false;
    for (HvEffectElement* e = before ? HvEffectElementList::Next(before) : Class::Live().Head(); e;
         e = HvEffectElementList::Next(e)) {
        auto* b = static_cast<HvBeamElement*>(e);
        b->RestoreEnds(b);
    }
    return true;
}

const HvArray<HvMeshBatch*>& HvBeamElement::Batches()
{
    return BeamBatches().All();
}

HvMeshBatch* HvBeamElement::BatchFor(HvRenderStateSetBase* states, uint32_t key)
{
    return BeamBatches().BatchFor(states, key);
}

void HvBeamElement::UpdateAll(float timeMs, HvCamera* camera)
{
    for (HvEffectElement* e = Class::Live().Head(); e;) {
        // Taken before Update, which may release the beam and unlink it.
        HvEffectElement* next = HvEffectElementList::Next(e);
        static_cast<HvBeamElement*>(e)->Update(timeMs, camera);
        e = next;
    }
}

void HvBeamElement::DrawAll(HvCamera* camera)
{
    HvEffectBatches& batches = BeamBatches();
    // The marks of the previous draw must go first, or a beam that has since stopped rendering
    // would still be drawn by the flush.
    batches.ClearMarks();
    // A started beam's node marks its part in its batch (or draws it, when
    // the part could not join one).
    for (HvEffectElement* e = Class::Live().Head(); e; e = HvEffectElementList::Next(e)) {
        auto* b = static_cast<HvBeamElement*>(e);
        if (b->started && b->node) b->node->Render(camera, 2);
    }
    batches.Flush();
}

void HvBeamElement::Update(float t, HvCamera* camera)
{
    // A negative start time means that no update has seen the beam yet, so the delay counts from
    // the first update and not from Create.
    if (startTime < 0.0f) startTime = t;
    const float age = t - startTime;
    if (!(age > delay)) return;
    if (!started) Start();
    // With delay 100 and travel time 500, a beam that does not loop goes at the first update whose
    // age is above 600. A looping one stays, and Shape wraps its age.
    if (!loop && travelTime + delay < age) {
        Release(this);
        return;
    }
    ShowFrame(age);
    PlaceEnds();
    const HvVector3 eye = camera ? camera->worldPosition : HvVector3();
    // When Shape refuses, the node keeps its last valid form and nothing is marked dirty.
    if (!node || !Shape(age, eye)) return;
    HvMeshPart* part = node->parts[0];
    for (int f = 0; f < kBeamFaces; ++f) {
        HvMeshFace& face = part->Faces()[f];
        const HvVector3& first = node->positions[int32_t(face.corner[0])];
        // The last term puts the plane through the face's first corner. That corner is vertex 4 in
        // the faces MakeBeamNode builds, so the three faces get the same plane.
        face.plane = HvPlane{viewerNormal_.x, viewerNormal_.y, viewerNormal_.z, -viewerNormal_.Dot(first)};
    }
    part->deviceDirty = 1;
    part->entry.changed = true; // its batch copies the vertices again
    node->deviceDirty = 1;
    node->UpdateBounds();
    node->UpdateTransform();
}

void HvBeamElement::ShowFrame(float age)
{
    if (!node) return;
    const int32_t index = HvFrameIndex(age - delay, framePeriod, frameCount, frames.Count());
    // An unchanged frame ends here, which spares the state change and the batch move on most
    // updates. A shownFrame of -1 differs from every valid index and so forces the state to be
    // added.
    if (index < 0 || index == shownFrame) return;
    shownFrame = index;
    // The batch draws with its part's states: the frame goes there, and the
    // part moves to the batch of its new look when its batch's others differ.
    HvAddNodeState(*node->parts[0], static_cast<HvRenderState*>(frames[index]));
    node->CaptureStates();
    if (started) BeamBatches().Rejoin(*node);
}

bool HvBeamElement::Shape(float age, const HvVector3& eye)
{
    // Shape divides by the travel time, so zero, negative, infinite and NaN values are refused
    // first.
    if (!(travelTime > 0.0f) || !std::isfinite(travelTime)) return false;
    // The small offset keeps D from being exactly zero when both ends coincide, as long as the
    // coordinates are small enough for a float to hold it.
    const HvVector3 s = currentStart + HvVector3(0.0001f, 0.0001f, 0.0001f);
    const HvVector3 D = currentEnd - s;
    HvVector3 dir, c, side;
    if (!HvFacingSide(s, D, eye, true, dir, c, side)) return false;
    const float len = HvFastSqrt(D.LengthSquared());
    const float p = std::fmod(age - delay, travelTime) / travelTime;
    HvVector3 T = s, H = currentEnd;
    // With both fractions 0.5, p = 0.25 puts the head half way along D with the tail at the start,
    // and p = 0.75 puts the tail half way with the head at the end. An extend fraction of 0 or a
    // retract fraction of 1 never reaches its division, since p lies between 0 and 1.
    if (p < extendFraction) H = s + D * (p / extendFraction);
    if (p > retractFraction) T = currentEnd - D * ((1.0f - p) / (1.0f - retractFraction));
    const HvVector3 q[kBeamPositions] = {T - side * tailHalfWidth, H - side * headHalfWidth, H + side * headHalfWidth,
                                         T + side * tailHalfWidth, T};
    // The corners are all checked before the node or a member is written, so a refused shape
    // leaves no half-updated beam.
    for (const HvVector3& v : q)
        if (!HvFinite(v)) return false;
    length = len;
    direction = dir;
    viewerNormal_ = c;
    for (int i = 0; i < kBeamPositions; ++i) node->positions[i] = q[i];
    // The tiling comes from the full distance between the ends, not from the part now visible: a
    // half-extended beam shows the whole run of the texture squeezed into half the length.
    const float L = len * kTiling;
    const float uv[kBeamPositions][2] = {{L, 1}, {0, 1}, {0, 0}, {L, 0}, {L, 0.5f}};
    HvMeshPart* part = node->parts[0];
    for (int k = 0; k < kBeamPositions; ++k) part->SetTexCoord(k, uv[k][0], uv[k][1], 0);
    return true;
}

void HvBeamElement::Start()
{
    HvVector3 p[kBeamPositions];
    StartCorners(*this, p);
    // Any earlier node leaves its batch before the delete, as in the destructor.
    LeaveBatch();
    delete node;
    node = MakeBeamNode(p);
    if (HvRenderDevice* device = HvRenderDevice::Get()) {
        HvAddNodeState(*node->parts[0], device->GetState0(0, 2, 3));
        HvAddNodeState(*node->parts[0], device->GetState11(1, 3, 0, 0, 0));
    }
    node->Prepare();
    node->UpdateTransform();
    // Joining comes after the states are added and the node is prepared, because a batch is chosen
    // by its states.
    JoinBatch();
    shownFrame = -1;
    started = 1;
}

void HvBeamElement::JoinBatch()
{
    if (node) BeamBatches().Join(*node);
}

// The null test lets the destructor, Start and ReadBody call this without knowing whether there is
// a node.
void HvBeamElement::LeaveBatch()
{
    if (node) HvEffectBatches::Leave(*node);
}

void HvBeamElement::DetachOwner(HvTransformNode* n)
{
    DetachEnd(this, n);
    HvEffectElement::DetachOwner(n);
}

void HvBeamElement::OnRelease()
{
    // Start and a successful ReadBody set the node and this flag together, so they are also
    // cleared together.
    if (started) {
        LeaveBatch();
        delete node;
        node = nullptr;
        started = 0;
    }
    speed = 1.0f;
    delay = 0.0f;
    scale = 1.0f;
    ReleaseEnds(this);
    frames.SetSize(0);
    shownFrame = -1;
    HvEffectElement::OnRelease();
}

void HvBeamElement::WriteBody(std::ostream& out) const
{
    WriteLE(out, started);
    WriteLE(out, scale);
    WriteEnds(out);
    // The stream carries a node in either case, because ReadBody expects one and rejects any other
    // shape.
    if (node) {
        node->Write(out);
    } else {
        // Not started yet: the node it would start with.
        HvVector3 p[kBeamPositions];
        StartCorners(*this, p);
        HvGeometryNode* fresh = MakeBeamNode(p);
        fresh->Write(out);
        delete fresh;
    }
    for (float f : {tailHalfWidth, headHalfWidth, length, travelTime, extendFraction, retractFraction}) WriteLE(out, f);
    HvWriteVector3(out, direction);
    HvWriteVector3(out, secondAxis);
    HvWriteVector3(out, thirdAxis);
    WriteLE(out, delay);
    WriteLE(out, loop);
    WriteLE(out, framePeriod);
    WriteLE(out, spare[0]);
    WriteLE(out, spare[1]);
    WriteLE(out, startTime);
    WriteLE(out, frameCount);
    WriteLE(out, speed);
}

bool HvBeamElement::ReadBody(std::istream& in)
{
    // Read only to move past the byte; the flag is set to 1 at the end.
    uint8_t wasStarted = 0;
    // Ids only: ReadAll finds the nodes and rooms again.
    if (!ReadLE(in, wasStarted) || !ReadLE(in, scale) || !ReadEnds(in)) return false;
    auto* fresh = new HvGeometryNode;
    if (!fresh->Read(in) || !IsBeamShape(*fresh)) {
        delete fresh;
        return false;
    }
    fresh->UpdateTransform();
    // The old node is given up only now that the new one has proved readable and of the right
    // shape.
    LeaveBatch();
    delete node;
    node = fresh;
    (void)wasStarted;
    if (!ReadLE(in, tailHalfWidth) || !ReadLE(in, headHalfWidth) || !ReadLE(in, length) || !ReadLE(in, travelTime) ||
        !ReadLE(in, extendFraction) || !ReadLE(in, retractFraction) || !HvReadVector3(in, direction) ||
        !HvReadVector3(in, secondAxis) || !HvReadVector3(in, thirdAxis) || !ReadLE(in, delay) || !ReadLE(in, loop) ||
        !ReadLE(in, framePeriod) || !ReadLE(in, spare[0]) || !ReadLE(in, spare[1]) || !ReadLE(in, startTime) ||
        !ReadLE(in, frameCount) || !ReadLE(in, speed)) {
        // The new node has not joined a batch yet, so it can be deleted directly.
        delete node;
        node = nullptr;
        return false;
    }
    // The node is there (its states came with it): the beam is started, its
    // mesh in a batch (a stored 0 just had not been shaped yet).
    node->Prepare();
    JoinBatch();
    started = 1;
    // Makes the next ShowFrame add the frame's state again, whatever index was shown before.
    shownFrame = -1;
    return true;
}
