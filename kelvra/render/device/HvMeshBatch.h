// HvMeshBatch: packs the geometry parts of many scene objects that share one
// render-state set and one vertex layout into one Direct3D 8 vertex buffer
// and one 16-bit index buffer, so that the visible parts draw in few indexed
// draw calls. The render scene keeps one batch per (state, vertex kind);
// geometry nodes and effects put their parts in.
//
// Per frame the owner disables the batch, sets firstVisible to the part count
// and lastVisible to 0, clears the draw flags, flags the visible parts, widens
// the visible range and enables the batch; then Fill for changed parts,
// ApplyBend where parts sway, and Draw. Draw joins runs of flagged parts into
// one indexed draw each and, when both gap limits are set, first flags hidden
// gaps small enough to join two runs.
//
// Vertex kinds and their sizes: 0: 24 bytes, 1: 32, 4: 36, 5: 44; kinds 2
// and 3 (and any other) get no buffers and draw nothing.
//
// Module state: the Direct3D device batches create buffers on (SetDevice, by
// whoever creates or resets the Direct3D device), the list of dynamic batches
// (default-pool buffers, released and rebuilt around a device reset), the
// stagger counter and setting, and the sway table (SetBendTable).
//
// Failure handling: a batch whose buffers could not be made, or whose lock
// fails, writes and draws nothing; the ranges and flags stay consistent.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/HvVector3.h"

struct IDirect3DDevice8;
struct IDirect3DVertexBuffer8;
struct IDirect3DIndexBuffer8;
class HvRenderStateSetBase;
class HvMeshBatch;

// A geometry part as the batch sees it. The batch writes the membership
// fields; the part gives its data.
class HvBatchPart {
public:
    virtual ~HvBatchPart() = default;
    virtual bool Excluded() const = 0;
    virtual uint32_t VertexCount() const = 0;
    virtual uint32_t TriangleCount() const = 0;
    // VertexCount() vertices in the batch's layout.
    virtual const uint8_t* VertexData() const = 0;
    // 3 × TriangleCount() indices relative to BaseVertex().
    virtual const uint16_t* Indices() const = 0;
    virtual uint32_t BaseVertex() const = 0;
    virtual HvVector3 Position(uint32_t vertex) const = 0;
    virtual HvRenderStateSetBase* RenderState() const = 0;
    virtual uint32_t VertexFormat() const = 0;
    // Brings the vertex data up to date before the batch copies it.
    virtual void UpdateVertexData() {}

    HvMeshBatch* ownerBatch = nullptr;
    bool inBatch = false;
    int32_t batchIndex = -1;
    bool changed = false;
};

// The geometry node that owns parts: all its parts give the height range, and
// it names the sway-table entry its parts follow.
class HvBatchOwner {
public:
    virtual ~HvBatchOwner() = default;
    virtual int32_t PartCount() const = 0;
    virtual const HvBatchPart* PartAt(int32_t index) const = 0;
    virtual int32_t BendEntry() const = 0; // 0 to 99
};

// One entry of the effects' sway table.
struct HvBendEntry {
    HvVector3 direction;
    float strength = 0.0f;
};

class HvMeshBatch {
public:
    static constexpr int32_t kBendEntries = 100;
    using Matrix = std::array<float, 16>; // row-vector form

    HvMeshBatch();
    HvMeshBatch(const HvMeshBatch&) = delete;
    HvMeshBatch& operator=(const HvMeshBatch&) = delete;
    ~HvMeshBatch();

    // Ignored for an excluded part or one without vertices.
    void AddPart(HvBatchPart* part, HvBatchOwner* owner);
    // AddPart without the Rebuild, for owners that append many parts and
    // rebuild once; false when the part was ignored.
    bool AppendPart(HvBatchPart* part, HvBatchOwner* owner);
    void RemovePart(HvBatchPart* part);
    // Every part leaves, its membership fields cleared, without a rebuild:
    // for an owner about to destroy the batch.
    void DetachParts();
    void Rebuild();
    void UpdateRanges();
    void Fill(bool allParts);
    void ReleaseBuffers();
    void Draw(uint32_t category);
    void ApplyBend();
    // Writes again, through its entry's matrix, every entry whose
    // matrixChanged mark is set (positions, and the normals of the lit
    // kinds), and clears the marks. Needs partMatrices.
    void UpdateMatrices();
    // Entries that the owner marks visible for this frame: the flag, the
    // visible range and the enabled switch.
    void ClearMarks();
    void Mark(int32_t entry);

    // The owners that share batches by render states and key (the vertex
    // kind): their gap limits; the lookup rule (true when this batch has the
    // key and either has no states yet, and takes these, or states that
    // compare equal); a new batch of theirs.
    static constexpr int32_t kSharedGapVertices = 300;
    static constexpr int32_t kSharedGapTriangles = 100;
    bool TakesStates(HvRenderStateSetBase* states, uint32_t key);
    static HvMeshBatch* NewShared(HvRenderStateSetBase* states, uint32_t key);

    // Bytes per vertex of a kind, 0 for the kinds without buffers.
    static uint32_t VertexSize(uint32_t kind);

    static void SetDevice(IDirect3DDevice8* device);
    static IDirect3DDevice8* Device();
    static void SetStagger(bool on);
    static bool IsStaggerOn();
    // The sway table of kBendEntries entries, or null.
    static void SetBendTable(const HvBendEntry* table);
    static void ReleaseAllDynamicBuffers();
    static void RebuildAllDynamic();
    static int32_t DynamicCount();

    std::vector<float> lowest;
    std::vector<float> highest;
    std::vector<float> bendHeight;
    std::vector<float> bendScale;
    uint32_t partCount = 0;
    std::vector<HvBatchPart*> parts;
    std::vector<HvBatchOwner*> owners;
    bool dynamic = false;
    bool partMatrices = false;
    std::vector<Matrix> matrices; // appended by the owner with its parts
    std::vector<uint8_t> matrixChanged; // per entry, read by UpdateMatrices
    IDirect3DVertexBuffer8* vertexBuffer = nullptr;
    std::vector<uint32_t> firstVertex;
    std::vector<uint32_t> lastVertex;
    uint32_t totalVertices = 0;
    uint32_t vertexCapacity = 0;
    IDirect3DIndexBuffer8* indexBuffer = nullptr;
    std::vector<uint32_t> firstIndex;
    std::vector<uint32_t> lastIndex;
    uint32_t totalIndices = 0;
    uint32_t indexCapacity = 0;
    bool enabled = false;
    std::vector<uint8_t> drawFlags;
    int32_t firstVisible = 0;
    int32_t lastVisible = 0;
    HvRenderStateSetBase* renderState = nullptr;
    uint32_t vertexKind = 13;
    uint32_t vertexFormat = 0;
    int32_t gapVertexLimit = 0;
    int32_t gapTriangleLimit = 0;
    bool indicesWritten = false;
    bool bendDue = true;
    uint32_t staggerSlot = 0;

private:
    void BuildBuffers();
    bool onDynamicList_ = false;
};
