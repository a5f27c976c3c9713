// Combat skill ratings and campaign awards as tables, over soldiers made by
// the object manager and rules given through ISimRatingRules.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "SampleMapSim.h"
#include "LogCapture.h"
#include "SimTestEnv.h"
#include "data/ActorFile.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "framework/OrlMessageMgr.h"
#include "sim/ISimRatingRules.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"

namespace {

// Answers the manager's rule questions from plain fields, so a test sets a field and the next
// rating or award call sees it. The company is one platoon whose soldiers are the ids in members,
// whatever company or platoon is asked for.
struct FakeRules : ISimRatingRules {
    int32_t difficulty = 1;
    Adjustments adjustments;
    bool expert = false;
    std::vector<int32_t> members; // one platoon of the company
    int32_t threshold = 50, playMode = 1, currentMission = 0, missionCount = 3, flags = 0;
    bool campaign = false;
    std::map<int32_t, Career> careers;

    int32_t GetDifficulty() override { return difficulty; }
    Adjustments GetAdjustments() override { return adjustments; }
    bool IsExpertWeaponSkill() override { return expert; }
    int32_t GetPlatoonCount(int32_t, int32_t) override { return 1; }
    int32_t GetMemberCount(int32_t, int32_t, int32_t) override { return int32_t(members.size()); }
    // The index is used unchecked, so callers stay below GetMemberCount. The id is handed out even
    // when no such object exists any more, which the deleted leader test relies on.
    bool GetMember(int32_t, int32_t, int32_t, int32_t m, int32_t& id) override
    {
        id = members[size_t(m)];
        return true;
    }
    int32_t GetAccuracyThreshold() override { return threshold; }
    int32_t GetPlayMode() override { return playMode; }
    bool IsCampaignActive() override { return campaign; }
    int32_t GetCurrentMission() override { return currentMission; }
    int32_t GetMissionCount() override { return missionCount; }
    int32_t GetCampaignFlagCount() override { return flags; }
    // A soldier without an entry answers false and leaves out as it was. The awards test uses this
    // for soldier 3, who then gets nothing in any row.
    bool GetCareer(ISimHuman& soldier, Career& out) override
    {
        auto it = careers.find(soldier.GetObjectId());
        if (it == careers.end()) return false;
        out = it->second;
        return true;
    }
};

struct Award {
    int32_t id, kind, value;
    bool operator==(const Award& o) const { return std::tie(id, kind, value) == std::tie(o.id, o.kind, o.value); }
};

class RatingsTest : public ::testing::Test {
protected:
    // The object manager is left to sim->Release(), hence ownsObjects is false. SimHuman has to be
    // registered as a class before Soldier() can create one by its class id.
    void SetUp() override
    {
        env.ownsObjects = false;
        env.classes->Register(SimHuman::kClassId, &SimHuman::Create);
        ASSERT_NO_FATAL_FAILURE(StartSimulation(states, sim));
        ISimRatingRules::Install(&rules);
        OrlMessageMgr::GetInstance()->RegisterProcessor(
            OrlSimulationMgr::kMsgAward, new HvGameMessageHandler<RatingsTest>(this, &RatingsTest::OnAward), 5, true);
    }
    // The handler and the rules point into this fixture, so both are taken out before the managers
    // go. The listed soldiers leave the manager's list while it still exists.
    void TearDown() override
    {
        OrlMessageMgr::GetInstance()->UnregisterProcessor(OrlSimulationMgr::kMsgAward, this);
        ISimRatingRules::Install(nullptr);
        for (SimHuman* h : listed) sim->UnregisterController(h);
        sim->Release();
        states->Release();
    }
    void OnAward(HvGameMessage* m)
    {
        awards.push_back({int32_t(m->GetParamU32(0)), int32_t(m->GetParamU32(1)), int32_t(m->GetParamU32(2))});
    }
    // Makes a soldier through the object manager, so that the ids in rules.members can be resolved
    // to it. It is not in the simulation's list until List() is called. The skills live in an
    // ActorFile the fixture owns, and the soldier only points to it.
    SimHuman* Soldier(int32_t id, int32_t weapon, int32_t stealth, int32_t leadership)
    {
        actors.push_back(std::make_unique<ActorFile>());
        ActorFile& a = *actors.back();
        a.weapon = weapon;
        a.stealth = stealth;
        a.leadership = leadership;
        SimHuman* h = dynamic_cast<SimHuman*>(env.objects->CreateGameObject(SimHuman::kClassId, id, 0));
        EXPECT_NE(h, nullptr);
        h->actorRecord = &a;
        h->index = 1;
        h->companyIndex = 0;
        return h;
    }
    void List(SimHuman* h)
    {
        sim->RegisterController(h);
        listed.push_back(h);
    }

    LogCapture capture;
    SimTestEnv env;
    HvGameStateMgr* states = nullptr;
    OrlSimulationMgr* sim = nullptr;
    FakeRules rules;
    // Held by unique_ptr so that a record keeps its address when the vector grows; the soldiers
    // keep raw pointers to them.
    std::vector<std::unique_ptr<ActorFile>> actors;
    std::vector<SimHuman*> listed;
    std::vector<Award> awards;
};

// This wound bit takes 2 off weapon skill, stealth skill and a leader's level, but leaves
// GetWeaponSkillLevel alone.
constexpr uint32_t kBadState = 0x10000000u;

OrlSimController* C(SimHuman* h) { return h; }

TEST_F(RatingsTest, RatingsAddTheLeaderAndTheDifficultyAndStayWithin0And8)
{
    SimHuman* leader = Soldier(1, 3, 3, 6);
    SimHuman* s = Soldier(2, 5, 1, 1);
    rules.members = {2, 1};
    // A leader of leadership 6 gives 2.0.
    EXPECT_FLOAT_EQ(sim->GetLeaderBonus(*s), 6 * 0.33333334f);
    EXPECT_EQ(s->leaderCache, leader);
    EXPECT_FLOAT_EQ(sim->GetWeaponSkill(C(s)), 7.0f);
    EXPECT_EQ(sim->GetWeaponSkillLevel(C(s)), 7);
    // The leader in a bad state: its level is 4.
    leader->currentState.woundBits = kBadState;
    EXPECT_FLOAT_EQ(sim->GetLeaderBonus(*s), 4 * 0.33333334f);
    leader->currentState.woundBits = 0;

    // Every row's leader is soldier 1, who adds 2.0. In the penalty row weapon gives 5 + 2 - 2 = 5
    // and stealth 1 + 2 - 2 = 1, while the level stays 5 + 2 = 7. With skill 4, difficulty 0 takes
    // the first adjustment, 4 + 2 - 1 = 5, or the second with the alternative motion set, 4 + 2 +
    // 2 = 8. Difficulty 2 standard takes the third, 4 + 2 - 3 = 3.
    struct Row {
        const char* what;
        int32_t weapon, stealth;
        bool bad;
        int32_t difficulty;
        ISimRatingRules::Adjustments adjust;
        bool alt;
        float weaponSkill, stealthSkill;
        int32_t level;
    } rows[] = {
        {"8 plus a leader stays 8", 8, 8, false, 1, {}, false, 8.0f, 8.0f, 8},
        {"penalty, stealth 1 rates 0", 5, 1, true, 1, {}, false, 5.0f, 1.0f, 7},
        {"difficulty 0 standard", 4, 4, false, 0, {-1, 2, 3, 4}, false, 5.0f, 5.0f, 5},
        {"difficulty 0 alternative", 4, 4, false, 0, {-1, 2, 3, 4}, true, 8.0f, 8.0f, 8},
        {"difficulty 2 standard", 4, 4, false, 2, {-1, 2, -3, 4}, false, 3.0f, 3.0f, 3},
        {"difficulty 1 adds nothing", 4, 4, false, 1, {-1, 2, -3, 4}, true, 6.0f, 6.0f, 6},
    };
    for (const Row& r : rows) {
        // The row's position is added to 10, so each soldier has its own id, clear of 1 and 2.
        SimHuman* h = Soldier(10 + int32_t(&r - rows), r.weapon, r.stealth, 1);
        rules.members = {1};
        rules.difficulty = r.difficulty;
        rules.adjustments = r.adjust;
        h->currentState.woundBits = r.bad ? kBadState : 0;
        ASSERT_NE(h->motion, nullptr);
        h->motion->altMotionSet = r.alt ? 1 : 0;
        EXPECT_FLOAT_EQ(sim->GetWeaponSkill(C(h)), r.weaponSkill) << r.what;
        EXPECT_FLOAT_EQ(sim->GetStealthSkill(C(h)), r.stealthSkill) << r.what;
        EXPECT_EQ(sim->GetWeaponSkillLevel(C(h)), r.level) << r.what;
    }
    // Expert skill lifts only the whole-number level to 8; the float rating stays at 5 + 2 = 7.
    rules.expert = true;
    rules.difficulty = 1;
    EXPECT_EQ(sim->GetWeaponSkillLevel(C(s)), 8);
    EXPECT_FLOAT_EQ(sim->GetWeaponSkill(C(s)), 7.0f);
}

TEST_F(RatingsTest, TheFirstLeaderOfTheHighestLevelStays)
{
    Soldier(1, 1, 1, 10);          // level 8, kept value 10
    // Leadership 9 also counts as level 8, but it is compared with the kept raw 10, so the first
    // soldier stays leader.
    SimHuman* b = Soldier(2, 1, 1, 9);
    SimHuman* s = Soldier(3, 1, 1, 1);
    rules.members = {1, 2, 3};
    sim->GetLeaderBonus(*s);
    EXPECT_EQ(s->leaderCache->GetObjectId(), 1);
    // A penalised member is compared by its reduced level but keeps its raw
    // leadership: 7 - 2 = 5 beats 0, then nobody beats the kept 7.
    rules.members = {2, 3};
    b->actorRecord = actors[1].get();
    actors[1]->leadership = 7;
    b->currentState.woundBits = kBadState;
    // A cached leader who is still fit is used without a search, so the cache is emptied to make
    // the changed members count.
    s->leaderCache = nullptr;
    sim->GetLeaderBonus(*s);
    EXPECT_EQ(s->leaderCache, b);
    // A disabled leader is searched again.
    s->leaderCache->currentState.deathTime = 1.0f;
    rules.members = {3};
    sim->GetLeaderBonus(*s);
    EXPECT_EQ(s->leaderCache, s); // the soldier itself is a candidate like any other
}

// A deleted leader leaves no pointer behind: the next rating looks again
// (it read the freed soldier before).
TEST_F(RatingsTest, ADeletedLeaderIsNotReadAgain)
{
    SimHuman* leader = Soldier(1, 3, 3, 6);
    SimHuman* s = Soldier(2, 5, 1, 1);
    List(leader);
    List(s);
    rules.members = {1, 2};
    EXPECT_FLOAT_EQ(sim->GetLeaderBonus(*s), 6 * 0.33333334f);
    ASSERT_EQ(s->leaderCache, leader);
    // The leader is about to be deleted, so it must leave both this list and the manager's first,
    // or TearDown would unregister a freed soldier.
    listed.erase(listed.begin());
    sim->UnregisterController(leader);
    // Deleted at once (76, as the server's own), with its last reference.
    HvGameMessage* gone = HvGameMessage::Create(HvGameObjectMgr::kMsgDeleteNow);
    gone->AddParam(HvLong::Create(1));
    OrlMessageMgr::GetInstance()->Dispatch(gone, false);
    gone->Release();
    ASSERT_EQ(env.objects->GetGameObject(1), nullptr);
    EXPECT_EQ(s->leaderCache, nullptr);
    // Id 1 is still in rules.members but no longer resolves to an object, so the search passes
    // over it and finds the soldier with leadership 1.
    EXPECT_FLOAT_EQ(sim->GetLeaderBonus(*s), 1 * 0.33333334f) << "the soldier itself leads now";
}

TEST_F(RatingsTest, AwardsByDifficultyAndCampaign)
{
    SimHuman* a = Soldier(1, 1, 1, 1);
    SimHuman* b = Soldier(2, 1, 1, 1);
    SimHuman* noCareer = Soldier(3, 1, 1, 1);
    List(a);
    List(b);
    List(noCareer);
    // Career and mission figures are added: 50 + 9 = 59 kills, and 4 earlier missions plus this
    // one make 5. Accuracy is 6 hits of 10 shots = 60, which meets a threshold of 60, so the limit
    // is inclusive. In the final mission kind 3 is worth the difficulty plus 1, and a dead soldier
    // still receives kinds 3 and 2. Awards are compared in order, soldier by soldier as listed.
    struct Row {
        const char* what;
        int32_t difficulty;
        ISimRatingRules::Career careerA, careerB;
        uint16_t killsA, shotsA, hitsA;
        bool finalMission;
        int32_t flags;
        bool bDead;
        std::vector<Award> expected;
    } rows[] = {
        {"59 kills at difficulty 0 give 2", 0, {0, 0, 50, 0, 0}, {}, 9, 0, 0, false, 0, false, {{1, 0, 2}}},
        {"award 3 held gives nothing", 0, {3, 0, 500, 0, 0}, {}, 0, 0, 0, false, 0, false, {}},
        {"no shot, no accuracy", 0, {0, 0, 0, 0, 9}, {}, 0, 0, 0, false, 0, false, {}},
        {"accuracy 60 at difficulty 1 after 5 missions", 1, {0, 0, 0, 0, 4}, {}, 0, 10, 6, false, 0, false,
         {{1, 1, 1}}},
        {"accuracy below the threshold", 1, {0, 0, 0, 0, 9}, {}, 0, 10, 4, false, 0, false, {}},
        {"final mission: completion, flags, service", 2, {0, 0, 0, 2, 0}, {0, 0, 0, 0, 0}, 0, 0, 0, true, 2, true,
         {{1, 3, 3}, {1, 2, 2}, {1, 4, 3}, {2, 3, 3}, {2, 2, 2}}},
        {"final mission without flags", 0, {0, 0, 0, 0, 0}, {0, 0, 0, 5, 0}, 0, 0, 0, true, 0, false,
         {{1, 3, 1}, {2, 3, 1}, {2, 4, 1}}},
    };
    for (const Row& r : rows) {
        awards.clear();
        rules.difficulty = r.difficulty;
        rules.threshold = r.difficulty == 0 ? 50 : r.difficulty == 1 ? 60 : 70;
        rules.careers = {{1, r.careerA}, {2, r.careerB}};
        // The soldiers are shared by all rows, so the counters start afresh and b's death time is
        // set again each time.
        a->shooterDataA = ShooterData();
        a->shooterDataA.kills = r.killsA;
        a->shooterDataA.shots = r.shotsA;
        a->shooterDataA.hits = r.hitsA;
        // Mission 2 of 3 is the last, counted from 0, in every row; only the campaign flag decides
        // whether the final awards are given.
        rules.campaign = r.finalMission;
        rules.currentMission = 2;
        rules.missionCount = 3;
        rules.flags = r.flags;
        b->currentState.deathTime = r.bDead ? 1.0f : FLT_MAX;
        sim->AwardCampaignMedals();
        // Awards travel as messages to OnAward, so the queue is run before the list is compared.
        OrlMessageMgr::GetInstance()->Update();
        EXPECT_EQ(awards, r.expected) << r.what;
    }
}

} // namespace
