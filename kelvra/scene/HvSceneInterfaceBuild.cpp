// The scene interface's part-surface and texture-animation services, its
// table-node operations, the debug shapes and the procedural geometry builder.
#include "scene/HvSceneInterface.h"

#include <cmath>

#include "foundation/HvPlane.h"
#include "foundation/HvRandom.h"
#include "render/device/HvRenderDevice.h"
#include "render/images/HvImage.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/nodes/HvNode.h"
#include "scene/nodes/HvTableNode.h"
#include "scene/particles/HvParticleAffector.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"

namespace {

// A null object gives null rather than a crash, so the callers below need just one test to cover
// both a missing object and an object without a node.
HvNode* NodeOf(HvNodeInterface* object) { return object ? object->AsNode() : nullptr; }

// The static cast rests on IsGeometry() having answered yes; a null child or a child of another
// kind comes back as null.
HvGeometryNode* AsGeometry(HvTransformNode* n)
{
    return n && n->IsGeometry() ? static_cast<HvGeometryNode*>(n) : nullptr;
}

// Either side may be missing: a node without a state set, or a device that handed back no state,
// leaves the node as it was.
void AddState(HvGeometryNode& node, HvRenderState* state)
{
    if (node.stateSet && state) node.stateSet->AddState(state);
}

// The tint, cull, blend and depth states every translucent debug shape gets.
void AddDebugStates(HvGeometryNode& node)
{
    // Without a device there is nowhere to get states from, so the shape keeps its vertex colours
    // and is still attached by the caller.
    HvRenderDevice* device = HvRenderDevice::Get();
    if (!device) return;
    AddState(node, device->GetState10(1, HvColor::White, 1.0f));
    AddState(node, device->GetState6(0));
    AddState(node, device->GetState0(0, 2, 3));
    AddState(node, device->GetState11(1, 3, 0, 0, 0));
}

// One random colour (red, green, blue drawn in that order) at that alpha, from
// the scene's generator: a debug shape drawn must not shift the simulation's.
HvVertexColour RandomColour(float alpha)
{
    HvVertexColour c;
    c.r = HvSceneRandom().RangeFloat(0.0f, 1.0f);
    c.g = HvSceneRandom().RangeFloat(0.0f, 1.0f);
    c.b = HvSceneRandom().RangeFloat(0.0f, 1.0f);
    c.a = alpha;
    return c;
}

// Colours are stored per part, so a shape made of several parts needs the same colour written to
// each of them to look like one piece.
void ColourParts(HvGeometryNode& node, const HvVertexColour& colour)
{
    for (HvMeshPart* p : node.parts) p->SetColourAll(colour);
}

// Marked for rebuilding, bounds computed, updated and hung under the node.
void FinishAndAttach(HvGeometryNode& geometry, HvNode& owner)
{
    // AddChild comes last, so the owner receives a geometry whose bounds and transform are already
    // worked out.
    geometry.deviceDirty = 1;
    geometry.UpdateBounds();
    geometry.UpdateTransform();
    owner.AddChild(&geometry);
}

// Changes the length of an animation's cycle without a visible jump, by moving its start time so
// that the new cycle stands at the same fraction as the old one. The old duration is a divisor
// here, so the caller must rule out zero first.
void Retime(HvTextureAnimation& a, float duration, float offset)
{
    const float clock = HvTextureAnimation::Clock();
    const float old = a.duration;
    // The phase is the fraction of the old cycle already played. With clock 10, start 4, no delay
    // or offset and an old duration of 4, it is fmod(6, 4) / 4 = 0.5. fmod keeps the sign of its
    // first argument, so fabs is needed to keep the phase from going negative while the start
    // still lies ahead.
    const float phase = std::fabs(std::fmod(clock + offset - a.start - a.delay, old) / old);
    // The extra whole duration puts the start at least one full cycle in the past. Following the
    // same numbers with a new duration of 2, start becomes 10 - (1 + 2) = 7; 3 have then elapsed,
    // and 3 modulo 2 is again half of a cycle.
    a.start = clock - (phase * duration + duration);
    a.duration = duration;
}

} // namespace

// ------------------------------------------------------------------ parts

uint32_t HvSceneInterface::GetPartSurfaceKind(const HvGeometryNode* model, int32_t part) const
{
    // Neither the model nor the part number is checked, so the caller must pass a loaded model and
    // a part within its count.
    const HvMeshPart* p = model->parts[part];
    // Only the renderer's binding makes real render-state sets; any other
    // (a tool's or a test's) holds no texture to look at.
    if (!p->stateSet || HvGraphNode::StateSetBinding() != &HvRendererStateSets::Instance()) return 0;
    // The cast gives null both when the set has no base texture state and when the state found is
    // of another class, so one test below covers both.
    const auto* texture = dynamic_cast<const HvTextureState*>(p->stateSet->FindState(HvRenderState::kBaseTexture));
    if (!texture || !texture->surface || texture->surface->images.empty()) return 0;
    // Just the first image is asked; any further images of the surface have no say in the kind.
    return texture->surface->images.front().properties.surfaceKind;
}

// Works on the parts of the node's geometry children. With recurse off, just the direct children
// are reached; with it on, groups below are walked in the same way, with the same duration and
// offset.
void HvSceneInterface::SetTextureAnimationRate(HvNode* node, float duration, float offset, bool recurse)
{
    if (!node) return;
    for (int32_t i = 0; i < node->children.Count(); ++i) {
        HvTransformNode* c = node->children[i];
        if (HvGeometryNode* g = AsGeometry(c)) {
            for (HvMeshPart* p : g->parts)
                // A zero duration has no phase to keep: the animation is left alone.
                if (p->textureAnimation.active && p->textureAnimation.duration != 0.0f)
                    Retime(p->textureAnimation, duration, offset);
        } else if (HvNode* group = HvNode::AsGroup(c); group && recurse) {
            SetTextureAnimationRate(group, duration, offset, true);
        }
    }
}

// The answer is whether FindFirstGeometry finds anything; a null object or one without a node
// counts as having none.
bool HvSceneInterface::HasMatchingChild(HvNodeInterface* object) const
{
    const HvNode* node = NodeOf(object);
    return node && node->FindFirstGeometry(false);
}

// ------------------------------------------------------------------ table nodes

HvTableNode* HvSceneInterface::FindModelInRoom(const HvRoom* room) const
{
    // The first table node in the order of the room's object list wins. Null entries are skipped,
    // and an object that has no node fails the cast and is passed over too.
    if (!room) return nullptr;
    // The list is only read; it hands out no const walk.
    for (HvSceneNode* object : const_cast<HvRoom*>(room)->objects)
        // Only the table node kind qualifies.
        if (auto* table = object ? dynamic_cast<HvTableNode*>(object->GetNode()) : nullptr) return table;
    return nullptr;
}

// With a null table the answer is false and group and index keep whatever the caller had in them,
// so they mean something only after a true result.
bool HvSceneInterface::FindTableRecord(const HvTableNode* table, const HvTableRecord* record, uint16_t& group,
                                       uint16_t& index) const
{
    return table && table->FindRecord(record, group, index);
}

// A null table counts as having no groups, so a caller's loop over them ends at once.
uint16_t HvSceneInterface::GetTableGroupCount(const HvTableNode* table) const
{
    return table ? table->GroupCount() : 0;
}

uint16_t HvSceneInterface::GetTableRecordCount(const HvTableNode* table, uint16_t group) const
{
    return table ? table->RecordCount(group) : 0;
}

HvTableRecord* HvSceneInterface::GetTableRecord(const HvTableNode* table, uint16_t group, uint16_t index) const
{
    return table ? table->Record(group, index) : nullptr;
}

void HvSceneInterface::SetTableItemValue(HvTableItem* item, uint32_t value)
{
    if (item) item->value = value;
}

// ------------------------------------------------------------------ debug shapes

void HvSceneInterface::AttachDebugVolume(HvNodeInterface* object, float a, float b, float c)
{
    // The owner is looked up before anything is allocated, so an object without a node costs
    // nothing.
    HvNode* owner = NodeOf(object);
    if (!owner) return;
    // Made directly, not by the cache: its one use is the group's, which
    // deletes it with itself.
    auto* box = new HvGeometryNode;
    // The count starts at one for the single reference that passes to the owner through AddChild
    // below.
    box->refCount = 1;
    box->BuildBox(a, b, c);
    box->deviceDirty = 1;
    ColourParts(*box, HvVertexColour{1.0f, 0.0f, 0.0f, 0.5f});
    if (HvRenderDevice* device = HvRenderDevice::Get()) AddState(*box, device->GetState0(0, 2, 3));
    box->cullTest = 1;
    for (HvMeshPart* p : box->parts) p->cullTest = 1;
    // The box is shifted along z by the same c that went into BuildBox, and UpdateTransform must
    // follow for the new local position to take effect.
    box->localPosition = HvVector3(0.0f, 0.0f, c);
    box->UpdateTransform();
    owner->AddChild(box);
}

// Builds an open tube from eight corner points: four sides are made, while the rings p0 to p3 and
// p4 to p7 get no faces. The points are stored as given, in the owner's local frame.
void HvSceneInterface::AttachDebugBox(HvNodeInterface* object, const HvVector3 (&p)[8])
{
    HvNode* owner = NodeOf(object);
    HvModelCache* cache = HvModelCache::Get();
    if (!owner || !cache) return;
    HvGeometryNode* box = cache->CreateGeometryNode();
    if (!box) return;
    // The four sides: their four vertices (the side's corners, in order) and
    // their two triangles as positions in that list.
    static constexpr int32_t kSideVertices[4][4] = {{0, 4, 7, 3}, {3, 7, 2, 6}, {1, 5, 6, 2}, {0, 4, 5, 1}};
    // Side 1 has its own triangle order because its vertices are listed as 3, 7, 2, 6, which does
    // not run round the edge of the side as the other three lists do.
    static constexpr int32_t kSideTriangles[4][2][3] = {
        {{0, 1, 2}, {0, 2, 3}}, // (p0, p4, p7), (p0, p7, p3)
        {{0, 1, 2}, {1, 3, 2}}, // (p3, p7, p2), (p7, p6, p2)
        {{0, 1, 2}, {0, 2, 3}}, // (p1, p5, p6), (p1, p6, p2)
        {{0, 1, 2}, {0, 2, 3}}, // (p0, p4, p5), (p0, p5, p1)
    };
    box->positions.SetSize(8);
    for (int32_t i = 0; i < 8; ++i) box->positions[i] = p[i];
    auto* part = new HvMeshPart;
    // Four vertices for each of the four sides, though there are only eight positions:
    // neighbouring sides share positions but need different normals, so they cannot share
    // vertices.
    part->SetVertexCount(16);
    part->SetFaceCount(8);
    part->faceCount = 8;
    for (int32_t side = 0; side < 4; ++side) {
        for (int32_t k = 0; k < 4; ++k) part->SetPositionIndex(side * 4 + k, uint32_t(kSideVertices[side][k]));
        for (int32_t t = 0; t < 2; ++t) {
            HvMeshFace& face = part->Faces()[side * 2 + t];
            // Corners are vertex numbers in the part, not position numbers. Side 2's second
            // triangle is face 5 with vertices 8, 10 and 11, which lead to p1, p6 and p2.
            for (int32_t k = 0; k < 3; ++k) face.corner[k] = uint32_t(side * 4 + kSideTriangles[side][t][k]);
        }
    }
    // A part that was not taken up still belongs to this method, so it is deleted by hand before
    // the box goes back to the cache.
    if (!box->AddPart(part)) {
        delete part;
        cache->Release(box);
        return;
    }
    // The planes must be worked out after positions and corners are filled in and before the loop
    // below copies their normals to the vertices.
    box->ComputeFacePlanes(*part);
    for (int32_t side = 0; side < 4; ++side) {
        // The first triangle's plane for side 1, the second's for the others.
        const HvPlane& plane = part->Faces()[side * 2 + (side == 0 ? 0 : 1)].plane;
        for (int32_t k = 0; k < 4; ++k) part->SetNormal(side * 4 + k, plane.Normal());
    }
    ColourParts(*box, RandomColour(0.5f));
    AddDebugStates(*box);
    FinishAndAttach(*box, *owner);
}

void HvSceneInterface::AttachDebugShape(HvNodeInterface* object, float radius)
{
    HvNode* owner = NodeOf(object);
    HvModelCache* cache = HvModelCache::Get();
    if (!owner || !cache) return;
    HvGeometryNode* sphere = cache->CreateGeometryNode();
    if (!sphere) return;
    sphere->BuildSphere(12, radius);
    ColourParts(*sphere, RandomColour(0.5f));
    AddDebugStates(*sphere);
    FinishAndAttach(*sphere, *owner);
}

// ------------------------------------------------------------------ procedural geometry

void HvSceneInterface::BeginGeometry(int32_t vertexCount, int32_t faceCount)
{
    HvModelCache* cache = HvModelCache::Get();
    // A geometry begun earlier but never placed in a room still belongs to the builder and is
    // given back here. The pointer is then cleared, so if this call fails, the later build calls
    // find nothing and return.
    if (buildGeometry_ && cache) cache->Release(buildGeometry_);
    buildGeometry_ = nullptr;
    if (!cache || vertexCount < 0 || faceCount < 0 || vertexCount > HvMeshPart::kMaxVertices) return;
    HvGeometryNode* node = cache->CreateGeometryNode();
    if (!node) return;
    auto* part = new HvMeshPart;
    // The order matters: AddPart is tried last, so on any failure in this chain the part has not
    // been handed over and must be deleted here.
    if (!node->positions.SetSize(vertexCount) || !part->SetVertexCount(vertexCount) ||
        !part->SetFaceCount(faceCount) || !node->AddPart(part)) {
        delete part;
        cache->Release(node);
        return;
    }
    part->faceCount = faceCount;
    if (HvRenderDevice* device = HvRenderDevice::Get(); device && part->stateSet)
        if (HvRenderState* tint = device->GetState10(1, HvColor{1, 1, 1, 1}, 1.0f)) part->stateSet->AddState(tint);
    // Set only once everything has succeeded, so the other build methods never meet a half-made
    // geometry.
    buildGeometry_ = node;
}

void HvSceneInterface::SetQuad(int32_t part, const QuadCorner (&corners)[4])
{
    HvGeometryNode* g = buildGeometry_;
    if (!g || part < 0 || part >= g->parts.Count()) return;
    HvMeshPart* p = g->parts[part];
    // All four corners are checked before any is written, so one bad index leaves the whole quad
    // untouched and draws no random colour. The index must fit both lists, as it is used for the
    // position and for the part's vertex alike.
    for (const QuadCorner& c : corners)
        if (c.index < 0 || c.index >= g->positions.Count() || c.index >= p->VertexCount()) return;
    const HvVertexColour colour = RandomColour(1.0f);
    for (const QuadCorner& c : corners) {
        g->positions[c.index] = c.position;
        p->SetNormal(c.index, c.normal);
        p->SetColour(c.index, colour);
    }
}

void HvSceneInterface::SetFace(int32_t part, int32_t face, uint32_t vertexA, uint32_t vertexB, uint32_t vertexC,
                               uint32_t cornerA, uint32_t cornerB, uint32_t cornerC, const HvPlane& plane)
{
    HvGeometryNode* g = buildGeometry_;
    if (!g || part < 0 || part >= g->parts.Count()) return;
    HvMeshPart* p = g->parts[part];
    if (face < 0 || face >= p->Faces().Count()) return;
    // The two sets of numbers differ: the vertex arguments pick entries in the geometry's position
    // list, the corner arguments pick vertices of the part.
    const uint32_t vertices[3] = {vertexA, vertexB, vertexC};
    const uint32_t cornerIds[3] = {cornerA, cornerB, cornerC};
    for (int32_t k = 0; k < 3; ++k)
        if (vertices[k] >= uint32_t(g->positions.Count()) || cornerIds[k] >= uint32_t(p->VertexCount())) return;
    HvMeshFace& f = p->Faces()[face];
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t corner = int32_t(cornerIds[k]);
        p->SetVertexIndex(corner, cornerIds[k]);
        // The link is stored on the part's vertex, not on the face. When two faces use the same
        // corner number with different positions, the later call decides for both.
        p->SetPositionIndex(corner, vertices[k]);
        f.corner[k] = cornerIds[k];
    }
    f.plane = plane;
}

void HvSceneInterface::EndGeometry()
{
    // The geometry stays with the builder after this, waiting for AddGeometryToRoom to place it or
    // for the next BeginGeometry to release it.
    if (!buildGeometry_) return;
    buildGeometry_->UpdateBounds();
    buildGeometry_->UpdateTransform();
}

HvSceneNode* HvSceneInterface::AddGeometryToRoom(int32_t roomIndex)
{
    HvScene* scene = HvScene::Current();
    // Everything that can be refused is tested before the group is made, so after a null result
    // the built geometry is still held and can be placed by another call.
    if (!scene || !buildGeometry_ || roomIndex < 0 || roomIndex >= scene->rooms.Count()) return nullptr;
    HvSceneNode* placed = scene->CreateSceneNode();
    if (!placed) return nullptr;
    auto* group = new HvNode;
    placed->SetNode(group);
    group->AddChild(buildGeometry_);
    buildGeometry_ = nullptr; // the group's from now
    placed->SetRoom(scene->rooms[roomIndex]);
    return placed;
}
