// HvTriangleListNode (type id 12): many small triangles, each placed by its
// own rotation and offset. A triangle record names three vertices of the
// node's shared vertex array (vertex access as the mesh part's); its device
// vertices are corner position · rotation + offset (the renderer's
// row-vector form, in which the particle code builds its matrices), in world
// space, so the node draws with the identity world matrix. Particle systems
// use it as their triangle renderer (one placed triangle per particle: the
// particle count is activeTriangleCount, the textured flag is texSetCount);
// the effects use it for cracked glass.
//
// Corners are positions in the vertex array (kNoVertex: not set). A corner
// that names no record builds its vertex at the offset, so a triangle with
// unset corners draws nothing visible.
//
// Stream form after the primitive prefix: vertex count, the 64-byte vertex
// records, active count, triangle count, then per triangle its plane (four
// floats) and its three corner positions (u32 each). Offsets and rotations
// are not stored: the owner writes them every frame. Read checks every count
// against the bytes left, each corner against the vertex count and the
// active count against the triangle count, and changes nothing when it fails.
//
// A batched node (batched set, batch and batchEntry given by whoever put it
// in the batch, which must outlive the membership) has no buffer of its own:
// drawing only marks its entry in the batch.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/HvBoundingBox.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvPlane.h"
#include "render/device/HvColor.h"
#include "scene/primitives/HvVertexArrayNode.h"

struct HvPlacedTriangle {
    static constexpr uint32_t kBytes = 76;       // the record as the original layout sizes it
    static constexpr uint32_t kStreamBytes = 28; // plane and three corners
    static constexpr uint32_t kNoVertex = HvPrimitiveNode::kNoCorner;

    HvPlane plane{0, 0, 1, 0};
    HvVector3 offset;
    HvMatrix3 rotation{1, 0, 0, 0, 1, 0, 0, 0, 1}; // rows; applied as v·M
    uint32_t corners[3] = {kNoVertex, kNoVertex, kNoVertex};
};

class HvTriangleListNode : public HvVertexArrayNode {
public:
    static constexpr int32_t kTypeId = 12;
    static constexpr uint32_t kVertexBytes = 72; // three device vertices per triangle

    HvTriangleListNode();
    HvTriangleListNode(const HvTriangleListNode&) = delete;
    // Primitive part, vertices, active count, and the triangle array sized
    // to the other's with its planes and corners; offsets and rotations of
    // the records kept here are not touched (the owner writes them).
    HvTriangleListNode& operator=(const HvTriangleListNode& other);
    ~HvTriangleListNode() override;

    virtual HvTriangleListNode* Clone() const;

    // The alpha float of every vertex and the top byte of its packed colour.
    virtual void SetAlphaAll(float alpha);
    virtual void UpdateBounds() { ComputeLocalSphere(); }
    // The sphere around the offsets of all triangles; zero with no vertices.
    void ComputeLocalSphere() override;
    // The box around the offsets of all triangles.
    HvBoundingBox GetBoundingBox() const override;

    // The particle renderer's vertex colour operations.
    void SetVertexColour(int32_t k, const HvColor& c);
    void SetVertexColour(int32_t k, uint32_t argb) { SetPackedColour(k, argb); }

    void Render(HvCamera* camera, int32_t counter) override;
    void RenderQueued(HvCamera* camera, int32_t counter) override;
    void CaptureStates() override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    // Statistics taken back, buffer released, vertexData freed.
    void ReleaseDeviceData() override;

    // n triangle records (old ones kept, new ones with the initial values),
    // all active; the device side is rebuilt on the next draw.
    void SetTriangleCount(uint32_t n);
    // At least n vertex records (old ones kept, new ones default); each
    // record k gets index k.
    void SetVertexCount(uint32_t n);
    // The three device vertices of every active triangle into vertexData
    // (sized for all triangles).
    void BuildVertices();

    static void ReleaseAll() { HvPrimitiveBuffer::ReleaseAll(HvPrimitiveBuffer::kTriangles); }

    std::vector<HvPlacedTriangle> triangles;
    uint32_t activeTriangleCount = 0;
    uint8_t dynamic = 0;
    uint8_t batched = 0;
    uint32_t batchEntry = 0;
    HvMeshBatch* batch = nullptr;
    HvPrimitiveBuffer buffer{HvPrimitiveBuffer::kTriangles, this};
    std::vector<HvColouredVertex> vertexData;
    DWORD fvf = kFvf;

private:
    uint32_t Active() const;
    void Draw();
};
