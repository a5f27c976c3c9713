/*
 * Keeps one settings record behind a file-local pointer and lets four console commands flip its
 * display switches. Each command goes through a static toggle to Flip, which picks the switch by
 * member pointer. The command objects do not depend on the record's lifetime, so Flip has to cope
 * with there being none.
 */
#include "world/HvSceneSettings.h"

#include <new>

#include "foundation/HvConsole.h"

namespace {

HvSceneSettings* g_settings = nullptr;

void Flip(uint8_t HvSceneSettings::*field)
{
    if (g_settings) g_settings->*field = g_settings->*field == 0 ? 1 : 0;
}

void PathPointLinksCmd(void*, int, char**) { HvSceneSettings::TogglePathPointLinks(); }
void PathPointsCmd(void*, int, char**) { HvSceneSettings::TogglePathPoints(); }
void CoverPointsCmd(void*, int, char**) { HvSceneSettings::ToggleCoverPoints(); }
void LevelMapsCmd(void*, int, char**) { HvSceneSettings::ToggleLevelMaps(); }

const HvConsoleCmd g_pathPointLinks("PathPointLinks", PathPointLinksCmd, 0);
const HvConsoleCmd g_pathPoints("PathPoints", PathPointsCmd, 0);
const HvConsoleCmd g_coverPoints("CoverPoints", CoverPointsCmd, 0);
const HvConsoleCmd g_levelMaps("LevelMaps", LevelMapsCmd, 0);

} // namespace

void HvSceneSettings::Create()
{
    // A failed allocation leaves the pointer null, so Get() can return null even after Create.
    if (!g_settings) g_settings = new (std::nothrow) HvSceneSettings;
}

void HvSceneSettings::Destroy()
{
    delete g_settings;
    // Lets a later Create make a new record with default values.
    g_settings = nullptr;
}

HvSceneSettings* HvSceneSettings::Get() { return g_settings; }

void HvSceneSettings::TogglePathPointLinks() { Flip(&HvSceneSettings::showPathPointLinks); }
void HvSceneSettings::TogglePathPoints() { Flip(&HvSceneSettings::showPathPoints); }
void HvSceneSettings::ToggleCoverPoints() { Flip(&HvSceneSettings::showCoverPoints); }
void HvSceneSettings::ToggleLevelMaps() { Flip(&HvSceneSettings::showLevelMaps); }
