// The mission sky over models built in memory: loading and its refusals, the
// quads and fog layer, the cloud cover over the sun, the lens flare, the
// lightning flashes on a stepped clock, drawing and the stream form.
#include "display/sky/HvSky.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "core/ByteStream.h"
#include "display/tests/SkyTestModel.h"
#include "foundation/HvRandom.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvModelCache.h"

namespace {

using skytest::Model;
using skytest::Point;

// A published device with probed formats, so that surfaces get textures.
struct Rig {
    rendertest::TestDevice device;
    Rig() { HvSurface::ProbeFormats(device.d3d, device.device, &device.caps); }
    // The destructor body runs before the device member is destroyed, so the probe is reset while
    // the device still exists.
    ~Rig() { HvSurface::ProbeFormats(nullptr, nullptr, nullptr); }
};

// A 2 x 1 A8R8G8B8 texture, texel 0 with the given alpha and blue.
HvSurface* CloudTexture(uint8_t alpha, uint8_t blue)
{
    // A test that calls this gives up its hold through ReleaseSurface on the device's surfaces.
    auto* s = new HvSurface("clouds.hvb");
    s->refCount = 1; // the caller's hold
    s->format = 1, s->width = 2, s->height = 1;
    HvImage image;
    image.SetFormat(8, 8, 8, 8);
    image.width = 2, image.height = 1;
    image.AllocateBuffers();
    // Four bytes a texel, alpha first, then red, green and blue. Texel 1 is opaque black, so the
    // two columns can be told apart by their alpha alone.
    const uint8_t argb[8] = {alpha, 0x10, 0x20, blue, 0xFF, 0, 0, 0};
    std::copy(argb, argb + 8, image.pixels.begin());
    s->images[0] = image;
    s->CreateStagingTexture();
    s->FillTexture();
    return s;
}

// Measures the node's own positions along x, y (1) or z (2), without its scale or rotation. The
// start values are crossed over so that the first position replaces both.
float Extent(const HvGeometryNode& quad, int axis)
{
    float lo = 1e9f, hi = -1e9f;
    for (const HvVector3& p : quad.positions) {
        const float v = axis == 1 ? p.y : axis == 2 ? p.z : p.x;
        lo = std::min(lo, v), hi = std::max(hi, v);
    }
    return hi - lo;
}

std::string Bytes(const HvSky& sky)
{
    std::ostringstream out;
    EXPECT_TRUE(sky.Write(out));
    return out.str();
}

bool ReadBytes(HvSky& sky, const std::string& bytes)
{
    std::istringstream in(bytes);
    return sky.Read(in);
}

// Four bytes a value, so 4 values make the 16-byte stream and 13 the 52-byte one.
std::string Floats(std::initializer_list<float> values)
{
    core::ByteWriter w;
    for (float f : values) w.F32(f);
    // The size is passed on its own because the bytes of a float such as 1.0 contain zeros, which
    // would end a C string early.
    return std::string(reinterpret_cast<const char*>(w.Data().data()), w.Size());
}

TEST(HvSky, ModelWithoutSkyboxOrItsGeometryIsRefused)
{
    Rig rig;
    HvSky noSkybox;
    // The model is complete but for the name of its box, so the refusal comes from the missing
    // skybox. No root model is kept and no flash slot is made.
    EXPECT_FALSE(noSkybox.LoadFromModel(Model({}, "box"), false, 0, 0, 0, 1, 1));
    EXPECT_EQ(noSkybox.rootModel, nullptr);
    EXPECT_EQ(noSkybox.flashSlots.Count(), 0);

    HvNode* root = skytest::Group("sky");
    root->AddChild(skytest::Group("<skybox>")); // no geometry below it
    HvSky noGeometry;
    EXPECT_FALSE(noGeometry.LoadFromModel(root, false, 0, 0, 0, 1, 1));
    EXPECT_TRUE(rig.device.clearColorBuffer) << "a refused sky changes nothing of the device";

    HvSky none;
    EXPECT_FALSE(none.LoadFromModel(nullptr, false, 0, 0, 0, 1, 1));
    HvSky missing;
    EXPECT_FALSE(missing.Load(HvString("no-such-sky.pob"), false, 0, 0, 0, 1, 1));
}

TEST(HvSky, SunGetsGlowSunAndLensFlareQuadsFacingTheCamera)
{
    Rig rig;
    HvSky sky;
    ASSERT_TRUE(sky.LoadFromModel(Model({{"sun[0.5][g.hvb][s.hvb][255][128][0]", {30, 0, 40}}}), false, 0, 0, 0,
                                        1, 1));
    EXPECT_EQ(sky.celestialKind, 0);
    // The direction is the point's position brought to length 1: (30, 0, 40) is 50 long, which
    // gives (0.6, 0, 0.8). The quads themselves stay at the unscaled point.
    EXPECT_NEAR(sky.sunDirection.x, 0.6f, 1e-6);
    EXPECT_NEAR(sky.sunDirection.z, 0.8f, 1e-6);
    EXPECT_FLOAT_EQ(sky.sunColour.green, 128 / 255.0f);
    ASSERT_EQ(sky.glows.Count(), 1);
    ASSERT_EQ(sky.suns.Count(), 1);
    ASSERT_NE(sky.lensFlare, nullptr);
    // The quads lie in their local y-z plane, since x is the normal, so their sides are measured
    // along y or z. A size field of 0.5 gives sides of 1, 2 and 6.
    EXPECT_FLOAT_EQ(Extent(*sky.glowQuad, 1), 1.0f);
    EXPECT_FLOAT_EQ(Extent(*sky.sunQuad, 1), 2.0f);
    EXPECT_FLOAT_EQ(Extent(*sky.lensFlare, 2), 6.0f);
    EXPECT_EQ(sky.sunQuad->localPosition, HvVector3(30, 0, 40));
    // The quad's normal, local x, points back at the camera.
    HvVector3 normal;
    HvMatrix3::Transform(normal, sky.sunQuad->localRotation, HvVector3(1, 0, 0));
    EXPECT_NEAR(normal.x, -0.6f, 1e-5);
    EXPECT_NEAR(normal.y, 0.0f, 1e-5);
    EXPECT_NEAR(normal.z, -0.8f, 1e-5);
    EXPECT_EQ(sky.flashSlots.Count(), HvSky::kFlashSlots) << "nine slots without any lightning point";
    EXPECT_EQ(sky.descriptors.Count(), 0);
    EXPECT_EQ(sky.fogLayer, nullptr);
    EXPECT_FALSE(rig.device.clearColorBuffer);
    // root: skybox, glow, sun, lens flare, nine flashes.
    EXPECT_EQ(sky.rootModel->GetChildCount(), 1 + 3 + 9);
}

TEST(HvSky, CelestialPointRules)
{
    Rig rig;
    // The kind is 0 for a sun, 1 for a moon and -1 for neither. A moon also puts its disc into
    // suns, but it gets no lens flare.
    struct Case {
        std::vector<Point> points;
        int32_t kind;
        bool flare;
    } cases[] = {
        {{{"moon", {1, 0, 1}}, {"sun", {1, 0, 1}}}, 0, true}, // the sun wins
        {{{"moon[1][g][s][0][0][255]", {1, 0, 1}}}, 1, false},
        // The first point containing "sun" does not begin with it: no sun.
        {{{"a_sun", {1, 0, 1}}, {"sun", {1, 0, 1}}}, -1, false},
        {{{"a_sun", {1, 0, 1}}, {"sun", {1, 0, 1}}, {"moon", {0, 1, 1}}}, 1, false},
        {{}, -1, false},
    };
    // The search for a sun stops at the first name that contains the word, and that name must also
    // begin with it. With "a_sun" first, the real "sun" after it is not tried, and a moon in the
    // same model is used instead.
    for (const Case& c : cases) {
        HvSky sky;
        ASSERT_TRUE(sky.LoadFromModel(Model(c.points), false, 0, 0, 0, 1, 1));
        EXPECT_EQ(sky.celestialKind, c.kind) << c.points.size();
        EXPECT_EQ(sky.lensFlare != nullptr, c.flare);
        EXPECT_EQ(sky.suns.Count(), c.kind >= 0 ? 1 : 0);
    }
}

TEST(HvSky, SkyboxColoursAreWhiteUnlessItsNameKeepsThem)
{
    Rig rig;
    for (const char* name : {"<skybox>", "<skybox><vc>"}) {
        HvNode* model = Model({}, name);
        // The box is the first child of the model's first group. The load works on these nodes in
        // place, so this pointer shows the changed colours afterwards, as long as the sky lives.
        auto* box = static_cast<HvGeometryNode*>(HvNode::AsGroup(model->children[0])->children[0]);
        for (HvMeshPart* part : box->parts) part->SetColourAll({0.5f, 0.25f, 0, 1});
        HvSky sky;
        ASSERT_TRUE(sky.LoadFromModel(model, false, 0, 0, 0, 1, 1));
        const HvVertexColour c = box->parts[0]->GetColour(0);
        // The box starts with a red of 0.5. The load overwrites it with 1 for the plain name and
        // leaves it alone when the name carries the "<vc>" tag.
        EXPECT_FLOAT_EQ(c.r, std::string(name).find("<vc>") != std::string::npos ? 0.5f : 1.0f) << name;
        EXPECT_EQ(box->cullTest, 0);
    }
}

TEST(HvSky, LightningPointsBecomeDescriptorsPlacedByTheSkyboxTransform)
{
    Rig rig;
    HvNode* model = Model({{"lightning[1][30][4][2][255][0][0]", {1, 2, 3}}, {"lightningX[1]", {0, 0, 9}},
                           {"no lightning", {0, 0, 1}}});
    auto* box = static_cast<HvGeometryNode*>(HvNode::AsGroup(model->children[0])->children[0]);
    // The transform has to be set before the load, because the descriptors get their final
    // positions there. The point (1, 2, 3) becomes 2 * (1, 2, 3) + (0, 0, 1) = (2, 4, 7).
    box->localScale = 2;
    box->localPosition = HvVector3(0, 0, 1);
    HvSky sky;
    ASSERT_TRUE(sky.LoadFromModel(model, false, 0, 0, 0, 1, 1));
    // A name counts when it begins with "lightning", whatever follows, so "lightningX[1]" is taken
    // and "no lightning" is not.
    ASSERT_EQ(sky.descriptors.Count(), 2);
    EXPECT_EQ(sky.descriptors[0].position, HvVector3(2, 4, 7));
    EXPECT_FLOAT_EQ(sky.descriptors[0].flashScale, 4);
    EXPECT_EQ(sky.descriptors[1].colour, HvColor::White) << "a short name is the default descriptor";
    EXPECT_EQ(sky.descriptors[1].position, HvVector3(0, 0, 19));
}

TEST(HvSky, FogLayerIsAnOpenCylinderFadingToItsTop)
{
    Rig rig;
    HvSky sky;
    ASSERT_TRUE(sky.LoadFromModel(Model({}), true, 255, 0, 51, 100, 20));
    ASSERT_NE(sky.fogLayer, nullptr);
    const HvGeometryNode& fog = *sky.fogLayer;
    // Twelve columns of nine rows make 108 positions. The part has a thirteenth column for the
    // seam, so 13 * 9 = 117 vertices, and 12 * 8 cells of two triangles give 192 faces. A vertex
    // index is column * 9 + row.
    ASSERT_EQ(fog.positions.Count(), 108);
    ASSERT_EQ(fog.parts.Count(), 1);
    const HvMeshPart& part = *fog.parts[0];
    EXPECT_EQ(part.VertexCount(), 117);
    EXPECT_EQ(part.Faces().Count(), 192);
    // Column 3 stands at 90 degrees; rows climb from -H to H.
    EXPECT_NEAR(fog.positions[3 * 9 + 0].y, 100, 1e-4);
    EXPECT_NEAR(fog.positions[3 * 9 + 0].z, -20, 1e-5);
    EXPECT_NEAR(fog.positions[3 * 9 + 8].z, 20, 1e-5);
    // The fade is far from even: the middle row is still above 0.99, and most of the drop falls in
    // the last two steps.
    const float alphas[9] = {1, 0.99994f, 0.99975f, 0.99889f, 0.99505f, 0.97803f, 0.90515f, 0.63515f, 0};
    for (int r = 0; r < 9; ++r) EXPECT_NEAR(part.GetColour(r).a, alphas[r], 1e-5) << r;
    EXPECT_FLOAT_EQ(part.GetColour(0).r, 1);
    EXPECT_FLOAT_EQ(part.GetColour(0).b, 0.2f);
    // The seam repeats column 0 with u = 24; the last column of faces uses it.
    EXPECT_EQ(part.GetPositionIndex(108 + 4), 4u);
    EXPECT_FLOAT_EQ(part.GetTexCoord(108 + 4, 0).u, 24);
    EXPECT_FLOAT_EQ(part.GetTexCoord(5 * 9 + 2, 0).u, 10);
    // Row 2 of the eight steps gives v = 1 - 2 / 8.
    EXPECT_FLOAT_EQ(part.GetTexCoord(5 * 9 + 2, 0).v, 0.75f);
    // The corners are vertex indices, not position indices: 116 and 115 are the top two rows of
    // the seam column.
    const HvMeshFace& last = part.Faces()[191];
    EXPECT_EQ(last.corner[1], 108u + 8);
    EXPECT_EQ(last.corner[2], 108u + 7);
    // Column 0 stands on the positive x axis, so a normal of -1 points inwards, to a camera inside
    // the cylinder.
    const HvVector3 n = part.GetNormal(0);
    EXPECT_NEAR(n.x, -1, 1e-6);
}

TEST(HvSky, FogLayerRadiusFollowsTheFarPlaneAndNeverGoesNegative)
{
    Rig rig;
    HvSky sky;
    ASSERT_TRUE(sky.LoadFromModel(Model({}), true, 0, 0, 0, 100, 20));
    HvGeometryNode* first = sky.fogLayer;
    // The load was given this same radius of 100, so the layer already fits.
    sky.SetFogLayerRadius(100);
    EXPECT_EQ(sky.fogLayer, first) << "the same radius builds nothing";
    sky.SetFogLayerRadius(490);
    // A rebuilt layer may take the freed one's address: its radius shows it.
    HvGeometryNode* second = sky.fogLayer;
    EXPECT_NEAR(second->positions[0].x, 490, 1e-3);
    sky.SetFogLayerRadius(490);
    EXPECT_EQ(sky.fogLayer, second);
    // Far planes below 10 and NaN reach the sky as negative or NaN radii.
    for (float radius : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        // A negative or NaN radius is stored as 0. After the first pass the stored radius is
        // already 0, so the later ones must neither lose the layer nor let NaN into its positions.
        sky.SetFogLayerRadius(radius);
        EXPECT_EQ(sky.fogLayerRadius, 0.0f);
        ASSERT_NE(sky.fogLayer, nullptr) << "a radius of 0 still builds the layer";
        EXPECT_EQ(sky.fogLayer->positions[0].x, 0.0f);
    }
    // Skybox, nine flashes and one fog layer: a rebuilt layer replaces the old one under the root
    // and is not added beside it.
    EXPECT_EQ(sky.rootModel->GetChildCount(), 1 + 9 + 1);

    HvSky bare;
    ASSERT_TRUE(bare.LoadFromModel(Model({}), false, 0, 0, 0, 100, 20));
    bare.SetFogLayerRadius(50);
    EXPECT_EQ(bare.fogLayer, nullptr) << "a sky without a fog layer never gets one";
}

TEST(HvSky, SampleTexelWrapsCoordinatesAndPicksTheTexelAtOrBelow)
{
    Rig rig;
    EXPECT_EQ(HvSky::SampleTexel(0.3f, 0.3f, nullptr, false), HvColor::White);
    HvSurface* s = CloudTexture(0x40, 0x80);
    // With a width of 2 the texel centres lie at 0.25 and 0.75. The column is the floor of u * 2 -
    // 0.5, so 0.9 gives 1.3 and column 1.
    HvColor c = HvSky::SampleTexel(0.9f, 0.5f, s, false); // column 1
    EXPECT_FLOAT_EQ(c.alpha, 1.0f);
    c = HvSky::SampleTexel(1.25f, -0.25f, s, false); // as (0.25, 0.75): column 0
    EXPECT_FLOAT_EQ(c.alpha, 0x40 * HvColor::kByteScale);
    // Here u * 2 - 0.5 is -0.5, whose floor is -1, and that wraps round to column 1.
    c = HvSky::SampleTexel(0.0f, 0.5f, s, false); // below the first centre: the last column
    EXPECT_FLOAT_EQ(c.alpha, 1.0f);
    c = HvSky::SampleTexel(-0.75f, 0.0f, s, false); // as 0.25: the first centre
    EXPECT_FLOAT_EQ(c.alpha, 0x40 * HvColor::kByteScale);
    rig.device.surfaces.ReleaseSurface(s);
}

TEST(HvSky, CloudCoverDimsTheSunAndTheFlare)
{
    Rig rig;
    HvSurface* clouds = CloudTexture(0x40, 0x80);
    HvNode* model = Model({{"sun[0.5][g][s][255][255][255]", {20, 0, 20}}});
    // A turning speed of 0 keeps the layer still, so the sun stays behind the same texel through
    // the updates below.
    skytest::AddCloudLayer(model, "<cloudlayertype1>[0]", 10, clouds);
    HvSky sky;
    ASSERT_TRUE(sky.LoadFromModel(model, false, 0, 0, 0, 1, 1));
    rig.device.surfaces.ReleaseSurface(clouds); // the layer's state holds it now
    ASSERT_EQ(sky.cloudType, 0);
    ASSERT_EQ(sky.cloudTexture, clouds);
    sky.rootModel->UpdateWorld();
    sky.SetSunOcclusion(0.0f, true);
    // No time passes in this update, so the flare can reach its target only through the snap asked
    // for above.
    sky.Update(0.0f);
    // The texture has alpha bits: visibility is 1 - alpha of texel 0.
    const float expected = 1.0f - 0x40 * HvColor::kByteScale;
    EXPECT_NEAR(sky.cloudVisibility, expected, 1e-6);
    // The cover dims the sun through its vertex alpha, while the flare below is dimmed through its
    // vertex colour.
    EXPECT_NEAR(sky.sunQuad->parts[0]->GetColour(0).a, expected, 1e-6);
    EXPECT_FLOAT_EQ(sky.glowQuad->parts[0]->GetColour(0).a, 1.0f) << "the glow is never dimmed";
    EXPECT_NEAR(sky.flareIntensity, expected, 1e-6) << "snap: the flare jumps to its target";
    // The snap holds for one update; later changes fade again.
    EXPECT_EQ(sky.snapOcclusion, 0);

    // Blocked by the world: the flare fades at 2.0 per second.
    sky.SetSunOcclusion(1.0f, false);
    sky.Update(0.1f);
    EXPECT_NEAR(sky.flareIntensity, expected - 0.2f, 1e-5);
    EXPECT_NEAR(sky.lensFlare->parts[0]->GetColour(0).r, expected - 0.2f, 1e-5);
    sky.Update(1.0f);
    EXPECT_FLOAT_EQ(sky.flareIntensity, 0.0f);
    // The spin goes on at 5.5 degrees a second while the flare fades and after it has gone out:
    // the steps of 0, 0.1 and 1 second add up to 1.1.
    EXPECT_NEAR(sky.flareSpin, 5.5f * HvSky::kPi / 180 * 1.1f, 1e-6);
}

TEST(HvSky, CloudLayersTurnOrScroll)
{
    Rig rig;
    HvNode* model = Model({});
    skytest::AddCloudLayer(model, "<cloudlayertype1>[90]", 10, nullptr);
    skytest::AddCloudLayer(model, "<cloudlayertype2>", 10, nullptr);
    HvSky sky;
    ASSERT_TRUE(sky.LoadFromModel(model, false, 0, 0, 0, 1, 1));
    ASSERT_EQ(sky.cloudType, 0) << "the turning layer is the one used";
    // The layer's name gives 90 degrees a second, so one second is a quarter turn. The check takes
    // the size of y because it leaves the direction of the turn open.
    sky.Update(1.0f);
    HvVector3 x;
    HvMatrix3::Transform(x, sky.cloudLayer->localRotation, HvVector3(1, 0, 0));
    EXPECT_NEAR(std::fabs(x.y), 1.0f, 1e-5) << "a quarter turn about z";
    EXPECT_NEAR(x.z, 0.0f, 1e-6);

    HvNode* scrolling = Model({});
    HvGeometryNode* layer = skytest::AddCloudLayer(scrolling, "<cloudlayertype2>[0][0][255]", 10, nullptr);
    HvSky rim;
    ASSERT_TRUE(rim.LoadFromModel(scrolling, false, 255, 0, 0, 1, 1));
    ASSERT_EQ(rim.cloudType, 1);
    // The quad's corners lie at the bounding radius: they take the rim colour
    // faded to nothing, also with the fog layer off.
    EXPECT_FLOAT_EQ(layer->parts[0]->GetColour(0).r, 0.0f);
    EXPECT_FLOAT_EQ(layer->parts[0]->GetColour(0).a, 0.0f);
    rim.cloudScrollSpeed[0] = 1e-6f; // too slow to count
    const HvTexCoord before = layer->parts[0]->GetTexCoord(0, 0);
    rim.Update(1.0f);
    // The comparison is exact: a speed this small must leave the coordinates as they were, not
    // move them by a tiny amount.
    EXPECT_EQ(layer->parts[0]->GetTexCoord(0, 0).u, before.u);
    // 0.25 a second for two seconds moves u by 0.5.
    rim.cloudScrollSpeed[0] = 0.25f;
    rim.Update(2.0f);
    EXPECT_FLOAT_EQ(layer->parts[0]->GetTexCoord(0, 0).u, before.u + 0.5f);
}

// Lightning on a stepped clock, the random generator seeded.
class Lightning : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old seed is saved before anything here can fail. A failed assertion in SetUp skips
        // the test body but still runs TearDown, which puts this seed back for the other tests.
        saved_ = g_HvRandom.GetSeed();
        g_HvRandom.Seed(1234);
        ASSERT_TRUE(sky.LoadFromModel(Model({{"lightning[0][0][3][1][255][255][0]", {0, 0, 50}}}), false, 0, 0,
                                          0, 1, 1));
        sky.rootModel->UpdateWorld();
    }
    void TearDown() override { g_HvRandom.Seed(saved_); }
    int Active() const
    {
        int n = 0;
        for (const HvFlashSlot& s : sky.flashSlots) n += s.active;
        return n;
    }

    // The rig has to stand before the sky: members are destroyed in reverse order, so the device
    // outlives the sky that uses it.
    Rig rig;
    HvSky sky;
    uint32_t saved_ = 0;
};

TEST_F(Lightning, AfterglowShowsAShortFlashThenALongOneAtThePoint)
{
    // Kind 1 takes two slots, the first for a short flash that starts at once and the second for a
    // long one after a random delay. The third argument sets the direction in which they are
    // placed.
    sky.Strike(1, 0, HvVector3(0, 0, 1));
    ASSERT_EQ(Active(), 2);
    HvFlashSlot& shortFlash = sky.flashSlots[0];
    HvFlashSlot& longFlash = sky.flashSlots[1];
    EXPECT_EQ(shortFlash.kind, 0u);
    EXPECT_EQ(longFlash.kind, 1u);
    const float delay = longFlash.phaseStart;
    EXPECT_GE(delay, 0.375f);
    EXPECT_LE(delay, 0.75f);
    EXPECT_FLOAT_EQ(longFlash.quad->localScale, 3.0f);
    EXPECT_EQ(longFlash.colour.blue, 0.0f);
    // Spread 0: both flashes sit at the point, the skybox radius out.
    const float r = sky.skybox->GetWorldSphere().radius;
    EXPECT_NEAR(longFlash.quad->localPosition.z, r, 1e-3);
    EXPECT_NEAR(shortFlash.quad->localPosition.z, r, 1e-3);

    // Steps of 0.125 and 0.25 are exact in a float, so the checks right on the 0.25 second limit
    // of the rise don't depend on rounding.
    sky.Update(0.125f);
    EXPECT_FLOAT_EQ(shortFlash.brightness, 0.5f);
    EXPECT_FLOAT_EQ(shortFlash.quad->parts[0]->GetColour(0).r, 0.5f);
    EXPECT_FLOAT_EQ(longFlash.brightness, 0.0f) << "not started yet";
    sky.Update(0.125f); // e = 0.25 = rise
    EXPECT_FLOAT_EQ(shortFlash.brightness, 1.0f);
    EXPECT_EQ(shortFlash.phase, 0u);
    // The rise ends only once its time is exceeded, which happens here at 0.375. This update
    // enters the hold and goes no further, even though the hold lasts no time.
    sky.Update(0.125f);
    EXPECT_EQ(shortFlash.phase, 1u);
    sky.Update(0.0f); // hold 0: falling from the next update
    EXPECT_EQ(shortFlash.phase, 2u);
    // The short flash falls over 0.5 seconds, so half of that leaves 0.5. The next 0.3 seconds go
    // past the end and free the slot.
    sky.Update(0.25f);
    EXPECT_FLOAT_EQ(shortFlash.brightness, 0.5f);
    sky.Update(0.3f);
    EXPECT_EQ(shortFlash.active, 0);
    EXPECT_FLOAT_EQ(shortFlash.quad->parts[0]->GetColour(0).r, 0.0f) << "colour applied as it ends";

}

TEST_F(Lightning, LongFlashRisesHoldsAndFades)
{
    sky.Strike(1, 0, HvVector3(0, 0, 1));
    HvFlashSlot& longFlash = sky.flashSlots[1];
    const float delay = longFlash.phaseStart;
    // The delay is random, though repeatable through the seed, so sums with it may round either
    // way. The steps below therefore pass each limit by 0.01 or stop 0.01 short of it.
    sky.Update(delay);
    EXPECT_EQ(longFlash.phase, 0u);
    EXPECT_NEAR(longFlash.brightness, 0.0f, 1e-5);
    sky.Update(0.26f);
    EXPECT_EQ(longFlash.phase, 1u);
    sky.Update(0.39f);
    EXPECT_EQ(longFlash.phase, 1u);
    EXPECT_FLOAT_EQ(longFlash.brightness, 1.0f);
    sky.Update(0.02f);
    EXPECT_EQ(longFlash.phase, 2u);
    // A phase is timed from the update that entered it, not from the exact end of the one before.
    // The fall began at the last update, so 0.5 seconds of its full second leave 0.5 and not a
    // little less.
    sky.Update(0.5f);
    EXPECT_NEAR(longFlash.brightness, 0.5f, 1e-5);
    EXPECT_NEAR(longFlash.quad->parts[0]->GetColour(0).g, 0.5f, 1e-5);
    sky.Update(0.51f);
    // The short flash has run out by now as well, so both slots are free.
    EXPECT_EQ(Active(), 0);
}

TEST(HvSkyLightning, StrikeBeforeTheFirstDrawIsPlacedAtTheSkyboxRadius)
{
    Rig rig;
    HvSky sky;
    ASSERT_TRUE(sky.LoadFromModel(Model({}), false, 0, 0, 0, 1, 1));
    // Nothing has updated or drawn the model since the load, so a radius left at 0 would put the
    // flashes at the camera.
    const float radius = sky.skybox->GetWorldSphere().radius;
    EXPECT_GT(radius, 10.0f) << "the load computes the world bounds";
    // This model has no lightning points, so the strike falls back on the default descriptor. Its
    // spread of 15 degrees doesn't move the long flash, which stays exactly on the axis.
    sky.Strike(1, 0, HvVector3(0, 1, 0));
    const HvVector3 p = sky.flashSlots[1].quad->localPosition; // the long flash, at the point itself
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), radius, 1e-3f);
    EXPECT_NEAR(p.y, radius, 1e-3f);
}

TEST_F(Lightning, BurstTakesUpToThreeFreeSlots)
{
    // Kind 0 asks for three flashes. The first starts at once and each later one at least 0.375
    // seconds after the one before it.
    sky.Strike(0, 7, HvVector3(1, 0, 0)); // index out of range: the default descriptor
    ASSERT_EQ(Active(), 3);
    EXPECT_FLOAT_EQ(sky.flashSlots[0].phaseStart, 0.0f);
    EXPECT_GT(sky.flashSlots[1].phaseStart, 0.375f - 1e-6f);
    EXPECT_GT(sky.flashSlots[2].phaseStart, sky.flashSlots[1].phaseStart + 0.375f - 1e-6f);
    EXPECT_FLOAT_EQ(sky.flashSlots[0].quad->localScale, 8.0f);
    EXPECT_EQ(sky.flashSlots[0].colour, HvColor::White);
    // Within 15 degrees of the point.
    const HvVector3 p = sky.flashSlots[1].quad->localPosition;
    const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    // A dot product with the unit x axis is the cosine of the angle, so 15 degrees or less means
    // at least about 0.966.
    EXPECT_GE(p.x / length, std::cos(HvSky::kPi / 12) - 1e-5);

    sky.Strike(0, 0, HvVector3(0, 0, 1));
    sky.Strike(0, 0, HvVector3(0, 0, 1));
    EXPECT_EQ(Active(), 9);
    sky.Strike(0, 0, HvVector3(0, 0, 1));
    sky.Strike(1, 0, HvVector3(0, 0, 1));
    EXPECT_EQ(Active(), 9) << "no free slot: nothing";

    // Slots are free by their active flag alone, so clearing it by hand stands in for a flash that
    // has ended, and the free slots need not lie side by side.
    sky.flashSlots[3].active = 0, sky.flashSlots[8].active = 0;
    sky.Strike(0, 0, HvVector3(0, 0, 1));
    EXPECT_EQ(Active(), 9) << "two free slots make two flashes";
    // One slot is freed first, so that a strike of an unknown kind would have room and would show
    // in the count.
    sky.flashSlots[4].active = 0;
    sky.Strike(2, 0, HvVector3(0, 0, 1));
    sky.Strike(255, 0, HvVector3(0, 0, 1));
    EXPECT_EQ(Active(), 8) << "kind 2 and above change nothing";
}

TEST(HvSkyStream, WritesSixteenBytesOrFiftyTwoWithACloudLayer)
{
    Rig rig;
    HvSky sky;
    ASSERT_TRUE(sky.LoadFromModel(Model({}), false, 0, 0, 0, 1, 1));
    sky.cloudVisibility = 0.5f, sky.flareIntensity = 0.25f, sky.flareTarget = 0.75f, sky.flareSpin = 1.0f;
    // The order in the stream is cloud visibility, flare intensity, flare target, flare spin. Four
    // different values would reveal two that changed places.
    EXPECT_EQ(Bytes(sky), Floats({0.5f, 0.25f, 0.75f, 1.0f}));

    HvNode* model = Model({});
    skytest::AddCloudLayer(model, "<cloudlayertype1>", 10, nullptr);
    HvSky clouded;
    ASSERT_TRUE(clouded.LoadFromModel(model, false, 0, 0, 0, 1, 1));
    // A quarter turn differs from the identity, so the nine values that come first in the stream
    // show both the rotation and its row order. The last four are the state right after a load: 1,
    // 1, 1 and 0.
    clouded.cloudLayer->localRotation = HvMatrix3(0, 1, 0, -1, 0, 0, 0, 0, 1);
    const std::string bytes = Bytes(clouded);
    EXPECT_EQ(bytes, Floats({0, 1, 0, -1, 0, 0, 0, 0, 1, 1, 1, 1, 0}));

    // Back into a sky of the same model.
    HvNode* again = Model({});
    // The 13 values hold no mark that a rotation is among them. The reader goes by whether it has
    // a cloud layer itself, so it must be loaded from a model of the same kind.
    skytest::AddCloudLayer(again, "<cloudlayertype1>", 10, nullptr);
    HvSky reader;
    ASSERT_TRUE(reader.LoadFromModel(again, false, 0, 0, 0, 1, 1));
    ASSERT_TRUE(ReadBytes(reader, Floats({0, 1, 0, -1, 0, 0, 0, 0, 1, 0.5f, 0.25f, 0.75f, 1.0f})));
    EXPECT_EQ(reader.cloudLayer->localRotation, HvMatrix3(0, 1, 0, -1, 0, 0, 0, 0, 1));
    EXPECT_FLOAT_EQ(reader.flareTarget, 0.75f);
}

TEST(HvSkyStream, ShortOrOutOfRangeStreamsChangeNothing)
{
    Rig rig;
    HvNode* model = Model({});
    skytest::AddCloudLayer(model, "<cloudlayertype1>", 10, nullptr);
    HvSky sky;
    ASSERT_TRUE(sky.LoadFromModel(model, false, 0, 0, 0, 1, 1));
    const std::string before = Bytes(sky);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // In order: two short streams, a NaN rotation, a visibility above 1, a NaN intensity, a
    // negative target, an infinite spin, a finite spin that is too large, and nothing at all.
    const std::string cases[] = {
        // A 16-byte stream from a sky without clouds: the rotation is not there.
        Floats({0.5f, 0.25f, 0.75f, 1.0f}),
        Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5f, 0.25f, 0.75f}),
        Floats({nan, 0, 0, 0, 1, 0, 0, 0, 1, 0.5f, 0.25f, 0.75f, 1}),
        Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 1.5f, 0.25f, 0.75f, 1}),
        Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5f, nan, 0.75f, 1}),
        Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5f, 0.25f, -0.1f, 1}),
        Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5f, 0.25f, 0.75f, inf}),
        Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5f, 0.25f, 0.75f, 7}),
        std::string(),
    };
    for (const std::string& bytes : cases) {
        EXPECT_FALSE(ReadBytes(sky, bytes)) << bytes.size();
        // The values in the streams differ from those after the load, so a reader that stored some
        // of them before finding the bad one would fail here. The same sky serves every case, so
        // no refusal may leave a trace for the next.
        EXPECT_EQ(Bytes(sky), before);
    }
}

TEST(HvSkyDraw, DrawsItsPiecesAndRestoresTheCameraAndTheForcedFog)
{
    rendertest::D3D8Device d3d;
    ASSERT_TRUE(d3d.initialized);
    HvSky sky;
    ASSERT_TRUE(sky.LoadFromModel(Model({{"sun", {1, 0, 1}}}), true, 10, 20, 30, 50, 5));
    HvCamera camera;
    camera.fieldOfView = 1.0f, camera.aspect = 1.5f;
    camera.worldPosition = HvVector3(5, 6, 7);
    camera.Rebuild();
    // The forced fog uses a different value for each setting, so the checks after the draw would
    // notice one that was lost or swapped.
    d3d->ForceFog(1, 2, 3, 4, 5.0f, 6.0f, 0.5f);
    // Counts the four kinds of draw call together, so the test doesn't depend on which of them a
    // piece uses.
    const auto draws = [&] {
        return d3d.Log().Count("DrawIndexedPrimitive") + d3d.Log().Count("DrawIndexedPrimitiveUP") +
               d3d.Log().Count("DrawPrimitiveUP") + d3d.Log().Count("DrawPrimitive");
    };
    d3d.Log().Clear();
    sky.Render(&camera, 0);
    const size_t quiet = draws();
    EXPECT_GE(quiet, 4u) << "skybox, glow, sun and fog layer; the lens flare waits\n" << d3d.Log().ToString();
    uint32_t mode = 0, r = 0, g = 0, b = 0;
    float start = 0, end = 0, density = 0;
    d3d->GetFog(mode, r, g, b, start, end, density);
    EXPECT_EQ(mode, 1u);
    EXPECT_EQ(b, 4u);
    EXPECT_FLOAT_EQ(end, 6.0f);
    EXPECT_FLOAT_EQ(density, 0.5f);
    EXPECT_TRUE(d3d->fogLocked);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 1.0f);
    EXPECT_FLOAT_EQ(camera.aspect, 1.5f);
    // The root moves to the camera's position, and the sun's point (1, 0, 1) added to (5, 6, 7)
    // gives (6, 6, 8).
    EXPECT_EQ(sky.rootModel->localPosition, HvVector3(5, 6, 7));
    EXPECT_EQ(sky.sunQuad->worldPosition, HvVector3(6, 6, 8)) << "the quads follow the camera";

    // Active flashes are drawn too.
    d3d.Log().Clear();
    // No update runs between the strike and the draw: an active slot is enough for its flash to be
    // drawn.
    sky.Strike(0, 0, HvVector3(1, 0, 0));
    d3d.Log().Clear();
    sky.Render(&camera, 0);
    EXPECT_GT(draws(), quiet);

    d3d.Log().Clear();
    sky.flareIntensity = 0.0f;
    sky.RenderLensFlare(&camera, 2);
    EXPECT_EQ(draws(), 0u) << "a flare of intensity 0 is not drawn";
    sky.flareIntensity = 0.01f;
    sky.RenderLensFlare(&camera, 2);
    EXPECT_GT(draws(), 0u);
}

} // namespace

namespace {

// The far distance a D3D projection matrix was built with (row-vector form:
// m22 = f / (f - n), m32 = -m22 * n).
float FarOf(const D3DMATRIX& m)
{
    // Dividing the two terms cancels the scale and leaves n; solving the first for f then gives
    // m22 * n / (m22 - 1). With n = 1 and f = 5 the matrix holds 1.25 and -1.25, and 1.25 / 0.25 =
    // 5 again.
    const float n = -m.m[3][2] / m.m[2][2];
    return m.m[2][2] * n / (m.m[2][2] - 1.0f);
}

// The distance is taken from the sky's origin, where the camera sits. The node's position is added
// but not its scale or rotation, so the result holds for a node that has neither.
float FarthestVertex(const HvGeometryNode& g)
{
    float most = 0.0f;
    for (const HvVector3& p : g.positions) {
        const HvVector3 q = p + g.localPosition;
        most = std::max(most, std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z));
    }
    return most;
}

// The far plane follows the spotting distance, which may lie nearer than the
// sky model's corners: the skybox and the quads are drawn with a projection
// that reaches past the model (otherwise the corners are clipped into holes
// through which the last frame shows), the fog layer (sized from the far
// plane) with the camera's own, which is back on the device afterwards; and
// the depth the sky wrote is cleared, so that the world is never hidden
// behind the sky.
TEST(HvSkyDraw, ThePiecesReachPastTheFarPlaneAndTheWorldFindsTheDepthCleared)
{
    rendertest::D3D8Device d3d;
    ASSERT_TRUE(d3d.initialized);
    HvSky sky;
    ASSERT_TRUE(sky.LoadFromModel(Model({{"sun", {1, 0, 1}}}), true, 10, 20, 30, 10, 5));
    HvArray<HvGeometryNode*> boxes;
    sky.skybox->CollectGeometry(boxes, true);
    ASSERT_EQ(boxes.Count(), 1);
    const float needed = FarthestVertex(*boxes[0]);
    // Two of the cases below have a far plane of 20. This makes sure that it really falls short of
    // the model, or they would prove nothing.
    ASSERT_GT(needed, 40.0f);
    struct Case {
        float fov, aspect, farZ;
    };
    for (const Case& c : {Case{1.5707964f, 4.0f / 3.0f, 20.0f}, Case{1.5707964f, 1.0f, 20.0f},
                          Case{1.0f, 1.5f, 1000.0f}}) {
        HvCamera camera;
        camera.fieldOfView = c.fov, camera.aspect = c.aspect;
        camera.nearZ = 0.1f, camera.farZ = c.farZ;
        camera.worldPosition = HvVector3(5, 6, 7);
        camera.Rebuild();
        // The camera's own projection is put on the device before the log is cleared. A draw that
        // comes before any new projection is therefore counted with the camera's far plane, the
        // start value of drawnFar.
        camera.Apply();
        d3d.Log().Clear();
        sky.Render(&camera, 0);
        float drawnFar = c.farZ;
        std::vector<float> fars;
        size_t lastDraw = 0, depthClear = 0;
        const std::vector<D3D8Call>& calls = d3d.Log().Calls();
        for (size_t i = 0; i < calls.size(); ++i) {
            const D3D8Call& call = calls[i];
            // Seventeen arguments are the transform's kind and the sixteen matrix values, which
            // are copied out in one piece after it.
            if (call.method == "SetTransform" && call.args.size() == 17 && call.args[0] == D3DTS_PROJECTION) {
                D3DMATRIX m;
                std::memcpy(&m.m[0][0], &call.args[1], sizeof m);
                drawnFar = FarOf(m);
            }
            // Notes the far plane in force at each draw, and the place of the latest draw in the
            // log.
            if (call.method.rfind("Draw", 0) == 0) fars.push_back(drawnFar), lastDraw = i;
            // The flags must be the depth bit alone; a clear that also touches the colour would
            // wipe the sky just drawn and is not counted.
            if (call.method == "Clear" && call.args.size() >= 2 && call.args[1] == D3DCLEAR_ZBUFFER) depthClear = i;
        }
        ASSERT_GE(fars.size(), 3u) << "skybox, glow, sun, fog layer";
        // The last draw is the fog layer and is left out here, because it keeps the camera's far
        // plane.
        for (size_t k = 0; k + 1 < fars.size(); ++k)
            EXPECT_GE(fars[k], needed) << "draw " << k << ", far " << c.farZ;
        // The tolerance grows with the far plane because FarOf subtracts 1 from a number close to
        // it: with 0.1 and 1000 the term is about 1.0001, and few digits of a float are left.
        EXPECT_NEAR(fars.back(), c.farZ, c.farZ * 1e-3f) << "the fog layer with the camera's own far plane";
        // If no such clear was logged, depthClear is still 0 and the check fails, since at least
        // three draws were found.
        EXPECT_GT(depthClear, lastDraw) << "the depth is cleared after the sky, far " << c.farZ;
        EXPECT_FLOAT_EQ(camera.farZ, c.farZ);
        EXPECT_FLOAT_EQ(camera.fieldOfView, c.fov);
        EXPECT_FLOAT_EQ(camera.aspect, c.aspect);
        D3DMATRIX now;
        d3d.State().GetTransform(D3DTS_PROJECTION, &now);
        EXPECT_NEAR(FarOf(now), c.farZ, c.farZ * 1e-3f) << "the camera's own projection is back on the device";
    }
}

} // namespace
