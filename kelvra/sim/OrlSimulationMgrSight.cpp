// The simulation manager's camera and its ray questions: segment and ray
// tests in a room, the floor casts, occlusion of light and sound, the aimed
// object, and the friendly-fire checks of the AI's shooters.
//
// All of these run per pair of objects or per shot: none allocates. The ray
// hits they fill are reused scratch records (main thread only), and the
// friendly-fire checks cast no ray at all.
#include <cfloat>
#include <cmath>

#include "foundation/HvFastSqrt.h"
#include "foundation/HvGeometry.h"
#include "foundation/HvMemoryLog.h"
#include "foundation/HvRay.h"
#include "data/GunFile.h"
#include "data/InventoryItem.h"
#include "framework/HvClock.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/ISimCombatServices.h"
#include "sim/ISimRatingRules.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/SimMiniMap.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/camera/SimCamera.h"
#include "sim/human/SimHuman.h"
#include "world/HvPartitionGroup.h"
#include "world/HvPolygonModel.h"
#include "world/HvQueryMarks.h"
#include "world/HvSimPortal.h"
#include "world/HvRayHit.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

constexpr float kLevelRaise = 1.0f;

// Every caller shares this one record, so a result must be read or copied out before the next
// call. Two references taken from here name the same object: in TraceShot, taking the second one
// empties the records of the first. Keeping the array's storage is what spares the allocation per
// ray.
HvRayHit& Scratch()
{
    static HvRayHit hit;
    hit.records.SetSizeNoCopy(0);
    return hit;
}

// Segment traces fill a different type, so they have a record of their own and leave a pending ray
// result alone.
HvTraceHit& TraceScratch()
{
    static HvTraceHit hit;
    hit.records.SetSizeNoCopy(0);
    return hit;
}

// One ray query as an occlusion value: a solid hit 1.0, else 0.2 for each
// partial occluder crossed, at most five.
float OcclusionOf(bool hitSomething, const HvRayHit& hit)
{
    // A reported hit that names neither an object nor a polygon is not solid and falls through to
    // the count. Three partial occluders give 0.6; five or more give 1.0, the same as a wall.
    if (hitSomething && (hit.object || hit.polygon)) return 1.0f;
    const int32_t n = hit.passThroughCount < 5 ? hit.passThroughCount : 5;
    return n > 0 ? static_cast<float>(n) * 0.2f : 0.0f;
}

} // namespace

void OrlSimulationMgr::CreateCamera()
{
    // A second call keeps the existing camera, so its handlers are registered once.
    if (camera_) return;
    camera_ = new SimCamera();
    camera_->RegisterHandlers();
    HvMemoryLog::WriteLine("OrlSimulationMgr::Startup: sim camera created");
}

void OrlSimulationMgr::DestroyCamera()
{
    if (!camera_) return;
    // Handlers go first, while the camera still exists; a message arriving after the delete would
    // otherwise reach freed memory. The null pointer afterwards lets CreateCamera build a new one.
    camera_->UnregisterHandlers();
    delete camera_;
    camera_ = nullptr;
}

bool OrlSimulationMgr::IsFirstPersonView() { return camera_ && camera_->mode == SimCamera::kFirstPerson; }

// Casts straight down in each room of the scene and moves the point to the nearest hit. If nothing
// lies below, or there is no scene, the point is left as it was.
bool OrlSimulationMgr::CastDownToGround(HvVector3& point)
{
    HvSimScene* scene = HvSimScene::Get();
    if (!scene) return false;
    const HvRay ray(point, HvVector3(0.0f, 0.0f, -1.0f));
    bool found = false;
    float best = FLT_MAX;
    HvVector3 nearest;
    for (HvSimRoom* room : scene->rooms) {
        HvRayHit& hit = Scratch();
        if (room->RayCast(ray, &hit, FLT_MAX, nullptr, 0, 0, 0) && hit.distance < best) {
            best = hit.distance;
            // The position is copied out here because the next room's cast reuses the same hit
            // record.
            nearest = point + ray.direction * hit.distance;
            found = true;
        }
    }
    if (found) point = nearest;
    return found;
}

// Lowers the point to the height HighestFloorAt reports. On failure no output is written. On
// success levelPosition and material change only if the floor triangle has a polygon with a first
// vertex and a material record, so the caller should set them beforehand.
bool OrlSimulationMgr::DropToOutdoorFloor(HvVector3& point, uint32_t& material, HvVector3& levelPosition)
{
    float best = 0.0f;
    const HvFloorTriangle* chosen = nullptr;
    if (!HighestFloorAt(point, true, best, chosen) || !chosen) return false;
    point.z = best;
    if (chosen->polygon && chosen->polygon->vertex[0]) levelPosition = *chosen->polygon->vertex[0];
    if (const uint8_t* record = chosen && chosen->polygon ? chosen->polygon->GetMaterial() : nullptr)
        material = record[0];
    return true;
}

bool OrlSimulationMgr::MeasureFallDistance(const HvVector3& point, float& distance)
{
    HvSimScene* scene = HvSimScene::Get();
    if (!scene) return false;
    const HvRay ray(point, HvVector3(0.0f, 0.0f, -1.0f));
    for (HvSimRoom* room : scene->rooms) {
        // Only the horizontal extent is compared, so a point above the room's box still counts as
        // over it.
        if (!room->IsOutdoor() || !room->box.ContainsXY(point)) continue;
        HvRayHit& hit = Scratch();
        // The first outdoor room in scene order that gives a hit decides; unlike in
        // CastDownToGround, no nearest hit is sought. Without a hit, distance keeps the caller's
        // value.
        if (room->RayCast(ray, &hit, FLT_MAX, nullptr, 0x938, 2, 0)) {
            distance = hit.distance;
            return true;
        }
    }
    return false;
}

// The room key and hit value are given defaults at once, so they are defined even on failure. A
// hitValue of 0 may also be a real polygon index, so the return value has to tell whether
// something was hit. The point and normal are written only on a hit.
bool OrlSimulationMgr::TraceSegmentInRoom(uint16_t roomKey, const HvVector3& from, const HvVector3& to, float radius,
                                          HvVector3& point, HvVector3& normal, uint32_t& hitValue,
                                          uint16_t& outRoomKey, uint32_t flags, IOrlSimController* ignore)
{
    hitValue = 0;
    outRoomKey = roomKey;
    HvSimScene* scene = HvSimScene::Get();
    HvSimRoom* room = scene ? scene->FindRoomById(roomKey) : nullptr;
    // The trace begins in the named room, so the start must lie inside that room's box.
    if (!room || !room->box.Contains(from)) return false;
    HvTraceHit& hit = TraceScratch();
    const bool found =
        room->TraceSegment(from, to, radius, &hit, dynamic_cast<OrlSimController*>(ignore), flags, 0, 0);
    if (hit.room) outRoomKey = hit.room->id;
    if (hit.polygon) hitValue = hit.polygon->polygonIndex;
    if (found) {
        point = hit.point;
        normal = hit.normal;
    }
    return found;
}

bool OrlSimulationMgr::RayTestSegment(HvSimRoom* room, const HvVector3& from, const HvVector3& to, HvVector3& point,
                                      HvVector3& normal, float& distance)
{
    const float length = std::sqrt((to - from).LengthSquared());
    // Written as a negated comparison so that a NaN length is refused along with zero; both would
    // spoil the division below.
    if (!room || !(length > 0.0f) || !room->box.Contains(from)) return false;
    HvRayHit& hit = Scratch();
    // The direction is scaled to length 1 so that the ray's limit and hit.distance are true
    // distances. With length as the limit, nothing beyond the end point counts.
    if (!room->RayCast(HvRay(from, (to - from) * (1.0f / length)), &hit, length, nullptr, 0x10, 0, 0)) return false;
    point = hit.point;
    normal = hit.normal;
    distance = hit.distance;
    return true;
}

bool OrlSimulationMgr::CastRayInRoom(HvSimRoom* room, int32_t ignoreId, const HvVector3& from, const HvVector3& to,
                                     HvVector3& point, HvVector3& normal, uint16_t& outRoomId)
{
    // The output starts as the room asked about, or 0xFFFF when there is none, and changes only if
    // the hit names another room. Callers may therefore read it after a miss.
    outRoomId = room ? room->id : uint16_t(0xFFFF);
    if (!room) return false;
    const float length = std::sqrt((to - from).LengthSquared());
    if (!(length > 0.0f)) return false;
    OrlSimController* ignore = nullptr;
    // An id of -1 means ignore nobody. An id that finds no controller ends the same way, because
    // ignore stays null.
    if (ignoreId != -1 && mGameObjectMgr)
        ignore = dynamic_cast<OrlSimController*>(mGameObjectMgr->GetGameObject(ignoreId));
    if (!room->box.Contains(from)) return false;
    HvRayHit& hit = Scratch();
    const bool found = room->RayCast(HvRay(from, (to - from) * (1.0f / length)), &hit, length, ignore, 0x10, 0, 0);
    if (found) {
        point = hit.point;
        normal = hit.normal;
        if (hit.room) outRoomId = hit.room->id;
    }
    return found;
}

// Without a room, both the room and the origin come from the camera and the from argument is
// dropped, since a foreign origin would not belong to the camera's room. With neither room nor
// camera the result is 0, fully open.
float OrlSimulationMgr::GetOcclusionAlong(const HvVector3& direction, const HvVector3& from, HvSimRoom* room,
                                          uint32_t flags)
{
    HvVector3 origin = from;
    if (!room && camera_) {
        // The display's current room is the camera's.
        room = camera_->room;
        origin = camera_->position;
    }
    if (!room) return 0.0f;
    HvRayHit& hit = Scratch();
    const bool found = room->RayCast(HvRay(origin, direction), &hit, FLT_MAX, nullptr, flags | 0x1400, 6, 8);
    return OcclusionOf(found, hit);
}

// Measures from the camera towards the sound and stops at the sound itself, so walls behind it do
// not count. Without a camera or room, or with the sound exactly at the camera, nothing occludes.
float OrlSimulationMgr::GetSoundOcclusion(const HvVector3& point)
{
    OrlSimulationMgr* sim = Existing();
    SimCamera* camera = sim ? sim->camera_ : nullptr;
    HvSimRoom* room = camera ? camera->room : nullptr;
    if (!room) return 0.0f;
    const HvVector3 d = point - camera->position;
    const float length = std::sqrt(d.LengthSquared());
    if (!(length > 0.0f)) return 0.0f;
    // In first person the camera sits at its target, whose own body would otherwise stop the ray
    // at its start.
    OrlSimController* ignore = camera->mode == SimCamera::kFirstPerson ? camera->Target() : nullptr;
    HvRayHit& hit = Scratch();
    const bool found = room->RayCast(HvRay(camera->position, d * (1.0f / length)), &hit, length, ignore, 0x1400, 4, 8);
    return OcclusionOf(found, hit);
}

namespace {

// A zoomed view reaches further: a human's range grows as its field of view
// narrows.
float ViewRange(OrlSimController* viewer, float range)
{
    if (SimHuman* human = dynamic_cast<SimHuman*>(viewer)) {
        const float f = human->currentState.fieldOfView;
        // The range grows by the ratio of the half-angle tangents: when the tangent is a third of
        // the default view's, the range triples. A field of view of 0 or less leaves the range
        // unchanged, which also avoids dividing by zero.
        if (f > 0.0f) range *= std::tan(SimCamera::kDefaultFieldOfView / 2.0f) / std::tan(f / 2.0f);
    }
    return range;
}

} // namespace

// The ray leaves from the camera but is cast in the viewer's room, with the viewer himself
// ignored. sameSide and distance are written only when an object is returned.
IOrlSimController* OrlSimulationMgr::GetLookTarget(IOrlSimController* viewer, bool& sameSide, float& distance)
{
    OrlSimController* v = dynamic_cast<OrlSimController*>(viewer);
    if (!v || !v->viewRoom || !camera_) return nullptr;
    HvRayHit& hit = Scratch();
    const HvRay ray(camera_->position, *v->GetOrientation());
    if (!v->viewRoom->RayCast(ray, &hit, ViewRange(v, kLookRange), v, 0x1C00, 6, 8)) return nullptr;
    OrlSimController* object = dynamic_cast<OrlSimController*>(hit.object);
    // Seen through ten partial occluders or more, it is not made out.
    if (!object || hit.passThroughCount >= 10) return nullptr;
    sameSide = object->GetIndex() == v->GetIndex();
    // This is the distance between the two objects' positions, not the ray's length from the
    // camera.
    distance = std::sqrt((*object->GetWorldPosition() - *v->GetWorldPosition()).LengthSquared());
    return object;
}

// The numbers are cleared first, so a miss reads as zeros, but name keeps whatever the caller had
// in it unless an object is hit. The distance is filled only for a hit that has a polygon.
void OrlSimulationMgr::GetLookSurface(IOrlSimController* viewer, uint32_t& value, float& distance,
                                      uint32_t& material, HvString& name)
{
    value = 0;
    distance = 0.0f;
    material = 0;
    OrlSimController* v = dynamic_cast<OrlSimController*>(viewer);
    if (!v || !v->viewRoom || !camera_) return;
    HvRayHit& hit = Scratch();
    if (!v->viewRoom->RayCast(HvRay(camera_->position, *v->GetOrientation()), &hit, FLT_MAX, v, 0, 0, 0)) return;
    if (hit.polygon) {
        // The polygon's value is its mask word: the kinds of query that pass it.
        value = hit.polygon->maskWord;
        distance = hit.distance;
        if (const uint8_t* record = hit.polygon->GetMaterial()) material = record[0];
    }
    if (OrlSimController* object = dynamic_cast<OrlSimController*>(hit.object)) {
        // Humans are tested first because for them the low byte of the hit code picks a bone,
        // whose name is reported in place of the object's own.
        if (SimHuman* human = dynamic_cast<SimHuman*>(object))
            name = human->GetBoneName(int32_t(hit.hitCode & 0xFF));
        else if (const HvString* own = object->GetName())
            name = *own;
    }
}

// Unlike GetLookTarget, this starts at the viewer's aim point, so it works without a camera. It
// returns null both for a miss and for a hit on plain geometry.
IOrlSimController* OrlSimulationMgr::GetAimedObject(IOrlSimController* viewer, float range)
{
    OrlSimController* v = dynamic_cast<OrlSimController*>(viewer);
    if (!v || !v->viewRoom) return nullptr;
    range = ViewRange(v, range);
    HvRayHit& hit = Scratch();
    if (!v->viewRoom->RayCast(HvRay(*v->GetAimPoint(), *v->GetOrientation()), &hit, range, v, 0x1000, 0, 31))
        return nullptr;
    OrlSimController* object = dynamic_cast<OrlSimController*>(hit.object);
    return object;
}

namespace {

// The candidates both friendly-fire checks look at: living, attached soldiers
// of the shooter's side in front of the shooter, other than the shooter.
template <class Blocks>
bool AnyFriendBlocks(OrlSimController* shooter, IOrlSimController* head, IOrlSimController* tail,
                     const HvVector3& target, Blocks blocks)
{
    const HvVector3 a = *shooter->GetAimPoint();
    const HvVector3 toTarget = target - a;
    // Kept squared so the callbacks can compare distances without a square root per soldier.
    const float d2 = toTarget.LengthSquared();
    const HvVector3 u = toTarget * HvFastInvSqrt(d2);
    const int32_t side = shooter->GetIndex();
    for (IOrlSimController* c = head->GetNextObject(); c && c != tail; c = c->GetNextObject()) {
        OrlSimController* w = static_cast<OrlSimController*>(c);
        if (w == shooter || w->detached || w->GetIndex() != side || w->IsDisabled() || !w->IsHuman()) continue;
        const HvVector3 e = *w->GetEyePosition();
        const HvVector3 rel = e - a;
        // The dot product is how far the friend lies along the line of fire: at 0 or below he is
        // level with the shooter or behind him. The callbacks rely on this, as neither tests for
        // it.
        if (rel.Dot(u) <= 0.0f) continue; // behind the shooter
        if (blocks(a, u, d2, e, rel)) return true;
    }
    return false;
}

} // namespace

// A friend blocks when the line of fire passes within radius of his eye point and he is nearer
// than the target. With the target 20 away (d2 400), a friend at 25 (625) does not block. Walls
// play no part, and a null shooter counts as clear.
bool OrlSimulationMgr::IsFireLineClear(OrlSimController* shooter, const HvVector3& target, float radius)
{
    if (!shooter) return true;
    return !AnyFriendBlocks(shooter, &listHead_, &listTail_, target,
                            [radius](const HvVector3& a, const HvVector3& u, float d2, const HvVector3& e,
                                     const HvVector3& w) {
                                float t1 = 0.0f, t2 = 0.0f;
                                return w.LengthSquared() < d2 && IntersectRaySphere(a, u, e, radius, t1, t2);
                            });
}

// squaredDistance is already squared: pass 9 for a distance of 3. A null shooter counts as clear,
// as in IsFireLineClear.
bool OrlSimulationMgr::IsFireConeClear(OrlSimController* shooter, const HvVector3& target, float angle,
                                       float squaredDistance)
{
    if (!shooter) return true;
    return !AnyFriendBlocks(shooter, &listHead_, &listTail_, target,
                            [angle, squaredDistance](const HvVector3&, const HvVector3& u, float d2,
                                                     const HvVector3&, const HvVector3& w) {
                                const float w2 = w.LengthSquared();
                                // Tested first, so a friend this close blocks at any angle in the
                                // front half, even if he stands beyond the target. Farther friends
                                // block only when nearer than the target and inside the cone.
                                if (w2 < squaredDistance) return true;
                                return w2 < d2 && std::fabs(AngleBetweenUnit(w * HvFastInvSqrt(w2), u)) < angle;
                            });
}

namespace {

// The tracer colours: a soldier's shot, and any other shooter's.
const float kHumanTracerColour[4] = {0.88235295f, 0.8980392f, 0.5294118f, 1.0f};
const float kOtherTracerColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};

} // namespace

// Works out where a shot ends and shows it as a tracer; nothing is hurt here. For a human the
// start is first moved back and its room found, then the shot is cast, and last the segment goes
// to the mini-map and the combat services.
void OrlSimulationMgr::TraceShot(HvSimRoom* room, const HvVector3& muzzle, const HvVector3& direction,
                                 OrlSimController* shooter)
{
    if (!shooter) return;
    HvVector3 start = muzzle;
    const bool human = shooter->IsHuman();
    if (ISimHuman* h = human ? shooter->GetSimHuman() : nullptr) {
        // The trace starts as far behind the muzzle as the muzzle is from the
        // body centre, in the room that point lies in.
        const HvVector3 centre = *h->GetPosition() + shooter->centreOffset;
        const float k = std::sqrt((centre - muzzle).LengthSquared());
        start = muzzle - direction * k;
        if (room && k > 0.0f) {
            HvRayHit& back = Scratch();
            // Casts backwards from the muzzle to learn whether the new start lies across a portal.
            // A ray must begin in the room that holds its origin, so the room is switched to
            // match.
            room->RayCast(HvRay(muzzle, direction * -1.0f), &back, k, nullptr, 0x200, 0, 0);
            for (int32_t i = 0; i < back.records.Count(); ++i) {
                const HvSimPortal* portal = back.records[i].crossing.portal;
                if (!portal) continue;
                // A portal joins two rooms; the one that is not the current room is where the
                // start lies. Only the first portal found is followed.
                room = portal->roomA != room ? portal->roomA : portal->roomB;
                break;
            }
        }
    }
    if (!room) return;
    // This empties the record that back refers to, so the portal search has to be finished by now.
    HvRayHit& hit = Scratch();
    // Used when the ray hits nothing: the tracer then runs 100 units from the muzzle.
    HvVector3 end = muzzle + direction * 100.0f;
    if (room->RayCast(HvRay(start, direction), &hit, FLT_MAX, shooter, 0x22, 1, 0)) {
        if (hit.distance <= 1.0f) return; // too close to show: no tracer
        end = hit.secondPoint;
    }
    // With the developer switch "i8086mode" on, the mini-map draws the shot.
    if (SimHuman::debugMode8086 && miniMap_) miniMap_->AddDebugSegment(muzzle, end);
    ISimCombatServices* services = ISimCombatServices::Installed();
    if (!services) return;
    // The tracer begins one unit in front of the muzzle, while the debug segment above begins at
    // the muzzle itself.
    services->AddTracer(muzzle + direction, end, human ? 0.5f : 1.0f,
                        human ? kHumanTracerColour : kOtherTracerColour, 150.0f);
}

// What the human looks at comes first: a door or a manipulatable object on the ray within reach.
// Only if that yields nothing are the guns around him searched, in any direction. Null means
// nothing usable.
OrlSimController* OrlSimulationMgr::FindUsableObject(SimHuman& human, float reach)
{
    if (human.viewRoom) {
        HvRayHit& hit = Scratch();
        if (human.viewRoom->RayCast(HvRay(*human.GetHeadPoint(), *human.GetOrientation()), &hit, reach, &human, 0x20,
                                    0, 0)) {
            if (OrlSimController* x = dynamic_cast<OrlSimController*>(hit.object)) {
                // A door that blocks use is not refused outright; it may still pass the
                // manipulatable test below.
                if (x->IsDoor() && !x->BlocksUse()) return x;
                if (x->IsManipulatable()) return x;
            }
        }
    }
    // A gun within reach that will take him: the voxels about him, each
    // object once under a fresh query mark.
    HvSimRoom* room = human.room;
    if (!room || !room->partition) return nullptr;
    // An object may be linked from several voxels. Advancing the marks makes those of earlier
    // queries stale, so each object is examined once. Nothing inside the loop may advance them
    // again, or objects would be visited twice.
    HvAdvanceQueryMarks();
    const uint32_t mark = HvQueryMarks()[1];
    // Marking the human beforehand keeps him out of his own search.
    human.queryMark = mark;
    for (HvVoxelIterator it = room->partition->IterateSphere(*human.GetWorldPosition(), reach); it.Current();
         it.Step()) {
        const HvVoxelLinkList& links = it.Current()->links;
        for (HvVoxelControllerLink* l = links.First(); l; l = links.Next(l)) {
            HvSimController* o = l->controller;
            if (!o || o->queryMark == mark) continue;
            // Marked before the tests, so a rejected object is not tried again from the next
            // voxel.
            o->queryMark = mark;
            OrlSimController* gun = dynamic_cast<OrlSimController*>(o);
            // The first gun that fits is returned, in voxel order, which need not be the nearest.
            if (gun && gun->IsGun() && !gun->detached && gun->CanBeMannedBy(&human)) return gun;
        }
    }
    return nullptr;
}

// ---- what a side knows of an object, and the auto-target point

int32_t OrlSimulationMgr::FindKnownObjectPosition(IOrlSimController* target, int32_t side, HvVector3& position,
                                                  float& time)
{
    // The result is 1 when a member of the side senses the object now, 2 when only a lost contact
    // is known, and 0 when nothing is. Position and time are written only for 1 and 2.
    OrlSimController* o = dynamic_cast<OrlSimController*>(target);
    if (!o || !awareness_) return 0;
    const AwarenessMgr::Hooks& hooks = AwarenessMgr::GetHooks();
    int32_t result = 0;
    for (OrlSimController* x = listHead_.nextObject; x && x != &listTail_; x = x->nextObject) {
        if (x->GetIndex() != side) continue;
        // Explosives count as observers only while the awareness hook is set and accepts them; the
        // pointer is tested before the call.
        const bool explosive = x->IsExplosive() && hooks.proximityExplosive && hooks.proximityExplosive(x);
        const bool soldier = x->IsHuman() && !x->detached && !x->QueryStateD() && !x->IsDisabled();
        if (!explosive && !soldier) continue;
        const AwarenessContact* r = awareness_->FindContact(x, o->GetObjectId());
        if (!r) continue;
        const uint32_t state = r->State();
        // A live contact ends the search at once and gives the object's true present position, not
        // the recorded one.
        if (state == AwarenessContact::kInSight || state == AwarenessContact::kSensed) {
            position = *o->GetWorldPosition();
            time = r->lastSeen;
            return 1;
        }
        // The search goes on after a lost contact, because a later member may still see the
        // object. If several have lost it, the last one in list order supplies position and time.
        if (state == AwarenessContact::kLost) {
            position = r->position;
            time = r->lastSeen;
            result = 2;
        }
    }
    return result;
}

// The avatar human is the local player's own soldier: the session's subject,
// as the console commands take it. The current player human is the one the
// camera follows (an observer's view); it gets the plain point only.
SimHuman* OrlSimulationMgr::GetAvatarHuman() { return dynamic_cast<SimHuman*>(GetSimControllerOf()); }

SimHuman* OrlSimulationMgr::GetCurrentPlayerHuman() const { return camera_ ? camera_->Target() : nullptr; }

namespace {

// Whether the straight line from one point to another is open in the room
// (flags 0x1C10, further numbers 6 and 8). Without a room nothing can be
// seen: the line counts as blocked. Points that coincide are open.
bool LineOpen(HvSimRoom* room, const HvVector3& from, const HvVector3& to, OrlSimController* ignore)
{
    if (!room) return false;
    const HvVector3 d = to - from;
    const float length = std::sqrt(d.LengthSquared());
    if (!(length > 0.0f)) return true;
    HvRayHit& hit = Scratch();
    // The ray ends at the far point, so anything behind it does not close the line.
    return !room->RayCast(HvRay(from, d * (1.0f / length)), &hit, length, ignore, 0x1C10, 6, 8);
}

// The rules' auto-target mode (0 off); off while no rules are installed.
int32_t AutoTargetMode()
{
    ISimRatingRules* rules = ISimRatingRules::Installed();
    return rules ? rules->GetAutoTargetMode() : 0;
}

// A fraction of the field of view, giving the half-angle of the narrow cone in mode 1.
constexpr float kAutoTargetConeFactor = 0.1f;
constexpr float kAutoTargetAhead = 10.0f;
constexpr float kRecentDeath = 0.5f;

} // namespace

// First sets a plain point ahead of the muzzle, then looks for an enemy to replace it. Candidates
// from the shooter's contact list are scored from the muzzle, and the best one must then pass a
// line-of-sight test. Each early return leaves autoTargetFound_ at 0 with the plain point, so the
// point is usable without a target.
void OrlSimulationMgr::UpdateAutoTarget()
{
    autoTargetFound_ = 0;
    SimHuman* avatar = GetAvatarHuman();
    SimHuman* shooter = avatar ? avatar : GetCurrentPlayerHuman();
    if (!shooter) {
        autoTargetPoint_ = HvVector3();
        return;
    }
    const HvVector3 dir = *shooter->GetOrientation();
    const int8_t slot = shooter->currentState.itemIndex;
    HvVector3 origin;
    shooter->GetMuzzleFlashPoint(&origin, slot);
    autoTargetPoint_ = origin + dir * kAutoTargetAhead;

    const int32_t mode = AutoTargetMode();
    // An observed soldier stops here: he gets the plain point but no target.
    if (mode == 0 || shooter != avatar) return;
    const FirearmItem* gun = dynamic_cast<const FirearmItem*>(shooter->inventory.GetItem(slot));
    const GunFile* record = gun ? gun->GetGun() : nullptr;
    // Only guns whose record names no projectile file take part.
    if (!record || HvString(record->projectileFileName).Length() != 0) return;
    // The shooter-data flag that would prefer the aim point over the torso
    // is not kept by any record of the soldier: taken as clear, so the torso
    // point wins and the aim point is the fallback when it is hidden.
    constexpr bool precise = false;
    const float fov = shooter->currentState.fieldOfView;
    // Cosines are compared instead of angles, and a larger cosine means nearer the centre. A field
    // of view of 1.0 gives about 0.995 for the narrow cone (0.1 off the axis) and 0.878 for the
    // half view (0.5 off).
    const float narrowCone = std::cos(kAutoTargetConeFactor * fov);
    const float halfCone = std::cos(fov / 2.0f);

    const AwarenessContactList* list = awareness_ ? awareness_->GetList(shooter) : nullptr;
    OrlObjectMgr* objects = OrlObjectMgr::Existing();
    if (!list || !objects) return;
    HvClock* clock = HvClock::Existing();
    const float now = clock ? clock->gameTime : 0.0f;
    float best = FLT_MAX;
    OrlSimController* winner = nullptr;
    for (const AwarenessContact* r = list->current; r; r = r->nextCurrent) {
        if (r->Category() != 1) continue;
        // A record whose object has gone is skipped.
        OrlSimController* w = objects->FindSimController(r->sourceId);
        if (!w || w == shooter || w->GetIndex() == shooter->GetIndex()) continue;
        // A soldier stays a candidate for a short time after death, until kRecentDeath has passed,
        // so the target is not dropped at the instant he dies.
        if (SimHuman* h = dynamic_cast<SimHuman*>(w);
            h && h->currentState.IsDead() && now - h->currentState.deathTime >= kRecentDeath)
            continue;
        HvVector3 t;
        w->GetTorsoPoint(&t);
        const HvVector3 v = t - origin;
        // A torso point at the muzzle has no direction, and the division by its distance below
        // would fail.
        if (std::fabs(v.x) <= 1e-6f && std::fabs(v.y) <= 1e-6f && std::fabs(v.z) <= 1e-6f) continue;
        const float d = std::sqrt(v.LengthSquared());
        const float c = (v * (1.0f / d)).Dot(dir);
        float score;
        if (mode == 1) {
            if (c < narrowCone) continue;
            // In mode 1 anyone inside the narrow cone counts alike, and the nearest wins.
            score = d;
        } else {
            if (c < halfCone) continue;
            // Weighs the angle against the distance, lower being better. A cosine of 0.99 at 20
            // units scores 2.0 and one of 0.95 at 10 units scores 5.0, so the farther but better
            // centred enemy wins.
            score = (1.0f - c) * 10.0f * d;
        }
        if (score < best) {
            best = score;
            winner = w;
            autoTargetPoint_ = t;
        }
    }
    if (!winner) return;
    autoTargetFound_ = 1;
    // Scoring used the muzzle, but sight is judged from the shooter's own aim point.
    const HvVector3 eye = *shooter->GetAimPoint();
    const HvVector3 aim = *winner->GetAimPoint();
    HvVector3 torso;
    winner->GetTorsoPoint(&torso);
    const bool clear1 = LineOpen(shooter->viewRoom, eye, aim, shooter);
    if (precise && clear1) {
        autoTargetPoint_ = aim;
        return;
    }
    // The torso is preferred even when the aim point is open too.
    if (LineOpen(shooter->viewRoom, eye, torso, shooter)) {
        autoTargetPoint_ = torso;
        return;
    }
    // With both lines closed the flag returns to 0, while autoTargetPoint_ still holds the torso
    // point from the loop. Readers must therefore check the flag before treating the point as a
    // target.
    if (clear1)
        autoTargetPoint_ = aim;
    else
        autoTargetFound_ = 0;
}
