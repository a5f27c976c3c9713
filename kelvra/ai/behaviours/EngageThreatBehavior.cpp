// The engage-threat behaviour: one soldier fights one target.
//
// The target is held by object id only and looked up at every update through
// the team world, which answers for humans and vehicles alike: its aim point
// is the point fired at, and its world position is where it stands (a
// vehicle has no human's position to read).
#include <algorithm>
#include <cmath>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierAwareness.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierMath.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "data/CombatModelFile.h"
#include "data/OrlDataMgr.h"
#include "sim/ISimRatingRules.h"
#include "world/HvCoverPoint.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"

using namespace aisoldier;

namespace {

// Runs one soldier's fight as a phase machine. Each update first checks target, time limits,
// weapon and line of fire, and only then runs the current phase. Phase 0 picks between a burst (3)
// and an aimed shot (1, then 2); phase 4 sidesteps while a friend is in the line and phase 5
// handles a target out of sight. StartAiming, StartBurst and ReAim draw the aim offsets, which
// ComputeAimPoint turns into the point aimed at. Time spent engaged builds up and shrinks later
// aiming errors.
constexpr float kBaseLateralError = 0.5f;
// Both base errors are distances across the line of aim at the target, not angles, because
// ComputeAimPoint multiplies unit vectors by the offsets drawn from them.
constexpr float kBaseVerticalError = 0.25f;

// The game's difficulty (the rules manager's, through the rating rules the
// game installs; 1 without them) picks the combat model's factors for a
// soldier of the alternative motion set: aim error at difficulties 0 and 2,
// aim time at 0, 1 and 2. Other difficulties, or no combat model, leave 1.
int32_t Difficulty()
{
    ISimRatingRules* rules = ISimRatingRules::Installed();
    return rules ? rules->GetDifficulty() : 1;
}

const CombatModelFile* CombatModel()
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    return data ? data->GetCombatModel() : nullptr;
}

float AimErrorFactor()
{
    const CombatModelFile* m = CombatModel();
    if (!m) return 1.0f;
    switch (Difficulty()) {
    case 0: return m->recruitEnemyAimFactor;
    case 2: return m->eliteEnemyAimFactor;
    default: return 1.0f;
    }
}

float AimTimeFactor()
{
    const CombatModelFile* m = CombatModel();
    if (!m) return 1.0f;
    switch (Difficulty()) {
    case 0: return m->recruitEnemyDelayFactor;
    case 1: return m->veteranEnemyDelayFactor;
    case 2: return m->eliteEnemyDelayFactor;
    default: return 1.0f;
    }
}

// True only when the team's front behaviour is the room-clearing one. A missing team, stack or
// front behaviour counts as not clearing.
bool ClearingRoom(const AISoldierController* soldier)
{
    const AIBehaviorStack* stack = soldier->team ? soldier->team->GetTeamBehaviours() : nullptr;
    const AIBehavior* current = stack ? stack->GetAt(0) : nullptr;
    return current && current->typeIndex == EngageThreatBehavior::kClearRoomType;
}

// Gives 0 for empty hands and for an item that is no firearm, so the tests for types 2 and 3 fail
// for both.
int32_t HeldWeaponType(IAISoldierHuman* human)
{
    const int32_t slot = human->GetHeldSlot();
    if (slot == IAISoldierHuman::kNoSlot) return 0;
    const AISoldierItem item = human->GetItem(slot);
    return item.IsFirearm() ? item.weaponType : 0;
}

// Every cover point of the room that holds the level (the level's own when
// it has no room), nearest to a point; first found on ties.
const HvCoverPoint* NearestCover(const HvSimLevel* level, const HvVector3& point)
{
    if (!level) return nullptr;
    const HvCoverPoint* best = nullptr;
    float bestD = 0.0f;
    const auto scan = [&](const HvSimLevel* l) {
        for (int32_t i = 0; i < l->coverPoints.Count(); ++i) {
            const HvCoverPoint& c = l->coverPoints[i];
            const float d = c.position.DistanceSquared(point);
            if (!best || d < bestD) {
                best = &c;
                bestD = d;
            }
        }
    };
    // The scans share best and bestD, so the result is the nearest point over all levels of the
    // room and not the nearest of the last level scanned.
    if (level->room)
        for (int32_t i = 0; i < level->room->levels.Count(); ++i) scan(level->room->levels[i]);
    else
        scan(level);
    return best;
}

} // namespace

// Null when there is no human, no level or no cover point, so callers must test the result.
const HvCoverPoint* FindCoverNearSoldier(AISoldierController* soldier)
{
    if (!soldier || !soldier->human) return nullptr;
    return NearestCover(soldier->level, soldier->human->GetWorldPosition());
}

// Searches only the soldier's own room or level, even if the contact is elsewhere. With no contact
// to go by, the team's last contact position serves as the centre.
const HvCoverPoint* FindCoverNearThreat(AISoldierController* soldier)
{
    AIFireTeamController* team = AIFireTeamOf(soldier);
    if (!team) return nullptr;
    const AIContact* contact = team->FindNearestContact(soldier->eyePosition, false);
    return NearestCover(soldier->level, contact ? contact->position : team->lastContactPosition);
}

// Facts gathered once per update, so the phase code and its helpers work from the same distance,
// time and target point. The weapon type is filled in later than the rest, after the weapon checks
// have passed.
struct EngageThreatBehavior::Tick {
    AISoldierController* soldier;
    IAISoldierHuman* human;
    AIWeaponSelector* selector;
    bool autonomous;
    bool clearingRoom;
    bool mansGun;
    bool targetIsHuman;
    uint32_t targetId;
    HvVector3 targetPoint;
    HvVector3 targetPosition;
    HvVector3 eye;
    float distance;
    float now;
    float aimFactor;
    float reAimFactor;
    int32_t weaponType;
};

// Clears the state before the object goes back to the manager; the caller must not use the pointer
// afterwards.
void EngageThreatBehavior::Release()
{
    Reset();
    OrlAIMgr::GetInstance()->FreeEngageThreatBehavior(this);
}

// Assumes this behaviour is at the front of the soldier's stack. Sidesteps and MoveTo may have
// shifted the soldier during the fight, so a walk waiting right below gives up the path it had
// laid earlier.
void EngageThreatBehavior::Finish(AISoldierController* soldier, bool& done)
{
    AIBehavior* current = soldier->behaviours->GetAt(0);
    AIBehavior* following = soldier->behaviours->GetAt(1);
    if (current && following && following->typeIndex == kLocationType)
        static_cast<LocationBehavior*>(following)->AbandonPath();
    done = true;
}

void EngageThreatBehavior::UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*&)
{
    IAISoldierHuman* human = soldier ? soldier->human : nullptr;
    if (!human || !soldier->team) return;
    AIFireTeamController* fireTeam = AIFireTeamOf(soldier);
    if (fireTeam) fireTeam->SetThreatLevel(3, false);
    // Ends without Finish, so a walk below this behaviour keeps its path.
    if (!soldier->HasPrimaryWeapon()) {
        done = true;
        return;
    }
    AITeamWorld& world = AITeamWorld::Get();
    if (!world.Exists(targetId) || world.IsDestroyed(targetId)) {
        Finish(soldier, done);
        return;
    }
    if (!soldier->paceLocked) soldier->pace = 1;

    Tick t{};
    t.soldier = soldier;
    t.human = human;
    t.selector = soldier->weaponSelector.get();
    t.autonomous = soldier->team->IsAutonomous();
    t.clearingRoom = ClearingRoom(soldier);
    t.mansGun = human->IsManningGun();
    t.targetIsHuman = world.IsHuman(targetId);
    t.targetId = targetId;
    t.targetPoint = world.GetAimPoint(targetId);
    t.targetPosition = world.GetPosition(targetId);
    t.eye = human->GetAimPoint();
    t.distance = Length(t.targetPoint - t.eye);
    t.now = Now();
    const float skill = float(AIWeaponSkillOf(soldier));
    // Error scale falls as skill rises: skill 0 gives 1.0, skill 4 gives 0.5 * 0.75 + 0.25 =
    // 0.625, and skill 8 gives 0.25.
    t.aimFactor = (1.0f - skill / 8.0f) * 0.75f + 0.25f;
    // Scale for corrections between shots: skill 0 gives 1.0, skill 4 gives 0.75 and skill 8 gives
    // 0.5.
    t.reAimFactor = (2.0f - skill / 8.0f) / 2.0f;

    // A negative start time means the clock is not running yet. Phase 0 or 5 starts it, so the
    // first wait for the weapon does not count against the limits, but later waits do.
    if (engagementStartTime > 0.0f &&
        (t.now > engagementStartTime + kTimeLimit ||
         (t.clearingRoom && t.now > engagementStartTime + kClearingRoomTimeLimit))) {
        Finish(soldier, done);
        return;
    }
    // Kind 2 is a scoped rifle (weapon type 2 or 3, or a recon team's
    // preferred one). A soldier that carries none would put its weapon away
    // and fight empty-handed, so it keeps its default weapon (kind 1).
    int32_t wanted = world.IsVehicle(targetId) ? 6 : 2;
    // The fallback has to be settled before the comparison below. Otherwise the wanted kind would
    // differ from the selector's on every update and the fight would never get past it.
    if (wanted == 2 && t.selector->FindItemSlot(2) == AIWeaponSelector::kNoSlot) wanted = 1;
    if (t.selector->wantedKind != wanted) {
        t.selector->wantedKind = wanted;
        phase = 0;
        return;
    }
    // A manned gun is fired without the soldier's own weapon, so it need not wait for the
    // selector.
    if (!t.mansGun && !t.selector->ready) {
        phase = 0;
        return;
    }
    soldier->lookActive = false;
    if (human->HasMotionRequest()) {
        phase = 0;
        return;
    }
    t.weaponType = HeldWeaponType(human);
    if (t.weaponType == 2 || t.weaponType == 3) soldier->EnableScopeView();

    const HvVector3 v = t.targetPoint - t.eye;
    // Eye and target closer than 0.01 units give no usable direction, and the division by the
    // length below would blow up.
    if (v.LengthSquared() < 0.0001f) {
        phase = 0;
        return;
    }
    const HvVector3 far = t.targetPoint + v * (10.0f / Length(v));
    if (!AIIsLineClearOfFriends(soldier, far, 0.0f, 1.5f * 1.5f)) {
        // While the line stays blocked, phase 0 is forced again on each update. A shot or burst
        // may be prepared below, but the phases that press the trigger are not reached, and the
        // soldier keeps walking toward the target.
        if (t.clearingRoom) {
            phase = 0;
            soldier->MoveTo(t.targetPosition, false, nullptr);
        } else {
            phase = 4;
        }
    } else if (phase == 4) {
        phase = 0;
    }
    soldier->SetTarget(int32_t(targetId), t.targetPoint);
    soldier->AimAt(t.targetPoint, true);
    const bool seen = soldier->awareness->IsThreatLevel5(int32_t(targetId));
    // Comes after the friend check on purpose: a lost sight of the target overrides whatever phase
    // was chosen above, including the sidestep.
    if (!seen)
        phase = 5;
    else
        soldier->KeepPeeking();

    const float dt = Dt();
    switch (phase) {
    case 0:
        if (engagementStartTime < 0.0f) engagementStartTime = t.now;
        // StartBurst and StartAiming leave this clock alone, so it must be set here for phases 1
        // and 3 to measure from.
        phaseStartTime = t.now;
        if (DecideToFire(t))
            StartBurst(t);
        else
            StartAiming(t);
        break;
    case 1: {
        if (t.clearingRoom) {
            soldier->MoveTo(t.targetPosition, false, nullptr);
            soldier->AimAt(t.targetPoint, true);
        }
        soldier->AimAt(ComputeAimPoint(t), true);
        // The clock restarts on the change to phase 2, which measures the shot interval from it.
        if (IsAimSettled(t)) {
            phase = 2;
            phaseStartTime = t.now;
        }
        engagedTime += dt;
        break;
    }
    case 2:
        // Until the facing is reached nothing is pressed and engagedTime does not grow, though the
        // phase clock runs on.
        if (!soldier->IsFacingReached()) break;
        if (t.clearingRoom) {
            soldier->MoveTo(t.targetPosition, false, nullptr);
            soldier->AimAt(t.targetPoint, true);
        }
        soldier->PressUseItem();
        // The use key is pressed on each update until the interval has passed; then the next shot
        // is either a burst or a corrected aim.
        if (t.now - phaseStartTime >= kSingleShotInterval) {
            if (DecideToFire(t))
                StartBurst(t);
            else
                ReAim(t);
        }
        engagedTime += dt;
        break;
    case 3: {
        // A burst that loses its facing stops pressing and drifting, but its clock keeps running,
        // so the lost time is not made up.
        if (!soldier->IsFacingReached()) break;
        if (t.clearingRoom) {
            soldier->MoveTo(t.targetPosition, false, nullptr);
            soldier->AimAt(t.targetPoint, true);
        }
        t.selector->preferAutomatic = true;
        // Slides the aim sideways by real elapsed time, so the sweep does not depend on the frame
        // rate.
        lateralAimOffset += dt * lateralDriftRate;
        soldier->AimAt(ComputeAimPoint(t), true);
        const float e = t.now - phaseStartTime;
        if (e >= kAimLeadTime) {
            // An automatic weapon or a manned gun is pressed on each update of the burst; anything
            // else gets one press, since the flag is cleared at the first.
            if (t.selector->hasAutomatic || t.mansGun || firstShotPending) {
                firstShotPending = false;
                soldier->PressUseItem();
            }
            if (e >= kAimLeadTime + burstDuration) phase = 0;
        }
        engagedTime += dt;
        break;
    }
    case 4:
        if (OrlAIMgr* mgr = OrlAIMgr::Existing(); mgr && mgr->IsAIInfoShown()) human->SetDebugText("clearing LOS");
        soldier->AimAt(t.targetPoint, true);
        if (!t.mansGun) {
            // The side depends on the id's lowest bit, so a soldier keeps stepping the same way on
            // each update while ids 6 and 7 step apart: 6 goes right, 7 goes left.
            if (soldier->humanId & 1u)
                soldier->PressSidestepLeft();
            else
                soldier->PressSidestepRight();
        }
        engagedTime += dt;
        break;
    case 5: {
        if (engagementStartTime < 0.0f) engagementStartTime = t.now;
        soldier->AimAt(t.targetPoint, true);
        // Phase 5 is set anew on each unseen update, so this holds only on the first update after
        // sight returns. Phase 0 then takes over on the next update.
        if (seen) {
            phase = 0;
            break;
        }
        if (t.clearingRoom) {
            const HvCoverPoint* c = FindCoverNearSoldier(soldier);
            // The limit is a squared distance: only cover within 1.5 units of the soldier is used.
            if (c && c->position.DistanceSquared(human->GetWorldPosition()) < 2.25f) {
                // The cover's edge direction A is its direction along the wall.
                const HvVector3 d(c->directionA.x, c->directionA.y, 0.0f);
                const HvVector3 a = c->position + d;
                const HvVector3 b = c->position - d;
                // Picks the edge direction leading to the end farther from the target; a tie takes
                // the minus side.
                const HvVector3 f = b.DistanceSquared(t.targetPosition) < a.DistanceSquared(t.targetPosition)
                                        ? d
                                        : HvVector3(-d.x, -d.y, 0.0f);
                // The z part of forward cross f tells on which side f lies. Forward (1, 0) with f
                // (0, 1) gives 1 and a step right; f (0, -1) gives -1 and a step left. When the
                // two are parallel, neither key is pressed.
                const float k = soldier->forward.x * f.y - soldier->forward.y * f.x;
                if (k > 0.000001f)
                    soldier->PressSidestepRight();
                else if (k < -0.000001f)
                    soldier->PressSidestepLeft();
            }
        } else if (const HvCoverPoint* c = FindCoverNearThreat(soldier)) {
            // Replaces the aim at the unseen target with the cover nearest to the team's known or
            // last contact.
            soldier->AimAt(c->position, true);
        }
        break;
    }
    default:
        // A saved phase out of range starts the engagement over.
        phase = 0;
        break;
    }
}

// Chooses between burst and aimed shot, not whether to shoot at all. The chance falls with
// distance: 4 units give 0.5, 2 units give 1.0 cut to 0.75, and 100 units give 0.02 raised to
// 0.05.
bool EngageThreatBehavior::DecideToFire(Tick& t)
{
    if (t.mansGun) return true;
    if (!t.selector->hasAutomatic) return false;
    const float p = std::clamp(2.0f / std::fmax(t.distance, 1e-6f), 0.05f, 0.75f);
    return Random(0.0f, 1.0f) <= p;
}

void EngageThreatBehavior::StartAiming(Tick& t)
{
    // Distance counts only beyond 25 units: 10 units give 1, 50 units give 2.
    const float f = std::fmax(t.distance / 25.0f, 1.0f);
    // The error shrinks with time engaged, more slowly at long range. After 5 seconds h is 0.5
    // within 25 units but 0.75 at 50 units, and it stops at 0.01.
    const float h = std::fmax(1.0f - engagedTime / (10.0f * f), 0.01f);
    float a = kBaseLateralError * h * f * t.aimFactor;
    float b = kBaseVerticalError * h * f * t.aimFactor;
    const bool alternate = AITeamWorld::Get().UsesAlternateMotions(t.soldier->humanId);
    if (t.autonomous) {
        if (alternate) {
            const float e = AimErrorFactor();
            a *= e;
            b *= e;
        }
        float sum = 0.0f;
        // A coin picks the side, then three draws are averaged, which makes extreme misses rare.
        // With a = 0.75 and the first branch, the offset lies between -0.75 and 0.075, so it may
        // cross the centre only slightly.
        if (g_HvRandom.NextBool())
            for (int i = 0; i < 3; ++i) sum += Random(-a, 0.1f * a);
        else
            for (int i = 0; i < 3; ++i) sum += Random(-0.1f * a, a);
        initialLateralOffset = lateralAimOffset = sum / 3.0f;
        verticalAimOffset = Random(-b, b);
    } else {
        // A soldier of a team that is not autonomous gets no aim error, but still spends the aim
        // time set below.
        initialLateralOffset = lateralAimOffset = verticalAimOffset = 0.0f;
    }
    phase = 1;
    // At 50 units with aim factor 0.625 this gives 0.3125 to 0.625 seconds. The scoped weapon's
    // extra time is added before the difficulty factor, so it is scaled as well.
    aimTime = (Random(0.0f, 0.25f) + 0.25f) * f * t.aimFactor;
    if (t.weaponType == 2 || t.weaponType == 3) aimTime += Random(0.25f, 0.5f);
    if (alternate) aimTime *= AimTimeFactor();
    t.selector->preferAutomatic = false;
}

void EngageThreatBehavior::StartBurst(Tick& t)
{
    // Drawn first because the drift rate divides by it; the range starts at 0.5, so it cannot be
    // zero.
    burstDuration = Random(0.5f, 1.25f);
    float a = 1.5f * kBaseLateralError;
    float b = kBaseVerticalError;
    // Burst error grows from 12.5 units on: 25 units give a factor of 2.
    const float f = std::fmax(2.0f * t.distance / 25.0f, 1.0f);
    if (t.autonomous) {
        a = a * t.aimFactor * f;
        if (AITeamWorld::Get().UsesAlternateMotions(t.soldier->humanId)) {
            const float e = AimErrorFactor();
            a *= e;
            b *= e;
        }
        float sum = 0.0f;
        // Unlike an aimed shot, a burst starts clearly to one side: with a = 1.5 the offset is
        // between 0.3 and 1.5 units from the centre.
        if (g_HvRandom.NextBool())
            for (int i = 0; i < 3; ++i) sum += Random(-a, -0.2f * a);
        else
            for (int i = 0; i < 3; ++i) sum += Random(0.2f * a, a);
        initialLateralOffset = lateralAimOffset = sum / 3.0f;
        verticalAimOffset = Random(-b, b) * f;
        // The sign is opposite to the offset, so the burst sweeps back toward the target and may
        // cross it. An offset of 0.8 with a draw of -1.5 ends at 0.8 - 1.2 = -0.4 after the full
        // duration.
        lateralDriftRate = Random(-2.0f, -0.1f) * initialLateralOffset / burstDuration;
    } else {
        initialLateralOffset = lateralAimOffset = verticalAimOffset = lateralDriftRate = 0.0f;
    }
    phase = 3;
    firstShotPending = true;
    // Needs the new offsets, so it comes last; the turn starts in this update, and phase 3 does
    // nothing until the facing is reached.
    t.soldier->AimAt(ComputeAimPoint(t), true);
}

void EngageThreatBehavior::ReAim(Tick& t)
{
    phaseStartTime = t.now;
    phase = 1;
    // Corrects to the other side of the target by a smaller amount: an offset of 0.4 with a draw
    // of 0.5 and factor 0.75 becomes -0.15. Zero offsets stay zero.
    lateralAimOffset = -Random(0.2f, 0.9f) * lateralAimOffset * t.reAimFactor;
    verticalAimOffset = -Random(0.2f, 0.9f) * verticalAimOffset * t.reAimFactor;
    // At 25 units with factor 0.75 this gives 0.5625 to 0.75 seconds.
    aimTime = (Random(0.0f, 0.25f) + 0.02f * t.distance + 0.25f) * t.reAimFactor;
}

bool EngageThreatBehavior::IsAimSettled(Tick& t)
{
    const float e = t.now - phaseStartTime;
    // Two seconds end the wait whatever the facing or spread, so even a longer aimTime is cut
    // short here.
    if (e >= 2.0f) return true;
    if (e < aimTime) return false;
    if (!t.soldier->IsFacingReached()) return false;
    // Clearing a room waives the spread test only; the aim time and facing still have to be met.
    return t.human->GetAimSpreadRatio() < 0.1f || t.clearingRoom;
}

HvVector3 EngageThreatBehavior::ComputeAimPoint(Tick& t)
{
    // The body part is kept for half a second, so the aim does not jump between limbs as they come
    // in and out of view.
    if (t.now - bodyPartChosenAt > 0.5f) {
        chosenBodyPart = ChooseBodyPart(t);
        bodyPartChosenAt = t.now;
    }
    // Bone numbers of the skeleton's list (from 1): head, calves, biceps.
    static constexpr int32_t kBones[5] = {7, 19, 15, 11, 8};
    HvVector3 part = t.targetPoint;
    // Chest, vehicles and any bone that cannot be read keep the target's general aim point.
    if (chosenBodyPart >= kETHead && chosenBodyPart < kETChest && t.targetIsHuman) {
        const auto find = AISoldierController::GetLinks().findHuman;
        IAISoldierHuman* target = find ? find(int32_t(t.targetId)) : nullptr;
        HvVector3 bone;
        if (target && target->GetBonePosition(kBones[chosenBodyPart], bone)) part = bone;
    }
    const HvVector3 dir = Unit(part - t.eye, HvVector3(1.0f, 0.0f, 0.0f));
    // Builds axes across the line of aim. For dir (1, 0, 0), side is (0, 1, 0) and lift is (0, 0,
    // 1). The fallback serves a line straight up or down, where the horizontal part is zero.
    const HvVector3 side = Unit(HvVector3(-dir.y, dir.x, 0.0f), HvVector3(0.0f, 1.0f, 0.0f));
    const HvVector3 lift = dir.Cross(side);
    return part + side * lateralAimOffset + lift * verticalAimOffset;
}

int32_t EngageThreatBehavior::ChooseBodyPart(Tick& t)
{
    if (!t.targetIsHuman) return kETChest;
    uint32_t flags = 0;
    if (!t.soldier->awareness->GetBodyPartFlags(int32_t(t.targetId), flags)) return kETChest;
    const auto inView = [&](int32_t part) { return (flags >> (13 + part)) & 1u; };
    // The chest comes first when it is visible, and it is also the answer when none of the six
    // part bits is set.
    if (inView(kETChest) || (flags & (0x3Fu << 13)) == 0) return kETChest;
    static constexpr int32_t kAutonomousOrder[5] = {kETLeftArm, kETRightArm, kETLeftLeg, kETRightLeg, kETHead};
    static constexpr int32_t kLedOrder[5] = {kETHead, kETLeftLeg, kETRightLeg, kETLeftArm, kETRightArm};
    // The first visible part in the order wins: an autonomous soldier tries the limbs before the
    // head, a led one the head before the limbs.
    for (int32_t part : t.autonomous ? kAutonomousOrder : kLedOrder)
        if (inView(part)) return part;
    return kETChest;
}
