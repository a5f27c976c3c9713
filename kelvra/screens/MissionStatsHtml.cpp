/*
 * Turns a table of soldiers into an HTML report held in one string, then writes that string to
 * disk in a single call. Format lays out the caption, the header row and one row per soldier, and
 * the small cell helpers append to the same string, so the order of calls is the order of the
 * columns. WriteSinglePlayer and WriteMultiplayer choose the target path and share the open and
 * close steps. The only state kept between reports is the atomic counter that numbers the
 * multiplayer ones.
 */
#include "screens/MissionStatsHtml.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "core/UserFolders.h"

namespace MissionStatsHtml {
namespace {

constexpr const char* kEol = "\r\n";
std::atomic<int32_t> g_counter{0};

void Line(std::string& out, const char* text)
{
    out += text;
    out += kEol;
}

// 24 bytes hold any int64_t (at most 20 characters with the sign), so the conversion cannot run
// out of room. to_chars writes no terminator, hence the append up to r.ptr.
void AppendNumber(std::string& out, int64_t value)
{
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr);
}

void Cell(std::string& out, int64_t value)
{
    out += "<TD>";
    AppendNumber(out, value);
    out += "</TD>";
    out += kEol;
}

void TextCell(std::string& out, const HvWString& text)
{
    out += "<TD>";
    AppendEscaped(out, text);
    out += "</TD>";
    out += kEol;
}

void RateCell(std::string& out, const ShooterData& data)
{
    out += "<TD>";
    AppendRate(out, data);
    out += "</TD>";
    out += kEol;
}

void AppendReference(std::string& out, uint32_t codePoint)
{
    out += "&#";
    AppendNumber(out, codePoint);
    out += ';';
}

// The report is made anew rather than truncated in place: a file cut to
// nothing and written again has its blocks forced out when it closes on
// some file systems (ext4's replace-by-truncate heuristic), which made
// showing the page wait on the disk. A report lost in a crash costs nothing.
std::FILE* OpenAnew(const std::string& path)
{
    // The result is ignored because a missing file is the normal first case; if the old file
    // stays, "wb" still truncates it. Binary mode keeps the CR LF pairs as they were formed.
    std::remove(path.c_str());
    return std::fopen(path.c_str(), "wb");
}

// Writes and closes an open file.
bool Finish(std::FILE* f, const std::string& bytes)
{
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; it also reports a
    // failure of the final flush.
    return std::fclose(f) == 0 && written;
}

} // namespace

// One pass over the UTF-16 units, so the ampersand of an entity just appended is never escaped
// again. In the switch, continue goes on to the next unit, while break leads to the range checks
// below. A null buffer appends nothing.
void AppendEscaped(std::string& out, const HvWString& text)
{
    const char16_t* s = text.GetBuffer();
    const uint32_t n = text.Length();
    for (uint32_t i = 0; s && i < n; ++i) {
        const char16_t c = s[i];
        switch (c) {
        case u'&': out += "&amp;"; continue;
        case u'<': out += "&lt;"; continue;
        case u'>': out += "&gt;"; continue;
        case u'"': out += "&quot;"; continue;
        case u'\'': out += "&#39;"; continue;
        // An attribute's "=" in a name would make markup of its text.
        case u'=': out += "&#61;"; continue;
        default: break;
        }
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            // A valid pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
            // = 0x1F600, written as &#128512;. The extra ++i skips the low half, which would
            // otherwise be taken for a lone surrogate.
            AppendReference(out, 0x10000u + ((uint32_t(c) - 0xD800u) << 10) + (uint32_t(s[i + 1]) - 0xDC00u));
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            AppendReference(out, 0xFFFDu);
        } else {
            AppendReference(out, c);
        }
    }
}

void AppendRate(std::string& out, const ShooterData& data)
{
    // printf's %g of the float promoted to double, without the locale.
    char buffer[48];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(data.HitPercentage()),
                                 std::chars_format::general, 6);
    out.append(buffer, r.ptr);
}

void AppendDate(std::string& out, const std::tm& t)
{
    static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Clamping keeps the day and month inside their name tables and bounds the width of every
    // field, so the line always fits the buffer. A tm_year of 102 prints as 2002.
    const auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s %s %02d %02d:%02d:%02d %d", kDays[clamp(t.tm_wday, 0, 6)],
                  kMonths[clamp(t.tm_mon, 0, 11)], clamp(t.tm_mday, 0, 99), clamp(t.tm_hour, 0, 99),
                  clamp(t.tm_min, 0, 99), clamp(t.tm_sec, 0, 99), clamp(t.tm_year + 1900, 0, 9999));
    out += buffer;
    out += kEol;
}

std::string Format(Kind kind, const MissionStatsTable& table, const std::tm& local, int32_t mapNumber)
{
    const bool mp = kind == Kind::Multiplayer;
    std::string out;
    out.reserve(512 + table.soldiers.size() * 256);
    Line(out, "<HTML>");
    Line(out, "<BODY BGCOLOR=\"#BBBBBB\">");
    Line(out, mp ? "<TABLE COLSPEC=\"L20 L20 L20 L20 L20 L20 L20 L20 L20 L20 L20 L20 L20 L20 L20\" BORDER=4 "
                   "CELLSPACING=2>"
                 : "<TABLE COLSPEC=\"L20 L20 L20 L20 L20 L20 L20 L20 L20 L20 L20 L20 L20\" BORDER=4 CELLSPACING=2>");
    out += "<CAPTION ALIGN=top>Mission Stats (";
    AppendDate(out, local);
    if (!mp) {
        out += ") (";
        AppendEscaped(out, table.missionName);
    }
    Line(out, ")</CAPTION>");
    Line(out, "<TR>");
    out += "<TD>Name</TD><TD>Team</TD><TD>Status</TD><TD>Shot Kills</TD><TD>Exp Kills</TD><TD>Gunshots</TD>"
           "<TD>Exp Shots</TD><TD>Shot Hits</TD><TD>Exp Hits</TD><TD>Shot Hit %</TD><TD>Exp Hit %</TD>"
           "<TD>Friendly Kills</TD>";
    // These three headings must keep the order of the cells added under the same condition in the
    // row loop.
    if (mp) out += "<TD>Deaths</TD><TD>Map #</TD><TD>Map Name</TD>";
    out += kEol;
    for (const MissionStatsSoldier& s : table.soldiers) {
        Line(out, "<TR>");
        out += kEol;
        TextCell(out, s.name);
        Cell(out, s.team);
        TextCell(out, s.status);
        Cell(out, s.gunfire.kills);
        Cell(out, s.explosives.kills);
        Cell(out, s.gunfire.shots);
        Cell(out, s.explosives.shots);
        Cell(out, s.gunfire.hits);
        Cell(out, s.explosives.hits);
        RateCell(out, s.gunfire);
        RateCell(out, s.explosives);
        // Both counts are widened before the addition, so the sum is formed in 64 bits.
        Cell(out, int64_t(s.gunfire.friendlyKills) + int64_t(s.explosives.friendlyKills));
        if (mp) {
            Cell(out, s.deaths);
            Cell(out, mapNumber);
            TextCell(out, table.missionName);
        } else {
            out += kEol;
        }
        Line(out, "</TR>");
    }
    Line(out, "</TABLE>");
    Line(out, "</BODY>");
    Line(out, "</HTML>");
    return out;
}

std::string ReportPath(const char* fileName)
{
    const std::string folder = core::UserStateFolder();
    if (!core::EnsureUserFolder(folder)) return "";
    std::string name = fileName ? fileName : "";
    // Only the file name is lowered; the folder keeps its case, as it may lie on a case-sensitive
    // file system. The cast to unsigned char is needed because tolower is undefined for negative
    // values other than EOF.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folder + "/" + name;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    if (path.empty()) return false;
    std::FILE* f = OpenAnew(path);
    return f && Finish(f, bytes);
}

bool WriteSinglePlayer(const MissionStatsTable& table, const std::tm& local, const std::string& path)
{
    // ReportPath may give an empty string, which WriteFile turns into false.
    const std::string target = path.empty() ? ReportPath(kSinglePlayerFile) : path;
    return WriteFile(target, Format(Kind::SinglePlayer, table, local));
}

bool WriteMultiplayer(const MissionStatsTable& table, const std::tm& local, const std::string& path)
{
    const std::string target = path.empty() ? ReportPath(kMultiplayerFile) : path;
    if (target.empty()) return false;
    std::FILE* f = OpenAnew(target);
    if (!f) return false;
    // The number must be taken after the open and before Format, which prints it in the rows; that
    // is why WriteFile is not used here. The pre-increment yields the new value atomically, so the
    // first report of a run carries 1.
    const int32_t number = ++g_counter;
    return Finish(f, Format(Kind::Multiplayer, table, local, number));
}

int32_t GetReportCounter() { return g_counter; }
void SetReportCounter(int32_t value) { g_counter = value; }

std::tm LocalNow()
{
    std::tm local{};
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &local);
    return local;
}

} // namespace MissionStatsHtml
