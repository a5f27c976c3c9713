// The soldier's blast and fall damage through the combat model: the three
// blast damage points, the blast hit with its coefficient set, and the fall
// turned into leg wounds or a fatal fall. Both end in the hit report (411).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/ActorFile.h"
#include "data/CombatModelFile.h"
#include "data/ExplosionData.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvRandom.h"
#include "sim/human/ISimHumanTeams.h"
#include "sim/human/SimHuman.h"
#include "sim/human/SimHumanCombat.h"

using namespace SimHumanCombat;

namespace {

constexpr float kGravity = 9.8f;
constexpr float kFatalImpact = 10.0f;
constexpr float kWoundImpact = 5.0f;

// Material kinds of the floor that soften a landing (from the map's material
// records; only the numbers are fixed).
constexpr int32_t kSoftGround = 10;
// These kinds take a tenth off the impact, while kSoftGround takes off a fixed 5.
constexpr int32_t kYieldingGround[3] = {6, 7, 8};

// The point-1 and point-2 bones, in the order a draw picks them.
constexpr int32_t kUpperBodyBones[7] = {3, 8, 9, 10, 11, 12, 13};
// Bone 14 stands twice, so it is drawn with a chance of 2 in 8 and the others with 1 in 8.
constexpr int32_t kLegBones[8] = {15, 16, 17, 19, 20, 21, 14, 14};

} // namespace

namespace SimHumanCombat {

int32_t BlastCoefficientSet(bool directional, bool inFront, bool inZone)
{
    // An undirected blast shares set 0 with a directed one that is in front and outside the zone.
    // Behind and inside the zone gives 1 + 2 = 3.
    if (!directional) return 0;
    return (inFront ? 0 : 1) + (inZone ? 2 : 0);
}

float FallWeightFactor(float w)
{
    // Two straight lines with slightly different slopes meet at 13.5. Nothing is clamped, so an
    // empty inventory gives about 0.645 and a weight of 34.5 gives 1.5.
    const float m = w <= 13.5f ? -0.25f * (1.0f - (w - 4.0f) / 9.5f) : 0.25f * (1.0f - (24.0f - w) / 10.5f);
    return 1.0f + m;
}

int32_t FallWoundCount(float s)
{
    if (s > kFatalImpact) return -1;
    // An impact of 5.5 gives 1 + 0 = 1 wound, 7.2 gives 1 + 2 = 3 and exactly 10 gives 6. At 3 the
    // sum is -2, which the next line raises to 0.
    const int32_t n = (s > kWoundImpact ? 1 : 0) + static_cast<int32_t>(std::trunc(s - kWoundImpact));
    return std::max(n, 0);
}

} // namespace SimHumanCombat

HvVector3* SimHuman::GetTargetPoint(HvVector3* out, int32_t i)
{
    // A point number outside 0 to 2 is taken as point 0, the head.
    if (i == 1 || i == 2) {
        // The bone is drawn anew on each call, so two calls for the same point can give different
        // places; lastTargetBone holds the latest draw.
        lastTargetBone = i == 1 ? kUpperBodyBones[g_HvRandom.NextInt() % 7u] : kLegBones[g_HvRandom.NextInt() % 8u];
        GetBoneWorldPosition(*out, lastTargetBone);
        return out;
    }
    lastTargetBone = 7;
    *out = aimPoint;
    return out;
}

HvVector3 SimHuman::GetBlastPartPosition(int32_t i)
{
    HvVector3 point;
    GetTargetPoint(&point, i);
    return point;
}

// Turns one damage point into a hit report: distance gives a strength, the struck region and
// armour reduce it, and the rest sets the chance to kill. The report goes out for a survived hit
// as well.
void SimHuman::BlastHit(OrlSimController* shooter, const ExplosionData* explosion, uint32_t hitCode, bool /*direct*/,
                        bool directional, bool inFront, bool inZone, const void* /*zonePlanes*/, float distance,
                        const HvVector3& centre, const HvVector3& towardsCentre, bool firstPoint)
{
    if (!explosion || !PassesDamageGate()) return;
    // Read before the hit is worked out, so a blast on a body already dead is still reported but
    // credits nobody.
    const bool dead = currentState.IsDead();
    // Only a soldier sets a blast off (a gun's bullets are not blasts).
    SimHuman* shooterSoldier = shooter && shooter->IsHuman() ? ShooterSoldier(shooter) : nullptr;
    const bool sameCompany = shooterSoldier && shooterSoldier->GetCompanyIndex() == companyIndex;
    if (shooterSoldier && !dead) {
        SetLastAttackerName(*shooterSoldier->GetDisplayName());
        // One blast hits at several points; counting the first alone gives one hit per soldier.
        if (firstPoint && !sameCompany) ++shooterSoldier->GetBlastStats()->hits;
    }

    const int32_t bone = static_cast<int32_t>(hitCode & 255u);
    const CombatCoefficientSet& c = explosion->sets[BlastCoefficientSet(directional, inFront, inZone)];
    const float d = distance;
    // With v0 100, v1 -10 and v2 0, a distance of 3 gives v = 70. If k1 is 0.5, k2 is 0 and there
    // is no armour, effective is 35, and a region factor of 7 gives a chance of 1 - 7/35 = 0.8
    // before adjustment.
    const float v = c.v0 + c.v1 * d + c.v2 * d * d;
    OrlDataMgr* data = OrlDataMgr::Existing();
    CombatModelFile fallback;
    const CombatModelFile& model = data ? *data->GetCombatModel() : fallback;
    const HitRegion region = RegionOf(model, bone);
    float armour = 0.0f;
    // The armour level is clamped to the four entries of the table; a soldier without an actor
    // record counts as level 0.
    if (region.armoured && actorRecord)
        armour = model.ballisticArmoredChestFactor[std::clamp(actorRecord->armorLevel, 0, 3)];
    else if (region.armoured)
        armour = model.ballisticArmoredChestFactor[0];
    const float effective = c.k1 * v + c.k2 * v * v - armour;
    const bool stunOnly = explosion->isStunOnly != 0;
    // Ends a hit that armour or distance has used up, and keeps the division below away from zero.
    // A stun-only blast goes on, without a kill roll.
    if (!(effective > 0.0f) && !stunOnly) return;

    bool killed = false;
    if (!stunOnly) {
        float chance = 1.0f - region.factor / effective;
        AdjustKillChance(chance);
        killed = RollKill(chance);
    }
    if (killed && shooterSoldier && !dead) {
        killerId = shooterSoldier->GetObjectId();
        // A kill between two AI soldiers sends no kill report, but the teams and the shooter's
        // counts still take it.
        if (!(IsAIControlled() && shooterSoldier->IsAIControlled())) SendKillReport(killerId);
        if (ISimHumanTeams* teams = ISimHumanTeams::Installed())
            teams->NotifyKill(shooterSoldier->companyIndex, shooterSoldier->platoonIndex, shooterSoldier->teamIndex,
                              shooterSoldier->memberIndex, GetObjectId());
        ShooterData* stats = shooterSoldier->GetBlastStats();
        if (sameCompany) ++stats->friendlyKills;
        else ++stats->kills;
    }

    // Thrown forward when the push runs along the body's facing.
    const HvVector3 push(-towardsCentre.x, -towardsCentre.y, -towardsCentre.z);
    // Facing (1, 0) with the blast behind, the push is (1, 0) and along is 1, so the direction is
    // 1. A blast in front or exactly to the side gives 2.
    const float along = currentState.bodyDirection.x * push.x + currentState.bodyDirection.y * push.y;
    blastDirection = along > 0.0f ? 1 : 2;
    const int32_t deathMotion = PickDeathMotion(bone);

    uint8_t flags = kBlast;
    if (killed) flags |= kKilled;
    if (firstPoint) flags |= kFirstPoint;
    if (stunOnly) flags |= kStunOnly;
    SendHitReport(static_cast<uint8_t>(bone), flags, centre, push, deathMotion);
}

void SimHuman::ApplyHit(OrlSimController* instigator, const OrlBlastProfile* profile, uint32_t zoneBits, bool force,
                        bool directed, bool frontSide, bool insideVolume, const OrlBlastVolume* volume,
                        float distance, const HvVector3& origin, const HvVector3& direction, bool firstPoint)
{
    // Unpacks the profile for BlastHit; zoneBits goes on as the hit code, whose low byte is the
    // bone.
    if (!profile || !profile->explosion) return;
    BlastHit(instigator, profile->explosion, zoneBits, force, directed, frontSide, insideVolume, volume, distance,
             origin, direction, firstPoint);
}

float SimHuman::FallImpact(float landingHeight)
{
    const int32_t skill = GetSkillLevel();
    const float skillFactor = skill > 2 ? 0.90f : (skill > 1 ? 0.95f : 1.0f);
    // The top four bits of woundBits add a tenth each: a value of 3 there makes the factor 1.3.
    const float woundFactor = 1.0f + 0.1f * static_cast<float>(currentState.woundBits >> 28);
    float teamFactor = 1.0f;
    if (ISimHumanTeams* teams = ISimHumanTeams::Installed()) {
        bool notPlayerTeam = false;
        if (teams->FindSoldier(companyIndex, platoonIndex, teamIndex, memberIndex, notPlayerTeam) && !notPlayerTeam)
            teamFactor = 1.25f;
    }
    const float weightFactor = FallWeightFactor(inventory.GetTotalWeight());
    // A landing above the fall's start (a lift, say) is no fall at all.
    const float drop = std::max(fallStartHeight - landingHeight, 0.0f);
    // This amounts to the root of drop times gravity: a drop of 5 gives 7.0 before the factors.
    return HvFastSqrt(drop / kGravity) * kGravity * teamFactor * skillFactor * woundFactor * weightFactor;
}

// MoveStep calls this on the server after a deep landing. A drop of 6 with neutral factors gives
// about 7.7 and so 3 wounds; on soft ground 2.7 is left and there is none.
void SimHuman::ApplyFallDamage(float landingHeight)
{
    ++fallDamageRequests;
    fallDamageHeight = landingHeight;
    float s = FallImpact(landingHeight) * g_HvRandom.RangeFloat(0.9f, 1.1f);
    if (const uint8_t* material = static_cast<const uint8_t*>(floorMaterial)) {
        int32_t kind = 0;
        // The kind is the first four bytes of the material record, copied out so that the record
        // needs no particular alignment.
        std::memcpy(&kind, material, sizeof kind);
        if (kind == kSoftGround) s -= 5.0f;
        else if (std::find(std::begin(kYieldingGround), std::end(kYieldingGround), kind) != std::end(kYieldingGround))
            s *= 0.9f;
    }
    const int32_t wounds = FallWoundCount(s);
    if (wounds < 0) {
        ApplyFallHit(g_HvRandom.NextBool() ? 15 : 19, false);
        return;
    }
    // Each wound draws its leg separately, so several can fall on one side.
    for (int32_t k = 0; k < wounds; ++k) ApplyFallHit(g_HvRandom.NextBool() ? 15 : 19, true);
}

void SimHuman::ApplyFallHit(int32_t bone, bool survivable)
{
    // The gate is asked for each wound, not once for the fall. A fall has no centre, so the report
    // carries zero and a push straight down.
    if (!PassesDamageGate()) return;
    SendHitReport(static_cast<uint8_t>(bone), survivable ? kFall : kFall | kKilled, HvVector3(0.0f, 0.0f, 0.0f),
                  HvVector3(0.0f, 0.0f, -1.0f), PickDeathMotion(bone));
}
