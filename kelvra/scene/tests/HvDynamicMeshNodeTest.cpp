/*
 * Exercises a mesh node whose vertices are given in screen coordinates, from its stream form to
 * its Direct3D 8 buffers. The stream tests patch a hand-built quad and check that a refused read
 * leaves the node as it was. The drawing tests render a small triangle on a recording device and
 * read the call log for buffer sizes, formats and draw arguments. The rest cover edits of the
 * system copy: mirroring, sliding, rotating, resizing and cloning. Device buffers are derived from
 * that copy, so they can be dropped and filled again.
 */
#include "scene/primitives/HvDynamicMeshNode.h"

#include <gtest/gtest.h>

#include <bit>
#include <sstream>

#include "PrimitiveTestSupport.h"

using primtest::Bytes;

namespace {

// A quad of four screen points (two faces: 0 1 2 and 2 1 3), three vertices
// and one face active.
Bytes Quad(uint32_t texSets = 1)
{
    // After the prefix come the vertex count, 64-byte vertices, the face count, 12-byte faces and
    // last the two active counts. The active counts differ from the stored ones (3 of 4, 1 of 2),
    // so mixing them up would show.
    Bytes b;
    primtest::Prefix(b, "mask", 14, texSets);
    b.u32(4);
    primtest::Vertex(b, 0, 0, 0, 0, 0xFF000000u, 0.0f, 0.0f);
    primtest::Vertex(b, 1, 1, 0, 0, 0xFF111111u, 1.0f, 0.0f);
    primtest::Vertex(b, 2, 0, 1, 0, 0xFF222222u, 0.0f, 1.0f);
    primtest::Vertex(b, 3, 1, 1, 0, 0xFF333333u, 1.0f, 1.0f);
    b.u32(2).u32(0).u32(1).u32(2).u32(2).u32(1).u32(3);
    b.u32(3).u32(1);
    return b;
}

HvDynamicMeshNode& Triangle(HvDynamicMeshNode& node, int32_t texSets)
{
    // Sizes are set before records are written, because the setters make the records. Vertex 0
    // keeps its default position.
    node.texSetCount = texSets;
    node.SetVertexCount(3);
    node.vertices[1].position = HvVector3(1, 0, 0);
    node.vertices[2].position = HvVector3(0, 1, 0);
    node.SetFaceCount(1);
    for (uint32_t c = 0; c < 3; ++c) node.faces[0].corner[c] = c;
    node.activeFaceCount = 1;
    return node;
}

// Vertex data is kept as raw 32-bit words; this reinterprets the bits and does not convert the
// number.
float F(uint32_t word) { return std::bit_cast<float>(word); }

// A render device with a back buffer of the given size.
class SizedDevice : public rendertest::CountingDevice {
public:
    SizedDevice(int32_t w, int32_t h) : w_(w), h_(h) {}
    int32_t GetWidth() const override { return w_; }
    int32_t GetHeight() const override { return h_; }

private:
    int32_t w_, h_;
};

} // namespace

TEST(HvDynamicMeshNode, ReadsAHandBuiltStreamAndWritesTheSameBytes)
{
    StateSetStub sets;
    const Bytes b = Quad();
    std::istringstream in(b.data);
    HvDynamicMeshNode node;
    ASSERT_TRUE(node.Read(in));
    EXPECT_EQ(node.typeId, 14);
    ASSERT_EQ(node.vertices.size(), 4u);
    ASSERT_EQ(node.faces.size(), 2u);
    EXPECT_EQ(node.faces[1].corner[2], 3u);
    EXPECT_EQ(node.activeVertexCount, 3u);
    EXPECT_EQ(node.activeFaceCount, 1u);
    EXPECT_EQ(node.vertices[3].packed, 0xFF333333u);
    std::ostringstream out;
    ASSERT_TRUE(node.Write(out));
    EXPECT_EQ(out.str(), b.data);

    // A second pass reads what the writer produced, so reader and writer are also checked against
    // each other.
    HvDynamicMeshNode again;
    std::istringstream back(out.str());
    ASSERT_TRUE(again.Read(back));
    std::ostringstream out2;
    again.Write(out2);
    EXPECT_EQ(out2.str(), b.data);
}

TEST(HvDynamicMeshNode, RefusesCountsAndCornersTheStreamCannotHoldAndChangesNothing)
{
    StateSetStub sets;
    const size_t size = Quad().data.size();
    // Offsets are counted back from the end, which keeps them independent of the prefix length.
    // The tail is 8 bytes of active counts, 24 of faces and 4 of face count, so the face count
    // sits at size - 36 and the vertex count at size - 296.
    const size_t vertexCountAt = size - 8 - 2 * 12 - 4 - 4 * 64 - 4;
    const size_t faceCountAt = size - 8 - 2 * 12 - 4;
    auto patched = [](size_t at, uint32_t value) { return primtest::Patched(Quad().data, at, value); };
    std::string truncated = Quad().data;
    truncated.resize(size - 1);
    // The values sit just past a limit or far beyond it. Corner 4 is one above the last index of
    // four vertices. 0x40000000 faces of 12 bytes need 0x300000000 bytes, which wraps to 0 in 32
    // bits, so the size check must not be done in 32-bit arithmetic.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"vertex count beyond the bytes", patched(vertexCountAt, 0x00800000u)},
        {"face count beyond the bytes", patched(faceCountAt, 0x40000000u)},
        {"corner beyond the vertices", patched(faceCountAt + 4, 4)},
        {"active vertices above the count", patched(size - 8, 5)},
        {"active faces above the count", patched(size - 4, 3)},
        {"truncated", truncated},
    };
    for (const auto& c : cases) {
        HvDynamicMeshNode node;
        // The node starts with 3 vertices and 1 face, unlike the stream's 4 and 2, so a partly
        // applied read would be visible.
        Triangle(node, 1);
        std::istringstream in(c.bytes);
        EXPECT_FALSE(node.Read(in)) << c.what;
        EXPECT_EQ(node.vertices.size(), 3u) << c.what;
        EXPECT_EQ(node.faces.size(), 1u) << c.what;
        EXPECT_EQ(node.activeVertexCount, 3u) << c.what;
    }
}

TEST(HvDynamicMeshNode, TheTextureSetCountChoosesTheDeviceVertices)
{
    const struct {
        int32_t texSets;
        size_t creates;
        // A record is 12 bytes of position, 4 of colour and 8 per texture pair: 24 or 32. The
        // format words add up the same way, 0x002 for position, 0x040 for diffuse colour, and
        // 0x100 or 0x200 for one or two texture sets. Three sets have no format here, so nothing
        // is created or drawn.
        uint32_t bytes, fvf;
    } cases[] = {{1, 1, 3 * 24, 0x142}, {2, 1, 3 * 32, 0x242}, {3, 0, 0, 0}};
    for (const auto& c : cases) {
        primtest::DrawSetUp set;
        HvDynamicMeshNode node;
        Triangle(node, c.texSets);
        node.Render(&set.camera, 0);
        const auto creates = set.Log().Of("CreateVertexBuffer");
        ASSERT_EQ(creates.size(), c.creates) << c.texSets;
        if (!c.creates) {
            EXPECT_EQ(set.Log().Count("DrawIndexedPrimitive"), 0u);
            continue;
        }
        EXPECT_EQ(creates[0].args[0], c.bytes) << c.texSets;
        EXPECT_EQ(creates[0].args[2], c.fvf) << c.texSets;
        EXPECT_EQ(node.fvf, c.fvf) << c.texSets;
        const auto strides = set.Log().Of("SetStreamSource");
        ASSERT_FALSE(strides.empty());
        EXPECT_EQ(strides.back().args[2], c.bytes / 3) << c.texSets;
    }
}

TEST(HvDynamicMeshNode, ScreenCornersLandOnTheNearPlaneAndFacesIndexFirstThirdSecond)
{
    // The arguments are left, right, top, bottom and near distance. The uneven values make a
    // swapped edge or a lost sign show up in the results.
    primtest::DrawSetUp set(-2, 4, 3, -1, 0.5f);
    HvDynamicMeshNode node;
    Triangle(node, 2);
    node.vertices[1].position = HvVector3(1, 1, 0);
    node.vertices[2].uv[1] = HvTexCoord{0.25f, 0.5f};
    ASSERT_TRUE(node.BuildVertices());
    // Two texture sets make eight words per record: three for position, one for colour, four for
    // the two pairs. The second pair therefore starts at word 6.
    ASSERT_EQ(node.vertexData.size(), 3u * 8u);
    // (0, 0) gives (N, -L, -B); (1, 1) gives (N, -R, -T).
    EXPECT_FLOAT_EQ(F(node.vertexData[0]), 0.5f);
    EXPECT_FLOAT_EQ(F(node.vertexData[1]), 2.0f);
    EXPECT_FLOAT_EQ(F(node.vertexData[2]), 1.0f);
    EXPECT_FLOAT_EQ(F(node.vertexData[8]), 0.5f);
    EXPECT_FLOAT_EQ(F(node.vertexData[9]), -4.0f);
    EXPECT_FLOAT_EQ(F(node.vertexData[10]), -3.0f);
    EXPECT_FLOAT_EQ(F(node.vertexData[16 + 6]), 0.25f); // second pair of record 2
    // Swapping the last two corners reverses the winding of the face.
    EXPECT_EQ(node.indexData, (std::vector<uint16_t>{0, 2, 1}));
}

TEST(HvDynamicMeshNode, DrawsTheActiveFacesAndReuploadsAfterADeviceReset)
{
    primtest::DrawSetUp set;
    {
        // The inner scope destroys the node before the last check, which expects its booked memory
        // to be back at 0.
        HvDynamicMeshNode node;
        Triangle(node, 1);
        node.Render(&set.camera, 2);
        const auto indexCreates = set.Log().Of("CreateIndexBuffer");
        ASSERT_EQ(indexCreates.size(), 1u);
        EXPECT_EQ(indexCreates[0].args[0], 6u);
        EXPECT_EQ(indexCreates[0].args[3], uint32_t(D3DPOOL_DEFAULT));
        const auto draws = set.Log().Of("DrawIndexedPrimitive");
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].args[0], uint32_t(D3DPT_TRIANGLELIST));
        EXPECT_EQ(draws[0].args[2], 3u); // active vertices
        EXPECT_EQ(draws[0].args[4], 1u); // active faces
        EXPECT_EQ(node.indicesUploaded, 1);
        // 192 bytes of vertex records, 28 for the face and 72 of device vertices make 292. The 6
        // index bytes are not part of the sum, and the amount is booked under the counter given to
        // Render.
        const uint32_t booked = 3 * 64 + 28 + 3 * 24;
        EXPECT_EQ(set.device->geometryMemory[2], booked);
        EXPECT_EQ(HvPrimitiveBuffer::RegisteredCount(HvPrimitiveBuffer::kDynamicMesh), 1u);

        BYTE* data = nullptr;
        ASSERT_EQ(node.buffer.indices->Lock(0, 0, &data, 0), D3D_OK);
        // Joins byte pairs, low byte first, into the 16-bit indices that were uploaded.
        const uint16_t uploaded[3] = {uint16_t(data[0] | data[1] << 8), uint16_t(data[2] | data[3] << 8),
                                      uint16_t(data[4] | data[5] << 8)};
        node.buffer.indices->Unlock();
        EXPECT_EQ(uploaded[1], 2u);
        EXPECT_EQ(uploaded[2], 1u);

        // Default-pool buffers have to be gone before a device reset. This drops them and the
        // registration, and the node draws again later from its system copies.
        HvDynamicMeshNode::ReleaseAll();
        EXPECT_FALSE(node.buffer.Exists());
        EXPECT_EQ(node.buffer.indices, nullptr);
        EXPECT_FALSE(node.vertexData.empty()); // the system copies stay
        EXPECT_EQ(HvPrimitiveBuffer::RegisteredCount(HvPrimitiveBuffer::kDynamicMesh), 0u);

        set.Log().Clear();
        node.Render(&set.camera, 2);
        EXPECT_EQ(set.Log().Count("CreateVertexBuffer"), 1u);
        EXPECT_EQ(set.Log().Count("CreateIndexBuffer"), 1u);
        EXPECT_EQ(set.Log().Count("Lock"), 2u); // vertices and indices filled again
        EXPECT_EQ(set.Log().Count("DrawIndexedPrimitive"), 1u);
        EXPECT_EQ(set.device->geometryMemory[2], booked); // not booked twice
    }
    EXPECT_EQ(set.device->geometryMemory[2], 0u);
}

TEST(HvDynamicMeshNode, AGrownNodeGetsBuffersLargeEnoughForIt)
{
    primtest::DrawSetUp set;
    HvDynamicMeshNode node;
    Triangle(node, 1);
    node.Render(&set.camera, 0);
    node.SetVertexCount(6);
    node.SetFaceCount(2);
    // Index 5 is valid only in a buffer of six vertices, so reusing the first three-vertex buffer
    // would be wrong.
    node.faces[1].corner[0] = 5;
    node.activeFaceCount = 2;
    // The test marks the device side stale itself, so that the next Render takes up the new sizes.
    node.deviceDirty = 1;
    node.Render(&set.camera, 0);
    const auto creates = set.Log().Of("CreateVertexBuffer");
    ASSERT_EQ(creates.size(), 2u);
    EXPECT_EQ(creates[1].args[0], 6u * 24u);
    EXPECT_EQ(set.Log().Of("CreateIndexBuffer").back().args[0], 12u);
    EXPECT_EQ(set.Log().Of("DrawIndexedPrimitive").back().args[4], 2u);
}

TEST(HvDynamicMeshNode, MirrorAndSlideMoveTheScreenPositions)
{
    HvDynamicMeshNode node;
    node.SetVertexCount(2);
    node.vertices[0].position = HvVector3(0.2f, 0.5f, 0);
    node.vertices[1].position = HvVector3(0.6f, 0.5f, 0);
    // Positions are mirrored inside their own extent: 0.2 + 0.6 - 0.2 gives 0.6.
    node.MirrorX();
    EXPECT_FLOAT_EQ(node.vertices[0].position.x, 0.6f);
    EXPECT_FLOAT_EQ(node.vertices[1].position.x, 0.2f);
    node.MirrorY(); // all at 0.5: the extent is 0.5 to 0.5
    EXPECT_FLOAT_EQ(node.vertices[0].position.y, 0.5f);

    const struct {
        float t, target, expected;
    } slides[] = {{1.0f, 0.9f, 0.2f}, {0.0f, 0.9f, 0.9f}, {0.5f, 0.0f, 0.1f}};
    for (const auto& c : slides) {
        // A slide starts from the current position, so it is reset for each case. A factor of 1
        // leaves the point at 0.2, 0 puts it on the target, and 0.5 towards 0 gives 0.1.
        node.vertices[1].position = HvVector3(0.2f, 0.2f, 0);
        node.SlideX(c.t, c.target);
        node.SlideY(c.t, c.target);
        EXPECT_FLOAT_EQ(node.vertices[1].position.x, c.expected) << c.t;
        EXPECT_FLOAT_EQ(node.vertices[1].position.y, c.expected) << c.t;
    }
}

TEST(HvDynamicMeshNode, RotationsTurnAboutTheCentreForTheBackBufferAspect)
{
    HvDynamicMeshNode node;
    node.SetVertexCount(3);
    node.vertices[0].position = HvVector3(0.2f, 0.4f, 0);
    node.vertices[1].position = HvVector3(0.6f, 0.4f, 0);
    node.vertices[2].position = HvVector3(0.6f, 0.6f, 0);
    node.RotateLeft(); // no device: nothing to take the aspect from
    EXPECT_FLOAT_EQ(node.vertices[0].position.x, 0.2f);

    // Constructing the device is enough for the node to find it. The turn is made in pixels about
    // the centre of the extent, (0.4, 0.5): vertex 0 is (-160, -40) from it, turns to (40, -160),
    // and divided by 800 and 400 gives (0.45, 0.1).
    SizedDevice device(800, 400);
    node.RotateLeft();
    EXPECT_NEAR(node.vertices[0].position.x, 0.45f, 1e-6f);
    EXPECT_NEAR(node.vertices[0].position.y, 0.1f, 1e-6f);
    EXPECT_NEAR(node.vertices[2].position.x, 0.35f, 1e-6f);
    EXPECT_NEAR(node.vertices[2].position.y, 0.9f, 1e-6f);
    node.RotateRight();
    EXPECT_NEAR(node.vertices[0].position.x, 0.2f, 1e-6f);
    EXPECT_NEAR(node.vertices[0].position.y, 0.4f, 1e-6f);
}

TEST(HvDynamicMeshNode, SizesCopiesAndIndices)
{
    HvDynamicMeshNode node;
    Triangle(node, 1);
    node.vertices[2].packed = 0x0A0B0C0Du;
    node.SetVertexCount(2); // smaller: the records stay, fewer are active
    EXPECT_EQ(node.vertices.size(), 3u);
    EXPECT_EQ(node.activeVertexCount, 2u);
    // A record past the active count can still be read and written, and its index starts as its
    // own position.
    EXPECT_EQ(node.GetVertexIndex(2), 2u);
    node.SetVertexIndex(2, 7);
    EXPECT_EQ(node.GetVertexIndex(2), 7u);

    // The caller owns the clone. It carries the inactive third record as well as the active
    // counts.
    std::unique_ptr<HvDynamicMeshNode> copy(node.Clone());
    ASSERT_EQ(copy->faces.size(), 1u);
    for (uint32_t c = 0; c < 3; ++c) EXPECT_EQ(copy->faces[0].corner[c], c);
    EXPECT_EQ(copy->GetPackedColour(2), 0x0A0B0C0Du);
    EXPECT_EQ(copy->activeVertexCount, 2u);
    EXPECT_EQ(copy->activeFaceCount, 1u);

    // Cleared first, so the 1 checked below must come from SetColour.
    node.coloursDirty = 0;
    node.SetColour(0, HvVertexColour{0, 0, 0, 1});
    EXPECT_EQ(node.GetPackedColour(0), 0xFF000000u);
    EXPECT_EQ(node.coloursDirty, 1);
}
