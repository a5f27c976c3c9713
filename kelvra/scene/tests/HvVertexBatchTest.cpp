/*
 * Checks a batch that lays the triangles of many meshes end to end in one vertex buffer, so that
 * neighbouring visible members share a draw call. Adding or removing a member recomputes ranges
 * and refills the buffer, which is recreated only when the reserved total outgrows it. Draw
 * regenerates and copies the members, applies the first member's states and draws the range its
 * owner marked. A recording device keeps the calls and buffer bytes that the tests compare. The
 * last part covers the instance records inside a member mesh, up to their drawing and streaming.
 */
#include "scene/primitives/HvVertexBatch.h"

#include "render/states/HvRenderStateSet.h"
#include "render/states/HvRenderStateSlots.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/primitives/HvBatchedMeshNode.h"

#include "LogCapture.h"
#include "render/tests/RenderTestDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD kFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2; // 0x242, vertex type 1

// A member whose generated vertex v carries (tag, v, generation) as its
// position, so that a copy in the buffer tells whose vertices landed where.
class TestMesh : public HvBatchedMeshNode {
public:
    // Capacity and count are given apart: capacity reserves buffer space, while count decides the
    // vertices generated and drawn.
    TestMesh(uint32_t capacity, uint32_t count, float meshTag) : tag(meshTag)
    {
        triangleCapacity = capacity;
        triangleCount = count;
        vertexFormat = kFormat;
    }
    void GenerateVertices() override
    {
        // Raised before the vertices are written, so the first generation carries 1 in z.
        ++generated;
        // Sized by the count, not the capacity, so the array can be shorter than the reserved
        // space, or longer when a test sets the count too high.
        vertexData.assign(size_t(triangleCount) * 3, HvBatchedVertex{});
        for (size_t v = 0; v < vertexData.size(); ++v) {
            vertexData[v].x = tag;
            vertexData[v].y = float(v);
            vertexData[v].z = float(generated);
        }
    }

    float tag;
    int generated = 0;
};

// Holds the recording device for a test. The render state slots are reached through a global
// accessor, so they are reset on both sides: states remembered from one test must not change the
// calls seen in the next.
struct Rig {
    Rig()
    {
        HvRenderStateSlots::Current().Reset();
        // Drops whatever the device's own set-up recorded, so logs start empty.
        device.Log().Clear();
    }
    ~Rig() { HvRenderStateSlots::Current().Reset(); }

    // The buffer's bytes, read through a lock of the test's own.
    std::vector<uint8_t> Buffer(const HvVertexBatch& batch)
    {
        D3DVERTEXBUFFER_DESC desc;
        batch.vertexBuffer->GetDesc(&desc);
        BYTE* data = nullptr;
        // This lock goes into the device log too, so tests that compare calls clear the log after
        // reading the buffer. The batch must have a buffer here.
        EXPECT_EQ(batch.vertexBuffer->Lock(0, 0, &data, 0), D3D_OK);
        std::vector<uint8_t> bytes(data, data + desc.Size);
        batch.vertexBuffer->Unlock();
        return bytes;
    }
    // The x (the member's tag) of buffer vertex v at a stride.
    float TagAt(const HvVertexBatch& batch, uint32_t v, uint32_t stride = 32)
    {
        const std::vector<uint8_t> bytes = Buffer(batch);
        float x = -1;
        // A vertex outside the buffer answers -1, which no mesh uses as its tag.
        if ((v + 1) * stride <= bytes.size()) std::memcpy(&x, &bytes[size_t(v) * stride], 4);
        return x;
    }
    std::vector<D3D8Call> Draws() { return device.Log().Of("DrawPrimitive"); }

    rendertest::D3D8Device device;
};

// A batch of vertex type 1 on the recording device.
class HvVertexBatchOnDevice : public ::testing::Test {
protected:
    // The type has to be set before the first member arrives, since a batch of unset type creates
    // no buffer.
    HvVertexBatchOnDevice() { batch.vertexType = 1; }
    // Declared before the batch, so the batch is destroyed first, while the device behind its
    // buffer still exists.
    Rig rig;
    HvVertexBatch batch;
};

D3D8Call DrawCall(uint32_t start, uint32_t primitives)
{
    return {"DrawPrimitive", {uint32_t(D3DPT_TRIANGLELIST), start, primitives}};
}

// Members with the given triangle counts (capacity = count + 1), tags 0, 1, ...
std::vector<std::unique_ptr<TestMesh>> Meshes(std::initializer_list<uint32_t> counts)
{
    std::vector<std::unique_ptr<TestMesh>> out;
    // The vector's size is read before the new mesh goes in, so each tag equals the mesh's index.
    // Counts {2, 0, 3} give tags 0, 1, 2 and capacities 3, 1, 4.
    for (uint32_t c : counts) out.push_back(std::make_unique<TestMesh>(c + 1, c, float(out.size())));
    return out;
}

void AddAll(HvVertexBatch& batch, const std::vector<std::unique_ptr<TestMesh>>& meshes)
{
    // The batch holds plain pointers; the vector keeps ownership.
    for (const auto& m : meshes) batch.AddMember(m.get());
}

// The owner's per-frame marking: every member's byte, then the range.
void Show(HvVertexBatch& batch, std::initializer_list<uint8_t> visible)
{
    batch.active = 1;
    // Replaces the whole array, so a list shorter than the member count leaves the remaining
    // members without a byte.
    batch.visibility.assign(visible);
    batch.first = 0;
    // The range is inclusive. It is taken from the current member count, so call this after the
    // members are added.
    batch.last = int32_t(batch.memberCount) - 1;
}

TEST(HvVertexBatch, StartsEmptyWithTheTypeUnset)
{
    HvVertexBatch batch;
    EXPECT_EQ(batch.memberCount, 0u);
    EXPECT_EQ(batch.vertexBuffer, nullptr);
    // 13 is outside the types that have a layout and gives stride 0 in the next test.
    EXPECT_EQ(batch.vertexType, 13u);
    EXPECT_EQ(batch.active, 0);
    EXPECT_EQ(batch.compactMode, 0);
    EXPECT_EQ(batch.totalVertices, 0u);
    EXPECT_EQ(batch.bufferCapacity, 0u);
}

TEST(HvVertexBatch, StridesByVertexType)
{
    // Stride 0 means that the type has no vertex layout here; a batch of such a type takes members
    // but makes no buffer.
    const struct { uint32_t type, stride; } cases[] = {{0, 24}, {1, 32}, {2, 0}, {3, 0}, {4, 36}, {5, 44}, {13, 0}};
    for (const auto& c : cases) EXPECT_EQ(HvVertexBatch::Stride(c.type), c.stride) << c.type;
}

TEST_F(HvVertexBatchOnDevice, AddingAMemberSizesTheBufferAndCopiesItsVertices)
{
    // Room for 4 triangles with 2 in use, so 12 vertices are reserved and 6 are copied.
    TestMesh mesh(4, 2, 7.0f);
    batch.AddMember(&mesh);
    EXPECT_EQ(mesh.inBatch, 1);
    EXPECT_EQ(mesh.batch, &batch);
    EXPECT_EQ(mesh.batchIndex, 0);
    EXPECT_EQ(batch.vertexFormat, kFormat);
    EXPECT_EQ(batch.memberCount, 1u);
    // A new member starts hidden until the owner marks it.
    EXPECT_EQ(batch.visibility, std::vector<uint8_t>{0});
    EXPECT_EQ(batch.totalVertices, 12u);
    EXPECT_EQ(batch.bufferCapacity, 12u);

    const auto creates = rig.device.Log().Of("CreateVertexBuffer");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].args[0], 12u * 32u);
    EXPECT_EQ(creates[0].args[1], D3DUSAGE_WRITEONLY);
    EXPECT_EQ(creates[0].args[2], kFormat);
    EXPECT_EQ(creates[0].args[3], uint32_t(D3DPOOL_MANAGED));
    ASSERT_NE(batch.vertexBuffer, nullptr);

    // The rebuild's fill generated the vertices and copied the six in use.
    EXPECT_EQ(mesh.generated, 1);
    const std::vector<uint8_t> bytes = rig.Buffer(batch);
    ASSERT_EQ(bytes.size(), 12u * 32u);
    std::vector<uint8_t> expected(reinterpret_cast<const uint8_t*>(mesh.vertexData.data()),
                                  reinterpret_cast<const uint8_t*>(mesh.vertexData.data()) + 6 * 32);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));
    // The six spare vertices stay zero: only the part in use is copied.
    EXPECT_TRUE(std::all_of(bytes.begin() + 6 * 32, bytes.end(), [](uint8_t b) { return b == 0; }));
}

TEST(HvVertexBatch, NodesItCannotTakeChangeNothing)
{
    Rig rig;
    HvVertexBatch other;
    other.vertexType = 1;
    TestMesh elsewhere(1, 1, 9.0f);
    other.AddMember(&elsewhere);
    TestMesh empty(0, 0, 1.0f);
    // Three vertices a triangle make 0x120000000, which would wrap to 0x20000000 in 32 bits and
    // pass for a valid total.
    TestMesh huge(0x60000000u, 1, 2.0f);
    struct Case {
        const char* what;
        TestMesh* node;
        bool logged;
    };
    // A mesh without capacity is turned away silently; the other two refusals leave a message in
    // the log.
    const Case cases[] = {
        {"no capacity", &empty, false},
        {"in another batch", &elsewhere, true},
        {"past 32 bits of vertices", &huge, true},
    };
    for (const Case& c : cases) {
        HvVertexBatch batch;
        batch.vertexType = 1;
        rig.device.Log().Clear();
        LogCapture log;
        batch.AddMember(c.node);
        EXPECT_EQ(batch.memberCount, 0u) << c.what;
        EXPECT_TRUE(batch.members.empty()) << c.what;
        EXPECT_TRUE(batch.visibility.empty()) << c.what;
        EXPECT_EQ(batch.totalVertices, 0u) << c.what;
        EXPECT_EQ(batch.vertexBuffer, nullptr) << c.what;
        // The refusal comes before any device work, so not even a buffer creation is attempted.
        EXPECT_EQ(rig.device.Log().Size(), 0u) << c.what;
        EXPECT_EQ(!log.Text().empty(), c.logged) << c.what;
    }
    EXPECT_EQ(elsewhere.batch, &other);
    EXPECT_EQ(huge.inBatch, 0);
    HvVertexBatch batch;
    // Null is accepted by both calls and ignored.
    batch.AddMember(nullptr);
    batch.RemoveMember(nullptr);
    EXPECT_EQ(batch.memberCount, 0u);
}

TEST_F(HvVertexBatchOnDevice, RangesFollowTheTriangleCountsAndFillCopiesEachMemberThere)
{
    auto meshes = Meshes({2, 0, 3});
    AddAll(batch, meshes);
    // Starts add up three vertices a triangle in use: 0, then 6, then 6 again because the middle
    // mesh is empty. Ends are inclusive, so an empty member ends one before its start (5 against
    // 6).
    EXPECT_EQ(batch.rangeStarts, (std::vector<uint32_t>{0, 6, 6}));
    EXPECT_EQ(batch.rangeEnds, (std::vector<uint32_t>{5, 5, 14}));
    // The total counts capacities, 24 vertices, although only 15 are in use; this is the figure
    // the buffer is sized by.
    EXPECT_EQ(batch.totalVertices, (3u + 1u + 4u) * 3u);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(meshes[i]->batchIndex, i);

    for (uint32_t v = 0; v < 6; ++v) EXPECT_EQ(rig.TagAt(batch, v), 0.0f) << v;
    for (uint32_t v = 6; v < 15; ++v) EXPECT_EQ(rig.TagAt(batch, v), 2.0f) << v;
    // Vertex 7 is the third member's second vertex.
    const std::vector<uint8_t> bytes = rig.Buffer(batch);
    float y = 0;
    // Byte 4 of a vertex is its y, which holds the index within its own mesh. The third member
    // starts at 6, so vertex 7 carries 1.
    std::memcpy(&y, &bytes[7 * 32 + 4], 4);
    EXPECT_EQ(y, 1.0f);

    // An empty first member gives the next one vertex 0 again.
    HvVertexBatch second;
    second.vertexType = 1;
    auto two = Meshes({0, 1});
    AddAll(second, two);
    EXPECT_EQ(second.rangeStarts, (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(second.rangeEnds[1], 2u);
}

TEST_F(HvVertexBatchOnDevice, RemovingAMemberMovesTheLaterOnesDownAndKeepsTheBuffer)
{
    auto meshes = Meshes({1, 2, 3});
    AddAll(batch, meshes);
    EXPECT_EQ(rig.device.Log().Count("CreateVertexBuffer"), 3u); // the total grew each time
    // Capacities 2, 3 and 4 make 9 triangles, 27 vertices.
    const uint32_t capacity = batch.bufferCapacity;
    IDirect3DVertexBuffer8* buffer = batch.vertexBuffer;
    // The middle byte differs from its neighbours, so the check below shows that the right one was
    // taken out.
    batch.visibility = {1, 0, 1};

    rig.device.Log().Clear();
    batch.RemoveMember(meshes[1].get());
    EXPECT_EQ(meshes[1]->inBatch, 0);
    EXPECT_EQ(meshes[1]->batch, nullptr);
    EXPECT_EQ(batch.memberCount, 2u);
    EXPECT_EQ(batch.members, (std::vector<HvBatchedMeshNode*>{meshes[0].get(), meshes[2].get()}));
    EXPECT_EQ(batch.visibility, (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(batch.totalVertices, (2u + 4u) * 3u);
    // The total drops to 18 but the capacity stays at 27; the buffer does not shrink.
    EXPECT_EQ(batch.bufferCapacity, capacity);
    EXPECT_EQ(batch.vertexBuffer, buffer);
    EXPECT_EQ(rig.device.Log().Count("CreateVertexBuffer"), 0u);
    EXPECT_EQ(meshes[2]->batchIndex, 1);
    EXPECT_EQ(batch.rangeStarts, (std::vector<uint32_t>{0, 3}));
    // Vertex 3 used to belong to the removed mesh. Tag 2 there shows that the buffer was filled
    // again and not just the ranges moved.
    EXPECT_EQ(rig.TagAt(batch, 3), 2.0f);

    // A node that is not a member changes nothing.
    batch.RemoveMember(meshes[1].get());
    EXPECT_EQ(batch.memberCount, 2u);
    // Within the capacity a new member needs no new buffer.
    batch.AddMember(meshes[1].get());
    // 18 + 9 = 27 vertices fit exactly.
    EXPECT_EQ(rig.device.Log().Count("CreateVertexBuffer"), 0u);
    EXPECT_EQ(batch.vertexBuffer, buffer);
}

TEST_F(HvVertexBatchOnDevice, DrawJoinsRunsOfVisibleMembers)
{
    // The members take vertices 0-2, 3-8, 9-11 and 12-20.
    auto meshes = Meshes({1, 2, 1, 3});
    AddAll(batch, meshes);
    // Adding has already generated the vertices, so the counters start again to show the work of
    // Draw alone.
    for (const auto& m : meshes) m->generated = 0;
    Show(batch, {1, 1, 0, 1});
    rig.device->ResetStatistics();
    rig.device.Log().Clear();
    batch.Draw();

    // Vertices 0-8 (members 0 and 1), then member 3 from vertex 12.
    EXPECT_EQ(rig.Draws(), (std::vector<D3D8Call>{DrawCall(0, 3), DrawCall(12, 3)}));
    // Every member is regenerated once, the hidden one included, because the buffer is refilled as
    // a whole.
    for (const auto& m : meshes) EXPECT_EQ(m->generated, 1) << m->tag;
    const auto& log = rig.device.Log().Calls();
    // Gives the position of a call in the log, or the log's size when it is absent. The final
    // comparison with the size is therefore what proves that the whole chain of calls was found.
    const auto at = [&](const D3D8Call& call) { return std::find(log.begin(), log.end(), call) - log.begin(); };
    const auto shader = at({"SetVertexShader", {kFormat}});
    const auto stream = at({"SetStreamSource", {0, D3D8RecordingAccess::Id(batch.vertexBuffer), 32}});
    const auto blend = at({"SetRenderState", {D3DRS_VERTEXBLEND, D3DVBF_DISABLE}});
    const auto draw = at(DrawCall(0, 3));
    EXPECT_LT(shader, stream);
    EXPECT_LT(stream, blend);
    EXPECT_LT(blend, draw);
    EXPECT_LT(draw, std::ptrdiff_t(log.size()));

    // Two calls, 6 triangles over 18 vertices, all of them effects.
    const HvRenderDevice& d = rig.device.device;
    // One count for each joined run, not for each member: three visible members make two calls.
    EXPECT_EQ(d.totals[HvRenderDevice::kDrawCalls], 2u);
    EXPECT_EQ(d.totals[HvRenderDevice::kIndexedTriangles], 6u);
    // Three vertices for each of the 6 triangles drawn; the hidden member's are not counted.
    EXPECT_EQ(d.totals[HvRenderDevice::kVertices], 18u);
    EXPECT_EQ(d.byCategory[HvRenderDevice::kDrawCalls][2], 2u);
    EXPECT_EQ(d.byCategory[HvRenderDevice::kIndexedTriangles][2], 6u);
    EXPECT_EQ(d.byCategory[HvRenderDevice::kVertices][2], 18u);
    for (uint32_t category : {0u, 1u, 3u}) EXPECT_EQ(d.byCategory[HvRenderDevice::kDrawCalls][category], 0u);
    EXPECT_EQ(batch.members[2], meshes[2].get()); // no reordering outside compact mode
}

TEST_F(HvVertexBatchOnDevice, DrawKeepsToTheOwnersRangeAndTheMembersThereAre)
{
    auto meshes = Meshes({1, 1, 1});
    AddAll(batch, meshes);
    struct Case {
        const char* what;
        int32_t first, last;
        std::vector<D3D8Call> draws;
    };
    // Three members of one triangle start at vertices 0, 3 and 6. A last of 7 is cut to member 2
    // and a first of -4 is raised to 0. First 3 with last 0 is the cleared range of a frame in
    // which nothing was marked.
    const Case cases[] = {
        {"inner range", 1, 1, {DrawCall(3, 1)}},
        {"last past the members", 1, 7, {DrawCall(3, 2)}},
        {"first below 0", -4, 0, {DrawCall(0, 1)}},
        {"nothing marked", 3, 0, {}},
    };
    for (const Case& c : cases) {
        Show(batch, {1, 1, 1});
        batch.first = c.first;
        batch.last = c.last;
        rig.device.Log().Clear();
        batch.Draw();
        EXPECT_EQ(rig.Draws(), c.draws) << c.what;
    }

    // Visibility bytes the owner cut short stop the walk, in both modes.
    for (uint8_t compact : {0, 1}) {
        Show(batch, {1, 1, 1});
        batch.visibility.resize(1);
        batch.compactMode = compact;
        rig.device.Log().Clear();
        batch.Draw();
        // Only member 0 has a byte, so both modes draw its one triangle and treat the members
        // after it as out of range.
        EXPECT_EQ(rig.Draws(), std::vector<D3D8Call>{DrawCall(0, 1)}) << int(compact);
    }
    batch.compactMode = 0;

    // An inactive batch does nothing at all.
    batch.active = 0;
    rig.device.Log().Clear();
    batch.Draw();
    // The log is empty, so the buffer is not even locked for a refill.
    EXPECT_EQ(rig.device.Log().Size(), 0u);
}

TEST_F(HvVertexBatchOnDevice, CompactModeDrawsTheWholeRangeAndMovesVisibleMembersForward)
{
    batch.compactMode = 1;
    auto meshes = Meshes({1, 2, 3});
    AddAll(batch, meshes);
    for (const auto& m : meshes) m->generated = 0;
    Show(batch, {1, 0, 1});
    rig.device.Log().Clear();
    batch.Draw();
    // One call covers 1 + 2 + 3 triangles, so hidden member 1 is drawn as well; this mode accepts
    // that in exchange for a single call.
    EXPECT_EQ(rig.Draws(), (std::vector<D3D8Call>{DrawCall(0, 6)}));

    EXPECT_EQ(batch.members,
              (std::vector<HvBatchedMeshNode*>{meshes[0].get(), meshes[2].get(), meshes[1].get()}));
    EXPECT_EQ(batch.visibility, (std::vector<uint8_t>{1, 1, 0}));
    // In the new order the counts are 1, 3 and 2 triangles, which gives 0-2, 3-11 and 12-17.
    EXPECT_EQ(batch.rangeStarts, (std::vector<uint32_t>{0, 3, 12}));
    EXPECT_EQ(batch.rangeEnds, (std::vector<uint32_t>{2, 11, 17}));
    EXPECT_EQ(meshes[2]->batchIndex, 1);
    EXPECT_EQ(meshes[1]->batchIndex, 2);
    // The second fill copied without regenerating anything.
    for (const auto& m : meshes) EXPECT_EQ(m->generated, 1) << m->tag;
    // The ranges and the buffer contents have to move together. Vertex 3 now holds mesh 2, and
    // mesh 1 begins at 12.
    EXPECT_EQ(rig.TagAt(batch, 3), 2.0f);
    EXPECT_EQ(rig.TagAt(batch, 12), 1.0f);

    // With every member visible nothing moves.
    Show(batch, {1, 1, 1});
    batch.Draw();
    EXPECT_EQ(batch.members[1], meshes[2].get());
}

TEST(HvVertexBatch, SortVisibleFirstStaysWithinTheRange)
{
    HvVertexBatch batch;
    auto meshes = Meshes({1, 1, 1, 1, 1});
    AddAll(batch, meshes); // type 13: members without a buffer
    // Hidden slot 0 takes the only visible member in range, at 2, and the displaced mesh goes to
    // slot 2. The visible byte at 4 is beyond last = 3 and is not fetched.
    batch.visibility = {0, 0, 1, 0, 1};
    batch.first = 0;
    batch.last = 3;
    batch.SortVisibleFirst();
    // Member 4 lies past the range and stays where it is.
    std::vector<HvBatchedMeshNode*> order;
    for (const auto& i : {2, 1, 0, 3, 4}) order.push_back(meshes[i].get()); // a swap, not a shift
    EXPECT_EQ(batch.members, order);
    EXPECT_EQ(batch.visibility, (std::vector<uint8_t>{1, 0, 0, 0, 1}));
}

TEST_F(HvVertexBatchOnDevice, FillRegeneratesOnlyDirtyOrEmptyMembersUnlessAskedForAll)
{
    auto meshes = Meshes({1, 1, 1});
    AddAll(batch, meshes);
    for (const auto& m : meshes) m->generated = 0;
    meshes[1]->dirty = 1;
    // An empty array counts as needing generation even though the dirty flag is not set.
    meshes[2]->vertexData.clear();
    batch.Fill(false);
    // A clean member's existing vertices are copied as they are.
    EXPECT_EQ(meshes[0]->generated, 0);
    EXPECT_EQ(meshes[1]->generated, 1);
    // TestMesh does not touch the flag in its GenerateVertices, so it is Fill that clears it.
    EXPECT_EQ(meshes[1]->dirty, 0);
    EXPECT_EQ(meshes[2]->generated, 1);
    batch.Fill(true);
    // The forced fill is the first generation for mesh 0 and the second for the other two.
    for (const auto& m : meshes) EXPECT_EQ(m->generated, m.get() == meshes[0].get() ? 1 : 2);

    const auto locks = rig.device.Log().Of("Lock");
    ASSERT_FALSE(locks.empty());
    // Offset 0 and size 0 lock the whole buffer, which Direct3D 8 defines that way; the flags are
    // 0.
    EXPECT_EQ(locks.back().args, (std::vector<uint32_t>{D3D8RecordingAccess::Id(batch.vertexBuffer), 0, 0, 0}));
    // Each lock needs its unlock, on every path through the fills made so far.
    EXPECT_EQ(rig.device.Log().Count("Lock"), rig.device.Log().Count("Unlock"));
}

TEST(HvVertexBatch, FillNeverReadsPastAMemberNorWritesPastTheBuffer)
{
    Rig rig;
    // A 44-byte layout asks for more bytes than a member's 32-byte vertices hold.
    HvVertexBatch wide;
    wide.vertexType = 5;
    TestMesh mesh(1, 1, 3.0f);
    wide.AddMember(&mesh);
    std::vector<uint8_t> bytes = rig.Buffer(wide);
    // Three vertices at 44 bytes take 132 bytes, but the member has only 96 to give. The copy must
    // stop there, and the rest stays zero.
    ASSERT_EQ(bytes.size(), 3u * 44u);
    EXPECT_TRUE(std::all_of(bytes.begin() + 3 * 32, bytes.end(), [](uint8_t b) { return b == 0; }));

    // A count above the capacity is laid out, copied and drawn as the capacity.
    HvVertexBatch batch;
    batch.vertexType = 1;
    // Claims 4 triangles with room for 1, and its generated array really holds 12 vertices.
    // Copying by the count would run over the next member's place.
    TestMesh over(1, 4, 5.0f);
    TestMesh next(1, 1, 6.0f);
    batch.AddMember(&over);
    batch.AddMember(&next);
    // The next member starts at 3, not at 12.
    EXPECT_EQ(batch.rangeStarts, (std::vector<uint32_t>{0, 3}));
    EXPECT_EQ(rig.TagAt(batch, 3), 6.0f);
    Show(batch, {1, 1});
    rig.device.Log().Clear();
    batch.Draw();
    EXPECT_EQ(rig.Draws(), (std::vector<D3D8Call>{DrawCall(0, 2)}));
}

TEST(HvVertexBatch, WithoutABufferNothingIsFilledOrDrawn)
{
    struct Case {
        const char* what;
        uint32_t type;
        DWORD format;
        bool createCalled;
    };
    // The first two types have stride 0, so creation is not tried. In the third case the recording
    // device is asked and refuses the format.
    const Case cases[] = {
        {"type never set", 13, kFormat, false},
        {"type 2", 2, kFormat, false},
        {"creation refused", 1, 0x10000u | kFormat, true},
    };
    for (const Case& c : cases) {
        Rig rig;
        HvVertexBatch batch;
        batch.vertexType = c.type;
        TestMesh mesh(2, 2, 1.0f);
        mesh.vertexFormat = c.format;
        batch.AddMember(&mesh);
        EXPECT_EQ(batch.vertexBuffer, nullptr) << c.what;
        EXPECT_EQ(rig.device.Log().Count("CreateVertexBuffer"), c.createCalled ? 1u : 0u) << c.what;
        // The node still becomes a member and gets its range of 0 to 5; a missing buffer only
        // prevents filling and drawing.
        EXPECT_EQ(mesh.batch, &batch) << c.what;
        EXPECT_EQ(batch.rangeEnds, std::vector<uint32_t>{5}) << c.what;
        EXPECT_EQ(mesh.generated, 0) << c.what;
        Show(batch, {1});
        rig.device.Log().Clear();
        batch.Draw();
        EXPECT_EQ(rig.device.Log().Size(), 0u) << c.what;
        // Vertices are not generated either, as there is nowhere to copy them.
        EXPECT_EQ(mesh.generated, 0) << c.what;
    }
}

TEST_F(HvVertexBatchOnDevice, TheFirstMembersStatesAndLightingModeSetUpTheDraw)
{
    TestMesh lead(1, 1, 0.0f), other(1, 1, 1.0f);
    // Different modes on the two members, so that the lighting call below shows whose mode was
    // used.
    lead.lightingMode = 3;
    other.lightingMode = 0;
    ASSERT_NE(lead.stateSet, nullptr);
    lead.stateSet->AddState(rig.device->GetState0(0, 2, 3)); // blending on
    other.stateSet->AddState(rig.device->GetState6(1));
    // What the effects do while the node is in the tree: take a snapshot.
    HvStateSetBinding* sets = HvGraphNode::StateSetBinding();
    // Each set is popped before the next one is pushed, so the two members' states are resolved
    // apart. The snapshots have to exist before Draw, which applies the lead's.
    for (HvBatchedMeshNode* n : {static_cast<HvBatchedMeshNode*>(&lead), static_cast<HvBatchedMeshNode*>(&other)}) {
        sets->Push(n->stateSet);
        sets->Resolve(n->stateSet);
        sets->Pop(n->stateSet);
    }
    batch.AddMember(&lead);
    batch.AddMember(&other);
    Show(batch, {1, 1});
    rig.device.Log().Clear();
    batch.Draw();

    const auto& log = rig.device.Log().Calls();
    // As in the run test, an absent call gives the log's size, so equality with the size below
    // means the call was not made.
    const auto at = [&](const D3D8Call& call) { return std::find(log.begin(), log.end(), call) - log.begin(); };
    const auto blending = at({"SetRenderState", {D3DRS_ALPHABLENDENABLE, TRUE}});
    const auto lighting = at({"SetRenderState", {D3DRS_LIGHTING, TRUE}});
    const auto draw = at(DrawCall(0, 2));
    EXPECT_LT(blending, draw);
    EXPECT_LT(lighting, draw);
    EXPECT_LT(draw, std::ptrdiff_t(log.size()));
    // The other member's cull state is not applied.
    EXPECT_EQ(at({"SetRenderState", {D3DRS_CULLMODE, D3DCULL_CW}}), std::ptrdiff_t(log.size()));
    // The draw leaves the device in the effects category, which its statistics are counted under.
    EXPECT_EQ(rig.device->currentCategory, HvVertexBatch::kEffectsCategory);
}

TEST_F(HvVertexBatchOnDevice, ANodeAndItsBatchMayGoInEitherOrder)
{
    TestMesh keep(1, 1, 1.0f);
    {
        // The inner block destroys this node while it is a member; its destructor has to leave the
        // batch, or the batch would keep a dead pointer.
        TestMesh gone(2, 2, 2.0f);
        batch.AddMember(&gone);
        batch.AddMember(&keep);
    }
    EXPECT_EQ(batch.members, std::vector<HvBatchedMeshNode*>{&keep});
    EXPECT_EQ(batch.memberCount, 1u);
    // Only the remaining node's capacity of one triangle is still counted.
    EXPECT_EQ(batch.totalVertices, 3u);
    EXPECT_EQ(keep.batchIndex, 0);
    Show(batch, {1});
    rig.device.Log().Clear();
    batch.Draw();
    EXPECT_EQ(rig.Draws(), (std::vector<D3D8Call>{DrawCall(0, 1)}));

    // A batch that goes first unlinks its members.
    TestMesh outlives(1, 1, 3.0f);
    {
        HvVertexBatch shortLived;
        shortLived.vertexType = 1;
        shortLived.AddMember(&outlives);
        ASSERT_EQ(outlives.batch, &shortLived);
    }
    // The batch clears the link as it goes, so the node's own destructor later finds no batch to
    // leave.
    EXPECT_EQ(outlives.batch, nullptr);
    EXPECT_EQ(outlives.inBatch, 0);
}

} // namespace

// ---- the batched mesh node's instance records: each places one triangle of
// the base mesh; added, moved and removed, generated with the opacity, drawn
// through the node's batch, and read back from the node's own form.

namespace batched_mesh_test {

constexpr uint32_t kType1Format = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;

// A triangle at the origin of its instance, its colour a tag.
void Corners(HvBatchedVertex (&out)[3], uint32_t colour)
{
    // Each corner lies one unit along its own axis, so a single coordinate shows how scale, turn
    // and offset treated it. The texture pairs (0,0), (1,0) and (0,1) tell the corners apart.
    out[0] = {1, 0, 0, colour, 0, 0, 0, 0};
    out[1] = {0, 1, 0, colour, 1, 0, 0, 0};
    out[2] = {0, 0, 1, colour, 0, 1, 0, 0};
}

const HvMatrix3 kQuarterTurnZ{0, -1, 0, 1, 0, 0, 0, 0, 1}; // x onto y (column form)

TEST(HvBatchedMeshInstances, PlaceTheirTrianglesWithTheOpacity)
{
    HvBatchedMeshNode mesh;
    HvBatchedVertex c[3];
    Corners(c, 0xFF102030u);
    // AddInstance returns the new record's index, counted from 0.
    EXPECT_EQ(mesh.AddInstance(c, HvVector3(10, 0, 0), HvMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1}), 0);
    Corners(c, 0xFF405060u);
    EXPECT_EQ(mesh.AddInstance(c, HvVector3(0, 20, 0), kQuarterTurnZ), 1);
    EXPECT_EQ(mesh.InstanceCount(), 2);
    EXPECT_GE(mesh.triangleCapacity, 2u);
    // The scale applies to the corner and not to the instance position: 10 + 1 x 2 = 12, where
    // scaling both would give 22.
    mesh.localScale = 2.0f;
    mesh.SetOpacity(0.5f);
    mesh.GenerateVertices();
    ASSERT_EQ(mesh.vertexData.size(), 6u);
    EXPECT_EQ(mesh.triangleCount, 2u);
    EXPECT_EQ(mesh.dirty, 0);
    EXPECT_FLOAT_EQ(mesh.vertexData[0].x, 12.0f) << "position + corner x scale";
    EXPECT_FLOAT_EQ(mesh.vertexData[3].x, 0.0f);
    // Corner (1,0,0) doubles to (2,0,0), turns to (0,2,0) and is moved by 20 in y.
    EXPECT_FLOAT_EQ(mesh.vertexData[3].y, 22.0f) << "x turned onto y";
    // 0.5 x 255 = 127.5 rounds to 128, which replaces the corner's own alpha of 0xFF.
    EXPECT_EQ(mesh.vertexData[0].colour, 0x80102030u) << "alpha 128, the colour kept";
    EXPECT_EQ(mesh.vertexData[4].u0, 1.0f);

    // Moved: the next generation follows; an index out of range changes nothing.
    EXPECT_TRUE(mesh.MoveInstance(0, HvVector3(0, 0, 5), HvMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(mesh.dirty, 1);
    // With two instances the valid indices are 0 and 1, so 2 is the first one refused; negative
    // ones are refused as well.
    EXPECT_FALSE(mesh.MoveInstance(2, HvVector3(), HvMatrix3{}));
    EXPECT_FALSE(mesh.MoveInstance(-1, HvVector3(), HvMatrix3{}));
    mesh.GenerateVertices();
    // Vertex 2 is the corner at z = 1: scaled to 2, plus the new position's 5.
    EXPECT_FLOAT_EQ(mesh.vertexData[2].z, 7.0f);

    // Removed: its triangle goes with it, the later one moves down.
    EXPECT_TRUE(mesh.RemoveInstance(0));
    // One instance is left, so index 1 no longer exists. Indices held by a caller shift after each
    // removal.
    EXPECT_FALSE(mesh.RemoveInstance(1));
    mesh.GenerateVertices();
    ASSERT_EQ(mesh.vertexData.size(), 3u);
    EXPECT_EQ(mesh.triangleCount, 1u);
    // The alpha byte is masked out because it comes from the opacity, not from the stored corner.
    EXPECT_EQ(mesh.vertexData[0].colour & 0xFFFFFFu, 0x405060u);
    EXPECT_FLOAT_EQ(mesh.vertexData[0].y, 22.0f);

    for (float a : {std::nanf(""), 2.0f, -1.0f}) mesh.SetOpacity(a);
    EXPECT_EQ(mesh.Opacity(), 0.0f) << "NaN kept 0.5, 2 clamped to 1, -1 to 0";
}

// Fixture for a mesh drawn through its batch; like Rig, it resets the shared state slots before
// and after each test.
class HvBatchedMeshInBatch : public ::testing::Test {
protected:
    HvBatchedMeshInBatch()
    {
        HvRenderStateSlots::Current().Reset();
        batch.vertexType = 1;
    }
    ~HvBatchedMeshInBatch() override { HvRenderStateSlots::Current().Reset(); }
    // The owner's frame: marks cleared, the node's draw, the batch's draw.
    std::vector<D3D8Call> Frame(HvBatchedMeshNode& mesh)
    {
        batch.active = 0;
        // First above last is an empty range, which the node's draw then narrows to its own entry.
        // Leaving last frame's marks would draw nodes that have since been hidden.
        batch.first = int32_t(batch.memberCount);
        batch.last = 0;
        std::fill(batch.visibility.begin(), batch.visibility.end(), uint8_t(0));
        // The node's draw comes first, because it is what makes the batch active again and marks
        // the member visible.
        mesh.Draw(nullptr, 0);
        // Cleared between the two draws, so that only the batch's own calls are returned.
        device.Log().Clear();
        batch.Draw();
        return device.Log().Of("DrawPrimitive");
    }
    static D3D8Call Triangles(uint32_t n) { return {"DrawPrimitive", {uint32_t(D3DPT_TRIANGLELIST), 0u, n}}; }
    // Declared before the batch, so it outlives the batch's buffer.
    rendertest::D3D8Device device;
    HvVertexBatch batch;
};

TEST_F(HvBatchedMeshInBatch, DrawsOneTrianglePerInstance)
{
    HvBatchedMeshNode mesh;
    mesh.vertexFormat = kType1Format;
    HvBatchedVertex c[3];
    Corners(c, 0xFFFFFFFFu);
    mesh.AddInstance(c, HvVector3(), HvMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1});
    mesh.AddInstance(c, HvVector3(0, 0, 3), HvMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1});
    batch.AddMember(&mesh);
    ASSERT_EQ(mesh.batch, &batch);
    EXPECT_EQ(Frame(mesh), (std::vector<D3D8Call>{Triangles(2)}));

    // Past its capacity the node takes a larger place in the batch.
    const uint32_t before = mesh.triangleCapacity;
    // With the 2 present, adding as many instances as the old capacity is certain to exceed it.
    for (uint32_t i = 0; i < before; ++i) mesh.AddInstance(c, HvVector3(float(i), 0, 0), HvMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_GT(mesh.triangleCapacity, before);
    EXPECT_EQ(mesh.batch, &batch);
    // The total is the new capacity alone, so the old place was given up and not counted beside
    // the new one.
    EXPECT_EQ(batch.totalVertices, mesh.triangleCapacity * 3);
    EXPECT_EQ(Frame(mesh), (std::vector<D3D8Call>{Triangles(2 + before)}));

    // A moved instance reaches the buffer; a removed one is not drawn.
    mesh.MoveInstance(1, HvVector3(0, 0, 9), HvMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1});
    // Instance 1 was moved first and becomes instance 0 here; in the opposite order index 1 would
    // name a different instance.
    mesh.RemoveInstance(0);
    EXPECT_EQ(Frame(mesh), (std::vector<D3D8Call>{Triangles(1 + before)}));
    BYTE* data = nullptr;
    ASSERT_EQ(batch.vertexBuffer->Lock(0, 0, &data, 0), D3D_OK);
    float z = 0;
    // Byte 8 is the z of the first vertex. Its corner has z = 0, so the value read is the
    // instance's own 9.
    std::memcpy(&z, data + 8, 4);
    batch.vertexBuffer->Unlock();
    EXPECT_FLOAT_EQ(z, 9.0f) << "the moved instance is now the first triangle";

    mesh.hidden = 1;
    // A hidden node leaves no mark, so the batch has nothing to draw although the member is still
    // in it.
    EXPECT_TRUE(Frame(mesh).empty());
    mesh.hidden = 0;
    while (mesh.InstanceCount() > 0) mesh.RemoveInstance(0);
    EXPECT_TRUE(Frame(mesh).empty()) << "no instance, nothing drawn";
}

TEST(HvBatchedMeshStream, ReadsWhatItWroteAndRefusesBadRecords)
{
    // The nodes' states stream through the renderer's sets; the binding
    // before is put back.
    struct Binding {
        // A member initializer runs before the constructor's body, so this saves the binding in
        // place before Install replaces it. The destructor restores it even when an ASSERT leaves
        // the test early.
        HvStateSetBinding* before = HvGraphNode::StateSetBinding();
        Binding() { HvRendererStateSets::Install(); }
        ~Binding() { HvGraphNode::InstallStateSetBinding(before); }
    } binding;
    HvBatchedMeshNode mesh;
    HvBatchedVertex c[3];
    Corners(c, 0xFF00FF00u);
    mesh.AddInstance(c, HvVector3(1, 2, 3), kQuarterTurnZ);
    mesh.AddInstance(c, HvVector3(4, 5, 6), HvMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1});
    mesh.vertexFormat = kType1Format;
    mesh.SetOpacity(0.25f);
    // Binary mode keeps the bytes from being translated as text on platforms that do so.
    std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(mesh.Write(s));
    const std::string bytes = s.str();

    HvBatchedMeshNode back;
    std::istringstream in(bytes, std::ios::binary);
    ASSERT_TRUE(back.Read(in));
    ASSERT_EQ(back.InstanceCount(), 2);
    EXPECT_EQ(back.Instance(0).position, HvVector3(1, 2, 3));
    // Entry 1 is still -1, so the rotation was not transposed on its way through the stream.
    EXPECT_EQ(back.Instance(0).rotation.m[1], -1.0f);
    EXPECT_EQ(back.vertexFormat, kType1Format);
    EXPECT_EQ(back.Opacity(), 0.25f);
    // Read sets the count from the records, before any vertices are generated.
    EXPECT_EQ(back.triangleCount, 2u);
    back.GenerateVertices();
    mesh.GenerateVertices();
    // A byte comparison of two triangles covers position, colour with opacity, and texture
    // coordinates, without tolerance.
    EXPECT_EQ(0, std::memcmp(back.vertexData.data(), mesh.vertexData.data(), 6 * sizeof(HvBatchedVertex)));

    // Cut short, a count past the stream, a position that is not finite.
    const size_t countAt = bytes.size() - 2 * (3 * 32 + 48) - 4;
    std::string huge = bytes;
    // The fourth byte is the highest in little-endian order, so the count goes from 2 to
    // 0x10000002, far more records than the stream holds.
    huge[countAt + 3] = 0x10;
    std::string nan = bytes;
    const float q = std::nanf("");
    // Past the 4-byte count and the first record's three 32-byte vertices lies its position, so
    // the NaN becomes x.
    std::memcpy(&nan[countAt + 4 + 3 * 32], &q, 4);
    for (const std::string& bad : {bytes.substr(0, bytes.size() - 5), huge, nan}) {
        HvBatchedMeshNode r;
        // Given one instance before the read, so the 0 below shows that a failed read empties the
        // node. The old records are not kept.
        r.AddInstance(c, HvVector3(), HvMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1});
        std::istringstream b(bad, std::ios::binary);
        EXPECT_FALSE(r.Read(b));
        EXPECT_EQ(r.InstanceCount(), 0);
    }
}

} // namespace batched_mesh_test
