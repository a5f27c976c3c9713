// The soldier's bullet hits through the combat model: the damage gate, the
// wound-or-kill roll, the power left for the bullet beyond the body, the hit
// report (411) and the kill bookkeeping with its report (451). Decided once,
// on the peer that posts for the server role; every peer applies the report
// (SimHumanWounds.cpp).
#include <algorithm>
#include <cmath>

#include "data/ActorFile.h"
#include "data/CombatModelFile.h"
#include "data/GunFile.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvLog.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/ISimRatingRules.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/ISimHumanTeams.h"
#include "sim/human/SimHuman.h"
#include "sim/human/SimHumanCombat.h"
#include "sim/props/SimGun.h"
#include "sim/vehicles/SimVehicle.h"

using namespace SimHumanCombat;

namespace {

constexpr float kPowerScale = 2000.0f;
constexpr uint8_t kServerGroup = 1;

float ArmourFactor(const CombatModelFile& model, const ActorFile* actor)
{
    // An armour level outside 0 to 3 in an actor file would index past the
    // four factors: it takes the nearest level.
    const int32_t level = std::clamp(actor ? actor->armorLevel : 0, 0, 3);
    return model.ballisticArmoredChestFactor[level];
}

} // namespace

namespace SimHumanCombat {

HitRegion RegionOf(const CombatModelFile& m, int32_t bone)
{
    switch (bone) {
    case 1: case 2: return {m.ballisticAbdomenFactor, 0.2f, true, true};
    case 3: case 4: return {m.ballisticChestFactor, 0.3f, true, true};
    case 5: case 6: case 7: return {m.ballisticHeadFactor, 0.3f, false, true};
    case 8: case 11: return {m.ballisticUpperArmFactor, 0.1f, false, true};
    case 9: case 10: case 12: case 13: return {m.ballisticLowerArmFactor, 0.1f, false, true};
    case 14: case 18: return {m.ballisticUpperLegFactor, 0.15f, false, true};
    case 15: case 16: case 17: case 19: case 20: case 21: return {m.ballisticLowerLegFactor, 0.15f, false, true};
    default:
        HvLog::Line("CombatModelFile: Unknown bone index ", bone, " passed");
        return {m.ballisticChestFactor, 0.3f, false, false};
    }
}

} // namespace SimHumanCombat

SimHuman* SimHuman::ShooterSoldier(OrlSimController* shooter)
{
    if (!shooter) return nullptr;
    if (shooter->IsHuman()) return dynamic_cast<SimHuman*>(shooter);
    // A stationary gun stands for its operator, found again by id: the
    // operator may have left the gun or the game since he fired.
    auto* gun = shooter->IsGun() ? dynamic_cast<SimGun*>(shooter) : nullptr;
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    if (!gun || gun->GetOperatorId() < 0 || !objects) return nullptr;
    auto* op = dynamic_cast<OrlSimController*>(objects->GetGameObject(gun->GetOperatorId()));
    return op && op->IsHuman() ? dynamic_cast<SimHuman*>(op) : nullptr;
}

void SimHuman::MarkVehiclePassengerHit()
{
    if (vehicleId < 0) return;
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    // A vehicle that is gone is skipped.
    auto* vehicle = objects ? dynamic_cast<SimVehicle*>(objects->GetGameObject(vehicleId)) : nullptr;
    // The vehicle's hit flag, which its driver's AI reads: a passenger hit
    // counts as the vehicle being hit.
    if (vehicle) vehicle->statusFlagA = 1;
}

bool SimHuman::PassesDamageGate()
{
    if (!damageEnabled) return false;
    ISimRatingRules* rules = ISimRatingRules::Installed();
    if (rules && rules->IsNoDamage()) return false;
    if (IsPlayerControlled() && rules && rules->IsSuperman()) return false;
    if (rules && rules->IsTeamSuperman()) {
        bool notPlayerTeam = false;
        ISimHumanTeams* teams = ISimHumanTeams::Installed();
        if (teams && teams->FindSoldier(companyIndex, platoonIndex, teamIndex, memberIndex, notPlayerTeam) && !notPlayerTeam)
            return false;
    }
    return true;
}

void SimHuman::AdjustKillChance(float& chance)
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    if (!data) return;
    const CombatModelFile& model = *data->GetCombatModel();
    ISimRatingRules* rules = ISimRatingRules::Installed();
    if (!rules) return; // difficulty 1 and no arcade mode
    if (rules->IsArcadeMode()) {
        chance *= model.arcadeModeKillChanceFactor;
        return;
    }
    if (rules->GetDifficulty() == 0 && !IsEnemy()) chance *= model.recruitFriendlyKillChanceFactor;
}

int32_t SimHuman::GetSkillLevel()
{
    // Without a simulation manager there is no rating: skill 0.
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    return sim ? std::clamp(sim->GetWeaponSkillLevel(static_cast<OrlSimController*>(this)), 0, 8) : 0;
}

bool SimHuman::RollKill(float chance)
{
    const float u = g_HvRandom.NextFloat();
    if (u <= chance) return true;
    // At or above: campaign wounds can bring a soldier in above his skill
    // level, and he must still die of the next effective hit.
    return woundCount >= GetSkillLevel();
}

void SimHuman::UpdateAimSteadiness()
{
    HvClock* clock = HvClock::Existing();
    if (!clock) return;
    movementBody.Update(GetStance(), currentState.actionFlags, bodyTurnRate, currentState.woundBits, GetSkillLevel(),
                        clock->frameTime, clock->gameTime);
}

int32_t SimHuman::PickDeathMotion(int32_t bone) { return motion ? motion->SelectDeathMotion(bone) : 0; }

void SimHuman::SendHitReport(uint8_t bone, uint8_t flags, const HvVector3& vectorA, const HvVector3& vectorB,
                             int32_t deathMotion)
{
    HvGameMessage* m = HvGameMessage::Create(kMsgHitReport);
    if (!m) return;
    m->AddParam(HvLong::Create(GetObjectId()));
    m->AddParam(HvUChar::Create(bone));
    m->AddParam(HvUChar::Create(flags));
    m->AddParam(HvFloat3::Create(vectorA));
    m->AddParam(HvFloat3::Create(vectorB));
    m->AddParam(HvInt::Create(deathMotion));
    m->SetRecipientsRelation1(kServerGroup);
    ++hitReportsSent;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(kServerGroup, m, true);
    m->Release();
}

void SimHuman::SendKillReport(int32_t killer)
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    HvGameMessage* m = HvGameMessage::Create(kMsgKillReport);
    if (!m) return;
    m->AddParam(HvLong::Create(GetObjectId()));
    m->AddParam(HvLong::Create(killer));
    m->SetRecipient(static_cast<int8_t>(rules ? rules->GetLocalPlayer() : HvGameMessage::LocalPlayer()));
    ++killReportsSent;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, true);
    m->Release();
}

void SimHuman::BulletHit(OrlSimController* shooter, uint16_t gunId, uint32_t hitCode, float distance,
                         const HvVector3& /*hitPoint*/, const HvVector3& /*surfaceVector*/,
                         const HvVector3& /*reserved*/, const HvVector3& shotDirection, float& power)
{
    if (!PassesDamageGate()) {
        power = 0.0f;
        return;
    }
    MarkVehiclePassengerHit();

    const bool dead = currentState.IsDead();
    // The soldier credited: the shooter, or the operator of the gun that fired.
    SimHuman* shooterSoldier = ShooterSoldier(shooter);
    if (shooterSoldier && !dead) {
        SetLastAttackerName(*shooterSoldier->GetDisplayName());
        // A gun's operator gets the name only, no hit counted.
        if (shooter->IsHuman() && shooterSoldier->GetCompanyIndex() != companyIndex)
            ++shooterSoldier->GetBulletStats()->hits;
    }

    const int32_t bone = static_cast<int32_t>(hitCode & 255u);
    HvVector3 offset;
    DecodeHitOffset(offset, hitCode);
    HvVector3 local;
    WorldToBoneFrame(local, HvVector3(-shotDirection.x, -shotDirection.y, -shotDirection.z), bone);
    const int32_t deathMotion = PickDeathMotion(bone);

    OrlDataMgr* data = OrlDataMgr::Existing();
    // An id that names no gun record has no ballistics: the hit has no effect.
    const GunFile* gun = data ? data->GetGun(static_cast<int64_t>(static_cast<int16_t>(gunId))) : nullptr;
    float effective = 0.0f;
    HitRegion region;
    float armour = 0.0f;
    if (gun) {
        const CombatModelFile& model = *data->GetCombatModel();
        region = RegionOf(model, bone);
        const float v = gun->velocityCoefficients[0] + gun->velocityCoefficients[1] * distance +
                        gun->velocityCoefficients[2] * distance * distance;
        armour = ArmourFactor(model, actorRecord);
        const float a = region.armoured ? armour : 0.0f;
        effective = (gun->killCoefficients[0] * v + gun->killCoefficients[1] * v * v - a) * power;
    }
    if (!(effective > 0.0f)) {
        power = 0.0f;
        SendHitReport(static_cast<uint8_t>(bone), kNoEffect | kBullet, offset, local, deathMotion);
        return;
    }

    float chance = 1.0f - region.factor / effective;
    AdjustKillChance(chance);

    const float ec = std::min(effective, kPowerScale);
    const float ac = std::clamp(armour, 0.0f, kPowerScale);
    power = power - (1.0f - (ec / kPowerScale - ac / kPowerScale - region.penetrationLoss));

    const bool killed = RollKill(chance);
    const bool sameCompany = shooter && shooterSoldier && shooterSoldier->GetCompanyIndex() == companyIndex;
    ISimHumanTeams* teams = ISimHumanTeams::Installed();
    if (!killed) {
        // A dead victim spared by the roll gets the report and nothing else.
        if (teams && !dead) teams->NotifyHit(companyIndex, platoonIndex, teamIndex, memberIndex, sameCompany);
        SendHitReport(static_cast<uint8_t>(bone), kBullet, offset, local, deathMotion);
        return;
    }
    if (!dead) {
        SimHuman* killer = shooterSoldier;
        if (killer) {
            killerId = killer->GetObjectId();
            if (teams)
                teams->NotifyKill(killer->companyIndex, killer->platoonIndex, killer->teamIndex, killer->memberIndex,
                                  GetObjectId());
            ShooterData* stats = killer->GetBulletStats();
            if (sameCompany) ++stats->friendlyKills;
            else ++stats->kills;
            if (!(IsAIControlled() && killer->IsAIControlled())) SendKillReport(killer->GetObjectId());
        }
        if (teams) {
            const int32_t by = killer ? killer->GetObjectId() : (shooter ? shooter->GetObjectId() : -1);
            teams->NotifyKilled(companyIndex, platoonIndex, teamIndex, memberIndex, sameCompany, by);
        }
    }
    SendHitReport(static_cast<uint8_t>(bone), kKilled, offset, local, deathMotion);
}
