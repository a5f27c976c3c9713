// The in-game panels' sample layouts and texts (SamplePanels.h).
#include "testing/SamplePanels.h"

#include <stdexcept>

#include "testing/SampleLayoutXml.h"
#include "testing/UiLayoutXml.h"

namespace sample {
namespace {
using namespace layoutxml;

// Builds the XML of the six in-game panels, compiles each into a node tree and supplies their
// texts in string table 38. The panels are made from the writers shared with the options screen;
// three of them start with Dialog, which adds a framed container and title, and the others write
// their own opening tag. PanelScreens runs every panel through the local Compile, which adds the
// XML declaration, so the panel functions must leave it out.
const char* const kFrame =
    " draws=\"1\" texture=\"ui_frame.hvb\" texture-w=\"64\" texture-h=\"64\" "
    "rects=\"0,0,16,16;0,0,16,16;0,16,16,48;16,0,48,16;16,16,48,48\" colour-ids=\"white\"";

std::string Dialog(int type, const char* name, int x, int y, int w, int h, const std::string& title)
{
    // The container stays open behind the title, so the caller must append its children and the
    // closing tag. The title is inset by 16 on both sides and ends at y 34, which leaves room for
    // content from 40 on.
    return "<container" + Attr("type", std::to_string(type)) + Attr("name", name) + Rect(x, y, w, h) +
           " flags=\"0x12\"" + kFrame + ">\n" + Label("TITLE", 16, 12, w - 32, 22, title, "0xF");
}

std::string ActionMenu()
{
    std::string s = Dialog(39, "ACTION_MENU", 150, 70, 340, 340, "Mission menu");
    s += Open("container", "STATUS_BOX", 16, 40, 308, 92, " draws=\"1\" colour=\"button\" pass-parent=\"1\"");
    for (int i = 0; i < 4; ++i) {
        // OBJ and OBJSTATE with the same number form one line, the text on the left and its state
        // on the right. The fourth line ends at 90, just inside the box of 92.
        s += Label("OBJ" + std::to_string(i), 6, 4 + i * 22, 200, 20, "");
        s += Label("OBJSTATE" + std::to_string(i), 210, 4 + i * 22, 94, 20, "");
    }
    s += "</container>\n";
    const char* buttons[7][2] = {{"CONTINUE", "Continue"},          {"SAVE_GAME", "Save game"},
                                 {"OPTIONS", "Options"},            {"RESTART_ACTION", "Restart action"},
                                 {"REPICK_TEAM", "Re-pick team"},   {"END_MISSION", "End mission"},
                                 {"QUIT", "Quit"}};
    // Fills two columns row by row: the remainder picks the column, the quotient the row. Button
    // 6, "Quit", lands alone at x 16, y 276 and ends at 310, within the dialog's 340. An eighth
    // would still fit beside it.
    for (int i = 0; i < 7; ++i)
        s += Button(buttons[i][0], 16 + (i % 2) * 158, 144 + (i / 2) * 44, 150, 34, buttons[i][1]);
    return s + "</container>\n";
}

std::string SaveMenu()
{
    std::string s = Dialog(41, "SAVE_MENU", 80, 60, 480, 360, "Save game");
    s += Open("container", "BOX", 16, 40, 250, 150, " pass-parent=\"1\"");
    // The group is 18, not the 19 of the saved-games screen, though both lists use the names
    // SAVE_LIST and SAVE0 onward.
    s += Pager("SAVE_LIST", "SAVE", 0, 0, 250, 6, 18);
    s += "</container>\n";
    s += Open("container", "INFO", 276, 40, 188, 150, " pass-parent=\"1\"");
    s += "<component type=\"10\" name=\"MAP_SHOTS\" x=\"0\" y=\"0\" w=\"185\" h=\"110\"/>\n";
    s += Label("TEXT", 0, 120, 188, 20, "");
    s += "</container>\n";
    s += Label("NAME_LABEL", 16, 206, 120, 20, "Name");
    s += Edit("GAME_NAME", 120, 206, 344);
    s += Button("NEW_SAVE_GAME", 16, 300, 104, 30, "New save");
    s += Button("SAVE_GAME", 128, 300, 104, 30, "Overwrite");
    s += Button("DELETE", 240, 300, 104, 30, "Delete");
    s += Button("CANCEL", 352, 300, 104, 30, "Cancel");
    return s + "</container>\n";
}

std::string SavedGames()
{
    // This is a full screen and not a dialog, so it opens and closes a screen tag itself instead
    // of going through Dialog.
    std::string s = "<screen type=\"47\" name=\"SAVED_GAMES\" w=\"640\" h=\"480\" flags=\"0x12\" draws=\"1\" "
                    "colour=\"panel\">\n";
    s += "<text name=\"TITLE_TEXT\" y=\"24\" w=\"640\" h=\"40\" flags=\"0x13\" style=\"0x2F\" font=\"3\" "
         "text=\"SAVED GAMES\"" +
         std::string(kColours) + "/>\n";
    s += Open("container", "BOX", 40, 80, 560, 320, " pass-parent=\"1\"");
    s += Pager("SAVE_LIST", "SAVE", 0, 0, 280, 12, 19);
    s += Label("TEXT", 300, 0, 260, 24, "");
    s += "<component type=\"10\" name=\"MAP_SHOTS\" x=\"320\" y=\"40\" w=\"185\" h=\"140\"/>\n";
    s += "</container>\n";
    s += Button("BACK", 40, 420, 160, 30, "Back");
    s += Button("DELETE", 240, 420, 160, 30, "Delete");
    s += Button("ACCEPT", 440, 420, 160, 30, "Load");
    return s + "</screen>\n";
}

// An order image: a quad, plain or highlighted.
std::string Image(const std::string& name, int x, int y, bool lit)
{
    return "<container" + Attr("name", name) + Rect(x, y, 20, 20) + " draws=\"1\"" +
           Attr("colour", lit ? "highlight" : "button") + "/>\n";
}

std::string CommandMode()
{
    std::string s = Dialog(40, "COMMAND_MODE", 110, 320, 420, 156, "Fire team orders");
    const char* pairs[3][6] = {{"FORMATION_C", "Closed", "FC_IMAGE", "FORMATION_S", "Spread", "FO_IMAGE"},
                               {"MOVEMENT_H", "Hold", "MH_IMAGE", "MOVEMENT_A", "Advance", "MA_IMAGE"},
                               {"ROE_R", "Recon", "RR_IMAGE", "ROE_A", "Assault", "RA_IMAGE"}};
    // Each row of pairs holds two triples of button name, text and image name, so side * 3 selects
    // the triple. For i = 1 and side = 1 that is MOVEMENT_A, "Advance" and MA_IMAGE, at x 148 and
    // y 70.
    for (int i = 0; i < 3; ++i)
        for (int side = 0; side < 2; ++side) {
            const int x = 16 + i * 132, y = 40 + side * 30;
            s += Image(pairs[i][side * 3 + 2], x, y + 2, false);
            // The highlighted image has the same name with _H added and lies exactly on the plain
            // one, so the state can be shown by choosing which of the two is visible.
            s += Image(std::string(pairs[i][side * 3 + 2]) + "_H", x, y + 2, true);
            s += Button(pairs[i][side * 3], x + 24, y, 100, 24, pairs[i][side * 3 + 1]);
        }
    const char* doors[5][2] = {
        {"CLEAR", "Clear"}, {"OPEN", "Open"}, {"OPEN_CLEAR", "Open+clear"}, {"FRAG", "Frag"}, {"FLASH", "Flash"}};
    for (int i = 0; i < 5; ++i) s += Button(doors[i][0], 16 + i * 78, 108, 74, 24, doors[i][1]);
    return s + "</container>\n";
}

std::string ChatBar()
{
    std::string s = "<container type=\"35\" name=\"CHATBAR\" x=\"70\" y=\"420\" w=\"500\" h=\"28\" flags=\"0x12\" "
                    "draws=\"1\" colour=\"panel\">\n";
    s += "<box type=\"5\" name=\"PROMPT\" x=\"4\" y=\"4\" w=\"96\" h=\"20\" font=\"1\" left=\"2\" top=\"2\" "
         "normal=\"1,0.85,0.2,1\"/>\n";
    // The field starts behind the prompt, which ends at 100, and runs to 494 of the bar's 500.
    s += Edit("EDIT", 104, 5, 390);
    return s + "</container>\n";
}

std::string Console()
{
    // Opaque: over a mission the HUD's message log would show through it.
    std::string s = "<container type=\"34\" name=\"CONSOLE\" x=\"0\" y=\"0\" w=\"640\" h=\"120\" flags=\"0x12\" "
                    "draws=\"1\" colour=\"solid\">\n";
    for (int i = 0; i < 5; ++i) s += Label("LINE" + std::to_string(i), 8, 4 + i * 18, 624, 18, "> ");
    s += Edit("EDIT", 8, 96, 624);
    // The help box starts at y 120, exactly where the console ends, so it hangs below its own
    // parent.
    s += Open("container", "COMMANDHELP", 0, 120, 640, 200, " flags=\"0x12\" draws=\"1\" colour=\"button\"");
    // Ten lines go in each of two columns: HELP13 is in the second, at x 324 and y 61.
    for (int i = 0; i < 20; ++i)
        s += Label("HELP" + std::to_string(i), 8 + (i / 10) * 316, 4 + (i % 10) * 19, 308, 18, "");
    s += "</container>\n";
    return s + "</container>\n";
}

// The name serves only the error message, where it tells which of the six panels failed.
uires::Node Compile(const std::string& xml, const char* name, const std::map<std::string, uint32_t>& colours)
{
    uires::Node node;
    std::string error;
    if (!uilayout::Compile("<?xml version=\"1.0\"?>\n" + xml, colours, node, error))
        throw std::runtime_error(std::string(name) + ": " + error);
    return node;
}

} // namespace

std::vector<uires::Node> PanelScreens(const std::map<std::string, uint32_t>& colours)
{
    // The order of the result is fixed, with the full screen first. One panel that fails to
    // compile throws, and then none are returned.
    std::vector<uires::Node> out;
    out.push_back(Compile(SavedGames(), "SAVED_GAMES", colours));
    out.push_back(Compile(ActionMenu(), "ACTION_MENU", colours));
    out.push_back(Compile(SaveMenu(), "SAVE_MENU", colours));
    out.push_back(Compile(CommandMode(), "COMMAND_MODE", colours));
    out.push_back(Compile(ChatBar(), "CHATBAR", colours));
    out.push_back(Compile(Console(), "CONSOLE", colours));
    return out;
}

void PanelStrings(stringsres::File& strings)
{
    while (strings.tables.size() < 39) strings.tables.push_back({});
    stringsres::Table& t38 = strings.tables[38];
    if (t38.entries.size() < 524) t38.entries.resize(524, {"", 0});
    const char* states[4] = {"In progress", "Complete", "Failed", "Hidden"};
    // The state number is added to 373, so the order of the texts decides which number reads as
    // what: state 2 is entry 375, "Failed".
    for (int i = 0; i < 4; ++i) t38.entries[size_t(373 + i)] = {states[i], 0};
    t38.entries[149] = {"Go back and pick the team again?", 0};
    t38.entries[150] = {"Restart from the checkpoint?", 0};
    t38.entries[151] = {"Restart this training mission?", 0};
    t38.entries[497] = {"End the replay and pick the team?", 0};
    t38.entries[353] = {"Overwrite this saved game?", 0};
    t38.entries[91] = {"Delete this saved game?", 0};
    t38.entries[522] = {"Team:", 0};
    t38.entries[523] = {"Say:", 0};
}

} // namespace sample
