/*
 * Exercises HvMeshBatch against a recording Direct3D 8 device: parts are merged into shared vertex
 * and index buffers, and the tests compare the batch's bookkeeping, the buffer contents and the
 * logged calls with worked values. TestPart and TestOwner supply geometry and its grouping, while
 * Rig connects the batch class to a fresh device. The device, bend table and stagger switch are
 * static in HvMeshBatch, so they outlive a batch and have to be put back before the next test.
 * Building buffers logs calls too, so the log is cleared just before a step whose calls are
 * compared one by one.
 */
#include "render/device/HvMeshBatch.h"

#include "RenderTestDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "render/states/HvTextureCombiner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using rendertest::TestDevice;

namespace {

// A part of 24-byte vertices (position, colour, one texture coordinate) in
// a strip of triangles (0, 1, 2), (1, 2, 3), ... relative to its base vertex.
class TestPart : public HvBatchPart {
public:
    // Vertex v sits at x = v, y = 0, which lets a test recognise a vertex in the merged buffer by
    // its x alone. The z values run evenly from height to top.
    TestPart(uint32_t vertices, uint32_t triangles, uint32_t base = 0, float height = 0.0f, float top = 0.0f)
        : base_(base)
    {
        for (uint32_t v = 0; v < vertices; ++v) {
            // A lone vertex takes height, since the division by vertices - 1 would be by zero. For
            // (2, 1, 0, 0, 10) the two vertices get z 0 and z 10.
            const float z = vertices > 1 ? height + (top - height) * float(v) / float(vertices - 1) : height;
            positions.push_back({float(v), 0.0f, z});
        }
        // The modulo wraps the strip, so 200 triangles over 20 vertices still index inside the
        // part. An empty part has no triangles and never reaches it.
        for (uint32_t t = 0; t < triangles; ++t)
            for (uint32_t k = 0; k < 3; ++k) indices.push_back(uint16_t(base + (t + k) % vertices));
        Refresh();
    }
    // Copies positions into the raw vertex bytes. A test that edits positions has to call this
    // before a fill, because VertexData hands out the copy.
    void Refresh()
    {
        data.assign(positions.size() * 24, 0);
        for (size_t v = 0; v < positions.size(); ++v) {
            // Going through a plain float array fixes the 12 bytes written, whatever the layout of
            // HvVector3. The other 12 bytes of the vertex stay zero.
            const float xyz[3] = {positions[v].x, positions[v].y, positions[v].z};
            std::memcpy(&data[v * 24], xyz, 12);
        }
    }
    bool Excluded() const override { return excluded; }
    uint32_t VertexCount() const override { return uint32_t(positions.size()); }
    uint32_t TriangleCount() const override { return uint32_t(indices.size() / 3); }
    // Points into data, so a Refresh that makes the vector reallocate leaves earlier pointers
    // dangling.
    const uint8_t* VertexData() const override { return data.data(); }
    const uint16_t* Indices() const override { return indices.data(); }
    uint32_t BaseVertex() const override { return base_; }
    // Reads positions and not the byte copy, so the two disagree between an edit and the next
    // Refresh.
    HvVector3 Position(uint32_t v) const override { return positions[v]; }
    HvRenderStateSetBase* RenderState() const override { return state; }
    uint32_t VertexFormat() const override { return D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1; }
    // Only counts the request and leaves the bytes alone, which shows whether a fill visited this
    // part.
    void UpdateVertexData() override { ++updates; }

    std::vector<HvVector3> positions;
    std::vector<uint16_t> indices;
    std::vector<uint8_t> data;
    // Borrowed, not owned; null stands for a part without render states.
    HvRenderStateSetBase* state = nullptr;
    bool excluded = false;
    int updates = 0;

private:
    uint32_t base_;
};

// Ties parts together for the height and bend values. The listed parts are borrowed and have to
// stay alive while the batch may ask for them.
class TestOwner : public HvBatchOwner {
public:
    int32_t PartCount() const override { return int32_t(list.size()); }
    const HvBatchPart* PartAt(int32_t i) const override { return list[i]; }
    // Index into the table given to SetBendTable: an entry of 7 selects table[7].
    int32_t BendEntry() const override { return entry; }
    std::vector<const HvBatchPart*> list;
    int32_t entry = 0;
};

// Declared first in a test, it is destroyed last, so batches created after it still find their
// device when they go.
struct Rig {
    Rig()
    {
        device.Context()->device = device.device;
        HvMeshBatch::SetDevice(device.device);
    }
    // This body runs before the device member is destroyed, so the static pointer never outlives
    // its target. The bend table can be a local array of a test, which is why that pointer must
    // not be left for the next one either.
    ~Rig()
    {
        HvMeshBatch::SetDevice(nullptr);
        HvMeshBatch::SetBendTable(nullptr);
        HvMeshBatch::SetStagger(false);
    }
    D3D8CallLog& Log() { return device.Log(); }
    TestDevice device;
};

// Sets the kind before any part is added, because AddPart builds the buffers from it. Kind 0 goes
// with the 24-byte vertices of TestPart.
std::unique_ptr<HvMeshBatch> Batch()
{
    auto batch = std::make_unique<HvMeshBatch>();
    batch->vertexKind = 0;
    return batch;
}

// The first count items of a vertex or index buffer. A missing buffer fails
// the test and reads as zeros, so the checks after it fail rather than crash.
template <class T, class Buffer>
std::vector<T> Contents(Buffer* buffer, size_t count)
{
    std::vector<T> out(count);
    if (!buffer) {
        ADD_FAILURE() << "the batch has no buffer to read";
        return out;
    }
    BYTE* data = nullptr;
    // Offset 0 and size 0 lock the whole buffer. The tests also count Lock in the log, so a
    // readback does not belong between clearing the log and counting.
    buffer->Lock(0, 0, &data, 0);
    // The count is in items of T: 20 vertices of 24 bytes are 20 * 6 floats. Nothing compares it
    // with the buffer's real size, so the caller must not ask for more.
    std::memcpy(out.data(), data, count * sizeof(T));
    buffer->Unlock();
    return out;
}

// Sets the visibility fields directly rather than through Mark. The range spans the whole batch,
// yet a 0 in flags still hides that part, and there has to be one flag per part.
void ShowAll(HvMeshBatch& b, std::vector<uint8_t> flags)
{
    b.drawFlags = std::move(flags);
    b.firstVisible = 0;
    // The last index is inclusive. The cast comes before the subtraction, so an empty batch gives
    // -1 and not a huge unsigned number.
    b.lastVisible = int32_t(b.parts.size()) - 1;
    b.enabled = true;
}

} // namespace

// Both ends of a range are inclusive and each range starts right after the one before. Parts of 4,
// 6 and 10 vertices cover 0 to 3, 4 to 9 and 10 to 19; their 2, 4 and 8 triangles take 6, 12 and
// 24 indices, which end at 5, 17 and 41.
TEST(HvMeshBatch, PartsGetConsecutiveRangesAndRebasedIndices)
{
    Rig rig;
    auto batch = Batch();
    TestPart a(4, 2), b(6, 4, 2), c(10, 8);
    for (TestPart* p : {&a, &b, &c}) batch->AddPart(p, nullptr);
    EXPECT_EQ(batch->partCount, 3u);
    EXPECT_EQ(batch->firstVertex, (std::vector<uint32_t>{0, 4, 10}));
    EXPECT_EQ(batch->lastVertex, (std::vector<uint32_t>{3, 9, 19}));
    EXPECT_EQ(batch->firstIndex, (std::vector<uint32_t>{0, 6, 18}));
    EXPECT_EQ(batch->lastIndex, (std::vector<uint32_t>{5, 17, 41}));
    EXPECT_EQ(batch->totalIndices, 42u);
    EXPECT_EQ(b.batchIndex, 1);
    EXPECT_TRUE(b.inBatch);
    EXPECT_EQ(b.ownerBatch, batch.get());
    ASSERT_NE(batch->indexBuffer, nullptr);
    const auto indices = Contents<uint16_t>(batch->indexBuffer, 42);
    // Part b's indices (2, 3, 4, ...) are raised by 4 - 2.
    EXPECT_EQ(indices[6], 4);
    EXPECT_EQ(indices[7], 5);
    // Part c has base 0 and starts at vertex 10, so its first index 0 becomes 10. It sits at place
    // 18, after the 6 + 12 indices of a and b.
    EXPECT_EQ(indices[18], 10);
    // A vertex is six floats, so the x of vertex n is at 6 * n. Vertex 19 is the tenth of part c
    // and keeps its own x of 9.
    const auto vertices = Contents<float>(batch->vertexBuffer, 20 * 6);
    EXPECT_FLOAT_EQ(vertices[6 * 4], 0.0f);      // part b's first vertex
    EXPECT_FLOAT_EQ(vertices[6 * 5], 1.0f);
    EXPECT_FLOAT_EQ(vertices[6 * 19], 9.0f);     // part c's last
    // Managed buffers of the totals' size.
    const auto created = rig.Log().Of("CreateVertexBuffer");
    // AddPart can create a buffer for each part it takes, so only the latest creation has to fit
    // all 20 vertices.
    ASSERT_FALSE(created.empty());
    EXPECT_EQ(created.back().args[0], 20u * 24u);
    EXPECT_EQ(created.back().args[3], uint32_t(D3DPOOL_MANAGED));
}

// Excluded, empty and null parts are turned away by AddPart without taking an index, so the kept
// part is alone in the batch with its 4 vertices.
TEST(HvMeshBatch, ExcludedAndEmptyPartsStayOutAndUnknownPartsAreNotRemoved)
{
    Rig rig;
    auto batch = Batch();
    TestPart excluded(4, 2), empty(0, 0), kept(4, 2);
    excluded.excluded = true;
    batch->AddPart(&excluded, nullptr);
    batch->AddPart(&empty, nullptr);
    batch->AddPart(nullptr, nullptr);
    batch->AddPart(&kept, nullptr);
    EXPECT_EQ(batch->partCount, 1u);
    EXPECT_FALSE(excluded.inBatch);
    // This part never got in. Removing it, or null, must not disturb the counts or take out the
    // part that is there.
    batch->RemovePart(&excluded);
    batch->RemovePart(nullptr);
    EXPECT_EQ(batch->partCount, 1u);
    EXPECT_EQ(batch->totalVertices, 4u);
}

// A run of visible parts is one draw call. A hidden part between two visible ones is drawn along
// when its vertices and triangles both fit the limits, which trades some extra triangles for one
// call less.
TEST(HvMeshBatch, GapFillingJoinsRunsAcrossSmallHiddenParts)
{
    struct Case {
        uint32_t middleVertices, middleTriangles;
        int32_t vertexLimit, triangleLimit;
        size_t draws;
        // The middle part's flag after the draw. Joining writes 1 into drawFlags, so Draw changes
        // the marks it was given.
        uint8_t middleFlag;
    } cases[] = {
        {20, 10, 300, 100, 1, 1},
        {400, 10, 300, 100, 2, 0},
        {20, 200, 300, 100, 2, 0},
        {20, 10, 0, 100, 2, 0}, // no gap filling without both limits
    };
    for (const Case& c : cases) {
        Rig rig;
        auto batch = Batch();
        TestPart a(4, 2), middle(c.middleVertices, c.middleTriangles), b(6, 4);
        for (TestPart* p : {&a, &middle, &b}) batch->AddPart(p, nullptr);
        batch->gapVertexLimit = c.vertexLimit;
        batch->gapTriangleLimit = c.triangleLimit;
        ShowAll(*batch, {1, 0, 1});
        rig.Log().Clear();
        // With another category current, counts under category 1 can only come from Draw's
        // argument.
        rig.device.currentCategory = 9;
        batch->Draw(1);
        const auto draws = rig.Log().Of("DrawIndexedPrimitive");
        ASSERT_EQ(draws.size(), c.draws) << c.middleVertices;
        EXPECT_EQ(batch->drawFlags[1], c.middleFlag);
        // Counter 4 follows the draw calls, counter 5 the vertices and counter 9 the triangles.
        EXPECT_EQ(rig.device.totals[4], c.draws);
        EXPECT_EQ(rig.device.byCategory[4][1], c.draws); // booked to the draw's category
        if (c.draws == 1) {
            // One call covers all three parts: 4 + 20 + 6 = 30 vertices from vertex 0, and 2 + 10
            // + 4 = 16 triangles from index 0.
            EXPECT_EQ(draws[0].args, (std::vector<uint32_t>{D3DPT_TRIANGLELIST, 0, 10 + c.middleVertices, 0,
                                                            6 + c.middleTriangles}));
            EXPECT_EQ(rig.device.totals[5], 10 + c.middleVertices);
        } else {
            EXPECT_EQ(draws[1].args[1], 4 + c.middleVertices); // second run starts at part b
            EXPECT_EQ(draws[1].args[4], 4u);
            // Only the 2 + 4 triangles of the visible parts are booked; the skipped part adds
            // nothing.
            EXPECT_EQ(rig.device.totals[9], 6u);
        }
        // The buffer is bound once for the whole batch, however many runs follow.
        const auto streams = rig.Log().Of("SetStreamSource");
        ASSERT_EQ(streams.size(), 1u);
        EXPECT_EQ(streams[0].args[2], 24u);
    }
}

// Textures of two passes (a first and a base texture, then a layer): every
// run is drawn once per pass.
TEST(HvMeshBatch, EveryRunIsDrawnOncePerTexturePass)
{
    // This device brings a texture combiner. Rig is not used here, so the static device is set and
    // cleared by hand.
    rendertest::D3D8Device d;
    ASSERT_TRUE(d.initialized);
    HvMeshBatch::SetDevice(d->Device());
    {
        // The inner scope destroys the batch before the static device is cleared below.
        auto batch = Batch();
        TestPart a(4, 2), middle(20, 10), b(6, 4);
        for (TestPart* p : {&a, &middle, &b}) batch->AddPart(p, nullptr);
        // No gap limits are set, so the hidden middle part splits the batch into two runs.
        ShowAll(*batch, {1, 0, 1});
        HvSurface first("first"), base("base"), layer("layer");
        HvSurface* layers[1] = {&layer};
        const uint32_t modes[1] = {2}, addressing[1] = {0}, filters[1] = {1}, transforms[1] = {uint32_t(-1)};
        HvTextureCombiner& combiner = *d->Combiner();
        combiner.SetFirstTexture(&first, 0, 0, -1);
        combiner.SetBaseTexture(&base, 0, 0);
        combiner.SetTextureLayers(1, layers, modes, addressing, filters, transforms);
        d.Log().Clear();
        batch->Draw(1);
        EXPECT_EQ(d.Log().Count("DrawIndexedPrimitive"), 4u) << "two runs, two passes";
        // Without the added layer the first and base textures fit into one pass, which leaves one
        // draw for each of the two runs.
        combiner.SetTextureLayers(0, nullptr, nullptr, nullptr, nullptr, nullptr);
        d.Log().Clear();
        batch->Draw(1);
        EXPECT_EQ(d.Log().Count("DrawIndexedPrimitive"), 2u) << "one pass";
        // The combiner outlives the local surfaces, so its pointers to them are taken out before
        // the scope ends.
        combiner.SetFirstTexture(nullptr, 0, 0, -1);
        combiner.SetBaseTexture(nullptr, 0, 0);
    }
    HvMeshBatch::SetDevice(nullptr);
}

TEST(HvMeshBatch, DisabledOrBufferlessBatchesDrawNothing)
{
    Rig rig;
    auto batch = Batch();
    TestPart a(4, 2);
    batch->AddPart(&a, nullptr);
    ShowAll(*batch, {1});
    // ShowAll has just enabled the batch, so the flag is turned off after it. The log must then
    // stay completely empty, without even a state or binding call.
    batch->enabled = false;
    rig.Log().Clear();
    batch->Draw(0);
    EXPECT_EQ(rig.Log().Size(), 0u);

    // Kind 2 has no buffers: the range is walked and nothing is drawn.
    HvMeshBatch kindTwo;
    kindTwo.vertexKind = 2;
    kindTwo.AddPart(&a, nullptr);
    EXPECT_EQ(kindTwo.vertexBuffer, nullptr);
    ShowAll(kindTwo, {1});
    kindTwo.Draw(0);
    EXPECT_EQ(rig.Log().Count("DrawIndexedPrimitive"), 0u);

    // Without a Direct3D device the batch keeps its ranges and draws nothing.
    HvMeshBatch::SetDevice(nullptr);
    auto offline = Batch();
    TestPart b(4, 2);
    offline->AddPart(&b, nullptr);
    // The ranges come from the parts' counts alone and need no device or buffer.
    EXPECT_EQ(offline->lastVertex[0], 3u);
    ShowAll(*offline, {1});
    offline->Draw(0);
    // Bending has to cope with a missing vertex buffer as well.
    offline->ApplyBend();
    EXPECT_EQ(rig.Log().Count("DrawIndexedPrimitive"), 0u);
}

// Heights are taken over the owner's parts when a part is added, and the bend then shifts vertices
// by direction * strength * scale * t, with t growing from 0 near the foot to 1 at the top.
TEST(HvMeshBatch, HeightsCoverTheOwnerAndBendMovesOnlyTheUpperPart)
{
    Rig rig;
    // Only entry 7, the one the owner names, is filled in. The static pointer refers to this local
    // array, so the array has to live as long as batches may bend.
    HvBendEntry table[HvMeshBatch::kBendEntries];
    table[7].direction = HvVector3(1, 0, 0);
    table[7].strength = 2.0f;
    HvMeshBatch::SetBendTable(table);
    auto batch = Batch();
    TestPart trunk(2, 1, 0, 0.0f, 10.0f);   // z 0 and 10
    TestPart flat(3, 1, 0, 4.0f, 4.0f);     // all at z 4, no owner
    TestOwner tree;
    tree.list = {&trunk};
    tree.entry = 7;
    batch->AddPart(&trunk, &tree);
    batch->AddPart(&flat, nullptr);
    EXPECT_FLOAT_EQ(batch->lowest[0], 0.0f);
    EXPECT_FLOAT_EQ(batch->highest[0], 10.0f);
    // A quarter of the way from z 0 to z 10. The scale below is the height of 10 times 0.0333,
    // about 0.333.
    EXPECT_FLOAT_EQ(batch->bendHeight[0], 2.5f);
    EXPECT_FLOAT_EQ(batch->bendScale[0], 10.0f * 0.033333335f);
    // A part without an owner gets scale 0, which keeps it still whatever the table holds.
    EXPECT_FLOAT_EQ(batch->bendScale[1], 0.0f);

    ShowAll(*batch, {1, 1});
    batch->ApplyBend();
    // Five vertices of six floats: 0 and 1 belong to the trunk, 2 to 4 to the flat part.
    const auto v = Contents<float>(batch->vertexBuffer, 5 * 6);
    EXPECT_FLOAT_EQ(v[0], 0.0f);                            // at the foot: unmoved
    // The top vertex starts at x = 1 and moves by 2 * 0.333 to about 1.667.
    EXPECT_FLOAT_EQ(v[6], 1.0f + 2.0f * 10.0f * 0.033333335f); // t = 1 at the top
    for (int k = 2; k < 5; ++k) EXPECT_FLOAT_EQ(v[6 * k], float(k - 2)) << k; // the flat part never moves
    EXPECT_FALSE(batch->bendDue);
}

// With staggering on, a batch bends on one frame in three, so the buffer writes of many batches
// are spread over the frames.
TEST(HvMeshBatch, StaggeredBendRunsOnTheBatchSlotOnly)
{
    Rig rig;
    HvMeshBatch a, b, c;
    // Slots are dealt out in turn as batches are constructed, and batches of earlier tests have
    // used some up. Only the distance between slots is therefore certain, not their values.
    EXPECT_EQ(b.staggerSlot, (a.staggerSlot + 1) % 3);
    EXPECT_EQ(c.staggerSlot, (a.staggerSlot + 2) % 3);

    auto batch = Batch();
    TestPart part(2, 1, 0, 0.0f, 10.0f);
    batch->AddPart(&part, nullptr);
    ShowAll(*batch, {1});
    HvMeshBatch::SetStagger(true);
    // This call uses up the first, unconditional bend, so the loop counts only the scheduled ones.
    batch->ApplyBend(); // due at first, whatever the frame
    rig.Log().Clear();
    for (uint32_t frame = 0; frame < 6; ++frame) {
        rig.device.frameCount = frame;
        batch->ApplyBend();
    }
    // Six frames hold each slot exactly twice: slot 1, for instance, comes up on frames 1 and 4.
    // The buffer is locked on those frames even though no bend table is set.
    EXPECT_EQ(rig.Log().Count("Lock"), 2u);
}

TEST(HvMeshBatch, PartMatricesMoveCopiedPositions)
{
    Rig rig;
    auto batch = Batch();
    batch->partMatrices = true;
    // Pushed before AddPart, which fills the buffer at once and needs the matrix of the part's
    // entry. The last row holds the move, so (1, 0, 0) becomes (6, 6, 7).
    batch->matrices.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
    TestPart part(2, 1);
    batch->AddPart(&part, nullptr);
    const auto v = Contents<float>(batch->vertexBuffer, 12);
    EXPECT_FLOAT_EQ(v[0], 5.0f);
    EXPECT_FLOAT_EQ(v[6], 6.0f);
    EXPECT_FLOAT_EQ(v[8], 7.0f);
}

TEST(HvMeshBatch, FillOfChangedPartsRewritesOnlyThose)
{
    Rig rig;
    auto batch = Batch();
    TestPart a(2, 1), b(2, 1);
    batch->AddPart(&a, nullptr);
    batch->AddPart(&b, nullptr);
    // Adding b may have updated a again, so the count is compared with its value here and not with
    // a fixed number.
    const int before = a.updates;
    b.positions[0].x = 42.0f;
    b.Refresh();
    // Fill(false) goes by this flag and clears it. Without it the new x of 42 would stay out of
    // the buffer.
    b.changed = true;
    batch->Fill(false);
    EXPECT_EQ(a.updates, before);
    EXPECT_FALSE(b.changed);
    // Part b starts at vertex 2, so its first x is at float 2 * 6 = 12.
    EXPECT_FLOAT_EQ(Contents<float>(batch->vertexBuffer, 24)[12], 42.0f);
}

TEST(HvMeshBatch, RemovingTheLastPartKeepsTheBuffers)
{
    Rig rig;
    HvRenderStateSet state;
    auto batch = Batch();
    TestPart a(4, 2), b(4, 2);
    a.state = &state;
    batch->AddPart(&a, nullptr);
    batch->AddPart(&b, nullptr);
    // The remaining part moves up to vertex 0, and the batch's states are taken anew from what is
    // left.
    batch->RemovePart(&a);
    EXPECT_EQ(batch->renderState, nullptr); // b has none
    EXPECT_EQ(batch->firstVertex, (std::vector<uint32_t>{0}));
    IDirect3DVertexBuffer8* kept = batch->vertexBuffer;
    batch->RemovePart(&b);
    EXPECT_EQ(batch->partCount, 0u);
    EXPECT_EQ(batch->totalVertices, 0u);
    EXPECT_EQ(batch->renderState, nullptr);
    // An emptied batch holds on to its buffer, so the pointer must be the very same and not just
    // non-null.
    EXPECT_EQ(batch->vertexBuffer, kept);
    EXPECT_FALSE(b.inBatch);
    EXPECT_EQ(b.batchIndex, -1);
}

TEST(HvMeshBatch, DynamicBatchesAreReleasedAndRebuiltAroundAReset)
{
    Rig rig;
    // The count covers the whole class, so the test compares with the value found at the start.
    const int32_t before = HvMeshBatch::DynamicCount();
    {
        auto batch = Batch();
        // Has to be set before the first part is added, since it decides the usage and pool of the
        // buffers.
        batch->dynamic = true;
        TestPart a(4, 2);
        batch->AddPart(&a, nullptr);
        EXPECT_EQ(HvMeshBatch::DynamicCount(), before + 1);
        EXPECT_EQ(rig.Log().Of("CreateVertexBuffer").back().args[1], D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC);
        EXPECT_EQ(rig.Log().Of("CreateVertexBuffer").back().args[3], uint32_t(D3DPOOL_DEFAULT));
        EXPECT_EQ(rig.Log().Of("Lock").back().args[3], D3DLOCK_DISCARD);
        // Direct3D 8 refuses to reset a device while default-pool resources are alive, so the
        // count of such objects has to reach 0 here.
        HvMeshBatch::ReleaseAllDynamicBuffers();
        EXPECT_EQ(batch->vertexBuffer, nullptr);
        EXPECT_EQ(batch->vertexCapacity, 0u);
        EXPECT_EQ(D3D8RecordingAccess::LiveDefaultPoolObjects(rig.device.device), 0u);
        // The batch kept its part through the release and fills the new buffer from it, so parts
        // must stay alive across a reset. Capacity is counted in vertices.
        HvMeshBatch::RebuildAllDynamic();
        EXPECT_NE(batch->vertexBuffer, nullptr);
        EXPECT_EQ(batch->vertexCapacity, 4u);
        batch->RemovePart(&a);
    }
    EXPECT_EQ(HvMeshBatch::DynamicCount(), before);
}

TEST(HvMeshBatch, MarksWidenTheVisibleRangeAndEnableTheBatch)
{
    Rig rig;
    auto batch = Batch();
    TestPart a(3, 1), b(3, 1), c(3, 1);
    // AppendPart only records the part, so three parts cost one buffer creation in Rebuild instead
    // of one for each.
    for (TestPart* p : {&a, &b, &c}) EXPECT_TRUE(batch->AppendPart(p, nullptr));
    EXPECT_EQ(rig.Log().Count("CreateVertexBuffer"), 0u); // appending builds nothing
    batch->Rebuild();
    EXPECT_EQ(rig.Log().Count("CreateVertexBuffer"), 1u);
    batch->ClearMarks();
    EXPECT_FALSE(batch->enabled);
    // First visible equal to the part count makes an empty range, and the first mark can lower it
    // with a plain minimum.
    EXPECT_EQ(batch->firstVisible, 3);
    batch->Mark(2);
    batch->Mark(1);
    batch->Mark(7); // no such entry
    EXPECT_TRUE(batch->enabled);
    EXPECT_EQ(batch->firstVisible, 1);
    EXPECT_EQ(batch->lastVisible, 2);
    EXPECT_EQ(batch->drawFlags, (std::vector<uint8_t>{0, 1, 1}));
    rig.Log().Clear();
    batch->Draw(0);
    const auto draws = rig.Log().Of("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    // Entry 0 is skipped with its 3 vertices and 3 indices. The run starts at vertex 3 and index
    // 3, with 6 vertices and 2 triangles.
    EXPECT_EQ(draws[0].args, (std::vector<uint32_t>{D3DPT_TRIANGLELIST, 3, 6, 3, 2}));
    TestPart excluded(3, 1);
    excluded.excluded = true;
    EXPECT_FALSE(batch->AppendPart(&excluded, nullptr));
}

TEST(HvMeshBatch, ChangedMatricesRewriteTheirEntriesPositionsAndLitNormals)
{
    Rig rig;
    // A lit entry (36-byte vertices): position, normal (0, 0, 1), colour, uv.
    class LitPart : public TestPart {
    public:
        LitPart() : TestPart(3, 1)
        {
            // Replaces the 24-byte data made by the base constructor. One vertex is 12 + 12 + 4 +
            // 8 = 36 bytes, or nine floats. Calling Refresh would bring the short layout back.
            data.assign(3 * 36, 0);
            for (size_t v = 0; v < 3; ++v) {
                const float fields[6] = {positions[v].x, positions[v].y, positions[v].z, 0, 0, 1};
                std::memcpy(&data[v * 36], fields, sizeof fields);
            }
        }
        uint32_t VertexFormat() const override { return D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1; }
    } part;
    HvMeshBatch batch;
    batch.vertexKind = 4;
    batch.partMatrices = true;
    ASSERT_TRUE(batch.AppendPart(&part, nullptr));
    // A quarter turn about x (in row-vector form z becomes -y) and a move of 5 along x.
    batch.matrices.push_back({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 5, 0, 0, 1});
    // One flag for each matrix. The matrix and flag are in place before Rebuild, which is why the
    // part was appended and not added.
    batch.matrixChanged.push_back(0);
    batch.Rebuild();
    auto v = Contents<float>(batch.vertexBuffer, 9);
    EXPECT_EQ(v[0], 0.0f); // kinds other than 0 are not transformed by a fill
    batch.UpdateMatrices();
    v = Contents<float>(batch.vertexBuffer, 9);
    EXPECT_EQ(v[0], 0.0f); // not marked: left alone
    batch.matrixChanged[0] = 1;
    // Position (1, 0, 0) keeps its direction and moves to x = 6. The normal (0, 0, 1) becomes the
    // third row, (0, -1, 0), and is turned but not moved.
    batch.UpdateMatrices();
    v = Contents<float>(batch.vertexBuffer, 18);
    EXPECT_EQ(v[0], 5.0f);
    EXPECT_EQ(v[9 + 0], 6.0f); // the second vertex at x = 1
    EXPECT_FLOAT_EQ(v[3], 0.0f);
    EXPECT_FLOAT_EQ(v[4], -1.0f); // the normal turned with the entry
    EXPECT_FLOAT_EQ(v[5], 0.0f);
    // The flag is cleared once the entry is written, so an unchanged matrix costs nothing on the
    // next update.
    EXPECT_EQ(batch.matrixChanged[0], 0);
}

TEST(HvMeshBatch, DetachedPartsForgetTheirBatch)
{
    Rig rig;
    auto batch = Batch();
    TestPart a(3, 1), b(3, 1);
    batch->AddPart(&a, nullptr);
    batch->AddPart(&b, nullptr);
    // Lets go of all the parts at once and clears their back pointers, so none of them still names
    // a batch it is no longer in.
    batch->DetachParts();
    for (TestPart* p : {&a, &b}) {
        EXPECT_FALSE(p->inBatch);
        EXPECT_EQ(p->ownerBatch, nullptr);
        EXPECT_EQ(p->batchIndex, -1);
    }
    EXPECT_EQ(batch->partCount, 0u);
    EXPECT_EQ(batch->totalVertices, 0u);
    batch->Draw(0); // nothing left to draw
}

namespace {

// The lookup rule the sharing owners keep: the key first, then states that
// are none (taken), the same or equal.
TEST(HvMeshBatch, TakesStatesOfItsKeyWhenItHasNoneOrEqualOnes)
{
    rendertest::CountingDevice device;
    // Two empty sets at different addresses: equal by content, yet distinguishable by pointer.
    HvRenderStateSet plain, plainAgain, blended;
    blended.AddState(device.GetState0(0, 2, 3));
    blended.Resolve();
    HvMeshBatch batch;
    batch.vertexKind = 1;
    struct Ask {
        HvRenderStateSetBase* states;
        uint32_t key;
        bool takes;
        HvRenderStateSetBase* held; // the batch's states after the ask
    };
    // The rows run in order on one batch, and each starts with the states the row before left
    // behind.
    for (const Ask& a : {Ask{&plain, 0, false, nullptr},   // another key takes nothing
                         Ask{nullptr, 1, true, nullptr},   // none for none
                         Ask{&plain, 1, true, &plain},     // none yet: taken
                         Ask{&plainAgain, 1, true, &plain}, // equal
                         Ask{&blended, 1, false, &plain},  // other states
                         Ask{&plain, 1, true, &plain}}) {
        // The question has a side effect: a batch with a matching key and no states keeps the ones
        // it was asked about.
        EXPECT_EQ(batch.TakesStates(a.states, a.key), a.takes);
        // Compares pointers, so an equal set must not replace the one already held.
        EXPECT_EQ(batch.renderState, a.held);
    }
}

} // namespace
