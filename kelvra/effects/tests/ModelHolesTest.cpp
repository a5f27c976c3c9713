// Holes and scorches on object models: the tree's save form word by word, a
// round trip through the ring (the cursor moves on), a hole no slot holds,
// clearing twice, damaged streams refused, the scorch kinds and radii.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "effects/OrlEffectsMgr.h"
#include "effects/tests/RecordingManager.h"
#include "foundation/HvStreamIO.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/device/HvRendererStateSets.h"

using namespace effectmsg;

namespace {

// A geometry of four positions and one own part (two faces).
HvGeometryNode* Panel(const char* name, const HvVector3& at)
{
    // The positions are the corners of a unit square in the plane z = 0, with bit 0 of k as x and
    // bit 1 as y: k = 2 gives (0, 1, 0). Vertex k of the part uses position k, so the part needs
    // all four.
    auto* g = new HvGeometryNode;
    g->name = HvString(name);
    g->positions.SetSizeNoCopy(4);
    for (int32_t k = 0; k < 4; ++k) g->positions[k] = HvVector3(float(k & 1), float(k >> 1), 0.0f);
    auto* part = new HvMeshPart;
    part->SetVertexCount(4);
    for (int32_t k = 0; k < 4; ++k) part->Vertex(k).positionIndex = uint32_t(k);
    part->SetFaceCount(2);
    g->AddPart(part);
    g->refCount = 1;
    g->localPosition = at;
    g->UpdateBounds();
    g->UpdateTransform();
    return g;
}

// A dynamic part on three of the geometry's positions, as a scorch makes.
HvMeshPart* AddDynamicPart(HvGeometryNode& g)
{
    auto* part = new HvMeshPart;
    part->SetVertexCount(3);
    // The three vertices use positions 1, 2 and 3. The highest index, 3, needs a geometry with at
    // least four positions, which the tests on shared positions and on a too small geometry both
    // rely on.
    for (int32_t k = 0; k < 3; ++k) part->Vertex(k).positionIndex = uint32_t(k + 1);
    part->Vertex(2).uv[0] = {0.25f, 0.75f};
    part->SetFaceCount(1);
    part->Faces()[0].corner[1] = 1;
    part->Faces()[0].corner[2] = 2;
    // This flag is what DynamicParts counts. The part from Panel never gets it, so the two kinds
    // can be told apart on one geometry.
    part->SetFlag34(1, 0);
    g.AddPart(part);
    return part;
}

std::vector<uint32_t> Words(const std::string& bytes)
{
    // One to three bytes left over at the end are dropped by the division, so a stream that isn't
    // a multiple of four still gives its leading words.
    std::vector<uint32_t> w(bytes.size() / 4);
    if (!w.empty()) std::memcpy(w.data(), bytes.data(), w.size() * 4);
    return w;
}

int32_t DynamicParts(const HvGeometryNode& g)
{
    int32_t n = 0;
    for (const HvMeshPart* p : g.parts) n += p->flag34 ? 1 : 0;
    return n;
}

// Parts carry render-state sets (their stream form writes one).
struct StateSets {
    rendertest::CountingDevice device;
    // Member initialisers run before the constructor's body, so this keeps the binding from before
    // Install. The destructor puts it back while the device member still exists.
    HvStateSetBinding* before = HvGraphNode::StateSetBinding();
    StateSets() { HvRendererStateSets::Install(); }
    ~StateSets() { HvGraphNode::InstallStateSetBinding(before); }
};

struct ModelHoles : RecordingManager {
    // Declared before root, so it is destroyed after it: the tree and its parts go while the
    // state-set binding is still installed.
    StateSets sets;
    HvNode root;
    HvNode* arm = new HvNode;
    void SetUp() override
    {
        RecordingManager::SetUp();
        mgr->PrepareMission();
        root.AddChild(arm);
    }
    void TearDown() override
    {
        // The marks come off while the tree and the manager's set-up are both still there; root is
        // only destroyed after this function has run.
        mgr->ClearModelHoles(&root);
        RecordingManager::TearDown();
    }
    std::string Write()
    {
        std::ostringstream out(std::ios::binary);
        mgr->WriteModelHoles(out, &root);
        return out.str();
    }
    int32_t Holes(const HvNode& n) const
    {
        // Only direct children are counted, and by name alone. Holes under arm need a call of
        // their own, and a geometry with this name counts even if no ring slot holds it.
        int32_t count = 0;
        for (const HvTransformNode* c : n.children) count += c->name == HvString("bullethole") ? 1 : 0;
        return count;
    }
};

// Each group writes its hole count, a flag for a dynamic block and its saved word, then its child
// groups follow. Here that is 0, 0, 7 for root and 0, 0, 9 for arm; once arm is dynamic its two
// zeros stay and the 9 is left out.
TEST_F(ModelHoles, AModelWithoutMarksWritesZerosAndItsWordsPerGroup)
{
    root.savedWord = 7;
    arm->savedWord = 9;
    EXPECT_EQ(Words(Write()), (std::vector<uint32_t>{0, 0, 7, 0, 0, 9}));
    arm->SetFlag34(1, 0); // a dynamic node keeps no word
    EXPECT_EQ(Words(Write()), (std::vector<uint32_t>{0, 0, 7, 0, 0}));
}

TEST_F(ModelHoles, AGeometryWithOnlyItsOwnPartsWritesAnEmptyBlockThatReadsBackAsNothing)
{
    HvGeometryNode* body = Panel("body", HvVector3());
    root.AddChild(body);
    const std::string bytes = Write();
    // Root has no holes, flag 1 because it has a geometry child, a count of 0 dynamic parts and
    // saved word 0; the last three zeros are arm's.
    EXPECT_EQ(Words(bytes), (std::vector<uint32_t>{0, 1, 0, 0, 0, 0, 0}));
    std::istringstream in(bytes, std::ios::binary);
    ASSERT_TRUE(mgr->ReadModelHoles(in, &root));
    EXPECT_EQ(body->parts.Count(), 1);
}

TEST_F(ModelHoles, HolesAndScorchesGoOffAndComeBackThroughTheRing)
{
    HvGeometryNode* body = Panel("body", HvVector3());
    root.AddChild(body);
    HvGeometryNode* hand = Panel("hand", HvVector3(0, 0, 1));
    arm->AddChild(hand);
    AddDynamicPart(*body);
    root.savedWord = 0x12345678;
    mgr->PlaceBulletHole(HvVector3(1, 2, 3), HvVector3(0, 0, 1), 3, &root);
    mgr->PlaceBulletHole(HvVector3(-1, 0, 0.5f), HvVector3(1, 0, 0), 22, &root);
    mgr->PlaceBulletHole(HvVector3(0, 1, 0), HvVector3(0, -1, 0), 4, arm);
    ASSERT_EQ(mgr->BulletHoles().Cursor(), 3);
    std::vector<HvVector3> placed;
    // Taken from the slots before clearing, as these are the lifted positions that the reread
    // holes must reach again.
    for (int32_t i = 0; i < 3; ++i) placed.push_back(mgr->BulletHoles().Slot(i).node->localPosition);

    const std::string bytes = Write();
    const std::vector<uint32_t> w = Words(bytes);
    ASSERT_GE(w.size(), 15u);
    EXPECT_EQ(w[0], 2u);
    EXPECT_EQ(w[1], 3u) << "the surface from the slot";
    // A hole takes seven words: surface, position and direction. The first starts at word 1, so
    // its z is word 4; the second starts at word 8, and the dynamic block at 1 + 2 * 7 = 15.
    float z = 0;
    std::memcpy(&z, &w[4], 4);
    EXPECT_NEAR(z, 3.0f, 1e-5f) << "written 0.02 behind the quad, where it was hit";
    EXPECT_EQ(w[8], 22u);
    EXPECT_EQ(w[15], 1u) << "the dynamic block follows";
    EXPECT_EQ(w[16], 1u) << "one dynamic part";

    mgr->ClearModelHoles(&root);
    EXPECT_EQ(Holes(root), 0);
    EXPECT_EQ(Holes(*arm), 0);
    EXPECT_EQ(DynamicParts(*body), 0);
    EXPECT_EQ(body->parts.Count(), 1) << "the model's own part stays";
    // Wiped so that the value checked at the end can only come from the stream.
    root.savedWord = 0;

    std::istringstream in(bytes, std::ios::binary);
    ASSERT_TRUE(mgr->ReadModelHoles(in, &root));
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof()) << "the whole form is read";
    EXPECT_EQ(mgr->BulletHoles().Cursor(), 6) << "reading takes the next slots";
    EXPECT_EQ(Holes(root), 2);
    EXPECT_EQ(Holes(*arm), 1);
    for (int32_t i = 0; i < 3; ++i) {
        // Slots 3 to 5 match placed 0 to 2 because the placing order equals the writing order:
        // root's two holes, then arm's. Clearing did not move the cursor back.
        const BulletHoleSlot& slot = mgr->BulletHoles().Slot(3 + i);
        EXPECT_NEAR((slot.node->localPosition - placed[size_t(i)]).Length(), 0.0f, 1e-5f) << i;
    }
    EXPECT_EQ(mgr->BulletHoles().Slot(3).surface, 3);
    EXPECT_EQ(mgr->BulletHoles().Slot(4).surface, 22);
    ASSERT_EQ(DynamicParts(*body), 1);
    const HvMeshPart* back = body->parts[1];
    EXPECT_EQ(back->VertexCount(), 3);
    // Vertex 2 was made with position index 3. Comparing addresses shows that the part points into
    // the geometry's array and has no copy.
    EXPECT_EQ(back->GetPositionPointer(2), &body->positions[3]) << "on the geometry's own positions";
    EXPECT_FLOAT_EQ(back->Vertex(2).uv[0].v, 0.75f);
    EXPECT_EQ(root.savedWord, 0x12345678u);
}

TEST_F(ModelHoles, AHoleNoSlotHoldsIsWrittenWithSurfaceZero)
{
    // The writer finds holes by node name, so this geometry is written as one although
    // PlaceBulletHole never made it.
    HvGeometryNode* stray = Panel("bullethole", HvVector3(0, 0, 2));
    root.AddChild(stray);
    const std::vector<uint32_t> w = Words(Write());
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(w[0], 1u);
    EXPECT_EQ(w[1], 0u);
}

TEST_F(ModelHoles, ClearingTwiceIsHarmless)
{
    HvGeometryNode* body = Panel("body", HvVector3());
    root.AddChild(body);
    AddDynamicPart(*body);
    mgr->PlaceBulletHole(HvVector3(1, 2, 3), HvVector3(0, 0, 1), 1, &root);
    HvGeometryNode* quad = mgr->BulletHoles().Slot(0).node;
    // One reference is the ring's and one the parent's. Clearing gives back the parent's only, and
    // a second clearing finds no child and must not lower the count again.
    ASSERT_EQ(quad->refCount, 2);
    mgr->ClearModelHoles(&root);
    EXPECT_EQ(quad->refCount, 1) << "the ring's own reference stays";
    EXPECT_EQ(quad->parent, nullptr);
    mgr->ClearModelHoles(&root);
    EXPECT_EQ(quad->refCount, 1);
    EXPECT_EQ(body->parts.Count(), 1);
    EXPECT_EQ(Holes(root), 0);
}

TEST_F(ModelHoles, DamagedFormsAreRefused)
{
    HvGeometryNode* body = Panel("body", HvVector3());
    root.AddChild(body);
    AddDynamicPart(*body);
    mgr->PlaceBulletHole(HvVector3(1, 2, 3), HvVector3(0, 0, 1), 1, &root);
    const std::string good = Write();
    mgr->ClearModelHoles(&root);
    // Overwrites one word of the good form. With one hole the words are: 0 the hole count, 1 to 7
    // the hole, 8 the block flag, 9 the dynamic part count.
    auto with = [&](size_t word, uint32_t value) {
        std::string s = good;
        std::memcpy(&s[word * 4], &value, 4);
        return s;
    };
    struct Case {
        const char* name;
        std::string bytes;
        HvNode* tree;
        int32_t parts = 0; // dynamic parts read before the damage
    };
    HvNode bare; // no geometry child to take a dynamic block
    // The form ends with root's saved word (4 bytes) and arm's three words (12 bytes). Cutting 30
    // bytes therefore reaches 14 bytes into the dynamic part, while cutting 12 removes just arm's
    // words, so root's part has already been added. 1000 holes would need 28000 bytes.
    const Case cases[] = {
        {"Empty", "", &root},
        {"ShortInTheHoles", good.substr(0, 10), &root},
        {"TooManyHoles", with(0, OrlEffectsMgr::kMostModelHoles + 1), &root},
        {"MoreHolesThanBytes", with(0, 1000), &root},
        {"TooManyDynamicParts", with(9, OrlEffectsMgr::kMostDynamicParts + 1), &root},
        {"ShortInTheDynamicPart", good.substr(0, good.size() - 30), &root},
        {"NoGeometryForTheBlock", good, &bare},
        {"NoGroupChild", good.substr(0, good.size() - 12), &root, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.bytes, std::ios::binary);
        EXPECT_FALSE(mgr->ReadModelHoles(in, c.tree));
        EXPECT_EQ(DynamicParts(*body), c.parts) << "a damaged block adds no part";
        // A refused read can leave behind what it took before the damage, as the last case does
        // with one part; the next case needs the body without it.
        mgr->ClearModelHoles(&root);
    }
    // A part on positions the geometry lacks (it uses the fourth of four).
    HvGeometryNode small;
    small.positions.SetSizeNoCopy(2);
    AddDynamicPart(*body);
    std::ostringstream one(std::ios::binary);
    OrlEffectsMgr::WriteDynamicParts(one, body);
    std::istringstream in(one.str(), std::ios::binary);
    EXPECT_FALSE(OrlEffectsMgr::ReadDynamicParts(in, &small));
    EXPECT_EQ(small.parts.Count(), 0);
}

TEST_F(ModelHoles, ExplosionsScorchTheGeometriesTheirSphereMeets)
{
    root.AddChild(Panel("body", HvVector3()));
    arm->AddChild(Panel("hand", HvVector3(0, 0, 1)));
    root.AddChild(Panel("far", HvVector3(50, 0, 0)));
    root.AddChild(Panel("bullethole", HvVector3(0, 0, 0)));
    // The sphere test needs current world positions, also for the panel nested under arm.
    root.UpdateTransform();
    // The point lies 0.5 from both the body's plane and the hand's, hence two scorches. The far
    // panel is out of reach, and the one named as a bullet hole is skipped although it is near.
    // Kinds 0, 3 and 5 scorch nothing.
    struct Case {
        int32_t kind;
        int32_t scorched;
        float radius;
    } cases[] = {{1, 2, 3.0f}, {2, 2, 4.0f}, {3, 0, 0.0f}, {4, 2, 3.0f}, {0, 0, 0.0f}, {5, 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Log().clear();
        EXPECT_EQ(mgr->ScorchModel(&root, HvVector3(0.5f, 0.5f, 0.5f), c.kind), c.scorched);
        ASSERT_EQ(Log().size(), size_t(c.scorched));
        for (const Made& m : Log()) {
            EXPECT_EQ(m.family, 0);
            EXPECT_EQ(m.kind, 2) << "the room scorch's decal";
            EXPECT_FLOAT_EQ(m.size, c.radius);
        }
    }
}

} // namespace

namespace {

TEST_F(ModelHoles, RegisteredModelsTakeTheBlastsScorchUntilReleased)
{
    root.AddChild(Panel("body", HvVector3()));
    root.UpdateTransform();
    mgr->RegisterModel(&root, nullptr);
    mgr->RegisterModel(&root, nullptr); // once, however often registered
    Log().clear();
    // The result counts scorched geometries, so a model held twice would give 2 here.
    EXPECT_EQ(mgr->ScorchRegisteredModels(HvVector3(0.5f, 0.5f, 0.5f), 2), 1);
    EXPECT_EQ(Log().size(), 1u);
    EXPECT_EQ(mgr->ScorchRegisteredModels(HvVector3(90, 0, 0), 2), 0) << "too far";
    mgr->ReleaseModel(&root);
    EXPECT_EQ(mgr->ScorchRegisteredModels(HvVector3(0.5f, 0.5f, 0.5f), 2), 0);
}

} // namespace
