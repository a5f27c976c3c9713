// Explosions: general explosions scheduled by name, the detonation of
// projectiles (406) and placed explosives (441), the blast's spread from room
// to room through the portals its reach touches, and the blast that carries
// through a wall.
//
// A blast visits each room once: the manager raises its explosion stamp once
// per explosion and each room keeps the stamp of the last blast that visited
// it. Objects record the stamp they last took damage under
// (lastInstigatorId), so the through-wall blast passes over soldiers the
// flood already reached.
//
// Who may send what: 406 acts only when local, from the projectile's owner or
// from the server; 441 only when local, from the server, or from the owner of
// the soldier that sets the explosive off and placed it.
#include <cfloat>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "data/ExplosionData.h"
#include "foundation/HvGeometry.h"
#include "foundation/HvLog.h"
#include "foundation/HvPlane.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvRay.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "scene/HvSceneInterface.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/ISimCombatServices.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/props/SimExplosive.h"
#include "world/HvPolygonModel.h"
#include "world/HvRayHit.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

constexpr uint8_t kServer = HvSimulationMgr::kServerGroup;
constexpr float kNearZero = 1e-6f;
const HvVector3 kForward(1.0f, 0.0f, 0.0f); // the game constants' forward axis
const HvVector3 kDown(0.0f, 0.0f, -1.0f);

bool AllNearZero(const HvVector3& v)
{
    return std::fabs(v.x) <= kNearZero && std::fabs(v.y) <= kNearZero && std::fabs(v.z) <= kNearZero;
}

HvVector3 Unit(const HvVector3& v)
{
    const float n = v.LengthSquared();
    return n > 0.0f ? v * (1.0f / std::sqrt(n)) : v;
}

OrlBlastProfile ProfileOf(const ExplosionData& kind)
{
    OrlBlastProfile p;
    p.frontRange = kind.blastRadius;
    p.frontRangeSquared = kind.blastRadiusSquared;
    p.backRange = kind.backBlastRadius;
    p.backRangeSquared = kind.backBlastRadiusSquared;
    p.explosion = &kind;
    return p;
}

// The blast frame: the forward axis turned to the axis's horizontal
// direction, then up or down onto the axis itself.
struct BlastFrame {
    HvQuaternion first, second;
    HvVector3 Turn(const HvVector3& v) const
    {
        HvVector3 a, b;
        first.RotateVector(a, v);
        second.RotateVector(b, a);
        return b;
    }
};

BlastFrame FrameOf(const HvVector3& axis)
{
    HvVector3 flat(axis.x, axis.y, 0.0f);
    if (std::fabs(axis.x) <= kNearZero && std::fabs(axis.y) <= kNearZero) flat = HvVector3(axis.x, 0.0f, axis.z);
    flat = Unit(flat);
    BlastFrame f;
    f.first = HvQuaternionFromTwoVectors(kForward, flat);
    f.second = HvQuaternionFromTwoVectors(flat, axis);
    return f;
}

// The four side planes of a zone, and its near plane.
void ZonePlanes(const BlastFrame& frame, const HvVector3& at, const ExplosionZone& z, OrlBlastVolume& sides,
                HvPlane* nearPlane, const HvVector3& axis)
{
    const HvVector3 local[6] = {
        HvVector3(0.0f, -z.nearHalfWidth, -z.nearHalfHeight), HvVector3(0.0f, z.nearHalfWidth, -z.nearHalfHeight),
        HvVector3(0.0f, z.nearHalfWidth, z.nearHalfHeight),   HvVector3(0.0f, -z.nearHalfWidth, z.nearHalfHeight),
        HvVector3(z.length, -z.farHalfWidth, -z.farHalfHeight), HvVector3(z.length, z.farHalfWidth, z.farHalfHeight),
    };
    HvVector3 p[6];
    for (int32_t i = 0; i < 6; ++i) p[i] = frame.Turn(local[i]) + at;
    sides.planes[0].FromPoints(p[0], p[4], p[3]);
    sides.planes[1].FromPoints(p[3], p[5], p[2]);
    sides.planes[2].FromPoints(p[1], p[2], p[5]);
    sides.planes[3].FromPoints(p[0], p[1], p[4]);
    if (!nearPlane) return;
    nearPlane->FromPoints(p[0], p[2], p[1]);
    if (nearPlane->SignedDistance(at + axis) < 0.0f)
        *nearPlane = HvPlane(-nearPlane->a, -nearPlane->b, -nearPlane->c, -nearPlane->d);
}

// The point of the portal's opening nearest to p: the display's answer when
// the portal has a render-side opening, else the nearest point of its four
// corners' quad.
HvVector3 NearestPortalPoint(const HvSimPortal& portal, const HvVector3& p)
{
    if (portal.renderPortal) {
        if (const HvSceneInterface* display = HvSceneInterface::Get()) {
            HvVector3 nearest;
            display->PortalClosestPoint(portal.renderPortal, p, nearest);
            return nearest;
        }
    }
    const HvVector3* c = portal.corners;
    const HvVector3 n = Unit((c[1] - c[0]).Cross(c[2] - c[0]));
    const HvVector3 onPlane = p - n * (p - c[0]).Dot(n);
    if (PointInTriangle(onPlane, c[0], c[1], c[2], n) || PointInTriangle(onPlane, c[0], c[2], c[3], n))
        return onPlane;
    HvVector3 best = c[0];
    float bestD = FLT_MAX;
    for (int32_t i = 0; i < 4; ++i) {
        const HvVector3 a = c[i], e = c[(i + 1) % 4] - a;
        const float ee = e.LengthSquared();
        float t = ee > 0.0f ? (p - a).Dot(e) / ee : 0.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const HvVector3 q = a + e * t;
        const float d = (q - p).LengthSquared();
        if (d < bestD) {
            bestD = d;
            best = q;
        }
    }
    return best;
}

// Who in a flooded room takes the blast: soldiers and vehicles, and the
// map's dynamic props (doors, panes, targets, birds, searchlights, placed
// explosives). Props have blast damage of their own, and a door is blown
// open by a blast; with soldiers and vehicles alone no flood would ever
// reach one. The through-wall blast stays the soldiers'.
bool TakesFloodedBlast(OrlSimController& c) { return c.IsHuman() || c.IsVehicle() || c.IsDynamic(); }

HvRayHit& BlastScratch()
{
    static HvRayHit hit;
    hit.records.SetSizeNoCopy(0);
    hit.Clear();
    return hit;
}

} // namespace

// The way from a blast to one of an object's target points is blocked by any
// polygon or other object on the line (the object itself is not tested). A
// way with no room to cast through counts as blocked; a point at the blast
// itself is reached.
bool OrlSimulationMgr::BlastWayBlocked(HvSimRoom* room, const HvVector3& origin, const HvVector3& direction,
                                       float length, const OrlSimController* target)
{
    if (!room) return true;
    if (!(length > 0.0f)) return false;
    HvRayHit& hit = BlastScratch();
    return room->RayCast(HvRay(origin, direction), &hit, length, const_cast<OrlSimController*>(target), 0xb6, 1, 0) &&
           (hit.polygon || hit.object);
}

namespace {

struct DirectionalZones {
    HvVector3 axis;
    HvPlane nearPlane;
    OrlBlastVolume front, back;
};

} // namespace

void OrlSimulationMgr::SetExplosionKinds(const ExplosionData* kinds, int32_t count)
{
    explosionKinds_ = count > 0 ? kinds : nullptr;
    explosionKindCount_ = kinds && count > 0 ? count : 0;
}

// throughWall holds four records: materials 1, 3, 11 and 26; 2, 5, 20 and 24;
// 4 and 12 to 16; and the default for every other material and for none.
void OrlSimulationMgr::SetBlastRecords(const ExplosionData* throughWall, const ExplosionData* backBlast)
{
    throughWallRecords_ = throughWall;
    backBlastRecord_ = backBlast;
}

void OrlSimulationMgr::AddGeneralExplosion(const HvString& text, HvSimRoom* room, const HvVector3& position)
{
    const char* s = text.CStr();
    const char* end = s + text.Length();
    int32_t index = 0;
    float delay = 0.0f;
    const char* open = std::find(s, end, '(');
    if (open != end) {
        const char* close = std::find(open + 1, end, ')');
        index = std::atoi(std::string(open + 1, close).c_str());
        if (close != end) {
            const char* open2 = std::find(close + 1, end, '(');
            if (open2 != end) {
                const char* close2 = std::find(open2 + 1, end, ')');
                const char* b = open2 + 1;
                while (b < close2 && (*b == ' ' || *b == '+')) ++b;
                std::from_chars(b, close2, delay); // C locale; a bad number reads as 0
            }
        }
    }
    if (index < 0 || index >= explosionKindCount_) {
        HvLog::Line("OrlSimulationMgr: Not creating general explosion, invalid index ", index);
        return;
    }
    ScheduleExplosion(delay, static_cast<uint32_t>(index), position, room);
}

void OrlSimulationMgr::FireScheduledExplosion(const ScheduledExplosion& explosion)
{
    ++explosionStamp_;
    if (!explosion.room || explosion.explosionIndex >= static_cast<uint32_t>(explosionKindCount_)) return;
    const HvVector3 at(explosion.position[0], explosion.position[1], explosion.position[2]);
    FloodExplosion(nullptr, nullptr, nullptr, explosion.room, explosion.room, at,
                   explosionKinds_[explosion.explosionIndex]);
}

void OrlSimulationMgr::FloodRooms(OrlSimController* exploding, OrlSimController* firer, OrlSimController* struck,
                                  HvSimRoom* room, HvSimRoom* origin, const HvVector3& position,
                                  const ExplosionData& kind, const void* zonesPointer)
{
    const DirectionalZones* zones = static_cast<const DirectionalZones*>(zonesPointer);
    room->explosionStamp = explosionStamp_;
    const OrlBlastProfile profile = ProfileOf(kind);
    const int32_t stamp = static_cast<int32_t>(explosionStamp_);
    for (HvSimController* o : room->controllers) {
        OrlSimController* c = dynamic_cast<OrlSimController*>(o);
        if (!c || c == exploding || !TakesFloodedBlast(*c)) continue;
        if (zones)
            c->ApplyDirectedBlast(firer, c == struck, origin, position, nullptr, zones->nearPlane, zones->front,
                                  zones->back, &profile, stamp);
        else
            c->ApplyBlast(firer, c == struck, origin, position, &profile, stamp);
    }
    for (int32_t i = 0; i < room->portals.Count(); ++i) {
        const HvSimPortal* portal = room->portals[i];
        HvSimRoom* next = portal ? portal->OtherRoom(room) : nullptr;
        if (!next || next->explosionStamp == explosionStamp_) continue;
        const HvVector3 q = NearestPortalPoint(*portal, position);
        if ((q - position).LengthSquared() < kind.blastRadiusSquared)
            FloodRooms(exploding, firer, struck, next, origin, position, kind, zones);
    }
}

void OrlSimulationMgr::FloodExplosion(OrlSimController* exploding, OrlSimController* firer, OrlSimController* struck,
                                      HvSimRoom* room, HvSimRoom* origin, const HvVector3& position,
                                      const ExplosionData& kind)
{
    if (room) FloodRooms(exploding, firer, struck, room, origin, position, kind, nullptr);
}

void OrlSimulationMgr::FloodDirectionalExplosion(OrlSimController* exploding, OrlSimController* firer,
                                                 OrlSimController* struck, HvSimRoom* room, HvSimRoom* origin,
                                                 const HvVector3& position, const HvVector3& axis,
                                                 const ExplosionData& kind)
{
    if (!room) return;
    DirectionalZones zones;
    zones.axis = axis;
    const BlastFrame frame = FrameOf(axis);
    ZonePlanes(frame, position, kind.frontZone, zones.front, &zones.nearPlane, axis);
    ZonePlanes(frame, position, kind.backZone, zones.back, nullptr, axis);
    FloodRooms(exploding, firer, struck, room, origin, position, kind, &zones);
}

void OrlSimulationMgr::ApplyBlastThroughWall(OrlSimController* detonating, OrlSimController* firer, HvSimRoom* room,
                                             const HvVector3& position, const HvVector3& axis, float radius)
{
    if (!room || AllNearZero(axis)) return;
    const float half = 0.5f * radius;
    HvRayHit& entry = BlastScratch();
    if (!room->RayCast(HvRay(position, axis), &entry, half, detonating, 0x92, 1, 0)) return;
    const float remaining = half - entry.distance;
    const HvVector3 start = entry.secondPoint + axis * 0.02f;
    HvSimRoom* entryRoom = entry.room ? entry.room : room;

    float exitDistance = 0.0f;
    HvVector3 exitPoint;
    HvSimRoom* exitRoom = nullptr;
    const HvModelPolygon* material = nullptr;
    // The rooms overlapping the start point each get the exit cast; the
    // entry room's hit is taken first, and a later room's hit replaces it
    // when it is not farther than the best so far (which the entry room's
    // own hit does not set).
    float best = FLT_MAX;
    HvRayHit& exit = BlastScratch();
    if (entryRoom->RayCast(HvRay(start, axis), &exit, remaining, nullptr, 0x192, 1, 0)) {
        exitDistance = exit.distance;
        exitPoint = exit.secondPoint + exit.secondNormal * 0.02f;
        exitRoom = exit.room ? exit.room : entryRoom;
        material = exit.polygon;
    }
    if (HvSimScene* scene = HvSimScene::Get()) {
        for (HvSimRoom* other : scene->rooms) {
            if (other == entryRoom || !other->box.Contains(start)) continue;
            HvRayHit& h = BlastScratch();
            if (!other->RayCast(HvRay(start, axis), &h, remaining, nullptr, 0x192, 1, 0) || h.distance > best)
                continue;
            best = h.distance;
            exitDistance = h.distance;
            exitPoint = h.secondPoint + h.secondNormal * 0.02f;
            exitRoom = h.room ? h.room : other;
        }
    }
    if (!exitRoom || !throughWallRecords_) return;

    int32_t group = 3;
    const uint8_t* record = material ? material->GetMaterial() : nullptr;
    if (record) {
        switch (record[0]) {
        case 1: case 3: case 11: case 26: group = 0; break;
        case 2: case 5: case 20: case 24: group = 1; break;
        case 4: case 12: case 13: case 14: case 15: case 16: group = 2; break;
        default: break;
        }
    }
    const ExplosionData& blast = throughWallRecords_[group];
    const BlastFrame frame = FrameOf(axis);
    OrlBlastVolume sides;
    HvPlane nearPlane;
    ZonePlanes(frame, exitPoint, blast.frontZone, sides, &nearPlane, axis);
    const float reach = (blast.frontZone.length - exitDistance) * radius;
    const float reachSquared = reach * reach;
    const OrlBlastProfile profile = ProfileOf(blast);
    const int32_t stamp = static_cast<int32_t>(explosionStamp_);

    for (OrlSimController* c = listHead_.nextObject; c && c != &listTail_; c = c->nextObject) {
        if (!c->IsHuman() || c->lastInstigatorId == stamp) continue;
        if ((*c->GetWorldPosition() - exitPoint).LengthSquared() > reachSquared) continue;
        bool firstPart = true;
        for (int32_t i = 0; i < c->GetBlastPartCount(); ++i) {
            const HvVector3 q = c->GetBlastPartPosition(i);
            const HvVector3 toPart = q - exitPoint;
            const float d2 = toPart.LengthSquared();
            if (d2 > reachSquared || nearPlane.SignedDistance(q) < 0.0f) continue;
            bool inside = true;
            for (const HvPlane& plane : sides.planes)
                if (plane.SignedDistance(q) < 0.0f) inside = false;
            if (!inside) continue;
            const float distance = std::sqrt(d2);
            if (distance > 0.0f) {
                // The part lies inside the soldier's own shape, which the line
                // meets first: only a wall or another object before it shields.
                HvRayHit& line = BlastScratch();
                if (exitRoom->RayCast(HvRay(exitPoint, toPart * (1.0f / distance)), &line, distance, detonating, 0xb6,
                                      1, 0) &&
                    (line.object ? line.object != c : line.polygon != nullptr))
                    continue;
            }
            const HvVector3 back = distance > 0.0f ? toPart * (-1.0f / distance) : HvVector3();
            c->ApplyHit(firer, &profile, c->GetHitPartValue(i) & 0xFFu, false, true, true, true, &sides, distance,
                        exitPoint, back, firstPart);
            firstPart = false;
        }
    }
}

void OrlSimulationMgr::AlertHumansOfExplosion(OrlSimController* source, const HvVector3& position, int32_t value)
{
    ISimCombatServices* services = ISimCombatServices::Installed();
    if (!source || !services) return;
    for (OrlSimController* c = listHead_.nextObject; c && c != &listTail_; c = c->nextObject) {
        if (c->GetIndex() == source->GetIndex() || c->detached || c->IsDestroyed() || !c->IsHuman()) continue;
        if ((*c->GetWorldPosition() - position).LengthSquared() < 10000.0f)
            services->UpdateContact(c, source, position, value);
    }
}

void OrlSimulationMgr::HandleDetonation(HvGameMessage* message)
{
    if (!message || !mGameObjectMgr) return;
    const bool explosive = message->GetId() == kMsgDetonateExplosive;
    if (message->GetParamCount() < (explosive ? 2 : 3)) return;
    OrlSimController* object = FindObject(message, 0);
    if (!object) return;
    OrlSimController* setter = FindObject(message, 1); // the firer, or the soldier that set it off
    if (!AcceptsFromOwner(message, explosive && setter ? setter : object)) return;
    // A peer's soldier sets off only an explosive that soldier placed: not
    // another's charge, nor any other object that carries explosion data.
    if (explosive && !AcceptsFromServer(message)) {
        const auto* placed = dynamic_cast<const SimExplosive*>(object);
        if (!placed || !setter || placed->ownerId != setter->GetObjectId()) return;
    }
    const ExplosionData* kind = object->GetExplosionData();
    HvSimRoom* room = object->room;
    if (!kind || !room) return;

    HvVector3 direction = object->GetExplosionDirection();
    direction = AllNearZero(direction) ? kDown : Unit(direction);
    HvVector3 p = explosive ? *object->GetWorldPosition() : object->GetExplosionPoint();
    if (!explosive) {
        static HvTraceHit sweep;
        sweep.records.SetSizeNoCopy(0);
        if (room->TraceSegment(p - direction * 0.02f, p, 0.2f, &sweep, object, 0x838, 2, 0))
            p = sweep.point + sweep.normal * 0.2f;
    }
    HvRayHit& below = BlastScratch();
    bool openAir = !room->RayCast(HvRay(p, kDown), &below, 1.0f, nullptr, 0x81a, 1, 0);
    HvRayHit& above = BlastScratch();
    room->RayCast(HvRay(p, HvVector3(0.0f, 0.0f, 1.0f)), &above, FLT_MAX, nullptr, 0x291a, 1, 0x10);
    const bool covered = above.records.Count() > 0;
    float coverDistance = 0.0f;
    if (covered) {
        openAir = false;
        coverDistance = std::sqrt((above.records[0].passThrough.point - *object->GetWorldPosition()).LengthSquared());
    }

    HvVector3 forward;
    if (explosive || kind->isDirectional) {
        if (object->BoundsDirty()) object->UpdateWorldBounds();
        object->WorldRotation().RotateVector(forward, kForward);
    }
    if (HvGameMessage* effect = HvGameMessage::Create(kMsgExplosionEffect)) {
        effect->AddParam(HvFloat3::Create(p));
        effect->AddParam(HvFloat3::Create(explosive ? forward : object->GetLastFlightDirection()));
        effect->AddParam(HvUChar::Create(static_cast<uint8_t>(kind->visualExplosionType)));
        effect->AddParam(HvUChar::Create(static_cast<uint8_t>(room->id)));
        effect->AddParam(HvBool::Create(openAir));
        effect->AddParam(HvBool::Create(covered));
        effect->AddParam(HvFloat::Create(coverDistance));
        effect->SetRecipientsRelation0(kServer);
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(kServer, effect, false);
        effect->Release();
    }
    ++explosionStamp_;

    OrlSimController* firer = setter;
    OrlSimController* struck = explosive ? nullptr : FindObject(message, 2);
    const HvVector3 at = *object->GetWorldPosition();
    const int32_t savedShape = object->movementMode;
    if (explosive) object->movementMode = HvSimController::kShapeNone;
    if (!kind->isDirectional) {
        FloodExplosion(object, firer, struck, room, room, at, *kind);
        if (!explosive && kind->damageThroughWalls > 0.0f)
            ApplyBlastThroughWall(object, firer, room, at, direction, kind->damageThroughWalls);
    } else {
        FloodDirectionalExplosion(object, firer, struck, room, room, at, forward, *kind);
        if (kind->damageThroughWalls > 0.0f)
            ApplyBlastThroughWall(object, firer, room, at, forward, kind->damageThroughWalls);
    }
    if (explosive) object->movementMode = savedShape;

    const int32_t id = object->GetObjectId();
    if (mGameObjectMgr->IsValidGameObject(id)) {
        if (HvGameMessage* gone = HvGameMessage::Create(HvGameObjectMgr::kMsgDeleteGameObject)) {
            gone->AddParam(HvLong::Create(id));
            gone->SetRecipientsRelation1(kServer);
            if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(kServer, gone, true);
            gone->Release();
        }
    }
    if (firer) AlertHumansOfExplosion(firer, p, explosive ? 1 : 0);
}
