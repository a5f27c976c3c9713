/*
 * These tests cover HvLight on its own: its ids, its transform, the brightness it reports at a
 * point, the colours it adds to model vertices, and its two stream forms. Place sets type and
 * position and then calls UpdateTransform, and only after that do IntensityAt and LightModel have
 * valid world values to work with. LightModel adds a light's share to the vertex colours with true
 * and takes it away again with false. Read restores a whole light, whereas ReadPlaced reads a
 * placement and also enters the light in the lists of the meshes it names, found through a
 * TestModelFinder.
 */
#include "scene/lights/HvLight.h"

#include "LightTestModel.h"
#include "render/tests/RenderTestSupport.h"
#include "scene/lights/HvLightMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using rendertest::Bytes;
using rendertest::TestLitModel;
using rendertest::TestModelFinder;

namespace {

// Whatever else UpdateTransform uses, such as localDirection, must be set before this call, or the
// world values will miss it.
HvLight& Place(HvLight& light, uint32_t type, const HvVector3& at)
{
    light.lightType = type;
    light.localPosition = at;
    light.UpdateTransform();
    return light;
}

float Red(TestLitModel& m, int32_t v) { return m.Mesh().vertices[v].color[0]; }

} // namespace

TEST(HvLight, IdsAreConsecutiveAndRecordsTakeNone)
{
    HvLight a;
    HvLight b;
    EXPECT_EQ(b.id, a.id + 1);
    EXPECT_EQ(a.typeId, 1);
    // NextId only looks at the counter. It gives the same number inside the block, and the next
    // scene light c then receives exactly that number, although the manager has built a default
    // light and 16 records in between.
    const uint32_t next = HvLight::NextId();
    {
        HvLightMgr manager; // its records and default light are not scene lights
        EXPECT_EQ(HvLight::NextId(), next);
    }
    HvLight c;
    EXPECT_EQ(c.id, next);
}

TEST(HvLight, UpdateTurnsTheDirectionAndCountsUpdates)
{
    HvLight light;
    light.localRotation = HvMatrix3(0, -1, 0, 1, 0, 0, 0, 0, 1);
    light.UpdateTransform();
    light.UpdateTransform();
    EXPECT_EQ(light.updateCount, 2u);
    // The direction is multiplied as a column: the default (1, 0, 0) picks the first column of the
    // matrix, (0, 1, 0). Multiplied as a row it would give (0, -1, 0).
    EXPECT_NEAR(light.worldDirection.y, 1.0f, 1e-6f);
    EXPECT_NEAR(light.worldDirection.x, 0.0f, 1e-6f);
}

// With d = 2, k1 = 2 and k2 = 3 the expected values fit 1 / d = 0.5 for types 2 and 5, 1 / (k1·d²)
// = 1/8 for 3 and 6, and 1 / (k1·d² + k2·d⁴) = 1 / (8 + 48) for 4 and 7. Types 0 and 1 do not fall
// off, and types 8 and 9 give nothing.
TEST(HvLight, IntensityFollowsTheTypeAndGivesNothingWhereADivisorIsZero)
{
    struct Case {
        uint32_t type;
        HvVector3 at; // light position; the point is the origin
        float k1, k2, expected;
    } cases[] = {
        {0, {2, 0, 0}, 2, 3, 1.0f},         {1, {2, 0, 0}, 2, 3, 1.0f},
        {2, {2, 0, 0}, 2, 3, 0.5f},         {5, {2, 0, 0}, 2, 3, 0.5f},
        {3, {2, 0, 0}, 2, 3, 0.125f},       {6, {2, 0, 0}, 2, 3, 0.125f},
        {4, {2, 0, 0}, 2, 3, 1.0f / 56.0f}, {7, {2, 0, 0}, 2, 3, 1.0f / 56.0f},
        {8, {2, 0, 0}, 2, 3, 0.0f},         {9, {2, 0, 0}, 2, 3, 0.0f},
        // a point at the light, attenuations of 0 from a file
        {2, {0, 0, 0}, 2, 3, 0.0f},         {4, {0, 0, 0}, 2, 3, 0.0f},
        {3, {2, 0, 0}, 0, 3, 0.0f},         {4, {2, 0, 0}, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        HvLight light;
        // Intensity times diffuse scale is 2 × 0.5 = 1, so the expected column shows the fall-off
        // alone.
        light.intensity = 2.0f;
        light.diffuseScale = 0.5f;
        light.linearAttenuation = c.k1;
        light.quadraticAttenuation = c.k2;
        Place(light, c.type, c.at);
        const float got = light.IntensityAt(HvVector3::kZero);
        EXPECT_TRUE(std::isfinite(got));
        EXPECT_NEAR(got, c.expected, 1e-6f) << "type " << c.type;
    }
}

TEST(HvLight, PointLightReachesExactlyItsRangeAndOnlyFacingVertices)
{
    TestLitModel model;
    model.Mesh().Add({10, 0, 0}, {-1, 0, 0});   // at range, facing the light
    model.Mesh().Add({10.01f, 0, 0}, {-1, 0, 0}); // just beyond
    model.Mesh().Add({5, 0, 0}, {1, 0, 0});     // facing away
    model.Mesh().Add({0, 5, 0}, {0, -1, 0});    // 90 degrees round, facing
    HvLight light;
    light.range = 10.0f;
    light.diffuseColor.Set(1, 0.5f, 0.25f, 1);
    Place(light, 2, HvVector3::kZero);
    light.LightModel(model, true);
    // dn / d is the cosine between the normal and the direction to the light, not a fall-off.
    // Vertex 3, at half the distance, gets the same 1.0, so within its range this type lights a
    // vertex at full strength, unlike IntensityAt, which gives 1 / d for it.
    EXPECT_NEAR(Red(model, 0), 1.0f, 1e-5f); // dn / d = 10 / 10
    EXPECT_NEAR(model.Mesh().vertices[0].color[1], 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(Red(model, 1), 0.0f);
    EXPECT_FLOAT_EQ(Red(model, 2), 0.0f);
    EXPECT_NEAR(Red(model, 3), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(model.Mesh().vertices[0].color[3], 1.0f); // alpha untouched
}

TEST(HvLight, AddingAndRemovingRestoresTheColoursForEveryType)
{
    for (uint32_t type = 0; type <= 7; ++type) {
        TestLitModel model;
        model.Mesh().Add({5, 1, 0}, {-1, 0, 0});
        model.Mesh().Add({3, -2, 1}, {-0.6f, 0.8f, 0});
        model.Mesh().Add({-4, 0, 0}, {1, 0, 0});
        // Starting from 0.3, a red share of up to 0.9 can take the sum above 1. Colours must not
        // be clamped while adding, or removing the light would leave them darker than before.
        for (auto& v : model.Mesh().vertices) v.color[0] = v.color[1] = v.color[2] = 0.3f;
        HvLight light;
        light.linearAttenuation = 0.5f;
        light.quadraticAttenuation = 0.1f;
        light.coneCosSq = 0.25f;
        light.localDirection = HvVector3(1, 0, 0); // spot lights shine on x > 0
        light.diffuseColor.Set(0.9f, 0.6f, 0.3f, 1);
        light.ambientColor.Set(0.1f, 0.2f, 0.3f, 1);
        Place(light, type, HvVector3(0, 0, 0));
        light.LightModel(model, true);
        light.LightModel(model, false);
        // Adding and then subtracting a float can leave a small rounding error, hence the
        // tolerance.
        for (const auto& v : model.Mesh().vertices)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(v.color[k], 0.3f, 1e-5f) << "type " << type;
    }
}

TEST(HvLight, SpotWithTheDefaultConeLightsEverythingInFrontWithinRange)
{
    TestLitModel model;
    model.Mesh().Add({5, 0, 0}, {-1, 0, 0});    // in front (t < 0), facing
    // atan(2.9 / 3) is about 44 degrees off the axis. The normal still faces the light, so only
    // the cone could shut this vertex out.
    model.Mesh().Add({3, 2.9f, 0}, {-1, 0, 0}); // far off axis, still in front
    model.Mesh().Add({-5, 0, 0}, {1, 0, 0});    // behind the spot
    HvLight light;
    light.localDirection = HvVector3(1, 0, 0);
    Place(light, 5, HvVector3::kZero);
    light.LightModel(model, true);
    EXPECT_GT(Red(model, 0), 0.0f);
    EXPECT_GT(Red(model, 1), 0.0f);
    EXPECT_FLOAT_EQ(Red(model, 2), 0.0f);
}

TEST(HvLight, LightUnderAScaledModelReachesRangeOverScale)
{
    TestLitModel model;
    model.frame.localScale = 2.0f;
    // The scale takes effect only once the frame is updated. The range in model units is then 10 /
    // 2 = 5: the vertex at 5 lies just on the limit and is lit, the one at 5.1 is 10.2 away in the
    // world.
    model.frame.UpdateTransform();
    model.Mesh().Add({5, 0, 0}, {-1, 0, 0});
    model.Mesh().Add({5.1f, 0, 0}, {-1, 0, 0});
    HvLight light;
    light.range = 10.0f;
    Place(light, 2, HvVector3::kZero);
    light.LightModel(model, true);
    EXPECT_GT(Red(model, 0), 0.0f);
    EXPECT_FLOAT_EQ(Red(model, 1), 0.0f);
}

TEST(HvLight, DegenerateInputGivesNoContributionInsteadOfInfinity)
{
    struct Case {
        const char* what;
        uint32_t type;
        float k1, range, coneSinSq;
        HvVector3 vertex;
    } cases[] = {
        {"vertex at the light", 2, 1, 10, 1, {0, 0, 0}},
        {"vertex at the light", 4, 1, 10, 1, {0, 0, 0}},
        {"linear attenuation 0", 3, 0, 10, 1, {-2, 0, 0}},
        {"both attenuations 0", 4, 0, 10, 1, {-2, 0, 0}},
        {"range 0", 2, 1, 0, 1, {-2, 0, 0}},
        {"spot of no cone", 5, 1, 10, 0, {-2, 0, 0}},
        {"spot, attenuation 0", 6, 0, 10, 1, {-2, 0, 0}},
    };
    for (const Case& c : cases) {
        TestLitModel model;
        // The normal points along +x, from (-2, 0, 0) straight at the light, so facing away cannot
        // be the reason for a zero.
        model.Mesh().Add(c.vertex, {1, 0, 0});
        HvLight light;
        light.localDirection = HvVector3(-1, 0, 0); // spots face the vertex
        light.linearAttenuation = c.k1;
        light.quadraticAttenuation = 0;
        light.range = c.range;
        light.coneSinSq = c.coneSinSq;
        Place(light, c.type, HvVector3::kZero);
        light.LightModel(model, true);
        // Compared exactly on purpose: infinity fails, and so does NaN, which equals nothing.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(model.Mesh().vertices[0].color[k], 0.0f) << c.what;
    }
    // The same vertex with sound values is lit by each of those types.
    for (uint32_t type : {2u, 3u, 4u, 5u, 6u}) {
        // The counterpart to the cases above: it shows that their zeros come from the degenerate
        // value and not from a vertex that could never be lit.
        TestLitModel model;
        model.Mesh().Add({-2, 0, 0}, {1, 0, 0});
        HvLight light;
        light.localDirection = HvVector3(-1, 0, 0);
        Place(light, type, HvVector3::kZero);
        light.LightModel(model, true);
        EXPECT_GT(Red(model, 0), 0.0f) << type;
    }
    // A model of scale 0 is lit by nothing at all.
    TestLitModel flat;
    // Range and distance are brought into the model's space by dividing by its scale, which has no
    // finite result for 0.
    flat.frame.localScale = 0.0f;
    flat.frame.UpdateTransform();
    flat.Mesh().Add({0, 0, 0}, {1, 0, 0});
    HvLight ambient;
    Place(ambient, 0, HvVector3::kZero);
    ambient.LightModel(flat, true);
    EXPECT_EQ(flat.Mesh().vertices[0].color[0], 0.0f);
}

TEST(HvLight, SkippedMeshesAndUnplacedVerticesAreLeftAlone)
{
    // One mesh for each condition. The vertices have the position and normal that are lit in the
    // test above, so only the skip flag and the null position can keep them dark.
    TestLitModel model(2);
    model.Mesh(0).Add({-2, 0, 0}, {1, 0, 0});
    model.Mesh(0).skip = true;
    model.Mesh(1).Add({-2, 0, 0}, {1, 0, 0});
    model.Mesh(1).vertices[0].position = nullptr;
    HvLight light;
    Place(light, 2, HvVector3::kZero);
    light.LightModel(model, true);
    EXPECT_EQ(model.Mesh(0).vertices[0].color[0], 0.0f);
    EXPECT_EQ(model.Mesh(1).vertices[0].color[0], 0.0f);
}

namespace {

// Gives the fields in stream order. Type, range and enabled differ from the values of a new light,
// so a field that is not read cannot go unnoticed.
Bytes LightBytes()
{
    Bytes b;
    b.str("lamp").u32(6);
    b.f32(0).f32(-1).f32(0);             // local direction
    // The squares fit the angle, sin² 30° = 0.25 and cos² 30° = 0.75, but the stream carries all
    // three values.
    b.f32(30).f32(0.25f).f32(0.75f);     // cone angle, sin², cos²
    b.f32(1).f32(0.5f).f32(0.125f);      // attenuations
    b.f32(42);                           // range
    b.f32(0.1f).f32(0.2f).f32(0.3f).f32(1); // ambient
    b.f32(0.4f).f32(0.5f).f32(0.6f).f32(1); // diffuse
    b.f32(0.7f).f32(0.8f).f32(0.9f).f32(1); // specular
    b.u8(0);                             // enabled
    return b;
}

} // namespace

TEST(HvLight, StreamFormMatchesAHandBuiltLight)
{
    const Bytes fixture = LightBytes();
    std::istringstream in(fixture.data);
    HvLight light;
    ASSERT_TRUE(light.Read(in));
    EXPECT_STREQ(light.name.CStr(), "lamp");
    EXPECT_EQ(light.lightType, 6u);
    EXPECT_FLOAT_EQ(light.localDirection.y, -1.0f);
    EXPECT_FLOAT_EQ(light.coneAngle, 30.0f);
    EXPECT_FLOAT_EQ(light.coneCosSq, 0.75f);
    EXPECT_FLOAT_EQ(light.quadraticAttenuation, 0.125f);
    EXPECT_FLOAT_EQ(light.range, 42.0f);
    EXPECT_FLOAT_EQ(light.diffuseColor.green, 0.5f);
    EXPECT_FLOAT_EQ(light.specularColor.blue, 0.9f);
    EXPECT_EQ(light.enabled, 0);
    std::ostringstream out;
    ASSERT_TRUE(light.Write(out));
    // Write must give back the same bytes, which ties it to the field order of Read.
    EXPECT_EQ(out.str(), fixture.data);

    // Cuts the record at every seventh byte, beginning with an empty stream. A failed Read must
    // leave the light with its initial values, so nothing may be stored in it before the last
    // field has arrived.
    for (size_t cut = 0; cut < fixture.data.size(); cut += 7) {
        std::istringstream shortIn(fixture.data.substr(0, cut));
        HvLight fresh;
        EXPECT_FALSE(fresh.Read(shortIn)) << cut;
        EXPECT_EQ(fresh.lightType, 3u);
        EXPECT_FLOAT_EQ(fresh.range, 1000.0f);
        EXPECT_EQ(fresh.enabled, 1);
    }
}

namespace {

// Writes the fixed part of a placed record. The count n is written as given, and the caller
// appends the entries, each a model name and a mesh number, so count and content can be made to
// disagree.
Bytes PlacedBytes(uint32_t n)
{
    Bytes b;
    // Twice the identity: the reader has to split it into localScale 2 and a pure rotation, 2 / 2
    // = 1 on the diagonal.
    for (float v : {2.f, 0.f, 0.f, 0.f, 2.f, 0.f, 0.f, 0.f, 2.f}) b.f32(v); // rotation with scale 2
    b.f32(1).f32(2).f32(3);                                             // translation
    b.u32(4);
    for (int c = 0; c < 3; ++c) b.f32(0.5f).f32(0.5f).f32(0.5f).f32(1);
    b.f32(3.0f);                      // intensity
    b.f32(9).f32(9).f32(9);           // not kept
    b.f32(25.0f);                     // range
    b.u8(7);                          // not kept
    b.u32(n);
    return b;
}

} // namespace

TEST(HvLight, PlacedRecordJoinsTheNamedMeshesAndSkipsWhatIsNotThere)
{
    LogCapture log;
    TestLitModel room(2);
    TestModelFinder finder;
    finder.models.push_back({"room.qob", &room});
    Bytes b = PlacedBytes(3);
    b.str("room.qob").u32(1);
    // An entry that cannot be resolved is logged or passed over but does not fail the record; its
    // bytes still have to be consumed, or the next entry would be read from the wrong place.
    b.str("room.qob").u32(5); // no such mesh
    b.str("gone.qob").u32(0); // no such model
    std::istringstream in(b.data);
    HvLight light;
    ASSERT_TRUE(light.ReadPlaced(in, &finder));
    EXPECT_EQ(light.lightType, 4u);
    EXPECT_FLOAT_EQ(light.localPosition.z, 3.0f);
    EXPECT_FLOAT_EQ(light.localScale, 2.0f);
    EXPECT_NEAR(light.localRotation.m[0], 1.0f, 1e-6f);
    EXPECT_NEAR(light.localRotation.m[1], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(light.intensity, 3.0f);
    EXPECT_FLOAT_EQ(light.range, 25.0f);
    // The record holds no cone angle, so both squares are worked out from the light's own: cos²
    // 45° = sin² 45° = 0.5.
    EXPECT_NEAR(light.coneCosSq, 0.5f, 1e-6f); // from the 45 degrees the light already had
    EXPECT_NEAR(light.coneSinSq, 0.5f, 1e-6f);
    // The bounding sphere takes its radius from the range just read.
    EXPECT_FLOAT_EQ(light.localSphere.radius, 25.0f);
    EXPECT_EQ(room.Mesh(0).lights.Count(), 0);
    ASSERT_EQ(room.Mesh(1).lights.Count(), 1);
    EXPECT_EQ(room.Mesh(1).lights[0], &light);
    EXPECT_NE(LogCapture::Text().find("has no mesh 5"), std::string::npos);
}

TEST(HvLight, PlacedRecordNamingAMeshTwiceLightsItOnce)
{
    TestLitModel room(2);
    TestModelFinder finder;
    finder.models.push_back({"room.qob", &room});
    Bytes b = PlacedBytes(3);
    b.str("room.qob").u32(1);
    b.str("room.qob").u32(0);
    // Mesh 1 comes up again with mesh 0 in between, so comparing with the previous entry alone
    // would miss the repeat.
    b.str("room.qob").u32(1);
    std::istringstream in(b.data);
    HvLight light;
    ASSERT_TRUE(light.ReadPlaced(in, &finder));
    EXPECT_EQ(room.Mesh(0).lights.Count(), 1);
    ASSERT_EQ(room.Mesh(1).lights.Count(), 1);
    EXPECT_EQ(room.Mesh(1).lights[0], &light);

    // The same record read again adds nothing either.
    std::istringstream again(b.data);
    // The mesh already lists this very light from the first reading, so the duplicate check has to
    // hold across calls as well.
    ASSERT_TRUE(light.ReadPlaced(again, &finder));
    EXPECT_EQ(room.Mesh(1).lights.Count(), 1);
}

TEST(HvLight, PlacedRecordWithMoreMeshesThanBytesFailsUnchanged)
{
    LogCapture log;
    // Announces 0x10000000 meshes, but one entry follows. The count has to be checked against the
    // bytes left before anything is stored or reserved for it.
    Bytes b = PlacedBytes(0x10000000u);
    b.str("room.qob").u32(1);
    std::istringstream in(b.data);
    HvLight light;
    EXPECT_FALSE(light.ReadPlaced(in, nullptr));
    EXPECT_EQ(light.lightType, 3u);
    EXPECT_FLOAT_EQ(light.range, 1000.0f);
    EXPECT_NE(LogCapture::Text().find("more than the record holds"), std::string::npos);

    const Bytes whole = PlacedBytes(1).str("room.qob").u32(0);
    // Takes away the last two bytes, half of the mesh number. Everything before it reads well, so
    // an unchanged type shows that the fixed fields are stored only after the mesh list is
    // complete.
    std::istringstream cut(whole.data.substr(0, whole.data.size() - 2));
    EXPECT_FALSE(light.ReadPlaced(cut, nullptr));
    EXPECT_EQ(light.lightType, 3u);
}
