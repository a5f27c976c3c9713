// The soldier's combat reflexes (suppression, threat reaction, flight, hold
// fire) and the small services behaviours and teams call on it: state tests,
// setters, one-tick key presses, inventory queries and world checks.
#include <cmath>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehavior.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/behaviours/AIDoorWorld.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AISoldierAwareness.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierMath.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/SimHumanState.h"

using namespace aisoldier;

namespace {
// Keeps the suppression score within 0 to 1, the range the levels in UpdateSuppression are cut
// from.
float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }
} // namespace

// ---- suppression

void AISoldierController::AddNearMiss()
{
    // A soldier already at alert level 3 takes a third of the shock. Starting from 0, two near
    // misses carry an unwarned soldier past the 0.2 limit for being pretty suppressed, while an
    // alert one needs about twice as many or more.
    const bool alert3 = human && human->GetAlertLevel() == 3;
    suppression = Clamp01(suppression + (alert3 ? 0.05f : 0.15f));
    ++nearMissCount;
    lastNearMissTime = Now();
}

void AISoldierController::AddDistantFire()
{
    // Far weaker than a near miss: 1/120 a shot for an unwarned soldier and 1/360 at alert level
    // 3, so only sustained fire makes itself felt.
    const bool alert3 = human && human->GetAlertLevel() == 3;
    suppression = Clamp01(suppression + (alert3 ? 1.0f : 3.0f) / 360.0f);
}

void AISoldierController::AddExplosion(float strength)
{
    const bool alert3 = human && human->GetAlertLevel() == 3;
    float add = 0.35f * strength * (alert3 ? 1.0f : 2.0f);
    // Near misses count only while the last was less than 15 s ago.
    const int32_t count = lastNearMissTime >= 0.0f && Now() - lastNearMissTime < 15.0f ? nearMissCount : 0;
    // The blast shocks most when it comes out of the quiet. With no recent near misses the amount
    // is multiplied by 10, with four by 2.8, and from five on it is left as it is. A strength of
    // 0.1 at alert level 3 thus adds 0.35 in quiet and 0.035 under fire.
    if (count < 5) add *= 1.0f + 9.0f * float(5 - count) / 5.0f;
    suppression = Clamp01(suppression + add);
}

void AISoldierController::RelieveSuppression() { suppression = Clamp01(suppression - 0.25f); }

void AISoldierController::AddFlashbang()
{
    if (human && human->IsFlashProtected()) return;
    // Adds the whole range, so the score ends at 1 whatever it was before.
    suppression = Clamp01(suppression + 1.0f);
}

void AISoldierController::OnWounded()
{
    // A wound also fills the score completely; it needs no team, while the report does.
    suppression = Clamp01(suppression + 1.0f);
    if (team) team->OnMemberReport(this, IAISoldierTeam::Report::kWounded);
}

// One report for one event: a fatal hit is told as the kill alone, so that
// the team does not take it for a hit and a death.
void AISoldierController::OnTeamMateHit(bool killed)
{
    if (!team) return;
    team->OnMemberReport(this, killed ? IAISoldierTeam::Report::kTeamMateKilled : IAISoldierTeam::Report::kTeamMateHit);
}

void AISoldierController::OnHit()
{
    if (team) team->OnMemberReport(this, IAISoldierTeam::Report::kHit);
}

void AISoldierController::OnVehicleHit()
{
    if (team) team->OnMemberReport(this, IAISoldierTeam::Report::kVehicleHit);
}

// ---- the simulation's combat notices
// The hit tally a hit adds 1.0 to is the suppression score (as a wound
// raises it); the hit and the kill reach the fire team as hits by fire, since
// they come from the damage code's bullets and blasts.

void AISoldierController::NotifyHit(bool)
{
    suppression = Clamp01(suppression + 1.0f);
    OnTeamMateHit(false);
}

void AISoldierController::NotifyKilled(bool byFriend, int32_t killerId)
{
    OnTeamMateHit(true);
    // A friend's fire names no enemy; an enemy killer becomes a confirmed contact.
    if (!byFriend && killerId >= 0 && team) team->OnKillerReported(this, killerId);
}

void AISoldierController::NotifyKill(int32_t victimId)
{
    if (team) team->OnMemberKill(this, victimId);
}

void AISoldierController::NotifyVehicleDestroyed(int32_t vehicleId)
{
    if (team) team->OnMemberDestroyedVehicle(this, vehicleId);
}

void AISoldierController::SetTarget(int32_t objectId, const HvVector3& position)
{
    // Only records the target and the time it was set; turning and firing are left to others.
    targetId = objectId;
    targetPosition = position;
    targetTime = Now();
}

void AISoldierController::UpdateSuppression()
{
    // The score fades at 0.75 to 1.25 a minute, drawn anew on each call, so full suppression wears
    // off in about a minute and soldiers do not recover in step.
    suppression = Clamp01(suppression - Random(0.75f, 1.25f) * Dt() / 60.0f);
    // The levels begin at 0.01, 0.2 and 0.65, each limit belonging to the level above it. From
    // 0.65 up the highest level is withheld from a soldier without a team or in one advancing at
    // all costs, which also keeps it from fleeing, since UpdateFlee demands that level.
    if (suppression < 0.01f)
        suppressionLevel = kNotSuppressed;
    else if (suppression < 0.2f)
        suppressionLevel = kSomewhatSuppressed;
    else if (suppression < 0.65f)
        suppressionLevel = kPrettySuppressed;
    else if (!team || team->GetMovementRule() == IAISoldierTeam::kAdvanceAtAllCosts)
        suppressionLevel = kPrettySuppressed;
    else
        suppressionLevel = kDefinitelySuppressed;
}

void AISoldierController::ReactToThreats()
{
    // Relies on awareness being set. IsAvailable leaves out soldiers that have fled, been
    // destroyed or are in an activity that must not be broken.
    if (surrendered || directedOnly || !team || !IsAvailable() || awareness->GetTargetCount() == 0) return;
    int32_t contact = -1;
    // Runs from the end of the list, so the contact listed last wins when several are at threat
    // level 5.
    for (int32_t i = awareness->GetTargetCount() - 1; i >= 0; --i) {
        const int32_t id = awareness->GetTarget(i);
        if (id >= 0 && awareness->IsThreatLevel5(id)) {
            contact = id;
            break;
        }
    }
    if (contact < 0) return;
    IAISoldierHuman* enemy = GetLinks().findHuman ? GetLinks().findHuman(contact) : nullptr;
    if (!enemy) return; // only a human is engaged here
    const int32_t type = CurrentType();
    const bool aaac = team->GetMovementRule() == IAISoldierTeam::kAdvanceAtAllCosts;
    // These behaviours already deal with a threat or must not be interrupted, so no engagement is
    // pushed on top of them.
    switch (type) {
    case ScatterBehavior::kTypeIndex: case EngageThreatBehavior::kTypeIndex: case FragRoomBehavior::kTypeIndex:
    case FragLocationBehavior::kTypeIndex: case FlashbangRoomBehavior::kTypeIndex:
    case HumanDestroyTargetBehavior::kTypeIndex: case RideBehavior::kTypeIndex: case StuckBehavior::kTypeIndex:
        return;
    default:
        break;
    }
    const HvVector3 at = enemy->GetWorldPosition();
    if (type == RunForCoverBehavior::kTypeIndex) {
        // Far means that cover is at least 2 away and the enemy is no farther off than the cover.
        // With cover at 10 and the enemy at 6, the run is too long to finish first.
        const bool far = eyePosition.DistanceSquared(goalPoint) >= 4.0f &&
                         eyePosition.DistanceSquared(at) <= eyePosition.DistanceSquared(goalPoint);
        // A soldier of an autonomous team breaks off its run only in that far case. Under advance
        // at all costs the run always goes on.
        if (aaac || (team->IsAutonomous() && !far)) return;
    }
    if (!team->IsAutonomous() && aaac &&
        (type == LocationBehavior::kTypeIndex || type == MoveInFormationBehavior::kTypeIndex))
        return;
    // Checked before anything is changed: without a loaded weapon of the ordinary kind there is
    // nothing to engage with, and the enemy team is not alerted either.
    if (!HasPrimaryWeapon()) return;

    // Below team threat level 2, a team that is not autonomous holds back by its combat rule. In
    // an assault led by a player, enemies beyond 75 are left alone; in a recon with the hold on
    // contact armed, those beyond 3 are.
    if (!team->IsAutonomous() && team->GetThreatLevel() < 2) {
        const float d2 = eyePosition.DistanceSquared(at);
        const AISoldierController* leader = team->GetActingLeader();
        if (team->GetCombatRule() == IAISoldierTeam::kAssault && leader && leader->human &&
            !leader->human->IsAIControlled() && d2 > 5625.0f)
            return;
        if (team->GetCombatRule() == IAISoldierTeam::kRecon && team->GetHoldOnContactArmed() && d2 > 9.0f) return;
    }
    if (team->IsAutonomous())
        if (IAISoldierTeam* theirs =
                team->FindTeam(enemy->GetCompanyNumber(), enemy->GetPlatoonNumber(), enemy->GetFireTeamNumber()))
            theirs->Alert(3);
    if (type == ProbeBehavior::kTypeIndex && !team->IsAutonomous()) {
        // The probe's own rule: its flag, or a team not advancing at all costs.
        const auto* probe = static_cast<const ProbeBehavior*>(CurrentBehaviour());
        // The probe has to end before the new behaviour is pushed, because EndCurrent acts on
        // whatever is current and would otherwise end the engagement itself.
        if (probe->MayBeBrokenOff(this)) behaviours->EndCurrent();
    }
    OrlAIMgr* mgr = OrlAIMgr::GetInstance();
    EngageThreatBehavior* engage = mgr->AllocEngageThreatBehavior();
    // The manager can fail to supply a behaviour, and the soldier then carries on without
    // engaging.
    if (!engage) return;
    engage->targetId = uint32_t(contact);
    behaviours->PushFront(engage);
}

void AISoldierController::UpdateFlee()
{
    if (directedOnly || !team || !IsAvailable() || morale == 2) return;
    // The company's player flag and the rules manager's count of the company
    // live above the AI; a company counts as not a player's and as large as
    // the team's active members here.
    const int32_t active = team->CountActiveMembers();
    // Flight needs everything at once: courage of 0.1 or less, the highest suppression level, at
    // most one active member left in a team that has lost others, and at least twice as many
    // contacts as active members. A lone survivor therefore flees from two contacts but not from
    // one.
    const int32_t contacts = awareness->GetTargetCount();
    if (courage > 0.1f || suppressionLevel != kDefinitelySuppressed) return;
    if (!(active < 2 && team->GetMemberCount() - active > 0)) return;
    if (2 * active > contacts) return;
    // Morale 2 makes IsAvailable false, so neither this method nor ReactToThreats acts for the
    // soldier afterwards and the flight starts only once.
    morale = 2;
    if (!IsNonCombatant()) {
        // The old orders go first, so that nothing is left to return to behind the flight. A
        // non-combatant keeps its behaviour and only gets the new morale and alert level.
        behaviours->Clear();
        behaviours->PushFront(new FleeBehavior());
    }
    SetAlertLevel(4);
}

void AISoldierController::CheckLineOfFire()
{
    const int32_t type = CurrentType();
    // Fire is held only when idle, in formation, going to a location or covering an area. In other
    // behaviours the hold is lifted at once, or an old one would keep the soldier from shooting in
    // a fight.
    if (!(behaviours->IsEmpty() || type == MoveInFormationBehavior::kTypeIndex ||
          type == LocationBehavior::kTypeIndex || type == CoverAreaBehavior::kTypeIndex)) {
        holdFire = false;
        return;
    }
    if (!human || human->IsInVehicle()) return;
    const int32_t slot = human->GetHeldSlot();
    if (slot == IAISoldierHuman::kNoSlot || !human->GetItem(slot).IsFirearm()) return;
    const float now = Now();
    // Between checks the last answer stands. The random interval set at the end keeps a whole team
    // from testing its lines in the same tick.
    if (now < nextFireCheckTime) return;
    holdFire = false;
    const SimHumanState* own = human->GetState();
    const HvVector3 facing = Unit(own ? own->facing : forward, HvVector3(1, 0, 0));
    for (int32_t i = 0; team && i < team->GetMemberCount() && !holdFire; ++i) {
        const AISoldierController* mate = team->GetMember(i);
        if (!mate || mate == this || !mate->human) continue;
        const HvVector3 v = mate->eyePosition - eyePosition;
        const float d2 = v.LengthSquared();
        // Members closer than 0.1 or farther than 10 are passed over; the lower limit also keeps
        // the division below away from zero.
        if (d2 < 0.01f || d2 > 100.0f) continue;
        const float along = v.Dot(facing);
        // By Pythagoras this is the squared distance of the member from the line of fire, and more
        // than 2 to the side is clear.
        const float side2 = d2 - along * along;
        if (side2 > 4.0f) continue;
        // The member must also lie within 45 degrees of the facing, which rules out those behind.
        // One 3 ahead and 1 aside holds the fire; one 1 ahead and 1.5 aside is near the line but
        // at too wide an angle.
        if (along / std::sqrt(d2) < std::cos(kHvPi / 4.0f)) continue;
        holdFire = true;
    }
    nextFireCheckTime = now + Random(0.5f, 1.25f);
}

// ---- behaviour-state tests

bool AISoldierController::IsAvailable() const
{
    // Having no behaviour counts as available, and so does having no human. Alert level 4 is the
    // one UpdateFlee sets.
    if (morale == 2) return false;
    if (human && (human->IsDestroyed() || human->GetAlertLevel() == 4)) return false;
    const AIBehavior* b = CurrentBehaviour();
    // GetActivity is not a const method, hence the cast in this const test.
    return !b || const_cast<AIBehavior*>(b)->GetActivity() != 6;
}

bool AISoldierController::IsRiding() const { return CurrentType() == RideBehavior::kTypeIndex; }

bool AISoldierController::IsLooseHostage() const
{
    // The type must be settled before the cast, since state exists only in HostageBehavior. In
    // states 2, 3 and 4 the hostage does not count as loose.
    if (CurrentType() != HostageBehavior::kTypeIndex) return false;
    const int32_t s = static_cast<const HostageBehavior*>(CurrentBehaviour())->state;
    return s != 2 && s != 3 && s != 4;
}

bool AISoldierController::IsSurrenderedHostage() const
{
    return CurrentType() == HostageBehavior::kTypeIndex && surrendered;
}

bool AISoldierController::IsNonCombatant() const
{
    const int32_t t = CurrentType();
    return t == FleeBehavior::kTypeIndex || t == HostageBehavior::kTypeIndex || t == CaptiveBehavior::kTypeIndex ||
           t == RideBehavior::kTypeIndex;
}

bool AISoldierController::IsFleeing() const { return CurrentType() == FleeBehavior::kTypeIndex; }

bool AISoldierController::IsInRoomClearingThrow() const
{
    // The type decides which class the phase is read from, so the two casts must stay matched to
    // it. Only phases 3 and 4 count as the throw itself.
    const int32_t t = CurrentType();
    if (t != FragRoomBehavior::kTypeIndex && t != FlashbangRoomBehavior::kTypeIndex) return false;
    const AIBehavior* b = CurrentBehaviour();
    const int32_t phase = t == FragRoomBehavior::kTypeIndex ? static_cast<const FragRoomBehavior*>(b)->phase
                                                           : static_cast<const FlashbangRoomBehavior*>(b)->phase;
    return phase == 3 || phase == 4;
}

bool AISoldierController::GetRoomClearingThrowLine(HvVector3& from, HvVector3& to) const
{
    // Leaves both points untouched when it returns false. The phase is not checked, so a caller
    // that wants a throw in progress asks IsInRoomClearingThrow first.
    const int32_t t = CurrentType();
    const AIBehavior* b = CurrentBehaviour();
    if (t == FragRoomBehavior::kTypeIndex) {
        from = static_cast<const FragRoomBehavior*>(b)->throwStart;
        to = static_cast<const FragRoomBehavior*>(b)->throwEnd;
        return true;
    }
    if (t == FlashbangRoomBehavior::kTypeIndex) {
        from = static_cast<const FlashbangRoomBehavior*>(b)->throwStart;
        to = static_cast<const FlashbangRoomBehavior*>(b)->throwEnd;
        return true;
    }
    return false;
}

bool AISoldierController::IsPeeking()
{
    // Reads the keys the human's state shows, not those pressed into the controls this tick.
    const SimHumanState* own = human ? human->GetState() : nullptr;
    return own && (own->actionFlags & (kPeekLeft | kPeekRight));
}

// ---- setters

void AISoldierController::ClearBehaviours()
{
    behaviours->Clear();
    if (!paceLocked) pace = 1;
    // The small negative delay puts the stance change just in the past, so it is due at once.
    SetWantedStance(0, -0.01f);
}

void AISoldierController::SetAlertLevel(int32_t alert)
{
    if (noAlertChange || !human) return;
    human->SetAlertLevel(alert);
    if (alert >= 2) {
        // The human's alert level is already raised here; a loose hostage or a rider only skips
        // the change of stance and keeps its ambient animation.
        if (IsLooseHostage() || IsRiding()) return;
        if (human->GetStance() == 3) SetWantedStance(0, -0.01f);
    }
    if (alert >= 3) CancelAmbientAnimation();
}

void AISoldierController::SetWantedStance(int32_t stance, float delay)
{
    // The time moves only when the stance really changes, so a behaviour may ask for the same
    // stance on each tick without putting the change off for ever.
    if (stance != wantedStance) stanceToggleTime = Now() + delay;
    if (!stanceLocked) wantedStance = stance;
}

void AISoldierController::SetStartPathPoint(const AIPlatoonWaypoint* waypoint)
{
    // Keeps the pointer, not a copy, so the waypoint must outlive its use here. The number is -1
    // when there is no waypoint.
    startWaypoint = waypoint;
    // A zone post's id is no platoon waypoint number: a load would post the
    // soldier at whichever waypoint happens to carry it.
    startWaypointNumber = waypoint && !waypoint->zonePost ? waypoint->number : -1;
}

void AISoldierController::SelectItem(int32_t slot)
{
    const bool autonomous = team && team->IsAutonomous();
    // Outside an autonomous team, and without a team, only slots 0 to 4 are accepted and other
    // requests are ignored. An autonomous team's slot is not checked, so it has to fit the signed
    // byte it is stored in.
    if (!autonomous && (slot < 0 || slot > 4)) return;
    controls->itemIndex = int8_t(slot);
}

// ---- key presses for this tick

void AISoldierController::PressForward() { controls->actionFlags |= kForward; }
// The presses only add bits, so several keys can be down in one tick and a later press does not
// cancel an earlier one.
void AISoldierController::PressBackward() { controls->actionFlags |= kBackward; }
void AISoldierController::PressSidestepLeft() { controls->actionFlags |= kSidestepLeft; }
void AISoldierController::PressSidestepRight() { controls->actionFlags |= kSidestepRight; }
void AISoldierController::PressPeekLeft() { controls->actionFlags |= kPeekLeft; }
void AISoldierController::PressPeekRight() { controls->actionFlags |= kPeekRight; }

// Carries the peek key the human already has down over into this tick's controls; without it the
// lean would not be asked for again. Left wins if both are set.
void AISoldierController::KeepPeeking()
{
    const SimHumanState* own = human ? human->GetState() : nullptr;
    if (!own) return;
    if (own->actionFlags & kPeekLeft)
        PressPeekLeft();
    else if (own->actionFlags & kPeekRight)
        PressPeekRight();
}

void AISoldierController::PressUseItem() { controls->statusFlags |= kUseItem; }
void AISoldierController::PressPerformAction() { controls->statusFlags |= kPerformAction; }

// Works against the key's present state so that each tap is a new press: when the human's state
// shows the key down it is let go, otherwise it is pressed. Calling this on successive ticks
// therefore alternates between the two.
void AISoldierController::TapChangeMagazine()
{
    const SimHumanState* own = human ? human->GetState() : nullptr;
    if (own && (own->statusFlags & kChangeMagazine))
        controls->statusFlags &= uint8_t(~kChangeMagazine);
    else
        controls->statusFlags |= kChangeMagazine;
}

void AISoldierController::TapNextSelective()
{
    const SimHumanState* own = human ? human->GetState() : nullptr;
    if (own && (own->statusFlags & kNextSelective))
        controls->statusFlags &= uint8_t(~kNextSelective);
    else
        controls->statusFlags |= kNextSelective;
}

// ---- inventory queries

namespace {
// The index last is included, but the human's own slot count also limits the walk, so a caller may
// name a slot the human does not have. Without a human the sum is 0.
template <class F> int32_t SumSlots(IAISoldierHuman* human, int32_t last, F f)
{
    int32_t n = 0;
    if (!human) return 0;
    const int32_t slots = human->GetSlotCount();
    for (int32_t s = 0; s <= last && s < slots; ++s) n += f(human->GetItem(s));
    return n;
}

// Counts matches through SumSlots, so f is called for all the slots in range even after one has
// matched.
template <class F> bool AnySlot(IAISoldierHuman* human, int32_t last, F f)
{
    return SumSlots(human, last, [&](const AISoldierItem& i) { return f(i) ? 1 : 0; }) > 0;
}

// Gives a default item when there is no human or nothing is held, so callers can ask about the
// item without testing the slot.
AISoldierItem Held(IAISoldierHuman* human)
{
    const int32_t slot = human ? human->GetHeldSlot() : IAISoldierHuman::kNoSlot;
    return slot == IAISoldierHuman::kNoSlot ? AISoldierItem{} : human->GetItem(slot);
}
} // namespace

int32_t AISoldierController::CountAmmo()
{
    // Counts what can be thrown or launched, not ordinary rounds: thrown items whose secondKind is
    // unset, and the ammo of weapon type 4, over slots 0 to 3.
    return SumSlots(human, 3, [](const AISoldierItem& i) {
        if (i.IsThrown() && !i.secondKind) return i.count;
        if (i.IsFirearm() && i.weaponType == 4) return i.ammo;
        return 0;
    });
}

int32_t AISoldierController::CountGrenadeItems()
{
    // The other half of the thrown items: those with secondKind set, which CountAmmo leaves out.
    return SumSlots(human, 3, [](const AISoldierItem& i) { return i.IsThrown() && i.secondKind ? i.count : 0; });
}

int32_t AISoldierController::CountGrenades()
{
    // Looks at slots 0 and 1 only and goes by item class, so its number can differ from the counts
    // over slots 0 to 3.
    return SumSlots(human, 1, [](const AISoldierItem& i) { return i.itemClass == 3 ? i.count : 0; });
}

bool AISoldierController::HasWeaponType4()
{
    return AnySlot(human, 1, [](const AISoldierItem& i) { return i.HasAmmo() && i.weaponType == 4; });
}

bool AISoldierController::HasWeaponType5()
{
    return AnySlot(human, 1, [](const AISoldierItem& i) { return i.HasAmmo() && i.weaponType == 5; });
}

bool AISoldierController::HasPrimaryWeapon()
{
    // Any weapon with ammo in the first two slots counts unless it is of type 4 or 5. An empty
    // weapon does not, so a soldier out of ammo no longer starts an engagement in ReactToThreats.
    return AnySlot(human, 1,
                   [](const AISoldierItem& i) { return i.HasAmmo() && i.weaponType != 4 && i.weaponType != 5; });
}

bool AISoldierController::IsHoldingThrowable() { return Held(human).IsThrown(); }

bool AISoldierController::IsHoldingWeaponType5()
{
    const AISoldierItem i = Held(human);
    return i.HasAmmo() && i.weaponType == 5;
}

bool AISoldierController::CarriesWeaponType5()
{
    // kNoSlot serves as an upper bound here, leaving the human's slot count to end the walk; it
    // must not be smaller than that count. Ammo is not asked for, unlike in HasWeaponType5, so an
    // empty weapon still counts as carried.
    return SumSlots(human, IAISoldierHuman::kNoSlot, [](const AISoldierItem& i) {
               return i.IsFirearm() && i.weaponType == 5 ? 1 : 0;
           }) > 0;
}

bool AISoldierController::IsHoldingWeaponType0()
{
    const AISoldierItem i = Held(human);
    // An empty weapon counts too, since only the kind is tested.
    return i.IsFirearm() && i.weaponType == 0;
}

// ---- world checks

bool AISoldierController::IsPathToPointClear(const HvVector3& point, float radius)
{
    // No human means nothing to block the way, so the answer is true, whereas IsLineOfFireClear
    // answers false in the same case.
    if (!human) return true;
    const HvVector3 from = Held(human).IsFirearm() ? human->GetMuzzlePosition() : human->GetAimPoint();
    float hitRadius = 0.0f;
    // Sweeps a body of the given radius over the whole distance, so a gap too narrow for it counts
    // as blocked even when a thin ray would pass.
    return !human->Sweep(from, point, radius, hitRadius);
}

bool AISoldierController::IsLineOfFireClear(const HvVector3& target, float spread)
{
    if (!human || !Held(human).IsFirearm()) return false;
    const HvVector3 from = human->GetMuzzlePosition();
    const HvVector3 d = target - from;
    const float d2 = d.LengthSquared();
    // A target within 1 of the muzzle is taken as clear without a ray, which also keeps the
    // division by the distance well away from zero.
    if (d2 < 1.0f) return true;
    const float dist = std::sqrt(d2);
    // Only the first 5 of the way are tested, however far the target is. For a target at 40, an
    // obstacle 10 away does not count; the test is about what stands close before the muzzle.
    const float length = dist < 5.0f ? dist : 5.0f;
    const HvVector3 u = d * (1.0f / dist);
    if (!human->RayHits(from, from + u * length)) return true;
    const float a = 0.6666f * spread;
    if (human->RayHits(from, from + TurnFlat(u, a) * length)) return false;
    return !human->RayHits(from, from + TurnFlat(u, -a) * length);
}

HvVector3 AISoldierController::ComputeThrow(const HvVector3& target)
{
    // Each soldier keeps its own last direction: a direction shared by every
    // soldier would hand one soldier's throw to another.
    if (!throwDirectionSet && human) {
        // The first call takes the body's heading, so that the early returns below have a
        // direction to give before a throw has been worked out.
        const SimHumanState* own = human->GetState();
        throwDirection = own ? own->bodyDirection : human->GetBodyForward();
        throwDirectionSet = true;
    }
    if (!weaponSelector || !human) return throwDirection;
    const int32_t slot = human->GetHeldSlot();
    if (slot == IAISoldierHuman::kNoSlot) return throwDirection;
    const AISoldierItem item = human->GetItem(slot);
    // The launch speed: a fixed value for thrown items and the item's own for weapon type 4. Other
    // items leave the last direction unchanged.
    float v;
    if (item.IsThrown())
        v = kDefaultThrowValue;
    else if (item.IsFirearm() && item.weaponType == 4)
        v = item.throwValue;
    else
        return throwDirection;
    // A launch speed of 0 reaches nothing: the search below would divide by
    // it, so the shot goes out at the steepest angle.
    const HvVector3 p = item.IsFirearm() ? human->GetMuzzlePosition() : human->GetAimPoint();
    const HvVector3 flat = Flat(target - p);
    const float d = Length(flat);
    // Straight above or below the launch point the way has no direction of its
    // own: the soldier's last direction's horizontal part stands for it.
    const HvVector3 u = Unit(flat, Unit(Flat(throwDirection), HvVector3(1, 0, 0)));
    const float h = target.z - p.z;
    const float g = 9.8f;
    // 45 degrees is kept when no angle tried reaches the target, giving the longest throw on level
    // ground.
    float theta = kHvPi / 4.0f;
    if (v > 0.0f && std::isfinite(v)) {
        // Tries angles from 30 degrees down to 45 up in half-degree steps and takes the first that
        // reaches, which is the flattest. With a speed of 10 and a level target 5 away it stops at
        // about 15 degrees. The cosine stays well above zero over this range, so the time is
        // always finite.
        for (float t = -kHvPi / 6.0f; t <= kHvPi / 4.0f; t += kHvPi / 360.0f) {
            const float time = d / (v * std::cos(t));
            // The left side is the height of the flight at the moment it has covered the
            // horizontal distance; it must be at least the target's height above the launch point.
            if (v * std::sin(t) * time - g * time * time / 2.0f >= h) {
                theta = t;
                break;
            }
        }
    }
    // The x axis raised by theta, then turned onto u.
    const HvVector3 raised(std::cos(theta), 0.0f, std::sin(theta));
    // The horizontal part has the length cos(theta) and the vertical one sin(theta), so the result
    // has length 1. It is kept as the direction for later calls that return early.
    throwDirection = HvVector3(u.x * raised.x, u.y * raised.x, raised.z);
    return throwDirection;
}

// ---- notifications

void AISoldierController::ReleaseHostage(int32_t captiveId)
{
    if (captiveId < 0) return;
    // A count of 0 makes RecordTrail begin a new trail from the present eye position at its next
    // call.
    trailCount = 0;
    // Message 450: the captive's id, then this soldier's own, to relation 1 of
    // the group through the role-gated post.
    if (HvGameMessage* message = HvGameMessage::Create(450)) {
        message->AddParam(HvLong::Create(captiveId));
        message->AddParam(HvLong::Create(int32_t(humanId)));
        const int32_t company = human ? human->GetCompanyNumber() : 0;
        // A negative company number would wrap round to a large group number in the unsigned byte,
        // so it is sent as 0.
        const uint8_t group = uint8_t(company < 0 ? 0 : company);
        message->SetRecipientsRelation1(group);
        ++messagesSent;
        // The postGated link must be set before a hostage is released, as it is called without a
        // test.
        GetLinks().postGated(message, group);
    }
    // The stance and the team's permission to engage are restored even when no message could be
    // created.
    SetWantedStance(0, -0.01f);
    if (team) team->SetEngagementAllowed(true);
}

void AISoldierController::NotifyHostageFreed(int32_t hostageId)
{
    if (team) team->OnHostageFreed(this, hostageId);
}

void AISoldierController::OnPlacedCharge()
{
    // Passes the event on to a room-clearing behaviour as its grenade having been thrown; under
    // another behaviour it has no effect.
    const int32_t type = CurrentType();
    if (type == FragRoomBehavior::kTypeIndex) static_cast<FragRoomBehavior*>(CurrentBehaviour())->OnGrenadeThrown();
    else if (type == FlashbangRoomBehavior::kTypeIndex)
        static_cast<FlashbangRoomBehavior*>(CurrentBehaviour())->OnGrenadeThrown();
}

bool AISoldierController::OpenDoor(int32_t doorId)
{
    // The id is set before the door is worked on and stays set until AIOpenDoor reports it done,
    // so an opening that takes several ticks can be recognised. The caller repeats the call until
    // it returns true.
    openingDoorId = doorId;
    const bool done = AIOpenDoor(this, doorId);
    if (done) openingDoorId = -1;
    return done;
}

void AISoldierController::NotifyCaptiveFreed(int32_t captiveId)
{
    if (!team) return;
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    // In the game type named SAR a freed captive is reported as a freed hostage. Without a rules
    // manager the other report is used.
    if (rules && rules->IsGameTypeNamed("SAR"))
        team->OnHostageFreed(this, captiveId);
    else
        team->OnCaptiveFreedOther(this, captiveId);
}
