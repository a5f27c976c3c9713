#include "testing/SampleUi.h"

#include "testing/SampleFonts.h"
#include "testsupport/StringsResWriter.h"

namespace sample {
namespace {

// String table 0 of "strings.res": the texts the screens show by id.
const char* const kTexts[] = {"Training",      "Campaign", "Custom Mission", "Multiplayer", "Replays", "Options",
                              "Credits",       "Quit",     "Version 0.1",    "Gallery",     "Normal",  "Highlighted",
                              "Selected",      "Disabled", "Pressed"};
enum TextId : uint32_t { kTraining, kCampaign, kCustom, kMulti, kReplays, kOptions, kCredits, kQuit, kVersion,
                         kGallery, kNormalText, kHighlightText, kSelectedText, kDisabledText, kPressedText };

uint32_t Colour(UiColour c) { return c; } // table 0

uires::TextFields ButtonText(uint32_t textId, uint8_t font)
{
    uires::TextFields t;
    t.font = font;
    t.textId = textId;
    t.stateColours = {Colour(kUiNormal), Colour(kUiHighlight), Colour(kUiSelected), Colour(kUiDisabled),
                      Colour(kUiPressed)};
    return t;
}

uires::Node MainScreen()
{
    uires::Node main = uires::Container("MAIN", 0, 0, 640, 480);
    main.flags = 0x92; // hidden until opened; wrap focus
    main.drawsSurface = 1;
    main.colourId = Colour(kUiPanel);
    uires::TextFields title = ButtonText(kGallery, 3);
    title.textId = 0xFFFFFFFFu;
    title.text = "KELVRA";
    uires::Node head = uires::Text(3, "TITLE", 0, 24, 640, 40, title);
    head.flags = 0x13; // not focusable
    head.style = 0xF | 0x20; // shadow of 2
    main.Add(head);
    const struct {
        const char* name;
        uint32_t text;
    } buttons[] = {{"TRAINING", kTraining}, {"CAMPAIGN", kCampaign}, {"CUSTOM_MISSION", kCustom},
                   {"MULTI_PLAYER", kMulti}, {"REPLAYS", kReplays}, {"OPTIONS", kOptions},
                   {"CREDITS", kCredits},   {"QUIT", kQuit}};
    const int32_t count = int32_t(std::size(buttons));
    for (int32_t i = 0; i < count; ++i) {
        uires::Node b = uires::Text(3, buttons[i].name, 220, 100 + i * 40, 200, 32, ButtonText(buttons[i].text, 2));
        b.drawsSurface = 1;
        b.colourId = Colour(kUiButton);
        b.style |= 0x100 * (i % 2 ? 2 : 1); // slide in from alternate sides
        // Up and down walk the column (children 1 to 8), wrapping.
        b.neighbours = {uint8_t(1 + (i + count - 1) % count), uint8_t(1 + (i + 1) % count), 0xFF, 0xFF};
        main.Add(b);
    }
    uires::TextFields version = ButtonText(kVersion, 1);
    uires::Node v = uires::Text(3, "VERSION", 520, 456, 112, 16, version);
    v.flags = 0x13;
    v.style = 0x2 | 0x8; // right, bottom
    main.Add(v);
    main.transition = 4;
    return main;
}

uires::Node GalleryScreen()
{
    uires::Node g = uires::Container("GALLERY", 0, 0, 640, 480);
    g.flags = 0x92; // hidden until opened
    g.drawsSurface = 1;
    g.colourId = Colour(kUiPanel);

    uires::Node picture = uires::Component("PICTURE", 16, 16, 128, 64);
    picture.drawsSurface = 1;
    picture.text = "font.hvb";
    picture.textureWidth = 512;
    picture.textureHeight = 1024;
    picture.rects = {{0, 0, 256, 128}}; // the top of the font atlas
    picture.colourId = Colour(kUiWhite);
    g.Add(picture);

    const uint32_t states[] = {kNormalText, kHighlightText, kSelectedText, kDisabledText, kPressedText};
    for (uint32_t s = 0; s < 5; ++s) {
        uires::Node t = uires::Text(3, "STATE" + std::to_string(s), 160, 16 + int32_t(s) * 24, 160, 20,
                                    ButtonText(states[s], 2));
        t.state = s;
        if (s == 3) t.flags = 0x19; // not enabled
        t.style = 0xF | 0x10;     // shadow of 1
        g.Add(t);
    }

    uires::Node panel = uires::Container("TOGGLES", 336, 16, 288, 120);
    panel.flags = 0x93;
    panel.drawsSurface = 1;
    panel.colourId = Colour(kUiButton);
    panel.passToParent = 1;
    for (int i = 0; i < 3; ++i) {
        uires::TextFields t = ButtonText(0xFFFFFFFFu, 1);
        t.text = "Choice " + std::to_string(i + 1);
        t.group = 0;
        t.startSelected = i == 0;
        panel.Add(uires::Text(3, "CHOICE" + std::to_string(i), 8, 8 + i * 36, 272, 28, t));
    }
    g.Add(panel);

    uires::TextFields row = ButtonText(0xFFFFFFFFu, 1);
    row.text = "Row of type 27";
    g.Add(uires::Text(27, "ROW27", 16, 148, 300, 20, row));
    row.text = "Sergeant,Rifleman,Alpha,dropped";
    uires::Node columns = uires::Text(29, "ROW29", 16, 172, 300, 20, row);
    g.Add(columns);

    uires::BoxFields box;
    box.font = 1;
    box.leftMargin = 4;
    box.topMargin = 2;
    box.text = "A text box wraps its text at word boundaries into lines that fit its width; a word "
               "longer than the box, like Supercalifragilisticexpialidocious, is cut into pieces.";
    box.normal = {0.8f, 0.8f, 0.8f, 1};
    box.highlight = {1, 0.85f, 0.2f, 1};
    g.Add(uires::Box(5, "WRAPPED", 16, 204, 200, 120, box));
    box.text = "Line one of the scrolled box. Line two follows it. Line three is next. Then four, five, "
               "six and seven, and the end.";
    uires::Node scrolled = uires::Box(5, "SCROLLED", 232, 204, 180, 48, box);
    scrolled.style = 0x20000;
    g.Add(scrolled);

    uires::BoxFields edit = box;
    edit.text = "player";
    uires::Node field = uires::Box(6, "EDIT", 16, 340, 200, 20, edit);
    field.flags = 0x1B;
    field.drawsSurface = 1;
    field.colourId = Colour(kUiButton);
    g.Add(field);

    uires::BoxFields spin = box;
    spin.text = "AB";
    uires::Node spinner = uires::Box(7, "SPINNER", 232, 340, 120, 20, spin);
    spinner.flags = 0x1B;
    g.Add(spinner);

    uires::BoxFields tagged = box;
    tagged.text = "Tagged text{br}breaks here{p}and starts a paragraph.";
    g.Add(uires::Box(8, "TAGGED", 428, 204, 196, 120, tagged));
    return g;
}

} // namespace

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
    f.tables.push_back(table);
    f.groups = 1;
    f.root.name = "ROOT";
    f.root.width = 640;
    f.root.height = 480;
    f.root.Add(MainScreen());
    f.root.Add(GalleryScreen());
    return f;
}

std::vector<ContentFile> UiFiles()
{
    const std::vector<uint8_t> orl = uires::Write(UiLayout());
    stringsres::File strings;
    stringsres::Table table;
    for (const char* t : kTexts) table.entries.push_back({t, 0});
    strings.tables.push_back(table);
    const std::vector<uint8_t> str = stringsres::Write(strings);
    return {{"orl.res", std::string(orl.begin(), orl.end())}, {"strings.res", std::string(str.begin(), str.end())}};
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
