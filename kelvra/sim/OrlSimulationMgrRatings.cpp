// The simulation manager's combat skill ratings and campaign awards.
//
// A rating is the actor's skill plus a third of the company's best leader's
// level, less 2 for a soldier in a bad state, plus the difficulty's
// adjustment, clamped to 0..8. Awards are judged at the end of a mission
// against thresholds by difficulty and posted by the server as message 447.
#include "data/ActorFile.h"
#include "data/ShooterData.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/ISimRatingRules.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/SimServerPost.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"

namespace {

constexpr int32_t kPenalty = 2;
constexpr float kLeaderShare = 0.33333334f;

float Clamp8(float v) { return v > 8.0f ? 8.0f : (v < 0.0f ? 0.0f : v); }
int32_t Clamp8(int32_t v) { return v > 8 ? 8 : (v < 0 ? 0 : v); }

bool Penalised(SimHuman& h) { return h.QueryStateA(); }

bool UsesAltMotionSet(SimHuman& h) { return h.motion && h.motion->altMotionSet != 0; }

} // namespace

// Levels run from 3 (highest) to 1, and thresholds must be in falling order to match. The result
// is the highest level that count reaches and held lies below, or 0 for nothing new. With {60, 40,
// 20}, a count of 45 gives 2 to a soldier holding 1 and 0 to one already holding 2. A count of 70
// with nothing held gives 3 at once, without passing through the lower levels.
int32_t OrlSimulationMgr::JudgeAward(int32_t count, int32_t held, const int32_t (&thresholds)[3])
{
    if (count >= thresholds[0] && held < 3) return 3;
    if (count >= thresholds[1] && held < 2) return 2;
    if (count >= thresholds[2] && held < 1) return 1;
    return 0;
}

// Null, something other than a soldier, or a soldier without an actor record counts as level 0.
// The clamp comes after the penalty, so a leadership of 1 in a bad state gives 0, not -1.
int32_t OrlSimulationMgr::GetLeadershipLevel(IOrlSimController* human)
{
    SimHuman* h = dynamic_cast<SimHuman*>(human);
    const ActorFile* actor = h ? h->GetActorRecord() : nullptr;
    if (!actor) return 0;
    return Clamp8(actor->leadership - (Penalised(*h) ? kPenalty : 0));
}

// The company's leader is searched for once and kept in h.leaderCache, but his level is read
// afresh on each call, so a change in his state shows at once. A leader of level 6 is worth about
// 2.0. Without a leader the bonus is 0.
float OrlSimulationMgr::GetLeaderBonus(SimHuman& h)
{
    // The cached leader stays until he is disabled, even if someone better joins the company. If a
    // search finds nobody the cache stays null, and the next call walks the company again.
    if (!h.leaderCache || h.leaderCache->IsDisabled()) {
        h.leaderCache = nullptr;
        ISimRatingRules* rules = ISimRatingRules::Installed();
        OrlObjectMgr* objects = OrlObjectMgr::Existing();
        if (rules && objects) {
            const int32_t side = h.GetIndex(), company = h.GetCompanyIndex();
            // Starting at 0 with a strict comparison means a member of level 0 is never taken as
            // leader, and that the first of two equals stays.
            int32_t kept = 0;
            const int32_t platoons = rules->GetPlatoonCount(side, company);
            for (int32_t p = 0; p < platoons; ++p) {
                const int32_t members = rules->GetMemberCount(side, company, p);
                for (int32_t m = 0; m < members; ++m) {
                    int32_t id = -1;
                    if (!rules->GetMember(side, company, p, m, id)) continue;
                    // Through the controller: a soldier has two IOrlSimController bases, so
                    // a cast from the game object straight to that interface finds none.
                    SimHuman* member = dynamic_cast<SimHuman*>(objects->FindSimController(id));
                    if (!member || !member->GetActorRecord()) continue;
                    // Compared by its level, kept by its raw leadership.
                    if (GetLeadershipLevel(static_cast<OrlSimController*>(member)) > kept) {
                        h.leaderCache = member;
                        kept = member->GetActorRecord()->leadership;
                    }
                }
            }
        }
    }
    return h.leaderCache ? static_cast<float>(GetLeadershipLevel(static_cast<OrlSimController*>(h.leaderCache))) * kLeaderShare : 0.0f;
}

// The sum is clamped only at the end, so the steps before may leave the range. Weapon 7 with a
// level 6 leader makes 9.0, the penalty brings it to 7.0, and the result is 7.0; clamping earlier
// would have given 6.0.
float OrlSimulationMgr::Rating(IOrlSimController* human, bool weapon, bool penalty)
{
    SimHuman* h = dynamic_cast<SimHuman*>(human);
    const ActorFile* actor = h ? h->GetActorRecord() : nullptr;
    if (!actor) return 0.0f;
    float v = static_cast<float>(weapon ? actor->weapon : actor->stealth) + GetLeaderBonus(*h);
    if (penalty && Penalised(*h)) v -= static_cast<float>(kPenalty);
    if (ISimRatingRules* rules = ISimRatingRules::Installed()) {
        const ISimRatingRules::Adjustments a = rules->GetAdjustments();
        const bool alt = UsesAltMotionSet(*h);
        // Only difficulties 0 and 2 carry an adjustment; any other value leaves the rating as it
        // is.
        switch (rules->GetDifficulty()) {
        case 0: v += static_cast<float>(alt ? a.altSetAdjust0 : a.standardSetAdjust0); break;
        case 2: v += static_cast<float>(alt ? a.altSetAdjust2 : a.standardSetAdjust2); break;
        default: break;
        }
    }
    return Clamp8(v);
}

int32_t OrlSimulationMgr::GetWeaponSkillLevel(IOrlSimController* human)
{
    ISimRatingRules* rules = ISimRatingRules::Installed();
    // The expert rule answers before the soldier is looked at, so it gives 8 even for a null
    // human.
    if (rules && rules->IsExpertWeaponSkill()) return 8;
    // The soldier's own bad state is left out here, unlike in GetWeaponSkill. The fraction is cut
    // off, not rounded: 6.67 becomes 6.
    return static_cast<int32_t>(Rating(human, true, false));
}

float OrlSimulationMgr::GetWeaponSkill(IOrlSimController* human) { return Rating(human, true, true); }

float OrlSimulationMgr::GetStealthSkill(IOrlSimController* human) { return Rating(human, false, true); }

// The receiver reads the parameters by position: soldier id, kind, value. AwardCampaignMedals uses
// kind 0 for kills, 1 for accuracy, 2 for campaign flags, 3 for the final mission and 4 for full
// service.
void OrlSimulationMgr::PostAward(IOrlSimController* soldier, int32_t kind, int32_t value)
{
    HvGameMessage* m = HvGameMessage::Create(kMsgAward);
    if (!m) return;
    m->AddParam(HvLong::Create(soldier->GetObjectId()));
    m->AddParam(HvLong::Create(kind));
    m->AddParam(HvLong::Create(value));
    SendFromServer(m, 1);
}

void OrlSimulationMgr::AwardCampaignMedals()
{
    ISimRatingRules* rules = ISimRatingRules::Installed();
    if (!rules) return;
    const int32_t difficulty = rules->GetDifficulty();
    // Missions are numbered from 0, so in a campaign of 15 the final one is number 14.
    const bool finalMission = rules->IsCampaignActive() && rules->GetPlayMode() == 1 &&
                              rules->GetCurrentMission() == rules->GetMissionCount() - 1;
    // The row is the difficulty and the columns are levels 3, 2 and 1, the falling order
    // JudgeAward needs.
    static constexpr int32_t kKills[3][3] = {{60, 40, 20}, {120, 80, 40}, {180, 120, 60}};
    static constexpr int32_t kMissions[3][3] = {{7, 5, 3}, {9, 7, 5}, {11, 9, 7}};
    // Guards the table rows: with a difficulty outside 0..2 the kill and accuracy awards are
    // skipped.
    const bool known = difficulty >= 0 && difficulty <= 2;
    for (IOrlSimController* c = listHead_.GetNextObject(); c && c != &listTail_; c = c->GetNextObject()) {
        ISimHuman* soldier = c->IsHuman() ? c->GetSimHuman() : nullptr;
        ISimRatingRules::Career career;
        if (!soldier || !rules->GetCareer(*soldier, career)) continue;
        const ShooterData* guns = soldier->GetBulletStats();
        const ShooterData* blasts = soldier->GetBlastStats();
        if (known) {
            // The career total is joined by this mission's gunfire and blast kills; a missing
            // record counts as none.
            const int32_t kills =
                career.careerKills + (guns ? guns->kills : 0) + (blasts ? blasts->kills : 0);
            if (int32_t v = JudgeAward(kills, career.killAwardLevel, kKills[difficulty])) PostAward(c, 0, v);
            // Whole percent, cut off: 7 hits from 9 shots give 77. Without shots it is 0, which
            // also avoids the division by zero.
            const int32_t accuracy = guns && guns->shots ? guns->hits * 100 / guns->shots : 0;
            if (accuracy >= rules->GetAccuracyThreshold()) {
                // The mission just played is added: 4 fought before makes 5, enough for level 2 at
                // difficulty 0.
                if (int32_t v = JudgeAward(career.missionsFought + 1, career.accuracyAwardLevel,
                                           kMissions[difficulty]))
                    PostAward(c, 1, v);
            }
        }
        if (!finalMission) continue;
        PostAward(c, 3, difficulty + 1);
        if (int32_t flags = rules->GetCampaignFlagCount(); flags > 0) PostAward(c, 2, flags);
        // Full service needs a soldier still standing, while kinds 2 and 3 go to disabled ones
        // too.
        if (!c->IsDisabled() && career.missionsServed + 1 >= rules->GetMissionCount())
            PostAward(c, 4, difficulty + 1);
    }
}

// Each human's record is built anew and replaces the one held under his object id, so repeated
// calls do not add figures up. Entries for ids no longer in the list stay in the table.
void OrlSimulationMgr::CopyShooterStatistics(ShooterTable& table)
{
    for (IOrlSimController* c = listHead_.GetNextObject(); c && c != &listTail_; c = c->GetNextObject()) {
        ISimHuman* h = c->IsHuman() ? c->GetSimHuman() : nullptr;
        if (!h) continue;
        ShooterRecord record;
        if (const ShooterData* gun = h->GetBulletStats()) record.gunfire = *gun;
        if (const ShooterData* blast = h->GetBlastStats()) record.explosives = *blast;
        if (const HvWString* hitBy = h->GetLastAttackerName()) record.name = *hitBy;
        if (ShooterRecord* held = table.Get(c->GetObjectId())) *held = record;
        else table.Insert(c->GetObjectId(), record);
    }
}
