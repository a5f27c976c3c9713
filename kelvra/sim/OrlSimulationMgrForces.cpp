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
// - The AI manager, the script manager's plans and the kit broadcast are not
//   built: their steps are skipped, never answered for them.
// - The difficulty is the rules manager's; until it keeps one, the presence
//   flag read is the one of difficulty 1 (normal).
// - A soldier with no floor under its place is logged and not created (it
//   would fall forever); its team goes on.
#include <cmath>
#include <string>

#include "data/SetupFile.h"
#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/HvGameObjectMgr.h"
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
constexpr int32_t kDifficulty = 1;

template <class E>
const E* FindEntry(const HvArray<E>& list, int32_t id)
{
    for (const E& e : list)
        if (e.vaskId == id) return &e;
    return nullptr;
}

bool Present(uint8_t easy, uint8_t normal, uint8_t hard)
{
    switch (kDifficulty) {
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
}

bool OrlSimulationMgr::CreateCompany(const SetupFileCompanyEntry& company, SetupFile& setup, bool companyFlag)
{
    const uint32_t index = forceCounts_.companies++;
    forceCounts_.platoons.Append(0);
    HvGameMessage* record = HvGameMessage::Create(141);
    record->AddParam(HvStr::Create(company.name));
    record->AddParam(HvULong::Create(index));
    record->AddParam(HvBool::Create(companyFlag));
    SendFromServer(record, 1);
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
        // Vehicles are not built yet: the vehicle record and its classes come later.
        HvLog::Line("OrlSimulationMgr: Could not create vehicle ", vehicle->name.CStr());
        return false;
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
    // The platoon's zones go to its AI controller, which is not built yet.
    return true;
}

bool OrlSimulationMgr::CreateFireTeam(const SetupFileTeamEntry& team, SetupFile& setup, uint32_t company,
                                      uint32_t platoon, bool, bool companyFlag)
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
    uint32_t member = 0;
    for (int32_t id : team.actorIds) {
        const SetupFileActorEntry* actor = FindEntry(setup.actors, id);
        if (!actor) {
            HvLog::Line("OrlSimulationMgr: Could not create human  (no actor of id ", id, ")");
            return false;
        }
        if (!Present(actor->easy, actor->normal, actor->hard)) continue; // no gap in the member indices
        if (!CreateSoldier(*actor, company, platoon, index, member, companyFlag)) {
            HvLog::Line("OrlSimulationMgr: Could not create human ", actor->name.CStr());
            return false;
        }
        ++member;
    }
    return true;
}

bool OrlSimulationMgr::CreateSoldier(const SetupFileActorEntry& actor, uint32_t company, uint32_t platoon,
                                     uint32_t team, uint32_t member, bool companyFlag)
{
    HvVector3 position = SetupToWorld(actor.position);
    float heading = 0.0f;
    if (actor.hasPosition) {
        heading = actor.facing;
    } else if (companyFlag) {
        PlaceAtInsertion(position, heading, company);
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

    const int32_t id = mGameObjectMgr->AllocateGameObjectId();
    // 255 (and the setup's -1) is nobody: the server owns the soldier.
    const uint8_t rawOwner = actor.owner < 0 || actor.owner > 254 ? 255 : static_cast<uint8_t>(actor.owner);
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

    HvGameMessage* kit = HvGameMessage::Create(342);
    kit->AddParam(HvLong::Create(id));
    kit->AddParam(HvStr::Create(actor.kit));
    SendFromServer(kit, 0);
    HvGameMessage* membership = HvGameMessage::Create(144);
    membership->AddParam(HvLong::Create(id));
    membership->AddParam(HvULong::Create(company));
    membership->AddParam(HvULong::Create(platoon));
    membership->AddParam(HvULong::Create(team));
    membership->AddParam(HvULong::Create(member));
    membership->AddParam(HvBool::Create(false));
    membership->AddParam(HvChar::Create(static_cast<int8_t>(rawOwner)));
    membership->AddParam(HvBool::Create(rawOwner < 255));
    membership->AddParam(HvBool::Create(actor.campaignLoad != 0));
    SendFromServer(membership, 1);
    return true;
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
    init->AddParam(HvUShort::Create(0xFFFF)); // the gun index comes with the data manager's gun look-up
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
