/*
 * Checks a mesh part's stream format, ray queries, colour packing and vertex building, mostly on
 * one small triangle or on bytes made by PartBytes. A part does not own its positions: they live
 * in an array bound from outside, and its vertex records hold indices into that array. Vertex
 * colours exist twice, as floats and as a packed value, and the colour calls differ in which of
 * the two they write. Ray queries gather their hits in an HvNodeRayQuery, which can be handed to a
 * part directly or driven through Run from a root node.
 */
#include "scene/geometry/HvMeshPart.h"

#include <gtest/gtest.h>

#include <sstream>

#include "LogCapture.h"
#include "SceneTestSupport.h"
#include "StateSetStub.h"
#include "foundation/HvMatrix3.h"
#include "scene/nodes/HvNodeRayQuery.h"

namespace {

// A part of one triangle (0,0,0) (1,0,0) (0,1,0) facing +z, over positions
// the test owns.
struct Triangle {
    // Declared before the part, so it is destroyed after it; the part keeps pointing at this array
    // from BindPositions on.
    HvArray<HvVector3> positions{3};
    HvMeshPart part;
    Triangle()
    {
        positions.SetSize(3);
        positions[0] = HvVector3(0, 0, 0);
        positions[1] = HvVector3(1, 0, 0);
        positions[2] = HvVector3(0, 1, 0);
        part.BindPositions(&positions);
        part.SetVertexCount(3);
        part.SetFaceCount(1);
        for (int k = 0; k < 3; ++k) {
            part.SetPositionIndex(k, uint32_t(k));
            part.Faces()[0].corner[k] = uint32_t(k);
        }
        part.Faces()[0].plane = HvPlane(0, 0, 1, 0);
        // Texture coordinates equal the local x and y at the corners, so the interpolated u and v
        // of a hit can be read straight off the hit point.
        part.SetTexCoord(1, 1.0f, 0.0f, 0);
        part.SetTexCoord(2, 0.0f, 1.0f, 0);
        part.ComputeLocalSphere();
    }
    // Places the part at world (10, 0, 0), unturned, at scale 2, while o and v are in the part's
    // own space.
    void Query(HvNodeRayQuery& q, const HvVector3& o, const HvVector3& v)
    {
        part.RayQuery(o, v, q, HvVector3(10, 0, 0), HvMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1}, 2.0f);
    }
};

// A part's bytes: header, graph fields, vertex fields, records and faces.
void PartBytes(core::ByteWriter& w, uint32_t vertices, uint32_t faceCorner, uint32_t faces = 1)
{
    scenetest::String(w, "version");
    w.I32(2);
    scenetest::String(w, "p");
    w.I32(13);
    w.U8(0);
    w.U8(1);
    w.U8(0);
    w.U32(7);
    scenetest::Floats(w, {0, 0, 0, 1, 0, 0, 0, 1});
    w.I32(2);    // texSetCount
    w.I32(500);  // distance
    w.U32(vertices);
    for (uint32_t k = 0; k < vertices; ++k) {
        scenetest::Floats(w, {0.5f, 0.25f, 0, 0, 1, 0.5f, 0.25f, 1, 0, 0, 1});
        w.U32(0xFF804020);
        w.U32(k);
        w.U32(0xDEADBEEF); // the old pointer's slot: ignored
        w.U32(k);
    }
    w.U32(faces);
    for (uint32_t f = 0; f < faces; ++f) {
        scenetest::Floats(w, {0, 0, 1, 0});
        w.U32(0);
        w.U32(1);
        w.U32(faceCorner);
    }
}

} // namespace

TEST(HvMeshPart, ReadsHandBuiltRecordsAndWritesThemBackWithAnEmptyPointerSlot)
{
    StateSetStub sets;
    core::ByteWriter w;
    PartBytes(w, 3, 2);
    std::istringstream in(scenetest::Text(w));
    HvMeshPart part;
    ASSERT_TRUE(part.Read(in));
    EXPECT_EQ(part.texSetCount, 2);
    EXPECT_EQ(part.distance, 500);
    ASSERT_EQ(part.VertexCount(), 3);
    EXPECT_EQ(part.faceCount, 1);
    EXPECT_EQ(part.GetTexCoord(1, 0).u, 0.5f);
    EXPECT_EQ(part.GetColour(2).g, 0.5f);
    // The packed colour is kept as read, not worked out from the floats: green 0.5 would pack as
    // 0x80, but the stream's 0xFF804020 holds 0x40 there.
    EXPECT_EQ(part.GetPackedColour(0), 0xFF804020u);
    EXPECT_EQ(part.GetPositionIndex(2), 2u);
    EXPECT_EQ(part.GetPositionPointer(0), nullptr); // not bound yet

    std::ostringstream out;
    ASSERT_TRUE(part.Write(out));
    std::string expected = scenetest::Text(w);
    for (size_t k = 0; k < 3; ++k) { // the slot is written as 0
        // 0xDEADBEEF lies in the stream low byte first. Replacing one match a turn makes the next
        // find land on the following vertex's slot, so three turns cover the three vertices.
        const size_t at = expected.find("\xEF\xBE\xAD\xDE");
        ASSERT_NE(at, std::string::npos);
        expected.replace(at, 4, std::string(4, '\0'));
    }
    EXPECT_EQ(out.str(), expected);
}

TEST(HvMeshPart, CornersOutsideTheRecordsAndOversizedCountsFailTheRead)
{
    StateSetStub sets;
    LogCapture log;
    struct Row {
        uint32_t vertices, corner, faces;
    };
    // Corner 3 is the first index past three vertices, 0xFFFFFFFF would pass a signed upper-bound
    // check as -1, and with no vertices even corner 0 is out of range. The last row has its vertex
    // count patched in below.
    const Row rows[] = {{3, 3, 1}, {3, 0xFFFFFFFF, 1}, {0, 0, 1}, {65536, 0, 0}};
    for (const Row& r : rows) {
        core::ByteWriter w;
        if (r.vertices > 1000) { // a count the stream does not hold
            PartBytes(w, 0, 0, 0);
            std::string bytes = scenetest::Text(w);
            const size_t at = bytes.size() - 8; // vertex count sits before the face count
            // Setting the third byte of a little-endian count to 1 makes it 0x00010000, which is
            // 65536, with no vertex records behind it.
            bytes[at] = 0;
            bytes[at + 1] = 0;
            bytes[at + 2] = 1;
            std::istringstream in(bytes);
            HvMeshPart part;
            EXPECT_FALSE(part.Read(in));
            continue;
        }
        PartBytes(w, r.vertices, r.corner, r.faces);
        std::istringstream in(scenetest::Text(w));
        HvMeshPart part;
        // The stream's own name, "p", comes long before the bad corner, so keeping "before" shows
        // that a failed Read stores nothing it had already read.
        part.name = "before";
        EXPECT_FALSE(part.Read(in)) << r.vertices << " " << r.corner;
        EXPECT_STREQ(part.name.CStr(), "before");
        EXPECT_EQ(part.VertexCount(), 0);
    }
    EXPECT_NE(log.Text().find("names corner"), std::string::npos);
    EXPECT_EQ(sets.live, 0);
}

TEST(HvMeshPart, EveryTruncationFails)
{
    StateSetStub sets;
    core::ByteWriter w;
    PartBytes(w, 3, 2);
    const std::string bytes = scenetest::Text(w);
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::istringstream in(bytes.substr(0, n));
        HvMeshPart part;
        ASSERT_FALSE(part.Read(in)) << n;
    }
}

TEST(HvMeshPart, VertexCountsBeyondSixteenBitIndicesAreRefused)
{
    StateSetStub sets;
    LogCapture log;
    HvMeshPart part;
    EXPECT_TRUE(part.SetVertexCount(65535));
    // A refused count leaves the earlier 65535 records in place, and their vertex indices run from
    // 0 to 65534.
    EXPECT_FALSE(part.SetVertexCount(65536));
    EXPECT_EQ(part.VertexCount(), 65535);
    EXPECT_EQ(part.GetVertexIndex(65534), 65534u);
}

TEST(HvMeshPart, RayQueriesReportWorldPointsDistancesAndInterpolatedValues)
{
    StateSetStub sets;
    Triangle t;
    HvNodeRayQuery q;
    q.wantTexCoords = 1;
    q.wantNormal = 1;
    q.wantColour = 1;
    // The ray meets the plane at local (0.25, 0.5, 0) after t = 3. Scaling by 2 and adding the
    // position gives world (10.5, 1, 0).
    t.Query(q, HvVector3(0.25f, 0.5f, 3), HvVector3(0, 0, -1));
    ASSERT_EQ(q.hitCount, 1);
    const HvNodeRayHit& h = *q.hits[0];
    EXPECT_EQ(h.node, &t.part);
    EXPECT_EQ(h.serialId, t.part.serialId);
    EXPECT_FLOAT_EQ(h.distance, 6.0f); // t = 3 times the scale 2
    EXPECT_FLOAT_EQ(h.point.x, 10.5f);
    EXPECT_FLOAT_EQ(h.point.y, 1.0f);
    EXPECT_NEAR(h.u, 0.25f, 1e-6f);
    EXPECT_NEAR(h.v, 0.5f, 1e-6f);
    EXPECT_NEAR(h.colour[3], 1.0f, 1e-6f);

    struct Row {
        HvVector3 o, v;
        bool hit;
    };
    const Row rows[] = {
        {{0.25f, 0.25f, 3}, {1, 0, 0}, false},   // parallel to the plane
        {{0.25f, 0.25f, -3}, {0, 0, -1}, false}, // the plane is behind the origin
        {{0.9f, 0.9f, 3}, {0, 0, -1}, false},    // outside the triangle
        {{0, 0, 3}, {0, 0, -1}, true},           // through a corner exactly
        {{0.25f, 0.25f, -3}, {0, 0, 1}, false},  // from behind: a back face
    };
    for (const Row& r : rows) {
        HvNodeRayQuery rq;
        t.Query(rq, r.o, r.v);
        EXPECT_EQ(rq.hitCount != 0, r.hit) << r.o.x << " " << r.o.z;
    }
    HvNodeRayQuery both;
    both.frontFacesOnly = 0;
    t.Query(both, HvVector3(0.25f, 0.25f, -3), HvVector3(0, 0, 1));
    EXPECT_EQ(both.hitCount, 1);
}

TEST(HvMeshPart, SphereModeRecordsThePartOnce)
{
    StateSetStub sets;
    Triangle t;
    HvNodeRayQuery q;
    q.triangleTest = 0;
    // At t = 5 this ray reaches (0, 0, 0), a corner of the triangle, so it must cross the sphere
    // around it. The query is not cleared between the two calls, so a hit by the second ray would
    // raise the count to 2.
    t.Query(q, HvVector3(5, 5, 3), HvVector3(-1, -1, -0.6f));
    t.Query(q, HvVector3(50, 50, 50), HvVector3(1, 0, 0)); // misses the sphere
    EXPECT_EQ(q.hitCount, 1);
}

TEST(HvMeshPart, RunOrdersHitsNearestFirstOrKeepsOnlyTheNearest)
{
    struct Fixed : HvGraphNode {
        void QueryRay(const HvVector3&, const HvVector3&, HvNodeRayQuery& q) override
        {
            // AddHit returns the hit before its distance is filled in, so it cannot sort or drop
            // this hit by distance itself; the order has to be settled later.
            for (float d : {5.0f, 1.0f, 3.0f}) q.AddHit(this, serialId).distance = d;
        }
    };
    StateSetStub sets;
    Fixed node;
    HvNodeRayQuery q;
    q.root = &node;
    ASSERT_TRUE(q.Run(HvVector3::kZero, HvVector3(1, 0, 0), false));
    ASSERT_EQ(q.hitCount, 3);
    EXPECT_EQ(q.hits[0]->distance, 1.0f);
    EXPECT_EQ(q.hits[1]->distance, 3.0f);
    EXPECT_EQ(q.hits[2]->distance, 5.0f);
    q.nearestOnly = 1;
    ASSERT_TRUE(q.Run(HvVector3::kZero, HvVector3(1, 0, 0), false));
    ASSERT_EQ(q.hitCount, 1);
    EXPECT_EQ(q.hits[0]->distance, 1.0f);
    q.root = nullptr;
    EXPECT_FALSE(q.Run(HvVector3::kZero, HvVector3(1, 0, 0), false));
}

TEST(HvMeshPart, ColourOperationsPackWithTheProcessorsRounding)
{
    StateSetStub sets;
    Triangle t;
    // SetColourAll and mode 0 of ApplyColour write only the packed values. The floats stay white,
    // which is why green still reads 1.0 further down, although 0.5 and then 0 were packed.
    t.part.SetColourAll(HvVertexColour{1.0f, 0.5f, 0.0f, 1.0f});
    EXPECT_EQ(t.part.GetPackedColour(0), 0xFFFF8000u); // 127.5 rounds to even: 128
    t.part.SetAlphaAll(0.5f);
    EXPECT_EQ(t.part.GetPackedColour(1), 0x80FF8000u);
    t.part.ApplyColour(0, HvVertexColour{1.0f, 0.0f, 0.5f, 1.0f}, 1.0f);
    EXPECT_EQ(t.part.GetPackedColour(2), 0xFFFF0080u);
    EXPECT_EQ(t.part.GetColour(2).g, 1.0f);
    t.part.SetColour(0, HvVertexColour{0.5f, 1.0f, 1.0f, 0.5f});
    // Mode 1 multiplies by the vertex floats: (0.5, 1, 1, 0.5) times (1, 0.5, 1, 1) is (0.5, 0.5,
    // 1, 0.5), packed as 0x808080FF.
    t.part.ApplyColour(1, HvVertexColour{1.0f, 0.5f, 1.0f, 1.0f}, 1.0f);
    EXPECT_EQ(t.part.GetPackedColour(0), 0x808080FFu);
    t.part.coloursDirty = 0;
    // An unknown mode leaves the packed colours alone but still raises the dirty flag.
    t.part.ApplyColour(9, HvVertexColour{}, 1.0f);
    EXPECT_EQ(t.part.GetPackedColour(0), 0x808080FFu);
    EXPECT_EQ(t.part.coloursDirty, 1);
}

TEST(HvMeshPart, VertexFormatsAndReversedIndices)
{
    StateSetStub sets;
    struct Row {
        int32_t sets, lighting;
        uint32_t format, fvf, stride;
    };
    // The second texture set adds 8 bytes to the stride (24 to 32, 36 to 44). Lighting modes 3 and
    // 4 add 12 bytes over modes 0 and 1.
    const Row rows[] = {{1, 3, 4, 0x152, 36}, {1, 0, 0, 0x142, 24}, {2, 4, 5, 0x252, 44}, {2, 1, 1, 0x242, 32}};
    for (const Row& r : rows) {
        Triangle t;
        t.part.texSetCount = r.sets;
        t.part.lightingMode = r.lighting;
        ASSERT_TRUE(t.part.BuildVertexData());
        EXPECT_EQ(t.part.vertexFormat, r.format);
        EXPECT_EQ(t.part.fvf, r.fvf);
        EXPECT_EQ(t.part.vertexData.size(), 3u * r.stride);
    }
    Triangle t;
    t.part.SetVertexCount(7);
    // Corners 4, 5, 6 come out as 4, 6, 5: swapping the last two reverses the winding and keeps
    // the first corner first.
    t.part.Faces()[0].corner[0] = 4;
    t.part.Faces()[0].corner[1] = 5;
    t.part.Faces()[0].corner[2] = 6;
    ASSERT_TRUE(t.part.BuildVertexData());
    ASSERT_EQ(t.part.indexData.size(), 3u);
    EXPECT_EQ(t.part.indexData[0], 4);
    EXPECT_EQ(t.part.indexData[1], 6);
    EXPECT_EQ(t.part.indexData[2], 5);
    Triangle many;
    many.part.texSetCount = 3; // no layout covers three sets
    EXPECT_FALSE(many.part.BuildVertexData());
}

TEST(HvMeshPart, LocalSphereOfTheExtremePairs)
{
    StateSetStub sets;
    HvArray<HvVector3> positions(3);
    positions.SetSize(2);
    positions[0] = HvVector3(-1, 0, 0);
    positions[1] = HvVector3(1, 0, 0);
    HvMeshPart part;
    part.BindPositions(&positions);
    part.SetVertexCount(2);
    part.SetPositionIndex(1, 1);
    part.ComputeLocalSphere();
    EXPECT_EQ(part.localSphere.centre, HvVector3::kZero);
    EXPECT_NEAR(part.localSphere.radius, 1.0f, 1e-3f);
    // The part is bound to the array itself, so the added point is reachable without binding
    // again. The x range becomes -1 to 3, giving centre 1 and radius 2.
    positions.SetSize(3);
    positions[2] = HvVector3(3, 0, 0);
    part.SetVertexCount(3);
    part.SetPositionIndex(2, 2);
    part.ComputeLocalSphere();
    EXPECT_NEAR(part.localSphere.centre.x, 1.0f, 1e-3f);
    EXPECT_NEAR(part.localSphere.radius, 2.0f, 1e-3f);
    HvMeshPart empty;
    empty.ComputeLocalSphere();
    EXPECT_EQ(empty.localSphere.radius, 0.0f);
}
