/*
 * Gathers the triangles a projector lights into shared pools, then copies them out in one of three
 * forms. Collect moves the projector into the node's space, rebuilds the volume planes and filters
 * parts and faces; Project makes the last tests and stores a face with its projected coordinates.
 * BuildNode, BuildPart and BuildArrays begin with Collect and read the collected list straight
 * afterwards, because the next run reuses the same records. Size limits are checked before any
 * output is allocated or changed.
 */
#include "scene/lights/HvProjectedMeshBuilder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/HvLog.h"
#include "scene/lights/HvProjector.h"
#include "scene/geometry/HvGeometryNode.h"

namespace {

struct PooledVertex {
    HvMeshVertex record;
    HvVector3 position;
};

struct PooledFace {
    HvPlane plane;
    PooledVertex* corner[3] = {};
};

// Pages of 64 records, reused from run to run and kept until exit.
template <class T>
class PagedPool {
public:
    static constexpr uint32_t kPage = 64;
    void Reset() { next_ = 0; }
    // Returns the record as its last user left it, so Project must set what later code reads.
    // Growing pages_ moves the page pointers but not the records, so addresses held in corner and
    // collected stay good. Record 130 is slot 2 of page 2; with two pages, a third is made when
    // next_ reaches 128.
    T* Take()
    {
        if (next_ == pages_.size() * kPage) pages_.push_back(std::make_unique<T[]>(kPage));
        T* r = &pages_[next_ / kPage][next_ % kPage];
        ++next_;
        return r;
    }
    uint32_t Capacity() const { return static_cast<uint32_t>(pages_.size() * kPage); }

private:
    std::vector<std::unique_ptr<T[]>> pages_;
    size_t next_ = 0;
};

struct Pools {
    PagedPool<PooledVertex> vertices;
    PagedPool<PooledFace> faces;
    std::vector<PooledFace*> collected;
};

Pools& Shared()
{
    static Pools pools;
    return pools;
}

float Side(const HvPlane& p, const HvVector3& v) { return p.SignedDistance(v); }

// One part holding the collected faces as consecutive records; with
// ownPositions each record's position index is its own place (the caller
// fills a position array to match).
HvMeshPart* PartOfCollected(bool ownPositions)
{
    const std::vector<PooledFace*>& faces = Shared().collected;
    const size_t n = faces.size();
    auto* part = new HvMeshPart;
    part->texSetCount = 1;
    part->SetVertexCount(static_cast<int32_t>(3 * n));
    part->SetFaceCount(static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            const int32_t at = static_cast<int32_t>(3 * i) + k;
            HvMeshVertex& r = part->Vertex(at);
            r = faces[i]->corner[k]->record;
            // Faces share no records, so everything runs in step: corner 1 of face 2 is record 7.
            r.index = static_cast<uint32_t>(at);
            if (ownPositions) r.positionIndex = static_cast<uint32_t>(at);
            part->Faces()[static_cast<int32_t>(i)].corner[k] = static_cast<uint32_t>(at);
        }
    }
    return part;
}

} // namespace

HvProjectedMeshBuilder::HvProjectedMeshBuilder()
{
    for (HvPlane& p : volumePlanes) p = HvPlane(0, 0, 1, 0);
    uvPlanes[0] = HvPlane(1, 0, 0, 0);  // u at least 0
    uvPlanes[1] = HvPlane(0, -1, 0, 1); // v at most 1
    uvPlanes[2] = HvPlane(-1, 0, 0, 1); // u at most 1
    uvPlanes[3] = HvPlane(0, 1, 0, 0);  // v at least 0
}

// Takes the plane defaults from the default constructor and copies just the settings, as a
// parallel projection's volume planes are derived anew in each run. Both builders then point at
// the same projector.
HvProjectedMeshBuilder::HvProjectedMeshBuilder(const HvProjectedMeshBuilder& other) : HvProjectedMeshBuilder()
{
    projector = other.projector;
    skipClippedFaces = other.skipClippedFaces;
}

HvProjectedMeshBuilder& HvProjectedMeshBuilder::operator=(const HvProjectedMeshBuilder& other)
{
    projector = other.projector;
    skipClippedFaces = other.skipClippedFaces;
    return *this;
}

uint32_t HvProjectedMeshBuilder::CollectedCount() { return static_cast<uint32_t>(Shared().collected.size()); }

uint32_t HvProjectedMeshBuilder::PoolCapacity() { return Shared().vertices.Capacity(); }

// The planes face inwards, so a point inside has a distance of at least 0 to all six. The first
// four lie half a width or height either side of the target: with width 4, a point 3 along s from
// the target is 5 from plane 0 but -1 from plane 1, so it is outside. Position and target must
// already be in node space, which is why Collect calls SetNodeTransform first.
void HvProjectedMeshBuilder::BuildVolumePlanes()
{
    volumePlaneCount = 6;
    const HvProjector& p = *projector;
    if (p.projectionKind != 1) return;
    HvVector3 f = p.target - p.position;
    f.Normalize();
    HvVector3 s = f.Cross(p.up);
    s.Normalize();
    HvVector3 t = s.Cross(f);
    t.Normalize();
    const float hw = p.width * 0.5f, hh = p.height * 0.5f;
    volumePlanes[0].FromNormalAndPoint(s, p.target - s * hw);
    volumePlanes[1].FromNormalAndPoint(-s, p.target + s * hw);
    volumePlanes[2].FromNormalAndPoint(t, p.target - t * hh);
    volumePlanes[3].FromNormalAndPoint(-t, p.target + t * hh);
    volumePlanes[4].FromNormalAndPoint(p.viewDirection, p.position + p.viewDirection * p.nearDistance);
    volumePlanes[5].FromNormalAndPoint(-p.viewDirection, p.position + p.viewDirection * p.farDistance);
}

// All tests come before the first Take, so a dropped face uses up no pool record. A corner without
// a position drops the face.
void HvProjectedMeshBuilder::Project(const HvMeshPart& part, uint32_t f)
{
    const HvMeshFace& face = part.Faces()[static_cast<int32_t>(f)];
    const HvVector3* c[3];
    for (int k = 0; k < 3; ++k) {
        c[k] = part.GetPositionPointer(static_cast<int32_t>(face.corner[k]));
        if (!c[k]) return;
    }
    if (projector->RejectsFace(*c[0], *c[1], *c[2])) return;
    for (int k = 0; k < 3; ++k) projector->ProjectPoint(*c[k], faceUV[2 * k], faceUV[2 * k + 1]);
    if (projector->clip) {
        for (const HvPlane& e : uvPlanes) {
            // A face goes when its three corners lie beyond the same edge. With u values of -0.5,
            // -0.2 and 0.1 it stays, as the third corner passes u >= 0. Corners beyond different
            // edges also keep it, since it may still cross the square.
            bool allOut = true;
            for (int k = 0; k < 3; ++k)
                if (e.a * faceUV[2 * k] + e.b * faceUV[2 * k + 1] + e.d >= 0.0f) allOut = false;
            if (allOut) return;
        }
    }
    Pools& pools = Shared();
    PooledFace* stored = pools.faces.Take();
    stored->plane = face.plane;
    for (int k = 0; k < 3; ++k) {
        PooledVertex* v = pools.vertices.Take();
        // The whole source record is copied before uv[0] is replaced; BuildPart relies on the
        // position index that comes with it.
        v->record = part.Vertex(static_cast<int32_t>(face.corner[k]));
        v->record.uv[0] = {faceUV[2 * k], faceUV[2 * k + 1]};
        v->position = *c[k];
        stored->corner[k] = v;
    }
    pools.collected.push_back(stored);
}

// The list is cleared before the projector check, so CollectedCount is 0 after a run without one.
// A true result can still mean an empty list, which callers test for.
bool HvProjectedMeshBuilder::Collect(const HvGeometryNode& node, Form form)
{
    Pools& pools = Shared();
    pools.collected.clear();
    if (!projector) return false;
    projector->SetNodeTransform(node.worldPosition, node.worldRotation, node.worldScale);
    BuildVolumePlanes();
    // Facing is negative for a face turned towards the projector. The default limit also drops
    // faces that are nearly edge-on: -0.03 fails it, -0.5 passes.
    const float limit = projector->facingLimitSet ? projector->facingLimit : -0.05f;
    size_t total = 0;
    for (const HvMeshPart* p : node.parts) total += static_cast<size_t>(p->faceCount);
    pools.collected.reserve(total);
    pools.vertices.Reset();
    pools.faces.Reset();

    HvStateSetBinding* sets = HvGraphNode::StateSetBinding();
    for (const HvMeshPart* part : node.parts) {
        if (part->flag34) continue;
        const int32_t texture = sets && part->stateSet ? sets->ProjectionTexture(part->stateSet) : -1;
        if (texture < 0) continue;
        // The low two bits sort the parts: texture 4 goes to the plain forms, 5 to the alpha pass,
        // and 2 to neither, because bit 0 is clear while texture & 3 is not 0.
        if (form == Form::NodeAlpha) {
            if (!(texture & 1)) continue;
        } else if (texture & 3) {
            continue;
        }
        if (form == Form::Arrays && projector->clip && projector->SphereOutside(part->worldSphere)) continue;
        for (int32_t f = 0; f < part->faceCount; ++f) {
            const HvMeshFace& face = part->Faces()[f];
            const float facing = face.plane.Normal().Dot(projector->viewDirection);
            bool volumeTest = false;
            // Kind 2 leaves the choice to Project. For other kinds, clip asks for the volume test
            // and backFaceTest for the facing test, whose bound is 0 without clip and limit with
            // it. skipClippedFaces drops the faces that would have gone to the volume test.
            if (projector->projectionKind == 2) {
                volumeTest = false;
            } else if (!projector->backFaceTest) {
                if (projector->clip) {
                    if (skipClippedFaces) continue;
                    volumeTest = true;
                }
            } else if (!projector->clip) {
                if (!(facing < 0.0f)) continue;
            } else {
                if (!(facing < limit) || skipClippedFaces) continue;
                volumeTest = true;
            }
            if (volumeTest) {
                bool dropped = false;
                for (uint32_t k = 0; k < volumePlaneCount && !dropped; ++k) {
                    bool allOut = true;
                    for (int c = 0; c < 3; ++c) {
                        const HvVector3* p = part->GetPositionPointer(static_cast<int32_t>(face.corner[c]));
                        // A missing position counts as inside, which leaves the face for Project
                        // to drop. A face that straddles a plane is kept whole.
                        if (!p || Side(volumePlanes[k], *p) >= 0.0f) allOut = false;
                    }
                    dropped = allOut;
                }
                if (dropped) continue;
            }
            Project(*part, static_cast<uint32_t>(f));
        }
    }
    return true;
}

HvGeometryNode* HvProjectedMeshBuilder::BuildNode(const HvGeometryNode& node, bool alphaPass)
{
    if (!Collect(node, alphaPass ? Form::NodeAlpha : Form::Node)) return nullptr;
    const std::vector<PooledFace*>& faces = Shared().collected;
    const size_t n = faces.size();
    if (n == 0) return nullptr;
    if (3 * n > size_t(HvMeshPart::kMaxVertices)) {
        HvLog::Line("HvProjectedMeshBuilder: ", n, " faces pass 16-bit indices; no node built");
        return nullptr;
    }
    auto* out = new HvGeometryNode;
    out->positions.SetSizeNoCopy(static_cast<int32_t>(3 * n));
    HvMeshPart* part = PartOfCollected(true);
    // Follows the order PartOfCollected used: position 7 is corner 1 of face 2, just what record 7
    // points to.
    for (size_t i = 0; i < 3 * n; ++i)
        out->positions[static_cast<int32_t>(i)] = faces[i / 3]->corner[i % 3]->position;
    out->AddPart(part);
    out->UpdateBounds();
    out->UpdateTransform();
    return out;
}

HvMeshPart* HvProjectedMeshBuilder::BuildPart(HvGeometryNode& node)
{
    if (!Collect(node, Form::Part)) return nullptr;
    const std::vector<PooledFace*>& faces = Shared().collected;
    const size_t n = faces.size();
    if (n == 0) return nullptr;
    if (size_t(node.TotalVertexCount()) + 3 * n > size_t(HvMeshPart::kMaxVertices)) {
        HvLog::Line("HvProjectedMeshBuilder: ", n, " more faces pass the node's 16-bit indices; no part built");
        return nullptr;
    }
    HvMeshPart* part = PartOfCollected(false); // the records keep their indices into node's positions
    // Collect has finished walking node.parts, so adding to the list here disturbs no loop. A
    // refused part still belongs to this method.
    if (!node.AddPart(part)) {
        delete part;
        return nullptr;
    }
    part->ComputeLocalSphere();
    return part;
}

void HvProjectedMeshBuilder::BuildArrays(const HvGeometryNode& node, HvProjectedVertex*& vertices, uint16_t*& indices,
                                         uint32_t& vertexCount, uint32_t& indexCount, uint32_t& vertexCapacity,
                                         uint32_t& indexCapacity)
{
    if (!Collect(node, Form::Arrays)) return;
    const std::vector<PooledFace*>& faces = Shared().collected;
    const uint64_t n = faces.size();
    if (n == 0) return;
    // Exactly 65536 vertices are allowed, since the highest index is then 65535 and fits uint16_t.
    // The 64-bit sum cannot wrap.
    if (uint64_t(vertexCount) + 3 * n > 65536) {
        HvLog::Line("HvProjectedMeshBuilder: ", n, " more faces pass 16-bit indices; arrays unchanged");
        return;
    }
    const uint32_t needV = vertexCount + static_cast<uint32_t>(3 * n);
    const uint32_t needI = indexCount + static_cast<uint32_t>(3 * n);
    if (!vertices || vertexCapacity < needV) {
        auto* grown = new HvProjectedVertex[needV];
        if (vertices) std::copy(vertices, vertices + vertexCount, grown);
        delete[] vertices;
        vertices = grown;
        vertexCapacity = needV;
    }
    if (!indices || indexCapacity < needI) {
        auto* grown = new uint16_t[needI];
        if (indices) std::copy(indices, indices + indexCount, grown);
        delete[] indices;
        indices = grown;
        indexCapacity = needI;
    }
    for (const PooledFace* f : faces) {
        // Taking corners 0, 2, 1 reverses the winding, while the indices simply count up: from
        // vertexCount 10, those corners become vertices 10, 11 and 12.
        for (int k : {0, 2, 1}) {
            const PooledVertex& pv = *f->corner[k];
            HvProjectedVertex& v = vertices[vertexCount];
            v.x = pv.position.x;
            v.y = pv.position.y;
            v.z = pv.position.z;
            v.colour = pv.record.packed;
            v.u = pv.record.uv[0].u;
            v.v = pv.record.uv[0].v;
            indices[indexCount++] = static_cast<uint16_t>(vertexCount++);
        }
    }
}
