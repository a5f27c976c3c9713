/*
 * Gives the AI its view of the simulation's awareness records and objects. Ids are resolved to
 * live controllers on each call, and records are handed out as copies, so the AI works on its own
 * data. Changes return in two ways: WriteBack merges the AI's own flag bits into the existing
 * record, and UpdateContact passes a full report to the awareness manager. A missing manager,
 * observer or object yields an empty result or no action.
 */
#include "game/GameAIAwareness.h"

#include "ai/OrlAIMgr.h"
#include "ai/controllers/AISoldierController.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimController.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/human/SimHuman.h"
#include "sim/props/SimProjectile.h"
#include "sim/vehicles/SimVehicle.h"

namespace {

// Negative ids count as no object and are not looked up.
OrlSimController* Find(int32_t id)
{
    OrlObjectMgr* objects = OrlObjectMgr::Existing();
    return objects && id >= 0 ? objects->FindSimController(id) : nullptr;
}

AwarenessMgr* Awareness()
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    return sim ? sim->GetAwareness() : nullptr;
}

const AwarenessContactList* ListOf(int32_t observerId)
{
    AwarenessMgr* a = Awareness();
    OrlSimController* observer = a ? Find(observerId) : nullptr;
    return observer ? a->GetList(observer) : nullptr;
}

// The copy also keeps the address of its source, which WriteBack needs to find the same record
// again.
AIAwarenessContact Copy(const AwarenessContact& r)
{
    AIAwarenessContact c;
    c.position = r.position;
    c.firstStamp = r.lastSeen;
    c.secondStamp = r.stateTime;
    c.value = r.value;
    c.flags = r.flags;
    c.objectId = r.contactId;
    c.secondId = r.sourceId;
    c.record = &r;
    return c;
}

// The AI's own bits of a record: 3 and 4 (the level bits the AI marks
// hostile) and 9 (noticed).
constexpr uint32_t kAIBits = AwarenessContact::kLevelMask | AwarenessContact::kHandled;

} // namespace

GameAIAwareness& GameAIAwareness::Instance()
{
    static GameAIAwareness source;
    return source;
}

// The output is emptied first, so an unknown observer or list number gives no contacts instead of
// those of an earlier call. Each list follows its own link field, as one record can be on several
// chains.
void GameAIAwareness::GetContacts(int32_t observerId, int32_t list, std::vector<AIAwarenessContact>& out)
{
    out.clear();
    const AwarenessContactList* l = ListOf(observerId);
    if (!l) return;
    switch (list) {
    case kFirst:
        for (const AwarenessContact* r = l->all; r; r = r->nextAll) out.push_back(Copy(*r));
        break;
    case kSecond:
        for (const AwarenessContact* r = l->transient; r; r = r->nextTransient) out.push_back(Copy(*r));
        break;
    case kThird:
        for (const AwarenessContact* r = l->current; r; r = r->nextCurrent) out.push_back(Copy(*r));
        break;
    default:
        break;
    }
}

// On false the output keeps its former content.
bool GameAIAwareness::FindContact(int32_t observerId, int32_t objectId, AIAwarenessContact& out)
{
    AwarenessMgr* a = Awareness();
    OrlSimController* observer = a ? Find(observerId) : nullptr;
    const AwarenessContact* r = observer ? a->FindContact(observer, objectId) : nullptr;
    if (!r) return false;
    out = Copy(*r);
    return true;
}

// The stored address is only compared with the observer's records, and writing goes through the
// chain's own pointer; without a match nothing changes.
void GameAIAwareness::WriteBack(int32_t observerId, const AIAwarenessContact& contact)
{
    const AwarenessContactList* l = ListOf(observerId);
    if (!l || !contact.record) return;
    // Every record of an observer is on its "all" chain.
    for (AwarenessContact* r = l->all; r; r = r->nextAll)
        if (r == contact.record) {
            // Only the AI's bits are taken over, so flags the simulation has changed since the
            // copy survive. With bits 3, 4 and 9 as mask, a record of 0x11 and a copy of 0x208
            // give 0x01 | 0x208 = 0x209.
            r->flags = (r->flags & ~kAIBits) | (contact.flags & kAIBits);
            return;
        }
}

// Reverses the field mapping of Copy; the record address is not used.
void GameAIAwareness::UpdateContact(int32_t observerId, const AIAwarenessContact& contact)
{
    AwarenessMgr* a = Awareness();
    OrlSimController* observer = a ? Find(observerId) : nullptr;
    if (!observer) return;
    AwarenessContact report;
    report.position = contact.position;
    report.lastSeen = contact.firstStamp;
    report.stateTime = contact.secondStamp;
    report.value = contact.value;
    report.flags = contact.flags;
    report.contactId = contact.objectId;
    report.sourceId = contact.secondId;
    a->UpdateContact(observer, report);
}

bool GameAIAwareness::FindObject(int32_t objectId, AIAwarenessObject& out)
{
    OrlSimController* o = Find(objectId);
    if (!o) return false;
    // Resets the output so that fields not set for this kind of object keep their defaults.
    out = AIAwarenessObject{};
    out.position = *o->GetWorldPosition();
    out.destroyed = o->IsDestroyed();
    out.human = o->IsHuman();
    out.vehicle = o->IsVehicle();
    out.name = o->GetName() ? o->GetName()->CStr() : "";
    if (auto* h = out.human ? dynamic_cast<SimHuman*>(o) : nullptr) {
        out.company = h->GetCompanyIndex();
        // Captives, hostages and fleeing soldiers are the AI's own states.
        OrlAIMgr* ai = OrlAIMgr::Existing();
        const AISoldierController* s = ai ? ai->GetSoldierController(uint32_t(objectId)) : nullptr;
        // Without an AI manager or a soldier controller for this id, a human counts as still in
        // the fight.
        out.outOfFight = s && (s->IsNonCombatant() || s->IsFleeing());
    } else if (auto* v = out.vehicle ? dynamic_cast<SimVehicle*>(o) : nullptr) {
        out.turret = v->HasTurret();
        out.company = v->index;
    }
    // Tested apart from the human and vehicle branches; other objects keep the default owner.
    if (auto* p = dynamic_cast<SimProjectile*>(o)) out.ownerId = p->shooterId;
    return true;
}
