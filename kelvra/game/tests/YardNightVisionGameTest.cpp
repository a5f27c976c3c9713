// The sample yard by day and by night ("maps\training_night.env"), a guard
// of the opposing force standing in the open: by night he puts his night
// vision on; by day it stays off, the light he is seen in being full. Each
// run in a child process.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "ai/OrlAIMgr.h"
#include "ai/controllers/AISoldierController.h"
#include "core/PathMapper.h"
#include "sim/OrlSimController.h"
#include "sim/OrlSimulationMgr.h"

namespace yardnight {

constexpr const char* kGuard =
    R"(						<Actor VaskId="204" Name="Guard" File="rifleman_blue.atr" Kit="rifleman.kit" Pos="30.00;0.00;40.00;" Facing="0"/>
)";

// The defaults are values no expectation accepts: -1 is neither 0 nor 1, and a light of -1 is
// below 0.4, so a field left unfilled cannot pass.
struct Seen {
    int32_t found = 0, lowClass = -1, nightVision = -1;
    float light = -1.0f;
};

Seen RunYard(bool night)
{
    Seen out;
    TheGame();
    WriteYardMission("night_guard.mis", kGuard);
    if (night) {
        std::stringstream text;
        // The temporary stream closes at the end of this statement, so the file is no longer open
        // for reading when it is rewritten below.
        text << std::ifstream("mission/night_guard.mis").rdbuf();
        std::string s = text.str();
        const std::string day = "maps\\training.env";
        // The mission text must name the day environment: if it did not, find would give npos and
        // replace would throw std::out_of_range.
        s.replace(s.find(day), day.size(), "maps\\training_night.env");
        // This temporary is flushed and closed at the semicolon, so the whole text is on disk
        // before the mission loads.
        std::ofstream("mission/night_guard.mis") << s;
        core::DropListingCache();
    }
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlAIMgr* ai = OrlAIMgr::Existing();
    if (!sim || !ai) return out;
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\night_guard.mis");
    for (int32_t t = 0; t < 150; ++t) PlayFrame();
    // The name must match the Name attribute in kGuard.
    OrlSimController* guard = sim->FindControllerByName(HvString("Guard"));
    AISoldierController* c = guard ? ai->GetSoldierController(guard->GetObjectId()) : nullptr;
    // Leaving here keeps found at 0, which stops the test before it judges the other fields.
    if (!c || !c->human) return out;
    out.found = 1;
    out.lowClass = c->human->IsLowActorClass() ? 1 : 0;
    out.light = c->human->GetLightLevel();
    out.nightVision = c->human->IsNightVisionOn() ? 1 : 0;
    return out;
}

TEST(YardNightVision, AGuardPutsHisNightVisionOnInTheDarkOnly)
{
    TheGame();
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        Seen s;
        // A failed ASSERT in the loop ends the whole test, so a failed day run means the night is
        // not tried.
        ASSERT_TRUE(RunInChild([night] { return RunYard(night); }, s));
        std::printf("yard %s: low class %d, light %.3f, night vision %d\n", night ? "night" : "day", s.lowClass,
                    double(s.light), s.nightVision);
        ASSERT_EQ(s.found, 1);
        EXPECT_EQ(s.lowClass, 1) << "a soldier of the ordinary actor kind";
        if (night) {
            EXPECT_EQ(s.nightVision, 1) << "he sees in the dark through it";
        } else {
            // The light is checked by day only; the night's value is just printed.
            EXPECT_GE(s.light, 0.4f);
            EXPECT_EQ(s.nightVision, 0);
        }
    }
}

} // namespace yardnight
