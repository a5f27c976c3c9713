#include "testing/SampleUi.h"

#include "testing/SampleAfterAction.h"
#include "testing/SampleFonts.h"
#include "testing/SampleHud.h"
#include "testing/SamplePanels.h"
#include "testing/SampleMulti.h"
#include "testing/SampleScreens.h"
#include "testing/SampleServerSetup.h"
#include "testing/SampleSinglePlayer.h"
#include "testing/UiLayoutXml.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "render/images/HvImage.h"
#include "testsupport/StringsResWriter.h"

namespace sample {
namespace {

// String table 0 of "strings.res": the texts the layouts name by id (text-id).
const char* const kTexts[] = {"Training",      "Campaign", "Custom Mission", "Multiplayer", "Replays", "Options",
                              "Credits",       "Quit",     "Version 0.1",    "Gallery",     "Normal",  "Highlighted",
                              "Selected",      "Disabled", "Pressed"};

// The mouse cursor "arrow.hvb": 32 x 32, a white arrow with a black rim
// pointing to the top-left pixel, clear around it (16-bit 4444 pixels).
std::string ArrowImage()
{
    constexpr int kSide = 32;
    const auto inside = [](int x, int y) {
        if (x < 0 || y < 0) return false;
        const bool head = x <= y && x + y < 30;                      // the triangle
        const bool stem = y >= 12 && y < 24 && x >= y - 8 && x <= y - 4; // the tail
        return head || stem;
    };
    HvImage image;
    image.width = kSide;
    image.height = kSide;
    image.SetFormat(4, 4, 4, 4);
    image.AllocateBuffers();
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint16_t word = 0;
            if (inside(x, y)) {
                const bool rim = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
                word = rim ? 0xF000 : 0xFFFF;
            }
            const size_t i = size_t(y) * kSide + size_t(x);
            image.pixels[i * 2] = uint8_t(word & 0xFF);
            image.pixels[i * 2 + 1] = uint8_t(word >> 8);
        }
    std::ostringstream out(std::ios::binary);
    image.Write(out);
    return out.str();
}

// "ui_frame.hvb", 64 x 64, 32-bit: a panel with a light rim of 3 texels and
// a darker line inside it around a dark fill, opaque so that a dialog hides
// the page or the scene behind it; the frames cut their corners (0..16),
// edges (16..48) and middle from it.
std::string FrameImage()
{
    return Image8888(64, 64, [](int x, int y) -> uint32_t {
        const int edge = std::min(std::min(x, y), std::min(63 - x, 63 - y));
        if (edge < 3) return 0xFFA0B0C0;
        if (edge < 4) return 0xFF203040;
        return 0xFF102030;
    });
}

// "ui_button.hvb", 64 x 128: ten button skins of 64 x 12, one a row band:
// pictures 0 to 4 (normal, highlighted, selected, disabled, pressed) with a
// light rim, 5 to 9 the same fills with a gold rim.
std::string ButtonImage()
{
    static const uint16_t kFill[5] = {0xF345, 0xF568, 0xF38B, 0xF333, 0xFA52};
    return Image4444(64, 128, [](int x, int y) -> uint16_t {
        const int band = y / 12, row = y % 12;
        if (band >= 10) return 0;
        const bool rim = x < 1 || x > 62 || row < 1 || row > 10;
        if (rim) return band < 5 ? 0xFCCD : 0xFDB4;
        return kFill[band % 5];
    });
}

// "ui_ghost.hvb", 32 x 16, white on clear so that the colour id tints it:
// at 0..12 the observer's mark (a ring), at 16..28 the player's (a disc).
std::string GhostImage()
{
    return Image8888(32, 16, [](int x, int y) -> uint32_t {
        if (y >= 12 || (x >= 12 && x < 16) || x >= 28) return 0;
        const int cx = x < 12 ? x : x - 16;
        const int d2 = (2 * cx - 11) * (2 * cx - 11) + (2 * y - 11) * (2 * y - 11);
        const bool ring = x < 12;
        if (d2 > 121) return 0;
        if (ring && d2 < 49) return 0;
        return 0xFFFFFFFF;
    });
}

} // namespace

// A screen compiled from its layout source in testing/layouts.
// The colour names the layout sources use.
const std::map<std::string, uint32_t>& UiColourNames()
{
    static const std::map<std::string, uint32_t> colours = {
        {"white", kUiWhite},       {"normal", kUiNormal},   {"highlight", kUiHighlight}, {"selected", kUiSelected},
        {"disabled", kUiDisabled}, {"pressed", kUiPressed}, {"panel", kUiPanel},         {"button", kUiButton},
        {"solid", kUiSolid}};
    return colours;
}

uires::Node UiScreen(const std::string& file)
{
    const std::map<std::string, uint32_t>& colours = UiColourNames();
    std::ifstream in(std::string(CORVANE_UI_LAYOUT_DIR) + "/" + file, std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uires::Node node;
    std::string error;
    if (!in || !uilayout::Compile(xml, colours, node, error))
        throw std::runtime_error(file + ": " + (in ? error : "cannot be read"));
    return node;
}

uires::File UiLayout()
{
    uires::File f;
    std::vector<uires::Colour> table(kUiColourCount);
    table[kUiWhite] = {1, 1, 1, 1};
    table[kUiNormal] = {0.8f, 0.8f, 0.8f, 1};
    table[kUiHighlight] = {1, 0.85f, 0.2f, 1};
    table[kUiSelected] = {0.4f, 0.8f, 1, 1};
    table[kUiDisabled] = {0.5f, 0.5f, 0.5f, 1};
    table[kUiPressed] = {1, 0.5f, 0.2f, 1};
    table[kUiPanel] = {0.1f, 0.12f, 0.15f, 0.9f};
    table[kUiButton] = {0.2f, 0.25f, 0.3f, 1};
    table[kUiSolid] = {0.1f, 0.12f, 0.15f, 1};
    AddHudColours(table);
    // The lobby's ghost rows: ready (44) green, not ready (45) red. The
    // entries between are clear, as a missing entry reads to the set-up's
    // company squares (16 + company 5), and 43 white, as it reads to the
    // connect dialog.
    table.resize(46, uires::Colour{0, 0, 0, 0});
    table[43] = {1, 1, 1, 1};
    table[44] = {0.2f, 0.9f, 0.3f, 1};
    table[45] = {0.9f, 0.2f, 0.2f, 1};
    f.tables.push_back(table);
    // Group 0 the gallery's choices; 1 to 11 the options screen's button
    // groups, 12 to 16 its lists' rows, 17 the key-map dialogs' rows, 18
    // and 19 the save rows of the save dialog and the saved games, 20 to 22
    // the single-player pages' (singleplayer.xml).
    f.groups = 23;
    f.root.name = "ROOT";
    f.root.width = 640;
    f.root.height = 480;
    f.root.Add(UiScreen("main.xml"));
    f.root.Add(UiScreen("gallery.xml"));
    f.root.Add(UiScreen("widgets.xml"));
    f.root.Add(UiScreen("frames.xml"));
    for (const char* screen : {"training.xml", "loading.xml", "intro.xml", "credits.xml"}) f.root.Add(UiScreen(screen));
    f.root.Add(OptionsScreen(UiColourNames()));
    f.root.Add(KeyMapDialog(true, UiColourNames()));
    f.root.Add(KeyMapDialog(false, UiColourNames()));
    for (uires::Node& panel : PanelScreens(UiColourNames())) f.root.Add(std::move(panel));
    for (uires::Node& screen : MultiScreens(UiColourNames())) f.root.Add(std::move(screen));
    for (const char* d : {"dialogs.xml", "afteraction.xml", "singleplayer.xml", "serversetup.xml"}) {
        uires::Node group = UiScreen(d);
        for (uires::Node& dialog : group.children) f.root.Add(std::move(dialog));
    }
    return f;
}

std::vector<ContentFile> UiFiles()
{
    const std::vector<uint8_t> orl = uires::Write(UiLayout());
    stringsres::File strings;
    stringsres::Table table;
    for (const char* t : kTexts) table.entries.push_back({t, 0});
    strings.tables.push_back(table);
    AddHudStrings(strings);
    ScreenStrings(strings);
    OptionsStrings(strings);
    AfterActionStrings(strings);
    PanelStrings(strings);
    MultiStrings(strings);
    SinglePlayerStrings(strings);
    ServerSetupStrings(strings);
    const std::vector<uint8_t> str = stringsres::Write(strings);
    return {{"orl.res", std::string(orl.begin(), orl.end())},
            {"strings.res", std::string(str.begin(), str.end())},
            {"arrow.hvb", ArrowImage()},
            {"ui_frame.hvb", FrameImage()},
            {"ui_button.hvb", ButtonImage()},
            {"ui_ghost.hvb", GhostImage()}};
}

std::vector<ContentFile> UiFonts() { return UiFontFiles(CORVANE_DEJAVU_DIR); }

std::vector<ContentFile> UiFuzzSeeds()
{
    std::vector<ContentFile> out;
    const auto add = [&](const std::string& path, const std::vector<uint8_t>& b) {
        out.push_back({path, std::string(b.begin(), b.end())});
    };
    add("UiResourceFile/sample", uires::Write(UiLayout()));
    uires::File tablesOnly = UiLayout();
    tablesOnly.writeRoot = false;
    add("UiResourceFile/tables-only", uires::Write(tablesOnly));
    add("UiResourceFile/empty", {});
    // One seed a shell screen: its record with the screen head and children.
    for (const char* screen : {"main", "training", "loading", "intro", "credits"}) {
        uires::File f = UiLayout();
        f.root = uires::File::Root();
        f.root.Add(UiScreen(std::string(screen) + ".xml"));
        add(std::string("UiResourceFile/screen-") + screen, uires::Write(f));
    }
    uires::TextFields text;
    text.text = "Text";
    uires::BoxFields box;
    box.text = "Some words {br}to wrap{p}here";
    const struct {
        const char* name;
        uires::Node node;
    } types[] = {
        {"type0", uires::Component("C", 1, 2, 3, 4)},
        {"type1", uires::Container("P", 1, 2, 30, 40)},
        {"type2", [] { uires::Node n = uires::File::Root(); n.name = "R"; return n; }()},
        {"type3", uires::Text(3, "T", 1, 2, 60, 20, text)},
        {"type5", uires::Box(5, "B", 0, 0, 80, 40, box)},
        {"type6", uires::Box(6, "E", 0, 0, 80, 20, box)},
        {"type7", uires::Box(7, "S", 0, 0, 80, 20, box)},
        {"type8", uires::Box(8, "G", 0, 0, 80, 40, box)},
        {"type27", uires::Text(27, "R", 1, 2, 60, 20, text)},
        {"type29", uires::Text(29, "C", 1, 2, 60, 20, text)},
    };
    // One seed a widget type, with the rectangles its drawing reads.
    std::vector<std::pair<std::string, uires::Node>> widgets;
    for (int type : {4, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 30, 31}) {
        const bool container = type == 9 || type == 12 || (type >= 20 && type <= 23) || type == 25 || type == 26;
        const bool isText = (type >= 13 && type <= 19) || type == 24 || type == 28;
        uires::Node n = container ? uires::Container("W", 4, 4, 120, 60)
                                  : isText ? uires::Text(uint8_t(type), "W", 4, 4, 120, 60, text)
                                           : uires::Component("W", 4, 4, 120, 60);
        n.type = uint8_t(type);
        n.drawsSurface = 1;
        n.textureWidth = n.textureHeight = 64;
        n.frameIndex = type == 28 ? 1 : 0;
        for (int i = 0; i < 17; ++i) n.rects.push_back({float(i), 0, float(i + 8), 8});
        n.colourIds = {0, 0, 0, 0, 0, 0};
        if (type == 4) n.tail = {1, 0, 1};
        if (type == 9) {
            n.tail = {2, 0, 0, 0};
            n.Add(uires::Text(3, "PREV", 0, 0, 20, 10, text));
            n.Add(uires::Text(3, "ROW0", 0, 10, 100, 10, text));
        }
        if (type == 21) {
            n.Add(uires::Box(5, "CHAT_TEXT0", 0, 0, 100, 10, box));
            n.Add(uires::Box(6, "EDIT", 0, 20, 100, 10, box));
        }
        if (type == 22 || type == 23) n.Add(uires::Box(5, "LINES", 0, 0, 100, 40, box));
        widgets.push_back({"type" + std::to_string(type), n});
    }
    for (const auto& [name, node] : widgets) {
        uires::File f;
        f.tables = {{{1, 1, 1, 1}}};
        f.groups = 1;
        uires::Node screen = uires::Container("S", 0, 0, 640, 480);
        screen.Add(node);
        f.root.Add(screen);
        add("UiResourceFile/" + name, uires::Write(f));
    }
    // ChatBoxLines: box width (i16), font, then entries of kind, name length
    // (u8), name, text length (u16), text.
    const auto chat = [&](const std::string& name, int16_t width,
                          const std::vector<std::tuple<uint8_t, std::string, std::string>>& entries) {
        std::vector<uint8_t> b = {uint8_t(width), uint8_t(width >> 8), 1};
        for (const auto& [kind, who, said] : entries) {
            b.push_back(kind);
            b.push_back(uint8_t(who.size()));
            b.insert(b.end(), who.begin(), who.end());
            b.push_back(uint8_t(said.size()));
            b.push_back(uint8_t(said.size() >> 8));
            b.insert(b.end(), said.begin(), said.end());
        }
        add("ChatBoxLines/" + name, b);
    };
    chat("three", 300, {{1, "Ann", "Ready."}, {3, "Bob", "East gate."}, {0, "", "Map changes soon"}});
    chat("spread", 80, {{1, "Ann", "one two three four five six seven eight nine ten eleven twelve"}});
    chat("narrow", 4, {{1, "Somebody", "Averyveryverylongwordwithoutanyblanks and more"}, {0, "", "x"}});
    chat("empty", 200, {});
    for (const auto& t : types) {
        uires::File f;
        f.tables = {{{1, 1, 1, 1}}};
        f.groups = 1;
        uires::Node screen = uires::Container("S", 0, 0, 640, 480);
        screen.Add(t.node);
        f.root.Add(screen);
        add(std::string("UiResourceFile/") + t.name, uires::Write(f));
    }
    for (const ContentFile& f : UiFonts())
        if (f.path == "font.res") out.push_back({"FontFile/sample", f.bytes});
    // TextLayout: width, height (i16), margins, spacing, space, line height,
    // fixed, eight glyph widths, a text length, the text, then keys.
    const auto layout = [&](const std::string& name, int16_t w, int16_t h, uint8_t spacing, const std::string& t,
                            const std::string& keys) {
        std::vector<uint8_t> b = {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 2, 1, spacing, 4, 10, 0};
        for (uint8_t g : {6, 5, 7, 6, 8, 6, 5, 6}) b.push_back(g);
        b.push_back(uint8_t(t.size()));
        b.insert(b.end(), t.begin(), t.end());
        b.insert(b.end(), keys.begin(), keys.end());
        add("TextLayout/" + name, b);
    };
    layout("words", 80, 60, 1, "Two  blanks and a longwordthatiscut\nthen {br}tags{p}end", "abc\b\rxyz");
    layout("narrow", 3, 10, 0, "AB CD", "\x08\x08");
    layout("empty", 100, 20, 0, "", "");
    return out;
}

} // namespace sample
