#include "game/GameScriptWorld.h"

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviorStack.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "data/Inventory.h"
#include "data/InventoryItem.h"
#include "data/MissionFile.h"
#include "data/MissionScriptBlock.h"
#include "data/OrlDataMgr.h"
#include "data/SetupFile.h"
#include "data/SoundVol.h"
#include "data/ShooterData.h"
#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "foundation/HvString.h"
#include "foundation/HvWString.h"
#include "scene/rooms/HvRoom.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvPlayerInfo.h"
#include "game/GameScriptControllers.h"
#include "multiplayer/OrlCompanyInfo.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimController.h"
#include "sim/ISimSessionRules.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/SetupCoordinates.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/ISimHuman.h"
#include "sim/human/SimHuman.h"
#include "sim/props/SimSpotlight.h"
#include "sim/props/SimTarget.h"
#include "sim/vehicles/SimVehicle.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

GameScriptWorld& Instance()
{
    static GameScriptWorld world;
    return world;
}

OrlSimController* Object(int32_t id)
{
    OrlObjectMgr* objects = OrlObjectMgr::Existing();
    return id < 0 || !objects ? nullptr : objects->FindSimController(id);
}

ISimHuman* Human(int32_t id)
{
    OrlSimController* c = Object(id);
    return c && c->IsHuman() ? c->GetSimHuman() : nullptr;
}

const SetupFile* Setup()
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    MissionFile* mission = data ? data->GetCurrentMission() : nullptr;
    return mission ? &mission->GetSetup() : nullptr;
}

template <class Entry>
const Entry* FindEntry(const HvArray<Entry>& table, int32_t id)
{
    for (int32_t i = 0; i < table.Count(); ++i)
        if (table[i].vaskId == id) return &table[i];
    return nullptr;
}

// The awareness state a list holds: list 0 (A) the records in state 5, list
// 1 (B) those in state 3.
bool ListState(int32_t list, uint32_t& state)
{
    if (list == 0) state = AwarenessContact::kInSight;
    else if (list == 1) state = AwarenessContact::kSensed;
    else return false;
    return true;
}

// The idx-th record of an object's awareness list, or null; index -1 counts
// them into count.
const AwarenessContact* WalkAwareness(int32_t objectId, int32_t list, int32_t index, int32_t& count)
{
    count = 0;
    uint32_t state = 0;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlSimController* object = Object(objectId);
    if (!sim || !object || !object->IsHuman() || !sim->GetAwareness() || !ListState(list, state)) return nullptr;
    const AwarenessContactList* contacts = sim->GetAwareness()->GetList(object);
    if (!contacts) return nullptr;
    for (const AwarenessContact* r = contacts->all; r; r = r->nextAll) {
        if (r->State() != state) continue;
        if (count == index) return r;
        ++count;
    }
    return nullptr;
}

// The organisation slot of a member's object: the first match in company,
// platoon, team and member order. A human's own fire team is looked through
// first: the elimination check asks this of every member at every tick.
bool FindMember(const OrlRulesMgr& rules, int32_t objectId, int32_t& c, int32_t& p, int32_t& t, int32_t& m)
{
    if (ISimHuman* h = Human(objectId)) {
        c = h->GetCompanyIndex(), p = h->GetPlatoon(), t = h->GetFireTeam();
        for (m = 0; m < rules.GetTeamMemberCount(c, p, t); ++m)
            if (rules.GetTeamMemberId(c, p, t, m) == objectId) return true;
    }
    for (c = 0; c < rules.GetCompanyCount(); ++c)
        for (p = 0; p < rules.GetPlatoonCount(c); ++p)
            for (t = 0; rules.GetPlatoon(c, p) && t < rules.GetPlatoon(c, p)->GetFireTeamCount(); ++t)
                for (m = 0; m < rules.GetTeamMemberCount(c, p, t); ++m)
                    if (rules.GetTeamMemberId(c, p, t, m) == objectId) return true;
    return false;
}

SetupFile* MutableSetup()
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    MissionFile* mission = data ? data->GetCurrentMission() : nullptr;
    return mission ? &mission->GetSetup() : nullptr;
}

void ToWorld(const float setup[3], float world[3])
{
    const HvVector3 w = SetupToWorld(setup);
    world[0] = w.x, world[1] = w.y, world[2] = w.z;
}

void ToWorld(float p[3])
{
    const float setup[3] = {p[0], p[1], p[2]};
    ToWorld(setup, p);
}

// The mission's plan list in world axes: a copy of every plan whose points
// and corners are turned, rebuilt when the mission's list is another.
struct WorldPlans {
    const void* source = nullptr;
    int32_t count = -1;
    const void* firstAction = nullptr;
    HvArray<SetupFilePlanEntry> plans;

    void Clear()
    {
        source = nullptr, count = -1, firstAction = nullptr;
        plans.SetSize(0);
    }
};

WorldPlans& Plans()
{
    static WorldPlans plans;
    return plans;
}

void TurnAction(SetupFilePlanAction& a)
{
    switch (a.GetType()) {
    case 3: {
        auto& c = static_cast<PlanActionCover&>(a);
        ToWorld(c.corner0), ToWorld(c.corner1);
        return;
    }
    case 5:
        for (SetupPoint& p : static_cast<PlanActionPath&>(a).points) ToWorld(p.position);
        return;
    case 7: {
        auto& z = static_cast<PlanActionAddZone&>(a);
        ToWorld(z.corner0), ToWorld(z.corner1);
        return;
    }
    case 8: {
        auto& z = static_cast<PlanActionAmbush&>(a);
        ToWorld(z.corner0), ToWorld(z.corner1);
        return;
    }
    case 25:
        ToWorld(static_cast<PlanActionOrientation&>(a).position);
        return;
    default:
        return;
    }
}

const void* FirstAction(const HvArray<SetupFilePlanEntry>& plans)
{
    for (int32_t i = 0; i < plans.Count(); ++i)
        for (SetupFilePlanAction* a : const_cast<HvList<SetupFilePlanAction*>&>(plans[i].actions))
            if (a) return a;
    return nullptr;
}

// The company, platoon and team indices name records of the rules manager.
bool TeamExists(int32_t c, int32_t p, int32_t t)
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules && rules->GetFireTeam(c, p, t) != nullptr;
}

bool PlatoonExists(int32_t c, int32_t p)
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules && rules->GetPlatoon(c, p) != nullptr;
}

bool CompanyExists(int32_t c)
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules && rules->GetCompany(c) != nullptr;
}

void LogRefusedSpawn(const HvString& name, const float at[3], const char* why)
{
    HvLog::Line("GameScriptWorld: the script's soldier ", name.CStr(), " is not spawned at (", at[0], ", ", at[1],
                ", ", at[2], "): ", why);
}

} // namespace

void GameScriptWorld::Install()
{
    IOrlScriptWorld::Publish(&Instance());
    GameScriptControllers::InstallPlanBuilder(true);
}

void GameScriptWorld::Uninstall()
{
    GameScriptControllers::InstallPlanBuilder(false);
    GameScriptControllers::Forget();
    Plans().Clear();
    if (IOrlScriptWorld::Existing() == &Instance()) IOrlScriptWorld::Publish(nullptr);
}

bool GameScriptWorld::ActsHere()
{
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules && rules->IsLocalPlayerOfGroup(1);
}

// ---- the mission -------------------------------------------------------------------

// Ready once the simulation runs the loaded map. A mission whose file carries
// no compiled script is never ready for the script: its script manager holds
// no program, and its end-by-elimination check alone would end it at once
// whenever its organisation names no "_Platoon" platoon (the sample
// organisations name none), so such a mission runs until the players leave it.
// A mission without a script is ready too: the script manager's end checks
// (elimination, the time limit's end) are the only thing that ends it when
// the player's soldiers are down, and without them the player who died
// stayed on his body with no message for as long as he waited.
bool GameScriptWorld::IsMissionReady() const
{
    const OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    return sim && sim->IsMapLoaded() && sim->IsMissionRunning();
}

const MissionScriptBlock* GameScriptWorld::GetMissionRecord() const
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    MissionFile* mission = data ? data->GetCurrentMission() : nullptr;
    return mission ? &mission->GetScriptBlock() : nullptr;
}

// The object table is the mission's placed objects, then its doors (an
// entry of the door list names the map's door object).
bool GameScriptWorld::FindWorldObjectName(int32_t id, HvString& name) const
{
    const SetupFile* setup = Setup();
    if (!setup) return false;
    if (const SetupFileObjectEntry* e = FindEntry(setup->objects, id)) {
        name = e->name;
        return true;
    }
    const SetupFileDoorEntry* d = FindEntry(setup->doors, id);
    if (!d) return false;
    name = d->door;
    return true;
}

// The location table is the mission's waypoints.
bool GameScriptWorld::FindLocation(int32_t id, float position[3]) const
{
    const SetupFile* setup = Setup();
    const SetupFileWaypointEntry* e = setup ? FindEntry(setup->waypoints, id) : nullptr;
    if (!e) return false;
    ToWorld(e->position, position);
    return true;
}

// The area table is the mission's zones: a zone of type 0 is a box by two
// corners, any other a sphere by its centre and a point on its edge. A zone
// binds no level here (the zone's level field is the placement's, not a
// level-map index), so its area is not level-tested.
bool GameScriptWorld::FindAreaRecord(int32_t id, OrlScriptAreaRecord& area) const
{
    const SetupFile* setup = Setup();
    const SetupFileZoneEntry* z = setup ? FindEntry(setup->zones, id) : nullptr;
    if (!z) return false;
    area = OrlScriptAreaRecord();
    area.id = z->vaskId;
    area.shape = z->type == 0 ? 0 : 1;
    ToWorld(z->corner0, area.first);
    ToWorld(z->corner1, area.second);
    area.level = -1;
    area.marker = -1;
    return true;
}

// ---- simulated objects ---------------------------------------------------------------

int32_t GameScriptWorld::FindObjectByName(const char* name) const
{
    const OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlSimController* c = sim && name ? sim->FindControllerByName(HvString(name)) : nullptr;
    return c ? c->GetObjectId() : -1;
}

int32_t GameScriptWorld::GetObjectKind(int32_t objectId) const
{
    OrlSimController* c = Object(objectId);
    if (!c) return kNoObject;
    if (c->IsHuman()) return kHuman;
    if (c->IsVehicle()) return kVehicle;
    if (c->IsDoor()) return kDoor;
    if (c->IsTarget()) return kTarget;
    if (c->IsManipulatable()) return kManipulatable;
    if (c->IsDynamic()) return kDynamicObject;
    return kOther;
}

bool GameScriptWorld::GetObjectName(int32_t objectId, HvString& name) const
{
    OrlSimController* c = Object(objectId);
    if (!c) return false;
    name = c->name;
    return true;
}

bool GameScriptWorld::GetObjectPosition(int32_t objectId, float position[3]) const
{
    OrlSimController* c = Object(objectId);
    if (!c) return false;
    const HvVector3* p = c->GetWorldPosition();
    position[0] = p->x, position[1] = p->y, position[2] = p->z;
    return true;
}

bool GameScriptWorld::IsObjectDestroyed(int32_t objectId) const
{
    OrlSimController* c = Object(objectId);
    return c && c->IsDestroyed();
}

bool GameScriptWorld::PassesLevelTest(int32_t objectId, int32_t levelIndex) const
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!sim || sim->GetLevelMapValueCount() == 0) return true;
    OrlSimController* c = Object(objectId);
    if (!c || levelIndex < 0 || levelIndex >= sim->GetLevelMapValueCount()) return false;
    return sim->GetObjectLevelMapValue(c) == sim->GetLevelMapValue(levelIndex);
}

int32_t GameScriptWorld::GetObjectCount() const
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!sim) return 0;
    int32_t n = 0;
    for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != sim->GetListTail();
         c = c->GetNextObject())
        ++n;
    return n;
}

int32_t GameScriptWorld::GetObjectAt(int32_t index) const
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!sim || index < 0) return -1;
    int32_t n = 0;
    for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != sim->GetListTail();
         c = c->GetNextObject())
        if (n++ == index) return c->GetObjectId();
    return -1;
}

int32_t GameScriptWorld::GetKillCount(int32_t objectId) const
{
    ISimHuman* h = Human(objectId);
    if (!h) return -1;
    const ShooterData* gun = h->GetBulletStats();
    const ShooterData* blast = h->GetBlastStats();
    return (gun ? gun->kills : 0) + (blast ? blast->kills : 0);
}

// Only a human reports its company here: the simulated objects' common
// interface has no company of its own for vehicles and the rest.
int32_t GameScriptWorld::GetObjectCompany(int32_t objectId) const
{
    ISimHuman* h = Human(objectId);
    return h ? h->GetCompanyIndex() : -1;
}

int32_t GameScriptWorld::GetObjectPlatoon(int32_t objectId) const
{
    ISimHuman* h = Human(objectId);
    return h ? h->GetPlatoon() : -1;
}

int32_t GameScriptWorld::GetObjectFireTeam(int32_t objectId) const
{
    ISimHuman* h = Human(objectId);
    return h ? h->GetFireTeam() : -1;
}

int32_t GameScriptWorld::GetPlayerObject() const
{
    const OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    return sim ? sim->GetSubjectId() : -1;
}

bool GameScriptWorld::IsObjectDisabled(int32_t objectId) const
{
    OrlSimController* c = Object(objectId);
    return c && c->IsDisabled();
}

int32_t GameScriptWorld::GetLastAttacker(int32_t objectId) const
{
    OrlSimController* c = Object(objectId);
    return c && c->IsHuman() ? c->lastAttackerId : -1;
}

// A target stands only while raised: one that is not raised is down.
bool GameScriptWorld::IsTargetKnockedDown(int32_t objectId) const
{
    const auto* target = dynamic_cast<const SimTarget*>(Object(objectId));
    return target && !target->raised;
}

bool GameScriptWorld::IsDoorOpen(int32_t objectId) const
{
    OrlSimController* c = Object(objectId);
    return c && c->IsDoor() && c->GetDoorState();
}

int32_t GameScriptWorld::GetSpotlightTarget(int32_t objectId) const
{
    const auto* spotlight = dynamic_cast<const SimSpotlight*>(Object(objectId));
    return spotlight && spotlight->targetId >= 0 ? spotlight->targetId : -1;
}

// The time stamp a human's handler of message 327 records (0 until one came).
bool GameScriptWorld::HasEventTimeStamp(int32_t objectId) const
{
    const auto* human = dynamic_cast<const SimHuman*>(Object(objectId));
    return human && human->networkState.timeStamp != 0.0f;
}

int32_t GameScriptWorld::GetAwarenessCount(int32_t objectId, int32_t list) const
{
    int32_t count = 0;
    WalkAwareness(objectId, list, -1, count);
    return count;
}

bool GameScriptWorld::GetAwareness(int32_t objectId, int32_t list, int32_t index, OrlScriptAwareness& out) const
{
    int32_t count = 0;
    const AwarenessContact* r = index < 0 ? nullptr : WalkAwareness(objectId, list, index, count);
    if (!r) return false;
    out.flags = r->flags;
    out.objectId = r->contactId;
    return true;
}

int32_t GameScriptWorld::GetInventoryCount(int32_t objectId) const
{
    ISimHuman* h = Human(objectId);
    const Inventory* inventory = h ? h->GetInventory() : nullptr;
    return inventory ? inventory->GetSlotCount() : 0;
}

// A firearm's weapon type is its gun's weapon motion type, a hand-held
// item's class its record's item type; thrown items are other items.
bool GameScriptWorld::GetInventoryItem(int32_t objectId, int32_t index, OrlScriptItem& out) const
{
    ISimHuman* h = Human(objectId);
    Inventory* inventory = h ? h->GetInventory() : nullptr;
    if (!inventory || index < 0 || index >= inventory->GetSlotCount()) return false;
    out = OrlScriptItem();
    const InventoryItem* item = inventory->GetItem(static_cast<int8_t>(index));
    if (!item) return true;
    if (const auto* gun = dynamic_cast<const FirearmItem*>(item)) {
        out.kind = OrlScriptItem::kFirearm;
        out.weaponType = gun->GetWeaponMotionType();
        out.rounds = gun->GetTotalRounds();
    } else if (const auto* held = dynamic_cast<const HandHeldItem*>(item)) {
        out.kind = OrlScriptItem::kHandHeld;
        out.itemClass = held->GetItemType();
        out.count = held->count;
    } else {
        out.kind = OrlScriptItem::kOtherItem;
    }
    return true;
}

// ---- the scene -------------------------------------------------------------------------

// The light flag of the room's scene object; a room the display does not
// draw keeps its lights on.
int32_t GameScriptWorld::GetRoomLightFlag(int32_t roomId) const
{
    HvSimScene* scene = HvSimScene::Get();
    const HvSimRoom* room = scene && roomId >= 0 && roomId <= 0xFFFF ? scene->FindRoomById(uint16_t(roomId)) : nullptr;
    if (!room) return -1;
    const HvRoom* drawn = room->RenderRoom();
    return !drawn || drawn->lightsOn ? 1 : 0;
}

int32_t GameScriptWorld::FindRoomAt(const float position[3]) const
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!sim || !sim->IsMapLoaded()) return -1;
    const int16_t room = sim->GetRoomIdAtPoint(HvVector3(position[0], position[1], position[2]));
    return room < 0 ? -1 : room;
}

// The mission's area list is its zone list: the area index is the zone's
// point number (the game types' capture points 0 to 3), the three flags its
// insertion, extraction and central-area flags.
int32_t GameScriptWorld::GetMissionAreaCount() const
{
    const SetupFile* setup = Setup();
    return setup ? setup->zones.Count() : 0;
}

bool GameScriptWorld::GetMissionArea(int32_t index, OrlScriptMissionArea& out) const
{
    const SetupFile* setup = Setup();
    if (!setup || index < 0 || index >= setup->zones.Count()) return false;
    const SetupFileZoneEntry& z = setup->zones[index];
    out = OrlScriptMissionArea();
    out.id = z.vaskId;
    out.index = z.pointNumber;
    out.flags[0] = z.insertion, out.flags[1] = z.extraction, out.flags[2] = z.centralArea;
    return true;
}

// ---- AI and data -------------------------------------------------------------------------

bool GameScriptWorld::GetFireTeamHeldState(int32_t company, int32_t platoon, int32_t team,
                                           OrlScriptHeldState& out) const
{
    const OrlAIMgr* ai = OrlAIMgr::Existing();
    const AIFireTeamController* t = ai ? ai->GetFireTeam(company, platoon, team) : nullptr;
    const AIBehaviorStack* stack = t ? t->GetTeamBehaviours() : nullptr;
    const AIBehavior* first = stack && !stack->IsEmpty() ? stack->Head() : nullptr;
    if (!first) return false;
    out = OrlScriptHeldState();
    out.behaviour = first->typeIndex;
    out.innerStackEmpty = !first->subStack || first->subStack->IsEmpty();
    // The object a hostage or captive behaviour holds: the soldier it follows.
    if (const auto* h = dynamic_cast<const HostageBehavior*>(first))
        out.heldObject = h->rescuerId == HostageBehavior::kNobody ? -1 : static_cast<int32_t>(h->rescuerId);
    else if (const auto* c = dynamic_cast<const CaptiveBehavior*>(first))
        out.heldObject = c->captorId == CaptiveBehavior::kNobody ? -1 : static_cast<int32_t>(c->captorId);
    return true;
}

bool GameScriptWorld::IsArcadeMode() const
{
    const OrlStateMgr* states = OrlStateMgr::Existing();
    const OrlGameInfo* info = states ? states->GetGameInfo() : nullptr;
    return info && info->arcadeMode != 0;
}

// The campaign record (CampaignStateFile) has no flag byte: neither its file
// nor its header form carries one, so no campaign is a flagged one.
bool GameScriptWorld::IsFlaggedCampaign() const { return false; }

// ---- the force organisation ----------------------------------------------------------------

int32_t GameScriptWorld::GetCompanyCount() const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetCompanyCount() : 0;
}

bool GameScriptWorld::GetCompanyName(int32_t company, HvString& name) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    const OrlCompanyInfo* c = rules ? rules->GetCompany(company) : nullptr;
    if (!c) return false;
    name = c->name;
    return true;
}

int32_t GameScriptWorld::GetPlatoonCount(int32_t company) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetPlatoonCount(company) : 0;
}

bool GameScriptWorld::GetPlatoonName(int32_t company, int32_t platoon, HvString& name) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    const OrlPlatoonInfo* p = rules ? rules->GetPlatoon(company, platoon) : nullptr;
    if (!p) return false;
    name = p->name;
    return true;
}

int32_t GameScriptWorld::GetTeamCount(int32_t company, int32_t platoon) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    const OrlPlatoonInfo* p = rules ? rules->GetPlatoon(company, platoon) : nullptr;
    return p ? p->GetFireTeamCount() : 0;
}

bool GameScriptWorld::GetTeamName(int32_t company, int32_t platoon, int32_t team, HvString& name) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    const OrlFireTeamInfo* t = rules ? rules->GetFireTeam(company, platoon, team) : nullptr;
    if (!t) return false;
    name = t->name;
    return true;
}

int32_t GameScriptWorld::GetMemberCount(int32_t company, int32_t platoon, int32_t team) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetTeamMemberCount(company, platoon, team) : 0;
}

bool GameScriptWorld::GetMember(int32_t company, int32_t platoon, int32_t team, int32_t member,
                                OrlScriptMember& out) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    const OrlFireTeamInfo* t = rules ? rules->GetFireTeam(company, platoon, team) : nullptr;
    const OrlFireTeamInfo::Member* m = t && member >= 0 ? t->GetMember(static_cast<uint32_t>(member)) : nullptr;
    if (!m) return false;
    out.objectId = static_cast<int32_t>(m->id);
    out.flag1 = m->flagA;
    out.flag2 = m->flagB;
    return true;
}

// An object that is no member of the organisation is not an active member.
bool GameScriptWorld::IsMemberActive(int32_t objectId) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    int32_t c = 0, p = 0, t = 0, m = 0;
    return rules && FindMember(*rules, objectId, c, p, t, m) && rules->IsMemberActive(c, p, t, m);
}

bool GameScriptWorld::CanRespawn(int32_t objectId) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    ISimHuman* h = Human(objectId);
    return rules && h && rules->CanRespawn(h);
}

bool GameScriptWorld::IsCompanyFlagged(int32_t company) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    const OrlCompanyInfo* c = rules ? rules->GetCompany(company) : nullptr;
    return c && c->flag != 0;
}

int32_t GameScriptWorld::GetRulesValue() const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetSecondValue() : 0;
}

bool GameScriptWorld::GetCompanyValues(int32_t company, int32_t& nextToLast, int32_t& last) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    const OrlCompanyInfo* c = rules ? rules->GetCompany(company) : nullptr;
    if (!c) return false;
    nextToLast = static_cast<int32_t>(c->value2);
    last = static_cast<int32_t>(c->value3);
    return true;
}

uint64_t GameScriptWorld::GetCompanyPlayerMask(int32_t company, int32_t relation) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    const OrlCompanyInfo* c = rules ? rules->GetCompany(company) : nullptr;
    return c && relation >= 0 && relation < OrlPlatoonInfo::kMaskCount ? c->GetMaskUnion(relation) : 0;
}

// ---- what the commands read ------------------------------------------------------------------

int32_t GameScriptWorld::GetControlKind(int32_t objectId) const
{
    OrlSimController* c = Object(objectId);
    return !c || c->IsAIControlled() ? 1 : 0;
}

int32_t GameScriptWorld::GetOwningPlayer(int32_t objectId) const
{
    OrlSimController* c = Object(objectId);
    return !c || c->GetOwnerPlayer() == HvGameObject::kNoPlayer ? -1 : c->GetOwnerPlayer();
}

bool GameScriptWorld::IsWounded(int32_t objectId) const
{
    ISimHuman* h = Human(objectId);
    return h && (h->IsHeadWounded() || h->IsTorsoWounded() || h->IsLeftArmWounded() || h->IsRightArmWounded() ||
                 h->IsLeftLegWounded() || h->IsRightLegWounded());
}

// The damage flag is the object's destructible byte (hits damage it only
// while set), the perception flag its sensible byte (awareness considers it
// only while set).
void GameScriptWorld::SetDamageFlag(int32_t objectId, bool on)
{
    if (OrlSimController* c = Object(objectId)) c->destructible = on ? 1 : 0;
}

void GameScriptWorld::SetPerceptionFlag(int32_t objectId, bool on)
{
    if (OrlSimController* c = Object(objectId)) c->sensible = on ? 1 : 0;
}

int32_t GameScriptWorld::PickHeadDeathMotion() { return HumanMotion::PickRandomHeadDeathMotion(); }

bool GameScriptWorld::GetRulesFlag() const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules && rules->GetFlag(OrlRulesMgr::kScript);
}

void GameScriptWorld::SetSimulationFlag(bool on)
{
    if (OrlSimulationMgr* sim = OrlSimulationMgr::Existing()) sim->SetLightsOn(on);
}

bool GameScriptWorld::ResolvesDataFile(const char* name) const
{
    HvFileData* files = HvFileData::Get();
    return files && name && *name && files->IsFound(HvString(name));
}

const HvArray<SetupFilePlanEntry>* GameScriptWorld::GetPlanList() const
{
    const SetupFile* setup = Setup();
    if (!setup) return nullptr;
    WorldPlans& w = Plans();
    const void* first = FirstAction(setup->plans);
    if (w.source != setup || w.count != setup->plans.Count() || w.firstAction != first) {
        w.plans.SetSize(0);
        for (int32_t i = 0; i < setup->plans.Count(); ++i) {
            w.plans.Append(setup->plans[i]);
            for (SetupFilePlanAction* a : w.plans[w.plans.Count() - 1].actions)
                if (a) TurnAction(*a);
        }
        w.source = setup, w.count = setup->plans.Count(), w.firstAction = first;
    }
    return &w.plans;
}

// ---- what the commands do to the world -------------------------------------------------------

bool GameScriptWorld::FindLocationRecord(int32_t id, OrlScriptLocationRecord& out) const
{
    const SetupFile* setup = Setup();
    const SetupFileWaypointEntry* e = setup ? FindEntry(setup->waypoints, id) : nullptr;
    if (!e) return false;
    out = OrlScriptLocationRecord();
    out.id = e->vaskId;
    ToWorld(e->position, out.position);
    // The waypoint's room is the one the scene finds at it; it names no
    // effect and no heading.
    out.room = FindRoomAt(out.position);
    return true;
}

int32_t GameScriptWorld::FindRoomByName(const char* name) const
{
    HvSimScene* scene = HvSimScene::Get();
    const HvSimRoom* room = scene && name ? scene->FindRoomByName(HvString(name)) : nullptr;
    return room ? room->id : -1;
}

// A human is put down where the scene has a floor for it; a vehicle only moved.
bool GameScriptWorld::SetObjectPosition(int32_t objectId, const float position[3])
{
    OrlSimController* c = ActsHere() ? Object(objectId) : nullptr;
    if (!c) return false;
    const HvVector3 p(position[0], position[1], position[2]);
    if (auto* human = dynamic_cast<SimHuman*>(c)) {
        if (human->TeleportTo(p)) return true;
        HvLog::Line("GameScriptWorld: no floor at the place the script moves ", c->name.CStr(), " to");
        return false;
    }
    if (auto* vehicle = dynamic_cast<SimVehicle*>(c)) {
        vehicle->currentState.position = p;
        return true;
    }
    return false;
}

// In a multiplayer game whose lobby gives every player his own company
// (configuration 3), the first player of the network manager's list whose
// bit is in the winners' mask.
bool GameScriptWorld::GetWinnerName(uint64_t mask, HvString& name) const
{
    ISimSessionRules* session = ISimSessionRules::Installed();
    HvNetworkMgr* network = HvNetworkMgr::Existing();
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    if (!rules || !rules->IsMultiplayer() || !session || session->GetLobbyConfiguration() != 3 || !network)
        return false;
    for (int32_t i = 0; i <= network->GetHighestUserIndex(); ++i) {
        const HvPlayerInfo* player = network->GetUserInfo(i);
        if (!player || player->systemID < 0 || player->systemID > 63) continue;
        if (mask & (uint64_t(1) << player->systemID)) {
            name = player->username;
            return true;
        }
    }
    return false;
}

// The data manager's volume record of the file name (its table is keyed by
// the lower-cased file name); a name without a record is not found.
bool GameScriptWorld::FindSoundVolume(const char* name, float& volume) const
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    if (!data || !name || !*name) return false;
    const SoundVolEntry& entry = data->GetSoundVolume(HvFileName(name));
    if (entry.fileName.Length() == 0) return false;
    volume = entry.volume;
    return true;
}

// No data file carries the data manager's or the mission record's
// partial-defeat flag (the mission file has no field for either): a partial
// loss never ends the mission.
bool GameScriptWorld::IsPartialDefeatAllowed() const { return false; }

// Every simulated human's gunfire and explosives counts and name go into the
// data manager's shooter table, replacing what it held for that object.
void GameScriptWorld::UpdateShooterStatistics()
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!data || !sim || !ActsHere()) return;
    sim->CopyShooterStatistics(data->GetShooterTable());
}

// The company value message 460 sets.
bool GameScriptWorld::GetCompanyNumber(int32_t company, int32_t& number) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    const OrlCompanyInfo* c = rules ? rules->GetCompany(company) : nullptr;
    if (!c) return false;
    number = static_cast<int32_t>(c->value);
    return true;
}

// The company record's flag byte, the player-company boolean of message 141.
bool GameScriptWorld::IsPlayerCompany(int32_t company) const { return IsCompanyFlagged(company); }

// ---- AI controllers ---------------------------------------------------------------------------

IOrlScriptController* GameScriptWorld::GetTeamController(int32_t company, int32_t platoon, int32_t team)
{
    OrlAIMgr* ai = ActsHere() ? OrlAIMgr::Existing() : nullptr;
    return ai ? GameScriptControllers::Team(ai->GetFireTeam(company, platoon, team)) : nullptr;
}

IOrlScriptController* GameScriptWorld::GetPlatoonController(int32_t company, int32_t platoon)
{
    OrlAIMgr* ai = ActsHere() ? OrlAIMgr::Existing() : nullptr;
    return ai ? GameScriptControllers::Platoon(ai->GetPlatoon(company, platoon)) : nullptr;
}

IOrlScriptController* GameScriptWorld::GetSoldierController(int32_t objectId)
{
    OrlAIMgr* ai = ActsHere() && objectId >= 0 ? OrlAIMgr::Existing() : nullptr;
    return ai ? GameScriptControllers::Soldier(ai->GetSoldierController(uint32_t(objectId))) : nullptr;
}

// Among the soldiers of the company the human reports.
IOrlScriptController* GameScriptWorld::FindCompanySoldierController(int32_t objectId)
{
    OrlAIMgr* ai = ActsHere() ? OrlAIMgr::Existing() : nullptr;
    ISimHuman* h = Human(objectId);
    const AICompanyController* company = ai && h ? ai->GetCompany(h->GetCompanyIndex()) : nullptr;
    if (!company) return nullptr;
    for (const AIPlatoonController* p : company->platoons)
        for (int32_t t = 0; p && t < p->GetFireTeamCount(); ++t)
            if (const AIFireTeamController* team = p->GetFireTeam(t))
                for (int32_t m = 0; m < team->GetMemberCount(); ++m)
                    if (AISoldierController* s = team->GetMember(m); s && s->humanId == uint32_t(objectId))
                        return GameScriptControllers::Soldier(s);
    return nullptr;
}

// ---- spawning ----------------------------------------------------------------------------------

// The script's entries name no children, so the mission's setup is only
// searched; without a mission an empty one stands in.
namespace {
SetupFile& SpawnSetup()
{
    static SetupFile empty;
    SetupFile* setup = MutableSetup();
    return setup ? *setup : empty;
}
} // namespace

bool GameScriptWorld::CreateCompany(const SetupFileCompanyEntry& entry, int32_t, int32_t companyFlag)
{
    OrlSimulationMgr* sim = ActsHere() ? OrlSimulationMgr::Existing() : nullptr;
    return sim && sim->CreateCompany(entry, SpawnSetup(), companyFlag != 0);
}

bool GameScriptWorld::CreatePlatoon(const SetupFilePlatoonEntry& entry, int32_t, int32_t company, bool companyFlag)
{
    OrlSimulationMgr* sim = ActsHere() ? OrlSimulationMgr::Existing() : nullptr;
    if (!sim || !CompanyExists(company)) return false;
    return sim->CreatePlatoon(entry, SpawnSetup(), uint32_t(company), companyFlag);
}

bool GameScriptWorld::CreateFireTeam(const SetupFileTeamEntry& entry, int32_t, int32_t company, int32_t platoon,
                                     int32_t teamFlag, bool companyFlag)
{
    OrlSimulationMgr* sim = ActsHere() ? OrlSimulationMgr::Existing() : nullptr;
    if (!sim || !PlatoonExists(company, platoon)) return false;
    return sim->CreateFireTeam(entry, SpawnSetup(), uint32_t(company), uint32_t(platoon), teamFlag != 0, companyFlag);
}

// The member index must be the team's next; a place the script gives must be
// usable, or the soldier is refused with a log line.
bool GameScriptWorld::CreateSoldier(const SetupFileActorEntry& entry, int32_t company, int32_t platoon, int32_t team,
                                    int32_t member, bool companyFlag)
{
    OrlSimulationMgr* sim = ActsHere() ? OrlSimulationMgr::Existing() : nullptr;
    if (!sim || !TeamExists(company, platoon, team) || member != GetMemberCount(company, platoon, team) ||
        member >= AIFireTeamController::kMaxMembers)
        return false;
    SetupFileActorEntry actor(entry);
    if (entry.hasPosition) {
        if (!IsPositionUsable(entry.position, -1)) {
            LogRefusedSpawn(entry.name, entry.position, "the place is taken or has no floor");
            return false;
        }
        WorldToSetup(HvVector3(entry.position[0], entry.position[1], entry.position[2]), actor.position);
    }
    bool placed = false;
    const bool made = sim->CreateSoldier(actor, uint32_t(company), uint32_t(platoon), uint32_t(team),
                                         uint32_t(member), companyFlag, &placed);
    return made && placed;
}

// A floor under the point (the scene's level there, of the level-map value
// when a level is named and the scene has levels) and no living human within
// a metre of it.
bool GameScriptWorld::IsPositionUsable(const float position[3], int32_t level) const
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    HvSimScene* scene = HvSimScene::Get();
    if (!sim || !scene || !sim->IsMapLoaded()) return false;
    const HvVector3 p(position[0], position[1], position[2]);
    const HvSimLevel* floor = scene->FindLevelAtPoint(HvVector3(p.x, p.y, p.z + 1.0f));
    if (!floor) return false;
    if (level != -1 && sim->GetLevelMapValueCount() > 0) {
        if (level < 0 || level >= sim->GetLevelMapValueCount() || !floor->HasLevelMapValue(sim->GetLevelMapValue(level)))
            return false;
    }
    return !sim->IsLivingHumanNear(p, 1.0f);
}
