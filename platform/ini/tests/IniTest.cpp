#include "ini/Ini.h"

#include <gtest/gtest.h>

#include "testsupport/TempFolder.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class IniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file_ = dir_ + "/test.ini";
        std::ofstream f(file_);
        f << "; comment\r\n"
             "[Game]\r\n"
             "  Name = Alpha One  \r\n"
             "Quoted=\"  spaced  \"\r\n"
             "Single='x'\r\n"
             "name=second\r\n"
             "Count=42abc\r\n"
             "Negative=-7\r\n"
             "Hex=0x1F\r\n"
             "Empty=\r\n"
             "[game]\r\n"
             "Other=ignored\r\n"
             "[Second]\r\n"
             "K=v\r\n";
    }
    std::string Get(const char* section, const char* key, const char* def = "dflt", DWORD size = 256)
    {
        std::string buf(size, '\x7f');
        DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), size, file_.c_str());
        return buf.substr(0, n);
    }
    std::string Slurp()
    {
        std::ifstream f(file_);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    testsupport::TempFolder temp_{"corvane-ini"};
    std::string dir_ = temp_.path, file_;
};

TEST_F(IniTest, ReadingRules)
{
    struct Row { const char* section; const char* key; const char* expected; };
    const Row rows[] = {
        {"Game", "Name", "Alpha One"},     // blanks around key and value dropped
        {"GAME", "NAME", "Alpha One"},     // case-insensitive; the first duplicate wins
        {"Game", "Quoted", "  spaced  "},  // one pair of quotes removed
        {"Game", "Single", "x"},
        {"Game", "Empty", ""},
        {"Game", "Other", "dflt"},         // a second [game] section is never read
        {"Game", "Missing", "dflt"},
        {"Nope", "K", "dflt"},
        {"Second", "K", "v"},
    };
    for (const Row& r : rows) EXPECT_EQ(Get(r.section, r.key), r.expected) << r.section << "/" << r.key;
    EXPECT_EQ(Get("Game", "Missing", "pad   "), "pad");
    EXPECT_EQ(Get("Game", "Missing", nullptr), "");
    EXPECT_EQ(Get("Game", "Name", "", 6), "Alpha");               // cut to size-1
    EXPECT_EQ(Get(nullptr, nullptr, "", 256), std::string("Game\0game\0Second\0", 17));
    EXPECT_EQ(Get(nullptr, nullptr, "", 8), std::string("Game\0g", 6)); // cut to size-2
}

TEST_F(IniTest, IntegerRules)
{
    struct Row { const char* key; int def; UINT expected; };
    const Row rows[] = {
        {"Count", 5, 42u}, {"Negative", 5, static_cast<UINT>(-7)}, {"Hex", 5, 31u},
        {"Empty", 5, 5u},  {"Missing", 9, 9u},                      {"Name", 5, 0u},
    };
    for (const Row& r : rows) EXPECT_EQ(GetPrivateProfileIntA("Game", r.key, r.def, file_.c_str()), r.expected) << r.key;
}

TEST_F(IniTest, WritingKeepsOtherLinesAndDeletes)
{
    ASSERT_TRUE(WritePrivateProfileStringA("Game", "Name", "Beta", file_.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Game", "NewKey", "n", file_.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Second", "K", nullptr, file_.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Third", "T", "3", file_.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("game", nullptr, nullptr, file_.c_str())); // the first [Game] goes
    std::string text = Slurp();
    EXPECT_NE(text.find("; comment\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Beta"), std::string::npos);
    EXPECT_EQ(Get("Game", "Other"), "ignored"); // the second section of that name is read now
    EXPECT_EQ(Get("Second", "K"), "dflt");
    EXPECT_EQ(Get("Third", "T"), "3");
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "K", "v", file_.c_str()));
}

TEST_F(IniTest, NewFileIsPrivateAndAddedKeysFollowTheirSection)
{
    std::string fresh = dir_ + "/fresh.cfg";
    ASSERT_TRUE(WritePrivateProfileStringA("S", "a", "1", fresh.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("T", "c", "3", fresh.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("S", "b", "2", fresh.c_str()));
    struct stat st {};
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream f(fresh);
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_EQ(s.str(), "[S]\r\na=1\r\nb=2\r\n\r\n[T]\r\nc=3\r\n");
}

TEST_F(IniTest, StructuresInTheCheckedHexForm)
{
    const uint8_t data[] = {0x01, 0xAB, 0xFF};
    ASSERT_TRUE(WritePrivateProfileStructA("Bin", "S", data, sizeof data, file_.c_str()));
    EXPECT_EQ(Get("Bin", "S"), "01ABFFAB"); // 01 + AB + FF = 0x1AB: sum byte AB
    uint8_t back[3] = {};
    ASSERT_TRUE(GetPrivateProfileStructA("Bin", "S", back, sizeof back, file_.c_str()));
    EXPECT_EQ(back[1], 0xAB);
    EXPECT_EQ(back[2], 0xFF);
    // Hand-written values: lower-case digits read; every fault refused and the buffer kept.
    struct Case {
        const char* value;
        UINT size;
        bool ok;
    };
    const Case cases[] = {
        {"0102ab03ae", 4, false}, // sum 01+02+AB+03 = B1, not AE
        {"0102AB03B1", 4, true},  {"0102ab03b1", 4, true}, {"0102AB03B1", 3, false}, // another size
        {"0102AB03B", 4, false},  {"0102XB03B1", 4, false}, {"", 0, false},           {"00", 0, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WritePrivateProfileStringA("Bin", "H", c.value, file_.c_str()));
        uint8_t out[4] = {9, 9, 9, 9};
        EXPECT_EQ(GetPrivateProfileStructA("Bin", "H", out, c.size, file_.c_str()) == TRUE, c.ok) << c.value;
        if (!c.ok) {
            EXPECT_EQ(out[0], 9) << c.value;
        } else if (c.size) {
            EXPECT_EQ(out[2], 0xAB) << c.value;
        }
    }
    uint8_t out[1];
    EXPECT_FALSE(GetPrivateProfileStructA("Bin", "Absent", out, 1, file_.c_str()));
    EXPECT_FALSE(GetPrivateProfileStructA("Bin", "S", out, 1, (dir_ + "/none.ini").c_str()));
    ASSERT_TRUE(WritePrivateProfileStructA("Bin", "S", nullptr, 0, file_.c_str())); // deletes
    EXPECT_EQ(Get("Bin", "S"), "dflt");
}

TEST_F(IniTest, ReadOnlyFilesStayAsTheyWere)
{
    ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
    std::string before = Slurp();
    EXPECT_FALSE(WritePrivateProfileStringA("Game", "Name", "Changed", file_.c_str()));
    EXPECT_EQ(Slurp(), before);
    ASSERT_EQ(chmod(file_.c_str(), 0644), 0);
    EXPECT_TRUE(WritePrivateProfileStringA("Game", "Name", "Changed", file_.c_str()));
    EXPECT_EQ(Get("Game", "Name"), "Changed");
}

TEST_F(IniTest, ParsedFilesFollowChangesBehindOurBack)
{
    EXPECT_EQ(Get("Second", "K"), "v");
    {
        std::ofstream f(file_, std::ios::trunc); // same size, other content
        f << std::string(Slurp().size(), ' ');
    }
    std::ofstream(file_, std::ios::trunc) << "[Second]\r\nK=w\r\n";
    EXPECT_EQ(Get("Second", "K"), "w");
    std::filesystem::rename(file_, file_ + ".old");
    std::ofstream(file_) << "[Second]\r\nK=x\r\n";
    EXPECT_EQ(Get("Second", "K"), "x");
    std::filesystem::remove(file_);
    EXPECT_EQ(Get("Second", "K"), "dflt");
}

// A write starts from the file as it stands, not from the copy kept for
// reading: what another process wrote since, or an edit in place that kept
// the size and left only the time changed, survives it.
TEST_F(IniTest, WritesKeepWhatOthersWroteSinceTheLastRead)
{
    EXPECT_EQ(Get("Second", "K"), "v");
    pid_t kid = fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) _exit(WritePrivateProfileStringA("Second", "Theirs", "1", file_.c_str()) ? 0 : 2);
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Get("Second", "Theirs"), "1");
    ASSERT_TRUE(WritePrivateProfileStringA("Second", "Mine", "2", file_.c_str()));
    EXPECT_EQ(Get("Second", "Theirs"), "1");

    // The same bytes but one, written in place over the same inode.
    std::string text = Slurp();
    struct stat before {};
    ASSERT_EQ(stat(file_.c_str(), &before), 0);
    const size_t at = text.find("Theirs=1");
    ASSERT_NE(at, std::string::npos);
    text[at + 7] = '3';
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << text;
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
    ASSERT_EQ(utimensat(AT_FDCWD, file_.c_str(), times, 0), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("Second", "Mine", "4", file_.c_str()));
    EXPECT_EQ(Get("Second", "Theirs"), "3");
    EXPECT_EQ(Get("Second", "Mine"), "4");
    EXPECT_NE(Slurp().find("Theirs=3\r\nMine=4\r\n"), std::string::npos);
}

// A file grown past the limit after it was read is refused, by reads and
// writes alike, and left as it is.
TEST_F(IniTest, AFileGrownTooLargeIsRefusedAfterItWasRead)
{
    EXPECT_EQ(Get("Second", "K"), "v");
    {
        std::ofstream f(file_, std::ios::binary | std::ios::app);
        f << "[Big]\r\nPad=" << std::string((16u << 20) + 1, 'x') << "\r\n";
    }
    EXPECT_EQ(Get("Second", "K"), "dflt");
    struct stat before {};
    ASSERT_EQ(stat(file_.c_str(), &before), 0);
    EXPECT_FALSE(WritePrivateProfileStringA("Second", "K", "w", file_.c_str()));
    struct stat after {};
    ASSERT_EQ(stat(file_.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
}

// A file with a byte no text holds is damaged: not read (the defaults
// answer) and not written over; the bytes a text may hold are read.
TEST_F(IniTest, AFileWithBytesNoTextHoldsIsRefusedAndKept)
{
    struct Case {
        const char* what;
        std::string byte;
        bool refused;
    };
    for (const Case& c : {Case{"NUL", std::string(1, '\0'), true}, Case{"0x01", "\x01", true},
                          Case{"escape", "\x1b", true}, Case{"a high byte", "\xe9", false},
                          Case{"tab", "\t", false}, Case{"form feed", "\f", false}, Case{"end mark", "\x1a", false}}) {
        {
            std::ofstream f(file_, std::ios::binary);
            f << "[Second]\r\nK=v\r\nX=a" << c.byte << "b\r\n";
        }
        const std::string before = Slurp();
        EXPECT_EQ(Get("Second", "K"), c.refused ? "dflt" : "v") << c.what;
        EXPECT_EQ(WritePrivateProfileStringA("Second", "K", "w", file_.c_str()) != 0, !c.refused) << c.what;
        if (c.refused) {
            EXPECT_EQ(Slurp(), before) << c.what;
        }
    }
}

// Writing the value a key already has leaves the file alone (no new file
// put in its place, so no synced write); another value replaces it.
TEST_F(IniTest, AWriteOfTheValueAKeyHasLeavesTheFileAlone)
{
    struct stat before {};
    ASSERT_EQ(stat(file_.c_str(), &before), 0);
    EXPECT_TRUE(WritePrivateProfileStringA("Second", "K", "v", file_.c_str()));
    struct stat same {};
    ASSERT_EQ(stat(file_.c_str(), &same), 0);
    EXPECT_EQ(same.st_ino, before.st_ino);
    EXPECT_EQ(same.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_TRUE(WritePrivateProfileStringA("Second", "K", "w", file_.c_str()));
    struct stat changed {};
    ASSERT_EQ(stat(file_.c_str(), &changed), 0);
    EXPECT_NE(changed.st_ino, before.st_ino);
    EXPECT_EQ(Get("Second", "K"), "w");
}

} // namespace
