// The organisation of the running mission as the rules see it: the company
// list that messages 141-145 build on every peer, its player masks, the
// company numbers, platoon leaders and company respawns.
//
// Fields of the records used here: a company's flag is the boolean of 141,
// value its company value (460), value2 its respawn count (343), value3 its
// code (296, 5 = none); its entries are its vehicles and the flagged count
// the active ones. A platoon's leader is the leading player (-1 none), value
// the leader's game-object id, value2 its company number (0 none).
#include "multiplayer/OrlRulesMgr.h"

#include <cstring>

#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlCompanyInfo.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlPlayerInfo.h"
#include "multiplayer/OrlStateMgr.h"

namespace {

// Keys select one of a platoon's player masks and run from 0 to kMaskCount - 1.
bool ValidKey(int32_t key)
{
    return key >= 0 && key < OrlPlatoonInfo::kMaskCount;
}

// A company or platoon index of the organisation messages: unsigned 32-bit
// on the wire (a signed value is taken as well). A value past 2^31 turns
// negative and so names no record.
int32_t Index(const HvGameMessage* m, int32_t n)
{
    return static_cast<int32_t>(m->GetParamU32(n));
}

// Player numbers are bit positions in 64-bit masks. This test has to come before a shift by the
// number, because shifting by a negative count or by 64 and more is undefined.
bool ValidPlayer(int32_t player)
{
    return player >= 0 && player < 64;
}

// Playback accepts every sender; otherwise only the server's player.
bool FromServer(const HvGameMessage* m, const char* line)
{
    HvNetworkMgr* net = HvNetworkMgr::Existing();
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    // During playback the sender is not looked at. Otherwise, with no rules manager there is no
    // server player to compare with, and the message is refused and logged.
    if ((net && net->IsPlaying()) || (rules && m->GetSender() == rules->GetGroupPlayer(1))) return true;
    HvLog::Line(line);
    return false;
}

} // namespace

// The bounds check the other lookups rely on: -1 or an index equal to the count gives null. The
// record stays owned by the list, so the pointer must not be kept beyond ClearOrganisation, which
// deletes it.
OrlCompanyInfo* OrlRulesMgr::GetCompany(int32_t company) const
{
    return company >= 0 && company < GetCompanyCount() ? companies_[static_cast<size_t>(company)] : nullptr;
}

// A negative platoon is caught here because the cast would turn -1 into 4294967295. A null company
// passes through as a null platoon, so callers test only the final result.
OrlPlatoonInfo* OrlRulesMgr::GetPlatoon(int32_t company, int32_t platoon) const
{
    OrlCompanyInfo* c = GetCompany(company);
    return c && platoon >= 0 ? c->GetPlatoon(static_cast<uint32_t>(platoon)) : nullptr;
}

OrlFireTeamInfo* OrlRulesMgr::GetFireTeam(int32_t company, int32_t platoon, int32_t team) const
{
    OrlPlatoonInfo* p = GetPlatoon(company, platoon);
    return p && team >= 0 ? p->GetFireTeam(static_cast<uint32_t>(team)) : nullptr;
}

// An unknown company or key gives an empty mask, which reads the same as a company without
// players.
uint64_t OrlRulesMgr::GetCompanyMask(int32_t company, int32_t key) const
{
    OrlCompanyInfo* c = GetCompany(company);
    return c && ValidKey(key) ? c->GetMaskUnion(key) : 0;
}

uint64_t OrlRulesMgr::GetPlatoonMask(int32_t company, int32_t platoon, int32_t key) const
{
    OrlPlatoonInfo* p = GetPlatoon(company, platoon);
    return p ? p->GetMask(key) : 0;
}

void OrlRulesMgr::AddPlayerToCompanyMask(int32_t company, int32_t player, int32_t key)
{
    if (OrlCompanyInfo* c = GetCompany(company)) c->SetMaskBitAll(player, key);
}

void OrlRulesMgr::RemovePlayerFromCompanyMask(int32_t company, int32_t player, int32_t key)
{
    if (OrlCompanyInfo* c = GetCompany(company)) c->ClearMaskBitAll(player, key);
}

void OrlRulesMgr::AddPlayerToPlatoonMask(int32_t company, int32_t platoon, int32_t player, int32_t key)
{
    if (OrlPlatoonInfo* p = GetPlatoon(company, platoon)) p->SetMaskBit(player, key);
}

void OrlRulesMgr::RemovePlayerFromPlatoonMask(int32_t company, int32_t platoon, int32_t player, int32_t key)
{
    if (OrlPlatoonInfo* p = GetPlatoon(company, platoon)) p->ClearMaskBit(player, key);
}

// Reaches only the companies in the list at the time of the call. One added afterwards does not
// get the bit.
void OrlRulesMgr::AddPlayerToAllCompanies(int32_t player, int32_t key)
{
    for (OrlCompanyInfo* c : companies_) c->SetMaskBitAll(player, key);
}

void OrlRulesMgr::RemovePlayerFromAllCompanies(int32_t player, int32_t key)
{
    for (OrlCompanyInfo* c : companies_) c->ClearMaskBitAll(player, key);
}

// Returns the first company whose mask holds the player, or -1. The shift binds tighter than the
// &, so the test reads as (mask >> player) & 1: with mask 0x24 and player 5 the shift leaves 1 and
// the company matches, while player 4 leaves 2 and does not.
int32_t OrlRulesMgr::FindPlayerCompany(int32_t player, int32_t key) const
{
    if (!ValidPlayer(player)) return -1;
    for (int32_t i = 0; i < GetCompanyCount(); ++i)
        if (GetCompanyMask(i, key) >> player & 1) return i;
    return -1;
}

uint64_t OrlRulesMgr::GetAllCompanyPlayers() const
{
    uint64_t all = 0;
    for (int32_t i = 0; i < GetCompanyCount(); ++i) all |= GetCompanyMask(i, 1);
    return all;
}

// A missing company gives 0, which can't be told from a stored value of 0.
uint32_t OrlRulesMgr::GetCompanyValue(int32_t company) const
{
    OrlCompanyInfo* c = GetCompany(company);
    return c ? c->value : 0;
}

// HandleUpdatePlatoonLeader stores the leader from a signed 8-bit value, so the player is narrowed
// the same way before the comparison. Without the cast a number above 127 could never match.
bool OrlRulesMgr::IsPlatoonLeader(int32_t company, int32_t platoon, uint8_t player) const
{
    OrlPlatoonInfo* p = GetPlatoon(company, platoon);
    return p && p->leader == static_cast<int8_t>(player);
}

namespace {

// The name has to match exactly, including case, and the first match wins. team is written only on
// success, so a caller sees its old value after false.
bool FindTeamNamed(const OrlPlatoonInfo* p, const char* name, int32_t& team)
{
    if (!p) return false;
    for (int32_t i = 0; i < p->GetFireTeamCount(); ++i)
        if (std::strcmp(p->GetFireTeam(static_cast<uint32_t>(i))->name.CStr(), name) == 0) {
            team = i;
            return true;
        }
    return false;
}

} // namespace

bool OrlRulesMgr::FindAlphaTeam(int32_t company, int32_t platoon, int32_t& team) const
{
    return FindTeamNamed(GetPlatoon(company, platoon), "_Alpha", team);
}

bool OrlRulesMgr::FindBravoTeam(int32_t company, int32_t platoon, int32_t& team) const
{
    return FindTeamNamed(GetPlatoon(company, platoon), "_Bravo", team);
}

bool OrlRulesMgr::FindCharlieTeam(int32_t company, int32_t platoon, int32_t& team) const
{
    return FindTeamNamed(GetPlatoon(company, platoon), "_Charlie", team);
}

// Finds the first platoon, in company and then platoon order, whose number is the one asked for.
// Both outputs are -1 on failure. A number whose entry in platoonCompanies is 5, "none", is
// refused at once, even if a platoon still carries it; a number outside that table skips the test
// and goes straight to the search.
bool OrlRulesMgr::FindCompanyNumberPlatoon(int32_t number, int32_t& company, int32_t& platoon) const
{
    company = -1;
    platoon = -1;
    OrlGameInfo* info = Info();
    if (info && number >= 0 && number < static_cast<int32_t>(OrlGameSettings::kPlatoons) &&
        info->platoonCompanies[static_cast<size_t>(number)] == 5)
        return false;
    for (int32_t c = 0; c < GetCompanyCount(); ++c)
        for (int32_t p = 0; p < companies_[static_cast<size_t>(c)]->GetPlatoonCount(); ++p)
            if (static_cast<int32_t>(GetPlatoon(c, p)->value2) == number) {
                company = c;
                platoon = p;
                return true;
            }
    return false;
}

// True means that the platoon was found, not that it has a leader: leader can still be -1.
bool OrlRulesMgr::GetCompanyNumberLeader(int32_t number, int8_t& leader) const
{
    int32_t c, p;
    leader = -1;
    if (!FindCompanyNumberPlatoon(number, c, p)) return false;
    leader = static_cast<int8_t>(GetPlatoon(c, p)->leader);
    return true;
}

bool OrlRulesMgr::GetCompanyNumberLeaderValue(int32_t number, int32_t& value) const
{
    int32_t c, p;
    value = -1;
    if (!FindCompanyNumberPlatoon(number, c, p)) return false;
    value = GetPlatoon(c, p)->value;
    return true;
}

// False covers both a number that no platoon carries and a company whose code is 5. In both cases
// code is 5 on return.
bool OrlRulesMgr::GetCompanyNumberCode(int32_t number, int32_t& code) const
{
    int32_t c, p;
    code = 5;
    if (FindCompanyNumberPlatoon(number, c, p)) code = static_cast<int32_t>(GetCompany(c)->value3);
    return code != 5;
}

// The manager owns the companies and deletes them here, so no record pointer obtained before may
// be used afterwards. The local fire team entries hold indices into this list and are invalidated
// with it, or they would point at whatever is built next.
void OrlRulesMgr::ClearOrganisation()
{
    for (OrlCompanyInfo* c : companies_) delete c;
    companies_.clear();
    for (FireTeamEntry& e : fireTeams_) e.valid = 0;
}

// --- Messages ---

void OrlRulesMgr::HandleAddCompany(HvGameMessage* m)
{
    const HvObject* name = m->GetParam(0);
    if (!name) return;
    auto* company = new OrlCompanyInfo(HvString(name->AsStr()));
    // A missing third value counts as false. The flag matters later: SetUpCompanyNumbers passes
    // over companies without it.
    const HvObject* flag = m->GetParam(2);
    company->flag = flag && flag->AsBool() ? 1 : 0;
    // The position in this list is the index by which later messages name the company. Companies
    // must therefore arrive in the same order on every peer, and before their platoons.
    companies_.push_back(company);
}

void OrlRulesMgr::HandleAddPlatoon(HvGameMessage* m)
{
    // The count is tested first because the values below are read without a null check.
    if (m->GetParamCount() < 2) return;
    // The third value is not kept: a platoon's own values are set later.
    if (OrlCompanyInfo* c = GetCompany(Index(m, 1))) c->AddPlatoon(HvString(m->GetParam(0)->AsStr()));
}

void OrlRulesMgr::HandleAddFireTeam(HvGameMessage* m)
{
    if (m->GetParamCount() < 3) return;
    if (OrlPlatoonInfo* p = GetPlatoon(Index(m, 1), Index(m, 2)))
        p->AddFireTeam(HvString(m->GetParam(0)->AsStr()));
}

void OrlRulesMgr::HandleAddMemberEntry(HvGameMessage* m)
{
    // member id, company, platoon, fire team, slot, replace, player, set masks, set leader
    if (m->GetParamCount() < 9) return;
    OrlCompanyInfo* c = GetCompany(Index(m, 1));
    // Only the company is looked up here. Platoon, fire team and slot go as plain indices to
    // Assign, which receives the replace flag separately from the record.
    if (!c) return;
    OrlMemberAssignment a;
    a.memberId = m->GetParamU32(0);
    a.platoon = m->GetParamU32(2);
    a.fireTeam = m->GetParamU32(3);
    a.slot = m->GetParamU32(4);
    a.player = m->GetParam(6)->AsChar();
    a.setMasks = m->GetParam(7)->AsBool() ? 1 : 0;
    a.setLeader = m->GetParam(8)->AsBool() ? 1 : 0;
    c->Assign(a, m->GetParam(5)->AsBool());
}

void OrlRulesMgr::HandleAddCompanyEntry(HvGameMessage* m)
{
    if (m->GetParamCount() < 2) return;
    OrlCompanyInfo* c = GetCompany(Index(m, 1));
    if (!c) return;
    c->AddEntry(m->GetParamU32(0));
    // Counts only the entries that reached a company; one for an unknown company is dropped above
    // and leaves the counter as it was.
    ++companyEntriesApplied_;
}

void OrlRulesMgr::HandleCompanyNumbers(HvGameMessage* m)
{
    // Numbers are taken from the server's player alone; a message from another sender is ignored
    // without a log line.
    if (m->GetParamCount() < 4 || m->GetSender() != GetGroupPlayer(1)) return;
    OrlCompanyInfo* c = GetCompany(static_cast<int32_t>(m->GetParamU32(0)));
    OrlPlatoonInfo* p = GetPlatoon(static_cast<int32_t>(m->GetParamU32(0)), static_cast<int32_t>(m->GetParamU32(1)));
    // The numbers name records this peer builds itself: one it does not have
    // is the sign of a lost organisation message.
    if (!c || !p) {
        HvLog::Line("OrlRulesMgr: company numbers for a missing company or platoon dropped");
        return;
    }
    // Both records were found before either is written, so no half of the pair is stored alone.
    // The code belongs to the company and the number to the platoon: a company with two numbered
    // platoons gets two messages that repeat the code.
    c->value3 = m->GetParamU32(2);
    p->value2 = m->GetParamU32(3);
}

void OrlRulesMgr::HandleSetCompanyValue(HvGameMessage* m)
{
    if (m->GetParamCount() < 2) return;
    if (OrlCompanyInfo* c = GetCompany(Index(m, 0))) c->value = m->GetParamU32(1);
}

void OrlRulesMgr::HandleUpdatePlatoonLeader(HvGameMessage* m)
{
    if (!FromServer(m, "OrlRulesMgr::HandleUpdatePlatoonLeader - message received from invalid source")) return;
    if (m->GetParamCount() < 4) return;
    OrlPlatoonInfo* p = GetPlatoon(m->GetParam(0)->AsInt(), m->GetParam(1)->AsInt());
    if (!p) return;
    const int8_t leader = m->GetParam(2)->AsChar();
    // Compared before the field is overwritten; afterwards the difference would be lost. The
    // object id is stored even when the leader is the same, because a leader who comes back can
    // have a new object.
    const bool changed = p->leader != leader;
    p->leader = leader;
    p->value = m->GetParam(3)->AsInt();
    // The line appears only on the screen of the player who has just become leader, and not when a
    // message merely repeats him.
    if (!changed || static_cast<uint8_t>(leader) != GetLocalPlayer() || !IsMultiplayerMode()) return;
    HvWString text = Text(0x2600159);
    if (OrlStateMgr* state = OrlStateMgr::Existing())
        if (OrlPlayerInfo* local = state->GetLocalPlayerInfo()) text += HvWString(local->username.CStr());
    ShowLocalLine(1, text);
}

void OrlRulesMgr::HandleIncCompanyRespawns(HvGameMessage* m)
{
    if (!FromServer(m, "OrlRulesMgr::HandleIncCompanyRespawns - message received from invalid source")) return;
    const HvObject* p = m->GetParam(0);
    // Each message adds exactly one, so a repeated message would use up a respawn. CanRespawn
    // compares this counter with the limit when respawns are shared by the company.
    if (OrlCompanyInfo* c = p ? GetCompany(p->AsInt()) : nullptr) ++c->value2;
}

void OrlRulesMgr::HandleRecording(HvGameMessage* m)
{
    // Message 50 adds the recorder's bit; any other id that reaches this handler removes it.
    if (m->GetId() == 50) AddPlayerToAllCompanies(HvNetworkMgr::kRecorderPlayer, 1);
    else RemovePlayerFromAllCompanies(HvNetworkMgr::kRecorderPlayer, 1);
}

void OrlRulesMgr::HandlePlaybackStarted(HvGameMessage*)
{
    AddPlayerToAllCompanies(HvNetworkMgr::kPlaybackPlayer, 1);
    // Clearing the mark lets HandlePlaybackStopped tell whether a result was set after playback
    // began.
    resultSet_ = 0;
}

void OrlRulesMgr::HandlePlaybackStopped(HvGameMessage*)
{
    RemovePlayerFromAllCompanies(HvNetworkMgr::kPlaybackPlayer, 1);
    // Uses the result set since playback began, or the previous one if there was none. It is sent
    // as a 212 to the local player only.
    const Result& r = resultSet_ ? result_ : previousResult_;
    if (HvGameMessage* result = HvGameMessage::Create(212)) {
        result->AddParam(HvInt::Create(r.code));
        result->AddParam(HvInt::Create(r.detail));
        result->AddParam(HvStr::Create(r.text));
        SendTo(result, GetLocalPlayer());
    }
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    if (!state) return;
    state->PushState();
    if (HvGameMessage* change = HvGameMessage::Create(37)) {
        // Keeps the lower 24 bits of the state and replaces the top byte with 7: 0x03000012
        // becomes 0x07000012.
        change->AddParam(HvUInt::Create((state->GetCurrentState() & 0x00FFFFFFu) | 0x07000000u));
        SendTo(change, GetLocalPlayer());
    }
    state->BroadcastState(1, true, false, false, false);
}
