// The two statistics reports byte for byte with a fixed clock: the empty
// report's ten lines, a soldier's block with its rates, the multiplayer
// counter and deaths, escaping of outside texts, the C locale for numbers,
// and a folder that cannot be written.
#include <gtest/gtest.h>

#include <optional>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "AfterActionFake.h"
#include "screens/MissionStatsHtml.h"
#include "testsupport/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using MissionStatsHtml::Kind;

// Checks the mission reports as exact text, in memory through Format, AppendRate and
// AppendEscaped, and on disk through the two Write functions. Fixed, Shots and Lf make the
// expected text repeatable: one clock time, hand-made counts, and literals written with plain line
// feeds and converted to the reports' line ends. The ReportFiles fixture points CORVANE_HOME at a
// temporary folder and compares the files there with what Format returns. The multiplayer counter
// is shared by the whole process, so the fixture sets it to zero before each of its tests, and the
// multiplayer Format calls pass their map number themselves.
std::tm Fixed() { return screentest::FakeAfterAction::FixedTime(); }

ShooterData Shots(uint16_t shots, uint16_t hits, uint16_t kills, uint16_t friendly)
{
    return screentest::FakeAfterAction::Counts(shots, hits, kills, friendly);
}

// Puts a carriage return before every line feed, so "a\n" becomes "a\r\n". The input must hold
// bare line feeds only, as a pair already there would come out with two carriage returns.
std::string Lf(std::string s)
{
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

const char* const kSpHead = "<HTML>\n"
                            "<BODY BGCOLOR=\"#BBBBBB\">\n"
                            "<TABLE COLSPEC=\"L20 L20 L20 L20 L20 L20 L20 L20 L20 L20 L20 L20 L20\" BORDER=4 "
                            "CELLSPACING=2>\n";
// Ends without a line feed because the multiplayer report goes on with three more cells on the
// same line; each expected text adds the rest itself.
const char* const kHeader = "<TR>\n<TD>Name</TD><TD>Team</TD><TD>Status</TD><TD>Shot Kills</TD><TD>Exp Kills</TD>"
                            "<TD>Gunshots</TD><TD>Exp Shots</TD><TD>Shot Hits</TD><TD>Exp Hits</TD><TD>Shot Hit %</TD>"
                            "<TD>Exp Hit %</TD><TD>Friendly Kills</TD>";
const char* const kTail = "</TABLE>\n</BODY>\n</HTML>\n";

TEST(MissionStatsHtml, NoSoldierGivesTenLines)
{
    MissionStatsTable table;
    table.missionName = "Night Patrol";
    const std::string sp = MissionStatsHtml::Format(Kind::SinglePlayer, table, Fixed());
    // The time text brings its own line break, so the caption runs over two lines and its closing
    // bracket starts the second. That break becomes a pair like the others.
    EXPECT_EQ(sp, Lf(std::string(kSpHead) + "<CAPTION ALIGN=top>Mission Stats (Wed Jan 02 02:03:55 2002\n"
                                            ") (Night Patrol)</CAPTION>\n" +
                     kHeader + "\n" + kTail));
    // The multiplayer caption leaves out the mission name, which belongs in the Map Name cell of a
    // soldier's row; without soldiers "Night Patrol" appears nowhere.
    const std::string mp = MissionStatsHtml::Format(Kind::Multiplayer, table, Fixed(), 1);
    EXPECT_EQ(mp, Lf("<HTML>\n<BODY BGCOLOR=\"#BBBBBB\">\n<TABLE COLSPEC=\"L20 L20 L20 L20 L20 L20 L20 L20 L20 L20 "
                     "L20 L20 L20 L20 L20\" BORDER=4 CELLSPACING=2>\n<CAPTION ALIGN=top>Mission Stats (Wed Jan 02 "
                     "02:03:55 2002\n)</CAPTION>\n" +
                     std::string(kHeader) + "<TD>Deaths</TD><TD>Map #</TD><TD>Map Name</TD>\n" + kTail));
    for (const std::string* s : {&sp, &mp}) {
        size_t lines = 0;
        // The ten are three lines of head, two of caption, two of header and three of tail.
        // Stopping one short of the size keeps the look at the next character inside the string.
        for (size_t i = 0; i + 1 < s->size(); ++i) lines += (*s)[i] == '\r' && (*s)[i + 1] == '\n';
        EXPECT_EQ(lines, 10u);
        EXPECT_EQ(s->find('\n'), s->find("\r\n") + 1);
    }
}

TEST(MissionStatsHtml, SoldierBlocks)
{
    MissionStatsTable table;
    table.missionName = "Map A";
    MissionStatsSoldier s;
    s.name = "Rook";
    s.team = 2;
    s.status = "Destroyed";
    s.gunfire = Shots(40, 10, 2, 0);
    s.explosives = Shots(3, 1, 1, 1);
    s.deaths = 3;
    table.soldiers.push_back(s);
    MissionStatsSoldier t;
    t.name = "Vale";
    t.status = "Fit";
    t.gunfire = Shots(2, 2, 0, 0);
    t.explosives = Shots(3, 4, 0, 0); // more hits than shots: no clamping
    table.soldiers.push_back(t);
    const std::string sp = MissionStatsHtml::Format(Kind::SinglePlayer, table, Fixed());
    // The cells come in pairs, gunfire before explosives: kills 2 and 1, shots 40 and 3, hits 10
    // and 1, then the rates 10/40 = 25 and 1/3 = 33.3333. The friendly kill comes from the
    // explosives, as gunfire has 0.
    const std::string rook = Lf("<TR>\n\n<TD>Rook</TD>\n<TD>2</TD>\n<TD>Destroyed</TD>\n<TD>2</TD>\n<TD>1</TD>\n"
                                "<TD>40</TD>\n<TD>3</TD>\n<TD>10</TD>\n<TD>1</TD>\n<TD>25</TD>\n<TD>33.3333</TD>\n"
                                "<TD>1</TD>\n\n</TR>\n");
    // Vale was given no team, so his cell shows the default 0. His explosives give 4/3, printed as
    // 133.333 with six significant digits.
    const std::string vale = Lf("<TR>\n\n<TD>Vale</TD>\n<TD>0</TD>\n<TD>Fit</TD>\n<TD>0</TD>\n<TD>0</TD>\n"
                                "<TD>2</TD>\n<TD>3</TD>\n<TD>2</TD>\n<TD>4</TD>\n<TD>100</TD>\n<TD>133.333</TD>\n"
                                "<TD>0</TD>\n\n</TR>\n");
    const size_t body = sp.find(Lf(std::string(kHeader) + "\n"));
    // Must stop the test here: npos plus the header's length wraps round to a small offset, and
    // the comparison below would then start at the wrong place.
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(sp.substr(body + Lf(std::string(kHeader) + "\n").size()), rook + vale + Lf(kTail));

    MissionStatsHtml::SetReportCounter(2);
    const std::string mp = MissionStatsHtml::Format(Kind::Multiplayer, table, Fixed(), 3);
    // The blank line that closes a single-player block is filled here by three cells: the deaths
    // (3), the map number passed to Format (also 3) and the map name.
    EXPECT_NE(mp.find(Lf("<TR>\n\n<TD>Rook</TD>\n<TD>2</TD>\n<TD>Destroyed</TD>\n<TD>2</TD>\n<TD>1</TD>\n"
                         "<TD>40</TD>\n<TD>3</TD>\n<TD>10</TD>\n<TD>1</TD>\n<TD>25</TD>\n<TD>33.3333</TD>\n"
                         "<TD>1</TD>\n<TD>3</TD>\n<TD>3</TD>\n<TD>Map A</TD>\n</TR>\n")),
              std::string::npos);
}

TEST(MissionStatsHtml, RatesAndZeros)
{
    // The rate is 100 * hits / shots with six significant digits. No shots gives "0" whatever the
    // hits, which avoids a division by zero, and 65535 hits from one shot make 6553500, seven
    // digits, so the exponent form appears.
    const struct {
        uint16_t shots, hits;
        const char* text;
    } kCases[] = {{3, 1, "33.3333"}, {0, 0, "0"}, {0, 5, "0"}, {2, 2, "100"}, {3, 4, "133.333"}, {8, 4, "50"},
                  {65535, 65535, "100"}, {1, 65535, "6.5535e+06"}};
    for (const auto& c : kCases) {
        std::string out;
        MissionStatsHtml::AppendRate(out, Shots(c.shots, c.hits, 0, 0));
        EXPECT_EQ(out, c.text) << c.shots << "/" << c.hits;
    }
}

TEST(MissionStatsHtml, NumbersIgnoreTheProcessLocale)
{
    const char* was = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because the text setlocale returns may be overwritten by the next setlocale
    // call.
    const std::string keep = was ? was : "C";
    // French is tried only when German is missing. A failed setlocale changes nothing, so the skip
    // has no locale to put back.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma";
    std::string out;
    MissionStatsHtml::AppendRate(out, Shots(3, 1, 0, 0));
    std::setlocale(LC_NUMERIC, keep.c_str());
    EXPECT_EQ(out, "33.3333");
}

TEST(MissionStatsHtml, OutsideTextsAreEscaped)
{
    // Markup characters turn into named or numbered references and the rest beyond ASCII into
    // decimal ones: a surrogate pair joins into one code point (0x1F600 is 128512), while a lone
    // half becomes 65533. Line breaks are written as references too, so a name cannot add lines to
    // the report.
    const struct {
        std::u16string in;
        const char* out;
    } kCases[] = {
        {u"<b>&\"\u00e9'", "&lt;b&gt;&amp;&quot;&#233;&#39;"},
        {u"two\r\nlines", "two&#13;&#10;lines"},
        {u"\U0001F600", "&#128512;"},
        {std::u16string(1, char16_t(0xD800)) + u"x", "&#65533;x"},
        {u"plain", "plain"},
        {u"a=b onmouseover=x", "a&#61;b onmouseover&#61;x"},
    };
    for (const auto& c : kCases) {
        std::string out;
        MissionStatsHtml::AppendEscaped(out, HvWString(c.in.c_str()));
        EXPECT_EQ(out, c.out);
    }
    MissionStatsTable table;
    table.missionName = u"M<1>";
    MissionStatsSoldier s;
    s.name = u"<b>&\"\u00e9";
    // The multiplayer report shows the mission name only in a soldier's row, so the search for
    // "M&lt;1&gt;" needs this soldier.
    table.soldiers.push_back(s);
    for (Kind k : {Kind::SinglePlayer, Kind::Multiplayer}) {
        const std::string html = MissionStatsHtml::Format(k, table, Fixed(), 1);
        EXPECT_NE(html.find("<TD>&lt;b&gt;&amp;&quot;&#233;</TD>"), std::string::npos);
        EXPECT_EQ(html.find("<b>"), std::string::npos);
        EXPECT_NE(html.find("M&lt;1&gt;"), std::string::npos);
        // Without the cast, a byte from 0x80 up would be negative where char is signed and would
        // pass the comparison.
        for (char c : html) EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
    }
}

class ReportFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept as a copy, since setenv may invalidate the pointer from getenv. The optional tells
        // a variable that was not set from one set to an empty text.
        if (const char* old = std::getenv("CORVANE_HOME")) previousHome_ = old;
        setenv("CORVANE_HOME", home_.c_str(), 1);
        MissionStatsHtml::SetReportCounter(0);
    }
    // The run's own CORVANE_HOME again, never none: a later case would write the user's own folders.
    void TearDown() override
    {
        if (previousHome_) setenv("CORVANE_HOME", previousHome_->c_str(), 1);
        else unsetenv("CORVANE_HOME");
    }
    std::optional<std::string> previousHome_;
    static std::string Read(const fs::path& p)
    {
        // Binary mode keeps the carriage returns, which the comparisons with Format need.
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    testsupport::TempFolder homeFolder_{"aar-stats"};
    // Must stay below homeFolder_: members are initialised in the order of declaration, and this
    // one reads the folder's path.
    fs::path home_ = homeFolder_.path;
};

TEST_F(ReportFiles, LowerCaseNamesInTheStateFolderAndTheCounter)
{
    MissionStatsTable table;
    MissionStatsSoldier s;
    s.name = "A";
    table.soldiers.push_back(s);
    ASSERT_TRUE(MissionStatsHtml::WriteSinglePlayer(table, Fixed()));
    EXPECT_TRUE(fs::exists(home_ / "state" / "spmissionstats.htm"));
    // A second report replaces the first whole.
    table.soldiers.clear();
    ASSERT_TRUE(MissionStatsHtml::WriteSinglePlayer(table, Fixed()));
    // The second report has no soldier and is shorter, so any bytes left over from the first would
    // show here.
    EXPECT_EQ(Read(home_ / "state" / "spmissionstats.htm"), MissionStatsHtml::Format(Kind::SinglePlayer, table, Fixed()));

    table.soldiers.push_back(s);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(MissionStatsHtml::WriteMultiplayer(table, Fixed()));
    EXPECT_EQ(MissionStatsHtml::GetReportCounter(), 3);
    // After three reports the file holds the last one: map number 3, followed by an empty map name
    // because the table has none.
    EXPECT_NE(Read(home_ / "state" / "missionstats.htm").find(Lf("<TD>3</TD>\n<TD></TD>\n</TR>")), std::string::npos);
}

TEST_F(ReportFiles, AReportIsMadeAnewSoALinkInItsPlaceIsReplacedNotWrittenThrough)
{
    // Made anew (not truncated in place, which some file systems flush on
    // close): the old file is replaced, and a link planted at the name no
    // longer carries the report into the file it names.
    const fs::path state = home_ / "state";
    fs::create_directories(state);
    const fs::path outside = home_ / "outside.txt";
    std::ofstream(outside) << "keep";
    fs::create_symlink(outside, state / "missionstats.htm");
    MissionStatsTable table;
    ASSERT_TRUE(MissionStatsHtml::WriteMultiplayer(table, Fixed()));
    EXPECT_EQ(Read(outside), "keep");
    // symlink_status looks at the entry itself; status would follow a link and report the regular
    // file behind it.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(state / "missionstats.htm")));
    // The fixture set the counter to zero, so the first report written carries map number 1.
    EXPECT_EQ(Read(state / "missionstats.htm"), MissionStatsHtml::Format(Kind::Multiplayer, table, Fixed(), 1));
}

TEST_F(ReportFiles, AnUnwritableFolderGivesNoReportAndKeepsTheCounter)
{
    // A home that is a plain file: the state folder cannot be made (this
    // holds also for root, whom a folder's mode does not stop).
    const fs::path blocker = home_ / "blocker";
    std::ofstream(blocker) << "x";
    setenv("CORVANE_HOME", blocker.c_str(), 1);
    MissionStatsTable table;
    EXPECT_FALSE(MissionStatsHtml::WriteSinglePlayer(table, Fixed()));
    EXPECT_FALSE(MissionStatsHtml::WriteMultiplayer(table, Fixed()));
    EXPECT_FALSE(MissionStatsHtml::WriteMultiplayer(table, Fixed(), (blocker / "missionstats.htm").string()));
    // Three failed writes leave the counter at 0; only a report that was written uses up a number.
    EXPECT_EQ(MissionStatsHtml::GetReportCounter(), 0);
    EXPECT_EQ(Read(blocker), "x");
}

} // namespace
