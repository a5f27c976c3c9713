/*
 * Checks a node that keeps shared vertices plus a list of triangles, each with its own corners,
 * plane, rotation and offset. BuildVertices expands these into three flat vertices a triangle in
 * vertexData; Render creates a device buffer sized for all triangles, then copies and draws the
 * active ones, unless the node belongs to a batch, where it only marks its entry. The stream tests
 * patch hand-built bytes, and the drawing tests read the recorded device calls. Placement belongs
 * to the running node: neither the stream nor an assignment carries it.
 */
#include "scene/primitives/HvTriangleListNode.h"

#include <gtest/gtest.h>

#include <sstream>

#include "PrimitiveTestSupport.h"
#include "render/device/HvMeshBatch.h"

using primtest::Bytes;

namespace {

// Three vertices (0,0,0) (1,0,0) (0,1,0), one active triangle of two: the
// first over corners 0, 1, 2 with plane (0, 0, 1, -2), the second unset.
Bytes TwoTriangles()
{
    // The order of the appends is the stream's layout: prefix, vertex count, vertex records of 64
    // bytes, active count, triangle count, then triangle records of 28 bytes (a plane of four
    // floats and three corners).
    Bytes b;
    primtest::Prefix(b, "glass", 12);
    b.u32(3);
    primtest::Vertex(b, 0, 0, 0, 0, 0xFF0000FFu, 0.0f, 0.0f);
    primtest::Vertex(b, 1, 1, 0, 0, 0xFF00FF00u, 1.0f, 0.0f);
    primtest::Vertex(b, 2, 0, 1, 0, 0xFFFF0000u, 0.0f, 1.0f);
    b.u32(1).u32(2);                            // active, triangles
    b.f32(0).f32(0).f32(1).f32(-2).u32(0).u32(1).u32(2);
    // The all-ones corners equal kNoVertex. Read accepts them although they lie beyond the three
    // vertices, so its range check has to let this one value through.
    b.f32(0).f32(0).f32(1).f32(0).u32(0xFFFFFFFFu).u32(0xFFFFFFFFu).u32(0xFFFFFFFFu);
    return b;
}

// A node of n triangles over the corners (0,0,0) (1,0,0) (0,1,0).
void OneShape(HvTriangleListNode& node, uint32_t n)
{
    node.SetVertexCount(3);
    // Vertex 0 is left at its initial position, the origin.
    node.vertices[1].position = HvVector3(1, 0, 0);
    node.vertices[2].position = HvVector3(0, 1, 0);
    // This also makes all n triangles active, so tests that want fewer lower activeTriangleCount
    // after calling here.
    node.SetTriangleCount(n);
    for (HvPlacedTriangle& t : node.triangles)
        for (uint32_t c = 0; c < 3; ++c) t.corners[c] = c;
}

} // namespace

TEST(HvTriangleListNode, ReadsAHandBuiltStreamAndWritesTheSameBytes)
{
    StateSetStub sets;
    const Bytes b = TwoTriangles();
    std::istringstream in(b.data);
    HvTriangleListNode node;
    ASSERT_TRUE(node.Read(in));
    EXPECT_EQ(node.typeId, 12);
    ASSERT_EQ(node.vertices.size(), 3u);
    ASSERT_EQ(node.triangles.size(), 2u);
    // The stored active count is kept as read and not raised to the two triangles present.
    EXPECT_EQ(node.activeTriangleCount, 1u);
    EXPECT_EQ(node.vertices[1].position, HvVector3(1, 0, 0));
    EXPECT_EQ(node.vertices[2].packed, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(node.triangles[0].plane.d, -2.0f);
    EXPECT_EQ(node.triangles[0].corners[2], 2u);
    EXPECT_EQ(node.triangles[1].corners[0], HvPlacedTriangle::kNoVertex);
    // Offsets and rotations are not stored: read records keep their initial values.
    EXPECT_EQ(node.triangles[0].rotation, HvMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    std::ostringstream out;
    ASSERT_TRUE(node.Write(out));
    EXPECT_EQ(out.str(), b.data);

    HvTriangleListNode again;
    std::istringstream back(out.str());
    // Reading the node's own output again shows that nothing drifts over a second round.
    ASSERT_TRUE(again.Read(back));
    std::ostringstream out2;
    again.Write(out2);
    EXPECT_EQ(out2.str(), b.data);
}

TEST(HvTriangleListNode, RefusesCountsAndCornersTheStreamCannotHoldAndChangesNothing)
{
    StateSetStub sets;
    // Counted back from the end, so the prefix length does not matter: 192 bytes of vertices, 8
    // for the two counts, 56 of triangles and 4 for the vertex count itself.
    const size_t vertexCountAt = TwoTriangles().data.size() - 3 * 64 - 8 - 2 * 28 - 4;
    const size_t triangleCountAt = TwoTriangles().data.size() - 2 * 28 - 4;
    // Skips the triangle count and the 16 bytes of the first plane.
    const size_t firstCornerAt = triangleCountAt + 4 + 16;
    auto patched = [](size_t at, uint32_t value) { return primtest::Patched(TwoTriangles().data, at, value); };
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string truncated = TwoTriangles().data;
    truncated.resize(truncated.size() - 5);
    // Each case breaks one rule. 0x08000000 vertices of 64 bytes come to 2^33 bytes, which is 0 in
    // 32 bits, so the size check needs a wider product. Corner 3 is the first index past vertices
    // 0 to 2, and 3 active exceeds the 2 triangles.
    const Case cases[] = {
        {"vertex count beyond the bytes", patched(vertexCountAt, 0x08000000u)},
        {"triangle count beyond the bytes", patched(triangleCountAt, 0xFFFFFFFFu)},
        {"corner beyond the vertices", patched(firstCornerAt, 3)},
        {"active above the triangles", patched(triangleCountAt - 4, 3)},
        {"truncated", truncated},
    };
    for (const Case& c : cases) {
        HvTriangleListNode node;
        // Four triangles before the read, against two in the stream, so that a partly applied read
        // would show in the counts.
        OneShape(node, 4);
        std::istringstream in(c.bytes);
        EXPECT_FALSE(node.Read(in)) << c.what;
        EXPECT_EQ(node.triangles.size(), 4u) << c.what;
        EXPECT_EQ(node.vertices.size(), 3u) << c.what;
        EXPECT_EQ(node.activeTriangleCount, 4u) << c.what;
    }
}

TEST(HvTriangleListNode, AStreamThatCannotTellItsSizeStillBoundsTheCounts)
{
    StateSetStub sets;
    Bytes b;
    primtest::Prefix(b, "glass", 12);
    b.u32(0xFFFFFFFFu); // 256 GiB of vertex records
    // Without a known length the count cannot be compared with the bytes left, so the read has to
    // notice the end itself before it allocates for everything the count claims.
    primtest::ForwardOnlyBuf buf(b.data);
    std::istream in(&buf);
    HvTriangleListNode node;
    EXPECT_FALSE(node.Read(in));
    EXPECT_TRUE(node.vertices.empty());
}

TEST(HvTriangleListNode, PlacesEachCornerByItsRotationThenItsOffset)
{
    HvTriangleListNode node;
    OneShape(node, 2);
    node.vertices[1].packed = 0x80112233u;
    node.vertices[2].uv[0] = HvTexCoord{0.25f, 0.75f};
    node.triangles[0].offset = HvVector3(1, 2, 3);
    // A quarter turn about the vertical axis as the particle code builds it
    // (rows for the row-vector form): (1, 0, 0) goes to (0, 1, 0).
    node.triangles[1].rotation = HvMatrix3(0, 1, 0, -1, 0, 0, 0, 0, 1);
    // The order matters: turning after the offset would carry the first corner to (0,10,0) instead
    // of (10,0,0).
    node.triangles[1].offset = HvVector3(10, 0, 0);
    node.BuildVertices();
    // Two triangles give six vertices; shared corners are repeated, since the draw uses no index
    // buffer.
    ASSERT_EQ(node.vertexData.size(), 6u);
    // Triangle 0 has no turn, so each corner just gains (1,2,3). In triangle 1 corner (1,0,0)
    // turns to (0,1,0) and ends at (10,1,0), and corner (0,1,0) turns to (-1,0,0) and ends at
    // (9,0,0).
    const float expected[6][3] = {{1, 2, 3}, {2, 2, 3}, {1, 3, 3}, {10, 0, 0}, {10, 1, 0}, {9, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(node.vertexData[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(node.vertexData[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(node.vertexData[i].z, expected[i][2]) << i;
    }
    EXPECT_EQ(node.vertexData[1].colour, 0x80112233u);
    EXPECT_FLOAT_EQ(node.vertexData[2].u, 0.25f);
    EXPECT_FLOAT_EQ(node.vertexData[2].v, 0.75f);

    // An unset or stale corner builds at the offset and reads nothing.
    node.triangles[0].corners[1] = HvPlacedTriangle::kNoVertex;
    // 7 is past the three vertices, as happens when the vertex array shrinks under existing
    // triangles.
    node.triangles[0].corners[2] = 7;
    node.BuildVertices();
    for (int i = 1; i < 3; ++i) {
        EXPECT_FLOAT_EQ(node.vertexData[i].x, 1.0f) << i;
        EXPECT_FLOAT_EQ(node.vertexData[i].y, 2.0f) << i;
    }
}

TEST(HvTriangleListNode, DrawsTheActiveTrianglesFromABufferSizedForAll)
{
    primtest::DrawSetUp set;
    HvTriangleListNode node;
    node.cullTest = 0;
    OneShape(node, 3);
    // Lowered after OneShape, so that the buffer size (3) and the drawn count (2) can be told
    // apart.
    node.activeTriangleCount = 2;
    node.Render(&set.camera, 1);

    const auto creates = set.Log().Of("CreateVertexBuffer");
    ASSERT_EQ(creates.size(), 1u);
    // 72 bytes are three vertices of 24: position, packed colour and one texture coordinate pair.
    // Sizing for all triangles lets the active count rise later without a new buffer.
    EXPECT_EQ(creates[0].args[0], 3u * 72u);
    EXPECT_EQ(creates[0].args[2], 0x142u);
    EXPECT_EQ(creates[0].args[3], uint32_t(D3DPOOL_MANAGED)); // not dynamic by default
    const auto locks = set.Log().Of("Lock");
    ASSERT_EQ(locks.size(), 1u);
    // The lock covers the two active triangles, 144 of the 216 bytes.
    EXPECT_EQ(locks[0].args[2], 2u * 72u);
    const auto draws = set.Log().Of("DrawPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[0], uint32_t(D3DPT_TRIANGLELIST));
    EXPECT_EQ(draws[0].args[2], 2u);
    EXPECT_EQ(set.device->geometryMemory[1], 3u * 72u);
    // A managed buffer survives a device reset, so the node is not entered in the list that
    // ReleaseAll works from.
    EXPECT_EQ(HvPrimitiveBuffer::RegisteredCount(HvPrimitiveBuffer::kTriangles), 0u);

    // A dirty node refreshes its buffer with the same copy.
    node.deviceDirty = 1;
    // Corner 0 is at the origin, so the rebuilt vertex 0 shows the new offset itself, x = 5.
    node.triangles[0].offset = HvVector3(5, 0, 0);
    node.Render(&set.camera, 1);
    EXPECT_EQ(set.Log().Count("CreateVertexBuffer"), 1u);
    EXPECT_EQ(set.Log().Count("Lock"), 2u);
    EXPECT_FLOAT_EQ(node.vertexData[0].x, 5.0f);
}

TEST(HvTriangleListNode, NoActiveTrianglesCreatesTheBufferButCopiesAndDrawsNothing)
{
    primtest::DrawSetUp set;
    HvTriangleListNode node;
    node.cullTest = 0;
    OneShape(node, 2);
    node.activeTriangleCount = 0;
    node.Render(&set.camera, 0);
    EXPECT_EQ(set.Log().Count("CreateVertexBuffer"), 1u);
    EXPECT_EQ(set.Log().Count("Lock"), 0u);
    EXPECT_EQ(set.Log().Count("DrawPrimitive"), 0u);
}

TEST(HvTriangleListNode, DeviceResetReleasesDynamicNodesAndTheNextDrawMakesThemAgain)
{
    primtest::DrawSetUp set;
    HvTriangleListNode node;
    node.cullTest = 0;
    node.dynamic = 1;
    OneShape(node, 1);
    node.Render(&set.camera, 2);
    const auto creates = set.Log().Of("CreateVertexBuffer");
    ASSERT_EQ(creates.size(), 1u);
    // Default-pool resources must be released before a Direct3D 8 device can be reset, hence the
    // registration checked next.
    EXPECT_EQ(creates[0].args[3], uint32_t(D3DPOOL_DEFAULT));
    EXPECT_EQ(HvPrimitiveBuffer::RegisteredCount(HvPrimitiveBuffer::kTriangles), 1u);
    EXPECT_EQ(set.device->geometryMemory[2], 72u);

    HvTriangleListNode::ReleaseAll();
    EXPECT_FALSE(node.buffer.Exists());
    // The built vertices go together with the buffer, so the next Render has to build them again
    // before it copies.
    EXPECT_TRUE(node.vertexData.empty());
    EXPECT_EQ(set.device->geometryMemory[2], 0u);
    EXPECT_EQ(HvPrimitiveBuffer::RegisteredCount(HvPrimitiveBuffer::kTriangles), 0u);

    node.Render(&set.camera, 2);
    EXPECT_EQ(set.Log().Count("CreateVertexBuffer"), 2u);
    EXPECT_EQ(set.Log().Count("DrawPrimitive"), 2u);
    // 72 and not 144: the release took its bytes off the total before the second creation added
    // them.
    EXPECT_EQ(set.device->geometryMemory[2], 72u);
}

TEST(HvTriangleListNode, ABatchedNodeOnlyMarksItsEntry)
{
    primtest::DrawSetUp set;
    HvMeshBatch batch;
    // The flag array has its size before any node marks it; nodes write their entry and do not
    // grow it.
    batch.drawFlags.assign(6, 0);
    HvTriangleListNode a, b;
    for (HvTriangleListNode* n : {&a, &b}) {
        OneShape(*n, 1);
        n->cullTest = 0;
        n->batched = 1;
        n->batch = &batch;
    }
    a.batchEntry = 4;
    b.batchEntry = 2;
    a.Render(&set.camera, 0);
    EXPECT_TRUE(batch.enabled);
    // The first mark sets both ends of the range to 4. The next one, at entry 2, moves only the
    // lower end.
    EXPECT_EQ(batch.firstVisible, 4);
    EXPECT_EQ(batch.lastVisible, 4);
    b.RenderQueued(&set.camera, 0);
    EXPECT_EQ(batch.firstVisible, 2);
    EXPECT_EQ(batch.lastVisible, 4);
    EXPECT_EQ(batch.drawFlags, (std::vector<uint8_t>{0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(set.Log().Count("CreateVertexBuffer"), 0u);
    EXPECT_EQ(set.Log().Count("DrawPrimitive"), 0u);

    // An entry the batch does not have is refused, the batch untouched.
    a.batchEntry = 6;
    a.Render(&set.camera, 0);
    // Entry 6 is one past the last flag, so it is turned down before the range is touched as well;
    // otherwise lastVisible would be 6.
    EXPECT_EQ(batch.lastVisible, 4);
    EXPECT_EQ(batch.drawFlags.size(), 6u);
}

TEST(HvTriangleListNode, LocalSphereAndBoxFollowTheOffsetsNotTheCorners)
{
    HvTriangleListNode node;
    node.SetTriangleCount(2);
    node.triangles[0].offset = HvVector3(-1, 0, 0);
    node.triangles[1].offset = HvVector3(1, 0, 0);
    node.ComputeLocalSphere();
    EXPECT_FLOAT_EQ(node.localSphere.radius, 0.0f); // no vertex array yet
    // Setting the same triangle count again keeps the records, so the offsets -1 and 1 from above
    // are still there.
    OneShape(node, 2);
    node.vertices[1].position = HvVector3(50, 50, 50);
    node.UpdateBounds();
    EXPECT_NEAR(node.localSphere.centre.x, 0.0f, 1e-5f);
    // Offsets at x = -1 and x = 1 give centre 0 and radius 1; the corner at (50,50,50) plays no
    // part.
    EXPECT_NEAR(node.localSphere.radius, 1.0f, 1e-4f);
    const HvBoundingBox box = node.GetBoundingBox();
    EXPECT_FLOAT_EQ(box.min.x, -1.0f);
    EXPECT_FLOAT_EQ(box.max.x, 1.0f);
}

TEST(HvTriangleListNode, CopyTakesVerticesPlanesAndCornersButNotThePlacement)
{
    StateSetStub sets;
    HvTriangleListNode source;
    OneShape(source, 2);
    source.activeTriangleCount = 1;
    source.triangles[1].plane = HvPlane(1, 0, 0, 4);
    source.triangles[1].corners[0] = 2;
    source.triangles[1].offset = HvVector3(9, 9, 9);
    source.vertices[2].packed = 0x01020304u;

    HvTriangleListNode copy;
    // One record exists before the assignment, so the checks can tell a kept record (0) from a
    // newly made one (1).
    copy.SetTriangleCount(1);
    copy.triangles[0].offset = HvVector3(7, 0, 0);
    copy = source;
    ASSERT_EQ(copy.triangles.size(), 2u);
    EXPECT_EQ(copy.activeTriangleCount, 1u);
    EXPECT_EQ(copy.vertices[2].packed, 0x01020304u);
    EXPECT_FLOAT_EQ(copy.triangles[1].plane.d, 4.0f);
    EXPECT_EQ(copy.triangles[1].corners[0], 2u);
    EXPECT_EQ(copy.triangles[0].offset, HvVector3(7, 0, 0)); // kept
    EXPECT_EQ(copy.triangles[1].offset, HvVector3(0, 0, 0)); // a new record

    // The caller owns the clone.
    std::unique_ptr<HvTriangleListNode> clone(source.Clone());
    EXPECT_EQ(clone->typeId, 12);
    EXPECT_EQ(clone->vertices.size(), 3u);
    EXPECT_EQ(clone->triangles[1].corners[0], 2u);
}

TEST(HvTriangleListNode, ColourOperationsWriteFloatsAndPackedColours)
{
    HvTriangleListNode node;
    node.SetVertexCount(2);
    node.coloursDirty = 0;
    node.SetVertexColour(1, HvColor{1.0f, 0.5f, 0.0f, 1.0f});
    EXPECT_EQ(node.GetPackedColour(1), 0xFFFF8000u); // 127.5 rounds to even
    EXPECT_FLOAT_EQ(node.GetColour(1).g, 0.5f);
    EXPECT_EQ(node.coloursDirty, 1);
    node.SetVertexColour(0, 0x11223344u);
    EXPECT_EQ(node.GetPackedColour(0), 0x11223344u);
    // Half opacity becomes 0x80 in the top byte only: 0x11223344 turns into 0x80223344. The float
    // alpha is changed along with it, so the two forms stay in step.
    node.SetAlphaAll(0.5f);
    EXPECT_EQ(node.GetPackedColour(0), 0x80223344u);
    EXPECT_EQ(node.GetPackedColour(1), 0x80FF8000u);
    EXPECT_FLOAT_EQ(node.GetColour(0).a, 0.5f);
    // Outside the array: nothing changes, the getters answer defaults.
    node.SetPackedColour(5, 0);
    node.SetTexCoord(-1, 1, 1, 0);
    // Index 5 is outside the two vertices; the getter answers opaque white rather than reading
    // beyond the array.
    EXPECT_EQ(node.GetPackedColour(5), 0xFFFFFFFFu);
    node.texCoordsDirty = 0;
    // The last argument picks the texture coordinate set, and GetTexCoord reads the same set back.
    node.SetTexCoord(0, 0.5f, 0.25f, 1);
    EXPECT_FLOAT_EQ(node.GetTexCoord(0, 1).v, 0.25f);
    EXPECT_EQ(node.texCoordsDirty, 1);
}
