// A pop-up target in the sample map's yard: lowered it lets bullets by and
// ignores blasts; message 427 raises it once (start and destroy sounds); the
// first bullet or blast knocks it down with one script notice; the save
// stream keeps whether it stands.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "DynamicPropKit.h"
#include "data/ExplosionData.h"
#include "sim/props/SimTarget.h"

namespace {

using dynkit::Recorder;

// The category here is "light" on purpose: the first test expects 4 all the same, so a target that
// took its category from this key would fail. Each sound has its own file name, which lets the
// tests count them apart in sounds.played.
const char* kTargetKeys = "collision2d=box\ncollision3d=box\ndestroycatagory=light\n"
                          "startSound=0:target_up.wav:0:0:\nstopSound=0:target_down.wav:0:0:\n"
                          "destroySound=0:target_ding.wav:0:0:\nhitSound=0:target_hit.wav:0:0:\n";

class TargetTest : public ::testing::Test, public dynkit::DynamicPropGame {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartDynamic()) << DataGameFolder::LogText();
        HvClassUtils::GetInstance()->Register(SimTarget::kClassId, &SimTarget::Create);
        // The plate is 0.1 deep in x, 0.8 wide in y and 1.6 high, so its broad face meets the
        // bullets, which fly along +x.
        AddModel("target.pob", dynkit::BoxModel("target", kTargetKeys, {-0.05f, -0.4f, 0}, {0.05f, 0.4f, 1.6f}));
    }
    SimTarget* Target(const char* nodeName = "1_target01<target>")
    {
        SimTarget* t = Make<SimTarget>(MapNode("target.pob", nodeName, {30, 40, 0}));
        if (t) Tick(*t); // the first tick plays what waits for it
        return t;
    }
    // Raises by message, addressed by the object id as first parameter. The blast and save tests
    // call Raise() directly instead.
    static void RaiseRequest(const SimTarget& t)
    {
        HvGameMessage* m = HvGameMessage::Create(SimTarget::kMsgRaise);
        m->AddParam(HvLong::Create(t.GetObjectId()));
        Post(m);
    }
    // BulletHit changes power in place, so the value returned is what the bullet has left: 0.8
    // stays 0.8 at a lowered target, 1.0 becomes 0 at a raised one.
    static float Bullet(SimTarget& t, float power)
    {
        t.BulletHit(nullptr, 0xFFFF, 0, 5.0f, HvVector3(0, 0, 1), HvVector3(-1, 0, 0), HvVector3(),
                    HvVector3(1, 0, 0), power);
        return power;
    }
    // googletest builds a new fixture for each test, so the notices and sounds gathered here start
    // empty every time.
    dynkit::Services services;
    dynkit::Sounds sounds;
};

TEST_F(TargetTest, IsIndestructibleWithOneHitPointWhateverItsKeySays)
{
    SimTarget* t = Target();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsTarget());
    EXPECT_EQ(t->destroyCategory, 4);
    EXPECT_EQ(t->hitPoints, 1.0f);
    EXPECT_EQ(t->queryFlags & 0x80u, 0u); // no destructible flag for the world's queries
    EXPECT_FALSE(t->raised);
    EXPECT_EQ(t->CurrentState().GetTypeId(), SimTargetState::kClassId);
}

TEST_F(TargetTest, ALoweredTargetLetsBulletsByAndIgnoresBlasts)
{
    SimTarget* t = Target();
    Recorder results(SimDynamic::kMsgHitResult);
    EXPECT_EQ(Bullet(*t, 0.8f), 0.8f);
    ExplosionData blast;
    blast.blastRadius = 7.0f;
    // Even a direct hit at radius 7, which gives an outcome on a raised target, must send nothing
    // here.
    t->BlastHit(nullptr, &blast, 0, true, false, true, true, 1.0f, HvVector3(), HvVector3(1, 0, 0), true);
    EXPECT_EQ(results.Count(), 0u);
    EXPECT_EQ(t->hitPoints, 1.0f);
}

TEST_F(TargetTest, RaisedOnceAndKnockedDownByTheFirstBullet)
{
    SimTarget* t = Target();
    RaiseRequest(*t);
    RaiseRequest(*t); // already standing: nothing more
    EXPECT_TRUE(t->raised);
    EXPECT_FALSE(t->reverse);
    EXPECT_TRUE(t->CurrentState().IsAnimating());
    // Still one of each after two requests: the second neither restarts the rise nor repeats its
    // sounds.
    EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), std::string("target_up.wav")), 1);
    EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), std::string("target_ding.wav")), 1);

    Recorder results(SimDynamic::kMsgHitResult);
    EXPECT_EQ(Bullet(*t, 1.0f), 0.0f); // stopped
    ASSERT_EQ(results.Count(), 1u);
    EXPECT_EQ(results.got[0].Word(2), 0x03u);
    // The simulation manager hands the outcome back: the target falls, the
    // scripts hear of it once, however often the outcome arrives.
    for (int i = 0; i < 2; ++i)
        t->ApplyHitResult(0, 0x03, HvVector3(0, 0, 1), HvVector3(-1, 0, 0), HvVector3(1, 0, 0));
    EXPECT_FALSE(t->raised);
    EXPECT_TRUE(t->reverse);
    EXPECT_EQ(t->hitPoints, 1.0f);
    // The notice carries the object id, so only this target's own fall is counted.
    EXPECT_EQ(std::count(services.notices.begin(), services.notices.end(),
                         "destroyed " + std::to_string(t->GetObjectId())),
              1);
    EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), std::string("target_down.wav")), 1);
    // Unlike the notice and the falling sound, the hit sound is not held to one: it plays again
    // for an outcome that finds the target already down.
    EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), std::string("target_hit.wav")), 2);
    EXPECT_FALSE(t->destroyed); // never destroyed for good

    // Down again, it can be raised again.
    RaiseRequest(*t);
    EXPECT_TRUE(t->raised);
}

TEST_F(TargetTest, ABlastKnocksARaisedTargetDownWhateverItsSize)
{
    const struct {
        float radius;
        bool direct, stunOnly;
        // The low digit is 5 for a blast, against 3 for a bullet. A direct hit adds 0x10; size
        // adds 0 at radius 3, 0x20 at 7 and 10, 0x40 at 10.5. So a direct hit at radius 10 gives
        // 0x05 + 0x10 + 0x20 = 0x35. A stun-only blast gives no outcome, however large or direct.
        int expected; // -1: no outcome
    } kCases[] = {{3.0f, false, false, 0x05}, {3.0f, true, false, 0x15}, {7.0f, false, false, 0x25},
                  {10.0f, true, false, 0x35}, {10.5f, false, false, 0x45}, {12.0f, true, true, -1}};
    int n = 0;
    for (const auto& c : kCases) {
        SimTarget* t = Target(("1_target" + std::to_string(++n) + "<target>").c_str());
        t->Raise();
        // Made anew for each case, so its count starts at zero and got[0] is this case's message.
        Recorder results(SimDynamic::kMsgHitResult);
        ExplosionData blast;
        blast.blastRadius = c.radius;
        blast.isStunOnly = c.stunOnly;
        t->BlastHit(nullptr, &blast, 0, c.direct, false, true, true, 1.0f, HvVector3(29, 40, 0.5f),
                    HvVector3(-1, 0, 0), false);
        if (c.expected < 0) {
            EXPECT_EQ(results.Count(), 0u) << c.radius;
            continue;
        }
        ASSERT_EQ(results.Count(), 1u) << c.radius;
        EXPECT_EQ(results.got[0].Word(2), uint32_t(c.expected)) << c.radius;
        EXPECT_EQ(results.got[0].vectors[5].x, -1.0f); // C is the direction again
    }
}

TEST_F(TargetTest, TheSaveStreamKeepsWhetherItStands)
{
    SimTarget* t = Target();
    // A new target is lowered, so only a raised one can show that the flag came through the
    // stream.
    t->Raise();
    std::ostringstream out(std::ios::binary);
    t->Write(out);
    SimTarget* u = Target("1_target02<target>");
    std::istringstream in(out.str(), std::ios::binary);
    u->Read(in);
    ASSERT_FALSE(in.fail()) << DataGameFolder::LogText();
    EXPECT_TRUE(u->raised);
    // One byte short is enough to fail the read, and the target must then stay lowered rather than
    // stand on half-read data.
    std::istringstream cut(out.str().substr(0, out.str().size() - 1), std::ios::binary);
    SimTarget* v = Target("1_target03<target>");
    v->Read(cut);
    EXPECT_TRUE(cut.fail());
    EXPECT_FALSE(v->raised);
    // Reset lowers the target even when its standing state came from a save.
    u->Reset();
    EXPECT_FALSE(u->raised);
}

} // namespace
