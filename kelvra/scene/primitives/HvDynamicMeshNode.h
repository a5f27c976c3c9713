// HvDynamicMeshNode (type id 14): a small indexed triangle mesh in
// normalised screen coordinates (x, y from 0 to 1) laid on the current
// camera's near plane, with its own vertex and 16-bit index buffers. The
// heads-up display, the interface components, the display manager and screen
// effects use it; its owner places it with the camera's transform, and the
// interface code mirrors, rotates and slides the positions.
//
// Device vertices: texSetCount below 2 gives layout 0 (fvf 0x142, 24 bytes);
// 2 gives layout 1 (fvf 0x242, 32 bytes); another count keeps the layout, and
// with none chosen yet (13) nothing is built and no vertex buffer made. The
// first coordinate of a device vertex (the near distance) is set when the
// system copy is allocated; texture pairs and packed colours are copied when
// their dirty flags are set (and into a fresh copy); the other two position
// coordinates are recomputed at every build. Indices are each corner's record
// index (low 16 bits), corners taken first, third, second.
//
// Faces (the mesh part's face record) name their corners by array position.
// Read
// checks every count against the bytes left, each corner against the vertex
// count and the active counts against the arrays, and changes nothing when
// it fails. Drawing never reaches past the arrays or the buffers.
//
// A device reset (ReleaseAll) releases the buffers of the default-pool nodes;
// the system copies stay and the next draw re-creates and re-fills both.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/primitives/HvVertexArrayNode.h"
#include "scene/geometry/HvMeshPart.h" // HvMeshFace

class HvDynamicMeshNode : public HvVertexArrayNode {
public:
    static constexpr uint32_t kNoLayout = 13;
    static constexpr uint32_t kFaceBytes = 28;
    static constexpr DWORD kTwoPairFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2; // 0x242

    HvDynamicMeshNode();
    HvDynamicMeshNode(const HvDynamicMeshNode&) = delete;
    // Primitive part, vertices, the faces sized to the other's with the same
    // corner positions, and the active counts.
    HvDynamicMeshNode& operator=(const HvDynamicMeshNode& other);
    ~HvDynamicMeshNode() override;

    virtual HvDynamicMeshNode* Clone() const;

    // When n is at least the vertex count, exactly n records (old ones kept);
    // every record gets its own index; n vertices become active.
    virtual void SetVertexCount(uint32_t n);
    virtual uint32_t GetVertexIndex(int32_t k) const;
    virtual void SetVertexIndex(int32_t k, uint32_t index);

    // n faces (old ones kept, new ones with the initial values).
    void SetFaceCount(uint32_t n);

    // Screen-space edits for the interface code; positions change without a
    // dirty mark (the caller marks the node for rebuilding).
    void MirrorX();
    void MirrorY();
    // Every x becomes x + (target - x)(1 - t).
    void SlideX(float t, float target);
    void SlideY(float t, float target);
    // A quarter turn about the centre of the extent, corrected for the
    // back buffer's aspect; nothing without a device that has a size.
    void RotateLeft();
    void RotateRight();

    void Render(HvCamera* camera, int32_t counter) override;
    void RenderQueued(HvCamera* camera, int32_t counter) override;
    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    // Both buffers released; the system copies stay.
    void ReleaseDeviceData() override;

    // The device vertices and, for a fresh copy, the indices; false without
    // a device or with no layout chosen.
    bool BuildVertices();
    // Bytes of one device vertex of the layout (0 for none).
    uint32_t VertexStride() const;

    static void ReleaseAll() { HvPrimitiveBuffer::ReleaseAll(HvPrimitiveBuffer::kDynamicMesh); }

    std::vector<HvMeshFace> faces; // faceCount is its size
    uint32_t activeVertexCount = 0;
    uint32_t activeFaceCount = 0;
    uint8_t dynamic = 1;
    DWORD fvf = 0;
    uint32_t layout = kNoLayout;
    HvPrimitiveBuffer buffer{HvPrimitiveBuffer::kDynamicMesh, this};
    std::vector<uint32_t> vertexData; // six or eight words a vertex (floats as their bits)
    std::vector<uint16_t> indexData;
    uint8_t indicesUploaded = 0;

private:
    uint32_t ActiveVertices() const;
    uint32_t ActiveFaces() const;
    void Extent(float& minX, float& maxX, float& minY, float& maxY) const;
    // 1 a left turn, -1 a right one.
    void Rotate(float turn);
    void FillVertices();
    void Draw();
};
