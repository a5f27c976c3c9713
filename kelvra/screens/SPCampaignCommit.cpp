// The campaign commit of the after-action page: a won campaign mission
// becomes progress once (careers, awards of the survivors, the wounded
// healed, the state moved to the next mission and saved).
//
// Decisions:
// - The state's "previous mission index" is its highestMission field, the
//   index before the last advance (-1 before the first).
// - A current index the campaign's mission list cannot follow (negative, or
//   at or past its last mission) does not move: the state is saved as after
//   the last mission, so no index past the list is ever stored.
#include "screens/SPAfterAction.h"

#include "data/ActorFile.h"
#include "data/CampaignStateFile.h"
#include "screens/AfterActionServices.h"
#include "screens/OrlScreenServices.h"

namespace {

// The record's own fields into a history entry (whose actor pointer is
// never used, so no actor file is loaded for it).
void AaCopyIntoHistory(const PersistentActor& from, PersistentActor& to)
{
    to.weapon = from.weapon;
    to.stamina = from.stamina;
    to.stealth = from.stealth;
    to.leadership = from.leadership;
    to.fileName = from.fileName;
    if (from.present && from.actor) {
        to.weapon = from.actor->weapon;
        to.stamina = from.actor->stamina;
        to.stealth = from.actor->stealth;
        to.leadership = from.actor->leadership;
        to.fileName = from.actor->GetFileName();
    }
    to.recordValue1 = from.recordValue1;
    to.present = from.present;
    for (int i = 0; i < 9; ++i) to.awardLevels[i] = from.awardLevels[i];
    for (int i = 0; i < 22; ++i) to.recordBytes[i] = from.recordBytes[i];
    to.recordValue2 = from.recordValue2;
    to.shotsFired = from.shotsFired;
    to.kills = from.kills;
    to.hits = from.hits;
    to.missionsPlayed = from.missionsPlayed;
    to.accurateMissions = from.accurateMissions;
}

constexpr int32_t kAaKilled = 2;

} // namespace

void SPAfterAction::CommitCampaignProgress()
{
    if (campaignProgressPending) {
        AddMissionToCareer();
        ApplyMissionAwards();
        ResetWoundedMembers();
        if (campaignFinished_) OrlScreenServices::Get().SaveCampaignState();
        else AdvanceCampaign();
    }
    campaignProgressPending = false;
}

void SPAfterAction::AddMissionToCareer()
{
    AfterActionServices& aa = AfterActionServices::Get();
    const int32_t threshold = aa.GetAccuracyThreshold();
    for (const AfterActionSoldier& s : aa.ListSoldiers()) {
        if (!s.member) continue;
        ShooterData g, e;
        aa.GetMissionStats(s.objectId, g, e);
        const int32_t rate = g.shots == 0 ? 0 : int32_t(g.hits) * 100 / int32_t(g.shots);
        PersistentActor& m = *s.member;
        m.hits += g.hits;
        m.shotsFired += g.shots;
        m.kills += int32_t(g.kills) + int32_t(e.kills);
        m.missionsPlayed += 1;
        if (rate >= threshold) m.accurateMissions += 1;
    }
}

void SPAfterAction::ApplyMissionAwards()
{
    AfterActionServices& aa = AfterActionServices::Get();
    for (const AfterActionAward& award : aa.GetAwards()) {
        AfterActionSoldier s;
        if (award.index < 0 || award.index >= kAwards || !aa.FindSoldier(award.objectId, s)) continue;
        // A soldier killed in the mission earns nothing for it.
        if (s.dead || !s.member) continue;
        s.member->awardLevels[award.index] = award.level;
    }
}

void SPAfterAction::ResetWoundedMembers()
{
    CampaignStateFile* state = OrlScreenServices::Get().GetCampaignState();
    if (!state) return;
    for (PersistentActor& m : state->currentTeam.members) {
        if (!m.present || m.recordValue1 == kAaKilled) continue;
        m.recordValue1 = 0;
        for (uint8_t& b : m.recordBytes) b = 0;
        m.recordValue2 = 0;
    }
}

void SPAfterAction::AdvanceCampaign()
{
    OrlScreenServices& services = OrlScreenServices::Get();
    CampaignStateFile* state = services.GetCampaignState();
    if (!state) return;
    const int32_t count = AfterActionServices::Get().GetCampaignMissionCount();
    if (state->missionIndex >= -1 && state->missionIndex < count - 1) {
        state->highestMission = state->missionIndex;
        state->missionIndex += 1;
        const int32_t index = state->missionIndex;
        // Grown up to the index whatever the history held before.
        while (state->teams.Count() <= index)
            if (state->teams.Append(CampaignTeam()) < 0) break;
        if (index < state->teams.Count()) {
            CampaignTeam& entry = state->teams[index];
            for (int32_t i = 0; i < CampaignTeam::kMembers; ++i)
                AaCopyIntoHistory(state->currentTeam.members[i], entry.members[i]);
            entry.usedActors = state->currentTeam.usedActors;
            entry.teamName = state->currentTeam.teamName;
        }
    }
    services.SaveCampaignState();
}
