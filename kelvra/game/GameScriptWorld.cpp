#include "game/GameScriptWorld.h"

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviorStack.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIFireTeamController.h"
#include "data/MissionFile.h"
#include "data/MissionScriptBlock.h"
#include "data/OrlDataMgr.h"
#include "data/SetupFile.h"
#include "data/ShooterData.h"
#include "foundation/HvFileData.h"
#include "foundation/HvString.h"
#include "multiplayer/OrlCompanyInfo.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimController.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/ISimHuman.h"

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
// platoon, team and member order.
bool FindMember(const OrlRulesMgr& rules, int32_t objectId, int32_t& c, int32_t& p, int32_t& t, int32_t& m)
{
    for (c = 0; c < rules.GetCompanyCount(); ++c)
        for (p = 0; p < rules.GetPlatoonCount(c); ++p)
            for (t = 0; rules.GetPlatoon(c, p) && t < rules.GetPlatoon(c, p)->GetFireTeamCount(); ++t)
                for (m = 0; m < rules.GetTeamMemberCount(c, p, t); ++m)
                    if (rules.GetTeamMemberId(c, p, t, m) == objectId) return true;
    return false;
}

} // namespace

void GameScriptWorld::Install() { IOrlScriptWorld::Publish(&Instance()); }

void GameScriptWorld::Uninstall()
{
    if (IOrlScriptWorld::Existing() == &Instance()) IOrlScriptWorld::Publish(nullptr);
}

// ---- the mission -------------------------------------------------------------------

// Ready once the simulation runs the loaded map. A mission whose file carries
// no compiled script is never ready for the script: its script manager holds
// no program, and its end-by-elimination check alone would end it at once
// whenever its organisation names no "_Platoon" platoon (the sample
// organisations name none), so such a mission runs until the players leave it.
bool GameScriptWorld::IsMissionReady() const
{
    const OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!sim || !sim->IsMapLoaded() || !sim->IsMissionRunning()) return false;
    const MissionScriptBlock* record = GetMissionRecord();
    return record && record->scriptCompiled.Length() > 0;
}

const MissionScriptBlock* GameScriptWorld::GetMissionRecord() const
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    MissionFile* mission = data ? data->GetCurrentMission() : nullptr;
    return mission ? &mission->GetScriptBlock() : nullptr;
}

// The object table is the mission's placed objects.
bool GameScriptWorld::FindWorldObjectName(int32_t id, HvString& name) const
{
    const SetupFile* setup = Setup();
    const SetupFileObjectEntry* e = setup ? FindEntry(setup->objects, id) : nullptr;
    if (!e) return false;
    name = e->name;
    return true;
}

// The location table is the mission's waypoints.
bool GameScriptWorld::FindLocation(int32_t id, float position[3]) const
{
    const SetupFile* setup = Setup();
    const SetupFileWaypointEntry* e = setup ? FindEntry(setup->waypoints, id) : nullptr;
    if (!e) return false;
    for (int k = 0; k < 3; ++k) position[k] = e->position[k];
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
    for (int k = 0; k < 3; ++k) area.first[k] = z->corner0[k], area.second[k] = z->corner1[k];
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

// The simulated target keeps no knocked-down flag the script can read yet.
bool GameScriptWorld::IsTargetKnockedDown(int32_t) const { return false; }

bool GameScriptWorld::IsDoorOpen(int32_t objectId) const
{
    OrlSimController* c = Object(objectId);
    return c && c->IsDoor() && c->GetDoorState();
}

// No spotlight (class 86) is simulated yet.
int32_t GameScriptWorld::GetSpotlightTarget(int32_t) const { return -1; }

// The human does not record the time stamp of message 327 yet.
bool GameScriptWorld::HasEventTimeStamp(int32_t) const { return false; }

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

// The inventory's items carry no catalogue item class or weapon type the
// script's counts could compare yet: a soldier reports no slots.
int32_t GameScriptWorld::GetInventoryCount(int32_t) const { return 0; }
bool GameScriptWorld::GetInventoryItem(int32_t, int32_t, OrlScriptItem&) const { return false; }

// ---- the scene -------------------------------------------------------------------------

// The scene interface's room light flag is not reachable from here yet.
int32_t GameScriptWorld::GetRoomLightFlag(int32_t) const { return -1; }

int32_t GameScriptWorld::FindRoomAt(const float position[3]) const
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!sim || !sim->IsMapLoaded()) return -1;
    const int16_t room = sim->GetRoomIdAtPoint(HvVector3(position[0], position[1], position[2]));
    return room < 0 ? -1 : room;
}

// The mission file keeps no area list with area indices and flags.
int32_t GameScriptWorld::GetMissionAreaCount() const { return 0; }
bool GameScriptWorld::GetMissionArea(int32_t, OrlScriptMissionArea&) const { return false; }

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

// The data manager keeps no campaign record with the flag byte yet.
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
    return setup ? &setup->plans : nullptr;
}
