// The training page on the sample "orl.res": its rows, the choice, and what
// starting a mission writes and posts, in order.
#include <gtest/gtest.h>

#include <filesystem>

#include "SampleRoot.h"
#include "core/PathMapper.h"
#include "screens/SPTraining.h"
#include "testsupport/TempFolder.h"
#include "ui/widgets/HvPicture.h"

using namespace screentest;

namespace {

// Drives the training page with clicks and numbered messages, and checks it through the chosen
// index, the text and picture shown, and what the spy and the fake services noted. SetUp loads the
// screens and finds the page and its BOX, which holds the mission rows, while ACCEPT and BACK are
// clicked on the page itself. TrainingAccept runs the accept test once as server and once as
// client.
class Training : public SampleRoot {
protected:
    void SetUp() override
    {
        SampleRoot::SetUp();
        Load();
        training = Find<SPTraining>("TRAINING");
        ASSERT_NE(training, nullptr);
        box = training->FindComponent("BOX")->AsContainer();
        ASSERT_NE(box, nullptr);
    }
    void Click(HvContainer* in, const char* child) { in->SendClick(in->FindComponent(child)); }
    std::string Shot() { return dynamic_cast<HvPicture*>(box->FindComponent("MAP_SHOTS"))->pictureFile.CStr(); }

    SPTraining* training = nullptr;
    HvContainer* box = nullptr;
};

TEST_F(Training, AShowListsTheSevenMissionsAndSelectsTheFirst)
{
    Open("TRAINING", "MAIN");
    for (int i = 0; i < 7; ++i) {
        const std::string row = "TRAINING" + std::to_string(i);
        // Rows count from 0 and the mission files from 1, so row TRAINING3 stands for t04.mis.
        EXPECT_EQ(Narrow(ScreenTextOf(box, row.c_str())), "Name of t0" + std::to_string(i + 1) + ".mis");
        EXPECT_EQ(box->FindComponent(row.c_str())->frameIndex, uint32_t(i));
    }
    EXPECT_EQ(training->GetChosen(), 0);
    EXPECT_EQ(Narrow(ScreenTextOf(box, "TEXT")), "Name of t01.mis");
    EXPECT_EQ(Shot(), "shot_t01.mis");
    Click(box, "TRAINING3");
    EXPECT_EQ(training->GetChosen(), 3);
    EXPECT_EQ(Narrow(ScreenTextOf(box, "TEXT")), "Name of t04.mis");
    EXPECT_EQ(Shot(), "shot_t04.mis");
    // Shown again, the first mission is chosen whatever was before.
    Close("TRAINING");
    EXPECT_EQ(Narrow(ScreenTextOf(box, "TEXT")), "");
    EXPECT_EQ(Shot(), "");
    Open("TRAINING", "MAIN");
    EXPECT_EQ(training->GetChosen(), 0);
    EXPECT_EQ(Shot(), "shot_t01.mis");
}

TEST_F(Training, AHighlightChangeDoesNothing)
{
    Open("TRAINING", "MAIN");
    Click(box, "TRAINING2");
    spy.posted.clear();
    HvGameMessage* m = HvGameMessage::Create(178);
    m->AddParam(HvBool::Create(true));
    HvComponent* row = box->FindComponent("TRAINING5");
    // The row belongs to the component tree, so it gets an extra reference before it is handed
    // over like the new HvBool, which the test doesn't release itself either.
    row->AddRef();
    m->AddParam(row);
    training->HandleGameMessage(m);
    m->Release();
    EXPECT_EQ(training->GetChosen(), 2);
    EXPECT_TRUE(spy.posted.empty());
}

struct AcceptCase {
    const char* what;
    bool server;
    std::vector<std::string> posted;
};

class TrainingAccept : public Training, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(TrainingAccept, WritesTheOrganisationFirstThenAssignsAndAsksForLoading)
{
    const AcceptCase& c = GetParam();
    testsupport::TempHome home;
    const std::string temp = home.path + "/made/later/temp";
    core::MapToUserFolder("data\\temp", temp, true);
    spy.serverRole = c.server;
    // Accepting changes only the top byte, 0x03 to 0x04; the low three bytes, 0x015A34, must carry
    // over into the number posted with message 37.
    services.state = 0x03015A34u;
    Open("TRAINING", "MAIN");
    Click(box, "TRAINING4");
    spy.posted.clear();
    spy.recipients.clear();
    services.calls.clear();
    // 99 can't pass the later check for 0, so the test also fails if the save never happens.
    size_t postedAtSave = 99;
    bool folderAtSave = false;
    services.onSave = [&] {
        postedAtSave = spy.posted.size();
        folderAtSave = std::filesystem::is_directory(temp);
    };
    Click(training, "ACCEPT");
    EXPECT_EQ(postedAtSave, 0u);
    EXPECT_TRUE(folderAtSave);
    EXPECT_EQ(services.calls,
              (std::vector<std::string>{"save data\\temp\\avatar.toe", "push state", "training on"}));
    EXPECT_EQ(spy.posted, c.posted);
    // Only the server posts 383 ahead of 37, so only there does the first recipient belong to it.
    if (c.server) {
        EXPECT_EQ(spy.recipients[0], HvGameMessage::PlayerMask(1, 0));
    }
    // The screen stays open: the state change closes the front end.
    EXPECT_TRUE(training->IsVisible());
    // The mapping points into this case's temporary home, so it must not outlast it. EXPECT checks
    // don't return early, so a failed one above still gets here.
    core::ClearUserFolders();
}

INSTANTIATE_TEST_SUITE_P(Cases, TrainingAccept,
                         ::testing::Values(AcceptCase{"server", true,
                                                      {"383(t05.mis false)",
                                                       "37(u" + std::to_string(0x04015A34u) + ")"}},
                                           AcceptCase{"client", false, {"37(u" + std::to_string(0x04015A34u) + ")"}}),
                         [](const auto& info) { return std::string(info.param.what); });

// 182 with the page's name is the message SampleRoot::Close sends by hand; it must come before
// 157.
TEST_F(Training, BackClosesAndPostsTheReturnToTheMenu)
{
    Open("TRAINING", "MAIN");
    spy.posted.clear();
    Click(training, "BACK");
    EXPECT_EQ(spy.posted, (std::vector<std::string>{"182(TRAINING)", "157()"}));
    EXPECT_FALSE(training->IsVisible());
}

} // namespace
