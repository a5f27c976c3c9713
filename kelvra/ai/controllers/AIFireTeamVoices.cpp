// The fire team's voice lines (431), team reports (504), member counts and
// reactions to its members' events.
#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIAwarenessContacts.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierController.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"

namespace {

constexpr int32_t kTypeTeamEngagement = 31;
constexpr int32_t kTypeScatter = 35;

// Without a clock the time stands at 0, so a time gate that has been stamped once stays shut: the
// difference is 0 from then on.
float Now()
{
    HvClock* c = HvClock::Existing();
    return c ? c->gameTime : 0.0f;
}

// The wingman behaviour when it is the team's current one: it answers the
// members' fire, the shots at the player and the grenades.
TeamWingmanBehavior* CurrentWingman(const AIFireTeamController* team)
{
    AIBehavior* current = team->Current();
    return current && current->typeIndex == TeamWingmanBehavior::kTypeIndex ? static_cast<TeamWingmanBehavior*>(current)
                                                                            : nullptr;
}

// Consumes the message: the reference is released even when there is no router, so parameters and
// recipients have to be set before the call and m must not be touched after it.
void PostGated(HvGameMessage* m)
{
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(1, m, false);
    m->Release();
}

// The five parameters are told apart by their order alone. The last is a random number drawn once,
// here, so all peers that receive the message get the same one.
HvGameMessage* VoiceMessage(int32_t p1, int32_t p2, float delay, int32_t p4)
{
    HvGameMessage* m = HvGameMessage::Create(AIFireTeamController::kMsgVoice);
    if (!m) return nullptr;
    m->AddParam(HvInt::Create(p1));
    m->AddParam(HvInt::Create(p2));
    m->AddParam(HvFloat::Create(delay));
    m->AddParam(HvInt::Create(p4));
    m->AddParam(HvInt::Create(g_HvRandom.RangeInt(0, 100)));
    return m;
}

} // namespace

// A negative speakerId lets the team as a whole speak: the wait since lastVoiceTime applies and
// the company is that of member 0. A named speaker skips the wait and leaves lastVoiceTime alone.
// True means that a message was handed to PostGated, whether or not a router took it.
bool AIFireTeamController::SayVoice(int32_t voice, int32_t speakerId, float delay)
{
    AITeamWorld& w = AITeamWorld::Get();
    OrlAIMgr* mgr = OrlAIMgr::Existing();
    AISoldierController* first = GetMember(0);
    int32_t p1 = -1, p4 = -1, company = -1;
    if (speakerId < 0) {
        if (Now() - lastVoiceTime < 2.0f) return false;
        // Stamped before the checks below, so a team line that fails one of them still closes the
        // gate: an attempt at 100.0 that finds no company blocks the next until 102.0.
        lastVoiceTime = Now();
        if (!first || !first->human) return false;
        company = first->human->GetCompanyNumber();
        if (!mgr || !mgr->GetCompany(company)) return false;
        p1 = actingLeader && actingLeader->human ? int32_t(actingLeader->humanId) : -1;
        p4 = int32_t(first->humanId);
    } else {
        const uint32_t id = uint32_t(speakerId);
        if (!w.Exists(id)) return false;
        company = w.GetCompanyNumber(id);
        if (!mgr || !mgr->GetCompany(company)) return false;
        p1 = p4 = speakerId;
    }
    // A line needs listeners unless the team speaks in the alternate set.
    if (!(first && w.UsesAlternateMotions(first->humanId)) && mgr->GetCompany(company)->CountAlive() < 2)
        return false;
    HvGameMessage* m = VoiceMessage(p1, voice, delay, p4);
    if (!m) return false;
    m->SetRecipients(w.GetCompanyPlayerMask(company));
    PostGated(m);
    return true;
}

// Positional lines go from the server to every peer; each peer's sound side
// tests its own listener's distance to the speaker, so no distance test is
// made here (a test against the server's own player would silence lines that
// a client's player stands next to).
void AIFireTeamController::PlayVoice(int32_t voice, int32_t speakerId, float delay)
{
    if (!chatterFlag) return;
    AITeamWorld& w = AITeamWorld::Get();
    uint32_t id = 0;
    if (speakerId < 0) {
        if (!actingLeader || !actingLeader->human || actingLeader->human->IsDestroyed()) return;
        id = actingLeader->humanId;
    } else {
        id = uint32_t(speakerId);
        if (!w.Exists(id) || !w.IsHuman(id) || w.IsDestroyed(id)) return;
    }
    HvGameMessage* m = VoiceMessage(int32_t(id), voice + 1000, delay, w.GetVoiceType(id));
    if (!m) return;
    m->SetRecipientsRelation1(1);
    PostGated(m);
}

// Member 0 supplies the three numbers that identify the team, so a team whose first member has no
// human sends no report. There is no time gate here; holding back repeats is up to the callers.
void AIFireTeamController::PostTeamReport(int32_t code)
{
    AISoldierController* first = GetMember(0);
    if (!first || !first->human) return;
    HvGameMessage* m = HvGameMessage::Create(kMsgTeamReport);
    if (!m) return;
    m->AddParam(HvInt::Create(first->human->GetCompanyNumber()));
    m->AddParam(HvInt::Create(first->human->GetPlatoonNumber()));
    m->AddParam(HvInt::Create(first->human->GetFireTeamNumber()));
    m->AddParam(HvInt::Create(code));
    m->SetRecipientsRelation0(1);
    PostGated(m);
}

// The three counts are added to and not reset, so the caller has to pass zeros, or the comparisons
// with woundedCount and aliveCount see changes that did not happen. A member without a human
// counts as dead.
void AIFireTeamController::UpdateMemberCounts(int32_t& dead, int32_t& alive, int32_t& wounded)
{
    AITeamWorld& w = AITeamWorld::Get();
    if (actingLeader) lastLeaderPosition = actingLeader->eyePosition;
    for (AISoldierController* m : members) {
        if (m->human && !m->human->IsDestroyed()) {
            ++alive;
            if (w.IsWounded(m->humanId)) ++wounded;
        } else {
            ++dead;
            if (m->human) m->behaviours->Clear();
        }
    }
    // Only a rise above the stored count is news. When SayVoice refuses, woundedCount stays as it
    // was and the next call tries again, so the report is put off and not lost. An autonomous team
    // takes over the new count in silence.
    if (wounded > woundedCount) {
        if (autonomous) {
            woundedCount = wounded;
        } else if (SayVoice(35, -1, g_HvRandom.RangeFloat(1.0f, 2.0f))) {
            PostTeamReport(13);
            woundedCount = wounded;
        }
    }
    // Each loss since the last call gives every member one AddExplosion, the dead included: a fall
    // from 4 alive to 2 runs the outer loop twice, so each member gets two.
    if (alive < aliveCount)
        for (int32_t lost = aliveCount - alive; lost > 0; --lost)
            for (AISoldierController* m : members) m->AddExplosion(1.0f);
    aliveCount = alive;
}

void AIFireTeamController::OnCaptiveTaken(AISoldierController*, void*)
{
    PostTeamReport(18);
}

// The report does not depend on the line: within two seconds of another team line SayVoice
// refuses, and report 19 still goes out.
void AIFireTeamController::OnHostageRescued(AISoldierController*, void*)
{
    SayVoice(44, -1, g_HvRandom.RangeFloat(1.0f, 2.0f));
    PostTeamReport(19);
}

void AIFireTeamController::OnMemberHit(AISoldierController* soldier, uint32_t shooterId)
{
    AITeamWorld& w = AITeamWorld::Get();
    if (!soldier || !soldier->human || w.UsesAlternateMotions(soldier->humanId) || !w.Exists(shooterId)) return;
    // A shooter of another company is dealt with completely here, so everything below concerns a
    // shooter of the soldier's own company.
    if (w.GetCompanyNumber(shooterId) != soldier->human->GetCompanyNumber()) {
        SayVoice(41, -1, g_HvRandom.RangeFloat(1.0f, 2.0f));
        PostTeamReport(16);
        return;
    }
    // Friendly fire: only from a soldier of the alternate set, not a captive.
    OrlAIMgr* mgr = OrlAIMgr::Existing();
    AISoldierController* shooter = mgr ? mgr->GetSoldierController(shooterId) : nullptr;
    if (!shooter || !w.UsesAlternateMotions(shooterId) || shooter->CurrentType() == 27) return;
    // Behaviour type 26 counts as armed even without a primary weapon. The choice changes the
    // spoken line only; the report is 15 either way.
    const bool armed = shooter->HasPrimaryWeapon() || shooter->CurrentType() == 26;
    SayVoice(armed ? 39 : 40, -1, g_HvRandom.RangeFloat(1.0f, 2.0f));
    PostTeamReport(15);
}

void AIFireTeamController::OnGrenadeThrownAt(AISoldierController* soldier, uint32_t grenadeId, const HvVector3& point)
{
    if (!soldier) return;
    OnMemberShotAt(soldier, grenadeId, false);
    // The wait is shared with OnHostileSighted through lastAlarmVoiceTime, so either alarm keeps
    // the other quiet for 15. The scatter below does not depend on it.
    if (Now() - lastAlarmVoiceTime > 15.0f) {
        lastAlarmVoiceTime = Now();
        const float delay = g_HvRandom.RangeFloat(0.01f, 1.0f);
        if (autonomous) PlayVoice(21, int32_t(soldier->humanId), delay);
        else SayVoice(32, int32_t(soldier->humanId), delay);
    }
    if (CurrentIs(kTypeScatter)) return;
    // Asked before PushFront, because CurrentWingman finds the wingman behaviour only while it is
    // the team's current one.
    if (TeamWingmanBehavior* wingman = CurrentWingman(this)) wingman->FreezeAtPlayer(this);
    AITeamWorld& w = AITeamWorld::Get();
    auto* scatter = new ScatterBehavior();
    scatter->dangerPoint = point;
    scatter->watchPoint = w.Exists(grenadeId) ? w.GetAimPoint(grenadeId) : point;
    scatter->endTime = Now() + g_HvRandom.RangeFloat(2.0f, 4.0f);
    behaviours->PushFront(scatter);
}

void AIFireTeamController::OnPointOfInterest(AISoldierController* soldier, const HvVector3& point)
{
    if (!soldier || !soldier->human || soldier->IsNonCombatant() || FindPlayerMember()) return;
    const bool alarmed = soldier->human->GetAlertLevel() == 3;
    soldier->Glance(point, alarmed, false);
    if (!alarmed) PlayVoice(19, int32_t(soldier->humanId), g_HvRandom.RangeFloat(0.5f, 2.0f));
    if (!AITeamWorld::Get().UsesAlternateMotions(soldier->humanId) && threatLevel < 1 &&
        Now() - lastVoiceTime > 15.0f) {
        SayVoice(20, -1, g_HvRandom.RangeFloat(1.0f, 2.0f));
        PostTeamReport(6);
    }
}

void AIFireTeamController::OnMemberHitByVehicle(AISoldierController* soldier, uint32_t vehicleId)
{
    AITeamWorld& w = AITeamWorld::Get();
    if (!soldier || !soldier->human || !w.Exists(vehicleId) || autonomous) return;
    if (w.GetCompanyNumber(vehicleId) == soldier->human->GetCompanyNumber()) return;
    if (w.HasTurret(vehicleId)) PostTeamReport(17);
}

void AIFireTeamController::OnVehicleSighted(AISoldierController*, uint32_t objectId)
{
    AddContact(objectId, true);
}

void AIFireTeamController::OnHostileSighted(AISoldierController* soldier, uint32_t, const AIAwarenessContact& record)
{
    if (!soldier) return;
    const bool hostile = record.IsHostile();
    // SetThreatLevel need not grant the rise, so the level is read back; if it is still below 1,
    // the sighting is dropped before a contact is added or shared.
    if (hostile && threatLevel < 1) {
        SetThreatLevel(1, false);
        if (threatLevel < 1) return;
    }
    AIContact* c = AddContact(uint32_t(record.objectId), hostile);
    AITeamWorld& w = AITeamWorld::Get();
    bool alarm = false;
    if (soldier->human && w.UsesAlternateMotions(soldier->humanId) && soldier->human->GetAlertLevel() != 3 && c &&
        !hostile) {
        alarm = true;
        if (Now() - lastAlarmVoiceTime > 15.0f) {
            lastAlarmVoiceTime = Now();
            PlayVoice(19, int32_t(soldier->humanId), 0.0f);
        }
    }
    // c may move when AddContact grows the list; its position is taken now.
    const HvVector3 at = c ? c->position : HvVector3();
    IAIAwarenessContacts* source = IAIAwarenessContacts::Get();
    for (AISoldierController* m : members) {
        if (!m) continue;
        if (m->human && m != soldier && source) source->UpdateContact(m->human->GetObjectId(), record);
        if (alarm) m->Glance(at, true, false);
    }
}

void AIFireTeamController::OnMemberShotAt(AISoldierController* soldier, uint32_t shooterId, bool)
{
    if (reactionsOff || !soldier) return;
    AITeamWorld& w = AITeamWorld::Get();
    bool silenced = false;
    if (w.IsHuman(shooterId) && w.HoldsFirearm(shooterId, silenced) && silenced && !CurrentIs(kTypeTeamEngagement))
        silencedFireNoticed = true;
    if (soldier->human && !w.UsesAlternateMotions(soldier->humanId)) {
        ++hitsTaken;
        const HvVector3 aim = w.GetAimPoint(shooterId);
        for (AISoldierController* m : members) m->Glance(aim, true, true);
    }
    const int32_t before = threatLevel;
    SetThreatLevel(3, false);
    if (threatLevel != 3) return;
    if (before != 3) PlayVoice(18, int32_t(soldier->humanId), 0.0f);
    AddContact(shooterId, true);
    if (soldier->human && !soldier->human->IsAIControlled() && soldier == actingLeader)
        if (TeamWingmanBehavior* wingman = CurrentWingman(this))
            wingman->CoverAgainstAttacker(this, soldier, shooterId);
}

void AIFireTeamController::OnMemberWounded(AISoldierController* soldier, bool killed, bool hit)
{
    if (reactionsOff || !soldier || !soldier->human) return;
    if (soldier->human->IsLowActorClass()) {
        if (!hit && !killed) return;
        const int32_t voice = hit ? (killed ? 38 : 37) : 39;
        const int32_t report = hit && !killed ? 14 : 15;
        SayVoice(voice, -1, g_HvRandom.RangeFloat(1.0f, 2.0f));
        PostTeamReport(report);
        return;
    }
    // With -1 it is the acting leader who speaks, so the line is left out when he is the one hit.
    if (hit && soldier != actingLeader) PlayVoice(17, -1, g_HvRandom.RangeFloat(1.0f, 2.0f));
}

void AIFireTeamController::OnMemberFired(AISoldierController* soldier)
{
    if (!soldier) return;
    bool silenced = false;
    if (AITeamWorld::Get().HoldsFirearm(soldier->humanId, silenced) && !silenced) SetThreatLevel(3, false);
    // Any shot of a member, silenced or not: the reaction does not ask.
    if (TeamWingmanBehavior* wingman = CurrentWingman(this)) wingman->CoverShooterAim(this, soldier);
}
