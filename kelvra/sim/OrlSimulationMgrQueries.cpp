// The simulation manager's main-interface queries over the scene and the
// registered objects (the ray questions are in OrlSimulationMgrSight.cpp).
// The rooms keep no transition records of their own (only the scene's
// transition lines), so the per-room transition count is 0 and its ends are
// left as passed; both are declared inline in the header.
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "data/ActorFile.h"
#include "data/Inventory.h"
#include "foundation/HvRay.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNodeRayQuery.h"
#include "scene/rooms/HvRoom.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/ISimCombatServices.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/SimHuman.h"
#include "sim/props/SimGun.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"
#include "world/MAPLoader.h"

namespace {

// Level-map values closer than this are the same value.
constexpr float kLevelMapEpsilon = 1.1920929e-7f;

HvSimScene* Scene() { return HvSimScene::Get(); }

// Callers pass the interface, but the level is a field of OrlSimController, hence the cast. A null
// object, or one of another class, gives null just as an object without a level does, so callers
// need a single test.
HvSimLevel* CurrentLevel(IOrlSimController* object)
{
    OrlSimController* c = dynamic_cast<OrlSimController*>(object);
    return c ? c->level : nullptr;
}

} // namespace

// The raw pointer goes to the caller; the manager keeps no copy of it and does not delete it.
Inventory* OrlSimulationMgr::CreateInventory() { return new Inventory(); }

HvGeometryNode* OrlSimulationMgr::GetRoomNodeByIndex(int32_t index)
{
    HvSimScene* scene = Scene();
    HvMapRoot* root = HvMapRoot::Get();
    // An index outside the scene's rooms has no node.
    if (!scene || !root || index < 0 || index >= scene->rooms.Count()) return nullptr;
    // Two room lists with separate numbering meet here: the index picks a simulation room, and
    // that room's renderRoom picks the entry in the map root's list. The second number therefore
    // needs its own range check, and the entry it finds may still be null.
    const uint32_t render = scene->rooms[index]->renderRoom;
    return render < root->rooms.size() && root->rooms[render] ? root->rooms[render]->model : nullptr;
}

HvGeometryNode* OrlSimulationMgr::GetRoomNodeAtPoint(const HvVector3& point)
{
    HvSimScene* scene = Scene();
    HvSimRoom* room = scene ? scene->FindRoomAtPoint(point) : nullptr;
    if (!room) return nullptr;
    // The scene answers with a room pointer while GetRoomNodeByIndex wants its place in the list,
    // so the pointer is searched for. The room's id is not used as an index.
    for (int32_t i = 0; i < scene->rooms.Count(); ++i)
        if (scene->rooms[i] == room) return GetRoomNodeByIndex(i);
    return nullptr;
}

int16_t OrlSimulationMgr::GetRoomIdAtPoint(const HvVector3& point)
{
    HvSimScene* scene = Scene();
    HvSimRoom* room = scene ? scene->FindRoomAtPoint(point) : nullptr;
    // No room is -1, which has the same 16 bits as the 0xFFFF that FindRoomIdNear gives without a
    // scene. The two methods differ in signedness, so compare each result in its own type.
    return room ? static_cast<int16_t>(room->id) : int16_t(-1);
}

int32_t OrlSimulationMgr::GetRoomNumberAtPoint(const HvVector3& point)
{
    HvSimScene* scene = Scene();
    HvSimRoom* room = scene ? scene->FindRoomAtPoint(point) : nullptr;
    // The number is read from the leading digits of the room's name: "12b" gives 12, and a name
    // that starts with a letter gives 0. A result of 0 can thus also mean that no room holds the
    // point.
    return room ? static_cast<int32_t>(std::strtol(room->GetName().CStr(), nullptr, 10)) : 0;
}

// Looks through every room whose box covers the point in x and y, since rooms and levels can lie
// above one another. Both outputs are written only when a floor is found; otherwise they keep what
// the caller put there.
bool OrlSimulationMgr::HighestFloorAt(const HvVector3& point, bool outdoorOnly, float& height,
                                      const HvFloorTriangle*& triangle)
{
    HvSimScene* scene = Scene();
    if (!scene) return false;
    float best = -FLT_MAX;
    bool found = false;
    for (HvSimRoom* room : scene->rooms) {
        if ((outdoorOnly && !room->IsOutdoor()) || !room->box.ContainsXY(point)) continue;
        for (HvSimLevel* level : room->levels) {
            if (!level->ContainsPoint2D(point)) continue;
            float h = 0.0f;
            const HvFloorTriangle* t = nullptr;
            // With >= a later level wins a tie in height, so the triangle returned is the last one
            // found at the greatest height.
            if (level->GetFloorHeightAt(point, h, t) && h >= best) {
                best = h;
                triangle = t;
                found = true;
            }
        }
    }
    if (found) height = best;
    return found;
}

bool OrlSimulationMgr::DropToHighestFloor(HvVector3& point)
{
    // The floor query is made from 1.0 above the point: a point at z 2.5 asks at 3.5. On success z
    // becomes the bare floor height, and the placement code adds its own small lift afterwards. On
    // failure the raise is taken back.
    point.z += 1.0f;
    float height = 0.0f;
    const HvFloorTriangle* triangle = nullptr;
    if (HighestFloorAt(point, false, height, triangle)) {
        point.z = height;
        return true;
    }
    point.z -= 1.0f;
    return false;
}

bool OrlSimulationMgr::DropToLevelFloor(HvVector3& point, float levelMapValue)
{
    HvSimScene* scene = Scene();
    if (!scene || scene->levelMapValues.Count() == 0) return DropToHighestFloor(point);
    // The caller's height plays no part from here on, because z is overwritten before the floor
    // queries. The first floor found in room and level order is taken, not the highest. On failure
    // z is left at 0, so a caller that needs the old height must keep a copy.
    point.z = FLT_MAX;
    for (HvSimRoom* room : scene->rooms) {
        if (!room->box.ContainsXY(point)) continue;
        for (HvSimLevel* level : room->levels) {
            if (!level->HasLevelMapValue(levelMapValue) || !level->ContainsPoint2D(point)) continue;
            float height = 0.0f;
            const HvFloorTriangle* triangle = nullptr;
            if (level->GetFloorHeightAt(point, height, triangle)) {
                point.z = height;
                return true;
            }
        }
    }
    point.z = 0.0f;
    return false;
}

void OrlSimulationMgr::SetVoxelTestParameters(float indoorStart, float indoorStep, float outdoorStart,
                                              float outdoorStep, int32_t steps, int32_t lineChecks, uint8_t rewrite)
{
    // The values are matched to the struct's members by position, so the order here must follow
    // the order of declaration.
    voxelTest_ = {indoorStart, indoorStep, outdoorStart, outdoorStep, steps, lineChecks, rewrite};
}

// The box belongs to the scene; the pointer must not be kept beyond the scene's life.
const HvBoundingBox* OrlSimulationMgr::GetSceneBox()
{
    HvSimScene* scene = Scene();
    return scene ? &scene->box : nullptr;
}

uint16_t OrlSimulationMgr::FindRoomIdNear(const HvVector3& point, HvVector3& out)
{
    HvSimScene* scene = Scene();
    return scene ? scene->FindRoomIdNear(point, out) : uint16_t(0xFFFF);
}

// The return value is true even when no room has the name. The test for success is whether room is
// non-null.
bool OrlSimulationMgr::LookUpRoomByName(const HvString& name, HvSimRoom*& room)
{
    HvSimScene* scene = Scene();
    room = scene ? scene->FindRoomByName(name) : nullptr;
    return true;
}

bool OrlSimulationMgr::CopyRoomName(HvString& name, const HvSimRoom* room)
{
    name = room ? room->GetName() : HvString();
    return true;
}

float OrlSimulationMgr::GetLevelMapValue(int32_t index)
{
    HvSimScene* scene = Scene();
    if (!scene || index < 0 || index >= scene->levelMapValues.Count()) return 0.0f;
    return scene->levelMapValues[index];
}

float OrlSimulationMgr::GetObjectLevelMapValue(IOrlSimController* object)
{
    HvSimLevel* level = CurrentLevel(object);
    // Only the first of the level's values is reported. The 0.0 for an object without a level
    // cannot be told from a real value of 0.0.
    return level && level->levelMapValues.Count() > 0 ? level->levelMapValues[0] : 0.0f;
}

bool OrlSimulationMgr::ObjectsShareLevelMap(IOrlSimController* a, IOrlSimController* b)
{
    HvSimLevel* la = CurrentLevel(a);
    HvSimLevel* lb = CurrentLevel(b);
    return la && lb && la->SharesLevelMap(*lb);
}

int32_t OrlSimulationMgr::GetLevelMapValueCount()
{
    HvSimScene* scene = Scene();
    return scene ? scene->levelMapValues.Count() : 0;
}

// Meant for levels that carry more than one value, such as stairs between storeys. With values 1
// and 2, asking with 1 gives 2 and asking with 2 gives 1; a value that matches neither gives the
// first, 1. Levels with fewer than two values are passed over, and the first level that qualifies
// decides.
bool OrlSimulationMgr::GetOtherLevelMapValue(const HvVector3& point, float value, float& out)
{
    HvSimScene* scene = Scene();
    if (!scene) return false;
    for (HvSimRoom* room : scene->rooms) {
        if (!room->box.ContainsXY(point)) continue;
        for (HvSimLevel* level : room->levels) {
            if (!level->ContainsPoint2D(point) || level->levelMapValues.Count() <= 1) continue;
            const float first = level->levelMapValues[0];
            out = std::fabs(first - value) >= kLevelMapEpsilon ? first : level->levelMapValues[1];
            return true;
        }
    }
    return false;
}

int32_t OrlSimulationMgr::FindLevelMapValueIndex(float value)
{
    HvSimScene* scene = Scene();
    if (!scene) return 0;
    // For values of magnitude 1 or more the tolerance is no wider than the gap between
    // neighbouring floats, so this amounts to exact equality. Pass values taken from the scene,
    // not recomputed ones. An unknown value gives 0, the same as a match on the first entry.
    for (int32_t i = 0; i < scene->levelMapValues.Count(); ++i)
        if (std::fabs(scene->levelMapValues[i] - value) < kLevelMapEpsilon) return i;
    return 0;
}

int32_t OrlSimulationMgr::GetRoomCount()
{
    HvSimScene* scene = Scene();
    return scene ? scene->rooms.Count() : 0;
}

int32_t OrlSimulationMgr::GetTransitionLineCount()
{
    HvSimScene* scene = Scene();
    return scene ? scene->transitionLines.Count() : 0;
}

void OrlSimulationMgr::GetTransitionLineEnds(int32_t index, float a[2], float b[2])
{
    HvSimScene* scene = Scene();
    HvTransitionLine* line = scene ? scene->GetTransitionLine(index) : nullptr;
    // Without a line both arrays stay as passed, so the caller should set them beforehand.
    if (!line) return;
    a[0] = line->endA.x;
    a[1] = line->endA.y;
    b[0] = line->endB.x;
    b[1] = line->endB.y;
}

void OrlSimulationMgr::CollectFloorPolygons(HvArray<const HvFloorTriangle*>& list)
{
    HvSimScene* scene = Scene();
    if (!scene) return;
    // A floor shared by several levels of a room is listed once per level.
    for (HvSimRoom* room : scene->rooms)
        for (HvSimLevel* level : room->levels)
            for (uint16_t index : level->floorIndices)
                if (const HvFloorTriangle* t = level->FloorTriangle(index)) list.Append(t);
}

void OrlSimulationMgr::CollectCoverPoints(HvArray<const HvCoverPoint*>& list)
{
    HvSimScene* scene = Scene();
    if (!scene) return;
    // The list receives addresses of elements inside each level's own array, which hold only while
    // that array is neither resized nor freed. Entries are appended; whatever the list held before
    // stays.
    for (HvSimRoom* room : scene->rooms)
        for (HvSimLevel* level : room->levels)
            for (int32_t i = 0; i < level->coverPoints.Count(); ++i) list.Append(&level->coverPoints[i]);
}

void OrlSimulationMgr::DescribeObject(int32_t objectId, HvString& out)
{
    OrlSimController* c = nullptr;
    if (mGameObjectMgr) c = dynamic_cast<OrlSimController*>(mGameObjectMgr->GetGameObject(objectId));
    // The text is the name, a colon and a space, then the behaviour if there is one: "Guard:
    // Patrol". An id that matches no object gives just ": ".
    out = c ? c->name : HvString();
    out += ": ";
    // A human's behaviour comes from its AI, above the simulation, through
    // the installed services; without them nothing more is written.
    ISimCombatServices* services = ISimCombatServices::Installed();
    HvString behaviour;
    if (c && c->IsHuman() && services && services->GetBehaviourName(objectId, behaviour)) out += behaviour.CStr();
}

void OrlSimulationMgr::CollectHumanActorNames(HvArray<HvString>& names)
{
    // The head and tail are list markers, not objects: the walk starts after the first and stops
    // before the second.
    for (OrlSimController* c = listHead_.nextObject; c && c != &listTail_; c = c->nextObject) {
        if (!c->IsHuman()) continue;
        SimHuman* human = dynamic_cast<SimHuman*>(c);
        const ActorFile* actor = human ? human->GetActorRecord() : nullptr;
        // A human without an actor record adds an empty name: every human
        // has its entry.
        names.Append(actor ? actor->actorName : HvString());
    }
}

bool OrlSimulationMgr::RayHitsRoomPolygon(HvSimRoom* room, const HvRay& ray)
{
    HvRoom* render = room ? room->RenderRoom() : nullptr;
    HvGeometryNode* node = render ? render->geometry : nullptr;
    if (!node) return false;
    // The renderer's triangle test over the room's geometry, stopping at the
    // first polygon hit.
    HvNodeRayQuery query;
    query.root = node;
    query.nearestOnly = 1;
    query.anyHit = 1;
    query.triangleTest = 1;
    return query.Run(ray.origin, ray.direction, false);
}

HvVector3& OrlSimulationMgr::GetGunBrassEjectionPoint(HvVector3& out, IOrlSimController* object)
{
    // An object that is not a gun, or a null one, leaves out untouched. The returned reference is
    // out itself.
    if (SimGun* gun = dynamic_cast<SimGun*>(object)) out = gun->GetBrassEjectionPosition();
    return out;
}

HvVector3& OrlSimulationMgr::GetObjectBrassEjectionPoint(HvVector3& out, IOrlSimController* object)
{
    if (OrlSimController* c = dynamic_cast<OrlSimController*>(object)) c->GetBrassEjectionPoint(&out);
    return out;
}

bool OrlSimulationMgr::IsPointOnLevel(const HvVector3& point)
{
    HvSimScene* scene = Scene();
    HvSimLevel* level = scene ? scene->FindLevelAtPoint(point) : nullptr;
    return level && level->HasFloorAt(point);
}

bool OrlSimulationMgr::FindNearestPathPoint(float levelMapValue, const HvVector3& point, HvVector3& out)
{
    HvSimScene* scene = Scene();
    if (!scene) return false;
    bool found = false;
    float best = FLT_MAX;
    for (HvSimRoom* room : scene->rooms) {
        for (HvSimLevel* level : room->levels) {
            // A level may carry several values, and one match is enough for its path points to
            // count.
            bool carries = false;
            for (float v : level->levelMapValues)
                if (std::fabs(v - levelMapValue) < kLevelMapEpsilon) carries = true;
            if (!carries) continue;
            for (int32_t i = 0; i < level->pathPoints.Count(); ++i) {
                const HvVector3& p = level->pathPoints[i].position;
                const float dx = p.x - point.x, dy = p.y - point.y, dz = p.z - point.z;
                // Squared distances order the points just as true distances do, so no root is
                // taken. Height counts too: a point 3 away in x and 4 away in z scores 25.
                const float d = dx * dx + dy * dy + dz * dz;
                if (d < best) { // the first wins a tie
                    best = d;
                    out = p;
                    found = true;
                }
            }
        }
    }
    return found;
}
