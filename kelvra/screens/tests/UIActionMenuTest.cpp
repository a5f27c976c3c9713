// The action menu and the save dialog on the sample "orl.res": the buttons
// by game, what each action posts and in which order, the objectives, the
// pause; the save dialog's numbered names, new saves, overwrite, delete,
// centring and pause.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SampleRoot.h"
#include "screens/UIActionMenu.h"
#include "screens/UISaveGame.h"
#include "testsupport/TempFolder.h"
#include "ui/widgets/HvPager.h"

using namespace screentest;
namespace fs = std::filesystem;

namespace {

// The form in which the spy records the unsigned parameter of message 37: 0x05010000 becomes
// "u83951616".
std::string U(uint32_t v) { return "u" + std::to_string(v); }

// Holds the action menu and the yes/no dialog. That one dialog carries the questions of both the
// menu and the save dialog, so Yes and Ask serve the tests of both.
class Panels : public SampleRoot {
protected:
    void SetUp() override
    {
        // The base is set up and the sample loaded before the lookups, which search the loaded
        // components.
        SampleRoot::SetUp();
        Load();
        menu = Find<UIActionMenu>("ACTION_MENU");
        ask = Find<HvContainer>("DIALOG_YESNO_ACTION");
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(ask, nullptr);
        // RestartConfirmedPostsInOrder expects this same value in its last message 37.
        services.state = 0x06010000u;
    }
    // The click goes to the container with the child as its source, the way the panel would hear
    // of its own button.
    void ClickIn(HvContainer* in, const char* child) { in->SendClick(in->FindComponent(child)); }
    void Yes() { ClickIn(ask, "YES"); }
    bool On(const char* button) { return menu->FindComponent(button)->IsEnabled(); }
    std::string Ask() { return Narrow(ScreenTextOf(ask, "TEXT1")); }

    UIActionMenu* menu = nullptr;
    HvContainer* ask = nullptr;
};

// The first row of flags describes the game; the second says which buttons must be enabled in it.
struct GameCase {
    const char* name;
    bool multiplayer, hosting, playback, training, campaignNoSave;
    bool repick, restart, save, end;
};

class ActionMenuGames : public Panels, public ::testing::WithParamInterface<GameCase> {};

// Everything about the game is set before the menu opens, since the buttons are checked straight
// after opening with no frame run in between.
TEST_P(ActionMenuGames, EnablesTheActionsOfTheGame)
{
    const GameCase& c = GetParam();
    services.multiplayer = c.multiplayer;
    services.hosting = c.hosting;
    services.playingJournal = c.playback;
    services.training = c.training;
    // One flag of the case drives two services: a campaign game in which saving is off.
    services.campaign = c.campaignNoSave;
    services.noSaving = c.campaignNoSave;
    Open("ACTION_MENU", "");
    EXPECT_EQ(On("REPICK_TEAM"), c.repick);
    EXPECT_EQ(On("RESTART_ACTION"), c.restart);
    EXPECT_EQ(On("SAVE_GAME"), c.save);
    EXPECT_EQ(On("END_MISSION"), c.end);
    // Only single player pauses; every hide undoes the menu's input.
    EXPECT_EQ(services.paused, !c.multiplayer);
    EXPECT_TRUE(services.menuInput);
    // CONTINUE must undo what opening did, both the pause and the menu input. In multiplayer there
    // was no pause, and the flag simply stays false.
    ClickIn(menu, "CONTINUE");
    EXPECT_FALSE(menu->IsVisible());
    EXPECT_FALSE(services.paused);
    EXPECT_FALSE(services.menuInput);
}

// The playback case is flagged as training too, and its restart button is off where plain training
// has it on, so playback takes precedence. A host keeps END_MISSION alone and a client has none of
// the four.
INSTANTIATE_TEST_SUITE_P(Games, ActionMenuGames,
                         ::testing::Values(GameCase{"single", false, false, false, false, false, true, true, true, true},
                                           GameCase{"training", false, false, false, true, false, true, true, false,
                                                    false},
                                           GameCase{"playback", false, false, true, true, false, true, false, false,
                                                    false},
                                           GameCase{"nosave", false, false, false, false, true, true, true, false,
                                                    true},
                                           GameCase{"host", true, true, false, false, false, false, false, false,
                                                    true},
                                           GameCase{"client", true, false, false, false, false, false, false, false,
                                                    false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Panels, ObjectivesFillFourRowsAndTheMenuIsCentred)
{
    // Two objectives for four rows: state 0 reads "In progress" and 1 reads "Complete", while the
    // rows left over must come out blank.
    services.objectives = {"Reach the gate", "Hold the yard"};
    services.objectiveStates = {0, 1};
    // Starts the menu off centre, so the position checked below can only come from opening it.
    menu->SetPosition(3, 7);
    Open("ACTION_MENU", "");
    HvContainer* box = menu->FindComponent("STATUS_BOX")->AsContainer();
    EXPECT_EQ(Narrow(ScreenTextOf(box, "OBJ0")), "Reach the gate");
    EXPECT_EQ(Narrow(ScreenTextOf(box, "OBJSTATE0")), "In progress");
    EXPECT_EQ(Narrow(ScreenTextOf(box, "OBJ1")), "Hold the yard");
    EXPECT_EQ(Narrow(ScreenTextOf(box, "OBJSTATE1")), "Complete");
    EXPECT_EQ(Narrow(ScreenTextOf(box, "OBJ2")), "");
    EXPECT_EQ(Narrow(ScreenTextOf(box, "OBJSTATE3")), "");
    // Centred on a 640 by 480 display with whole-number division: a width of 301 would give 169.
    EXPECT_EQ(menu->screenX, (640 - menu->width) / 2);
    EXPECT_EQ(menu->screenY, (480 - menu->height) / 2);
}

TEST_F(Panels, RestartConfirmedPostsInOrder)
{
    // While a journal is recorded the restart begins with message 51. The end of this test turns
    // recording off and expects 37 to come first instead.
    services.recordingJournal = true;
    Open("ACTION_MENU", "");
    // YES before any question does nothing.
    spy.posted.clear();
    Yes();
    EXPECT_TRUE(spy.Game().empty());
    ClickIn(menu, "RESTART_ACTION");
    EXPECT_TRUE(ask->IsVisible());
    EXPECT_EQ(Ask(), "Restart from the checkpoint?");
    // Drops what asking the question posted, so the list below holds the answer's messages alone.
    spy.posted.clear();
    Yes();
    // The order matters here: the change to 0x05010000 comes before the load of the checkpoint,
    // and the change to 0x06010000 after it.
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"51()", "37(" + U(0x05010000u) + ")", "60(checkpoint.sav)",
                                                    "37(" + U(0x06010000u) + ")"}));
    EXPECT_TRUE(Find<HvComponent>("LOADING")->IsVisible());
    services.recordingJournal = false;
    spy.posted.clear();
    // Called directly, with no question asked, to show that the sequence belongs to this method
    // and not to the dialog.
    menu->RestartFromCheckpoint();
    EXPECT_EQ(spy.Game().front(), "37(" + U(0x05010000u) + ")");
}

TEST_F(Panels, RepickByGameAsksItsQuestionAndActs)
{
    // Journal playback: its question, and confirming sends 57 alone.
    services.playingJournal = true;
    Open("ACTION_MENU", "");
    ClickIn(menu, "REPICK_TEAM");
    EXPECT_EQ(Ask(), "End the replay and pick the team?");
    spy.posted.clear();
    Yes();
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"57()"}));
    Close("DIALOG_YESNO_ACTION");
    // Training: its question; 384 without a game type, the reset, the front end.
    services.playingJournal = false;
    services.training = true;
    // Set during training on purpose: the 384 expected below must still leave it out, and the last
    // part of the test expects it to be included.
    services.gameTypeFile = "gametypes/coop.gtf";
    ClickIn(menu, "REPICK_TEAM");
    EXPECT_EQ(Ask(), "Restart this training mission?");
    spy.posted.clear();
    Yes();
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"384(mission/m01.mis false)", "122(false)",
                                                    "37(" + U(0x03010000u) + ")"}));
    EXPECT_TRUE(Find<HvComponent>("TRAINING")->IsVisible());
    EXPECT_FALSE(menu->IsVisible());
    // Otherwise: the plain question; the game type goes with 384.
    services.training = false;
    // The training answer hid the menu, so it has to be opened again before the next click.
    Open("ACTION_MENU", "");
    ClickIn(menu, "REPICK_TEAM");
    EXPECT_EQ(Ask(), "Go back and pick the team again?");
    spy.posted.clear();
    Yes();
    // For an ordinary game the flag in 384 is true and the game type follows it; training sends
    // false and nothing more.
    EXPECT_EQ(spy.Game().front(), "384(mission/m01.mis true gametypes/coop.gtf)");
}

TEST_F(Panels, QuitEndAndOptions)
{
    // The same button has two outcomes: a client posts 81, while a host posts 157.
    services.multiplayer = true;
    Open("ACTION_MENU", "");
    spy.posted.clear();
    ClickIn(menu, "QUIT");
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"81(?4)"}));
    services.hosting = true;
    Open("ACTION_MENU", "");
    spy.posted.clear();
    ClickIn(menu, "QUIT");
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"157()"}));
    Open("ACTION_MENU", "");
    spy.posted.clear();
    services.calls.clear();
    ClickIn(menu, "END_MISSION");
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"212(0 -1 )", "37(" + U(0x07010000u) + ")"}));
    // The statistics are captured before the state is pushed and shared. Posted messages and
    // service calls are kept in separate logs, so the order between the two lists is not checked.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"capture stats", "push state", "share state"}));
    // OPTIONS in single player leaves the game paused for the options screen.
    services.multiplayer = services.hosting = false;
    // The menu was last opened as multiplayer, which does not pause. It has to be shown afresh in
    // single player for the pause to be set.
    Close("ACTION_MENU");
    Open("ACTION_MENU", "");
    ClickIn(menu, "OPTIONS");
    EXPECT_FALSE(menu->IsVisible());
    // CONTINUE lifts the pause when the menu hides, but here it must survive the hiding.
    EXPECT_TRUE(services.paused);
    EXPECT_TRUE(Find<HvComponent>("OPTIONS")->IsVisible());
}

// --- the save dialog ---

class SaveDialog : public Panels {
protected:
    void SetUp() override
    {
        Panels::SetUp();
        fs::create_directories(folder);
        fs::create_directories(other);
        services.currentSaveFolder = folder.string();
        services.saveFolder = other.string();
        dialog = Find<UISaveGame>("SAVE_MENU");
        ASSERT_NE(dialog, nullptr);
        // The list sits inside BOX, hence the nested lookup. The cast gives null if the component
        // is of another type, which the assertion catches.
        list = dynamic_cast<HvPager*>(dialog->FindNestedComponent(HvWString("BOX"), HvWString("SAVE_LIST")));
        ASSERT_NE(list, nullptr);
    }
    // Writes a file holding a save header and nothing else. The age in minutes sets its place in
    // the list, where newer saves come first.
    void Save(const fs::path& p, const char* title, int age)
    {
        OrlSaveGameHeader h;
        h.title = HvWString(title);
        h.description = HvWString((std::string("About ") + title).c_str());
        std::ofstream out(p, std::ios::binary);
        h.Write(out);
        out.close();
        // Set after the file is closed, since a later write would bring the time back to the
        // present.
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::minutes(age));
    }
    // Sends one message 187 for each UTF-16 unit, straight to the dialog, so the keyboard focus
    // plays no part.
    void Type(const std::u16string& text)
    {
        for (char16_t c : text) {
            HvGameMessage* m = HvGameMessage::Create(187);
            m->AddParam(HvLong::Create(int32_t(c)));
            m->AddParam(HvBool::Create(false));
            dialog->HandleGameMessage(m);
            // Gives back the reference that Create handed out, once the dialog is done with the
            // message.
            m->Release();
        }
    }
    // Hides the version in Panels, which looks in the action menu; here the buttons are the save
    // dialog's.
    bool On(const char* b) { return dialog->FindComponent(b)->IsEnabled(); }

    testsupport::TempFolder tmp{"savedialog"};
    // Built from tmp, so tmp must stay declared before both paths: members are initialised in the
    // order of declaration.
    fs::path folder = fs::path(tmp.path) / "current";
    fs::path other = fs::path(tmp.path) / "default";
    UISaveGame* dialog = nullptr;
    HvPager* list = nullptr;
};

TEST_F(SaveDialog, NextFreeNameTable)
{
    // Fills both ends of the range. The format pads to four digits but does not cut, so 10000
    // gives "save10000.sav".
    const auto make = [&](int from, int to) {
        for (int i = from; i <= to; ++i) {
            char n[32];
            std::snprintf(n, sizeof n, "save%04d.sav", i);
            std::ofstream(folder / n) << "x";
        }
    };
    EXPECT_EQ(UISaveGame::NextFreeSaveName(folder.string()), "save0000.sav");
    make(0, 2);
    EXPECT_EQ(UISaveGame::NextFreeSaveName(folder.string()), "save0003.sav");
    // The lowest free number is taken, not the one after the highest: with 1 and 2 still present,
    // the gap at 0 is filled.
    fs::remove(folder / "save0000.sav");
    EXPECT_EQ(UISaveGame::NextFreeSaveName(folder.string()), "save0000.sav");
    make(0, 9);
    EXPECT_EQ(UISaveGame::NextFreeSaveName(folder.string()), "save0010.sav");
    make(10, 999);
    EXPECT_EQ(UISaveGame::NextFreeSaveName(folder.string()), "save1000.sav");
    make(1000, 9999);
    EXPECT_EQ(UISaveGame::NextFreeSaveName(folder.string()), "save10000.sav");
    // 10000 is the last number tried. Once it is taken too, the fixed name "save_max.sav" is the
    // answer.
    make(10000, 10000);
    EXPECT_EQ(UISaveGame::NextFreeSaveName(folder.string()), "save_max.sav");
}

TEST_F(SaveDialog, EmptyFolderTypedNameMakesANewNumberedSave)
{
    dialog->SetPosition(0, 0);
    Open("SAVE_MENU", "ACTION_MENU");
    EXPECT_EQ(dialog->screenX, (640 - dialog->width) / 2);
    EXPECT_EQ(dialog->screenY, (480 - dialog->height) / 2);
    EXPECT_TRUE(services.paused);
    // With no saves listed and no name typed there is nothing to delete, overwrite or create.
    for (const char* b : {"DELETE", "SAVE_GAME", "NEW_SAVE_GAME"}) EXPECT_FALSE(On(b)) << b;
    EXPECT_TRUE(On("CANCEL"));
    // A leading blank keeps a new save off; a printable first character allows it.
    Type(u" x");
    EXPECT_FALSE(On("NEW_SAVE_GAME"));
    // Empties the field so that the next character typed is again the first one, which is what
    // decides the button.
    ScreenText::Set(dialog->FindComponent("GAME_NAME"), HvWString(""));
    Type(u"../../etc");
    EXPECT_TRUE(On("NEW_SAVE_GAME"));
    spy.posted.clear();
    services.calls.clear();
    ClickIn(dialog, "NEW_SAVE_GAME");
    // The typed name is only the header's title: the file is numbered.
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"59(save0000.sav)"}));
    // The title is handed over before any other service call made by the click.
    EXPECT_EQ(services.calls.front(), "save name ../../etc");
    EXPECT_FALSE(dialog->IsVisible());
    EXPECT_FALSE(services.paused);
    EXPECT_FALSE(services.menuInput);
}

TEST_F(SaveDialog, OverwriteKeepsTheFileNameAndDeleteTakesTheListedFile)
{
    // Ages of 1, 5 and 9 minutes fix the rows: "Current one", "Default one", "Same name here". The
    // last two share a file name in different folders, so a delete that went by name alone could
    // hit the wrong one.
    Save(folder / "save0004.sav", "Current one", 1);
    Save(other / "save0007.sav", "Default one", 5);
    Save(folder / "save0007.sav", "Same name here", 9);
    Open("SAVE_MENU", "ACTION_MENU");
    ASSERT_EQ(dialog->GetSaves().size(), 3u);
    // The newest save is already selected on opening, so its title fills the name field.
    EXPECT_EQ(Narrow(ScreenTextOf(dialog, "GAME_NAME")), "Current one");
    EXPECT_TRUE(On("SAVE_GAME"));
    HvContainer* rows = list;
    rows->SendClick(rows->FindComponent("SAVE1"));
    EXPECT_EQ(Narrow(ScreenTextOf(dialog, "GAME_NAME")), "Default one");
    EXPECT_EQ(Narrow(ScreenTextOf(dialog->FindComponent("INFO")->AsContainer(), "TEXT")), "About Default one");
    // Delete: exactly the listed file of the default folder goes.
    ClickIn(dialog, "DELETE");
    EXPECT_EQ(Narrow(ScreenTextOf(ask, "TEXT1")), "Delete this saved game?");
    Yes();
    EXPECT_FALSE(fs::exists(other / "save0007.sav"));
    EXPECT_TRUE(fs::exists(folder / "save0007.sav"));
    ASSERT_EQ(dialog->GetSaves().size(), 2u);
    // Overwrite: the chosen save's own file name, the typed title.
    rows->SendClick(rows->FindComponent("SAVE1"));
    ScreenText::Set(dialog->FindComponent("GAME_NAME"), HvWString("Renamed"));
    ClickIn(dialog, "SAVE_GAME");
    EXPECT_EQ(Narrow(ScreenTextOf(ask, "TEXT1")), "Overwrite this saved game?");
    spy.posted.clear();
    services.calls.clear();
    Yes();
    // A new save would have been given save0000.sav, the lowest free number; overwriting reuses
    // the selected file's name.
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"59(save0007.sav)"}));
    EXPECT_EQ(services.calls.front(), "save name Renamed");
    EXPECT_FALSE(dialog->IsVisible());
}

TEST_F(SaveDialog, MultiplayerDoesNotPause)
{
    // The other players' game goes on, so opening must not pause, yet the menu still takes the
    // input.
    services.multiplayer = true;
    Open("SAVE_MENU", "ACTION_MENU");
    EXPECT_FALSE(services.paused);
    EXPECT_TRUE(services.menuInput);
    Post(189);
}

} // namespace
