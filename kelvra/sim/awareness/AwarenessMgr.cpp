/*
 * Keeps a contact list for each human and vehicle, and for proximity explosives created later:
 * what it sees, hears or was told of, and where and when. Update drives it in a fixed order: room
 * sound graph, lists on first use, sense points, one sensing pass, a bounded teammate scan, then
 * the ageing out of transient records. Sensing narrows from distance and view cone to a sight ray,
 * with hearing as the fallback, and ends in a record being noticed, sighted or lost. An object
 * finds its list through the index in its streamValueB, so lists keep their positions while built.
 * Records come from one shared pool and hang in up to four chains of a list; a record has to leave
 * them all before it is returned. Messages and the stream form change the same lists between
 * updates.
 */
#include "sim/awareness/AwarenessMgr.h"

#include <cmath>
#include <cstdlib>
#include <istream>
#include <ostream>

#include "foundation/HvStreamIO.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/ISimRatingRules.h"
#include "sim/OrlSimController.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"
#include "sim/props/SimExplosive.h"
#include "world/HvQueryMarks.h"
#include "world/HvRayHit.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

// The game's awareness constants, at their defaults.
constexpr float kHearMoving = 2.0f, kHearRunning = 6.0f, kHearShuffling = 1.5f, kHearStill = 1.0f;
// Indexed by the listener's streamValueA, 0 to 4, and multiplied into the hearing range: a running
// target's 6.0 becomes 1.8 for a listener at 0 and 7.2 for one at 4.
constexpr float kListenerFactors[5] = {0.3f, 0.7f, 1.0f, 1.1f, 1.2f};
constexpr float kDifficulty0Sight = 0.75f;
// Share of the sight range lost per object the ray passes through: one leaves 0.6 of it, two leave
// 0.2, and three make it negative, so nothing is seen through three.
constexpr float kOccluderReduction = 0.4f;
constexpr float kDisabledTeammateRange = 7.5f;
// Nearer than this the direction an observer faces is not tested.
constexpr float kConeFreeRange = 3.0f;
constexpr int32_t kPostureProne = 2;
// The six sense-point bones, one per frame: "Head", "LCalf", "RCalf",
// "LBicep", "RBicep", "SpineMid".
constexpr int32_t kSenseBones[6] = {7, 19, 15, 11, 8, 3};
constexpr uint32_t kSightRayFlags = 0x1C10;

// A hook that is not installed answers false, so without hooks no rule blocks sensing and no
// observer counts as alert.
bool Hook(bool (*f)()) { return f && f(); }
bool Hook(bool (*f)(OrlSimController*), OrlSimController* o) { return f && f(o); }

// A proximity device (an explosive of item kind 1): the installed hook's
// answer, else the explosive's own.
bool ProximityExplosive(bool (*f)(OrlSimController*), OrlSimController* o)
{
    if (f) return f(o);
    const auto* e = dynamic_cast<const SimExplosive*>(o);
    return e && e->IsProximityDevice();
}

// Equal index makes two objects teammates unless one is a projectile; a projectile is therefore
// sensed as an outsider even by objects that share its index.
bool Teammates(OrlSimController* a, OrlSimController* b)
{
    return a->index == b->index && !a->IsProjectile() && !b->IsProjectile();
}

bool Sensible(OrlSimController* o) { return o->sensible != 0; }

} // namespace

AwarenessMgr::Hooks AwarenessMgr::s_hooks;

// Walks the same chain as Write, which stores this count ahead of the records; the two have to
// agree for Read to find the next list.
int32_t AwarenessContactList::CountAll() const
{
    int32_t n = 0;
    for (const AwarenessContact* r = all; r; r = r->nextAll) ++n;
    return n;
}

// A linear search. NoticeContact and RecordSighting ask it before linking, since putting a record
// into the current chain twice would close the chain into a loop.
bool AwarenessContactList::InCurrent(const AwarenessContact* r) const
{
    for (const AwarenessContact* c = current; c; c = c->nextCurrent)
        if (c == r) return true;
    return false;
}

// One pool for all managers, made on first call. The constructor calls it so that the pool is
// complete before the manager is; a manager with static storage is then destroyed first and can
// still return its records.
HvMemoryPool<AwarenessContact>& AwarenessMgr::Pool()
{
    static HvMemoryPool<AwarenessContact> pool("", 5, 5, 372);
    return pool;
}

AwarenessMgr::AwarenessMgr(OrlSimulationMgr* sim) : sim_(sim) { Pool(); }

// Clear gives the records back to the shared pool, and the handler records hold this pointer, so
// both have to go before the object does.
AwarenessMgr::~AwarenessMgr()
{
    Clear();
    UnregisterHandlers();
}

float AwarenessMgr::Now()
{
    const HvClock* clock = HvClock::Existing();
    return clock ? clock->gameTime : 0.0f;
}

// The list runs between a head and a tail node that are not objects to sense; an empty list, where
// the head is followed by the tail, gives null.
OrlSimController* AwarenessMgr::First() const
{
    if (!sim_) return nullptr;
    IOrlSimController* head = sim_->GetListHead();
    IOrlSimController* n = head ? head->GetNextObject() : nullptr;
    return n && n != sim_->GetListTail() ? n->GetOrlSimController() : nullptr;
}

// Reads sim_ as soon as c has a successor. Loops that start with First meet this, as First gives
// null without a simulation manager.
OrlSimController* AwarenessMgr::Next(OrlSimController* c) const
{
    OrlSimController* n = c ? c->nextObject : nullptr;
    return n && n != sim_->GetListTail() ? n : nullptr;
}

// ---- records and lists

AwarenessContact* AwarenessMgr::TakeRecord()
{
    AwarenessContact* r = Pool().Alloc();
    // A pooled record may have been used before; the reset clears old links, flags and times so
    // that callers set just what differs from the defaults.
    if (r) *r = AwarenessContact{};
    return r;
}

// Wipes the links, so a caller walking a chain has to read the next record before calling this,
// and the record must already be out of any chain that stays in use.
void AwarenessMgr::ReturnRecord(AwarenessContact* r)
{
    r->nextAll = r->nextCurrent = r->nextTransient = r->nextNewTeammate = nullptr;
    Pool().Release(r);
}

// The index is checked against the current count, so -1 and indices left over after FreeLists give
// null instead of a wrong list.
AwarenessContactList* AwarenessMgr::ListOf(OrlSimController* object) const
{
    if (!object) return nullptr;
    const int32_t i = object->streamValueB;
    return i >= 0 && i < lists_.Count() ? lists_[i] : nullptr;
}

const AwarenessContactList* AwarenessMgr::GetList(OrlSimController* observer) const { return ListOf(observer); }

// Matches contactId, not sourceId. Transient records carry a made-up contactId, so looking up an
// object's id does not find the sounds it made.
AwarenessContact* AwarenessMgr::Find(AwarenessContactList& list, int32_t id) const
{
    for (AwarenessContact* r = list.all; r; r = r->nextAll)
        if (r->contactId == id) return r;
    return nullptr;
}

AwarenessContact* AwarenessMgr::FindContact(OrlSimController* observer, int32_t objectId) const
{
    AwarenessContactList* list = ListOf(observer);
    return list ? Find(*list, objectId) : nullptr;
}

// Walks the links themselves rather than the records, so removing the first needs no special case;
// a record that is not in the chain leaves it unchanged.
void AwarenessMgr::RemoveFromCurrent(AwarenessContactList& list, AwarenessContact* r)
{
    for (AwarenessContact** p = &list.current; *p; p = &(*p)->nextCurrent) {
        if (*p == r) {
            *p = r->nextCurrent;
            r->nextCurrent = nullptr;
            return;
        }
    }
}

// Takes the record out of all four chains but does not release it; the caller follows with
// ReturnRecord. Releasing a record still linked somewhere would leave that chain pointing into the
// pool.
void AwarenessMgr::Unlink(AwarenessContactList& list, AwarenessContact* r)
{
    for (AwarenessContact** p = &list.all; *p; p = &(*p)->nextAll)
        if (*p == r) {
            *p = r->nextAll;
            break;
        }
    RemoveFromCurrent(list, r);
    AwarenessContact* previous = nullptr;
    for (AwarenessContact** p = &list.transient; *p; previous = *p, p = &(*p)->nextTransient)
        if (*p == r) {
            *p = r->nextTransient;
            // The tail has to step back with the removal, or the next append would hang on a
            // released record. From A, B, C, removing C makes B the tail; removing a sole record
            // makes it null.
            if (list.transientTail == r) list.transientTail = previous;
            break;
        }
    for (AwarenessContact** p = &list.newTeammates; *p; p = &(*p)->nextNewTeammate)
        if (*p == r) {
            *p = r->nextNewTeammate;
            break;
        }
}

// Appends at the end so that older records stay in front; ExpireTransients relies on that order to
// stop at the first record still young enough.
void AwarenessMgr::AppendTransient(AwarenessContactList& list, AwarenessContact* r)
{
    r->nextTransient = nullptr;
    if (list.transientTail) list.transientTail->nextTransient = r;
    else list.transient = r;
    list.transientTail = r;
}

void AwarenessMgr::FreeLists()
{
    for (int32_t i = 0; i < lists_.Count(); ++i) {
        AwarenessContactList* list = lists_[i];
        if (!list) continue;
        // The all chain holds each record of the list once, so walking it releases everything; the
        // other chains vanish with the list.
        for (AwarenessContact* r = list->all; r;) {
            AwarenessContact* next = r->nextAll;
            ReturnRecord(r);
            r = next;
        }
        delete list;
    }
    // A count of 0 also makes every index still stored in an object invalid for ListOf.
    lists_.SetSize(0);
}

void AwarenessMgr::AddList(OrlSimController* object)
{
    // The count before the append is the place the new list gets: with three lists present the
    // object receives index 3.
    object->streamValueB = lists_.Count();
    lists_.Append(new AwarenessContactList());
}

// ---- life cycle

void AwarenessMgr::Reset()
{
    // Does nothing when the handlers are already registered, so Reset can be repeated. The contact
    // lists and built_ are left as they are; Clear is what drops them.
    RegisterHandlers();
    propagation_.Clear();
    lastUpdateTime_ = -kInitialUpdateTime;
    lastTeammatePassTime_ = 0.0f;
    teammateCursor_ = teammateInner_ = nullptr;
}

// Drops the lists and restarts the counters, with built_ at 0 so that the next Update builds anew.
// The handlers stay registered and nextTransientId_ goes on from where it was.
void AwarenessMgr::Clear()
{
    FreeLists();
    lists_.SetCapacity(0);
    built_ = 0;
    lastTeammatePassTime_ = 0.0f;
    lastUpdateTime_ = -kInitialUpdateTime;
    frameCounter_ = 0;
    phase_ = 0;
    teammateCursor_ = teammateInner_ = nullptr;
    propagation_.Clear();
}

RoomSoundGraph& AwarenessMgr::GetPropagation()
{
    // A graph belongs to the world it was built for: a new scene, or rooms
    // loaded since, build it again.
    HvSimScene* scene = HvSimScene::Get();
    if (scene && (propagation_.GetScene() != scene || propagation_.GetRoomCount() != scene->rooms.Count()))
        propagation_.Build(scene);
    else if (!scene && propagation_.IsBuilt())
        propagation_.Clear();
    return propagation_;
}

// Numbers humans and vehicles in list order. Other objects get -1, which overwrites any index from
// an earlier build that would now name another object's list.
void AwarenessMgr::BuildLists()
{
    FreeLists();
    for (OrlSimController* c = First(); c; c = Next(c)) {
        if (c->IsHuman() || c->IsVehicle()) AddList(c);
        else c->streamValueB = -1;
    }
}

// Builds once, on the first Update after a Clear. Read sets built_ itself, so loaded lists are not
// replaced here.
void AwarenessMgr::EnsureBuilt()
{
    if (built_) return;
    BuildLists();
    built_ = 1;
}

// The order matters: door changes reach the sound graph before anything listens, lists exist
// before contacts are stored, and sense points are fresh before rays are cast at them. Two calls
// make one full round, since each sensing pass covers one direction of every pair.
void AwarenessMgr::Update()
{
    GetPropagation().ProcessUpdates();
    EnsureBuilt();
    // Advances on every second call, so both directions of a pair are tested against the same
    // bone. A full turn through the six bones takes twelve calls.
    if (!phase_) ++frameCounter_;
    RefreshSensePoints(frameCounter_);
    const float now = Now();
    lastUpdateTime_ = now;
    SensingPass();
    phase_ = !phase_;
    TeammatePass();
    lastTeammatePassTime_ = now;
    ExpireTransients();
}

// Gives each object the point others look for this frame. A human offers one bone at a time, so
// cover hiding part of the body hides some frames and not others; frame 8 gives 8 % 6 = 2, bone
// 15. Other objects use their aim point.
void AwarenessMgr::RefreshSensePoints(uint32_t frame)
{
    const int32_t bone = kSenseBones[frame % 6];
    for (OrlSimController* c = First(); c; c = Next(c)) {
        if (SimHuman* h = c->IsHuman() ? dynamic_cast<SimHuman*>(c) : nullptr) h->GetBoneWorldPosition(c->sensePoint, bone);
        else c->sensePoint = *c->GetAimPoint();
    }
}

// Visits each pair once and lets phase_ choose who observes, which halves the rays per call. With
// A, B, C, phase 0 tests A to B, A to C and B to C; phase 1 tests B to A, C to A and C to B.
void AwarenessMgr::SensingPass()
{
    for (OrlSimController* x = First(); x; x = Next(x)) {
        if (phase_) {
            // In this phase x is the target, so it has to be sensible and not disabled; in the
            // other phase the same test is put to y.
            if (x->IsDisabled() || !Sensible(x) || !(x->IsInWorld() || x->IsProjectile() || x->IsExplosive()))
                continue;
            for (OrlSimController* y = Next(x); y; y = Next(y)) {
                if (y->IsExplosive()) ObserveFromExplosive(y, x);
                else if (y->IsInWorld() && !y->IsDisabled()) CheckContact(y, x, false, true);
            }
        } else {
            if (!(x->IsExplosive() || x->IsInWorld()) || x->IsDisabled()) continue;
            for (OrlSimController* y = Next(x); y; y = Next(y)) {
                if (x->IsExplosive()) ObserveFromExplosive(x, y);
                else if (!y->IsDisabled() && Sensible(y) && (y->IsInWorld() || y->IsProjectile() || y->IsExplosive()))
                    CheckContact(x, y, false, true);
            }
        }
    }
}

// An explosive senses by distance alone, without cone, sight ray or hearing. Whether it may hold
// contacts at all is decided in NoticeContact.
void AwarenessMgr::ObserveFromExplosive(OrlSimController* e, OrlSimController* t)
{
    if ((*e->GetAimPoint() - t->sensePoint).Length() < kNoticingRange) NoticeContact(e, t);
    else LoseContact(e, t);
}

// Looks for disabled teammates, which SensingPass leaves out, with at most kTeammateChecks contact
// checks per call. The cursor pair carries the scan over several updates; a null teammateCursor_
// means a new scan begins.
void AwarenessMgr::TeammatePass()
{
    OrlSimController* c = teammateCursor_;
    OrlSimController* y = c ? teammateInner_ : nullptr;
    if (!c) {
        // Each list's newTeammates gathers the mates first seen during one scan. Dropping the
        // heads is enough, because RecordSighting links a record there just once, when it is
        // fresh.
        for (int32_t i = 0; i < lists_.Count(); ++i)
            if (lists_[i]) lists_[i]->newTeammates = nullptr;
        c = First();
    }
    if (!y) y = Next(c);
    int32_t checks = 0;
    // The scan keeps its place in both loops: a call that runs out of checks
    // resumes at the next pair, so more than five disabled teammates after
    // one soldier do not hold the scan at the same five for good.
    while (c && checks < kTeammateChecks) {
        for (; y && checks < kTeammateChecks; y = Next(y)) {
            if (!c->IsHuman() || !y->IsHuman() || !Teammates(c, y)) continue;
            // This case and the next exclude each other, as one needs y disabled and the other
            // needs it not to be, so a pair costs at most one check and the limit is not overshot.
            if (!c->IsDisabled() && c->IsInWorld() && y->IsDisabled() && Sensible(y)) {
                CheckContact(c, y, true, false);
                ++checks;
            }
            if (!y->IsDisabled() && y->IsInWorld() && c->IsDisabled() && Sensible(c)) {
                CheckContact(y, c, true, false);
                ++checks;
            }
        }
        // The loop has already stepped past the last pair checked, so a y left here is the next
        // pair to look at and has to be kept together with its c.
        if (y) break;
        c = Next(c);
        y = Next(c);
    }
    teammateChecks_ = checks;
    teammateCursor_ = c;
    teammateInner_ = c ? y : nullptr;
}

// Releases transient records once they are kTransientLife old. The chain is taken as oldest first,
// so the loop ends at the first younger record without looking at the rest.
void AwarenessMgr::ExpireTransients()
{
    const float now = Now();
    for (int32_t i = 0; i < lists_.Count(); ++i) {
        AwarenessContactList* list = lists_[i];
        if (!list) continue;
        while (list->transient && list->transient->lastSeen <= now - kTransientLife) {
            AwarenessContact* r = list->transient;
            Unlink(*list, r);
            ReturnRecord(r);
        }
        if (!list->transient) list->transientTail = nullptr;
    }
}

// ---- sensing

uint32_t AwarenessMgr::GetContactCategory(OrlSimController* object)
{
    if (!object) return 0;
    if (object->IsHuman()) return 1;
    if (object->IsVehicle()) return 2;
    if (object->IsProjectile()) return 4;
    // Reached after the projectile test, so an object that answers yes to both counts as category
    // 4.
    if (object->IsExplosive()) return ProximityExplosive(s_hooks.proximityExplosive, object) ? 8 : 9;
    return 0;
}

// True when target may not be sensed: everything while suspended, and player-controlled objects
// while players are hidden.
bool AwarenessMgr::RulesBlock(OrlSimController* target) const
{
    return Hook(s_hooks.suspended) || (Hook(s_hooks.playersHidden) && Hook(s_hooks.playerControlled, target));
}

// Builds the distance at which listener a hears b, then compares it with r, the gap between their
// bodies. A vehicle is heard at any r, so limiting the distance is the caller's part; a vehicle as
// listener hears nothing but other vehicles.
bool AwarenessMgr::CanHear(OrlSimController* a, OrlSimController* b, float r)
{
    if (RulesBlock(b)) return false;
    if (b->IsVehicle()) return true;
    if (a->IsVehicle() || !b->IsHuman()) return false;
    SimHuman* h = dynamic_cast<SimHuman*>(b);
    if (!h) return false;
    const uint32_t bits = h->currentState.actionFlags;
    float range, posture;
    if (bits & 0xF) {
        // Bit 0x10 wins over 0x20 when both are set.
        range = (bits & 0x10) ? kHearRunning : (bits & 0x20) ? kHearShuffling : kHearMoving;
        posture = 1.4f;
    } else {
        range = kHearStill;
        posture = 0.5f;
    }
    // Prone works both ways: moving, it raises 2.0 to 2.8; lying still, it lowers 1.0 to 0.5.
    if (h->motion && h->motion->posture == kPostureProne) range *= posture;
    if (b->streamValueA == 2 || b->streamValueA == 3) {
        const float s = sim_ ? sim_->GetStealthSkill(b) : 0.0f;
        // Skill 0 gives a factor of 1.5, skill 4 gives 1.0 and skill 8 gives 0.5.
        range *= (8.0f - s) * 0.125f + 0.5f;
    }
    // Keeps a streamValueA outside 0 to 4 from reading past the table; such a listener hears at
    // factor 1.
    const bool knownAlert = a->streamValueA >= 0 && a->streamValueA <= 4;
    const float listener = knownAlert ? kListenerFactors[a->streamValueA] : 1.0f;
    // Different rooms: how much of the range passes between them. The
    // factor is at most 1, so a target already out of the unscaled range
    // needs no search of the rooms.
    HvSimRoom* roomA = RoomSoundGraph::RoomOf(a, *a->GetWorldPosition());
    HvSimRoom* roomB = RoomSoundGraph::RoomOf(b, *b->GetWorldPosition());
    if (roomA != roomB && GetPropagation().IsBuilt()) {
        if (!(r < (knownAlert ? range * listener : range))) return false;
        // The member can be used directly, because the GetPropagation call in the condition has
        // just matched the graph to the current scene. Target b is the source here and a the
        // listener.
        range *= propagation_.GetAttenuationFactor(b, *b->GetWorldPosition(), a, *a->GetWorldPosition());
    }
    if (knownAlert) range *= listener;
    return r < range;
}

// Hearing as the second chance after sight failed. With loseOtherwise false an unheard target
// keeps whatever contact exists; with true it is lost.
void AwarenessMgr::NoticingFallback(OrlSimController* a, OrlSimController* b, float r, bool loseOtherwise)
{
    if (r < kNoticingRange && CanHear(a, b, r)) NoticeContact(a, b);
    else if (loseOtherwise) LoseContact(a, b);
}

// Decides whether a senses b, cheapest tests first: relation, distance, cone, reduced range, and
// at last the ray. The two flags say which relation this pass handles, so SensingPass and
// TeammatePass do not both work on a pair.
void AwarenessMgr::CheckContact(OrlSimController* a, OrlSimController* b, bool teammates, bool others)
{
    const bool mates = Teammates(a, b);
    if (mates ? !teammates : !others) return;
    const HvVector3 eye = *a->GetAimPoint();
    const HvVector3 d = b->sensePoint - eye;
    const float distance = d.Length();
    const float h2 = d.x * d.x + d.y * d.y;
    const HvSceneSettings* settings = HvSceneSettings::Get();
    const float radius = settings ? settings->bodyRadius : 0.35f;
    // Horizontal gap between the two bodies, not their centres, and at least 0.5: with radius
    // 0.35, centres 3.0 apart give 2.3. The result r serves hearing and the near tests, while
    // distance from eye to sense point serves sight.
    const float hr = std::fmax(std::sqrt(h2) - 2.0f * radius, 0.5f);
    const float dz = b->GetWorldPosition()->z - a->GetWorldPosition()->z;
    const float r = std::sqrt(hr * hr + dz * dz);
    // Nearly straight above or below there is no usable horizontal direction, and the cone test
    // would divide by almost zero, so hearing alone decides. Teammates keep their state.
    if (h2 <= 0.0001f) {
        if (!mates) {
            if (CanHear(a, b, r)) NoticeContact(a, b);
            else LoseContact(a, b);
        }
        return;
    }
    const float sightRange = sim_ ? sim_->GetSightRange() : 0.0f;
    float range = sightRange;
    bool inRange = false;
    bool alert = false;
    if (mates) {
        // Teammates skip cone, light and difficulty; for a disabled one this fixed range takes the
        // place of the sight range.
        if (b->IsDisabled()) range = kDisabledTeammateRange;
        inRange = r <= range;
    } else {
        HvVector3 facing = *a->GetOrientation();
        facing.z = 0.0f;
        const float fl = facing.Length();
        if (fl > 0.0f) facing = facing * (1.0f / fl);
        alert = a->IsHuman() && Hook(s_hooks.alertObserver, a);
        // Stays 1 inside kConeFreeRange, so a near target loses no range for being off to the
        // side.
        float c = 1.0f;
        bool inCone = true;
        if (r >= kConeFreeRange) {
            HvVector3 toB(d.x, d.y, 0.0f);
            const float tl = std::sqrt(h2);
            toB = toB * (1.0f / tl);
            c = toB.x * facing.x + toB.y * facing.y;
            // c is the cosine of the horizontal angle to the target. An alert observer covers the
            // whole half space in front; others need c to reach their own limit scale0.
            inCone = alert ? c > 0.0f : c >= a->scale0;
        }
        if (!inCone) {
            NoticingFallback(a, b, r, true);
            return;
        }
        ISimRatingRules* rules = ISimRatingRules::Installed();
        const int32_t difficulty = rules ? rules->GetDifficulty() : 1;
        if (difficulty == 0 && !alert) range *= kDifficulty0Sight;
        // This first test applies to the focus object too, and it bounds the others even where
        // their factors would lengthen the range.
        if (distance > range) {
            NoticingFallback(a, b, r, true);
            return;
        }
        // The object already in focus keeps the full range. For others the factors multiply: 100
        // with sight and visibility factors of 1, c of 0.5 and a light factor of 0.25, whose root
        // is 0.5, leaves 25.
        if (a->focusObject != b) {
            range *= a->sightFactor * b->visibilityFactor * c;
            if (a->IsHuman() && !alert) {
                SimHuman* ah = dynamic_cast<SimHuman*>(a);
                // Night vision ignores darkness. The floor of 0 keeps a negative light factor from
                // giving a NaN, which would pass the range comparison that follows.
                if (!(ah && ah->IsNightVisionOn())) range *= std::sqrt(std::fmax(b->lightFactor, 0.0f));
            }
        }
        if (distance > range) {
            NoticingFallback(a, b, r, true);
            return;
        }
        inRange = true;
    }
    // The sight ray.
    bool blocked = true;
    HvRayHit hit;
    // Without a view room or with zero distance no ray is cast, and the target counts as blocked.
    if (a->viewRoom && distance > 0.0f) {
        if (b->IsVehicle()) b->queryMark = HvQueryMarks()[1] + 1;
        ++rayCount_;
        blocked = a->viewRoom->RayCast(HvRay(eye, d * (1.0f / distance)), &hit, distance, a, kSightRayFlags, 6, 8);
    }
    if (blocked) {
        AwarenessContact* rec = FindContact(a, b->GetObjectId());
        // A blocked ray concerns just this frame's bone, so it clears one sight bit rather than
        // the contact. With no bit set, an outsider may still be heard, and a teammate is left
        // alone.
        if (rec && rec->SightBits()) ClearSighting(a, b, frameCounter_);
        else if (!mates) NoticingFallback(a, b, r, false);
        return;
    }
    const int32_t n = hit.passThroughCount;
    // Each pass-through shortens the range: 50 with one leaves 30, so a target at 35 is not seen,
    // and with two 10 remains. A clear ray uses the range result from above.
    const bool seen = n > 0 ? range * (1.0f - kOccluderReduction * float(n)) >= distance : inRange;
    if (!seen) {
        if (mates) LoseContact(a, b);
        else NoticingFallback(a, b, r, true);
        return;
    }
    // Measured against the plain sight range, not the one cut by light, angle or difficulty. An
    // alert observer's sightings all count as close, which raises the level to 2 instead of 1.
    const bool close = sightRange * b->closeRangeFactor >= distance || alert;
    RecordSighting(a, b, b->sensePoint, close, mates, frameCounter_, AwarenessContact::kInSight);
}

// Stores b as sensed without being seen: at its world position, not a bone, and in state kSensed.
// A record that already exists is reused and keeps its stateTime.
void AwarenessMgr::NoticeContact(OrlSimController* a, OrlSimController* b)
{
    const bool placed = a->IsInWorld() || (a->IsExplosive() && ProximityExplosive(s_hooks.proximityExplosive, a));
    if (!placed || a->IsDisabled() || RulesBlock(b)) return;
    AwarenessContactList* list = ListOf(a);
    if (!list) return;
    AwarenessContact* r = Find(*list, b->GetObjectId());
    const bool fresh = !r;
    if (fresh) {
        r = TakeRecord();
        if (!r) return;
        r->nextAll = list->all;
        list->all = r;
        r->stateTime = Now();
        r->flags &= ~AwarenessContact::kHandled;
    }
    const bool inCurrent = !fresh && list->InCurrent(r);
    r->SetCategory(GetContactCategory(b));
    r->position = *b->GetWorldPosition();
    r->lastSeen = Now();
    r->SetState(AwarenessContact::kSensed);
    r->RaiseLevel(1);
    // Sets the first sight bit although nothing was seen, so that a heard contact also ends
    // through ClearSighting, on a blocked frame whose number divides by 6.
    r->flags |= AwarenessContact::kUpdated | (1u << AwarenessContact::kSightShift);
    r->contactId = r->sourceId = b->GetObjectId();
    r->value = 0.0f;
    // A contact that was lost left the current chain but still has its record, so it is linked in
    // again here.
    if (!inCurrent) {
        r->nextCurrent = list->current;
        list->current = r;
    }
    r->flags |= AwarenessContact::kNotTeammate;
    r->flags &= ~AwarenessContact::kBit12;
}

// Stores a sighting of b at the bone seen. The record is found or made first and joins the current
// chain at most once, whichever way it existed before.
void AwarenessMgr::RecordSighting(OrlSimController* a, OrlSimController* b, const HvVector3& point, bool close,
                                  bool teammates, uint32_t frame, uint32_t state)
{
    if (!a->IsInWorld() || a->IsDisabled() || RulesBlock(b)) return;
    AwarenessContactList* list = ListOf(a);
    if (!list) return;
    AwarenessContact* r = Find(*list, b->GetObjectId());
    const bool fresh = !r;
    if (fresh) {
        r = TakeRecord();
        if (!r) return;
        r->nextAll = list->all;
        list->all = r;
    }
    // stateTime marks the start of the sighting, so it restarts, and kHandled is cleared, on
    // entering sight but not while sight goes on.
    if (fresh || r->State() < AwarenessContact::kInSight) {
        r->stateTime = Now();
        r->flags &= ~AwarenessContact::kHandled;
    }
    const bool inCurrent = !fresh && list->InCurrent(r);
    r->SetCategory(GetContactCategory(b));
    r->position = point;
    r->lastSeen = Now();
    r->SetState(state);
    r->RaiseLevel(close ? 2 : 1);
    r->contactId = r->sourceId = b->GetObjectId();
    // One bit per bone: frame 9 sets the fourth bit, as 9 % 6 = 3. The contact stays in sight
    // while any of the six remains.
    r->flags |= AwarenessContact::kUpdated | (1u << (AwarenessContact::kSightShift + frame % 6));
    r->value = 0.0f;
    if (!inCurrent) {
        r->nextCurrent = list->current;
        list->current = r;
    }
    if (teammates) {
        r->flags &= ~(AwarenessContact::kNotTeammate | AwarenessContact::kBit12);
        // Known mates are not announced again, which also keeps a record from entering this chain
        // twice.
        if (fresh) {
            r->nextNewTeammate = list->newTeammates;
            list->newTeammates = r;
        }
    } else {
        r->flags |= AwarenessContact::kNotTeammate;
        r->flags &= ~AwarenessContact::kBit12;
    }
}

// Moves a contact to kLost but keeps its record, with the last position and time, in the all
// chain. Calling it for an unknown or already lost target changes nothing.
void AwarenessMgr::LoseContact(OrlSimController* a, OrlSimController* b)
{
    if (!a->IsInWorld()) return;
    AwarenessContactList* list = ListOf(a);
    AwarenessContact* r = list ? Find(*list, b->GetObjectId()) : nullptr;
    if (!r || r->State() <= AwarenessContact::kLost) return;
    r->SetState(AwarenessContact::kLost);
    r->contactId = r->sourceId = b->GetObjectId();
    r->value = 0.0f;
    r->flags &= ~AwarenessContact::kSightMask;
    r->flags |= AwarenessContact::kUpdated;
    RemoveFromCurrent(*list, r);
}

// Takes back the sight of one bone and loses the contact with the last bit. With bits 0 and 3 set,
// a blocked frame 9 leaves bit 0 and the contact stands; a blocked frame 12 then ends it.
void AwarenessMgr::ClearSighting(OrlSimController* a, OrlSimController* b, uint32_t frame)
{
    if (!a->IsInWorld()) return;
    AwarenessContactList* list = ListOf(a);
    AwarenessContact* r = list ? Find(*list, b->GetObjectId()) : nullptr;
    if (!r || r->State() <= AwarenessContact::kLost) return;
    r->flags &= ~(1u << (AwarenessContact::kSightShift + frame % 6));
    if (!r->SightBits()) LoseContact(a, b);
}

// Merges a contact passed on by someone else into a's list. The record enters the all chain but
// not the current one, which holds what a senses itself.
void AwarenessMgr::UpdateContact(OrlSimController* a, const AwarenessContact& report)
{
    AwarenessContactList* list = ListOf(a);
    if (!list) return;
    AwarenessContact* r = Find(*list, report.sourceId);
    // What the observer sees or senses itself outranks a report, and so does newer knowledge.
    if (r && (r->State() == AwarenessContact::kSensedCurrent || r->State() == AwarenessContact::kInSight ||
              report.lastSeen < r->lastSeen))
        return;
    if (!r) {
        r = TakeRecord();
        if (!r) return;
        r->nextAll = list->all;
        list->all = r;
    }
    r->stateTime = Now();
    r->flags &= ~AwarenessContact::kHandled;
    r->position = report.position;
    // The time of arrival, not the report's own lastSeen; a later report older than this moment is
    // therefore refused by the test above.
    r->lastSeen = Now();
    r->SetState(AwarenessContact::kReported);
    r->SetCategory(report.Category());
    r->RaiseLevel(report.Level());
    r->value = report.value;
    r->flags |= AwarenessContact::kUpdated;
    r->contactId = report.contactId;
    r->sourceId = report.sourceId;
}

// Adds a new record on every call without looking for an old one, so two sounds from one source
// stay two contacts until ExpireTransients removes them.
void AwarenessMgr::AddTransient(OrlSimController* observer, OrlSimController* source, const HvVector3& position,
                                uint32_t category, float value)
{
    AwarenessContactList* list = ListOf(observer);
    if (!list || !source) return;
    AwarenessContact* r = TakeRecord();
    if (!r) return;
    r->nextAll = list->all;
    list->all = r;
    AppendTransient(*list, r);
    r->stateTime = r->lastSeen = Now();
    r->flags &= ~AwarenessContact::kHandled;
    r->position = position;
    r->SetState(AwarenessContact::kSensed);
    r->SetCategory(category);
    r->RaiseLevel(1);
    r->value = value;
    r->flags |= AwarenessContact::kUpdated;
    // A counter running downwards gives each transient its own contactId, so it does not merge
    // with the contact for the source object; sourceId still names that object.
    r->contactId = nextTransientId_--;
    r->sourceId = source->GetObjectId();
}

// Compares index directly, so unlike in Teammates a projectile with the listener's index is left
// out too.
void AwarenessMgr::AddHeardContact(OrlSimController* listener, OrlSimController* source, const HvVector3& position,
                                   uint32_t category, float loudness)
{
    if (!listener || !source || listener->index == source->index || !Sensible(source) || RulesBlock(source)) return;
    AddTransient(listener, source, position, category, loudness);
}

// Tests neither index nor the hiding rules, so events from the observer's own side of the index
// comparison are recorded as well.
void AwarenessMgr::AddEventContact(OrlSimController* observer, OrlSimController* source, const HvVector3& position,
                                   bool flag)
{
    AddTransient(observer, source, position, flag ? 9 : 3, 100.0f);
}

void AwarenessMgr::AddMarkedEventContact(OrlSimController* observer, OrlSimController* source,
                                         const HvVector3& position)
{
    AddTransient(observer, source, position, 7, 100.0f);
}

// Called back by the sound graph for a listener. Source and place are not arguments; they come
// from the members EmitSound set for the duration of its call.
void AwarenessMgr::Heard(void* self, OrlSimController* listener, float loudness)
{
    auto* m = static_cast<AwarenessMgr*>(self);
    m->AddHeardContact(listener, m->emitting_, m->emittedAt_, 5, loudness);
}

// One sound at a time: emitting_ also bars a sound raised from within the callback, which would
// overwrite the source and position Heard is still reading.
void AwarenessMgr::EmitSound(const HvString& name, OrlSimController* source)
{
    if (name.Length() == 0 || !source || emitting_) return;
    const HvVector3* at = source->GetAimPoint();
    if (!at) return;
    emitting_ = source;
    emittedAt_ = *at;
    GetPropagation().HearSound(source, name, emittedAt_, &AwarenessMgr::Heard, this);
    // Has to be reset after the call, or every later sound would be refused.
    emitting_ = nullptr;
}

void AwarenessMgr::NotifyPortalOpened(OrlSimController* object)
{
    if (built_ && object) GetPropagation().ScheduleUpdate(object, true);
}

// ---- messages

int32_t AwarenessMgr::RegisterHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // Without a message manager registered_ stays 0, so a later call can still register.
    if (!router || registered_) return 0;
    router->RegisterProcessor(kMsgObjectDeleted,
                              new HvGameMessageHandler<AwarenessMgr>(this, &AwarenessMgr::HandleObjectDeleted), 0,
                              true);
    router->RegisterProcessor(kMsgObjectCreated,
                              new HvGameMessageHandler<AwarenessMgr>(this, &AwarenessMgr::HandleObjectCreated), 0,
                              true);
    router->RegisterProcessor(kMsgIdChanged,
                              new HvGameMessageHandler<AwarenessMgr>(this, &AwarenessMgr::HandleIdChanged), 0, true);
    router->RegisterProcessor(kMsgDoor, new HvGameMessageHandler<AwarenessMgr>(this, &AwarenessMgr::HandleDoor), 0,
                              true);
    registered_ = 1;
    return 0;
}

void AwarenessMgr::UnregisterHandlers()
{
    if (!registered_) return;
    // Cleared before the manager is looked up, so a missing one does not leave this marked as
    // registered.
    registered_ = 0;
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!router) return;
    for (uint16_t id : {kMsgObjectDeleted, kMsgObjectCreated, kMsgIdChanged, kMsgDoor})
        router->UnregisterProcessor(id, this);
}

void AwarenessMgr::HandleObjectDeleted(HvGameMessage* m)
{
    if (!m || !m->GetParam(0)) return;
    const int32_t id = static_cast<int32_t>(m->GetParamU32(0));
    // Both cursors are bare pointers and must not outlive their object. Losing the outer one
    // starts a new scan; losing the inner one alone repeats the outer object's row from its first
    // pair.
    if (teammateCursor_ && teammateCursor_->GetObjectId() == id) teammateCursor_ = nullptr;
    if (teammateInner_ && teammateInner_->GetObjectId() == id) teammateInner_ = nullptr;
    for (int32_t i = 0; i < lists_.Count(); ++i) {
        AwarenessContactList* list = lists_[i];
        if (!list) continue;
        for (AwarenessContact* r = list->all; r;) {
            // Read now, because ReturnRecord wipes the link.
            AwarenessContact* next = r->nextAll;
            // Transients made by the deleted object have their own contactId and stay until they
            // expire. The object's own list also stays, since removing it would shift the index of
            // every later one.
            if (r->contactId == id) {
                Unlink(*list, r);
                ReturnRecord(r);
            }
            r = next;
        }
    }
}

void AwarenessMgr::HandleObjectCreated(HvGameMessage* m)
{
    OrlSimController* c = m ? dynamic_cast<OrlSimController*>(m->GetParam(0)) : nullptr;
    // Before the lists are built nothing may be appended, as BuildLists would free it again and
    // number the objects anew.
    if (!c || !built_ || !c->IsExplosive() || !ProximityExplosive(s_hooks.proximityExplosive, c)) return;
    if (ListOf(c)) return;
    // Read refuses more than kMaxLists lists, so staying within the limit keeps the state
    // loadable.
    if (lists_.Count() >= kMaxLists) return;
    AddList(c);
}

// Follows an object to its new id. Its ordinary contacts are set to lost and have to be sensed
// again; transients just get the new sourceId.
void AwarenessMgr::HandleIdChanged(HvGameMessage* m)
{
    if (!m || m->GetParamCount() < 2) return;
    const int32_t from = static_cast<int32_t>(m->GetParamU32(0)), to = static_cast<int32_t>(m->GetParamU32(1));
    for (int32_t i = 0; i < lists_.Count(); ++i) {
        AwarenessContactList* list = lists_[i];
        if (!list) continue;
        for (AwarenessContact* r = list->all; r; r = r->nextAll) {
            if (r->sourceId == from) r->sourceId = to;
            if (r->contactId == from) {
                if (r->State() > AwarenessContact::kLost) {
                    r->SetState(AwarenessContact::kLost);
                    r->value = 0.0f;
                    r->flags &= ~AwarenessContact::kSightMask;
                    r->flags |= AwarenessContact::kUpdated;
                    // Changes nextCurrent links alone, so the walk along nextAll can go on.
                    RemoveFromCurrent(*list, r);
                }
                r->contactId = r->sourceId = to;
            }
        }
    }
}

// A door opens or closes (door id, requester, open): the boolean is the
// message's last parameter.
void AwarenessMgr::HandleDoor(HvGameMessage* m)
{
    if (!m || m->GetParamCount() < 2 || !m->GetParam(0)) return;
    const HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    auto* door = objects ? dynamic_cast<OrlSimController*>(
                               objects->GetGameObject(static_cast<int32_t>(m->GetParamU32(0))))
                         : nullptr;
    // Taken from the end, so messages with and without the requester both work; the count of at
    // least 2 keeps this from being the door id.
    HvObject* open = m->GetParam(m->GetParamCount() - 1);
    if (!door || !door->IsDoor() || !open) return;
    GetPropagation().ScheduleUpdate(door, open->AsBool());
}

// Returns whether the command is known here, not whether it worked: setAlert with bad arguments
// returns true and changes nothing.
bool AwarenessMgr::RunConsoleCommand(const std::string& name, const std::vector<std::string>& args)
{
    if (name != "setAlert") return false;
    if (args.size() != 1 || args[0].empty()) return true;
    char* end = nullptr;
    const long v = std::strtol(args[0].c_str(), &end, 10);
    // The whole argument has to be a number from 0 to 3, so "2x" is refused. The value goes to
    // every object, where it picks the listener factor: 0 hears at 0.3, 2 at 1.0.
    if (*end != '\0' || v < 0 || v > 3) return true;
    for (OrlSimController* c = First(); c; c = Next(c)) c->streamValueA = int32_t(v);
    return true;
}

// ---- stream form

void AwarenessMgr::Write(std::ostream& out) const
{
    // Unbuilt lists are stored as this single byte; Read then leaves the building to the next
    // Update.
    WriteLE<uint8_t>(out, built_);
    if (!built_) return;
    WriteLE<int32_t>(out, nextTransientId_);
    WriteLE<int32_t>(out, lists_.Count());
    for (int32_t i = 0; i < lists_.Count(); ++i) {
        const AwarenessContactList* list = lists_[i];
        // A missing list is written as an empty one, so the lists after it keep their index.
        WriteLE<int32_t>(out, list ? list->CountAll() : 0);
        for (const AwarenessContact* r = list ? list->all : nullptr; r; r = r->nextAll) {
            // Four zero words stand where the chain links would be. Read skips them and rebuilds
            // the chains from the state; with them a record takes 52 bytes, which kRecordBytes has
            // to match.
            for (int k = 0; k < 4; ++k) WriteLE<uint32_t>(out, 0);
            WriteLE<float>(out, r->position.x);
            WriteLE<float>(out, r->position.y);
            WriteLE<float>(out, r->position.z);
            WriteLE<float>(out, r->lastSeen);
            WriteLE<float>(out, r->stateTime);
            WriteLE<float>(out, r->value);
            uint32_t flags = r->flags;
            // kSensed covers both noticed contacts in the current chain and transients outside it.
            // The written copy marks the former as kSensedCurrent, as Read could not tell them
            // apart otherwise; the live record is unchanged.
            if (r->State() == AwarenessContact::kSensed && list->InCurrent(r))
                flags = (flags & ~AwarenessContact::kStateMask) | AwarenessContact::kSensedCurrent;
            WriteLE<uint32_t>(out, flags);
            WriteLE<int32_t>(out, r->contactId);
            WriteLE<int32_t>(out, r->sourceId);
        }
    }
}

// Replaces all lists from the stream. Objects are not touched, so their streamValueB must already
// hold the indices that were valid at Write.
void AwarenessMgr::Read(std::istream& in)
{
    uint8_t built = 0;
    if (!ReadLE(in, built)) return;
    if (!built) {
        built_ = 0;
        return;
    }
    int32_t nextId = 0, count = 0;
    // Up to here nothing has been freed, so a stream that ends in the header leaves the lists as
    // they were.
    if (!ReadLE(in, nextId) || !ReadLE(in, count)) return;
    FreeLists();
    // Stays 0 until all is read, so after a failure the next Update builds new lists instead of
    // using partial ones.
    built_ = 0;
    auto fail = [&] {
        FreeLists();
        in.setstate(std::ios::failbit);
    };
    // Each list needs at least the 4 bytes of its record count, so a damaged count is caught
    // before any list is allocated.
    if (count < 0 || count > kMaxLists || !HvStreamHolds(in, uint64_t(count), 4)) return fail();
    for (int32_t i = 0; i < count; ++i) {
        int32_t records = 0;
        if (!ReadLE(in, records) || records < 0 || !HvStreamHolds(in, uint64_t(records), kRecordBytes))
            return fail();
        auto* list = new AwarenessContactList();
        // Appended before it is filled, so that a failure in the middle frees it and its records
        // along with the rest.
        lists_.Append(list);
        for (int32_t k = 0; k < records; ++k) {
            uint32_t links[4];
            AwarenessContact v;
            bool ok = true;
            for (uint32_t& l : links) ok = ok && ReadLE(in, l);
            ok = ok && ReadLE(in, v.position.x) && ReadLE(in, v.position.y) && ReadLE(in, v.position.z) &&
                 ReadLE(in, v.lastSeen) && ReadLE(in, v.stateTime) && ReadLE(in, v.value) && ReadLE(in, v.flags) &&
                 ReadLE(in, v.contactId) && ReadLE(in, v.sourceId);
            if (!ok) return fail();
            AwarenessContact* r = TakeRecord();
            if (!r) return fail();
            *r = v;
            r->nextAll = list->all;
            list->all = r;
        }
        // The other chains are derived from the state once all records are linked. Records go in
        // at the front, so A, B, C in the stream are walked here as C, B, A.
        for (AwarenessContact* r = list->all; r; r = r->nextAll) {
            switch (r->State()) {
            case AwarenessContact::kInSight:
                r->nextCurrent = list->current;
                list->current = r;
                break;
            case AwarenessContact::kSensed:
                AppendTransient(*list, r);
                break;
            case AwarenessContact::kSensedCurrent:
                r->nextCurrent = list->current;
                list->current = r;
                // The mark exists for the stream; in memory the contact goes back to plain
                // kSensed, now told apart by being in the current chain.
                r->SetState(AwarenessContact::kSensed);
                break;
            default:
                break;
            }
        }
    }
    nextTransientId_ = nextId;
    // Set last, and it keeps EnsureBuilt from replacing the loaded lists.
    built_ = 1;
    propagation_.Clear(); // the doors as they now stand, on the graph's next use
}
