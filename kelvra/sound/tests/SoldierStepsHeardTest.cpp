// A soldier's footsteps as the player hears them: the game's simulation
// manager names the player's soldier, a soldier owned elsewhere walks on
// concrete at a distance from the player's aim point, and his body-sound
// step plays through the game sound manager over the loopback device. The
// mix is measured: heard at 19 units, nothing at all at 20 or 21, where the
// same steps of a soldier owned here are heard at more than half the level
// (their volumes are drawn from 0.7 to 1).
#include <gtest/gtest.h>

#include <memory>

#include "FakeSessionRules.h"
#include "SoundMgrFixture.h"
#include "framework/HvClassUtils.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameStateMgr.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/SimHuman.h"

namespace {

using namespace soundtest;

class StepsRules : public HvGameRulesMgr {
public:
    uint16_t GetTypeId() const override { return 25; }
};

const uint8_t kConcreteFloor[] = {2};

class SoldierStepsHeardTest : public SoundMgrFixture {
protected:
    void SetUp() override
    {
        SoundDeviceTest::SetUp();
        const std::vector<std::string> steps = {"f_lconcrete.wav", "f_rconcrete.wav", "f_mconcrete.wav"};
        Start(steps, steps);
        IHumanSounds::Install(sounds);
        // The simulation as the game makes it over the folder's classes and
        // messages: rules, the object manager and the simulation manager.
        HvClassUtils::GetInstance()->Register(SimHuman::kClassId, &SimHuman::Create);
        rules = new StepsRules;
        rules->ResetPlayers();
        HvGameRulesMgr::Publish(rules);
        OrlObjectMgr::GetInstance()->Initialize();
        states = new HvGameStateMgr;
        HvGameStateMgr::Publish(states);
        sim = OrlSimulationMgr::GetInstance();
        ASSERT_EQ(sim->Initialize(), 0);
        player = dynamic_cast<SimHuman*>(OrlObjectMgr::GetInstance()->CreateGameObject(SimHuman::kClassId, 30, 0));
        ASSERT_NE(player, nullptr);
        player->aimPoint = kAim;
        session.subject = 30;
        world.playerPosition = kAim;
        sounds->MoveListener(kAim, HvVector3(1.0f, 0.0f, 0.0f));
        walker.reset(dynamic_cast<SimHuman*>(SimHuman::Create()));
        ASSERT_NE(walker, nullptr);
        walker->SetObjectId(12);
        walker->floorMaterial = const_cast<uint8_t*>(kConcreteFloor);
        walker->currentState.actionFlags = 0x01; // walking
        Frame();
    }
    void TearDown() override
    {
        walker.reset(); // gives its emitters back to the sound manager
        if (sim) sim->Release();
        if (states) states->Release();
        HvGameRulesMgr::Publish(nullptr);
        if (rules) rules->Release();
        SoundMgrFixture::TearDown();
    }
    // The walker's feet come down at x units east of the aim point: the
    // level of the next tenth of a second.
    double StepAt(float x)
    {
        walker->currentState.position = HvVector3(kAim.x + x, kAim.y, kAim.z - 0.1f); // the step is raised 0.1
        walker->InvalidateWorldBounds();
        walker->footDownA = walker->footDownB = 0; // both feet were up
        walker->UpdateBodySounds();
        std::vector<float> heard;
        for (int i = 0; i < 2; ++i) {
            clock->gameTime += clock->frameTime;
            sounds->Update();
            const std::vector<float> part = Render(DWORD(clock->frameTime * kMixRate));
            heard.insert(heard.end(), part.begin(), part.end());
        }
        // The half-second tone is over before the next step.
        for (int i = 0; i < 12; ++i) Frame();
        return Level(heard);
    }

    static constexpr HvVector3 kAim{100.0f, 50.0f, 2.0f};
    StepsRules* rules = nullptr;
    HvGameStateMgr* states = nullptr;
    OrlSimulationMgr* sim = nullptr;
    FakeSessionRules session;
    SimHuman* player = nullptr;
    std::unique_ptr<SimHuman> walker;
};

TEST_F(SoldierStepsHeardTest, ASoldierOwnedElsewhereIsHeardWithinTwentyUnitsAndNotBeyond)
{
    walker->SetOwnerPlayer(5);
    const double near = StepAt(19.0f);
    EXPECT_GT(near, 0.05) << "two steps at 19 units";
    EXPECT_EQ(walker->audible, 1);
    for (float x : {20.0f, 21.0f, 40.0f}) {
        EXPECT_LT(StepAt(x), 1e-6) << x;
        EXPECT_EQ(walker->audible, 0) << x;
    }
    // Owned here: heard at 21.
    walker->SetOwnerPlayer(0);
    const double own = StepAt(21.0f);
    EXPECT_GT(own, near * 0.5) << own << " against " << near;
    // Back within 20 units of the player's soldier: heard again.
    walker->SetOwnerPlayer(5);
    EXPECT_GT(StepAt(-19.0f), near * 0.5);
}

} // namespace
