/*
 * Turns vertex records in screen coordinates into coloured device vertices and draws them as
 * separate line segments. Render refreshes the vertex buffer through UpdateListBuffer, which gets
 * its data from BuildVertices, then counts the node in the statistics and either hands it to the
 * camera's queue or draws it at once. Both ways end in Draw, which needs nothing but the filled
 * buffer and the state set. Colours take a separate path: CaptureStates writes the packed colour
 * of each record, and the next build copies it.
 */
#include "scene/primitives/HvLineListNode.h"

#include <istream>
#include <ostream>

#include "foundation/HvFloatToInt.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "scene/camera/HvCamera.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/primitives/HvSpriteListNode.h"

namespace {

constexpr const char* kOwner = "HvLineListNode";

// Keeps the low eight bits without clamping, so 300 gives 44.
uint32_t Byte(float f) { return uint32_t(HvFloatToInt(f) & 0xFF); }

// Each part must already fit in eight bits, or it spills into its neighbour: (255, 51, 0, 0) gives
// 0xFF330000.
uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

} // namespace

HvLineListNode::HvLineListNode() { lines.reserve(1); }

// The buffer member would release itself, but only ReleaseDeviceData also takes this node's amount
// out of the device statistics.
HvLineListNode::~HvLineListNode() { ReleaseDeviceData(); }

HvLineListNode& HvLineListNode::operator=(const HvLineListNode& other)
{
    // The device buffer, vertexData, dynamic and fvf are not assigned here, so two nodes never
    // share a buffer.
    if (&other == this) return *this;
    HvVertexArrayNode::operator=(other);
    lines = other.lines;
    return *this;
}

HvLineListNode* HvLineListNode::Clone() const
{
    // The copy constructor is deleted, hence default construction followed by assignment. The
    // caller owns the result.
    auto* copy = new HvLineListNode;
    *copy = *this;
    return copy;
}

void HvLineListNode::SetVertexCount(uint32_t n) { HvVertexRecords::Grow(vertices, n); }

// --------------------------------------------------------- vertex access

void HvLineListNode::SetColour(int32_t k, const HvVertexColour& c)
{
    if (HvPrimitiveVertex* r = HvVertexRecords::At(vertices, k)) r->colour = c;
}

void HvLineListNode::SetColourAll(const HvVertexColour& c)
{
    for (HvPrimitiveVertex& r : vertices) r.colour = c;
}

void HvLineListNode::SetNormal(int32_t k, const HvVector3& n) { HvVertexRecords::SetNormal(vertices, k, n); }

// --------------------------------------------------------------- colours

void HvLineListNode::CaptureStates()
{
    HvCapturedStates captured(stateSet);
    const HvRenderState* state =
        captured.RendererSet() ? captured.Set()->GetResolved(HvRenderState::kTint) : nullptr;
    if (state && state->kind == HvRenderState::kTint) {
        const auto* tint = static_cast<const HvTintState*>(state);
        ApplyColourState(tint->mode, tint->color, tint->scale);
    } else {
        // Without a tint the packed colour is opaque white; the vertices' own colour floats are
        // not consulted.
        for (HvPrimitiveVertex& r : vertices) r.packed = 0xFFFFFFFFu;
    }
}

void HvLineListNode::ApplyColourState(uint32_t mode, const HvColor& colour, float intensity)
{
    // Example for mode 1: intensity 0.8 makes f 204, and a tint red of 1 with a vertex red of 0.5
    // packs 102. Intensity and tint do not touch alpha.
    const float f = intensity * 255.0f;
    const float r = colour.red * f, g = colour.green * f, b = colour.blue * f;
    if (mode == 0) {
        const uint32_t packed = Pack(255, Byte(r), Byte(g), Byte(b));
        for (HvPrimitiveVertex& v : vertices) v.packed = packed;
    } else if (mode == 1) {
        for (HvPrimitiveVertex& v : vertices)
            v.packed = Pack(Byte(v.colour.a * 255.0f), Byte(r * v.colour.r), Byte(g * v.colour.g), Byte(b * v.colour.b));
    }
}

// --------------------------------------------------------------- drawing

bool HvLineListNode::BuildVertices()
{
    HvNearPlane plane;
    // Without a view window the build fails and Render's callback passes null instead of stale
    // vertices.
    if (!plane.FromDevice()) return false;
    if (vertexData.size() != vertices.size()) vertexData.assign(vertices.size(), HvColouredVertex{});
    for (size_t k = 0; k < vertices.size(); ++k) {
        const HvPrimitiveVertex& r = vertices[k];
        // Depth goes in the first coordinate, screen x in the second and screen y in the third.
        vertexData[k] = {plane.nearZ, plane.Second(r.position.x), plane.Third(r.position.y), r.packed, r.uv[0].u,
                         r.uv[0].v};
    }
    return true;
}

uint32_t HvLineListNode::DrawnLines() const
{
    // Two vertices make a segment, so five vertices and four pairs give two lines; the odd vertex
    // is left out.
    const size_t fit = vertices.size() / 2;
    return uint32_t(lines.size() < fit ? lines.size() : fit);
}

void HvLineListNode::Render(HvCamera* camera, int32_t counter)
{
    if (hidden) return;
    const uint32_t n = uint32_t(vertices.size());
    UpdateListBuffer(buffer, dynamic != 0, fvf, n * kDeviceVertexBytes, n * kDeviceVertexBytes,
                     n * HvPrimitiveVertex::kBytes,
                     [this]() -> const void* { return BuildVertices() ? vertexData.data() : nullptr; });
    CountStatistics(counter);
    // The queue entry carries the world matrix because Draw sets none itself.
    if (QueueSorted(camera, worldMatrix, counter)) return;
    RenderQueued(camera, counter);
}

void HvLineListNode::RenderQueued(HvCamera*, int32_t) { Draw(); }

void HvLineListNode::Draw()
{
    if (stateSet) stateSet->Apply();
    HvRenderDevice* device = HvRenderDevice::Get();
    if (!device || !buffer.Exists()) return;
    HvPrimitiveMesh mesh;
    mesh.vertexBuffer = buffer.buffer;
    mesh.fvf = fvf;
    mesh.lineCount = DrawnLines();
    mesh.vertexCount = uint32_t(vertices.size());
    mesh.lightingMode = uint32_t(lightingMode);
    if (mesh.lineCount) device->DrawBatch5(mesh, device->currentCategory);
}

void HvLineListNode::ReleaseDeviceData() { ReleaseList(buffer, vertexData); }

// ---------------------------------------------------------------- stream

bool HvLineListNode::Read(std::istream& in)
{
    PrimitiveFields f;
    if (!ReadPrimitiveFields(in, f)) return false;
    std::vector<HvPrimitiveVertex> freshVertices;
    if (!ReadVertices(in, kOwner, freshVertices)) return false;
    uint32_t n = 0;
    // Eight bytes are the two u32 ends of one segment.
    if (!ReadLE(in, n) || !CountFits(in, kOwner, "segments", n, 8)) return false;
    std::vector<HvLinePair> fresh(n);
    for (HvLinePair& p : fresh)
        if (!ReadCorners(in, kOwner, uint32_t(freshVertices.size()), p.ends, 2)) return false;
    // Nothing in the node changes before this point. The old buffer was sized for the old
    // vertices, so it goes before they are replaced.
    CommitPrimitiveFields(f);
    ReleaseDeviceData();
    vertices = std::move(freshVertices);
    lines = std::move(fresh);
    deviceDirty = 1;
    return true;
}

bool HvLineListNode::Write(std::ostream& out) const
{
    if (!HvPrimitiveNode::Write(out)) return false;
    WriteVertices(out, vertices);
    WriteLE(out, uint32_t(lines.size()));
    // An end outside the vertex array is stored as kNoCorner, which Read accepts.
    for (const HvLinePair& p : lines) WriteCorners(out, uint32_t(vertices.size()), p.ends, 2);
    return static_cast<bool>(out);
}
