/*
 * Produces the sample data of the multiplayer menus: the XML of four screens and their compiled
 * nodes, a default server script, and the texts of string table 38. Small helpers write one
 * element or attribute group each, and the screen functions append them in nesting order, so a
 * container's opening and closing tags are separate strings that have to balance. MultiScreens
 * sends the finished XML through Compiled, which turns a compile error into an exception.
 * MultiStrings works on a table it shares with other writers and fills gaps in it.
 */
#include "testing/SampleMulti.h"

#include <stdexcept>

#include "testing/UiLayoutXml.h"

namespace sample {
namespace {

// Starts with a space so that it can follow another attribute directly. The ten rectangles are
// stacked strips of 64 x 12 given by their edges; the last one ends at 120 in a texture 128 high.
const char* const kMultiSkin =
    R"( draws="1" texture="ui_button.hvb" texture-w="64" texture-h="128" rects="0,0,64,12;0,12,64,24;0,24,64,36;0,36,64,48;0,48,64,60;0,60,64,72;0,72,64,84;0,84,64,96;0,96,64,108;0,108,64,120" colour-ids="white,white,white,white,white")";
const char* const kMultiColours = R"( colours="normal,highlight,selected,disabled,pressed")";

// The leading space lets the result follow a name or another attribute. Children are placed from
// their container's corner: a field at 8, 8 in a box at 10, 50 lies at 18, 58 on the screen.
std::string At(int x, int y, int w, int h)
{
    return " x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" w=\"" + std::to_string(w) + "\" h=\"" +
           std::to_string(h) + "\"";
}
// The value goes between the quotes unchanged, so a double quote inside it would end the attribute
// early.
std::string Key(const char* key, const std::string& v) { return std::string(" ") + key + "=\"" + v + "\""; }

// A button 22 high with the shared skin. The extra text is pasted in behind the last attribute, so
// it has to be complete attributes with a leading space, as Key returns them.
std::string Push(const std::string& name, int x, int y, int w, const std::string& text, const std::string& extra = "")
{
    return "<text type=\"28\"" + Key("name", name) + At(x, y, w, 22) + kMultiSkin + " font=\"1\"" + Key("text", text) +
           kMultiColours + extra + "/>\n";
}
// A 16-high text without the button skin. With the default text the element still carries an empty
// text attribute.
std::string Caption(const std::string& name, int x, int y, int w, const std::string& text = "",
                    const std::string& extra = "")
{
    return "<text" + Key("name", name) + At(x, y, w, 16) + " flags=\"0x13\" font=\"1\" style=\"0x9\"" +
           Key("text", text) + kMultiColours + extra + "/>\n";
}
// A table cell or a roster row: a selectable text carrying its row.
std::string Cell(const std::string& name, int row, int x, int y, int w)
{
    // The row goes into frame as well as into the name the caller builds: SERVERS3 has frame 3.
    return "<text type=\"27\"" + Key("name", name) + Key("frame", std::to_string(row)) + At(x, y, w, 16) +
           " font=\"1\" style=\"0x9\"" + kMultiColours + "/>\n";
}
// The flags are a parameter because the IP field differs from the default here, with 0x1A in place
// of 0x1B.
std::string Field(const std::string& name, int x, int y, int w, const std::string& extra = "",
                  const char* flags = "0x1B")
{
    return "<box type=\"6\"" + Key("name", name) + At(x, y, w, 18) + Key("flags", flags) +
           " draws=\"1\" colour=\"button\" font=\"1\" left=\"4\" top=\"2\" "
           "highlight=\"1,0.85,0.2,1\" normal=\"0.8,0.8,0.8,1\"" +
           extra + "/>\n";
}
std::string Title(const std::string& text)
{
    return "<text name=\"TITLE\" y=\"12\" w=\"640\" h=\"32\" flags=\"0x13\" style=\"0x2F\" font=\"3\"" +
           Key("text", text) + kMultiColours + "/>\n";
}
// A pager of rows first0..first<n-1> with its PREV and NEXT.
std::string Pager(const std::string& name, const std::string& row, int rows, int x, int y, int w,
                  const char* type = "9")
{
    // The height is 16 per row plus 4, so 8 rows take 132 and fit the 140-high boxes around the
    // ASLIST and UNLIST pagers.
    std::string s = "<container" + Key("type", type) + Key("name", name) + At(x, y, w, rows * 16 + 4) +
                    Key("rows", std::to_string(rows)) + " flags=\"0x13\">\n";
    s += Push("PREV", w - 24, 0, 24, "^");
    // With its height of 22 the button ends at the container's lower edge: for 8 rows it runs from
    // 110 to 132. Fewer than three rows would make it overlap PREV, which covers 0 to 22.
    s += Push("NEXT", w - 24, rows * 16 - 18, 24, "v");
    // Rows are 28 narrower than the pager, which leaves a gap of 4 before the 24-wide arrows: at a
    // width of 290 the rows end at 262 and the arrows start at 266.
    for (int r = 0; r < rows; ++r)
        s += "<text type=\"27\"" + Key("name", row + std::to_string(r)) + At(0, r * 16, w - 28, 16) +
             " font=\"1\" style=\"0x100D\"" + kMultiColours + "/>\n";
    return s + "</container>\n";
}

// Gives back a node when the compile succeeds and throws otherwise. The last argument serves the
// message alone, putting the screen's name before the compiler's error.
uires::Node Compiled(const std::string& xml, const std::map<std::string, uint32_t>& colours, const char* what)
{
    uires::Node node;
    std::string error;
    if (!uilayout::Compile(xml, colours, node, error)) throw std::runtime_error(std::string(what) + ": " + error);
    return node;
}

} // namespace

// SERVERBOX and SERVERDIALOG cover the same rectangle, the list and the details of a server, and
// their flags differ in the lowest bit (0x13 and 0x12). The password field and the bottom buttons
// belong to the screen itself, below both boxes, which end at 380.
std::string MultiSetupXml()
{
    std::string s = "<?xml version=\"1.0\"?>\n<screen type=\"57\" name=\"MULTI_SETUP\" w=\"640\" h=\"480\" "
                    "flags=\"0x12\" draws=\"1\" colour=\"panel\">\n";
    s += Title("MULTIPLAYER");
    s += Push("INDICATOR0", 20, 52, 120, "LAN", Key("frame", "0"));
    s += Push("INDICATOR1", 144, 52, 120, "ADDRESSES", Key("frame", "1"));
    s += "<container name=\"SERVERBOX\"" + At(10, 80, 620, 300) + " flags=\"0x13\" pass-parent=\"1\">\n";
    // Positions count from SERVERBOX. PWRD and PWRDICON have the same place on purpose: the star
    // is drawn over the cell of its row.
    const struct {
        const char* name;
        int x, w;
    } columns[] = {{"SERVERS", 0, 180}, {"PINGS", 184, 40},  {"GAMETYPES", 228, 110}, {"PLAYERS", 342, 50},
                   {"PWRD", 396, 16},   {"PWRDICON", 396, 16}, {"STATUS", 416, 100},  {"MOD", 520, 96}};
    for (const auto& c : columns) {
        // Rows are 18 apart: row 11 starts at 4 + 198 = 202 and ends at 218, just above the paging
        // buttons at 224. More rows would run into them.
        for (int r = 0; r < 12; ++r) {
            const std::string name = std::string(c.name) + std::to_string(r);
            // The star is a plain text with its own flags and fixed content, so Cell cannot make
            // it. The name is wrapped in a std::string because comparing two char pointers would
            // compare addresses.
            if (std::string(c.name) == "PWRDICON")
                s += "<text" + Key("name", name) + Key("frame", std::to_string(r)) + At(c.x, 4 + r * 18, c.w, 16) +
                     " flags=\"0x12\" font=\"1\" style=\"0x9\" text=\"*\"" + kMultiColours + "/>\n";
            else
                s += Cell(name, r, c.x, 4 + r * 18, c.w);
        }
    }
    // The names PREV and NEXT recur in the two pagers further down, so a name without its
    // container does not identify one button.
    s += Push("PREV", 520, 224, 44, "<");
    s += Push("NEXT", 568, 224, 44, ">");
    s += Push("REFRESH", 0, 256, 100, "REFRESH");
    s += Push("SERVERINFO", 104, 256, 100, "INFO");
    // IPBOX spans 208 to 408 across and 254 to 278 down, and the IP field after it lies inside
    // with a small margin. Moving one means moving the other.
    s += "<component name=\"IPBOX\"" + At(208, 254, 200, 24) + " flags=\"0x12\"/>\n";
    s += Field("IP", 210, 258, 196, "", "0x1A");
    s += Push("ADD", 412, 256, 60, "ADD", " flags=\"0x12\"");
    s += Push("DELETE", 476, 256, 70, "DELETE", " flags=\"0x12\"");
    s += "</container>\n";
    s += "<container name=\"SERVERDIALOG\"" + At(10, 80, 620, 300) + " flags=\"0x12\" pass-parent=\"1\">\n";
    s += Caption("MOTDTEXT", 0, 30, 600);
    s += Caption("MAPNAME0", 0, 50, 600);
    s += Caption("GAMETYPE", 0, 70, 600);
    s += Caption("MAPNAME2", 0, 90, 300);
    s += Caption("MAPNAME3", 300, 90, 300);
    // Two boxes side by side, each holding one pager of eight rows. The row names start with ASP
    // and UNP, which keeps the two lists apart.
    s += "<container name=\"ASBOX\"" + At(0, 120, 290, 140) + " flags=\"0x13\" pass-parent=\"1\">\n" +
         Pager("ASLIST", "ASP", 8, 0, 0, 290) + "</container>\n";
    s += "<container name=\"UNBOX\"" + At(300, 120, 290, 140) + " flags=\"0x13\" pass-parent=\"1\">\n" +
         Pager("UNLIST", "UNP", 8, 0, 0, 290) + "</container>\n";
    s += Push("DONESD", 260, 270, 100, "DONE");
    s += "</container>\n";
    s += Caption("PWRDLABEL", 20, 392, 120, "PASSWORD");
    s += Field("JOINPWRD", 140, 390, 160, " password=\"1\"");
    s += Push("CREATEGAME", 20, 430, 140, "CREATE GAME");
    s += Push("JOINGAME", 170, 430, 140, "JOIN");
    s += Push("OBRA", 320, 430, 140, "ONLINE");
    s += Push("BACK", 480, 430, 140, "BACK");
    return s + "</screen>\n";
}

// The root is a container, where the other three layouts have a screen, and it holds nothing but
// the title.
std::string ConnectingXml()
{
    return "<?xml version=\"1.0\"?>\n<container type=\"61\" name=\"CONNECTING\" w=\"640\" h=\"480\" flags=\"0x12\">\n" +
           Title("CONNECTING") + "</container>\n";
}

// Two boxes each stack two views on one rectangle: ROSTERBOX has ROSTER_VIEW and SOLDIER_VIEW,
// INFOBOX has MAP_INFO_VIEW and BRIEFING_VIEW. In each pair the first has flags 0x13 and the
// second 0x12.
std::string PregameXml()
{
    // The pda value is the name of the map that MenuRoomFiles supplies as maps/menu_room.map;
    // renaming one needs the other changed too.
    std::string s = "<?xml version=\"1.0\"?>\n<screen type=\"56\" name=\"MULTI_PREGAME\" pda=\"menu_room\" w=\"640\" h=\"480\" "
                    "flags=\"0x12\" draws=\"1\" colour=\"panel\">\n";
    s += Title("LOBBY");
    s += "<container name=\"ROSTERBOX\"" + At(10, 50, 330, 370) + " flags=\"0x13\" pass-parent=\"1\">\n";
    s += "<container name=\"ROSTER_VIEW\"" + At(0, 0, 330, 370) + " flags=\"0x13\" pass-parent=\"1\">\n";
    // Tabs count from 1 in name, label and frame, so the position uses p - 1: tab 4 starts at 240
    // and ends at 316, within the box's 330.
    for (int p = 1; p <= 4; ++p)
        s += Push("TAB_INPUT" + std::to_string(p), (p - 1) * 80, 0, 76, "PLT " + std::to_string(p),
                  Key("frame", std::to_string(p)));
    // A mark 4 wide that fits left of the roster rows, which start at x = 8; it stands at the
    // height of row 0.
    s += "<text name=\"PLRHI\"" + At(0, 30, 4, 16) + " flags=\"0x12\" font=\"1\" text=\"&gt;\"" + kMultiColours + "/>\n";
    // Nine rows at a step of 20 end at 30 + 160 + 16 = 206, which leaves room for OBSERVE at 220.
    for (int r = 0; r < 9; ++r) s += Cell("PLAYERS" + std::to_string(r), r, 8, 30 + r * 20, 200);
    // The ghost rows beside the player list's rows: sprites picking the
    // observer (0) or player (1) mark of "ui_ghost.hvb" by their frame
    // index, tinted by their first colour id (the lobby sets 44 or 45).
    for (int g = 0; g < 6; ++g)
        s += "<component type=\"4\" name=\"GHOST" + std::to_string(g) + "\"" + At(214, 238 + g * 16, 12, 12) +
             " flags=\"0x12\" draws=\"1\" texture=\"ui_ghost.hvb\" texture-w=\"32\" texture-h=\"16\" "
             "rects=\"0,0,12,12;16,0,28,12\" pick=\"1\" colour-ids=\"white\"/>\n";
    // Six rows from y = 236, matched to the six ghost marks: row 2 starts at 268 and its 12-high
    // mark at 270, centred in the 16. A change of row count or position has to be made in both
    // places.
    s += Pager("UNASSIGNED_LIST", "PLAYER_", 6, 230, 236, 100, "32");
    s += Push("OBSERVE", 8, 220, 100, "OBSERVE", " style=\"0x100F\"");
    s += "</container>\n";
    // The soldier page: the name above the 3-D view (its close framing,
    // 37-205 x 95-276 of the screen, stays clear), the soldier and kit with
    // their arrows, the kit's first two pictures and its four item rows to
    // the right of it.
    s += "<container name=\"SOLDIER_VIEW\"" + At(0, 0, 330, 370) + " flags=\"0x12\" pass-parent=\"1\">\n";
    s += Field("NAME", 8, 8, 190);
    // The number stands between its arrows, and it is set 3 lower because a caption is 16 high and
    // a button 22. The kit line below repeats the pattern.
    s += Push("LEFTSOLDIER", 200, 40, 24, "&lt;") + Caption("SOLDIERNUMBER", 226, 43, 76) + Push("RIGHTSOLDIER", 304, 40, 24, "&gt;");
    s += Push("LEFTKIT", 200, 68, 24, "&lt;") + Caption("KITNUMBER", 226, 71, 76) + Push("RIGHTKIT", 304, 68, 24, "&gt;");
    // Picture names count from 1 while i counts from 0: KITWEAPON1 covers 200 to 262 and
    // KITWEAPON2 266 to 328, inside the view's 330.
    for (int i = 0; i < 2; ++i)
        s += "<component name=\"KITWEAPON" + std::to_string(i + 1) + "\"" + At(200 + i * 66, 96, 62, 40) +
             " flags=\"0x13\" draws=\"1\" texture=\"no_briefing.hvb\" texture-w=\"64\" texture-h=\"64\" "
             "rects=\"0,0,64,64\" colour-ids=\"white\"/>\n";
    const char* const rows[] = {"PRIMARY", "SECONDARY", "ITEM1", "ITEM2"};
    for (int i = 0; i < 4; ++i)
        s += Caption(rows[i], 200, 142 + i * 18, 88) + Caption(std::string(rows[i]) + "AMMO", 290, 142 + i * 18, 38);
    s += "</container>\n</container>\n";
    // The page tabs over the roster box, and the chat below the roster.
    s += Push("ROSTERTAB0", 10, 28, 90, "ROSTER") + Push("ROSTERTAB1", 104, 28, 90, "SOLDIER");
    // The box belongs to the screen, not to ROSTERBOX, so these are screen coordinates over the
    // roster's lower left. It starts at 300, below OBSERVE, which ends at 50 + 242 = 292, and ends
    // at 214 across, left of the ghost marks at 10 + 214 = 224.
    s += "<container type=\"21\" name=\"CHATBOX\"" + At(14, 300, 200, 122) + " flags=\"0x13\" draws=\"1\" texture=\"ui_frame.hvb\" texture-w=\"64\" texture-h=\"64\" "
         "rects=\"0,0,16,16;0,0,16,16;0,16,16,48;16,0,48,16;16,16,48,48\" "
         "colour-ids=\"white,white,white,highlight,white,selected\">\n";
    // Five lines of 18 end at 92, and the input field then takes 98 to 116 of the box's 122.
    for (int i = 0; i < 5; ++i)
        s += "<box name=\"CHAT_TEXT" + std::to_string(i) + "\"" + At(4, 2 + i * 18, 192, 18) +
             " font=\"1\" left=\"2\" highlight=\"1,0.85,0.2,1\" normal=\"0.8,0.8,0.8,1\"/>\n";
    s += Field("EDIT", 4, 98, 192);
    s += "</container>\n";
    s += "<container name=\"INFOBOX\"" + At(350, 50, 280, 370) + " flags=\"0x13\" pass-parent=\"1\">\n";
    s += "<component type=\"10\" name=\"MAP_SHOTS\"" + At(0, 0, 185, 140) + "/>\n";
    s += "<container name=\"MAP_INFO_VIEW\"" + At(0, 150, 280, 220) + " flags=\"0x13\" pass-parent=\"1\">\n";
    // The two groups of four lines leave a gap: the first ends at 70, the second runs from 80 to
    // 150, above READY at 160.
    for (int i = 0; i < 4; ++i) s += Caption("INF_TEXT" + std::to_string(i), 0, i * 18, 280);
    for (int i = 0; i < 4; ++i) s += Caption("OBJ_TEXT" + std::to_string(i), 0, 80 + i * 18, 280);
    s += Push("READY", 0, 160, 100, "READY", " style=\"0x100F\"");
    s += Caption("READYTXT", 110, 164, 170);
    s += "</container>\n";
    // Same rectangle as MAP_INFO_VIEW, so a change to the place or size of one view belongs in
    // both.
    s += "<container name=\"BRIEFING_VIEW\"" + At(0, 150, 280, 220) + " flags=\"0x12\" pass-parent=\"1\">\n";
    s += Caption("GAMETYPETXT", 0, 0, 280) + Caption("MAPNAMETXT", 0, 18, 280) + Caption("TIMELIMITTXT", 0, 36, 280);
    s += "</container>\n</container>\n";
    s += Caption("SUB2", 350, 430, 140);
    s += Push("REQUEST_KICK", 500, 414, 120, "KICK VOTE");
    s += Push("CONTINUE", 500, 440, 120, "START");
    s += Push("BACK", 20, 440, 120, "BACK");
    s += Push("EDIT_SERVER", 150, 440, 120, "EDIT SERVER");
    s += Push("SERVER_INFO", 280, 440, 120, "SETTINGS");
    return s + "</screen>\n";
}

// Shows a single server, so the list's columns come back as one row, with names ending in 0 and
// the same offsets and widths as in MultiSetupXml. They are captions here and not selectable
// cells.
std::string ClientJoinXml()
{
    std::string s = "<?xml version=\"1.0\"?>\n<screen type=\"59\" name=\"CLIENT_JOIN\" w=\"640\" h=\"480\" "
                    "flags=\"0x12\" draws=\"1\" colour=\"panel\">\n";
    s += Title("SERVER");
    s += Caption("TITLE_TEXT_2", 20, 50, 600);
    s += "<container name=\"SERVERINFO\"" + At(10, 80, 620, 320) + " flags=\"0x13\" pass-parent=\"1\">\n";
    const struct {
        const char* name;
        int x, w;
    } cells[] = {{"SERVERS0", 0, 180}, {"PINGS0", 184, 40}, {"GAMETYPES0", 228, 110}, {"PLAYERS0", 342, 50},
                 {"PWRDICON0", 396, 16}, {"STATUS0", 416, 100}, {"MOD0", 520, 96}};
    // The star is the one fixed text in this row; the other captions start out empty.
    for (const auto& c : cells) s += Caption(c.name, c.x, 0, c.w, std::string(c.name) == "PWRDICON0" ? "*" : "");
    s += Caption("MOTDTEXT", 0, 24, 600) + Caption("MAPNAME1", 0, 44, 600) + Caption("MAPNAME0", 0, 64, 600) +
         Caption("MAPNAME2", 0, 84, 300) + Caption("MAPNAME3", 300, 84, 300);
    s += "<container name=\"ASBOX\"" + At(0, 110, 290, 140) + " flags=\"0x13\" pass-parent=\"1\">\n" +
         Pager("ASLIST", "ASP", 8, 0, 0, 290) + "</container>\n";
    s += "<container name=\"UNBOX\"" + At(300, 110, 290, 140) + " flags=\"0x13\" pass-parent=\"1\">\n" +
         Pager("UNLIST", "UNP", 8, 0, 0, 290) + "</container>\n";
    s += "</container>\n";
    s += Push("EDITSERVER", 20, 430, 160, "SERVER SETTINGS");
    s += Push("BACK", 480, 430, 140, "BACK");
    return s + "</screen>\n";
}

// The nodes come back in this fixed order. The first layout that fails to compile throws, and then
// no nodes are returned at all.
std::vector<uires::Node> MultiScreens(const std::map<std::string, uint32_t>& colours)
{
    return {Compiled(MultiSetupXml(), colours, "MULTI_SETUP"), Compiled(ConnectingXml(), colours, "CONNECTING"),
            Compiled(PregameXml(), colours, "MULTI_PREGAME"), Compiled(ClientJoinXml(), colours, "CLIENT_JOIN")};
}

std::vector<ContentFile> MultiFiles()
{
    // The doubled backslash is C++ escaping; the file holds mission\yard.mis.
    return {{"save/script/default.ass", "<DedServerScript>\n <Block>\n  <Map MapName=\"mission\\yard.mis\"/>\n"
                                        " </Block>\n</DedServerScript>\n"}};
}

// Adds the menu texts without disturbing what the table already holds, so a second call changes
// nothing.
void MultiStrings(stringsres::File& strings)
{
    while (strings.tables.size() < 39) strings.tables.push_back({});
    // Taken after the loop, because push_back may move the tables and leave an earlier reference
    // dangling. The loop leaves at least 39 tables, so index 38 exists.
    stringsres::Table& t = strings.tables[38];
    // Table 38 is shared with the HUD's texts (580 to 587): grown, never cut.
    if (t.entries.size() < 0x24E) t.entries.resize(0x24E, {"", 0});
    // The highest index here is 0x24D, the last one that the resize to 0x24E entries covers. A
    // text with a higher index needs that size raised first, or the loop below reads past the end.
    const struct {
        uint32_t index;
        const char* text;
    } texts[] = {{0x02F, "- open -"},
                 {0x030, "- closed -"},
                 {0x0EE, "Mission: "},
                 {0x0F0, "Game type: "},
                 {0x0F1, "Time limit: "},
                 {0x110, "Starting in "},
                 {0x12F, "Mode 4"},
                 {0x133, "Played: "},
                 {0x134, "Left: "},
                 {0x17B, "Connection failed: "},
                 {0x17C, "The server needs a password"},
                 {0x17E, "you were kicked"},
                 {0x1DF, "the versions differ"},
                 {0x1E2, "the server does not answer"},
                 {0x1E3, "the server refused"},
                 {0x1F5, "Game: "},
                 {0x1F7, "Mods are missing"},
                 {0x1FC, "Setting up"},
                 {0x1FD, "Loading"},
                 {0x1FE, "In lobby"},
                 {0x1FF, "Playing"},
                 {0x200, "Other"},
                 {0x202, "Connecting..."},
                 {0x203, "The connection timed out"},
                 {0x205, "No server information"},
                 {0x207, "Install the online client?"},
                 {0x208, "This game cannot host:"},
                 {0x209, "another program holds port "},
                 // The launch count-down's lines: the text, then the seconds left.
                 {0x20D, "Mission starts in "},
                 {0x20E, "Launching the mission"},
                 {0x20F, "The count-down has stopped"},
                 {0x210, "Vote running"},
                 {0x213, "the server is full"},
                 {0x214, "a wrong password"},
                 {0x0ED, "JOINED SERVER"},
                 {0x0F6, "SETTINGS"},
                 {0x0F7, "SERVER SETTINGS"},
                 {0x010, "BACK"},
                 {0x130, "Message: "},
                 {0x1F2, "DEDICATED SERVER"},
                 {0x1F3, "QUIT"},
                 {0x24D, "START"},
                 {0x0F5, "KICK VOTE"},
                 {0x24C, "STOP"},
                 {0x1E5, "VOTE"},
                 {0x1E6, "Kick "},
                 {0x1EE, ": you were kicked"},
                 {0x211, "A kick vote runs. Start anyway?"}};
    // Another screen's text at one of these ids is left as it is.
    for (const auto& e : texts)
        if (t.entries[e.index].first.empty()) t.entries[e.index] = {e.text, 0};
}

} // namespace sample
