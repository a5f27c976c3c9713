// The soldier's awareness reactions: the reaction delay, the passes of alert
// states 1 to 3 over the human's contacts, the heard contacts, the dead
// bodies nearby and the target list.
#include "ai/controllers/AISoldierAwareness.h"

#include <istream>
#include <ostream>
#include <vector>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviorFields.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierMath.h"

namespace {

IAIAwarenessContacts* g_source = nullptr;

// Contact states (bits 5-8) the reactions know.
constexpr int32_t kSeenHuman = 1, kSeenVehicle = 2, kHeardNoise = 3, kAttacked = 4, kHeardFire = 5,
                  kMarkedFire = 7, kHeardOther = 8, kBlast = 9;

bool AIInfoShown()
{
    const OrlAIMgr* mgr = OrlAIMgr::Existing();
    return mgr && mgr->IsAIInfoShown();
}

int32_t ObserverOf(const AISoldierController* soldier)
{
    return soldier && soldier->human ? soldier->human->GetObjectId() : -1;
}

} // namespace

IAIAwarenessContacts* IAIAwarenessContacts::Get() { return g_source; }

void IAIAwarenessContacts::Install(IAIAwarenessContacts* source) { g_source = source; }

void AISoldierAwareness::DelayRange(int32_t alertState, float& low, float& high)
{
    static constexpr float kLow[5] = {1.0f, 0.75f, 0.25f, 0.1f, 1.0f};
    static constexpr float kHigh[5] = {2.5f, 1.25f, 0.75f, 0.25f, 2.5f};
    const int32_t s = alertState >= 0 && alertState <= 4 ? alertState : 0;
    low = kLow[s];
    high = kHigh[s];
}

void AISoldierAwareness::WriteBack(const AIAwarenessContact& c) const
{
    if (g_source) g_source->WriteBack(ObserverOf(soldier), c);
}

void AISoldierAwareness::Update()
{
    targetCount = 0;
    IAISoldierHuman* human = soldier ? soldier->human : nullptr;
    if (!human) return;
    const int32_t state = human->GetAlertLevel();
    if (state != delayState || reactionDelay < 0.0f) {
        if (soldier->team && soldier->team->IsAutonomous()) {
            float low, high;
            DelayRange(state, low, high);
            reactionDelay = aisoldier::Random(low, high);
        } else {
            reactionDelay = 0.0f;
        }
        delayState = state;
    }
    if (!g_source) return;
    const float now = aisoldier::Now();
    if (state == 0) {
        if (AIInfoShown()) human->SetDebugText("(asleep)");
    } else if (state >= 1 && state <= 3) {
        StatePass(state, now);
    }
    HeardPass(now);
}

// The passes of alert states 1, 2 and 3 over the first contact list.
//
// Decided: the object of a state-4 contact is found by its second id and its
// attacker is that object's owner; the other rows use the seen object (the
// first id). The age test (noticed, or older than the delay by the second
// stamp) applies to every row; the company, destroyed and out-of-fight tests
// to the seen humans and vehicles, whose rows the text calls "seen".
void AISoldierAwareness::StatePass(int32_t state, float now)
{
    IAISoldierHuman* human = soldier->human;
    IAISoldierTeam* team = soldier->team;
    const bool autonomousTeam = team && team->IsAutonomous();
    const int32_t observer = human->GetObjectId();
    const int32_t company = human->GetCompanyNumber();
    const HvVector3 own = soldier->worldPosition;
    seeText = "see:";
    hearText = "hear:";

    std::vector<AIAwarenessContact>& list = stateList_;
    list.clear();
    g_source->GetContacts(observer, IAIAwarenessContacts::kFirst, list);
    bool nearFound = false, farFound = false, remembered = false;
    float nearestD = 0.0f;
    HvVector3 nearestPoint;
    AIAwarenessContact nearestRecord;
    const float limit2 = state == 1 ? 56.25f : 100.0f;

    for (AIAwarenessContact& c : list) {
        if (!c.Noticed() && !(now - c.secondStamp > reactionDelay)) continue;
        const int32_t kind = c.State();
        AIAwarenessObject o;
        if (kind == kSeenHuman || kind == kSeenVehicle) {
            if (!g_source->FindObject(c.objectId, o) || o.company == company || o.destroyed || o.outOfFight) continue;
            if (kind == kSeenHuman && o.human) {
                if (c.Level() != 3) {
                    if (state == 3) {
                        if (!autonomousTeam) c.MarkHostile();
                        InsertTarget(c, o);
                        if (team) team->OnHostileSighted(soldier, uint32_t(c.objectId), c);
                    } else {
                        if (team) team->OnHostileSighted(soldier, uint32_t(c.objectId), c);
                        const bool alarm = c.IsHostile() || !team || !team->AllowsInvestigation();
                        if (alarm) soldier->SetAlertLevel(3);
                        else if (state == 1) soldier->SetAlertLevel(2);
                    }
                } else {
                    const HvVector3 at = state == 3 ? c.position : o.position;
                    const float d2 = own.DistanceSquared(at);
                    if (!remembered || d2 < nearestD) {
                        remembered = true;
                        nearestD = d2;
                        nearestPoint = at;
                        nearestRecord = c;
                    }
                    if (d2 < limit2) {
                        c.MarkHostile();
                        if (team) team->OnHostileSighted(soldier, uint32_t(c.objectId), c);
                        soldier->SetAlertLevel(3);
                        nearFound = true;
                        seeText += " " + o.name;
                    } else {
                        farFound = true;
                        hearText += " " + o.name;
                        // Named only: not handled, so not marked.
                        continue;
                    }
                }
            } else if (kind == kSeenVehicle && o.vehicle && o.turret) {
                if (state == 3) {
                    InsertTarget(c, o);
                    if (team) team->OnVehicleSighted(soldier, uint32_t(c.objectId));
                    soldier->AddFlashbang();
                } else {
                    if (team) team->OnHostileSighted(soldier, uint32_t(c.objectId), c);
                    soldier->SetAlertLevel(3);
                }
            } else {
                continue;
            }
        } else if (kind == kAttacked) {
            if (state == 1) continue;
            AIAwarenessObject attacker;
            if (!g_source->FindObject(c.secondId, o) || o.ownerId < 0 || !g_source->FindObject(o.ownerId, attacker))
                continue;
            if (attacker.company == company || (state == 3 && !attacker.human)) continue;
            if (team) team->OnMemberShotAt(soldier, uint32_t(o.ownerId), false);
        } else if (kind == kHeardOther) {
            if (state == 1) soldier->SetAlertLevel(2);
            else if (targetCount == 0 && g_source->FindObject(c.objectId, o)) InsertTarget(c, o);
        } else {
            continue;
        }
        c.MarkNoticed();
        WriteBack(c);
    }

    const int32_t dead = CountDeadNearby();
    if (dead > 0) {
        soldier->SetAlertLevel(3);
        if (autonomousTeam) soldier->AddExplosion(float(dead));
    }
    if (nearFound) soldier->Glance(nearestPoint, true, false);
    else if (remembered && team) team->OnNoiseAtPosition(soldier, nearestRecord);
    if (AIInfoShown()) {
        if (nearFound) human->SetDebugText(seeText.c_str());
        if (farFound) human->SetDebugText(hearText.c_str());
    }
}

// The second list: heard noises and reported events first, otherwise (for a
// player's team only) a heard human.
//
// Decided: a glance at a heard noise is alarmed, one at a heard human is not;
// a contact's age is measured by its first stamp, strictly above the delay.
void AISoldierAwareness::HeardPass(float now)
{
    IAISoldierHuman* human = soldier->human;
    IAISoldierTeam* team = soldier->team;
    const int32_t observer = human->GetObjectId();
    std::vector<AIAwarenessContact>& list = heardList_;
    list.clear();
    g_source->GetContacts(observer, IAIAwarenessContacts::kSecond, list);
    const auto ready = [&](const AIAwarenessContact& c) { return !c.Noticed() && now - c.firstStamp > reactionDelay; };

    AIAwarenessContact* heard = nullptr;
    for (AIAwarenessContact& c : list) {
        const int32_t k = c.State();
        if (ready(c) && (k == kHeardFire || k == kMarkedFire || k == kBlast || k == kHeardNoise)) {
            heard = &c;
            break;
        }
    }
    if (!heard) {
        if (team && team->IsAutonomous()) return;
        for (AIAwarenessContact& c : list) {
            if (!ready(c) || c.State() != kSeenHuman) continue;
            AIAwarenessObject o;
            if (g_source->FindObject(c.objectId, o) && o.company != human->GetCompanyNumber() && !o.destroyed &&
                !o.outOfFight) {
                c.MarkHostile();
                soldier->Glance(o.position, false, false);
                if (team) team->OnHostileSighted(soldier, uint32_t(c.objectId), c);
            }
            c.MarkNoticed();
            WriteBack(c);
            return;
        }
        return;
    }

    AIAwarenessContact& c = *heard;
    const int32_t alert = human->GetAlertLevel();
    if (alert == 0 || alert == 1) soldier->SetAlertLevel(2);
    if (c.State() == kBlast) {
        if (team) team->OnGrenadeThrownAt(soldier, uint32_t(c.secondId), c.position);
    } else {
        AIAwarenessObject o;
        const HvVector3 at = g_source->FindObject(c.secondId, o) ? o.position : c.position;
        soldier->Glance(at, true, false);
        if (c.State() == kMarkedFire || soldier->worldPosition.DistanceSquared(c.position) < 400.0f) {
            if (team) team->OnMemberShotAt(soldier, uint32_t(c.secondId), false);
            soldier->AddNearMiss();
        } else if (c.State() == kHeardNoise) {
            if (team) team->OnNoiseHeard(soldier, c);
        } else {
            if (team) team->OnDistantNoise(soldier, c);
            soldier->AddDistantFire();
        }
    }
    c.MarkNoticed();
    WriteBack(c);
}

int32_t AISoldierAwareness::CountDeadNearby()
{
    if (!g_source || !soldier || !soldier->human) return 0;
    std::vector<AIAwarenessContact>& list = deadList_;
    list.clear();
    g_source->GetContacts(soldier->human->GetObjectId(), IAIAwarenessContacts::kThird, list);
    int32_t n = 0;
    for (AIAwarenessContact& c : list) {
        AIAwarenessObject o;
        if (c.Level() != 5 || c.Noticed() || !g_source->FindObject(c.objectId, o) || !o.destroyed) continue;
        if (c.position.DistanceSquared(soldier->worldPosition) >= 25.0f) continue;
        ++n;
        c.MarkNoticed();
        WriteBack(c);
    }
    return n;
}

void AISoldierAwareness::InsertTarget(const AIAwarenessContact& contact, const AIAwarenessObject& object)
{
    const bool shielded = object.vehicle && soldier && soldier->human && soldier->human->IsFlashProtected();
    const float dNew = contact.position.DistanceSquared(object.position);
    for (int32_t i = 0; i < kMaxTargets; ++i) {
        bool insert = i >= targetCount;
        if (!insert) {
            const AIAwarenessContact& e = targetContacts[i];
            insert = shielded || e.Level() < contact.Level();
            if (!insert && e.Level() == contact.Level())
                insert = !object.vehicle && dNew < e.position.DistanceSquared(object.position);
        }
        if (!insert) continue;
        for (int32_t j = kMaxTargets - 1; j > i; --j) {
            targets[j] = targets[j - 1];
            targetContacts[j] = targetContacts[j - 1];
            lookUp[j] = lookUp[j - 1];
        }
        targets[i] = contact.objectId;
        targetContacts[i] = contact;
        lookUp[i] = false;
        if (targetCount < kMaxTargets) ++targetCount;
        return;
    }
}

int32_t AISoldierAwareness::GetTarget(int32_t i) const
{
    if (i < 0 || i >= targetCount) return -1;
    if (lookUp[i]) {
        AIAwarenessContact c;
        if (!g_source || !g_source->FindContact(ObserverOf(soldier), targets[i], c)) return -1;
    }
    return targets[i];
}

bool AISoldierAwareness::IsThreatLevel5(int32_t objectId) const
{
    AIAwarenessContact c;
    return g_source && g_source->FindContact(ObserverOf(soldier), objectId, c) && c.Level() == 5;
}

bool AISoldierAwareness::GetBodyPartFlags(int32_t objectId, uint32_t& flags) const
{
    AIAwarenessContact c;
    if (!g_source || !g_source->FindContact(ObserverOf(soldier), objectId, c) || c.Level() != 5) return false;
    flags = c.flags & (0x3Fu << 13);
    if (flags == 0) flags = 1u << 18;
    return true;
}

bool AISoldierAwareness::Read(std::istream& in)
{
    AIFieldReader r(in);
    r(reactionDelay); r(delayState);
    targetCount = 0;
    if (r.Ok() && g_source) {
        int32_t count = 0;
        r(count);
        if (r.Ok() && (count < 0 || count > kMaxTargets)) {
            in.setstate(std::ios::failbit);
            return false;
        }
        for (int32_t i = 0; i < count && r.Ok(); ++i) {
            r(targets[i]);
            targetContacts[i] = AIAwarenessContact{};
            lookUp[i] = true;
        }
        if (r.Ok()) targetCount = count;
    }
    if (!r.Ok()) {
        targetCount = 0;
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

void AISoldierAwareness::Write(std::ostream& out) const
{
    AIFieldWriter w(out);
    w(reactionDelay); w(delayState);
    if (!g_source) return;
    w(targetCount);
    for (int32_t i = 0; i < targetCount; ++i) w(targets[i]);
}
