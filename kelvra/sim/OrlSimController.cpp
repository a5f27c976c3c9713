/*
 * Gives simulated objects their shared behaviour: streaming, messages, placement in the scene's
 * rooms, blast damage and alertness. Messages arrive through handlers set up by RegisterHandlers,
 * and HandleGameMessage turns them into PlaceInWorld or DetachFromWorld, which keep room, level,
 * voxel links and the detached flag in step. A blast runs from ApplyBlast or ApplyDirectedBlast
 * through ReachesPoint for each target point and ends in ApplyHit, which is empty here. ApplyHit,
 * PlaceInWorld and DetachFromWorld are called virtually, so a class can replace one step and keep
 * the rest.
 */
#include "sim/OrlSimController.h"

#include <cmath>
#include <cstdlib>
#include <ostream>

#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvStringRead.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "sim/HvGameObjectMessageHandler.h"
#include "sim/HvGameObjectMgr.h"
#include "world/HvPolygonModel.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

// One pointer serves all objects, so installing a test replaces the previous one for everybody.
OrlSimController::BlastRayTest g_blastRayTest = nullptr;

// The file name that classes without equipment answer; lives until exit.
const HvString& BadFilename()
{
    // Made on the first call and never deleted, so the pointer that GetEquipmentFileName returns
    // stays valid; callers must not free it.
    static const HvString* name = new HvString("Bad Filename");
    return *name;
}

// The scene's forward axis.
const HvVector3 kForward(1.0f, 0.0f, 0.0f);

// Answers 0 without a clock, which makes DecayAlertLevel leave the level as it is.
float FrameTime()
{
    HvClock* clock = HvClock::Existing();
    return clock ? clock->frameTime : 0.0f;
}

} // namespace

void OrlSimController::SetBlastRayTest(BlastRayTest test) { g_blastRayTest = test; }

HvObject* OrlSimController::Create() { return new OrlSimController(); }

OrlSimController::OrlSimController() : OrlSimController(HvString()) {}

OrlSimController::OrlSimController(const HvString& objectName) : HvSimController(objectName) {}

OrlSimController::~OrlSimController() = default;

void OrlSimController::Read(std::istream& in)
{
    // Into temporaries first, so that a short stream changes nothing.
    int32_t id = 0;
    HvString readName;
    float alert = 0.0f;
    int32_t side = 0, alertState = 0, awareness = 0, valueC = 0;
    HvVector3 sense;
    uint8_t det = 0, sens = 0, destr = 0;
    // The chain stops at the first failed read. Its order must match Write field for field, since
    // the stream carries no tags to tell the values apart.
    const bool ok = ReadLE(in, id) && HvString::Read(in, readName) && ReadLE(in, alert) && ReadLE(in, side) &&
                    ReadLE(in, alertState) && ReadLE(in, awareness) && Vector3Read(in, sense) && ReadLE(in, det) &&
                    ReadLE(in, sens) && ReadLE(in, destr) && ReadLE(in, valueC);
    if (!ok) {
        in.setstate(std::ios::failbit);
        return;
    }
    objectId = id;
    HvTakeReadString(name, std::move(readName));
    alertLevel = alert;
    index = side;
    streamValueA = alertState;
    streamValueB = awareness;
    sensePoint = sense;
    detached = det;
    sensible = sens;
    destructible = destr;
    streamValueC = valueC;
}

void OrlSimController::Write(std::ostream& out) const
{
    // The base part puts the object id first, where Read expects it; Read takes the id itself
    // instead of calling the base.
    HvGameObject::Write(out);
    HvString::Write(out, name);
    WriteLE(out, alertLevel);
    WriteLE(out, index);
    WriteLE(out, streamValueA);
    WriteLE(out, streamValueB);
    Vector3Write(out, sensePoint);
    WriteLE(out, detached);
    WriteLE(out, sensible);
    WriteLE(out, destructible);
    WriteLE(out, streamValueC);
}

void OrlSimController::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case kMsgPlaceInWorld:
        PlaceInWorld();
        break;
    case kMsgDetachFromWorld:
        DetachFromWorld();
        break;
    default:
        // Everything else, the game-object part's own message included, goes to the base. A class
        // that extends this method must pass on what it does not handle, or placing and detaching
        // stop working.
        HvGameObject::HandleGameMessage(message);
        break;
    }
}

int32_t OrlSimController::RegisterHandlers()
{
    HvGameObject::RegisterHandlers();
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing()) {
        for (uint16_t id : {kMsgPlaceInWorld, kMsgDetachFromWorld}) {
            // Each id gets its own handler object, handed over as owned, so no pointer is kept
            // here. The handler calls HandleGameMessage virtually and thus reaches a class's
            // override. Registration uses the current objectId, which must still be the same when
            // UnregisterHandlers runs.
            objects->RegisterGameObjectMessageHandler(
                id, objectId,
                new HvGameObjectMessageHandler<OrlSimController>(this, &OrlSimController::HandleGameMessage), true);
        }
    }
    return 0;
}

void OrlSimController::UnregisterHandlers()
{
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing()) {
        objects->UnregisterGameObjectMessageHandler(kMsgPlaceInWorld, objectId);
        objects->UnregisterGameObjectMessageHandler(kMsgDetachFromWorld, objectId);
    }
    HvGameObject::UnregisterHandlers();
}

void OrlSimController::InitFromMessage(HvGameMessage*) {}

const HvVector3* OrlSimController::GetOrientation() { return &kForward; }

uint16_t OrlSimController::GetLevelId() { return level ? level->id : 0; }

int32_t OrlSimController::GetRoomId() { return room ? room->id : -1; }

int32_t OrlSimController::GetRoomNumber()
{
    if (!room || !room->model) return 0;
    const char* text = room->model->name.CStr();
    // Only the leading digits of the model's name count: "12b" gives 12, and a name that starts
    // with a letter gives 0, the same answer as for no room.
    return text ? static_cast<int32_t>(std::strtol(text, nullptr, 10)) : 0;
}

IOrlSimController* OrlSimController::GetParent()
{
    // Null when there is no parent or when the parent is a plain world object rather than a
    // simulated one.
    return dynamic_cast<OrlSimController*>(parent);
}

IOrlSimController* OrlSimController::GetChild(int32_t i)
{
    // The index is used unchecked, so the caller must keep it within the child list.
    return dynamic_cast<OrlSimController*>(children[i]);
}

HvVector3* OrlSimController::GetTargetPoint(HvVector3* out, int32_t)
{
    *out = HvVector3(0.0f, 0.0f, 0.0f);
    return out;
}

// These defaults go through the virtual GetTargetPoint, so a class that overrides only that method
// answers its target point 0 for all of them.
HvVector3* OrlSimController::GetItemPointA(HvVector3* out, int32_t) { return GetTargetPoint(out, 0); }
HvVector3* OrlSimController::GetItemPointB(HvVector3* out, int32_t, int32_t) { return GetTargetPoint(out, 0); }
HvVector3* OrlSimController::GetItemPointC(HvVector3* out, int32_t) { return GetTargetPoint(out, 0); }
HvVector3* OrlSimController::GetTorsoPoint(HvVector3* out) { return GetTargetPoint(out, 0); }
HvVector3* OrlSimController::GetMuzzleFlashPoint(HvVector3* out, int32_t) { return GetTargetPoint(out, 0); }
HvVector3* OrlSimController::GetBrassEjectionPoint(HvVector3* out) { return GetTargetPoint(out, 0); }
HvVector3* OrlSimController::GetLocalCameraOffset(HvVector3* out) { return GetTargetPoint(out, 0); }

void OrlSimController::ApplyHit(OrlSimController*, const OrlBlastProfile*, uint32_t, bool, bool, bool, bool,
                                const OrlBlastVolume*, float, const HvVector3&, const HvVector3&, bool)
{
}

// Decides whether a blast at origin reaches p; toOrigin is set only on success. With origin (0, 0,
// 0), p (3, 4, 0) and range 6, the squared distance 25 is within 36, so distance is 5 and toOrigin
// (-0.6, -0.8, 0) if the way is free. Force overrides both the range and a blocked way.
bool OrlSimController::ReachesPoint(bool force, HvSimRoom* blastRoom, const HvVector3& origin, const HvVector3& p,
                                    float rangeValue, float rangeSquared, HvVector3& toOrigin,
                                    float& distance) const
{
    const float dx = p.x - origin.x, dy = p.y - origin.y, dz = p.z - origin.z;
    const float squared = dx * dx + dy * dy + dz * dz;
    // Squares are compared to put off the root until it is needed. A range of 0 reaches nothing,
    // not even a point at the origin itself.
    const bool inRange = rangeValue != 0.0f && squared <= rangeSquared;
    if (!inRange && !force) return false;
    distance = std::sqrt(squared);
    // A point exactly at the origin gets a zero direction instead of a division by zero.
    const float inv = distance > 0.0f ? 1.0f / distance : 0.0f;
    const HvVector3 direction(dx * inv, dy * inv, dz * inv);
    const bool blocked = !g_blastRayTest || g_blastRayTest(blastRoom, origin, direction, distance, this);
    if (blocked && !force) return false;
    toOrigin = HvVector3(-direction.x, -direction.y, -direction.z);
    return true;
}

void OrlSimController::ApplyBlast(OrlSimController* instigator, bool force, HvSimRoom* blastRoom,
                                  const HvVector3& origin, const OrlBlastProfile* profile, int32_t instigatorId)
{
    const uint32_t n = GetTargetPointCount();
    if (n == 0 || !profile) return;
    bool first = true;
    for (uint32_t i = 0; i < n; ++i) {
        HvVector3 p;
        GetTargetPoint(&p, static_cast<int32_t>(i));
        HvVector3 back;
        float distance = 0.0f;
        if (!ReachesPoint(force, blastRoom, origin, p, profile->frontRange, profile->frontRangeSquared, back,
                          distance))
            continue;
        // An undirected blast uses the front range all round and reports every point as in front
        // and inside, with no volume. The first flag marks the first point reached, not point 0:
        // if point 0 is blocked, point 1 carries it.
        ApplyHit(instigator, profile, GetTargetPointZone(static_cast<int32_t>(i)), force, false, true, true, nullptr,
                 distance, origin, back, first);
        first = false;
        // Set after ApplyHit, so during the first hit the field still holds the previous
        // instigator; a blast that reaches no point leaves it unchanged.
        lastInstigatorId = instigatorId;
    }
}

void OrlSimController::ApplyDirectedBlast(OrlSimController* instigator, bool force, HvSimRoom* blastRoom,
                                          const HvVector3& origin, void*, const HvPlane& split,
                                          const OrlBlastVolume& front, const OrlBlastVolume& back,
                                          const OrlBlastProfile* profile, int32_t instigatorId)
{
    const uint32_t n = GetTargetPointCount();
    if (n == 0 || !profile) return;
    bool first = true;
    for (uint32_t i = 0; i < n; ++i) {
        HvVector3 p;
        GetTargetPoint(&p, static_cast<int32_t>(i));
        // A point lying on the split plane counts as front. The side picks both the range pair and
        // the volume.
        const bool frontSide = split.SignedDistance(p) >= 0.0f;
        const float rangeValue = frontSide ? profile->frontRange : profile->backRange;
        const float rangeSquared = frontSide ? profile->frontRangeSquared : profile->backRangeSquared;
        HvVector3 toOrigin;
        float distance = 0.0f;
        if (!ReachesPoint(force, blastRoom, origin, p, rangeValue, rangeSquared, toOrigin, distance)) continue;
        const OrlBlastVolume& volume = frontSide ? front : back;
        bool inside = true;
        for (const HvPlane& plane : volume.planes)
            if (plane.SignedDistance(p) < 0.0f) inside = false;
        // A point in range but outside its volume is still reported, with inside false and a null
        // volume, so ApplyHit decides what that means.
        ApplyHit(instigator, profile, GetTargetPointZone(static_cast<int32_t>(i)), force, true, frontSide, inside,
                 inside ? &volume : nullptr, distance, origin, toOrigin, first);
        first = false;
        lastInstigatorId = instigatorId;
    }
}

const HvString* OrlSimController::GetEquipmentFileName(int32_t) { return &BadFilename(); }

void OrlSimController::RaiseAlertLevel(float level)
{
    // The level only ever rises here: from 20, a call with 50 gives 47, while 22 gives 19 and
    // changes nothing.
    const float v = level - kAlertOffset;
    if (v > alertLevel) alertLevel = v;
}

void OrlSimController::DecayAlertLevel()
{
    if (alertLevel <= kAlertFloor) return;
    // A frame of 0.1 seconds takes off 3, so 47 becomes 44, while 21 would fall to 18 and is held
    // at 20.
    alertLevel -= kAlertDecayRate * FrameTime();
    if (alertLevel < kAlertFloor) alertLevel = kAlertFloor;
}

void OrlSimController::PlaceInWorld()
{
    // A copy is raised for the look-up, so the object itself does not move.
    HvVector3 p = *GetWorldPosition();
    p.z += 1.0f;
    HvSimScene* scene = HvSimScene::Get();
    HvSimLevel* found = scene ? scene->FindLevelAtPoint(p) : nullptr;
    HvSimRoom* foundRoom = found ? found->room : nullptr;
    if (!foundRoom) {
        // Outside every room: stay out of the world rather than hold a level without a room.
        if (!loggedOutside_) {
            loggedOutside_ = 1;
            HvLog::Line("OrlSimController::PlaceInWorld() ", name, " (", objectId,
                        ") stands in no room; it stays detached");
        }
        // Also clears the room, level and voxel links of an earlier placement, which would
        // otherwise outlast the move outside.
        DetachFromWorld();
        return;
    }
    SetRoom(foundRoom);
    viewRoom = cameraRoom = foundRoom;
    level = found;
    detached = 0;
    RelinkToVoxels();
}

void OrlSimController::DetachFromWorld()
{
    SetRoom(nullptr);
    viewRoom = cameraRoom = nullptr;
    level = nullptr;
    UnlinkFromVoxels();
    // Safe to repeat in effect: a second call sets the same null pointers and flag again.
    detached = 1;
}

uint32_t OrlSimController::ParseCollisionShape(const HvString& word)
{
    if (word == HvString("box")) return 0;
    if (word == HvString("cylinder")) return 1;
    if (word == HvString("sphere")) return 3;
    if (word == HvString("polygon")) return 2;
    return 4;
}

std::ostream& OrlSimController::DescribeForLog(std::ostream& out, const OrlSimController& object)
{
    // Null text is replaced by an empty string, since streaming a null char pointer is undefined.
    // Name "door", no owner and id 12 give "door[  (12) ]".
    const char* objectName = object.name.CStr();
    const char* owner = object.ownerName.CStr();
    out << (objectName ? objectName : "") << "[ " << (owner ? owner : "") << " (" << object.objectId << ") ]";
    return out;
}

void OrlSimController::ApplyRayHit(OrlSimController*, uint16_t, uint32_t, float, const HvVector3&, const HvVector3&,
                                   const HvVector3&, const HvVector3&, float& power)
{
    power = 0.0f;
}
