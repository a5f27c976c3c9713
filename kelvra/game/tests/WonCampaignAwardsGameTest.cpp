// A campaign's last mission played to its end: the sample yard mission, run
// from the command line as a campaign mission whose team holds the player's
// soldier with a career. The mission's end judges the awards (the kills award
// from the career's kills, the completion, restriction and service awards of
// the campaign's last mission), and the debriefing page shows them on the
// soldier's row. Each run is made in a child process.
#include <gtest/gtest.h>

#include <cstring>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "data/CampaignFile.h"
#include "data/CampaignStateFile.h"
#include "data/OrlDataMgr.h"
#include "dinput/DInput.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameStateMgr.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimController.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/ISimHuman.h"
#include "ui/components/HvContainer.h"
#include "ui/components/HvRootContainer.h"
#include "ui/OrlUIMgr.h"

namespace {

constexpr int32_t kAwardMessage = 447;
constexpr int32_t kKinds = 5;

struct Awards {
    int32_t loaded = 0, bound = 0, difficulty = -1, playerAlive = 0, debriefing = 0, playerId = -1, finalKind = 0;
    // The values posted for the player's soldier, by kind (0: none).
    int32_t posted[kKinds] = {};
    int32_t messages = 0;
    // The medal pictures of his row on the debriefing page: shown, frame.
    int32_t shown[kKinds] = {}, frame[kKinds] = {};
};

HvComponent* Child(HvComponent* c, const char* name)
{
    HvContainer* box = c ? c->AsContainer() : nullptr;
    return box ? box->FindComponent(name) : nullptr;
}

Awards PlayLastCampaignMission(bool final)
{
    Awards out;
    OrlGameMgr& game = TheGame();
    OrlDataMgr* data = OrlDataMgr::Existing();
    OrlStateMgr* states = OrlStateMgr::Existing();
    OrlRulesMgr* rules = OrlRulesMgr::Existing();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!data || !states || !rules || !sim) return out;
    // A campaign of two missions; the one played is the last, or the first.
    CampaignFile* campaign = data->GetCampaign();
    while (campaign->missions.Count() < 2) campaign->missions.Append(CampaignMission{});
    CampaignStateFile* state = data->NewCampaignState();
    state->missionIndex = final ? 1 : 0;
    state->noSaves = 1;
    state->noCasualties = 1;
    PersistentActor& member = state->currentTeam.members[0];
    HvFileName actorFile("rifleman.atr");
    actorFile.Resolve();
    out.loaded = actorFile.IsFound() && member.LoadActor(actorFile, true) ? 1 : 0;
    member.present = 1;
    member.kills = 45;
    member.missionsPlayed = 1;
    data->SetCurrentCampaignState(state);
    data->SetCampaignMode(true);

    MessageRecorder rec;
    rec.Listen({kAwardMessage});
    UseFixedStepClock();
    g_HvRandom.Seed(5);
    dinput::ScriptedInput::Clear();
    states->StoreCommandLine("-mission mission\\yard.mis -toe mission\\training.toe");
    states->ParseCommandLine();
    game.SelectInitialState();
    for (int32_t t = 0; t < 800; ++t) {
        PlayFrame();
        // The player's soldier ("Red 1"), as the game tracks him.
        const OrlObjectMgr* objects = OrlObjectMgr::Existing();
        if (OrlSimController* player = objects ? objects->FindSimController(states->GetTrackedObjectA()) : nullptr) {
            ISimHuman* h = player->GetSimHuman();
            out.playerId = player->GetObjectId();
            out.bound = h && h->GetCampaignRecord() == &member ? 1 : 0;
            out.playerAlive = player->IsDisabled() ? 0 : 1;
        }
        if (HvGameStateMgr::Level3(states->GetCurrentState()) == 7 && t > 10) break;
    }
    for (int32_t t = 0; t < 10; ++t) PlayFrame();
    out.finalKind = HvGameStateMgr::Level3(states->GetCurrentState());
    rec.Stop();
    out.difficulty = rules->GetDifficulty();
    for (const RecordedMessage& m : rec.seen) {
        if (m.longs.size() != 3) continue;
        ++out.messages;
        if (m.longs[0] == out.playerId && m.longs[1] >= 0 && m.longs[1] < kKinds) out.posted[m.longs[1]] = m.longs[2];
    }
    HvRootContainer* root = HvUIRoot();
    HvComponent* page = root ? root->FindComponent("AFTER_ACTION") : nullptr;
    out.debriefing = root && root->IsScreenOpen(HvWString("AFTER_ACTION")) ? 1 : 0;
    // The player's soldier is the first of his team's rows.
    HvComponent* medals = Child(Child(page, "SOLDIER_BOX"), "MEDAL_DISPLAY0");
    for (int32_t k = 0; k < kKinds; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "MEDALS%d", k);
        if (HvComponent* a = Child(medals, name)) {
            out.shown[k] = a->IsVisible() ? 1 : 0;
            out.frame[k] = int32_t(a->frameIndex);
        }
    }
    return out;
}

// The kills award's value for 45 career kills: (t3, t2, t1) by difficulty.
int32_t KillsValue(int32_t difficulty)
{
    static constexpr int32_t kThresholds[3][3] = {{60, 40, 20}, {120, 80, 40}, {180, 120, 60}};
    if (difficulty < 0 || difficulty > 2) return 0;
    for (int32_t i = 0; i < 3; ++i)
        if (45 >= kThresholds[difficulty][i]) return 3 - i;
    return 0;
}

TEST(CampaignAwards, TheLastMissionsAwardsAreJudgedAndShownOnTheDebriefingPage)
{
    TheGame();
    for (const bool final : {true, false}) {
        SCOPED_TRACE(final ? "the campaign's last mission" : "its first mission");
        Awards a;
        ASSERT_TRUE(RunInChild([final] { return PlayLastCampaignMission(final); }, a));
        std::printf("campaign awards (%s): difficulty %d, player %d alive %d, messages %d, posted %d %d %d %d %d\n",
                    final ? "last" : "first", a.difficulty, a.playerId, a.playerAlive, a.messages, a.posted[0],
                    a.posted[1], a.posted[2], a.posted[3], a.posted[4]);
        ASSERT_EQ(a.loaded, 1) << "the team record's actor file";
        ASSERT_EQ(a.finalKind, 7) << "the mission ended";
        ASSERT_GE(a.playerId, 0);
        EXPECT_EQ(a.bound, 1) << "the player's soldier plays as the campaign team's record";
        EXPECT_EQ(a.debriefing, 1) << "the debriefing page shows";
        const int32_t kills = KillsValue(a.difficulty);
        ASSERT_GT(kills, 0);
        const int32_t want[kKinds] = {kills, 0, final ? 2 : 0, final ? a.difficulty + 1 : 0,
                                      final && a.playerAlive ? a.difficulty + 1 : 0};
        for (int32_t k = 0; k < kKinds; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(a.posted[k], want[k]) << "the award message of this kind";
            EXPECT_EQ(a.shown[k], want[k] > 0 ? 1 : 0) << "the debriefing page's medal";
            if (want[k] > 0) {
                EXPECT_EQ(a.frame[k], want[k] - 1) << "the medal's picture is its level";
            }
        }
    }
}

} // namespace
