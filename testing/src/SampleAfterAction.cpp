/*
 * Makes sample content for an after-action screen: a medal sheet, two short tunes and the texts.
 * Image and sounds are computed from a few constants and returned as named files held in memory.
 * The texts instead go into a string table the caller passes in, which is enlarged when it is too
 * small.
 */
#include "testing/SampleAfterAction.h"

#include <cmath>
#include <cstdint>
#include <sstream>

#include "render/images/HvImage.h"
#include "testing/SampleSounds.h"

namespace sample {
namespace {

// Awards are columns and levels are rows: 9 * 24 = 216 and 3 * 20 = 60 pixels, which fit the 256
// by 64 image. Another award or level needs that checked again.
constexpr int kCellW = 24, kCellH = 20, kLevels = 3, kAwards = 9;

// Each award's colour (4 bits a channel): five medals, four ribbons.
constexpr uint16_t kAwardColours[kAwards] = {0xFC30, 0xFCCC, 0xFA60, 0xF4AF, 0xF8E4,
                                             0xFE33, 0xF36E, 0xF3C5, 0xFDB3};

std::string MedalImage()
{
    HvImage image;
    image.width = 256;
    image.height = 64;
    image.SetFormat(4, 4, 4, 4);
    image.AllocateBuffers();
    // Stores a word as two bytes, low one first. The 256 in the offset is the image width and must
    // change with it.
    const auto put = [&](int x, int y, uint16_t word) {
        const size_t i = size_t(y) * 256 + size_t(x);
        image.pixels[i * 2] = uint8_t(word & 0xFF);
        image.pixels[i * 2 + 1] = uint8_t(word >> 8);
    };
    // The last two columns of each cell are not painted, which keeps neighbouring awards apart.
    for (int k = 0; k < kAwards; ++k)
        for (int level = 1; level <= kLevels; ++level)
            for (int y = 0; y < kCellH; ++y)
                for (int x = 0; x < kCellW - 2; ++x) {
                    const int px = k * kCellW + x, py = (level - 1) * kCellH + y;
                    uint16_t word = 0;
                    if (k < 5) {
                        // A disc with a dark rim and one light pip a level.
                        const int dx = 2 * x - 21, dy = 2 * y - 21;
                        // Coordinates are doubled so the centre can lie between pixels, at 10.5.
                        // The radius of 18 is therefore 9 pixels, and the rim begins beyond 7.5.
                        const int r2 = dx * dx + dy * dy;
                        if (r2 <= 18 * 18) word = r2 > 15 * 15 ? 0xF222 : kAwardColours[k];
                        for (int p = 0; p < level; ++p) {
                            // Pips sit at x = 5, 10 and 15 on row 10. The squared limit of 9 takes
                            // in diagonal neighbours (4 + 4 = 8), so each is a 3 by 3 block.
                            const int cx = 2 * (5 + 5 * p) - 21, cy = 2 * 10 - 21;
                            if ((dx - cx) * (dx - cx) + (dy - cy) * (dy - cy) <= 9) word = 0xFFFF;
                        }
                    } else if (y >= 4 && y < 16) {
                        // A bar with as many white stripes as the level.
                        word = (y == 4 || y == 15 || x == 0 || x == kCellW - 3) ? 0xF222 : kAwardColours[k];
                        // Stripes are two pixels wide, at x = 5, 10 and 15; level 2 paints columns
                        // 5, 6, 10 and 11.
                        for (int p = 0; p < level; ++p)
                            if (x >= 5 + 5 * p && x < 7 + 5 * p) word = 0xFFFF;
                    }
                    put(px, py, word);
                }
    std::ostringstream out(std::ios::binary);
    image.Write(out);
    return out.str();
}

constexpr uint32_t kRate = 22050;

// Notes of the given frequencies (Hz), each `seconds` long with a soft
// attack and release, as sine tones.
std::vector<int16_t> Line(std::initializer_list<double> hertz, double seconds, double peak)
{
    std::vector<int16_t> out;
    // A quarter second gives 5512 samples with ramps of 551. Below ten samples edge is 0 and both
    // ramps are skipped, so nothing divides by zero.
    const uint32_t n = uint32_t(seconds * kRate), edge = n / 10;
    for (double f : hertz)
        for (uint32_t i = 0; i < n; ++i) {
            double v = peak * std::sin(2.0 * 3.14159265358979323846 * f * double(i) / kRate);
            // Every note starts at zero and fades almost to zero, which avoids a click where two
            // meet. The ramps only lower the value, so a peak up to 32767 fits the sample type.
            if (i < edge) v *= double(i) / edge;
            if (n - i < edge) v *= double(n - i) / edge;
            out.push_back(int16_t(std::lround(v)));
        }
    return out;
}

} // namespace

std::vector<ContentFile> AfterActionFiles()
{
    // The victory tune rises over about one second, the defeat tune falls over about 1.6.
    return {{"aa_medals.hvb", MedalImage()},
            {"sound/afteract_vic.wav", PcmWave(Line({523.25, 659.25, 783.99, 1046.5}, 0.25, 9000), kRate)},
            {"sound/afteract_loss.wav", PcmWave(Line({440.0, 392.0, 349.23, 261.63}, 0.4, 8000), kRate)}};
}

// The objective states (0x175 on) are the in-game panels' texts and the
// mission label (0xEE) the multiplayer screens': one place each.
void AfterActionStrings(stringsres::File& strings)
{
    while (strings.tables.size() < 39) strings.tables.push_back({});
    // Taken only after the loop has added tables, since growing the vector could move them and
    // leave the reference dangling.
    stringsres::Table& t = strings.tables[38];
    // The highest index below is 0x253 = 595, so 596 entries are just enough; a higher one needs a
    // larger size here. A longer table keeps its length.
    if (t.entries.size() < 596) t.entries.resize(596, {"", 0});
    const struct {
        int index;
        const char* text;
    } kTexts[] = {
        {0x19, "Name the replay"},
        {0x1A, "Leave the debriefing?"},
        {0x1B, "Leave without continuing the campaign?"},
        {0x3F, "Difficulty: %0"},
        {0x60, "Fit"},
        {0x61, "Wounded"},
        {0x62, "Killed"},
        {0xF0, "Game type: "},
        {0x162, "Replace the replay of that name?"},
        {0x163, "That is no replay name"},
        {0x164, "The replay is missing"},
        {0x1B1, "Mission over: "},
        {0x1B2, "Time: "},
        {0x1BE, "Mission: "},
        {0x1BF, "Best time: "},
        {0x1C0, "Fastest: "},
        {0x1F0, "Campaign complete"},
        {0x201, "Abandon the mission's progress?"},
        {0x24E, "Saves: %0  Loads: %1"},
        {0x24F, "Career"},
        {0x250, "Mission"},
        {0x251, "Mission accomplished"},
        {0x252, "Mission failed"},
        {0x253, "No result"},
    };
    // Replaces whatever the listed entries held and leaves the others alone.
    for (const auto& e : kTexts) t.entries[size_t(e.index)] = {e.text, 0};
}

} // namespace sample
