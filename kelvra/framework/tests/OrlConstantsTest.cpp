/*
 * Checks three sets of fixed data against literal expectations: the tuning constants object, the
 * effect name table and the shared strings. The constants object is a single instance that the
 * first Create makes and delete removes, while the other two are simply looked up. Lookups outside
 * a table answer zero or an empty name instead of failing.
 */
#include "framework/OrlConstants.h"

#include <gtest/gtest.h>

#include <numbers>

#include "framework/HvEffectTypes.h"
#include "framework/HvSharedStrings.h"

namespace {

TEST(OrlConstants, HoldsTheNamesAndTuningValuesByPosition)
{
    OrlConstants* c = OrlConstants::Create("Kelvra");
    ASSERT_EQ(OrlConstants::Existing(), c);
    // A second Create returns the existing object and ignores its argument, so the names checked
    // next still come from "Kelvra".
    EXPECT_EQ(OrlConstants::Create("other"), c);
    EXPECT_EQ(c->name, "Kelvra");
    EXPECT_EQ(c->title, "Kelvra");
    EXPECT_EQ(c->registryKey, "Software\\Halvorn\\Kelvra");
    EXPECT_EQ(c->screenshotName, "ScreenShot");
    EXPECT_EQ(c->applicationId[0], 0x98);
    EXPECT_EQ(c->applicationId[15], 0x53);
    EXPECT_EQ(c->b10, 2.0f * std::numbers::pi_v<float>);
    EXPECT_EQ(c->firstValue, -1);
    EXPECT_EQ(c->companyCSuffix, "_Charlie");
    EXPECT_EQ(c->supportTeam3Name, "Support Team 3");
    EXPECT_EQ(c->checkpointFileName, "checkpoint.sav");

    // Values are compared exactly, so they are written as float expressions, not rounded decimals:
    // position 2 is pi * 90 / 180, half of pi.
    struct Row {
        int t;
        float value;
    } rows[] = {{1, 0.3f},   {2, std::numbers::pi_v<float> * 90.0f / 180.0f},
                {41, 1500.0f}, {49, 1.0f / 1500.0f}, {85, 2.25f}, {86, std::numbers::pi_v<float> * 0.5f},
                {87, std::numbers::pi_v<float> * 0.25f}, {91, 0.0f}, {92, 0.0f}, {93, -9.8f},
                {98, 0.025f}, {101, 1.0f}};
    for (const Row& r : rows) EXPECT_EQ(c->GetFloat(r.t), r.value) << "t" << r.t;
    EXPECT_EQ(c->GetInt(79), 5);
    // Positions 0 and 102 lie just outside the range checked above. Positions 91 and 92 hold a
    // real 0, so a zero answer alone does not prove a bad index.
    EXPECT_EQ(c->GetFloat(0), 0.0f);
    EXPECT_EQ(c->GetFloat(102), 0.0f);
    // Deleting also clears the global pointer, so a later Create starts afresh.
    delete c;
    EXPECT_EQ(OrlConstants::Existing(), nullptr);
}

TEST(HvEffectTypes, TableOfOneHundredNamesByIndex)
{
    // Rows sit mostly at the edges of name groups, where a missing or extra entry would shift what
    // follows: general_type01 is at 18, so general_type50 is at 18 + 49 = 67.
    struct Row {
        int index;
        const char* name;
    } rows[] = {{0, "fire_small_type1"},        {5, "fire_large_type2"},      {8, "fire_large_type3"},
                {9, "smoke_small_type1"},       {17, "smoke_large_type3"},    {18, "general_type01"},
                {67, "general_type50"},         {68, "explosion_small_type1"}, {77, "explosion_small_electrical"},
                {85, "explosion_large_water"},  {86, "debris_type1"},         {89, "shell_casings"},
                {90, "shock_wave_type1"},       {93, "spotlight_type1"},      {96, "decal_type3"},
                {99, "lighthalo_type3"}};
    for (const Row& r : rows) EXPECT_EQ(GetEffectTypeName(r.index), r.name) << r.index;
    EXPECT_EQ(GetEffectTypeName(100), "");
    EXPECT_EQ(GetEffectTypeName(-1), "");
    // Catches gaps between the sampled rows, which would read as empty names.
    for (int i = 0; i < kEffectTypeCount; ++i) EXPECT_GT(GetEffectTypeName(i).Length(), 0u) << i;
}

TEST(HvSharedStrings, ConstantTexts)
{
    const HvSharedStrings& s = HvSharedStrings::Get();
    EXPECT_EQ(s.blank, " ");
    EXPECT_EQ(s.errorText, "<ERROR>");
    EXPECT_EQ(s.unknownText, " ??? ");
    EXPECT_EQ(s.dataFolder, "\\data");
    EXPECT_EQ(s.modsFolder, "\\mods\\");
    EXPECT_EQ(s.bestTimesFile, "best_times.xml");
}

} // namespace
