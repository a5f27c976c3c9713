// The soldier's bullet hits through the sample combat model: regions by
// bone, the power left by body part and armour, the damage gate, shots of no
// effect, the wound-count rule, kill chances and their adjustments on a
// seeded generator, and the attacker and kill bookkeeping.
#include <gtest/gtest.h>

#include <cmath>

#include "LogCapture.h"
#include "SimHumanHitKit.h"
#include "data/CombatModelFile.h"
#include "foundation/HvRandom.h"

using namespace SimHumanCombat;

namespace {

constexpr float kArmour0 = 1.5f; // the sample's armoured chest factor, level 0

} // namespace

TEST_F(SoldierHitTest, RegionsOfTheSampleCombatModelByBone)
{
    const CombatModelFile& m = *OrlDataMgr::Existing()->GetCombatModel();
    struct Case {
        int32_t bone;
        float factor, loss;
        bool armoured;
    };
    const Case cases[] = {
        {1, 1.2f, 0.2f, true},   {2, 1.2f, 0.2f, true},   {3, 1.5f, 0.3f, true},   {4, 1.5f, 0.3f, true},
        {5, 4.0f, 0.3f, false},  {6, 4.0f, 0.3f, false},  {7, 4.0f, 0.3f, false},  {8, 0.5f, 0.1f, false},
        {11, 0.5f, 0.1f, false}, {9, 0.4f, 0.1f, false},  {10, 0.4f, 0.1f, false}, {12, 0.4f, 0.1f, false},
        {13, 0.4f, 0.1f, false}, {14, 0.6f, 0.15f, false}, {18, 0.6f, 0.15f, false}, {15, 0.4f, 0.15f, false},
        {16, 0.4f, 0.15f, false}, {17, 0.4f, 0.15f, false}, {19, 0.4f, 0.15f, false}, {20, 0.4f, 0.15f, false},
        {21, 0.4f, 0.15f, false},
    };
    for (const Case& c : cases) {
        const HitRegion r = RegionOf(m, c.bone);
        EXPECT_TRUE(r.known) << c.bone;
        EXPECT_FLOAT_EQ(r.factor, c.factor) << c.bone;
        EXPECT_FLOAT_EQ(r.penetrationLoss, c.loss) << c.bone;
        EXPECT_EQ(r.armoured, c.armoured) << c.bone;
    }
    LogCapture log;
    for (int32_t bone : {0, 22, 255}) {
        const HitRegion r = RegionOf(m, bone);
        EXPECT_FALSE(r.known);
        EXPECT_FALSE(r.armoured);
        EXPECT_FLOAT_EQ(r.factor, 1.5f) << "an unknown bone hurts like the chest";
        EXPECT_NE(log.Text().find("CombatModelFile: Unknown bone index " + std::to_string(bone) + " passed"),
                  std::string::npos);
    }
}

TEST_F(SoldierHitTest, PowerLeftByBodyPartAndArmourThroughTheSampleM16)
{
    // At 10 m the M16's kill term is far above 2000: the bullet leaves with
    // power - Ac / 2000 - C.
    struct Case {
        int32_t bone;
        int32_t armour;
        float left;
    };
    const Case cases[] = {
        {1, 0, 1.0f - 1.5f / 2000 - 0.2f},  {3, 0, 1.0f - 1.5f / 2000 - 0.3f},  {7, 0, 1.0f - 1.5f / 2000 - 0.3f},
        {8, 0, 1.0f - 1.5f / 2000 - 0.1f},  {13, 0, 1.0f - 1.5f / 2000 - 0.1f}, {18, 0, 1.0f - 1.5f / 2000 - 0.15f},
        {21, 0, 1.0f - 1.5f / 2000 - 0.15f}, {3, 3, 1.0f - 0.3f / 2000 - 0.3f}, {7, 2, 1.0f - 0.6f / 2000 - 0.3f},
        {3, 9, 1.0f - 0.3f / 2000 - 0.3f}, // a level beyond 3 takes level 3
    };
    for (const Case& c : cases) {
        actor.armorLevel = c.armour;
        const size_t before = Reports().size();
        EXPECT_NEAR(Shoot(Gun("m16.gun"), c.bone), c.left, 1e-5f) << c.bone << " armour " << c.armour;
        ASSERT_EQ(Reports().size(), before + 1);
        const HitMessages::Entry r = Reports().back();
        EXPECT_EQ(r.ints[0], 7u);
        EXPECT_EQ(r.ints[1], uint32_t(c.bone));
        EXPECT_TRUE(r.ints[2] == kKilled || r.ints[2] == kBullet) << r.ints[2];
        EXPECT_NEAR(r.vectors[0].x, 0.05f, 1e-6f);
        EXPECT_NEAR(r.vectors[0].y, -0.02f, 1e-6f);
        EXPECT_NEAR(r.vectors[0].z, 0.1f, 1e-6f);
        EXPECT_NEAR(r.vectors[1].Length(), 1.0f, 1e-5f) << "the way back to the shooter, in the bone's frame";
    }
    // A bullet that comes in with half its power: E about 1250, below 2000.
    actor.armorLevel = 0;
    const float e = 0.5f * (0.8f * 936.04f + 0.002f * 936.04f * 936.04f - kArmour0);
    EXPECT_NEAR(Shoot(Gun("m16.gun"), 3, nullptr, 10.0f, 0.5f), 0.5f - (1.0f - (e / 2000 - kArmour0 / 2000 - 0.3f)),
                1e-4f);
}

TEST_F(SoldierHitTest, TheDamageGateRefusesWithoutAReport)
{
    struct Case {
        const char* what;
        bool player;
        bool noDamage, superman, teamSuperman;
        bool damageEnabled;
        int32_t playerCompany, aiCompany;
        bool hit;
    };
    const Case cases[] = {
        {"damage disabled", false, false, false, false, false, -100, -100, false},
        {"no-damage rule", false, true, false, false, true, -100, -100, false},
        {"superman, player's soldier", true, false, true, false, true, -100, -100, false},
        {"superman, AI soldier", false, false, true, false, true, -100, -100, true},
        {"teamsuperman, player's team", false, false, false, true, true, 1, -100, false},
        {"teamsuperman, another team", false, false, false, true, true, -100, 1, true},
        {"teamsuperman, no controller", false, false, false, true, true, -100, -100, true},
        {"nothing set", true, false, false, false, true, -100, -100, true},
    };
    for (const Case& c : cases) {
        human->SetAIControlled(c.player ? 0 : 1);
        rules.noDamage = c.noDamage;
        rules.superman = c.superman;
        rules.teamSuperman = c.teamSuperman;
        human->damageEnabled = c.damageEnabled;
        teams.playerCompany = c.playerCompany;
        teams.aiCompany = c.aiCompany;
        const size_t before = Reports().size();
        const float left = Shoot(Gun("m16.gun"), 3);
        EXPECT_EQ(Reports().size(), before + (c.hit ? 1 : 0)) << c.what;
        if (!c.hit) {
            EXPECT_EQ(left, 0.0f) << c.what;
        }
        // Falls and blasts pass the same gate.
        const size_t falls = Reports().size();
        human->ApplyFallHit(15, true);
        EXPECT_EQ(Reports().size(), falls + (c.hit ? 1 : 0)) << c.what;
    }
}

TEST_F(SoldierHitTest, AShotOfNoEffectStopsTheBulletAndReports0x82)
{
    // Kill term 1.5 on the chest is the armour factor: E = 0.
    EXPECT_EQ(Shoot(Gun("armour.gun"), 3), 0.0f);
    EXPECT_EQ(LastFlags(), uint32_t(kNoEffect | kBullet));
    // A gun of no power anywhere, and an id that names no gun.
    EXPECT_EQ(Shoot(Gun("blank.gun"), 9), 0.0f);
    EXPECT_EQ(LastFlags(), uint32_t(kNoEffect | kBullet));
    EXPECT_EQ(Shoot(uint16_t(9999), 9), 0.0f);
    EXPECT_EQ(LastFlags(), uint32_t(kNoEffect | kBullet));
    EXPECT_EQ(Reports().size(), 3u);
    EXPECT_EQ(human->woundCount, 0) << "the shooter's side applies nothing";
}

TEST_F(SoldierHitTest, TheWoundCountKillsAtOrAboveTheSkillLevel)
{
    // Kill term 1.5 on the head (F = 4): R is negative, only the wound count
    // can kill.
    struct Case {
        int32_t wounds, skill;
        bool killed;
    };
    const Case cases[] = {
        {0, 8, false}, {7, 8, false}, {8, 8, true},
        {9, 8, true}, // campaign wounds above the skill level still kill
        {0, 0, true}, {3, 2, true}, {1, 2, false},
    };
    for (const Case& c : cases) {
        human->woundCount = c.wounds;
        actor.weapon = c.skill;
        EXPECT_GT(Shoot(Gun("armour.gun"), 7), -10.0f);
        EXPECT_EQ(LastFlags(), uint32_t(c.killed ? kKilled : kBullet)) << c.wounds << " wounds, skill " << c.skill;
    }
}

TEST_F(SoldierHitTest, KillChancesOnASeededGenerator)
{
    // Kill term 8 on the head (F = 4): R = 0.5 before the adjustments.
    struct Case {
        const char* what;
        bool arcade;
        int32_t difficulty;
        bool enemy;
        float chance;
    };
    const Case cases[] = {
        {"veteran", false, 1, false, 0.5f},
        {"arcade", true, 1, false, 0.25f},
        {"arcade beats recruit", true, 0, false, 0.25f},
        {"recruit, friendly victim", false, 0, false, 0.25f},
        {"recruit, enemy victim", false, 0, true, 0.5f},
        {"elite", false, 2, false, 0.5f},
    };
    for (const Case& c : cases) {
        rules.arcade = c.arcade;
        rules.difficulty = c.difficulty;
        motion->altMotionSet = c.enemy ? 1 : 0;
        g_HvRandom.Seed(1234);
        int kills = 0;
        constexpr int kShots = 600;
        for (int i = 0; i < kShots; ++i) {
            Shoot(Gun("eight.gun"), 7);
            if (LastFlags() == kKilled) ++kills;
        }
        EXPECT_NEAR(kills / float(kShots), c.chance, 0.06f) << c.what;
    }
}

TEST_F(SoldierHitTest, KillsCreditTheShooterOnce)
{
    actor.weapon = 0; // every effective hit kills
    SimHuman* enemy = Shooter(2);
    enemy->SetAIControlled(0); // a player
    Shoot(Gun("m16.gun"), 3, enemy);
    EXPECT_EQ(LastFlags(), uint32_t(kKilled));
    EXPECT_EQ(enemy->shooterDataA.hits, 1);
    EXPECT_EQ(enemy->shooterDataA.kills, 1);
    EXPECT_EQ(enemy->shooterDataA.friendlyKills, 0);
    EXPECT_EQ(human->killerId, 20);
    EXPECT_TRUE(*human->GetLastAttackerName() == HvWString(u"Sniper"));
    auto kill = recorder->Of(kMsgKillReport);
    ASSERT_EQ(kill.size(), 1u);
    EXPECT_EQ(kill[0].ints, (std::vector<uint32_t>{7u, 20u}));
    teams.notes.clear();

    // Killed again while dead: a report, no statistics, no kill report.
    human->currentState.deathTime = 1.0f;
    Shoot(Gun("m16.gun"), 3, enemy);
    EXPECT_EQ(LastFlags(), uint32_t(kKilled));
    EXPECT_EQ(enemy->shooterDataA.hits, 1);
    EXPECT_EQ(enemy->shooterDataA.kills, 1);
    EXPECT_EQ(recorder->Of(kMsgKillReport).size(), 1u);
    EXPECT_TRUE(teams.notes.empty());
    human->currentState.deathTime = FLT_MAX;

    // A friend of the same company, both AI: a friendly kill without a kill
    // report; both controllers hear of it.
    SimHuman* friendSoldier = Shooter(1, 21);
    Shoot(Gun("m16.gun"), 7, friendSoldier);
    EXPECT_EQ(friendSoldier->shooterDataA.hits, 0) << "hits count only on another company";
    EXPECT_EQ(friendSoldier->shooterDataA.friendlyKills, 1);
    EXPECT_EQ(friendSoldier->shooterDataA.kills, 0);
    EXPECT_EQ(recorder->Of(kMsgKillReport).size(), 1u);
    EXPECT_EQ(teams.notes, (std::vector<std::string>{"kill 1 of 7", "killed 1 friend by 21"}));

    // A wound: the victim's controller hears of the hit.
    teams.notes.clear();
    actor.weapon = 8;
    Shoot(Gun("armour.gun"), 7, enemy);
    EXPECT_EQ(LastFlags(), uint32_t(kBullet));
    EXPECT_EQ(enemy->shooterDataA.hits, 2);
    EXPECT_EQ(teams.notes, (std::vector<std::string>{"hit 1"}));

    // Spared by the roll while dead: the report and nothing else.
    teams.notes.clear();
    human->currentState.deathTime = 1.0f;
    Shoot(Gun("armour.gun"), 7, enemy);
    EXPECT_EQ(LastFlags(), uint32_t(kBullet));
    EXPECT_EQ(enemy->shooterDataA.hits, 2);
    EXPECT_TRUE(teams.notes.empty());
    human->currentState.deathTime = FLT_MAX;
}
