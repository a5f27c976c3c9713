/*
 * Takes a single settings record through its life: no record, Create, toggles by direct call and
 * by console command, then Destroy. The record is shared static state, so the steps build on each
 * other and their order matters.
 */
#include "world/HvSceneSettings.h"

#include <gtest/gtest.h>

#include "foundation/HvConsole.h"

TEST(HvSceneSettingsTest, DefaultsCreateTwiceAndIndependentToggles)
{
    HvSceneSettings::TogglePathPoints(); // no record: nothing happens
    HvSceneSettings::Create();
    HvSceneSettings* s = HvSceneSettings::Get();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->upAxis, HvVector3(0, 0, 1));
    EXPECT_EQ(s->rightAxis, HvVector3(0, -1, 0));
    EXPECT_FLOAT_EQ(s->bodyRadius, 0.35f);
    EXPECT_FLOAT_EQ(s->stepHeight, 0.61f);
    EXPECT_FLOAT_EQ(s->sidePointStep, 0.6076f);
    EXPECT_FLOAT_EQ(s->portalPieceLength, 4.0f);
    EXPECT_EQ(s->pathGeneration, 1);

    // Set before the second Create on purpose: a Create that rebuilt or reset the record would
    // lose this 1.
    HvSceneSettings::ToggleCoverPoints();
    HvSceneSettings::Create();
    EXPECT_EQ(HvSceneSettings::Get(), s);
    EXPECT_EQ(s->showCoverPoints, 1);

    HvConsole* console = HvConsole::GetInstance();
    console->Merge(console);
    console->ExecuteLine(false, "PathPoints");
    EXPECT_EQ(s->showPathPoints, 1);
    console->ExecuteLine(false, "PathPoints");
    EXPECT_EQ(s->showPathPoints, 0);
    EXPECT_EQ(s->showPathPointLinks, 0);
    EXPECT_EQ(s->showLevelMaps, 0);
    // Nonzero counts as on, so toggling 7 gives 0, not 6 as flipping the lowest bit would.
    s->showLevelMaps = 7;
    HvSceneSettings::ToggleLevelMaps();
    EXPECT_EQ(s->showLevelMaps, 0);
    HvSceneSettings::Destroy();
    EXPECT_EQ(HvSceneSettings::Get(), nullptr);
}
