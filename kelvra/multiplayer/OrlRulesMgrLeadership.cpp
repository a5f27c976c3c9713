// Squad leadership and respawns: platoon-leader elections on the server, the
// respawn rule and the active members, players down and back, members and
// vehicles out of action, the local fire teams, the first observee and the
// mission entry's set-ups.
//
// Members are found by game-object id through the object manager's interface;
// a member is player-controlled when its object is not AI-controlled, and its
// player is then the object's owner.
#include "multiplayer/OrlRulesMgr.h"

#include <cstring>
#include <vector>

#include "foundation/HvLog.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/IOrlSimulationMgr.h"
#include "multiplayer/OrlCompanyInfo.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlPlayerInfo.h"
#include "multiplayer/OrlStateMgr.h"
#include "sim/HvGameObject.h"
#include "sim/IOrlObjectMgr.h"
#include "sim/OrlSimController.h"
#include "sim/human/ISimHuman.h"
#include "sim/vehicles/ISimVehicle.h"

namespace {

// The start flag of a dedicated server, which has no soldier of its own.
constexpr uint32_t kFlagDedicated = 0x20;

// Gives null without an object manager. The callers test for null instead of checking the manager
// themselves.
ISimHuman* HumanOf(int32_t id)
{
    IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
    return objects ? objects->GetSimHuman(id) : nullptr;
}

// The player of a player-controlled object; false for an AI-controlled or
// missing one.
bool ControllingPlayer(int32_t id, uint8_t& player)
{
    IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
    const HvGameObject* object = objects ? objects->GetGameObject(id) : nullptr;
    // The output is written only on success, so after false the caller still has the value it
    // passed in.
    if (!object || object->IsAIControlled()) return false;
    player = object->GetOwnerPlayer();
    return true;
}

// A number of 64 or more gives an empty mask instead of an undefined shift, so setting, clearing
// or testing it has no effect. Player 3 gives 0x8.
uint64_t Bit(uint8_t player)
{
    return player < 64 ? uint64_t{1} << player : 0;
}

int32_t MemberId(const OrlFireTeamInfo::Member& member)
{
    return static_cast<int32_t>(member.id);
}

// The number a platoon's company goes by (its multiplayer team): true when it
// is not 0. Without a platoon the number is left as it was.
bool PlatoonNumber(const OrlPlatoonInfo* platoon, int32_t& number)
{
    if (!platoon) return false;
    number = static_cast<int32_t>(platoon->value2);
    return number != 0;
}

// The order of the values has to match the way HandleUpdatePlatoonLeader reads them: company,
// platoon, leader, object id.
HvGameMessage* LeaderUpdate(int32_t company, int32_t platoon, int8_t leader, int32_t id)
{
    HvGameMessage* m = HvGameMessage::Create(241);
    if (!m) return nullptr;
    m->AddParam(HvInt::Create(company));
    m->AddParam(HvInt::Create(platoon));
    m->AddParam(HvChar::Create(leader));
    m->AddParam(HvInt::Create(id));
    return m;
}

} // namespace

// --- Organisation queries ---

int32_t OrlRulesMgr::GetPlatoonCount(int32_t company) const
{
    const OrlCompanyInfo* c = GetCompany(company);
    return c ? c->GetPlatoonCount() : 0;
}

int32_t OrlRulesMgr::GetPlatoonMemberCount(int32_t company, int32_t platoon) const
{
    const OrlPlatoonInfo* p = GetPlatoon(company, platoon);
    int32_t count = 0;
    // A missing platoon ends the loop before its first round, which makes the count 0.
    for (int32_t t = 0; p && t < p->GetFireTeamCount(); ++t)
        count += p->GetFireTeam(static_cast<uint32_t>(t))->GetMemberCount();
    return count;
}

int32_t OrlRulesMgr::GetTeamMemberCount(int32_t company, int32_t platoon, int32_t team) const
{
    const OrlFireTeamInfo* t = GetFireTeam(company, platoon, team);
    return t ? t->GetMemberCount() : 0;
}

// A company, platoon, fire team or member that does not exist gives -1.
int32_t OrlRulesMgr::GetTeamMemberId(int32_t company, int32_t platoon, int32_t team, int32_t member) const
{
    const OrlFireTeamInfo* t = GetFireTeam(company, platoon, team);
    const OrlFireTeamInfo::Member* m = t && member >= 0 ? t->GetMember(static_cast<uint32_t>(member)) : nullptr;
    return m ? MemberId(*m) : -1;
}

// Walks through every member of every company until the id turns up, so the cost grows with the
// whole organisation. It needs only the lists, not the object itself, and so also answers for an
// object that is gone.
const OrlPlatoonInfo* OrlRulesMgr::FindMemberPlatoon(int32_t objectId) const
{
    for (const OrlCompanyInfo* c : companies_)
        for (int32_t p = 0; p < c->GetPlatoonCount(); ++p) {
            const OrlPlatoonInfo* platoon = c->GetPlatoon(static_cast<uint32_t>(p));
            for (int32_t t = 0; t < platoon->GetFireTeamCount(); ++t) {
                const OrlFireTeamInfo* fireTeam = platoon->GetFireTeam(static_cast<uint32_t>(t));
                for (int32_t i = 0; i < fireTeam->GetMemberCount(); ++i)
                    if (MemberId(*fireTeam->GetMember(static_cast<uint32_t>(i))) == objectId) return platoon;
            }
        }
    return nullptr;
}

// False has two meanings: for an object in no platoon team keeps its old value, while for a
// platoon without a number it is set to 0.
bool OrlRulesMgr::GetObjectTeam(int32_t objectId, int32_t& team) const
{
    return PlatoonNumber(FindMemberPlatoon(objectId), team);
}

// A missing member gives 0, the same as one whose flag has been cleared.
uint8_t OrlRulesMgr::GetTeamMemberFlag(int32_t company, int32_t platoon, int32_t team, int32_t member) const
{
    const OrlFireTeamInfo* t = GetFireTeam(company, platoon, team);
    const OrlFireTeamInfo::Member* m = t && member >= 0 ? t->GetMember(static_cast<uint32_t>(member)) : nullptr;
    return m ? m->flagA : 0;
}

// --- Respawns and active members ---

bool OrlRulesMgr::CanRespawn(ISimHuman* human) const
{
    if (IsSinglePlayerMode() || !human) return false;
    if (human->GetNoRespawnFlag()) return false;
    const OrlSimController* object = human->GetOrlSimController();
    // Being in the members mask is required of the object's owner, so a soldier whose owner is
    // outside that mask can't respawn.
    if (!object || !(GetMembersMask(1) & Bit(object->GetOwnerPlayer()))) return false;
    const OrlPlatoonInfo* platoon = GetPlatoon(human->GetCompanyIndex(), human->GetPlatoon());
    // Only the first eight characters are compared, the length of "_Platoon", so "_Platoon_2"
    // qualifies as well as "_Platoon" itself.
    if (!platoon || std::strncmp(platoon->name.CStr(), "_Platoon", 8) != 0) return false;
    const OrlGameInfo* info = Info();
    if (!info) return false;
    // Widened to 64 bits so that the counters below compare correctly whether they are signed or
    // not.
    const int64_t limit = info->respawnCount;
    switch (info->respawnType) {
    // Type 1 counts for each soldier alone. With a limit of 3 the counts 0, 1 and 2 pass and 3
    // does not.
    case 1: return human->GetRespawnCount() < limit;
    case 2: {
        // Type 2 shares the limit across the company: the counter raised by
        // HandleIncCompanyRespawns is used, so one soldier's respawns reduce what is left for the
        // rest.
        const OrlCompanyInfo* company = GetCompany(human->GetCompanyIndex());
        return company && company->value2 < limit;
    }
    case 3: return true;
    // A type outside 1 to 3 means no respawns.
    default: return false;
    }
}

bool OrlRulesMgr::IsMemberActive(int32_t company, int32_t platoon, int32_t team, int32_t member) const
{
    const OrlFireTeamInfo* fireTeam = GetFireTeam(company, platoon, team);
    // A fire team that does not exist counts as active. The counting methods never meet this case,
    // because they ask only for teams inside the list.
    if (!fireTeam) return true;
    const OrlFireTeamInfo::Member* entry = member >= 0 ? fireTeam->GetMember(static_cast<uint32_t>(member)) : nullptr;
    if (entry && entry->flagA) return true;
    // A member whose flag has been cleared still counts as active as long as the respawn rule
    // would let him return, so a company is not written off while it has respawns left.
    return CanRespawn(HumanOf(entry ? MemberId(*entry) : -1));
}

int32_t OrlRulesMgr::CountActiveCompanyMembers(int32_t company) const
{
    int32_t count = 0;
    const OrlCompanyInfo* c = GetCompany(company);
    // The index stays below the platoon count, so the lookup in the loop needs no null check.
    for (int32_t p = 0; c && p < c->GetPlatoonCount(); ++p) {
        const OrlPlatoonInfo* platoon = GetPlatoon(company, p);
        for (int32_t t = 0; t < platoon->GetFireTeamCount(); ++t) {
            const int32_t members = GetFireTeam(company, p, t)->GetMemberCount();
            for (int32_t m = 0; m < members; ++m)
                if (IsMemberActive(company, p, t, m)) ++count;
        }
    }
    return count;
}

int32_t OrlRulesMgr::CountActiveMembers() const
{
    int32_t count = 0;
    for (int32_t c = 0; c < GetCompanyCount(); ++c) count += CountActiveCompanyMembers(c);
    return count;
}

int32_t OrlRulesMgr::CountActiveCompanies() const
{
    int32_t count = 0;
    for (int32_t c = 0; c < GetCompanyCount(); ++c) {
        bool found = false;
        const OrlCompanyInfo* company = GetCompany(c);
        // found stands in all three loop conditions, so the search leaves every level at the first
        // active member and the company is counted once. A company with no members is not counted.
        for (int32_t p = 0; !found && p < company->GetPlatoonCount(); ++p) {
            const OrlPlatoonInfo* platoon = GetPlatoon(c, p);
            for (int32_t t = 0; !found && t < platoon->GetFireTeamCount(); ++t) {
                const int32_t members = GetFireTeam(c, p, t)->GetMemberCount();
                for (int32_t m = 0; !found && m < members; ++m) found = IsMemberActive(c, p, t, m);
            }
        }
        if (found) ++count;
    }
    return count;
}

bool OrlRulesMgr::GetCompanyNumberOfHuman(int32_t humanId, int32_t& number) const
{
    // Set to 0 first, so an unknown soldier also gives 0 and the caller's old value does not
    // survive as it can with GetObjectTeam. The platoon comes from the soldier's own indices, not
    // from a search through the lists.
    number = 0;
    ISimHuman* human = HumanOf(humanId);
    return human && PlatoonNumber(GetPlatoon(human->GetCompanyIndex(), human->GetPlatoon()), number);
}

// The team is looked for only once the platoon is known. If the platoon has no such team the
// result is false, but company and platoon already name the platoon that was found.
bool OrlRulesMgr::FindCompanyNumberAlphaTeam(int32_t number, int32_t& company, int32_t& platoon, int32_t& team) const
{
    return FindCompanyNumberPlatoon(number, company, platoon) && FindAlphaTeam(company, platoon, team);
}

bool OrlRulesMgr::FindCompanyNumberBravoTeam(int32_t number, int32_t& company, int32_t& platoon, int32_t& team) const
{
    return FindCompanyNumberPlatoon(number, company, platoon) && FindBravoTeam(company, platoon, team);
}

bool OrlRulesMgr::FindCompanyNumberCharlieTeam(int32_t number, int32_t& company, int32_t& platoon,
                                               int32_t& team) const
{
    return FindCompanyNumberPlatoon(number, company, platoon) && FindCharlieTeam(company, platoon, team);
}

// --- Leadership ---

bool OrlRulesMgr::ElectPlatoonLeader(int32_t company, int32_t platoon, int8_t excluded)
{
    // False only says that this peer is not the server. True does not promise a new leader, as the
    // case without candidates below shows.
    if (!IsServer()) return false;
    struct Candidate {
        uint8_t player;
        int32_t id;
    };
    // Every eligible member is a candidate: a platoon may hold more than nine
    // players, and the list grows with it.
    std::vector<Candidate> candidates;
    const OrlPlatoonInfo* p = GetPlatoon(company, platoon);
    for (int32_t t = 0; p && t < p->GetFireTeamCount(); ++t) {
        const OrlFireTeamInfo* team = p->GetFireTeam(static_cast<uint32_t>(t));
        for (int32_t m = 0; m < team->GetMemberCount(); ++m) {
            const int32_t id = MemberId(*team->GetMember(static_cast<uint32_t>(m)));
            uint8_t player = 0;
            // Leaves out AI-controlled members, players who are down and the excluded player. The
            // excluded value is tested against -1 before the cast, which would turn it into player
            // 255.
            if (!ControllingPlayer(id, player) || (downMask_ & Bit(player)) ||
                (excluded != -1 && player == static_cast<uint8_t>(excluded)))
                continue;
            // A player who controls two members is listed twice and so has twice the chance of
            // being drawn.
            candidates.push_back({player, id});
        }
    }
    // With nobody to choose from no 241 is sent, and the platoon's record keeps the leader it had.
    // HandlePlayerBack builds on this when that leader returns.
    if (candidates.empty()) return true;
    size_t chosen = 0;
    // A single candidate is taken without drawing a random number. With three candidates the
    // bounds are 0 and 2.
    if (candidates.size() > 1)
        chosen = static_cast<size_t>(g_HvRandom.RangeInt(0, static_cast<int32_t>(candidates.size()) - 1));
    // The record is not changed here. HandleUpdatePlatoonLeader stores the leader and his object
    // id when the 241 arrives.
    Broadcast(LeaderUpdate(company, platoon, static_cast<int8_t>(candidates[chosen].player), candidates[chosen].id));
    return true;
}

// Starts an election in every platoon the player leads and bars him from it, which also works for
// a player who isn't marked as down. On a peer other than the server the elections return without
// effect.
void OrlRulesMgr::ReelectLeadersOf(uint8_t player)
{
    for (int32_t c = 0; c < GetCompanyCount(); ++c)
        for (int32_t p = 0; p < GetCompany(c)->GetPlatoonCount(); ++p)
            if (IsPlatoonLeader(c, p, player)) ElectPlatoonLeader(c, p, static_cast<int8_t>(player));
}

void OrlRulesMgr::HandlePlayerDown(HvGameMessage* m)
{
    if (!IsServer() || m->GetParamCount() < 2) return;
    const int32_t id = static_cast<int32_t>(m->GetParamU32(0));
    const int32_t responsible = static_cast<int32_t>(m->GetParamU32(1));
    IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
    ISimHuman* human = HumanOf(id);
    if (!objects || !objects->GetGameObject(id) || !human) return;
    uint8_t player = 0;
    if (ControllingPlayer(id, player)) {
        // The bit is set before the election and stays until HandlePlayerBack clears it. Until
        // then the player can't be elected in another platoon's vote either.
        downMask_ |= Bit(player);
        const int32_t company = human->GetCompanyIndex();
        const int32_t platoon = human->GetPlatoon();
        if (IsPlatoonLeader(company, platoon, player))
            ElectPlatoonLeader(company, platoon, static_cast<int8_t>(player));
    }
    // From here on AI soldiers are included: they skip the leadership part above but still get
    // their line.
    if (!IsMultiplayerMode()) return;
    HvWString text = *human->GetDisplayName();
    text += Text(0x2600158);
    // A responsible object that is no soldier (a fall, a vehicle) has no name:
    // the line then ends with the text.
    if (ISimHuman* other = HumanOf(responsible)) text += *other->GetDisplayName();
    // The line reads as the fallen soldier's name, the text, then the name of the soldier
    // responsible if there is one.
    ShowLocalLine(0, text);
}

void OrlRulesMgr::HandlePlayerBack(HvGameMessage* m)
{
    if (m->GetParamCount() < 2) return;
    const uint8_t player = static_cast<uint8_t>(m->GetParam(0)->AsChar());
    const int32_t id = static_cast<int32_t>(m->GetParamU32(1));
    // Cleared first, so the player is a candidate again in the next election whether or not he
    // still leads a platoon.
    downMask_ &= ~Bit(player);
    for (int32_t c = 0; c < GetCompanyCount(); ++c)
        for (int32_t p = 0; p < GetCompany(c)->GetPlatoonCount(); ++p)
            if (IsPlatoonLeader(c, p, player)) {
                // The leader is the same but his object id may be new, so the 241 is sent to
                // refresh it. The receivers see no change of leader and show no text. This applies
                // when the election after his fall found nobody else.
                Broadcast(LeaderUpdate(c, p, static_cast<int8_t>(player), id));
                return;
            }
}

void OrlRulesMgr::HandleMemberOutOfAction(HvGameMessage* m)
{
    if (m->GetParamCount() < 3) return;
    const int32_t id = static_cast<int32_t>(m->GetParamU32(0));
    ISimHuman* human = HumanOf(id);
    // The human's hit report carries its flags byte there (bit 0: out of
    // action); a boolean is taken as that bit.
    const HvObject* flags = m->GetParam(2);
    // The value's type decides how it is read, since 242 and similar wire values aside, this one
    // can be a byte or a boolean. A true becomes 1, which sets bit 0 alone.
    const uint8_t flag = flags->GetTypeId() == HvUChar::kTypeId ? flags->AsUChar() : (flags->AsBool() ? 1 : 0);
    if (!human || !human->CheckOutOfActionFlag(flag)) return;
    OrlCompanyInfo* company = GetCompany(human->GetCompanyIndex());
    // The indices are cast to unsigned below, where -1 would become a huge number, so a soldier
    // without a complete place in the organisation is left out.
    if (!company || human->GetPlatoon() < 0 || human->GetFireTeam() < 0 || human->GetTeamMember() < 0) return;
    // With the flag at 0 the member counts as active in IsMemberActive only if CanRespawn still
    // allows him to return.
    company->SetMemberFlagA(static_cast<uint32_t>(human->GetPlatoon()), static_cast<uint32_t>(human->GetFireTeam()),
                            static_cast<uint32_t>(human->GetTeamMember()), static_cast<uint32_t>(id), 0);
}

void OrlRulesMgr::HandleMemberSecondFlag(HvGameMessage* m)
{
    if (m->GetParamCount() < 1) return;
    const int32_t id = static_cast<int32_t>(m->GetParamU32(0));
    ISimHuman* human = HumanOf(id);
    if (!human || human->GetTeamMember() < 0) return;
    // The fire team lookup rejects negative company, platoon and team indices itself, so only the
    // member index had to be tested above.
    OrlFireTeamInfo* team = GetFireTeam(human->GetCompanyIndex(), human->GetPlatoon(), human->GetFireTeam());
    if (team) team->SetFlagB(static_cast<uint32_t>(human->GetTeamMember()), static_cast<uint32_t>(id), 1);
}

void OrlRulesMgr::HandleVehicleOutOfAction(HvGameMessage* m)
{
    // The vehicle's hit result: its 16-bit damage flags (parameter 2) say
    // whether it is out of action; its company is its index.
    if (m->GetParamCount() < 3) return;
    const uint32_t id = m->GetParamU32(0);
    IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
    ISimVehicle* vehicle = objects ? objects->GetSimVehicle(static_cast<int32_t>(id)) : nullptr;
    if (!vehicle || !vehicle->CheckOutOfActionFlag(m->GetParam(2)->AsUShort())) return;
    OrlCompanyInfo* company = GetCompany(vehicle->GetIndex());
    if (!company) return;
    // The entries are searched by the vehicle's object id, the value that HandleAddCompanyEntry
    // stored, because the position in the list is not known from the vehicle. The first match ends
    // the search.
    for (int32_t i = 0; i < company->GetEntryCount(); ++i)
        if (company->GetEntry(static_cast<uint32_t>(i))->id == id) {
            company->SetEntryFlag(static_cast<uint32_t>(i), id, 0);
            return;
        }
}

void OrlRulesMgr::HandleFireTeamIndices(HvGameMessage*)
{
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    // Outside a running mission the request is ignored and the entries stay as they are.
    if (sim && sim->IsMissionRunning()) EstablishLocalFireTeamIndices();
}

bool OrlRulesMgr::EstablishLocalFireTeamIndices()
{
    // All entries are cleared first, so a return further down can't leave indices from an earlier
    // soldier or mission in use.
    for (FireTeamEntry& e : fireTeams_) e.valid = 0;
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    // A dedicated server has no local soldier, so having no fire teams is a success there and not
    // logged as a failure.
    if (state && state->HasFlags(kFlagDedicated)) return true;
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    IOrlSimController* controller = sim ? sim->GetSubjectInterface() : nullptr;
    ISimHuman* human = controller ? controller->GetSimHuman() : nullptr;
    if (!human) {
        HvLog::Line("OrlRulesMgr::EstablishLocalFireTeamIndices - controller not a SimHuman");
        return false;
    }
    const int32_t company = human->GetCompanyIndex();
    const int32_t platoon = human->GetPlatoon();
    // The position in this table is the slot in fireTeams_: 0 for "_Alpha", 1 for "_Bravo" and 2
    // for "_Charlie". Changing the order would change what each slot means.
    bool (OrlRulesMgr::*const finders[3])(int32_t, int32_t, int32_t&) const = {
        &OrlRulesMgr::FindAlphaTeam, &OrlRulesMgr::FindBravoTeam, &OrlRulesMgr::FindCharlieTeam};
    for (int32_t i = 0; i < 3; ++i) {
        int32_t team = 0;
        // Every slot is tried. A platoon without one of the teams leaves that slot invalid, and a
        // single team found is enough for success.
        if ((this->*finders[i])(company, platoon, team)) fireTeams_[i] = {1, company, platoon, team};
    }
    if (fireTeams_[0].valid || fireTeams_[1].valid || fireTeams_[2].valid) return true;
    HvLog::Line("OrlRulesMgr::EstablishLocalFireTeamIndices - no fireteam found");
    return false;
}

// Picks the first player-controlled member in company, platoon, fire team and member order and
// returns his object id, or -1 when AI controls all of them.
int32_t OrlRulesMgr::DetermineInitialObservee() const
{
    for (int32_t c = 0; c < GetCompanyCount(); ++c)
        for (int32_t p = 0; p < GetCompany(c)->GetPlatoonCount(); ++p) {
            const OrlPlatoonInfo* platoon = GetPlatoon(c, p);
            for (int32_t t = 0; t < platoon->GetFireTeamCount(); ++t) {
                const OrlFireTeamInfo* team = platoon->GetFireTeam(static_cast<uint32_t>(t));
                for (int32_t m = 0; m < team->GetMemberCount(); ++m) {
                    const int32_t id = MemberId(*team->GetMember(static_cast<uint32_t>(m)));
                    uint8_t player = 0;
                    if (ControllingPlayer(id, player)) return id;
                }
            }
        }
    HvLog::Line("OrlRulesManager::DetermineInitialObservee: Could not figure out who to observe");
    return -1;
}

// --- Mission entry ---

void OrlRulesMgr::HandleMissionEntry(HvGameMessage* m)
{
    OrlStateMgr* state = OrlStateMgr::Existing();
    OrlPlayerInfo* local = state ? state->GetLocalPlayerInfo() : nullptr;
    // An observer in multiplayer first signals his entry and sends himself message 24; the set-up
    // below then runs for him as for everyone else.
    if (IsMultiplayerMode() && local && local->observer) {
        state->SignalMissionEntry();
        if (HvGameMessage* entered = HvGameMessage::Create(24)) {
            entered->AddParam(HvInt::Create(static_cast<int32_t>(m->GetParamU32(1))));
            SendTo(entered, GetLocalPlayer());
        }
    }
    EstablishLocalFireTeamIndices();
    // Both calls return at once on a peer that isn't the server. The other peers receive the
    // outcome as messages 241 and 296.
    SetUpPlatoonLeaders();
    SetUpCompanyNumbers();
    // Bits are only added here, so a player already in the mask stays in it even if his record no
    // longer says observer.
    for (OrlPlayerInfo* record : PlayerRecords())
        if (record->observer) observerMask_ |= Bit(static_cast<uint8_t>(record->systemID));
}

void OrlRulesMgr::SetUpPlatoonLeaders()
{
    if (!IsServer()) return;
    for (int32_t c = 0; c < GetCompanyCount(); ++c) {
        // A company with no player in mask 1 is left out, since none of its platoons could have a
        // player as leader.
        if (GetCompanyMask(c, 1) == 0) continue;
        for (int32_t p = 0; p < GetCompany(c)->GetPlatoonCount(); ++p) {
            const OrlPlatoonInfo* platoon = GetPlatoon(c, p);
            if (platoon->leader == -1) {
                ElectPlatoonLeader(c, p, -1);
                continue;
            }
            const uint8_t leader = static_cast<uint8_t>(platoon->leader);
            // A recorded leader without a player record gets neither an update nor an election
            // here; his platoon stays as it is.
            if (!PlayerRecord(static_cast<int8_t>(leader))) continue;
            // Looks for the object the known leader controls now. If he controls no member of this
            // platoon the value stays -1 and is sent like that, so the peers hold no outdated
            // object id.
            int32_t found = -1;
            for (int32_t t = 0; found == -1 && t < platoon->GetFireTeamCount(); ++t) {
                const OrlFireTeamInfo* team = platoon->GetFireTeam(static_cast<uint32_t>(t));
                for (int32_t i = 0; found == -1 && i < team->GetMemberCount(); ++i) {
                    const int32_t id = MemberId(*team->GetMember(static_cast<uint32_t>(i)));
                    uint8_t player = 0;
                    if (ControllingPlayer(id, player) && player == leader) found = id;
                }
            }
            Broadcast(LeaderUpdate(c, p, static_cast<int8_t>(leader), found));
        }
    }
}

// Works in two passes: the first writes numbers and codes into the server's own records, the
// second sends the finished values to the others. A platoon takes its number from its first player
// who has a record and is no observer.
void OrlRulesMgr::SetUpCompanyNumbers()
{
    OrlGameInfo* info = Info();
    if (!IsServer() || !info || info->lobbyConfig == 3) return;
    for (int32_t c = 0; c < GetCompanyCount(); ++c) {
        OrlCompanyInfo* company = GetCompany(c);
        if (!company->flag) continue;
        // Holds the last number other than 0 among the company's platoons. With 2, 0 and 3 it ends
        // as 3, and the company's code is then taken from platoonCompanies[3].
        int32_t last = 0;
        // Every platoon is searched in full, each to its own first qualifying
        // member: a later platoon's player may stand in any fire team.
        for (int32_t p = 0; p < company->GetPlatoonCount(); ++p) {
            OrlPlatoonInfo* platoon = company->GetPlatoon(static_cast<uint32_t>(p));
            bool done = false;
            for (int32_t t = 0; !done && t < platoon->GetFireTeamCount(); ++t) {
                const OrlFireTeamInfo* team = platoon->GetFireTeam(static_cast<uint32_t>(t));
                for (int32_t i = 0; !done && i < team->GetMemberCount(); ++i) {
                    uint8_t player = 0;
                    if (!ControllingPlayer(MemberId(*team->GetMember(static_cast<uint32_t>(i))), player)) continue;
                    const OrlPlayerInfo* record = PlayerRecord(static_cast<int8_t>(player));
                    if (!record || record->observer) continue;
                    platoon->value2 = static_cast<uint32_t>(record->teams[0]);
                    if (record->teams[0] != 0) last = record->teams[0];
                    // The search ends at the first qualifying player even when his number is 0, so
                    // the platoon then stays without a number although a later member might have
                    // one.
                    done = true;
                }
            }
        }
        // Guards the table access. A company in which no platoon got a number keeps the code it
        // had.
        if (last > 0 && last < static_cast<int32_t>(OrlGameSettings::kPlatoons))
            company->value3 = info->platoonCompanies[static_cast<size_t>(last)];
    }
    // The server has its values from the first pass, so only the others need the messages; there
    // HandleCompanyNumbers stores them.
    const uint64_t others = GetOthersMask(1);
    for (int32_t c = 0; c < GetCompanyCount(); ++c) {
        const OrlCompanyInfo* company = GetCompany(c);
        // Code 5 means "none": such a company has nothing to send, and neither has a platoon with
        // number 0 below.
        if (!company->flag || company->value3 == 5) continue;
        for (int32_t p = 0; p < company->GetPlatoonCount(); ++p) {
            const OrlPlatoonInfo* platoon = company->GetPlatoon(static_cast<uint32_t>(p));
            if (platoon->value2 == 0) continue;
            HvGameMessage* numbers = HvGameMessage::Create(296);
            if (!numbers) return;
            // The order company, platoon, code, number is the one in which HandleCompanyNumbers
            // reads the values.
            numbers->AddParam(HvUInt::Create(static_cast<uint32_t>(c)));
            numbers->AddParam(HvUInt::Create(static_cast<uint32_t>(p)));
            numbers->AddParam(HvInt::Create(static_cast<int32_t>(company->value3)));
            numbers->AddParam(HvInt::Create(static_cast<int32_t>(platoon->value2)));
            SendMask(numbers, others);
        }
    }
}
