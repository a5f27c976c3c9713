/*
 * Checks a scene light's settings, its stored records and the render light made from it. The
 * records are built byte by byte with values that differ from the constructor's, so a field that
 * was not read shows up as a default. Read takes the versioned form, ReadOld the one without a
 * version, and both must fail without changing the light. CreateRenderNode then turns type, range,
 * cone, colour and placement into a HvProjectedLight.
 */
#include "scene/lights/HvSceneLight.h"

#include "scene/lights/HvProjectedLight.h"
#include "foundation/HvMatrix3.h"
#include "scene/nodes/HvVertexNode.h"

#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// The new record form of the given version, field by field.
std::string NewRecord(uint32_t version, uint32_t type = 4, float coneAngle = 60.0f, float range = 8.0f)
{
    // The order of the writes is the format: Read takes the fields in this sequence.
    core::ByteWriter w;
    w.U32(version);
    w.U32(type);
    w.F32(coneAngle);
    w.F32(0.123f); // half cone: replaced by SetConeAngle
    w.U32(77);     // record word
    w.F32(2.0f);   // box half width, half height
    w.F32(3.0f);
    w.F32(range);
    // Deliberately not the square of the range (8 squared is 64), to tell a stored value from a
    // computed one.
    w.F32(99.0f); // range squared as stored
    scenetest::Floats(w, {0, 0, -1});         // direction
    scenetest::Floats(w, {0, 0.5f, 0, 0.5f}); // rotation
    scenetest::Floats(w, {1, 2, 3});          // position
    scenetest::Floats(w, {9, 9, 9, 8, 8, 8}); // two vectors dropped
    // Off, where a new light is on.
    w.U8(0);                                  // enabled
    scenetest::Floats(w, {0.25f, 0.5f, 0.75f, 1.0f});
    w.U8(0); // flags B, C, D, E
    w.U8(0);
    w.U8(1);
    w.U8(1);
    scenetest::String(w, "Light_03_lamp");
    // Mixed case on purpose: the reader turns the texture name into lower case.
    scenetest::String(w, "Glow.TGA");
    // Each later version adds its fields at the end, so an older record is the same bytes cut
    // short, apart from the version number.
    if (version >= 2) w.U8(0); // inverse-square falloff off
    if (version >= 4) w.U32(2); // switch group
    if (version >= 5) {
        w.U8(0); // use inner radius
        w.F32(1.5f);
    }
    if (version >= 6) w.U8(0); // flag A
    return scenetest::Text(w);
}

std::string OldRecord()
{
    // The old form starts at the type, with no version, and has no record word, box size or
    // texture name. Half cone and range squared disagree with the angle and range on purpose: 90
    // degrees would give 0.785 and a range of 4 would give 16.
    core::ByteWriter w;
    w.U32(4);       // spot
    w.F32(90.0f);   // cone angle
    w.F32(0.2f);    // half cone, kept as stored
    w.F32(4.0f);    // range
    w.F32(5.0f);    // range squared, kept as stored
    scenetest::Floats(w, {1, 0, 0});
    scenetest::Floats(w, {0, 0, 0, 1});
    scenetest::Floats(w, {-1, -2, -3});
    scenetest::Floats(w, {0, 0, 0, 0, 0, 0});
    w.U8(1);
    scenetest::Floats(w, {1, 0, 0, 1});
    w.U8(0);
    w.U8(0);
    w.U8(1);
    scenetest::String(w, "Light_01");
    return scenetest::Text(w);
}

} // namespace

TEST(HvSceneLight, NewLightDefaultsAndConeAngles)
{
    HvSceneLight l;
    EXPECT_EQ(l.type, 3u);
    EXPECT_EQ(l.range, 100.0f);
    EXPECT_EQ(l.rangeSq, 10000.0f);
    EXPECT_EQ(l.enabled, 1);
    EXPECT_EQ(l.flagA, 1);
    EXPECT_EQ(l.flagD, 0);
    EXPECT_EQ(l.inverseSquare, 1);
    EXPECT_EQ(l.useInnerRadius, 1);
    EXPECT_STREQ(l.textureName.CStr(), "none");
    // The default cone is 45 degrees. halfCone is half of it in radians (22.5 degrees, 0.3927),
    // but the squared cosine is that of the full angle: cos 45 squared is 0.5.
    EXPECT_NEAR(l.halfCone, 0.3926991f, 1e-6f);
    EXPECT_NEAR(l.coneCosSq, 0.5f, 1e-6f);

    l.SetConeAngle(90.0f);
    EXPECT_NEAR(l.halfCone, 0.785398f, 1e-6f);
    // At 90 degrees the full angle has cosine 0 and sine 1.
    EXPECT_NEAR(l.coneCosSq, 0.0f, 1e-6f);
    EXPECT_NEAR(l.coneSinSq, 1.0f, 1e-6f);
    l.SetRange(4.0f);
    // SetRange keeps rangeSq in step: 4 times 4.
    EXPECT_EQ(l.rangeSq, 16.0f);
    l.Disable();
    EXPECT_EQ(l.enabled, 0);
    l.Enable();
    EXPECT_EQ(l.enabled, 1);
}

TEST(HvSceneLight, RecordVersionsReadWhatTheyCarry)
{
    struct Case {
        uint32_t version;
        uint8_t falloff;
        uint32_t group;
        uint8_t useInner;
        float inner;
        uint8_t flagA;
    };
    // Each row holds what must come out for a version: the record's value where it carries the
    // field, else the constructor's. Version 3 has the falloff byte but no switch group, so it
    // gives 0 and 0.
    const Case cases[] = {
        {1, 1, 0, 1, 0.0f, 1}, // falloff left at 1, no switch group
        {3, 0, 0, 1, 0.0f, 1}, {4, 0, 2, 1, 0.0f, 1},
        {5, 0, 2, 0, 1.5f, 1}, // the inner radius, but not flag A
        {6, 0, 2, 0, 1.5f, 0},
    };
    for (const Case& c : cases) {
        // A fresh light for each version, so nothing carries over from the record before.
        HvSceneLight l;
        std::istringstream in(NewRecord(c.version));
        ASSERT_TRUE(l.Read(in)) << c.version;
        EXPECT_EQ(in.peek(), EOF) << "every byte read, version " << c.version;
        EXPECT_EQ(l.type, 4u);
        EXPECT_EQ(l.recordWord, 77u);
        EXPECT_EQ(l.boxHalfHeight, 3.0f);
        EXPECT_EQ(l.rangeSq, 99.0f) << "taken as stored";
        EXPECT_EQ(l.position.z, 3.0f);
        EXPECT_EQ(l.rotation.y, 0.5f);
        EXPECT_EQ(l.direction.z, -1.0f);
        EXPECT_EQ(l.enabled, 0);
        EXPECT_EQ(l.colour.blue, 0.75f);
        EXPECT_EQ(l.flagC, 0);
        EXPECT_EQ(l.flagE, 1);
        EXPECT_STREQ(l.name.CStr(), "Light_03_lamp");
        EXPECT_STREQ(l.textureName.CStr(), "glow.tga");
        // Half of 60 degrees in radians, about 0.524, and not the 0.123 stored in the record.
        EXPECT_NEAR(l.halfCone, 3.1415927f * 60.0f / 360.0f, 1e-6f) << "from the cone angle";
        EXPECT_EQ(l.inverseSquare, c.falloff) << c.version;
        EXPECT_EQ(l.switchGroup, c.group) << c.version;
        EXPECT_EQ(l.useInnerRadius, c.useInner) << c.version;
        EXPECT_EQ(l.innerRadius, c.inner) << c.version;
        // Derived on reading, 1.5 squared being 2.25; the record does not store it.
        EXPECT_EQ(l.innerRadiusSq, c.inner * c.inner) << c.version;
        EXPECT_EQ(l.flagA, c.flagA) << c.version;
    }
}

TEST(HvSceneLight, OldFormKeepsHalfConeAndRangeSquaredAsStored)
{
    HvSceneLight l;
    std::istringstream in(OldRecord());
    ASSERT_TRUE(l.ReadOld(in));
    EXPECT_EQ(in.peek(), EOF);
    EXPECT_EQ(l.type, 4u);
    EXPECT_EQ(l.coneAngle, 90.0f);
    EXPECT_EQ(l.halfCone, 0.2f);
    EXPECT_EQ(l.range, 4.0f);
    EXPECT_EQ(l.rangeSq, 5.0f);
    EXPECT_EQ(l.position.x, -1.0f);
    EXPECT_EQ(l.flagD, 1);
    EXPECT_STREQ(l.name.CStr(), "Light_01");
    // Derived from the angle read, so the spot lights the cone it names.
    EXPECT_NEAR(l.coneCosSq, 0.0f, 1e-6f);
    EXPECT_NEAR(l.coneSinSq, 1.0f, 1e-6f);
}

TEST(HvSceneLight, EveryShortRecordFailsWholeAndLeavesTheLight)
{
    // The oldest form, the newest, and the one just before flag A was added.
    const std::string records[] = {NewRecord(1), NewRecord(5), NewRecord(6)};
    for (const std::string& full : records)
        for (size_t n = 0; n < full.size(); ++n) {
            // Cutting at each length from 0 up stops the read inside each field in turn. The
            // values must still be the defaults, so a reader may change the light only after the
            // last field has arrived.
            HvSceneLight l;
            std::istringstream in(full.substr(0, n));
            EXPECT_FALSE(l.Read(in)) << n;
            EXPECT_EQ(l.type, 3u) << n;
            EXPECT_EQ(l.range, 100.0f) << n;
            EXPECT_EQ(l.name.Length(), 0u) << n;
        }
    const std::string old = OldRecord();
    for (size_t n = 0; n < old.size(); ++n) {
        HvSceneLight l;
        std::istringstream in(old.substr(0, n));
        EXPECT_FALSE(l.ReadOld(in)) << n;
        EXPECT_EQ(l.type, 3u) << n;
        EXPECT_EQ(l.coneAngle, 45.0f) << n;
    }
    // A name whose stored size runs past the record.
    std::string lying = NewRecord(6);
    // The name's length stands in the four bytes before its text. Two of them set to 0xFF make it
    // far larger than the record, and the read must fail, not trust it.
    const size_t at = lying.find("Light_03") - 4;
    lying[at] = char(0xFF);
    lying[at + 1] = char(0xFF);
    HvSceneLight l;
    std::istringstream in(lying);
    EXPECT_FALSE(l.Read(in));
    EXPECT_EQ(l.type, 3u);
}

TEST(HvSceneLight, WrittenRecordReadsBack)
{
    HvSceneLight a;
    // Type, cone and range differ from both the defaults and the helper's usual values.
    std::istringstream in(NewRecord(6, 5, 30.0f, 12.0f));
    ASSERT_TRUE(a.Read(in));
    std::ostringstream out;
    a.Write(out);
    HvSceneLight b;
    std::istringstream back(out.str());
    ASSERT_TRUE(b.Read(back));
    EXPECT_EQ(b.type, 5u);
    EXPECT_EQ(b.range, 12.0f);
    EXPECT_EQ(b.boxHalfWidth, 2.0f);
    // Switch group and inner radius come back only if the written version is high enough to carry
    // them.
    EXPECT_EQ(b.switchGroup, 2u);
    EXPECT_EQ(b.innerRadius, 1.5f);
    EXPECT_STREQ(b.name.CStr(), "Light_03_lamp");
}

TEST(HvSceneLight, RenderLightOfEveryType)
{
    struct Case {
        uint32_t type;
        uint32_t renderType;
        float renderRange;
        float sphere;
        bool ambient; // the colour goes to the ambient colour, else to the diffuse
    };
    // The sphere is the light's range of 4 for types 1, 3, 4, 5 and 7, and a fixed 1000 for 0, 2
    // and 6. Types 0 and 7 put their colour in the ambient slot.
    const Case cases[] = {
        {0, 0, 1000, 1000, true}, {1, 3, 100, 4, false},  {2, 1, 100, 1000, false}, {3, 3, 100, 4, false},
        {4, 6, 400, 4, false},    {5, 6, 400, 4, false},  {6, 1, 100, 1000, false}, {7, 8, 6, 4, true},
    };
    for (const Case& c : cases) {
        HvSceneLight l;
        l.type = c.type;
        l.SetRange(4.0f);
        l.SetConeAngle(30.0f);
        l.position = HvVector3(1, 2, 3);
        l.colour = HvColor{0.5f, 0.25f, 1.0f, 1.0f};
        l.CreateRenderNode();
        ASSERT_NE(l.renderLight, nullptr);
        const HvProjectedLight& r = *l.renderLight;
        EXPECT_EQ(r.lightType, c.renderType) << c.type;
        EXPECT_FLOAT_EQ(r.range, c.renderRange) << c.type;
        EXPECT_FLOAT_EQ(r.localSphere.radius, c.sphere) << c.type;
        EXPECT_EQ(r.constantAttenuation, 0.0f);
        EXPECT_EQ(r.linearAttenuation, 1.0f);
        EXPECT_EQ(r.quadraticAttenuation, 0.0f);
        EXPECT_EQ(r.localPosition.y, 2.0f);
        // Creating the render light also fills it, and that counts as exactly one update.
        EXPECT_EQ(r.updateCount, 1u) << c.type;
        // The colour must land in one slot and the other must be black, so both are checked.
        const HvColor& lit = c.ambient ? r.ambientColor : r.diffuseColor;
        const HvColor& other = c.ambient ? r.diffuseColor : r.ambientColor;
        EXPECT_EQ(lit.green, 0.25f) << c.type;
        EXPECT_EQ(other, HvColor::Black) << c.type;
        EXPECT_EQ(r.specularColor, HvColor::Black);
        if (c.type == 4 || c.type == 5) {
            EXPECT_EQ(r.coneAngle, 30.0f);
        }
        if (c.type == 7) {
            EXPECT_EQ(r.mode, 2);
            EXPECT_FLOAT_EQ(r.width, 10.0f);
            EXPECT_FLOAT_EQ(r.height, 10.0f);
        }
    }
    HvSceneLight unknown;
    // Just past the known types 0 to 7. The render light is still made, but nothing is written to
    // it.
    unknown.type = 9;
    unknown.CreateRenderNode();
    EXPECT_EQ(unknown.renderLight->updateCount, 0u) << "an unknown type changes nothing";

    HvSceneLight none;
    none.UpdateRenderNode(); // without a render light: nothing
    EXPECT_EQ(none.renderLight, nullptr);
}

TEST(HvSceneLight, SunOrientationIsTheTransposedRotation)
{
    HvSceneLight l;
    l.type = 6;
    // A quarter turn about z. Its matrix is not symmetric, so a forgotten transpose would show as
    // swapped signs.
    l.rotation = HvQuaternion(HvVector3(0, 0, 1), 3.1415927f / 2);
    l.CreateRenderNode();
    HvMatrix3 m;
    m.FromQuaternion(l.rotation);
    // Compares row r, column c with row c, column r. For a rotation the transpose is also the
    // inverse.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(l.renderLight->localRotation.m[3 * r + c], m.m[3 * c + r], 1e-6f);
}
