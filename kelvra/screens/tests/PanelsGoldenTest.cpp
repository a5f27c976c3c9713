// The in-game panels as a person sees them, drawn on the OpenGL device:
// the action menu with two objectives, the save dialog with three saves,
// the orders panel, the console with its help, the chat bar in team mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ScreenGolden.h"
#include "ScreenServicesFake.h"
#include "foundation/HvConsole.h"
#include "multiplayer/OrlSaveGameHeader.h"
#include "screens/UIChatBar.h"
#include "screens/UIConsole.h"
#include "testsupport/TempFolder.h"

using namespace screentest;
namespace fs = std::filesystem;

namespace {

// Builds the 187 message that Type hands to a component, with the character as a long first and a
// false bool second. The caller must release the message.
HvGameMessage* Char(char16_t c)
{
    HvGameMessage* m = HvGameMessage::Create(187);
    m->AddParam(HvLong::Create(int32_t(c)));
    m->AddParam(HvBool::Create(false));
    return m;
}

void Type(HvComponent& to, const std::u16string& text)
{
    // Sends one message per UTF-16 unit, so a character outside the basic plane would arrive as
    // two.
    for (char16_t c : text) {
        HvGameMessage* m = Char(c);
        to.HandleGameMessage(m);
        m->Release();
    }
}

TEST(PanelsGolden, ActionMenuWithTwoObjectives)
{
    FakeServices services;
    services.objectives = {"Cross the yard", "Reach the gate"};
    // States pair with objectives by index: "Cross the yard" has 1, "Reach the gate" has 0.
    services.objectiveStates = {1, 0};
    GoldenShot shot;
    shot.screen = u"ACTION_MENU";
    shot.golden = "panels_action_menu.png";
    DrawGolden(shot);
}

TEST(PanelsGolden, SaveDialogWithThreeSaves)
{
    FakeServices services;
    testsupport::TempFolder folder("panelsgolden");
    services.currentSaveFolder = folder.path;
    const char* titles[3] = {"Yard at noon", "Before the gate", "First try"};
    for (int i = 0; i < 3; ++i) {
        OrlSaveGameHeader h;
        h.title = HvWString(titles[i]);
        h.description = HvWString(("Yard - 00:0" + std::to_string(i + 1) + ":00").c_str());
        const fs::path p = fs::path(folder.path) / ("save000" + std::to_string(i) + ".sav");
        {
            // The inner block closes the stream before the write time is set; a later flush would
            // stamp the file with the current time again.
            std::ofstream out(p, std::ios::binary);
            h.Write(out);
        }
        // Save 0 is the newest and save 2 is two minutes older. Files written in the same instant
        // could tie and leave their order open.
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::minutes(i));
    }
    GoldenShot shot;
    shot.screen = u"SAVE_MENU";
    shot.golden = "panels_save_dialog.png";
    DrawGolden(shot);
}

TEST(PanelsGolden, OrdersPanel)
{
    FakeServices services;
    services.formation = 1;
    services.movement = 0;
    GoldenShot shot;
    shot.screen = u"COMMAND_MODE";
    shot.golden = "panels_orders.png";
    DrawGolden(shot);
}

TEST(PanelsGolden, ConsoleWithItsHelp)
{
    FakeServices services;
    HvConsole* engine = HvConsole::GetInstance();
    engine->Merge(engine);
    // The console is one shared instance, so lines left by another test would show in the picture.
    // It is cleared again at the end for the same reason.
    engine->ClearScrollback();
    for (const char* line : {"Kelvra console", "> echo hello", "hello"}) engine->Printf("%s", line);
    // The flag is static and outlives the screen, so it must go back to false after drawing.
    UIConsole::SetHelpFlag(true);
    GoldenShot shot;
    shot.screen = u"CONSOLE";
    shot.golden = "panels_console.png";
    shot.fill = [](HvRootContainer&, HvContainer& screen) {
        auto& console = dynamic_cast<UIConsole&>(screen);
        console.RefreshOutputLines();
        // The command is typed but not entered, so the picture shows it on the input line.
        Type(console, u"gXHelp 0");
    };
    DrawGolden(shot);
    UIConsole::SetHelpFlag(false);
    engine->ClearScrollback();
}

TEST(PanelsGolden, ChatBarInTeamMode)
{
    FakeServices services;
    GoldenShot shot;
    shot.screen = u"CHATBAR";
    shot.golden = "panels_chat_team.png";
    shot.fill = [](HvRootContainer&, HvContainer& screen) {
        auto& bar = dynamic_cast<UIChatBar&>(screen);
        bar.SetTeamMode(true);
        // Hiding first makes the next call a real change, so the bar is shown with team mode
        // already on.
        bar.SetVisible(false);
        bar.SetVisible(true);
        Type(bar, u"Moving up");
    };
    DrawGolden(shot);
}

} // namespace
