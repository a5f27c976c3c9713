#include "ini/Ini.h"

#include <gtest/gtest.h>

#include "testsupport/TempFolder.h"
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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

} // namespace
