/*
 * Turns placed triangles, each with three indices into a shared vertex array plus its own rotation
 * and offset, into world-space device vertices and draws them as one list. Render refreshes the
 * buffer through a callback into BuildVertices and draws only when CountSortAndCull answers true;
 * RenderQueued draws later from whatever Render left in the buffer. Changing the record count or
 * reading a stream releases the device data, so the next draw starts from the new records. Read
 * gathers everything in locals first and touches the node only after the last check.
 */
#include "scene/primitives/HvTriangleListNode.h"

#include <istream>
#include <ostream>

#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "scene/camera/HvCamera.h"
#include "render/device/HvRenderDevice.h"
#include "scene/primitives/HvSpriteListNode.h"

namespace {

constexpr const char* kOwner = "HvTriangleListNode";

// The flag is sticky: once ok is false the && chain reads nothing more, so a caller may pass it
// through several calls and test it once.
void ReadPlane(std::istream& in, HvPlane& p, bool& ok)
{
    ok = ok && ReadLE(in, p.a) && ReadLE(in, p.b) && ReadLE(in, p.c) && ReadLE(in, p.d);
}

} // namespace

HvTriangleListNode::HvTriangleListNode()
{
    typeId = kTypeId;
    triangles.reserve(1);
}

// In a destructor the virtual call resolves to this class's own version, and buffer and vertexData
// are still alive because members are destroyed after the body.
HvTriangleListNode::~HvTriangleListNode() { ReleaseDeviceData(); }

HvTriangleListNode& HvTriangleListNode::operator=(const HvTriangleListNode& other)
{
    if (&other == this) return *this;
    HvVertexArrayNode::operator=(other);
    activeTriangleCount = other.activeTriangleCount;
    triangles.resize(other.triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i) {
        triangles[i].plane = other.triangles[i].plane;
        for (int c = 0; c < 3; ++c) triangles[i].corners[c] = other.triangles[i].corners[c];
    }
    return *this;
}

// The copy starts from a default-constructed node and the assignment leaves several members out,
// so it is not batched, has its own buffer and carries the initial offsets, rotations, dynamic
// flag and fvf. The caller owns the returned node.
HvTriangleListNode* HvTriangleListNode::Clone() const
{
    auto* copy = new HvTriangleListNode;
    *copy = *this;
    return copy;
}

// --------------------------------------------------------- vertex access

void HvTriangleListNode::SetVertexColour(int32_t k, const HvColor& c)
{
    SetColour(k, HvVertexColour{c.red, c.green, c.blue, c.alpha});
}

void HvTriangleListNode::SetAlphaAll(float alpha)
{
    // The qualified name is needed: an unqualified call would find this member function instead of
    // the record helper.
    HvVertexRecords::SetAlphaAll(vertices, alpha);
    coloursDirty = 1;
}

// ---------------------------------------------------------------- bounds

void HvTriangleListNode::ComputeLocalSphere()
{
    std::vector<HvVector3> offsets;
    // With no vertices the offset list stays empty even when triangles exist; GetBoundingBox makes
    // no such exception.
    if (!vertices.empty()) {
        offsets.reserve(triangles.size());
        for (const HvPlacedTriangle& t : triangles) offsets.push_back(t.offset);
    }
    SphereOfPoints(offsets, 0.0f);
}

HvBoundingBox HvTriangleListNode::GetBoundingBox() const
{
    HvBoundingBox box;
    for (const HvPlacedTriangle& t : triangles) box.AddPoint(t.offset);
    return box;
}

// ---------------------------------------------------------------- sizes

void HvTriangleListNode::SetTriangleCount(uint32_t n)
{
    triangles.resize(n);
    activeTriangleCount = n;
    // A buffer sized for the old count must not survive: going from 10 to 50 triangles raises the
    // need from 720 to 3600 bytes.
    ReleaseDeviceData();
}

void HvTriangleListNode::SetVertexCount(uint32_t n)
{
    HvVertexRecords::Grow(vertices, n);
    HvVertexRecords::Number(vertices);
}

// activeTriangleCount is public and can be set past the records, so loops and draws go through
// this limit: 10 active with 4 records gives 4.
uint32_t HvTriangleListNode::Active() const
{
    return activeTriangleCount < triangles.size() ? activeTriangleCount : uint32_t(triangles.size());
}

// -------------------------------------------------------------- building

void HvTriangleListNode::BuildVertices()
{
    // Reassigned only when the triangle count changed; entries behind the active triangles
    // otherwise keep what an earlier build wrote, which does no harm as only Active() triangles
    // are drawn.
    if (vertexData.size() != triangles.size() * 3) vertexData.assign(triangles.size() * 3, HvColouredVertex{});
    const uint32_t active = Active();
    for (uint32_t i = 0; i < active; ++i) {
        const HvPlacedTriangle& t = triangles[i];
        for (int c = 0; c < 3; ++c) {
            // Three consecutive slots per triangle: corner 1 of triangle 2 goes to slot 2 * 3 + 1
            // = 7.
            HvColouredVertex& out = vertexData[size_t(i) * 3 + size_t(c)];
            // The result is null for a corner that names no record; such a corner gets opaque
            // white and zero texture coordinates, and three of them collapse the triangle to a
            // single point.
            const HvPrimitiveVertex* corner = HvVertexRecords::At(vertices, int32_t(t.corners[c]));
            HvVector3 p;
            if (corner) HvMatrix3::TransformTransposed(p, corner->position, t.rotation);
            p += t.offset;
            out = {p.x, p.y, p.z, corner ? corner->packed : 0xFFFFFFFFu, corner ? corner->uv[0].u : 0.0f,
                   corner ? corner->uv[0].v : 0.0f};
        }
    }
}

// --------------------------------------------------------------- drawing

void HvTriangleListNode::Render(HvCamera* camera, int32_t counter)
{
    if (hidden) return;
    if (!batched) {
        const uint32_t n = uint32_t(triangles.size());
        // Sizes are passed for all triangles and for the active ones: with 100 triangles and 40
        // active that is 7200 and 2880 bytes. The vertices are built inside the callback, so that
        // work is done only if UpdateListBuffer asks for the data.
        UpdateListBuffer(buffer, dynamic != 0, fvf, n * kVertexBytes, Active() * kVertexBytes, n * kVertexBytes,
                         [this]() -> const void* {
                             BuildVertices();
                             return vertexData.data();
                         });
    }
    if (CountSortAndCull(camera, counter)) Draw();
}

void HvTriangleListNode::RenderQueued(HvCamera*, int32_t) { Draw(); }

void HvTriangleListNode::Draw()
{
    DrawWorldTriangles(batched != 0, batch, batchEntry, buffer, fvf, Active(), &HvRenderDevice::DrawBatch3);
}

void HvTriangleListNode::CaptureStates() { HvCapturedStates captured(stateSet); }

void HvTriangleListNode::ReleaseDeviceData() { ReleaseList(buffer, vertexData); }

// ---------------------------------------------------------------- stream

bool HvTriangleListNode::Read(std::istream& in)
{
    PrimitiveFields f;
    if (!ReadPrimitiveFields(in, f)) return false;
    std::vector<HvPrimitiveVertex> freshVertices;
    if (!ReadVertices(in, kOwner, freshVertices)) return false;
    uint32_t active = 0, n = 0;
    if (!ReadLE(in, active) || !ReadLE(in, n)) return false;
    // Checked before the vector is sized, so a damaged count cannot cause a huge allocation: 1000
    // triangles need 28000 bytes still in the stream.
    if (!CountFits(in, kOwner, "triangles", n, HvPlacedTriangle::kStreamBytes)) return false;
    std::vector<HvPlacedTriangle> fresh(n);
    bool ok = true;
    for (HvPlacedTriangle& t : fresh) {
        ReadPlane(in, t.plane, ok);
        if (!ok || !ReadCorners(in, kOwner, uint32_t(freshVertices.size()), t.corners, 3)) return false;
    }
    if (active > n) {
        HvLog::Line(kOwner, ": ", active, " active triangles of ", n);
        // Sets the stream's own fail state as well, so a caller that tests the stream instead of
        // the return value also sees the failure.
        in.setstate(std::ios::failbit);
        return false;
    }
    // From here on no step reports failure, which is what keeps the node unchanged by a failed
    // read. The new records have initial offsets and rotations until the owner writes them.
    CommitPrimitiveFields(f);
    ReleaseDeviceData();
    vertices = std::move(freshVertices);
    triangles = std::move(fresh);
    activeTriangleCount = active;
    deviceDirty = 1;
    return true;
}

bool HvTriangleListNode::Write(std::ostream& out) const
{
    if (!HvPrimitiveNode::Write(out)) return false;
    WriteVertices(out, vertices);
    WriteLE(out, activeTriangleCount);
    WriteLE(out, uint32_t(triangles.size()));
    for (const HvPlacedTriangle& t : triangles) {
        for (float v : {t.plane.a, t.plane.b, t.plane.c, t.plane.d}) WriteLE(out, v);
        WriteCorners(out, uint32_t(vertices.size()), t.corners, 3);
    }
    // A failed stream stays failed, so one test at the end covers all the writes above.
    return static_cast<bool>(out);
}
