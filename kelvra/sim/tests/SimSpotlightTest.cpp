// A searchlight in the sample map's yard, looking south at the platform's
// face (the wall at y = 20): it tracks the nearer of two soldiers in its
// beam, not one at the beam's far end; loses a soldier behind the wall and
// finds him again within 10 s, else turns back and sweeps on; loses at once
// a soldier outside its yaw limit; reads its limits and its beam; keeps its
// aim in the save stream.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "DynamicPropKit.h"
#include "FakeSessionRules.h"
#include "WorldFakeSimulation.h"
#include "sim/props/SimSpotlight.h"

namespace {

using dynkit::Recorder;

struct LightServices : dynkit::Services {
    bool GetLightProjection(HvNode*, float& spread, float& range) override
    {
        if (!projection) return false;
        spread = width;
        range = 20.0f;
        return true;
    }
    bool projection = true;
    float width = 4.0f;
};

// The player's soldier for the side filter.
struct PlayerSimulation : WorldFakeSimulation {
    IOrlSimController* GetSubjectInterface() override { return player; }
    IOrlSimController* player = nullptr;
};

const float kPi = 3.1415927f;

class SpotlightTest : public ::testing::Test, public dynkit::DynamicPropGame {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartDynamic()) << DataGameFolder::LogText();
        HvClassUtils::GetInstance()->Register(SimSpotlight::kClassId, &SimSpotlight::Create);
    }
    // The light at (70, 30) facing south (-y); its beam 1.0 up.
    SimSpotlight* Light(const char* limits = "basedirection=(30)\n", const char* nodeName = "1_light01<spotlight>")
    {
        auto* root = new HvNode;
        root->name = HvString(nodeName);
        root->propertyText = HvString("collision2d=box\ncollision3d=box\ndestroycatagory=indestructible\n");
        auto* tracking = new HvNode;
        tracking->name = HvString("<tracking>");
        tracking->propertyText = HvString(limits);
        tracking->SetLocalPosition(HvVector3(0, 0, 1));
        root->AddChild(tracking);
        root->SetLocalPosition(HvVector3(70, 30, 0));
        root->SetLocalRotationFromQuaternion(HvQuaternion(HvVector3(0, 0, 1), -kPi * 0.5f));
        root->UpdateWorld();
        nodes.emplace_back(root);
        SimSpotlight* s = Make<SimSpotlight>(root);
        if (s) Tick(*s);
        return s;
    }
    // The test soldiers have no skeleton: their "SpineMid" is their
    // position, so they stand with it where a spine would be, 1.0 up.
    SimHuman* SoldierAt(const HvVector3& at)
    {
        SimHuman* h = Soldier(at);
        Move(*h, at);
        return h;
    }
    static void Move(SimHuman& h, const HvVector3& at)
    {
        h.currentState.position = h.previousState.position = at;
        h.worldCentre = at;
        h.positionDirty = h.transformDirty = 0;
        h.SetRoom(HvSimScene::Get()->FindRoomAtPoint(at + HvVector3(0, 0, 1)));
        h.RelinkToVoxels();
    }
    void Track(SimSpotlight& s, const SimHuman& h)
    {
        HvGameMessage* m = HvGameMessage::Create(SimSpotlight::kMsgTrack);
        m->AddParam(HvLong::Create(s.GetObjectId()));
        m->AddParam(HvLong::Create(h.GetObjectId()));
        Post(m);
    }
    LightServices services;
    dynkit::Sounds sounds;
};

TEST_F(SpotlightTest, ReadsItsLimitsAndItsBeam)
{
    const struct {
        const char* line;
        float yaw, low, high; // degrees
    } kCases[] = {{"basedirection=(30)\n", 30, -60, 45},
                  {"basedirection=(10)(-20)(35)\n", 10, -20, 35},
                  {"basedirection=(10)(-20\n", 10, -60, 45},
                  {"nothing=here\n", 45, -60, 45}};
    int n = 0;
    for (const auto& c : kCases) {
        SimSpotlight* s = Light(c.line, ("1_light" + std::to_string(++n) + "<spotlight>").c_str());
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->IsSpotlight());
        EXPECT_NEAR(s->yawLimit, c.yaw * kPi / 180.0f, 1e-5f) << c.line;
        EXPECT_NEAR(s->pitchMin, c.low * kPi / 180.0f, 1e-5f) << c.line;
        EXPECT_NEAR(s->pitchMax, c.high * kPi / 180.0f, 1e-5f) << c.line;
        EXPECT_NE(s->trackingNode, s->Model());
    }
    SimSpotlight* s = Light();
    EXPECT_EQ(s->beamHalfWidth, 2.0f); // half the projection's spread
    EXPECT_EQ(s->beamRange, 20.0f);
    const HvVector3 f = s->BeamDirection();
    EXPECT_NEAR(f.y, -1.0f, 1e-5f);
    services.projection = false;
    SimSpotlight* dark = Light("basedirection=(30)\n", "1_light9<spotlight>");
    EXPECT_EQ(dark->beamHalfWidth, 2.0f);
    EXPECT_NE(DataGameFolder::LogText().find("SimSpotlight: Coundn't find effect projection on tracking node"),
              std::string::npos);
}

TEST_F(SpotlightTest, TracksTheNearerOfTwoSoldiersInItsBeam)
{
    SimSpotlight* s = Light();
    SimHuman* far = SoldierAt({70, 22, 1});
    SimHuman* near = SoldierAt({70.5f, 26, 1});
    Recorder tracks(SimSpotlight::kMsgTrack);
    Tick(*s, 20); // a scan every 0.25 s
    ASSERT_GE(tracks.Count(), 1u);
    EXPECT_EQ(tracks.got[0].Word(1), uint32_t(near->GetObjectId()));
    EXPECT_EQ(s->Mode(), SimSpotlight::kTracking);
    EXPECT_EQ(s->targetId, near->GetObjectId());
    EXPECT_NEAR(s->returnPoint.y, 10.0f, 1e-3f); // the beam's end when tracking began
    (void)far;
}

TEST_F(SpotlightTest, ASoldierAtTheBeamsFarEndOrOutsideItIsNotSeen)
{
    SimSpotlight* s = Light();
    SimHuman* atEnd = SoldierAt({70, 9, 1}); // beyond the end at y = 10: its nearest point is the end
    SimHuman* aside = SoldierAt({73, 25, 1}); // 3.0 from the beam's line
    EXPECT_FALSE(s->CanSee(atEnd, s->beamHalfWidth));
    EXPECT_FALSE(s->CanSee(aside, s->beamHalfWidth));
    Recorder tracks(SimSpotlight::kMsgTrack);
    Tick(*s, 20); // a scan every 0.25 s
    EXPECT_EQ(tracks.Count(), 0u);
}

TEST_F(SpotlightTest, LosesASoldierBehindTheWallAndFindsHimAgainWithinTenSeconds)
{
    SimSpotlight* s = Light();
    SimHuman* h = SoldierAt({70, 25, 1});
    Tick(*s, 20); // a scan every 0.25 s
    ASSERT_EQ(s->Mode(), SimSpotlight::kTracking);
    Move(*h, {70, 15, 1}); // under the platform: the wall at y = 20 stands between
    EXPECT_FALSE(s->CanSee(h, s->beamHalfWidth + 0.2f));
    Tick(*s, 5);
    EXPECT_EQ(s->Mode(), SimSpotlight::kLost);
    Move(*h, {70, 24, 1});
    Tick(*s, 5);
    EXPECT_EQ(s->Mode(), SimSpotlight::kTracking);

    // Gone for good: after 10 s the light turns back and sweeps on.
    Move(*h, {70, 15, 1});
    Tick(*s, 5);
    ASSERT_EQ(s->Mode(), SimSpotlight::kLost);
    const float lost = s->lostTime;
    for (int i = 0; i < 700 && s->Mode() == SimSpotlight::kLost; ++i) Tick(*s);
    EXPECT_EQ(s->Mode(), SimSpotlight::kReturning);
    EXPECT_GE(clock->gameTime - lost, 10.0f);
    EXPECT_LT(clock->gameTime - lost, 10.0f + 2.0f * clock->frameTime);
    Tick(*s, 200);
    EXPECT_EQ(s->Mode(), 0);
    EXPECT_EQ(s->targetId, -1);
    EXPECT_EQ(s->target, nullptr);
}

TEST_F(SpotlightTest, ASoldierOutsideTheYawLimitIsLostAsSoonAsTheBeamMeetsTheLimit)
{
    services.width = 20.0f; // a wide beam: the soldier stays in it while it turns
    SimSpotlight* s = Light(); // yaw limit 30 degrees
    SimHuman* h = SoldierAt({75, 25, 1}); // 45 degrees off the light's axis, in plain sight
    Track(*s, *h);
    ASSERT_EQ(s->Mode(), SimSpotlight::kTracking);
    const float limit = 30.0f * kPi / 180.0f;
    int ticks = 0;
    while (s->Mode() == SimSpotlight::kTracking && ticks < 200) {
        Tick(*s);
        ++ticks;
        if (s->Mode() == SimSpotlight::kTracking) {
            EXPECT_LT(s->yaw, limit) << ticks;
        }
    }
    // The beam turns at 25 degrees a second: the limit is met after 1.2 s,
    // and on that tick the owner lets the soldier go.
    EXPECT_EQ(s->Mode(), SimSpotlight::kLost);
    EXPECT_NEAR(s->yaw, limit, 1e-5f);
    EXPECT_NEAR(float(ticks) * clock->frameTime, 30.0f / 25.0f, 2.0f * clock->frameTime);
    EXPECT_TRUE(s->CanSee(h, s->beamHalfWidth + 0.2f)); // not lost for want of sight
}

TEST_F(SpotlightTest, TurnsAtTwentyFiveDegreesASecond)
{
    SimSpotlight* s = Light("basedirection=(90)\n");
    SimHuman* h = SoldierAt({75, 25, 1});
    Track(*s, *h);
    bool within = true;
    HvVector3 spine;
    h->GetBoneWorldPosition(spine, SimSpotlight::kSpineMid);
    const float before = s->yaw;
    s->AimAt(spine, within);
    EXPECT_TRUE(within);
    EXPECT_NEAR(s->yaw - before, clock->frameTime * 25.0f * kPi / 180.0f, 1e-5f);
}

TEST_F(SpotlightTest, TheSideFilterKeepsToThePlayersSide)
{
    PlayerSimulation sim;
    SimSpotlight* s = Light();
    SimHuman* player = SoldierAt({10, 10, 1});
    player->index = 1;
    sim.player = static_cast<OrlSimController*>(player);
    SimHuman* other = SoldierAt({70, 25, 1});
    other->index = 2;
    Recorder tracks(SimSpotlight::kMsgTrack);
    Tick(*s, 20); // a scan every 0.25 s
    EXPECT_EQ(tracks.Count(), 0u);
    other->index = 1;
    Tick(*s, 20); // a scan every 0.25 s
    EXPECT_EQ(tracks.Count(), 1u);
}

// The state manager's game record decides the filter in a network game:
// game type 2 keeps to the player's side, any other type (or none) looks for
// every soldier; outside a network game the filter always holds.
TEST_F(SpotlightTest, TheSideFilterInANetworkGameFollowsTheGameType)
{
    PlayerSimulation sim;
    FakeSessionRules rules;
    SimSpotlight* s = Light();
    SimHuman* player = SoldierAt({10, 10, 1});
    player->index = 1;
    sim.player = static_cast<OrlSimController*>(player);
    SimHuman* other = SoldierAt({70, 25, 1});
    other->index = 2;
    struct Case {
        bool network;
        int32_t gameType;
        bool found;
    } cases[] = {{false, -1, false}, {false, 2, false}, {true, -1, true}, {true, 0, true},
                 {true, 1, true},    {true, 2, false},  {true, 3, true}};
    for (const Case& c : cases) {
        rules.network = c.network;
        rules.gameTypeIndex = c.gameType;
        // Sweeping again, still aimed where the last case left the beam.
        s->CurrentState().flags = uint8_t(s->CurrentState().flags & ~SimSpotlight::kModeBits);
        s->targetId = -1;
        s->target = nullptr;
        Recorder tracks(SimSpotlight::kMsgTrack);
        Tick(*s, 20); // a scan every 0.25 s
        EXPECT_EQ(tracks.Count(), c.found ? 1u : 0u) << c.network << " " << c.gameType;
    }
}

TEST_F(SpotlightTest, TheSaveStreamKeepsItsAim)
{
    SimSpotlight* s = Light();
    SimHuman* h = SoldierAt({70, 25, 1});
    Tick(*s, 20); // a scan every 0.25 s
    ASSERT_EQ(s->Mode(), SimSpotlight::kTracking);
    std::ostringstream out(std::ios::binary);
    s->Write(out);
    SimSpotlight* t = Light("basedirection=(30)\n", "1_light02<spotlight>");
    std::istringstream in(out.str(), std::ios::binary);
    t->Read(in);
    ASSERT_FALSE(in.fail()) << DataGameFolder::LogText();
    EXPECT_EQ(t->Mode(), SimSpotlight::kTracking);
    EXPECT_EQ(t->targetId, h->GetObjectId());
    EXPECT_EQ(t->yaw, s->yaw);
    EXPECT_EQ(t->returnPoint.y, s->returnPoint.y);
    Tick(*t);
    EXPECT_EQ(t->target, h); // found again from its id
    std::istringstream cut(out.str().substr(0, out.str().size() - 4), std::ios::binary);
    SimSpotlight* u = Light("basedirection=(30)\n", "1_light03<spotlight>");
    u->Read(cut);
    EXPECT_TRUE(cut.fail());
    EXPECT_EQ(u->targetId, -1);
}

} // namespace
