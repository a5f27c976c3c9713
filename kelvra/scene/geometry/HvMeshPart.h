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
// Device side: an unbatched part draws from its own vertex and index buffers
// (dynamic in the default pool, refilled with discard locks, or write-only in
// the managed pool), made on its first Render and refilled while deviceDirty
// is set; default-pool parts are listed class-wide so that ReleaseAll can
// give their buffers back before a device reset, the next draw making them
// again. A holder may lend the part its own buffers (sharedBuffers): the part
// then only binds and draws its range of them. A batched part has no buffers
// of its own; its batch reads it through its batch entry.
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
#include "render/device/HvMeshBatch.h"
#include "scene/nodes/HvVertexNode.h"

class HvNodeRayQuery;
class HvMeshPart;
struct HvMatrix3;
struct IDirect3DVertexBuffer8;
struct IDirect3DIndexBuffer8;

struct HvMeshVertex {
    HvTexCoord uv[2];
    HvVertexColour colour;      // the float colour (texture sets 2 and 3 in the record)
    HvVector3 normal{1, 1, 1};
    uint32_t packed = 0xFFFFFFFFu; // A8R8G8B8
    uint32_t index = 0;         // own index; its low 16 bits are the index-buffer value
    uint32_t positionIndex = 0; // into the holder's positions
    uint32_t normalIndex = 0;   // into the holder's normal table, for faces built at run time
};

struct HvMeshFace {
    HvPlane plane{0, 0, 1, 0};
    uint32_t corner[3] = {};
};

// A part's texture animation: its frames run from start (plus delay) over
// duration seconds of the shared texture-animation clock, which whoever runs
// the animation update sets and the scene interface's rate change reads.
struct HvTextureAnimation {
    uint8_t active = 0; // the part has an animation
    float start = 0.0f;
    float delay = 0.0f;
    float duration = 1.0f;
    int32_t frameCount = 0;
    static float& Clock();
};

// The part as its geometry node's mesh batch sees it. The batch writes the
// membership fields: they are the part's batched flag, batch and entry number.
class HvMeshPartBatchEntry final : public HvBatchPart {
public:
    explicit HvMeshPartBatchEntry(HvMeshPart& part) : part_(part) {}
    HvMeshPartBatchEntry(const HvMeshPartBatchEntry&) = delete;
    HvMeshPartBatchEntry& operator=(const HvMeshPartBatchEntry&) = delete;

    // Sorted parts and parts without faces stay out of batches.
    bool Excluded() const override;
    uint32_t VertexCount() const override;
    uint32_t TriangleCount() const override;
    // Null while the part's vertex data is not in the batch's layout.
    const uint8_t* VertexData() const override;
    const uint16_t* Indices() const override;
    uint32_t BaseVertex() const override { return 0; }
    HvVector3 Position(uint32_t vertex) const override;
    HvRenderStateSetBase* RenderState() const override;
    uint32_t VertexFormat() const override;
    void UpdateVertexData() override;

    HvMeshPart& Part() const { return part_; }

private:
    HvMeshPart& part_;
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
    // Device upkeep, statistics, then (unbatched) bind, apply the set and
    // draw. The culling and sorting of parts are the holder's.
    void Render(HvCamera* camera, int32_t counter) override;
    void RenderQueued(HvCamera* camera, int32_t counter) override { Render(camera, counter); }
    // The set's listed states over the current ones, captured, restored.
    void CaptureStates() override;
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
    // Whether the vertices need normals: lighting mode 3 or 4, or a
    // texture-by-name state whose surface asks for lit vertices.
    bool NeedsNormals() const;
    // Every vertex in full in a format's layout (a holder's buffers); out
    // holds VertexCount() × StrideOf(format) bytes. False for a format
    // without a layout.
    bool WriteVertices(uint32_t format, uint8_t* out) const;
    // Three indices per face (corners 0, 2, 1), each the corner record's
    // index plus base.
    void WriteIndices(uint16_t* out, uint32_t base) const;

    // Buffers made, filled and booked in statAmount; false without a
    // device, a layout, vertices or faces, or when the device refuses.
    bool CreateDeviceBuffers();
    // Refills the vertex buffer (vertex data rebuilt when asked) and the
    // indices when they are not uploaded.
    void RefreshDeviceBuffers(bool rebuild);
    // The statistics taken back, own buffers and system copies given back,
    // every dirty flag set.
    void ReleaseDeviceData();
    // Every listed part's buffers, before a device reset.
    static void ReleaseAll();
    static int32_t DefaultPoolCount();

    bool IsBatched() const { return entry.inBatch; }
    HvMeshBatch* Batch() const { return entry.ownerBatch; }
    int32_t BatchEntry() const { return entry.batchIndex; }

    int32_t VertexCount() const { return vertexCount_; }
    HvMeshVertex& Vertex(int32_t k) { return vertices_[Check(k)]; }
    const HvMeshVertex& Vertex(int32_t k) const { return vertices_[Check(k)]; }
    HvArray<HvMeshFace>& Faces() { return faces_; }
    const HvArray<HvMeshFace>& Faces() const { return faces_; }

    int32_t faceCount = 0;
    uint8_t dynamic = 0;
    HvMeshPartBatchEntry entry{*this};
    IDirect3DVertexBuffer8* vertexBuffer = nullptr;
    std::vector<uint8_t> vertexData;
    uint32_t firstVertex = 0;
    IDirect3DIndexBuffer8* indexBuffer = nullptr;
    std::vector<uint16_t> indexData;
    uint32_t firstIndex = 0;
    // The buffers are the holder's: neither made, refilled nor released here.
    uint8_t sharedBuffers = 0;
    uint8_t indicesUploaded = 0;
    uint32_t fvf = 0;
    uint32_t vertexFormat = 13; // none chosen yet
    uint8_t useKind6Texture = 0;
    // Set on a part the static lighting leaves alone.
    uint8_t skipLighting = 0;
    HvTextureAnimation textureAnimation;

private:
    int32_t Check(int32_t k) const;
    void Bind() const;
    void Draw(int32_t counter);
    bool registered_ = false; // on the default-pool list
    // Both buffers given back with the bytes they booked (the counted
    // statistics too); the system copies stay.
    void DropBuffers();
    uint32_t vertexBufferBytes_ = 0;
    uint32_t indexBufferBytes_ = 0;

    int32_t vertexCount_ = 0;
    std::unique_ptr<HvMeshVertex[]> vertices_;
    HvArray<HvMeshFace> faces_{1};
    HvArray<HvVector3>* positions_ = nullptr;
};
