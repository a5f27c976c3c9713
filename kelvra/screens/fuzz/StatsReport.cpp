// Feeds arbitrary names, texts and counts into both statistics reports. The
// input: one byte for the soldier count (0 to 15), the mission name, then per
// soldier a name, a state text and ten counts; a text is a byte n and n
// UTF-16 units (little-endian), a count two bytes. Whatever the texts hold,
// the report is ASCII, has exactly the lines and the markup of the same
// report with empty texts, and has no bare CR or LF.
#include <cstddef>
#include <cstdint>
#include <string>

#include "screens/MissionStatsHtml.h"

namespace {

struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t U8() { return n ? (--n, *p++) : 0; }
    uint16_t U16() { return uint16_t(U8() | (U8() << 8)); }
    HvWString Text()
    {
        std::u16string s(U8(), u'\0');
        for (char16_t& c : s) c = char16_t(U16());
        // The engine's wide texts end at their first NUL.
        return HvWString(s.c_str());
    }
};

size_t Count(const std::string& s, char c)
{
    size_t k = 0;
    for (char x : s) k += x == c;
    return k;
}

void Check(const std::string& html, const std::string& plain)
{
    for (size_t i = 0; i < html.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(html[i]);
        if (c >= 0x80) __builtin_trap();
        if (c == '\n' && (i == 0 || html[i - 1] != '\r')) __builtin_trap();
        if (c == '\r' && (i + 1 == html.size() || html[i + 1] != '\n')) __builtin_trap();
    }
    for (char c : {'<', '>', '"', '\n', '\'', '='})
        if (Count(html, c) != Count(plain, c)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    MissionStatsTable table, plain;
    const int soldiers = in.U8() & 15;
    table.missionName = in.Text();
    for (int i = 0; i < soldiers; ++i) {
        MissionStatsSoldier s;
        s.name = in.Text();
        s.status = in.Text();
        s.team = in.U16();
        for (ShooterData* d : {&s.gunfire, &s.explosives}) {
            d->shots = in.U16();
            d->hits = in.U16();
            d->kills = in.U16();
            d->friendlyKills = in.U16();
        }
        s.deaths = in.U16();
        table.soldiers.push_back(s);
        s.name = HvWString();
        s.status = HvWString();
        plain.soldiers.push_back(s);
    }
    std::tm t{};
    t.tm_mday = 1;
    for (MissionStatsHtml::Kind k : {MissionStatsHtml::Kind::SinglePlayer, MissionStatsHtml::Kind::Multiplayer})
        Check(MissionStatsHtml::Format(k, table, t, 7), MissionStatsHtml::Format(k, plain, t, 7));
    return 0;
}
