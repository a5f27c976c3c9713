// The AI's fixed display names: behaviour types (by type index), rules of
// engagement, suppression levels and stances. Out-of-range values give the
// table's fallback entry (or "" where a table has none).
#pragma once

#include <cstdint>

inline constexpr int32_t kAIBehaviorTypeCount = 54; // 54 also stands for "no behaviour"

const char* AIGetBehaviourTypeName(int32_t typeIndex);
const char* AIGetCombatRuleName(int32_t rule);
const char* AIGetMovementRuleName(int32_t rule);
const char* AIGetFormationRuleName(int32_t rule);
const char* AIGetSuppressionName(int32_t level);
const char* AIGetStanceName(int32_t stance);

// The soldier's overhead debug label for display mode 1 (behaviours) or 2
// (rules), appended to `text`:
//   mode 1: "<team type>::" for a leader whose team runs a behaviour, then the
//           soldier's behaviour name, or "* empty *";
//   mode 2: "<suppression name>:<movement rule name>".
// teamType and ownType are type indices, or -1 for an empty stack; ownType
// kAIBehaviorTypeCount also reads as empty. Without a team (hasTeam false) the
// mode-2 names are "* poo! *".
struct AIDebugLabelInput {
    int32_t mode = 0;
    int32_t ownType = -1;
    bool isLeader = false;
    int32_t teamType = -1;
    bool hasTeam = false;
    int32_t suppressionLevel = 0;
    int32_t movementRule = 0;
};
void AIAppendDebugLabel(char* text, int32_t capacity, const AIDebugLabelInput& in);
