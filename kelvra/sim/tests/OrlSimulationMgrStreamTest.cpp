// The simulation manager's own part of a save on the sample map: pending
// explosions with their rooms and the recorded points come back in order; a
// stream cut anywhere keeps what came before the cut; damaged counts are
// refused with a log line before anything is allocated for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "SampleMapSim.h"
#include "LogCapture.h"
#include "MapFileTestSupport.h"
#include "SimTestEnv.h"
#include "foundation/HvStreamIO.h"
#include "framework/HvGameStateMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "CorvaneBuildPaths.h"

namespace {

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.ownsObjects = false;
        ASSERT_NO_FATAL_FAILURE(StartSimulation(states, sim));
        ASSERT_NO_FATAL_FAILURE(LoadSampleMap());
        room0 = HvSimScene::Get()->FindRoomByName(HvString("0"));
        yard = HvSimScene::Get()->FindRoomByName(HvString("1"));
        ASSERT_NE(room0, nullptr);
        ASSERT_NE(yard, nullptr);
        std::ostringstream objects;
        env.objects->Write(objects);
        basePart = objects.str();
    }
    void TearDown() override
    {
        sim->Release();
        states->Release();
    }
    // The quick restart empties the explosions and the points, keeping the map.
    void Clear()
    {
        sim->InitMission(true);
        ASSERT_EQ(sim->GetScheduledExplosionCount(), 0);
        ASSERT_EQ(sim->GetRecordedPoints().Count(), 0);
    }
    std::string Saved() const
    {
        std::ostringstream out;
        sim->Write(out);
        return out.str();
    }
    void Fill()
    {
        sim->ScheduleExplosion(1.0f, 3, HvVector3(5, 105, 1), room0);
        sim->ScheduleExplosion(2.5f, 7, HvVector3(80, 10, 2), yard);
        sim->ScheduleExplosion(0.5f, 1, HvVector3(-1, -2, -3), nullptr);
        for (int i = 0; i < 4; ++i) sim->RecordPoint(HvVector3(float(i), float(2 * i), 0.5f));
    }

    LogCapture capture;
    SimTestEnv env;
    mapfiletest::LoaderRig rig;
    HvGameStateMgr* states = nullptr;
    OrlSimulationMgr* sim = nullptr;
    HvSimRoom* room0 = nullptr;
    HvSimRoom* yard = nullptr;
    std::string basePart;
};

TEST_F(StreamTest, PendingExplosionsAndRecordedPointsComeBackInOrder)
{
    Fill();
    const std::string saved = Saved();
    // objects, u16, awareness (1), u8, i32 + 3 x 18, i32 + 4 x 12, mini-map (12)
    EXPECT_EQ(saved.size(), basePart.size() + 2 + 1 + 1 + 4 + 3 * 18 + 4 + 4 * 12 + 12);
    Clear();
    std::istringstream in(saved);
    sim->Read(in);
    EXPECT_TRUE(in.good() || in.eof());
    ASSERT_EQ(sim->GetScheduledExplosionCount(), 3);
    const OrlSimulationMgr::ScheduledExplosion* e = sim->GetScheduledExplosion(0);
    EXPECT_EQ(e->explosionIndex, 3u);
    EXPECT_EQ(e->room, room0);
    EXPECT_EQ(e->position[1], 105.0f);
    EXPECT_EQ(sim->GetScheduledExplosion(1)->explosionIndex, 7u);
    EXPECT_EQ(sim->GetScheduledExplosion(1)->room, yard);
    EXPECT_EQ(sim->GetScheduledExplosion(2)->room, nullptr);
    EXPECT_EQ(sim->GetScheduledExplosion(2)->position[2], -3.0f);
    ASSERT_EQ(sim->GetRecordedPoints().Count(), 4);
    EXPECT_EQ(sim->GetRecordedPoints()[3], HvVector3(3, 6, 0.5f));
    EXPECT_EQ(Saved(), saved); // and it writes back the same bytes
}

TEST_F(StreamTest, AStreamCutAnywhereKeepsWhatCameBeforeTheCut)
{
    Fill();
    const std::string saved = Saved();
    const size_t mine = basePart.size();
    const size_t explosionsAt = mine + 2 + 1 + 1 + 4;
    const size_t pointsAt = explosionsAt + 3 * 18 + 4;
    for (size_t cut = mine; cut < saved.size(); ++cut) {
        Clear();
        std::istringstream in(saved.substr(0, cut));
        sim->Read(in);
        EXPECT_TRUE(in.fail()) << cut;
        // A count of explosions the rest of the stream cannot hold is damage:
        // none is taken. The points are taken one by one up to the cut.
        EXPECT_EQ(sim->GetScheduledExplosionCount(), cut >= explosionsAt + 3 * 18 ? 3 : 0) << cut;
        const int32_t wholePoints = cut < pointsAt ? 0 : static_cast<int32_t>(std::min<size_t>(4, (cut - pointsAt) / 12));
        EXPECT_EQ(sim->GetRecordedPoints().Count(), wholePoints) << cut;
        for (int32_t i = 0; i < sim->GetRecordedPoints().Count(); ++i)
            EXPECT_EQ(sim->GetRecordedPoints()[i], HvVector3(float(i), float(2 * i), 0.5f)) << cut;
    }
}

// The manager's part after the objects, with chosen counts.
std::string Part(const std::string& base, uint16_t objects, uint8_t awarenessBuilt, int32_t awarenessLists,
                 int32_t explosions, int32_t points)
{
    std::ostringstream out;
    out << base;
    WriteLE<uint16_t>(out, objects);
    WriteLE<uint8_t>(out, awarenessBuilt);
    if (awarenessBuilt) {
        WriteLE<int32_t>(out, 0);
        WriteLE<int32_t>(out, awarenessLists);
    }
    WriteLE<uint8_t>(out, 1);
    WriteLE<int32_t>(out, explosions);
    WriteLE<int32_t>(out, points);
    return out.str();
}

TEST_F(StreamTest, DamagedCountsAreRefusedBeforeAnythingIsAllocated)
{
    // A save of no registered objects drops its awareness part; one with
    // objects hands it to the awareness manager, which refuses it alike.
    struct Case {
        uint16_t objects;
        uint8_t built;
        int32_t lists;
        int32_t explosions;
        int32_t points;
        const char* what;
    };
    const Case cases[] = {
        {1, 0, 0, -1, 0, "pending explosion count -1"},
        {1, 0, 0, 0x7FFFFFFF, 0, "pending explosion count 2147483647"},
        {1, 0, 0, 100, 0, "pending explosion count 100"}, // more than the stream holds
        {1, 0, 0, 0, -5, "recorded point count -5"},
        {1, 0, 0, 0, 0x7FFFFFFF, "recorded point count 2147483647"},
        {0, 1, -1, 0, 0, "awareness list count -1"},
        {0, 1, 0x40000000, 0, 0, "awareness list count 1073741824"},
        {1, 1, -1, 0, 0, nullptr},
        {1, 1, 0x40000000, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        Clear();
        LogCapture::Text().clear();
        std::istringstream in(Part(basePart, c.objects, c.built, c.lists, c.explosions, c.points));
        sim->Read(in);
        const std::string what = c.what ? c.what : "the awareness manager's part";
        EXPECT_TRUE(in.fail()) << what;
        if (c.what) {
            EXPECT_NE(LogCapture::Text().find(std::string("OrlSimulationMgr::Read: damaged ") + c.what),
                      std::string::npos)
                << what << "\n"
                << LogCapture::Text();
        }
        EXPECT_EQ(sim->GetScheduledExplosionCount(), 0) << what;
        EXPECT_EQ(sim->GetRecordedPoints().Count(), 0) << what;
    }
}

TEST_F(StreamTest, AnAwarenessPartIsTakenWholeAndTheRestStillReads)
{
    // A part written by a built awareness manager: one list of two records.
    // With objects registered the awareness manager reads it; a save of no
    // objects drops it. Either way the rest of the stream reads on.
    for (uint16_t objects : {uint16_t(2), uint16_t(0)}) {
        std::ostringstream out;
        out << basePart;
        WriteLE<uint16_t>(out, objects);
        WriteLE<uint8_t>(out, 1);
        WriteLE<int32_t>(out, 9);
        WriteLE<int32_t>(out, 1);
        WriteLE<int32_t>(out, 2);
        out << std::string(2 * 52, '\x11');
        WriteLE<uint8_t>(out, 0);
        WriteLE<int32_t>(out, 0);
        WriteLE<int32_t>(out, 1);
        WriteLE<float>(out, 1.0f);
        WriteLE<float>(out, 2.0f);
        WriteLE<float>(out, 3.0f);
        WriteLE<int32_t>(out, 4);
        WriteLE<float>(out, 0.5f);
        WriteLE<int32_t>(out, 1);
        WriteLE<uint32_t>(out, 101);
        WriteLE<uint32_t>(out, 7);
        Clear();
        std::istringstream in(out.str());
        sim->Read(in);
        EXPECT_FALSE(in.fail()) << objects;
        EXPECT_EQ(sim->GetObjectCount(), objects);
        EXPECT_EQ(sim->GetStartupFlag(), 0);
        ASSERT_EQ(sim->GetRecordedPoints().Count(), 1) << objects;
        EXPECT_EQ(sim->GetRecordedPoints()[0], HvVector3(1, 2, 3));
        EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
    }
}

} // namespace
