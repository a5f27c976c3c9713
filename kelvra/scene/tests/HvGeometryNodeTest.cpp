/*
 * Builds small nodes by hand, drives them through bounds, streaming, copying, merging, ray queries
 * and state capture, and compares the outcome with values that can be worked out on paper. Each
 * test first declares a state-set stub, so the stub is destroyed after the nodes that follow it
 * and still exists while their destructors run. Geometry comes either from AddTriangle, which
 * appends positions and then a part indexing them, or from the node's own box and sphere builders.
 * The word kept in a stub set is how a test tells one part's state from another's after a merge or
 * a capture.
 */
#include "scene/geometry/HvGeometryNode.h"

#include <gtest/gtest.h>

#include <sstream>

#include "LogCapture.h"
#include "SceneTestSupport.h"
#include "StateSetStub.h"
#include "scene/nodes/HvNodeRayQuery.h"

namespace {

// A stub whose sets answer a kind-6 state: the set's word names the texture
// (0 none), so that parts with equal words share a texture.
class TexturedSets : public StateSetStub {
public:
    // The pointers are tokens to compare, not objects to read: word 7 comes back as address 7.
    // Word 99 additionally answers kind 1 with a non-null pointer, which marks a part for the
    // SetPartsColor check.
    const void* FindState(const HvRenderStateSet* set, uint32_t kind) override
    {
        const uint32_t word = Of(set)->word;
        if (kind == 6 && word != 0) return reinterpret_cast<const void*>(uintptr_t(word));
        if (kind == 1 && word == 99) return this;
        return nullptr;
    }
};

// A part of one triangle over positions base, base + 1, base + 2.
HvMeshPart* TrianglePart(uint32_t base, uint32_t word = 0)
{
    // The part is on the heap because a node that accepts it takes it over. A caller whose AddPart
    // is refused still owns the part and has to delete it.
    auto* p = new HvMeshPart;
    p->SetVertexCount(3);
    p->SetFaceCount(1);
    for (uint32_t k = 0; k < 3; ++k) {
        p->SetPositionIndex(int32_t(k), base + k);
        p->Faces()[0].corner[k] = k;
    }
    // The word goes in before the part reaches a node, so later steps already see the final state.
    // The guard covers a part that has no set.
    if (p->stateSet) StateSetStub::Of(p->stateSet)->word = word;
    return p;
}

void AddTriangle(HvGeometryNode& g, const HvVector3& a, const HvVector3& b, const HvVector3& c, uint32_t word = 0)
{
    // Read the count before appending: the part's indices are absolute within the node's
    // positions. For a second triangle base is 3, giving indices 3, 4 and 5.
    const uint32_t base = uint32_t(g.positions.Count());
    g.positions.Append(a);
    g.positions.Append(b);
    g.positions.Append(c);
    // ASSERT_TRUE returns from this helper alone, so the calling test runs on after a refused
    // part, though it is marked as failed.
    ASSERT_TRUE(g.AddPart(TrianglePart(base, word)));
}

} // namespace

TEST(HvGeometryNode, BoundsOfNoPositionsAndOfExtremePairs)
{
    StateSetStub sets;
    HvGeometryNode empty;
    empty.UpdateBounds();
    EXPECT_EQ(empty.localSphere.radius, 0.0f);
    EXPECT_EQ(empty.localSphere.centre, HvVector3::kZero);

    // x and y pairs of equal length: the x pair stays chosen.
    HvGeometryNode g;
    // Both pairs are 2 long, so either gives centre (0, 0, 0) and radius 1, and the other pair
    // already lies on that sphere. The box takes its maximum per axis, hence (1, 1, 0), a corner
    // that is not itself a position.
    for (const HvVector3& p : {HvVector3(-1, 0, 0), HvVector3(1, 0, 0), HvVector3(0, -1, 0), HvVector3(0, 1, 0)})
        g.positions.Append(p);
    g.UpdateBounds();
    EXPECT_NEAR(g.localSphere.radius, 1.0f, 1e-3f);
    EXPECT_EQ(g.GetBoundingBox().max, HvVector3(1, 1, 0));

    // Scale applies to the radius, 1 * 3 = 3, and the centre at the origin just moves to the
    // node's position. The tolerance is three times the local one for the same reason.
    g.localPosition = HvVector3(0, 0, 5);
    g.localScale = 3;
    g.UpdateTransform();
    EXPECT_EQ(g.worldSphere.centre, HvVector3(0, 0, 5));
    EXPECT_NEAR(g.worldSphere.radius, 3.0f, 3e-3f);
}

TEST(HvGeometryNode, StreamFormRoundTripsAndBindsPartsToItsPositions)
{
    StateSetStub sets;
    HvGeometryNode g;
    g.name = "model";
    AddTriangle(g, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // The second triangle lies at z = 1, so vertex 2 of the second part must resolve to position
    // 5, (0, 1, 1). An index taken relative to the part would give position 2, (0, 1, 0).
    AddTriangle(g, {0, 0, 1}, {1, 0, 1}, {0, 1, 1});
    std::ostringstream out;
    ASSERT_TRUE(g.Write(out));
    std::istringstream in(out.str());
    HvGeometryNode back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.positions.Count(), 6);
    ASSERT_EQ(back.parts.Count(), 2);
    EXPECT_EQ(back.partCount, 2u);
    // Parts hold a pointer to their node's positions. After a read it must point at the reading
    // node's array, since the stream cannot carry an address.
    EXPECT_EQ(back.parts[1]->BoundPositions(), &back.positions);
    EXPECT_EQ(*back.parts[1]->GetPositionPointer(2), HvVector3(0, 1, 1));
    std::ostringstream again;
    ASSERT_TRUE(back.Write(again));
    EXPECT_EQ(again.str(), out.str());
}

TEST(HvGeometryNode, AReadIsRefusedWhenPartsNameMissingPositionsOrPassSixteenBitIndices)
{
    StateSetStub sets;
    LogCapture log;
    {
        HvGeometryNode g;
        AddTriangle(g, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        g.parts[0]->SetPositionIndex(2, 3); // one past the three positions
        std::ostringstream out;
        // Write does not check the indices, so the bad one reaches the stream and it is Read that
        // has to refuse it.
        ASSERT_TRUE(g.Write(out));
        std::istringstream in(out.str());
        HvGeometryNode back;
        EXPECT_FALSE(back.Read(in));
        EXPECT_EQ(back.parts.Count(), 0);
    }
    {
        HvGeometryNode g;
        g.positions.Append(HvVector3::kZero);
        for (int i = 0; i < 2; ++i) {
            auto* p = new HvMeshPart;
            // One part of 40,000 vertices fits the limit of 65,535, but two make 80,000. The limit
            // is therefore on the node's total, not on a single part.
            p->SetVertexCount(40000);
            p->BindPositions(&g.positions);
            g.parts.Append(p); // past AddPart's check, as a damaged file would be
        }
        std::ostringstream out;
        ASSERT_TRUE(g.Write(out));
        std::istringstream in(out.str());
        HvGeometryNode back;
        EXPECT_FALSE(back.Read(in));
        EXPECT_NE(log.Text().find("more than 65,535"), std::string::npos);
        // The same sum is checked when parts are added one by one: 40,000 is accepted, and the
        // next 40,000 is refused.
        auto* third = new HvMeshPart;
        third->SetVertexCount(40000);
        HvGeometryNode fresh;
        EXPECT_TRUE(fresh.AddPart(third));
        auto* fourth = new HvMeshPart;
        fourth->SetVertexCount(40000);
        EXPECT_FALSE(fresh.AddPart(fourth));
        delete fourth;
    }
}

TEST(HvGeometryNode, EveryTruncationFailsAndLeavesTheNodeAsItWas)
{
    StateSetStub sets;
    HvGeometryNode g;
    AddTriangle(g, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    std::ostringstream out;
    ASSERT_TRUE(g.Write(out));
    const std::string bytes = out.str();
    // Lengths 0, 3, 6 and so on stay below the full size, so none of the prefixes is a complete
    // stream.
    for (size_t n = 0; n < bytes.size(); n += 3) {
        std::istringstream in(bytes.substr(0, n));
        HvGeometryNode back;
        // One marker position tells the outcomes apart: a node cleared by the failed read would
        // count 0, and one that had taken over the streamed positions would count 3.
        back.positions.Append(HvVector3(9, 9, 9));
        ASSERT_FALSE(back.Read(in)) << n;
        ASSERT_EQ(back.positions.Count(), 1) << n;
    }
}

TEST(HvGeometryNode, CopiesOwnTheirPartsAndLocators)
{
    StateSetStub sets;
    HvGeometryNode g;
    g.fileFlag2 = 1;
    AddTriangle(g, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    HvNamedLocator l;
    l.name = "muzzle";
    g.locators.Append(l);
    HvGeometryNode* copy = g.Clone();
    EXPECT_EQ(copy->fileFlag2, 1);
    ASSERT_EQ(copy->parts.Count(), 1);
    // Two nodes sharing a part would both release it. The copy's part must also be bound to the
    // copy's positions, or it would dangle once the source node goes.
    EXPECT_NE(copy->parts[0], g.parts[0]);
    EXPECT_EQ(copy->parts[0]->BoundPositions(), &copy->positions);
    // The owner is a back pointer, so copying a locator field by field is not enough: it has to be
    // set to the new node.
    EXPECT_EQ(copy->locators[0].owner, copy);
    copy->positions[0] = HvVector3(5, 5, 5);
    EXPECT_EQ(g.positions[0], HvVector3::kZero);
    delete copy;
}

TEST(HvGeometryNode, MergeJoinsPartsOfTheSameTextureInOrder)
{
    TexturedSets sets;
    {
        HvGeometryNode single;
        AddTriangle(single, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        single.MergePartsByTexture();
        EXPECT_EQ(single.parts.Count(), 1);
        // The test makes no bounds call itself, so adding or merging has to leave a usable sphere
        // even when there is nothing to join.
        EXPECT_GT(single.localSphere.radius, 0.0f);
    }
    {
        HvGeometryNode untextured; // two parts without a kind-6 state share "no texture"
        AddTriangle(untextured, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        AddTriangle(untextured, {0, 0, 1}, {1, 0, 1}, {0, 1, 1});
        untextured.MergePartsByTexture();
        EXPECT_EQ(untextured.parts.Count(), 1);
    }
    HvGeometryNode g;
    // Words 7, 8, 7, 7 give two groups, placed in the order in which their textures first appear.
    // The z of a triangle is its number, so a position read from the merged part shows which
    // source it came from.
    AddTriangle(g, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 7);
    AddTriangle(g, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, 8);
    AddTriangle(g, {0, 0, 2}, {1, 0, 2}, {0, 1, 2}, 7);
    AddTriangle(g, {0, 0, 3}, {1, 0, 3}, {0, 1, 3}, 7);
    g.MergePartsByTexture();
    ASSERT_EQ(g.parts.Count(), 2);
    HvMeshPart* merged = g.parts[0];
    ASSERT_EQ(merged->VertexCount(), 9);
    ASSERT_EQ(merged->faceCount, 3);
    // Corners are shifted by the vertices already merged: the third source part starts after 3 + 3
    // vertices, so its corner 0 becomes 6.
    EXPECT_EQ(merged->Faces()[2].corner[0], 6u);
    EXPECT_EQ(merged->GetVertexIndex(8), 8u);
    // Vertex 3 is the first one of the z = 2 triangle: the z = 1 triangle has word 8 and is left
    // out of this part.
    EXPECT_EQ(merged->GetPositionPointer(3)->z, 2.0f);
    EXPECT_EQ(merged->GetPositionPointer(6)->z, 3.0f);
    EXPECT_EQ(StateSetStub::Of(merged->stateSet)->word, 7u);
    EXPECT_EQ(g.parts[1]->VertexCount(), 3);
}

TEST(HvGeometryNode, NormalisedColoursAndPartColours)
{
    TexturedSets sets;
    HvGeometryNode g;
    AddTriangle(g, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    AddTriangle(g, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, 99);
    struct Row {
        HvVertexColour in, out;
    };
    // In the first row the largest channel is 2, so red, green and blue are halved to 1, 0.5 and
    // 0.25. In the second nothing exceeds 1, so there is no scaling and the negative red becomes
    // 0. Alpha ends at 1 in both, from 0.3 and from 1.5.
    const Row rows[] = {{{2, 1, 0.5f, 0.3f}, {1, 0.5f, 0.25f, 1}}, {{-0.5f, 0.2f, 0.3f, 1.5f}, {0, 0.2f, 0.3f, 1}}};
    for (const Row& r : rows) {
        g.parts[0]->SetColour(0, r.in);
        g.NormalizeVertexColors();
        const HvVertexColour c = g.parts[0]->GetColour(0);
        EXPECT_FLOAT_EQ(c.r, r.out.r);
        EXPECT_FLOAT_EQ(c.g, r.out.g);
        EXPECT_FLOAT_EQ(c.b, r.out.b);
        EXPECT_FLOAT_EQ(c.a, r.out.a);
    }
    g.SetPartsColor(HvVertexColour{0.5f, 0.5f, 0.5f, 1}, true);
    // Vertex 1 is read because the rows above wrote to vertex 0 alone.
    EXPECT_EQ(g.parts[0]->GetColour(1).r, 0.5f);
    EXPECT_EQ(g.parts[1]->GetColour(1).r, 1.0f); // a kind-1 texture: opaque white
}

TEST(HvGeometryNode, RayQueriesThroughTheNodesTransformAndTheNearestOnlyStops)
{
    StateSetStub sets;
    HvGeometryNode g;
    // The arguments are half extents, so the box runs from -1 to 1 on each axis. Scaled by 2 and
    // moved by 10 in x, it covers x 8 to 12 and z -2 to 2, and a ray from z = 10 travels 8 to the
    // top.
    g.BuildBox(1, 1, 1);
    g.localPosition = HvVector3(10, 0, 0);
    g.localScale = 2;
    // The world values have to be refreshed before the query, as the fields above are only the
    // local transform.
    g.UpdateTransform();
    HvNodeRayQuery q;
    q.root = &g;
    ASSERT_TRUE(q.Run(HvVector3(10.5f, 0.5f, 10), HvVector3(0, 0, -1), false));
    EXPECT_NEAR(q.hits[0]->distance, 8.0f, 1e-4f); // the top face at z = 2
    EXPECT_NEAR(q.hits[0]->point.z, 2.0f, 1e-4f);

    // Without the triangle test the node itself is reported as a hit. nearestOnly then ends the
    // search there, before its part is added.
    q.triangleTest = 0;
    q.nearestOnly = 1;
    ASSERT_TRUE(q.Run(HvVector3(10.5f, 0.5f, 10), HvVector3(0, 0, -1), false));
    EXPECT_EQ(q.hitCount, 1);
    EXPECT_EQ(q.hits[0]->node, &g);
    q.nearestOnly = 0;
    ASSERT_TRUE(q.Run(HvVector3(10.5f, 0.5f, 10), HvVector3(0, 0, -1), false));
    // Hits do not pile up between runs: the earlier ones would otherwise bring the count above 2.
    EXPECT_EQ(q.hitCount, 2); // the node, then its part
    EXPECT_EQ(g.FindPartOwner(g.parts[0]->serialId), &g);
    // The lookup matches the ids of parts, so the node's own id finds no owner.
    EXPECT_EQ(g.FindPartOwner(g.serialId), nullptr);
}

TEST(HvGeometryNode, ResetTransformBakesTheWorldTransformIntoThePositions)
{
    StateSetStub sets;
    HvGeometryNode g;
    g.BuildBox(1, 1, 1);
    g.localPosition = HvVector3(0, 0, 10);
    g.localScale = 2;
    g.UpdateTransform();
    g.ResetTransform();
    // Corner (1, 1, 1) becomes 1 * 2 in x and y, and 1 * 2 + 10 = 12 in z. The planes must be
    // rebuilt along with the positions: the bottom goes from z = -1 to -1 * 2 + 10 = 8.
    EXPECT_EQ(g.positions[7], HvVector3(2, 2, 12));
    EXPECT_EQ(g.worldScale, 1.0f);
    EXPECT_NEAR(g.parts[0]->Faces()[0].plane.d, 8.0f, 1e-5f); // the bottom face at z = 8, facing down
}

TEST(HvGeometryNode, BuildersGiveTheirCountsAndOutwardPlanes)
{
    StateSetStub sets;
    HvGeometryNode box;
    box.BuildBox(1, 2, 3);
    ASSERT_EQ(box.parts.Count(), 1);
    EXPECT_EQ(box.positions.Count(), 8);
    // The 8 corners are shared as positions but not as vertices: 6 sides of 4 vertices give 24,
    // and 2 triangles a side give 12.
    EXPECT_EQ(box.parts[0]->VertexCount(), 24);
    EXPECT_EQ(box.parts[0]->faceCount, 12);
    // Face 2 (p4, p5, p6) is the top: its plane faces +z at z = 3.
    EXPECT_NEAR(box.parts[0]->Faces()[2].plane.c, 1.0f, 1e-3f);
    // A plane satisfies normal · point + d = 0, so a normal of +z at z = 3 needs d = -3.
    EXPECT_NEAR(box.parts[0]->Faces()[2].plane.d, -3.0f, 1e-2f);
    EXPECT_EQ(box.parts[0]->GetTexCoord(9, 0).v, 0.0f);

    HvGeometryNode sphere;
    sphere.BuildSphere(6, 2);
    // 42 is 6 * 7, the same n * (n + 1) that gives 300 * 301 = 90,300 for the refused sphere
    // below.
    EXPECT_EQ(sphere.positions.Count(), 42);
    EXPECT_EQ(sphere.parts[0]->faceCount, 144);
    EXPECT_NEAR(sphere.localSphere.radius, 2.0f, 0.05f);
    LogCapture log;
    HvGeometryNode huge;
    huge.BuildSphere(300, 1); // 90,300 positions: past 16-bit indices
    EXPECT_EQ(huge.positions.Count(), 0);
}

TEST(HvGeometryNode, LocatorsAndVariantNames)
{
    StateSetStub sets;
    HvGeometryNode g;
    for (const char* n : {"grip", "muzzle_01"}) {
        HvNamedLocator l;
        l.name = n;
        g.locators.Append(l);
    }
    int32_t i = -1;
    EXPECT_TRUE(g.FindLocator(HvString("muzzle_01"), i));
    EXPECT_EQ(i, 1);
    // The sentinel shows that a failed search leaves the index untouched. The name differs in its
    // first letter's case alone, so matching is case-sensitive.
    i = -1;
    EXPECT_FALSE(g.FindLocator(HvString("Muzzle_01"), i));
    EXPECT_EQ(i, -1);
    EXPECT_TRUE(g.FindLocatorContaining(HvString("rip"), i));
    EXPECT_EQ(i, 0);
    // FindPart also resolves locator names and returns the address of the node's own entry, not of
    // a copy.
    EXPECT_EQ(g.FindPart(HvString("grip")), &g.locators[0]);

    struct Row {
        const char* base;
        const char* suffix;
        const char* out; // null: skipped
    };
    // The suffix replaces as many characters at the end of the base as it is long, and then the
    // extension is added: "wallb01" loses "b01" and gains "b02". A base of exactly that length is
    // replaced whole, and a shorter one is refused.
    const Row rows[] = {{"wallb01", "b02", "wallb02.hvb"}, {"b01", "b02", "b02.hvb"}, {"ab", "b02", nullptr}, {"", "b", nullptr}};
    for (const Row& r : rows) {
        HvString out;
        const bool ok = HvGeometryNode::VariantFileName(HvString(r.base), HvString(r.suffix), out);
        EXPECT_EQ(ok, r.out != nullptr) << r.base;
        if (r.out) {
            EXPECT_STREQ(out.CStr(), r.out);
        }
    }
}

TEST(HvGeometryNode, UserObjectCallbacks)
{
    StateSetStub sets;
    // Statics, because the lambdas below capture nothing and could not reach ordinary locals.
    static int released = 0, cloned = 0, prepared = 0;
    HvGeometryUserCallbacks& cb = HvGeometryNode::UserCallbacks();
    // The callback table is shared by all nodes, so the previous entries are kept and put back at
    // the end for the tests that follow.
    const HvGeometryUserCallbacks saved = cb;
    cb.release = [](void*) { ++released; };
    cb.clone = [](void* o, HvGeometryNode*) -> void* {
        ++cloned;
        return o;
    };
    cb.prepare = [](void*) { ++prepared; };
    {
        HvGeometryNode g;
        int object = 0;
        g.userObject = &object;
        HvGeometryNode* c = g.Clone();
        // The clone callback returns the same object, so both nodes hold one pointer and release
        // runs once per node, twice in total.
        EXPECT_EQ(c->userObject, &object);
        delete c;
    }
    EXPECT_EQ(cloned, 1);
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(released, 2);
    cb = saved;
}

TEST(HvGeometryNode, CaptureStatesPushesTheNodesSetAroundEveryPartsCapture)
{
    // Records the push, resolve and pop calls by the set's word.
    class Recording : public StateSetStub {
    public:
        // The overrides only record, so the list gives the bare order of calls.
        void Push(HvRenderStateSet* s) override { calls.push_back("push " + std::to_string(Of(s)->word)); }
        void Resolve(HvRenderStateSet* s) override { calls.push_back("resolve " + std::to_string(Of(s)->word)); }
        void Pop(HvRenderStateSet* s) override { calls.push_back("pop " + std::to_string(Of(s)->word)); }
        std::vector<std::string> calls;
    } sets;
    HvGeometryNode g;
    StateSetStub::Of(g.stateSet)->word = 9;
    AddTriangle(g, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1);
    AddTriangle(g, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, 2);
    g.Prepare();
    // The node's set stays pushed while its parts are captured, so they can build on state 9. Part
    // 1 is popped before part 2 is pushed, which keeps one part's state out of the next. The whole
    // list is compared, so an extra call would fail too.
    EXPECT_EQ(sets.calls, (std::vector<std::string>{"push 9", "resolve 9", "push 1", "resolve 1", "pop 1", "push 2",
                                                    "resolve 2", "pop 2", "pop 9"}));
}
