// The fire team's contacts, threat level and investigation requests.
#include <algorithm>
#include <cmath>

#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIAwarenessContacts.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierController.h"
#include "foundation/HvGeometry.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "world/HvSimLevel.h"

namespace {

// These numbers are compared with a behaviour's type before it is cast to its class, so each must
// stay equal to the index of the class it stands for.
constexpr int32_t kTypeScatter = 35;
constexpr int32_t kTypeTeamSuppress = 50;
constexpr int32_t kTypeTeamInvestigation = 32;
constexpr int32_t kTypeTeamEngagement = 31;
constexpr int32_t kTypeTeamStateChange = 48;
constexpr int32_t kActivityFighting = 2;

float Now()
{
    // Without a clock the time is 0.
    HvClock* c = HvClock::Existing();
    return c ? c->gameTime : 0.0f;
}

// A TeamStateChange that sets the movement rule (kind 2) to Advance At All
// Costs.
bool IsAdvanceAtAllCosts(AIBehavior* b)
{
    // The cast is unchecked: the caller must have tested the type first.
    auto* s = static_cast<TeamStateChangeBehavior*>(b);
    return s->kind == 2 && s->value == kMovementROEAdvanceAtAllCosts;
}

} // namespace

AIContact* AIFireTeamController::FindContact(uint32_t objectId)
{
    // The pointer leads into the contacts list. Do not keep it across UpdateContacts, whose
    // removal shifts the entries, so that it could then show another contact.
    for (AIContact& c : contacts)
        if (c.objectId == objectId) return &c;
    return nullptr;
}

// Gives the contact only when it is new. Null means either that the object is missing or
// destroyed, or that a known contact was refreshed.
AIContact* AIFireTeamController::AddContact(uint32_t objectId, bool confirmed)
{
    AITeamWorld& w = AITeamWorld::Get();
    if (!w.Exists(objectId) || w.IsDestroyed(objectId)) return nullptr;
    lastContactTime = Now();
    lastContactPosition = w.IsHuman(objectId) ? w.GetEyePoint(objectId) : w.GetAimPoint(objectId);
    if (AIContact* c = FindContact(objectId)) {
        c->position = lastContactPosition;
        c->level = w.GetLevel(objectId);
        c->reportTime = lastContactTime;
        // Once confirmed, a contact stays so; a later unconfirmed report does not take it back.
        c->confirmed = c->confirmed || confirmed;
        // The team now has its own report, so FirstConfirmedContact may return a contact that
        // began as a shared one.
        c->secondHand = false;
        return nullptr;
    }
    AIContact c;
    c.objectId = objectId;
    c.position = lastContactPosition;
    c.level = w.GetLevel(objectId);
    c.reportTime = lastContactTime;
    c.confirmed = confirmed;
    contacts.push_back(c);
    // A refresh has returned above, so a known vehicle does not post the report again.
    if (w.IsVehicle(objectId) && !autonomous && w.HasTurret(objectId)) PostTeamReport(8);
    return &contacts.back();
}

// True only when the record added a contact; refreshing a known one gives false.
bool AIFireTeamController::ShareContact(const AIContact& record)
{
    AITeamWorld& w = AITeamWorld::Get();
    if (!w.Exists(record.objectId) || w.IsDestroyed(record.objectId)) return false;
    // Shared records can arrive late, so an older one must not replace the team's newer last
    // contact.
    if (record.reportTime > lastContactTime) {
        lastContactTime = record.reportTime;
        lastContactPosition = record.position;
    }
    AIContact* mine = FindContact(record.objectId);
    if (!mine) {
        AIContact c;
        c.objectId = record.objectId;
        c.position = record.position;
        c.level = record.level;
        c.reportTime = record.reportTime;
        // The sender's confirmation is not taken over. A contact known only by sharing can
        // therefore lead to an investigation in UpdateContacts, but not to an engagement.
        c.confirmed = false;
        c.secondHand = true;
        contacts.push_back(c);
        return true;
    }
    // Only newer news is taken: with an own report at 12 s, a record from 10 s changes nothing.
    // The confirmed and second-hand marks stay as they are.
    if (mine->reportTime < record.reportTime) {
        mine->position = record.position;
        mine->level = record.level;
        mine->reportTime = record.reportTime;
    }
    return false;
}

AIContact* AIFireTeamController::GetLatestContact()
{
    AIContact* best = nullptr;
    // Starting at 0 with a strict test, a report stamped 0 is passed over, and of two equal times
    // the earlier entry wins.
    float t = 0.0f;
    for (AIContact& c : contacts)
        if (c.reportTime > t) {
            t = c.reportTime;
            best = &c;
        }
    return best;
}

AIContact* AIFireTeamController::FindNearestContact(const HvVector3& point, bool includeVehicles)
{
    AITeamWorld& w = AITeamWorld::Get();
    AIContact* best = nullptr;
    float bestD = 0.0f;
    for (AIContact& c : contacts) {
        if (!w.Exists(c.objectId) || (!includeVehicles && w.IsVehicle(c.objectId))) continue;
        // Measured to the last reported position, not to where the object is now.
        const float d = c.position.DistanceSquared(point);
        if (!best || d < bestD) {
            best = &c;
            bestD = d;
        }
    }
    return best;
}

AIContact* AIFireTeamController::FirstConfirmedContact(bool includeVehicles)
{
    AITeamWorld& w = AITeamWorld::Get();
    // The first match in list order, which need not be the nearest or the newest.
    for (AIContact& c : contacts)
        if (w.Exists(c.objectId) && (includeVehicles || !w.IsVehicle(c.objectId)) && !c.secondHand && c.confirmed)
            return &c;
    return nullptr;
}

AIContact* AIFireTeamController::FindNearestContactInView(const HvVector3& position, const HvVector3& direction,
                                                         float maxAngle, float minTime)
{
    AITeamWorld& w = AITeamWorld::Get();
    AIContact* best = nullptr;
    float bestD = 0.0f;
    for (AIContact& c : contacts) {
        if (c.reportTime < minTime || !w.Exists(c.objectId) || !w.IsHuman(c.objectId)) continue;
        HvVector3 d = c.position - position;
        // Height is dropped, so the angle and the distance are both taken on the ground plane.
        d.z = 0.0f;
        const float dd = d.LengthSquared();
        // A contact at the position itself has no direction to test.
        if (dd <= 0.0f) continue;
        // Scaled to unit length for the angle test; direction must come in as a unit vector. An
        // offset of (3, 4, 2) is flattened to length 5 and becomes (0.6, 0.8, 0). An angle equal
        // to maxAngle is already outside.
        if (AngleBetweenUnit(d * (1.0f / std::sqrt(dd)), direction) >= maxAngle) continue;
        if (!best || dd < bestD) {
            best = &c;
            bestD = dd;
        }
    }
    return best;
}

AIContact* AIFireTeamController::FindNewestIndoorContact()
{
    AITeamWorld& w = AITeamWorld::Get();
    AIContact* best = nullptr;
    // Below zero, so that a report stamped 0 still counts here.
    float t = -1.0f;
    for (AIContact& c : contacts)
        if (c.level && !w.IsOutdoor(c.level) && c.reportTime > t) {
            t = c.reportTime;
            best = &c;
        }
    return best;
}

AIContact* AIFireTeamController::FindContactInGroup(const HvRoomGroup* group)
{
    // Without this test a null group would match a contact whose room lookup gives null.
    if (!group) return nullptr;
    AITeamWorld& w = AITeamWorld::Get();
    for (AIContact& c : contacts)
        if (c.level && w.FindBuildingOfRoom(c.level->room) == group) return &c;
    return nullptr;
}

void AIFireTeamController::OnNoiseHeard(AISoldierController* soldier, const AIAwarenessContact& record)
{
    AITeamWorld& w = AITeamWorld::Get();
    const uint32_t sourceId = uint32_t(record.secondId);
    // The sign is tested on secondId because the cast turns -1 into a large valid-looking id.
    if (CurrentIs(kTypeTeamEngagement) || record.secondId < 0 || !w.Exists(sourceId) || !soldier || !actingLeader)
        return;
    const HvVector3 p = w.IsHuman(sourceId) ? w.GetEyePoint(sourceId) : w.GetAimPoint(sourceId);
    const HvVector3 eye = actingLeader->eyePosition;
    if (CurrentIs(kTypeTeamInvestigation)) {
        auto* inv = static_cast<TeamInvestigationBehavior*>(Current());
        // A running investigation is turned aside only for a clearly nearer noise, so that similar
        // distances do not make it switch back and forth. With the target 10 units from the leader
        // (100), a noise at 8 units (64 + 25 = 89) replaces it, one at 9 units (106) does not and
        // is stored as a pending request below.
        if (p.DistanceSquared(eye) + 25.0f < inv->target.DistanceSquared(eye)) {
            inv->target = p;
            inv->started = false;
            return;
        }
    }
    // There is one request slot: a later noise overwrites a pending one.
    investigationPoint = p;
    noiseTime = record.firstStamp;
    boldInvestigation = g_HvRandom.NextBool();
    investigationPending = true;
}

void AIFireTeamController::OnNoiseAtPosition(AISoldierController* soldier, const AIAwarenessContact& record)
{
    if (CurrentIs(kTypeTeamEngagement)) return;
    PlayVoice(18, soldier ? int32_t(soldier->humanId) : -1, g_HvRandom.RangeFloat(1.0f, 2.5f));
    // Raised before the level lookup, so both the lookup and the glance use the higher point.
    HvVector3 p = record.position + HvVector3(0.0f, 0.0f, 1.5f);
    AITeamWorld& w = AITeamWorld::Get();
    if (w.FindLevelAt(p) && w.ClampToLevel(p)) {
        investigationPoint = p;
        noiseTime = record.firstStamp;
        boldInvestigation = false;
        investigationPending = true;
        return;
    }
    // No usable level at the point: the members just look that way and no investigation is
    // requested.
    for (AISoldierController* m : members)
        if (m) m->Glance(p, true, false);
}

// Unlike OnNoiseHeard, this needs no acting leader, leaves the target of a running investigation
// alone and does not ask for a bold approach.
void AIFireTeamController::OnDistantNoise(AISoldierController* soldier, const AIAwarenessContact& record)
{
    AITeamWorld& w = AITeamWorld::Get();
    const uint32_t sourceId = uint32_t(record.secondId);
    if (CurrentIs(kTypeTeamEngagement) || record.secondId < 0 || !w.Exists(sourceId)) return;
    investigationPoint = w.IsHuman(sourceId) ? w.GetEyePoint(sourceId) : w.GetAimPoint(sourceId);
    noiseTime = record.firstStamp;
    boldInvestigation = false;
    PlayVoice(18, soldier ? int32_t(soldier->humanId) : -1, g_HvRandom.RangeFloat(1.0f, 2.5f));
    investigationPending = true;
}

bool AIFireTeamController::MayThrowGrenadeAt(const HvVector3& point, const HvSimLevel* level,
                                             const AISoldierController* thrower)
{
    // The 30 second pause is shared by the whole team and binds autonomous teams only.
    if (autonomous && Now() - lastGrenadeTime < 30.0f) return false;
    if (!level || !actingLeader) return false;
    AITeamWorld& w = AITeamWorld::Get();
    const int32_t side = actingLeader->human ? actingLeader->human->GetCompanyNumber() : -1;
    const bool outdoors = w.IsOutdoor(level);
    // Without a thrower this id stands for nobody, so no one is excepted indoors.
    const uint32_t own = thrower ? thrower->humanId : 0xFFFFFFFFu;
    std::vector<uint32_t> objects;
    w.GetRoomObjects(level, objects);
    for (uint32_t id : objects) {
        if (!w.IsActive(id) || !w.IsHuman(id) || w.IsDestroyed(id)) continue;
        // Only humans of the team's own side or out of the fight can forbid the throw; others are
        // passed over.
        if (!(w.IsOutOfFight(id) || w.GetCompanyNumber(id) == side)) continue;
        if (outdoors) {
            // 225 is 15 units squared. The thrower counts too outdoors: a point 10 units from it
            // (100) is refused.
            if (w.GetPosition(id).DistanceSquared(point) < 225.0f) return false;
        } else if (id != own) {
            // Indoors distance does not matter: one such human in the room besides the thrower is
            // enough.
            return false;
        }
    }
    return true;
}

void AIFireTeamController::UpdateContacts()
{
    AITeamWorld& w = AITeamWorld::Get();
    // Done first, so that the choices below do not rest on destroyed or vanished objects.
    contacts.erase(std::remove_if(contacts.begin(), contacts.end(),
                                  [&](const AIContact& c) {
                                      return !w.Exists(c.objectId) || w.IsDestroyed(c.objectId) ||
                                             w.IsOutOfFight(c.objectId);
                                  }),
                   contacts.end());
    if (contacts.empty()) {
        if (threatLevel > 0) {
            // The drop to 0 is delayed, so this is asked again on each call, and the members are
            // relieved on the call where the level has really fallen.
            SetThreatLevel(0, false);
            if (threatLevel == 0)
                for (AISoldierController* m : members) m->RelieveSuppression();
        }
        return;
    }
    // From here on the team starts behaviours by itself, which only an autonomous team with a free
    // movement rule and an available leader may do.
    if (!autonomous || movementROE == kMovementROEHold || movementROE == kMovementROEAdvanceAtAllCosts ||
        !engagementAllowed || !actingLeader || !actingLeader->IsAvailable())
        return;
    AIBehavior* cur = Current();
    // A fight, scatter or suppression already in progress is not interrupted.
    if (cur && (cur->GetActivity() == kActivityFighting || cur->typeIndex == kTypeScatter ||
                cur->typeIndex == kTypeTeamSuppress))
        return;
    if (actingLeader->noAlertChange && !(actingLeader->human && actingLeader->human->GetAlertLevel() == 3)) return;
    if (cur && cur->typeIndex == kTypeTeamStateChange && IsAdvanceAtAllCosts(cur)) return;
    // An own confirmed contact that is no vehicle starts the engagement. Otherwise the newest
    // contact, which may be a vehicle or second-hand, is at most investigated.
    if (FirstConfirmedContact(false)) {
        // Ended before the push, so that the investigation does not remain behind the engagement
        // in the stack.
        if (CurrentIs(kTypeTeamInvestigation)) behaviours->EndCurrent();
        behaviours->PushFront(new TeamEngagementBehavior());
        followUpEngagement = false;
    } else if (investigationAllowed) {
        if (AIContact* m = GetLatestContact()) RequestInvestigation(m->position, m->objectId, false);
    }
}

void AIFireTeamController::SetThreatLevel(int32_t level, bool immediate)
{
    if (threatLevel == level) return;
    // A leader with noAlertChange blocks a raise unless its human is at alert level 3 or above;
    // lowering is not blocked.
    if (level > 0 && actingLeader && actingLeader->noAlertChange &&
        !(actingLeader->human && actingLeader->human->GetAlertLevel() >= 3))
        return;
    if (level > 0) {
        // A change to a level above 0 cancels a calm-down already running.
        calmDownTime = -1.0f;
    } else if (!immediate) {
        // The first call only sets the end of the wait. If it comes at 100 s and draws 4, calls
        // before 104 s change nothing and the next one after that lowers the level, so the caller
        // has to keep asking.
        if (calmDownTime < 0.0f) {
            calmDownTime = Now() + g_HvRandom.RangeFloat(3.0f, 5.0f);
            return;
        }
        if (Now() < calmDownTime) return;
    }
    threatLevel = level;
    // Level 1 leaves the flag as it was: 0 arms it and 2 or more disarms it.
    if (level == 0) holdOnContactArmed = true;
    else if (level >= 2) holdOnContactArmed = false;
}

void AIFireTeamController::RequestInvestigation(const HvVector3& point, uint32_t, bool bold)
{
    if (!actingLeader) return;
    AISoldierController* near = FindNearestMember(point);
    if (!near) return;
    // A member is already within 3 units, so there is nothing to walk to.
    if (near->eyePosition.DistanceSquared(point) < 9.0f) return;
    // Compared with the last stored point even when no request is pending, so repeated calls for a
    // contact that has not moved do not ask again.
    if (point.DistanceSquared(investigationPoint) < 1.0f) return;
    const HvVector3 eye = actingLeader->eyePosition;
    if (CurrentIs(kTypeTeamInvestigation)) {
        auto* inv = static_cast<TeamInvestigationBehavior*>(Current());
        // The same margin as in OnNoiseHeard: the new point must be clearly nearer to the leader.
        if (point.DistanceSquared(eye) + 25.0f < inv->target.DistanceSquared(eye)) {
            inv->target = point;
            inv->started = false;
            return;
        }
    }
    investigationPoint = point;
    noiseTime = Now();
    boldInvestigation = bold;
    investigationPending = true;
}

bool AIFireTeamController::GetInvestigationPoint(HvVector3& out) const
{
    // Reading does not clear the request, and out is left untouched when there is none.
    if (!investigationPending) return false;
    out = investigationPoint;
    return true;
}

void AIFireTeamController::MarkGrenadeTime(AISoldierController*)
{
    // Starts the pause that MayThrowGrenadeAt tests, whichever soldier threw.
    lastGrenadeTime = Now();
}
