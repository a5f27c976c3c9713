// The after-action page as a person sees it, on the OpenGL device: a won
// mission's rows with medals and ribbons in the mission view and in the
// career view, and the pop-up menu over it.
#include <gtest/gtest.h>

#include "AfterActionFake.h"
#include "framework/HvTypedValue.h"
#include "ScreenGolden.h"
#include "ScreenServicesFake.h"
#include "data/CampaignStateFile.h"
#include "screens/SPAfterAction.h"

using namespace screentest;

namespace {

// A won campaign mission: two soldiers with statistics, awards and careers.
struct GoldenMission {
    // The services and the soldiers point at members of this same object, so it must stay where it
    // was built: do not copy or move it.
    GoldenMission()
    {
        services.campaign = true;
        services.campaignState = &state;
        services.difficulty = 1;
        aa.campaignMissions = {"m1.mis", "m2.mis", "m3.mis"};
        aa.mission.fileName = "mission\\night.mis";
        aa.mission.missionName = "Night Patrol";
        aa.elapsed = 754.0f;
        aa.objectives = {"Reach the yard", "Hold the gate", "Bring the team home"};
        // The returned reference is used at once and not kept, because the second AddSoldier may
        // move the vector. For the same reason the next change to Voss goes through the index.
        aa.AddSoldier(10, "Sgt. Hale").member = &hale;
        aa.AddSoldier(11, "Cpl. Voss").member = &voss;
        aa.soldiers[1].incapacitated = true;
        aa.team = {10, 11};
        // Gunfire hits are 10 of 40, or 25 percent, for Hale and 9 of 12, or 75 percent, for Voss:
        // one on each side of the fake's default accuracy threshold of 50.
        aa.stats[10] = {FakeAfterAction::Counts(40, 10, 2), FakeAfterAction::Counts(3, 1, 1)};
        aa.stats[11] = {FakeAfterAction::Counts(12, 9, 1), {}};
        // The first value of each award is the object id of a soldier added above; keep the two in
        // step.
        aa.awards = {{10, 0, 1}, {10, 3, 2}, {11, 1, 3}, {11, 6, 1}};
        hale.missionsPlayed = 3;
        hale.shotsFired = 90;
        hale.hits = 30;
        hale.kills = 6;
        hale.awardLevels[2] = 2;
        hale.awardLevels[5] = 1;
        hale.awardLevels[8] = 3;
        voss.missionsPlayed = 1;
        voss.awardLevels[4] = 1;
    }
    FakeServices services;
    FakeAfterAction aa;
    CampaignStateFile state;
    PersistentActor hale, voss;
};

TEST(AfterActionGolden, MissionView)
{
    // Declared before the shot so that the fakes are in place for the whole of DrawGolden. Without
    // a fill step the page is drawn as it opens.
    GoldenMission m;
    GoldenShot shot;
    shot.screen = u"AFTER_ACTION";
    shot.golden = "after_action_mission.png";
    DrawGolden(shot);
}

TEST(AfterActionGolden, CareerView)
{
    GoldenMission m;
    GoldenShot shot;
    shot.screen = u"AFTER_ACTION";
    shot.golden = "after_action_career.png";
    shot.fill = [](HvRootContainer&, HvContainer& page) {
        // Switches the view by clicking the toggle inside the soldier box, as a player would. The
        // check afterwards keeps a missed click from being compared as a career picture; being an
        // ASSERT in a lambda, it leaves only the lambda when it fails.
        HvContainer* box = page.FindComponent("SOLDIER_BOX")->AsContainer();
        page.SendClick(box->FindComponent("STATS_TOGGLE"));
        ASSERT_TRUE(dynamic_cast<SPAfterAction&>(page).IsCareerView());
    };
    DrawGolden(shot);
}

TEST(AfterActionGolden, PopUpMenuOverThePage)
{
    GoldenMission m;
    GoldenShot shot;
    shot.screen = u"AFTER_ACTION";
    shot.golden = "after_action_menu.png";
    shot.fill = [](HvRootContainer& root, HvContainer&) {
        // Opens the menu by message, with the parameters in the order page, menu, flag. The test's
        // own hold on the message is released only after the root container has handled it.
        HvGameMessage* open = HvGameMessage::Create(181);
        open->AddParam(HvUIStr::Create(HvWString("AFTER_ACTION")));
        open->AddParam(HvUIStr::Create(HvWString("SHELL_MENU3")));
        open->AddParam(HvBool::Create(true));
        root.HandleGameMessage(open);
        open->Release();
        ASSERT_TRUE(root.IsScreenOpen(HvWString("SHELL_MENU3")));
    };
    DrawGolden(shot);
}

} // namespace
