/*
 * Gives the shared list its prefix, element names and file name.
 */
#include "data/UnlockedMissions.h"

UnlockedMissions::UnlockedMissions() : UnlockedNameList("UnlockedMissions: ", "UnlockedMissions", "Mission", kFileName) {}

UnlockedMissions::~UnlockedMissions() = default;
