// SimHumanCombat: the soldier's combat-model arithmetic that needs no soldier:
// the hit report's flags and message ids, the body regions of the combat
// model by canonical bone, the blast's coefficient set, the fall's weight
// factor and wound count, and the hit-reaction direction. SimHuman's hits,
// damage and wounds (SimHumanHits.cpp, SimHumanDamage.cpp,
// SimHumanWounds.cpp) are built on them.
#pragma once

#include <cstdint>

#include "foundation/HvVector3.h"

class CombatModelFile;

namespace SimHumanCombat {

// Outcome flags of the hit report (message 411).
enum HitFlag : uint8_t {
    kKilled = 0x01,
    kBullet = 0x02,
    kBlast = 0x04,
    kFall = 0x08,
    kRunOver = 0x10,
    kFirstPoint = 0x20,
    kStunOnly = 0x40,
    kNoEffect = 0x80,
};

constexpr uint16_t kMsgImpactEffect = 404;
constexpr uint16_t kMsgHitReport = 411;
constexpr uint16_t kMsgVoiceCry = 431;
constexpr uint16_t kMsgKillReport = 451;

// Voice events of message 431.
constexpr int32_t kVoiceKilled = 36;
constexpr int32_t kVoiceWounded = 34;

// A body region of the combat model: its survivability factor, the power a
// bullet loses crossing it, and whether body armour covers it.
struct HitRegion {
    float factor = 0.0f;
    float penetrationLoss = 0.0f;
    bool armoured = false;
    bool known = false;
};

// The region of canonical bone 1 to 21. Another bone is unknown: it logs
// "CombatModelFile: Unknown bone index <n> passed" and takes the chest's
// factor and loss, unarmoured, so a stray bone still hurts like a body hit.
HitRegion RegionOf(const CombatModelFile& model, int32_t bone);

// The ExplosionData coefficient set of one damage point.
int32_t BlastCoefficientSet(bool directional, bool inFront, bool inZone);

// The fall's weight factor for an inventory weight w: 0.75 at 4, 1.0 at 13.5,
// 1.25 at 24, linear beyond.
float FallWeightFactor(float weight);

// Survivable leg wounds for a fall impact s; -1 for a fatal fall (s above 10).
int32_t FallWoundCount(float impact);

// The run-over reaction: 0 pushed from behind, 1 from the front, 2 or 3 from
// a side, from the body direction and the report's second vector (both with
// z taken as 0).
int32_t HitReactionDirection(const HvVector3& bodyDirection, const HvVector3& vectorB);

} // namespace SimHumanCombat
