// The device side of mesh parts and geometry nodes on the recording
// Direct3D 8 device: buffers in each vertex format, batches, node-level
// buffers, the culling and sorted walks, statistics and the release before a
// device reset.
#include "scene/geometry/HvGeometryNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/lights/HvLight.h"
#include "render/device/HvMeshBatch.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "scene/primitives/HvTriangleListNode.h"
#include "scene/camera/HvDrawList.h"

namespace {

// A unit square in the plane x = at.x facing the camera (which looks along
// +x), centred at at: four records, two faces.
HvMeshPart* AddSquare(HvGeometryNode& node, const HvVector3& at, int32_t texSets = 1, int32_t lighting = 0)
{
    const int32_t base = node.positions.Count();
    node.positions.SetSize(base + 4);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    auto* part = new HvMeshPart;
    part->texSetCount = texSets;
    part->lightingMode = lighting;
    part->SetVertexCount(4);
    for (int32_t k = 0; k < 4; ++k) {
        node.positions[base + k] = at + HvVector3(0, corners[k][0], corners[k][1]);
        part->SetPositionIndex(k, uint32_t(base + k));
        part->SetTexCoord(k, corners[k][0] > 0 ? 1.0f : 0.0f, corners[k][1] > 0 ? 0.0f : 1.0f, 0);
    }
    part->SetFaceCount(2);
    const uint32_t faces[2][3] = {{0, 1, 2}, {1, 3, 2}};
    for (int f = 0; f < 2; ++f)
        for (int c = 0; c < 3; ++c) part->Faces()[f].corner[c] = faces[f][c];
    EXPECT_TRUE(node.AddPart(part));
    return part;
}

void Place(HvGeometryNode& node)
{
    node.UpdateBounds();
    node.UpdateTransform();
}

// The first count values of a buffer.
template <class T, class Buffer>
std::vector<T> ContentsOf(Buffer* buffer, size_t count)
{
    std::vector<T> out(count);
    BYTE* data = nullptr;
    if (!buffer || buffer->Lock(0, 0, &data, 0) != D3D_OK) return {};
    std::memcpy(out.data(), data, count * sizeof(T));
    buffer->Unlock();
    return out;
}

std::vector<uint16_t> IndicesOf(IDirect3DIndexBuffer8* buffer, size_t count) { return ContentsOf<uint16_t>(buffer, count); }
std::vector<float> FloatsOf(IDirect3DVertexBuffer8* buffer, size_t count) { return ContentsOf<float>(buffer, count); }

// The value of the last SetRenderState of a state, or -1 when none was sent.
int64_t LastRenderState(const D3D8CallLog& log, uint32_t state)
{
    int64_t value = -1;
    for (const D3D8Call& c : log.Of("SetRenderState"))
        if (c.args[0] == state) value = c.args[1];
    return value;
}

class GeometryDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(device_.initialized);
        camera_.nearZ = 1;
        camera_.farZ = 100;
        camera_.UpdateTransform();
        camera_.Apply();
        device_.Log().Clear();
    }
    D3D8CallLog& Log() { return device_.Log(); }
    void Unbind()
    {
        device_.device.Device()->SetStreamSource(0, nullptr, 0);
        device_.device.Device()->SetIndices(nullptr, 0);
    }
    uint32_t Tally(uint32_t statistic, uint32_t counter) { return device_->byCategory[statistic][counter]; }

    rendertest::D3D8Device device_;
    HvCamera camera_;
};

} // namespace

TEST_F(GeometryDraw, MeshPartBuffersTakeTheFormatOfItsLightingAndTextureSets)
{
    const struct {
        int32_t texSets, lighting;
        uint32_t stride, fvf;
    } cases[] = {{1, 0, 24, 0x142}, {0, 1, 24, 0x142}, {1, 3, 36, 0x152}, {2, 2, 32, 0x242}, {2, 4, 44, 0x252}};
    for (const auto& c : cases) {
        HvGeometryNode holder; // owns the positions only
        HvMeshPart* part = AddSquare(holder, HvVector3(10, 0, 0), c.texSets, c.lighting);
        Log().Clear();
        part->Render(&camera_, 1);
        const auto creates = Log().Of("CreateVertexBuffer");
        ASSERT_EQ(creates.size(), 1u) << c.fvf;
        EXPECT_EQ(creates[0].args[0], 4 * c.stride);
        EXPECT_EQ(creates[0].args[1], uint32_t(D3DUSAGE_WRITEONLY));
        EXPECT_EQ(creates[0].args[2], c.fvf);
        EXPECT_EQ(creates[0].args[3], uint32_t(D3DPOOL_MANAGED));
        const auto indexCreates = Log().Of("CreateIndexBuffer");
        ASSERT_EQ(indexCreates.size(), 1u);
        EXPECT_EQ(indexCreates[0].args[0], 12u);
        EXPECT_EQ(indexCreates[0].args[2], uint32_t(D3DFMT_INDEX16));
        const auto streams = Log().Of("SetStreamSource");
        ASSERT_EQ(streams.size(), 1u);
        EXPECT_EQ(streams[0].args[2], c.stride);
        EXPECT_EQ(Log().Of("SetVertexShader").back().args[0], c.fvf);
        EXPECT_EQ(LastRenderState(Log(), D3DRS_VERTEXBLEND), 0);
        const auto draws = Log().Of("DrawIndexedPrimitive");
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].args, (std::vector<uint32_t>{D3DPT_TRIANGLELIST, 0, 4, 0, 2}));
        // Corners 0, 2, 1 of every face.
        EXPECT_EQ(IndicesOf(part->indexBuffer, 6), (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
        // Position first, then the colour after the normal of the lit formats.
        const std::vector<float> v = FloatsOf(part->vertexBuffer, c.stride / 4);
        ASSERT_EQ(v.size(), c.stride / 4);
        EXPECT_EQ(v[0], 10.0f);
        EXPECT_EQ(v[1], -1.0f);
        uint32_t packed = 0;
        std::memcpy(&packed, &v[c.stride == 24 || c.stride == 32 ? 3 : 6], 4);
        EXPECT_EQ(packed, 0xFFFFFFFFu);
        EXPECT_EQ(part->statAmount, 4 * c.stride + 12);
        EXPECT_EQ(device_->geometryMemory[1], 4 * c.stride + 12);
    }
    EXPECT_EQ(device_->geometryMemory[1], 0u); // every part took its amount back
}

TEST_F(GeometryDraw, MeshPartLightingModeSwitchesHardwareLighting)
{
    const struct {
        int32_t mode;
        int64_t lighting; // -1: left as the states set it
    } cases[] = {{0, FALSE}, {1, FALSE}, {2, -1}, {3, TRUE}, {4, -1}};
    for (const auto& c : cases) {
        HvGeometryNode holder;
        HvMeshPart* part = AddSquare(holder, HvVector3(10, 0, 0), 1, c.mode);
        Log().Clear();
        part->Render(&camera_, 0);
        EXPECT_EQ(LastRenderState(Log(), D3DRS_LIGHTING), c.lighting) << c.mode;
        EXPECT_EQ(Log().Count("DrawIndexedPrimitive"), 1u);
    }
}

TEST_F(GeometryDraw, DynamicMeshPartIsReleasedBeforeAResetAndMadeAgainOnItsNextDraw)
{
    HvGeometryNode holder;
    HvMeshPart* part = AddSquare(holder, HvVector3(10, 0, 0));
    part->dynamic = 1;
    const UINT deviceOwn = D3D8RecordingAccess::LiveDefaultPoolObjects(device_.device.Device());
    part->Render(&camera_, 2);
    EXPECT_EQ(D3D8RecordingAccess::LiveDefaultPoolObjects(device_.device.Device()), deviceOwn + 2);
    const auto creates = Log().Of("CreateVertexBuffer");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].args[1], uint32_t(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
    EXPECT_EQ(creates[0].args[3], uint32_t(D3DPOOL_DEFAULT));
    for (const D3D8Call& lock : Log().Of("Lock")) EXPECT_EQ(lock.args[3], uint32_t(D3DLOCK_DISCARD));
    EXPECT_EQ(HvMeshPart::DefaultPoolCount(), 1);
    EXPECT_EQ(device_->geometryMemory[2], 4 * 24u + 12u);

    // A changed colour reaches the buffer through deviceDirty, with no new buffer.
    part->SetColourAll(HvVertexColour{1, 0, 0, 1});
    part->deviceDirty = 1;
    Log().Clear();
    part->Render(&camera_, 2);
    EXPECT_EQ(Log().Count("CreateVertexBuffer"), 0u);
    EXPECT_EQ(Log().Count("Lock"), 1u);
    std::vector<float> v = FloatsOf(part->vertexBuffer, 6);
    uint32_t packed = 0;
    std::memcpy(&packed, &v[3], 4);
    EXPECT_EQ(packed, 0xFFFF0000u);

    HvMeshPart::ReleaseAll();
    Unbind(); // the device holds what is bound
    EXPECT_EQ(part->vertexBuffer, nullptr);
    EXPECT_EQ(part->indexBuffer, nullptr);
    EXPECT_EQ(D3D8RecordingAccess::LiveDefaultPoolObjects(device_.device.Device()), deviceOwn);
    EXPECT_EQ(device_->geometryMemory[2], 0u);
    Log().Clear();
    part->Render(&camera_, 2);
    EXPECT_EQ(Log().Count("CreateVertexBuffer"), 1u);
    EXPECT_EQ(Log().Count("DrawIndexedPrimitive"), 1u);
    // Booked once, not once per reset.
    EXPECT_EQ(device_->geometryMemory[2], 4 * 24u + 12u);
    v = FloatsOf(part->vertexBuffer, 6);
    std::memcpy(&packed, &v[3], 4);
    EXPECT_EQ(packed, 0xFFFF0000u);
}

TEST_F(GeometryDraw, BatchedNodeDrawsPartsOfOneStateAndFormatInOneCall)
{
    HvGeometryNode node;
    AddSquare(node, HvVector3(10, -2, 0));
    AddSquare(node, HvVector3(10, 2, 0));
    HvMeshPart* lit = AddSquare(node, HvVector3(10, 0, 2), 1, 3);
    Place(node);
    node.Render(&camera_, 1);

    ASSERT_EQ(node.batches.Count(), 2); // 24-byte and 36-byte vertices
    EXPECT_TRUE(node.parts[0]->IsBatched());
    EXPECT_EQ(node.parts[0]->Batch(), node.parts[1]->Batch());
    EXPECT_EQ(node.parts[1]->BatchEntry(), 1);
    EXPECT_NE(lit->Batch(), node.parts[0]->Batch());
    const auto creates = Log().Of("CreateVertexBuffer");
    ASSERT_EQ(creates.size(), 2u);
    EXPECT_EQ(creates[0].args[0], 8 * 24u);
    EXPECT_EQ(creates[1].args[0], 4 * 36u);
    const auto draws = Log().Of("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].args, (std::vector<uint32_t>{D3DPT_TRIANGLELIST, 0, 8, 0, 4}));
    // The second part's indices are moved past the first part's vertices.
    EXPECT_EQ(IndicesOf(node.batches[0]->indexBuffer, 12),
              (std::vector<uint16_t>{0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7}));
    EXPECT_EQ(Tally(0, 1), 1u); // models drawn
    EXPECT_EQ(Tally(1, 1), 3u); // meshes drawn
    // The node books its geometry (28 per face, 12 per position, 60 per record).
    EXPECT_EQ(node.statAmount, 28u * 6 + 12u * 12 + 60u * 12);
    EXPECT_EQ(device_->geometryMemory[1], node.statAmount);

    // The next frame builds nothing.
    Log().Clear();
    node.Render(&camera_, 1);
    EXPECT_EQ(Log().Count("CreateVertexBuffer"), 0u);
    EXPECT_EQ(Log().Count("DrawIndexedPrimitive"), 2u);

    node.ReleaseDeviceResources();
    EXPECT_EQ(node.batches.Count(), 0);
    EXPECT_FALSE(node.parts[0]->IsBatched());
    EXPECT_EQ(device_->geometryMemory[1], 0u);
}

TEST_F(GeometryDraw, SortedPartsStayOutOfBatchesAndGoToTheDrawList)
{
    HvDrawList list;
    camera_.renderQueue = &list;
    HvGeometryNode node;
    AddSquare(node, HvVector3(10, -2, 0));
    HvMeshPart* sortedPart = AddSquare(node, HvVector3(10, 2, 0));
    sortedPart->sorted = 1;
    Place(node);

    // The camera does not sort: the part draws itself.
    node.Render(&camera_, 0);
    EXPECT_FALSE(sortedPart->IsBatched());
    EXPECT_EQ(list.used, 0);
    EXPECT_EQ(Log().Count("DrawIndexedPrimitive"), 2u);

    camera_.sorted = 1;
    Log().Clear();
    node.Render(&camera_, 0);
    EXPECT_EQ(list.used, 1);
    EXPECT_EQ(Log().Count("DrawIndexedPrimitive"), 1u); // the batch
    list.Clear();

    // A sorted node queues every part.
    node.sorted = 1;
    Log().Clear();
    node.Render(&camera_, 0);
    EXPECT_EQ(list.used, 2);
    EXPECT_EQ(Log().Count("DrawIndexedPrimitive"), 0u);
}

TEST_F(GeometryDraw, UnbatchedNodeLendsOneBufferToItsParts)
{
    HvGeometryNode node;
    node.batched = 0;
    AddSquare(node, HvVector3(10, -2, 0), 1, 0);
    AddSquare(node, HvVector3(10, 2, 0), 2, 0); // two sets: the node takes format 1
    Place(node);
    node.Render(&camera_, 3);

    const auto creates = Log().Of("CreateVertexBuffer");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].args[0], 8 * 32u);
    EXPECT_EQ(creates[0].args[2], 0x242u);
    EXPECT_EQ(Log().Of("CreateIndexBuffer")[0].args[0], 24u);
    EXPECT_EQ(node.vertexFormat, 1u);
    EXPECT_EQ(node.parts[1]->vertexBuffer, node.vertexBuffer);
    EXPECT_EQ(node.parts[1]->firstVertex, 4u);
    EXPECT_EQ(node.parts[1]->firstIndex, 6u);
    EXPECT_EQ(IndicesOf(node.indexBuffer, 12), (std::vector<uint16_t>{0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7}));
    const auto draws = Log().Of("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].args, (std::vector<uint32_t>{D3DPT_TRIANGLELIST, 4, 4, 6, 2}));
    EXPECT_EQ(node.statAmount, 28u * 4 + 12u * 8 + 60u * 8 + 8 * 32u + 24u);

    // A moved position reaches the node's buffer through deviceDirty.
    node.positions[4] = HvVector3(7, 0, 0);
    node.deviceDirty = 1;
    Log().Clear();
    node.Render(&camera_, 3);
    EXPECT_EQ(Log().Count("CreateVertexBuffer"), 0u);
    EXPECT_EQ(FloatsOf(node.vertexBuffer, 8 * 8)[4 * 8], 7.0f);

    node.ReleaseDeviceResources();
    EXPECT_EQ(node.parts[1]->vertexBuffer, nullptr);
    EXPECT_EQ(device_->geometryMemory[3], 0u);
}

// A part drawn from the node's buffer or batch that marks only itself dirty
// (an animated surface's coordinates) reaches the device on the next draw;
// a clean draw after it fills nothing.
TEST_F(GeometryDraw, DirtyPartRefreshesTheBufferItShares)
{
    for (uint8_t batched : {uint8_t(0), uint8_t(1)}) {
        HvGeometryNode node;
        node.batched = batched;
        AddSquare(node, HvVector3(10, -2, 0));
        HvMeshPart* moving = AddSquare(node, HvVector3(10, 2, 0));
        Place(node);
        node.Render(&camera_, 1);
        EXPECT_EQ(moving->deviceDirty, 0) << int(batched);
        IDirect3DVertexBuffer8* buffer = batched ? node.batches[0]->vertexBuffer : node.vertexBuffer;
        ASSERT_NE(buffer, nullptr);
        moving->SetTexCoord(1, 0.25f, 0.75f, 0);
        moving->deviceDirty = 1;
        Log().Clear();
        node.Render(&camera_, 1);
        EXPECT_EQ(Log().Count("CreateVertexBuffer"), 0u) << int(batched);
        // The second part's second record (24 bytes: position, colour, u, v).
        const std::vector<float> v = FloatsOf(buffer, 8 * 6);
        ASSERT_EQ(v.size(), 48u);
        EXPECT_EQ(v[5 * 6 + 4], 0.25f) << int(batched);
        EXPECT_EQ(v[5 * 6 + 5], 0.75f) << int(batched);
        EXPECT_EQ(moving->deviceDirty, 0) << int(batched);
        Log().Clear();
        node.Render(&camera_, 1);
        EXPECT_EQ(Log().Count("Lock"), 0u) << int(batched) << ": nothing changed";
        node.ReleaseDeviceResources();
    }
}

TEST_F(GeometryDraw, CullingCountsModelsAndMeshesAndRestoresThePlanes)
{
    const uint32_t planes = camera_.activePlaneCount;
    HvGeometryNode behind;
    AddSquare(behind, HvVector3(-10, 0, 0));
    Place(behind);
    behind.Render(&camera_, 0);
    EXPECT_EQ(Tally(2, 0), 1u); // models culled
    EXPECT_EQ(Tally(0, 0), 0u);
    EXPECT_EQ(Log().Count("DrawIndexedPrimitive"), 0u);
    EXPECT_EQ(camera_.activePlaneCount, planes);

    // One part in view, one far to the side: the node straddles a plane.
    HvGeometryNode wide;
    AddSquare(wide, HvVector3(10, 0, 0));
    AddSquare(wide, HvVector3(10, 80, 0));
    Place(wide);
    Log().Clear();
    wide.Render(&camera_, 1);
    EXPECT_EQ(Tally(3, 1), 1u); // meshes culled
    EXPECT_EQ(Tally(1, 1), 1u); // meshes drawn
    EXPECT_EQ(Tally(0, 1), 1u); // models drawn
    EXPECT_EQ(camera_.activePlaneCount, planes);
    const auto draws = Log().Of("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[2], 4u); // only the visible part is marked

    // Without the cull test both parts draw.
    wide.cullTest = 0;
    Log().Clear();
    wide.Render(&camera_, 1);
    EXPECT_EQ(Log().Of("DrawIndexedPrimitive")[0].args[2], 8u);

    // A hidden node draws and counts nothing.
    wide.hidden = 1;
    Log().Clear();
    wide.Render(&camera_, 1);
    EXPECT_EQ(Log().Size(), 0u);
    EXPECT_EQ(Tally(0, 1), 2u);
}

TEST_F(GeometryDraw, NodeAndPartLightsArePushedForTheDrawAndPoppedAfter)
{
    HvLight nodeLight, partLight;
    HvGeometryNode node;
    node.batched = 0;
    HvMeshPart* part = AddSquare(node, HvVector3(10, 0, 0));
    node.lights.Append(&nodeLight);
    part->lights.Append(&partLight);
    Place(node);
    node.Render(&camera_, 0);
    EXPECT_EQ(camera_.lightStack.Count(), 0);
    const auto enables = Log().Of("LightEnable");
    ASSERT_EQ(enables.size(), 4u); // node on, part on, part off, node off
    EXPECT_EQ(enables[0].args[1], 1u);
    EXPECT_EQ(enables[1].args[1], 1u);
    EXPECT_EQ(enables[2].args[1], 0u);
    EXPECT_EQ(enables[3].args[1], 0u);
    EXPECT_EQ(enables[1].args[0], enables[2].args[0]);
}

TEST_F(GeometryDraw, DynamicNodesAreReleasedTogetherAndDrawAgain)
{
    HvGeometryNode batchedNode, plainNode, managedNode;
    plainNode.batched = 0;
    for (HvGeometryNode* n : {&batchedNode, &plainNode, &managedNode}) {
        AddSquare(*n, HvVector3(10, 0, 0));
        Place(*n);
    }
    batchedNode.dynamicBuffers = 1;
    plainNode.dynamicBuffers = 1;
    // A primitive list with a default-pool buffer of its own.
    HvTriangleListNode list;
    list.cullTest = 0;
    list.dynamic = 1;
    list.SetVertexCount(3);
    list.vertices[1].position = HvVector3(10, 1, 0);
    list.vertices[2].position = HvVector3(10, 0, 1);
    list.vertices[0].position = HvVector3(10, 0, 0);
    list.SetTriangleCount(1);
    for (uint32_t c = 0; c < 3; ++c) list.triangles[0].corners[c] = c;
    IDirect3DDevice8* d3d = device_.device.Device();
    const UINT deviceOwn = D3D8RecordingAccess::LiveDefaultPoolObjects(d3d);
    for (HvGeometryNode* n : {&batchedNode, &plainNode, &managedNode}) n->Render(&camera_, 0);
    list.Render(&camera_, 0);
    ASSERT_EQ(Log().Count("DrawIndexedPrimitive"), 3u);
    ASSERT_EQ(Log().Count("DrawPrimitive"), 1u);
    EXPECT_EQ(D3D8RecordingAccess::LiveDefaultPoolObjects(d3d), deviceOwn + 5);
    EXPECT_EQ(HvGeometryNode::DefaultPoolCount(), 1); // the plain node; batches list themselves
    EXPECT_EQ(HvMeshBatch::DynamicCount(), 1);
    const uint32_t memory = device_->geometryMemory[0];
    // The recording device, like Direct3D 8, refuses a reset while they live.
    D3DPRESENT_PARAMETERS params = device_->PresentParameters();
    EXPECT_EQ(d3d->Reset(&params), D3DERR_INVALIDCALL);

    // What the display manager does for a mode switch: the device reset gives
    // every default-pool buffer back first and rebuilds the dynamic batches
    // after.
    Log().Clear();
    device_->ResetDevice();
    EXPECT_EQ(Log().Count("Reset"), 1u); // the first try succeeded
    EXPECT_EQ(plainNode.vertexBuffer, nullptr);
    EXPECT_FALSE(list.buffer.Exists());
    // The node stays listed: what it makes again on its next draw is given
    // back by the next reset too.
    EXPECT_EQ(HvGeometryNode::DefaultPoolCount(), 1);
    EXPECT_EQ(D3D8RecordingAccess::LiveDefaultPoolObjects(d3d), deviceOwn + 2); // the batch's, made again

    Log().Clear();
    for (HvGeometryNode* n : {&batchedNode, &plainNode, &managedNode}) n->Render(&camera_, 0);
    list.Render(&camera_, 0);
    EXPECT_EQ(Log().Count("DrawIndexedPrimitive"), 3u);
    EXPECT_EQ(Log().Count("DrawPrimitive"), 1u);
    EXPECT_NE(plainNode.vertexBuffer, nullptr);
    EXPECT_TRUE(list.buffer.Exists());
    EXPECT_EQ(device_->geometryMemory[0], memory);
    // And a second mode switch works as well as the first.
    Log().Clear();
    device_->ResetDevice();
    EXPECT_EQ(Log().Count("Reset"), 1u);
}

TEST_F(GeometryDraw, InstanceMatricesDrawInWorldSpaceUnderTheIdentity)
{
    HvGeometryNode node;
    node.instanceMatrices = 1;
    AddSquare(node, HvVector3(0, 0, 0));
    node.localPosition = HvVector3(10, 0, 0);
    Place(node);
    node.Render(&camera_, 0);
    ASSERT_EQ(node.batches.Count(), 1);
    const auto worlds = Log().Of("SetTransform");
    ASSERT_FALSE(worlds.empty());
    EXPECT_EQ(worlds.back().args[0], uint32_t(D3DTS_WORLD));
    EXPECT_EQ(worlds.back().args[13], D3DFloatBits(0.0f)); // no translation
    EXPECT_EQ(FloatsOf(node.batches[0]->vertexBuffer, 1)[0], 10.0f);

    // Moving the node moves the batch's vertices.
    node.localPosition = HvVector3(20, 0, 0);
    node.UpdateTransform();
    node.Render(&camera_, 0);
    EXPECT_EQ(FloatsOf(node.batches[0]->vertexBuffer, 1)[0], 20.0f);
}

TEST_F(GeometryDraw, NodesWithoutADeviceDrawNothingAndBuildNothing)
{
    HvGeometryNode node;
    AddSquare(node, HvVector3(10, 0, 0));
    Place(node);
    HvMeshBatch::SetDevice(nullptr);
    IDirect3DDevice8* d3d = device_->Context()->device;
    device_->Context()->device = nullptr;
    node.Render(&camera_, 0);
    EXPECT_EQ(node.batches.Count(), 0);
    EXPECT_EQ(node.statAmount, 0u);
    device_->Context()->device = d3d;
    HvMeshBatch::SetDevice(d3d);
    node.Render(&camera_, 0);
    EXPECT_EQ(node.batches.Count(), 1);
    EXPECT_EQ(Log().Count("DrawIndexedPrimitive"), 1u);
}

TEST_F(GeometryDraw, ReplacingPartsAfterADrawRebuildsTheDeviceSide)
{
    HvGeometryNode node;
    AddSquare(node, HvVector3(10, -2, 0));
    AddSquare(node, HvVector3(10, 2, 0));
    Place(node);
    node.Render(&camera_, 0);
    ASSERT_EQ(node.batches.Count(), 1);

    // Merging destroys both batched parts: the batch goes first.
    node.MergePartsByTexture();
    ASSERT_EQ(node.parts.Count(), 1);
    EXPECT_EQ(node.batches.Count(), 0);
    node.UpdateTransform();
    Log().Clear();
    node.Render(&camera_, 0);
    ASSERT_EQ(node.batches.Count(), 1);
    EXPECT_EQ(Log().Of("DrawIndexedPrimitive")[0].args[2], 8u);

    // A part added later joins on the next draw.
    AddSquare(node, HvVector3(10, 0, 2));
    Place(node);
    Log().Clear();
    node.Render(&camera_, 0);
    EXPECT_EQ(Log().Of("DrawIndexedPrimitive")[0].args[2], 12u);

    // A copy draws on its own batches.
    HvGeometryNode copy(node);
    copy.UpdateTransform();
    Log().Clear();
    copy.Render(&camera_, 0);
    EXPECT_EQ(copy.batches.Count(), 1);
    EXPECT_NE(copy.batches[0], node.batches[0]);
    EXPECT_EQ(Log().Count("DrawIndexedPrimitive"), 1u);
}

TEST(HvGeometryNodeStates, TextureVariantSwapsEachPartsTextureKeepingItsWords)
{
    rendertest::TestDevice device;
    HvGeometryNode node;
    HvMeshPart* base = AddSquare(node, HvVector3(10, 0, 0));
    HvMeshPart* first = AddSquare(node, HvVector3(10, 2, 0));
    HvMeshPart* bare = AddSquare(node, HvVector3(10, 4, 0));
    HvMeshPart* shortName = AddSquare(node, HvVector3(10, 6, 0));
    base->useKind6Texture = 1;
    HvSurface* wall = device.surfaces.AcquireSurface("Data\\wallb01.hvb", 2, 1);
    HvSurface* tiny = device.surfaces.AcquireSurface("ab.hvb", 2, 1);
    ASSERT_NE(wall, nullptr);
    auto* baseSet = static_cast<HvRenderStateSetBase*>(base->stateSet);
    auto* firstSet = static_cast<HvRenderStateSetBase*>(first->stateSet);
    baseSet->AddState(device.GetState9(wall, 0, 1, 2));
    firstSet->AddState(device.GetState2(wall, 3, 4, 5));
    static_cast<HvRenderStateSetBase*>(shortName->stateSet)->AddState(device.GetState2(tiny, 0, 0, 0));
    device.surfaces.ReleaseSurface(wall);
    device.surfaces.ReleaseSurface(tiny);

    node.ApplyTextureVariant(HvString("b02"));
    const auto* swapped = static_cast<const HvTextureState*>(baseSet->FindState(HvRenderState::kBaseTexture));
    ASSERT_NE(swapped, nullptr);
    ASSERT_NE(swapped->surface, nullptr);
    EXPECT_STREQ(swapped->surface->name.CStr(), "wallb02.hvb");
    EXPECT_EQ(swapped->surface->performanceType, 2u);
    EXPECT_EQ(swapped->words[2], 2u);
    const auto* second = static_cast<const HvTextureState*>(firstSet->FindState(HvRenderState::kFirstTexture));
    EXPECT_EQ(second->surface, swapped->surface); // loaded once, shared
    EXPECT_EQ(second->words[0], 3u);
    EXPECT_EQ(static_cast<HvRenderStateSetBase*>(bare->stateSet)->FindState(HvRenderState::kFirstTexture),
              nullptr);
    // A base name shorter than the suffix has no variant: the part keeps its texture.
    const auto* kept = static_cast<const HvTextureState*>(
        static_cast<HvRenderStateSetBase*>(shortName->stateSet)->FindState(HvRenderState::kFirstTexture));
    EXPECT_STREQ(kept->surface->name.CStr(), "ab.hvb");
    EXPECT_EQ(device.surfaces.created,
              (std::vector<std::string>{"data\\wallb01.hvb", "ab.hvb", "wallb02.hvb"}));
    EXPECT_EQ(swapped->surface->refCount, 2); // one count per state that holds it, none left over
}

TEST(HvGeometryNodeStates, ColourStateOfThePartOrElseOfTheNode)
{
    rendertest::TestDevice device;
    HvGeometryNode node, plain;
    HvMeshPart* own = AddSquare(node, HvVector3(10, 0, 0));
    HvMeshPart* inherits = AddSquare(node, HvVector3(10, 2, 0));
    HvMeshPart* alone = AddSquare(plain, HvVector3(10, 0, 0));
    static_cast<HvRenderStateSetBase*>(node.stateSet)
        ->AddState(device.GetState10(0, HvColor{0.5f, 0.25f, 1.0f, 1.0f}, 1.0f));
    static_cast<HvRenderStateSetBase*>(own->stateSet)
        ->AddState(device.GetState10(1, HvColor{1.0f, 0.0f, 0.0f, 1.0f}, 0.5f));
    node.ApplyColourState();
    plain.ApplyColourState();
    EXPECT_EQ(own->GetPackedColour(0), 0xFF800000u);      // multiplied: 127.5 rounds to 128
    EXPECT_EQ(inherits->GetPackedColour(3), 0xFF8040FFu); // set: 127.5, 63.75, 255
    EXPECT_EQ(alone->GetPackedColour(0), 0xFFFFFFFFu);
    EXPECT_TRUE(inherits->coloursDirty);
}
