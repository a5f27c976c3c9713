// The soldier's blast and fall damage and the hit report applied: the three
// blast damage points, coefficient sets, stun-only blasts, the thrown
// direction, the fall's factors and wound counts, and every kind of report
// with its wounds, effects, sounds, cries, stun, death and campaign record.
#include <gtest/gtest.h>

#include <cfloat>
#include <map>
#include <set>

#include "SimHumanHitKit.h"
#include "data/CampaignStateFile.h"
#include "data/ExplosionData.h"
#include "foundation/HvRandom.h"

using namespace SimHumanCombat;

namespace {

// An explosion whose only live coefficient set gives kill term 10 at any
// distance (v = 10, k1 = 1).
ExplosionData Blast(int32_t liveSet, bool stunOnly = false, float k1 = 1.0f)
{
    // The other sets keep their default values, and the coefficient set test relies on those
    // giving no report.
    ExplosionData e;
    e.isStunOnly = stunOnly ? 1 : 0;
    e.sets[liveSet].v0 = 10.0f;
    e.sets[liveSet].k1 = k1;
    return e;
}

} // namespace

// Tests the two halves of damage apart. BlastHit and ApplyFallDamage work out a hit and send a
// report, which the recorder catches; ApplyHitReport turns a report into wounds, sounds and death.
// A soldier hit through BlastAt is therefore neither wounded nor dead afterwards.
class SoldierDamageTest : public SoldierHitTest {
protected:
    // Skips the choice of target points and hits the bone given. towards points from the soldier
    // to the blast, so the push in the report is its reverse: (-1, 0, 0) here becomes (1, 0, 0)
    // there.
    void BlastAt(const ExplosionData& e, int32_t bone, bool first, SimHuman* shooter = nullptr,
                 bool directional = false, bool inFront = true, bool inZone = false,
                 HvVector3 towards = HvVector3(-1.0f, 0.0f, 0.0f))
    {
        human->BlastHit(shooter, &e, static_cast<uint32_t>(bone), false, directional, inFront, inZone, nullptr, 3.0f,
                        HvVector3(5.0f, 6.0f, 7.0f), towards, first);
    }
    // Applies a report without a message. a is the hit point's offset from the bone, b the
    // direction of the push, and 545 the death motion that a fatal report hands to the motion
    // object.
    void Report(uint8_t bone, uint8_t flags, HvVector3 a = HvVector3(0.1f, 0.0f, 0.0f),
                HvVector3 b = HvVector3(0.0f, 0.0f, -1.0f))
    {
        human->ApplyHitReport(bone, flags, a, b, 545);
    }
    size_t Count(uint16_t id) const { return recorder->Of(id).size(); }
};

TEST_F(SoldierDamageTest, TheThreeTargetPointsAndTheirBones)
{
    human->aimPoint = HvVector3(1.0f, 2.0f, 1.7f);
    HvVector3 p;
    human->GetTargetPoint(&p, 0);
    EXPECT_EQ(p, human->aimPoint);
    EXPECT_EQ(human->GetTargetPointBone(0), 7u);
    EXPECT_EQ(human->GetTargetPointZone(2), 7u) << "the bone of the last point, whatever i is";
    // A fixed seed gives the same 800 draws on every run, so the lower bounds further down cannot
    // fail now and then by chance.
    g_HvRandom.Seed(99);
    std::map<uint32_t, int> upper, legs;
    for (int i = 0; i < 800; ++i) {
        // GetTargetPoint draws the bone and GetTargetPointBone reads back the last draw, so the
        // two calls must stay in this order.
        human->GetTargetPoint(&p, 1);
        ++upper[human->GetTargetPointBone(1)];
        human->GetTargetPoint(&p, 2);
        ++legs[human->GetTargetPointBone(2)];
    }
    // The size is checked before the loop because operator[] of a map adds a missing bone, which
    // would hide one that was never drawn.
    EXPECT_EQ(upper.size(), 7u);
    // An even spread over seven bones would be about 114 draws each, so 60 leaves plenty of room.
    for (uint32_t bone : {3u, 8u, 9u, 10u, 11u, 12u, 13u}) EXPECT_GT(upper[bone], 60) << bone;
    EXPECT_EQ(legs.size(), 7u);
    for (uint32_t bone : {15u, 16u, 17u, 19u, 20u, 21u}) EXPECT_GT(legs[bone], 25) << bone;
    // Two of eight draws make about 200 of the 800, against about 100 for each other leg bone; the
    // bound of 130 lies between the two.
    EXPECT_GT(legs[14], 130) << "the right thigh has two of the eight draws";
    EXPECT_EQ(human->GetTargetPointCount(), 3u);
}

TEST_F(SoldierDamageTest, CoefficientSetsByDirectionAndZone)
{
    struct Case {
        bool directional, inFront, inZone;
        int32_t set;
    };
    const Case cases[] = {
        {false, true, false, 0}, {false, false, true, 0}, {true, true, false, 0},
        {true, false, false, 1}, {true, true, true, 2},   {true, false, true, 3},
    };
    for (const Case& c : cases) {
        // Without direction the set is 0 whatever the other two flags say. With it, standing
        // outside the front counts 1 and standing in the zone counts 2, so behind and in the zone
        // gives set 3.
        EXPECT_EQ(BlastCoefficientSet(c.directional, c.inFront, c.inZone), c.set);
        // Only the chosen set carries power: a report from it, none from the others.
        for (int32_t live = 0; live < 4; ++live) {
            // Reports pile up over the whole test, so each blast is measured against the count
            // just before it.
            const size_t before = Reports().size();
            BlastAt(Blast(live), 7, false, nullptr, c.directional, c.inFront, c.inZone);
            EXPECT_EQ(Reports().size(), before + (live == c.set ? 1 : 0)) << c.set << " live " << live;
        }
    }
}

// Runs each kind of bone through a power that hurts and one that does not. The 0.1 that is lost in
// the chest armour still reports when the blast is stun only, and a stun-only blast does not kill
// even at skill 0, where an ordinary one does.
TEST_F(SoldierDamageTest, BlastsAtTheThreePointsReportStunAndKill)
{
    struct Case {
        const char* what;
        int32_t bone;
        bool first, stunOnly;
        float k1;
        int32_t skill;
        uint32_t flags; // 0xFFFF: no report
    };
    const Case cases[] = {
        {"head, first point, wounded", 7, true, false, 1.0f, 8, kBlast | kFirstPoint},
        {"chest, later point, killed by the wound rule", 3, false, false, 1.0f, 0, kBlast | kKilled},
        {"leg, killed", 16, true, false, 1.0f, 0, kBlast | kKilled | kFirstPoint},
        {"chest below its armour: nothing", 3, true, false, 0.1f, 0, 0xFFFF},
        {"leg without power: nothing", 16, true, false, 0.0f, 0, 0xFFFF},
        {"stun only below the armour", 3, false, true, 0.1f, 0, kBlast | kStunOnly},
        {"stun only, first point, never kills", 7, true, true, 1.0f, 0, kBlast | kStunOnly | kFirstPoint},
    };
    for (const Case& c : cases) {
        actor.weapon = c.skill;
        recorder->all.clear();
        // A head hit at kill term 10 (F = 4) has R = 0.6; seeded so the roll spares him.
        g_HvRandom.Seed(5);
        BlastAt(Blast(0, c.stunOnly, c.k1), c.bone, c.first);
        if (c.flags == 0xFFFF) {
            EXPECT_TRUE(Reports().empty()) << c.what;
            continue;
        }
        ASSERT_EQ(Reports().size(), 1u) << c.what;
        const HitMessages::Entry r = Reports()[0];
        EXPECT_EQ(r.ints[1], uint32_t(c.bone)) << c.what;
        // Whether the wounded head survives is a random roll, so this row accepts the flags with
        // or without kKilled. The other rows have one possible outcome and are compared exactly.
        if (c.skill == 8 && !c.stunOnly) {
            EXPECT_TRUE(r.ints[2] == c.flags || r.ints[2] == (c.flags | kKilled)) << c.what << " " << r.ints[2];
        } else {
            EXPECT_EQ(r.ints[2], c.flags) << c.what;
        }
        EXPECT_EQ(r.vectors[0], HvVector3(5.0f, 6.0f, 7.0f)) << "the blast centre";
        EXPECT_EQ(r.vectors[1], HvVector3(1.0f, 0.0f, 0.0f)) << "the push, away from the centre";
    }
}

// The angle between the push and his facing, here +y, decides: below pi/2 he is thrown forward
// (1), otherwise backward (2). Towards (1, -0.1, 0) the push is (-1, 0.1, 0), which leans slightly
// along +y and gives 1.
TEST_F(SoldierDamageTest, ThrownForwardOrBackwardByTheBlast)
{
    human->currentState.bodyDirection = HvVector3(0.0f, 1.0f, 0.0f);
    struct Case {
        HvVector3 towards;
        int32_t direction;
    };
    const Case cases[] = {
        {HvVector3(0.0f, -1.0f, 0.5f), 1},  // the blast behind him pushes him along his facing
        {HvVector3(0.0f, 1.0f, 0.0f), 2},   // facing the blast
        {HvVector3(1.0f, -0.1f, 0.0f), 1},
        {HvVector3(1.0f, 0.0f, 0.0f), 2},   // square across: not below pi/2
    };
    for (const Case& c : cases) {
        BlastAt(Blast(0), 7, true, nullptr, false, true, false, c.towards);
        EXPECT_EQ(human->blastDirection, c.direction) << c.towards.x << " " << c.towards.y;
    }
}

TEST_F(SoldierDamageTest, BlastBookkeepingCreditsTheShooter)
{
    actor.weapon = 0;
    SimHuman* enemy = Shooter(2);
    // A kill report goes out when one side is not AI controlled. The victim is, so the shooter
    // must not be for the count of 2 below.
    enemy->SetAIControlled(0);
    BlastAt(Blast(0), 16, true, enemy);
    BlastAt(Blast(0), 7, false, enemy);
    EXPECT_EQ(enemy->shooterDataB.hits, 1) << "hits count on the first point only";
    EXPECT_EQ(enemy->shooterDataB.kills, 2) << "the victim is not dead until the report is applied";
    EXPECT_EQ(enemy->shooterDataA.kills, 0) << "bullet statistics stay";
    EXPECT_EQ(human->killerId, 20);
    EXPECT_EQ(Count(kMsgKillReport), 2u);
    // The killer's controller hears of it; the victim's does not.
    EXPECT_EQ(teams.notes, (std::vector<std::string>{"kill 2 of 7", "kill 2 of 7"}));

    // A shooter of the victim's own company 1 is entered under friendlyKills and gets no hit, even
    // on the first point.
    SimHuman* friendSoldier = Shooter(1, 21);
    BlastAt(Blast(0), 7, true, friendSoldier);
    EXPECT_EQ(friendSoldier->shooterDataB.hits, 0);
    EXPECT_EQ(friendSoldier->shooterDataB.friendlyKills, 1);
    EXPECT_EQ(Count(kMsgKillReport), 2u) << "both AI: no kill report";

    // Sets the death time by hand in place of an applied fatal report, so that the next blast
    // finds him dead.
    human->currentState.deathTime = 1.0f;
    BlastAt(Blast(0), 7, true, enemy);
    EXPECT_EQ(enemy->shooterDataB.kills, 2) << "a dead soldier credits nobody";
}

TEST(SoldierFallTest, WeightFactorAndWoundCounts)
{
    // The factor runs in two straight pieces that meet at weight 13.5: a quarter less at 4 and a
    // quarter more at 24. The ends are not clamped, so weight 0 gives about 0.645 and weight 30
    // about 1.393.
    EXPECT_FLOAT_EQ(FallWeightFactor(4.0f), 0.75f);
    EXPECT_FLOAT_EQ(FallWeightFactor(13.5f), 1.0f);
    EXPECT_FLOAT_EQ(FallWeightFactor(24.0f), 1.25f);
    EXPECT_NEAR(FallWeightFactor(0.0f), 1.0f - 0.25f * (1.0f + 4.0f / 9.5f), 1e-6f);
    EXPECT_NEAR(FallWeightFactor(30.0f), 1.0f + 0.25f * (1.0f + 6.0f / 10.5f), 1e-6f);
    struct Case {
        float s;
        int32_t wounds;
    };
    // Up to and including 5 a fall costs nothing. Above that these values are one more than the
    // whole units over 5, so 7.9 gives 2 + 1 = 3 and 10 gives 6. Past 10 the result is -1, a fatal
    // fall and not a count.
    const Case cases[] = {{0.0f, 0}, {3.0f, 0}, {5.0f, 0}, {5.01f, 1}, {6.0f, 2}, {7.9f, 3},
                          {10.0f, 6}, {10.01f, -1}, {40.0f, -1}};
    for (const Case& c : cases) EXPECT_EQ(FallWoundCount(c.s), c.wounds) << c.s;
}

TEST_F(SoldierDamageTest, FallImpactBySkillWoundsTeamAndWeight)
{
    struct Case {
        const char* what;
        int32_t skill;
        uint32_t woundBits;
        // -100 matches no company in the test, while 1 is the victim's own and brings in the
        // factor of the player's team.
        int32_t playerCompany;
        float factor;
    };
    const Case cases[] = {
        {"skill 0", 0, 0, -100, 1.0f},
        {"skill 1", 1, 0, -100, 1.0f},
        {"skill 2", 2, 0, -100, 0.95f},
        {"skill 3", 3, 0, -100, 0.90f},
        {"two wounds", 0, 2u << 28, -100, 1.2f},
        {"the player's team", 0, 0, 1, 1.25f},
    };
    human->fallStartHeight = 9.8f;
    // The factor comes from the weight he really carries, so the table stays right if the
    // fixture's equipment changes.
    const float weight = FallWeightFactor(human->inventory.GetTotalWeight());
    for (const Case& c : cases) {
        actor.weapon = c.skill;
        // The wound factor reads the count in the top bits; no zone needs to be marked for it.
        human->currentState.woundBits = c.woundBits;
        teams.playerCompany = c.playerCompany;
        // A drop of 9.8: sqrt(1) x 9.8.
        EXPECT_NEAR(human->FallImpact(0.0f), 9.8f * c.factor * weight, 2e-3f) << c.what;
    }
    EXPECT_EQ(human->FallImpact(20.0f), 0.0f) << "landing above the start is no fall";
}

// A survivable fall sends one report for each wound and a fatal one sends a single report with
// kKilled, so the number of reports is the number of wounds.
TEST_F(SoldierDamageTest, FallsBecomeLegWoundsOrAFatalFall)
{
    uint8_t material[4] = {0, 0, 0, 0};
    struct Case {
        const char* what;
        float impact; // before the draw and the ground
        int32_t ground; // -1 no material
        int minWounds, maxWounds; // -1: fatal
    };
    const Case cases[] = {
        {"a short drop", 3.0f, -1, 0, 0},
        {"a hard landing", 7.5f, -1, 2, 4},
        {"on kind 10 ground", 7.5f, 10, 0, 0},
        {"on kind 7 ground", 7.5f, 7, 1, 3},
        {"fatal", 20.0f, -1, -1, -1},
        {"fatal on other ground", 20.0f, 3, -1, -1},
    };
    // The soldier's own factors: the impact of a 9.8 drop over 9.8.
    const float unit = human->FallImpact(human->fallStartHeight - 9.8f) / 9.8f;
    for (const Case& c : cases) {
        recorder->all.clear();
        // For -1 the cast stores 255, but the pointer set on the next line is then null and the
        // byte goes unread.
        material[0] = uint8_t(c.ground);
        human->floorMaterial = c.ground < 0 ? nullptr : material;
        // impact = sqrt(d / 9.8) x 9.8 x unit for a drop d.
        const float root = c.impact / (9.8f * unit);
        // Turns the wanted impact back into a height. With unit 1 an impact of 7.5 gives a root of
        // about 0.765, whose square times 9.8 is a drop of about 5.74.
        human->fallStartHeight = root * root * 9.8f;
        human->ApplyFallDamage(0.0f);
        const auto r = Reports();
        if (c.minWounds < 0) {
            ASSERT_EQ(r.size(), 1u) << c.what;
            EXPECT_EQ(r[0].ints[2], uint32_t(kFall | kKilled)) << c.what;
        } else {
            // A random draw inside ApplyFallDamage shifts the impact, so the same drop can give a
            // few wounds more or less and just the range is fixed.
            EXPECT_GE(int(r.size()), c.minWounds) << c.what;
            EXPECT_LE(int(r.size()), c.maxWounds) << c.what;
        }
        for (const auto& e : r) {
            EXPECT_TRUE(e.ints[1] == 15u || e.ints[1] == 19u) << "a calf";
            if (c.minWounds >= 0) {
                EXPECT_EQ(e.ints[2], uint32_t(kFall));
            }
            EXPECT_EQ(e.vectors[0], HvVector3(0.0f, 0.0f, 0.0f));
            EXPECT_EQ(e.vectors[1], HvVector3(0.0f, 0.0f, -1.0f));
        }
    }
    // A soldier who takes no damage sends nothing.
    recorder->all.clear();
    // The start height is still that of the fatal row, so the silence comes from this switch and
    // not from a harmless drop.
    human->damageEnabled = 0;
    human->ApplyFallDamage(0.0f);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SoldierDamageTest, ANoEffectReportChangesNothingWhileABulletReportHurts)
{
    // The no-effect bit wins over the bullet bit beside it.
    Report(3, kNoEffect | kBullet);
    EXPECT_EQ(human->woundCount, 0);
    EXPECT_EQ(human->currentState.woundBits, 0u);
    EXPECT_EQ(Count(kMsgImpactEffect), 0u);
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_EQ(human->woundSoundPlayed, 0);

    // The bullet alone: a wound, the impact effect at the hit point, one
    // wound sound, the wounded cry.
    human->currentState.position = HvVector3(10.0f, 20.0f, 0.0f);
    Report(3, kBullet);
    EXPECT_EQ(human->woundCount, 1);
    // One wound in the count bits, and bit 3 for the bone hit.
    EXPECT_EQ(human->currentState.woundBits, (1u << 28) | (1u << 3));
    ASSERT_EQ(Count(kMsgImpactEffect), 1u);
    HvVector3 bone;
    human->GetBoneWorldPosition(bone, 3);
    const HvVector3 at = recorder->Of(kMsgImpactEffect)[0].vectors[0];
    // The effect stands at the bone's world position plus the report's offset of 0.1 along x. He
    // was moved away from the origin first, so a point left in body coordinates would miss by 10
    // or 20.
    EXPECT_NEAR(at.x, bone.x + 0.1f, 1e-3f);
    EXPECT_NEAR(at.y, bone.y, 1e-3f);
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0].wave, "e_wound_whump.wav");
    EXPECT_EQ(sounds.played[0].room, 0xFFFF);
    EXPECT_EQ(human->wasWounded, 1);
    auto cries = recorder->Of(kMsgVoiceCry);
    ASSERT_EQ(cries.size(), 1u);
    EXPECT_EQ(cries[0].ints[0], 7u);
    EXPECT_EQ(cries[0].ints[1], uint32_t(kVoiceWounded));

    // A second bullet in the same frame: another effect, no second sound.
    Report(9, kBullet);
    EXPECT_EQ(Count(kMsgImpactEffect), 2u);
    // woundSoundPlayed is set by the first sound and holds back any further one until it is
    // cleared.
    EXPECT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(human->woundCount, 2);
}

TEST_F(SoldierDamageTest, TheWoundSoundOfAPlayersSoldier)
{
    human->SetAIControlled(0);
    Report(7, kBullet);
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0].wave, "e_avatar_whump.wav");
    // Blasts sound on their first point only, above the feet.
    human->woundSoundPlayed = 0;
    Report(7, kBlast);
    // A blast reports up to three points, so a sound for each of them would play up to three times
    // for one explosion.
    EXPECT_EQ(sounds.played.size(), 1u);
    Report(7, kBlast | kFirstPoint);
    ASSERT_EQ(sounds.played.size(), 2u);
    EXPECT_FLOAT_EQ(sounds.played[1].point.z, human->currentState.position.z + 0.75f);
}

TEST_F(SoldierDamageTest, AStunOnlyReportStunsWithoutAWound)
{
    clock->gameTime = 33.0f;
    // Actions and mode start out non-zero, so that the zeros checked below can only come from the
    // reset.
    human->currentState.actionFlags = 0x1C1;
    human->currentState.modeB = 2;
    Report(7, kBlast | kStunOnly | kFirstPoint);
    EXPECT_EQ(human->woundCount, 0);
    EXPECT_EQ(human->currentState.woundBits, 0u);
    EXPECT_EQ(human->holdActive, 1);
    EXPECT_FLOAT_EQ(human->holdStartTime, 33.0f);
    EXPECT_FLOAT_EQ(human->holdDuration, 4.0f);
    EXPECT_EQ(human->currentState.actionFlags, 0u) << "the actions are reset";
    EXPECT_EQ(human->currentState.modeB, 0u);
    EXPECT_EQ(Count(kMsgVoiceCry), 0u);
    EXPECT_FALSE(human->currentState.IsDead());
}

TEST_F(SoldierDamageTest, FallReportsAndDeath)
{
    clock->gameTime = 12.0f;
    // A fall without kKilled adds its wound but leaves out the cry and the impact effect, both of
    // which a bullet brings.
    Report(15, kFall);
    EXPECT_EQ(human->woundCount, 1);
    EXPECT_EQ(Count(kMsgVoiceCry), 0u) << "a survivable fall cries not";
    EXPECT_EQ(Count(kMsgImpactEffect), 0u);

    Report(19, kFall | kKilled);
    EXPECT_EQ(human->woundCount, 2);
    EXPECT_EQ(Count(kMsgImpactEffect), 0u);
    auto cries = recorder->Of(kMsgVoiceCry);
    ASSERT_EQ(cries.size(), 1u);
    EXPECT_EQ(cries[0].ints[1], uint32_t(kVoiceKilled));
    EXPECT_FLOAT_EQ(human->currentState.deathTime, 12.0f);
    EXPECT_EQ(motion->deathMotion, 545);

    // Killed again later: the wound counts, the cry and the time do not.
    clock->gameTime = 14.0f;
    // Reports for a dead man are still applied. The wound count goes on to 3, while the death time
    // keeps the 12 of the first fatal report instead of moving to 14.
    Report(7, kBullet | kKilled);
    EXPECT_EQ(human->woundCount, 3);
    EXPECT_EQ(Count(kMsgVoiceCry), 1u);
    EXPECT_FLOAT_EQ(human->currentState.deathTime, 12.0f);
}

TEST_F(SoldierDamageTest, APlayersDeathAndTheTriggerHeld)
{
    human->SetAIControlled(0);
    human->currentState.triggerHeld = 1;
    human->attachedEffectActive = 1;
    // The report carries kKilled and no kind of hit, so everything checked below hangs on the
    // death itself.
    Report(7, kKilled);
    EXPECT_EQ(human->currentState.triggerHeld, 0);
    EXPECT_EQ(Count(415), 1u) << "the trigger is released";
    EXPECT_EQ(sounds.deathSounds, 1);
    ASSERT_FALSE(sounds.played.empty());
    EXPECT_EQ(sounds.played.back().wave, "e_avatar_whump.wav");
    EXPECT_EQ(human->attachedEffectActive, 0);
    EXPECT_TRUE(human->currentState.IsDead());
}

// The larger horizontal part of b, seen from his facing of +x, picks the side: against him 0,
// along him 1, towards +y 2, towards -y 3. Height is ignored, so (-1, 0.5, 3) is still 0, and so
// is a purely vertical b.
TEST_F(SoldierDamageTest, TheRunOverReactionDirection)
{
    human->currentState.bodyDirection = HvVector3(1.0f, 0.0f, 0.0f);
    struct Case {
        HvVector3 b;
        int32_t direction;
    };
    const Case cases[] = {
        {HvVector3(-1.0f, 0.0f, 0.0f), 0},  {HvVector3(-1.0f, 0.5f, 3.0f), 0}, {HvVector3(1.0f, 0.0f, 0.0f), 1},
        {HvVector3(1.0f, -0.9f, 0.0f), 1},  {HvVector3(0.0f, -1.0f, 0.0f), 3}, {HvVector3(0.0f, 1.0f, 0.0f), 2},
        {HvVector3(0.0f, 0.0f, -1.0f), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HitReactionDirection(human->currentState.bodyDirection, c.b), c.direction) << c.b.x << " " << c.b.y;
        // Cleared for each row; a 1 left by the row before would hide a report that did not start
        // the reaction.
        motion->hitByVehicle = 0;
        Report(3, kRunOver, HvVector3(), c.b);
        EXPECT_EQ(motion->hitByVehicle, 1);
        EXPECT_EQ(motion->vehicleHitSide, c.direction);
    }
}

TEST_F(SoldierDamageTest, TheCampaignRecordFollowsWoundsAndDeath)
{
    // The record is lent to the soldier by address and dies with this test, so the pointer is
    // taken back at the end, before the teardown runs.
    PersistentActor record;
    human->campaignRecord = &record;
    EXPECT_EQ(human->GetCampaignRecord(), &record);
    Report(9, kBullet);
    EXPECT_EQ(record.recordValue2, 1);
    EXPECT_EQ(record.recordBytes[9], 1);
    EXPECT_EQ(record.recordValue1, 1) << "wounded";
    Report(200, kBullet); // a bone past the record's bytes marks none
    // The wound with bone 200 still raises the count; just the zone mark is left out, since the
    // index would fall outside recordBytes.
    EXPECT_EQ(record.recordValue2, 2);
    Report(3, kBullet | kKilled);
    EXPECT_EQ(record.recordValue1, 2) << "killed";
    Report(4, kBlast);
    EXPECT_EQ(record.recordValue1, 2) << "a killed record never goes back";
    // All four reports count, including the one with no zone and the one after his death.
    EXPECT_EQ(record.recordValue2, 4);
    human->campaignRecord = nullptr;
}

TEST_F(SoldierDamageTest, TheBlastCodeReachesTheThreePointsThroughTheProfile)
{
    actor.weapon = 8;
    const ExplosionData e = Blast(0);
    OrlBlastProfile profile;
    profile.frontRange = 50.0f;
    // The range is stored a second time as its square, 50 x 50, and the two must be changed
    // together. The charge, about 3.2 away, lies well inside it.
    profile.frontRangeSquared = 2500.0f;
    profile.explosion = &e;
    const HvVector3 origin = human->currentState.position + HvVector3(3.0f, 0.0f, 1.0f);
    // Forced: no world ray test stands between the charge and the body.
    human->ApplyBlast(nullptr, true, nullptr, origin, &profile, 1);
    const auto r = Reports();
    // One report for each target point, in the order head, upper body, leg. The first alone
    // carries kFirstPoint, which is what limits the hit count and the blast's sound to once per
    // explosion.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].ints[1], 7u);
    EXPECT_TRUE(r[0].ints[2] & kFirstPoint);
    const std::set<uint32_t> upper{3, 8, 9, 10, 11, 12, 13}, legs{14, 15, 16, 17, 19, 20, 21};
    EXPECT_TRUE(upper.count(r[1].ints[1])) << r[1].ints[1];
    EXPECT_TRUE(legs.count(r[2].ints[1])) << r[2].ints[1];
    for (int i = 1; i < 3; ++i) EXPECT_FALSE(r[i].ints[2] & kFirstPoint);
    for (const auto& e2 : r) EXPECT_EQ(e2.vectors[0], origin);

    // A profile of ranges alone carries no coefficients: no damage.
    recorder->all.clear();
    profile.explosion = nullptr;
    human->ApplyBlast(nullptr, true, nullptr, origin, &profile, 2);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SoldierDamageTest, TheSimulationManagerAppliesAHitReport)
{
    ASSERT_EQ(sim->PostInitialize(), 0);
    // A second soldier with id 40 is the target, so the wound can reach him only if the manager
    // looks him up by the id in the message.
    auto* other = dynamic_cast<SimHuman*>(OrlObjectMgr::Existing()->CreateGameObject(SimHuman::kClassId, 40, 0));
    ASSERT_NE(other, nullptr);
    HvGameMessage* m = HvGameMessage::Create(kMsgHitReport);
    // The message holds the victim's id and then the arguments of ApplyHitReport in the same
    // order: bone, flags, the two vectors and the death motion.
    m->AddParam(HvLong::Create(40));
    m->AddParam(HvUChar::Create(15));
    m->AddParam(HvUChar::Create(kFall));
    m->AddParam(HvFloat3::Create(HvVector3()));
    m->AddParam(HvFloat3::Create(HvVector3(0.0f, 0.0f, -1.0f)));
    m->AddParam(HvInt::Create(0));
    OrlMessageMgr::GetInstance()->PostAndRelease(m);
    // Nothing is updated between the post and this check, so the report has to be handled during
    // the post itself.
    EXPECT_EQ(other->woundCount, 1);
    EXPECT_EQ(other->currentState.woundBits, (1u << 28) | (1u << 15));
}
