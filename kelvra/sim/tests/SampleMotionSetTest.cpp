// The sample soldier's motion set as the game ships it ("data\motion" of the
// sample data): every file is a motion of the registration table with its
// row's key step, and a soldier loaded with it plays the stands, gaits,
// posture changes, turns, falls and deaths his motion logic asks for, with the
// travel his movement takes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "SoldierGameFolder.h"
#include "foundation/HvFileName.h"
#include "scene/animation/OrlMotionMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/HumanMotionShared.h"
#include "sim/human/MotionNames.h"
#include "sim/human/SimHuman.h"
#include "CorvaneBuildPaths.h"
#include "testing/SampleMotionRows.h"

namespace {

const std::string kMotionFolder = std::string(CORVANE_SAMPLE_DATA_DIR) + "/motion";
// The menu soldier's lobby stance: in the motion folder, not in the soldier's set.
const std::string kMenuOnly = "2512_tks_dmo";

// Registered motion index -> the key step of its row.
std::map<int32_t, int32_t> RegisteredKeySteps()
{
    std::map<int32_t, int32_t> steps;
    for (int32_t r = 0; r < HumanMotion::kRowCount; ++r)
        for (int32_t i = HumanMotion::kRows[r].first; i <= HumanMotion::kRows[r].last; ++i)
            steps[i] = HumanMotion::kRows[r].keyStep;
    return steps;
}

class SampleMotionSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& e : std::filesystem::directory_iterator(kMotionFolder))
            folder.game.Write("data/motion/" + e.path().filename().string(),
                              SoldierGameFolder::Read(e.path().string()));
        folder.Start();
        ASSERT_TRUE(soldier.Load(HvFileName("single.atr"), false)) << DataGameFolder::LogText();
    }
    SoldierGameFolder folder;
    SimHuman soldier{HvString("s")};
};

} // namespace

TEST(SampleMotionSetFiles, EveryFileIsARegisteredMotion)
{
    const std::map<int32_t, int32_t> rows = RegisteredKeySteps();
    int32_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(kMotionFolder)) {
        ++files;
        EXPECT_EQ(e.path().extension(), ".DAM") << e.path();
        if (e.path().stem() == kMenuOnly) continue;
        const int32_t index = FindMotionIndex(e.path().stem().string().c_str());
        EXPECT_TRUE(rows.count(index)) << e.path() << " names no registered motion";
    }
    EXPECT_GE(files, 150);
}

// Every motion a registration row names is in the folder, as the generator
// writes it (script/make-sample-content): nothing the motion logic can ask for
// is missing from the sample content.
TEST(SampleMotionSetFiles, EveryRegisteredMotionIsThereAsTheGeneratorWritesIt)
{
    const std::vector<sample::SampleMotionRow> rows = sample::SampleMotionRows();
    const std::vector<sample::ContentFile> files = sample::SoldierMotionSetFiles(rows);
    ASSERT_EQ(files.size(), rows.size());
    EXPECT_GE(rows.size(), 520u);
    for (const sample::ContentFile& f : files)
        EXPECT_TRUE(SoldierGameFolder::Read(std::string(CORVANE_SAMPLE_DATA_DIR) + "/" + f.path) == f.bytes)
            << f.path << " differs from the generator's: run script/make-sample-content";
}

TEST_F(SampleMotionSetTest, AMotionTheContentLacksIsLoggedOnceAndTheBodyPlaysOn)
{
    DataGameFolder::LogText().clear();
    OrlMotionMgr& mgr = *soldier.motion->motionMgr;
    mgr.PlayMotion(HvString(kMotionNames[2]), 1, 0.0f, HvString(""), 0.0f, 0.0f);
    // 230 "1002_prone_fire" is no row's: the table has no motion of it.
    ASSERT_EQ(soldier.motion->FindMotion(230), nullptr);
    for (int k = 0; k < 3; ++k) {
        humanmotion::PlayBody(*soldier.motion, 230, 0, 1, 0.0f);
        humanmotion::PlayBody(*soldier.motion, 2, 1, 1, 0.0f); // there: no line
    }
    const std::string log = DataGameFolder::LogText();
    const std::string line = "HumanMotion: no motion 1002_prone_fire; the motion playing goes on";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("002_tum_cyc_a"), std::string::npos) << log;
}

TEST_F(SampleMotionSetTest, TheSoldierFindsEachMotionWithItsRowsKeyStep)
{
    const std::map<int32_t, int32_t> rows = RegisteredKeySteps();
    for (const auto& e : std::filesystem::directory_iterator(kMotionFolder)) {
        if (e.path().stem() == kMenuOnly) continue;
        const int32_t index = FindMotionIndex(e.path().stem().string().c_str());
        const HvMotion* m = soldier.motion->FindMotion(index);
        ASSERT_NE(m, nullptr) << e.path();
        EXPECT_EQ(m->GetFramesPerSample(), rows.at(index)) << e.path();
        EXPECT_GE(m->GetFrameCount(), 30) << e.path();
    }
    // What the body selection plays for standing (rifle, pistol, crouched,
    // prone, prone without an item), walking, posture changes, pivots,
    // turns, falls and the head deaths.
    for (int32_t index : {2, 232, 19, 156, 177, 73, 4, 5, 7, 8, 9, 159, 178, 202, 205, 203, 204, 58, 59, 139, 140,
                          518, 519, 521, 596})
        EXPECT_NE(soldier.motion->FindMotion(index), nullptr) << MotionName(index);
    for (int32_t k = 0; k < 200; ++k) {
        const int32_t death = HumanMotion::PickRandomHeadDeathMotion();
        const HvMotion* m = soldier.motion->FindMotion(death);
        ASSERT_NE(m, nullptr) << MotionName(death);
        EXPECT_TRUE(soldier.motion->GetMotionFlags(death) & kMotionDeath);
    }
    // The fall's landing lasts the landing delay.
    EXPECT_EQ(soldier.motion->FindMotion(519)->GetFrameCount(), 43);
}

TEST_F(SampleMotionSetTest, GaitsCarryTheirTravelAndStandsNone)
{
    // Metres a second: forward, leftward.
    const struct {
        int32_t motion;
        float forward, leftward;
    } cases[] = {
        {4, 1.5f, 0.0f},   {5, 3.5f, 0.0f},  {3, 0.75f, 0.0f}, {7, -1.3f, 0.0f}, {8, 0.0f, 1.2f},
        {9, 0.0f, -1.2f},  {159, 1.0f, 0.0f}, {160, 1.8f, 0.0f}, {166, -0.9f, 0.0f}, {164, 0.0f, 1.0f},
        {178, 0.4f, 0.0f}, {181, 0.0f, -0.3f}, {2, 0.0f, 0.0f},  {232, 0.0f, 0.0f}, {156, 0.0f, 0.0f},
        {177, 0.0f, 0.0f}, {205, 0.0f, 0.0f}, {139, 0.0f, 0.0f}, {521, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        const HvMotion* m = soldier.motion->FindMotion(c.motion);
        ASSERT_NE(m, nullptr) << MotionName(c.motion);
        HvVector3 v;
        m->GetRootVelocity(v);
        v *= 60.0f; // a frame's travel at 60 frames a second
        EXPECT_NEAR(v.x, c.forward, 0.001f) << MotionName(c.motion);
        EXPECT_NEAR(v.y, c.leftward, 0.001f) << MotionName(c.motion);
        EXPECT_EQ(v.z, 0.0f) << MotionName(c.motion);
        // Travel is taken out of the root's positions (a death keeps its own).
        const HvMotionSample* last = m->GetSample(m->GetFrameCount() - 1);
        ASSERT_NE(last, nullptr);
        if (c.motion != 521) {
            EXPECT_EQ(last->rootPosition.x, 0.0f) << MotionName(c.motion);
        }
    }
    // Played, the walk hands the soldier's movement its speed.
    OrlMotionMgr& mgr = *soldier.motion->motionMgr;
    mgr.PlayMotion(HvString(kMotionNames[4]), 1, 0.0f, HvString(""), 0.0f, 0.0f);
    mgr.Advance(1.0f / 60.0f);
    ASSERT_EQ(mgr.GetActiveMotion(HvString("")), soldier.motion->FindMotion(4));
    HvVector3 v;
    mgr.GetMotionVelocity(v, HvString(""));
    EXPECT_NEAR(v.x, 1.5f, 0.01f);
    EXPECT_NEAR(v.y, 0.0f, 0.001f);
}

TEST_F(SampleMotionSetTest, PosturesAndDeathsEndAtTheirHeights)
{
    auto endHeight = [&](int32_t motion) {
        const HvMotion* m = soldier.motion->FindMotion(motion);
        return m ? m->GetSample(m->GetFrameCount() - 1)->rootPosition.z : -1.0f;
    };
    // The pelvis: 1.0 m standing, 0.55 m crouched, 0.15 m prone or dead.
    const struct {
        int32_t motion;
        float height;
    } cases[] = {{2, 1.0f},   {156, 0.55f}, {177, 0.15f}, {205, 0.55f}, {202, 1.0f}, {203, 0.15f},
                 {204, 1.0f}, {521, 0.15f}, {578, 0.15f}, {596, 0.15f}, {573, 0.15f}};
    for (const auto& c : cases) EXPECT_NEAR(endHeight(c.motion), c.height, 0.03f) << MotionName(c.motion);
}

// Surrendering: the captive's held surrender idle ("2413_tca_sur_idle", the
// surrendering ambient animation) kneels with both hands over the head all
// through its cycle, looped; the upright surrender motion ends with them
// raised and held there.
TEST_F(SampleMotionSetTest, SurrenderingRaisesBothHandsOverTheHead)
{
    OrlMotionMgr& mgr = *soldier.motion->motionMgr;
    const auto handsUp = [&] {
        mgr.ComputePose();
        HvVector3 head, left, right;
        HvQuaternion q;
        if (!mgr.GetBoneWorldTransform(HvString("Head"), head, q) ||
            !mgr.GetBoneWorldTransform(HvString("LHand"), left, q) ||
            !mgr.GetBoneWorldTransform(HvString("RHand"), right, q))
            return false;
        return left.z > head.z && right.z > head.z;
    };
    const struct {
        int32_t motion;
        uint8_t looping;
        int32_t from, to; // the frames played over which the hands stay up
        float pelvisZ;    // standing, or on his knees
    } cases[] = {{398, 1, 1, 200, 0.5f}, {216, 0, 40, 100, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(MotionName(c.motion));
        const HvMotion* m = soldier.motion->FindMotion(c.motion);
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(m->GetSample(0)->rootPosition.z, c.pelvisZ, 0.03f);
        mgr.PlayMotion(HvString(kMotionNames[c.motion]), c.looping, 0.0f, HvString(""), 0.0f, 0.0f);
        int32_t down = 0;
        for (int32_t f = 1; f <= c.to; ++f) {
            mgr.Advance(1.0f / 60.0f);
            if (f >= c.from && !handsUp()) ++down;
        }
        EXPECT_EQ(down, 0) << "frames with a hand below the head";
    }
}
