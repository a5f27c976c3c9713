// HvPrimitiveSubmitter: binds an engine mesh's vertex and index buffers and
// issues its Direct3D 8 draw call; every draw counts one draw call in the
// device's totals and in the caller's geometry category (0 level, 1 actor,
// 2 effects, 3 interface). Primitive and vertex counts are the callers'.
//
// The stream stride comes from the mesh's vertex type: 0 -> 24 bytes
// (position, colour, one texture set), 1 -> 32 (two sets), 4 -> 36 (with a
// normal), 5 -> 44; the vertex format code always comes from the mesh. A mesh
// of another vertex type binds nothing. Owned by the render device; holds no
// reference on the Direct3D objects, and is used only after SetDevice.
#pragma once

#include "d3d8/d3d8.h"

#include <cstdint>

class HvRenderDevice;

// What the submitter and the batch draws read of a mesh.
struct HvPrimitiveMesh {
    IDirect3DVertexBuffer8* vertexBuffer = nullptr;
    IDirect3DIndexBuffer8* indexBuffer = nullptr;
    DWORD fvf = 0;
    uint32_t vertexType = 0;
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    uint32_t lineCount = 0;
    // Counted as both primitives and vertices by the non-indexed kinds.
    uint32_t elementCount = 0;
    // The range DrawIndexed draws from buffers bound before.
    uint32_t minIndex = 0, rangeVertexCount = 0, startIndex = 0, rangePrimitiveCount = 0;
    // 0 and 1 hardware lighting off, 2 unchanged, 3 on.
    uint32_t lightingMode = 0;
};

class HvPrimitiveSubmitter {
public:
    virtual ~HvPrimitiveSubmitter() = default;
    // Called once at the start of every batch set-up; nothing here.
    virtual void BeginBatch() {}
    virtual void Unused() {}

    // Stride of a vertex type, 0 for one no path draws.
    static UINT StrideOf(uint32_t vertexType);

    void SetDevice(IDirect3D8* d3d, IDirect3DDevice8* device)
    {
        d3d_ = d3d;
        device_ = device;
    }
    IDirect3DDevice8* Device() const { return device_; }
    // The statistics go to this device (the one that owns the submitter).
    void SetOwner(HvRenderDevice* owner) { owner_ = owner; }

    void BindMeshBuffers(const HvPrimitiveMesh& mesh);
    // As BindMeshBuffers, then vertex blending off.
    void BindMeshBuffersUnblended(const HvPrimitiveMesh& mesh);
    void DrawIndexed(const HvPrimitiveMesh& range, uint32_t category);
    void DrawIndexedMesh(const HvPrimitiveMesh& mesh, uint32_t category);
    void DrawTriangles(const HvPrimitiveMesh& mesh, uint32_t category);
    void DrawLines(const HvPrimitiveMesh& mesh, uint32_t category);

    // Raised by the texture layer combiner once per pass it plans.
    uint32_t passCount = 0;

private:
    bool Bind(const HvPrimitiveMesh& mesh);
    // A non-indexed list of 24-byte vertices.
    void DrawList(const HvPrimitiveMesh& mesh, D3DPRIMITIVETYPE type, UINT count, uint32_t category);
    void Count(uint32_t category);

    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    HvRenderDevice* owner_ = nullptr;
};
