/*
 * Answers the fire team AI's questions about the running game: what an object id stands for, where
 * floors, guns and cover points are, and which doorway an aim line meets. AITeamWorld::Get hands
 * out the installed world or, by default, the shared SimulationWorld, whose overrides look objects
 * up by id through Find or FindHuman at each call. The other functions sit on the base class and
 * ask the scene and simulation managers themselves. A missing object or manager leads to a fixed
 * answer, so callers need to know which value means unknown.
 */
#include "ai/controllers/AIFireTeamWorld.h"

#include <cmath>

#include "ai/behaviours/AIBehaviors.h"
#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "data/SetupFile.h"
#include "foundation/HvRay.h"
#include "foundation/HvStrMgr.h"
#include "foundation/HvStringTable.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/IOrlSimulationMgr.h"
#include "world/HvRoomGroup.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/HvTransitionLine.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimController.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/SetupCoordinates.h"
#include "sim/human/SimHuman.h"
#include "sim/props/SimGun.h"
#include "sim/vehicles/SimVehicle.h"
#include "world/HvRayHit.h"
#include "ai/OrlAIMgr.h"
#include "ai/controllers/AISoldierController.h"
#include "data/ActorFile.h"
#include "data/Inventory.h"
#include "data/InventoryItem.h"

namespace {

// The locked-door notice: its message and its text's table and entry.
constexpr uint16_t kMsgLockedDoor = 103;
constexpr int32_t kLockedDoorTable = 38;
constexpr uint32_t kLockedDoorEntry = 578;

AITeamWorld* g_installed = nullptr;

OrlSimController* Find(uint32_t id)
{
    OrlObjectMgr* mgr = OrlObjectMgr::Existing();
    return mgr ? mgr->FindSimController(int32_t(id)) : nullptr;
}

SimHuman* FindHuman(uint32_t id)
{
    OrlSimController* c = Find(id);
    return c && c->IsHuman() ? dynamic_cast<SimHuman*>(c) : nullptr;
}

// The simulation's answers; what it cannot tell yet answers false or 0.
class SimulationWorld final : public AITeamWorld {
public:
    bool Exists(uint32_t id) override { return Find(id) != nullptr; }
    // An id that is not found counts as destroyed, so this alone cannot tell a wreck from a wrong
    // id; Exists can.
    bool IsDestroyed(uint32_t id) override
    {
        OrlSimController* c = Find(id);
        return !c || c->IsDestroyed();
    }
    bool IsHuman(uint32_t id) override { return FindHuman(id) != nullptr; }
    bool IsVehicle(uint32_t id) override
    {
        OrlSimController* c = Find(id);
        return c && c->IsVehicle();
    }
    bool HasTurret(uint32_t id) override
    {
        auto* v = dynamic_cast<SimVehicle*>(Find(id));
        return v && v->HasTurret();
    }
    // Captives, hostages and fleeing soldiers are the AI's own behaviours:
    // the soldier controller of the human tells.
    bool IsOutOfFight(uint32_t id) override
    {
        OrlAIMgr* ai = OrlAIMgr::Existing();
        // FindHuman keeps GetSoldierController from being asked about ids that are not humans. A
        // human without a soldier controller counts as still in the fight.
        const AISoldierController* s = ai && FindHuman(id) ? ai->GetSoldierController(id) : nullptr;
        return s && (s->IsNonCombatant() || s->IsFleeing());
    }
    bool IsAIControlled(uint32_t id) override
    {
        OrlSimController* c = Find(id);
        return c && c->IsAIControlled();
    }
    bool IsWounded(uint32_t id) override
    {
        SimHuman* h = FindHuman(id);
        return h && h->IsWounded();
    }
    bool UsesAlternateMotions(uint32_t) override { return false; }
    // The alert level is the AI's own, kept by the human's soldier link.
    int32_t GetAlertLevel(uint32_t id) override
    {
        OrlAIMgr* ai = OrlAIMgr::Existing();
        const AISoldierController* s = ai && FindHuman(id) ? ai->GetSoldierController(id) : nullptr;
        return s && s->human ? s->human->GetAlertLevel() : 0;
    }
    // The answer is -1 for whatever is not a human, so two such ids compare as equal. The platoon,
    // team and member numbers follow the same rule.
    int32_t GetCompanyNumber(uint32_t id) override
    {
        SimHuman* h = FindHuman(id);
        return h ? h->GetCompanyIndex() : -1;
    }
    int32_t GetPlatoonNumber(uint32_t id) override
    {
        SimHuman* h = FindHuman(id);
        return h ? h->GetPlatoon() : -1;
    }
    int32_t GetTeamNumber(uint32_t id) override
    {
        SimHuman* h = FindHuman(id);
        return h ? h->GetFireTeam() : -1;
    }
    int32_t GetVoiceType(uint32_t id) override
    {
        SimHuman* h = FindHuman(id);
        const ActorFile* actor = h ? h->GetActorRecord() : nullptr;
        return actor ? actor->voiceType : 0;
    }
    uint8_t GetOwnerPlayer(uint32_t id) override
    {
        OrlSimController* c = Find(id);
        return c ? c->GetOwnerPlayer() : uint8_t(255);
    }
    // An unknown id gives a default vector, which cannot be told from a real position; ask Exists
    // first where the difference matters.
    HvVector3 GetPosition(uint32_t id) override
    {
        OrlSimController* c = Find(id);
        return c ? *c->GetWorldPosition() : HvVector3();
    }
    HvVector3 GetEyePoint(uint32_t id) override
    {
        if (SimHuman* h = FindHuman(id)) return *h->GetEyePosition();
        return GetAimPoint(id);
    }
    // The point others aim at. Decided: a human's own point is its torso (the
    // "SpineMid" reference point), which the engagement's chest part names as
    // the target point; its aim point is its head, which that part list names
    // apart, and which a bullet aimed level from another head grazes.
    // Vehicles and other objects keep their aim point.
    HvVector3 GetAimPoint(uint32_t id) override
    {
        OrlSimController* c = Find(id);
        if (!c) return HvVector3();
        if (SimHuman* h = FindHuman(id)) {
            HvVector3 torso;
            return *h->GetTorsoPoint(&torso);
        }
        return *c->GetAimPoint();
    }
    HvSimLevel* GetLevel(uint32_t id) override
    {
        OrlSimController* c = Find(id);
        return c ? c->level : nullptr;
    }
    int32_t GetMemberNumber(uint32_t id) override
    {
        SimHuman* h = FindHuman(id);
        return h ? h->GetTeamMember() : -1;
    }
    uint64_t GetCompanyPlayerMask(int32_t) override { return HvGameMessage::PlayerMask(1, 0); }
    bool FindDoorwayAlongAim(uint32_t id, float range, HvString& lineName) override
    {
        SimHuman* h = FindHuman(id);
        if (!h) return false;
        HvVector3 muzzle;
        h->GetMuzzlePosition(&muzzle, 0);
        HvVector3 facing = *h->GetViewPosition();
        const float l = facing.LengthSquared();
        // The negated test refuses a NaN length along with zero, as neither can be divided by. The
        // scaling then gives the unit length that the walk through the portals counts on: (3, 4,
        // 0) has l = 25 and becomes (0.6, 0.8, 0).
        if (!(l > 0.0f)) return false;
        facing = facing * (1.0f / std::sqrt(l));
        return FindDoorwayAlongRay(h->room, muzzle, facing, range, lineName);
    }
    bool HoldsFirearm(uint32_t id, bool& silenced) override
    {
        silenced = false;
        SimHuman* h = FindHuman(id);
        const int32_t slot = h ? h->currentState.itemIndex : -1;
        Inventory* inv = h ? h->GetInventory() : nullptr;
        // GetItem takes an int8_t, so a slot above 127 is refused before the cast could turn it
        // into another number. With no usable item the method returns false and silenced keeps the
        // false set at the top.
        InventoryItem* item = inv && slot >= 0 && slot < inv->GetSlotCount() && slot <= 127 ? inv->GetItem(int8_t(slot))
                                                                                            : nullptr;
        if (!item || !item->IsFirearm()) return false;
        silenced = static_cast<FirearmItem*>(item)->IsSilenced();
        return true;
    }
};

} // namespace

AITeamWorld::~AITeamWorld() = default;

// The one instance is built on first use and lasts until the program ends. SimulationWorld has no
// fields of its own, so all callers can share it.
AITeamWorld& AITeamWorld::Simulation()
{
    static SimulationWorld world;
    return world;
}

AITeamWorld& AITeamWorld::Get()
{
    return g_installed ? *g_installed : Simulation();
}

// The pointer is borrowed: nothing here deletes it, so the world must outlive its installation.
// Installing null brings Get back to the simulation.
void AITeamWorld::Install(AITeamWorld* world)
{
    g_installed = world;
}

// ---- the ground

HvSimLevel* AITeamWorld::FindLevelAt(const HvVector3& point)
{
    HvSimScene* scene = HvSimScene::Get();
    return scene ? scene->FindLevelAtPoint(point) : nullptr;
}

bool AITeamWorld::SetLocationTarget(LocationBehavior* walk, const HvVector3& point)
{
    return walk && walk->SetTargetPosition(point);
}

bool AITeamWorld::IsOutdoor(const HvSimLevel* level)
{
    return level && level->IsOutdoor();
}

bool AITeamWorld::FloorHeightAt(const HvSimLevel* level, const HvVector3& point, float& height)
{
    const HvFloorTriangle* triangle = nullptr;
    return level && level->GetFloorHeightAt(point, height, triangle);
}

bool AITeamWorld::DropToLevelFloor(const HvSimLevel* level, HvVector3& point)
{
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    if (!level || !sim) return false;
    // The drop is made with the level's first map value, or 0 when the list is empty; the count
    // test keeps an empty list from being indexed.
    const float value = level->levelMapValues.Count() > 0 ? level->levelMapValues[0] : 0.0f;
    return sim->DropToLevelFloor(point, value);
}

// In doubt the path is blocked: a missing level answers true, and either of the two tests is
// enough. Both use the same clearance radius, 0.4 when there are no scene settings.
bool AITeamWorld::IsStraightPathBlocked(const HvVector3& a, const HvVector3& b, HvSimLevel* level, float height)
{
    if (!level) return true;
    const HvSceneSettings* s = HvSceneSettings::Get();
    uint8_t vault = 0;
    const float radius = s ? s->pathClearanceRadius : 0.4f;
    return HvSimScene::IsStraightPathBlocked(a, b, level, radius, height, vault, false, nullptr, true) ||
           level->IsPathObstructed(a, b, radius);
}

bool AITeamWorld::ClampToLevel(HvVector3& point)
{
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    return sim && sim->IsPointOnLevel(point);
}

bool AITeamWorld::IsActive(uint32_t id)
{
    OrlSimController* c = Find(id);
    return c && !c->IsDisabled();
}

void AITeamWorld::GetRoomObjects(const HvSimLevel* level, std::vector<uint32_t>& out)
{
    // Emptied before the checks, so a missing level or room gives an empty list and not the
    // caller's previous one. Controllers that are not an OrlSimController are passed over.
    out.clear();
    if (!level || !level->room) return;
    for (HvSimController* o : level->room->controllers)
        if (auto* object = dynamic_cast<OrlSimController*>(o)) out.push_back(uint32_t(object->GetObjectId()));
}

// The mission format has no list of its own for cover points: they are its
// stations, the posts the simulation also turns into scene cover (a position
// and the point it looks at). The station's interior flag is the record's
// flag, which nothing reads. Setup points keep their height second.
int32_t AITeamWorld::GetMissionCoverPoints(std::vector<AIMissionCoverPoint>& out)
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    MissionFile* mission = data ? data->GetCurrentMission() : nullptr;
    if (!mission) return 0;
    // Points are appended to out, and n counts those added here, so it differs from out.size()
    // when the caller passes a list that already holds some.
    int32_t n = 0;
    for (const SetupFileStationEntry& station : mission->GetSetup().stations) {
        AIMissionCoverPoint c;
        c.id = station.vaskId;
        c.position = SetupToWorld(station.corner0);
        c.directionPoint = SetupToWorld(station.corner1);
        c.flag = station.interior;
        out.push_back(c);
        ++n;
    }
    return n;
}

bool AITeamWorld::DropToFloor(HvVector3& point)
{
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    return sim && sim->DropToHighestFloor(point);
}

bool AITeamWorld::FindDemolitionPoint(const HvVector3& point, float radius, HvVector3& out)
{
    const OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    return sim && sim->FindNearbyPoint(point, out, radius);
}

// ---- guns and views

bool AITeamWorld::CastViewRay(uint32_t humanId, const HvVector3& from, const HvVector3& direction, float range,
                              RayView& out)
{
    out = RayView{};
    HvSimScene* scene = HvSimScene::Get();
    OrlSimController* human = Find(humanId);
    // A missing object and an object in no room both end up below 0. That has to be caught before
    // the cast to uint16_t, which would turn -1 into 65535.
    const int32_t roomId = human ? human->GetRoomId() : -1;
    HvSimRoom* room = scene && roomId >= 0 ? scene->FindRoomById(uint16_t(roomId)) : nullptr;
    if (!room) return false;
    out.outdoor = room->IsOutdoor();
    HvRayHit hit;
    // Walls and objects: the query flags of the soldiers' own rays.
    constexpr uint32_t kViewMask = 0x22;
    // A ray that meets nothing is still a success: the return value says that the view could be
    // tested, and out.hit says whether something stood in the way.
    if (room->RayCast(HvRay(from, direction), &hit, range, human, kViewMask, 0, 0)) {
        out.hit = true;
        out.distance = hit.distance;
        out.otherRoom = hit.room && hit.room != room;
    }
    return true;
}

// A manned gun takes precedence over a vehicle. On false neither output is written, and for a gun
// without a world position only the direction is.
bool AITeamWorld::GetMount(uint32_t humanId, HvVector3& position, HvVector3& direction)
{
    SimHuman* human = FindHuman(humanId);
    if (!human) return false;
    if (auto* gun = dynamic_cast<SimGun*>(human->mannedGun)) {
        if (const HvVector3* p = gun->GetWorldPosition()) position = *p;
        direction = gun->GetMountDirection();
        return true;
    }
    // A vehicle's body direction is its heading: its forward axis, flat.
    auto* vehicle = human->vehicleId >= 0 ? dynamic_cast<SimVehicle*>(Find(uint32_t(human->vehicleId))) : nullptr;
    if (!vehicle) return false;
    position = vehicle->currentState.position;
    HvVector3 forward(1.0f, 0.0f, 0.0f);
    vehicle->rotation.RotateVector(forward, HvVector3(1.0f, 0.0f, 0.0f));
    // The heading is flattened and brought back to unit length: a forward axis of (0.3, 0.4, 0.87)
    // leaves l2 = 0.25, and scaling by 2 gives (0.6, 0.8, 0). A vehicle that points straight up or
    // down has no flat part, so the x axis stands in.
    forward.z = 0.0f;
    const float l2 = forward.LengthSquared();
    direction = l2 > 0.0f ? forward * (1.0f / std::sqrt(l2)) : HvVector3(1.0f, 0.0f, 0.0f);
    return true;
}

void AITeamWorld::GetFreeGuns(std::vector<GunPost>& out)
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    IOrlSimController* head = sim ? sim->GetListHead() : nullptr;
    // The walk starts behind the list head and ends on null or on coming round to the head, so the
    // head itself is not examined. Guns are appended; out is not cleared first.
    for (IOrlSimController* c = head ? head->GetNextObject() : nullptr; c && c != head; c = c->GetNextObject()) {
        if (!c->IsGun()) continue;
        auto* gun = dynamic_cast<SimGun*>(c);
        // A manned gun is disabled: that is its occupancy test as well.
        const HvVector3* at = gun ? gun->GetWorldPosition() : nullptr;
        if (!at || gun->IsDestroyed() || gun->IsDisabled() || !gun->IsInWorld()) continue;
        out.push_back(GunPost{gun->GetObjectId(), *at, gun->GetMountDirection()});
    }
}

// ---- buildings and doorways

HvTransitionLine* AITeamWorld::FindTransitionLine(const HvString& name)
{
    HvSimScene* scene = HvSimScene::Get();
    // An empty name is refused, since it would otherwise match the first line that has no name.
    // Where lines share a name, the first in the scene's list is returned.
    if (!scene || name.Length() == 0) return nullptr;
    for (int32_t i = 0; i < scene->transitionLines.Count(); ++i) {
        HvTransitionLine* line = scene->transitionLines[i];
        if (line && line->name == name) return line;
    }
    return nullptr;
}

HvRoomGroup* AITeamWorld::FindBuildingOfRoom(const HvSimRoom* room)
{
    HvSimScene* scene = HvSimScene::Get();
    return scene && room ? scene->FindRoomGroupOfRoom(room->id) : nullptr;
}

HvRoomGroup* AITeamWorld::GetBuilding(int32_t index)
{
    HvSimScene* scene = HvSimScene::Get();
    return scene ? scene->GetRoomGroup(index) : nullptr;
}

int32_t AITeamWorld::IndexOfBuilding(const HvRoomGroup* building)
{
    HvSimScene* scene = HvSimScene::Get();
    if (!scene || !building) return -1;
    for (int32_t i = 0; i < scene->roomGroups.Count(); ++i)
        if (scene->roomGroups[i] == building) return i;
    return -1;
}

HvTransitionLine* AITeamWorld::FirstDoorwayOnRoute(const HvSimRoom*, const HvSimRoom*)
{
    return nullptr;
}

// The simulated doors answer for themselves (SimDoor).
bool AITeamWorld::IsDoor(uint32_t id)
{
    OrlSimController* c = Find(id);
    return c && c->IsDoor();
}

// False covers an unknown id and an object that is no door as well as an unlocked door, so ask
// IsDoor first where that matters. IsDoorOpen answers in the same way.
bool AITeamWorld::IsDoorLocked(uint32_t id)
{
    OrlSimController* c = Find(id);
    return c && c->IsDoor() && c->IsDoorLocked();
}

bool AITeamWorld::IsDoorOpen(uint32_t id)
{
    OrlSimController* c = Find(id);
    return c && c->IsDoor() && c->GetDoorState();
}

bool AITeamWorld::IsDoorOfLine(uint32_t id, const HvTransitionLine* line)
{
    OrlSimController* c = Find(id);
    HvSimScene* scene = HvSimScene::Get();
    // Empty names are refused because an unnamed line would match an unnamed portal in the search
    // below.
    if (!c || !c->IsDoor() || !line || !scene || line->name.Length() == 0) return false;
    // Only a door-flagged portal's lines (they carry its name) hold doors.
    bool doorway = false;
    for (const HvSimPortal* p : scene->portals) doorway = doorway || (p && p->flagD && p->name == line->name);
    if (!doorway) return false;
    // The door stands in the line when its shape reaches it: shut, its
    // centre lies on the line; swung open, within its own radius of it.
    return line->IsNear(c->WorldCentre(), c->WorldRadius());
}

// The direction has to be of unit length, because the step past a portal is taken along it and
// charged to the range as 0.001. lineName is written only when the answer is true.
bool AITeamWorld::FindDoorwayAlongRay(HvSimRoom* room, const HvVector3& origin, const HvVector3& direction,
                                      float range, HvString& lineName)
{
    // Past each portal the walk starts again a hair beyond it, in the room
    // on its other side.
    constexpr float kStepPast = 1e-3f;
    HvVector3 from = origin;
    float left = range;
    // The cap on crossings ends the walk where portals lie almost on top of each other and left
    // shrinks by little more than 0.001 a time.
    for (int32_t crossings = 0; room && left > 0.0f && crossings < HvSimRoom::kMaxPortalCrossings; ++crossings) {
        HvSimPortal* portal = nullptr;
        const HvRay ray(from, direction);
        if (!room->FindCrossedPortal(ray, left, portal) || !portal) return false;
        // Tested before flagD, so a portal with both flags ends the walk and yields no doorway.
        if (portal->flagW) return false;
        if (portal->flagD) {
            lineName = portal->name;
            return true;
        }
        HvVector3 point;
        float distance = 0.0f;
        if (!portal->IntersectRay(ray, point, distance)) return false;
        // With a range of 10 and a portal without either flag at distance 4, 5.999 is left for the
        // next room. Starting beyond the portal keeps the new ray from meeting the same one again
        // at distance 0.
        left -= distance + kStepPast;
        from = point + direction * kStepPast;
        room = portal->OtherRoom(room);
    }
    return false;
}

void AITeamWorld::PostLockedDoorNotice()
{
    HvGameMessageMgr* mgr = HvGameMessageMgr::Existing();
    HvGameMessage* m = mgr ? HvGameMessage::Create(kMsgLockedDoor) : nullptr;
    if (!m) return;
    // The local player's number goes into the first parameter and is also the recipient, so the
    // notice is addressed to this player alone.
    const uint8_t local = HvGameMessage::LocalPlayer();
    HvWString text;
    // A missing string manager or table does not stop the notice: it is posted with the text as
    // constructed.
    if (const HvStrMgr* strings = HvStrMgr::Get())
        if (const HvStringTable* table = strings->GetTable(kLockedDoorTable)) text = table->GetText(kLockedDoorEntry);
    m->AddParam(HvChar::Create(int8_t(local)));
    m->AddParam(HvChar::Create(0));
    m->AddParam(HvUIStr::Create(text));
    m->AddParam(HvChar::Create(0));
    m->SetRecipient(int8_t(local));
    mgr->Post(m, false);
}
