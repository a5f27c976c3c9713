/*
 * Tests the builder that projects a node's faces through a projector and returns them as a new
 * node, as raw vertex and index arrays, or as an extra part on the lit node. Stub state sets
 * decide by a number which parts carry a usable texture, and a fixed downward projector makes the
 * expected coordinates easy to compute. Each test creates the stub before adding faces, because
 * the face helper writes that number into the part's state set. The builder only borrows the
 * projector, which the caller assigns before a run.
 */
#include "scene/lights/HvProjectedMeshBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "LogCapture.h"
#include "StateSetStub.h"
#include "scene/lights/HvProjector.h"
#include "scene/geometry/HvGeometryNode.h"

namespace {

// Set words: 0 no texture, 1 a texture, 2 a texture with the first alpha
// flag, 3 one with the second.
class ProjectionSets : public StateSetStub {
public:
    int32_t ProjectionTexture(const HvRenderStateSet* set) override
    {
        // The result -1 keeps a part out altogether; 1 and 2 mark the two kinds of alpha, which
        // the builder treats differently.
        switch (Of(set)->word) {
        case 1: return 0;
        case 2: return 1;
        case 3: return 2;
        default: return -1;
        }
    }
};

// A parallel projection straight down from z = 10 onto a 2 x 2 square
// centred at the origin: u = x / 2 + 0.5, v = y / 2 + 0.5.
class DownProjector : public HvProjector {
public:
    DownProjector()
    {
        viewDirection = HvVector3(0, 0, -1);
        position = HvVector3(0, 0, 10);
        target = HvVector3(0, 0, 0);
        up = HvVector3(0, 1, 0);
        width = 2;
        height = 2;
        nearDistance = 0;
        farDistance = 20;
    }
    void SetNodeTransform(const HvVector3&, const HvMatrix3&, float) override { ++transforms; }
    void ProjectPoint(const HvVector3& p, float& u, float& v) const override
    {
        u = p.x / 2 + 0.5f;
        v = p.y / 2 + 0.5f;
    }
    // Never rejecting here, nor in the sphere test below, leaves the builder's own uv and facing
    // checks to decide which faces are dropped.
    bool RejectsFace(const HvVector3&, const HvVector3&, const HvVector3&) const override { return false; }
    bool SphereOutside(const HvSphere&) const override { return false; }
    int transforms = 0;
};

// A node with one part per triangle, each facing +z unless a normal is given.
void AddFace(HvGeometryNode& g, const HvVector3& a, const HvVector3& b, const HvVector3& c, uint32_t word,
             HvVector3 normal = HvVector3(0, 0, 1))
{
    // Position indices refer to the whole node, so they start at the count before the append; face
    // corners refer to the part and run from 0 to 2.
    const uint32_t base = uint32_t(g.positions.Count());
    for (const HvVector3& p : {a, b, c}) g.positions.Append(p);
    auto* part = new HvMeshPart;
    part->SetVertexCount(3);
    part->SetFaceCount(1);
    for (uint32_t k = 0; k < 3; ++k) {
        part->SetPositionIndex(int32_t(k), base + k);
        part->Faces()[0].corner[k] = k;
        // The low byte holds the corner number, so a test can tell which corner an output vertex
        // came from.
        part->Vertex(int32_t(k)).packed = 0xFF000000u | k;
    }
    part->Faces()[0].plane = HvPlane(normal, -normal.Dot(a));
    StateSetStub::Of(part->stateSet)->word = word;
    ASSERT_TRUE(g.AddPart(part));
}

} // namespace

TEST(HvProjectedMeshBuilder, AFaceReachingIntoTheVolumeStaysWhole)
{
    ProjectionSets sets;
    DownProjector projector;
    projector.clip = 1;
    HvGeometryNode g;
    AddFace(g, {0.5f, 0.5f, 0}, {5, 0.5f, 0}, {0.5f, 5, 0}, 1);
    HvProjectedMeshBuilder b;
    b.projector = &projector;
    HvGeometryNode* out = b.BuildNode(g, false);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(projector.transforms, 1);
    ASSERT_EQ(out->parts.Count(), 1);
    HvMeshPart& p = *out->parts[0];
    EXPECT_EQ(out->positions.Count(), 3);
    EXPECT_EQ(p.faceCount, 1);
    EXPECT_EQ(p.texSetCount, 1);
    // 5 / 2 + 0.5 = 3. The first corner projects to 0.75, 0.75, so the face as a whole is not
    // beyond any one edge and is kept.
    EXPECT_FLOAT_EQ(p.GetTexCoord(1, 0).u, 3.0f); // outside 0 to 1: not cut
    EXPECT_EQ(*p.GetPositionPointer(2), HvVector3(0.5f, 5, 0));
    EXPECT_EQ(p.Faces()[0].plane.c, 1.0f); // the output's faces keep the default plane
    delete out;
}

TEST(HvProjectedMeshBuilder, FacesBeyondOneEdgeAreDroppedOnlyWhenTheProjectorClips)
{
    ProjectionSets sets;
    DownProjector projector;
    HvGeometryNode g;
    // u runs from 2 to 3 across the face, so all three corners are beyond the same edge, u = 1.
    AddFace(g, {3, 0, 0}, {5, 0, 0}, {3, 0.5f, 0}, 1);
    HvProjectedMeshBuilder b;
    b.projector = &projector;
    projector.clip = 0;
    HvGeometryNode* kept = b.BuildNode(g, false);
    ASSERT_NE(kept, nullptr);
    delete kept;
    projector.clip = 1;
    EXPECT_EQ(b.BuildNode(g, false), nullptr);
    // The uv edges alone decide when the volume test is skipped.
    b.skipClippedFaces = 0;
    projector.projectionKind = 2;
    EXPECT_EQ(b.BuildNode(g, false), nullptr);
}

TEST(HvProjectedMeshBuilder, BackFacesAgainstTheFacingLimit)
{
    ProjectionSets sets;
    DownProjector projector;
    projector.backFaceTest = 1;
    projector.clip = 1;
    HvGeometryNode g;
    AddFace(g, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, 1);                                    // dot -1: kept
    AddFace(g, {0, 0, 1}, {0.5f, 0, 1}, {0, 0.5f, 1}, 1, HvVector3(0, 0.99875f, 0.05f));      // dot -0.05: dropped
    AddFace(g, {0, 0, 2}, {0.5f, 0, 2}, {0, 0.5f, 2}, 1, HvVector3(0, 0, -1));               // facing away
    HvProjectedMeshBuilder b;
    b.projector = &projector;
    HvGeometryNode* out = b.BuildNode(g, false);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->parts[0]->faceCount, 1);
    delete out;
    projector.facingLimitSet = 1;
    projector.facingLimit = -0.01f;
    out = b.BuildNode(g, false);
    ASSERT_NE(out, nullptr);
    // The dot product is taken with the view direction (0, 0, -1). The second face, at -0.05, is
    // below the new limit of -0.01 and now counts; the one facing away, at 1, still does not.
    EXPECT_EQ(out->parts[0]->faceCount, 2);
    delete out;
    b.skipClippedFaces = 1;
    // Having no face left is reported as null, not as an empty node.
    EXPECT_EQ(b.BuildNode(g, false), nullptr);
}

TEST(HvProjectedMeshBuilder, PartsAreChosenByTheirTextureAndAlphaFlags)
{
    ProjectionSets sets;
    DownProjector projector;
    HvGeometryNode g;
    AddFace(g, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, 2);
    AddFace(g, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, 3);
    AddFace(g, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, 0);
    HvProjectedMeshBuilder b;
    b.projector = &projector;
    EXPECT_EQ(b.BuildNode(g, false), nullptr); // every textured part carries alpha
    HvGeometryNode* alpha = b.BuildNode(g, true);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->parts[0]->faceCount, 1);
    delete alpha;
    g.parts[0]->flag34 = 1;
    // With the first part flagged nothing is left, so the one face accepted above came from it:
    // asking for alpha admits the first alpha flag but not the second.
    EXPECT_EQ(b.BuildNode(g, true), nullptr);
    HvProjectedMeshBuilder none;
    EXPECT_EQ(none.BuildNode(g, true), nullptr); // no projector
}

TEST(HvProjectedMeshBuilder, ArraysGrowToExactlyWhatTheyNeedInReversedCornerOrder)
{
    ProjectionSets sets;
    DownProjector projector;
    HvGeometryNode g;
    AddFace(g, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, 1);
    AddFace(g, {0, 0, 1}, {0.5f, 0, 1}, {0, 0.5f, 1}, 1);
    HvProjectedMeshBuilder b;
    b.projector = &projector;
    HvProjectedVertex* vertices = nullptr;
    uint16_t* indices = nullptr;
    // nv and ni count what is in use, cv and ci what is allocated. Null arrays with zero capacity
    // are a valid start; BuildArrays allocates them, and the caller frees both with delete[].
    uint32_t nv = 0, ni = 0, cv = 0, ci = 0;
    b.BuildArrays(g, vertices, indices, nv, ni, cv, ci);
    ASSERT_EQ(nv, 6u);
    EXPECT_EQ(cv, 6u);
    EXPECT_EQ(ci, 6u);
    EXPECT_EQ(vertices[1].colour, 0xFF000002u); // corners 0, 2, 1
    EXPECT_FLOAT_EQ(vertices[2].u, 0.75f);
    EXPECT_EQ(indices[5], 5);
    // A second call appends: the new vertices start at 6, and their indices continue up to 11.
    b.BuildArrays(g, vertices, indices, nv, ni, cv, ci);
    EXPECT_EQ(nv, 12u);
    EXPECT_EQ(cv, 12u);
    EXPECT_EQ(indices[11], 11);
    EXPECT_EQ(vertices[3].z, 1.0f); // the first run's vertices were kept

    LogCapture log;
    // 65532 + 6 = 65538, more than a 16-bit index can address. The call must refuse before it
    // writes, since the array has room for only 12 vertices, and leave both counts as they were.
    uint32_t full = 65532;
    const uint32_t before = ni;
    b.BuildArrays(g, vertices, indices, full, ni, cv, ci); // 6 more would pass 16-bit indices
    EXPECT_EQ(full, 65532u);
    EXPECT_EQ(ni, before);
    delete[] vertices;
    delete[] indices;
}

TEST(HvProjectedMeshBuilder, PartsLandOnTheLitNodesOwnPositions)
{
    ProjectionSets sets;
    DownProjector projector;
    HvGeometryNode g;
    AddFace(g, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, 1);
    HvProjectedMeshBuilder b;
    b.projector = &projector;
    HvMeshPart* part = b.BuildPart(g);
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(g.parts.Count(), 2);
    EXPECT_EQ(g.parts[1], part);
    // The same address, not a copy: the part indexes into g.positions, while BuildNode gives its
    // output positions of its own. The corners also stay in order here, where BuildArrays swaps
    // the last two.
    EXPECT_EQ(part->GetPositionPointer(1), &g.positions[1]);
    EXPECT_FLOAT_EQ(part->GetTexCoord(1, 0).u, 0.75f);
    EXPECT_GT(part->localSphere.radius, 0.0f);
}

TEST(HvProjectedMeshBuilder, RunsReuseThePooledRecordsOnceWarm)
{
    ProjectionSets sets;
    DownProjector projector;
    HvGeometryNode g;
    for (int i = 0; i < 40; ++i) AddFace(g, {0, 0, float(i)}, {0.5f, 0, float(i)}, {0, 0.5f, float(i)}, 1);
    HvProjectedMeshBuilder b;
    b.projector = &projector;
    HvProjectedVertex* vertices = nullptr;
    uint16_t* indices = nullptr;
    uint32_t nv = 0, ni = 0, cv = 0, ci = 0;
    b.BuildArrays(g, vertices, indices, nv, ni, cv, ci);
    const uint32_t warm = HvProjectedMeshBuilder::PoolCapacity();
    // 40 faces of 3 corners need 120 records. The pool is shared between builders and earlier
    // tests may have grown it, so more is accepted.
    EXPECT_GE(warm, 120u);
    EXPECT_EQ(HvProjectedMeshBuilder::CollectedCount(), 40u);
    for (int run = 0; run < 3; ++run) {
        // Zeroing the counts but keeping the capacities makes each run overwrite the same arrays
        // from the start.
        nv = ni = 0;
        b.BuildArrays(g, vertices, indices, nv, ni, cv, ci);
    }
    EXPECT_EQ(HvProjectedMeshBuilder::PoolCapacity(), warm);
    EXPECT_EQ(cv, 120u); // the caller's arrays were big enough: not replaced
    delete[] vertices;
    delete[] indices;
}
