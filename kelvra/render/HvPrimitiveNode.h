// HvPrimitiveNode: the transform node behind the small vertex-list nodes that
// own their own Direct3D buffers (sprite list, triangle list, line list,
// dynamic mesh). It adds the texture-set count and the per-vertex access
// interface, answers true to IsGeometry and fixes the stream prefix these
// classes share: texSetCount then distance (4 bytes each).
//
// HvPrimitiveVertex is the 64-byte vertex record the classes share: texture
// pairs 0 and 1, colour floats, normal, packed colour (A8R8G8B8), the record's
// own index, position. Its stream form is those fields in that order.
//
// HvPrimitiveBuffer is the device side they share: a vertex buffer (dynamic in
// the default pool and refilled with discard locks, or write-only managed),
// its system-memory copy, the statistics amount it booked, and the class-wide
// registry of default-pool owners that ReleaseAll empties before a device
// reset.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "d3d8/d3d8.h"
#include "foundation/HvVector3.h"
#include "scene/HvTransformNode.h"
#include "scene/HvVertexNode.h"

class HvCamera;

struct HvPrimitiveVertex {
    static constexpr uint32_t kBytes = 64;
    HvTexCoord uv[2];
    HvVertexColour colour;
    HvVector3 normal{1, 1, 1};
    uint32_t packed = 0xFFFFFFFFu;
    uint32_t index = 0;
    HvVector3 position;

    bool Read(std::istream& in);
    void Write(std::ostream& out) const;
};

// The 24-byte device vertex of fvf 0x142: position, packed colour, one pair.
struct HvColouredVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(HvColouredVertex) == 24);

class HvPrimitiveNode : public HvTransformNode {
public:
    static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1; // 0x142

    HvPrimitiveNode() = default;
    HvPrimitiveNode& operator=(const HvPrimitiveNode& other);

    virtual HvVertexColour GetColour(int32_t k) const = 0;
    virtual void SetColourAll(const HvVertexColour& c) = 0;
    virtual void SetColour(int32_t k, const HvVertexColour& c) = 0;
    virtual HvTexCoord GetTexCoord(int32_t k, int32_t set) const = 0;
    virtual void SetTexCoord(int32_t k, float u, float v, int32_t set) = 0;
    virtual void SetTexCoord(int32_t k, const HvTexCoord& uv, int32_t set) = 0;
    virtual HvVector3 GetNormal(int32_t k) const = 0;
    virtual void SetNormal(int32_t k, const HvVector3& n) = 0;
    bool IsGeometry() const override { return true; }

    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;

    int32_t texSetCount = 0;

protected:
    // The transform part and the prefix, read apart so that a class can
    // refuse the rest of its form before anything changes.
    struct PrimitiveFields {
        Header header;
        GraphFields graph;
        TransformFields transform;
        int32_t texSetCount = 0;
        int32_t distance = 0;
    };
    bool ReadPrimitiveFields(std::istream& in, PrimitiveFields& out);
    void CommitPrimitiveFields(PrimitiveFields& f);

    // Counts statAmount into the device's counter on the first draw.
    void CountStatistics(int32_t counter);
    // Takes the booked amount back out.
    void UncountStatistics();
    // The camera sorts and the node is sorted: queued with the matrix.
    bool QueueSorted(HvCamera* camera, const float (&matrix)[16], int32_t counter);
    // Sets the device's world matrix, applies the state set.
    void PrepareDraw(const float (&matrix)[16]);
    // The local sphere of these points plus padding; zero with none.
    void SphereOfPoints(const std::vector<HvVector3>& points, float padding);
    // Reads count records after checking the stream can hold them.
    static bool ReadVertices(std::istream& in, const char* owner, std::vector<HvPrimitiveVertex>& out);
    static void WriteVertices(std::ostream& out, const std::vector<HvPrimitiveVertex>& v);
    // The record's position in the array, or -1.
    static int32_t IndexOf(const std::vector<HvPrimitiveVertex>& v, const HvPrimitiveVertex* p);
    static const float kIdentity[16];
};

// The buffers of one primitive node and its registry entry.
class HvPrimitiveBuffer {
public:
    // The class-wide lists: each node class releases its own before a reset.
    enum Owner : int32_t { kSprites, kTriangles, kLines, kDynamicMesh, kOwnerCount };

    explicit HvPrimitiveBuffer(Owner owner) : owner_(owner) {}
    HvPrimitiveBuffer(const HvPrimitiveBuffer&) = delete;
    HvPrimitiveBuffer& operator=(const HvPrimitiveBuffer&) = delete;
    ~HvPrimitiveBuffer();

    // Creates the vertex buffer (bytes long) on the published device; false
    // without a device or when creation fails. A default-pool buffer puts the
    // owner on its class's list.
    bool Create(uint32_t bytes, bool dynamic, DWORD fvf);
    // Creates the 16-bit index buffer beside it.
    bool CreateIndices(uint32_t bytes);
    // Copies bytes into the vertex buffer (discard lock when dynamic).
    bool Fill(const void* data, uint32_t bytes);
    bool FillIndices(const void* data, uint32_t bytes);
    // Both buffers given back; the owner leaves its class's list.
    void Release();
    bool Exists() const { return buffer != nullptr; }

    // Every listed buffer of that class given back (the system copies stay).
    static void ReleaseAll(Owner owner);
    static size_t RegisteredCount(Owner owner);

    IDirect3DVertexBuffer8* buffer = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
    bool dynamic = false;

private:
    Owner owner_;
};

// The device every primitive node draws on: the published render device's
// Direct3D device, or null.
IDirect3DDevice8* HvPrimitiveDevice();
