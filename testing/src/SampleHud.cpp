#include "testing/SampleHud.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "data/KeyMapping.h"
#include "render/images/HvImage.h"
#include "testing/SampleSinglePlayer.h"
#include "testsupport/StringsResWriter.h"
#include "testsupport/UiResourceWriter.h"

namespace sample {

namespace {

constexpr uint32_t kSide = 256;

// A square canvas of white shapes (256 x 256 unless told): only the alpha
// varies, so the HUD's vertex colours give the shapes their colour.
struct Canvas {
    explicit Canvas(uint32_t side = kSide) : Canvas(side, side) {}
    Canvas(uint32_t width, uint32_t height) : width(width), height(height) {}
    uint32_t width, height;
    std::vector<uint8_t> alpha = std::vector<uint8_t>(size_t(width) * height, 0);
    void Put(int x, int y, int a)
    {
        if (x < 0 || y < 0 || x >= int(width) || y >= int(height)) return;
        uint8_t& p = alpha[size_t(y) * width + size_t(x)];
        p = uint8_t(std::max<int>(p, std::clamp(a, 0, 255)));
    }
    // The rectangle [l, r) x [t, b): filled with fill, a rim of width w at rim.
    void Box(int l, int t, int r, int b, int fill, int w = 0, int rim = 255)
    {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) {
                const bool edge = x < l + w || x >= r - w || y < t + w || y >= b - w;
                Put(x, y, edge ? rim : fill);
            }
    }
    std::string Bytes() const
    {
        HvImage image;
        image.width = width;
        image.height = height;
        image.SetFormat(8, 8, 8, 8);
        image.AllocateBuffers();
        // Detail class 3: never reduced by the texture quality setting, so
        // the HUD's one-pixel rims stay sharp.
        image.properties.detailClass = 3;
        for (size_t i = 0; i < alpha.size(); ++i) {
            uint8_t* p = image.pixels.data() + i * 4;
            p[0] = alpha[i], p[1] = p[2] = p[3] = 255;
        }
        std::ostringstream out(std::ios::binary);
        image.Write(out);
        return out.str();
    }
};

void Dots(Canvas& c, int l, int t, int count)
{
    // Up to 12 dots of 4 x 4 in rows of three inside a 30 x 36 plate.
    for (int k = 0; k < count; ++k) c.Box(l + 4 + (k % 3) * 8, t + 4 + (k / 3) * 8, l + 8 + (k % 3) * 8, t + 8 + (k / 3) * 8, 255);
}

void Circle(Canvas& c, float cx, float cy, float r, float width)
{
    for (int y = int(cy - r - 2); y <= int(cy + r + 2); ++y)
        for (int x = int(cx - r - 2); x <= int(cx + r + 2); ++x) {
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            if (std::fabs(d - r) < width * 0.5f) c.Put(x, y, 255);
        }
}

// A figure in the rectangle [l, r) x [t, b): a head over a body, legs
// apart; crouched, the body is shorter and the legs bent out.
void Figure(Canvas& c, int l, int t, int r, int b, bool crouched)
{
    const int w = r - l, h = b - t, cx = l + w / 2;
    const int head = std::max(2, w / 5), top = crouched ? t + h / 4 : t;
    c.Box(cx - head, top, cx + head, top + 2 * head, 255);
    const int bodyTop = top + 2 * head + 1, bodyBottom = crouched ? b - h / 4 : b - h * 2 / 5;
    c.Box(cx - w / 4, bodyTop, cx + w / 4, bodyBottom, 255);
    c.Box(l + 1, bodyTop + 1, l + 3, bodyBottom - 1, 200); // arms
    c.Box(r - 3, bodyTop + 1, r - 1, bodyBottom - 1, 200);
    const int spread = crouched ? w / 3 : w / 6;
    c.Box(cx - spread - 2, bodyBottom, cx - spread + 1, b, 255); // legs
    c.Box(cx + spread - 1, bodyBottom, cx + spread + 2, b, 255);
}

// The squad panel's art: the member backing, the soldier's and a member's
// figure in both postures, and the three order icons on and off (a framed
// plate; on: a bright fill under the mark, off: the mark alone).
void Squad(Canvas& c)
{
    c.Box(0, 88, 25, 113, 60, 1, 220);
    Figure(c, 60, 136, 86, 175, false);
    Figure(c, 88, 136, 114, 175, true);
    Figure(c, 27, 90, 43, 111, false);
    Figure(c, 45, 88, 61, 113, true);
    const int lefts[6] = {0, 29, 59, 89, 119, 149};
    for (int k = 0; k < 6; ++k) {
        const int l = lefts[k], r = l + 30, t = 20, b = 42;
        const bool on = k % 2 == 0;
        c.Box(l, t, r - 1, b, on ? 150 : 30, 1, 255);
        const int mark = on ? 255 : 170;
        switch (k / 2) {
        case 0: // formation: a wedge of three dots
            c.Box(l + 13, t + 6, l + 17, t + 10, mark);
            c.Box(l + 7, t + 13, l + 11, t + 17, mark);
            c.Box(l + 19, t + 13, l + 23, t + 17, mark);
            break;
        case 1: // movement: an arrow
            c.Box(l + 6, t + 10, l + 20, t + 13, mark);
            for (int d = 0; d < 6; ++d) c.Box(l + 19 + d, t + 5 + d, l + 21 + d, t + 18 - d, mark);
            break;
        default: // engagement: a ring and a cross
            Circle(c, float(l) + 15, float(t) + 11, 7, 2);
            c.Box(l + 14, t + 3, l + 16, t + 19, mark);
            c.Box(l + 7, t + 10, l + 23, t + 12, mark);
            break;
        }
    }
}

std::string Hud()
{
    Canvas c;
    // The squad panel's background is 208 wide; the weapon panel's, 169 wide,
    // is drawn over it (its rim divides the squad panel).
    c.Box(0, 208, 208, 256, 110, 2, 230);
    c.Box(0, 208, 169, 256, 110, 2, 230);  // background
    c.Box(217, 208, 256, 256, 200, 1, 255); // count backing
    c.Box(4, 160, 10, 165, 255);            // fire mode 0: one round
    for (int k = 0; k < 3; ++k) c.Box(4 + 8 * k, 149, 10 + 8 * k, 154, 255); // 1: a burst
    c.Box(4, 138, 54, 143, 255);                                             // 3: a long bar
    c.Box(0, 115, 51, 134, 0, 1, 200);    // frames of slots 0 and 1
    c.Box(53, 115, 103, 134, 70, 2, 255); // selected
    c.Box(105, 119, 136, 134, 0, 1, 200); // frames of slots 2 and 3
    c.Box(138, 119, 170, 134, 70, 2, 255);
    Squad(c);
    return c.Bytes();
}

std::string ReticleMisc()
{
    Canvas c;
    // The ring's quarter stages: the upper-left quarter of a ring centred on
    // the image's bottom-right corner, swept from the top clockwise.
    for (int stage = 0; stage <= 4; ++stage) {
        const int l = stage * 33, t = 192, w = 32, h = 64;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
                const float dx = 1.0f - u, dy = 1.0f - v, d = std::hypot(dx, dy);
                if (d < 0.62f || d > 0.92f) continue;
                // 0 at the top of the quarter (straight up), 1 at its left.
                const float along = std::atan2(dx, dy) / 1.5707964f;
                c.Put(l + x, t + y, along <= float(stage) / 4.0f ? 255 : 70);
            }
    }
    const int icons[12][2] = {{133, 0},   {133, 38},  {133, 76},  {133, 114}, {164, 38},  {164, 76},
                              {164, 114}, {164, 152}, {164, 0},   {195, 38},  {195, 114}, {195, 76}};
    for (int k = 0; k < 12; ++k) {
        c.Box(icons[k][0], icons[k][1], icons[k][0] + 30, icons[k][1] + 36, 40, 1, 200);
        Dots(c, icons[k][0], icons[k][1], k + 1);
    }
    Circle(c, 181, 112, 12, 2);                  // thrown item
    c.Box(0, 47, 132, 49, 255);                  // launcher sight: a cross
    c.Box(65, 0, 67, 96, 255);
    c.Box(195, 0, 196, 2, 255);                  // the sight lines' texel
    return c.Bytes();
}

// The sample guns' reticle, 64 x 64: the centre dot in (0, 0, 8, 8) and the
// left arm, a dash pointing at the centre, in (16, 0, 32, 4); the gun files'
// reticle keys name these rectangles.
std::string ReticuleRifle()
{
    Canvas c(64);
    c.Box(3, 3, 5, 5, 255);
    c.Box(16, 1, 32, 3, 255);
    return c.Bytes();
}

// The weapon panel's item pictures, 64 x 32 (the slot frames are about
// twice as wide as high): a silhouette of each sample item.
std::string ItemPicture(const std::string& item)
{
    Canvas c(64, 32);
    if (item == "m16" || item == "mp5sd" || item == "mg_mounted") {
        const int length = item == "mp5sd" ? 44 : 58, l = (64 - length) / 2;
        c.Box(l, 12, l + length, 16, 255);                 // barrel and body
        c.Box(l, 12, l + 12, 22, 255);                     // stock
        c.Box(l + length / 2, 16, l + length / 2 + 5, 27, 255); // magazine
        c.Box(l + length / 2 - 8, 16, l + length / 2 - 4, 24, 255); // grip
        if (item == "mg_mounted") c.Box(26, 16, 30, 31, 255);       // the mount
    } else if (item == "at4") {
        c.Box(4, 11, 60, 19, 255);
        c.Box(26, 19, 30, 26, 255);
    } else if (item == "frag") {
        Circle(c, 32, 18, 9, 4);
        c.Box(29, 4, 35, 9, 255);
    } else if (item == "flashbang") {
        c.Box(24, 7, 40, 29, 255);
        c.Box(29, 3, 35, 7, 255);
    } else if (item == "medkit") {
        c.Box(18, 5, 46, 29, 90, 2, 255);
        c.Box(29, 9, 35, 25, 255);
        c.Box(24, 14, 40, 20, 255);
    } else { // binoculars
        Circle(c, 23, 18, 8, 4);
        Circle(c, 41, 18, 8, 4);
        c.Box(28, 12, 36, 16, 255);
    }
    return c.Bytes();
}

std::string ReticleAt4()
{
    Canvas c;
    for (int top : {49, 135}) {
        const float cx = 150.0f, cy = float(top) + 43.0f;
        Circle(c, cx, cy, top == 49 ? 20.0f : 14.0f, 2.0f);
        c.Box(int(cx) - 1, top + 4, int(cx) + 1, top + 82, 255);
        c.Box(131, int(cy) - 1, 170, int(cy) + 1, 255);
    }
    return c.Bytes();
}

} // namespace

void AddHudStrings(stringsres::File& strings)
{
    // Table 38's entries 580 to 587; the ones before stay empty.
    if (strings.tables.size() < 39) strings.tables.resize(39);
    stringsres::Table& table = strings.tables[38];
    if (table.entries.size() < 588) table.entries.resize(588, {"", 0});
    const char* const texts[8] = {"Red Team", "Blue Team", "Green Team", "Gold Team",
                                  "Time",     "Player",    "Score",      "Lives"};
    for (int k = 0; k < 8; ++k) table.entries[size_t(580 + k)] = {texts[k], 0};
}

std::string KeyActionTexts()
{
    // The options' key list shows only actions with a text: "sidestep_left"
    // reads "Sidestep left", "toggle_movement_ROE" "Toggle movement ROE".
    std::string text = "// The input actions' names, as the options' key list shows them.\r\n";
    for (const KeyMapping::ActionName& a : KeyMapping::kActions) {
        std::string shown = a.name;
        std::replace(shown.begin(), shown.end(), '_', ' ');
        if (!shown.empty()) shown[0] = char(std::toupper(static_cast<unsigned char>(shown[0])));
        text += std::string(a.name) + " \"" + shown + "\"\r\n";
    }
    return text;
}

ContentFile HudShellStrings()
{
    const std::pair<const char*, const char*> names[] = {
        {"GUN_M16", "M16"},          {"GUN_MP5SD", "MP5SD"},           {"GUN_AT4", "AT4"},
        {"GUN_MG_MOUNTED", "Mounted MG"}, {"ITM_BINOCULARS", "Binoculars"}, {"ITM_FLASHBANG", "Flashbang"},
        {"ITM_MEDKIT", "Medkit"},    {"PRJ_FRAG", "Frag"},             {"PRJ_AT4", "AT4 rocket"}};
    std::string text = "// The sample items' names, by the catalogue's name tokens.\r\n";
    for (const auto& [key, name] : names) text += std::string(key) + " \"" + name + "\"\r\n";
    // What the briefing's kit page says of each item (the records' description tokens).
    const std::pair<const char*, const char*> descriptions[] = {
        {"GUN_M16_DESC", "Rifle, 5.56 mm, single shots or bursts of three."},
        {"GUN_MP5SD_DESC", "Silenced submachine gun, 9 mm, for close quarters."},
        {"GUN_AT4_DESC", "One-shot anti-tank rocket launcher."},
        {"GUN_MG_MOUNTED_DESC", "Machine gun on a fixed mount."},
        {"ITM_BINOCULARS_DESC", "Field glasses for spotting at range."},
        {"ITM_FLASHBANG_DESC", "Stun grenade: blinds and deafens for a few seconds."},
        {"ITM_MEDKIT_DESC", "Dressings to treat a wounded team-mate."},
        {"PRJ_FRAG_DESC", "Fragmentation hand grenade, four-second fuse."}};
    text += "// The sample items' descriptions.\r\n";
    for (const auto& [key, line] : descriptions) text += std::string(key) + " \"" + line + "\"\r\n";
    text += SinglePlayerKeyedTexts();
    text += KeyActionTexts();
    return {"shell/strings.txt", text};
}

void AddHudColours(std::vector<uires::Colour>& table)
{
    // Ids 17 to 20 (16 + side): red, blue, green and gold; the entries
    // between the UI's own and these are white.
    if (table.size() < 21) table.resize(21, uires::Colour{1, 1, 1, 1});
    table[17] = {1, 0.25f, 0.2f, 1};
    table[18] = {0.3f, 0.5f, 1, 1};
    table[19] = {0.2f, 0.9f, 0.3f, 1};
    table[20] = {1, 0.8f, 0.2f, 1};
}

std::vector<ContentFile> HudTextureFiles()
{
    std::vector<ContentFile> files = {{"textures/hud.hvb", Hud()},
                                      {"textures/reticle_misc.hvb", ReticleMisc()},
                                      {"textures/reticle_at4.hvb", ReticleAt4()},
                                      {"textures/reticule_rifle.hvb", ReticuleRifle()}};
    for (const char* item : {"m16", "mp5sd", "mg_mounted", "at4", "frag", "flashbang", "medkit", "scout_binoculars"})
        files.push_back({std::string("textures/") + item + ".hvb", ItemPicture(item)});
    return files;
}

} // namespace sample
