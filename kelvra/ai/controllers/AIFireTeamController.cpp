// The fire team's object, member queries, stream form and tick.
#include "ai/controllers/AIFireTeamController.h"

#include <istream>
#include <memory>
#include <ostream>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "foundation/HvLog.h"
#include "foundation/HvRandom.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvClock.h"
#include "world/HvSimScene.h"

namespace {

// Without a clock the time reads as 0, so callers can compare times without testing for a clock
// first.
float Now()
{
    HvClock* c = HvClock::Existing();
    return c ? c->gameTime : 0.0f;
}

// Marks the stream as failed and returns false, so a refused value looks the same to the caller as
// a short read and can be written as "return Fail(in)".
bool Fail(std::istream& in)
{
    in.setstate(std::ios::failbit);
    return false;
}

// Behaviour type indices the tick tests.
constexpr int32_t kTypeTeamPath = 45;
constexpr int32_t kTypeTeamPatrolZone = 33;
constexpr int32_t kTypeTeamEngagement = 31;
constexpr int32_t kTypeTeamHold = 38;
constexpr int32_t kTypeTeamWingman = 37;
constexpr int32_t kTypeTeamHandleOpeningDoor = 51;
constexpr int32_t kTypeTeamDirectOrderToFrag = 52;
constexpr int32_t kTypeClearRoom = 39;
constexpr int32_t kTypeTeamCover = 34;

// The shortest member record the stream can hold: an empty base part.
constexpr uint64_t kMinMemberBytes = 4 + 2;
// One contact takes 22 bytes: id 4, position 12, time 4 and two flag bytes. Read uses this to test
// the count, so it must change together with the contact loops in Read and Write.
constexpr uint64_t kContactBytes = 4 + 12 + 4 + 1 + 1;

} // namespace

// The counter is a function-local static, so it is ready whenever the first team is constructed,
// whatever the order of static initialisation.
int32_t& AIFireTeamController::SerialCounter()
{
    static int32_t counter = 0;
    return counter;
}

// Takes the counter's value and then advances it: the first team gets 0, the next 1. Read later
// replaces the number with the saved one. Update uses it to keep the avoidance priorities of teams
// apart.
AIFireTeamController::AIFireTeamController() : serial(SerialCounter()++)
{
    for (int32_t i = 0; i < kMaxMembers; ++i) {
        slotPositions[i] = HvVector3(float(i), 0.0f, 0.0f);
        // The starting angle is 15 degrees, in radians: 180 / 12.
        sectorAngles[i] = 3.14159265f / 12.0f;
    }
}

AIFireTeamController::~AIFireTeamController()
{
    // Team behaviours go first: a zone defence frees the posts its members hold.
    if (behaviours) behaviours->Clear();
    ClearMembers();
}

// The team owns its soldiers through raw pointers, and they are deleted here. The acting leader
// may point at one of them, so it is dropped before the first delete.
void AIFireTeamController::ClearMembers()
{
    actingLeader = nullptr;
    for (AISoldierController*& m : members) {
        delete m;
        // Nulled at once, so that while the next soldier is being deleted the list holds no
        // pointer to one already gone.
        m = nullptr;
    }
    members.clear();
    members.shrink_to_fit();
}

// ---- members

AISoldierController* AIFireTeamController::AddMember(int32_t teamNumber, int32_t index, const HvString& name,
                                                     uint32_t humanId)
{
    // Members are added strictly in order: the index must equal the present count. With two
    // members index 2 is accepted, while 1 or 3 gives null and creates nothing.
    if (index != GetMemberCount()) return nullptr;
    auto s = std::make_unique<AISoldierController>();
    s->name = name;
    s->teamNumber = teamNumber;
    s->humanId = humanId;
    s->team = this;
    // The pointer goes into the list before release, so the soldier is still freed if the list
    // fails to grow.
    members.push_back(s.get());
    return s.release();
}

AISoldierController* AIFireTeamController::GetMember(int32_t i) const
{
    return i >= 0 && i < GetMemberCount() ? members[size_t(i)] : nullptr;
}

// The search starts after i, so -1 starts it at member 0, and feeding each result back in walks
// the available members until -1 comes back.
int32_t AIFireTeamController::NextAvailableMember(int32_t i) const
{
    for (int32_t k = i + 1; k < GetMemberCount(); ++k)
        if (members[size_t(k)] && members[size_t(k)]->IsAvailable()) return k;
    return -1;
}

// A destroyed human still counts here. Update makes its own search for the player and leaves
// destroyed ones out.
AISoldierController* AIFireTeamController::FindPlayerMember() const
{
    for (AISoldierController* m : members)
        if (m && m->human && !m->human->IsAIControlled()) return m;
    return nullptr;
}

// The player's own suppression is ignored, as is that of members who are unavailable or not yet
// attached to a human.
bool AIFireTeamController::AnyMemberSuppressed() const
{
    for (AISoldierController* m : members)
        if (m && m->human && m->human->IsAIControlled() && m->IsAvailable() &&
            m->suppressionLevel == AISoldierController::kDefinitelySuppressed)
            return true;
    return false;
}

// Unavailable members are passed over, so a team with nobody available counts as idle.
bool AIFireTeamController::AreMembersIdle() const
{
    for (AISoldierController* m : members)
        if (m && m->IsAvailable() && !m->behaviours->IsEmpty()) return false;
    return true;
}

// Counts members neither destroyed nor fleeing: of four, with one destroyed and one fleeing, the
// result is 2.
int32_t AIFireTeamController::CountActiveMembers() const
{
    int32_t n = 0;
    for (AISoldierController* m : members) {
        // One member without a human makes the result the full member count. Humans attach on the
        // members' first tick, so until then the team counts as being at full strength.
        if (!m || !m->human) return GetMemberCount();
        if (!m->human->IsDestroyed() && !m->IsFleeing()) ++n;
    }
    return n;
}

// Compares squared distances, which order the same way without a square root. On a tie the earlier
// member stays. The result is null if nobody is available.
AISoldierController* AIFireTeamController::FindNearestMember(const HvVector3& point) const
{
    AISoldierController* best = nullptr;
    // The square of 10000 units: a member that far from the point or farther is not found.
    float bestD = 100000000.0f;
    for (AISoldierController* m : members) {
        if (!m || !m->IsAvailable()) continue;
        const float d = m->eyePosition.DistanceSquared(point);
        if (d < bestD) {
            bestD = d;
            best = m;
        }
    }
    return best;
}

AISoldierController* AIFireTeamController::FindFarthestMember(const HvVector3& point) const
{
    AISoldierController* best = nullptr;
    // Starts below zero so that a member standing exactly on the point, at distance 0, can still
    // be chosen.
    float bestD = -1.0f;
    for (AISoldierController* m : members) {
        if (!m || !m->IsAvailable()) continue;
        const float d = m->eyePosition.DistanceSquared(point);
        if (d > bestD) {
            bestD = d;
            best = m;
        }
    }
    return best;
}

// The walk runs from the front to the end without stopping at a match, so the result is the
// deepest team cover in the stack, not the one nearest the front.
TeamCoverBehavior* AIFireTeamController::FindLastTeamCover() const
{
    TeamCoverBehavior* last = nullptr;
    for (AIBehavior* b = behaviours->Head(); b; b = b->next)
        if (b->typeIndex == kTypeTeamCover) last = static_cast<TeamCoverBehavior*>(b);
    return last;
}

bool AIFireTeamController::AreMembersSettled() const
{
    // Location, Probe, EngageThreat, HumanDestroyTarget, Stuck, FragRoom, FlashbangRoom.
    static constexpr int32_t kBusy[] = {1, 20, 8, 12, 7, 22, 23};
    // Only available, AI-controlled members are tested. A player's actions never hold the team
    // back, and a team with nobody to test is settled.
    for (AISoldierController* m : members) {
        if (!m || !m->human || !m->human->IsAIControlled() || !m->IsAvailable()) continue;
        const int32_t type = m->CurrentType();
        for (int32_t b : kBusy)
            if (type == b) return false;
    }
    return true;
}

AISoldierController* AIFireTeamController::FindNearestArmedMember(const HvVector3& point, int32_t minimum) const
{
    AISoldierController* best = nullptr;
    float bestD = 100000000.0f;
    for (AISoldierController* m : members) {
        if (!m || !m->IsAvailable() || m->CountAmmo() < minimum) continue;
        // An autonomous team asks for this flag as well as the ammunition; a player's team goes by
        // ammunition and distance alone.
        if (autonomous && !m->keptFlag3) continue;
        const float d = m->eyePosition.DistanceSquared(point);
        if (d < bestD) {
            bestD = d;
            best = m;
        }
    }
    return best;
}

AISoldierController* AIFireTeamController::FindGrenadier() const
{
    for (AISoldierController* m : members)
        if (m && m->IsAvailable() && m->human && m->human->IsAIControlled() && m->CountGrenades() > 0) return m;
    return nullptr;
}

AISoldierController* AIFireTeamController::FindFirstAIMember() const
{
    for (AISoldierController* m : members)
        if (m && m->IsAvailable() && m->human && !m->human->IsDestroyed() && m->human->IsAIControlled()) return m;
    return nullptr;
}

AISoldierController* AIFireTeamController::FindAutomaticWeaponMember() const
{
    // Type 8 is EngageThreat, so a member already engaging is passed over. The first match in list
    // order wins.
    for (AISoldierController* m : members)
        if (m && m->CurrentType() != 8 && m->weaponSelector && m->weaponSelector->hasAutomatic && m->human &&
            m->human->IsAIControlled())
            return m;
    return nullptr;
}

// An escort counts directly. An engagement counts only while the front of its own sub-stack is
// defending a vehicle; an engagement with an empty sub-stack does not.
bool AIFireTeamController::IsGuardingVehicle() const
{
    AIBehavior* cur = Current();
    if (!cur) return false;
    if (cur->typeIndex == 2) return true; // EscortVehicle
    if (cur->typeIndex != kTypeTeamEngagement) return false;
    AIBehavior* inner = cur->subStack && !cur->subStack->IsEmpty() ? cur->subStack->GetAt(0) : nullptr;
    return inner && inner->typeIndex == 43; // DefendVehicle
}

void AIFireTeamController::ForEachBehaviourSub()
{
    for (AIBehavior* b = behaviours->Head(); b; b = b->next) b->ForEachSub();
}

// One owned member is enough. Existence is tested before the owner is asked for, so an id with no
// game object is skipped.
bool AIFireTeamController::IsOwnedByPlayer(uint8_t player) const
{
    AITeamWorld& w = AITeamWorld::Get();
    for (AISoldierController* m : members)
        if (m && w.Exists(m->humanId) && w.GetOwnerPlayer(m->humanId) == player) return true;
    return false;
}

AIBehavior* AIFireTeamController::Current() const
{
    // The front of the stack is the running behaviour; those pushed earlier wait behind it.
    return behaviours->IsEmpty() ? nullptr : behaviours->GetAt(0);
}

bool AIFireTeamController::CurrentIs(int32_t typeIndex) const
{
    AIBehavior* b = Current();
    return b && b->typeIndex == typeIndex;
}

IAISoldierTeam* AIFireTeamController::FindTeam(int32_t company, int32_t platoon, int32_t team) const
{
    OrlAIMgr* mgr = OrlAIMgr::Existing();
    return mgr ? mgr->GetFireTeam(company, platoon, team) : nullptr;
}

AISoldierController* AIFireTeamController::FindBackblastShooter(AISoldierController* asking) const
{
    return platoon ? platoon->FindNearestLauncherHolder(asking) : nullptr;
}

// A member's reports as the member events: a wound is not a hit; the hit and
// the kill the damage code reports through the member are hits by fire.
// A hit on the member's vehicle is the vehicle's (OnMemberHitByVehicle).
void AIFireTeamController::OnMemberReport(AISoldierController* member, Report what)
{
    switch (what) {
    case Report::kWounded: OnMemberWounded(member, false, false); break;
    case Report::kHit:
    case Report::kTeamMateHit: OnMemberWounded(member, false, true); break;
    case Report::kTeamMateKilled: OnMemberWounded(member, true, true); break;
    case Report::kVehicleHit: break;
    }
}

// Looks among the team's own members first, then asks the manager. The result can therefore belong
// to another team, and a caller that needs a member must compare its team pointer.
AISoldierController* AIFireTeamController::FindSoldierOfHuman(uint32_t id) const
{
    for (AISoldierController* m : members)
        if (m && m->humanId == id) return m;
    OrlAIMgr* mgr = OrlAIMgr::Existing();
    return mgr ? mgr->GetSoldierController(id) : nullptr;
}

// ---- stream

bool AIFireTeamController::Read(std::istream& in, AIBehaviorReadLimits& limits)
{
    // Fields are read in exactly the order Write puts them out, and many are stored as they
    // arrive. After a false return the fields ahead of the failure already hold the new values.
    if (!AIController::Read(in, limits)) return false;
    uint8_t b = 0;
    uint32_t n = 0;
    if (!ReadLE(in, b) || !ReadLE(in, setupId)) return false;
    started = b != 0;
    // The rules wait in a local array until all six have passed their range checks, so a refused
    // one never reaches the team's fields.
    int32_t rules[6] = {};
    for (int32_t& r : rules)
        if (!ReadLE(in, r)) return false;
    // Rules index the announcement tables: movement and combat 0-2, formation 0-1.
    for (int32_t i : {0, 1, 3, 4})
        if (rules[i] < 0 || rules[i] > 2) return Fail(in);
    // The formation rule has two values, so a 2 that passes as a movement rule is refused here.
    for (int32_t i : {2, 5})
        if (rules[i] < 0 || rules[i] > 1) return Fail(in);
    movementROE = rules[0];
    combatROE = rules[1];
    formationROE = rules[2];
    orderedMovementROE = rules[3];
    orderedCombatROE = rules[4];
    orderedFormationROE = rules[5];
    if (!ReadLE(in, threatLevel) || !ReadLE(in, calmDownTime) || !ReadLE(in, b)) return false;
    holdOnContactArmed = b != 0;
    if (!ReadLE(in, n)) return false;
    // Tested before the loop, so a corrupt count cannot make the list grow: 5 contacts need 5 * 22
    // = 110 bytes still in the stream.
    if (n > uint32_t(kAIMaxChildren) || !HvStreamHolds(in, n, kContactBytes)) return Fail(in);
    contacts.clear();
    HvSimScene* scene = HvSimScene::Get();
    for (uint32_t i = 0; i < n; ++i) {
        AIContact c;
        uint8_t second = 0, confirmed = 0;
        if (!ReadLE(in, c.objectId) || !ReadLE(in, c.position.x) || !ReadLE(in, c.position.y) ||
            !ReadLE(in, c.position.z) || !ReadLE(in, c.reportTime) || !ReadLE(in, second) || !ReadLE(in, confirmed))
            return false;
        c.secondHand = second != 0;
        c.confirmed = confirmed != 0;
        // The level is not in the stream. It is looked up again from a point 0.2 above the saved
        // position. If none is found, the contact is kept with a null level, which users of the
        // record must allow for.
        const HvVector3 probe = c.position + HvVector3(0.0f, 0.0f, 0.2f);
        c.level = scene ? scene->FindLevelAtPoint(probe) : nullptr;
        if (!c.level)
            HvLog::Line("warning:  could not find level for location ", "<", c.position.x, ", ", c.position.y, ", ",
                        c.position.z, ">");
        contacts.push_back(c);
    }
    if (!ReadLE(in, lastContactTime) || !ReadLE(in, lastContactPosition.x) || !ReadLE(in, lastContactPosition.y) ||
        !ReadLE(in, lastContactPosition.z) || !ReadLE(in, b) || !ReadLE(in, aliveCount) || !ReadLE(in, woundedCount))
        return false;
    autonomous = b != 0;
    if (!ReadLE(in, n)) return false;
    // Six members at most: the formation's working arrays hold six.
    if (n > uint32_t(kMaxMembers) || !HvStreamHolds(in, n, kMinMemberBytes)) return Fail(in);
    // Reading replaces the members already there; without this the loaded ones would be added
    // behind them.
    ClearMembers();
    for (uint32_t i = 0; i < n; ++i) {
        auto s = std::make_unique<AISoldierController>();
        s->team = this;
        if (!s->Read(in, limits)) return Fail(in);
        // Slots 0 to 5 are valid, since they index the six-entry formation tables.
        if (s->formationSlot >= uint32_t(kMaxMembers)) return Fail(in);
        members.push_back(s.release());
    }
    if (!ReadLE(in, b)) return false;
    reactionsOff = b != 0;
    if (!ReadLE(in, formationType)) return false;
    if (formationType < 0 || formationType >= kFormationTypes) return Fail(in);
    if (!ReadLE(in, b) || !ReadLE(in, actingLeaderId)) return false;
    keptFlag = b != 0;
    // The stream carries just the leader's human id. The pointer stays null until Update matches
    // the id to a member, once the humans are attached.
    actingLeader = nullptr;
    uint8_t engage = 0, allowed = 0, pending = 0;
    if (!ReadLE(in, engage) || !ReadLE(in, allowed) || !ReadLE(in, pending)) return false;
    engagementAllowed = engage != 0;
    investigationAllowed = allowed != 0;
    // Any byte but 1 means nothing is pending, and then none of the fields below follow in the
    // stream.
    investigationPending = pending == 1;
    if (investigationPending) {
        if (!ReadLE(in, investigationPoint.x) || !ReadLE(in, investigationPoint.y) ||
            !ReadLE(in, investigationPoint.z) || !ReadLE(in, noiseTime) || !ReadLE(in, b))
            return false;
        boldInvestigation = b != 0;
    }
    uint8_t follow = 0;
    if (!ReadLE(in, lastGrenadeTime) || !ReadLE(in, lastAlarmVoiceTime) || !ReadLE(in, lastVoiceTime) ||
        !ReadLE(in, follow) || !ReadLE(in, serial))
        return false;
    followUpEngagement = follow != 0;
    return true;
}

// The order and widths here are the saved format. A change must be made in Read as well, or each
// later field is read from the wrong place.
void AIFireTeamController::Write(std::ostream& out) const
{
    AIController::Write(out);
    WriteLE<uint8_t>(out, started);
    WriteLE<uint32_t>(out, setupId);
    for (int32_t r : {movementROE, combatROE, formationROE, orderedMovementROE, orderedCombatROE, orderedFormationROE})
        WriteLE<int32_t>(out, r);
    WriteLE<int32_t>(out, threatLevel);
    WriteLE<float>(out, calmDownTime);
    WriteLE<uint8_t>(out, holdOnContactArmed);
    WriteLE<uint32_t>(out, uint32_t(contacts.size()));
    for (const AIContact& c : contacts) {
        WriteLE<uint32_t>(out, c.objectId);
        WriteLE<float>(out, c.position.x);
        WriteLE<float>(out, c.position.y);
        WriteLE<float>(out, c.position.z);
        WriteLE<float>(out, c.reportTime);
        WriteLE<uint8_t>(out, c.secondHand);
        WriteLE<uint8_t>(out, c.confirmed);
    }
    WriteLE<float>(out, lastContactTime);
    WriteLE<float>(out, lastContactPosition.x);
    WriteLE<float>(out, lastContactPosition.y);
    WriteLE<float>(out, lastContactPosition.z);
    WriteLE<uint8_t>(out, autonomous);
    WriteLE<int32_t>(out, aliveCount);
    WriteLE<int32_t>(out, woundedCount);
    WriteLE<uint32_t>(out, uint32_t(members.size()));
    for (const AISoldierController* m : members) m->Write(out);
    WriteLE<uint8_t>(out, reactionsOff);
    WriteLE<int32_t>(out, formationType);
    WriteLE<uint8_t>(out, keptFlag);
    // A team read back and saved again before its first tick has not found
    // its leader yet: its id is kept, not lost.
    WriteLE<uint32_t>(out, actingLeader ? actingLeader->humanId : actingLeaderId);
    WriteLE<uint8_t>(out, engagementAllowed);
    WriteLE<uint8_t>(out, investigationAllowed);
    WriteLE<uint8_t>(out, investigationPending);
    // These 17 bytes (point 12, time 4, bold flag 1) are present only when the flag just written
    // is 1, which is how Read knows to expect them.
    if (investigationPending) {
        WriteLE<float>(out, investigationPoint.x);
        WriteLE<float>(out, investigationPoint.y);
        WriteLE<float>(out, investigationPoint.z);
        WriteLE<float>(out, noiseTime);
        WriteLE<uint8_t>(out, boldInvestigation);
    }
    WriteLE<float>(out, lastGrenadeTime);
    WriteLE<float>(out, lastAlarmVoiceTime);
    WriteLE<float>(out, lastVoiceTime);
    WriteLE<uint8_t>(out, followUpEngagement);
    WriteLE<int32_t>(out, serial);
}

// ---- the tick

void AIFireTeamController::Update()
{
    OrlAIMgr* mgr = OrlAIMgr::Existing();
    // A missing manager does not stop the team; one that has AI switched off does. An empty team
    // has nothing to tick, and the first member is used below without further tests.
    if ((mgr && !mgr->IsAIEnabled()) || members.empty() || !members[0]) return;
    AITeamWorld& w = AITeamWorld::Get();
    AISoldierController* first = members[0];

    // 2: the members attach to their humans on their own first tick.
    if (!first->human) {
        // The first member stands for the whole team: while he has no human, the members tick and
        // nothing else runs.
        for (AISoldierController* m : members) m->Update();
        return;
    }

    // 3: a player's team sets itself up once.
    if (!started && !autonomous) {
        // This flag is saved, so a team loaded after its set-up keeps its formation and leader and
        // is not set up a second time.
        started = true;
        woundedCount = 0;
        for (size_t i = 0; i < members.size(); ++i) {
            AISoldierController* m = members[i];
            // Alertness is only raised: a member already at 3 or above keeps his level.
            if (m->human && m->human->GetAlertLevel() < 3) m->SetAlertLevel(3);
            if (i == 0) chatterFlag = false;
            if (w.IsWounded(m->humanId)) ++woundedCount;
        }
        formationType = 4;
        actingLeader = first;
        actingLeaderId = first->humanId;
        // The target lies 10 units ahead of the first member and gives the formation its
        // direction: from (5, 0, 2) facing (1, 0, 0) it is (15, 0, 2).
        AssignFormationSlots(first->eyePosition, first->eyePosition + 10.0f * first->forward);
    }

    // 4: after a load the acting leader is found again by its human's id.
    // Compared signed: -1 (none) read back as 0xFFFFFFFF must not match.
    if (!actingLeader && int32_t(actingLeaderId) >= 0) {
        AISoldierController* s = FindSoldierOfHuman(actingLeaderId);
        // The search can return a soldier of another team through the manager, and he must not
        // become this team's leader.
        if (s && s->team == this) actingLeader = s;
    }

    UpdateContacts();

    // 6: more than six members: contacts only.
    if (GetMemberCount() > kMaxMembers) return;

    int32_t dead = 0, alive = 0, wounded = 0;
    UpdateMemberCounts(dead, alive, wounded);

    // 8: the whole team is down.
    if (dead >= GetMemberCount()) {
        // Members still tick when all are down, but rules, orders and formation are left alone.
        for (AISoldierController* m : members) m->Update();
        if (CurrentIs(kTypeTeamEngagement)) {
            // Must come before Clear, after which the engagement is no longer the current
            // behaviour and could not be reached to release its vehicle.
            static_cast<TeamEngagementBehavior*>(Current())->ReleaseVehicle();
            behaviours->Clear();
            engagementAllowed = false;
        }
        return;
    }

    // 9: the acting leader.
    if (!actingLeader || !actingLeader->IsAvailable()) {
        // The first available member in list order takes over. With nobody available the old
        // leader stays. If he is destroyed, fleeing or without a human, he alone ticks and the
        // rest is skipped; otherwise the tick goes on with him, or with no leader at all.
        const int32_t k = FirstAvailableMember();
        if (k != -1) {
            actingLeader = members[size_t(k)];
            actingLeaderId = actingLeader->humanId;
        } else if (actingLeader && (!actingLeader->human || actingLeader->human->IsDestroyed() ||
                                    actingLeader->IsFleeing())) {
            actingLeader->Update();
            return;
        }
    }

    bool skipToBehaviour = false;
    if (autonomous) {
        // Gives each team its own band of a hundred: serial 0 uses 100 to 105, and slot 3 in
        // serial 2 gets 3 + 300 = 303.
        for (AISoldierController* m : members)
            m->avoidPriority = int32_t(m->formationSlot) + 100 * (serial + 1);
        chatterFlag = w.UsesAlternateMotions(first->humanId);
        if (investigationAllowed && investigationPending && !reactionsOff && movementROE == kMovementROEAdvance) {
            AIBehavior* cur = Current();
            // Following a path or patrolling a zone may be interrupted. During anything else the
            // request stays pending and is looked at again next tick.
            const bool busy = cur && cur->typeIndex != kTypeTeamPath && cur->typeIndex != kTypeTeamPatrolZone;
            if (!busy) {
                // A normal request must be at most 20 seconds old and within 150 units of the
                // leader (22500 is 150 squared): a noise from time 100 is too old at 121. A bold
                // request skips both tests. Either way the threat level must be 0.
                if (actingLeader && threatLevel == 0 &&
                    (boldInvestigation || (Now() - noiseTime <= 20.0f &&
                                           investigationPoint.DistanceSquared(actingLeader->eyePosition) <= 22500.0f))) {
                    if (w.UsesAlternateMotions(first->humanId)) PlayVoice(20, -1, 0.0f);
                    else SayVoice(20, -1, 0.0f);
                    auto* inv = new TeamInvestigationBehavior();
                    inv->target = investigationPoint;
                    inv->leaderThrowsFirst = boldInvestigation;
                    inv->started = false;
                    // Pushed in front, so the path or patrol stays in the stack behind the
                    // investigation.
                    behaviours->PushFront(inv);
                }
                // Cleared even if no investigation was started, so a request that is too old or
                // too far away is dropped rather than tried again.
                investigationPending = false;
            }
        }
    } else {
        AISoldierController* player = nullptr;
        for (AISoldierController* m : members)
            if (m->human && !m->human->IsAIControlled() && !m->human->IsDestroyed()) player = m;
        // The ordered rules are applied first because the steps below decide by the current
        // movement and combat rules.
        ApplyOrderedFormationRule();
        ApplyOrderedMovementRule(player);
        ApplyOrderedCombatRule();
        // With a living player he gets 0 and the others 3 to 8 by slot. Without one the teams are
        // spaced by tens: slot 3 in serial 2 gets 3 + 30 = 33.
        for (AISoldierController* m : members) {
            if (player) m->avoidPriority = m == player ? 0 : int32_t(m->formationSlot) + 3;
            else m->avoidPriority = int32_t(m->formationSlot) + 10 * (serial + 1);
        }
        // Sustained fire.
        if (contacts.empty()) {
            // The line is spoken once per spell of contact; it is armed again when the contact
            // list has emptied.
            sustainedFireVoiceArmed = true;
        } else if (player) {
            // A living player keeps restarting the window, so the team does not call out sustained
            // fire while he is in it.
            sustainedFireCheckTime = Now();
        } else if (Now() - sustainedFireCheckTime > 15.0f) {
            // Needs more than 15 hits in the window: 15 stay silent, 16 speak. The count and
            // window restart below even when nothing was said, so hits do not carry over.
            if (sustainedFireVoiceArmed && Now() - lastVoiceTime > 2.0f && hitsTaken > 15) {
                SayVoice(contacts.size() > 2 ? 31 : 30, -1, g_HvRandom.RangeFloat(1.0f, 2.0f));
                PostTeamReport(11);
                sustainedFireVoiceArmed = false;
            }
            hitsTaken = 0;
            sustainedFireCheckTime = Now();
        }
        // Wingman.
        AIBehavior* cur = Current();
        // A team with a living player falls back to the wingman behaviour when it has none or its
        // current one is no longer valid. Waypoints are cleared just in the second case, before
        // the stack is emptied.
        if (player && (!cur || !cur->IsValidFor(this))) {
            if (cur) {
                SendClearWaypoints();
                behaviours->Clear();
            }
            behaviours->PushFront(new TeamWingmanBehavior());
            skipToBehaviour = true;
        }
        // Hold on contact.
        cur = Current();
        // Recon teams stop at the first threat unless told to advance at all costs. Holding,
        // wingman, door, frag and room-clearing behaviours are not interrupted, and nothing is
        // pushed over a wingman behaviour added this tick.
        if (!skipToBehaviour && combatROE == kCombatROERecon && movementROE != kMovementROEAdvanceAtAllCosts &&
            threatLevel > 0 && holdOnContactArmed &&
            (!cur || (cur->typeIndex != kTypeTeamHold && cur->typeIndex != kTypeTeamWingman &&
                      cur->typeIndex != kTypeTeamHandleOpeningDoor && cur->typeIndex != kTypeTeamDirectOrderToFrag &&
                      cur->typeIndex != kTypeClearRoom))) {
            SayVoice(21, -1, g_HvRandom.RangeFloat(1.0f, 2.0f));
            PostTeamReport(7);
            PostTeamReport(0);
            auto* hold = new TeamHoldBehavior();
            if (player) {
                hold->takeCover = false;
                // The player's goal becomes the spot where he already stands.
                player->goalPoint = player->eyePosition;
                player->closestGoalApproach = 998001.0f;
            } else {
                hold->takeCover = true;
            }
            behaviours->PushFront(hold);
            // Both copies change together, so applying the ordered rule next tick finds it equal
            // to the current one and does not set the team advancing again.
            movementROE = kMovementROEHold;
            orderedMovementROE = kMovementROEHold;
            PostRule(kMsgMovementRule, kMovementROEHold);
            skipToBehaviour = true;
        }
        // Cover sectors.
        cur = Current();
        // Idle members are needed in every case. A suppressed member also blocks new sectors,
        // unless there is a living player, the advance is at all costs, or the team is holding or
        // on wingman.
        if (!skipToBehaviour &&
            (player || movementROE == kMovementROEAdvanceAtAllCosts || !AnyMemberSuppressed() ||
             (cur && (cur->typeIndex == kTypeTeamHold || cur->typeIndex == kTypeTeamWingman))) &&
            AreMembersIdle())
            AssignCoverSectors(false);
    }

    // Team behaviours run first, then the formation, then the members, so each soldier ticks with
    // the orders and positions of this tick and not the last.
    if (!behaviours->IsEmpty()) behaviours->UpdateTeam(this);
    LayOutFormation();
    for (AISoldierController* m : members) m->Update();
}
