// The cover-area behaviour: a soldier holds its place and watches a sector.
#include <cmath>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierAwareness.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierMath.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "sim/IOrlObjectMgr.h"
#include "sim/IOrlSimController.h"
#include "sim/OrlSimController.h"
#include "sim/props/SimGun.h"
#include "world/HvCoverPoint.h"

using namespace aisoldier;

namespace {

// The simulation's guns: an object that is a gun; it counts as inactive once
// it has left the world.
bool SimGunLookup(int32_t gunId, AISoldierController* soldier, AIGunView& out)
{
    // The lookup fails when there is no object manager, no such object, or the object is not a
    // gun. UseGun treats a failed lookup like an inactive gun and drops the order.
    IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
    IOrlSimController* object = objects ? objects->GetSimController(gunId) : nullptr;
    if (!object || !object->IsGun()) return false;
    auto* gun = dynamic_cast<SimGun*>(object);
    if (!gun) return false;
    // The result is reset only once the object is known to be a gun, so a failed lookup leaves the
    // caller's view untouched.
    out = AIGunView{};
    out.active = gun->IsInWorld();
    if (const HvVector3* p = object->GetWorldPosition()) out.position = *p;
    const HvVector3* aim = object->GetAimPoint();
    out.aimHeight = aim ? aim->z : out.position.z;
    // The soldier is matched to its simulated body by humanId. Without a body the two manning
    // flags keep the values the reset gave them.
    auto* human = soldier ? dynamic_cast<OrlSimController*>(objects->GetSimController(int32_t(soldier->humanId)))
                          : nullptr;
    if (human) {
        out.canBeMannedBy = gun->CanBeMannedBy(*human);
        out.behindGun = gun->IsWithinManningZone(*human);
    }
    return true;
}

// The hook lives in a function-local static, so it is set up on first use and a call to
// AISetGunLookup during static initialisation cannot come too early.
AIGunLookup& GunLookup()
{
    static AIGunLookup lookup = SimGunLookup;
    return lookup;
}

// The angle in radians between two directions. Both must have unit length, because the dot product
// is not divided by their lengths.
float AngleBetween(const HvVector3& a, const HvVector3& b)
{
    float c = a.Dot(b);
    // Rounding can lift the dot product of two unit vectors just above 1, where acos returns NaN
    // and the comparison with the arc would then be false.
    c = c > 1.0f ? 1.0f : c < -1.0f ? -1.0f : c;
    return std::acos(c);
}

} // namespace

// Null restores the simulation's lookup, so UseGun can call the hook without testing it.
void AISetGunLookup(AIGunLookup lookup) { GunLookup() = lookup ? lookup : SimGunLookup; }

void CoverAreaBehavior::Release()
{
    Reset();
    OrlAIMgr::GetInstance()->FreeCoverAreaBehavior(this);
}

// The direction is stored as given and must have unit length, since WatchSector compares its dot
// product with a cosine. FirstUpdate derives the direction again from watchPoint, so one set
// before the first update does not last.
void CoverAreaBehavior::SetWatchDirection(AISoldierController* soldier, const HvVector3& direction)
{
    watchDirection = direction;
    if (soldier) soldier->StartLookAround(direction, arc, kLookInterval);
}

// Runs in the update that finds started at 0. UpdateSoldier returns right after it, so watching
// the sector begins with the next update.
void CoverAreaBehavior::FirstUpdate(AISoldierController* soldier)
{
    started = 1;
    const HvVector3 d = Flat(watchPoint - soldier->eyePosition);
    // A watch point less than 0.01 away (0.0001 squared) gives no usable direction and could lead
    // to a division by zero, so the soldier's own facing is taken.
    watchDirection = d.LengthSquared() < 0.0001f ? soldier->forward : d * (1.0f / Length(d));
    const float now = Now();
    // A short watch (10 s or less left) never touches the scope.
    if (endTime < 0.0f || endTime - now > 10.0f) scopeToggleTime = now + Random(3.0f, 5.0f);
    soldier->StartLookAround(watchDirection, arc, kLookInterval);
    // AdjustStance counts both timers up and Peek counts them down. Starting from zero lets Peek
    // act at its first chance and makes AdjustStance wait its full time.
    firstTimer = 0.0f;
    secondTimer = 0.0f;
}

// Works off the order to man gunToMan, where a negative id means no order. The check is put off 10
// to 20 seconds while a sub-behaviour runs, a gun is already manned or the soldier has a look
// point. The caller must have checked soldier->human.
void CoverAreaBehavior::UseGun(AISoldierController* soldier)
{
    const float now = Now();
    if (gunToMan < 0 || now < nextGunCheckTime) return;
    if (!subStack->IsEmpty() || soldier->human->IsManningGun()) {
        nextGunCheckTime = now + Random(10.0f, 20.0f);
        return;
    }
    AIGunView gun;
    if (!GunLookup()(gunToMan, soldier, gun) || !gun.active) {
        gunToMan = -1;
        return;
    }
    HvVector3 look;
    if (soldier->GetLookPoint(look)) {
        nextGunCheckTime = now + Random(10.0f, 20.0f);
        return;
    }
    // Neither the press nor the aim moves nextGunCheckTime, so the attempt goes on in later
    // updates until one of the checks above puts it off. A soldier who can neither man the gun nor
    // stands behind it gives the order up.
    if (gun.canBeMannedBy)
        soldier->PressPerformAction();
    else if (gun.behindGun)
        soldier->AimAt(HvVector3(gun.position.x, gun.position.y, gun.aimHeight), true);
    else
        gunToMan = -1;
}

void CoverAreaBehavior::SpawnSuppress(AISoldierController* soldier)
{
    if (!subStack->IsEmpty() || !AITeamWorld::Get().IsOutdoor(soldier->level)) return;
    if (suppressTimer > 0.0f) {
        suppressTimer -= Dt();
        return;
    }
    // The timer is set again before the remaining checks, so a failed search for a contact is
    // repeated after 3 to 5 seconds and not in the next update.
    suppressTimer = Random(3.0f, 5.0f);
    const float now = Now();
    if (endTime > -1.0f && endTime - now < 4.0f) return;
    AIFireTeamController* fireTeam = AIFireTeamOf(soldier);
    const AIContact* c =
        fireTeam ? fireTeam->FindNearestContactInView(soldier->eyePosition, watchDirection, arc, now - kSuppressMemory)
                 : nullptr;
    if (!c || !soldier->IsLineOfFireClear(c->position, kHvPi / 6.0f)) return;
    const float d = Random(5.0f, 10.0f);
    auto* fire = new SuppressBehavior();
    fire->targetPoint = c->position;
    fire->mode = 1;
    fire->endTime = now + d;
    subStack->PushFront(fire);
    // The timer stands still while the sub-stack is busy, so the length of the fire is added to
    // the pause that follows. A pause of 4 and a fire of 6 seconds leave 10 seconds to count down
    // once the sub-stack is empty.
    suppressTimer += d;
}

void CoverAreaBehavior::AdjustStance(AISoldierController* soldier)
{
    if (!soldier->human) return;
    const IAISoldierTeam* team = soldier->team;
    // Without an autonomous team the stance is left alone, except that a wanted stance of 0
    // becomes 1.
    if (!team || !team->IsAutonomous()) {
        if (soldier->wantedStance == 0) soldier->SetWantedStance(1, -0.01f);
        return;
    }
    const int32_t level = soldier->suppressionLevel;
    const int32_t base = level == 0 ? 0 : 1;
    if (team->GetCombatRule() == IAISoldierTeam::kRecon) {
        soldier->SetWantedStance(1, -0.01f);
        return;
    }
    const int32_t w = soldier->wantedStance;
    const float q = soldier->suppression;
    const float r = Random(1.0f, 3.0f);
    const float dt = Dt();
    int32_t request;
    // Waiting to go up to base takes less time the stronger the suppression: with r = 2 and q =
    // 0.2 it is 2 + 4 + 3 = 9 seconds, with q = 1 only 5. Level 3 skips the wait. r is drawn again
    // at every update, so the limit shifts within its two-second span.
    if (w < base) {
        secondTimer += dt;
        firstTimer = 0.0f;
        request = secondTimer >= r + (1.0f - q) * 5.0f + 3.0f || level == 3 ? base : w;
    } else {
        // Going below base takes longer under suppression: with r = 2 and q = 0.2 it is 2 + 1 + 3
        // = 6 seconds. At levels 1 and 2 this lets the wanted stance swing between 1 and 0, since
        // the other branch then brings it back. With base 0 the request is 0 at once. Each branch
        // clears the other's timer, so every wait starts from zero.
        firstTimer += dt;
        secondTimer = 0.0f;
        request = w > 0 && firstTimer > r + q * 5.0f + 3.0f && level != 3 ? base - 1 : base;
    }
    // base - 1 is -1 when base is 0.
    if (request < 0) request = 0;
    if (request > 1) return;
    soldier->SetWantedStance(request, -0.01f);
}

// Alternates between peeking from the held cover point and a pause. secondTimer holds the time
// left of a peek, firstTimer the time left of the pause. Without a cover point or an existing
// first target nothing happens and both timers stand still.
void CoverAreaBehavior::Peek(AISoldierController* soldier)
{
    IAISoldierHuman* human = soldier->human;
    const HvCoverPoint* spot = soldier->GetHeldCoverPoint();
    if (!human || !spot || human->IsBusy() || !soldier->awareness || soldier->awareness->GetTargetCount() == 0)
        return;
    const int32_t targetId = soldier->awareness->GetTarget(0);
    AITeamWorld& world = AITeamWorld::Get();
    if (targetId < 0 || !world.Exists(uint32_t(targetId))) return;
    const HvVector3 t = world.GetAimPoint(uint32_t(targetId));
    const float dt = Dt();
    // A peek under way falls through to the press below, so the key is pressed again at each
    // update. When its time is up the press is left out and a pause of 2 to 4 seconds is drawn.
    if (soldier->IsPeeking()) {
        secondTimer -= dt;
        if (secondTimer < 0.0f) {
            firstTimer = Random(2.0f, 4.0f);
            return;
        }
    } else {
        firstTimer -= dt;
        if (firstTimer > 0.0f) return;
        secondTimer = Random(3.0f, 5.0f);
        if (human->HasMotionRequest()) return;
    }
    const HvVector3 a = Flat(t - soldier->eyePosition);
    const HvVector3 b = Flat(spot->position - soldier->eyePosition);
    // A target more than 90 degrees away from the direction of the cover is not worth a peek past
    // it.
    if (a.Dot(b) < 0.0f) return;
    // The sign of the cross product picks the side. With the cover at (1, 0) and the target at (1,
    // 1) from the eye it is 1 * 1 - 0 * 1 = 1, so the peek goes left.
    if (b.x * a.y - b.y * a.x > 0.0f)
        soldier->PressPeekLeft();
    else
        soldier->PressPeekRight();
}

// Looks first for a recent contact inside the watched arc and, only if there is none, for the
// nearest contact anywhere. The second search can turn the soldier away from its sector, so it
// needs an autonomous fire team and a view that is not fixed.
void CoverAreaBehavior::WatchSector(AISoldierController* soldier)
{
    const float now = Now();
    AIFireTeamController* fireTeam = AIFireTeamOf(soldier);
    const AIContact* c =
        fireTeam ? fireTeam->FindNearestContactInView(soldier->eyePosition, watchDirection, arc, now - kContactMemory)
                 : nullptr;
    if (c) {
        // The soldier is turned back only when its look has strayed from the watch direction by at
        // least the angle of kTurnCosine. Otherwise the running look-around is not disturbed.
        if (soldier->lookDirection.Dot(watchDirection) <= kTurnCosine) {
            soldier->StartLookAround(watchDirection, arc, kLookInterval);
            soldier->AimAt(c->position, true);
        }
        return;
    }
    if (fixedView || !fireTeam || !fireTeam->IsAutonomous()) return;
    const AIContact* c2 = fireTeam->FindNearestContact(soldier->eyePosition, false);
    if (!c2 || soldier->eyePosition.DistanceSquared(c2->position) <= kNearContactSquared) return;
    const HvVector3 u = Unit(c2->position - soldier->eyePosition, watchDirection);
    // A gunner's turn past the gun's look limit would also tell the gun to
    // turn; the gun's body direction is not offered to the AI yet.
    if (AngleBetween(u, soldier->lookDirection) > arc) soldier->StartLookAround(u, arc, kLookInterval);
    soldier->AimAt(c2->position, true);
    // This aim comes last, so cover near the threat is preferred to the contact itself unless
    // awareness reports level 5 for it.
    if (!soldier->awareness || !soldier->awareness->IsThreatLevel5(int32_t(c2->objectId)))
        if (const HvCoverPoint* cover = FindCoverNearThreat(soldier)) soldier->AimAt(cover->position, true);
    // UseGun also aims the soldier, so its next check is put off to keep it from pulling the look
    // back to the gun straight away.
    nextGunCheckTime = now + Random(10.0f, 20.0f);
}

void CoverAreaBehavior::UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*&)
{
    if (!soldier) return;
    const float now = Now();
    // An endTime of -1 or less means the watch has no end. The test comes before the checks on the
    // soldier's body, so a watch also ends during an animation.
    if (endTime > -1.0f && now > endTime) {
        done = true;
        return;
    }
    IAISoldierHuman* human = soldier->human;
    // While an animation, a motion or stance 3 holds the soldier, nothing below runs, and the
    // timers advanced by Dt() stop with it.
    if (!human || soldier->animationPending || human->GetStance() == 3 || human->HasMotionRequest() ||
        human->GetHeldMotion() != 0)
        return;
    UseGun(soldier);
    const bool gunner = human->IsManningGun();
    if (!gunner && soldier->weaponSelector) soldier->weaponSelector->wantedKind = 2;
    if (started == 0) {
        FirstUpdate(soldier);
        return;
    }
    const IAISoldierTeam* team = soldier->team;
    const AIBehaviorStack* teamStack = team ? team->GetTeamBehaviours() : nullptr;
    const AIBehavior* teamCurrent = teamStack && !teamStack->IsEmpty() ? teamStack->GetAt(0) : nullptr;
    const bool suppressing = (team && team->GetCombatRule() == IAISoldierTeam::kSuppress) || gunner ||
                             (teamCurrent && teamCurrent->typeIndex == TeamSuppressBehavior::kTypeIndex);
    // Suppressive fire takes over the whole update: while its behaviour is on the sub-stack, the
    // sector watch, stance and scope steps are skipped. Once the reason to suppress is gone, fire
    // still running is cut off by clearing the sub-stack.
    if (suppressing) {
        SpawnSuppress(soldier);
        if (!subStack->IsEmpty()) {
            subStack->UpdateSoldier(soldier);
            return;
        }
    } else if (!subStack->IsEmpty()) {
        subStack->Clear();
    }
    if (!soldier->lookActive) soldier->StartLookAround(watchDirection, arc, kLookInterval);
    WatchSector(soldier);
    // AdjustStance and Peek use the same two timers with different meanings, so at most one of
    // them may run in an update.
    if (automaticStance) {
        AdjustStance(soldier);
    } else if ((!team || !team->IsAutonomous()) && soldier->spotReserved && soldier->spotPathPoint) {
        const HvCoverPoint* spot = soldier->GetHeldCoverPoint();
        if (spot && spot->reach > 0.0f) Peek(soldier);
    }
    if (now > scopeToggleTime) {
        if (soldier->useScopeView) {
            soldier->DisableScopeView();
            scopeToggleTime = now + Random(5.0f, 7.0f);
        } else {
            soldier->EnableScopeView();
            scopeToggleTime = now + Random(3.0f, 5.0f);
        }
    }
}
