// The options screen's sample layout and texts (SampleScreens.h): the layout
// is written here as the layout sources' XML, in loops, and compiled as they
// are.
#include "testing/SampleScreens.h"
#include "testing/SampleLayoutXml.h"

#include <cctype>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "data/KeyMapping.h"
#include "testing/SampleUi.h"
#include "testing/UiLayoutXml.h"

namespace sample {
namespace layoutxml {

// Writes the options screen and the two key-map dialogs as XML text, compiles them into node trees
// and fills in their strings. Small writers turn a name, a position and a text into one element;
// the panel functions append these inside a container, and OptionsLayoutXml joins the panels with
// the tabs and bottom buttons. OptionsScreen and KeyMapDialog pass the finished text to the
// compiler and throw when it fails. The pieces share only constants and travel as returned
// strings, so whoever opens a tag must also append its closing tag.
const char* const kSkin =
    R"( draws="1" texture="ui_button.hvb" texture-w="64" texture-h="128" rects="0,0,64,12;0,12,64,24;0,24,64,36;0,36,64,48;0,48,64,60;0,60,64,72;0,72,64,84;0,84,64,96;0,96,64,108;0,108,64,120" colour-ids="white,white,white,white,white")";
const char* const kColours = R"( colours="normal,highlight,selected,disabled,pressed")";

// The leading space lets attributes be strung together behind a tag name or behind one another.
// The value goes in as it is, without escaping, so a double quote inside it would end the
// attribute early.
std::string Attr(const char* key, const std::string& v) { return std::string(" ") + key + "=\"" + v + "\""; }
std::string Rect(int x, int y, int w, int h)
{
    // Positions count from the enclosing container, not from the screen: a pager's PREV button
    // sits at y 0 wherever the pager itself lies.
    return Attr("x", std::to_string(x)) + Attr("y", std::to_string(y)) + Attr("w", std::to_string(w)) +
           Attr("h", std::to_string(h));
}

// A skinned button; extra attributes go behind.
std::string Button(const std::string& name, int x, int y, int w, int h, const std::string& text,
                   const std::string& extra)
{
    // The extra text is pasted in just before the closing slash, so it must bring its own leading
    // space, as the results of Attr do. It must not repeat an attribute written here, since XML
    // forbids the same attribute twice in one tag.
    return "<text type=\"28\"" + Attr("name", name) + Rect(x, y, w, h) + kSkin + " font=\"1\"" + Attr("text", text) +
           kColours + extra + "/>\n";
}
// A switch: a button that shows itself selected while on.
std::string Switch(const std::string& name, int x, int y, int w, const std::string& text, int value)
{
    // The value travels in the frame attribute, the same place Choice and Stepper use, so an
    // element's number is found in one spot whatever its kind.
    return Button(name, x, y, w, 20, text, " style=\"0x100F\"" + Attr("frame", std::to_string(value)));
}
// A button of a selection group carrying its setting value.
std::string Choice(const std::string& name, int x, int y, int w, const std::string& text, int value, int group)
{
    // The group number is what ties choices together, so it must differ between settings. This
    // document uses 1 to 17 for the options screen and key-map dialogs, and 18 and 19 for the
    // saved-game lists; a new group needs a number of its own.
    return Button(name, x, y, w, 20, text, Attr("frame", std::to_string(value)) + Attr("group", std::to_string(group)));
}
std::string Label(const std::string& name, int x, int y, int w, int h, const std::string& text,
                  const char* style)
{
    return "<text" + Attr("name", name) + Rect(x, y, w, h) + " flags=\"0x13\" font=\"1\"" + Attr("style", style) +
           Attr("text", text) + kColours + "/>\n";
}
std::string Edit(const std::string& name, int x, int y, int w, const std::string& extra)
{
    // The height is fixed at 18, two less than a switch or choice, which is why the labels beside
    // edit fields are also given 18.
    return "<box type=\"6\"" + Attr("name", name) + Rect(x, y, w, 18) +
           " flags=\"0x1B\" draws=\"1\" colour=\"button\" font=\"1\" left=\"4\" top=\"2\" "
           "highlight=\"1,0.85,0.2,1\" normal=\"0.8,0.8,0.8,1\"" +
           extra + "/>\n";
}
// A stepper: previous, the number text, next.
std::string Stepper(const std::string& prev, const std::string& text, const std::string& next, int x, int y,
                    int value)
{
    // Both buttons carry the same value, so it tells which setting is stepped but not the
    // direction; that shows only in the button's name. The parts span 100 units: 24 for a button,
    // a gap of 4, 44 for the number, a gap of 4 and 24 again.
    const std::string v = Attr("frame", std::to_string(value));
    return Button(prev, x, y, 24, 20, "<", v) + Label(text, x + 28, y, 44, 20, "", "0xF") +
           Button(next, x + 76, y, 24, 20, ">", v);
}
std::string Open(const char* tag, const std::string& name, int x, int y, int w, int h, const std::string& extra)
{
    // The element is left open. The caller appends the children and then the matching closing tag;
    // if that is forgotten, the XML is not well formed.
    return std::string("<") + tag + Attr("name", name) + Rect(x, y, w, h) + extra + ">\n";
}
// A pager of rows of type 27 named prefix0 and on, with PREV and NEXT; the
// rows share a selection group, so one shows selected.
std::string Pager(const std::string& name, const std::string& prefix, int x, int y, int w, int rows, int group)
{
    // This is the pitch from row to row. The rows themselves are 18 high, which leaves 2 units
    // between neighbours.
    const int rowH = 20;
    // The extra 4 units of height leave a margin around the rows: 6 rows give a container 124
    // high, with the last row from 102 to 120. A box around a pager must be at least this high.
    std::string s = Open("container", name, x, y, w, rows * rowH + 4,
                         " type=\"9\"" + Attr("rows", std::to_string(rows)) + " flags=\"0x13\"");
    // PREV and NEXT have the same names in every pager, so they can be told apart only by looking
    // inside the pager's own container.
    s += Button("PREV", w - 40, 0, 40, 20, "Up");
    s += Button("NEXT", w - 40, rows * rowH - 18, 40, 20, "Down");
    // Rows are 48 narrower than the pager, which keeps them clear of the 40 wide buttons with a
    // gap of 8. The row numbers in the names start at 0 and run without holes up to rows - 1.
    for (int i = 0; i < rows; ++i)
        s += "<text type=\"27\"" + Attr("name", prefix + std::to_string(i)) + Rect(0, 2 + i * rowH, w - 48, 18) +
             " font=\"1\" style=\"0xD\"" + Attr("group", std::to_string(group)) + kColours + "/>\n";
    return s + "</container>\n";
}
// A box that covers its panel while a mission is played.
std::string HideBox(int w, int h)
{
    // The box starts at the panel's own corner and takes its full size. Callers append it after
    // the panel's other children, so it comes last in the container. The text is 20 high, hence
    // the 10 taken off half the height: a panel of 340 puts it at y 160.
    return Open("container", "HIDE_BOX", 0, 0, w, h, " draws=\"1\" colour=\"panel\"") +
           Label("HIDE_TEXT", 0, h / 2 - 10, w, 20, "Not while a mission is played", "0xF") + "</container>\n";
}

} // namespace layoutxml

namespace {
using namespace layoutxml;

// All six panels use this size at 20, 70, so they lie on top of one another. On the 640 wide
// screen that leaves 20 at either side, and the lower edge at 410 stays above the bottom buttons
// at 430.
constexpr int kPanelW = 600, kPanelH = 340;

std::string Gameplay()
{
    std::string s = Open("container", "GAMEPLAY", 20, 70, kPanelW, kPanelH, " pass-parent=\"1\"");
    s += Switch("RECORD", 10, 10, 180, "Record games");
    s += Switch("SHOWINTRO", 10, 36, 180, "Show intro");
    s += Switch("ALWAYSRUN", 10, 62, 180, "Always run");
    s += Switch("DEAD_BODIES", 10, 88, 180, "Dead bodies");
    s += Label("ROF_LABEL", 10, 124, 180, 20, "Initial rate of fire");
    const char* rof[3] = {"Single", "Burst", "Full auto"};
    // The index serves as both the name's ending and the stored value, so reordering the texts
    // changes what each value means. The buttons stand at x 10, 72 and 134.
    for (int i = 0; i < 3; ++i) s += Choice("ROF_" + std::to_string(i), 10 + i * 62, 148, 58, rof[i], i, 1);
    s += Label("IFF_LABEL", 10, 184, 180, 20, "Friend or foe");
    s += Button("IFF_PREV", 10, 208, 24, 20, "<");
    s += Label("IFF_TEXT", 38, 208, 120, 20, "", "0xF");
    s += Button("IFF_NEXT", 162, 208, 24, 20, ">");
    // This box holds nothing but its title. The switches and choices that appear inside it are
    // siblings written after it in panel coordinates, so moving the box does not move them.
    s += Open("container", "CAMPAIGN_BOX", 300, 4, 290, 230, " draws=\"1\" colour=\"button\" pass-parent=\"1\"");
    s += Label("BOX_TITLE", 8, 4, 274, 20, "", "0xF");
    s += "</container>\n";
    s += Switch("AUTORELOAD", 310, 34, 270, "Automatic reload");
    s += Switch("DEFAULTPLAN", 310, 60, 270, "Use the default plan");
    s += Switch("THREATINDICATOR", 310, 86, 270, "Threat indicator");
    s += Switch("HEARTBEATON", 310, 112, 270, "Heartbeat sensor always on");
    s += Label("AUTOTARGET_LABEL", 310, 148, 270, 20, "Auto-target");
    const char* target[3] = {"None", "Snap", "Full"};
    // Group 2 keeps these apart from the rate of fire in group 1. With a pitch of 90 the last one
    // spans 490 to 576, inside the box that ends at 590.
    for (int i = 0; i < 3; ++i) s += Choice("AUTOTARGET" + std::to_string(i), 310 + i * 90, 172, 86, target[i], i, 2);
    return s + HideBox(kPanelW, kPanelH) + "</container>\n";
}

std::string Sound()
{
    std::string s = Open("container", "SOUND", 20, 70, kPanelW, kPanelH, " pass-parent=\"1\"");
    const char* switches[7] = {"Sound",          "Effects", "Music",           "Voices",
                               "Alternate cache", "EAX",    "Mixed in software"};
    // The place in the array is the switch's number, in its name and in its value: "Music" is
    // SWITCH2 with value 2. A text inserted in the middle would renumber those behind it.
    for (int k = 0; k < 7; ++k) s += Switch("SWITCH" + std::to_string(k), 10, 10 + k * 26, 200, switches[k], k);
    const char* volumes[4] = {"Master volume", "Effects volume", "Music volume", "Voice volume"};
    for (int k = 0; k < 4; ++k) {
        const std::string n = std::to_string(k);
        s += Label("VOLUME_LABEL" + n, 300, 10 + k * 30, 140, 20, volumes[k]);
        // One number links the four names of a volume row and is also the value of its two
        // buttons. For k = 2 the row stands at y 70, with VOL_PREV2, VOLUME2 and VOL_NEXT2.
        s += Stepper("VOL_PREV" + n, "VOLUME" + n, "VOL_NEXT" + n, 450, 10 + k * 30, k);
    }
    return s + HideBox(kPanelW, kPanelH) + "</container>\n";
}

// Writes a label with three choices beneath it. Values are passed apart from the index because
// they need not match it. The arrays are taken by reference with their length, so a list of
// another size does not compile. Label and buttons are 18 and 20 high, 38 together, so groups can
// be stacked every 40 units.
std::string Group(const std::string& first, const std::string& label, int x, int y, int group,
                  const int (&values)[3], const char* const (&texts)[3])
{
    std::string s = Label(first + "_LABEL", x, y, 180, 18, label);
    for (int i = 0; i < 3; ++i)
        s += Choice(first + std::to_string(i), x + i * 60, y + 18, 56, texts[i], values[i], group);
    return s;
}

std::string Graphics()
{
    static const int kLevels[3] = {0, 1, 2};
    static const char* const kDetail[3] = {"Low", "Medium", "High"};
    std::string s = Open("container", "GRAPHICS", 20, 70, kPanelW, kPanelH, " pass-parent=\"1\"");
    // The box is 150 high because the label takes 20 and the pager of six modes another 124.
    s += Open("container", "GRAPHICS_BOX", 0, 0, 200, 150, " pass-parent=\"1\"");
    s += Label("MODE_LABEL", 0, 0, 150, 18, "Display mode");
    s += Pager("GRAPHICS_LIST", "MODE", 0, 20, 200, 6, 12);
    s += "</container>\n";
    // Two groups at a pitch of 40 fill the 80 units; the next box holds three and is 120 high.
    // Adding a group means enlarging the box and checking what lies below, here the particles at y
    // 84.
    s += Open("container", "GRAPHICS_BOX2", 210, 0, 190, 80, " pass-parent=\"1\"");
    s += Group("VEH_SHADOWS", "Vehicle shadows", 0, 0, 3, kLevels, kDetail);
    s += Group("HUMAN_SHADOWS", "Human shadows", 0, 40, 4, kLevels, kDetail);
    s += "</container>\n";
    s += Open("container", "GRAPHICS_BOX3", 400, 0, 190, 120, " pass-parent=\"1\"");
    s += Group("MAP_DETAIL", "Level textures", 0, 0, 5, kLevels, kDetail);
    s += Group("CHAR_DETAIL", "Character textures", 0, 40, 6, kLevels, kDetail);
    s += Group("EFF_DETAIL", "Effect textures", 0, 80, 7, kLevels, kDetail);
    s += "</container>\n";
    s += Group("PART_DETAIL", "Particles", 210, 84, 8, kLevels, kDetail);
    // The values are bit depths here, not levels: Z_DETAIL0 carries 32 and Z_DETAIL2 carries 16.
    // Code that reads the setting must use the value, not the number in the name.
    static const int kDepths[3] = {32, 24, 16};
    static const char* const kDepthTexts[3] = {"32", "24", "16"};
    s += Group("Z_DETAIL", "Depth buffer", 210, 124, 9, kDepths, kDepthTexts);
    s += Open("container", "GRAPHICS_BOX4", 400, 124, 190, 80, " pass-parent=\"1\"");
    s += Group("TREE_DETAIL", "Trees", 0, 0, 10, kLevels, kDetail);
    s += Group("CHARMODEL_DETAIL", "Characters", 0, 40, 11, kLevels, kDetail);
    s += "</container>\n";
    s += Switch("MIPMAP", 10, 170, 180, "Mipmapping");
    s += Switch("COMPRESS_TEX", 10, 196, 180, "Compress textures");
    s += Switch("CHARACTERVERTEX", 10, 222, 180, "Vertex weighting");
    s += Label("BULLET_LABEL", 210, 180, 180, 20, "Bullet holes");
    s += Stepper("BULLET_PREV1", "BULLET_TEXT1", "BULLET_NEXT1", 210, 200);
    s += Label("GAMMA_LABEL", 210, 230, 180, 20, "Gamma");
    // The gamma stepper shares the BULLET names with the one above and differs only in the digit:
    // 0 is gamma, 1 is the bullet holes. The digit, not the word, tells the two settings apart.
    s += Stepper("BULLET_PREV0", "BULLET_TEXT0", "BULLET_NEXT0", 210, 250);
    return s + "</container>\n";
}

std::string Input()
{
    std::string s = Open("container", "INPUT", 20, 70, kPanelW, kPanelH, " pass-parent=\"1\"");
    s += Button("INPUT_TAB_ACTION", 10, 0, 140, 20, "Actions");
    s += Open("container", "INPUT_ACTION_BOX", 10, 26, 400, 250, " pass-parent=\"1\"");
    // Ten rows make the pager 204 high, within the box of 250. The rows are ACTION_KEY0 to
    // ACTION_KEY9, however many actions there are to page through.
    s += Pager("INPUT_ACTION_LIST", "ACTION_KEY", 0, 0, 400, 10, 13);
    s += "</container>\n";
    s += Button("MAP_KEY", 420, 26, 160, 20, "Assign key");
    // SAVE_KEYS and LOAD_KEYS name buttons here, while KeyMapDialogXml gives the same names to its
    // dialogs. A search by name that spans both must also look at the type.
    s += Button("SAVE_KEYS", 420, 52, 160, 20, "Save key map");
    s += Button("LOAD_KEYS", 420, 78, 160, 20, "Load key map");
    s += Switch("MOUSE_LOOK", 420, 120, 160, "Reverse mouse look");
    s += Label("MOUSE_LABEL", 420, 150, 160, 20, "Mouse sensitivity");
    s += Stepper("MOUSE_PREV", "MOUSE_TEXT", "MOUSE_NEXT", 420, 172);
    return s + "</container>\n";
}

std::string Multiplayer()
{
    std::string s = Open("container", "MULTIPLAYER", 20, 70, kPanelW, kPanelH, " pass-parent=\"1\"");
    s += Label("PLAYER_LABEL", 10, 4, 110, 18, "Player name");
    s += Edit("PLAYER_NAME", 120, 4, 160);
    s += Label("SERVER_LABEL", 10, 26, 110, 18, "Game name");
    s += Edit("SERVER_NAME", 120, 26, 160);
    s += Label("MOTD_LABEL", 10, 48, 110, 18, "Message of day");
    s += Edit("MOTD", 120, 48, 460);
    s += Label("PWRD_LABEL", 10, 70, 110, 18, "Remote password");
    // The extra attribute is what sets this field apart from the other edits on the panel.
    s += Edit("REMOTE_PWRD", 120, 70, 160, " password=\"1\"");
    s += Switch("REMOTE", 300, 4, 140, "Remote access");
    s += Switch("FIREWALL", 450, 4, 140, "Behind firewall");
    s += Open("container", "RESTART_BOX", 300, 26, 290, 44, " pass-parent=\"1\"");
    s += Label("PORT_LABEL", 0, 0, 60, 18, "Port");
    s += Edit("PORT1", 60, 0, 60);
    s += Button("NICLEFT", 130, 0, 20, 18, "<");
    s += Label("NICTEXT", 152, 0, 114, 18, "", "0xF");
    s += Button("NICRIGHT", 268, 0, 20, 18, ">");
    s += "</container>\n";
    s += Button("EDIT_CHAT", 10, 96, 120, 20, "Edit message");
    s += Open("container", "MULTIPLAYER_BOX", 10, 120, 580, 216, " pass-parent=\"1\"");
    // The messages are plain rows without a pager, so all ten are visible and there is nothing to
    // page. They share group 16.
    for (int i = 0; i < 10; ++i)
        s += "<text type=\"27\"" + Attr("name", "CHAT" + std::to_string(i)) + Rect(0, i * 21, 470, 19) +
             " font=\"1\" style=\"0xD\" group=\"16\"" + kColours + "/>\n";
    // The same pitch of 21 puts each switch beside the message of the same number: TEAMCHAT3 and
    // CHAT3 both start at y 63. Change both loops together.
    for (int i = 0; i < 10; ++i) s += Switch("TEAMCHAT" + std::to_string(i), 480, i * 21, 96, "Team");
    s += "</container>\n";
    return s + HideBox(kPanelW, kPanelH) + "</container>\n";
}

std::string Mods()
{
    std::string s = Open("container", "MODS", 20, 70, kPanelW, kPanelH, " pass-parent=\"1\"");
    s += Label("ACTIVE_LABEL", 10, 0, 250, 18, "Active mods");
    s += Open("container", "ACTIVEBOX", 10, 20, 260, 130, " pass-parent=\"1\"");
    // The two lists have separate groups, 14 and 15, so an active and an available mod can be
    // selected at the same time.
    s += Pager("MODSACTIVE_LIST", "AC_", 0, 0, 260, 6, 14);
    s += "</container>\n";
    s += Label("AVAIL_LABEL", 330, 0, 250, 18, "Available mods");
    s += Open("container", "AVAILBOX", 330, 20, 260, 130, " pass-parent=\"1\"");
    s += Pager("MODSAVAIL_LIST", "AV_", 0, 0, 260, 6, 15);
    s += "</container>\n";
    // The swap buttons fill the gap between the lists, from 276 to 324. SWAP0 points left to the
    // active mods, SWAP1 right to the available ones.
    s += Button("SWAP0", 276, 40, 48, 20, "<<");
    s += Button("SWAP1", 276, 70, 48, 20, ">>");
    s += Button("PRIORITY", 10, 160, 160, 20, "Later in order");
    return s + "</container>\n";
}

} // namespace

std::string OptionsLayoutXml()
{
    std::string s = "<?xml version=\"1.0\"?>\n"
                    "<screen type=\"38\" name=\"OPTIONS\" w=\"640\" h=\"480\" flags=\"0x92\" draws=\"1\" "
                    "colour=\"panel\">\n";
    // The conversion to std::string is needed because two plain character pointers cannot be
    // added; one side has to be a string object.
    s += "<text name=\"TITLE\" y=\"6\" w=\"640\" h=\"30\" flags=\"0x13\" style=\"0x2F\" font=\"3\" text=\"OPTIONS\"" +
         std::string(kColours) + "/>\n";
    const char* tabs[6][2] = {{"GAMEPLAY", "Gameplay"}, {"GRAPHICS", "Graphics"},       {"SOUND", "Sound"},
                              {"INPUT", "Input"},       {"MULTIPLAYER", "Multiplayer"}, {"MODS", "Mods"}};
    // A tab is named TAB_ followed by the name of its panel's container, so renaming a panel means
    // renaming its entry here too. The sixth tab lands at x 520, the very place TAB2_MODS takes.
    for (int i = 0; i < 6; ++i) s += Button(std::string("TAB_") + tabs[i][0], 20 + i * 100, 40, 96, 22, tabs[i][1]);
    // The mods panel's own way in: "TAB_MODS" is hidden at every show.
    s += Button("TAB2_MODS", 520, 40, 96, 22, "Mods");
    s += Gameplay() + Graphics() + Sound() + Input() + Multiplayer() + Mods();
    s += Button("RESET", 20, 430, 120, 28, "Reset");
    s += Button("ACCEPT", 360, 430, 120, 28, "Accept");
    s += Button("CANCEL", 500, 430, 120, 28, "Cancel");
    // These four are given no position or size, unlike the other containers of this screen.
    for (int i = 0; i < 4; ++i)
        s += "<container" + Attr("name", "FILL" + std::to_string(i)) + " draws=\"1\" colour=\"panel\"/>\n";
    return s + "</screen>\n";
}

// The key-map dialogs "SAVE_KEYS" (type 54) and "LOAD_KEYS" (type 55): a
// framed dialog with the list "BOX"/"SAVE_LIST" of rows "SAVE0" on and
// their buttons, hidden after loading.
std::string KeyMapDialogXml(bool save)
{
    // The XML declaration is left out here and put in front by KeyMapDialog, because it may stand
    // only once, at the very start of a document.
    std::string s = std::string("<container type=\"") + (save ? "54" : "55") + "\"" +
                    Attr("name", save ? "SAVE_KEYS" : "LOAD_KEYS") + Rect(120, 100, 400, 280) +
                    " flags=\"0x12\" draws=\"1\" texture=\"ui_frame.hvb\" texture-w=\"64\" texture-h=\"64\" "
                    "rects=\"0,0,16,16;0,0,16,16;0,16,16,48;16,0,48,16;16,16,48,48\" colour-ids=\"white\">\n";
    s += "<text name=\"TITLE\" x=\"16\" y=\"14\" w=\"368\" h=\"20\" flags=\"0x13\" font=\"2\"" +
         Attr("text", save ? "Save key map" : "Load key map") + kColours + "/>\n";
    s += Open("container", "BOX", 16, 40, 368, 180, " pass-parent=\"1\"");
    // The load dialog uses the same SAVE_LIST and SAVE rows as the save dialog. The rows always
    // end in a digit, so the bare name SAVE remains free for the button.
    s += Pager("SAVE_LIST", "SAVE", 0, 0, 368, 8, 17);
    s += "</container>\n";
    if (save) {
        // Four buttons of 84 with gaps of 8 run from 16 to 376. The load dialog has three of 96
        // with gaps of 16, from 40 to 360, so both rows fit the width of 400.
        s += Button("SAVE", 16, 240, 84, 24, "Save");
        s += Button("NEW_SAVE", 108, 240, 84, 24, "New");
        s += Button("DELETE", 200, 240, 84, 24, "Delete");
        s += Button("CANCEL", 292, 240, 84, 24, "Cancel");
    } else {
        s += Button("LOAD", 40, 240, 96, 24, "Load");
        s += Button("DELETE", 152, 240, 96, 24, "Delete");
        s += Button("CANCEL", 264, 240, 96, 24, "Cancel");
    }
    return s + "</container>\n";
}

uires::Node KeyMapDialog(bool save, const std::map<std::string, uint32_t>& colours)
{
    uires::Node node;
    std::string error;
    // The compiler reports failure by returning false with the reason in error. The dialog's name
    // goes in front, since both dialogs come through here, and no half-built node is returned.
    if (!uilayout::Compile("<?xml version=\"1.0\"?>\n" + KeyMapDialogXml(save), colours, node, error))
        throw std::runtime_error(std::string(save ? "SAVE_KEYS: " : "LOAD_KEYS: ") + error);
    return node;
}

uires::Node OptionsScreen(const std::map<std::string, uint32_t>& colours)
{
    uires::Node node;
    std::string error;
    // No declaration is added here, because OptionsLayoutXml already begins with one.
    if (!uilayout::Compile(OptionsLayoutXml(), colours, node, error)) throw std::runtime_error("OPTIONS: " + error);
    return node;
}

void OptionsStrings(stringsres::File& strings)
{
    while (strings.tables.size() < 45) strings.tables.push_back({});
    // The tables are grown before this reference is taken, since adding tables later could move
    // them and leave the reference dangling.
    stringsres::Table& t38 = strings.tables[38];
    // The size is one more than the highest index written below, 539, and a longer table is never
    // cut. PanelStrings fills other entries of this same table, so the two can run in either
    // order.
    if (t38.entries.size() < 540) t38.entries.resize(540, {"", 0});
    t38.entries[89] = {"Are you sure?", 0};
    t38.entries[93] = {"", 0};
    t38.entries[500] = {"Any address", 0};
    t38.entries[537] = {"Off", 0};
    t38.entries[538] = {"Reticule", 0};
    t38.entries[539] = {"Names", 0};
    stringsres::Table& t44 = strings.tables[44];
    if (t44.entries.size() < 99) t44.entries.resize(99, {"", 0});
    t44.entries[2] = {"%0 x %1, %2 bit", 0};
    t44.entries[42] = {"Press a key for %0 (now %1%2%3)", 0};
    t44.entries[56] = {"Enter the chat message", 0};
    t44.entries[49] = {"Delete the key map %0?", 0};
    t44.entries[50] = {"Replace the key map %0?", 0};
    t44.entries[52] = {"Name the key map", 0};
    t44.entries[92] = {"The key map could not be saved", 0};
    t44.entries[97] = {"Campaign settings", 0};
    t44.entries[98] = {"Mission settings", 0};
    // The actions' texts, keyed by their names: "select_next_item" reads
    // "Select next item".
    for (const KeyMapping::ActionName& a : KeyMapping::kActions) {
        // Works on a copy, because the unchanged name is still needed as the key.
        std::string text = a.name;
        for (char& c : text)
            if (c == '_') c = ' ';
        // The cast matters because toupper is undefined for negative values, which a plain char
        // can hold.
        text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
        // Keys are appended without looking for an existing one, so a second call on the same file
        // would add them again, whereas the numbered entries above are simply overwritten.
        strings.keys.push_back({a.name, text});
    }
}

} // namespace sample
