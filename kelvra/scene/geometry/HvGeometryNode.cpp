#include "scene/geometry/HvGeometryNode.h"

#include <cmath>
#include <istream>
#include <memory>
#include <ostream>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvLog.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvStreamIO.h"
#include "scene/HvSceneInterface.h"
#include "scene/nodes/HvNodeRayQuery.h"

namespace {

constexpr float kPi = 3.1415927f;

void PlaneOf(HvMeshFace& face, const HvVector3& p0, const HvVector3& p1, const HvVector3& p2, bool exact)
{
    HvVector3 n = (p1 - p0).Cross(p2 - p0);
    const float len2 = n.LengthSquared();
    // A degenerate face keeps a zero normal, so that rays pass it by.
    if (len2 > 0.0f) n *= exact ? 1.0f / std::sqrt(len2) : HvFastInvSqrt(len2);
    face.plane = HvPlane(n, -n.Dot(p0));
}

} // namespace

HvGeometryUserCallbacks& HvGeometryNode::UserCallbacks()
{
    static HvGeometryUserCallbacks callbacks;
    return callbacks;
}

namespace {

// The user object is the node's collision model. Its callbacks are the ones
// installed here directly; a callback left unset falls back to the matching
// collision-model hook of the published scene interface (delete, copy, read,
// write, refresh), so a game that installs its hooks only there is served too.
HvGeometryUserCallbacks CollisionCallbacks()
{
    HvGeometryUserCallbacks cb = HvGeometryNode::UserCallbacks();
    if (const HvSceneInterface* scene = HvSceneInterface::Get()) {
        const HvSceneInterface::Hooks& h = scene->GetHooks();
        if (!cb.release) cb.release = h.modelDelete;
        if (!cb.clone) cb.clone = h.modelCopy;
        if (!cb.read) cb.read = h.modelRead;
        if (!cb.write) cb.write = h.modelWrite;
        if (!cb.prepare) cb.prepare = h.modelRefresh;
    }
    return cb;
}

} // namespace

HvGeometryNode::HvGeometryNode() { typeId = kTypeId; }

HvGeometryNode::HvGeometryNode(const HvGeometryNode& other) : HvTransformNode() { CopyGeometry(other); }

void HvGeometryNode::CopyGeometry(const HvGeometryNode& other)
{
    if (this == &other) return;
    DestroyParts();
    HvTransformNode::operator=(other);
    keepTextures = other.keepTextures;
    fileFlag2 = other.fileFlag2;
    fileFlag3 = other.fileFlag3;
    positions = other.positions;
    normals = other.normals;
    locators = other.locators;
    for (HvNamedLocator& l : locators) l.owner = this;
    for (const HvMeshPart* source : other.parts) {
        auto* copy = new HvMeshPart;
        *copy = *source;
        copy->BindPositions(&positions);
        parts.Append(copy);
    }
    partCount = static_cast<uint32_t>(parts.Count());
}

HvGeometryNode::~HvGeometryNode()
{
    Unlist();
    DestroyParts();
    const HvGeometryUserCallbacks cb = CollisionCallbacks();
    if (cb.release) cb.release(userObject);
    userObject = nullptr;
}

void HvGeometryNode::DestroyParts()
{
    ReleaseDeviceResources();
    for (HvMeshPart* p : parts) delete p;
    parts.SetSize(0);
    partCount = 0;
}

void HvGeometryNode::BindParts()
{
    for (HvMeshPart* p : parts) p->BindPositions(&positions);
}

HvGeometryNode* HvGeometryNode::Clone() const
{
    auto* copy = new HvGeometryNode(*this);
    copy->UpdateBounds();
    copy->Prepare();
    const HvGeometryUserCallbacks cb = CollisionCallbacks();
    if (userObject && cb.clone) copy->userObject = cb.clone(userObject, copy);
    return copy;
}

void HvGeometryNode::Prepare()
{
    HvGraphNode::Prepare();
    const HvGeometryUserCallbacks cb = CollisionCallbacks();
    if (cb.prepare) cb.prepare(userObject);
}

bool HvGeometryNode::AddPart(HvMeshPart* part)
{
    if (!part) return false;
    ReleaseDeviceResources(); // the device side is built over the parts
    if (TotalVertexCount() + part->VertexCount() > kMaxVertices) {
        HvLog::Line("HvGeometryNode: \"", name.CStr(), "\" would pass 65,535 vertices; part not added");
        return false;
    }
    if (parts.Append(part) < 0) return false;
    part->BindPositions(&positions);
    partCount = static_cast<uint32_t>(parts.Count());
    return true;
}

int32_t HvGeometryNode::TotalVertexCount() const
{
    int32_t n = 0;
    for (const HvMeshPart* p : parts) n += p->VertexCount();
    return n;
}

// ----------------------------------------------------------------- settings

void HvGeometryNode::SetVersion(int32_t newVersion)
{
    HvTransformNode::SetVersion(newVersion);
    for (HvMeshPart* p : parts) p->SetVersion(newVersion);
}

uint8_t HvGeometryNode::SetSorted(uint8_t value, uint32_t recursive)
{
    sorted = value;
    if (recursive)
        for (HvMeshPart* p : parts) p->SetSorted(value, recursive);
    return sorted;
}

void HvGeometryNode::SetLightingMode(int32_t mode, uint32_t recursive)
{
    lightingMode = mode;
    if (recursive)
        for (HvMeshPart* p : parts) p->SetLightingMode(mode, recursive);
}

void HvGeometryNode::SetDistance(int32_t value)
{
    for (HvMeshPart* p : parts) p->SetDistance(value);
}

void HvGeometryNode::LoadTextures(uint32_t flags)
{
    HvTransformNode::LoadTextures(flags);
    for (HvMeshPart* p : parts) p->LoadTextures(flags);
}

void HvGeometryNode::ReleaseTextures()
{
    HvTransformNode::ReleaseTextures();
    for (HvMeshPart* p : parts) p->ReleaseTextures();
}

// ------------------------------------------------------------------- bounds

void HvGeometryNode::UpdateBounds()
{
    localSphere.FromPoints(positions.Count(), positions.Data());
    for (HvMeshPart* p : parts) p->ComputeLocalSphere();
}

HvBoundingBox HvGeometryNode::GetBoundingBox() const
{
    HvBoundingBox box;
    for (const HvVector3& p : positions) box.AddPoint(p);
    return box;
}

void HvGeometryNode::UpdateWorld() { ComputeWorldTransform(); }

void HvGeometryNode::ComputeWorldTransform()
{
    HvTransformNode::ComputeWorldTransform();
    const auto place = [this](HvSphere& world, const HvSphere& local) {
        if (matrixMode == 1) {
            const float* M = worldMatrix;
            const float s = HvFastSqrt(M[0] * M[0] + M[1] * M[1] + M[2] * M[2]);
            const HvVector3& c = local.centre;
            world.centre = HvVector3(c.x * M[0] + c.y * M[4] + c.z * M[8] + M[12],
                                     c.x * M[1] + c.y * M[5] + c.z * M[9] + M[13],
                                     c.x * M[2] + c.y * M[6] + c.z * M[10] + M[14]);
            world.radius = s * local.radius;
        } else if (matrixMode == 0) {
            HvVector3 rotated;
            HvMatrix3::Transform(rotated, worldRotation, local.centre);
            world.centre = rotated * worldScale + worldPosition;
            world.radius = local.radius * worldScale;
        }
    };
    place(worldSphere, localSphere);
    for (HvMeshPart* p : parts) place(p->worldSphere, p->localSphere);
}

void HvGeometryNode::ResetTransform()
{
    for (HvVector3& p : positions) {
        HvVector3 rotated;
        HvMatrix3::Transform(rotated, worldRotation, p);
        p = rotated * worldScale + worldPosition;
    }
    HvTransformNode::ResetTransform();
    UpdateBounds();
    for (HvMeshPart* part : parts) {
        for (HvMeshFace& face : part->Faces()) {
            const HvVector3* a = part->GetPositionPointer(static_cast<int32_t>(face.corner[0]));
            const HvVector3* b = part->GetPositionPointer(static_cast<int32_t>(face.corner[1]));
            const HvVector3* c = part->GetPositionPointer(static_cast<int32_t>(face.corner[2]));
            if (a && b && c) PlaneOf(face, *a, *b, *c, true);
        }
    }
}

void HvGeometryNode::ComputeFacePlanes(HvMeshPart& part)
{
    for (HvMeshFace& face : part.Faces()) {
        const HvVector3* a = part.GetPositionPointer(static_cast<int32_t>(face.corner[0]));
        const HvVector3* b = part.GetPositionPointer(static_cast<int32_t>(face.corner[1]));
        const HvVector3* c = part.GetPositionPointer(static_cast<int32_t>(face.corner[2]));
        if (a && b && c) PlaneOf(face, *a, *b, *c, false);
    }
}

void HvGeometryNode::ComputeAllFacePlanes()
{
    for (HvMeshPart* p : parts) ComputeFacePlanes(*p);
}

// ------------------------------------------------------------------- colours

void HvGeometryNode::NormalizeVertexColors()
{
    for (HvMeshPart* p : parts) {
        for (int32_t k = 0; k < p->VertexCount(); ++k) {
            HvVertexColour c = p->GetColour(k);
            c.r = c.r < 0.0f ? 0.0f : c.r;
            c.g = c.g < 0.0f ? 0.0f : c.g;
            c.b = c.b < 0.0f ? 0.0f : c.b;
            const float top = std::max(c.r, std::max(c.g, c.b));
            if (top <= 1.0f) {
                c.a = std::min(1.0f, std::max(0.0f, c.a));
            } else {
                c.r /= top;
                c.g /= top;
                c.b /= top;
                c.a = 1.0f;
            }
            p->SetColour(k, c);
        }
    }
}

void HvGeometryNode::SetPartsColor(const HvVertexColour& colour, bool force)
{
    HvStateSetBinding* sets = StateSetBinding();
    for (HvMeshPart* p : parts) {
        const bool textured = p->useKind6Texture || (sets && p->stateSet && sets->FindState(p->stateSet, 1));
        // A surface's own colour is the renderer's; without it the given colour stands.
        (void)force;
        p->SetColourAll(textured ? HvVertexColour{} : colour);
    }
}

// ------------------------------------------------------------------- merging

void HvGeometryNode::MergePartsByTexture()
{
    if (parts.Count() > 1) ReleaseDeviceResources(); // parts are about to be replaced
    HvStateSetBinding* sets = StateSetBinding();
    const auto kind6 = [sets](const HvMeshPart* p) -> const void* {
        return sets && p->stateSet ? sets->FindState(p->stateSet, 6) : nullptr;
    };
    for (int32_t i = 0; i + 1 < parts.Count(); ++i) {
        for (int32_t j = i + 1; j < parts.Count();) {
            HvMeshPart* a = parts[i];
            HvMeshPart* b = parts[j];
            if (kind6(a) != kind6(b)) {
                ++j;
                continue;
            }
            auto merged = std::make_unique<HvMeshPart>();
            if (sets && a->stateSet) {
                if (merged->stateSet) sets->Release(merged->stateSet);
                merged->stateSet = a->stateSet;
                sets->AddRef(a->stateSet);
            }
            merged->texSetCount = a->texSetCount;
            const int32_t na = a->VertexCount(), nb = b->VertexCount();
            if (!merged->SetVertexCount(na + nb)) {
                ++j; // too large to share 16-bit indices: kept apart
                continue;
            }
            for (int32_t k = 0; k < na; ++k) {
                merged->Vertex(k) = a->Vertex(k);
                merged->Vertex(k).index = static_cast<uint32_t>(k);
            }
            for (int32_t k = 0; k < nb; ++k) {
                merged->Vertex(na + k) = b->Vertex(k);
                merged->Vertex(na + k).index = static_cast<uint32_t>(na + k);
            }
            merged->SetFaceCount(a->faceCount + b->faceCount);
            for (int32_t f = 0; f < a->faceCount; ++f) merged->Faces()[f] = a->Faces()[f];
            for (int32_t f = 0; f < b->faceCount; ++f) {
                HvMeshFace face = b->Faces()[f];
                for (uint32_t& c : face.corner) c += static_cast<uint32_t>(na);
                merged->Faces()[a->faceCount + f] = face;
            }
            merged->BindPositions(&positions);
            parts[i] = merged.release();
            for (int32_t k = j + 1; k < parts.Count(); ++k) parts[k - 1] = parts[k];
            parts.SetSize(parts.Count() - 1);
            delete a;
            delete b;
        }
    }
    partCount = static_cast<uint32_t>(parts.Count());
    UpdateBounds();
}

// ------------------------------------------------------------------ searches

bool HvGeometryNode::ContainsPart(uint32_t serial) const { return FindPartBySerial(serial) != nullptr; }

HvGeometryNode* HvGeometryNode::FindPartOwner(uint32_t serial) { return ContainsPart(serial) ? this : nullptr; }

HvMeshPart* HvGeometryNode::FindPartBySerial(uint32_t serial) const
{
    for (HvMeshPart* p : parts)
        if (p->serialId == serial) return p;
    return nullptr;
}

bool HvGeometryNode::FindLocator(const HvString& wanted, int32_t& index) const
{
    for (int32_t i = 0; i < locators.Count(); ++i) {
        if (locators[i].name == wanted) {
            index = i;
            return true;
        }
    }
    return false;
}

bool HvGeometryNode::FindLocatorContaining(const HvString& text, int32_t& index) const
{
    for (int32_t i = 0; i < locators.Count(); ++i) {
        if (locators[i].name.Contains(text)) {
            index = i;
            return true;
        }
    }
    return false;
}

const HvNamedLocator* HvGeometryNode::FindPart(const HvString& wanted) const
{
    int32_t i = 0;
    return FindLocator(wanted, i) ? &locators[i] : nullptr;
}

bool HvGeometryNode::VariantFileName(const HvString& baseName, const HvString& suffix, HvString& out)
{
    const uint32_t n = baseName.Length(), cut = suffix.Length();
    if (n < cut) return false;
    std::string text(baseName.CStr() ? baseName.CStr() : "", n - cut);
    text += suffix.CStr() ? suffix.CStr() : "";
    text += ".hvb";
    out = text.c_str();
    return true;
}

// ------------------------------------------------------------------ queries

void HvGeometryNode::QueryRay(const HvVector3& origin, const HvVector3& direction, HvNodeRayQuery& query)
{
    if (!HitTestRay(origin, direction)) return;
    if (query.triangleTest == 0) {
        query.AddHit(this, serialId);
        if (query.nearestOnly == 1) return;
    }
    HvVector3 o, v;
    HvMatrix3::TransformTransposed(o, origin - worldPosition, worldRotation);
    o *= 1.0f / worldScale;
    HvMatrix3::TransformTransposed(v, direction, worldRotation);
    for (HvMeshPart* p : parts) {
        if (query.Satisfied()) return;
        p->RayQuery(o, v, query, worldPosition, worldRotation, worldScale);
    }
}

// ------------------------------------------------------------------ builders

void HvGeometryNode::BuildBox(float x, float y, float z)
{
    const HvVector3 p[8] = {{-x, -y, -z}, {x, -y, -z}, {-x, y, -z}, {x, y, -z},
                            {-x, -y, z},  {x, -y, z},  {-x, y, z},  {x, y, z}};
    positions.SetSizeNoCopy(8);
    for (int i = 0; i < 8; ++i) positions[i] = p[i];
    struct Side {
        HvVector3 normal;
        float uv[8];
    };
    static const Side sides[6] = {
        {{0, 0, 1}, {0, 1, 1, 1, 0, 0, 1, 0}},  {{0, 0, -1}, {0, 1, 1, 1, 0, 0, 1, 0}},
        {{1, 0, 0}, {1, 1, 1, 0, 0, 0, 0, 1}},  {{0, 1, 0}, {0, 1, 1, 0, 0, 0, 1, 1}},
        {{-1, 0, 0}, {0, 1, 0, 0, 1, 0, 1, 1}}, {{0, -1, 0}, {0, 1, 0, 0, 1, 0, 1, 1}}};
    static const uint32_t corners[12][3] = {{0, 2, 1},    {1, 2, 3},    {4, 5, 6},    {5, 7, 6},
                                            {8, 9, 10},   {8, 10, 11},  {12, 13, 14}, {12, 15, 13},
                                            {16, 18, 17}, {16, 19, 18}, {20, 22, 21}, {20, 23, 22}};
    static const uint32_t cornerPositions[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6},
                                                    {0, 4, 6}, {0, 6, 2}, {0, 5, 4}, {0, 1, 5},
                                                    {1, 7, 5}, {1, 3, 7}, {3, 6, 7}, {3, 2, 6}};
    auto* part = new HvMeshPart;
    part->texSetCount = 1;
    part->SetVertexCount(24);
    for (int s = 0; s < 6; ++s) {
        for (int k = 0; k < 4; ++k) {
            part->Vertex(4 * s + k).normal = sides[s].normal;
            part->Vertex(4 * s + k).uv[0] = {sides[s].uv[2 * k], sides[s].uv[2 * k + 1]};
        }
    }
    part->SetFaceCount(12);
    for (int f = 0; f < 12; ++f) {
        for (int c = 0; c < 3; ++c) {
            part->Faces()[f].corner[c] = corners[f][c];
            part->Vertex(static_cast<int32_t>(corners[f][c])).positionIndex = cornerPositions[f][c];
        }
    }
    DestroyParts();
    AddPart(part);
    ComputeAllFacePlanes();
    UpdateBounds();
    Prepare();
}

void HvGeometryNode::BuildSphere(int32_t n, float r)
{
    // (n + 1)·n positions must stay within 16-bit indices.
    if (n < 1 || (n + 1) * n > kMaxVertices) {
        HvLog::Line("HvGeometryNode: a sphere of ", n, " segments cannot be built");
        return;
    }
    const int32_t count = (n + 1) * n;
    positions.SetSizeNoCopy(count);
    for (int32_t k = 0; k <= n; ++k) {
        const float y = 2.0f * r * static_cast<float>(k) / static_cast<float>(n) - r;
        const float ring = std::sqrt(std::max(0.0f, r * r - y * y));
        for (int32_t j = 0; j < n; ++j) {
            const float angle = static_cast<float>(j) * (2.0f * kPi / static_cast<float>(n));
            positions[k * n + j] = HvVector3(ring * std::cos(angle), y, ring * std::sin(angle));
        }
    }
    auto* part = new HvMeshPart;
    part->texSetCount = 0;
    part->SetVertexCount(count);
    for (int32_t i = 0; i < count; ++i) {
        HvVector3 normal = positions[i];
        normal.Normalize();
        part->Vertex(i).normal = normal;
        part->Vertex(i).positionIndex = static_cast<uint32_t>(i);
    }
    part->SetFaceCount(4 * n * n);
    int32_t f = 0;
    for (int32_t k = 0; k < n; ++k) {
        for (int32_t j = 0; j < n; ++j) {
            const uint32_t a = uint32_t(k * n + j), b = uint32_t(k * n + (j + 1) % n);
            const uint32_t c = uint32_t((k + 1) * n + j), d = uint32_t((k + 1) * n + (j + 1) % n);
            const uint32_t faces[4][3] = {{a, b, c}, {d, c, b}, {b, a, c}, {c, d, b}};
            for (const auto& face : faces) {
                for (int q = 0; q < 3; ++q) part->Faces()[f].corner[q] = face[q];
                ++f;
            }
        }
    }
    DestroyParts();
    AddPart(part);
    ComputeAllFacePlanes();
    UpdateBounds();
    Prepare();
}

// -------------------------------------------------------------- stream form

bool HvGeometryNode::ReadBody(std::istream& in, bool withUserObject)
{
    Header header;
    GraphFields graph;
    TransformFields transform;
    if (!ReadHeader(in, header) || !ReadGraphFields(in, graph) || !ReadTransformFields(in, transform)) return false;
    uint32_t n = 0;
    if (!ReadLE(in, n) || n > uint32_t(INT32_MAX) || !HvStreamHolds(in, n, 12)) return false;
    HvArray<HvVector3> read(1);
    if (!read.SetSizeNoCopy(static_cast<int32_t>(n))) return false;
    for (HvVector3& p : read)
        if (!ReadLE(in, p.x) || !ReadLE(in, p.y) || !ReadLE(in, p.z)) return false;
    uint32_t np = 0;
    // Every part's form takes well over 16 bytes.
    if (!ReadLE(in, np) || !HvStreamHolds(in, np, 16)) return false;
    std::vector<std::unique_ptr<HvMeshPart>> readParts;
    int64_t total = 0;
    for (uint32_t i = 0; i < np; ++i) {
        auto part = std::make_unique<HvMeshPart>();
        if (!part->Read(in)) return false;
        part->BindPositions(&read);
        total += part->VertexCount();
        if (total > kMaxVertices) {
            HvLog::Line("HvGeometryNode: \"", header.name.CStr(), "\" holds more than 65,535 vertices");
            return false;
        }
        if (!part->PositionsInRange()) {
            HvLog::Line("HvGeometryNode: a part of \"", header.name.CStr(), "\" names a position past ", n);
            return false;
        }
        readParts.push_back(std::move(part));
    }
    const HvGeometryUserCallbacks cb = CollisionCallbacks();
    if (withUserObject && userObject && cb.read && !cb.read(userObject, in)) return false;
    Commit(header);
    typeId = kTypeId; // the class, not the stream, says what the node is
    CommitGraphFields(graph);
    CommitTransformFields(transform);
    DestroyParts();
    positions = std::move(read);
    for (auto& p : readParts) parts.Append(p.release());
    partCount = static_cast<uint32_t>(parts.Count());
    BindParts();
    return true;
}

bool HvGeometryNode::WriteBody(std::ostream& out, bool withUserObject) const
{
    if (!CanWriteStates() || !HvSceneObject::Write(out) || !WriteGraphFields(out)) return false;
    WriteTransformFields(out);
    WriteLE(out, uint32_t(positions.Count()));
    for (const HvVector3& p : positions) {
        WriteLE(out, p.x);
        WriteLE(out, p.y);
        WriteLE(out, p.z);
    }
    WriteLE(out, uint32_t(parts.Count()));
    for (const HvMeshPart* p : parts)
        if (!p->Write(out)) return false;
    const HvGeometryUserCallbacks cb = CollisionCallbacks();
    if (withUserObject && userObject && cb.write && !cb.write(userObject, out)) return false;
    return static_cast<bool>(out);
}

bool HvGeometryNode::Read(std::istream& in) { return ReadBody(in, true); }
bool HvGeometryNode::Write(std::ostream& out) const { return WriteBody(out, true); }
bool HvGeometryNode::ReadGeometry(std::istream& in) { return ReadBody(in, false); }
bool HvGeometryNode::WriteGeometry(std::ostream& out) const { return WriteBody(out, false); }
