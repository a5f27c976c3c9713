// Whose footsteps are heard: a soldier owned here always, another only while
// the local player's soldier aims within 20 units of him. The simulation
// manager, the object manager and the player's soldier are the game's own;
// the session names the player's soldier, the steps are recorded as played.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FakeSessionRules.h"
#include "SimHumanHitKit.h"

namespace {

// Numbered emitters; every footstep wave played, with its point.
struct StepRecorder : IHumanSounds {
    char handles[8] = {};
    int made = 0;
    std::vector<HvVector3> steps;
    void* CreateEmitter(OrlSimController*, bool) override { return made < 8 ? &handles[made++] : nullptr; }
    void PlayAt(const char*, const HvVector3&, int32_t) override {}
    bool IsPlaying(void*) override { return false; }
    void Play(void*, const char* wave, int32_t, float, const HvVector3& at) override
    {
        if (std::string(wave).rfind("f_", 0) == 0) steps.push_back(at);
    }
    void SetLooping(void*, bool) override {}
};

const uint8_t kConcreteFloor[] = {2};

class SoldierHearingTest : public SoldierHitTest {
protected:
    void SetUp() override
    {
        SoldierHitTest::SetUp();
        IHumanSounds::Install(&steps);
        player = dynamic_cast<SimHuman*>(objects->CreateGameObject(SimHuman::kClassId, 30, 0));
        ASSERT_NE(player, nullptr);
        player->aimPoint = HvVector3(100.0f, 50.0f, 2.0f);
        session.subject = 30;
        human->floorMaterial = const_cast<uint8_t*>(kConcreteFloor);
        human->currentState.actionFlags = 0x01; // walking
    }
    void TearDown() override
    {
        IHumanSounds::Install(&sounds);
        SoldierHitTest::TearDown();
    }
    void Feet(float height)
    {
        for (int32_t bone : {SimHuman::kRightFootBone, SimHuman::kLeftFootBone})
            script.bonePoses[HumanBoneNames[bone].CStr()] = {HvVector3(0.0f, 0.0f, height), HvQuaternion()};
    }
    // Both feet lifted for a frame, then set down: the steps of that frame.
    size_t StepsAt(const HvVector3& feet)
    {
        human->currentState.position = feet;
        human->InvalidateWorldBounds();
        Feet(0.3f);
        human->UpdateBodySounds();
        Feet(0.0f);
        steps.steps.clear();
        clock->gameTime += 1.0f / 60.0f;
        human->UpdateBodySounds();
        return steps.steps.size();
    }

    StepRecorder steps;
    FakeSessionRules session;
    SimHuman* player = nullptr;
};

TEST_F(SoldierHearingTest, ASoldierOwnedElsewhereIsHeardWithinTwentyUnitsOfThePlayersAim)
{
    human->SetOwnerPlayer(5);
    const HvVector3 aim = player->aimPoint;
    // The soldier's offset from the player's aim point; every axis counts,
    // and 20 itself is out of hearing.
    const struct {
        HvVector3 offset;
        size_t steps;
    } rows[] = {
        {{0, 0, 0}, 2},       {{0, 19, 0}, 2},     {{12, 15, -2}, 2},   {{0, -19.99f, 0}, 2}, // 19.3
        {{12, 16, 0}, 0},     {{0, 0, -20}, 0},    {{-12, 16, 2}, 0},   {{0, 21, 0}, 0}, // 20.1
        {{40, 40, 0}, 0},
    };
    for (const auto& r : rows) {
        const HvVector3 at = aim + r.offset;
        EXPECT_EQ(StepsAt(at), r.steps) << r.offset.x << " " << r.offset.y << " " << r.offset.z;
        EXPECT_EQ(human->audible, r.steps ? 1 : 0) << r.offset.x << " " << r.offset.y << " " << r.offset.z;
    }
    // Heard again when the player comes close.
    player->aimPoint = HvVector3(100.0f, 50.0f + 60.0f, 1.6f);
    EXPECT_EQ(StepsAt(HvVector3(100.0f, 50.0f + 60.0f + 19.0f, 1.6f)), 2u);
}

TEST_F(SoldierHearingTest, ASoldierOwnedHereIsHeardAtAnyDistanceAndNoneWithoutAPlayer)
{
    human->SetOwnerPlayer(0);
    EXPECT_EQ(StepsAt(HvVector3(400.0f, 50.0f, 0.0f)), 2u) << "the local player's own soldiers";
    human->SetOwnerPlayer(5);
    session.subject = -1;
    EXPECT_EQ(StepsAt(player->aimPoint), 0u) << "no player's soldier: nobody hears";
    session.subject = 31; // no such object
    EXPECT_EQ(StepsAt(player->aimPoint), 0u);
}

} // namespace
