// HvMeshPart: an indexed triangle list (node type 13), the piece a geometry
// node draws its triangles with. Each vertex record carries texture
// coordinates, a float colour, a normal, a packed colour and the index of its
// position in an array of positions that the part's holder owns; faces carry
// their plane and the indices of their three corner records.
//
// Positions: the holder binds the part to its position array (BindPositions)
// whenever positions or parts are read, copied or rebuilt; a record reaches
// its position through the array and its position index, and an index the
// array does not hold gives no position (null) rather than a stray pointer.
//
// Device vertices: BuildVertexData fills the system-memory copy in one of four
// layouts (format 0, 1, 4, 5: 24, 32, 36, 44 bytes) and, on the first build,
// the 16-bit indices (corners 0, 2, 1 of every face).
//
// Stream form after the vertex-node form: vertex count, the records (60 bytes
// each: uv0, uv1, colour floats, normal, packed colour, own index, a 32-bit
// slot that held a pointer and reads as nothing, position index), face count,
// per face the plane (4 floats) and the three corner record indices. Read is
// all-or-nothing: counts are checked against the bytes left, corner indices
// against the vertex count, and a part of 65,536 vertices or more (beyond
// 16-bit indices) is refused.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "foundation/HvArray.h"
#include "foundation/HvPlane.h"
#include "foundation/HvVector3.h"
#include "scene/HvVertexNode.h"

class HvNodeRayQuery;
struct HvMatrix3;

struct HvMeshVertex {
    HvTexCoord uv[2];
    HvVertexColour colour;      // the float colour (texture sets 2 and 3 in the record)
    HvVector3 normal{1, 1, 1};
    uint32_t packed = 0xFFFFFFFFu; // A8R8G8B8
    uint32_t index = 0;         // own index; its low 16 bits are the index-buffer value
    uint32_t positionIndex = 0; // into the holder's positions
};

struct HvMeshFace {
    HvPlane plane{0, 0, 1, 0};
    uint32_t corner[3] = {};
};

class HvMeshPart : public HvVertexNode {
public:
    static constexpr int32_t kTypeId = 13;
    static constexpr uint32_t kRecordBytes = 60;
    static constexpr uint32_t kFaceBytes = 28;
    static constexpr int32_t kMaxVertices = 65535; // 16-bit indices

    HvMeshPart();
    HvMeshPart(const HvMeshPart&) = delete;
    // Graph-node copy, texSetCount, useKind6Texture, the records (position
    // indices included; the holder re-binds) and the faces.
    HvMeshPart& operator=(const HvMeshPart& other);
    ~HvMeshPart() override;

    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    void Prepare() { CaptureStates(); }
    bool HitTestRay(const HvVector3& origin, const HvVector3& direction) const override;

    HvVertexColour GetColour(int32_t k) const override;
    void SetColourAll(const HvVertexColour& c) override;
    void SetColour(int32_t k, const HvVertexColour& c) override;
    uint32_t GetPackedColour(int32_t k) const override;
    void SetPackedColourAll(uint32_t argb) override;
    void SetPackedColour(int32_t k, uint32_t argb) override;
    void SetAlphaAll(float alpha) override;
    HvTexCoord GetTexCoord(int32_t k, int32_t set) const override;
    void SetTexCoord(int32_t k, float u, float v, int32_t set) override;
    void SetTexCoord(int32_t k, const HvTexCoord& uv, int32_t set) override;
    HvVector3 GetNormal(int32_t k) const override;
    void SetNormal(int32_t k, const HvVector3& n) override;

    // Grows to exactly n records (kept ones copied) when n is at least the
    // count; every record then gets its own index. False above kMaxVertices.
    bool SetVertexCount(int32_t n);
    // Sizes the face array; new faces hold the default plane and corners 0.
    bool SetFaceCount(int32_t n);
    uint32_t GetPositionIndex(int32_t k) const { return vertices_[Check(k)].positionIndex; }
    void SetPositionIndex(int32_t k, uint32_t i) { vertices_[Check(k)].positionIndex = i; }
    uint32_t GetVertexIndex(int32_t k) const { return vertices_[Check(k)].index; }
    void SetVertexIndex(int32_t k, uint32_t i) { vertices_[Check(k)].index = i; }
    // Null when the part is not bound or the record's position index lies
    // outside the bound array.
    HvVector3* GetPositionPointer(int32_t k) const;
    void SetPosition(int32_t k, const HvVector3& p);
    void BindPositions(HvArray<HvVector3>* positions) { positions_ = positions; }
    HvArray<HvVector3>* BoundPositions() const { return positions_; }
    // Whether every record's position index lies inside the bound array.
    bool PositionsInRange() const;

    // Mode 0: colour floats white and packed = (255, colour × 255·intensity);
    // mode 1: packed = colour × 255·intensity × record colour, alpha the
    // record's; other modes change nothing but the colour flag.
    void ApplyColour(int32_t mode, const HvVertexColour& colour, float intensity);
    // The smallest-enclosing approximation over the bound positions.
    void ComputeLocalSphere();
    // The part's triangles against a local-space ray; hits are reported in
    // world space through T, R, s.
    void RayQuery(const HvVector3& o, const HvVector3& v, HvNodeRayQuery& query, const HvVector3& T,
                  const HvMatrix3& R, float s);

    // Format choice by lighting mode and texture-set count (0, 1, 4, 5; kept
    // as it is for counts above 2 or lighting modes above 4).
    void ChooseVertexFormat();
    // Fills vertexData in the chosen format (indexData on the first build).
    // False, nothing built, for a format without a layout.
    bool BuildVertexData();
    static uint32_t StrideOf(uint32_t format);
    static uint32_t FvfOf(uint32_t format);

    int32_t VertexCount() const { return vertexCount_; }
    HvMeshVertex& Vertex(int32_t k) { return vertices_[Check(k)]; }
    const HvMeshVertex& Vertex(int32_t k) const { return vertices_[Check(k)]; }
    HvArray<HvMeshFace>& Faces() { return faces_; }
    const HvArray<HvMeshFace>& Faces() const { return faces_; }

    int32_t faceCount = 0;
    uint8_t dynamic = 0;
    uint8_t batched = 0;
    uint32_t batchEntry = 0;
    void* batch = nullptr; // the geometry node's mesh batch, not owned
    std::vector<uint8_t> vertexData;
    uint32_t firstVertex = 0;
    std::vector<uint16_t> indexData;
    uint32_t firstIndex = 0;
    uint8_t indicesUploaded = 0;
    uint32_t fvf = 0;
    uint32_t vertexFormat = 13; // none chosen yet
    uint8_t useKind6Texture = 0;

private:
    int32_t Check(int32_t k) const;

    int32_t vertexCount_ = 0;
    std::unique_ptr<HvMeshVertex[]> vertices_;
    HvArray<HvMeshFace> faces_{1};
    HvArray<HvVector3>* positions_ = nullptr;
};
