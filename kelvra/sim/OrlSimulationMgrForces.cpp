// Forces: companies, platoons, fire teams and soldiers from the setup data,
// top down, each announced to every peer (141, 142, 143, 144) and each asking
// the server's object manager for its objects (message 69).
//
// Decisions:
// - Every id a list names is looked up before use; an id that names no entry
//   fails its level with the level's log line (a broken organisation is not
//   half played).
// - The indices the rules manager would count from its force records are
//   counted here (ForceCounts) until the rules manager keeps force records:
//   one per record message sent, per level, so they match its numbering.
// - Controllers come from the AI manager through IOrlAIMgr, which the game
//   installs; without one (tools, the simulation's tests) the AI steps are
//   skipped and count as accepted. The script manager's plan assignments and
//   the platoons' zones (see CreatePlatoon) are not made.
// - The soldier's kit (BroadcastKit) is read from the kit file the data-file
//   finder finds under the kit name; a name with a folder, a drive or ".." is
//   refused like the soldier refuses it (nothing sent), and a kit that cannot
//   be read is sent as five empty slots.
// - The difficulty is the rules manager's (through ISimRatingRules); without
//   one it is 1 (normal).
// - A soldier with no floor under its place is logged and not created (it
//   would fall forever); its team goes on.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "data/Inventory.h"
#include "data/InventoryItem.h"
#include "data/OrlDataMgr.h"
#include "data/SetupFile.h"
#include "data/VehicleFile.h"
#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/ISimRatingRules.h"
#include "world/IOrlAIMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/SetupCoordinates.h"
#include "sim/SimServerPost.h"
#include "world/HvSimLevel.h"
#include "world/HvSimScene.h"

namespace {

constexpr uint8_t kServerGroup = 1;
constexpr uint16_t kClassHuman = 57;
constexpr uint16_t kClassGun = 83;
constexpr uint16_t kClassManipulatable = 173;
constexpr uint16_t kClassAirVehicle = 70;
constexpr uint16_t kClassGroundVehicle = 71;
constexpr int32_t kAirVehicleType = 5;

template <class E>
const E* FindEntry(const HvArray<E>& list, int32_t id)
{
    for (const E& e : list)
        if (e.vaskId == id) return &e;
    return nullptr;
}

// The rules manager's difficulty (0, 1 or 2); normal without one.
int32_t Difficulty()
{
    ISimRatingRules* rules = ISimRatingRules::Installed();
    return rules ? rules->GetDifficulty() : 1;
}

// The entry's presence flag for the difficulty; any other difficulty leaves it out.
bool Present(uint8_t easy, uint8_t normal, uint8_t hard)
{
    switch (Difficulty()) {
    case 0: return easy != 0;
    case 1: return normal != 0;
    case 2: return hard != 0;
    default: return false;
    }
}

} // namespace

// Request 69 around an initialisation message.
void RequestObject(uint16_t classId, int32_t id, uint8_t owner, HvGameMessage* init)
{
    HvGameMessage* create = HvGameMessage::Create(HvGameObjectMgr::kMsgCreateGameObject);
    create->AddParam(HvUShort::Create(classId));
    create->AddParam(HvLong::Create(id));
    create->AddParam(HvChar::Create(static_cast<int8_t>(owner)));
    create->AddParam(init);
    SendFromServer(create, 1);
}

void OrlSimulationMgr::ForceCounts::Clear()
{
    companies = 0;
    platoons.SetSize(0);
    teams.SetSize(0);
    vehicles.SetSize(0);
    companyFlags.SetSize(0);
}

bool OrlSimulationMgr::CreateCompany(const SetupFileCompanyEntry& company, SetupFile& setup, bool companyFlag)
{
    const uint32_t index = forceCounts_.companies++;
    forceCounts_.platoons.Append(0);
    forceCounts_.vehicles.Append(0);
    forceCounts_.companyFlags.Append(companyFlag ? 1 : 0);
    HvGameMessage* record = HvGameMessage::Create(141);
    record->AddParam(HvStr::Create(company.name));
    record->AddParam(HvULong::Create(index));
    record->AddParam(HvBool::Create(companyFlag));
    SendFromServer(record, 1);
    if (IOrlAIMgr* ai = IOrlAIMgr::Installed(); ai && !ai->CreateCompany(int32_t(index), company.name)) {
        HvLog::Line("OrlSimulationMgr: Could not create company AI for company ", company.name.CStr());
        return false;
    }
    for (int32_t id : company.platoonIds) {
        const SetupFilePlatoonEntry* platoon = FindEntry(setup.platoons, id);
        if (!platoon) {
            HvLog::Line("OrlSimulationMgr: Could not create platoon  (no platoon of id ", id, ")");
            return false;
        }
        if (!CreatePlatoon(*platoon, setup, index, companyFlag)) {
            HvLog::Line("OrlSimulationMgr: Could not create platoon ", platoon->name.CStr());
            return false;
        }
    }
    for (int32_t id : company.vehicleIds) {
        const SetupFileVehicleEntry* vehicle = FindEntry(setup.vehicles, id);
        if (!vehicle) {
            HvLog::Line("OrlSimulationMgr: Could not create vehicle  (no vehicle of id ", id, ")");
            return false;
        }
        if (!Present(vehicle->easy, vehicle->normal, vehicle->hard)) continue;
        if (!CreateVehicle(*vehicle, setup, index)) {
            HvLog::Line("OrlSimulationMgr: Could not create vehicle ", vehicle->name.CStr());
            return false;
        }
    }
    return true;
}

bool OrlSimulationMgr::CreatePlatoon(const SetupFilePlatoonEntry& platoon, SetupFile& setup, uint32_t company,
                                     bool companyFlag)
{
    if (company >= static_cast<uint32_t>(forceCounts_.platoons.Count()) ||
        forceCounts_.platoons[company] >= kMaxPlatoons)
        return false;
    const uint32_t index = forceCounts_.platoons[company]++;
    HvGameMessage* record = HvGameMessage::Create(142);
    record->AddParam(HvStr::Create(platoon.name));
    record->AddParam(HvULong::Create(company));
    record->AddParam(HvULong::Create(index));
    SendFromServer(record, 1);
    if (IOrlAIMgr* ai = IOrlAIMgr::Installed(); ai && !ai->CreatePlatoon(int32_t(company), int32_t(index), platoon.name)) {
        HvLog::Line("OrlSimulationMgr: Could not create platoon AI for platoon ", platoon.name.CStr());
        return false;
    }
    bool fireTeamFlag = false;
    for (int32_t id : platoon.teamIds) {
        const SetupFileTeamEntry* team = FindEntry(setup.teams, id);
        if (!team) {
            HvLog::Line("OrlSimulationMgr: Could not create fire team  (no team of id ", id, ")");
            return false;
        }
        if (!companyFlag ||
            (team->actorIds.Count() > 0 && team->name != "_Alpha" && team->name != "_Bravo" && team->name != "_Charlie"))
            fireTeamFlag = true;
        if (!CreateFireTeam(*team, setup, company, index, fireTeamFlag, companyFlag)) {
            HvLog::Line("OrlSimulationMgr: Could not create fire team ", team->name.CStr());
            return false;
        }
    }
    // Zones: the mission creation hands each zone entry whose owner platoon id
    // is this platoon's to the platoon controller's AddZone, but the setup's
    // zone entry has no owner platoon id (its file form names none), nor the
    // "first value", flag byte and "second value" AddZone takes, so no zone
    // belongs to a platoon and none is handed on.
    return true;
}

bool OrlSimulationMgr::CreateFireTeam(const SetupFileTeamEntry& team, SetupFile& setup, uint32_t company,
                                      uint32_t platoon, bool fireTeamFlag, bool companyFlag)
{
    const uint32_t slot = company * kMaxPlatoons + platoon;
    while (forceCounts_.teams.Count() <= static_cast<int32_t>(slot)) forceCounts_.teams.Append(0);
    const uint32_t index = forceCounts_.teams[slot]++;
    HvGameMessage* record = HvGameMessage::Create(143);
    record->AddParam(HvStr::Create(team.name));
    record->AddParam(HvULong::Create(company));
    record->AddParam(HvULong::Create(platoon));
    record->AddParam(HvULong::Create(index));
    SendFromServer(record, 1);
    if (IOrlAIMgr* ai = IOrlAIMgr::Installed();
        ai && !ai->CreateFireTeam(int32_t(company), int32_t(platoon), int32_t(index), team.name, fireTeamFlag)) {
        HvLog::Line("OrlSimulationMgr: Could not create fire team AI for team ", team.name.CStr());
        return false;
    }
    uint32_t member = 0;
    for (int32_t id : team.actorIds) {
        const SetupFileActorEntry* actor = FindEntry(setup.actors, id);
        if (!actor) {
            HvLog::Line("OrlSimulationMgr: Could not create human  (no actor of id ", id, ")");
            return false;
        }
        if (!Present(actor->easy, actor->normal, actor->hard)) continue; // no gap in the member indices
        bool placed = false;
        if (!CreateSoldier(*actor, company, platoon, index, member, companyFlag, &placed)) {
            HvLog::Line("OrlSimulationMgr: Could not create human ", actor->name.CStr());
            return false;
        }
        if (placed) ++member; // a soldier not placed leaves no gap either
    }
    return true;
}

bool OrlSimulationMgr::CreateSoldier(const SetupFileActorEntry& actor, uint32_t company, uint32_t platoon,
                                     uint32_t team, uint32_t member, bool companyFlag, bool* placed)
{
    if (placed) *placed = false;
    // 255 (and the setup's -1) is nobody: the server owns the soldier.
    const uint8_t rawOwner = actor.owner < 0 || actor.owner > 254 ? 255 : static_cast<uint8_t>(actor.owner);
    HvVector3 position = SetupToWorld(actor.position);
    float heading = 0.0f;
    if (actor.hasPosition) {
        heading = actor.facing;
    } else if (companyFlag) {
        PlaceAtInsertion(position, heading, company, rawOwner);
    } else {
        PlaceAtSoloSpawn(position);
    }
    HvSimScene* scene = HvSimScene::Get();
    HvSimLevel* level = scene ? scene->FindLevelAtPoint(HvVector3(position.x, position.y, position.z + 1.0f)) : nullptr;
    if (!level) {
        HvLog::Line("OrlSimulationMgr: No floor under the place of soldier ", actor.name.CStr(), " - not placed");
        return true;
    }
    if (!mGameObjectMgr) return false;
    if (placed) *placed = true;

    const int32_t id = mGameObjectMgr->AllocateGameObjectId();
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    const uint8_t owner = rawOwner == 255 ? (rules ? rules->GetGroupPlayer(kServerGroup) : 0) : rawOwner;
    const float place[3] = {position.x, position.y, position.z};
    HvGameMessage* init = HvGameMessage::Create(326);
    init->AddParam(HvStr::Create(actor.name));
    init->AddParam(HvStr::Create(actor.file));
    init->AddParam(HvFloat3::Create(HvVector3(place[0], place[1], place[2])));
    init->AddParam(HvUShort::Create(forceMemberCount_));
    init->AddParam(HvULong::Create(company));
    init->AddParam(HvULong::Create(platoon));
    init->AddParam(HvULong::Create(team));
    init->AddParam(HvULong::Create(member));
    init->AddParam(HvBool::Create(rawOwner < 255));
    init->AddParam(HvBool::Create(actor.platoonLeader != 0));
    init->AddParam(HvFloat::Create(heading));
    init->AddParam(HvInt::Create(actor.stance));
    init->AddParam(HvULong::Create(static_cast<uint32_t>(actor.idle)));
    init->AddParam(HvInt::Create(-1));
    init->AddParam(HvBool::Create(companyFlag));
    init->AddParam(HvInt::Create(0));
    // SimHuman is built by its own issue: until its class is registered the
    // object manager refuses the request with its unknown-class line.
    RequestObject(kClassHuman, id, owner, init);
    NextForceMember();

    AnnounceSoldier(id, actor.kit, company, platoon, team, member, false, uint8_t(rawOwner), rawOwner < 255,
                    actor.campaignLoad != 0);
    if (IOrlAIMgr* ai = IOrlAIMgr::Installed();
        ai && !ai->CreateSoldier(int32_t(company), int32_t(platoon), int32_t(team), int32_t(member), actor.name, id))
        return false; // the soldier stays; the fire team logs the refusal
    if (actor.hidden) {
        HvGameMessage* detach = HvGameMessage::Create(336);
        detach->AddParam(HvLong::Create(id));
        SendFromServer(detach, 1);
    }
    return true;
}

bool OrlSimulationMgr::CreateVehicle(const SetupFileVehicleEntry& entry, SetupFile&, uint32_t company)
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    const VehicleFile* record = data ? data->GetVehicle(HvString(entry.file.CStr())) : nullptr;
    if (!record || !mGameObjectMgr || company >= uint32_t(forceCounts_.vehicles.Count())) return false;
    const bool air = record->type == kAirVehicleType;
    const uint32_t vehicle = forceCounts_.vehicles[company]++;
    const int32_t id = mGameObjectMgr->AllocateGameObjectId();
    HvGameMessage* init = HvGameMessage::Create(331);
    init->AddParam(HvStr::Create(entry.name));
    init->AddParam(HvStr::Create(HvString(entry.file.CStr())));
    init->AddParam(HvFloat3::Create(SetupToWorld(entry.position)));
    init->AddParam(HvUShort::Create(forceMemberCount_));
    init->AddParam(HvULong::Create(company));
    init->AddParam(HvULong::Create(vehicle));
    init->AddParam(HvFloat::Create(entry.facing));
    RequestObject(air ? kClassAirVehicle : kClassGroundVehicle, id, 0, init);
    NextForceMember();
    HvGameMessage* record145 = HvGameMessage::Create(145);
    record145->AddParam(HvLong::Create(id));
    record145->AddParam(HvULong::Create(company));
    record145->AddParam(HvULong::Create(vehicle));
    SendFromServer(record145, 1);
    if (IOrlAIMgr* ai = IOrlAIMgr::Installed()) {
        const bool made = air ? ai->CreateAirVehicle(int32_t(company), int32_t(vehicle), entry.name, id)
                              : ai->CreateGroundVehicle(int32_t(company), int32_t(vehicle), entry.name, id);
        if (!made) return false;
    }
    if (entry.hidden) {
        HvGameMessage* detach = HvGameMessage::Create(336);
        detach->AddParam(HvLong::Create(id));
        // Network flag 0 here: every peer's vehicle leaves the world itself.
        detach->SetRecipientsRelation1(kServerGroup);
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
            router->PostIfLocalRole(kServerGroup, detach, false);
        detach->Release();
    }
    return true;
}

bool OrlSimulationMgr::IsBareKitName(const HvString& name)
{
    const char* text = name.CStr();
    return name.Length() > 0 && !std::strpbrk(text, "\\/:") && !std::strstr(text, "..");
}

void OrlSimulationMgr::AnnounceSoldier(int32_t objectId, const HvString& kitName, uint32_t company, uint32_t platoon,
                                       uint32_t team, uint32_t member, bool respawned, uint8_t owner,
                                       bool playerControlled, bool lastFlag)
{
    HvGameMessage* label = HvGameMessage::Create(342);
    label->AddParam(HvLong::Create(objectId));
    label->AddParam(HvStr::Create(kitName));
    SendFromServer(label, 0);
    BroadcastKit(objectId, kitName);
    HvGameMessage* membership = HvGameMessage::Create(144);
    membership->AddParam(HvLong::Create(objectId));
    membership->AddParam(HvULong::Create(company));
    membership->AddParam(HvULong::Create(platoon));
    membership->AddParam(HvULong::Create(team));
    membership->AddParam(HvULong::Create(member));
    membership->AddParam(HvBool::Create(respawned));
    membership->AddParam(HvChar::Create(static_cast<int8_t>(owner)));
    membership->AddParam(HvBool::Create(playerControlled));
    membership->AddParam(HvBool::Create(lastFlag));
    SendFromServer(membership, 1);
}

void OrlSimulationMgr::BroadcastKit(int32_t objectId, const HvString& kitName)
{
    if (!IsBareKitName(kitName)) {
        HvLog::Line("OrlSimulationMgr: kit file refused: ", kitName.CStr());
        return;
    }
    Inventory kit;
    HvFileName file;
    file.SetFileNameAndResolve(kitName);
    if (!file.IsFound() || !kit.Load(file.FindIndex()))
        HvLog::Line("OrlSimulationMgr: kit file not found: ", kitName.CStr());
    // Slots 0 to 3; the fifth is not sent.
    for (int8_t slot = 0; slot < 4; ++slot) {
        const InventoryItem* item = kit.GetItem(slot);
        HvGameMessage* m = HvGameMessage::Create(123);
        m->AddParam(HvLong::Create(objectId));
        m->AddParam(HvChar::Create(slot));
        if (item) {
            const uint32_t count = kit.IsFirearmAt(slot) ? uint32_t(kit.GetMagazineCountAt(slot))
                                                         : uint32_t(std::max(0, kit.GetThrownItemCount(slot)));
            m->AddParam(HvUShort::Create(item->GetTypeId()));
            m->AddParam(HvUShort::Create(item->GetCatalogueId()));
            m->AddParam(HvULong::Create(count));
        } else {
            m->AddParam(HvUShort::Create(InventoryItem::kTypeId));
            m->AddParam(HvUShort::Create(1));
            m->AddParam(HvULong::Create(1));
        }
        SendFromServer(m, 1);
    }
    HvGameMessage* file379 = HvGameMessage::Create(379);
    file379->AddParam(HvLong::Create(objectId));
    file379->AddParam(HvStr::Create(kitName));
    SendFromServer(file379, 1);
    if (kit.GetSlotCount() > 0) {
        HvGameMessage* select = HvGameMessage::Create(198);
        select->AddParam(HvLong::Create(objectId));
        select->AddParam(HvBool::Create(true));
        SendFromServer(select, 1);
    }
}

bool OrlSimulationMgr::CreateStationaryGun(const SetupFileObjectEntry& entry, uint8_t owner)
{
    HvSimScene* scene = HvSimScene::Get();
    const HvVector3 at = SetupToWorld(entry.position);
    HvSimLevel* level = scene ? scene->FindLevelAtPoint(at) : nullptr;
    if (!level || !mGameObjectMgr) {
        HvLog::Line("OrlSimulationMgr: Couldn't find level for stationary gun ", entry.name.CStr());
        return false;
    }
    const int32_t id = mGameObjectMgr->AllocateGameObjectId();
    const float place[3] = {at.x, at.y, at.z};
    const float facing[3] = {std::cos(entry.facing), std::sin(entry.facing), 0.0f};
    HvGameMessage* init = HvGameMessage::Create(338);
    init->AddParam(HvStr::Create(entry.name));
    // The data manager's index of the gun file (its table's default for none).
    OrlDataMgr* data = OrlDataMgr::Existing();
    init->AddParam(HvUShort::Create(data ? data->FindGunIndex(HvString(entry.file.GetFileName().CStr())) : 0xFFFF));
    init->AddParam(HvFloat3::Create(HvVector3(place[0], place[1], place[2])));
    init->AddParam(HvFloat3::Create(HvVector3(facing[0], facing[1], facing[2])));
    init->AddParam(HvUShort::Create(level->id));
    RequestObject(kClassGun, id, owner, init);
    return true;
}

bool OrlSimulationMgr::CreateManipulatableObject(const SetupFileObjectEntry& entry, uint8_t owner)
{
    HvSimScene* scene = HvSimScene::Get();
    const HvVector3 at = SetupToWorld(entry.position);
    HvSimLevel* level = scene ? scene->FindLevelAtPoint(at) : nullptr;
    if (!level || !mGameObjectMgr) {
        HvLog::Line("OrlSimulationMgr: Couldn't find level for manipulatable object ", entry.name.CStr());
        return false;
    }
    const int32_t id = mGameObjectMgr->AllocateGameObjectId();
    const float place[3] = {at.x, at.y, at.z};
    const float facing[3] = {std::cos(entry.facing), std::sin(entry.facing), 0.0f};
    HvGameMessage* init = HvGameMessage::Create(346);
    init->AddParam(HvStr::Create(entry.name));
    init->AddParam(HvFloat3::Create(HvVector3(place[0], place[1], place[2])));
    init->AddParam(HvFloat3::Create(HvVector3(facing[0], facing[1], facing[2])));
    init->AddParam(HvUShort::Create(level->id));
    init->AddParam(HvFloat::Create(entry.time));
    init->AddParam(HvInt::Create(619)); // the motion table is the humans'
    init->AddParam(HvStr::Create(entry.file));
    init->AddParam(HvBool::Create(entry.removable != 0));
    init->AddParam(HvStr::Create(entry.secondaryFile));
    init->AddParam(HvFloat::Create(entry.height));
    init->AddParam(HvBool::Create(entry.grounded != 0));
    RequestObject(kClassManipulatable, id, owner, init);
    return true;
}
