// The texture-animated effect types (frames from a texture's properties,
// travel times), the tracer (growth, travel, followed nodes, guards, its
// stream form) and the billboard (anchor read once, flip-book, stream form).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "effects/EffectManager.h"
#include "effects/elements/HvBillboardElement.h"
#include "effects/elements/HvTracerElement.h"
#include "LineStreamBytes.h"
#include "foundation/HvStreamIO.h"
#include "render/surfaces/HvSurface.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvLODNode.h"
#include "scene/nodes/HvNode.h"

namespace {

// Real surfaces whose first image carries the properties a test gives.
class PropertyResources : public HvEffectResources {
public:
    // Defaults describe a still texture with no frame names. AcquireSurface copies these fields
    // into the first image's properties. frameSeconds is in seconds while the manager's frameMs is
    // in milliseconds, so 0.05 here must come out as 50.
    struct Texture {
        bool animated = false;
        std::vector<std::string> frames;
        float frameSeconds = 0.0f;
        uint32_t source = 2, destination = 3;
    };
    std::map<std::string, Texture> textures;
    // Every name asked for, in order, including those that textures does not hold. The frame tests
    // rely on this, since names such as "a.hvb" are requested but have no entry and yield null.
    std::vector<std::string> acquired;
    int released = 0, models = 0;

    HvSurface* AcquireSurface(const HvString& name) override
    {
        acquired.push_back(name.CStr());
        auto it = textures.find(name.CStr());
        if (it == textures.end()) return nullptr;
        // A new surface for each call, even for a name already given out, so ReleaseSurface can
        // delete its argument without counting users.
        auto* s = new HvSurface(name.CStr());
        // The properties belong to an image, so one must exist before images[0] is touched.
        s->images.resize(1);
        HvImageProperties& p = s->images[0].properties;
        p.flags[3] = it->second.animated ? 1 : 0;
        for (const std::string& f : it->second.frames) p.strings.Append(HvString(f.c_str()));
        p.pairG[0] = it->second.frameSeconds;
        p.wordB = it->second.source;
        p.wordC = it->second.destination;
        return s;
    }
    void ReleaseSurface(HvSurface* s) override
    {
        ++released;
        delete s;
    }
    void* MakeTextureState(HvSurface*) override { return nullptr; }
    void ReleaseTextureState(void*) override {}
    HvNode* LoadModel(const HvString&) override { return nullptr; }
    HvNode* CloneModel(const HvNode*) override { return nullptr; }
    void DeleteModel(HvNode* m) override { delete m; }
    void* LoadBillboardModel(const HvString&) override
    {
        if (!billboard) return nullptr;
        ++models;
        auto* g = new HvGeometryNode;
        g->BuildBox(0.5f, 0.5f, 0.5f);
        return g;
    }
    // The model travels as void*, so the cast must name the very type that LoadBillboardModel
    // converted from. If that function builds another type, this line must change with it.
    void ReleaseBillboardModel(void* m) override { delete static_cast<HvGeometryNode*>(m); }
    // Set to false to make LoadBillboardModel fail, as for a billboard whose model cannot be
    // loaded.
    bool billboard = true;
};

// ---- frames of a type ----------------------------------------------------------

struct FrameCase {
    const char* name;
    int32_t global; // the registration whose texture the case sets
    PropertyResources::Texture texture;
    float frameMs;
    int32_t count;
    uint32_t source, destination;
};

class TypeFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(TypeFrames, FromTheTexturesProperties)
{
    const FrameCase& c = GetParam();
    PropertyResources res;
    res.textures[EffectManager::RegistrationFile(c.global)] = c.texture;
    EffectManager::SetResources(&res);
    // With index 0 taken, the type's frames have to begin at 1. A load that ignored the given
    // first index would then fail the check on t.first instead of passing by chance.
    EffectManager::AddSharedSurface(HvString("before.hvb")); // one shared surface already there
    EffectManager::LoadTextureFrames(c.global, EffectManager::SharedSurfaceCount(), 7);
    const HvEffectTypeFrames& t = EffectManager::TypeFrames(c.global);
    EXPECT_EQ(t.first, 1);
    EXPECT_EQ(t.count, c.count);
    EXPECT_FLOAT_EQ(t.frameMs, c.frameMs);
    EXPECT_EQ(t.source, c.source);
    EXPECT_EQ(t.destination, c.destination);
    // The frames follow one another from the first index; a texture without
    // frame names is its own one frame.
    ASSERT_EQ(EffectManager::SharedSurfaceCount(), 1 + c.count);
    // Frame names count only if there are some and the texture is flagged animated or the
    // registration is 93 or above. For 80 with "x.hvb" and "y.hvb" but no flag, the expected list
    // is the texture's own file alone; for 93 without the flag, both names stand.
    const std::vector<std::string> expected =
        c.texture.frames.empty() || (!c.texture.animated && c.global < 93)
            ? std::vector<std::string>{EffectManager::RegistrationFile(c.global)}
            : c.texture.frames;
    // Offset 2 skips the two earlier requests: acquired[0] is "before.hvb" and acquired[1] the
    // type's texture, read for its properties. A type with one frame asks for that same file
    // again, at acquired[2].
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(res.acquired[2 + i], expected[i]) << i;
    EXPECT_EQ(res.released, 1) << "the texture is given back after the load";
    // The manager's state is static and outlives this test, while res is a local. The shared
    // surfaces are therefore dropped while res is still installed, and the pointer is cleared
    // before res goes out of scope.
    EffectManager::ReleaseSharedResources();
    EffectManager::SetResources(nullptr);
}

// Registrations: 70 "billboard_effect2.hvb", 80 "projectile_effect1.hvb", 93
// "lighthalo_effect1.hvb".
INSTANTIATE_TEST_SUITE_P(
    Table, TypeFrames,
    ::testing::Values(
        FrameCase{"FourFramesOf50ms", 70, {true, {"a.hvb", "b.hvb", "c.hvb", "d.hvb"}, 0.05f, 6, 1}, 50.0f, 4, 6, 1},
        FrameCase{"PlainBillboardIsOneSecond", 70, {false, {}, 0.0f, 2, 3}, 1000.0f, 1, 2, 3},
        FrameCase{"NamesWithoutTheFlagAreIgnored", 80, {false, {"x.hvb", "y.hvb"}, 0.1f, 2, 3}, 1000.0f, 1, 2, 3},
        FrameCase{"AnimatedWithoutNamesIsOneFrame", 80, {true, {}, 0.25f, 2, 3}, 1000.0f, 1, 2, 3},
        FrameCase{"PlainHaloIsZeroMs", 93, {false, {}, 0.0f, 2, 1}, 0.0f, 1, 2, 1},
        FrameCase{"HaloWithNamesAnimates", 93, {false, {"h1.hvb", "h2.hvb"}, 0.2f, 2, 3}, 200.0f, 2, 2, 3}),
    [](const ::testing::TestParamInfo<FrameCase>& i) { return std::string(i.param.name); });

TEST(TypeFrames, MissingTextureLeavesTheTypeWithoutFrames)
{
    PropertyResources res;
    // An earlier load that found the texture: its frames do not outlive it.
    res.textures[EffectManager::RegistrationFile(71)] = {true, {"a.hvb", "b.hvb"}, 0.05f, 6, 1};
    EffectManager::SetResources(&res);
    EffectManager::LoadTextureFrames(71, 0, 0);
    ASSERT_EQ(EffectManager::TypeFrames(71).count, 2);
    EffectManager::ReleaseSharedResources();
    res.textures.clear();
    // The same type is loaded a second time, now with its texture gone. The count of 2 from the
    // first load must be overwritten with 0; if it stayed, the type would point at shared surfaces
    // that were already released.
    EffectManager::LoadTextureFrames(71, 0, 0);
    EXPECT_EQ(EffectManager::TypeFrames(71).count, 0);
    EXPECT_EQ(EffectManager::SharedSurfaceCount(), 0);
    EffectManager::SetResources(nullptr);
}

struct TravelCase {
    HvVector3 a, b;
    float speed, ms;
};

class TravelTime : public ::testing::TestWithParam<TravelCase> {};

TEST_P(TravelTime, IsAThousandOverSpeedTimesLength)
{
    const TravelCase& c = GetParam();
    // The tolerance is a thousandth of the expected time plus a small constant. The constant is
    // what leaves room for rounding in the coinciding case, where the expected time is 0 and the
    // relative part vanishes.
    EXPECT_NEAR(HvTracerElement::TravelTime(c.a, c.b, c.speed), c.ms, c.ms * 1e-3f + 1e-4f);
}

// Worked through: 50 units at speed 500 take 1000 / 500 * 50 = 100 ms, and (0, 30, 40) is 50 long,
// so at 150 it takes 333.333 ms. Zero and negative speeds must give a usable 1000 ms here, neither
// a division by zero nor a negative time.
INSTANTIATE_TEST_SUITE_P(Table, TravelTime,
                         ::testing::Values(TravelCase{{0, 0, 0}, {50, 0, 0}, 500.0f, 100.0f},
                                           TravelCase{{1, 2, 3}, {1, 2, 3}, 500.0f, 0.0f}, // coinciding: 0
                                           TravelCase{{0, 0, 0}, {0, 30, 40}, 150.0f, 333.333f},
                                           TravelCase{{0, 0, 0}, {10, 0, 0}, 0.0f, 1000.0f}, // no speed
                                           TravelCase{{0, 0, 0}, {10, 0, 0}, -5.0f, 1000.0f}));

// ---- the tracer ------------------------------------------------------------------

struct Elements : ::testing::Test {
    // Members are destroyed in reverse order, so the device, declared first, outlives the
    // resources and the camera.
    rendertest::CountingDevice device;
    // The state-set binding in force before the test. It is global, so SetUp saves it before
    // Install replaces it and TearDown puts it back for later tests.
    HvStateSetBinding* before = nullptr;
    PropertyResources res;
    HvCamera camera;
    void SetUp() override
    {
        before = HvGraphNode::StateSetBinding();
        HvRendererStateSets::Install();
        EffectManager::SetResources(&res);
        HvTracerElement::Install();
        HvBillboardElement::Install();
        camera.localPosition = HvVector3(5, -10, 0);
        camera.UpdateTransform();
    }
    void TearDown() override
    {
        // Releases whatever a test left alive, which is why many tests here never release their
        // elements. It comes before SetResources(nullptr) so that the elements can still hand back
        // what they took from res, billboard models among them.
        HvTracerElement::Class::ReleaseAll(false);
        HvBillboardElement::Class::ReleaseAll(false);
        EffectManager::SetResources(nullptr);
        HvGraphNode::InstallStateSetBinding(before);
    }
    // Creates a tracer and then overwrites its travel time and frame period, so a test picks its
    // timing directly instead of through a speed. With nodes given, the two points are offsets
    // from them.
    static HvTracerElement* Tracer(const HvVector3& a, const HvVector3& b, float scale, float travel,
                                   HvTransformNode* startNode = nullptr, HvTransformNode* endNode = nullptr)
    {
        HvTracerElement::Args args;
        args.start = a;
        args.end = b;
        args.scale = scale;
        args.startNode = startNode;
        args.endNode = endNode;
        HvTracerElement* t = HvTracerElement::Create(args);
        t->travelTime = travel;
        t->framePeriod = 1000.0f;
        return t;
    }
    // Relies on the quad's vertex order: the edge from 0 to 1 runs along the line of flight, and
    // the edge from 0 to 3, used by HalfWidth, runs across it.
    static float HalfLength(const HvTracerElement& t)
    {
        return (t.node->positions[1] - t.node->positions[0]).Length() * 0.5f;
    }
    static float HalfWidth(const HvTracerElement& t)
    {
        return (t.node->positions[3] - t.node->positions[0]).Length() * 0.5f;
    }
    static HvVector3 Centre(const HvTracerElement& t)
    {
        HvVector3 c;
        for (int i = 0; i < 4; ++i) c += t.node->positions[i];
        return c * 0.25f;
    }
};

TEST_F(Elements, TracerGrowsOverAHundredthOfItsPeriodAndTravels)
{
    HvTracerElement* t = Tracer({0, 0, 0}, {100, 0, 0}, 2.0f, 100.0f);
    struct Step {
        float age, fraction, halfLength, halfWidth;
    };
    t->Update(0.0f, &camera); // the start time
    // The streak reaches full length after a hundredth of the 1000 ms frame period, that is 10 ms.
    // At age 5 it is half grown, 1.25 of 2.5, and from 10 on it stays at 2.5. Its centre depends
    // on the travel time instead: age 60 of 100 ms puts it at x = 60.
    for (const Step s : {Step{5, 0.05f, 1.25f, 0.125f}, Step{10, 0.10f, 2.5f, 0.125f}, Step{60, 0.6f, 2.5f, 0.125f}}) {
        t->Update(s.age, &camera);
        ASSERT_TRUE(t->started);
        EXPECT_NEAR(Centre(*t).x, 100.0f * s.fraction, 0.01f) << s.age;
        EXPECT_NEAR(HalfLength(*t), s.halfLength, 1e-3f) << s.age;
        // The half-width grows from the start's to the end's; both are 0.125.
        EXPECT_NEAR(HalfWidth(*t), s.halfWidth, 1e-3f) << s.age;
    }
    // Faces turn to the viewer: the quad's normal points at the camera.
    const HvPlane& p = t->node->parts[0]->Faces()[0].plane;
    // The streak lies along x and the camera is at (5, -10, 0). The normal must be perpendicular
    // to the line, so only the viewer's offset across it counts, and that points along -y.
    EXPECT_NEAR(p.b, -1.0f, 1e-3f);
    // Age 101 is past the 100 ms of travel and the tracer does not loop, so this update releases
    // it. Neither t nor p may be read afterwards.
    t->Update(101.0f, &camera);
    EXPECT_EQ(HvTracerElement::Class::Live().Count(), 0) << "released after its travel";
}

TEST_F(Elements, TracerFollowsItsEndNodeAndKeepsItsLastPointWhenTheNodeGoes)
{
    auto* end = new HvNode;
    end->localPosition = HvVector3(10, 0, 0);
    end->UpdateTransform();
    HvTracerElement* t = Tracer({0, 0, 0}, {0, 0, 2}, 1.0f, 1000.0f, nullptr, end);
    // A looping tracer.
    t->loop = 1;
    t->Update(0.0f, &camera);
    t->Update(1.0f, &camera);
    // The end given at creation, (0, 0, 2), is added to the node's position (10, 0, 0), so the
    // tracer aims at (10, 0, 2). Moving the node to x = 20 shifts x and leaves the offset in z.
    EXPECT_NEAR(t->currentEnd.x, 10.0f, 1e-5f);
    end->localPosition = HvVector3(20, 0, 0);
    end->UpdateTransform();
    t->Update(2.0f, &camera);
    EXPECT_NEAR(t->currentEnd.x, 20.0f, 1e-5f) << "followed every frame";
    EXPECT_NEAR(t->currentEnd.z, 2.0f, 1e-5f);
    delete end; // the element lets go of the node (ASan sees any later read)
    EXPECT_EQ(t->endNode.node, nullptr);
    EXPECT_EQ(t->endNode.id, -1);
    t->Update(3.0f, &camera);
    // With the node gone the end stays at the last point computed, (20, 0, 2). Falling back to the
    // bare offset would make x jump to 0.
    EXPECT_NEAR(t->currentEnd.x, 20.0f, 1e-5f);
    EXPECT_NEAR(t->currentEnd.z, 2.0f, 1e-5f);
}

TEST_F(Elements, AReleasedTracersStreakIsShapedAgainForTheNextWhileOthersFly)
{
    // This tracer stays alive throughout. Without it, first would be the last one to go and would
    // take the spare streaks with it, leaving nothing for next to reuse.
    HvTracerElement* flying = Tracer({0, 0, 0}, {0, 100, 0}, 1.0f, 1000.0f);
    flying->Update(0.0f, &camera);
    flying->Update(1.0f, &camera);
    HvTracerElement* first = Tracer({0, 0, 0}, {100, 0, 0}, 1.0f, 100.0f);
    first->Update(0.0f, &camera);
    first->Update(5.0f, &camera);
    // Taken before the release, since first goes back to the pool and must not be asked for its
    // node later.
    const HvGeometryNode* streak = first->node;
    ASSERT_NE(streak, nullptr);
    first->Update(200.0f, &camera); // its travel is over: released
    ASSERT_EQ(HvTracerElement::Class::Live().Count(), 1);
    HvTracerElement* next = Tracer({0, 0, 10}, {50, 0, 10}, 1.0f, 100.0f);
    next->Update(0.0f, &camera);
    next->Update(10.0f, &camera);
    EXPECT_EQ(next->node, streak) << "the spare streak, no new node";
    // At age 10 of 100 ms a tracer on a 50-unit line has covered a tenth, x = 5. Vertices left
    // over from the earlier line would give another x and z = 0.
    EXPECT_NEAR(Centre(*next).x, 5.0f, 0.01f) << "shaped for its own line";
    EXPECT_NEAR(Centre(*next).z, 10.0f, 0.01f);
    // The last tracer to go takes the spares with it (ASan sees a leak).
    HvTracerElement::Release(next);
    HvTracerElement::Release(flying);
}

TEST_F(Elements, TracerReleasedLeavesNoEntryInTheNodes)
{
    // Both nodes outlive the tracer. A node that is destroyed notifies its attached elements, so
    // an entry left behind would lead it to an element that is already released.
    HvNode a, b;
    HvTracerElement* t = Tracer({0, 0, 0}, {1, 0, 0}, 1.0f, 100.0f, &a, &b);
    EXPECT_EQ(a.attachments.Count(), 1);
    EXPECT_EQ(b.attachments.Count(), 1);
    HvTracerElement::Release(t);
    EXPECT_EQ(a.attachments.Count(), 0);
    EXPECT_EQ(b.attachments.Count(), 0);
}

struct GuardCase {
    const char* name;
    HvVector3 a, b, eye;
    float travel;
};

class TracerGuards : public Elements, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(TracerGuards, LeaveTheQuadFinite)
{
    const GuardCase& c = GetParam();
    camera.localPosition = c.eye;
    camera.UpdateTransform();
    HvTracerElement* t = Tracer(c.a, c.b, 1.0f, c.travel);
    // Looping keeps the tracer alive for the checks below; with a travel time of 0 or less, any
    // later age would already be past its end.
    t->loop = 1;
    for (float ms : {0.0f, 1.0f, 7.0f, 50.0f}) t->Update(ms, &camera);
    ASSERT_TRUE(t->started);
    for (int i = 0; i < 4; ++i) {
        const HvVector3& p = t->node->positions[i];
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
    }
    EXPECT_TRUE(std::isfinite(t->direction.x) && std::isfinite(t->side.x));
}

// Each case makes one division degenerate: by the travel time, by the length of a line whose ends
// are about 0.00017 apart, or by the length of a side vector. The last shrinks to nothing when the
// viewer stands on the extension of the line, because the line and the view direction are then
// parallel.
INSTANTIATE_TEST_SUITE_P(
    Table, TracerGuards,
    ::testing::Values(GuardCase{"ZeroTravelTime", {0, 0, 0}, {10, 0, 0}, {5, -10, 0}, 0.0f},
                      GuardCase{"NegativeTravelTime", {0, 0, 0}, {10, 0, 0}, {5, -10, 0}, -3.0f},
                      GuardCase{"ZeroLength", {1, 1, 1}, {1.0001f, 1.0001f, 1.0001f}, {5, -10, 0}, 100.0f},
                      GuardCase{"ViewerOnTheLine", {0, 0, 0}, {10, 10, 10}, {20.0001f, 20.0001f, 20.0001f}, 100.0f}),
    [](const ::testing::TestParamInfo<GuardCase>& i) { return std::string(i.param.name); });

using linebytes::Head;
using linebytes::PutV;

// A tracer's stream after its head, field by field, with the node given.
std::string TracerBody(const std::string& nodeBytes)
{
    std::ostringstream o(std::ios::binary);
    WriteLE(o, uint8_t(1));                        // started
    WriteLE(o, 2.0f);                              // scale
    for (float f : {1.0f, 0.5f, 0.25f, 1.0f}) WriteLE(o, f); // colour
    // The second id is the end node's, which the read test expects back as 7; -1 stands for no
    // node.
    linebytes::PutEnds(o, {-1, 7, -1, -1});
    o << nodeBytes;
    // The fourth of these is the travel time, 400.
    for (float f : {0.125f, 0.125f, 1.25f, 400.0f, 0.0f, 0.0f}) WriteLE(o, f);
    PutV(o, 1, 0, 0);
    PutV(o, 0, 1, 0);
    PutV(o, 0, 0, 1);
    WriteLE(o, 0.0f);       // delay
    WriteLE(o, uint8_t(0)); // loop
    WriteLE(o, 1000.0f);    // frame period
    WriteLE(o, 0.0f);
    WriteLE(o, 0.0f);
    WriteLE(o, 250.0f);      // start time
    WriteLE(o, uint32_t(1)); // frame count
    WriteLE(o, 25.0f);       // speed
    return o.str();
}

// The streak's node: four vertices and four faces.
std::string NodeBytes(int positions)
{
    // Vertices and faces stay at 4 whatever is passed, so a refused node can only be refused for
    // its count of positions.
    return linebytes::NodeBytes(positions, 4, 4);
}

TEST_F(Elements, TracerStreamReadsItsFieldsAndChecksTheNodesShape)
{
    {
        std::istringstream in(Head(10) + TracerBody(NodeBytes(4)));
        HvTracerElement* t = HvTracerElement::Class::Create();
        ASSERT_EQ(t->Read(in), HvEffectElement::ReadResult::Ok);
        EXPECT_EQ(t->serial, 42u);
        EXPECT_FLOAT_EQ(t->scale, 2.0f);
        EXPECT_FLOAT_EQ(t->colour.green, 0.5f);
        EXPECT_EQ(t->endNode.id, 7);
        EXPECT_FLOAT_EQ(t->travelTime, 400.0f);
        EXPECT_FLOAT_EQ(t->startTime, 250.0f);
        EXPECT_FLOAT_EQ(t->speed, 25.0f);
        ASSERT_NE(t->node, nullptr);
        // Nothing may be left over: a reader that skipped a field would stop early, even if the
        // values checked above happened to match.
        EXPECT_EQ(in.peek(), EOF);
        // Written back, the same bytes come out.
        std::ostringstream out(std::ios::binary);
        t->Write(out);
        EXPECT_EQ(out.str(), Head(10) + TracerBody(NodeBytes(4)));
    }
    // A node of another shape is refused: the tracer writes four positions.
    for (int positions : {3, 5}) {
        std::istringstream in(Head(10) + TracerBody(NodeBytes(positions)));
        HvTracerElement* t = HvTracerElement::Class::Create();
        EXPECT_EQ(t->Read(in), HvEffectElement::ReadResult::Short) << positions;
    }
    // Cut anywhere, the read fails and keeps no node.
    const std::string whole = Head(10) + TracerBody(NodeBytes(4));
    // The cuts fall at different depths: 20 bytes end just inside the colour, and the last one
    // takes a single byte off the speed, the final field.
    for (size_t cut : {size_t(20), size_t(100), whole.size() - 1}) {
        std::istringstream in(whole.substr(0, cut));
        HvTracerElement* t = HvTracerElement::Class::Create();
        EXPECT_EQ(t->Read(in), HvEffectElement::ReadResult::Short) << cut;
        HvTracerElement::Release(t);
    }
}

// ---- the billboard ------------------------------------------------------------

TEST_F(Elements, BillboardWaitsAppearsPlaysItsFramesAndEnds)
{
    HvBillboardElement::Args a;
    a.position = HvVector3(1, 2, 3);
    a.delay = 500.0f;
    HvBillboardElement* b = HvBillboardElement::Create(a);
    // Ten frames over 1000 ms last 100 ms each, counted from the end of the 500 ms delay. At 600
    // the age is 100, so frame 1 shows; at 1499 it is 999, so frame 9. At 1500 the division would
    // give 10, one past the last frame, hence the 0.
    b->duration = 1000.0f;
    b->frameCount = 10;
    b->frames.SetSize(10);
    b->Update(0.0f);
    EXPECT_FLOAT_EQ(b->startTime, 0.0f);
    EXPECT_FALSE(b->started);
    b->Update(400.0f);
    EXPECT_FALSE(b->started);
    b->Update(600.0f);
    ASSERT_TRUE(b->started);
    EXPECT_EQ(b->shownFrame, 1);
    EXPECT_EQ(b->node->localPosition, HvVector3(1, 2, 3));
    b->Update(1499.0f);
    EXPECT_EQ(b->shownFrame, 9);
    EXPECT_EQ(b->FrameAt(1500.0f), 0) << "delay + duration gives frame 0";
    b->Update(1600.0f);
    EXPECT_EQ(HvBillboardElement::Class::Live().Count(), 0);
}

TEST_F(Elements, BillboardReadsItsAnchorOnceAtItsStart)
{
    HvNode anchor;
    anchor.localPosition = HvVector3(10, 0, 0);
    anchor.localScale = 2.0f;
    anchor.UpdateTransform();
    HvBillboardElement::Args a;
    a.position = HvVector3(0, 1, 0);
    a.anchor = &anchor;
    HvBillboardElement* b = HvBillboardElement::Create(a);
    b->Update(0.0f);
    // The first update only records the start time; the second one makes the billboard appear and
    // reads the anchor.
    b->Update(1.0f);
    ASSERT_TRUE(b->started);
    // The anchor's scale applies to the offset: (0, 1, 0) * 2 + (10, 0, 0) = (10, 2, 0). The
    // result replaces the offset in position, so the anchor is no longer needed.
    EXPECT_EQ(b->position, HvVector3(10, 2, 0));
    EXPECT_EQ(anchor.attachments.Count(), 0) << "not followed after its start";
    anchor.localPosition = HvVector3(50, 0, 0);
    anchor.UpdateTransform();
    b->Update(2.0f);
    EXPECT_EQ(b->node->localPosition, HvVector3(10, 2, 0));
}

TEST_F(Elements, BillboardWhoseAnchorGoesBeforeItsStartAppearsWhereTheAnchorWas)
{
    auto* anchor = new HvNode;
    anchor->localPosition = HvVector3(4, 0, 0);
    anchor->UpdateTransform();
    HvBillboardElement::Args a;
    a.position = HvVector3(0, 0, 1);
    a.anchor = anchor;
    a.delay = 100.0f;
    HvBillboardElement* b = HvBillboardElement::Create(a);
    b->Update(0.0f);
    // The delay of 100 is not over yet, so the billboard has not read its anchor. It must take the
    // place from the node as the node goes: (4, 0, 0) + (0, 0, 1) = (4, 0, 1).
    delete anchor;
    b->Update(200.0f);
    ASSERT_TRUE(b->started);
    EXPECT_EQ(b->node->localPosition, HvVector3(4, 0, 1));
}

TEST_F(Elements, BillboardWithoutItsModelIsReleasedAtItsStart)
{
    res.billboard = false;
    HvBillboardElement* b = HvBillboardElement::Create({});
    b->Update(0.0f);
    // The model is first asked for when the billboard starts, so the failure shows here and not in
    // Create.
    b->Update(1.0f);
    EXPECT_EQ(HvBillboardElement::Class::Live().Count(), 0);
}

TEST_F(Elements, BillboardStreamWithoutNode)
{
    std::ostringstream o(std::ios::binary);
    o << Head(4);
    WriteLE(o, uint8_t(0)); // not started
    WriteLE(o, 1.5f);       // scale
    PutV(o, 1, 2, 3);
    WriteLE(o, int32_t(-1)); // anchor id
    WriteLE(o, int32_t(2));  // room id
    WriteLE(o, uint8_t(0));  // no node
    WriteLE(o, 100.0f);      // delay
    WriteLE(o, uint8_t(0));
    WriteLE(o, 800.0f); // duration
    WriteLE(o, 0.0f);
    WriteLE(o, 0.0f);
    WriteLE(o, -1.0f);       // start time
    WriteLE(o, uint32_t(4)); // frame count
    const std::string bytes = o.str();
    std::istringstream in(bytes);
    HvBillboardElement* b = HvBillboardElement::Class::Create();
    ASSERT_EQ(b->Read(in), HvEffectElement::ReadResult::Ok);
    EXPECT_EQ(b->position, HvVector3(1, 2, 3));
    EXPECT_EQ(b->room.id, 2);
    EXPECT_FLOAT_EQ(b->duration, 800.0f);
    EXPECT_EQ(b->frameCount, 4u);
    std::ostringstream back(std::ios::binary);
    b->Write(back);
    EXPECT_EQ(back.str(), bytes);
    // A started billboard must bring its node.
    std::string started = bytes;
    // Byte 14 is the started flag, the first after the head. The node byte further on still says
    // 0, and that contradiction must make the read fail. A change in the head's length moves this
    // offset.
    started[14] = 1;
    std::istringstream in2(started);
    EXPECT_EQ(HvBillboardElement::Class::Create()->Read(in2), HvEffectElement::ReadResult::Short);
}

// ---- the family's creator ------------------------------------------------------

TEST_F(Elements, ProjectileTypeMakesAnUnsavedTracerWithItsTravelTime)
{
    // The textures must be in place before LoadSharedResources, which reads each type's frames
    // from them.
    res.textures["projectile_effect1.hvb"] = {true, {"p1.hvb", "p2.hvb"}, 0.5f, 2, 1};
    EffectManager library;
    library.Initialize();
    EffectManager::LoadSharedResources();
    HvTracerElement::Args a;
    a.start = HvVector3(0, 0, 0);
    a.end = HvVector3(0, 50, 0);
    a.speed = 500.0f;
    auto* t = static_cast<HvTracerElement*>(EffectManager::CreateWith(5, 0, &a));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->effectIndex, 0);
    EXPECT_EQ(t->saved, 0);
    // 50 units at speed 500 take 1000 / 500 * 50 = 100 ms.
    EXPECT_NEAR(t->travelTime, 100.0f, 0.1f);
    EXPECT_FLOAT_EQ(t->framePeriod, 2 * 500.0f) << "two frames of 0.5 s";
    EXPECT_EQ(t->frameCount, 2u);
    EXPECT_EQ(t->frames.Count(), 2);
    HvBillboardElement::Args b;
    b.position = HvVector3(3, 0, 0);
    auto* bb = static_cast<HvBillboardElement*>(EffectManager::CreateWith(2, 9, &b));
    ASSERT_NE(bb, nullptr);
    EXPECT_EQ(bb->effectIndex, 9);
    EXPECT_EQ(bb->saved, 0);
    EXPECT_EQ(bb->frames.Count(), 0) << "its texture is missing: no frames";
    // Comes before TearDown removes res, so the library shuts down with its resources still
    // installed.
    library.Shutdown();
}

} // namespace

namespace {

// The pool hands a released element to the next creation: what Release does
// not reset must not carry over.
TEST_F(Elements, PooledTracersAndBillboardsStartFromTheirConstruction)
{
    HvTracerElement* t = Tracer({0, 0, 0}, {1, 0, 0}, 1.0f, 5.0f);
    t->loop = 1;
    t->framePeriod = 7.0f;
    t->maxHalfLength = 9.0f;
    HvTracerElement::Release(t);
    HvTracerElement::Args ta;
    HvTracerElement* again = HvTracerElement::Create(ta);
    // The identity check gives the next ones their meaning: a newly constructed element would hold
    // the defaults anyway, while this one held loop 1, period 7 and half-length 9 a moment ago.
    ASSERT_EQ(again, t) << "the pool gives the same element back";
    EXPECT_EQ(again->loop, 0);
    EXPECT_FLOAT_EQ(again->framePeriod, 1000.0f);
    EXPECT_FLOAT_EQ(again->maxHalfLength, HvTracerElement::kMaxHalfLength);

    HvBillboardElement::Args ba;
    HvBillboardElement* b = HvBillboardElement::Create(ba);
    b->duration = 3.0f;
    b->frameCount = 4;
    HvBillboardElement::Release(b);
    HvBillboardElement* b2 = HvBillboardElement::Create(ba);
    ASSERT_EQ(b2, b);
    EXPECT_FLOAT_EQ(b2->duration, 1000.0f);
    EXPECT_EQ(b2->frameCount, 0u);
}

} // namespace
