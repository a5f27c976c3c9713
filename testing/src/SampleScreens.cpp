#include "testing/SampleScreens.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "render/images/HvImage.h"
#include "testing/SampleContent.h"
#include "testing/SampleUi.h"

namespace sample {
namespace {

// "load-screen.hvb", the loading screen's frame at its full 1024 x 512: the
// pieces its 17 quads cut, drawn one texel a pixel except the stretched ones.
// The bands along the display's edges share one profile across their 32
// texels (outer dark line, bright rim, dark plate, groove, thin plate, inner
// rim, clear), so the side and the strips, stretched along their length, meet
// the corners without a seam; the corners are mitred L pieces with an inner
// bevel, a scale of ticks and a hazard-striped plate; the notches are the
// left halves of the centre tabs; the title bar is a plate with amber
// chevrons at its left end and a bevelled cap with a lamp at its right.
uint16_t BandTexel(int d)
{
    if (d < 0 || d >= 25) return 0x0000;
    if (d == 0) return 0xF123;
    if (d <= 2) return 0xF8AC;
    if (d <= 17) return 0xD234;
    if (d == 18) return 0xF579;
    if (d <= 23) return 0x9234;
    return 0xE8AC;
}

uint16_t TitleTexel(int y)
{
    if (y == 0) return 0xF9BD;
    if (y == 23) return 0xF68A;
    if (y >= 24) return 0xF123;
    return uint16_t(0xF000 | (4 - y / 8) << 8 | (5 - y / 8) << 4 | (6 - y / 8));
}

// A corner: local x, y in its 256 x 128; the band along the left edge and the
// band along the top (upper) or bottom (lower) edge.
uint16_t CornerTexel(int x, int y, bool upper)
{
    const int across = upper ? y : 127 - y;
    const int d = std::min(x, across);
    // The inner bevel fills the angle between the two bands.
    if (x >= 25 && across >= 25 && (x - 25) + (across - 25) < 28)
        return (x - 25) + (across - 25) >= 26 ? 0xE8AC : 0x9234;
    const uint16_t band = BandTexel(d);
    // Ticks on the left band's plate, hazard stripes on the edge band's.
    if (x >= 6 && x < 13 && across >= 40 && across % 8 == 0) return 0xF68A;
    if (x >= 120 && x < 208 && across >= 5 && across <= 14) return (x + across) % 10 < 5 ? 0xFC72 : 0xF123;
    // Rivets where the plates cross.
    if ((x == 9 || x == 10) && (across == 9 || across == 10)) return 0xF9BD;
    return band;
}

// A notch: the band along its edge (d from the outer side) whose inner part
// steps into a tab towards the centre (x 31), with an amber lamp there.
uint16_t NotchTexel(int x, int d)
{
    const int reach = x < 12 ? 25 : x < 20 ? 25 + (x - 12) : 32;
    if (x >= 25 && d >= 6 && d < 12) return 0xFC72;
    if (d >= reach) return 0x0000;
    if (reach > 25 && d == reach - 1) return 0xE8AC;
    if (reach > 25 && d >= 24) return 0x9234;
    return BandTexel(d);
}

std::string LoadScreenImage()
{
    return Image4444(1024, 512, [](int x, int y) -> uint16_t {
        // Title left (0..256) and its fill (256..272) along the top.
        if (y < 25 && x < 272) {
            // Two ">" marks, each 3 texels thick, pointing at the title.
            const int slant = (8 - std::abs(y - 12)) / 2;
            const bool chevron = y >= 4 && y <= 20 && ((x - 8 - slant >= 0 && x - 8 - slant < 3) ||
                                                       (x - 17 - slant >= 0 && x - 17 - slant < 3));
            return chevron ? 0xFC72 : TitleTexel(y);
        }
        // Title cap (562..594): the plate ends in a bevel, a lamp on it.
        if (y < 25 && x >= 562 && x < 594) {
            const int cx = x - 562, edge = 31 - std::max(0, y - 12);
            if (cx > edge) return 0x0000;
            if (cx == edge) return 0xF9BD;
            if (cx >= 14 && cx < 19 && y >= 9 && y < 14) return 0xFC72;
            return TitleTexel(y);
        }
        if (x < 256 && y >= 25 && y < 153) return CornerTexel(x, y - 25, true);
        if (x < 256 && y >= 287 && y < 415) return CornerTexel(x, y - 287, false);
        if (x < 32 && y >= 153 && y < 185) return BandTexel(x);
        if (x >= 265 && x < 297 && y >= 25 && y < 57) return NotchTexel(x - 265, y - 25);
        if (x >= 265 && x < 297 && y >= 383 && y < 415) return NotchTexel(x - 265, 414 - y);
        return 0x0000;
    });
}

// A map shot: five frames of 46 x 35 side by side, each a field in the
// mission's own colour with a grid and a marker that moves frame by frame.
std::string MapShot(int mission)
{
    return Image4444(256, 64, [mission](int x, int y) -> uint16_t {
        const int frame = x / 46;
        if (frame >= 5 || y >= 35) return 0;
        const int fx = x % 46;
        if ((fx % 9) == 0 || (y % 9) == 0) return 0xF666;
        const int mx = 6 + frame * 7, my = 10 + mission * 2;
        if (fx >= mx && fx < mx + 4 && y >= my && y < my + 4) return 0xFF22;
        const uint16_t r = uint16_t(2 + mission), g = uint16_t(8 - mission), b = uint16_t(3 + (mission % 3));
        return uint16_t(0xF000 | r << 8 | g << 4 | b);
    });
}

const char* const kTrainingTitles[7] = {"Movement", "Weapons", "Grenades", "Fire Teams",
                                        "Room Clearing", "Night Work", "Final Exercise"};

std::string TrainingMission(int n)
{
    std::string s = YardMission();
    const std::string num = std::to_string(n);
    const std::string mapName = "\t\t<MapName>Training Yard</MapName>\n";
    s.replace(s.find(mapName), mapName.size(),
              mapName + "\t\t<Name>Training " + num + ": " + kTrainingTitles[n - 1] + "</Name>\n" +
                  "\t\t<MapShots>shell\\t0" + num + "_shot.hvb</MapShots>\n");
    const std::string weather = "\t\t<Weather>100</Weather>\n";
    s.replace(s.find(weather), weather.size(),
              weather + "\t\t<LocationText>Training Ground, Range " + num + "</LocationText>\n" +
                  "\t\t<DateText>0" + num + " June 2003</DateText>\n" + "\t\t<TimeText>0" + num +
                  ":00</TimeText>\n" + "\t\t<WeatherIndex>" + std::to_string((n - 1) % 3) + "</WeatherIndex>\n");
    return s;
}

// "01.hvb", the credits' background: 512 x 256, of which the screen shows
// the 320 x 240 corner: a night sky fading to the horizon over dark hills.
std::string CreditsBackground()
{
    return Image4444(512, 256, [](int x, int y) -> uint16_t {
        const int hill = 170 + int(20.0 * ((x * 7 % 97) / 97.0)) - (x % 160 < 80 ? x % 80 : 80 - x % 80) / 4;
        if (y >= hill) return 0xF111;
        const uint16_t b = uint16_t(3 + y * 6 / 240), g = uint16_t(1 + y * 3 / 240);
        const bool star = (x * 31 + y * 17) % 211 == 0 && y < 120;
        return star ? 0xFEEF : uint16_t(0xF000 | (g / 2) << 8 | g << 4 | b);
    });
}

// "credits_badge.hvb", 256 x 128: the badge the credits show between their
// lines, a light shield on a clear ground.
std::string CreditsBadge()
{
    return Image4444(256, 128, [](int x, int y) -> uint16_t {
        const int dx = x - 128, dy = y - 40;
        const bool shield = (y < 40 && dx > -60 && dx < 60) || (y >= 40 && dx * dx + dy * dy * 4 < 3600);
        if (!shield) return 0;
        const bool rim = !((y < 40 && y > 4 && dx > -56 && dx < 56) || (y >= 40 && dx * dx + dy * dy * 4 < 3000));
        return rim ? 0xFDB4 : 0xF358;
    });
}

} // namespace

std::vector<std::string> CreditsLines()
{
    return {"<title>KELVRA", "<br>", "<image,credits_badge.hvb,256,128>", "<title>Design", "Ann Example",
            "Bob Sample", "<br>", "<title>Programming", "Cid Placeholder", "Dee Stand-In", "<br>",
            "<title>Art", "Eve Mock", "<br>", "<title>Sound", "Fay Dummy", "<br>", "<title>Testing",
            "Gus Fixture", "Hal Golden", "<br>", "<title>Thanks for playing"};
}

std::vector<ContentFile> ScreenFiles()
{
    std::vector<ContentFile> out = {{"load-screen.hvb", LoadScreenImage()},
                                    {"01.hvb", CreditsBackground()},
                                    {"credits_badge.hvb", CreditsBadge()}};
    for (int n = 1; n <= 7; ++n) {
        const std::string num = std::to_string(n);
        out.push_back({"mission/t0" + num + ".mis", TrainingMission(n)});
        out.push_back({"shell/t0" + num + "_shot.hvb", MapShot(n)});
    }
    return out;
}

void ScreenStrings(stringsres::File& strings)
{
    while (strings.tables.size() < 43) strings.tables.push_back({});
    stringsres::Table& t38 = strings.tables[38];
    // Table 38 is shared with the HUD's texts (580 on): grown, never cut.
    if (t38.entries.size() < 373) t38.entries.resize(373, {"", 0});
    for (int i = 0; i < 4; ++i) t38.entries[size_t(299 + i)] = {std::string("Mode ") + std::to_string(i), 0};
    t38.entries[321] = {"%0: %1", 0};
    t38.entries[142] = {"Difficulty: ", 0};
    const char* const difficulty[3] = {"Recruit", "Veteran", "Elite"};
    for (int i = 0; i < 3; ++i) t38.entries[size_t(200 + i)] = {difficulty[i], 0};
    const char* const weather[8] = {"Clear", "Overcast", "Rain", "Fog", "Snow", "Storm", "Dusk", "Night"};
    for (int i = 0; i < 8; ++i) t38.entries[size_t(365 + i)] = {weather[i], 0};
    for (const std::string& line : CreditsLines()) strings.tables[42].entries.push_back({line, 0});
}

} // namespace sample
