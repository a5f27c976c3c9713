// OrlVoiceTable: the wave files of the soldiers' voice lines. Ten voice sets
// (0-5 the squad's "tf1" to "tg2", 70 lines each; 6-9 the enemies' "em1" to
// "em4", 30 lines each); every (set, line) names one or more waves, one of
// which a variant number picks, and says whether the line is heard without
// position (over the radio). Built into the program; the game sound manager
// makes one and asks it for the wave of every voice message.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvString.h"

class OrlVoiceTable {
public:
    static constexpr int32_t kSquadSets = 6;
    static constexpr int32_t kEnemySets = 4;
    static constexpr int32_t kSquadLines = 70;
    static constexpr int32_t kEnemyLines = 30;

    struct Entry {
        HvArray<HvString> names{1};
        uint8_t flat = 0; // 1: heard without position
    };

    OrlVoiceTable();

    // The wave for the line in the voice set, the variant taken modulo the
    // entry's count; null for a set or line that has none. flat becomes
    // whether the line is heard without position (always 0 for the enemies).
    // An enemy set reads the squad's "wounded self" (34) and "killed self"
    // (36) as its own "wounded" (29) and "killed" (23).
    const char* GetWaveName(int32_t line, int8_t voiceSet, uint8_t& flat, uint32_t variant) const;

    // The entry, or null outside the table.
    const Entry* Find(int32_t voiceSet, int32_t line) const;
    static const char* Prefix(int32_t voiceSet);

private:
    Entry squad_[kSquadSets][kSquadLines];
    Entry enemy_[kEnemySets][kEnemyLines];
};
