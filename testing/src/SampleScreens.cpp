#include "testing/SampleScreens.h"

#include <sstream>

#include "render/images/HvImage.h"
#include "testing/SampleContent.h"
#include "testing/SampleUi.h"

namespace sample {
namespace {

// "load-screen.hvb": the pieces the frame cuts (in quarter texels): a light
// title bar along the top (0..6), the corners' plates with a bright edge,
// the sides and the notch pieces, clear elsewhere.
std::string LoadScreenImage()
{
    return Image4444(256, 128, [](int x, int y) -> uint16_t {
        const bool title = y < 6 && (x < 64 || (x >= 140 && x < 149));
        const bool upper = x < 64 && y >= 6 && y < 38;
        const bool lower = x < 64 && y >= 72 && y < 104;
        const bool side = x < 8 && y >= 38 && y < 46;
        const bool notch = x >= 66 && x < 74 && ((y >= 6 && y < 14) || (y >= 96 && y < 104));
        if (title) return y < 1 ? 0xFFFF : 0xF8AC;
        if (upper || lower) {
            const bool edge = x < 2 || (upper && y < 8) || (lower && y >= 102);
            return edge ? 0xFDEF : 0xC345;
        }
        if (side) return x < 2 ? 0xFDEF : 0xC345;
        if (notch) return 0xFCDE;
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
