// UnlockedOutfits: the outfits that play has unlocked, kept in "unlocked_outfits.xml" (root
// "UnlockedOutfits", one "Outfit" element per name). See UnlockedNameList for the rules.
#pragma once

#include "data/UnlockedNameList.h"

class UnlockedOutfits : public UnlockedNameList {
public:
    static constexpr const char* kFileName = "unlocked_outfits.xml";

    UnlockedOutfits();
    ~UnlockedOutfits() override;
};
