/*
 * Breaks the first mesh part of a geometry node into flying triangles. Create builds a particle
 * system with one particle and one separate triangle per piece, writes the particle state directly
 * because nothing is emitted, adds the shared gravity and hands the node to a model-burst element
 * as its prepared node. Install registers loading, creation and restoring as family 9. After a
 * load, Restore puts back the gravity and the room link.
 */
#include "effects/elements/ShatterEffect.h"

#include <cmath>

#include "effects/EffectManager.h"
#include "effects/elements/ParticleEffectDefinitions.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvRandom.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/nodes/HvNode.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "scene/primitives/HvTriangleListNode.h"
#include "scene/rooms/HvScene.h"

namespace {

const HvVector3 kSeUp(0.0f, 0.0f, 1.0f);
const HvVector3 kSeThirdAxis(0.0f, -1.0f, 0.0f);

// The id is an index into the current scene's rooms; without a scene, or with an id outside the
// list, the result is null.
HvRoom* SeRoomOf(int32_t id)
{
    HvScene* scene = HvScene::Current();
    if (!scene || id < 0 || id >= scene->rooms.Count()) return nullptr;
    return scene->rooms[id];
}

void SeAttachGravity(HvParticleSystemNode& s)
{
    HvConstantForce& g = EffectManager::Gravity();
    // Restore can meet a system that already lists the force, and a second entry would make
    // gravity act twice.
    if (!s.affectorsA.Contains(&g)) s.affectorsA.Append(&g);
}

HvVector3 SeCorner(const HvMeshPart& part, uint32_t corner)
{
    // Face corners come from mesh data, so an index past the vertex count gives a default vector
    // instead of a read outside the part.
    const HvVector3* p = corner < uint32_t(part.VertexCount()) ? part.GetPositionPointer(int32_t(corner)) : nullptr;
    return p ? *p : HvVector3();
}

// The system's fixed settings: particle time in seconds over the pieces'
// life, no emission, no velocity of its own for a birth.
void SeSetUpSystem(HvParticleSystemNode& s, uint32_t pieces)
{
    // The mesh has three vertices of its own per piece, because pieces that part from each other
    // cannot share corners. No triangle is active until Create has filled them in.
    s.rendererKind = HvParticleSystemNode::kTriangles;
    s.Allocate(pieces);
    auto* mesh = new HvTriangleListNode;
    s.AttachTriangleRenderer(mesh);
    mesh->SetVertexCount(pieces * 3);
    mesh->SetTriangleCount(pieces);
    mesh->activeTriangleCount = 0;
    s.loopMode = 0;
    s.startTime = 0.0f;
    // The keyframe range is in ticks while the simulation range and lifetimes are in seconds, so
    // only this one is multiplied by 4800.
    s.endTime = HvShatterEffect::kPieceLife * HvParticleEffects::kTicksPerSecond;
    s.simStart = 0.0f;
    s.simEnd = HvShatterEffect::kPieceLife;
    // An empty emission range with continuous emission off keeps the system from adding particles
    // to those written by SePlacePiece.
    s.emitStart = s.emitEnd = 0.0f;
    s.emitContinuously = 0;
    s.directionMode = 3;
    s.lifeTime = HvShatterEffect::kPieceLife;
    s.lifeVariance = 0.0f;
    s.SetDirection(-kSeUp.x, -kSeUp.y, -kSeUp.z);
}

// Piece i of the first part: its three vertices, its triangle and its particle.
void SePlacePiece(HvParticleSystemNode& s, const HvMeshPart& part, const HvMeshFace& face, uint32_t i,
                  const HvMatrix3& r, const HvVector3& origin, const HvVector3& axis)
{
    HvTriangleListNode& mesh = *s.triangleRenderer;
    HvVector3 p[3];
    for (int k = 0; k < 3; ++k) p[k] = SeCorner(part, face.corner[k]);
    // Vertices are stored relative to the triangle's centre, so a piece spins about itself.
    // Corners (0, 0, 0), (3, 0, 0) and (0, 3, 0) have the centre (1, 1, 0), and with no rotation
    // the first is stored as (-1, -1, 0).
    const HvVector3 c = (p[0] + p[1] + p[2]) * (1.0f / 3.0f);
    for (uint32_t k = 0; k < 3; ++k) {
        HvPrimitiveVertex& v = mesh.vertices[3 * i + k];
        // A corner outside the part copies no texture coordinates, colour or normal, but still
        // gets an index and a position.
        if (face.corner[k] < uint32_t(part.VertexCount())) {
            const HvMeshVertex& from = part.Vertex(int32_t(face.corner[k]));
            v.uv[0] = from.uv[0];
            v.uv[1] = from.uv[1];
            v.colour = from.colour;
            v.packed = from.packed;
            HvMatrix3::Transform(v.normal, r, from.normal);
        }
        v.index = 3 * i + k;
        HvMatrix3::Transform(v.position, r, p[k] - c);
    }
    HvVector3 turnedCentre;
    HvMatrix3::Transform(turnedCentre, r, c);
    HvVector3 n;
    HvMatrix3::Transform(n, r, HvVector3(face.plane.a, face.plane.b, face.plane.c));
    HvPlacedTriangle& t = mesh.triangles[i];
    // Piece 2 uses vertices 6, 7 and 8, the same slots the loop above filled.
    t.corners[0] = 3 * i;
    t.corners[1] = 3 * i + 1;
    t.corners[2] = 3 * i + 2;
    t.plane = HvPlane{n.x, n.y, n.z, -n.Dot(turnedCentre)};
    // Offset plus stored vertex equals origin plus the turned source corner, so the pieces begin
    // where the whole model's triangles were.
    t.offset = origin + turnedCentre;
    t.rotation = HvMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1};

    // Equal current and previous positions give the piece no movement before its first step.
    s.positions[i] = s.previousPositions[i] = t.offset;
    HvRandom& draw = EffectManager::Random();
    const float k = draw.RangeFloat(HvShatterEffect::kMinSpeed, HvShatterEffect::kMaxSpeed);
    // The velocity points from the model's local origin to the piece's centre and grows with that
    // distance: for the same k, a centre 2 units out moves twice as fast as one 1 unit out, and a
    // centre at the origin gets no velocity.
    HvMatrix3::Transform(s.velocities[i], r, c * k);
    s.rotations[i].angle = 0.0f;
    // Each piece takes its random values in the order speed, spin side, spin rate; changing the
    // order changes the result for the same generator state.
    s.rotations[i].axis = draw.NextBool() ? axis : -axis;
    s.spins[i] = draw.RangeFloat(HvShatterEffect::kMinSpin, HvShatterEffect::kMaxSpin);
    s.ages[i] = 0.0f;
    s.lifeTimes[i] = HvShatterEffect::kPieceLife;
    s.baseSizes[i] = 1.0f;
    s.particleTags[i] = 0;
}

HvEffectElement* SeCreateFromWords(const HvEffectWords& w)
{
    HvShatterRequest r;
    // A null pointer leaves the request's own default in place, here and for the direction.
    if (const void* p = HvEffectWordArgs::Get(w[0])) r.position = *static_cast<const HvVector3*>(p);
    if (const void* d = HvEffectWordArgs::Get(w[1])) r.direction = *static_cast<const HvVector3*>(d);
    r.source = static_cast<HvGeometryNode*>(const_cast<void*>(HvEffectWordArgs::Get(w[2])));
    r.host = static_cast<HvTransformNode*>(const_cast<void*>(HvEffectWordArgs::Get(w[3])));
    r.room = static_cast<HvRoom*>(const_cast<void*>(HvEffectWordArgs::Get(w[4])));
    // The words carry the room as a pointer only, so its id is found by searching the current
    // scene's rooms.
    if (r.room)
        if (HvScene* scene = HvScene::Current())
            for (int32_t i = 0; i < scene->rooms.Count(); ++i)
                if (scene->rooms[i] == r.room) r.roomId = i;
    r.value = HvEffectWordArgs::AsFloat(w[5]);
    return HvShatterEffect::Create(r);
}

// The entries are in the order load, create from words, restore.
const EffectManager::TypeFns kSeTypes[1] = {
    {&HvShatterEffect::Load, &SeCreateFromWords, &HvShatterEffect::Restore},
};

} // namespace

void HvShatterEffect::Install()
{
    HvModelBurstElement::Install();
    EffectManager::SetFamilyTypes(9, kSeTypes, 1);
}

void HvShatterEffect::Load(int32_t firstSurface, int32_t firstModel)
{
    s_firstSurface = firstSurface;
    s_firstModel = firstModel;
}

// Gives a unit axis at right angles to the normal, so the pieces tumble instead of turning flat in
// their own plane. A normal of (1, 0, 0) gives (0, -1, 0), and (0, 0, 1), which cannot be crossed
// with up, gives (1, 0, 0) through the third axis.
HvVector3 HvShatterEffect::SpinAxis(const HvVector3& n)
{
    const bool up = std::fabs(n.x - kSeUp.x) <= kUpTolerance && std::fabs(n.y - kSeUp.y) <= kUpTolerance &&
                    std::fabs(n.z - kSeUp.z) <= kUpTolerance;
    HvVector3 axis = n.Cross(up ? kSeThirdAxis : kSeUp);
    // A normal straight down crosses up to nothing: it takes the third axis too.
    if (!(axis.LengthSquared() > kUpTolerance)) axis = n.Cross(kSeThirdAxis);
    const float length = std::sqrt(axis.LengthSquared());
    // A normal of zero length fails both crosses and ends up with the x axis.
    return length > 0.0f ? axis * (1.0f / length) : HvVector3(1.0f, 0.0f, 0.0f);
}

HvModelBurstElement* HvShatterEffect::Create(const HvShatterRequest& q)
{
    if (!q.source) return nullptr;
    HvTransformNode* host = q.host;
    // A host overrides the request's position and also supplies the rotation and scale.
    const HvVector3 origin = host ? host->worldPosition : q.position;
    HvModelBurstElement* e =
        HvModelBurstElement::Create(origin, q.direction, q.source, nullptr, q.room, q.room ? q.roomId : -1, 0.0f);
    if (!e) return nullptr;
    e->ownerId = host ? host->hostId : -1;
    e->duration = kLifetimeMs;

    auto* node = new HvNode;
    const HvMatrix3 r = host ? host->worldRotation : HvMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1};
    node->localPosition = origin;
    node->localRotation = r;
    node->localScale = host ? host->worldScale : 1.0f;

    const HvMeshPart* part = q.source->parts.Count() > 0 ? q.source->parts[0] : nullptr;
    const HvArray<HvMeshFace>* faces = part ? &part->Faces() : nullptr;
    const int32_t triangles = faces ? faces->Count() : 0;
    // Half of the faces, rounded down, become pieces, taken from the start of the list: 13 faces
    // give 6 pieces, faces 0 to 5. A part with fewer than two faces, or no part at all, still
    // gives an element, with an empty system.
    const uint32_t pieces = triangles >= 2 ? uint32_t(triangles / 2) : 0;

    auto* s = new HvParticleSystemNode;
    SeSetUpSystem(*s, pieces);
    if (pieces > 0) {
        HvVector3 normal;
        const HvMeshFace& first = (*faces)[0];
        HvMatrix3::Transform(normal, r, HvVector3(first.plane.a, first.plane.b, first.plane.c));
        // The axis comes from the first face alone and is shared by all pieces; they differ only
        // in its sign and in their spin rate.
        const HvVector3 axis = SpinAxis(normal);
        for (uint32_t i = 0; i < pieces; ++i) SePlacePiece(*s, *part, (*faces)[int32_t(i)], i, r, origin, axis);
    }
    // The particles were written by hand, so the live count has to be set by hand too. The
    // triangle count replaces the 0 from SeSetUpSystem.
    s->liveCount = pieces;
    s->triangleRenderer->activeTriangleCount = pieces;
    s->triangleRenderer->deviceDirty = 1;
    SeAttachGravity(*s);
    node->AddChild(s);
    node->UpdateWorld();
    e->SetPreparedNode(node);
    return e;
}

// The position and direction handles refer to addresses inside q, so q must stay alive until the
// words have been turned back into a request. Handle slots are reused after 64 further puts, so
// words are not for keeping.
HvEffectWords HvShatterEffect::Words(const HvShatterRequest& q)
{
    HvEffectWords w{};
    w[0] = HvEffectWordArgs::Put(&q.position);
    w[1] = HvEffectWordArgs::Put(&q.direction);
    w[2] = 0;
    w[3] = HvEffectWordArgs::Put(q.source);
    w[4] = HvEffectWordArgs::Put(q.host);
    w[5] = HvEffectWordArgs::Put(q.room);
    w[6] = HvEffectWordArgs::Float(q.value);
    return w;
}

void HvShatterEffect::Restore(HvEffectElement* element)
{
    // The kind is checked before the cast, since another kind of element would be read as the
    // wrong type.
    if (!element || element->elementKind != static_cast<uint32_t>(HvEffectElementKind::ModelBurst)) return;
    auto* e = static_cast<HvModelBurstElement*>(element);
    // The particle system may sit in either the active or the prepared node, depending on how far
    // the element had got.
    HvNode* node = e->Node() ? e->Node() : e->PreparedNode();
    if (node)
        if (auto* s = static_cast<HvParticleSystemNode*>(node->FindFirstParticleSystem(true))) SeAttachGravity(*s);
    e->LinkRoom(SeRoomOf(e->roomId));
    // An id that no longer names a room is cleared, so the id and the link agree.
    if (!e->Room()) e->roomId = -1;
}
