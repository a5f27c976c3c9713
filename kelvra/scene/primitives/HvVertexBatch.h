// HvVertexBatch: gathers small batched mesh nodes (HvBatchedMeshNode) that
// share one texture set and one vertex layout into one managed, write-only
// Direct3D 8 vertex buffer, and draws the visible ones in as few
// DrawPrimitive calls as it can. The effects code creates the batches (one
// per grouping key and vertex type), adds and removes members, and each
// frame clears active, sets first to the member count and last to 0, zeroes
// the visibility bytes, then marks the visible members and widens first and
// last over them.
//
// Layout: member i owns vertices start[i] to end[i]; member 0 starts at 0,
// each next one right after the previous end, and a member takes triangle
// count x 3 vertices (its capacity when the count is above it). The buffer is
// sized from the capacities and only grows; a device reset leaves it alone.
//
// Drawing: consecutive visible members between first and last are drawn with
// one call each. In compact mode the whole first-to-last range is drawn with
// one call, and when any member in it was invisible the visible members are
// moved to the front for the next frame.
//
// Vertex types and strides: 0: 24 bytes, 1: 32, 4: 36, 5: 44; any other
// type (13 until the owner sets it) gets no buffer and draws nothing.
//
// Failure handling: a batch whose buffer could not be created, or whose lock
// fails, fills and draws nothing. Members are never owned: the destructor
// releases the buffer and clears each member's link to the batch.
#pragma once

#include <cstdint>
#include <vector>

struct IDirect3DVertexBuffer8;
struct IDirect3DDevice8;
class HvBatchedMeshNode;

class HvVertexBatch {
public:
    static constexpr uint32_t kTypeNotSet = 13;
    static constexpr uint32_t kEffectsCategory = 2;

    HvVertexBatch() = default;
    HvVertexBatch(const HvVertexBatch&) = delete;
    HvVertexBatch& operator=(const HvVertexBatch&) = delete;
    ~HvVertexBatch();

    // A node without capacity, one already in a batch, or one whose capacity
    // would carry the vertex total past 32 bits is not added.
    void AddMember(HvBatchedMeshNode* node);
    // A node that is not a member changes nothing.
    void RemoveMember(HvBatchedMeshNode* node);
    void Rebuild();
    void ComputeRanges();
    void Fill(bool all);
    void SortVisibleFirst();
    void Draw();

    // Bytes per vertex of a type, 0 for the types without a buffer.
    static uint32_t Stride(uint32_t type);

    uint32_t memberCount = 0;
    std::vector<HvBatchedMeshNode*> members;
    IDirect3DVertexBuffer8* vertexBuffer = nullptr;
    std::vector<uint32_t> rangeStarts;
    std::vector<uint32_t> rangeEnds; // start + n - 1, modulo 2^32 for an empty member
    uint32_t totalVertices = 0;
    uint32_t bufferCapacity = 0;
    uint8_t active = 0;
    std::vector<uint8_t> visibility;
    int32_t first = 0;
    int32_t last = 0;
    uint32_t groupingKey = 0;
    uint32_t vertexType = kTypeNotSet;
    uint32_t vertexFormat = 0;
    uint8_t compactMode = 0;

private:
    static IDirect3DDevice8* Device();
    void ReleaseBuffer();
    int32_t LastDrawable() const;
    // Vertices first to last (inclusive) with one DrawPrimitive, counted.
    void DrawRun(IDirect3DDevice8* device, int32_t from, int32_t to);
};
