/*
 * Answers what an after-action page asks about the finished mission by passing each question to
 * the manager that knows it: rules, data, simulation, saved state, network, sound or screen
 * services. Nearly all of these managers are looked up again at each call and may be absent, in
 * which case a query gives a neutral value such as 0, false, -1 or empty text, and a command does
 * nothing. Callers reach the services through Get, which prefers an installed replacement to the
 * built-in object. Soldiers are identified by object id, and both ways of describing one go
 * through the same helper.
 */
#include "screens/AfterActionServices.h"

#include "core/PathMapper.h"
#include "data/CampaignStateFile.h"
#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvFileName.h"
#include "framework/HvClock.h"
#include "framework/HvGameDirectories.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvPlayerInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "screens/MissionStatsHtml.h"
#include "screens/OrlScreenServices.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimController.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/ISimHuman.h"
#include "sound/OrlSoundMgr.h"

namespace {

AfterActionServices g_aaBase;
AfterActionServices* g_aaInstalled = nullptr;

// Copies one soldier's present state into out. The two names are written only when the soldier has
// them, so out should come in freshly made or it keeps its earlier text.
void AaDescribe(IOrlSimController& c, ISimHuman& h, AfterActionSoldier& out)
{
    out.objectId = c.GetObjectId();
    out.hasActor = h.GetActorRecord() != nullptr;
    if (const HvWString* shown = h.GetDisplayName()) out.displayName = *shown;
    if (const HvString* name = c.GetName()) out.objectName = HvWString(name->CStr());
    out.team = h.GetCompanyIndex();
    out.dead = c.IsDisabled();
    out.incapacitated = c.QueryStateA();
    out.deathCount = h.GetRespawnCount();
    // The cast is unchecked and relies on the campaign record being a PersistentActor. The entry
    // only points at the record and does not own it.
    out.member = static_cast<PersistentActor*>(h.GetCampaignRecord());
}

} // namespace

AfterActionServices& AfterActionServices::Get() { return g_aaInstalled ? *g_aaInstalled : g_aaBase; }
// Only the address is kept, so the caller's object must live until another is installed.
// Installing null brings the built-in services back.
void AfterActionServices::Install(AfterActionServices* services) { g_aaInstalled = services; }

// A result of 0 also stands for no rules manager, so callers cannot tell the two apart.
int32_t AfterActionServices::GetMissionResult() const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetResultCode() : 0;
}

float AfterActionServices::GetElapsedTime() const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    if (!rules) return 0.0f;
    const float start = rules->GetMissionStartTime(), end = rules->GetMissionEndTime();
    // An end not yet stamped for this mission (the page opens in the same
    // state change that stamps it) is now on the game clock.
    if (end > start) return end - start;
    const HvClock* clock = HvClock::GetInstance();
    // A missing clock, or one not yet past the start, gives 0, so the time is never negative.
    return clock && clock->gameTime > start ? clock->gameTime - start : 0.0f;
}

int32_t AfterActionServices::GetObjectiveCount() const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetObjectiveCount() : 0;
}

HvWString AfterActionServices::GetObjectiveText(int32_t index) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetObjectiveText(index) : HvWString();
}

// An index for which the rules manager has no objective reads as state 0, the same as having no
// manager.
int32_t AfterActionServices::GetObjectiveState(int32_t index) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    const OrlRulesMgr::Objective* o = rules ? rules->GetObjective(index) : nullptr;
    return o ? o->state : 0;
}

bool AfterActionServices::HasGameType() const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules && rules->HasSelectedGameType();
}

HvWString AfterActionServices::GetGameTypeName() const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetSelectedGameTypeName() : HvWString();
}

HvString AfterActionServices::GetGameTypeFileName() const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetGameTypeFile() : HvString();
}

std::vector<AfterActionAward> AfterActionServices::GetAwards() const
{
    std::vector<AfterActionAward> out;
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    // The manager is tested in the loop condition, so without one the list stays empty. Null
    // entries are skipped, which means a position in the result need not match the manager's
    // index.
    for (int32_t i = 0; rules && i < rules->GetTripleCount(); ++i)
        if (const OrlRulesMgr::Triple* t = rules->GetTriple(i)) out.push_back({t->v[0], t->v[1], t->v[2]});
    return out;
}

void AfterActionServices::BackupAwards()
{
    if (OrlRulesMgr* rules = OrlRulesMgr::Existing()) rules->CopyTriplesToBackup();
}

void AfterActionServices::RestoreAwards()
{
    if (OrlRulesMgr* rules = OrlRulesMgr::Existing()) rules->CopyTriplesFromBackup();
}

// Tries three sources in turn: the local unit's roster, the simulation's player team, then the led
// soldier. Ids are appended without clearing, and the last two steps look at whether members is
// empty, so it must come in empty. A known local unit returns true even when its roster has no one
// in it.
bool AfterActionServices::GetLocalTeam(std::vector<int32_t>& members) const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    int32_t company = 0, platoon = 0, team = 0;
    if (rules && rules->GetLocalUnit(company, platoon, team)) {
        const int32_t n = rules->GetTeamMemberCount(company, platoon, team);
        for (int32_t m = 0; m < n; ++m) members.push_back(rules->GetTeamMemberId(company, platoon, team, m));
        return true;
    }
    // The mission's end already dropped the local fire-team entries: the
    // soldiers of the player's team, in the simulation's order.
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    // The list's head and tail are markers, not soldiers: the walk starts after one and stops at
    // the other. Without a simulation c starts null, so sim is not touched.
    for (IOrlSimController* c = sim ? sim->GetListHead()->GetNextObject() : nullptr; c && c != sim->GetListTail();
         c = c->GetNextObject()) {
        ISimHuman* h = c->IsHuman() ? c->GetSimHuman() : nullptr;
        if (h && h->IsInPlayerTeam()) members.push_back(c->GetObjectId());
    }
    // A mission without fire teams (training): the soldier the player led.
    IOrlSimController* subject = sim && members.empty() ? sim->GetSubjectInterface() : nullptr;
    if (subject && subject->GetSimHuman()) members.push_back(subject->GetObjectId());
    return !members.empty();
}

// Difficulties 0, 1 and 2 ask for 50, 60 and 70; every other value, unexpected ones included, asks
// for 100.
int32_t AfterActionServices::GetAccuracyThreshold() const
{
    switch (OrlScreenServices::Get().GetDifficulty()) {
    case 0: return 50;
    case 1: return 60;
    case 2: return 70;
    default: return 100;
    }
}

// The text handed back is the rules file name, unchanged; no folder or extension is added here.
std::string AfterActionServices::GetEndMovie() const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? std::string(rules->GetRulesFileName().CStr()) : std::string();
}

// Group 1 is also the group GetServerPlayer looks up, so the two must change together.
bool AfterActionServices::IsServerRole() const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules && rules->IsLocalPlayerOfGroup(1);
}

void AfterActionServices::CaptureMissionStats() { OrlScreenServices::Get().CaptureMissionStats(); }

void AfterActionServices::EvaluateMissionAwards()
{
    if (OrlSimulationMgr* sim = OrlSimulationMgr::Existing()) sim->AwardCampaignMedals();
}

AfterActionMission AfterActionServices::GetCurrentMission() const
{
    AfterActionMission out;
    OrlDataMgr* data = OrlDataMgr::Existing();
    if (!data) return out;
    const MissionFile* m = data->GetCurrentMission();
    out.fileName = HvString(m->name.CStr());
    // An id of 0 or more picks a line from the text table; a negative one means the record's own
    // literal name. The sign is tested before the cast, because -1 as unsigned would become
    // 4294967295.
    out.missionName = m->missionNameId >= 0 ? OrlRulesMgr::Text(uint32_t(m->missionNameId)) : HvWString(m->missionName.CStr());
    out.mapName = m->mapNameId >= 0 ? OrlRulesMgr::Text(uint32_t(m->mapNameId)) : HvWString(m->mapName.CStr());
    // The record's one outfit list, "AvailableOutfits", is what winning the
    // mission unlocks.
    for (const HvFileName& outfit : m->availableOutfits) out.unlockedOutfits.emplace_back(outfit.CStr());
    return out;
}

int32_t AfterActionServices::GetCampaignMissionCount() const
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    return data ? data->GetCampaign()->missions.Count() : 0;
}

HvString AfterActionServices::GetCampaignMissionFile(int32_t index) const
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    // With five missions the indexes 0 to 4 are valid, while -1 and 5 give an empty name.
    if (!data || index < 0 || index >= data->GetCampaign()->missions.Count()) return HvString();
    return HvString(data->GetCampaign()->missions[index].file.CStr());
}

void AfterActionServices::UnlockMission(const HvString& fileName)
{
    if (OrlDataMgr* data = OrlDataMgr::Existing()) data->UnlockMission(HvFileName(fileName));
}

void AfterActionServices::UnlockOutfit(const HvString& fileName)
{
    if (OrlDataMgr* data = OrlDataMgr::Existing()) data->UnlockOutfit(HvFileName(fileName));
}

// Without a data manager this returns false and leaves out as it was.
bool AfterActionServices::FindBestTime(const HvString& mission, BestTimeRecord& out) const
{
    const OrlDataMgr* data = OrlDataMgr::Existing();
    return data && data->FindBestTime(mission, out);
}

void AfterActionServices::SetBestTime(const HvString& mission, const HvString& player, float seconds)
{
    if (OrlDataMgr* data = OrlDataMgr::Existing()) data->RecordBestTime(mission, player, seconds);
}

void AfterActionServices::SaveBestTimes()
{
    if (OrlDataMgr* data = OrlDataMgr::Existing()) data->SaveBestTimes();
}

// Both outputs are filled from the same record or, on false, neither is touched.
bool AfterActionServices::GetMissionStats(int32_t objectId, ShooterData& gunfire, ShooterData& explosives) const
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    const ShooterRecord* r = data ? data->GetShooterTable().Get(objectId) : nullptr;
    if (!r) return false;
    gunfire = r->gunfire;
    explosives = r->explosives;
    return true;
}

HvWString AfterActionServices::GetHitBy(int32_t objectId) const
{
    OrlDataMgr* data = OrlDataMgr::Existing();
    const ShooterRecord* r = data ? data->GetShooterTable().Get(objectId) : nullptr;
    return r ? r->name : HvWString();
}

// Walks the simulation's list as GetLocalTeam does, but takes every human, whatever the team. The
// entry is added first and filled in place, so the helper gets a fresh one.
std::vector<AfterActionSoldier> AfterActionServices::ListSoldiers() const
{
    std::vector<AfterActionSoldier> out;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!sim) return out;
    for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != sim->GetListTail();
         c = c->GetNextObject()) {
        ISimHuman* h = c->IsHuman() ? c->GetSimHuman() : nullptr;
        if (!h) continue;
        out.emplace_back();
        AaDescribe(*c, *h, out.back());
    }
    return out;
}

bool AfterActionServices::FindSoldier(int32_t objectId, AfterActionSoldier& out) const
{
    const OrlObjectMgr* objects = OrlObjectMgr::Existing();
    OrlSimController* c = objects ? objects->FindSimController(objectId) : nullptr;
    // No IsHuman test is made here; a null human is what turns other objects away.
    ISimHuman* h = c ? c->GetSimHuman() : nullptr;
    if (!h) return false;
    AaDescribe(*c, *h, out);
    return true;
}

HvString AfterActionServices::GetPlayerName() const
{
    const OrlOptions* options = OrlScreenServices::Get().GetOptions();
    return options ? options->playerName : HvString("");
}

int32_t AfterActionServices::GetSaveCount() const
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    return state ? state->GetSaveCount() : 0;
}

int32_t AfterActionServices::GetLoadCount() const
{
    const OrlStateMgr* state = OrlStateMgr::Existing();
    return state ? state->GetLoadCount() : 0;
}

HvString AfterActionServices::GetJournalFileName() const
{
    const HvGameStateMgr* state = HvGameStateMgr::Existing();
    return state ? state->GetJournalOutputName().GetFileName() : HvString();
}

std::string AfterActionServices::GetReplayFolder() const
{
    const HvGameStateMgr* state = HvGameStateMgr::Existing();
    const HvGameDirectories* dirs = state ? state->GetDirectories() : nullptr;
    // The fallback folder goes through the same conversion as the configured one, so callers get a
    // host path either way.
    return dirs ? core::ToHostPath(dirs->currentReplayFolder.CStr()) : core::ToHostPath("data\\save\\replay");
}

// A replay is a journal read back: the file becomes the journal's input name, whereas
// GetJournalFileName reports the output name.
void AfterActionServices::SetReplayFile(const HvString& fileName)
{
    if (HvGameStateMgr* state = HvGameStateMgr::Existing()) {
        HvFileName name(fileName);
        state->SetJournalInputName(name);
    }
}

bool AfterActionServices::IsSinglePlayer() const
{
    // The mode sits in bits 16 to 23 of the state word, so 0x00010000 gives 1 and counts as single
    // player, while 0x00020000 does not. The mask keeps higher bits out of the comparison.
    return ((OrlScreenServices::Get().GetState() >> 16) & 0xFFu) == 1;
}

bool AfterActionServices::IsJournalRecording() const
{
    const HvNetworkMgr* net = HvNetworkMgr::Existing();
    return net && net->IsRecording();
}

void AfterActionServices::ShareState() { OrlScreenServices::Get().ShareState(); }

void AfterActionServices::StopMusic(bool fade)
{
    if (OrlSoundMgr* sound = OrlSoundMgr::Existing()) sound->StopMusic(fade);
}

std::tm AfterActionServices::Now() const { return MissionStatsHtml::LocalNow(); }

// The -1 for no network lets a loop from 0 up to and including this index run zero times.
int32_t AfterActionServices::GetHighestPlayerIndex() const
{
    const HvNetworkMgr* net = HvNetworkMgr::Existing();
    return net ? net->GetHighestUserIndex() : -1;
}

// The slot is only the lookup position; the id handed back is the player's systemID, which callers
// should not assume equals it. An empty slot returns false and leaves both outputs alone.
bool AfterActionServices::GetPlayer(int32_t slot, int8_t& id, HvString& name) const
{
    const HvNetworkMgr* net = HvNetworkMgr::Existing();
    const HvPlayerInfo* info = net ? net->GetUserInfo(slot) : nullptr;
    if (!info) return false;
    id = info->systemID;
    name = info->username;
    return true;
}

// Here -1 means there is no rules manager to ask, since 0 could be taken for a player.
int32_t AfterActionServices::GetServerPlayer() const
{
    const OrlRulesMgr* rules = OrlRulesMgr::Existing();
    return rules ? rules->GetGroupPlayer(1) : -1;
}
