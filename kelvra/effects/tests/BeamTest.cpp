// The beam: its head shooting out and its tail following over a pass, the
// segment's nearest point to the viewer, widths and texture tiling, followed
// nodes, batches shared by states and key, and its stream form.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "effects/elements/HvBeamElement.h"
#include "LineStreamBytes.h"
#include "foundation/HvStreamIO.h"
#include "render/device/HvMeshBatch.h"
#include "render/states/HvRenderStateSet.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"

namespace {

// Steps beams by hand and checks the mesh, batches and bytes they produce. The fixture installs
// the renderer's state sets and the beam kind, and puts the viewer beside the line. A test makes a
// beam with Beam() and updates it with explicit times, the first of which only sets the start; it
// then reads the five-position mesh, often through Head() and Tail(). Live beams and batches are
// static state shared between tests, so TearDown releases the beams before it puts the former
// state-set binding back. The stream tests build their bytes by hand in the order that Read takes
// them.
struct Beams : ::testing::Test {
    // Built with the fixture, so it exists before SetUp installs the state sets and is still there
    // when TearDown releases the beams.
    rendertest::CountingDevice device;
    HvStateSetBinding* before = nullptr;
    HvCamera camera;
    void SetUp() override
    {
        before = HvGraphNode::StateSetBinding();
        HvRendererStateSets::Install();
        HvBeamElement::Install();
        // Ten units to the side of the middle of a beam from x = 0 to x = 10, so the nearest point
        // on that line is (5, 0, 0), well inside both ends.
        camera.localPosition = HvVector3(5, -10, 0);
        camera.UpdateTransform();
    }
    void TearDown() override
    {
        HvBeamElement::ReleaseAll(false);
        HvGraphNode::InstallStateSetBinding(before);
    }
    static HvBeamElement* Beam(const HvVector3& a, const HvVector3& b, float travel, HvTransformNode* endNode = nullptr)
    {
        HvBeamElement::Args args;
        args.start = a;
        args.end = b;
        args.travelTime = travel;
        args.endNode = endNode;
        return HvBeamElement::Create(args);
    }
    // Positions 1 and 2 are the two head corners, so their midpoint is the head's point on the
    // line. The tail needs no averaging: position 4 is that point itself, between the corners 0
    // and 3.
    static HvVector3 Head(const HvBeamElement& e) { return (e.node->positions[1] + e.node->positions[2]) * 0.5f; }
    static HvVector3 Tail(const HvBeamElement& e) { return e.node->positions[4]; }
};

struct PassCase {
    const char* name;
    float extend, retract, fraction;
    float tailX, headX; // along a beam from x = 0 to x = 10
};

class BeamPass : public Beams, public ::testing::WithParamInterface<PassCase> {};

// The head covers the line during the first extendFraction of the travel. With extend 0.5 at
// fraction 0.25 it has done 0.25 / 0.5 = half of the way, so it stands at x = 5 while the tail
// still waits at 0.
TEST_P(BeamPass, HeadExtendsThenTailRetracts)
{
    const PassCase& c = GetParam();
    HvBeamElement* b = Beam({0, 0, 0}, {10, 0, 0}, 1000.0f);
    b->extendFraction = c.extend;
    b->retractFraction = c.retract;
    b->loop = 1;
    b->Update(0.0f, &camera); // the start time
    b->Update(1000.0f * c.fraction, &camera);
    ASSERT_TRUE(b->started);
    EXPECT_NEAR(Tail(*b).x, c.tailX, 2e-3f);
    EXPECT_NEAR(Head(*b).x, c.headX, 2e-3f);
    // This is the length of the whole line, not of the visible piece, so it is 10 in every row of
    // the table, even when the tail has almost caught up.
    EXPECT_NEAR(b->length, 10.0f, 1e-2f);
    // Tail and head half-widths, across the line toward the viewer's side.
    EXPECT_NEAR((b->node->positions[3] - b->node->positions[0]).Length(), 2 * 0.025f, 1e-4f);
    EXPECT_NEAR((b->node->positions[2] - b->node->positions[1]).Length(), 2 * 0.05f, 1e-4f);
    // The texture repeats every 1/40 of a unit along the whole beam.
    EXPECT_NEAR(b->node->parts[0]->GetTexCoord(0, 0).u, 400.0f, 0.5f);
    // The tail point lies midway between the two tail corners, so it takes the middle of the
    // texture's width.
    EXPECT_FLOAT_EQ(b->node->parts[0]->GetTexCoord(4, 0).v, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BeamPass,
    ::testing::Values(PassCase{"QuarterHeadHalfway", 0.5f, 0.5f, 0.25f, 0.0f, 5.0f},
                      PassCase{"HalfSpansTheLine", 0.5f, 0.5f, 0.5f, 0.0f, 10.0f},
                      PassCase{"ThreeQuartersTailHalfway", 0.5f, 0.5f, 0.75f, 5.0f, 10.0f},
                      PassCase{"NearTheEndShrunkToTheEnd", 0.5f, 0.5f, 0.999f, 9.98f, 10.0f},
                      PassCase{"ShortExtend", 0.2f, 0.8f, 0.1f, 0.0f, 5.0f},
                      PassCase{"FullBetween", 0.2f, 0.8f, 0.5f, 0.0f, 10.0f},
                      PassCase{"ShortRetract", 0.2f, 0.8f, 0.9f, 5.0f, 10.0f}),
    [](const ::testing::TestParamInfo<PassCase>& i) { return std::string(i.param.name); });

TEST_F(Beams, ViewerBeyondTheEndFacesTheEndPoint)
{
    // Seen along the beam, this viewer is at x = 20, twice the beam's length from the start, so
    // the unclamped nearest point would lie beyond the end.
    camera.localPosition = HvVector3(20, 0, 10);
    camera.UpdateTransform();
    HvBeamElement* b = Beam({0, 0, 0}, {10, 0, 0}, 1000.0f);
    b->Update(0.0f, &camera);
    b->Update(500.0f, &camera);
    // k is held at 1: the normal points from the end, not from (20, 0, 0).
    const HvPlane& p = b->node->parts[0]->Faces()[0].plane;
    // From the end (10, 0, 0) to the viewer (20, 0, 10) is (10, 0, 10), of length sqrt(200), so
    // both components are about 0.707. Without the clamp the normal would be (0, 0, 1).
    const HvVector3 c = HvVector3(10, 0, 10) * (1.0f / std::sqrt(200.0f));
    EXPECT_NEAR(p.a, c.x, 2e-3f);
    EXPECT_NEAR(p.c, c.z, 2e-3f);
}

TEST_F(Beams, ReleasedAfterItsTravelUnlessLooping)
{
    HvBeamElement* once = Beam({0, 0, 0}, {1, 0, 0}, 100.0f);
    HvBeamElement* looping = Beam({0, 0, 0}, {1, 0, 0}, 100.0f);
    looping->loop = 1;
    // The first time starts both beams, and 101 is just past their travel of 100. The update then
    // releases the first beam, so its pointer must not be read afterwards.
    for (float t : {0.0f, 50.0f, 101.0f}) HvBeamElement::UpdateAll(t, &camera);
    ASSERT_EQ(HvBeamElement::Class::Live().Count(), 1);
    EXPECT_EQ(HvBeamElement::Class::Live().Head(), looping);
    (void)once;
}

TEST_F(Beams, GuardsLeaveTheMeshFinite)
{
    struct Guard {
        HvVector3 a, b, eye;
        float travel;
    };
    // Three inputs that bring a divisor near zero: no travel time, a line only 0.0001 long on each
    // axis, and a viewer standing on the line itself, which leaves no direction from the beam to
    // the viewer.
    for (const Guard& g : {Guard{{0, 0, 0}, {10, 0, 0}, {5, -10, 0}, 0.0f}, Guard{{1, 1, 1}, {1.0001f, 1.0001f, 1.0001f}, {5, -10, 0}, 100.0f},
                           Guard{{0, 0, 0}, {10, 10, 10}, {5.0001f, 5.0001f, 5.0001f}, 100.0f}}) {
        camera.localPosition = g.eye;
        camera.UpdateTransform();
        HvBeamElement* b = Beam(g.a, g.b, g.travel);
        // With a travel time of zero the beam is past its travel at the second update; looping
        // beams are kept, so the mesh can still be examined.
        b->loop = 1;
        for (float t : {0.0f, 1.0f, 30.0f}) b->Update(t, &camera);
        ASSERT_TRUE(b->started);
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(HvFinite(b->node->positions[i])) << i;
        HvBeamElement::Release(b);
    }
}

TEST_F(Beams, FollowsItsEndNodeAndKeepsItsLastPointWhenTheNodeGoes)
{
    auto* end = new HvNode;
    end->localPosition = HvVector3(10, 0, 0);
    end->UpdateTransform();
    // With an end node given, the end point is taken relative to that node: (0, 0, 2) on a node at
    // (10, 0, 0) gives a current end of (10, 0, 2).
    HvBeamElement* b = Beam({0, 0, 0}, {0, 0, 2}, 1000.0f, end);
    b->loop = 1;
    b->Update(0.0f, &camera);
    b->Update(600.0f, &camera);
    EXPECT_NEAR(b->currentEnd.x, 10.0f, 1e-5f);
    // The beam is entered in the node's attachments, and this link is what lets the node's
    // destruction clear the beam's pointer.
    EXPECT_EQ(end->attachments.Count(), 1);
    delete end; // ASan sees any later read of the node
    EXPECT_EQ(b->endNode.node, nullptr);
    // With the node gone the end must stay at (10, 0, 2). Falling back to the bare offset would
    // make it jump to (0, 0, 2).
    b->Update(700.0f, &camera);
    EXPECT_NEAR(b->currentEnd.x, 10.0f, 1e-5f);
    EXPECT_NEAR(b->currentEnd.z, 2.0f, 1e-5f);
}

TEST_F(Beams, BatchesAreSharedByStatesAndKey)
{
    HvRenderStateSet plain, blended;
    blended.AddState(device.GetState0(0, 2, 3));
    blended.Resolve();
    struct Ask {
        HvRenderStateSetBase* states;
        uint32_t key;
        int batch; // index in the batch array
    };
    // A different object from the first set with the same content, so a match has to come from
    // comparing states and not addresses.
    HvRenderStateSet plainAgain;
    // The order of the rows matters: batches are numbered as they are created, and the one made
    // without states takes the first set asked for under its key. The last row asks again for an
    // older batch once a third exists.
    for (const Ask& a : {Ask{nullptr, 1, 0},      // a new batch without states yet
                         Ask{&plain, 1, 0},       // takes the states
                         Ask{&plainAgain, 1, 0},  // equal states
                         Ask{&blended, 1, 1},     // other states: a second batch
                         Ask{&plain, 0, 2},       // another key: a third
                         Ask{&blended, 1, 1}}) {
        HvMeshBatch* b = HvBeamElement::BatchFor(a.states, a.key);
        ASSERT_LT(a.batch, HvBeamElement::Batches().Count());
        EXPECT_EQ(b, HvBeamElement::Batches()[a.batch]) << a.batch;
        EXPECT_EQ(b->gapVertexLimit, 300);
        EXPECT_EQ(b->gapTriangleLimit, 100);
    }
    EXPECT_EQ(HvBeamElement::Batches().Count(), 3);
}

TEST_F(Beams, StartedBeamsShareOneBatchAndLeaveItOnRelease)
{
    HvBeamElement* a = Beam({0, 0, 0}, {10, 0, 0}, 1000.0f);
    HvBeamElement* b = Beam({0, 5, 0}, {10, 5, 0}, 1000.0f);
    // A camera whose view holds both beams.
    camera.viewport = HvScreenRect(0, 640, 0, 480);
    camera.aspect = 640.0f / 480.0f;
    camera.nearZ = 0.1f;
    camera.farZ = 100.0f;
    // Looking along +y from (5, -10, 0), the viewer has the beams 10 and 15 units ahead, between
    // the near and far planes.
    camera.localDirection = HvVector3(0, 1, 0);
    camera.localUp = HvVector3(0, 0, 1);
    camera.UpdateTransform();
    // The first update sets the start time; after the second both parts must be in the batch.
    HvBeamElement::UpdateAll(0.0f, &camera);
    HvBeamElement::UpdateAll(100.0f, &camera);
    ASSERT_TRUE(a->node->parts[0]->IsBatched());
    HvMeshBatch* batch = a->node->parts[0]->Batch();
    EXPECT_EQ(b->node->parts[0]->Batch(), batch);
    EXPECT_EQ(batch->parts.size(), 2u);
    EXPECT_EQ(HvBeamElement::Batches().Count(), 1);
    // The draw marks both members of the batch.
    HvBeamElement::DrawAll(&camera);
    // One flag for each member, in the order of the batch's parts.
    EXPECT_EQ(batch->drawFlags, (std::vector<uint8_t>{1, 1}));
    HvBeamElement::Release(a);
    ASSERT_EQ(batch->parts.size(), 1u);
    // This beam was entry 1 while both were members. If its index did not follow the removal, the
    // next draw would address a flag past the single one left.
    EXPECT_EQ(b->node->parts[0]->BatchEntry(), 0) << "moved down one entry";
    HvBeamElement::DrawAll(&camera);
    EXPECT_EQ(batch->drawFlags, (std::vector<uint8_t>{1}));
}

// ---- the stream form ------------------------------------------------------------

using linebytes::PutV;

std::string BeamHead()
{
    // The first number is the kind under which beams are saved, the same 3 that WriteAll and
    // ReadAll are given below; the second comes back as effectIndex.
    return linebytes::Head(3, 5); // no type makes beams: any index
}

std::string BeamNode(int positions, int faces)
{
    return linebytes::NodeBytes(positions, 5, faces);
}

std::string BeamBody(const std::string& nodeBytes)
{
    std::ostringstream o(std::ios::binary);
    WriteLE(o, uint8_t(1)); // started
    WriteLE(o, 2.0f);       // scale
    // The second and fourth ids are read back as the end node's 7 and the end room's 2.
    linebytes::PutEnds(o, {-1, 7, -1, 2});
    o << nodeBytes;
    // Widths, length, travel time, extend and retract fractions.
    for (float f : {0.03f, 0.06f, 10.0f, 400.0f, 0.3f, 0.7f}) WriteLE(o, f);
    PutV(o, 1, 0, 0);
    PutV(o, 0, 1, 0);
    PutV(o, 0, 0, 1);
    WriteLE(o, 20.0f);      // delay
    WriteLE(o, uint8_t(1)); // loop
    WriteLE(o, 500.0f);     // frame period
    WriteLE(o, 0.0f);
    WriteLE(o, 0.0f);
    WriteLE(o, 250.0f);      // start time
    WriteLE(o, uint32_t(1)); // frame count
    WriteLE(o, 3.0f);        // speed
    return o.str();
}

TEST_F(Beams, StreamReadsItsFieldsJoinsABatchAndChecksTheNodesShape)
{
    // Five positions and three faces are the one shape that the read accepts.
    const std::string whole = BeamHead() + BeamBody(BeamNode(5, 3));
    {
        std::istringstream in(whole);
        HvBeamElement* b = HvBeamElement::Class::Create();
        ASSERT_EQ(b->Read(in), HvEffectElement::ReadResult::Ok);
        // The read must stop exactly at the end of its own bytes, because elements follow one
        // another in a saved stream.
        EXPECT_EQ(in.peek(), EOF);
        EXPECT_EQ(b->effectIndex, 5);
        EXPECT_FLOAT_EQ(b->tailHalfWidth, 0.03f);
        EXPECT_FLOAT_EQ(b->retractFraction, 0.7f);
        EXPECT_FLOAT_EQ(b->delay, 20.0f);
        EXPECT_EQ(b->loop, 1);
        EXPECT_EQ(b->endNode.id, 7);
        EXPECT_EQ(b->endRoom.id, 2);
        EXPECT_FLOAT_EQ(b->speed, 3.0f);
        ASSERT_TRUE(b->started);
        // No update has run: reading a started beam is enough to put its part in a batch.
        EXPECT_TRUE(b->node->parts[0]->IsBatched());
        std::ostringstream out(std::ios::binary);
        b->Write(out);
        EXPECT_EQ(out.str(), whole) << "written back, the same bytes";
    }
    // Nodes of other shapes are refused.
    for (auto [positions, faces] : {std::pair{4, 3}, std::pair{6, 3}, std::pair{5, 4}}) {
        // One position too few, one too many, and one face too many. The bytes are complete each
        // time, so it is the shape alone that makes the read fail.
        std::istringstream in(BeamHead() + BeamBody(BeamNode(positions, faces)));
        HvBeamElement* b = HvBeamElement::Class::Create();
        EXPECT_EQ(b->Read(in), HvEffectElement::ReadResult::Short) << positions << " " << faces;
        EXPECT_EQ(b->node, nullptr);
    }
    // Cut anywhere, the read fails and keeps no node.
    for (size_t cut : {size_t(20), size_t(100), whole.size() - 30, whole.size() - 1}) {
        // The fields after the last vector take 29 bytes, so a cut of 30 splits that vector and a
        // cut of 1 splits the final speed. Both come after the node's bytes, so a node that was
        // already read has to be given up on failure.
        std::istringstream in(whole.substr(0, cut));
        HvBeamElement* b = HvBeamElement::Class::Create();
        EXPECT_EQ(b->Read(in), HvEffectElement::ReadResult::Short) << cut;
        EXPECT_EQ(b->node, nullptr) << cut;
    }
}

TEST_F(Beams, KindReadsElementsOfAnyIndexAndAnUnstartedBeamWritesItsNode)
{
    HvBeamElement* fresh = Beam({1, 2, 3}, {4, 5, 6}, 1000.0f);
    ASSERT_FALSE(fresh->started);
    std::ostringstream saved(std::ios::binary);
    // The beam has never been updated, yet its saved form holds a node and reads back as started,
    // with the tail and end at the points it was created with.
    HvEffectKinds::WriteAll(3, saved);
    // Removes the original, so that the single live beam counted below can only be the one read
    // from the stream.
    HvBeamElement::ReleaseAll(false);
    std::istringstream in(saved.str());
    ASSERT_TRUE(HvEffectKinds::ReadAll(3, in, HvEffectReadCheck{0}));
    ASSERT_EQ(HvBeamElement::Class::Live().Count(), 1);
    auto* b = static_cast<HvBeamElement*>(HvBeamElement::Class::Live().Head());
    EXPECT_TRUE(b->started);
    EXPECT_FLOAT_EQ(b->currentEnd.y, 5.0f);
    EXPECT_FLOAT_EQ(b->node->positions[4].z, 3.0f) << "the tail point at the start";
}

} // namespace
