#include "sim/props/SimProjectile.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "data/OrlDataMgr.h"
#include "data/ProjectileFile.h"
#include "foundation/HvLog.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvRandom.h"
#include "foundation/HvRay.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "scene/nodes/HvNode.h"
#include "sim/HvGameObjectMessageHandler.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/HvSimulationMgr.h"
#include "sim/props/SimDynamic.h"
#include "sim/state/StateRecordIO.h"
#include "world/HvModelFileLoaders.h"
#include "world/HvPolygonModel.h"
#include "world/HvRayHit.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

const HvVector3 kUp(0.0f, 0.0f, 1.0f);
const HvVector3 kForward(1.0f, 0.0f, 0.0f);

SimProjectile::ModelSource& Source()
{
    static SimProjectile::ModelSource source = VehicleModel::LoadFile;
    return source;
}

SimProjectile::TypeSource& Types()
{
    static SimProjectile::TypeSource source;
    return source;
}

const ProjectileFile* FindType(int32_t index, const HvString* name)
{
    if (Types()) return Types()(index, name);
    OrlDataMgr* data = OrlDataMgr::Existing();
    if (!data) return nullptr;
    return name ? data->GetProjectile(*name) : data->GetProjectile(index);
}

void LogLine(const std::string& text)
{
    if (HvLog* log = HvLog::Get()) {
        *log << text.c_str();
        log->Flush();
    }
}

float FrameTime()
{
    HvClock* clock = HvClock::Existing();
    return clock ? clock->frameTime : 0.0f;
}

float Now() { return HvGameObjectState::GameTime(); }

bool IsServer()
{
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules && rules->IsServer();
}

bool Finite(const HvVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Relation 0 or 1 of the server group, or (255) the local player only.
void Post(HvGameMessage* m, uint8_t relation)
{
    if (relation == 0) m->SetRecipientsRelation0(HvSimulationMgr::kServerGroup);
    else if (relation == 1) m->SetRecipientsRelation1(HvSimulationMgr::kServerGroup);
    else m->SetRecipients(uint64_t{1} << HvGameMessage::LocalPlayer());
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
    m->Release();
}

// The rotation that turns the forward axis to the horizontal part of d and
// then up or down to d; identity for a direction of no length.
HvQuaternion AlongDirection(const HvVector3& direction)
{
    const float lengthSquared = direction.LengthSquared();
    if (!(lengthSquared > 0.0f) || !std::isfinite(lengthSquared)) return HvQuaternion();
    const HvVector3 d = direction * (1.0f / std::sqrt(lengthSquared));
    HvVector3 h(d.x, d.y, 0.0f);
    const float hl = h.LengthSquared();
    h = hl > 1e-12f ? h * (1.0f / std::sqrt(hl)) : kForward; // straight up or down: keep the heading
    return HvQuaternionFromTwoVectors(h, d) * HvQuaternionFromTwoVectors(kForward, h);
}

// The box of the whole model tree in the root's frame.
HvBoundingBox ModelBox(const VehicleModel& model)
{
    HvBoundingBox box;
    for (int32_t i = 0; i < model.Count(); ++i) {
        const VehicleModelNode& n = model.Node(i);
        if (!(n.box.min.x <= n.box.max.x)) continue;
        const VehicleTransform t = i == 0 ? VehicleTransform{} : model.Relative(i, 0);
        box.AddPoint(t.Apply(n.box.min));
        box.AddPoint(t.Apply(n.box.max));
    }
    return box;
}

// True when the plane has the two points on opposite sides (neither on it).
bool Separates(const HvPlane& plane, const HvVector3& a, const HvVector3& b)
{
    return plane.SignedDistance(a) * plane.SignedDistance(b) < 0.0f;
}

} // namespace

void SimProjectile::SetModelSource(ModelSource source)
{
    if (source) Source() = std::move(source);
    else Source() = VehicleModel::LoadFile;
}

void SimProjectile::SetTypeSource(TypeSource source) { Types() = std::move(source); }

HvObject* SimProjectile::Create() { return new SimProjectile(); }

SimProjectile::SimProjectile(const HvString& objectName) : OrlSimController(objectName) {}

SimProjectile::~SimProjectile() = default;

// ---------------------------------------------------------------- creation

void SimProjectile::InitFromMessage(HvGameMessage* message)
{
    using namespace StateParam;
    if (!message || !StateParamsMatch(message, "SimProjectile", {17, kUShort, kFloat3, kFloat3, kFloat, kFloat, kLong, kUShort}, 0))
        return;
    name = HvString(message->GetParam(0)->AsStr());
    const uint16_t typeIndex = message->GetParam(1)->AsUShort();
    type = FindType(typeIndex, nullptr);
    launchTime = message->GetParam(4)->AsFloat();
    reserved = message->GetParam(5)->AsFloat();
    shooterId = message->GetParam(6)->AsLong();
    const float* p = message->GetParam(2)->AsFloat3();
    const float* v = message->GetParam(3)->AsFloat3();
    const HvVector3 position(p[0], p[1], p[2]), velocity(v[0], v[1], v[2]);

    HvRigidBody& body = current.body;
    body.restitution = kLaunchRestitution;
    body.current = 0;
    body.next = 1;
    HvRigidBodyState& s = body.states[0];
    s.position = lastCheckPosition = position;
    s.velocity = velocity;
    s.angularMomentum = HvVector3();
    s.orientation.SetIdentity();
    s.angularVelocity = HvVector3();

    HvSimScene* scene = HvSimScene::Get();
    HvSimRoom* launchRoom = scene ? scene->FindRoomById(message->GetParam(7)->AsUShort()) : nullptr;
    if (!type || !InitializeModels(launchRoom)) {
        LogLine("SimProjectile: Could not initialize models for projectile index " + std::to_string(typeIndex) +
                "\n");
        return;
    }
    SetUpBody(position, velocity);
}

void SimProjectile::SetUpBody(const HvVector3& position, const HvVector3& velocity)
{
    HvRigidBody& body = current.body;
    HvRigidBodyState& s = body.states[body.current & 1];
    const HvQuaternion q = AlongDirection(velocity);
    worldRotation = q;
    s.orientation.FromQuaternion(q);
    if (type->type == 1) {
        s.velocity = HvVector3();
        body.constantForce = velocity;
    }
    // The description's mass and the model's radius are data: a mass that is
    // not positive (or not a number) flies as the smallest mass, and the
    // shell's inertia takes a radius of at least kMinRadius, so neither ever
    // divides by zero.
    const float mass = type->weight > kMinMass && std::isfinite(type->weight) ? type->weight : kMinMass;
    const float r = std::max(radius, kMinRadius);
    body.inverseMass = 1.0f / mass;
    body.contactRadius = radius;
    const float k = 3.0f / (2.0f * mass * r * r);
    body.inverseBodyInertia = HvMatrix3(k, 0, 0, 0, k, 0, 0, 0, k);
    s.position = position;
    body.states[body.next & 1] = s;
    previous.Assign(current);
    flightReady = 1;
}

bool SimProjectile::InitializeModels(HvSimRoom* launchRoom)
{
    model = VehicleModel();
    if (!type || !Source() || !Source()(type->modelFileName, model)) return false;
    EnterRoom(launchRoom);
    current.roomId = launchRoom ? launchRoom->id : SimProjectileState::kNoRoom;
    PlaceNode();
    const HvBoundingBox box = ModelBox(model);
    if (box.min.x <= box.max.x) {
        float e[3] = {box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
        std::sort(e, e + 3);
        radius = 0.5f * e[1];
        localBox = box;
    } else {
        radius = 0.0f;
        localBox = HvBoundingBox(HvVector3(), HvVector3());
    }
    if (!std::isfinite(radius) || radius < 0.0f) radius = 0.0f;
    collisionKind = kShapeNone;
    movementMode = kShapeBox;
    RelinkToRoom();
    tumbling = type->detonateOnImpact ? 0 : 1;
    return true;
}

void SimProjectile::EnterRoom(HvSimRoom* newRoom)
{
    SetRoom(newRoom);
    viewRoom = cameraRoom = newRoom;
}

// The body has no render shape here: the world's view of it is its centre
// and rotation, kept up to date after each step.
void SimProjectile::PlaceNode()
{
    worldCentre = current.Current().position;
    positionDirty = transformDirty = 0;
}

void SimProjectile::RelinkToRoom()
{
    movementMode = kShapeBox;
    UnlinkFromVoxels();
    if (room) room->LinkController(this);
    if (voxelLinks.IsEmpty()) needsPlacement = 1;
    movementMode = kShapeNone;
}

// ---------------------------------------------------------------- messages

void SimProjectile::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    if (message->GetId() != kMsgState) return OrlSimController::HandleGameMessage(message);
    previous.Assign(current);
    current.Decode(message);
    if (current.roomId != previous.roomId) {
        HvSimScene* scene = HvSimScene::Get();
        if (HvSimRoom* r = scene ? scene->FindRoomById(current.roomId) : nullptr) EnterRoom(r);
    }
}

int32_t SimProjectile::RegisterHandlers()
{
    OrlSimController::RegisterHandlers();
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        objects->RegisterGameObjectMessageHandler(
            kMsgState, objectId,
            new HvGameObjectMessageHandler<SimProjectile>(this, &SimProjectile::HandleGameMessage), true);
    return 0;
}

void SimProjectile::UnregisterHandlers()
{
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        objects->UnregisterGameObjectMessageHandler(kMsgState, objectId);
    OrlSimController::UnregisterHandlers();
}

HvSimController* SimProjectile::Shooter() const
{
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    HvGameObject* o = objects && shooterId != -1 ? objects->GetGameObject(shooterId) : nullptr;
    return dynamic_cast<OrlSimController*>(o);
}

// ---------------------------------------------------------------- frame

void SimProjectile::FindPlacement(float now)
{
    // The search casts long rays through every room over the body: it runs
    // at most every kPlacementRetry seconds, not every frame.
    if (now < nextPlacementTime) return;
    nextPlacementTime = now + kPlacementRetry;
    HvSimScene* scene = HvSimScene::Get();
    const HvVector3 p = current.Current().position;
    HvSimRoom* best = nullptr;
    float bestDistance = kPlacementRayLength;
    if (scene && Finite(p)) {
        for (HvSimRoom* r : scene->rooms) {
            if (!r || !r->box.Contains(p)) continue;
            HvRayHit hit;
            ++raysCast;
            if (r->RayCast(HvRay(p, kUp * -1.0f), &hit, kPlacementRayLength, this, 0, 0, 0) &&
                hit.distance <= bestDistance) {
                bestDistance = hit.distance;
                best = hit.room ? hit.room : r;
            }
        }
    }
    if (best) {
        EnterRoom(best);
        needsPlacement = 0;
        return;
    }
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    if (!deleteSent && IsServer() && objects && objects->GetGameObject(objectId)) {
        deleteSent = 1;
        HvGameMessage* m = HvGameMessage::Create(kMsgDelete);
        m->AddParam(HvLong::Create(objectId));
        Post(m, 1);
    }
}

void SimProjectile::Run()
{
    if (!flightReady || detached) return;
    const float now = Now();
    const float dt = FrameTime();
    bool hit = false;
    int32_t hitObjectId = -1;

    if (needsPlacement) FindPlacement(now);
    if (!needsPlacement) {
        previous.Assign(current);
        HvRigidBody& body = current.body;
        HvRigidBody::SetGravity(kUp * (type->type == 0 ? -9.8f : -0.98f));
        HvRigidBody::EnableGravity(true);
        HvRigidBody::SetDampingMode(1);
        HvRigidBody::SetDamping(type->airResistanceConstant, 0.1f);
        body.ComputeForces(body.current);
        body.Integrate(dt);
        sinceCheck += dt;

        const HvVector3& next = body.states[body.next & 1].position;
        if (now > lastCheckTime + kCheckInterval || (next - lastCheckPosition).LengthSquared() >= kCheckDistanceSquared) {
            lastCheckTime = now;
            if (!needsPlacement) {
                HvSimController* shooter = Shooter();
                const CheckResult r = tumbling ? SweepTest(shooter) : RayTest(shooter);
                hit = r.hit;
                hitObjectId = r.hitObjectId;
            }
            lastCheckPosition = body.states[body.next & 1].position;
            sinceCheck = 0.0f;
        }
        std::swap(body.current, body.next);

        const HvRigidBodyState& s = current.Current();
        PlaceNode();
        if (tumbling) {
            HvMatrix3 t = s.orientation;
            t.Transpose();
            worldRotation.FromMatrix(t);
        } else if (std::fabs(s.velocity.x) > 1e-6f || std::fabs(s.velocity.y) > 1e-6f ||
                   std::fabs(s.velocity.z) > 1e-6f) {
            worldRotation = AlongDirection(s.velocity);
        }
        RelinkToRoom();
    }
    if (room && IsLocallyOwned()) current.roomId = room->id;

    if (IsServer() && !endSent && ((hit && type->detonateOnImpact) || now - launchTime >= type->delayTime)) {
        // Once: the simulation manager ends the projectile some frames later,
        // and a second 406 would set the blast off twice.
        endSent = 1;
        HvGameMessage* m = HvGameMessage::Create(kMsgEnd);
        m->AddParam(HvLong::Create(objectId));
        m->AddParam(HvLong::Create(shooterId));
        m->AddParam(HvLong::Create(type->detonateOnImpact ? hitObjectId : -1));
        Post(m, 255);
    }
}

// ---------------------------------------------------------------- collision tests

bool SimProjectile::BreaksGlass(HvSimController* object, const HvVector3& point, const HvVector3& velocity)
{
    // The server alone breaks panes; a fast body (10 units a second or more)
    // strikes an intact one with the usual 1000.0 and flies on when that
    // finished it. A slower one stops at the pane without harming it.
    auto* pane = dynamic_cast<SimDynamic*>(object);
    if (!pane || !IsServer() || !pane->IsGlass() || pane->destroyed ||
        !(velocity.LengthSquared() >= kGlassSpeedSquared))
        return false;
    const float speed = std::sqrt(velocity.LengthSquared());
    pane->ProjectileImpact(kGlassImpact, point, velocity * (1.0f / speed));
    return pane->destroyed || !(pane->hitPoints > 0.0f);
}

SimProjectile::CheckResult SimProjectile::RayTest(HvSimController* shooter)
{
    CheckResult out;
    HvRigidBody& body = current.body;
    HvRigidBodyState& next = body.states[body.next & 1];
    const HvVector3 s = next.position - lastCheckPosition;
    const float length = std::sqrt(s.LengthSquared());
    if (!(length > 1e-6f)) return out;
    if (!room || !room->ContainsPoint(lastCheckPosition)) {
        needsPlacement = 1;
        return out;
    }
    HvRayHit hit;
    movementMode = kShapeNone;
    ++raysCast;
    const bool found =
        room->RayCast(HvRay(lastCheckPosition, s * (1.0f / length)), &hit, length + radius, shooter, kRayFlags, 0, 0);
    movementMode = kShapeSphere;
    bool flewOn = false;
    HvVector3 point, normal;
    if (found) {
        // Objects answer in their model's space; the second pair is world space.
        point = hit.object ? hit.secondPoint : hit.point;
        normal = hit.object ? hit.secondNormal : hit.normal;
        flewOn = BreaksGlass(hit.object, point, next.velocity);
        if (!flewOn) {
            next.position = point + normal * radius;
            lastHitNormal = normal;
            out.hit = true;
            if (OrlSimController* o = dynamic_cast<OrlSimController*>(hit.object)) out.hitObjectId = o->GetObjectId();
        }
    }
    // The crossings, walked back from the last while a portal's plane has
    // both ends of the move on one side.
    HvSimRoom* rooms[HvSimRoom::kMaxPortalCrossings + 1];
    const HvSimPortal* crossed[HvSimRoom::kMaxPortalCrossings + 1];
    int32_t count = 0;
    rooms[0] = room;
    auto collect = [&](const HvRayHit& h) {
        for (const HvQueryRecord& r : h.records) {
            if (!r.crossing.portal || count >= HvSimRoom::kMaxPortalCrossings) continue;
            HvSimRoom* beyond = r.crossing.portal->OtherRoom(rooms[count]);
            if (!beyond) continue;
            crossed[++count] = r.crossing.portal;
            rooms[count] = beyond;
        }
    };
    collect(hit);
    if (flewOn && count == 0) {
        // Through the pane: the rooms from just before its surface on to
        // where the body now is, the pane left out.
        const HvVector3 from = point - s * (kGlassClearance / length);
        const HvVector3 rest = next.position - from;
        const float restLength = std::sqrt(rest.LengthSquared());
        if (restLength > 1e-6f) {
            HvRayHit beyond;
            ++raysCast;
            room->RayCast(HvRay(from, rest * (1.0f / restLength)), &beyond, restLength, hit.object, kRayFlags, 0, 0);
            collect(beyond);
        }
    }
    while (count > 0 && !Separates(crossed[count]->plane, lastCheckPosition, next.position)) --count;
    if (rooms[count] != room) EnterRoom(rooms[count]);
    return out;
}

void SimProjectile::SendContact(const HvVector3& point, const HvVector3& normal, const uint8_t* material,
                                HvSimRoom* contactRoom)
{
    HvGameMessage* m = HvGameMessage::Create(kMsgContact);
    m->AddParam(HvFloat3::Create(point));
    m->AddParam(HvFloat3::Create(normal));
    const uint16_t code = material ? material[0] : 0;
    const uint16_t roomId = contactRoom ? contactRoom->id : (room ? room->id : 0);
    m->AddParam(HvUShort::Create(static_cast<uint16_t>((code << 8) | roomId)));
    Post(m, 0);
}

SimProjectile::CheckResult SimProjectile::SweepTest(HvSimController* shooter)
{
    CheckResult out;
    HvRigidBody& body = current.body;
    HvRigidBodyState& next = body.states[body.next & 1];
    if (!room) {
        needsPlacement = 1;
        return out;
    }
    const HvVector3 start = lastCheckPosition, end = next.position;
    const float length = std::sqrt((end - start).LengthSquared());
    HvTraceHit hit;
    movementMode = kShapeNone;
    ++sweepsCast;
    const bool found = room->TraceSegment(start, end, radius, &hit, shooter, kSweepFlags, 0, 0);
    movementMode = kShapeSphere;

    // The contacts: the pass-through records and the nearest hit. Message 410
    // goes out only for a contact that begins now: a body that stays in
    // contact (at rest on a floor) would otherwise send one at every check.
    const bool newContact = !inContact;
    auto contact = [&](const HvVector3& point, const HvVector3& normal, float distance, const HvModelPolygon* polygon,
                       HvSimRoom* contactRoom) {
        if (!polygon || distance > length + radius) return;
        const HvPolygonGroup* group =
            polygon->owner && polygon->groupIndex < polygon->owner->groups.Count() ? polygon->owner->groups[polygon->groupIndex]
                                                                                  : nullptr;
        if (group && (group->flags & 8u)) {
            if (g_HvRandom.RangeInt(0, 4) == 0) {
                HvGameMessage* m = HvGameMessage::Create(kMsgSplash);
                m->AddParam(HvFloat3::Create(point));
                Post(m, 0);
            }
            return;
        }
        if (newContact && std::fabs(point.x) <= kContactRange && std::fabs(point.y) <= kContactRange)
            SendContact(point, normal, polygon->GetMaterial(), contactRoom);
    };
    for (const HvQueryRecord& r : hit.records)
        contact(r.passThrough.point, r.passThrough.normal, r.passThrough.distance, r.passThrough.polygon,
                r.passThrough.room);
    if (found) contact(hit.point, hit.normal, hit.distance, hit.polygon, hit.room);

    const bool flewOn = found && BreaksGlass(hit.object, hit.point, next.velocity);
    if (flewOn) next.velocity = next.velocity * 0.5f; // the pane takes half its speed
    if (found && !flewOn) {
        if (type->type == 0) {
            HvRigidBodyContact c;
            c.point = hit.point;
            c.normal = hit.normal;
            // Checks are 0.05 s apart: by the time one finds the contact the
            // body has gone on past it, gaining the speed gravity gives in that
            // part of the interval. That speed is taken back before the
            // response, or every bounce would return more than it brought in
            // and a body on a floor would hop for ever instead of resting.
            if (length > 0.0f) {
                // Where along the move the centre stood at the contact.
                const float along = (hit.point + hit.normal * radius - start).Dot(end - start) / (length * length);
                if (along >= 0.0f && along < 1.0f) next.velocity -= kUp * (-9.8f * sinceCheck * (1.0f - along));
            }
            // Surface materials carry no restitution of their own here.
            body.restitution = kDefaultRestitution;
            body.ApplyContact(body.next & 1, c);
            // A rebound slower than the fall of one check interval would be
            // found in the surface again at the next check and sent off again:
            // the body rests on the surface and keeps only its slide.
            const float normalSpeed = next.velocity.Dot(c.normal);
            if (normalSpeed > 0.0f && normalSpeed <= std::fabs(c.normal.z) * 9.8f * kCheckInterval)
                next.velocity -= c.normal * normalSpeed;
            if (next.velocity.LengthSquared() <= kRestSpeedSquared) next.velocity = HvVector3();
        }
        lastHitNormal = hit.normal;
        out.hit = true;
        if (OrlSimController* o = dynamic_cast<OrlSimController*>(hit.object)) out.hitObjectId = o->GetObjectId();
    }
    inContact = found && !flewOn ? 1 : 0;

    // The room at the end: entered only across a portal whose plane has the
    // two ends of the move on opposite sides. A body through a pane, whose
    // trace stopped at the pane, looks the room up past it.
    HvSimRoom* endRoom = hit.room ? hit.room : room;
    if (flewOn && !hit.firstPortal && length > 1e-6f) {
        const HvVector3 dir = (end - start) * (1.0f / length);
        const HvVector3 from = hit.point - dir * kGlassClearance;
        const float restLength = (end - from).Dot(dir);
        HvRayHit beyond;
        ++raysCast;
        if (restLength > 1e-6f) {
            room->RayCast(HvRay(from, dir), &beyond, restLength, hit.object, kRayFlags, 0, 0);
            for (const HvQueryRecord& r : beyond.records)
                if (r.crossing.portal) { // the room behind this room's portal
                    endRoom = r.crossing.portal->OtherRoom(room);
                    break;
                }
        }
    }
    if (endRoom && endRoom != room) {
        const HvSimPortal* between = nullptr;
        for (HvSimPortal* p : room->portals)
            if (p && p->OtherRoom(room) == endRoom) {
                between = p;
                break;
            }
        if (between && Separates(between->plane, start, next.position)) EnterRoom(endRoom);
    }
    return out;
}

// ---------------------------------------------------------------- stream

void SimProjectile::Write(std::ostream& out) const
{
    OrlSimController::Write(out);
    current.Write(out);
    previous.Write(out);
    HvString::Write(out, HvString(type ? type->GetFileName().CStr() : ""));
    WriteLE(out, launchTime);
    WriteLE(out, shooterId);
    WriteLE(out, lastCheckTime);
    WriteLE(out, inContact);
    WriteVector(out, lastCheckPosition);
    WriteVector(out, lastHitNormal);
    WriteLE(out, reserved);
    WriteLE(out, static_cast<uint16_t>(room ? room->id : SimProjectileState::kNoRoom));
}

void SimProjectile::Read(std::istream& in)
{
    auto fail = [&](const std::string& why) {
        LogLine("SimProjectile: " + std::string(name.CStr()) + ": " + why + "\n");
        in.setstate(std::ios::failbit);
    };
    OrlSimController::Read(in);
    if (!in) return fail("short save stream");
    SimProjectileState readCurrent, readPrevious;
    readCurrent.Read(in);
    readPrevious.Read(in);
    HvString typeName;
    float launch = 0.0f, checkTime = 0.0f, reservedValue = 0.0f;
    int32_t shooter = -1;
    uint8_t contact = 0;
    HvVector3 checkPosition, hitNormal;
    uint16_t roomId = 0;
    if (!in || !HvString::Read(in, typeName) || !ReadLE(in, launch) || !ReadLE(in, shooter) ||
        !ReadLE(in, checkTime) || !ReadLE(in, contact) || !ReadVector(in, checkPosition) ||
        !ReadVector(in, hitNormal) || !ReadLE(in, reservedValue) || !ReadLE(in, roomId))
        return fail("short save stream");
    const ProjectileFile* found = FindType(-1, &typeName);
    if (!found) return fail(std::string("unknown projectile ") + typeName.CStr());
    if (!Finite(readCurrent.Current().position) || !Finite(readCurrent.Current().velocity) || !Finite(checkPosition))
        return fail("position out of range");
    type = found;
    current.Assign(readCurrent);
    previous.Assign(readPrevious);
    launchTime = launch, shooterId = shooter, lastCheckTime = checkTime, inContact = contact ? 1 : 0;
    lastCheckPosition = checkPosition, lastHitNormal = hitNormal, reserved = reservedValue;
    HvSimScene* scene = HvSimScene::Get();
    HvSimRoom* savedRoom = scene ? scene->FindRoomById(roomId) : nullptr;
    flightReady = 0;
    if (!InitializeModels(savedRoom)) return fail("Could not load my models");
    // The restored body keeps its own parameters: only the set-up flag is new.
    HvQuaternion q;
    q.FromMatrix(current.Current().orientation);
    worldRotation = q;
    flightReady = 1;
}
