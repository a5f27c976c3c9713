/*
 * Takes a sprite list node from raw bytes to draw calls, using streams built by hand and a device
 * that logs its calls. The stream tests pass records through Read and Write, then spoil counts and
 * lengths to see that a failed Read leaves the node as it was. The drawing tests make the camera's
 * transform, apply the camera while a device is alive and then call Render, which draws, queues or
 * marks a batch entry according to the flags set. Vertex buffers can outlive their node in a pool
 * shared through HvPrimitiveBuffer, so the recycling tests empty that pool first.
 */
#include "scene/primitives/HvSpriteListNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "NodeTestSupport.h"
#include "PrimitiveTestSupport.h"
#include "render/tests/RenderTestDevice.h"
#include "foundation/HvFloatToInt.h"
#include "scene/camera/HvCamera.h"
#include "render/device/HvMeshBatch.h"

using nodetest::Bytes;

namespace {

// Primitive prefix of a sprite list: transform part, texSetCount, distance.
void Prefix(Bytes& b)
{
    nodetest::TransformPart(b, "sprites", 11);
    b.u32(1).u32(1000);
}

// One record is 80 bytes: 11 floats, 2 integers, then 7 floats. The centre follows the packed
// colour, so the order matters to Read. The turn is stored as a cosine and a sine, here 1 and 0,
// which leaves the sprite upright.
void SpriteRecord(Bytes& b, float x, float y, float z, float size, uint32_t packed)
{
    for (int i = 0; i < 4; ++i) b.f32(0);              // two pairs
    for (int i = 0; i < 4; ++i) b.f32(1);              // colour floats
    b.f32(1).f32(1).f32(1);                            // normal
    b.u32(packed).u32(0);                              // packed, index
    b.f32(x).f32(y).f32(z);                            // centre
    b.f32(size).f32(0).f32(1).f32(0);                  // size, particle, cos, sin
}

// The number of sprites held comes before the records and the number of active ones after them,
// followed by the bounds padding. The two counts differ, 2 and 1, so that a reader mixing them up
// is caught.
Bytes TwoSprites()
{
    Bytes b;
    Prefix(b);
    b.u32(2);
    SpriteRecord(b, 1, 2, 3, 0.5f, 0xFF102030u);
    SpriteRecord(b, -1, 0, 0, 1.0f, 0x80FFFFFFu);
    b.u32(1).f32(0.25f);
    return b;
}

const HvVector3 kForward(1, 0, 0), kUp(0, 0, 1);

// A camera at the origin with near 1 and far 100, its transform made.
void NearAndFar(HvCamera& camera)
{
    camera.nearZ = 1;
    camera.farZ = 100;
    camera.UpdateTransform();
}

} // namespace

TEST(HvFloatToInt, RoundsHalfwayToEven)
{
    // A tie goes to the even neighbour: 126.5 gives 126, where adding a half and truncating would
    // give 127. The last case is no tie and simply goes to the nearest integer.
    const struct { float in; int32_t out; } cases[] = {{127.5f, 128}, {126.5f, 126}, {0.5f, 0}, {1.5f, 2},
                                                       {-0.5f, 0},    {-1.5f, -2},   {254.6f, 255}};
    for (const auto& c : cases) EXPECT_EQ(HvFloatToInt(c.in), c.out) << c.in;
}

TEST(HvSpriteListNode, ReadsAHandBuiltStreamAndWritesTheSameBytes)
{
    StateSetStub sets;
    const Bytes b = TwoSprites();
    std::istringstream in(b.data);
    HvSpriteListNode node;
    ASSERT_TRUE(node.Read(in));
    ASSERT_EQ(node.sprites.size(), 2u);
    EXPECT_EQ(node.activeSpriteCount, 1u);
    EXPECT_FLOAT_EQ(node.boundsPadding, 0.25f);
    EXPECT_EQ(node.texSetCount, 1);
    EXPECT_EQ(node.sprites[0].vertex.position, HvVector3(1, 2, 3));
    EXPECT_EQ(node.sprites[1].vertex.packed, 0x80FFFFFFu);
    EXPECT_FLOAT_EQ(node.sprites[0].size, 0.5f);
    std::ostringstream out;
    ASSERT_TRUE(node.Write(out));
    // Comparing the whole stream also covers the fields not checked one by one above, such as the
    // normals and the distance in the prefix.
    EXPECT_EQ(out.str(), b.data);
}

TEST(HvSpriteListNode, RefusesCountsTheStreamCannotHoldAndChangesNothing)
{
    StateSetStub sets;
    struct Case { const char* what; Bytes bytes; };
    std::vector<Case> cases;
    {
        Bytes b;
        Prefix(b);
        // At 80 bytes a record this count asks for 20 GiB, so it has to be refused before memory
        // is reserved for it.
        b.u32(0x10000000u); // sprites far beyond the bytes left
        cases.push_back({"huge count", b});
    }
    {
        Bytes b;
        Prefix(b);
        b.u32(1);
        SpriteRecord(b, 0, 0, 0, 1, 0);
        b.u32(2).f32(0); // more active than allocated
        cases.push_back({"active above count", b});
    }
    {
        Bytes b = TwoSprites();
        // The cut falls inside the last float, the padding. Both sprites and the active count have
        // been parsed by then, so Read must not have stored them in the node yet.
        b.data.resize(b.data.size() - 3);
        cases.push_back({"truncated", b});
    }
    for (const Case& c : cases) {
        HvSpriteListNode node;
        // SetSpriteCount makes all three sprites active too, hence the 3 expected of both counts.
        // No stream above holds a 3, so a partly stored result cannot pass by chance.
        node.SetSpriteCount(3);
        std::istringstream in(c.bytes.data);
        EXPECT_FALSE(node.Read(in)) << c.what;
        EXPECT_EQ(node.sprites.size(), 3u) << c.what;
        EXPECT_EQ(node.activeSpriteCount, 3u) << c.what;
    }
}

TEST(HvSpriteListNode, BuildsTheTriangleFromTheCameraAxesWithRotatedTextureCoordinates)
{
    HvSpriteListNode node;
    // The first sprite's cosine and sine are left as SetSpriteCount makes them, and the expected
    // coordinates below show that this means no turn.
    node.SetSpriteCount(2);
    node.sprites[0].size = 1.0f;
    node.sprites[1].size = 1.0f;
    node.sprites[1].cosine = 0.0f;
    node.sprites[1].sine = 1.0f;
    node.BuildVertices(kForward, kUp);
    ASSERT_EQ(node.vertexData.size(), 6u);
    // S = F × V = (0, -1, 0); A = normalise(S + V), B = normalise(V − S).
    const float h = 2.0f / std::sqrt(2.0f);
    // The corners are -2V, 2B and 2A for size 1. With V = (0, 0, 1) the first is (0, 0, -2), and B
    // = (0, 1, 1) / √2 puts the second at y = z = 1.414.
    const HvColouredVertex* v = node.vertexData.data();
    EXPECT_FLOAT_EQ(v[0].z, -2.0f);
    EXPECT_NEAR(v[1].y, h, 1e-3f);
    EXPECT_NEAR(v[1].z, h, 1e-3f);
    EXPECT_NEAR(v[2].y, -h, 1e-3f);
    EXPECT_NEAR(v[2].z, h, 1e-3f);
    const float unrotated[3][2] = {{0.5f, -0.5f}, {-0.5f, 1.5f}, {1.5f, 1.5f}};
    // The turn is taken about the texture's middle, (0.5, 0.5): an offset (x, y) becomes (cos x -
    // sin y, sin x + cos y). The first corner's offset (0, -1) becomes (1, 0) at a quarter turn,
    // which gives (1.5, 0.5).
    const float quarter[3][2] = {{1.5f, 0.5f}, {-0.5f, -0.5f}, {-0.5f, 1.5f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(v[i].u, unrotated[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].v, unrotated[i][1]) << i;
        EXPECT_FLOAT_EQ(v[3 + i].u, quarter[i][0]) << i;
        EXPECT_FLOAT_EQ(v[3 + i].v, quarter[i][1]) << i;
    }
}

TEST(HvSpriteListNode, DrawsOnlyTheActiveSpritesFromABufferSizedForAll)
{
    rendertest::D3D8Device device;
    ASSERT_TRUE(device.initialized);
    HvCamera camera;
    NearAndFar(camera);
    camera.Apply();
    HvSpriteListNode node;
    node.cullTest = 0;
    node.SetSpriteCount(3);
    for (auto& s : node.sprites) s.size = 1.0f;
    node.activeSpriteCount = 2;
    device.Log().Clear();
    node.Render(&camera, 2);

    const auto creates = device.Log().Of("CreateVertexBuffer");
    ASSERT_EQ(creates.size(), 1u);
    // Three vertices of 24 bytes make 72 bytes a sprite. The buffer has room for all three sprites
    // although two are drawn, so the active count can rise again without a new buffer.
    EXPECT_EQ(creates[0].args[0], 3u * 72u);
    const auto draws = device.Log().Of("DrawPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[0], uint32_t(D3DPT_TRIANGLELIST));
    EXPECT_EQ(draws[0].args[2], 2u);
    EXPECT_EQ(HvPrimitiveBuffer::RegisteredCount(HvPrimitiveBuffer::kSprites), 1u);

    // A device reset gives the buffer back; the next draw makes it again.
    HvSpriteListNode::ReleaseAll();
    EXPECT_FALSE(node.buffer.Exists());
    node.Render(&camera, 2);
    // The log is not cleared between the two draws, so these are totals: one buffer and one draw
    // from each Render.
    EXPECT_EQ(device.Log().Count("CreateVertexBuffer"), 2u);
    EXPECT_EQ(device.Log().Count("DrawPrimitive"), 2u);
}

TEST(HvSpriteListNode, SortedCameraQueuesWithoutAClipTestWhenCullTestIsClear)
{
    rendertest::D3D8Device device;
    HvCamera camera;
    camera.UpdateTransform();
    camera.Apply();
    HvDrawList list;
    camera.renderQueue = &list;
    // Queuing needs the sorted flag on the camera and on the node in this set-up. The node then
    // waits in the list, which is why no draw is logged.
    camera.sorted = 1;
    HvSpriteListNode node;
    node.SetSpriteCount(1);
    node.sorted = 1;
    node.cullTest = 0;
    node.worldSphere = HvSphere(HvVector3(0, 0, -1e6f), 1); // far outside the view
    device.Log().Clear();
    node.Render(&camera, 0);
    EXPECT_EQ(list.used, 1);
    EXPECT_EQ(device.Log().Count("DrawPrimitive"), 0u);
}

TEST(HvSpriteListNode, LocalSphereCoversTheCentresPlusPadding)
{
    HvSpriteListNode node;
    node.ComputeLocalSphere();
    EXPECT_FLOAT_EQ(node.localSphere.radius, 0.0f);
    node.SetSpriteCount(2);
    node.sprites[0].vertex.position = HvVector3(-1, 0, 0);
    node.sprites[1].vertex.position = HvVector3(1, 0, 0);
    node.boundsPadding = 0.5f;
    node.UpdateBounds();
    EXPECT_NEAR(node.localSphere.centre.x, 0.0f, 1e-5f);
    // The centres lie 1 from their midpoint, and the padding of 0.5 is added to that radius: 1 +
    // 0.5 = 1.5.
    EXPECT_NEAR(node.localSphere.radius, 1.5f, 1e-3f);
}

TEST(HvSpriteListNode, ABatchedNodeOnlyMarksItsEntryAndMakesNoBuffer)
{
    rendertest::D3D8Device device;
    HvCamera camera;
    camera.UpdateTransform();
    camera.Apply();
    HvMeshBatch batch;
    batch.drawFlags.assign(3, 0);
    HvSpriteListNode node;
    node.SetSpriteCount(2);
    node.cullTest = 0;
    node.batched = 1;
    node.batch = &batch;
    // The entry is an index into drawFlags, so it must lie below the size given there, 3. As the
    // sole visible entry it becomes both the first and the last visible one.
    node.batchEntry = 1;
    device.Log().Clear();
    node.Render(&camera, 0);
    EXPECT_TRUE(batch.enabled);
    EXPECT_EQ(batch.drawFlags, (std::vector<uint8_t>{0, 1, 0}));
    EXPECT_EQ(batch.firstVisible, 1);
    EXPECT_EQ(batch.lastVisible, 1);
    EXPECT_FALSE(node.buffer.Exists());
    EXPECT_EQ(device.Log().Count("CreateVertexBuffer"), 0u);
    EXPECT_EQ(device.Log().Count("DrawPrimitive"), 0u);
}

TEST(HvSpriteListNode, AStreamThatCannotTellItsSizeStillBoundsTheSpriteCount)
{
    StateSetStub sets;
    Bytes b;
    Prefix(b);
    b.u32(0xFFFFFFFFu); // 320 GiB of sprite records
    // Without seeking, the bytes left cannot be measured and compared with the count up front.
    // Read has to fail by running out of data, without first allocating what the count asks for.
    primtest::ForwardOnlyBuf buf(b.data);
    std::istream in(&buf);
    HvSpriteListNode node;
    EXPECT_FALSE(node.Read(in));
    EXPECT_TRUE(node.sprites.empty());
}

// A node that goes leaves its buffers for the next node of the same size and
// format on the same device: a steady stream of short-lived copies (particle
// effects) creates none. A reset gives them back; another device never takes
// them.
TEST(HvPrimitiveBuffer, ANodeThatGoesLeavesItsBuffersToTheNextOfItsSize)
{
    HvPrimitiveBuffer::DropRecycled();
    rendertest::D3D8Device device;
    ASSERT_TRUE(device.initialized);
    HvCamera camera;
    NearAndFar(camera);
    camera.Apply();
    // Returns the drawn node, so the caller decides when it dies and its buffer goes back to the
    // pool. The log must be cleared before each call, or the draw count would include earlier
    // draws.
    auto drawn = [&](uint32_t sprites) {
        auto node = std::make_unique<HvSpriteListNode>();
        node->cullTest = 0;
        node->SetSpriteCount(sprites);
        for (auto& s : node->sprites) s.size = 1.0f;
        node->Render(&camera, 2);
        EXPECT_EQ(device.Log().Count("DrawPrimitive"), 1u);
        return node;
    };
    device.Log().Clear();
    drawn(3).reset();
    EXPECT_EQ(device.Log().Count("CreateVertexBuffer"), 1u);
    EXPECT_EQ(HvPrimitiveBuffer::RecycledCount(), 1);
    device.Log().Clear();
    std::unique_ptr<HvSpriteListNode> again = drawn(3);
    EXPECT_EQ(device.Log().Count("CreateVertexBuffer"), 0u) << "the buffer of the node before";
    // The live node has taken the buffer out of the pool, so no second node can be given it
    // meanwhile.
    EXPECT_EQ(HvPrimitiveBuffer::RecycledCount(), 0);
    device.Log().Clear();
    drawn(4).reset();
    EXPECT_EQ(device.Log().Count("CreateVertexBuffer"), 1u) << "another size makes its own";

    // A copy of a node sizes its vertices while it is made: its first draw
    // allocates only its buffer, which the one before left.
    const std::unique_ptr<HvSpriteListNode> copy(again->Clone());
    // Three sprites of three vertices need 9 places, and the clone has them before it is ever
    // rendered.
    EXPECT_GE(copy->vertexData.capacity(), 9u);

    // The reset gives back what is kept and what the live node holds: every
    // buffer made since the log was cleared is destroyed.
    HvSpriteListNode::ReleaseAll();
    EXPECT_EQ(HvPrimitiveBuffer::RecycledCount(), 0);
    EXPECT_EQ(device.Log().Count("Destroy"), device.Log().Count("CreateVertexBuffer"));
}

TEST(HvPrimitiveBuffer, AnotherDeviceNeverTakesTheBuffersOfOneThatWent)
{
    HvPrimitiveBuffer::DropRecycled();
    HvCamera camera;
    NearAndFar(camera);
    {
        // Declared before the node and therefore destroyed after it: the node hands its buffer to
        // the pool while its device is still there.
        rendertest::D3D8Device first;
        camera.Apply();
        HvSpriteListNode node;
        node.cullTest = 0;
        node.SetSpriteCount(2);
        node.Render(&camera, 2);
    }
    EXPECT_EQ(HvPrimitiveBuffer::RecycledCount(), 1);
    rendertest::D3D8Device second;
    camera.Apply();
    second.Log().Clear();
    HvSpriteListNode node;
    node.cullTest = 0;
    // The same sprite count as before, so size and format match the pooled buffer and the device
    // alone rules it out.
    node.SetSpriteCount(2);
    node.Render(&camera, 2);
    EXPECT_EQ(second.Log().Count("CreateVertexBuffer"), 1u);
    EXPECT_EQ(second.Log().Count("DrawPrimitive"), 1u);
    // The pool outlives this test, so it is emptied for the ones that follow.
    HvPrimitiveBuffer::DropRecycled();
}
