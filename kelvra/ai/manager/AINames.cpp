/*
 * Turns the AI's numeric states into fixed text and builds a soldier's overhead label from it. The
 * getters return pointers to static strings and have an answer for out-of-range numbers too, so
 * the label code passes their results on unchecked. Append joins the pieces inside the caller's
 * buffer and cuts off what does not fit.
 */
#include "ai/manager/AINames.h"

#include <cstring>

namespace {
// The order is fixed by the type indices: entry 1, for instance, must stay "Location" to match
// LocationBehavior::kTypeIndex. Leaving a name out would still compile, with a null pointer as the
// last entry.
const char* const kTypeNames[kAIBehaviorTypeCount] = {
    "generic", "Location", "EscortVehicle", "MoveInFormation", "FindPath", "SearchMap", "SearchLevel", "Stuck",
    "EngageThreat", "Suppress", "RunForCover", "DestroyTarget", "HumanDestroyTarget", "VehicleDestroyTarget",
    "VehicleEngageThreat", "VehicleLocation", "VehicleStateChange", "VehicleRestartPlan", "Delay", "CoverArea",
    "Probe", "PlaceDemoCharge", "FragRoom", "FlashbangRoom", "FragLocation", "Flee", "Hostage", "Captive", "Ride",
    "OpenSpecifiedDoor", "TeamLocation", "TeamEngagement", "TeamInvestigation", "TeamPatrolZone", "TeamCover",
    "Scatter", "TeamDoAction", "TeamWingman", "TeamHold", "ClearRoom", "AttackStructure", "DefendStructure",
    "DefendZone", "DefendVehicle", "OpenFight", "TeamPath", "TeamAnimation", "TeamVoice", "TeamStateChange",
    "TeamRestartPlan", "TeamSuppress", "TeamHandleOpeningDoor", "TeamDirectOrderToFrag", "TeamDefendZone"};

const char* const kCombat[] = {"Recon", "Assault", "Suppress", "invalid"};
const char* const kMovement[] = {"Hold", "Advance", "Advance At All Costs", "invalid"};
const char* const kFormation[] = {"Closed", "Spread", "invalid"};
const char* const kSuppression[] = {"kNotSuppressed", "kSomewhatSuppressed", "kPrettySuppressed",
                                    "kDefinitelySuppressed"};
const char* const kStance[] = {"<stand>", "<crouch>", "<sit>"};

// Valid values index the table; anything else gives its last (fallback) entry.
template <int N>
const char* Pick(const char* const (&table)[N], int32_t value, bool hasFallback = true)
{
    // With a fallback, the last entry is not a valid value itself: kCombat has 4 entries, so 0 to
    // 2 are rules, and 3, 7 or -1 give "invalid". Without one, as for kStance, all 3 entries count
    // and 3 gives "".
    const int32_t valid = hasFallback ? N - 1 : N;
    if (value >= 0 && value < valid) return table[value];
    return hasFallback ? table[N - 1] : "";
}

const char kEmpty[] = "* empty *";
const char kNoTeam[] = "* poo! *";

void Append(char* text, int32_t capacity, const char* piece)
{
    if (!text || capacity <= 0) return;
    const size_t used = std::strlen(text);
    // One byte is kept for the terminator: capacity 8 with 5 characters used leaves room for 2.
    // Returning when full also keeps the unsigned subtraction below from wrapping.
    if (used + 1 >= size_t(capacity)) return;
    std::strncat(text, piece, size_t(capacity) - used - 1);
}
} // namespace

const char* AIGetBehaviourTypeName(int32_t typeIndex)
{
    return typeIndex >= 0 && typeIndex < kAIBehaviorTypeCount ? kTypeNames[typeIndex] : "";
}
const char* AIGetCombatRuleName(int32_t rule) { return Pick(kCombat, rule); }
const char* AIGetMovementRuleName(int32_t rule) { return Pick(kMovement, rule); }
const char* AIGetFormationRuleName(int32_t rule) { return Pick(kFormation, rule); }
// The suppression table has no fallback of its own: out of range reads as the strongest.
const char* AIGetSuppressionName(int32_t level)
{
    return level >= 0 && level < 4 ? kSuppression[level] : kSuppression[3];
}
const char* AIGetStanceName(int32_t stance) { return Pick(kStance, stance, false); }

void AIAppendDebugLabel(char* text, int32_t capacity, const AIDebugLabelInput& in)
{
    if (in.mode == 1) {
        const bool ownEmpty = in.ownType < 0 || in.ownType >= kAIBehaviorTypeCount;
        // This comes before the team prefix, so a leader with an empty stack shows no team
        // behaviour either.
        if (ownEmpty) {
            Append(text, capacity, kEmpty);
            return;
        }
        if (in.isLeader && in.teamType >= 0 && in.teamType < kAIBehaviorTypeCount) {
            Append(text, capacity, AIGetBehaviourTypeName(in.teamType));
            Append(text, capacity, "::");
        }
        Append(text, capacity, AIGetBehaviourTypeName(in.ownType));
    } else if (in.mode == 2) {
        Append(text, capacity, in.hasTeam ? AIGetSuppressionName(in.suppressionLevel) : kNoTeam);
        Append(text, capacity, ":");
        Append(text, capacity, in.hasTeam ? AIGetMovementRuleName(in.movementRule) : kNoTeam);
    }
}
