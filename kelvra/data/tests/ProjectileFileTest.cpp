/*
 * Takes a projectile record through both of its stored forms: XML text, which leaves out some
 * fields, and a byte stream, which must reproduce itself exactly. A second test loads a file that
 * must be refused and then looks at the record and the log.
 */
#include "data/ProjectileFile.h"

#include <gtest/gtest.h>

#include "RecordTestSupport.h"

namespace {

TEST(ProjectileFile, ReadsItsOwnAndTheExplosionElementsAndSavesBack)
{
    DataTestFolder f;
    ProjectileFile p;
    ASSERT_TRUE(p.LoadFromFile(f.Put("frag.prj", R"(<ProjectileFile><Type>2</Type><NameToken>FRAG</NameToken>
        <ModelFileName>Frag.mdl</ModelFileName><Weight>0.4</Weight><DetonateOnImpact>TRUE</DetonateOnImpact>
        <DelayTime>4</DelayTime><IconNdx>5</IconNdx><BlastRadius>6</BlastRadius><blastRadius>1</blastRadius>
        <VisualExplosionType>1</VisualExplosionType></ProjectileFile>)")));
    EXPECT_EQ(p.type, 2);
    EXPECT_EQ(p.modelFileName, "Frag.mdl") << "taken as it stands";
    // The word TRUE does not count as true, and the save below turns it into 0.
    EXPECT_FALSE(p.detonateOnImpact);
    // The text has no velocity element, so this is the default.
    EXPECT_FLOAT_EQ(p.initialVelocity, 20.0f);
    EXPECT_EQ(p.iconIndex, 5);
    // 6 * 6 = 36, so the later lower-case blastRadius of 1 did not replace the 6; the square is
    // derived from the radius.
    EXPECT_FLOAT_EQ(p.explosion.blastRadiusSquared, 36.0f);
    EXPECT_FLOAT_EQ(p.version, 2.1f);

    const std::string text = SavedText(p, f, "b.prj");
    EXPECT_TRUE(Contains(text, "<VersionNumber>2.1</VersionNumber>")) << text;
    EXPECT_TRUE(Contains(text, "<DetonateOnImpact>0</DetonateOnImpact>"));
    EXPECT_TRUE(Contains(text, "<Weight>0.4</Weight>"));
    EXPECT_FALSE(Contains(text, "IconNdx"));
    ProjectileFile back;
    ASSERT_TRUE(back.LoadFromFile(f.Put("b.prj", text)));
    EXPECT_EQ(back.iconIndex, -1) << "the icon index is not saved";
    EXPECT_FLOAT_EQ(back.explosion.blastRadius, 6.0f);
    EXPECT_EQ(back.explosion.visualExplosionType, 1);

    ProjectileFile s;
    s.name.SetPath("x.prj");
    s.nameToken = "N";
    s.explosion.damageThroughWalls = 0.75f;
    const std::string bytes = StreamBytes(s);
    EXPECT_EQ(bytes.size(), s.GetStreamSize());
    ProjectileFile r;
    std::istringstream in(bytes);
    r.Read(in);
    EXPECT_FLOAT_EQ(r.explosion.damageThroughWalls, 0.75f);
    // Comparing whole streams covers every field the form holds, including those not checked by
    // name.
    EXPECT_EQ(StreamBytes(r), bytes);
}

TEST(ProjectileFile, ABadCombatCoefficientIndexRefusesTheFile)
{
    DataTestFolder f;
    ProjectileFile p;
    EXPECT_FALSE(p.LoadFromFile(f.Put("bad.prj", "<ProjectileFile><Type>3</Type><CombatCoefficient>"
                                                 "<CombatCoefficientIndex>7</CombatCoefficientIndex>"
                                                 "</CombatCoefficient></ProjectileFile>")));
    // Type 3 stands before the bad index in the text, yet a refused file leaves no such value in
    // the record.
    EXPECT_EQ(p.type, 0);
    EXPECT_TRUE(Contains(DataTestFolder::LogText(), "ProjectileFile: file ")) << DataTestFolder::LogText();
}

} // namespace
