/*
 * Draws an indexed triangle mesh whose vertices are edited as records and laid onto the near plane
 * at build time. Render drives it: without fitting buffers, or with deviceDirty set, BuildVertices
 * packs the records into vertexData and indexData, FillVertices uploads them, and the mesh is then
 * queued for sorting or drawn at once. The mirror, slide and rotate edits change record positions
 * only, so with buffers in place they show once deviceDirty is set. Faces past the active count
 * stay stored but are not drawn.
 */
#include "scene/primitives/HvDynamicMeshNode.h"

#include <algorithm>
#include <bit>
#include <istream>
#include <ostream>

#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "scene/camera/HvCamera.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"

namespace {

constexpr const char* kOwner = "HvDynamicMeshNode";

} // namespace

HvDynamicMeshNode::HvDynamicMeshNode() { faces.reserve(1); }

HvDynamicMeshNode::~HvDynamicMeshNode()
{
    UncountStatistics();
    buffer.Release();
}

// Of a face just the corners are copied; anything else it holds keeps this node's value.
HvDynamicMeshNode& HvDynamicMeshNode::operator=(const HvDynamicMeshNode& other)
{
    if (&other == this) return *this;
    HvVertexArrayNode::operator=(other);
    faces.resize(other.faces.size());
    for (size_t i = 0; i < faces.size(); ++i)
        std::copy(std::begin(other.faces[i].corner), std::end(other.faces[i].corner), faces[i].corner);
    activeVertexCount = other.activeVertexCount;
    activeFaceCount = other.activeFaceCount;
    return *this;
}

// Built through operator=, so whatever assignment leaves out is missing from the clone too. The
// object comes from new and is passed out as a bare pointer.
HvDynamicMeshNode* HvDynamicMeshNode::Clone() const
{
    auto* copy = new HvDynamicMeshNode;
    *copy = *this;
    return copy;
}

// --------------------------------------------------------- vertex access

uint32_t HvDynamicMeshNode::GetVertexIndex(int32_t k) const
{
    const HvPrimitiveVertex* r = HvVertexRecords::At(vertices, k);
    return r ? r->index : 0;
}

void HvDynamicMeshNode::SetVertexIndex(int32_t k, uint32_t index)
{
    if (HvPrimitiveVertex* r = HvVertexRecords::At(vertices, k)) r->index = index;
}

void HvDynamicMeshNode::SetVertexCount(uint32_t n)
{
    HvVertexRecords::Grow(vertices, n);
    HvVertexRecords::Number(vertices);
    activeVertexCount = n;
}

// activeFaceCount is not touched, unlike the vertex count in SetVertexCount: going from 2 faces to
// 6 with 2 active still draws 2.
void HvDynamicMeshNode::SetFaceCount(uint32_t n) { faces.resize(n); }

// ------------------------------------------------------ screen-space edits

void HvDynamicMeshNode::Extent(float& minX, float& maxX, float& minY, float& maxY) const
{
    // The start range is inverted, and the result is exact as long as some vertex lies at or below
    // 1 and some at or above 0 on each axis. Inactive vertices count too.
    minX = minY = 1.0f;
    maxX = maxY = 0.0f;
    for (const HvPrimitiveVertex& v : vertices) {
        minX = std::min(minX, v.position.x);
        maxX = std::max(maxX, v.position.x);
        minY = std::min(minY, v.position.y);
        maxY = std::max(maxY, v.position.y);
    }
}

// Reflects about the middle of the extent: with x from 0.2 to 0.6, 0.3 becomes 0.5. The corner
// order is untouched, so the faces' winding reverses on screen.
void HvDynamicMeshNode::MirrorX()
{
    float minX, maxX, minY, maxY;
    Extent(minX, maxX, minY, maxY);
    for (HvPrimitiveVertex& v : vertices) v.position.x = (minX + maxX) - v.position.x;
}

void HvDynamicMeshNode::MirrorY()
{
    float minX, maxX, minY, maxY;
    Extent(minX, maxX, minY, maxY);
    for (HvPrimitiveVertex& v : vertices) v.position.y = (minY + maxY) - v.position.y;
}

void HvDynamicMeshNode::SlideX(float t, float target)
{
    for (HvPrimitiveVertex& v : vertices) v.position.x += (target - v.position.x) * (1.0f - t);
}

void HvDynamicMeshNode::SlideY(float t, float target)
{
    for (HvPrimitiveVertex& v : vertices) v.position.y += (target - v.position.y) * (1.0f - t);
}

namespace {

// Back-buffer width over height, or 0 without a device that has a size.
float Aspect()
{
    const HvRenderDevice* device = HvRenderDevice::Get();
    if (!device || device->GetWidth() <= 0 || device->GetHeight() <= 0) return 0.0f;
    return float(device->GetWidth()) / float(device->GetHeight());
}

} // namespace

void HvDynamicMeshNode::RotateLeft() { Rotate(1.0f); }

void HvDynamicMeshNode::RotateRight() { Rotate(-1.0f); }

// A quarter turn about the centre of the extent. The aspect converts between the x and y scales:
// on a 1000 by 500 buffer (aspect 2) an x offset of 0.1 is 100 pixels and becomes a y offset of
// 0.2, also 100 pixels. Without a device size nothing moves.
void HvDynamicMeshNode::Rotate(float turn)
{
    const float a = Aspect();
    if (a == 0.0f) return;
    float minX, maxX, minY, maxY;
    Extent(minX, maxX, minY, maxY);
    const float cx = (minX + maxX) * 0.5f, cy = (minY + maxY) * 0.5f;
    for (HvPrimitiveVertex& v : vertices) {
        const float x = v.position.x, y = v.position.y;
        v.position.x = cx - turn * (y - cy) / a;
        v.position.y = cy + turn * (x - cx) * a;
    }
}

// -------------------------------------------------------------- building

uint32_t HvDynamicMeshNode::VertexStride() const { return layout == 0 ? 24 : layout == 1 ? 32 : 0; }

// activeVertexCount is kept apart from the records and may exceed them; taking the smaller keeps
// the packing loop and the upload inside the arrays.
uint32_t HvDynamicMeshNode::ActiveVertices() const
{
    return std::min<uint32_t>(activeVertexCount, uint32_t(vertices.size()));
}

uint32_t HvDynamicMeshNode::ActiveFaces() const { return std::min<uint32_t>(activeFaceCount, uint32_t(faces.size())); }

// Packs each vertex as 32-bit words: 0 is depth, 1 and 2 the position, 3 the colour, 4 and 5 the
// first texture pair, and 6 and 7 the second pair in the 32-byte layout. False means no near plane
// or no known layout.
bool HvDynamicMeshNode::BuildVertices()
{
    HvNearPlane plane;
    if (!plane.FromDevice()) return false;
    if (texSetCount < 2) {
        layout = 0;
        fvf = kFvf;
    } else if (texSetCount == 2) {
        layout = 1;
        fvf = kTwoPairFvf;
    }
    // The indices, when the faces are new to the copy.
    if (indexData.size() != faces.size() * 3) {
        indexData.assign(faces.size() * 3, 0);
        // The second and third corners swap, which reverses the winding: a face 0, 1, 2 is written
        // 0, 2, 1 when each record's index equals its position.
        static constexpr int kOrder[3] = {0, 2, 1};
        for (size_t i = 0; i < faces.size(); ++i)
            for (int c = 0; c < 3; ++c) {
                const HvPrimitiveVertex* r = HvVertexRecords::At(vertices, int32_t(faces[i].corner[kOrder[c]]));
                // A record's index past the vertices would send the device
                // beyond its buffer: such a corner gives vertex 0.
                const uint32_t index = r ? (r->index & 0xFFFFu) : 0;
                indexData[i * 3 + size_t(c)] = uint16_t(index < vertices.size() ? index : 0);
            }
        indicesUploaded = 0;
    }
    const uint32_t words = VertexStride() / 4;
    if (words == 0) return false;
    const bool fresh = vertexData.size() != vertices.size() * words;
    if (fresh) {
        vertexData.assign(vertices.size() * words, 0);
        // The depth word is written here alone, for inactive vertices too; later passes leave it
        // as it is.
        for (size_t k = 0; k < vertices.size(); ++k) vertexData[k * words] = std::bit_cast<uint32_t>(plane.nearZ);
    }
    const uint32_t active = ActiveVertices();
    for (uint32_t k = 0; k < active; ++k) {
        const HvPrimitiveVertex& r = vertices[k];
        uint32_t* out = &vertexData[size_t(k) * words];
        // Texture pairs and colours are copied only when flagged or when the array is new;
        // positions have no flag and are redone in each build.
        if (texCoordsDirty || fresh) {
            out[4] = std::bit_cast<uint32_t>(r.uv[0].u);
            out[5] = std::bit_cast<uint32_t>(r.uv[0].v);
            if (words == 8) {
                out[6] = std::bit_cast<uint32_t>(r.uv[1].u);
                out[7] = std::bit_cast<uint32_t>(r.uv[1].v);
            }
        }
        if (coloursDirty || fresh) out[3] = r.packed;
        out[1] = std::bit_cast<uint32_t>(plane.Second(r.position.x));
        out[2] = std::bit_cast<uint32_t>(plane.Third(r.position.y));
    }
    texCoordsDirty = 0;
    coloursDirty = 0;
    return true;
}

void HvDynamicMeshNode::FillVertices()
{
    if (buffer.Exists()) buffer.Fill(vertexData.data(), ActiveVertices() * VertexStride());
    // Marked as uploaded only if the fill succeeds, so a failed one is tried again at the next
    // call.
    if (buffer.indices && !indicesUploaded && buffer.FillIndices(indexData.data(), uint32_t(indexData.size()) * 2))
        indicesUploaded = 1;
}

// --------------------------------------------------------------- drawing

void HvDynamicMeshNode::Render(HvCamera* camera, int32_t counter)
{
    if (hidden) return;
    const uint32_t indexBytes = uint32_t(faces.size()) * 6;
    // A node that has outgrown its buffers is treated as having none.
    if (buffer.Exists() && (buffer.Capacity() < uint32_t(vertices.size()) * VertexStride() ||
                            buffer.IndexCapacity() < indexBytes)) {
        UncountStatistics();
        buffer.Release();
    }
    if (!buffer.Exists()) {
        const bool built = BuildVertices();
        const uint32_t stride = VertexStride();
        // Booked once: a buffer made again after a device reset is not new memory.
        const bool book = statCounter == 4;
        if (book && !buffer.buffer && !buffer.indices)
            statAmount = uint32_t(vertices.size()) * HvPrimitiveVertex::kBytes + uint32_t(faces.size()) * kFaceBytes;
        buffer.dynamic = dynamic != 0;
        if (built && stride && !vertices.empty() &&
            buffer.Create(uint32_t(vertices.size()) * stride, dynamic != 0, fvf) && book)
            statAmount += uint32_t(vertices.size()) * stride;
        if (!buffer.indices && indexBytes && buffer.CreateIndices(indexBytes)) indicesUploaded = 0;
        FillVertices();
    } else if (deviceDirty && BuildVertices()) {
        FillVertices();
    }
    deviceDirty = 0;
    CountStatistics(counter);
    // A true result leaves the draw to RenderQueued; going on here as well would draw the mesh
    // twice.
    if (QueueSorted(camera, worldMatrix, counter)) return;
    PrepareDraw(worldMatrix);
    Draw();
}

void HvDynamicMeshNode::RenderQueued(HvCamera*, int32_t)
{
    // This path does not pass through PrepareDraw, so the state set is applied here.
    if (stateSet) stateSet->Apply();
    Draw();
}

void HvDynamicMeshNode::Draw()
{
    HvRenderDevice* device = HvRenderDevice::Get();
    if (!device || !buffer.Exists() || !buffer.indices || VertexStride() == 0) return;
    HvPrimitiveMesh mesh;
    mesh.vertexBuffer = buffer.buffer;
    mesh.indexBuffer = buffer.indices;
    mesh.fvf = fvf;
    mesh.vertexType = layout;
    mesh.vertexCount = ActiveVertices();
    mesh.triangleCount = ActiveFaces();
    mesh.lightingMode = uint32_t(lightingMode);
    if (mesh.triangleCount) device->DrawBatch1(mesh, device->currentCategory);
}

// The packed copies and the statistics stay, so the next Render can make the buffers again and
// refill them.
void HvDynamicMeshNode::ReleaseDeviceData()
{
    buffer.Release();
    indicesUploaded = 0;
}

// ---------------------------------------------------------------- stream

bool HvDynamicMeshNode::Read(std::istream& in)
{
    // The parts go into locals and are committed after the last check, so a refused stream leaves
    // the node's vertices, faces and active counts as they were.
    PrimitiveFields f;
    if (!ReadPrimitiveFields(in, f)) return false;
    std::vector<HvPrimitiveVertex> freshVertices;
    if (!ReadVertices(in, kOwner, freshVertices)) return false;
    uint32_t n = 0;
    if (!ReadLE(in, n) || !CountFits(in, kOwner, "faces", n, 12)) return false;
    std::vector<HvMeshFace> fresh(n);
    for (HvMeshFace& face : fresh)
        if (!ReadCorners(in, kOwner, uint32_t(freshVertices.size()), face.corner, 3)) return false;
    uint32_t activeVertices = 0, activeFaces = 0;
    if (!ReadLE(in, activeVertices) || !ReadLE(in, activeFaces)) return false;
    if (activeVertices > freshVertices.size() || activeFaces > n) {
        HvLog::Line(kOwner, ": ", activeVertices, " active vertices of ", freshVertices.size(), ", ", activeFaces,
                    " active faces of ", n);
        in.setstate(std::ios::failbit);
        return false;
    }
    CommitPrimitiveFields(f);
    UncountStatistics();
    ReleaseDeviceData();
    // With the copies emptied, their sizes no longer match the new mesh, so BuildVertices redoes
    // the indices and vertex words even when the new counts equal the old.
    vertexData.clear();
    indexData.clear();
    vertices = std::move(freshVertices);
    faces = std::move(fresh);
    activeVertexCount = activeVertices;
    activeFaceCount = activeFaces;
    deviceDirty = 1;
    return true;
}

// The order must stay that of Read: primitive fields, vertices, face count, corners, then the two
// active counts.
bool HvDynamicMeshNode::Write(std::ostream& out) const
{
    if (!HvPrimitiveNode::Write(out)) return false;
    WriteVertices(out, vertices);
    WriteLE(out, uint32_t(faces.size()));
    for (const HvMeshFace& face : faces) WriteCorners(out, uint32_t(vertices.size()), face.corner, 3);
    WriteLE(out, activeVertexCount);
    WriteLE(out, activeFaceCount);
    return static_cast<bool>(out);
}
