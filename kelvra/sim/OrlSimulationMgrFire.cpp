// The simulation manager's side of shooting: the authoritative resolution of
// a shot (405) into misses, surface hits and object hits, their application
// on every peer (407, 408, 409), bullets that go on through what they hit,
// impact effects, the wake of a shot, projectiles, explosives, the use of
// objects and the relays of a weapon's state changes.
//
// Who may send what: a message that names a shooter or a hit object acts
// only when it is local, comes from that object's owner or comes from the
// server (AcceptsFromOwner). Impact effects (410) and the server's relays
// carry no object of their sender and come from the server alone.
//
// The global generator's draws are part of the behaviour: three per pellet,
// two per deflection, one per pass-through surface with bit 0x8, one for a
// projectile choice between chicken and squirrel.
#include <cfloat>
#include <chrono>
#include <cmath>
#include <string>

#include "data/GunFile.h"
#include "data/InventoryItem.h"
#include "data/OrlDataMgr.h"
#include "data/ProjectileFile.h"
#include "foundation/HvGeometry.h"
#include "foundation/HvLog.h"
#include "foundation/HvMath.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvRandom.h"
#include "foundation/HvRay.h"
#include "scene/rooms/HvRoom.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/IOrlSoundMgr.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/ISimCombatServices.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/SimServerPost.h"
#include "sim/human/SimHuman.h"
#include "world/HvPolygonModel.h"
#include "world/HvRayHit.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

constexpr uint8_t kServer = HvSimulationMgr::kServerGroup;
constexpr uint8_t kFiringStateKind = 7;
constexpr float kImpactBound = 512.0f;
// One tolerance serves two tests: NearZero applies it to each component of a vector, and
// HandleLaunchProjectile applies it to a launch speed to tell whether the sender left the speed
// open.
constexpr float kNearZero = 1e-6f;

// The game constants' forward axis.
const HvVector3 kForward(1.0f, 0.0f, 0.0f);

// A parameter that is absent or holds no float triple gives a default vector instead of a read
// through null, so handlers need only check the parameter count before they call this.
HvVector3 Vec(const HvGameMessage* m, int32_t i)
{
    const HvObject* p = m->GetParam(i);
    const float* f = p ? p->AsFloat3() : nullptr;
    return f ? HvVector3(f[0], f[1], f[2]) : HvVector3();
}

// Tests each component by itself and takes no root. A vector of (1e-6, 1e-6, 1e-6) still counts as
// zero although its length is about 1.7e-6.
bool NearZero(const HvVector3& v)
{
    return std::fabs(v.x) <= kNearZero && std::fabs(v.y) <= kNearZero && std::fabs(v.z) <= kNearZero;
}

// Impacts outside the map's square draw nothing (strict bounds).
bool InImpactBounds(const HvVector3& p)
{
    return p.x > -kImpactBound && p.x < kImpactBound && p.y > -kImpactBound && p.y < kImpactBound;
}

// Takes over the caller's reference: the message is released here whether or not a router exists,
// so the caller must not touch it afterwards. Any peer may post this way, while ServerPost goes
// through PostIfLocalRole. A relation other than 0, 1 or 2 is treated as 3.
void PostToRelation(HvGameMessage* m, uint8_t relation)
{
    switch (relation) {
    case 0: m->SetRecipientsRelation0(kServer); break;
    case 1: m->SetRecipientsRelation1(kServer); break;
    case 2: m->SetRecipientsRelation2(kServer); break;
    default: m->SetRecipientsRelation3(kServer); break;
    }
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
    m->Release();
}

// Server-posted to relation 1 or 3, optionally without one player.
void ServerPost(HvGameMessage* m, uint8_t relation, bool flush, int32_t without = -1)
{
    if (relation == 3) m->SetRecipientsRelation3(kServer);
    else m->SetRecipientsRelation1(kServer);
    // The player is taken out only after the relation has set the recipients, since there is
    // nobody to remove before that. A negative value leaves the recipients as they are.
    if (without >= 0) m->RemoveRecipient(static_cast<int8_t>(without));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(kServer, m, flush);
    m->Release();
}

// A process without a rules manager counts as the server, so the branches that check and relay run
// there too.
bool IsServerPeer()
{
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return !rules || rules->IsLocalPlayerOfGroup(kServer);
}

bool IsFiringBlockedState()
{
    const HvGameStateMgr* states = HvGameStateMgr::Existing();
    return states && states->GetCurrentLevel3() == kFiringStateKind;
}

bool IsDedicated()
{
    ISimCombatServices* s = ISimCombatServices::Installed();
    return s && s->IsDedicatedServer();
}

// The rotation that turns forward onto d, applied to local, normalised.
HvVector3 AimTurn(const HvVector3& forward, const HvVector3& d, const HvVector3& local)
{
    // The local vector is an offset written in the frame of the forward axis. With forward
    // (1,0,0), a local (1, 0.1, 0) comes out as d tilted sideways by a slope of 0.1. A result of
    // zero length is returned unscaled, which avoids a division by zero.
    HvVector3 out;
    HvQuaternionFromTwoVectors(forward, d).RotateVector(out, local);
    const float n = out.LengthSquared();
    return n > 0.0f ? out * (1.0f / std::sqrt(n)) : out;
}

uint8_t MaterialCode(const HvModelPolygon* polygon)
{
    const uint8_t* record = polygon ? polygon->GetMaterial() : nullptr;
    return record ? record[0] : 0;
}

// (material << 8) | room id; a surface passed through sets bit 15. Maps with
// more rooms than the low byte can name are refused at load.
uint16_t ImpactCode(const HvModelPolygon* polygon, const HvSimRoom* room, bool passedThrough)
{
    // Material 0x12 in room 5 gives 0x1205, and 0x9205 when the bullet passed through.
    // HandleImpactEffect takes the room from the low byte and strips the pass-through bit with
    // 0x7F before it asks for the sound. Without a room the low byte is 0.
    uint8_t material = MaterialCode(polygon);
    if (passedThrough) material |= 0x80;
    return static_cast<uint16_t>((material << 8) | ((room ? room->id : 0) & 0xFF));
}

// The cast gives null for an empty slot as well as for an item that is no firearm, so callers test
// one result for both cases.
const GunFile* GunOf(InventoryItem* item)
{
    const FirearmItem* firearm = dynamic_cast<const FirearmItem*>(item);
    return firearm ? firearm->GetGun() : nullptr;
}

// Builds the head that the shot messages share: shooter in parameter 0, item in parameter 1.
// Callers append from index 2, and the handlers read by those fixed positions, so the order of the
// AddParam calls is part of the format. The caller owns the returned message and must post and
// release it.
HvGameMessage* ShotMessage(uint16_t id, int32_t shooter, int8_t item)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    if (!m) return nullptr;
    m->AddParam(HvLong::Create(shooter));
    m->AddParam(HvChar::Create(item));
    return m;
}

// Filters before posting, so an impact without a usable normal or outside the square costs no
// message. The parameters go in the order HandleImpactEffect reads them: point, normal, code. That
// handler takes a routed impact from the server alone.
void PostImpact(const HvVector3& point, const HvVector3& normal, uint16_t code)
{
    if (NearZero(normal) || !InImpactBounds(point)) return;
    HvGameMessage* m = HvGameMessage::Create(OrlSimulationMgr::kMsgImpactEffect);
    if (!m) return;
    m->AddParam(HvFloat3::Create(point));
    m->AddParam(HvFloat3::Create(normal));
    m->AddParam(HvUShort::Create(code));
    PostToRelation(m, 1);
}

// The surfaces a cast passed through up to where it ended.
void SurfacePass(const HvRayHit& hit, float distance)
{
    for (int32_t i = 0; i < hit.records.Count(); ++i) {
        const HvPassThroughHit& r = hit.records[i].passThrough;
        // The cast may record surfaces that lie behind the point where it ended; those were not
        // reached and leave no mark. For a cast that found nothing the callers pass FLT_MAX, so no
        // surface is dropped.
        if (r.distance > distance) continue;
        const uint32_t mask = r.polygon ? r.polygon->maskWord : 0;
        // Bit 0x8 wins over the other bits: such a surface gives a puff on one draw in five and
        // otherwise nothing. The draw belongs to this branch alone, so moving it out would shift
        // the generator's sequence for all that follows.
        if (mask & 0x8) {
            if (g_HvRandom.NextInt() % 5 == 0) {
                HvGameMessage* m = HvGameMessage::Create(OrlSimulationMgr::kMsgPassThroughPuff);
                if (!m) continue;
                m->AddParam(HvFloat3::Create(r.point));
                PostToRelation(m, 0);
            }
        } else if ((mask & 0x10) || !(mask & 0x4)) {
            // Without bit 0x8, a mask of 0x4 alone leaves no mark, 0x14 does because 0x10
            // overrides 0x4, and 0 does too. A record without a polygon has mask 0 and so is
            // marked, with material 0.
            PostImpact(r.point, r.normal, ImpactCode(r.polygon, r.room, true));
        }
    }
}

// What the log tells of the shots: the first kLoggedImpacts impacts drawn and
// surface hits taken from the network, each with its place in 1/64 units (a
// firefight draws thousands; the first show where the marks came from).
constexpr int32_t kLoggedImpacts = 40;

// Rounds to the nearest step, halves away from zero: 1.5 becomes 96 and -0.01 becomes -1. The log
// lines then carry whole numbers only.
int32_t Sixty4ths(float v) { return static_cast<int32_t>(std::lround(v * 64.0f)); }

// The count stops at one past the limit. Calls 1 to 40 return true; call 41 raises the count from
// 40 to 41, writes the closing line and returns false; later calls leave at the first test. The
// closing line therefore appears once and the count cannot overflow.
bool MayLog(int32_t& count)
{
    if (count > kLoggedImpacts) return false;
    if (++count <= kLoggedImpacts) return true;
    HvLog::Line("OrlSimulationMgr: further impacts and surface hits are not logged");
    return false;
}

// Both log functions draw on this one count: after 30 impacts only 10 surface hits can still be
// logged.
int32_t g_loggedShots = 0;

void LogImpact(const HvVector3& p, uint16_t code, bool fromNetwork)
{
    if (!MayLog(g_loggedShots)) return;
    HvLog::Line("OrlSimulationMgr: impact drawn at ", Sixty4ths(p.x), ",", Sixty4ths(p.y), ",", Sixty4ths(p.z),
                " in room ", static_cast<int32_t>(code & 0xFF), fromNetwork ? ", sent by the server" : ", made here");
}

void LogSurfaceHit(const HvGameMessage& m, int32_t shooter, const HvVector3& p)
{
    if (!MayLog(g_loggedShots)) return;
    HvLog::Line("OrlSimulationMgr: player ", static_cast<int32_t>(m.GetSender()), "'s soldier ", shooter,
                " struck a surface at ", Sixty4ths(p.x), ",", Sixty4ths(p.y), ",", Sixty4ths(p.z));
}

} // namespace

// A message that was not routed arose on this peer and passes. A routed one needs the rules
// manager to tell who the server's player is; without it the message is refused.
bool OrlSimulationMgr::AcceptsFromServer(const HvGameMessage* message)
{
    if (!message) return false;
    if (!message->IsRouted()) return true;
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules && message->GetSender() == rules->GetGroupPlayer(kServer);
}

bool OrlSimulationMgr::AcceptsFromOwner(const HvGameMessage* message, const HvGameObject* object)
{
    if (!message || !object) return false;
    if (AcceptsFromServer(message)) return true;
    // Only routed messages get this far, since AcceptsFromServer has already let local ones
    // through. The owner is the one this peer has on record, so after a change of control the
    // former owner's messages are refused as soon as the new owner is set here.
    return message->GetSender() == object->GetOwnerPlayer();
}

// Gives null alike for an absent parameter, no object manager, an unknown id and an object of
// another class. Handlers can thus turn away a bad id with a single test.
OrlSimController* OrlSimulationMgr::FindObject(HvGameMessage* message, int32_t param) const
{
    const HvObject* p = message ? message->GetParam(param) : nullptr;
    if (!p || !mGameObjectMgr) return nullptr;
    return dynamic_cast<OrlSimController*>(mGameObjectMgr->GetGameObject(p->AsLong()));
}

// Turns one shot into messages and applies nothing itself: a launch for projectile weapons,
// otherwise one result per pellet (missed, surface or object) and then a single shot-fired
// message. Parameters are shooter, item, origin and aim. An item that is no firearm, or a firearm
// without a gun record, ends the shot before any random draw.
void OrlSimulationMgr::HandleResolveShot(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 4) return;
    OrlSimController* shooter = FindObject(message, 0);
    if (!shooter || !AcceptsFromOwner(message, shooter)) return;
    const int8_t item = message->GetParam(1)->AsChar();
    InventoryItem* held = shooter->GetInventoryItem(item); // bounds-checked by the object
    const GunFile* gun = GunOf(held);
    if (!gun) return;
    const HvVector3 origin = Vec(message, 2);
    const HvVector3 aim = Vec(message, 3);
    const int32_t id = shooter->GetObjectId();

    if (gun->weaponMotionType == 4 || gun->weaponMotionType == 5) {
        if (HvGameMessage* launch = ShotMessage(kMsgLaunchProjectile, id, item)) {
            launch->AddParam(HvFloat3::Create(origin));
            launch->AddParam(HvFloat3::Create(aim));
            // A speed of zero makes HandleLaunchProjectile take the initial velocity from the
            // projectile's own record.
            launch->AddParam(HvFloat::Create(0.0f));
            PostToRelation(launch, 2);
        }
        if (!IsServerPeer()) {
            if (HvGameMessage* fired = ShotMessage(kMsgShotFired, id, item)) {
                fired->AddParam(HvFloat3::Create(aim));
                PostToRelation(fired, 0);
            }
        }
        return;
    }

    const HvSceneSettings* settings = HvSceneSettings::Get();
    const HvVector3 forward = settings ? settings->forwardAxis : kForward;
    // A shooter without a room cannot cast, so each of his pellets is reported as missed.
    HvSimRoom* room = shooter->room;
    // The hit messages are delivered as they are posted, and their handlers
    // cast rays of their own: each handler keeps its own record.
    HvRayHit hit;
    for (uint32_t pellet = 0; pellet < gun->projectileCount; ++pellet) {
        // The three draws stand in separate statements because C++ does not fix the order in which
        // operands or arguments are evaluated. Merged into one expression, the same seed could
        // give another pattern.
        const float r1 = g_HvRandom.NextFloat();
        const float r2 = g_HvRandom.NextFloat();
        const float r3 = g_HvRandom.NextFloat();
        // The radius is a slope relative to a forward length of 1. With a spread of 0.04 and r1 =
        // r2 = 0.5 it is 0.04 * 0.75 = 0.03. As the product of two fractions tends to be small,
        // pellets gather toward the rim rather than the centre.
        const float radius = gun->projectileSpread * (1.0f - r1 * r2);
        const float theta = 2.0f * kHvPi * r3;
        HvVector3 local(1.0f, radius * std::cos(theta), radius * std::sin(theta));
        local = local * (1.0f / std::sqrt(local.LengthSquared()));
        const HvVector3 d = AimTurn(forward, aim, local);

        // The record is reused for each pellet. If its list were not emptied first, SurfacePass
        // would mark the surfaces of the previous pellet again.
        hit.records.SetSizeNoCopy(0);
        hit.Clear();
        const bool found = room && room->RayCast(HvRay(origin, d), &hit, FLT_MAX, shooter, 0x2002, 1, 1);
        OrlSimController* target = found ? dynamic_cast<OrlSimController*>(hit.object) : nullptr;
        // A hit with neither object nor polygon counts as a miss. A hit object that is no
        // OrlSimController fits none of the three branches, so that pellet posts no result, though
        // the surfaces it crossed are still marked below.
        if (!found || (!hit.object && !hit.polygon)) {
            if (HvGameMessage* missed = ShotMessage(kMsgShotMissed, id, item)) {
                // The messages carry the aim of the whole shot, not the pellet's scattered
                // direction d. Receivers therefore alert bystanders along the line the shooter
                // pointed, while the hit point shows where the pellet went.
                missed->AddParam(HvFloat3::Create(aim));
                PostToRelation(missed, 2);
            }
        } else if (!hit.object) {
            if (HvGameMessage* surface = ShotMessage(kMsgSurfaceHit, id, item)) {
                surface->AddParam(HvFloat3::Create(origin));
                surface->AddParam(HvFloat3::Create(aim));
                surface->AddParam(HvFloat3::Create(hit.point));
                surface->AddParam(HvFloat3::Create(hit.normal));
                surface->AddParam(HvUShort::Create(ImpactCode(hit.polygon, hit.room, false)));
                PostToRelation(surface, 2);
            }
        } else if (target) {
            // Must come before the post: the hit message is delivered at once, and its handler
            // should find the target's bounds up to date.
            if (target->BoundsDirty()) target->UpdateWorldBounds();
            if (HvGameMessage* struck = ShotMessage(kMsgObjectHit, id, item)) {
                struck->AddParam(HvFloat3::Create(aim));
                struck->AddParam(HvLong::Create(target->GetObjectId()));
                struck->AddParam(HvULong::Create(hit.hitCode));
                // A human target makes a message of five parameters, any other target one of
                // seven. HandleObjectHit works out the point and normal on a human itself and
                // refuses a shorter message for anything else.
                if (!target->IsHuman()) {
                    struck->AddParam(HvFloat3::Create(hit.point));
                    struck->AddParam(HvFloat3::Create(hit.normal));
                }
                PostToRelation(struck, 2);
            }
        }
        SurfacePass(hit, found ? hit.distance : FLT_MAX);
    }

    // Sent once per shot, however many pellets there were, even none. It follows the hit messages
    // because HandleShotFired uses up the round, while the hit handlers ask CanFireItem: in this
    // order they judge the weapon as it was before the shot. Recipients are cleared first, then
    // set to the server and this peer alone.
    if (HvGameMessage* fired = ShotMessage(kMsgShotFired, id, item)) {
        fired->AddParam(HvFloat3::Create(aim));
        fired->SetRecipients(0);
        fired->AddServerRecipient();
        fired->AddRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(fired, false);
        fired->Release();
    }
}

// Draws the mark and alerts those near the bullet's path. Parameters 2 to 6 are origin, aim,
// point, normal and impact code, in the order HandleResolveShot adds them.
void OrlSimulationMgr::HandleSurfaceHit(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 7 || IsFiringBlockedState() || !IsReplicationEnabled()) return;
    OrlSimController* shooter = FindObject(message, 0);
    if (!shooter || !AcceptsFromOwner(message, shooter)) return;
    if (!shooter->CanFireItem(message->GetParam(1)->AsChar())) return;
    const HvVector3 origin = Vec(message, 2);
    const HvVector3 direction = Vec(message, 3);
    const HvVector3 point = Vec(message, 4);
    if (message->IsRouted()) LogSurfaceHit(*message, message->GetParam(0)->AsLong(), point);
    PostImpact(point, Vec(message, 5), message->GetParam(6)->AsUShort());
    // The reach ends at the surface, so soldiers well behind the struck wall are not alerted. A
    // point within 0.01 of the origin leaves no path worth testing and alerts nobody.
    const float distance = std::sqrt((origin - point).LengthSquared());
    if (distance > 0.01f) AlertNearbyToShot(shooter, origin, direction, distance);
}

void OrlSimulationMgr::HandleShotMissed(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 3 || IsFiringBlockedState() || !IsReplicationEnabled()) return;
    OrlSimController* shooter = FindObject(message, 0);
    if (!shooter || !AcceptsFromOwner(message, shooter)) return;
    const int8_t item = message->GetParam(1)->AsChar();
    if (!shooter->CanFireItem(item)) return;
    HvVector3 muzzle;
    // The miss message carries no origin, so the alert starts at the muzzle as this peer places
    // it. Nothing stopped the bullet, hence the fixed reach of 500 instead of a measured distance.
    shooter->GetMuzzleFlashPoint(&muzzle, item);
    AlertNearbyToShot(shooter, muzzle, Vec(message, 2), 500.0f);
}

// Judges a reported hit against this peer's own state before applying it: the shooter must be able
// to fire, the target must be in range, and for another peer's shooter the line must be open. Only
// then is damage applied and the bullet carried on. The sender supplies the hit code and the aim,
// but the distance is measured here.
void OrlSimulationMgr::HandleObjectHit(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 5 || IsFiringBlockedState() || !IsReplicationEnabled()) return;
    OrlSimController* shooter = FindObject(message, 0);
    OrlSimController* target = FindObject(message, 3);
    if (!shooter || !target || !AcceptsFromOwner(message, shooter)) return;
    const int8_t item = message->GetParam(1)->AsChar();
    if (!shooter->CanFireItem(item)) return;
    const GunFile* gun = GunOf(shooter->GetInventoryItem(item));
    // Without a gun record the range is 0, and the range test below then ends the hit unless the
    // muzzle lies exactly at the target point.
    const float range = gun ? gun->maxRange : 0.0f;
    const HvVector3 aim = Vec(message, 2);
    const uint32_t hitCode = message->GetParamU32(4);
    const bool human = target->IsHuman();
    if (!human && message->GetParamCount() < 7) return;

    HvVector3 muzzle;
    shooter->GetMuzzleFlashPoint(&muzzle, item);
    // The point comes from this peer's copy of the target, so distance and range follow where the
    // target stands here. For a human the hit code alone selects the point; other objects also use
    // the point that was sent.
    const HvVector3 targetPoint = human ? target->GetPartPoint(hitCode) : target->GetHitPoint(hitCode, Vec(message, 5));
    const float distance = std::sqrt((targetPoint - muzzle).LengthSquared());
    if (range < distance) return; // beyond the gun's range: no hit, no alert

    bool blocked = false;
    if (!shooter->IsLocallyOwned() && distance > 0.0f && shooter->room) {
        // A copy of another peer's shooter: the line to the target must be open.
        const HvVector3 u = (targetPoint - muzzle) * (1.0f / distance);
        HvRayHit line;
        // The cast stops at the target's distance, so nothing behind it can block. Finding nothing
        // means the line is open, and so does finding the target itself first.
        if (shooter->room->RayCast(HvRay(muzzle, u), &line, distance, shooter, 2, 1, 0) && line.object != target)
            blocked = true;
    }
    if (!blocked) {
        const HvVector3 point = human ? targetPoint : Vec(message, 5);
        const HvVector3 normal = human ? aim * -1.0f : Vec(message, 6);
        // A fresh bullet starts with full power, and ApplyRayHit leaves in this variable what
        // remains. Zero or less means that the bullet stopped in the target.
        float power = 1.0f;
        const uint16_t gunId = shooter->GetInventoryItem(item) ? shooter->GetInventoryItem(item)->GetCatalogueId() : 0;
        target->ApplyRayHit(shooter, gunId, hitCode, distance, point, normal, muzzle, aim, power);
        // A dedicated server applies the first hit but does not follow the bullet further.
        // Elsewhere it goes on from the target point with the target ignored, since the next cast
        // would otherwise strike the same body again. With 0.75 power left, the deflection reaches
        // up to 0.25 to each side.
        if (power > 0.0f && !IsDedicated() && target->room) {
            const HvVector3 d = DeflectDirection(aim, 1.0f, power);
            ContinueBullet(shooter, item, targetPoint, d, target, target->room, power);
        }
    }
    // Stands outside the blocked test: a shot whose line was closed does no damage but is still
    // noticed along its path.
    if (distance > 0.01f) AlertNearbyToShot(shooter, muzzle, aim, distance);
}

// Here a is the power before the object and b the power after it. The more was lost, the wider the
// spread: from 1.0 to 0.6 gives s = 0.4, so y and z lie within 0.4 of a forward length of 1. With
// no loss s is 0 and the bullet goes straight on.
HvVector3 OrlSimulationMgr::DeflectDirection(const HvVector3& d, float a, float b)
{
    const float s = a != 0.0f ? 1.0f - b / a : 1.0f; // a bullet without power before spreads widest
    // z is drawn before y, each in its own statement. Swapping them would send the same seed's
    // bullets elsewhere.
    const float z = g_HvRandom.RangeFloat(-s, s);
    const float y = g_HvRandom.RangeFloat(-s, s);
    return AimTurn(kForward, d, HvVector3(1.0f, y, z));
}

void OrlSimulationMgr::ContinueBullet(OrlSimController* shooter, int8_t item, const HvVector3& start,
                                      const HvVector3& d, OrlSimController* pierced, HvSimRoom* room, float power)
{
    // Each pass through an object costs power; an object that leaves the
    // power unchanged is never hit twice (the pierced object is ignored), so
    // the chain ends with the objects along the line. The depth bound keeps a
    // faulty hit application that never takes power from recursing forever.
    constexpr int32_t kMaxPierces = 32;
    // A null shooter or an empty slot gives id 0, and the bullet still flies on.
    const uint16_t gunId = shooter && shooter->GetInventoryItem(item) ? shooter->GetInventoryItem(item)->GetCatalogueId() : 0;
    HvVector3 from = start, dir = d;
    HvRayHit hit;
    for (int32_t pass = 0; room && pass < kMaxPierces; ++pass) {
        hit.records.SetSizeNoCopy(0);
        hit.Clear();
        const bool found = room->RayCast(HvRay(from, dir), &hit, FLT_MAX, pierced, 0x2002, 1, 1);
        OrlSimController* object = found ? dynamic_cast<OrlSimController*>(hit.object) : nullptr;
        bool goesOn = false;
        HvVector3 point, nextDir;
        // The next stretch must start in the room where this one struck, which can differ from the
        // room it started in. If the hit names no room, the loop stays in the current one.
        HvSimRoom* nextRoom = hit.room;
        // A bullet that comes back to its own shooter ends there: it does no damage, and it leaves
        // no mark because the hit still has an object.
        if (object && object != shooter) {
            // For a human the record's second point is used, and it also becomes the start of the
            // next stretch; other objects use the plain hit point and its normal. A human's normal
            // is simply the reverse of the flight direction.
            point = object->IsHuman() ? hit.secondPoint : hit.point;
            const HvVector3 normal = object->IsHuman() ? dir * -1.0f : hit.normal;
            // Kept because ApplyRayHit changes power, and the deflection needs both values. A fall
            // from 0.8 to 0.4 gives a spread of 1 - 0.4 / 0.8 = 0.5, so the loss counts relative
            // to this stretch and not to the first shot.
            const float before = power;
            object->ApplyRayHit(shooter, gunId, hit.hitCode, hit.distance, point, normal, from, dir, power);
            if (power > 0.0f) {
                nextDir = DeflectDirection(dir, before, power);
                goesOn = true;
            }
        } else if (found && !hit.object && hit.polygon) {
            PostImpact(hit.point, hit.normal, ImpactCode(hit.polygon, hit.room, false));
        }
        // Comes before the return so that surfaces crossed on the last stretch are marked as well.
        SurfacePass(hit, found ? hit.distance : FLT_MAX);
        if (!goesOn) return;
        from = point;
        dir = nextDir;
        pierced = object;
        room = nextRoom ? nextRoom : room;
    }
}

// Puts a sphere of radius r around each soldier of another company and reports a contact when the
// bullet's line passes through it. Birds take part on different terms: they get the whole line,
// and Startle does the rest.
void OrlSimulationMgr::AlertNearbyToShot(OrlSimController* shooter, const HvVector3& origin,
                                         const HvVector3& direction, float reach)
{
    if (!shooter) return;
    float r = 4.0f;
    if (shooter->IsHuman()) {
        const SimHuman* h = dynamic_cast<const SimHuman*>(shooter);
        // The silencer is looked up on the item the human has selected now, not on the item named
        // in the message. The smaller radius means that a silenced bullet must pass within 1 unit
        // instead of 4 to be noticed.
        const GunFile* gun = h ? GunOf(shooter->GetInventoryItem(h->currentState.itemIndex)) : nullptr;
        if (gun && gun->silenced) r = 1.0f;
    }
    // Compared with a squared length, so no root is needed per soldier. With r = 4 and a reach of
    // 20 the limit is 24 * 24 = 576: a soldier 30 units down the line is left out although the ray
    // itself would cross his sphere.
    const float limit = (r + reach) * (r + reach);
    ISimHuman* shooterFace = shooter->GetSimHuman();
    // A shooter that is no human gets side -1, so soldiers of every company with another index can
    // notice its fire.
    const int32_t side = shooterFace ? shooterFace->GetCompanyIndex() : -1;
    ISimCombatServices* services = ISimCombatServices::Installed();
    // The list runs between two end markers that are not real objects, so the walk starts after
    // the head and stops at the tail.
    for (OrlSimController* c = listHead_.nextObject; c && c != &listTail_; c = c->nextObject) {
        ISimHuman* h = c->GetSimHuman();
        if (h && h->GetCompanyIndex() != side && !c->detached && !c->IsDestroyed()) {
            const HvVector3 p = *c->GetWorldPosition();
            float t1 = 0.0f, t2 = 0.0f;
            if ((p - origin).LengthSquared() < limit && IntersectRaySphere(origin, direction, p, r, t1, t2)) {
                if (services) services->AddShotContact(c, shooter, origin);
            }
        } else if (!h && c->IsBird() && !c->IsDestroyed()) {
            c->Startle(origin, direction, reach);
        }
    }
}

// Turns the server's impact into a drawn-impact message and plays its sound. The room is found
// again from the low byte of the code, because a pointer to it would mean nothing on another peer.
void OrlSimulationMgr::HandleImpactEffect(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 3 || !AcceptsFromServer(message)) return;
    const HvVector3 normal = Vec(message, 1);
    if (NearZero(normal)) return;
    const uint16_t code = message->GetParam(2)->AsUShort();
    HvSimScene* scene = HvSimScene::Get();
    HvSimRoom* room = scene ? scene->FindRoomById(code & 0xFF) : nullptr;
    HvGameMessage* drawn = HvGameMessage::Create(kMsgImpactDrawn);
    if (!drawn) return;
    drawn->AddParam(HvFloat3::Create(Vec(message, 0)));
    drawn->AddParam(HvFloat3::Create(normal));
    drawn->AddParam(HvUShort::Create(code));
    // The hit node goes as its node interface, which the effects check: the
    // render room's content node, in world space as the point is. An impact
    // code whose room the scene does not hold sends none, and the effects
    // make nothing.
    HvRoom* drawnRoom = room ? room->RenderRoom() : nullptr;
    HvNodeInterface* hit = drawnRoom ? drawnRoom->contentNode.AsInterface() : nullptr;
    drawn->AddParam(HvVoidPtr::Create(static_cast<void*>(hit)));
    PostToRelation(drawn, 0);
    // The impact is heard where it is drawn, a tenth of a second on.
    if (IOrlSoundMgr* sound = IOrlSoundMgr::Existing())
        sound->PlayBulletImpact((code >> 8) & 0x7Fu, Vec(message, 0), code & 0xFF, 0.1f);
    // Routed can be logged as sent by the server because AcceptsFromServer has already turned away
    // any other sender.
    LogImpact(Vec(message, 0), code, message->IsRouted());
}

// The server checks that the shot is allowed, passes it on and then applies it; another peer only
// checks that the item exists, then applies it. Both end in ConsumeShot followed by UseItem, which
// keeps ammunition and animation in step across peers.
void OrlSimulationMgr::HandleShotFired(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 3) return;
    OrlSimController* shooter = FindObject(message, 0);
    if (!shooter || !AcceptsFromOwner(message, shooter)) return;
    const int8_t item = message->GetParam(1)->AsChar();
    const HvVector3 direction = Vec(message, 2);
    if (IsServerPeer()) {
        if (IsFiringBlockedState() || !IsReplicationEnabled() || !shooter->CanFireItem(item)) return;
        if (HvGameMessage* relay = ShotMessage(kMsgShotFired, shooter->GetObjectId(), item)) {
            relay->AddParam(HvFloat3::Create(direction));
            relay->SetRecipientsRelation1(kServer);
            // The owner needs no copy, since HandleResolveShot already addressed the shot to his
            // own peer. This peer is left out because it applies the shot below; a copy returning
            // here would be relayed once more.
            relay->RemoveRecipient(static_cast<int8_t>(shooter->GetOwnerPlayer()));
            relay->RemoveLocalRecipient();
            if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(kServer, relay, false);
            relay->Release();
        }
    } else if (!shooter->GetInventoryItem(item)) {
        return; // the item index must name an item of the shooter
    }
    const HvString name = shooter->ConsumeShot(item);
    // An empty name means that there is no fire event to report, but the item is still used.
    if (name.Length() > 0)
        if (ISimCombatServices* services = ISimCombatServices::Installed()) services->AddFireEvent(name, shooter);
    shooter->UseItem(item, direction);
}

// Settles what is launched, then how fast, then creates it. The order matters: the kind may be
// replaced on the way, and a speed left at zero is read from the record of the final kind.
void OrlSimulationMgr::HandleLaunchProjectile(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 5 || !IsReplicationEnabled() || IsFiringBlockedState()) return;
    OrlSimController* shooter = FindObject(message, 0);
    if (!shooter || !AcceptsFromOwner(message, shooter)) return;
    const int8_t item = message->GetParam(1)->AsChar();
    InventoryItem* held = shooter->GetInventoryItem(item);
    if (!held) return;
    const HvVector3 position = Vec(message, 2);
    const HvVector3 direction = Vec(message, 3);
    float speed = message->GetParam(4)->AsFloat();
    uint16_t projectile = 0;
    const bool thrown = held->IsThrownItem();
    if (thrown) {
        if (!shooter->CanThrowItem(item)) return;
        projectile = held->GetCatalogueId();
    } else {
        const FirearmItem* firearm = dynamic_cast<const FirearmItem*>(held);
        if (!firearm || !shooter->CanFireItem(item)) return;
        projectile = firearm->projectileId;
        const GunFile* gun = firearm->GetGun();
        // Only motion type 5 throws a blast backwards, and only when a blast record is loaded and
        // the shooter has a room. It starts half a unit behind the launch point: from (10,0,1)
        // with direction (1,0,0) it begins at (9.5,0,1) and runs toward (-1,0,0).
        if (gun && gun->weaponMotionType == 5 && backBlastRecord_ && shooter->room)
            FloodDirectionalExplosion(shooter, shooter, nullptr, shooter->room, shooter->room,
                                      position - direction * 0.5f, direction * -1.0f, *backBlastRecord_);
    }
    OrlDataMgr* data = OrlDataMgr::Existing();
    if (chickenRun_ || kiteSwitch_) {
        // With one switch on the choice is fixed: chickenRun_ alone gives the chicken, kiteSwitch_
        // alone the squirrel. With both on in a network game the platoon value decides, 3 giving
        // the chicken and 4 the squirrel, so a platoon keeps to one kind. A value of 0, or none at
        // all, falls back to a random draw.
        bool chicken = chickenRun_ && !kiteSwitch_;
        if (chickenRun_ && kiteSwitch_) {
            int32_t value = 0;
            ISimCombatServices* services = ISimCombatServices::Installed();
            if (shooter->IsHuman() && IsMultiplayerGame() && services &&
                services->GetShooterPlatoonValue(shooter->GetObjectId(), value) && value != 0)
                chicken = (value % 2) != 0;
            else
                chicken = g_HvRandom.NextBool();
        }
        // Replaces thrown items as well as gun projectiles. Without a data manager the weapon's
        // own projectile stays.
        if (data) projectile = data->FindProjectileIndex(HvString(chicken ? "chicken.prj" : "squirrel.prj"));
    }
    if (std::fabs(speed) <= kNearZero) {
        const ProjectileFile* record = data ? data->GetProjectile(projectile) : nullptr;
        speed = record ? record->initialVelocity : 0.0f;
    }
    // Direction is multiplied as it came, so it should have unit length for speed to be the true
    // speed. A shooter outside any room passes room id 0.
    CreateProjectile(projectile, position, direction * speed, shooter->GetObjectId(),
                     shooter->room ? shooter->room->id : uint16_t(0), 0);
    // Guns, and anything launched by a vehicle, report a fired shot from here. A throw by anyone
    // else does not; for a soldier driven by the AI the server tells the combat services instead
    // that the throw is done.
    if (shooter->IsVehicle() || !thrown) {
        if (HvGameMessage* fired = ShotMessage(kMsgShotFired, shooter->GetObjectId(), item)) {
            fired->AddParam(HvFloat3::Create(direction));
            PostToRelation(fired, 2);
        }
    } else if (shooter->IsHuman() && shooter->IsAIControlled() && IsServerPeer()) {
        if (ISimCombatServices* services = ISimCombatServices::Installed()) services->OnThrowDone(shooter);
    }
}

// The object here is the one wounded, not the shooter, so a wound is accepted from the victim's
// owner or the server. HandleBulletHit follows the same rule.
void OrlSimulationMgr::HandleWound(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 6) return;
    OrlSimController* object = FindObject(message, 0);
    if (!object || !AcceptsFromOwner(message, object)) return;
    object->ApplyWound(message->GetParam(1)->AsUChar(), message->GetParam(2)->AsUChar(), Vec(message, 3),
                       Vec(message, 4), message->GetParam(5)->AsInt());
}

void OrlSimulationMgr::HandleBulletHit(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 6) return;
    OrlSimController* object = FindObject(message, 0);
    if (!object || !AcceptsFromOwner(message, object)) return;
    object->ApplyBulletHit(message->GetParamU32(1), message->GetParam(2)->AsUChar(), Vec(message, 3), Vec(message, 4),
                           Vec(message, 5));
}

void OrlSimulationMgr::HandleFireBlockEnded(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 1) return;
    OrlSimController* object = FindObject(message, 0);
    // The id must name a human.
    if (!object || !object->IsHuman() || !AcceptsFromOwner(message, object)) return;
    object->ClearFireBlock();
}

void OrlSimulationMgr::HandleMagazineChange(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 3 || !IsReplicationEnabled()) return;
    OrlSimController* human = FindObject(message, 0);
    if (!human || !human->IsHuman() || !AcceptsFromOwner(message, human)) return;
    const uint16_t magazine = message->GetParam(1)->AsUShort();
    bool refill = message->GetParam(2)->AsBool();
    if (IsServerPeer()) {
        // The server overwrites the sender's refill flag with its own view of the soldier's
        // ammunition, and both the relay and the change made here use that value. A peer cannot
        // grant itself a refill on other machines.
        refill = human->HasUnlimitedAmmunition();
        if (HvGameMessage* relay = HvGameMessage::Create(kMsgMagazineChange)) {
            relay->AddParam(HvLong::Create(human->GetObjectId()));
            relay->AddParam(HvUShort::Create(magazine));
            relay->AddParam(HvBool::Create(refill));
            relay->SetRecipientsRelation3(kServer);
            relay->RemoveRecipient(static_cast<int8_t>(human->GetOwnerPlayer()));
            relay->RemoveLocalRecipient(); // applied here already; back here it would relay again
            if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(relay, false);
            relay->Release();
        }
    }
    // The peer that owns the soldier does not act on this message, or its magazine would be
    // changed by a message about its own soldier. The fire mode, fire and reload handlers keep the
    // same rule.
    if (!human->IsLocallyOwned()) human->ChangeMagazine(magazine, refill);
}

// Applies the mode to a soldier owned elsewhere, then, on the server alone, passes it to the other
// peers. A relayed copy is accepted there because its sender is the server.
void OrlSimulationMgr::HandleFireModeChange(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 2) return;
    OrlSimController* human = FindObject(message, 0);
    if (!human || !human->IsHuman() || !AcceptsFromOwner(message, human)) return;
    const uint8_t mode = message->GetParam(1)->AsUChar();
    if (!human->IsLocallyOwned()) human->ChangeFireMode(mode);
    if (!IsServerPeer()) return;
    if (HvGameMessage* relay = HvGameMessage::Create(kMsgFireModeChange)) {
        relay->AddParam(HvLong::Create(human->GetObjectId()));
        relay->AddParam(HvUChar::Create(mode));
        relay->SetRecipientsRelation3(kServer);
        relay->RemoveRecipient(static_cast<int8_t>(human->GetOwnerPlayer()));
        relay->RemoveLocalRecipient(); // applied here already; back here it would relay again
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(relay, false);
        relay->Release();
    }
}

void OrlSimulationMgr::HandleFireWeapon(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 1 || IsFiringBlockedState() || !IsReplicationEnabled()) return;
    OrlSimController* object = FindObject(message, 0);
    if (!object || !AcceptsFromOwner(message, object)) return;
    // A destroyed object cannot fire unless it is a gun. HandleReload makes no such exception.
    if (object->IsDestroyed() && !object->IsGun()) return;
    if (!object->IsLocallyOwned()) object->Fire();
    if (!IsServerPeer()) return;
    if (HvGameMessage* relay = HvGameMessage::Create(kMsgFireWeapon)) {
        relay->AddParam(HvLong::Create(object->GetObjectId()));
        relay->SetRecipientsRelation3(kServer);
        relay->RemoveRecipient(static_cast<int8_t>(object->GetOwnerPlayer()));
        relay->RemoveLocalRecipient(); // applied here already; back here it would relay again
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(relay, false);
        relay->Release();
    }
    // Reached on the server only, and only for a human under a player's control; soldiers driven
    // by the AI do not count as pulling a trigger.
    if (object->IsHuman() && !object->IsAIControlled())
        if (ISimCombatServices* services = ISimCombatServices::Installed()) services->OnTriggerPulled(object);
}

// Does not ask IsFiringBlockedState, unlike firing, so a reload still goes through while shots are
// held back.
void OrlSimulationMgr::HandleReload(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 1 || !IsReplicationEnabled()) return;
    OrlSimController* object = FindObject(message, 0);
    if (!object || object->IsDestroyed() || !AcceptsFromOwner(message, object)) return;
    if (!object->IsLocallyOwned()) object->Reload();
    if (!IsServerPeer()) return;
    if (HvGameMessage* relay = HvGameMessage::Create(kMsgReload)) {
        relay->AddParam(HvLong::Create(object->GetObjectId()));
        relay->SetRecipientsRelation3(kServer);
        relay->RemoveRecipient(static_cast<int8_t>(object->GetOwnerPlayer()));
        relay->RemoveLocalRecipient(); // applied here already; back here it would relay again
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(relay, false);
        relay->Release();
    }
}

void OrlSimulationMgr::HandlePlaceExplosive(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 4 || !IsReplicationEnabled()) return;
    OrlSimController* object = FindObject(message, 0);
    if (!object || !AcceptsFromOwner(message, object)) return;
    const int8_t item = message->GetParam(1)->AsChar();
    InventoryItem* held = object->GetInventoryItem(item);
    if (!held || !held->IsHandHeldItem() || !object->CanPlaceItem(item)) return;
    const HvVector3 position = Vec(message, 2);
    HvSimScene* scene = HvSimScene::Get();
    // The position comes with the message, so a point that lies in no level is refused before an
    // object is created there.
    if (!scene || !scene->FindLevelAtPoint(position)) return;
    const HvObject* o = message->GetParam(3);
    const float* q = o ? o->AsFloat4() : nullptr;
    // Without a quaternion parameter this falls back to (0, 0, 0, 1), which has unit length; four
    // zeros would describe no rotation at all.
    const float orientation[4] = {q ? q[0] : 0.0f, q ? q[1] : 0.0f, q ? q[2] : 0.0f, q ? q[3] : 1.0f};
    CreateExplosive(held->GetCatalogueId(), position, orientation, object->GetObjectId(), 0);
    const HandHeldItem* handHeld = dynamic_cast<const HandHeldItem*>(held);
    if (!handHeld || handHeld->GetItemType() != 3) return;
    if (ISimCombatServices* services = ISimCombatServices::Installed()) services->OnExplosivePlaced(position);
    for (int32_t i = 0; i < kind2Points_.Count(); ++i) {
        // 25 is the square of 5 units. The first stored point within that distance is removed by
        // moving the later ones down, which keeps their order: of four points with i = 1, entry 2
        // goes to 1, entry 3 to 2, and the size becomes 3. The loop must end there because the
        // list has changed, so one explosive removes one point at most.
        if ((kind2Points_[i] - position).LengthSquared() < 25.0f) {
            HvVector3* data = kind2Points_.Data();
            for (int32_t j = i + 1; j < kind2Points_.Count(); ++j) data[j - 1] = data[j];
            kind2Points_.SetSize(kind2Points_.Count() - 1);
            break;
        }
    }
}

// Checks who uses what, then picks the reply by the kind of object. The manipulatable test comes
// before the door test, so an object that is both gets 459. Anything that is neither, a gun
// included, gets 423, with the object and the human as parameters.
void OrlSimulationMgr::HandleUseObject(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 2 || !IsReplicationEnabled()) return;
    OrlSimController* human = FindObject(message, 0);
    OrlSimController* object = FindObject(message, 1);
    if (!human || !object || human->IsDestroyed() || object->IsDestroyed()) return;
    // Only the soldier's owner (or the server) uses things with him.
    if (!AcceptsFromOwner(message, human)) return;
    if (object->IsGun() && !object->CanBeMannedBy(human)) return;
    uint16_t reply = 423;
    bool open = false;
    if (object->IsManipulatable()) {
        reply = 459;
    } else if (object->IsDoor()) {
        // A locked door is used by nobody through this message, a moving one
        // not until it stands.
        if (object->IsDoorLocked() || object->IsDoorMoving()) return;
        reply = 457;
        // The message carries the wanted state, not an order to toggle, so recipients end up with
        // the same door position even if their copies differed before.
        open = !object->GetDoorState();
    }
    HvGameMessage* m = HvGameMessage::Create(reply);
    if (!m) return;
    m->AddParam(HvLong::Create(object->GetObjectId()));
    m->AddParam(HvLong::Create(human->GetObjectId()));
    if (reply == 457) m->AddParam(HvBool::Create(open));
    // Gives the message away, so the code after it works from reply and the object alone. Through
    // PostIfLocalRole the answer goes out under the server's role.
    ServerPost(m, 1, true);
    if (reply == 459)
        if (ISimCombatServices* services = ISimCombatServices::Installed()) services->OnObjectUsed(object->GetObjectId());
}

// ---- Creation of projectiles and explosives (requests 69 around 328 and 340).

void OrlSimulationMgr::CreateProjectile(uint16_t kind, const HvVector3& position, const HvVector3& velocity,
                                        int32_t firerId, uint16_t roomId, uint8_t owner)
{
    if (!mGameObjectMgr) return;
    // The id is taken first because the object's name is built from it: id 812 gives
    // Projectile812, distinct as long as ids are.
    const int32_t id = mGameObjectMgr->AllocateGameObjectId();
    const HvSceneSettings* settings = HvSceneSettings::Get();
    const HvClock* clock = HvClock::Existing();
    HvGameMessage* init = HvGameMessage::Create(328);
    if (!init) return;
    init->AddParam(HvStr::Create(HvString(("Projectile" + std::to_string(id)).c_str())));
    init->AddParam(HvUShort::Create(kind));
    init->AddParam(HvFloat3::Create(position));
    init->AddParam(HvFloat3::Create(velocity));
    init->AddParam(HvFloat::Create(clock ? clock->gameTime : 0.0f));
    // Twice the body radius, which is 0.7 when no scene settings are loaded.
    init->AddParam(HvFloat::Create(2.0f * (settings ? settings->bodyRadius : 0.35f)));
    init->AddParam(HvLong::Create(firerId));
    init->AddParam(HvUShort::Create(roomId));
    // The creation message is not released here, unlike posted ones: RequestObject receives it
    // together with the id and the owner.
    RequestObject(61, id, owner, init);
}

// Follows the same steps as CreateProjectile. The orientation parameter is really a pointer, so
// the caller must pass four readable floats; their order is kept as given.
void OrlSimulationMgr::CreateExplosive(uint16_t kind, const HvVector3& position, const float orientation[4],
                                       int32_t placerId, uint8_t owner)
{
    if (!mGameObjectMgr) return;
    const int32_t id = mGameObjectMgr->AllocateGameObjectId();
    const HvClock* clock = HvClock::Existing();
    HvGameMessage* init = HvGameMessage::Create(340);
    if (!init) return;
    init->AddParam(HvStr::Create(HvString(("Explosive" + std::to_string(id)).c_str())));
    init->AddParam(HvUShort::Create(kind));
    init->AddParam(HvFloat3::Create(position));
    HvFloat4* q = HvFloat4::Create();
    q->Set({orientation[0], orientation[1], orientation[2], orientation[3]});
    init->AddParam(q);
    init->AddParam(HvFloat::Create(clock ? clock->gameTime : 0.0f));
    init->AddParam(HvLong::Create(placerId));
    RequestObject(85, id, owner, init);
}
