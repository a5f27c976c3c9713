// Cracked glass: the shard counts by detail and area, the convexity test as a
// table, a pane's outline and wedges, the crack and the shatter, repeated
// hits, the spread, the fade, a pane that goes, the stream form, and the
// manager's services.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "effects/EffectManager.h"
#include "effects/OrlEffectsMgr.h"
#include "effects/world/CrackedGlass.h"
#include "effects/world/OrlEffectWorld.h"
#include "foundation/HvRandom.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/primitives/HvBatchedMeshNode.h"
#include "scene/primitives/HvVertexBatch.h"
#include "effects/tests/WorldTestKit.h"
#include "framework/IOrlSoundMgr.h"

namespace {

using worldtest::MakePane;

// Each test gets a recording device, a host registry and one registered pane lying in the x-z
// plane, with its normal along y. Members are destroyed in reverse order, so the registry and the
// device outlast whatever a test body makes.
struct Glass : ::testing::Test {
    rendertest::D3D8Device device;
    EffectManager library; // the host registry, which forgets destroyed panes
    // Read while the fixture is being built, before SetUp installs the renderer's binding, so that
    // TearDown can put the earlier one back.
    HvStateSetBinding* before = HvGraphNode::StateSetBinding();
    HvRandom random;
    HvGeometryNode* pane = nullptr;
    void SetUp() override
    {
        HvRendererStateSets::Install();
        // A fixed seed gives the same shards on each run. The checks that compare saved bytes with
        // a stored file depend on it.
        random.Seed(5);
        pane = MakePane(2.0f, 1.5f); // area 3
        pane->hostId = 900;
        EffectManager::RegisterHost(pane);
    }
    void TearDown() override
    {
        // A test that deletes the pane itself must set the pointer to null, which makes this
        // delete do nothing.
        delete pane;
        HvGraphNode::InstallStateSetBinding(before);
    }
};

// In each row of the table the shard count is points times 2 to the power depth + 1: 4 points at
// depth 5 give 4 x 64 = 256, and 400 points at depth -1 give 400 x 1.
struct CountCase {
    const char* name;
    int32_t points, detail;
    float area;
    int32_t shards, depth;
};

class GlassShardCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(GlassShardCounts, ByDetailAndArea)
{
    const CountCase& c = GetParam();
    int32_t depth = 0;
    EXPECT_EQ(CrackedGlass::ShardCount(c.points, c.detail, c.area, depth), c.shards);
    EXPECT_EQ(depth, c.depth);
}

// The octagon at depth 5 would need 8 x 64 = 512 shards, so it gets depth 4 and 256. With 401
// points even one shard each is too many, yet the count comes back as 401 and not cut to 400: a
// caller has to compare it with the cap.
INSTANTIATE_TEST_SUITE_P(
    Table, GlassShardCounts,
    ::testing::Values(CountCase{"RectangleDetailTwo", 4, 2, 3.0f, 256, 5},
                      CountCase{"SmallRectangleDetailTwo", 4, 2, 2.0f, 128, 4},
                      CountCase{"OctagonDropsADepth", 8, 2, 3.0f, 256, 4},
                      CountCase{"RectangleDetailOne", 4, 1, 3.0f, 128, 4},
                      CountCase{"RectangleDetailZero", 4, 0, 3.0f, 64, 3},
                      CountCase{"FourHundredPointsOneShardEach", 400, 0, 3.0f, 400, -1},
                      CountCase{"FourHundredAndOneTooMany", 401, 0, 3.0f, 401, -1}),
    [](const auto& info) { return std::string(info.param.name); });

struct ConcaveCase {
    const char* name;
    std::vector<HvVector3> points;
    bool concave;
};

class GlassConcave : public ::testing::TestWithParam<ConcaveCase> {};

// A diagonal from the first point of a convex outline has its neighbours on opposite sides. In the
// square, (1,0) and (0,1) lie either side of the line to (1,1). In the dart, (2,1) and (1,1) both
// lie to the right of the line to (0,2), which makes it concave. A triangle has no diagonal.
TEST_P(GlassConcave, ByTheDiagonalsFromTheFirstPoint)
{
    const ConcaveCase& c = GetParam();
    // The points lie in the x-y plane, so the normal handed in is z, unlike the panes of the other
    // tests, whose normal is y.
    EXPECT_EQ(CrackedGlass::IsPolygonConcave(HvVector3(0, 0, 1), int32_t(c.points.size()), c.points.data()), c.concave);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GlassConcave,
    ::testing::Values(ConcaveCase{"Triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false},
                      ConcaveCase{"Square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false},
                      ConcaveCase{"Dart", {{0, 0, 0}, {2, 1, 0}, {0, 2, 0}, {1, 1, 0}}, true},
                      ConcaveCase{"Bowtie", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, true},
                      ConcaveCase{"Hexagon", {{2, 0, 0}, {1, 1.7f, 0}, {-1, 1.7f, 0}, {-2, 0, 0}, {-1, -1.7f, 0}, {1, -1.7f, 0}},
                                  false},
                      ConcaveCase{"VerticalDiagonal", {{0, 0, 0}, {1, 1, 0}, {0, 2, 0}, {-1, 1, 0}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Glass, ARectangularPaneCracksIntoWedges)
{
    CrackedGlass g(random);
    ASSERT_TRUE(g.Create(7, pane, nullptr, 0.0f, 0.0f, HvVector3(0.2f, 0, 0.1f), HvVector3(0, 1, 0), 2, 100.0f));
    EXPECT_EQ(g.Outline().size(), 4u);
    // Four outline points at depth 5 give 4 x 64 shards, the first row of the count table.
    EXPECT_EQ(g.Shards().size(), 256u);
    EXPECT_FLOAT_EQ(g.Lifetime(), 30.0f);
    // The fade begins five seconds before the end: created at 100 with a lifetime of 30, it is 100
    // + 30 - 5 = 125.
    EXPECT_FLOAT_EQ(g.FadeTime(), 125.0f);
    EXPECT_TRUE(g.HasAttachedShards());
    EXPECT_FALSE(g.IsShattered());
    // Only shards within 0.12 of the hit fall at once, along the direction.
    int falling = 0;
    for (const CrackedGlass::Shard& s : g.Shards())
        if (s.falling) {
            ++falling;
            // The limit is 0.12 squared, 0.0144, which spares a square root.
            EXPECT_LE((s.centre - HvVector3(0.2f, 0, 0.1f)).LengthSquared(), 0.0144f);
            EXPECT_GE(s.velocity.y, 2.0f);
        }
    EXPECT_GT(falling, 0);
    EXPECT_LT(falling, 64);
    // The shards tile the pane: their areas sum to the pane's.
    float area = 0.0f;
    // Half the length of the cross product of two edges is a triangle's area. A gap or an overlap
    // between shards would move the sum away from 2 x 1.5 = 3.
    for (const CrackedGlass::Shard& s : g.Shards())
        area += 0.5f * (s.corners[1] - s.corners[0]).Cross(s.corners[2] - s.corners[0]).Length();
    EXPECT_NEAR(area, 3.0f, 1e-3f);
}

TEST_F(Glass, PanesThatMakeNoCrack)
{
    // One object takes all four refusals in turn, so the last check also shows that none of them
    // left it half made and active.
    CrackedGlass g(random);
    HvGeometryNode* round = MakePane(2.0f, 2.0f, 70); // 70 outline points
    round->hostId = 901;
    EffectManager::RegisterHost(round);
    EXPECT_FALSE(g.Create(1, round, nullptr, 0.0f, 0.0f, HvVector3(), HvVector3(0, 1, 0), 2, 0.0f));
    delete round;
    HvGeometryNode flat; // no triangles
    flat.hostId = 902;
    EXPECT_FALSE(g.Create(1, &flat, nullptr, 0.0f, 0.0f, HvVector3(), HvVector3(0, 1, 0), 2, 0.0f));
    EXPECT_FALSE(g.Create(1, nullptr, nullptr, 0.0f, 0.0f, HvVector3(), HvVector3(0, 1, 0), 2, 0.0f));
    // The pane is good here and only the hit is not a number, so it is the hit that gets the crack
    // refused.
    EXPECT_FALSE(g.Create(1, pane, nullptr, 0.0f, 0.0f, HvVector3(NAN, 0, 0), HvVector3(0, 1, 0), 2, 0.0f));
    EXPECT_FALSE(g.IsActive());
}

TEST_F(Glass, AShatterThrowsEveryShardFromTheHit)
{
    pane->localPosition = HvVector3(10, 0, 0); // the pane elsewhere in the world
    // The new position reaches the world transform only through this call, and the shards' centres
    // are taken in the world.
    pane->UpdateTransform();
    CrackedGlass g(random);
    // The fourth argument of 1 makes the glass shatter at once, where the other tests pass 0. The
    // hit is given in the pane's own space, so its origin is (10, 0, 0) in the world.
    ASSERT_TRUE(g.Create(7, pane, nullptr, 1.0f, 0.0f, HvVector3(), HvVector3(0, 1, 0), 0, 0.0f));
    EXPECT_TRUE(g.IsShattered());
    EXPECT_FALSE(g.HasAttachedShards());
    for (const CrackedGlass::Shard& s : g.Shards()) {
        ASSERT_TRUE(s.falling);
        const HvVector3 away = s.centre - HvVector3(10, 0, 0);
        ASSERT_GT(s.velocity.Dot(away), 0.0f) << "away from the hit in the world";
        ASSERT_GE(s.velocity.Length(), 5.0f - 1e-3f);
        ASSERT_LE(s.velocity.Length(), 10.0f + 1e-3f);
    }
}

TEST_F(Glass, ARepeatedHitAddsNothingAndTheCrackSpreads)
{
    CrackedGlass g(random);
    ASSERT_TRUE(g.Create(7, pane, nullptr, 0.0f, 0.0f, HvVector3(0, 0, 0), HvVector3(0, 1, 0), 1, 0.0f));
    // The squared distance from the first hit is 0.01 + 0.01 = 0.02, under the limit of 0.08, so
    // no impact is added. The next hit, at 0.64 + 0.25 = 0.89, is well outside it and counts.
    g.Hit(HvVector3(0.1f, 0, 0.1f), HvVector3(0, 1, 0), 0.0f);
    EXPECT_EQ(g.Impacts().size(), 1u) << "within 0.08 squared of the first";
    g.Hit(HvVector3(0.8f, 0, 0.5f), HvVector3(0, 1, 0), 0.0f);
    EXPECT_EQ(g.Impacts().size(), 2u);
    g.Update(0.5f, 0.5f);
    EXPECT_FALSE(g.IsShattered());
    g.Update(0.5f, 1.0f);
    EXPECT_TRUE(g.IsShattered()) << "a second after the first hit";
    // Being shattered doesn't mean that all shards have left: they come loose as the spread
    // reaches them, so the glass needs these further updates.
    for (float t = 1.1f; t < 3.0f; t += 0.1f) g.Update(0.1f, t);
    EXPECT_FALSE(g.HasAttachedShards()) << "the spread has reached every shard";
    const size_t impacts = g.Impacts().size();
    g.Hit(HvVector3(-0.8f, 0, -0.5f), HvVector3(0, 1, 0), 0.0f);
    EXPECT_EQ(g.Impacts().size(), impacts) << "nothing is left in the pane";
}

// The glass's sounds as the sound manager is asked for them.
struct GlassSounds : OrlSilentSoundMgr {
    // The object publishes itself for as long as it lives and withdraws in its destructor, so the
    // sound manager's pointer doesn't outlive it. Declare it before the glass that is to be heard.
    GlassSounds() { Publish(this); }
    ~GlassSounds() override { Publish(nullptr); }
    void PlaySound3D(const char* wave, const HvVector3& p, float volume, int32_t room) override
    {
        hits.push_back({wave, p, volume, room});
    }
    void PlayGlassBreak(const HvVector3& p, int32_t room, float size) override
    {
        breaks.push_back({"break", p, size, room});
    }
    // Both lists share this record: value is the volume for a hit and the size for a break.
    struct Played {
        std::string wave;
        HvVector3 position;
        float value;
        int32_t room;
    };
    std::vector<Played> hits, breaks;
};

TEST_F(Glass, AHitSoundsAtThePaneAndTheBreakASecondLater)
{
    pane->localPosition = HvVector3(3, 4, 5);
    pane->UpdateTransform();
    GlassSounds sounds;
    {
        CrackedGlass g(random);
        ASSERT_TRUE(g.Create(7, pane, nullptr, 0.0f, 0.0f, HvVector3(), HvVector3(0, 1, 0), 0, 0.0f));
        ASSERT_EQ(sounds.hits.size(), 1u);
        EXPECT_EQ(sounds.hits[0].wave, "a_glasshit.wav");
        EXPECT_EQ(sounds.hits[0].position, HvVector3(3, 4, 5));
        EXPECT_FLOAT_EQ(sounds.hits[0].value, 0.1f);
        EXPECT_EQ(sounds.hits[0].room, 0xFFFF) << "no room";
        g.Update(0.5f, 0.5f);
        EXPECT_TRUE(sounds.breaks.empty());
        g.Update(0.5f, 1.0f);
        ASSERT_EQ(sounds.breaks.size(), 1u) << "it breaks a second after the hit";
        EXPECT_EQ(sounds.breaks[0].position, HvVector3(3, 4, 5));
        EXPECT_FLOAT_EQ(sounds.breaks[0].value, pane->worldSphere.radius) << "as large as the pane";
        g.Update(0.5f, 1.5f);
        EXPECT_EQ(sounds.breaks.size(), 1u) << "once";
    }
    // A shatter sounds its hit and is broken at once: no later break.
    CrackedGlass shattered(random);
    ASSERT_TRUE(shattered.Create(8, pane, nullptr, 1.0f, 0.0f, HvVector3(), HvVector3(0, 1, 0), 0, 0.0f));
    EXPECT_EQ(sounds.hits.size(), 2u);
    // This is well past the second after which a cracked pane breaks. The count stays at the one
    // break of the first glass.
    shattered.Update(0.5f, 1.5f);
    EXPECT_EQ(sounds.breaks.size(), 1u);
}

TEST_F(Glass, FadesOverItsLastFiveSecondsAndEnds)
{
    CrackedGlass g(random);
    ASSERT_TRUE(g.Create(7, pane, nullptr, 0.0f, 0.0f, HvVector3(), HvVector3(0, 1, 0), 0, 0.0f));
    // Detail 0 gives a lifetime of 10 where detail 2 gave 30, so the fade starts at 0 + 10 - 5 =
    // 5.
    EXPECT_FLOAT_EQ(g.FadeTime(), 5.0f);
    device.Log().Clear();
    g.Render(nullptr, 2.0f);
    EXPECT_EQ(g.VerticesWritten(), 64u * 3);
    g.Update(0.1f, 9.9f);
    EXPECT_TRUE(g.IsActive());
    // The end is inclusive: at 9.9 the glass is still active, at exactly 10 it is gone.
    g.Update(0.1f, 10.0f);
    EXPECT_FALSE(g.IsActive());
}

// The shard mesh holds one instance per shard and writes the frame's
// vertices: each shard's corners about its centre, at the pane's scale, with
// the fade's alpha.
TEST_F(Glass, TheShardMeshPlacesEveryShard)
{
    CrackedGlass g(random);
    ASSERT_TRUE(g.Create(7, pane, nullptr, 0.0f, 0.0f, HvVector3(), HvVector3(0, 1, 0), 0, 0.0f));
    const HvBatchedMeshNode* mesh = g.ShardMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->InstanceCount(), int32_t(g.Shards().size()));
    // The small steps run past the break at one second, so shards have moved and turned by the
    // time the mesh is compared with them.
    for (float t = 0.02f; t < 1.5f; t += 0.02f) g.Update(0.02f, t);
    g.Render(nullptr, 7.5f); // half faded
    ASSERT_EQ(g.VerticesWritten(), uint32_t(g.Shards().size()) * 3);
    ASSERT_EQ(mesh->vertexData.size(), g.Shards().size() * 3);
    EXPECT_EQ(mesh->triangleCount, uint32_t(g.Shards().size()));
    int moved = 0;
    // Instance i and the vertices 3i to 3i + 2 belong to shard i. The checks hold only while the
    // mesh keeps the shards' order.
    for (size_t i = 0; i < g.Shards().size(); ++i) {
        const CrackedGlass::Shard& s = g.Shards()[i];
        EXPECT_EQ(mesh->Instance(int32_t(i)).position, s.centre);
        moved += s.falling ? 1 : 0;
        HvVector3 mid;
        for (int c = 0; c < 3; ++c) {
            const HvBatchedVertex& v = mesh->vertexData[i * 3 + c];
            mid = mid + HvVector3(v.x, v.y, v.z) * (1.0f / 3.0f);
            // At 7.5 the fade from 5 to 10 is half done: 0.5 x 255 = 127.5, rounded to 128, gives
            // alpha 0x80 over plain white.
            EXPECT_EQ(v.colour, 0x80FFFFFFu);
            EXPECT_EQ(v.u0, s.uv[c].x);
        }
        EXPECT_NEAR((mid - s.centre).Length(), 0.0f, 1e-3f) << "the corners lie about the centre";
    }
    EXPECT_GT(moved, 0) << "the shards have left the pane";
}

// All of a pane's shards are one member of the pane's vertex batch: one
// managed buffer made with the pane, one call a frame drawing every shard
// from it, and nothing made again frame after frame.
TEST_F(Glass, DrawsItsShardsThroughItsVertexBatchInOneCall)
{
    // The log is cleared before Create, so the one buffer counted below is the one made with the
    // glass.
    device.Log().Clear();
    CrackedGlass g(random);
    ASSERT_TRUE(g.Create(7, pane, nullptr, 0.0f, 0.0f, HvVector3(), HvVector3(0, 1, 0), 0, 0.0f));
    const HvBatchedMeshNode* mesh = g.ShardMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->batch, nullptr);
    EXPECT_EQ(mesh->batch->memberCount, 1u);
    EXPECT_EQ(mesh->batch->vertexType, 1u);
    const uint32_t shards = uint32_t(g.Shards().size());
    ASSERT_EQ(worldtest::CountCalls(device.Log(), "CreateVertexBuffer"), 1);
    const D3D8Call* vb = worldtest::LastCall(device.Log(), "CreateVertexBuffer");
    // The first argument is the length in bytes: 64 shards of 3 vertices at 32 bytes each make
    // 6144. The fourth is the memory pool.
    EXPECT_EQ(vb->args[0], shards * 3 * 32);
    EXPECT_EQ(vb->args[3], uint32_t(D3DPOOL_MANAGED)) << "kept over a device reset";
    for (int frame = 0; frame < 3; ++frame) {
        device.Log().Clear();
        g.Render(nullptr, 2.0f + 0.02f * float(frame));
        EXPECT_EQ(worldtest::CountCalls(device.Log(), "CreateVertexBuffer"), 0);
        ASSERT_EQ(worldtest::CountCalls(device.Log(), "DrawPrimitive"), 1);
        const D3D8Call* draw = worldtest::LastCall(device.Log(), "DrawPrimitive");
        EXPECT_EQ(draw->args[0], uint32_t(D3DPT_TRIANGLELIST));
        // Drawing starts at vertex 0 and the count is in triangles, one for each shard, so this
        // single call covers the whole buffer.
        EXPECT_EQ(draw->args[1], 0u);
        EXPECT_EQ(draw->args[2], shards);
        EXPECT_EQ(g.VerticesWritten(), shards * 3);
    }
    // A device release keeps the managed buffer: the next frame draws again.
    g.ReleaseDeviceObjects();
    g.RestoreDeviceObjects();
    device.Log().Clear();
    g.Render(nullptr, 2.5f);
    EXPECT_EQ(worldtest::CountCalls(device.Log(), "DrawPrimitive"), 1);
}

TEST_F(Glass, APaneThatGoesEndsTheEffect)
{
    CrackedGlass g(random);
    ASSERT_TRUE(g.Create(7, pane, nullptr, 0.0f, 0.0f, HvVector3(), HvVector3(0, 1, 0), 0, 0.0f));
    delete pane;
    // TearDown deletes whatever this pointer holds, so without the null the pane would be deleted
    // twice.
    pane = nullptr;
    g.Update(0.1f, 0.1f);
    EXPECT_FALSE(g.IsActive());
}

TEST_F(Glass, FallingShardsComeToRestFlat)
{
    struct Ground : OrlEffectWorld {
        bool GetGroundHeight(const HvVector3&, float& h) override
        {
            h = -2.0f;
            return true;
        }
    } ground;
    OrlEffectWorld::Install(&ground);
    CrackedGlass g(random);
    ASSERT_TRUE(g.Create(7, pane, nullptr, 0.0f, 0.0f, HvVector3(), HvVector3(0, 1, 0), 0, 0.0f));
    // The fall is followed for nearly nine seconds, short of the lifetime of 10, so the shards are
    // still there to be looked at.
    for (float t = 0.02f; t < 9.0f; t += 0.02f) g.Update(0.02f, t);
    // The ground is a local object, so it is taken out before any check can leave the test and let
    // it die while installed.
    OrlEffectWorld::Install(nullptr);
    int landed = 0;
    for (const CrackedGlass::Shard& s : g.Shards()) {
        if (!s.landed) continue;
        ++landed;
        // A landed shard's centre rests 0.01 above the ground at -2, to within 0.05.
        ASSERT_NEAR(s.centre.z, -1.99f, 0.05f);
        // Lying flat: the pane's normal (y) turned onto up.
        HvVector3 n;
        HvMatrix3::Transform(n, s.rotation, HvVector3(0, 1, 0));
        // The absolute value is taken because a shard may come to lie on either face.
        ASSERT_NEAR(std::fabs(n.z), 1.0f, 1e-3f);
    }
    EXPECT_GT(landed, 32);
}

TEST_F(Glass, SavedAndRead)
{
    CrackedGlass g(random);
    ASSERT_TRUE(g.Create(7, pane, nullptr, 0.0f, 0.0f, HvVector3(0.3f, 0, 0), HvVector3(0, 1, 0), 0, 4.0f));
    g.Update(0.1f, 4.1f);
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(g.Write(out));
    CrackedGlass back(random);
    std::istringstream in(out.str(), std::ios::binary);
    ASSERT_TRUE(back.Read(in));
    EXPECT_TRUE(back.IsActive());
    EXPECT_EQ(back.GlassId(), 7);
    EXPECT_EQ(back.Shards().size(), g.Shards().size());
    EXPECT_EQ(back.Impacts().size(), 1u);
    EXPECT_FLOAT_EQ(back.FadeTime(), g.FadeTime());
    std::ostringstream again(std::ios::binary);
    back.Write(again);
    // Writing what was read must give the same bytes, which catches a field lost or altered on the
    // way even where no accessor shows it.
    EXPECT_EQ(again.str(), out.str());
    const std::string bytes = out.str();
    // The stream is cut at every 97th length, from empty upwards. A read that runs short must fail
    // and leave the object inactive.
    for (size_t n = 0; n < bytes.size(); n += 97) {
        CrackedGlass c(random);
        std::istringstream cut(bytes.substr(0, n), std::ios::binary);
        EXPECT_FALSE(c.Read(cut)) << n;
        EXPECT_FALSE(c.IsActive());
    }
    // A shard count past the cap is refused.
    std::string big = bytes;
    // The fields before the count add up to 2 + 20 + 4 + 48 = 74 bytes. A change to the stream
    // form ahead of the count has to be followed here, or the test would damage some other field.
    const size_t countAt = 2 + 4 * 5 + 4 + 4 * 12; // the bytes before the shard count
    big[countAt] = char(0x91);
    big[countAt + 1] = char(0x01); // 401
    CrackedGlass c(random);
    std::istringstream bad(big, std::ios::binary);
    EXPECT_FALSE(c.Read(bad));
}

// The committed fixture (the fuzz target's seed): the 2 x 1.5 pane cracked
// at detail 0 a tenth of a second ago. CORVANE_UPDATE_GOLDEN=1 writes it anew.
TEST_F(Glass, TheSavedFormFixtureReads)
{
    const std::string path = std::string(CORVANE_EFFECTS_FUZZ_CORPUS) + "/CrackedGlassRead/rectangle_cracked";
    // The host id is part of what is saved, so it has to be the one in the stored file. The pane
    // is registered again for the new id to be found on reading.
    pane->hostId = 5; // the fuzz target's pane
    EffectManager::RegisterHost(pane);
    CrackedGlass g(random);
    ASSERT_TRUE(g.Create(7, pane, nullptr, 0.0f, 0.0f, HvVector3(0.3f, 0, 0), HvVector3(0, 1, 0), 0, 4.0f));
    g.Update(0.1f, 4.1f);
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(g.Write(out));
    const std::string bytes = worldtest::PinnedFixture(path, out.str());
    ASSERT_FALSE(bytes.empty()) << path;
    EXPECT_EQ(bytes, out.str());
    // The head: not shattered, shards attached, glass id 7, times 4, 10, 9.
    EXPECT_EQ(bytes.substr(0, 6), std::string("\0\x01\x07\0\0\0", 6));
    CrackedGlass back(random);
    std::istringstream in(bytes, std::ios::binary);
    ASSERT_TRUE(back.Read(in));
    EXPECT_FLOAT_EQ(back.CreationTime(), 4.0f);
    EXPECT_FLOAT_EQ(back.Lifetime(), 10.0f);
    EXPECT_EQ(back.Shards().size(), 64u);
}

TEST_F(Glass, TheManagersServices)
{
    // The manager is one shared object. The test deletes it at the end only if it wasn't there
    // before, so other tests keep theirs.
    const bool made = OrlEffectsMgr::Existing() == nullptr;
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    mgr->Reset(false, true);
    HvGeometryNode* other = MakePane(1.0f, 1.0f);
    ASSERT_TRUE(mgr->AddCrackedGlass(other, 42, nullptr, 0.0f, 0.0f, HvVector3(), HvVector3(0, 1, 0)));
    EXPECT_GE(other->hostId, 0) << "made an effect host";
    EXPECT_TRUE(mgr->HasCrackedGlass(42));
    EXPECT_TRUE(mgr->IsGlassCracked(42));
    EXPECT_FALSE(mgr->IsGlassCracked(41));
    HvGeometryNode empty;
    EXPECT_FALSE(mgr->AddCrackedGlass(&empty, 43, nullptr, 0.0f, 0.0f, HvVector3(), HvVector3(0, 1, 0)));
    EXPECT_EQ(mgr->CrackedGlassCount(), 1);
    std::ostringstream out(std::ios::binary);
    mgr->Write(out);
    std::istringstream in(out.str(), std::ios::binary);
    // The manager still holds glass 42 when it reads its own stream. The count stays at 1, so
    // reading replaces what is there and doesn't add to it.
    mgr->Read(in);
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(mgr->CrackedGlassCount(), 1);
    delete other; // the pane goes: the manager's next update ends its glass
    mgr->UpdateEffectsAt(0.1f, 0.1f, nullptr);
    EXPECT_EQ(mgr->CrackedGlassCount(), 0);
    mgr->Reset(false, true);
    if (made) delete mgr;
}

} // namespace
