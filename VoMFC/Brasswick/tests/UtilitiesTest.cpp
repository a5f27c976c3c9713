#include "Brasswick/Utilities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <fstream>

#include "Brasswick/BrasswickModule.h"
#include "com/Com.h"
#include "TempHome.h"

TEST(Utilities, IPv4Texts)
{
    struct Row { const char* text; uint32_t value; };
    const Row rows[] = {
        {"192.168.0.1", 0xC0A80001u}, {"10.1", (10u << 24) + (1u << 16)}, {"a.b.c.d", 0},
        {"", 0},                      {"1.2.3.4.5", 0x01020304u},          {"300.1.1.1", (300u << 24) + 0x010101u},
        {"7", 7u << 24},
    };
    for (const Row& r : rows) EXPECT_EQ(static_cast<uint32_t>(IPToLong(CString(r.text))), r.value) << r.text;
    EXPECT_LT(IPToLong(CString("192.168.0.1")), 0);
    CString text;
    LongToIP(IPToLong(CString("192.168.0.1")), text);
    EXPECT_EQ(text, "192.168.0.1");
}

// The secure draws: their lengths and alphabets, all 62 symbols in use, and
// no two draws alike.
TEST(Utilities, SecureRandomTexts)
{
    const CString hex = SecureRandomHex(16);
    ASSERT_EQ(hex.GetLength(), 32);
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(hex[i])) && !std::isupper(hex[i]));
    EXPECT_NE(SecureRandomHex(16), hex);
    std::string seen;
    for (int n = 0; n < 40; ++n) {
        const CString p = SecureRandomAlphaNumeric(23);
        ASSERT_EQ(p.GetLength(), 23);
        for (int i = 0; i < 23; ++i) {
            ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(p[i])));
            if (seen.find(p[i]) == std::string::npos) seen += p[i];
        }
    }
    EXPECT_EQ(seen.size(), 62u);
    EXPECT_TRUE(SecureRandomAlphaNumeric(0).IsEmpty());
    unsigned char zero[64] = {};
    unsigned char b[64] = {};
    ASSERT_TRUE(SecureRandom(b, sizeof b));
    EXPECT_NE(std::memcmp(b, zero, sizeof b), 0);
}

TEST(Utilities, RandomTextsAndIds)
{
    CString s = RandomAlphaNumeric(8);
    ASSERT_EQ(s.GetLength(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(s[i])));
    EXPECT_TRUE(RandomAlphaNumeric(0).IsEmpty());
    EXPECT_TRUE(RandomAlphaNumeric(-3).IsEmpty());
    CString g = CreateGuidString();
    ASSERT_EQ(g.GetLength(), 32);
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(g[i])) && !std::islower(g[i]));
    LONG plain = CreateUniqueId(nullptr);
    EXPECT_GE(plain, 0);
    // "ab": 0*'a' + 1*'b' over the tick count.
    LONG withText = CreateUniqueId("ab");
    EXPECT_GE(withText - plain, 98);
    EXPECT_LT(withText - plain, 98 + 1000);
}

TEST(Utilities, ScreenUnits)
{
    HDC dc = CreateMeasureDC(96, 96);
    EXPECT_EQ(CreateFontSize(dc, 10), -13);
    EXPECT_EQ(ExtractFontSize(dc, CreateFontSize(dc, 10)), 10);
    EXPECT_EQ(PixelsPerTwip(dc, 1440), 96);
    EXPECT_EQ(TwipsPerPixel(dc, 96), 1440);
    DeleteDC(dc);
}

TEST(Utilities, IniFilesAndFolders)
{
    TempHome home;
    std::string file = home.path + "/game.ini";
    {
        std::ofstream f(file);
        f << "[S]\nText=hello\nNum=12\nZero=0\n";
    }
    CString text("old");
    EXPECT_NE(GetIniString(file.c_str(), "S", "Text", text), 0);
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(GetIniString(file.c_str(), "S", "Missing", text), 0);
    EXPECT_EQ(text, "");
    unsigned int n = 5;
    EXPECT_NE(GetIniInt(file.c_str(), "S", "Num", n), 0);
    EXPECT_EQ(n, 12u);
    EXPECT_EQ(GetIniInt(file.c_str(), "S", "Zero", n), 0);

    std::string deep = home.path + "/Core\\Profiles\\";
    EXPECT_TRUE(CreateAllDirectories(deep.c_str()));
    struct stat st {};
    EXPECT_EQ(stat((home.path + "/Core/Profiles").c_str(), &st), 0);
    EXPECT_TRUE(CreateAllDirectories(deep.c_str())); // exists already
    std::string before = "/proc/no-such-folder\\x";
    std::string arg = before;
    EXPECT_FALSE(CreateAllDirectories(arg.c_str()));
    EXPECT_EQ(arg, before);
    EXPECT_TRUE(FileExists(CString(file.c_str())));
    EXPECT_TRUE(FileExists(CString((home.path + "/*.ini").c_str())));
    EXPECT_FALSE(FileExists(CString((home.path + "/nothing.txt").c_str())));
}

TEST(Utilities, VersionRecord)
{
    EXPECT_EQ(DllGetVersionInfo(nullptr), E_POINTER);
    ModuleVersionInfo* info = nullptr;
    ASSERT_EQ(DllGetVersionInfo(&info), S_OK);
    EXPECT_EQ(info->dwSize, sizeof(ModuleVersionInfo));
    EXPECT_STREQ(info->szFileName, "Brasswick.dll");
    EXPECT_STREQ(info->szProductName, "Brasswick.dll");
    EXPECT_STREQ(info->szFileVersion, "1.0.0.3");
    EXPECT_STREQ(info->szProductVersion, "0.0.0.0");
    EXPECT_STREQ(info->szCompanyName, "Oberane Inc.");
    EXPECT_STREQ(info->szComment, "No comment");
    EXPECT_EQ(info->pszExtendedInfo, nullptr);
    EXPECT_EQ(info->iValue1, 2);
    EXPECT_EQ(info->dwBuildCounter, 1u);
    DllReleaseVersionInfo(info);
    DllReleaseVersionInfo(nullptr);
}
