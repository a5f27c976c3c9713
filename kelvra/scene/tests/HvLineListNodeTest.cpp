/*
 * Runs a line list node through byte streams and through a device that logs the calls made on it.
 * The stream tests pass Overlay's bytes through Read and Write and compare contents or bytes; the
 * draw tests fill a node, call Render, then look at the call log, the memory totals and the locked
 * buffer. Vertices and line pairs are separate arrays: the pairs are read, checked and copied, but
 * a draw takes no more than their count. Where a test has a stub or draw set-up, it is declared
 * before the nodes and so is destroyed after them.
 */
#include "scene/primitives/HvLineListNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "PrimitiveTestSupport.h"
#include "render/states/HvRenderStateSet.h"
#include "render/states/HvRenderStateSlots.h"

using primtest::Bytes;

namespace {

// Four screen points and two segments whose pairs run backwards: (3, 2), (1, 0).
Bytes Overlay()
{
    Bytes b;
    primtest::Prefix(b, "command", 14, 0);
    b.u32(4);
    primtest::Vertex(b, 0, 0.0f, 0.0f, 0, 0xFF0000FFu);
    primtest::Vertex(b, 1, 1.0f, 1.0f, 0, 0xFF00FF00u);
    primtest::Vertex(b, 2, 0.5f, 0.5f, 0, 0xFFFF0000u);
    primtest::Vertex(b, 3, 0.25f, 0.75f, 0, 0xFFFFFFFFu);
    b.u32(2).u32(3).u32(2).u32(1).u32(0);
    return b;
}

void Points(HvLineListNode& node, uint32_t n)
{
    node.SetVertexCount(n);
    for (uint32_t k = 0; k < n; ++k) node.vertices[k].position = HvVector3(float(k) / float(n), 0.5f, 0);
}

// Gets the i-th 4-byte float of a locked buffer. It copies with memcpy because reading a float
// through a cast BYTE pointer would break C++ aliasing rules.
float Word(const BYTE* p, int i)
{
    float f;
    std::memcpy(&f, p + 4 * i, 4);
    return f;
}

} // namespace

TEST(HvLineListNode, ReadsAHandBuiltStreamAndWritesTheSameBytes)
{
    StateSetStub sets;
    const Bytes b = Overlay();
    std::istringstream in(b.data);
    HvLineListNode node;
    ASSERT_TRUE(node.Read(in));
    EXPECT_EQ(node.typeId, 14);
    ASSERT_EQ(node.vertices.size(), 4u);
    ASSERT_EQ(node.lines.size(), 2u);
    EXPECT_EQ(node.lines[0].ends[0], 3u);
    EXPECT_EQ(node.lines[1].ends[1], 0u);
    EXPECT_FLOAT_EQ(node.vertices[3].position.y, 0.75f);
    std::ostringstream out;
    ASSERT_TRUE(node.Write(out));
    EXPECT_EQ(out.str(), b.data);

    HvLineListNode again;
    std::istringstream back(out.str());
    ASSERT_TRUE(again.Read(back));
    EXPECT_EQ(again.lines[0].ends[1], 2u);
    EXPECT_EQ(again.vertices[1].packed, 0xFF00FF00u);
}

TEST(HvLineListNode, RefusesCountsAndEndsTheStreamCannotHoldAndChangesNothing)
{
    StateSetStub sets;
    // Both offsets are counted back from the end, so the prefix may have any length. The tail is
    // the vertex count (4 bytes), four records of 64 bytes, the line count (4) and four ends (16),
    // which puts the line count 20 bytes from the end.
    const size_t vertexCountAt = Overlay().data.size() - 4 * 64 - 4 - 16 - 4;
    const size_t lineCountAt = Overlay().data.size() - 16 - 4;
    auto patched = [](size_t at, uint32_t value) { return primtest::Patched(Overlay().data, at, value); };
    std::string truncated = Overlay().data;
    truncated.resize(truncated.size() - 2);
    // Three lines would need 24 bytes where 16 are left. End 4 is the first index past vertices 0
    // to 3, and the truncated stream loses half of its last end.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"vertex count beyond the bytes", patched(vertexCountAt, 0x01000000u)},
        {"line count beyond the bytes", patched(lineCountAt, 3)},
        {"end beyond the vertices", patched(lineCountAt + 4, 4)},
        {"truncated", truncated},
    };
    for (const auto& c : cases) {
        // The node starts with 2 vertices and 1 line, unlike the stream's 4 and 2, so a Read that
        // stored anything before failing would change a size.
        HvLineListNode node;
        Points(node, 2);
        node.lines.resize(1);
        std::istringstream in(c.bytes);
        EXPECT_FALSE(node.Read(in)) << c.what;
        EXPECT_EQ(node.vertices.size(), 2u) << c.what;
        EXPECT_EQ(node.lines.size(), 1u) << c.what;
    }

    Bytes huge;
    primtest::Prefix(huge, "command", 14);
    huge.u32(0xFFFFFFFFu);
    primtest::ForwardOnlyBuf buf(huge.data);
    std::istream forwardOnly(&buf);
    HvLineListNode node;
    EXPECT_FALSE(node.Read(forwardOnly));
    EXPECT_TRUE(node.vertices.empty());
}

TEST(HvLineListNode, LaysScreenPointsOnTheNearPlane)
{
    // With L = -2, R = 4, T = 3, B = -1 and N = 0.5, a screen x becomes y = -(L + x * (R - L)) and
    // a screen y becomes z = -(B + y * (T - B)). Point (1, 1) gives -4 and -3; point (0, 0) gives
    // 2 and 1. The output x is N for all three points, so the 9 in the first one has no effect.
    primtest::DrawSetUp set(-2, 4, 3, -1, 0.5f);
    HvLineListNode node;
    node.SetVertexCount(3);
    node.vertices[0].position = HvVector3(0.5f, 0.5f, 9);
    node.vertices[1].position = HvVector3(0, 0, 0);
    node.vertices[2].position = HvVector3(1, 1, 0);
    node.vertices[2].packed = 0x12345678u;
    ASSERT_TRUE(node.BuildVertices());
    const float expected[3][3] = {{0.5f, -1, -1}, {0.5f, 2, 1}, {0.5f, -4, -3}}; // (N, -(L+R)/2, -(T+B)/2) ...
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(node.vertexData[k].x, expected[k][0]) << k;
        EXPECT_FLOAT_EQ(node.vertexData[k].y, expected[k][1]) << k;
        EXPECT_FLOAT_EQ(node.vertexData[k].z, expected[k][2]) << k;
    }
    EXPECT_EQ(node.vertexData[2].colour, 0x12345678u);
}

TEST(HvLineListNode, DrawsConsecutiveVerticesWhateverThePairsSay)
{
    primtest::DrawSetUp set;
    HvLineListNode node;
    node.SetVertexCount(4);
    node.vertices[1].position = HvVector3(1, 1, 0);
    node.lines.resize(2);
    node.lines[0].ends[0] = 3;
    node.lines[0].ends[1] = 2;
    node.lines[1].ends[0] = 1;
    node.lines[1].ends[1] = 0;
    node.Render(&set.camera, 3);

    const auto creates = set.Log().Of("CreateVertexBuffer");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].args[0], 4u * 24u);
    EXPECT_EQ(creates[0].args[2], 0x142u);
    EXPECT_EQ(creates[0].args[3], uint32_t(D3DPOOL_DEFAULT));
    const auto draws = set.Log().Of("DrawPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[0], uint32_t(D3DPT_LINELIST));
    EXPECT_EQ(draws[0].args[1], 0u);
    EXPECT_EQ(draws[0].args[2], 2u);
    // Render's second argument picks the total that grows. It grows by 64 bytes a vertex, not by
    // the 24 that a vertex takes in the buffer.
    EXPECT_EQ(set.device->geometryMemory[3], 4u * 64u);

    // The buffer holds the records in their own order: the first segment is
    // records 0 and 1, not the pair (3, 2).
    BYTE* data = nullptr;
    ASSERT_EQ(node.buffer.buffer->Lock(0, 0, &data, 0), D3D_OK);
    // At 24 bytes, or 6 words, a vertex, word 1 is the y of record 0 and word 7 the y of record 1.
    EXPECT_FLOAT_EQ(Word(data, 1), 1.0f);  // record 0 at x 0: -L
    EXPECT_FLOAT_EQ(Word(data, 7), -1.0f); // record 1 at x 1: -R
    node.buffer.buffer->Unlock();
}

TEST(HvLineListNode, NeverDrawsMoreSegmentsThanTheVerticesHold)
{
    primtest::DrawSetUp set;
    HvLineListNode node;
    // Five vertices hold 5 / 2 = 2 whole segments, so the 4 lines asked for are cut to 2 and the
    // fifth vertex is left over.
    Points(node, 5);
    node.lines.resize(4);
    node.Render(&set.camera, 0);
    const auto draws = set.Log().Of("DrawPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[2], 2u);
}

TEST(HvLineListNode, DeviceResetReleasesTheBufferAndTheNextDrawMakesItAgain)
{
    primtest::DrawSetUp set;
    HvLineListNode node;
    Points(node, 2);
    node.lines.resize(1);
    node.Render(&set.camera, 1);
    EXPECT_EQ(HvPrimitiveBuffer::RegisteredCount(HvPrimitiveBuffer::kLines), 1u);
    // ReleaseAll is given no node, yet it reaches this one's buffer, empties its built vertexData
    // and takes its bytes off the total. The node's own vertices stay, which is what lets the next
    // Render build everything again.
    HvLineListNode::ReleaseAll();
    EXPECT_FALSE(node.buffer.Exists());
    EXPECT_TRUE(node.vertexData.empty());
    EXPECT_EQ(set.device->geometryMemory[1], 0u);
    node.Render(&set.camera, 1);
    EXPECT_EQ(set.Log().Count("CreateVertexBuffer"), 2u);
    EXPECT_EQ(set.Log().Count("DrawPrimitive"), 2u);
    EXPECT_EQ(set.device->geometryMemory[1], 2u * 64u);
}

TEST(HvLineListNode, CapturedColourStatePaintsTheVerticesAndLeavesTheRecordAsItWas)
{
    primtest::DrawSetUp set;
    HvRenderStateSlots& record = HvRenderStateSlots::Current();
    // Packed colours hold alpha, red, green and blue from the top byte down. Mode 0 takes the
    // state's colour times the intensity, 1 * 0.5 * 255 = 127.5, and leaves alpha at 0xFF. Mode 1
    // multiplies by the vertex floats: 0.25 * 255 = 63.75 gives 0x40. With no colour state the
    // vertex turns white, whatever it held before.
    const struct {
        const char* what;
        bool withState;
        uint32_t mode;
        HvColor colour;
        float intensity;
        uint32_t expected;
    } cases[] = {
        {"no colour state", false, 0, {}, 0, 0xFFFFFFFFu},
        {"mode 0, 127.5 rounds to even", true, 0, {1, 0, 0, 1}, 0.5f, 0xFF800000u},
        {"mode 1 multiplies the vertex colour", true, 1, {1, 1, 1, 1}, 1.0f, 0x80FF4000u},
        {"another mode changes nothing", true, 2, {0, 0, 0, 1}, 1.0f, 0x11223344u},
    };
    for (const auto& c : cases) {
        HvLineListNode node;
        ASSERT_NE(node.stateSet, nullptr);
        node.SetVertexCount(1);
        node.vertices[0].colour = HvVertexColour{1.0f, 0.25f, 0.0f, 0.5f};
        node.vertices[0].packed = 0x11223344u;
        if (c.withState) node.stateSet->AddState(set.device->GetState10(c.mode, c.colour, c.intensity));
        HvRenderState* before[HvRenderState::kSlotCount];
        std::copy(std::begin(record.current), std::end(record.current), before);
        node.CaptureStates();
        EXPECT_EQ(node.vertices[0].packed, c.expected) << c.what;
        EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(record.current))) << c.what;
    }
}

TEST(HvLineListNode, ColourOperationsStoreOnlyTheFloats)
{
    HvLineListNode node;
    node.SetVertexCount(2);
    // The flag is cleared by hand so that the check below sees what the colour calls do to it, not
    // what SetVertexCount left.
    node.coloursDirty = 0;
    node.SetColour(1, HvVertexColour{0, 0, 0, 0});
    node.SetColourAll(HvVertexColour{0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(node.vertices[1].packed, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(node.GetColour(1).r, 0.5f);
    EXPECT_EQ(node.coloursDirty, 0);
    node.texCoordsDirty = 0;
    node.SetTexCoord(0, 1, 2, 0);
    EXPECT_EQ(node.texCoordsDirty, 1);
    node.SetVertexCount(1); // smaller: the records stay
    EXPECT_EQ(node.vertices.size(), 2u);
}

TEST(HvLineListNode, CopyTakesVerticesAndPairs)
{
    HvLineListNode source;
    Points(source, 4);
    source.lines.resize(2);
    source.lines[1].ends[0] = 3;
    source.lines[1].ends[1] = 1;
    std::unique_ptr<HvLineListNode> copy(source.Clone());
    ASSERT_EQ(copy->lines.size(), 2u);
    EXPECT_EQ(copy->lines[1].ends[0], 3u);
    EXPECT_EQ(copy->lines[1].ends[1], 1u);
    EXPECT_EQ(copy->vertices[3].position, source.vertices[3].position);
    source.ComputeLocalSphere();
    EXPECT_GT(source.localSphere.radius, 0.0f);
}
