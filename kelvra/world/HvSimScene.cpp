/*
 * Keeps the lists and name tables of a map's rooms, portals and transition lines, and frees them
 * with the scene. Rooms must exist before the portals that join them, because adding a portal also
 * enters it in its rooms' own lists. The level-map values, the scene box and the room groups are
 * derived from the rooms, so they are computed once the rooms hold their data. Point look-ups
 * share one floor search, and the shadow test repeats that search for each stretch of its ray
 * before casting through the room it finds.
 */
#include "world/HvSimScene.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "scene/HvSceneInterface.h"
#include "world/HvNameTables.h"
#include "world/HvPartitionGroup.h"
#include "world/HvPolygonModel.h"
#include "world/HvRayHit.h"
#include "world/HvRoomGroup.h"
#include "world/HvSimLevel.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvTransitionLine.h"

namespace {

HvSimScene* g_scene = nullptr;

// Holds the three bits that together make the rooms' ray cast leave out objects, so shadows come
// from room geometry.
constexpr uint32_t kShadowRayFlags = 0x818;
constexpr float kShadowStep = 0.01f;

} // namespace

HvSimScene* HvSimScene::Get() { return g_scene; }
void HvSimScene::SetGlobal(HvSimScene* scene) { g_scene = scene; }

namespace {

// The rooms' own walk through their voxels and portals, nothing ignored.
bool RoomsOwnRayCast(HvSimRoom& room, const HvVector3& origin, const HvVector3& direction, float maxDistance,
                     uint32_t flags, HvRayHit& hit)
{
    return room.RayCast(HvRay(origin, direction), &hit, maxDistance, nullptr, flags, 0, 0);
}

} // namespace

HvSimScene::HvSimScene()
    : roomNames(HvString(), nullptr, kRoomNameSlots), portalNames(HvString(), nullptr, kPortalNameSlots),
      rayCast_(&RoomsOwnRayCast)
{
}

HvSimScene::~HvSimScene()
{
    // Groups hold pointers to rooms, so they go before the rooms do.
    DeleteRoomGroups();
    for (HvSimRoom* r : rooms) delete r;
    for (HvSimPortal* p : portals) delete p;
    for (HvTransitionLine* l : transitionLines) delete l;
    // Another scene may have been made the global one meanwhile; that pointer must stay.
    if (g_scene == this) g_scene = nullptr;
}

void HvSimScene::DeleteRoomGroups()
{
    for (HvRoomGroup* g : roomGroups) delete g;
    roomGroups = HvArray<HvRoomGroup*>(1);
}

HvSimRoom* HvSimScene::AddRoom(HvPolygonModel* model, uint32_t renderRoom)
{
    if (!model) return nullptr;
    // Names are unique: a second model with a known name gets the first room back, and its own
    // model and renderRoom are ignored.
    if (HvSimRoom* existing = FindRoomByName(model->name)) return existing;
    HvSimRoom* room = new HvSimRoom();
    room->model = model;
    room->renderRoom = renderRoom;
    room->index = rooms.Append(room);
    AddToNameTable(roomNames, model->name, room, "HvSimScene rooms");
    return room;
}

void HvSimScene::AddPortal(HvSimPortal* portal)
{
    if (!portal) return;
    portals.Append(portal);
    AddToNameTable(portalNames, portal->name, portal, "HvSimScene portals");
    if (portal->roomA) portal->roomA->AddPortal(portal);
    // A portal with the same room on both sides is listed there once, not twice.
    if (portal->roomB && portal->roomB != portal->roomA) portal->roomB->AddPortal(portal);
}

void HvSimScene::AddTransitionLine(HvTransitionLine* line)
{
    if (!line) return;
    line->index = transitionLines.Append(line);
    if (line->levelA) line->levelA->transitionLines.Append(line);
    if (line->levelB && line->levelB != line->levelA) line->levelB->transitionLines.Append(line);
}

void HvSimScene::BuildLevelMapValues()
{
    levelMapValues = HvArray<float>(1);
    for (const HvSimRoom* r : rooms)
        for (const HvLevelMapEntry& e : r->entries) {
            // Values are compared exactly, so entries 3, 0, 3 give the list 0, 3, while two values
            // that differ by rounding both stay.
            bool known = false;
            for (float v : levelMapValues)
                if (v == e.value) known = true;
            if (!known) levelMapValues.Append(e.value);
        }
    std::sort(levelMapValues.begin(), levelMapValues.end());
}

void HvSimScene::ComputeBox()
{
    box.Reset();
    for (const HvSimRoom* r : rooms) box.AddBox(r->box);
}

HvSimRoom* HvSimScene::FindRoomByName(const HvString& name) const
{
    if (name == roomNames.EmptyKey()) return nullptr;
    return roomNames.Get(name);
}

HvSimRoom* HvSimScene::FindRoomById(uint16_t id) const
{
    for (HvSimRoom* r : rooms)
        if (r->id == id) return r;
    return nullptr;
}

HvSimPortal* HvSimScene::FindPortalByName(const HvString& name) const
{
    if (name == portalNames.EmptyKey()) return nullptr;
    return portalNames.Get(name);
}

HvTransitionLine* HvSimScene::GetTransitionLine(int32_t index) const
{
    return index >= 0 && index < transitionLines.Count() ? transitionLines[index] : nullptr;
}

HvSimLevel* HvSimScene::FindLevelById(uint16_t id) const
{
    for (const HvSimRoom* r : rooms)
        for (HvSimLevel* l : r->levels)
            if (l->id == id) return l;
    return nullptr;
}

HvSimLevel* HvSimScene::FloorAtPoint(const HvVector3& p, HvSimRoom*& room) const
{
    HvSimLevel* kept = nullptr;
    float keptBottom = 0.0f;
    // Cleared first, so a point without a floor gives a null room as well as a null level.
    room = nullptr;
    for (HvSimRoom* r : rooms) {
        if (!r->box.Contains(p)) continue;
        const HvFloorTriangle* t = nullptr;
        float h;
        HvSimLevel* level = r->FindFloorBelow(p, t, h);
        if (!level || !t) continue;
        // The later room wins only on a strictly higher lowest vertex; the
        // floor height at the point is not compared.
        if (!kept || t->bottom > keptBottom) {
            kept = level;
            keptBottom = t->bottom;
            room = r;
        }
    }
    return kept;
}

HvSimLevel* HvSimScene::FindLevelAtPoint(const HvVector3& p) const
{
    HvSimRoom* room;
    return FloorAtPoint(p, room);
}

HvSimRoom* HvSimScene::FindRoomAtPoint(const HvVector3& p) const
{
    HvSimRoom* room;
    FloorAtPoint(p, room);
    return room;
}

HvRoomGroup* HvSimScene::GetRoomGroup(int32_t index) const
{
    return index >= 0 && index < roomGroups.Count() ? roomGroups[index] : nullptr;
}

HvRoomGroup* HvSimScene::FindRoomGroupOfRoom(uint16_t roomId) const
{
    for (HvRoomGroup* g : roomGroups)
        if (g->FindRoomById(roomId)) return g;
    return nullptr;
}

uint16_t HvSimScene::FindRoomIdNear(const HvVector3& p, HvVector3& out) const
{
    out = p;
    return 0xFFFF;
}

bool HvSimScene::IsShadowed(const HvVector3& from, const HvVector3& to, uint32_t objectId) const
{
    const HvSceneInterface* display = HvSceneInterface::Get();
    const HvPolygonModel* ownModel = display ? display->GetObjectModel(objectId) : nullptr;
    HvVector3 start = from;
    // Each step goes on past a hit that does not count; the steps are bounded
    // so that geometry which keeps answering at the same place cannot hold
    // the caller forever.
    for (int32_t step = 0; step < kMaxShadowSteps; ++step) {
        HvSimRoom* room = FindRoomAtPoint(start);
        // A start over no room's floor ends the test as not shadowed.
        if (!room || !rayCast_) return false;
        const HvVector3 d = to - start;
        const float distance = std::sqrt(d.LengthSquared());
        if (!(distance > 0.0f)) return false;
        HvRayHit hit;
        hit.distance = distance;
        if (!rayCast_(*room, start, d * (1.0f / distance), distance, kShadowRayFlags, hit)) return false;
        // A hit without a polygon has no owner to compare and counts as blocking.
        if (!hit.polygon) return true;
        const HvPolygonModel* owner = hit.polygon->owner;
        // The object's own model never blocks. Other geometry blocks only if it is some room's
        // model; anything else is stepped past like the object itself.
        if (owner != ownModel || !ownModel) {
            for (const HvSimRoom* r : rooms)
                if (r->model && r->model == owner) return true;
        }
        // The second point and the second normal are both in world space
        // (the first pair is in a polygon model's own space for an object hit).
        start = hit.secondPoint - hit.secondNormal * kShadowStep;
    }
    return false;
}

void HvSimScene::RemovePortal(int32_t index)
{
    if (index < 0 || index >= portals.Count()) return;
    HvSimPortal* portal = portals[index];
    // Free the slot that holds this portal, in probe order from its name's
    // start slot: with two portals of one name, the first slot of the name
    // may be the other's, and freeing it would leave this name resolving to
    // the deleted portal.
    if (portal) {
        const int32_t n = portalNames.SlotCount();
        const int32_t start = portalNames.StartSlot(portal->name);
        for (int32_t k = 0; k < n; ++k) {
            // Probing wraps round: with 8 slots and start 6 the order is 6, 7, 0, 1 and so on,
            // each slot once.
            const int32_t s = (start + k) % n;
            if (portalNames.ValueAt(s) == portal && portalNames.KeyAt(s) == portal->name) {
                portalNames.RemoveAt(s);
                break;
            }
        }
    }
    // Shifting keeps the order, and each later portal's index falls by one.
    for (int32_t k = index; k + 1 < portals.Count(); ++k) portals[k] = portals[k + 1];
    portals.SetSize(portals.Count() - 1);
    if (portal) {
        if (portal->roomA) portal->roomA->RemovePortal(portal);
        if (portal->roomB && portal->roomB != portal->roomA) portal->roomB->RemovePortal(portal);
    }
    // Comes last, because the steps above still read the portal's name and rooms.
    delete portal;
}

void HvSimScene::QuickReset()
{
    searchSerialA = searchSerialB = 0;
    // The index moves on only when nothing was removed, since a removal puts the next portal at k.
    // An override of RemovePortal must therefore still take the entry out, or this loop would not
    // end.
    for (int32_t k = 0; k < portals.Count();) {
        if (portals[k] && portals[k]->removeOnQuickReset) RemovePortal(k);
        else ++k;
    }
    DeleteRoomGroups();
}

void HvSimScene::ResetQueryMarks()
{
    queryMarks[0] = queryMarks[1] = queryMarks[2] = 0;
    BuildRoomGroups();
}

void HvSimScene::GrowGroup(HvRoomGroup& group, HvSimRoom& from, HvArray<uint8_t>& visited)
{
    // Depth first, in neighbour order, with an explicit stack: a long chain
    // of rooms must not run the program's stack out.
    struct Frame {
        HvSimRoom* room;
        int32_t next;
    };
    HvArray<Frame> stack(16);
    stack.Append({&from, 0});
    while (stack.Count() > 0) {
        // Refers into the stack's own storage, which Append may move. So next is advanced before
        // the push, and top is not used after it.
        Frame& top = stack[stack.Count() - 1];
        HvSimRoom* r = top.room;
        // A room without level-map entries can be a member, but the group does not spread through
        // it.
        if (top.next >= r->neighbours.Count() || r->entries.Count() == 0) {
            stack.SetSize(stack.Count() - 1);
            continue;
        }
        HvSimRoom* n = r->neighbours[top.next++];
        // Ids index visited, so an id beyond its size is skipped. Marking a room as it is appended
        // keeps it out of a second group. If A borders B and C, and B borders D, the order is A,
        // B, D, C.
        if (!n || n->id >= visited.Count() || visited[n->id] || n->IsOutdoor()) continue;
        group.members.Append(n);
        visited[n->id] = 1;
        stack.Append({n, 0});
    }
}

void HvSimScene::BuildRoomGroups()
{
    bool anyOutdoor = false;
    for (const HvSimRoom* r : rooms)
        if (r->IsOutdoor()) anyOutdoor = true;
    // A map with no outdoor room gets no groups at all.
    if (!anyOutdoor) return;
    HvArray<uint8_t> visited(rooms.Count() > 0 ? rooms.Count() : 1);
    visited.SetSize(rooms.Count());
    for (int32_t id = 0; id < rooms.Count(); ++id) {
        if (visited[id]) continue;
        HvSimRoom* room = FindRoomById(uint16_t(id));
        if (!room || room->IsOutdoor()) continue;
        // Such a room starts no group, and the mark keeps later groups from taking it. A group
        // begun from a lower id may already have done so.
        if (room->entries.Count() == 0) {
            visited[id] = 1;
            continue;
        }
        HvRoomGroup* group = new HvRoomGroup();
        group->key = uint32_t(roomGroups.Count());
        // GrowGroup appends neighbours only, so the first room is entered and marked here;
        // Classify waits until the members are complete.
        group->members.Append(room);
        visited[id] = 1;
        GrowGroup(*group, *room, visited);
        group->Classify();
        roomGroups.Append(group);
    }
}
