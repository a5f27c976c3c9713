/*
 * Gives the shared list its prefix, element names and file name.
 */
#include "data/UnlockedOutfits.h"

UnlockedOutfits::UnlockedOutfits() : UnlockedNameList("UnlockedOutfits: ", "UnlockedOutfits", "Outfit", kFileName) {}

UnlockedOutfits::~UnlockedOutfits() = default;
