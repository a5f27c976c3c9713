// The decal element and the ten decal definitions: the definitions' table
// and what their loads take from the images, the decal's frame, room decals
// (built at once or after the delay, flip-book, keep, growth by 1 / p) and
// candidate decals (at most 4 a target), the stream form and the restore.
#include "effects/elements/DecalEffectDefinitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "effects/tests/EffectTestKinds.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "render/surfaces/HvSurface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/tests/StateSetStub.h"
#include "effects/elements/TextureAnimationSettings.h"
#include "testing/SampleParticles.h"
#include "CorvaneBuildPaths.h"

namespace {

// Set word 1: a texture the projection can take.
class DecalSets : public StateSetStub {
public:
    int32_t ProjectionTexture(const HvRenderStateSet* set) override { return Of(set)->word == 1 ? 0 : -1; }
};

// Surfaces made from a table of image settings; a name without an entry
// cannot be had. Texture states are the surfaces themselves.
class DecalImages : public HvEffectResources {
public:
    // An entry left as {} has no frames, a cycle of 0 and the factors 2 and 3, which stands for a
    // plain image. The tests tell loaded values from defaults by giving one image other factors.
    struct Image {
        std::vector<std::string> frames;
        float cycle = 0.0f;
        uint32_t source = 2, destination = 3;
    };
    HvSurface* AcquireSurface(const HvString& name) override
    {
        acquired.push_back(name.CStr());
        auto it = images.find(name.CStr());
        // A frame name such as decal_effect3_f1.hvb gets a surface without an entry of its own, so
        // the table need only list the images that own frames. A name without "_f", such as
        // decal_effect7.hvb once its entry is erased, gives null.
        if (it == images.end() && std::string(name.CStr()).find("_f") == std::string::npos) return nullptr;
        auto* s = new HvSurface(name.CStr());
        s->images.resize(1);
        if (it != images.end()) {
            HvImageProperties& p = s->images[0].properties;
            for (const std::string& f : it->second.frames) p.strings.Append(HvString(f.c_str()));
            // The loads read the settings from these fields: pairG[0] is the cycle in seconds,
            // wordB the source factor and wordC the destination factor.
            p.pairG[0] = it->second.cycle;
            p.wordB = it->second.source;
            p.wordC = it->second.destination;
        }
        // Counted only once a surface is really handed out, so a refused name leaves the count
        // alone and live equals the surfaces not yet given back.
        ++live;
        return s;
    }
    void ReleaseSurface(HvSurface* s) override
    {
        --live;
        delete s;
    }
    // The state is the same pointer as its surface, so ReleaseTextureState must not delete it:
    // ReleaseSurface does that once. It also lets a test cast a decal's frame back to HvSurface
    // and read its name.
    void* MakeTextureState(HvSurface* s) override { return s; }
    void ReleaseTextureState(void*) override {}
    HvNode* LoadModel(const HvString&) override { return nullptr; }
    HvNode* CloneModel(const HvNode*) override { return nullptr; }
    void DeleteModel(HvNode*) override {}
    void* LoadBillboardModel(const HvString&) override { return nullptr; }
    void ReleaseBillboardModel(void*) override {}
    std::map<std::string, Image> images;
    std::vector<std::string> acquired;
    int live = 0;
};

// The log callback is a plain function with no argument for a target, so the running fixture
// points this at its own lines. While it is null, lines are dropped.
std::vector<std::string>* g_decalLines = nullptr;
void CaptureDecal(const char* text)
{
    if (g_decalLines) g_decalLines->push_back(text);
}

// A floor square from (-2, -2) to (2, 2) at z = 0, facing up: two faces.
HvGeometryNode* DecalFloor(uint32_t word = 1)
{
    // The caller owns the node: TearDown deletes the room's floor, and the candidate test holds
    // its own in a unique_ptr.
    auto* g = new HvGeometryNode;
    // Counterclockwise as seen from +z, which agrees with the upward plane given to both faces
    // below. The faces share the diagonal from corner 0 to corner 2.
    const HvVector3 c[4] = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};
    for (const HvVector3& p : c) g->positions.Append(p);
    auto* part = new HvMeshPart;
    part->SetVertexCount(4);
    part->SetFaceCount(2);
    // Vertex k uses position k, so the face corners below can be read as either.
    for (uint32_t k = 0; k < 4; ++k) part->SetPositionIndex(int32_t(k), k);
    const uint32_t corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int f = 0; f < 2; ++f) {
        for (int k = 0; k < 3; ++k) part->Faces()[f].corner[k] = corners[f][k];
        part->Faces()[f].plane = HvPlane(HvVector3(0, 0, 1), 0.0f);
    }
    // Word 1 is the value DecalSets accepts. A floor made with another word would report no
    // texture to project on.
    StateSetStub::Of(part->stateSet)->word = word;
    g->AddPart(part);
    g->UpdateBounds();
    g->UpdateTransform();
    return g;
}

// SetUp installs the images, the definitions and a scene of one room, but loads nothing. A test
// calls Load itself, so that it can change the image table first, and then builds decals from
// FloorRequest.
struct Decals : ::testing::Test {
    DecalSets sets;
    DecalImages images;
    EffectManager library;
    std::vector<std::string> lines;
    HvScene scene;
    // The scene that was current before the test; TearDown makes it current again.
    HvScene* before = nullptr;
    HvRoom* room = nullptr;

    void SetUp() override
    {
        HvLog::CreateGlobal();
        HvLog::Get()->SetCallback(&CaptureDecal);
        g_decalLines = &lines;
        images.images["white.hvb"] = {};
        // Four frames, a cycle of one second and factors 5 and 6. These differ from the defaults 2
        // and 3, so a load that ignored the image would show.
        images.images["decal_effect3.hvb"] = {{"decal_effect3_f1.hvb", "decal_effect3_f2.hvb",
                                                "decal_effect3_f3.hvb", "decal_effect3_f4.hvb"},
                                               1.0f, 5, 6};
        images.images["decal_effect7.hvb"] = {};
        images.images["decal_effect9.hvb"] = {};
        images.images["decal_effect10.hvb"] = {};
        EffectManager::SetResources(&images);
        HvDecalEffects::ResetLogMarks();
        HvDecalEffects::Install();
        room = new HvRoom;
        room->geometry = DecalFloor();
        // The room takes index 0 of the scene, which is the roomId in FloorRequest. The round trip
        // relies on this to find the room again from its saved id.
        scene.rooms.Append(room);
        before = HvScene::Current();
        HvScene::SetCurrent(&scene);
    }
    // Call this after any change to the image table, as the definitions take their frames, cycle
    // and factors from the images here.
    void Load()
    {
        library.Initialize();
        EffectManager::LoadSharedResources();
    }
    void TearDown() override
    {
        // Elements go first, while the library, the resources and the room they refer to still
        // exist. The registrations after that are static and would outlast the fixture, with
        // pointers to its members left in them.
        HvDecalElement::Class::ReleaseAll(false);
        library.Shutdown();
        EffectManager::SetFamilyTypes(0, nullptr, 0);
        HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::Decal), nullptr);
        EffectManager::ClearRegistries();
        EffectManager::SetResources(nullptr);
        HvScene::SetCurrent(before);
        // The scene forgets the room before the room is deleted, and the room forgets its floor
        // before its own destructor runs, so neither is left with a pointer to freed memory.
        scene.rooms.SetSize(0);
        delete room->geometry;
        room->geometry = nullptr;
        delete room;
        // lines is a member of the fixture, so the global is cleared before the fixture goes.
        // Anything logged from here on is dropped.
        g_decalLines = nullptr;
        HvLog::Get()->SetCallback(nullptr);
        HvLog::DestroyGlobal();
    }
    // A floor decal at the origin, projected down, 2 by 2.
    HvDecalRequest FloorRequest(float delay = 0.0f)
    {
        HvDecalRequest r;
        r.position = HvVector3(0, 0, 0);
        r.normal = HvVector3(0, 0, 1);
        r.room = room;
        r.roomId = 0;
        // The floor is 4 by 4, twice the decal's size each way, so texture coordinates on it run
        // from -0.5 to 1.5 and the mark itself covers 0 to 1.
        r.width = r.height = 2.0f;
        r.nearDepth = 0.1f;
        r.farDepth = 1.0f;
        r.delay = delay;
        return r;
    }
};

} // namespace

TEST_F(Decals, DefinitionTable)
{
    Load();
    // The columns a, b and c are compared with projectionKind, backFaceTest and clip, flag and
    // threshold with facingLimitSet and facingLimit.
    struct {
        int32_t index;
        const char* image;
        uint8_t keep, grow, option;
        uint32_t a, b, c;
        uint8_t flag;
        float threshold;
    } rows[] = {{0, "white.hvb", 1, 0, 0, 1, 0, 1, 0, -0.05f},        {2, "decal_effect3.hvb", 1, 0, 0, 2, 1, 1, 0, -0.05f},
                {6, "decal_effect7.hvb", 1, 0, 0, 1, 1, 1, 1, -0.1f}, {7, "white.hvb", 1, 1, 0, 1, 0, 1, 0, -0.05f},
                {8, "decal_effect9.hvb", 0, 0, 1, 1, 1, 1, 0, -0.05f}, {9, "decal_effect10.hvb", 0, 0, 1, 1, 1, 1, 0, -0.05f}};
    for (const auto& row : rows) {
        EXPECT_STREQ(HvDecalEffects::ImageName(row.index), row.image);
        // With a delay of 500 and no Update the decal stays unbuilt, so Create returns a live
        // element whose settings can be read whatever a build would have done.
        HvDecalRequest r = FloorRequest(500.0f);
        HvDecalElement* e = HvDecalEffects::Create(row.index, r);
        ASSERT_NE(e, nullptr) << row.index;
        EXPECT_EQ(e->effectIndex, row.index);
        EXPECT_EQ(e->keep, row.keep) << row.index;
        EXPECT_EQ(e->grow, row.grow) << row.index;
        EXPECT_EQ(e->builderOption, row.option) << row.index;
        EXPECT_EQ(e->projectionKind, row.a) << row.index;
        EXPECT_EQ(e->backFaceTest, row.b) << row.index;
        EXPECT_EQ(e->clip, row.c) << row.index;
        EXPECT_EQ(e->facingLimitSet, row.flag) << row.index;
        EXPECT_FLOAT_EQ(e->facingLimit, row.threshold) << row.index;
    }
    // Image 3's four frames and blend factors; a plain image is one frame of 1000 ms.
    const HvDecalEffects::Loaded three = HvDecalEffects::LoadedOf(2);
    EXPECT_EQ(three.frameCount, 4);
    // The image gives its cycle in seconds and the loaded record holds milliseconds: 1.0 becomes
    // 1000.
    EXPECT_FLOAT_EQ(three.cycle, 1000.0f);
    EXPECT_EQ(three.sourceBlend, 5u);
    EXPECT_EQ(three.destinationBlend, 6u);
    HvDecalElement* e3 = HvDecalEffects::Create(2, FloorRequest(500.0f));
    ASSERT_EQ(e3->FrameCount(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        // The cast holds because DecalImages uses the surface itself as its texture state. Frame i
        // counts from 0 while the names count from 1, so frames[0] is decal_effect3_f1.hvb.
        auto* s = static_cast<HvSurface*>(e3->frames[i]);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::string(s->name.CStr()), "decal_effect3_f" + std::to_string(i + 1) + ".hvb");
    }
    const HvDecalEffects::Loaded white = HvDecalEffects::LoadedOf(0);
    EXPECT_EQ(white.frameCount, 1);
    // The entry for white.hvb has no frames and a cycle of 0. The load turns that into the image
    // itself as one frame, with 1000 as the cycle.
    EXPECT_FLOAT_EQ(white.cycle, 1000.0f);
    int held = 0;
    // Shared slots may be empty, so only the filled ones are counted. If a load kept the image it
    // opened to read the settings, live would be higher than this sum.
    for (int32_t i = 0; i < EffectManager::SharedSurfaceCount(); ++i) held += EffectManager::GetSharedSurface(i) != nullptr;
    EXPECT_EQ(images.live, held) << "each image given back after its load";
}

TEST_F(Decals, ImageThatCannotBeHadGivesNoFrames)
{
    // The entry must go before Load, since the images are asked for there.
    images.images.erase("decal_effect7.hvb");
    Load();
    const HvDecalEffects::Loaded l = HvDecalEffects::LoadedOf(6);
    EXPECT_EQ(l.frameCount, 0);
    EXPECT_EQ(l.cycle, 0.0f);
    EXPECT_EQ(l.sourceBlend, 0u);
    EXPECT_EQ(l.destinationBlend, 0u);
    int logged = 0;
    // Each line that names the image adds 1, so the sum must be exactly 1: the failure is
    // reported, and not again for the same image.
    for (const std::string& s : lines) logged += s.find("decal_effect7.hvb") != std::string::npos;
    EXPECT_EQ(logged, 1);
    // Its decal still builds, with no frame and a cycle of 0: nothing indexes
    // a first frame, nothing divides by the cycle.
    HvDecalElement* e = HvDecalEffects::Create(6, FloorRequest(0.0f));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->FrameCount(), 0);
    // Ages from 0 to 90 against a cycle of 0. Definition 6 has keep set, so the element must still
    // be live afterwards although its cycle has long passed.
    for (float t = 0.0f; t < 100.0f; t += 10.0f) e->Update(t);
    // -1 stands for no frame shown, as 0 would name a first frame that is not there.
    EXPECT_EQ(e->ShownFrame(), -1);
    EXPECT_TRUE(HvDecalElement::Live().Contains(e));
}

TEST(DecalFrame, TangentRules)
{
    // The tangent is (0, n.z, -n.y) when z is strictly the largest component by size, else (n.y,
    // -n.x, 0), brought to unit length. The bitangent is tangent cross normal: for n = (0, 0, 1),
    // (0, 1, 0) x (0, 0, 1) = (1, 0, 0).
    struct {
        HvVector3 n, t, b;
    } rows[] = {
        {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},    // z largest: (0, n.z, -n.y)
        {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},   // (n.y, -n.x, 0)
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, -4}, {0, -1, 0}, {1, 0, 0}},  // any length
        {{1, 0, 1}, {0, -1, 0}, {-0.7071f, 0, 0.7071f}}, // a tie with x: not strictly z
    };
    for (const auto& r : rows) {
        const HvMatrix3 m = HvDecalElement::Frame(r.n);
        // The columns come in the order normal, bitangent, tangent. Code that takes column 1 for
        // the tangent would swap u and v.
        const HvVector3 n = m.Column(0), b = m.Column(1), t = m.Column(2);
        EXPECT_NEAR(n.Length(), 1.0f, 2e-3f);
        EXPECT_NEAR((t - r.t).Length(), 0.0f, 2e-3f) << r.n.x << " " << r.n.y << " " << r.n.z;
        EXPECT_NEAR((b - r.b).Length(), 0.0f, 2e-3f) << r.n.x << " " << r.n.y << " " << r.n.z;
    }
}

TEST_F(Decals, RoomDecalIsBuiltAtOnceOrAfterItsDelay)
{
    Load();
    HvDecalElement* now = HvDecalEffects::Create(0, FloorRequest(0.0f));
    ASSERT_NE(now, nullptr);
    // No Update has run yet: with a delay of 0 the build happens inside Create.
    EXPECT_EQ(now->started, 1);
    ASSERT_NE(now->DecalNode(), nullptr);
    // The floor's two faces, their texture coordinates the projection's:
    // u along the bitangent (+x), v along the tangent (+y), 2 by 2 about 0.
    const HvGeometryNode& g = *now->DecalNode();
    ASSERT_EQ(g.parts.Count(), 1);
    EXPECT_EQ(g.parts[0]->faceCount, 2);
    for (int32_t k = 0; k < g.parts[0]->VertexCount(); ++k) {
        const HvMeshVertex& v = g.parts[0]->Vertex(k);
        // A vertex holds only an index; the position itself lies in the node. The corner at x = -2
        // gives u = 0.5 - 1 = -0.5, and the one at x = 2 gives 1.5.
        const HvVector3 p = g.positions[int32_t(v.positionIndex)];
        EXPECT_NEAR(v.uv[0].u, 0.5f + p.x / 2.0f, 1e-5f);
        EXPECT_NEAR(v.uv[0].v, 0.5f + p.y / 2.0f, 1e-5f);
    }
    HvDecalElement* later = HvDecalEffects::Create(0, FloorRequest(500.0f));
    // The first Update sets the start time, so age counts from 1000 here and not from Create. 1500
    // is then age 500, which does not start it, and 1501 does.
    later->Update(1000.0f);
    later->Update(1500.0f);
    EXPECT_EQ(later->started, 0) << "age 500 is not past the delay";
    later->Update(1501.0f);
    EXPECT_EQ(later->started, 1);
    EXPECT_NE(later->DecalNode(), nullptr);
    // A wall the projection cannot take: no geometry, the element goes.
    room->geometry->parts[0]->flag34 = 1;
    // With no delay the failed build shows at once as a null return, so a caller of Create must be
    // ready for null.
    EXPECT_EQ(HvDecalEffects::Create(0, FloorRequest(0.0f)), nullptr);
    room->geometry->parts[0]->flag34 = 0;
}

TEST_F(Decals, FlipBookKeepAndExpiry)
{
    Load();
    // Four frames over 1000 ms give 250 ms each. The frame is age x 4 / 1000 rounded down: 249
    // gives 0.996, so frame 0, and 250 gives exactly 1.
    HvDecalElement* kept = HvDecalEffects::Create(2, FloorRequest(0.0f));    // keep, 4 frames, 1000 ms
    HvDecalElement* gone = HvDecalEffects::Create(8, FloorRequest(0.0f));    // keep 0
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(gone, nullptr);
    struct {
        float age;
        int32_t frame;
    } rows[] = {{1, 0}, {249, 0}, {250, 1}, {499, 1}, {500, 2}, {750, 3}, {999, 3}};
    // A first Update at 0 makes the start time 0, so the times passed below are also the ages.
    kept->Update(0.0f);
    gone->Update(0.0f);
    for (const auto& r : rows) {
        kept->Update(r.age);
        EXPECT_EQ(kept->ShownFrame(), r.frame) << r.age;
    }
    gone->Update(1000.0f);
    EXPECT_TRUE(HvDecalElement::Live().Contains(gone));
    // The age must be past the cycle, as with the delay: 1000 still lives and 1001 ends it. From
    // here on gone is only a value to look up, not an element to read.
    gone->Update(1001.0f);
    EXPECT_FALSE(HvDecalElement::Live().Contains(gone));
    kept->Update(5000.0f);
    ASSERT_TRUE(HvDecalElement::Live().Contains(kept));
    EXPECT_EQ(kept->ShownFrame(), 3) << "frozen on its last frame";
    std::stringstream out;
    HvDecalElement::Class::WriteAll(out);
    int32_t count = 0;
    // The stream starts with the number of elements. The one that expired has left the live list,
    // so only the kept decal is counted.
    ReadLE(out, count);
    EXPECT_EQ(count, 1) << "the kept decal is saved";
}

// Growth: coordinates (saved - 0.5) / p + 0.5, p the phase of the cycle.
TEST_F(Decals, GrowsFromItsCentre)
{
    Load();
    HvDecalElement* e = HvDecalEffects::Create(7, FloorRequest(0.0f)); // grow, cycle 1000
    ASSERT_NE(e, nullptr);
    HvMeshPart& part = *e->DecalNode()->parts[0];
    // Copied before the first Update, since growth rewrites the part's coordinates in place and
    // these are the saved values of the formula.
    std::vector<HvTexCoord> built;
    for (int32_t k = 0; k < part.VertexCount(); ++k) built.push_back(part.Vertex(k).uv[0]);
    e->Update(0.0f);
    // The ages go up and then down on purpose of the formula: each frame starts from the saved
    // coordinates. Scaling the previous frame's would give 1 / (0.25 x 0.8) = 5 at age 800, where
    // 1.25 is right.
    for (float age : {250.0f, 800.0f, 500.0f}) {
        e->Update(age);
        const float p = age / 1000.0f;
        for (int32_t k = 0; k < part.VertexCount(); ++k) {
            EXPECT_NEAR(part.Vertex(k).uv[0].u, (built[size_t(k)].u - 0.5f) / p + 0.5f, 1e-4f) << age;
            EXPECT_NEAR(part.Vertex(k).uv[0].v, (built[size_t(k)].v - 0.5f) / p + 0.5f, 1e-4f) << age;
        }
    }
    // At 250 the mark is a quarter of its size: the floor's edge, at u = -0.5
    // as built, went to -3.5.
    e->Update(250.0f);
    float lowest = 1.0f;
    for (int32_t k = 0; k < part.VertexCount(); ++k) lowest = std::min(lowest, part.Vertex(k).uv[0].u);
    // At the floor's edge (-0.5 - 0.5) / 0.25 + 0.5 = -3.5.
    EXPECT_NEAR(lowest, -3.5f, 1e-4f);
    // The frame where the cycle wraps (p = 0) leaves the coordinates as they were.
    const HvTexCoord before = part.Vertex(0).uv[0];
    // Age 1000 is phase 0, where the formula would divide by zero. The coordinates must be exactly
    // the last ones, so this compares without a tolerance.
    e->Update(1000.0f);
    EXPECT_TRUE(std::isfinite(part.Vertex(0).uv[0].u));
    EXPECT_EQ(part.Vertex(0).uv[0].u, before.u);
}

TEST_F(Decals, CandidateDecalsAtMostFourATarget)
{
    Load();
    std::unique_ptr<HvGeometryNode> target(DecalFloor());
    // The first candidate is of another type and has no node, so it must be passed over without
    // being read. The second is the one that takes the mark.
    const HvDecalCandidate list[2] = {{1, nullptr}, {HvDecalCandidate::kGeometry, target.get()}};
    for (int i = 0; i < 6; ++i) {
        HvDecalRequest r = FloorRequest(0.0f);
        r.room = nullptr;
        r.candidateCount = 2;
        r.candidates = list;
        // Null here does not mean failure: the mark now belongs to the target's parts and the
        // element has nothing left to do. The fifth and sixth calls return null too, though they
        // add nothing.
        EXPECT_EQ(HvDecalEffects::Create(0, r), nullptr) << "the element goes once the mark is laid";
    }
    EXPECT_EQ(HvDecalElement::MarkedParts(*target), 4);
    // The floor's own part and four marks.
    EXPECT_EQ(target->parts.Count(), 5);
    EXPECT_EQ(HvDecalElement::Live().Count(), 0);
    // No candidate of type 3: the element lives out its timing without geometry.
    const HvDecalCandidate other[1] = {{2, target.get()}};
    HvDecalRequest r = FloorRequest(0.0f);
    r.room = nullptr;
    r.candidateCount = 1;
    r.candidates = other;
    // Unlike the calls above this returns the element: it counts as started, yet has no node.
    HvDecalElement* idle = HvDecalEffects::Create(0, r);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->started, 1);
    EXPECT_EQ(idle->DecalNode(), nullptr);
    EXPECT_EQ(target->parts.Count(), 5);
}

TEST_F(Decals, StreamFixtureOfADecalWithoutNode)
{
    using effecttest::Bytes;
    std::string s = Bytes({6, 0, 0, 0, 6, 0, 0, 0, 0, 1, 2, 0, 0, 0}); // kind 6, index 6, saved, serial 2
    s += Bytes({1});                                                   // started
    s += Bytes({0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40});         // position (1, 0, 2)
    s += Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F});            // normal +z
    s += Bytes({0, 0, 0, 0});                                          // room 0
    s += Bytes({0});                                                   // no node
    s += Bytes({0, 0, 0xFA, 0x43, 1, 0, 0, 0x7A, 0x44});              // delay 500, keep, cycle 1000
    s += Bytes({0, 0, 0, 0, 0, 0, 0, 0});                              // spare values
    s += Bytes({0, 0, 0x20, 0x41, 1, 0, 0, 0});                        // start 10, one frame
    // The header takes 14 bytes. The body is 1 + 12 + 12 + 4 + 1 + 9 + 8 + 8 = 55, in the order of
    // the lines above.
    ASSERT_EQ(s.size(), 14u + 55u);
    HvDecalElement e;
    std::istringstream in(s, std::ios::binary);
    ASSERT_EQ(e.Read(in), HvEffectElement::ReadResult::Ok);
    // Read must take exactly the element's bytes, as in a longer stream the next element would
    // begin right here.
    EXPECT_EQ(in.peek(), EOF);
    EXPECT_EQ(e.effectIndex, 6);
    EXPECT_EQ(e.hitPosition, HvVector3(1, 0, 2));
    EXPECT_EQ(e.roomId, 0);
    EXPECT_EQ(e.delay, 500.0f);
    EXPECT_EQ(e.keep, 1);
    EXPECT_EQ(e.cycle, 1000.0f);
    EXPECT_EQ(e.startTime, 10.0f);
    std::ostringstream out(std::ios::binary);
    e.Write(out);
    // Equality byte by byte ties the order and width of the fields in Write to those in Read. A
    // change to one needs the same change in the other.
    EXPECT_EQ(out.str(), s);
    // Cuts at 0, 5 and so on up to 65 of 69 bytes, from an empty stream to one that lacks just the
    // final four-byte frame count. None may be reported as Ok.
    for (size_t cut = 0; cut < s.size(); cut += 5) {
        HvDecalElement shortOne;
        std::istringstream part(s.substr(0, cut), std::ios::binary);
        EXPECT_NE(shortOne.Read(part), HvEffectElement::ReadResult::Ok) << cut;
    }
}

TEST_F(Decals, RoundTripRestoresFramesAndRoom)
{
    Load();
    HvDecalElement* e = HvDecalEffects::Create(2, FloorRequest(0.0f));
    ASSERT_NE(e, nullptr);
    e->Update(0.0f);
    e->Update(300.0f);
    std::stringstream saved;
    library.Write(saved);
    // The live list is emptied first, so whatever is in it after the read came from the stream.
    HvDecalElement::Class::ReleaseAll(false);
    ASSERT_TRUE(library.Read(saved));
    ASSERT_EQ(HvDecalElement::Live().Count(), 1);
    auto* back = static_cast<HvDecalElement*>(HvDecalElement::Live().Head());
    EXPECT_EQ(back->effectIndex, 2);
    EXPECT_EQ(back->Room(), room);
    EXPECT_EQ(back->FrameCount(), 4);
    // The frames are pointers valid only in this run. The restore takes them again from the shared
    // texture states, starting at the definition's firstTexture.
    EXPECT_EQ(back->frames[0], EffectManager::GetSharedTextureState(HvDecalEffects::LoadedOf(2).firstTexture));
    ASSERT_NE(back->DecalNode(), nullptr);
    EXPECT_EQ(back->DecalNode()->parts[0]->faceCount, 2);
    EXPECT_EQ(back->projectionKind, 2u) << "the definition's settings again";
    // The start time came back with the stream: age 600 gives 600 x 4 / 1000 = 2.4, so frame 2. A
    // clock started afresh would show frame 0.
    back->Update(600.0f);
    EXPECT_EQ(back->ShownFrame(), 2);
    // A room id the scene does not hold gives no room.
    HvDecalElement::Class::ReleaseAll(false);
    HvDecalRequest r = FloorRequest(500.0f);
    HvDecalEffects::Create(0, r);
    std::stringstream second;
    library.Write(second);
    HvDecalElement::Class::ReleaseAll(false);
    // The room leaves the scene between the write and the read, so the saved id 0 finds nothing.
    // The read still succeeds, and the id becomes -1 to match the missing room.
    scene.rooms.SetSize(0);
    ASSERT_TRUE(library.Read(second));
    auto* lost = static_cast<HvDecalElement*>(HvDecalElement::Live().Head());
    EXPECT_EQ(lost->Room(), nullptr);
    EXPECT_EQ(lost->roomId, -1);
}

// The sample decal images: the scorch's four frames over one second; every
// file of the effects' sample content is committed as the generator writes it.
TEST(DecalSampleImages, ScorchHasFourFramesAndFilesAreCommitted)
{
    // Without this flag the test would pass with no check of the frames if the image were dropped
    // from the list.
    bool scorch = false;
    for (const sample::ContentFile& f : sample::ParticleFiles()) {
        std::ifstream file(std::string(CORVANE_SAMPLE_DATA_DIR) + "/" + f.path, std::ios::binary);
        // A file that cannot be opened reads as an empty string, so a missing one fails the
        // comparison below just as a changed one does.
        const std::string committed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(committed, f.bytes) << f.path << ": run script/make-sample-content";
        if (f.path != "textures/decal_effect3.hvb") continue;
        scorch = true;
        HvSurface surface("decal_effect3.hvb");
        surface.images.resize(1);
        std::istringstream in(f.bytes, std::ios::binary);
        ASSERT_TRUE(surface.images[0].Read(in));
        const HvImageAnimation a = HvImageAnimation::Of(&surface);
        ASSERT_TRUE(a.frames);
        ASSERT_EQ(a.frameCount, 4);
        // The sample's frames end in _1 to _4. The names with _f1 to _f4 belong to the table of
        // DecalImages alone.
        EXPECT_STREQ((*a.frameNames)[0].CStr(), "decal_effect3_1.hvb");
        EXPECT_STREQ((*a.frameNames)[3].CStr(), "decal_effect3_4.hvb");
        EXPECT_FLOAT_EQ(a.cycleSeconds, 1.0f);
    }
    EXPECT_TRUE(scorch);
}
