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
// reset, and the buffers of nodes that went, kept for the next node of the
// same size and format (a short-lived effect's copy draws without creating
// any). A node on such a list is given its ReleaseDeviceData there, so that
// each class drops what its own release covers.
//
// Sprite and triangle lists can be drawn through a mesh batch instead of their
// own buffer: such a node only marks its entry in the batch (MarkBatchEntry).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "d3d8/d3d8.h"
#include "foundation/HvVector3.h"
#include "scene/nodes/HvTransformNode.h"
#include "scene/nodes/HvVertexNode.h"

class HvCamera;
class HvMeshBatch;
class HvRenderDevice;
struct HvPrimitiveMesh;
class HvPrimitiveBuffer;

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

// Access to a record array by position (null outside it), and the colour
// rules of the mesh part: a colour setter writes the four floats and the
// packed colour, SetAlphaAll the alpha float and the packed colour's top
// byte. The nodes mark their own dirty flags.
namespace HvVertexRecords {
HvPrimitiveVertex* At(std::vector<HvPrimitiveVertex>& v, int32_t k);
const HvPrimitiveVertex* At(const std::vector<HvPrimitiveVertex>& v, int32_t k);
bool SetColour(std::vector<HvPrimitiveVertex>& v, int32_t k, const HvVertexColour& c);
void SetAlphaAll(std::vector<HvPrimitiveVertex>& v, float alpha);
HvVertexColour GetColour(const std::vector<HvPrimitiveVertex>& v, int32_t k);
HvTexCoord GetTexCoord(const std::vector<HvPrimitiveVertex>& v, int32_t k, int32_t set);
// False for no record or a set other than 0 and 1.
bool SetTexCoord(std::vector<HvPrimitiveVertex>& v, int32_t k, const HvTexCoord& uv, int32_t set);
HvVector3 GetNormal(const std::vector<HvPrimitiveVertex>& v, int32_t k);
bool SetNormal(std::vector<HvPrimitiveVertex>& v, int32_t k, const HvVector3& n);
// 0xFFFFFFFF for no record.
uint32_t GetPacked(const std::vector<HvPrimitiveVertex>& v, int32_t k);
bool SetPacked(std::vector<HvPrimitiveVertex>& v, int32_t k, uint32_t argb);
// At least n records (old ones kept, new ones default).
void Grow(std::vector<HvPrimitiveVertex>& v, uint32_t n);
// Each record k given index k.
void Number(std::vector<HvPrimitiveVertex>& v);
} // namespace HvVertexRecords

// The current camera's view window and near distance, and the place of a
// screen point (x, y from 0 to 1) on its near plane in the camera's frame:
// (N, (1 - x)(R - L) - R, (1 - y)(T - B) - T).
struct HvNearPlane {
    float left = 0, right = 0, top = 0, bottom = 0, nearZ = 0;
    // False without a published device.
    bool FromDevice();
    float Second(float x) const { return (1.0f - x) * (right - left) - right; }
    float Third(float y) const { return (1.0f - y) * (top - bottom) - top; }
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

    // What a device reset takes from the node: its buffers, and whatever
    // else its class gives back with them.
    virtual void ReleaseDeviceData() {}

    // Marks an entry of a batch as drawn this frame: the batch is enabled
    // (any entry marked), the entry flagged, and the lowest and highest
    // marked entries widened; the first mark of a frame sets both. False,
    // with a log line, for no batch or an entry it does not have.
    static bool MarkBatchEntry(HvMeshBatch* batch, uint32_t entry);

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
    // The steps of a world-space list's Render after its buffer is up to
    // date: statAmount counted; with a sorting camera and a sorted node, the
    // world sphere tested against the clip planes when cullTest is set and
    // the node queued with the identity matrix; otherwise the sphere culled
    // when cullTest is set. True when the caller draws now.
    bool CountSortAndCull(HvCamera* camera, int32_t counter);
    // Sets the device's world matrix, applies the state set.
    void PrepareDraw(const float (&matrix)[16]);
    // The local sphere of these points plus padding; zero with none.
    void SphereOfPoints(const std::vector<HvVector3>& points, float padding);
    // Brings a list's vertex buffer up to date: made (capacity bytes, this
    // node's statistics amount booked anew) when absent or too small for
    // the list, else refilled when deviceDirty is set; deviceDirty cleared.
    // build() writes the system copy and answers it, or null when it cannot.
    template <class Build>
    void UpdateListBuffer(HvPrimitiveBuffer& buffer, bool isDynamic, DWORD fvf, uint32_t capacity, uint32_t copy,
                          uint32_t amount, Build build);
    using TriangleDraw = void (HvRenderDevice::*)(const HvPrimitiveMesh&, uint32_t);
    // A world-space list's draw: a batched node only marks its entry; any
    // other sets the identity world matrix, applies stateSet and draws the
    // first triangles of its buffer (three vertices each) through draw.
    void DrawWorldTriangles(bool isBatched, HvMeshBatch* batch, uint32_t entry, const HvPrimitiveBuffer& buffer,
                            DWORD fvf, uint32_t triangles, TriangleDraw draw);
    // A list's device data given back: statistics, buffer, system copy.
    void ReleaseList(HvPrimitiveBuffer& buffer, std::vector<HvColouredVertex>& copy);
    // Reads count records after checking the stream can hold them.
    static bool ReadVertices(std::istream& in, const char* owner, std::vector<HvPrimitiveVertex>& out);
    // Whether count records of unitBytes can follow; logs and fails the
    // stream when not. A stream that cannot tell what it holds is held to a
    // fixed ceiling, so a stored count never sizes an allocation by itself.
    static bool CountFits(std::istream& in, const char* owner, const char* what, uint64_t count,
                          uint64_t unitBytes);
    static void WriteVertices(std::ostream& out, const std::vector<HvPrimitiveVertex>& v);
    // The record's position in the array, or -1.
    static int32_t IndexOf(const std::vector<HvPrimitiveVertex>& v, const HvPrimitiveVertex* p);
    // Reads count pairs or triples of corner positions (ends per record),
    // each below vertexCount or kNoCorner; false, logged, otherwise.
    static bool ReadCorners(std::istream& in, const char* owner, uint32_t vertexCount, uint32_t* corners,
                            uint32_t ends);
    // Writes corners, one naming no record as kNoCorner.
    static void WriteCorners(std::ostream& out, uint32_t vertexCount, const uint32_t* corners, uint32_t ends);
    static const float kIdentity[16];

public:
    static constexpr uint32_t kNoCorner = 0xFFFFFFFFu;
};

// The buffers of one primitive node and its registry entry.
class HvPrimitiveBuffer {
public:
    // The class-wide lists: each node class releases its own before a reset.
    enum Owner : int32_t { kSprites, kTriangles, kLines, kDynamicMesh, kOwnerCount };

    // node: whose ReleaseDeviceData a device reset calls (null: the buffers
    // alone are released).
    explicit HvPrimitiveBuffer(Owner owner, HvPrimitiveNode* node = nullptr) : owner_(owner), node_(node) {}
    HvPrimitiveBuffer(const HvPrimitiveBuffer&) = delete;
    HvPrimitiveBuffer& operator=(const HvPrimitiveBuffer&) = delete;
    ~HvPrimitiveBuffer();

    // Creates the vertex buffer (bytes long) on the published device; false
    // without a device or when creation fails. A default-pool buffer puts the
    // owner on its class's list.
    bool Create(uint32_t bytes, bool dynamic, DWORD fvf);
    // Creates the 16-bit index buffer beside it.
    bool CreateIndices(uint32_t bytes);
    // Copies bytes into the vertex buffer (discard lock when dynamic); false,
    // with nothing copied, for more bytes than the buffer holds.
    bool Fill(const void* data, uint32_t bytes);
    bool FillIndices(const void* data, uint32_t bytes);
    // Both buffers given back; the owner leaves its class's list.
    void Release();
    bool Exists() const { return buffer != nullptr; }
    // Bytes the vertex and index buffers hold (0 while absent).
    uint32_t Capacity() const { return buffer ? capacity_ : 0; }
    uint32_t IndexCapacity() const { return indices ? indexCapacity_ : 0; }

    // Every listed node of that class releases its device data (a buffer
    // without a node: its buffers alone).
    static void ReleaseAll(Owner owner);
    // ReleaseAll of every class: the device reset's hook for the lists.
    static void ReleaseEveryOwner();
    static size_t RegisteredCount(Owner owner);
    // Buffers of nodes that went, kept for a node that asks for the same size,
    // format and pool on the same device (at most 64; ReleaseAll gives them
    // back to the device).
    static int32_t RecycledCount();
    static void DropRecycled();

    IDirect3DVertexBuffer8* buffer = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
    bool dynamic = false;

private:
    void Register();

    Owner owner_;
    HvPrimitiveNode* node_;
    uint32_t capacity_ = 0;
    uint32_t indexCapacity_ = 0;
    DWORD format_ = 0;
    static inline bool s_releasingAll = false; // a device reset: back to the device
};

template <class Build>
void HvPrimitiveNode::UpdateListBuffer(HvPrimitiveBuffer& buffer, bool isDynamic, DWORD fvf, uint32_t capacity,
                                       uint32_t copy, uint32_t amount, Build build)
{
    if (!buffer.Exists() || buffer.Capacity() < capacity) {
        const void* data = capacity ? build() : nullptr;
        if (data) {
            UncountStatistics();
            statAmount = amount;
            if (buffer.Create(capacity, isDynamic, fvf)) buffer.Fill(data, copy);
        }
    } else if (deviceDirty) {
        if (const void* data = build()) buffer.Fill(data, copy);
    }
    deviceDirty = 0;
}

// The device every primitive node draws on: the published render device's
// Direct3D device, or null.
IDirect3DDevice8* HvPrimitiveDevice();
