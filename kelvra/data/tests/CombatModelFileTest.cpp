/*
 * Checks the combat tuning values as XML and as a fixed 96-byte stream. Loading XML takes elements
 * in any order and keeps defaults for those not given, while saving uses a fixed order. A failed
 * load or a short read must leave the defaults and not a mix of old and new values, so the tests
 * look at a field whose earlier value would give that away.
 */
#include "data/CombatModelFile.h"

#include <gtest/gtest.h>

#include "RecordTestSupport.h"

namespace {

TEST(CombatModelFile, ReadsAnyOrderKeepsDefaultsAndSavesTheLoadedVersion)
{
    DataTestFolder f;
    CombatModelFile c;
    ASSERT_TRUE(c.LoadFromFile(f.Put("CmbtModl.xml", R"(<CombatModelFile>
        <EliteEnemyAimFactor>0.5</EliteEnemyAimFactor><VersionNumber>1.0</VersionNumber>
        <BallisticArmoredChestFactor2>0.3</BallisticArmoredChestFactor2>
        <RecruitEnemySkillAdjustment>-3.7</RecruitEnemySkillAdjustment>
        <BallisticHeadFactor>2</BallisticHeadFactor><BallisticHeadFactor>3</BallisticHeadFactor>
        <ballisticchestfactor>9</ballisticchestfactor></CombatModelFile>)")));
    EXPECT_TRUE(c.loaded);
    EXPECT_FLOAT_EQ(c.version, 1.0f);
    EXPECT_FLOAT_EQ(c.eliteEnemyAimFactor, 0.5f);
    EXPECT_FLOAT_EQ(c.ballisticArmoredChestFactor[2], 0.3f);
    // The adjustments are whole numbers, and the text "-3.7" is cut toward zero, not rounded to
    // -4. The saved text below therefore says -3.
    EXPECT_EQ(c.recruitEnemySkillAdjustment, -3);
    EXPECT_FLOAT_EQ(c.ballisticHeadFactor, 3.0f) << "a repeated element overwrites";
    EXPECT_FLOAT_EQ(c.ballisticChestFactor, 0.0f) << "names compare with case";
    // This field and the next two are not in the file, so they show defaults, which are not all
    // zero.
    EXPECT_FLOAT_EQ(c.arcadeModeKillChanceFactor, 0.5f);
    EXPECT_EQ(c.eliteEnemySkillAdjustment, 2);
    EXPECT_FLOAT_EQ(c.recruitEnemyAimFactor, 1.25f);

    const std::string text = SavedText(c, f, "saved.xml");
    EXPECT_TRUE(Contains(text, "<VersionNumber>1.000000</VersionNumber>")) << text;
    EXPECT_TRUE(Contains(text, "<RecruitEnemySkillAdjustment>-3</RecruitEnemySkillAdjustment>"));
    EXPECT_LT(text.find("BallisticChestFactor"), text.find("BallisticArmoredChestFactor0"));
    CombatModelFile back;
    ASSERT_TRUE(back.LoadFromFile(f.Put("saved.xml", text)));
    EXPECT_FLOAT_EQ(back.ballisticArmoredChestFactor[2], 0.3f);
    EXPECT_FLOAT_EQ(back.eliteEnemyAimFactor, 0.5f);
    // Byte equality covers the values that are not compared one by one above.
    EXPECT_EQ(StreamBytes(back), StreamBytes(c));
}

TEST(CombatModelFile, DamagedFilesAreRefusedWithTheDefaults)
{
    DataTestFolder f;
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"<Other><BallisticHeadFactor>2</BallisticHeadFactor></Other>", "CombatModelFile: Invalid XML root node"},
        {"<CombatModelFile><BallisticHeadFactor>2</Ballistic", "CombatModelFile: "},
    };
    for (const auto& c : cases) {
        CombatModelFile m;
        // A good load comes first, so that the 5 would be visible if the failed load left the
        // record alone.
        ASSERT_TRUE(m.LoadFromFile(f.Put("a.xml", "<CombatModelFile><BallisticHeadFactor>5</BallisticHeadFactor>"
                                                  "</CombatModelFile>")));
        DataTestFolder::LogText().clear();
        EXPECT_FALSE(m.LoadFromFile(f.Put("a.xml", c.text)));
        EXPECT_FALSE(m.loaded);
        EXPECT_FLOAT_EQ(m.ballisticHeadFactor, 0.0f) << "not the earlier content";
        EXPECT_TRUE(Contains(DataTestFolder::LogText(), c.line)) << DataTestFolder::LogText();
    }
    CombatModelFile m;
    DataTestFolder::LogText().clear();
    EXPECT_FALSE(m.LoadFromFile(f.Index("missing.xml")));
    EXPECT_TRUE(Contains(DataTestFolder::LogText(), "CombatModelFile: Could not open file "));
}

TEST(CombatModelFile, ByteFormIsVersionNameAnd22Values)
{
    std::string bytes = F32(1.1f) + NullStr();
    // Value i is i + 0.5, except that 13 to 16 are the integers -13 to -16. As each value tells
    // its position, a swapped field shows at once: chest factor [3] is value 5 and must read 5.5.
    // With 4 bytes each for the version and the null name, the total is 8 + 22 * 4 = 96.
    for (int i = 0; i < 22; ++i) bytes += (i >= 13 && i <= 16) ? U32(static_cast<uint32_t>(-i)) : F32(i + 0.5f);
    ASSERT_EQ(bytes.size(), 96u);
    CombatModelFile c;
    std::istringstream in(bytes);
    c.Read(in);
    ASSERT_FALSE(in.fail());
    EXPECT_FLOAT_EQ(c.ballisticHeadFactor, 0.5f);
    EXPECT_FLOAT_EQ(c.ballisticChestFactor, 1.5f);
    EXPECT_FLOAT_EQ(c.ballisticArmoredChestFactor[0], 2.5f);
    EXPECT_FLOAT_EQ(c.ballisticArmoredChestFactor[3], 5.5f);
    EXPECT_FLOAT_EQ(c.ballisticLowerLegFactor, 10.5f);
    EXPECT_FLOAT_EQ(c.recruitFriendlyKillChanceFactor, 12.5f);
    EXPECT_EQ(c.recruitFriendlySkillAdjustment, -13);
    EXPECT_EQ(c.eliteEnemySkillAdjustment, -16);
    EXPECT_FLOAT_EQ(c.eliteEnemyAimFactor, 21.5f);
    EXPECT_EQ(c.GetStreamSize(), 96u);
    EXPECT_EQ(StreamBytes(c), bytes);

    // One byte short, so only the last value is incomplete.
    std::istringstream cut(bytes.substr(0, 95));
    CombatModelFile d;
    d.Read(cut);
    EXPECT_TRUE(cut.fail());
    // In these bytes 0.5 belongs to the head factor alone, so finding it here means the default
    // was restored and the values already read were dropped.
    EXPECT_FLOAT_EQ(d.arcadeModeKillChanceFactor, 0.5f);
    EXPECT_EQ(d.GetTypeId(), 150);
}

} // namespace
