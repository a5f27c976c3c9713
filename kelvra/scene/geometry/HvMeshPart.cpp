/*
 * Holds one mesh part: vertex records, faces, and a reference to a position array that the records
 * index. Colours are kept twice, as floats for lighting and as a packed word, and only the packed
 * one reaches the device. Setters raise dirty flags that BuildVertexData uses to rewrite just the
 * changed fields of the part's own vertex copy; WriteVertices and WriteIndices instead write the
 * part whole into a node's shared arrays. Assignment, reading and destruction first leave the
 * batch and release device data.
 */
#include "scene/geometry/HvMeshPart.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <istream>
#include <ostream>
#include <stdexcept>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvFloatToInt.h"
#include "foundation/HvLog.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvStreamIO.h"
#include "scene/nodes/HvNodeRayQuery.h"

namespace {

// Stops at the first failure, leaving the earlier elements already overwritten.
bool ReadFloats(std::istream& in, float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!ReadLE(in, v[i])) return false;
    return true;
}

void WriteFloats(std::ostream& out, const float* v, int n)
{
    for (int i = 0; i < n; ++i) WriteLE(out, v[i]);
}

// uv0, uv1, colour (4), normal (3): eleven floats, then four 32-bit words.
bool ReadRecord(std::istream& in, HvMeshVertex& r)
{
    float f[11];
    // Read only to keep the stream in step; the value is dropped, and positions are found through
    // positionIndex.
    uint32_t pointerSlot = 0;
    if (!ReadFloats(in, f, 11) || !ReadLE(in, r.packed) || !ReadLE(in, r.index) || !ReadLE(in, pointerSlot) ||
        !ReadLE(in, r.positionIndex))
        return false;
    r.uv[0] = {f[0], f[1]};
    r.uv[1] = {f[2], f[3]};
    r.colour = {f[4], f[5], f[6], f[7]};
    r.normal = HvVector3(f[8], f[9], f[10]);
    return true;
}

// Writes the fields in the order ReadRecord takes them: 44 bytes of floats and 16 of words, 60 in
// all.
void WriteRecord(std::ostream& out, const HvMeshVertex& r)
{
    const float f[11] = {r.uv[0].u,    r.uv[0].v,    r.uv[1].u,    r.uv[1].v,    r.colour.r, r.colour.g,
                         r.colour.b,   r.colour.a,   r.normal.x,   r.normal.y,   r.normal.z};
    WriteFloats(out, f, 11);
    WriteLE(out, r.packed);
    WriteLE(out, r.index);
    WriteLE(out, uint32_t(0)); // the position pointer's slot carries nothing
    WriteLE(out, r.positionIndex);
}

// Keeps the low eight bits without clamping: 255 stays 255, while 256 wraps to 0.
uint8_t Byte(float f) { return static_cast<uint8_t>(HvFloatToInt(f) & 0xFF); }

// Alpha goes in the top byte, as Direct3D colours expect: (255, 1, 2, 3) gives 0xFF010203.
uint32_t PackBytes(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

} // namespace

HvMeshPart::HvMeshPart() { typeId = kTypeId; }

HvMeshPart::~HvMeshPart()
{
    // The batch refers to this part's entry, so it must let go before the memory does.
    if (entry.ownerBatch) entry.ownerBatch->RemovePart(&entry);
    ReleaseDeviceData();
}

// Throws on a bad index and otherwise returns it, so accessors can use the call directly as a
// subscript.
int32_t HvMeshPart::Check(int32_t k) const
{
    if (k < 0 || k >= vertexCount_) throw std::out_of_range("HvMeshPart: vertex index out of range");
    return k;
}

float& HvTextureAnimation::Clock()
{
    // One clock serves every texture animation; callers read and set it through the returned
    // reference.
    static float clock = 0.0f;
    return clock;
}

// Copies the geometry but none of the device side, which is dropped here and made again when next
// needed.
HvMeshPart& HvMeshPart::operator=(const HvMeshPart& other)
{
    if (this == &other) return *this;
    if (entry.ownerBatch) entry.ownerBatch->RemovePart(&entry);
    ReleaseDeviceData();
    HvVertexNode::operator=(other);
    useKind6Texture = other.useKind6Texture;
    skipLighting = other.skipLighting;
    textureAnimation = other.textureAnimation;
    // The new records and faces are complete before the old ones are replaced, so a failed
    // allocation leaves both old arrays matching their counts.
    std::unique_ptr<HvMeshVertex[]> records(new HvMeshVertex[static_cast<size_t>(other.vertexCount_)]);
    std::copy(other.vertices_.get(), other.vertices_.get() + other.vertexCount_, records.get());
    HvArray<HvMeshFace> faces(1);
    if (!faces.SetSizeNoCopy(other.faceCount)) throw std::bad_alloc();
    for (int32_t i = 0; i < other.faceCount; ++i) faces[i] = other.faces_[i];
    vertices_ = std::move(records);
    vertexCount_ = other.vertexCount_;
    faces_ = std::move(faces);
    faceCount = other.faceCount;
    // Only the reference is taken over: both parts now use the same position array, and
    // SetPosition through one is seen by the other.
    positions_ = other.positions_;
    vertexData.clear();
    indexData.clear();
    // Format 13 has no stride and fvf 0 matches no layout, so the next BuildVertexData that finds
    // a layout writes everything.
    vertexFormat = 13;
    fvf = 0;
    return *this;
}

bool HvMeshPart::SetVertexCount(int32_t n)
{
    if (n < 0 || n > kMaxVertices) {
        HvLog::Line("HvMeshPart: ", n, " vertices do not fit 16-bit indices");
        return false;
    }
    // Shrinking keeps the storage and only lowers the count. Growing copies just the records still
    // counted, so going from 10 to 4 and then to 6 gives new records at 4 and 5.
    if (n >= vertexCount_) {
        std::unique_ptr<HvMeshVertex[]> records(new HvMeshVertex[static_cast<size_t>(n)]);
        std::copy(vertices_.get(), vertices_.get() + vertexCount_, records.get());
        vertices_ = std::move(records);
    }
    vertexCount_ = n;
    // Every record's own index is reset to its place, including those of records that were kept.
    for (int32_t k = 0; k < n; ++k) SetVertexIndex(k, static_cast<uint32_t>(k));
    return true;
}

bool HvMeshPart::SetFaceCount(int32_t n)
{
    const int32_t before = faces_.Count();
    if (n < 0 || !faces_.SetSize(n)) return false;
    // Only the added faces are reset: going from 2 to 5 clears 2, 3 and 4.
    for (int32_t i = before; i < n; ++i) faces_[i] = HvMeshFace();
    faceCount = n;
    return true;
}

// Goes from the record to its positionIndex and then into the position array. Null is returned
// when there is no array or either index is out of range, so callers must test the result.
HvVector3* HvMeshPart::GetPositionPointer(int32_t k) const
{
    if (!positions_ || k < 0 || k >= vertexCount_) return nullptr;
    const uint32_t i = vertices_[k].positionIndex;
    if (i >= static_cast<uint32_t>(positions_->Count())) return nullptr;
    return positions_->Data() + i;
}

void HvMeshPart::SetPosition(int32_t k, const HvVector3& p)
{
    // Writes into the referenced array, so every record with the same positionIndex moves along. A
    // vertex without a position is ignored.
    if (HvVector3* at = GetPositionPointer(k)) *at = p;
}

bool HvMeshPart::PositionsInRange() const
{
    // Without a position array the limit is 0, so a part with any vertices fails and an empty one
    // passes.
    const uint32_t n = positions_ ? static_cast<uint32_t>(positions_->Count()) : 0;
    for (int32_t k = 0; k < vertexCount_; ++k)
        if (vertices_[k].positionIndex >= n) return false;
    return true;
}

// ------------------------------------------------------------------ colours

HvVertexColour HvMeshPart::GetColour(int32_t k) const { return vertices_[Check(k)].colour; }

// Keeps the float and packed forms in agreement, unlike the packed setters below.
void HvMeshPart::SetColour(int32_t k, const HvVertexColour& c)
{
    HvMeshVertex& r = vertices_[Check(k)];
    r.colour = c;
    r.packed = Pack(c);
    coloursDirty = 1;
}

void HvMeshPart::SetColourAll(const HvVertexColour& c)
{
    const uint32_t packed = Pack(c);
    for (int32_t k = 0; k < vertexCount_; ++k) {
        vertices_[k].colour = c;
        vertices_[k].packed = packed;
    }
    coloursDirty = 1;
}

uint32_t HvMeshPart::GetPackedColour(int32_t k) const { return vertices_[Check(k)].packed; }

// Changes what is drawn but not the float colour, so a later ApplyColour in mode 1 starts again
// from the floats.
void HvMeshPart::SetPackedColourAll(uint32_t argb)
{
    for (int32_t k = 0; k < vertexCount_; ++k) vertices_[k].packed = argb;
    coloursDirty = 1;
}

void HvMeshPart::SetPackedColour(int32_t k, uint32_t argb)
{
    vertices_[Check(k)].packed = argb;
    coloursDirty = 1;
}

void HvMeshPart::SetAlphaAll(float alpha)
{
    const uint32_t top = uint32_t(Byte(alpha * 255.0f)) << 24;
    for (int32_t k = 0; k < vertexCount_; ++k) {
        vertices_[k].colour.a = alpha;
        // Replaces the top byte and keeps the colour bits: alpha 1 turns 0x00112233 into
        // 0xFF112233.
        vertices_[k].packed = (vertices_[k].packed & 0x00FFFFFFu) | top;
    }
    coloursDirty = 1;
}

HvTexCoord HvMeshPart::GetTexCoord(int32_t k, int32_t set) const
{
    // Any set number other than 1 means the first set, so no value can index past the pair.
    return vertices_[Check(k)].uv[set == 1 ? 1 : 0];
}

void HvMeshPart::SetTexCoord(int32_t k, float u, float v, int32_t set) { SetTexCoord(k, HvTexCoord{u, v}, set); }

void HvMeshPart::SetTexCoord(int32_t k, const HvTexCoord& uv, int32_t set)
{
    vertices_[Check(k)].uv[set == 1 ? 1 : 0] = uv;
    texCoordsDirty = 1;
}

HvVector3 HvMeshPart::GetNormal(int32_t k) const { return vertices_[Check(k)].normal; }

void HvMeshPart::SetNormal(int32_t k, const HvVector3& n)
{
    vertices_[Check(k)].normal = n;
    normalsDirty = 1;
}

// Mode 0 gives every vertex one opaque colour; mode 1 multiplies the colour into each vertex's
// own. Other modes leave the colours as they are, though the part is still marked dirty.
void HvMeshPart::ApplyColour(int32_t mode, const HvVertexColour& colour, float intensity)
{
    const float s = 255.0f * intensity;
    if (mode == 0) {
        // Red 1, green 0 and blue 0 at intensity 1 pack to 0xFFFF0000. The float colours are
        // reset, so the earlier lighting is lost.
        const uint32_t packed = PackBytes(255, Byte(colour.r * s), Byte(colour.g * s), Byte(colour.b * s));
        for (int32_t k = 0; k < vertexCount_; ++k) {
            vertices_[k].colour = HvVertexColour{};
            vertices_[k].packed = packed;
        }
    } else if (mode == 1) {
        for (int32_t k = 0; k < vertexCount_; ++k) {
            HvMeshVertex& r = vertices_[k];
            // Works from the float colour and leaves it unchanged, so repeated calls do not
            // compound. Alpha is the vertex's own and ignores the intensity.
            r.packed = PackBytes(Byte(r.colour.a * 255.0f), Byte(colour.r * s * r.colour.r),
                                 Byte(colour.g * s * r.colour.g), Byte(colour.b * s * r.colour.b));
        }
    }
    coloursDirty = 1;
}

// ------------------------------------------------------------------- bounds

void HvMeshPart::ComputeLocalSphere()
{
    // Small parts (quads and streaks reshaped every frame) gather their
    // points on the stack: no allocation.
    constexpr int32_t kOnStack = 32;
    if (vertexCount_ <= kOnStack) {
        HvVector3 points[kOnStack];
        int32_t n = 0;
        // Vertices without a valid position are skipped, so n may end below vertexCount_ but
        // cannot pass the array's 32.
        for (int32_t k = 0; k < vertexCount_; ++k)
            if (const HvVector3* p = GetPositionPointer(k)) points[n++] = *p;
        localSphere.FromPoints(n, points);
        return;
    }
    HvArray<HvVector3> points(vertexCount_);
    for (int32_t k = 0; k < vertexCount_; ++k)
        if (const HvVector3* p = GetPositionPointer(k)) points.Append(*p);
    localSphere.FromPoints(points.Count(), points.Data());
}

// Tests the local sphere only, so the ray must be in the part's own space; a hit here does not
// mean that a triangle is hit.
bool HvMeshPart::HitTestRay(const HvVector3& origin, const HvVector3& direction) const
{
    return RayHitsSphere(localSphere, origin, direction);
}

// ---------------------------------------------------------------- ray query

void HvMeshPart::RayQuery(const HvVector3& o, const HvVector3& v, HvNodeRayQuery& query, const HvVector3& T,
                          const HvMatrix3& R, float s)
{
    // The ray comes in local space, while R, s and T carry hits back out. The sphere test spares
    // the face loop for rays that miss the part altogether.
    if (!HitTestRay(o, v)) return;
    // Without triangle tests the sphere is the answer, and the hit gets no face, point or distance
    // here.
    if (query.triangleTest == 0) {
        query.AddHit(this, serialId);
        return;
    }
    for (int32_t f = 0; f < faceCount; ++f) {
        const HvMeshFace& face = faces_[f];
        const HvVector3 n = face.plane.Normal();
        const float nv = n.Dot(v);
        // Zero means the ray runs parallel to the plane and would divide by zero below. A positive
        // value means the face is met from behind.
        if (nv == 0.0f || (query.frontFacesOnly && nv > 0.0f)) continue;
        // Solves n.(o + v*t) + d = 0. For the plane z = 0, a ray from height 5 straight down has
        // nv = -1 and t = 5.
        const float t = -(n.Dot(o) + face.plane.d) / nv;
        if (t < 0.0f) continue;
        const HvVector3 p = o + v * t;
        const HvVector3* pa = GetPositionPointer(static_cast<int32_t>(face.corner[0]));
        const HvVector3* pb = GetPositionPointer(static_cast<int32_t>(face.corner[1]));
        const HvVector3* pc = GetPositionPointer(static_cast<int32_t>(face.corner[2]));
        if (!pa || !pb || !pc) continue;
        const HvVector3 e1 = *pb - *pa, e2 = *pc - *pa, w = *pa - p;
        const float d00 = e1.Dot(e1), d01 = e2.Dot(e1), d11 = e2.Dot(e2);
        const float f1 = w.Dot(e1), f2 = w.Dot(e2);
        // Solves p = pa + e1*wb + e2*wc through dot products. With corners (0,0), (4,0), (0,4) and
        // p = (1,2): d00 = d11 = 16, d01 = 0, f1 = -4, f2 = -8, so wb = 0.25 and wc = 0.5.
        const float k = 1.0f / (d11 * d00 - d01 * d01);
        const float wb = (f2 * d01 - f1 * d11) * k;
        const float wc = (f1 * d01 - f2 * d00) * k;
        // Written as a negated test so that NaN is rejected too. A triangle without area makes k
        // infinite, and the weights it yields fail here.
        if (!(wb >= 0.0f && wc >= 0.0f && wb + wc <= 1.0f)) continue;
        const float wa = 1.0f - wb - wc;
        HvNodeRayHit& hit = query.AddHit(this, serialId);
        hit.face = static_cast<uint16_t>(f);
        HvVector3 rotated;
        HvMatrix3::Transform(rotated, R, p);
        // Rotates, scales and then moves the local point; the distance needs only the scale.
        hit.point = T + rotated * s;
        hit.distance = t * s;
        const HvMeshVertex& a = vertices_[static_cast<int32_t>(face.corner[0])];
        const HvMeshVertex& b = vertices_[static_cast<int32_t>(face.corner[1])];
        const HvMeshVertex& c = vertices_[static_cast<int32_t>(face.corner[2])];
        if (query.wantTexCoords) {
            hit.u = a.uv[0].u * wa + b.uv[0].u * wb + c.uv[0].u * wc;
            hit.v = a.uv[0].v * wa + b.uv[0].v * wb + c.uv[0].v * wc;
        }
        if (query.wantNormal) hit.normal = a.normal * wa + b.normal * wb + c.normal * wc;
        if (query.wantColour) {
            hit.colour[0] = a.colour.r * wa + b.colour.r * wb + c.colour.r * wc;
            hit.colour[1] = a.colour.g * wa + b.colour.g * wb + c.colour.g * wc;
            hit.colour[2] = a.colour.b * wa + b.colour.b * wb + c.colour.b * wc;
            hit.colour[3] = a.colour.a * wa + b.colour.a * wb + c.colour.a * wc;
        }
        // With both flags set the first face hit in array order ends the search. Otherwise every
        // face hit adds an entry of its own.
        if (query.nearestOnly == 1 && query.anyHit == 1) return;
    }
}

// ----------------------------------------------------------- device vertices

uint32_t HvMeshPart::StrideOf(uint32_t format)
{
    // Position takes 12 bytes, a normal 12, the colour 4 and each texture set 8, so format 5 is 12
    // + 12 + 4 + 16 = 44. Callers read 0 as no layout.
    switch (format) {
    case 0: return 24;
    case 1: return 32;
    case 4: return 36;
    case 5: return 44;
    default: return 0;
    }
}

uint32_t HvMeshPart::FvfOf(uint32_t format)
{
    // Sums of Direct3D vertex flags: position 0x002, normal 0x010, diffuse 0x040 and one or two
    // texture sets 0x100 or 0x200. Format 4 is therefore 0x152. These must agree with StrideOf and
    // WriteDeviceVertex.
    switch (format) {
    case 0: return 0x142;
    case 1: return 0x242;
    case 4: return 0x152;
    case 5: return 0x252;
    default: return 0;
    }
}

// Modes 3 and 4 need normals outright. Modes 0 to 2 need them only when the binding finds the
// state set lit by a texture.
bool HvMeshPart::NeedsNormals() const
{
    const int32_t L = lightingMode;
    if (L == 3 || L == 4) return true;
    return L >= 0 && L <= 2 && stateSet && StateSetBinding() && StateSetBinding()->LitByTexture(stateSet);
}

void HvMeshPart::ChooseVertexFormat()
{
    const int32_t L = lightingMode;
    // Outside these limits the earlier vertexFormat is left standing, and BuildVertexData goes on
    // with that one.
    if (L < 0 || L >= 5 || texSetCount > 2) return;
    const bool lit = NeedsNormals();
    if (texSetCount < 2)
        vertexFormat = lit ? 4 : 0;
    else
        vertexFormat = lit ? 5 : 1;
}

namespace {

// One device vertex of a layout; the fields not asked for are left alone.
void WriteDeviceVertex(uint8_t* at, uint32_t format, const HvMeshVertex& r, const HvVector3* p, bool normal,
                       bool colour, bool texCoords)
{
    const bool normals = format == 4 || format == 5;
    const bool twoSets = format == 1 || format == 5;
    // A vertex without a position is placed at the origin. Positions have no dirty flag, so they
    // are written on every call.
    const float pos[3] = {p ? p->x : 0.0f, p ? p->y : 0.0f, p ? p->z : 0.0f};
    std::memcpy(at, pos, 12);
    size_t o = 12;
    if (normals) {
        if (normal) {
            const float n[3] = {r.normal.x, r.normal.y, r.normal.z};
            std::memcpy(at + o, n, 12);
        }
        // The offset moves on even when the normal is skipped, or the colour would land in the
        // normal's place.
        o += 12;
    }
    if (colour) std::memcpy(at + o, &r.packed, 4);
    o += 4;
    if (texCoords) {
        const float uv[4] = {r.uv[0].u, r.uv[0].v, r.uv[1].u, r.uv[1].v};
        std::memcpy(at + o, uv, twoSets ? 16 : 8);
    }
}

} // namespace

// Writes every field and leaves the part's dirty flags alone, since the target is not its own
// copy. The caller must provide vertexCount_ * stride bytes.
bool HvMeshPart::WriteVertices(uint32_t format, uint8_t* out) const
{
    const uint32_t stride = StrideOf(format);
    if (stride == 0) return false;
    for (int32_t k = 0; k < vertexCount_; ++k)
        WriteDeviceVertex(out + size_t(k) * stride, format, vertices_[k], GetPositionPointer(k), true, true, true);
    return true;
}

void HvMeshPart::WriteIndices(uint16_t* out, uint32_t base) const
{
    for (int32_t f = 0; f < faceCount; ++f) {
        const HvMeshFace& face = faces_[f];
        for (int c = 0; c < 3; ++c) {
            // Corners go out in the order 0, 2, 1, which reverses the winding: a face (4, 5, 6) is
            // written as 4, 6, 5.
            const uint32_t corner = face.corner[c == 0 ? 0 : (c == 1 ? 2 : 1)];
            // A record's own index comes from the stream: one that names no
            // record of the part falls back to the corner, so that no index
            // reaches past the part's vertices.
            uint32_t index = corner < uint32_t(vertexCount_) ? vertices_[corner].index & 0xFFFF : 0;
            if (index >= uint32_t(vertexCount_)) index = corner < uint32_t(vertexCount_) ? corner : 0;
            // base moves the index to the part's place in a shared buffer: index 3 with base 100
            // becomes 103.
            out[size_t(f) * 3 + size_t(c)] = static_cast<uint16_t>((index + base) & 0xFFFF);
        }
    }
}

bool HvMeshPart::BuildVertexData()
{
    ChooseVertexFormat();
    const uint32_t stride = StrideOf(vertexFormat);
    if (stride == 0) return false;
    // A different size or layout makes the old bytes useless. The copy is then zeroed and all
    // three flags raised, so that no field is left at zero by being skipped.
    const bool first = vertexData.size() != size_t(vertexCount_) * stride || fvf != FvfOf(vertexFormat);
    if (first) {
        vertexData.assign(size_t(vertexCount_) * stride, 0);
        fvf = FvfOf(vertexFormat);
        normalsDirty = texCoordsDirty = coloursDirty = 1;
    }
    for (int32_t k = 0; k < vertexCount_; ++k)
        WriteDeviceVertex(vertexData.data() + size_t(k) * stride, vertexFormat, vertices_[k], GetPositionPointer(k),
                          normalsDirty, coloursDirty, texCoordsDirty);
    // Cleared only after the loop, which needs the flags for every vertex.
    normalsDirty = texCoordsDirty = coloursDirty = 0;
    // Indices are redone only when the face count no longer matches. Faces changed in place need
    // indexData cleared first, as assignment and Read do.
    if (indexData.size() != size_t(faceCount) * 3) {
        indexData.resize(size_t(faceCount) * 3);
        WriteIndices(indexData.data(), 0);
    }
    return true;
}

// -------------------------------------------------------------- stream form

bool HvMeshPart::Read(std::istream& in)
{
    // Everything is parsed into locals and checked before the part is touched, so a false return
    // leaves the part as it was.
    Header header;
    GraphFields graph;
    VertexFields vertex;
    if (!ReadHeader(in, header) || !ReadGraphFields(in, graph) || !ReadVertexFields(in, vertex)) return false;
    uint32_t nv = 0;
    if (!ReadLE(in, nv)) return false;
    if (nv > uint32_t(kMaxVertices)) {
        HvLog::Line("HvMeshPart: a part of ", nv, " vertices does not fit 16-bit indices");
        return false;
    }
    // The count is checked against the stream before memory is taken for it, so a damaged count
    // does not lead to a huge allocation.
    if (!HvStreamHolds(in, nv, kRecordBytes)) return false;
    std::unique_ptr<HvMeshVertex[]> records(new HvMeshVertex[nv]);
    for (uint32_t k = 0; k < nv; ++k)
        if (!ReadRecord(in, records[k])) return false;
    uint32_t nf = 0;
    if (!ReadLE(in, nf) || nf > uint32_t(INT32_MAX) || !HvStreamHolds(in, nf, kFaceBytes)) return false;
    HvArray<HvMeshFace> faces(1);
    if (!faces.SetSizeNoCopy(static_cast<int32_t>(nf))) return false;
    for (uint32_t f = 0; f < nf; ++f) {
        HvMeshFace& face = faces[static_cast<int32_t>(f)];
        float plane[4];
        if (!ReadFloats(in, plane, 4) || !ReadLE(in, face.corner[0]) || !ReadLE(in, face.corner[1]) ||
            !ReadLE(in, face.corner[2]))
            return false;
        face.plane = HvPlane(plane[0], plane[1], plane[2], plane[3]);
        for (uint32_t c : face.corner) {
            // RayQuery indexes the records by corner without a check of its own, so a bad corner
            // must be refused here.
            if (c >= nv) {
                HvLog::Line("HvMeshPart: face ", f, " names corner ", c, " of ", nv, " vertices");
                return false;
            }
        }
    }
    // From here on nothing returns false. The batch and device buffers still describe the old
    // geometry and go first.
    if (entry.ownerBatch) entry.ownerBatch->RemovePart(&entry);
    ReleaseDeviceData();
    Commit(header);
    typeId = kTypeId;
    CommitGraphFields(graph);
    CommitVertexFields(vertex);
    vertices_ = std::move(records);
    vertexCount_ = static_cast<int32_t>(nv);
    faces_ = std::move(faces);
    faceCount = static_cast<int32_t>(nf);
    // Empty arrays make the next BuildVertexData write vertices and indices from the new records.
    vertexData.clear();
    indexData.clear();
    return true;
}

bool HvMeshPart::Write(std::ostream& out) const
{
    // The states are checked before the first byte goes out. The order that follows must match
    // Read: header, graph fields, vertex fields, records, faces.
    if (!CanWriteStates() || !HvSceneObject::Write(out) || !WriteGraphFields(out)) return false;
    WriteVertexFields(out);
    WriteLE(out, uint32_t(vertexCount_));
    for (int32_t k = 0; k < vertexCount_; ++k) WriteRecord(out, vertices_[k]);
    WriteLE(out, uint32_t(faceCount));
    for (int32_t f = 0; f < faceCount; ++f) {
        const HvMeshFace& face = faces_[f];
        const float plane[4] = {face.plane.a, face.plane.b, face.plane.c, face.plane.d};
        WriteFloats(out, plane, 4);
        for (uint32_t c : face.corner) WriteLE(out, c);
    }
    // The single writes above are not checked; a failure in any of them stays in the stream's
    // state and is reported here.
    return static_cast<bool>(out);
}
