/*
 * Checks the explosion block that other data files embed, in its XML and byte forms. The XML way
 * in is ReadElement, offered one child at a time; the way out is WriteElements, whose output
 * depends on the directional flag. The byte form has a fixed size and carries the squares of the
 * radii as well as the radii. Both forms are checked in each direction, along with bad set indices
 * and a stream that ends early.
 */
#include "data/ExplosionData.h"

#include <gtest/gtest.h>

#include "RecordTestSupport.h"

namespace {

// Offers the direct children of root in document order and ignores the answers, so an element the
// explosion does not take is simply passed over. Children of zones and coefficient blocks are left
// for ReadElement to walk. root must not be null.
void Offer(ExplosionData& e, const HvXMLTag* root)
{
    for (const HvXMLTag* c = root->firstChild; c; c = c->nextSibling) e.ReadElement(*c);
}

TEST(ExplosionData, ReadsItsElementsWithSquaresAndCoefficientSets)
{
    HvXMLDocument doc;
    HvXMLTag* root = ParseRoot(doc, R"(<R>
        <ExplosionDataVersion>2</ExplosionDataVersion><VisualExplosionType>3</VisualExplosionType>
        <IsDirectional>TRUE</IsDirectional><IsStunOnly>true</IsStunOnly>
        <BlastRadius>4</BlastRadius><BackBlastRadius>2</BackBlastRadius>
        <FrontZone><ZoneLength>6</ZoneLength><ZoneFarHalfWidth>1.5</ZoneFarHalfWidth><Other>9</Other></FrontZone>
        <CombatCoefficient><CombatCoefficientV0>7</CombatCoefficientV0><CombatCoefficientIndex>2</CombatCoefficientIndex>
            <CombatCoefficientK2>0.25</CombatCoefficientK2></CombatCoefficient>
        <DamageThroughWalls>0.5</DamageThroughWalls><blastradius>99</blastradius></R>)");
    ASSERT_NE(root, nullptr);
    ExplosionData e;
    Offer(e, root);
    EXPECT_EQ(e.explosionDataVersion, 2);
    EXPECT_EQ(e.visualExplosionType, 3);
    EXPECT_STREQ(ExplosionData::VisualName(e.visualExplosionType), "Claymore");
    EXPECT_TRUE(e.isDirectional);
    EXPECT_FALSE(e.isStunOnly) << "only the exact text TRUE is true";
    EXPECT_FLOAT_EQ(e.blastRadius, 4.0f);
    // The XML holds no squares: reading a radius fills its square too, so 4 gives 16 and the back
    // radius 2 gives 4.
    EXPECT_FLOAT_EQ(e.blastRadiusSquared, 16.0f);
    EXPECT_FLOAT_EQ(e.backBlastRadiusSquared, 4.0f);
    EXPECT_FLOAT_EQ(e.frontZone.length, 6.0f);
    EXPECT_FLOAT_EQ(e.frontZone.farHalfWidth, 1.5f);
    // The zone gives no near half height, so this is the default kept beside the two values that
    // were read.
    EXPECT_FLOAT_EQ(e.frontZone.nearHalfHeight, 0.5f);
    // The order inside the block matters. V0 is met while the target is still set 0, then the
    // index 2 moves the target, and K2 lands in set 2.
    EXPECT_FLOAT_EQ(e.sets[0].v0, 7.0f) << "values before the index go to set 0";
    EXPECT_FLOAT_EQ(e.sets[2].k2, 0.25f);
    EXPECT_FLOAT_EQ(e.damageThroughWalls, 0.5f);
    EXPECT_FALSE(e.HasBadIndex());
    // Nine steps from the first child reach the tenth element, blastradius. An element added
    // before it in the text above would shift this count.
    EXPECT_FALSE(e.ReadElement(*root->firstChild->nextSibling->nextSibling->nextSibling->nextSibling->nextSibling
                                    ->nextSibling->nextSibling->nextSibling->nextSibling))
        << "an element differing only in case is not the explosion's";
}

TEST(ExplosionData, AnIndexOutsideTheFourSetsIsMarkedAndWritesNowhere)
{
    // The sets are numbered 0 to 3, so 4 is the first index past them. As 32 bits, 4294967295 and
    // -1 are the same pattern, and both must be caught.
    for (const char* index : {"4", "-1", "4294967295"}) {
        HvXMLDocument doc;
        HvXMLTag* root = ParseRoot(doc, std::string("<R><CombatCoefficient><CombatCoefficientIndex>") + index +
                                            "</CombatCoefficientIndex><CombatCoefficientV0>5</CombatCoefficientV0>"
                                            "</CombatCoefficient></R>");
        ExplosionData e;
        Offer(e, root);
        EXPECT_TRUE(e.HasBadIndex()) << index;
        // The 5 comes after the bad index, so it would show up in whichever set had been picked by
        // mistake.
        for (const CombatCoefficientSet& s : e.sets) EXPECT_EQ(s.v0, 0.0f) << index;
        e.Reset();
        EXPECT_FALSE(e.HasBadIndex());
    }
}

TEST(ExplosionData, SavesZonesAndSetsOnlyForADirectionalBlast)
{
    ExplosionData e;
    e.blastRadius = 3.0f;
    e.sets[0].v1 = 1.25f;
    e.sets[3].k1 = 8.0f;
    HvXMLDocument plain("R");
    e.WriteElements(*plain.GetRoot());
    const std::string text = TreeText(plain);
    EXPECT_TRUE(Contains(text, "<IsDirectional>FALSE</IsDirectional>")) << text;
    EXPECT_TRUE(Contains(text, "<BlastRadius>3.000000</BlastRadius>"));
    EXPECT_FALSE(Contains(text, "BackBlastRadius"));
    EXPECT_FALSE(Contains(text, "FrontZone"));
    // The first and the last match are at the same place, so the tag is not repeated.
    EXPECT_EQ(text.find("<CombatCoefficient>"), text.rfind("<CombatCoefficient>")) << "one set";

    // The same object is written again with only this flag changed, so the added back zone and set
    // 3 are due to the flag alone.
    e.isDirectional = 1;
    HvXMLDocument directional("R");
    e.WriteElements(*directional.GetRoot());
    const std::string text2 = TreeText(directional);
    EXPECT_TRUE(Contains(text2, "<BackZone>"));
    EXPECT_TRUE(Contains(text2, "<CombatCoefficientIndex>3</CombatCoefficientIndex>"));

    HvXMLDocument back;
    HvXMLTag* root = ParseRoot(back, text2);
    ExplosionData r;
    Offer(r, root);
    EXPECT_FLOAT_EQ(r.sets[3].k1, 8.0f);
    EXPECT_FLOAT_EQ(r.sets[0].v1, 1.25f);
    // The radius 3 was assigned directly to the field, without its square; the 9 is made when the
    // element is read.
    EXPECT_FLOAT_EQ(r.blastRadiusSquared, 9.0f);
}

TEST(ExplosionData, ByteFormIs150BytesInFieldOrder)
{
    // version 1, directional, not stun, visual 2, radius 2 (sq 4), front zone
    // 1..5, back zone 6..10, back radius 3 (sq 9), walls 0.5, sets 0..3 (20 values).
    std::string bytes = U32(1) + '\x01' + '\x00' + U32(2) + F32(2) + F32(4);
    for (int i = 1; i <= 10; ++i) bytes += F32(static_cast<float>(i));
    bytes += F32(3) + F32(9) + F32(0.5f);
    for (int i = 0; i < 20; ++i) bytes += F32(100.0f + i);
    // The head takes 4+1+1+4+4+4 = 18 bytes, the two zones 40, the back radius with its square and
    // the walls value 12, and the four sets 80.
    ASSERT_EQ(bytes.size(), 150u);
    std::istringstream in(bytes);
    ExplosionData e;
    ASSERT_TRUE(e.Read(in));
    EXPECT_TRUE(e.isDirectional);
    EXPECT_EQ(e.visualExplosionType, 2);
    EXPECT_FLOAT_EQ(e.blastRadiusSquared, 4.0f);
    EXPECT_FLOAT_EQ(e.frontZone.nearHalfHeight, 1.0f);
    EXPECT_FLOAT_EQ(e.frontZone.length, 5.0f);
    EXPECT_FLOAT_EQ(e.backZone.length, 10.0f);
    EXPECT_FLOAT_EQ(e.backBlastRadiusSquared, 9.0f);
    EXPECT_FLOAT_EQ(e.damageThroughWalls, 0.5f);
    EXPECT_FLOAT_EQ(e.sets[0].v0, 100.0f);
    // A set is five floats, so set 1 starts at 100+5 and the last value of set 3 is 100+19.
    EXPECT_FLOAT_EQ(e.sets[1].v0, 105.0f);
    EXPECT_FLOAT_EQ(e.sets[3].k2, 119.0f);
    EXPECT_EQ(StreamBytes(e), bytes);
    EXPECT_EQ(e.GetStreamSize(), 150u);

    // One byte short damages only the last float, k2 of set 3. The radius 2 is complete in the
    // stream, yet the result must be the default 0, neither that 2 nor the 7 held before.
    std::istringstream cut(bytes.substr(0, 149));
    ExplosionData d;
    d.blastRadius = 7.0f;
    EXPECT_FALSE(d.Read(cut));
    EXPECT_TRUE(cut.fail());
    EXPECT_FLOAT_EQ(d.blastRadius, 0.0f) << "a short stream leaves the defaults, nothing half-read";
}

} // namespace
