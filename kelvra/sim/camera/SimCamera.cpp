/*
 * Places the viewer's eye once per tick and hands it to the display. Update picks a placement
 * routine by mode, lays shake and rumble over the result, then passes position, direction, up
 * vector, room and field of view to the display manager and posts the eye to the sound listener.
 * Game messages come in through HandleGameMessage, which mostly sets flags, angles and ids that
 * the next Update reads. The followed human and the attached object are kept as ids and looked up
 * at each use, so one that has gone shows up as null. PrepareFrame, DrawFrame and EndFrame go
 * round the drawing in that order, EndFrame undoing what PrepareFrame changed on the followed
 * human.
 */
#include "sim/camera/SimCamera.h"

#include <cfloat>
#include <cmath>

#include "display/OrlDisplayMgr.h"
#include "data/GunFile.h"
#include "data/InventoryItem.h"
#include "data/Inventory.h"
#include "foundation/HvRandom.h"
#include "foundation/HvRay.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/OrlMessageMgr.h"
#include "scene/nodes/HvNode.h"
#include "sim/ISimSessionRules.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimController.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"
#include "world/HvCoverPoint.h"
#include "world/HvRayHit.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

constexpr float kPi = 3.14159265f;
// The camera's own axes at identity rotation: forward is +X, right is -Y and up is +Z. A positive
// angle about kLateral lifts the view.
const HvVector3 kAxisX(1.0f, 0.0f, 0.0f);
const HvVector3 kLateral(0.0f, -1.0f, 0.0f);
const HvVector3 kUp(0.0f, 0.0f, 1.0f);
// Up vector for a vertical look, where kUp would be parallel to the look direction and give no
// usable view basis.
const HvVector3 kDownLookingUp(0.0f, -1.0f, 0.0f);

// The game messages the camera registers for, at priority 0.
constexpr uint16_t kHandled[] = {1,   2,   3,   4,   14,  15,  7,   8,   104, 24,  208, 215, 218, 219,
                                 216, 217, 220, 391, 477, 489, 490, 491, 492, 493, 494, 495, 496, 497,
                                 498, 502, 503, 499, 500, 501, 71};

OrlSimController* DefaultResolver(int32_t id)
{
    // Without an object manager each id resolves to null, which callers treat the same as an
    // object that has gone.
    OrlObjectMgr* objects = OrlObjectMgr::Existing();
    return objects && id >= 0 ? objects->FindSimController(id) : nullptr;
}

SimCamera::Resolver& CurrentResolver()
{
    // Kept as a function-local static so that it is set up on first use, whatever the order of
    // static construction across the program.
    static SimCamera::Resolver resolver = &DefaultResolver;
    return resolver;
}

float FrameTime()
{
    HvClock* clock = HvClock::Existing();
    // Without a clock the step is 0, so key movement and turning stand still instead of running on
    // a made-up time.
    return clock ? clock->frameTime : 0.0f;
}

float GameTime()
{
    HvClock* clock = HvClock::Existing();
    return clock ? clock->gameTime : 0.0f;
}

HvVector3 Rotate(const HvQuaternion& q, const HvVector3& v)
{
    HvVector3 out;
    q.RotateVector(out, v);
    return out;
}

HvVector3 Unit(const HvVector3& v)
{
    const float l2 = v.LengthSquared();
    // A zero vector comes back as it is, because dividing by its length would give NaN. Callers
    // must allow for a result that is not of unit length.
    return l2 > 0.0f ? v * (1.0f / std::sqrt(l2)) : v;
}

bool NearZero(const HvVector3& v)
{
    // Tested axis by axis, not by length, so it needs no square root.
    return std::fabs(v.x) <= SimCamera::kNearZero && std::fabs(v.y) <= SimCamera::kNearZero &&
           std::fabs(v.z) <= SimCamera::kNearZero;
}

void ZeroTiny(HvVector3& v)
{
    if (std::fabs(v.x) <= SimCamera::kNearZero) v.x = 0.0f;
    if (std::fabs(v.y) <= SimCamera::kNearZero) v.y = 0.0f;
    if (std::fabs(v.z) <= SimCamera::kNearZero) v.z = 0.0f;
}

bool ParamBool(HvGameMessage* m, int32_t n)
{
    // A missing parameter reads as false. Messages that act on key release test for false, so for
    // them a missing parameter counts as a release.
    HvObject* p = m->GetParam(n);
    return p && p->AsBool();
}

float ParamFloat(HvGameMessage* m, int32_t n)
{
    HvObject* p = m->GetParam(n);
    return p ? p->AsFloat() : 0.0f;
}

// The signed cast turns 0xFFFFFFFF into -1, which the id code here takes as no object.
int32_t ParamInt(HvGameMessage* m, int32_t n) { return static_cast<int32_t>(m->GetParamU32(n)); }

// The last portal crossing a query recorded (flag 0x200), or null.
HvSimPortal* LastCrossing(const HvArray<HvQueryRecord>& records)
{
    // Searched from the end because the last opening crossed is the one that borders the room
    // where the query stopped.
    for (int32_t i = records.Count() - 1; i >= 0; --i)
        if (records[i].crossing.portal) return records[i].crossing.portal;
    return nullptr;
}

// The scratch records of the camera's queries: one frame's crossings.
HvArray<HvQueryRecord>& Cleared(HvArray<HvQueryRecord>& records)
{
    // The hit structures are static and reused, so the list is emptied before each query;
    // LastCrossing must not meet a portal from an earlier one.
    records.SetSizeNoCopy(0);
    return records;
}

// The sound manager's listener: the eye and where it looks, to this
// machine's player only.
void PostListenerMessage(const HvVector3& position, const HvVector3& direction)
{
    OrlMessageMgr* router = OrlMessageMgr::GetInstance();
    // The message is created only when a router exists to take it, so there is no unposted message
    // to release on the early return.
    HvGameMessage* m = router ? HvGameMessage::Create(SimCamera::kMsgListener) : nullptr;
    if (!m) return;
    m->AddParam(HvFloat3::Create(position));
    m->AddParam(HvFloat3::Create(direction));
    m->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    router->PostAndRelease(m);
}

void PostIdMessage(uint16_t id, int32_t objectId)
{
    OrlMessageMgr* router = OrlMessageMgr::GetInstance();
    HvGameMessage* m = router ? HvGameMessage::Create(id) : nullptr;
    if (!m) return;
    m->AddParam(HvLong::Create(objectId));
    m->SetRecipientsRelation0(1);
    router->PostAndRelease(m);
}

} // namespace

// Null puts the default lookup back, so the stored resolver can be called without a null test.
void SimCamera::SetResolver(Resolver resolver) { CurrentResolver() = resolver ? resolver : &DefaultResolver; }

// Negative ids stop here, so a custom resolver need not handle them.
OrlSimController* SimCamera::Resolve(int32_t id) { return id < 0 ? nullptr : CurrentResolver()(id); }

// The state manager's observing flag, through the session's rules; the
// static stands in where no session is installed (tools and tests).
bool SimCamera::IsObserving()
{
    ISimSessionRules* session = ISimSessionRules::Installed();
    return observing || (session && session->IsObserver());
}

SimCamera::SimCamera()
{
    static_cast<void>(ConsoleCommandCount());
    if (OrlDisplayMgr* display = OrlDisplayMgr::Existing()) {
        display->SetCameraView(this, position, HvQuaternion());
        display->SetFieldOfView(fieldOfView);
        display->SetFullViewport(true);
        // The first-person reticle, fed by every first-person Update.
        display->CreateCameraOverlay();
    }
    for (Oscillator& o : gunVibration) {
        // The sum of two random draws gathers round the middle of its range, so very weak and very
        // strong values are rare. The draw happens once, so a manned gun shakes in the same
        // pattern for the camera's whole life.
        o.amplitudeA = (g_HvRandom.NextFloat() + g_HvRandom.NextFloat()) * 0.001f;
        o.periodA = (g_HvRandom.NextFloat() + g_HvRandom.NextFloat()) * 0.005f;
        o.amplitudeB = (g_HvRandom.NextFloat() + g_HvRandom.NextFloat()) * 0.001f;
        o.periodB = (g_HvRandom.NextFloat() + g_HvRandom.NextFloat()) * 0.005f;
    }
}

SimCamera::~SimCamera()
{
    cameraDetached = 0;
    if (OrlDisplayMgr* display = OrlDisplayMgr::Existing()) {
        display->ResetCamera();
        display->SetViewMode(OrlDisplayMgr::kNormalView);
    }
}

int32_t SimCamera::RegisterHandlers()
{
    // The result is 0 with or without a router, so it does not tell the caller whether anything
    // was registered.
    OrlMessageMgr* router = OrlMessageMgr::GetInstance();
    if (!router) return 0;
    for (uint16_t id : kHandled)
        router->RegisterProcessor(id, new HvGameMessageHandler<SimCamera>(this, &SimCamera::HandleGameMessage), 0,
                                  true);
    return 0;
}

void SimCamera::UnregisterHandlers()
{
    OrlMessageMgr* router = OrlMessageMgr::GetInstance();
    if (!router) return;
    // The handlers hold a pointer to this camera and the destructor does not remove them, so this
    // has to be called before the camera is destroyed.
    for (uint16_t id : kHandled) router->UnregisterProcessor(id, this);
}

// Null covers three cases alike: no target set, an object that has gone, and an object that is not
// a human.
SimHuman* SimCamera::Target() const { return dynamic_cast<SimHuman*>(Resolve(targetId)); }

OrlSimController* SimCamera::Attached() const { return attached ? Resolve(attachedObjectId) : nullptr; }

// Forgets an object that is going away, both in the live camera and in the stored presets, so that
// its number cannot attach a view to something else later. A preset keeps its mode and view and
// only loses the attachment.
void SimCamera::DropId(int32_t id)
{
    // Without this, -1 would match an unset attachedObjectId and wipe the attach offset and
    // rotation.
    if (id < 0) return;
    if (targetId == id) targetId = -1;
    if (reticleHumanId == id) reticleHumanId = -1;
    if (attachedObjectId == id) {
        attached = 0;
        attachedObjectId = -1;
        attachOffset = HvVector3();
        attachRotation = HvQuaternion();
    }
    CameraScript& script = CameraScript::Global();
    for (int32_t i = 0; i < script.records.Count(); ++i) {
        CameraScriptKey& r = script.records[i];
        if (r.attached && r.attachedObjectId == id) {
            r.attached = 0;
            r.attachedObjectId = -1;
        }
    }
}

// ---- modes

void SimCamera::SetMode(int32_t m)
{
    mode = m;
    // Modes from kChase up are the movable ones, which are not tied to the target's eye. Other
    // methods use the same comparison, so the order of the mode numbers matters.
    cameraDetached = m >= kChase ? 1 : 0;
    if (m < kChase && !IsObserving()) zoom = 1.0f;
    newShotNeeded = 1;
    // PlaceCinema cuts only when more than a second has passed since lastCutTime; zero lets the
    // first shot come without that wait once the game has run longer than that.
    lastCutTime = 0.0f;
    // A vertical cinema shot leaves upVector horizontal and the other placements do not set it, so
    // it is put back here.
    upVector = kUp;
}

void SimCamera::ToggleCamera()
{
    int32_t m = mode + 1;
    // The cycle runs over modes 0 to 2, or 0 to 4 with extraViews: from mode 2 the next is 0
    // without them and 3 with them.
    if (extraViews ? m >= 5 : m >= 3) m = 0;
    if (!IsObserving() && !extraViews) m = 0;
    SetMode(m);
}

void SimCamera::SetTargetId(int32_t id)
{
    // Choosing the same target again must not force a cinema cut.
    if (id == targetId) return;
    targetId = id;
    newShotNeeded = 1;
    lastCutTime = 0.0f;
}

// ---- the tick

void SimCamera::Update()
{
    // Frozen while the state manager's flag 0x20 is up (the frame draws
    // plainly then too).
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    // Returns before the listener message and the display calls too, so both keep what the last
    // full tick gave them.
    if (state && state->HasFlags(OrlDisplayMgr::kStateFlagNoHud)) return;
    const float dt = FrameTime();
    const float now = GameTime();
    // Comes before the placement, because PlaceFirstPerson may then replace the default with the
    // soldier's own field of view.
    if (mode < kChase && !IsObserving()) fieldOfView = targetFieldOfView = kDefaultFieldOfView;
    // Without observing or extraViews each tick goes back to first person, whatever mode a message
    // or preset has set since the last one.
    if (!IsObserving() && !extraViews) SetMode(kFirstPerson);

    ZeroTiny(lookDirection);
    ZeroTiny(targetDirection);
    // Without a target (none set, or gone) the fixed-view modes keep the eye
    // where it is; the movable ones fly on.
    SimHuman* target = Target();
    // Input to the placements below. PlaceBoom and PlaceCinema overwrite it with the direction
    // they end up looking in.
    if (target) targetDirection = *target->GetOrientation();
    switch (mode) {
    case kFirstPerson:
        if (target) PlaceFirstPerson(*target);
        break;
    case kThirdPerson:
        // The boom runs from the head against the facing direction. PlaceBoom looks back along it,
        // so the view faces the way the target does.
        if (target) PlaceBoom(*target->GetHeadPoint(), -Unit(targetDirection), kBoomLength);
        break;
    case kCinema:
        if (target) PlaceCinema();
        break;
    default:
        PlaceMovable();
        break;
    }
    // Runs after the placement, which would otherwise overwrite the offsets, and before the
    // display and the listener read the eye.
    AddOffsets(dt, now);
    // For a look of (0, 0, -1) this hands over (0, -1, 0) in place of upVector. upVector itself is
    // left alone, so the normal up returns as soon as the look tilts.
    handedUp = std::fabs(lookDirection.x) <= kNearZero && std::fabs(lookDirection.y) <= kNearZero ? kDownLookingUp
                                                                                                 : upVector;
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    if (display) {
        display->SetCameraPosition(position);
        display->SetCameraDirection(lookDirection);
        display->SetCameraUp(handedUp);
        display->SetFullViewport(false);
        if (mode == kFirstPerson) HandReticle(*display, target);
    }
    PostListener();
    if (fieldOfView != targetFieldOfView)
        fieldOfView = ApproachFieldOfView(fieldOfView, targetFieldOfView, kFieldOfViewRate, dt);
    if (display) {
        display->SetFieldOfView(fieldOfView);
        // Read after the placement, which may have moved the eye into another room. Null is passed
        // on when the eye is in no known room.
        display->SetCameraRoom(room ? room->RenderRoom() : nullptr);
        // Through the viewed soldier's eyes only: his binoculars up (from
        // their raise until the use key is let go) make the binocular view.
        const bool binoculars = mode == kFirstPerson && target && target->motion && target->motion->binocularsUp;
        // Set on each full tick, so leaving first person or losing the target ends the binocular
        // view with no separate step.
        display->SetViewMode(binoculars ? OrlDisplayMgr::kBinocularView : OrlDisplayMgr::kNormalView);
    }
}

// The reticle follows the aim of the reticle human (the AI's debug choice)
// or else the target: his aiming record's steady flag picks the scope
// picture, his spread over the largest spread opens the arms.
void SimCamera::HandReticle(OrlDisplayMgr& display, SimHuman* target)
{
    // An unset or vanished reticle human, or one that is not a human, gives null here and the
    // target takes his place.
    SimHuman* shooter = dynamic_cast<SimHuman*>(Resolve(reticleHumanId));
    if (!shooter) shooter = target;
    if (!shooter) return;
    const AimSteadinessState* aim = shooter->movementBody.state.get();
    // A shooter without an aiming record gets flag 0 and spread 0.
    const uint8_t flag = aim ? aim->steady : 0;
    const float value = aim ? aim->currentSpread / kReticleDivisor : 0.0f;
    display.SetReticle(flag, value);
}

void SimCamera::PlaceFirstPerson(SimHuman& target)
{
    lookDirection = targetDirection;
    position = *target.GetHeadPoint();
    room = target.GetEyeRoom();
    // A player's view takes the soldier's field of view at once, target value included, so Update
    // has nothing to ease. Observers keep their own zoom, and a gunner keeps the default that
    // Update has just set.
    if (!IsObserving() && !target.IsManningGun())
        fieldOfView = targetFieldOfView = target.currentState.fieldOfView;
    if (!room) return;
    // Keep the eye above the floor under it.
    const HvVector3 probe(position.x, position.y, target.GetPosition()->z + kProbeHeight);
    const HvFloorTriangle* triangle = nullptr;
    float h = 0.0f;
    // The search starts kProbeHeight above the soldier's own position, not at the eye, so a floor
    // above a sunken eye can still be found. The eye is only raised: one already higher than the
    // limit keeps its height.
    if (room->FindFloorBelow(probe, triangle, h) && h + kEyeAboveFloor > position.z) position.z = h + kEyeAboveFloor;
}

// Puts the eye at the end of a boom from origin along the unit vector d, shortened where something
// is in the way, and makes it look back at origin.
void SimCamera::PlaceBoom(const HvVector3& origin, const HvVector3& d, float length)
{
    SimHuman* target = Target();
    HvSimRoom* room0 = target ? target->GetEyeRoom() : room;
    const HvVector3 end = origin + d * length;
    // With no room there is nothing to trace against, so the boom takes its full length.
    if (!room0) {
        position = end;
        lookDirection = targetDirection = -d;
        return;
    }
    static HvTraceHit hit;
    Cleared(hit.records);
    // The segment is traced with the boom's radius, and on a hit the eye stands that far off the
    // surface along its normal, so the view does not cut into the wall.
    if (room0->TraceSegment(origin, end, kBoomRadius, &hit, target, 0xA18, 0, 0))
        position = hit.point + hit.normal * kBoomRadius;
    else
        position = end;
    room = hit.room ? hit.room : room0;
    if (room != room0) {
        HvSimPortal* line = LastCrossing(hit.records);
        // Two distances of the same sign mean that the eye and origin lie on the same side of the
        // opening, so the eye did not get through after all. With 0.4 and 0.1 the product is 0.04,
        // and the room on the other side of the portal from the traced one is taken.
        if (line && line->plane.SignedDistance(position) * line->plane.SignedDistance(origin) >= 0.0f)
            room = line->OtherRoom(room);
    }
    lookDirection = targetDirection = -d;
}

// ---- cinema

void SimCamera::PlaceCinema()
{
    SimHuman* target = Target();
    if (!target) return;
    const float now = GameTime();
    const HvVector3 head = *target->GetHeadPoint();
    HvSimRoom* eyeRoom = target->GetEyeRoom();
    // Time and distance are taken before any cut, because the decisions below judge the shot that
    // is on screen now.
    const float sinceCut = now - lastCutTime;
    const float d2 = position.DistanceSquared(head);

    // Squared distances: a shot is given up beyond 15 units from the head or nearer than 1.
    if (d2 > 225.0f || d2 < 1.0f) newShotNeeded = 1;
    // A shot that is still good is changed after 10 seconds.
    if (!newShotNeeded && sinceCut > 10.0f) newShotNeeded = 1;
    static HvRayHit hit;
    if (!newShotNeeded && room) {
        // The distance is at least 1 here, since a nearer eye has already asked for a new shot, so
        // the division below is sound.
        const float distance = std::sqrt(d2);
        Cleared(hit.records);
        if (room->RayCast(HvRay(position, (head - position) * (1.0f / distance)), &hit, distance, target, 0x818, 0,
                          0))
            newShotNeeded = 1;
    }

    bool stayed = true;
    HvVector3 newPosition = position;
    HvSimRoom* newRoom = room;
    // Cuts are more than a second apart. A request that comes sooner stays raised in newShotNeeded
    // and is met later.
    if (newShotNeeded && sinceCut > 1.0f) {
        // Cleared and timed before the search. If all six shots are blocked, the old view stays
        // and the next search is more than a second away, not on the next tick.
        newShotNeeded = 0;
        lastCutTime = now;
        int32_t start = (lastShot + 1) % 6;
        if (eyeRoom && eyeRoom->IsOutdoor()) {
            // Shots 3 and 4 have the headings of 1 and 2 but look slightly up from below. Outdoors
            // the search starts with the matching shot from above; the loop can still come to 3 or
            // 4 if the earlier ones are blocked.
            if (start == 3) start = 1;
            if (start == 4) start = 2;
        }
        // The base direction: the body direction turned back toward the
        // face, very slightly downward.
        HvVector3 b = *target->GetViewPosition();
        b = Unit(HvVector3(-b.x, -b.y, -0.003f));
        // The sine and cosine of 45 degrees. Shots 1 and 3 turn the base direction by +45 degrees
        // about the vertical, shots 2 and 4 by -45.
        constexpr float h = 0.7071068f;
        const HvVector3 u = Unit(head - position);
        for (int32_t i = 0; i < 6; ++i) {
            // Goes once round the five side shots from start, then tries the view from straight
            // overhead. A start of 3 gives 3, 4, 0, 1, 2, 5, and a start of 5 wraps to 0, 1, 2, 3,
            // 4, 5.
            const int32_t code = i < 5 ? (start + i) % 5 : 5;
            HvVector3 d;
            switch (code) {
            case 0: d = b; break;
            case 1: d = HvVector3(h * (b.x - b.y), h * (b.x + b.y), b.z); break;
            case 2: d = HvVector3(h * (b.x + b.y), h * (b.y - b.x), b.z); break;
            case 3: d = HvVector3(h * (b.x - b.y), h * (b.x + b.y), -b.z); break;
            case 4: d = HvVector3(h * (b.x + b.y), h * (b.y - b.x), -b.z); break;
            default: d = -kUp; break;
            }
            // d is the direction the shot looks in, so the eye stands 8 units back along it.
            HvVector3 candidate = head - d * 8.0f;
            HvSimRoom* candidateRoom = eyeRoom;
            Cleared(hit.records);
            // Without an eye room (no map) nothing can block a shot.
            if (!eyeRoom) {
                candidateRoom = nullptr;
            } else if (!eyeRoom->RayCast(HvRay(head, -d), &hit, 8.0f, target, 0x210, 0, 0)) {
                candidateRoom = hit.room ? hit.room : eyeRoom;
                HvSimPortal* line = candidateRoom != eyeRoom ? LastCrossing(hit.records) : nullptr;
                const HvVector3 nearer = head - d * 7.95f;
                // If the point at 7.95 units is still on the head's side of the last opening, that
                // opening lies within the final 0.05. With one at 7.97 the eye stops at 7.95 and
                // keeps the near room, so it does not stand right behind the opening.
                if (line && line->plane.SignedDistance(nearer) * line->plane.SignedDistance(head) >= 0.0f) {
                    candidate = nearer;
                    candidateRoom = line->OtherRoom(candidateRoom);
                }
            } else if (hit.distance >= 1.3f) {
                // The eye is pulled 0.3 from the obstacle toward the head. With a hit at 1.3 or
                // more that leaves at least 1.0, so the nearer-than-1 test does not throw the shot
                // out on the next tick.
                candidate = hit.point + d * 0.3f;
                candidateRoom = hit.room ? hit.room : eyeRoom;
            } else {
                continue;
            }
            lastShot = code;
            static HvTraceHit trace;
            Cleared(trace.records);
            // A sweep only 0.01 long but 0.3 in radius finds surfaces close beside the chosen
            // point, which the thin ray missed, and moves the eye 0.3 off them.
            if (candidateRoom &&
                candidateRoom->TraceSegment(candidate + u * 0.01f, candidate, 0.3f, &trace, target, 0x10, 0, 0))
                candidate = trace.point + trace.normal * 0.3f;
            newPosition = candidate;
            newRoom = candidateRoom;
            stayed = false;
            break;
        }
    }

    // The field of view narrows with the distance before any cut of this
    // frame; beyond 15 units it stays at the 15-unit value instead of going
    // on toward zero and below (about 20.6 units).
    if (d2 < 25.0f) {
        fieldOfView = targetFieldOfView = kCinemaFieldOfView;
    } else {
        const float clamped = d2 > 225.0f ? 225.0f : d2;
        // Falls in a straight line with the squared distance, from the full value at 5 units to
        // half at 15. For d2 = 125 the factor is 1 - 0.5 * 100 / 200 = 0.75.
        fieldOfView = targetFieldOfView = kCinemaFieldOfView * (1.0f - 0.5f * (clamped - 25.0f) / (225.0f - 25.0f));
    }

    HvVector3 look = head;
    if (stayed) {
        const HvVector3 delta = head - lastLookPoint;
        const float l2 = delta.LengthSquared();
        const float limit = (1.0f * sinceCut) * (1.0f * sinceCut);
        if (l2 < 2.0f && l2 > limit) look = head + delta * (limit / l2);
    }
    lastLookPoint = look;
    // Position and room change only here, together, because the search above still needs the old
    // position and the two must describe the same place.
    position = newPosition;
    room = newRoom;
    lookDirection = targetDirection = Unit(look - position);
    upVector = std::fabs(lookDirection.x) <= kNearZero && std::fabs(lookDirection.y) <= kNearZero ? kDownLookingUp
                                                                                                 : kUp;
}

// ---- chase and ghost

void SimCamera::KeyStep(const HvVector3& f, const HvVector3& s, const HvVector3& u, float speed, float dt)
{
    const float step = dt * speed;
    // Of two opposite keys the first one tested wins; they do not cancel out. Steps on different
    // axes add up, so forward and right together move about 1.41 times as far. The caller must
    // zero displacement first.
    if (moveForward)
        displacement += f * step;
    else if (moveBackward)
        displacement -= f * step;
    if (moveLeft)
        displacement -= s * step;
    else if (moveRight)
        displacement += s * step;
    if (moveUp)
        displacement += u * step;
    else if (moveDown)
        displacement -= u * step;
}

// Brings room up to date after the eye has moved. Call it once position holds the new place, with
// from as the old one.
void SimCamera::TrackRoom(const HvVector3& from)
{
    const HvVector3 move = position - from;
    // Without movement the room cannot have changed, and a zero length would break the division
    // below.
    if (NearZero(move)) return;
    if (room) {
        const float distance = std::sqrt(move.LengthSquared());
        static HvRayHit hit;
        Cleared(hit.records);
        // Whether something was hit is ignored: the movable camera flies through walls, and only
        // the openings on the way matter here.
        room->RayCast(HvRay(from, move * (1.0f / distance)), &hit, distance, nullptr, 0, 0, 0);
        if (hit.firstPortal) {
            // The room on the far side of the last opening crossed.
            HvSimRoom* far = hit.room && hit.room != room ? hit.room : hit.firstPortal->OtherRoom(room);
            if (far) room = far;
        }
    }
    // Catches moves that the openings do not explain, such as through a wall. When no room holds
    // the point the last one is kept, so a known room is not lost by flying outside the map.
    if (!room || !room->box.Contains(position)) {
        HvSimScene* scene = HvSimScene::Get();
        if (HvSimRoom* at = scene ? scene->FindRoomAtPoint(position) : nullptr) room = at;
    }
}

void SimCamera::RebuildRotation(const HvVector3& dir)
{
    const float horizontal = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    // Straight above or below the target the heading is undefined: the last
    // rotation stays.
    if (horizontal <= kNearZero) return;
    // For a direction of (0, 0.7, 0.7) the yaw is 90 degrees and the tilt 45. The tilt acts on the
    // side axis first and the yaw then turns the result about the vertical, so no roll comes in.
    const float yaw = std::atan2(dir.y, dir.x);
    const float tilt = std::atan2(dir.z, horizontal);
    rotation = HvQuaternion(kUp, yaw) * HvQuaternion(kLateral, tilt);
}

void SimCamera::PlaceMovable()
{
    const float dt = FrameTime();
    // KeyStep adds to displacement, so it starts each tick at zero.
    displacement = HvVector3();
    markerShown = 0;
    const HvVector3 from = position;
    OrlSimController* object = Attached();
    if (attached && !object) {
        // The object went away: fly free from here.
        attached = 0;
        attachedObjectId = -1;
    }
    if (!object) {
        // Free flight follows the camera's own axes, so forward goes where the view points, up and
        // down included.
        KeyStep(Rotate(rotation, kAxisX), Rotate(rotation, kLateral), Rotate(rotation, kUp), moveSpeed, dt);
        lookDirection = Rotate(rotation, kAxisX);
        position += displacement;
        TrackRoom(from);
        return;
    }
    const HvVector3 objectPosition = *object->GetWorldPosition();
    const HvQuaternion objectRotation = object->WorldRotation();
    if (mode == kChase) {
        // The steps use attachRotation alone, without the object's rotation, because attachOffset
        // is kept in the object's own frame and is turned into the world below.
        KeyStep(Rotate(attachRotation, kAxisX), Rotate(attachRotation, kLateral), Rotate(attachRotation, kUp),
                moveSpeed, dt);
        attachOffset += displacement;
        if (object->BoundsDirty()) object->UpdateWorldBounds();
        // rotation is rebuilt from the object on each tick here. That is why Turn and Pitch change
        // attachRotation in this mode; a change to rotation would be lost.
        rotation = object->WorldRotation() * attachRotation;
        lookDirection = Rotate(rotation, kAxisX);
        position = *object->GetWorldPosition() + Rotate(object->WorldRotation(), attachOffset);
        return;
    }
    const HvVector3 point = objectPosition + Rotate(objectRotation, attachOffset);
    if (offsetEditMode) {
        HvVector3 f = Rotate(rotation, kAxisX), s = Rotate(rotation, kLateral);
        // With the height dropped and the length made 1 again, the keys move the point level and
        // at the same speed however far the view is tilted.
        f.z = 0.0f;
        s.z = 0.0f;
        KeyStep(Unit(f), Unit(s), kUp, 1.0f, dt);
        attachOffset += displacement;
        markerPosition = objectPosition + Rotate(objectRotation, attachOffset);
        markerShown = 1;
        // Only the marker moves while the offset is edited; the eye and its direction stay put so
        // that the change can be watched.
        return;
    }
    // Orbit the attached point.
    HvVector3 toPoint = point - position;
    // With the eye right on the point there is no direction toward it, so the last rotation
    // supplies one.
    lookDirection = NearZero(toPoint) ? Rotate(rotation, kAxisX) : Unit(toPoint);
    const float step = dt * moveSpeed;
    // In orbit the up and down keys move the eye toward the point and away from it.
    if (moveUp)
        position += lookDirection * step;
    else if (moveDown)
        position -= lookDirection * step;
    const float turn = dt * turnSpeed;
    auto orbit = [&](const HvVector3& axis, float angle) {
        // Only the arm from the point to the eye is turned, so the distance stays the same.
        const HvVector3 arm = position - point;
        position = point + Rotate(HvQuaternion(axis, angle), arm);
    };
    if (moveForward)
        orbit(Rotate(rotation, kLateral), -turn);
    else if (moveBackward)
        orbit(Rotate(rotation, kLateral), turn);
    if (moveLeft)
        orbit(kUp, -turn);
    else if (moveRight)
        orbit(kUp, turn);
    // Worked out again because the orbit has moved the eye since the first look direction was
    // taken.
    toPoint = point - position;
    lookDirection = NearZero(toPoint) ? Rotate(rotation, kAxisX) : Unit(toPoint);
    // Keeps rotation in step with the look, so that detaching goes on with the same view and the
    // next tick's side axis is right.
    RebuildRotation(lookDirection);
    TrackRoom(from);
}

void SimCamera::ToggleAttach()
{
    // Editing an offset makes sense for one attachment only, so it ends on attaching and detaching
    // alike.
    offsetEditMode = 0;
    if (!attached) {
        if (room) {
            static HvRayHit hit;
            Cleared(hit.records);
            // Attaches to what the camera looks at, at whatever distance. With no room, no object
            // hit, or an object that is not a sim controller, the camera stays free.
            if (room->RayCast(HvRay(position, lookDirection), &hit, FLT_MAX, nullptr, 0, 0, 0) && hit.object) {
                if (OrlSimController* object = dynamic_cast<OrlSimController*>(hit.object)) {
                    attached = 1;
                    attachedObjectId = object->GetObjectId();
                    object->GetLocalCameraOffset(&attachOffset);
                }
            }
        }
    } else {
        // position and rotation are left alone, so free flight starts from the view on screen.
        attached = 0;
        attachedObjectId = -1;
        attachOffset = HvVector3();
    }
    attachRotation = HvQuaternion();
}

void SimCamera::ResetAttachOffset()
{
    OrlSimController* object = Attached();
    if (!object) return;
    object->GetLocalCameraOffset(&attachOffset);
    attachRotation = HvQuaternion();
}

// ---- turning, zoom, shake and rumble

void SimCamera::Turn(float delta)
{
    if (mode < kChase && !IsObserving()) return;
    // Turning slows with the zoom so that the picture moves at an even pace: a delta of 0.1 turns
    // 0.005 at zoom 20.
    const HvQuaternion q(kUp, delta / zoom);
    if (mode == kChase && attached)
        attachRotation = q * attachRotation;
    else
        rotation = q * rotation;
}

void SimCamera::Pitch(float delta)
{
    if (mode < kChase && !IsObserving()) return;
    // The minus makes a positive delta tilt the view down, since a positive angle about kLateral
    // lifts it.
    const HvQuaternion q(kLateral, -(delta / zoom));
    if (mode == kChase && attached)
        attachRotation = attachRotation * q;
    else
        rotation = rotation * q;
}

void SimCamera::ApplyZoom()
{
    // Zoom divides the tangent of the half angle, not the angle, so zoom 2 shows things exactly
    // twice as large. Only the target value is set; Update moves fieldOfView toward it.
    targetFieldOfView = 2.0f * std::atan(std::tan(kDefaultFieldOfView / 2.0f) / zoom);
}

void SimCamera::ZoomBy(float delta)
{
    // Held between 1 and 30 after the step, so Turn, Pitch and ApplyZoom can divide by the result.
    zoom += delta;
    if (zoom > 30.0f) zoom = 30.0f;
    if (zoom < 1.0f) zoom = 1.0f;
    ApplyZoom();
}

void SimCamera::ZoomToNextLevel(bool up)
{
    static constexpr float kLevels[3] = {1.0f, 6.0f, 20.0f};
    // Starts with the wrap-round choice, used when no level lies further on. Going up, zoom 8
    // gives 20 and zoom 20 gives 1; going down, 8 gives 6 and 1 gives 20.
    float next = up ? kLevels[0] : kLevels[2];
    if (up) {
        for (float level : kLevels)
            if (level - zoom > kZoomLevelTolerance) {
                next = level;
                break;
            }
    } else {
        // There is no break here: the levels rise, so the last one below the zoom is the nearest.
        for (float level : kLevels)
            if (zoom - level > kZoomLevelTolerance) next = level;
        bool any = false;
        for (float level : kLevels) any = any || zoom - level > kZoomLevelTolerance;
        if (!any) next = kLevels[2];
    }
    zoom = next;
    ApplyZoom();
}

void SimCamera::DrawOscillators(Oscillator (&o)[3], float amplitude, float period)
{
    // The mean of two draws favours middle values, and each oscillator gets its own, so the three
    // do not swing in step.
    auto mean = [] { return (g_HvRandom.NextFloat() + g_HvRandom.NextFloat()) * 0.5f; };
    for (Oscillator& x : o) {
        x.amplitudeA = mean() * amplitude;
        x.periodA = mean() * period;
        x.amplitudeB = mean() * amplitude;
        x.periodB = mean() * period;
    }
}

void SimCamera::Shake(float amplitude, float duration, float period)
{
    shakeActive = 1;
    // A new shake replaces a running one outright. A duration of 0 does no harm, because
    // AddOffsets ends the shake before it divides by the duration.
    shakeRemaining = shakeDuration = duration;
    DrawOscillators(shakeOscillators, amplitude, period);
}

int32_t SimCamera::RumbleOn(float amplitude, float period, int32_t handle)
{
    // A weaker rumble may not replace a stronger one unless it names the running handle. With 0.2
    // running, a request for 0.1 under another handle gets -1. Equal or stronger requests take
    // over.
    if (amplitude < rumbleAmplitude && handle != rumbleHandle) return -1;
    // Each accepted call gives a new handle, even for the same rumble, so the caller must keep the
    // latest one for RumbleOff.
    rumbleHandle = ++rumbleCounter;
    rumbleAmplitude = amplitude;
    rumbleActive = 1;
    DrawOscillators(rumbleOscillators, amplitude, period);
    return rumbleHandle;
}

void SimCamera::RumbleOff(int32_t handle)
{
    // A handle that has been replaced is ignored, so the old owner cannot stop the rumble that
    // took over.
    if (handle != rumbleHandle) return;
    rumbleHandle = 0;
    rumbleAmplitude = 0.0f;
    rumbleActive = 0;
}

void SimCamera::AddOffsets(float frameTime, float gameTime)
{
    // A period of 0 counts as no movement, which avoids the division by zero.
    auto wave = [](float t, float period) { return period != 0.0f ? std::sin(2.0f * kPi * t / period) : 0.0f; };
    if (shakeActive) {
        shakeRemaining -= frameTime;
        if (shakeRemaining < 1.1920929e-7f) {
            shakeActive = 0;
        } else {
            // k fades the shake out evenly: with a duration of 1 and 0.25 left, k is 0.25 and the
            // waves are read at t = 0.75.
            const float k = shakeRemaining / shakeDuration, t = shakeDuration - shakeRemaining;
            float a = 0.0f, b = 0.0f;
            for (const Oscillator& o : shakeOscillators) {
                a += wave(t, o.periodA) * o.amplitudeA * k;
                b += wave(t, o.periodB) * o.amplitudeB * k;
            }
            // For a vertical look the cross product is zero and Unit leaves it so, which leaves
            // only the up and down part of the shake.
            const HvVector3 side = Unit(lookDirection.Cross(kUp));
            const HvVector3 offset = side * a + kUp * b;
            position += offset;
            // The direction is shifted along with the eye, so it is no longer exactly of unit
            // length when the display and the listener get it.
            lookDirection += offset;
        }
    }
    if (rumbleActive) {
        float b = 0.0f;
        // A rumble has no end of its own, so it runs on game time until RumbleOff. Only the B
        // waves are used, which makes it purely vertical.
        for (const Oscillator& o : rumbleOscillators) b += wave(gameTime, o.periodB) * o.amplitudeB;
        position += kUp * b;
        lookDirection += kUp * b;
    }
    // A manned gun's vibration, in first person.
    SimHuman* target = mode == kFirstPerson ? Target() : nullptr;
    if (target && target->IsManningGun()) {
        float b = 0.0f;
        for (const Oscillator& o : gunVibration) b += wave(gameTime, o.periodB) * o.amplitudeB;
        position += kUp * b;
        lookDirection += kUp * b;
    }
}

void SimCamera::PostListener() { PostListenerMessage(position, lookDirection); }

// ---- frame steps

// In first person the followed soldier's own body is hidden for the frame
// (EndFrame shows it again when it was visible) and the item in his hand is
// drawn before the eye instead (EndFrame takes it away again); the display
// applies the camera.
void SimCamera::PrepareFrame()
{
    SimHuman* target = mode == kFirstPerson ? Target() : nullptr;
    if (HvNodeInterface* body = target ? target->GetModelObject() : nullptr) {
        // Remembers whether the body was visible before, so that EndFrame does not show one that
        // something else had hidden.
        bodyHidden = body->IsHidden() ? 0 : 1;
        body->SetHidden(true);
    }
    // Not while he mans a gun: the gun's own model is before the eye then.
    if (target && !target->IsManningGun()) target->ShowViewWeapon(room, position, lookDirection);
    if (OrlDisplayMgr* display = OrlDisplayMgr::Existing()) display->PrepareCamera();
}

void SimCamera::DrawFrame()
{
    OrlDisplayMgr* display = OrlDisplayMgr::Existing();
    if (!display) return;
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    if (state && state->HasFlags(OrlDisplayMgr::kStateFlagNoHud)) {
        display->Render(true);
        return;
    }
    if (SimHuman* target = Target()) {
        const int32_t slot = target->GetItemIndex();
        // Handed over before Render, so the HUD drawn in this frame has the current fire mode.
        display->SetInventorySlotState(slot, FireModeCode(target->GetInventory(), slot));
    }
    display->Render(Target() == nullptr);
}

// The HUD's fire-mode code of a slot's item: 3 full automatic, 1 a burst, 0
// single shots, 2 not a firearm (or nothing).
int32_t SimCamera::FireModeCode(const Inventory* inventory, int32_t slot)
{
    const InventoryItem* item = inventory ? inventory->GetItem(int8_t(slot)) : nullptr;
    if (!item || !item->IsFirearm()) return 2;
    // The cast is unchecked and relies on the IsFirearm test just above.
    const FirearmItem* gun = static_cast<const FirearmItem*>(item);
    const GunFireMode* mode = gun->GetFireMode(gun->GetCurrentFireMode());
    if (!mode) return 0;
    if (mode->fullAuto) return 3;
    // A mode firing 3 rounds per pull gives 1, one firing a single round gives 0. Full automatic
    // is tested first, so it gives 3 whatever its rounds per pull.
    return mode->roundsPerPull > 1 ? 1 : 0;
}

void SimCamera::EndFrame()
{
    if (SimHuman* seen = mode == kFirstPerson ? Target() : nullptr) seen->HideViewWeapon();
    // Mode and target are looked up again here, so neither may change between PrepareFrame and
    // EndFrame, or the hidden body would not be shown again.
    SimHuman* target = mode == kFirstPerson && bodyHidden ? Target() : nullptr;
    if (HvNodeInterface* body = target ? target->GetModelObject() : nullptr) body->SetHidden(false);
}

// Gives the camera a starting place in a loaded map: the middle of the room at its present
// position, or of the first room if it is in none. False means there is no scene or no room to
// use.
bool SimCamera::PlaceInMap()
{
    HvSimScene* scene = HvSimScene::Get();
    if (!scene) return false;
    room = scene->FindRoomAtPoint(position);
    if (!room && scene->rooms.Count() > 0) room = scene->rooms[0];
    if (!room) return false;
    if (OrlDisplayMgr* display = OrlDisplayMgr::Existing()) {
        display->AttachCameraToScene();
        display->SetCameraRoom(room->RenderRoom());
    }
    // The middle of the box on each axis: from 2 to 10 gives 6.
    position = room->box.min + (room->box.max - room->box.min) * 0.5f;
    return true;
}

// ---- presets

void SimCamera::PressPreset(int32_t key)
{
    CameraScript& script = CameraScript::Global();
    // PresetIndex may grow the array, so it runs before the reference is taken. Nothing below may
    // add records while r is in use.
    CameraScriptKey& r = script.records[script.PresetIndex(key)];
    if (presetRecording) {
        r.mode = mode;
        r.position = position;
        r.rotation = rotation;
        r.roomId = room ? room->id : CameraScriptKey::kNoRoom;
        r.fieldOfView = fieldOfView;
        r.targetFieldOfView = targetFieldOfView;
        r.zoom = zoom;
        r.attached = attached;
        // A record that is not attached stores -1, so an old id cannot come back with it.
        r.attachedObjectId = attached ? attachedObjectId : -1;
        r.attachOffset = attachOffset;
        r.attachRotation = attachRotation;
        return;
    }
    if (r.mode == CameraScriptKey::kEmpty) return;
    // Goes first because SetMode resets the zoom for the fixed views and the cut state; the
    // recorded values are laid over it afterwards.
    SetMode(r.mode);
    SimHuman* target = Target();
    // These views take the eye from the target on the next tick, so the recorded position and
    // rotation are not used.
    if (r.mode <= kThirdPerson) {
        fieldOfView = targetFieldOfView = kDefaultFieldOfView;
        zoom = 1.0f;
        if (target) room = target->GetEyeRoom();
        return;
    }
    if (r.mode == kCinema) {
        newShotNeeded = 1;
        lastCutTime = 0.0f;
        if (target) room = target->GetEyeRoom();
        return;
    }
    position = r.position;
    rotation = r.rotation;
    fieldOfView = r.fieldOfView;
    targetFieldOfView = r.targetFieldOfView;
    zoom = r.zoom;
    attached = r.attached;
    attachedObjectId = r.attached ? r.attachedObjectId : -1;
    attachOffset = r.attachOffset;
    attachRotation = r.attachRotation;
    // Looks up the id restored just above, so the attachment fields must be set before this call.
    OrlSimController* object = Attached();
    if (attached && !object) {
        attached = 0; // the object is gone
        attachedObjectId = -1;
    }
    HvSimScene* scene = HvSimScene::Get();
    HvSimRoom* stored = scene && r.roomId != CameraScriptKey::kNoRoom ? scene->FindRoomById(r.roomId) : nullptr;
    if (object && mode == kChase) {
        const HvVector3 from = *object->GetWorldPosition();
        const HvVector3 to = from + Rotate(object->WorldRotation(), attachOffset);
        const float distance = from.Distance(to);
        // The object's own room stands in when the eye is almost at the object or the ray below
        // names no room.
        room = object->viewRoom;
        if (distance > kNearZero && object->viewRoom) {
            static HvRayHit hit;
            Cleared(hit.records);
            // Chase does not track rooms as it moves, so the room at the eye is found here by a
            // ray from the object to the eye's place.
            object->viewRoom->RayCast(HvRay(from, (to - from) * (1.0f / distance)), &hit, distance, object, 0x818, 0,
                                      0);
            if (hit.room) room = hit.room;
        }
    } else {
        // Can be null when nothing was recorded or this map has no such room. It stays so until
        // the eye moves and TrackRoom searches the scene.
        room = stored;
    }
}

void SimCamera::StepBank(int32_t delta) { CameraScript::Global().StepBank(delta); }

bool SimCamera::SaveScript(const HvString& name)
{
    return CameraScript::Global().SaveFile(CameraScript::SavePath(name));
}

bool SimCamera::LoadScript(const HvString& name)
{
    const std::string path = CameraScript::LoadPath(name);
    // A failed load leaves the script as it was, so the pass over the records below runs only on a
    // newly read one.
    if (path.empty() || !CameraScript::Global().LoadFile(path)) return false;
    // Objects that no longer exist load detached.
    CameraScript& script = CameraScript::Global();
    for (int32_t i = 0; i < script.records.Count(); ++i) {
        CameraScriptKey& r = script.records[i];
        // Only the attachment is dropped. The view itself stays usable and is recalled as a free
        // one.
        if (r.mode != CameraScriptKey::kEmpty && r.attached && !Resolve(r.attachedObjectId)) {
            r.attached = 0;
            r.attachedObjectId = -1;
        }
    }
    return true;
}

// ---- messages

void SimCamera::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    const uint16_t id = message->GetId();
    // Key and mouse messages of another object are ignored by the movable modes.
    auto forMe = [&] { return mode < kChase || ParamInt(message, 0) == targetId; };
    switch (id) {
    case 1: case 2: case 3: case 4: case 14: case 15: {
        if (!forMe()) return;
        const uint8_t on = ParamBool(message, 1) ? 1 : 0;
        uint8_t* keys[] = {&moveForward, &moveBackward, &moveLeft, &moveRight, &moveUp, &moveDown};
        // Ids 1 to 4 map to entries 0 to 3, and 14 and 15 to 4 and 5, so 15 gives 5, moveDown. The
        // order of the array must follow the ids.
        const int32_t index = id <= 4 ? id - 1 : id - 10;
        *keys[index] = on;
        return;
    }
    case 7:
        if (forMe()) Turn(ParamFloat(message, 1));
        return;
    case 8:
        if (forMe()) Pitch(ParamFloat(message, 1));
        return;
    case kMsgToggleCamera:
        if (ParamBool(message, 0)) ToggleCamera();
        return;
    case kMsgViewObject: {
        const int32_t objectId = ParamInt(message, 0);
        SimHuman* human = dynamic_cast<SimHuman*>(Resolve(objectId));
        // Posted before SetTargetId, which overwrites the old id.
        if (targetId >= 0) PostIdMessage(30, targetId);
        // An id that is not a living entry for a human clears the target instead of keeping the
        // old one.
        SetTargetId(human ? objectId : -1);
        if (human) PostIdMessage(29, objectId);
        return;
    }
    case 208: case 215: case 218: case 219: {
        // Ids 208 and 215 carry the key state as their second parameter, 218 and 219 as their
        // first.
        const bool on = ParamBool(message, id == 208 || id == 215 ? 1 : 0);
        if (!on || (mode < kChase && !IsObserving())) return;
        ZoomBy(id == 208 || id == 218 ? kZoomStep : -kZoomStep);
        return;
    }
    case 216: case 217:
        if (ParamBool(message, 0)) ZoomToNextLevel(id == 216);
        return;
    case 220:
        if (!ParamBool(message, 0)) observerNightVision = !observerNightVision;
        return;
    case kMsgExplosion: {
        HvObject* p = message->GetParam(0);
        const float* v = p ? p->AsFloat3() : nullptr;
        if (!v) return;
        const float d = position.Distance(HvVector3(v[0], v[1], v[2]));
        // The strength falls evenly to nothing at 30 units: an explosion 15 away gives 0.1 * 15 /
        // 30 = 0.05, for one second.
        if (d < 30.0f) Shake(0.1f * (30.0f - d) / 30.0f, 1.0f, 0.1f);
        return;
    }
    case kMsgGhostToggle:
        // Sets the mode directly, not through SetMode, so the zoom, the up vector and the cut
        // state carry over.
        if (mode == kGhost) {
            mode = kFirstPerson;
            cameraDetached = 0;
            bodyHidden = 0;
        } else {
            mode = kGhost;
            cameraDetached = 1;
            bodyHidden = 1;
        }
        return;
    case 489:
        presetRecording = ParamBool(message, 0) ? 1 : 0;
        return;
    case 490: case 491: case 492: case 493: case 494: case 495: case 496: case 497: case 498:
        // Acts on release; ids 490 to 498 give preset keys 0 to 8, the range PresetIndex expects.
        if (!ParamBool(message, 0)) PressPreset(id - 490);
        return;
    case 502: case 503:
        if (!ParamBool(message, 0)) StepBank(id == 502 ? -1 : 1);
        return;
    case 499:
        // Attaching belongs to the movable modes; the fixed views ignore the key.
        if (!ParamBool(message, 0) && mode >= kChase) ToggleAttach();
        return;
    case 500:
        if (!ParamBool(message, 0)) offsetEditMode = !offsetEditMode;
        return;
    case 501:
        if (!ParamBool(message, 0) && attached) ResetAttachOffset();
        return;
    case kMsgDeleteObject:
        // Clears the id while the object is being deleted, so later lookups do not ask for it.
        DropId(ParamInt(message, 0));
        return;
    default:
        return;
    }
}
