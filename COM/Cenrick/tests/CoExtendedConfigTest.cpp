#include "Cenrick/CoExtendedConfig.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Cenrick/CenrickModule.h"
#include "Cenrick/CenrickTexts.h"
#include "Cenrick/ProfileFiles.h"
#include "BstrText.h"
#include "testsupport/LoopbackHttp.h"
#include "testsupport/ReadFile.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ZipFixture.h"

namespace {

namespace fs = std::filesystem;

// An owned BSTR for one call's argument.
using testbstr::B;
using testbstr::Take;

std::string Slurp(const std::string& path) { return testsupport::ReadWholeFile(path); }

class CoExtendedConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(home_ + "/Core");
        cenrick::AddWritableFileType(".cfg");
    }
    std::string Url(const std::string& path) { return server_.Url(path); }
    testsupport::TempHome temp_{"corvane-extconfig"};
    std::string home_ = temp_.path;
    std::string tqcfg_ = home_ + "/Core/Tq.cfg";
    CoExtendedConfig config_{cenrick::Module(), tqcfg_};
    testsupport::LoopbackHttp server_;
};

TEST_F(CoExtendedConfigTest, KeysGetSetDelete)
{
    EXPECT_EQ(config_.SetConfigString(B("Preferences"), B("language"), B("german")), S_OK);
    BSTR text = nullptr;
    ASSERT_EQ(config_.GetConfigString(B("Preferences"), B("language"), &text), S_OK);
    EXPECT_EQ(Take(text), "german");
    EXPECT_EQ(config_.SetConfigLong(B("Numbers"), B("Neg"), -42), S_OK);
    EXPECT_NE(Slurp(tqcfg_).find("Neg=-42"), std::string::npos);

    struct Case {
        const char* value;
        HRESULT hr;
        LONG result;
    };
    const Case cases[] = {
        {"12abc", S_OK, 12}, {"abc", S_OK, 0}, {"  -7", S_OK, -7}, {"+3", S_OK, 3}, {"99999999999", S_OK, 2147483647},
        {"", CENRICK_E_KEY_ABSENT, 555}, {nullptr, CENRICK_E_KEY_ABSENT, 555},
    };
    for (const auto& c : cases) {
        if (c.value) config_.SetConfigString(B("Numbers"), B("N"), B(c.value));
        else config_.DeleteConfigKey(B("Numbers"), B("N"));
        LONG v = 555;
        EXPECT_EQ(config_.GetConfigLong(B("Numbers"), B("N"), &v), c.hr) << (c.value ? c.value : "(deleted)");
        EXPECT_EQ(v, c.result) << (c.value ? c.value : "(deleted)");
    }
    EXPECT_EQ(config_.GetConfigLong(B("Numbers"), B("N"), nullptr), E_POINTER);
    EXPECT_EQ(config_.GetConfigString(B("Numbers"), B("N"), nullptr), E_POINTER);
    text = nullptr;
    EXPECT_EQ(config_.GetConfigString(B("Numbers"), B("N"), &text), CENRICK_E_KEY_ABSENT);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(config_.DeleteConfigKey(B("Nowhere"), B("Nothing")), S_OK);

    // Values are cut at 511 characters.
    config_.SetConfigString(B("Long"), B("L"), B(std::string(600, 'x').c_str()));
    ASSERT_EQ(config_.GetConfigString(B("Long"), B("L"), &text), S_OK);
    EXPECT_EQ(Take(text).size(), 511u);

    // The Ex forms on a file of the caller's; a null file is an empty name, not the default file.
    std::string other = home_ + "/other.ini";
    EXPECT_EQ(config_.SetConfigLongEx(B(other.c_str()), B("S"), B("K"), 77), S_OK);
    LONG v = 0;
    EXPECT_EQ(config_.GetConfigLongEx(B(other.c_str()), B("S"), B("K"), &v), S_OK);
    EXPECT_EQ(v, 77);
    EXPECT_EQ(config_.GetConfigLong(B("S"), B("K"), &v), CENRICK_E_KEY_ABSENT);
    config_.SetConfigStringEx(B(other.c_str()), B("S"), B("T"), B("t"));
    ASSERT_EQ(config_.GetConfigStringEx(B(other.c_str()), B("S"), B("T"), &text), S_OK);
    EXPECT_EQ(Take(text), "t");
    config_.DeleteConfigKeyEx(B(other.c_str()), B("S"), B("T"));
    EXPECT_EQ(config_.GetConfigStringEx(B(other.c_str()), B("S"), B("T"), &text), CENRICK_E_KEY_ABSENT);
    EXPECT_EQ(config_.GetConfigStringEx(nullptr, B("Preferences"), B("language"), &text), CENRICK_E_KEY_ABSENT);
}

TEST_F(CoExtendedConfigTest, Structures)
{
    BYTE data[4] = {0xDE, 0xAD, 0x00, 0x01};
    EXPECT_EQ(config_.SetConfigStruct(B("Bin"), B("Window"), data, 4), S_OK);
    EXPECT_NE(Slurp(tqcfg_).find("Window=DEAD00018C"), std::string::npos); // DE+AD+00+01 = 18C
    BYTE back[4] = {};
    EXPECT_EQ(config_.GetConfigStruct(B("Bin"), B("Window"), back, 4), S_OK);
    EXPECT_EQ(back[0], 0xDE);
    EXPECT_EQ(back[3], 0x01);
    BYTE keep[3] = {7, 7, 7};
    EXPECT_EQ(config_.GetConfigStruct(B("Bin"), B("Window"), keep, 3), CENRICK_E_STRUCTURE_UNREADABLE);
    EXPECT_EQ(keep[0], 7);
    EXPECT_EQ(config_.GetConfigStruct(B("Bin"), B("Absent"), keep, 3), CENRICK_E_STRUCTURE_UNREADABLE);
    EXPECT_EQ(config_.GetConfigStruct(B("Bin"), B("Window"), nullptr, 4), E_POINTER);
    EXPECT_EQ(config_.SetConfigStruct(B("Bin"), B("Window"), nullptr, 4), E_POINTER);
    std::string other = home_ + "/other.dat";
    EXPECT_EQ(config_.SetConfigStructEx(B(other.c_str()), B("Bin"), B("W"), data, 2), S_OK);
    EXPECT_EQ(config_.GetConfigStructEx(B(other.c_str()), B("Bin"), B("W"), back, 2), S_OK);
    ASSERT_EQ(chmod(other.c_str(), 0444), 0);
    EXPECT_EQ(config_.SetConfigStructEx(B(other.c_str()), B("Bin"), B("W"), data, 4), CENRICK_E_WRITE_FAILED);
}

TEST_F(CoExtendedConfigTest, ReadOnlyConfigurationFiles)
{
    config_.SetConfigString(B("A"), B("K"), B("1"));
    ASSERT_EQ(chmod(tqcfg_.c_str(), 0444), 0);
    EXPECT_EQ(config_.SetConfigString(B("A"), B("K"), B("2")), S_OK); // ".cfg" is a writable type
    BSTR text = nullptr;
    ASSERT_EQ(config_.GetConfigString(B("A"), B("K"), &text), S_OK);
    EXPECT_EQ(Take(text), "2");

    std::string tqini = home_ + "/Core/Tq.ini";
    config_.SetConfigStringEx(B(tqini.c_str()), B("A"), B("K"), B("1"));
    ASSERT_EQ(chmod(tqini.c_str(), 0444), 0);
    EXPECT_EQ(config_.SetConfigStringEx(B(tqini.c_str()), B("A"), B("K"), B("2")), S_OK); // fails silently
    ASSERT_EQ(config_.GetConfigStringEx(B(tqini.c_str()), B("A"), B("K"), &text), S_OK);
    EXPECT_EQ(Take(text), "1");
    struct stat st {};
    stat(tqini.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0222, 0u);

    EXPECT_TRUE(cenrick::IsWritableFileType("C:\\x\\Tq.CFG"));
    EXPECT_FALSE(cenrick::IsWritableFileType("C:\\x\\Tq.ini"));
    cenrick::AddWritableFileType("Games.ini");
    EXPECT_TRUE(cenrick::IsWritableFileType("C:\\x\\games.INI"));
    EXPECT_FALSE(cenrick::IsWritableFileType("C:\\x\\other.ini"));
}

TEST_F(CoExtendedConfigTest, DatedDownloads)
{
    std::string dest = home_ + "/Core/web/games.ini";
    server_.Set("/f", {200, "Last-Modified: Sat, 01 Aug 2020 10:00:00 GMT\r\n", "version 1"});
    EXPECT_EQ(config_.DownloadWebFile(B(Url("/f").c_str()), B(dest.c_str()), 1), S_OK);
    EXPECT_EQ(Slurp(dest), "version 1");
    LONG stored = 0;
    ASSERT_EQ(config_.GetConfigLong(B("download"), B(dest.c_str()), &stored), S_OK);
    EXPECT_EQ(stored, 1596276000);
    server_.Set("/f", {200, "Last-Modified: Sat, 01 Aug 2020 10:00:00 GMT\r\n", "version 1b"});
    EXPECT_EQ(config_.DownloadWebFile(B(Url("/f").c_str()), B(dest.c_str()), 1), S_FALSE);
    EXPECT_EQ(Slurp(dest), "version 1");
    EXPECT_EQ(config_.CompareWebAndLocalFileDate(B(Url("/f").c_str()), B(dest.c_str())), S_OK);
    fs::remove(dest);
    EXPECT_EQ(config_.CompareWebAndLocalFileDate(B(Url("/f").c_str()), B(dest.c_str())), CENRICK_E_LOCAL_FILE_OLD);
    EXPECT_EQ(config_.DownloadWebFile(B(Url("/f").c_str()), B(dest.c_str()), 1), S_OK);
    EXPECT_EQ(Slurp(dest), "version 1b");
    server_.Set("/f", {200, "Last-Modified: Sun, 02 Aug 2020 10:00:00 GMT\r\n", "version 2"});
    EXPECT_EQ(config_.CompareWebAndLocalFileDate(B(Url("/f").c_str()), B(dest.c_str())), CENRICK_E_LOCAL_FILE_OLD);
    EXPECT_EQ(config_.DownloadWebFile(B(Url("/f").c_str()), B(dest.c_str()), 1), S_OK);
    EXPECT_EQ(Slurp(dest), "version 2");
    EXPECT_EQ(config_.CompareWebAndLocalFileDate(B(Url("/missing").c_str()), B(dest.c_str())), CENRICK_E_DOWNLOAD);

    // Without a date the first fetch stores 0 and later ones keep the file.
    std::string undated = home_ + "/Core/undated.txt";
    server_.Set("/u", {200, "", "plain"});
    EXPECT_EQ(config_.DownloadWebFile(B(Url("/u").c_str()), B(undated.c_str()), 1), S_OK);
    EXPECT_EQ(config_.DownloadWebFile(B(Url("/u").c_str()), B(undated.c_str()), 1), S_FALSE);
    // Without the date check every call fetches and nothing is stored.
    std::string plain = home_ + "/Core/plain.txt";
    EXPECT_EQ(config_.DownloadWebFile(B(Url("/u").c_str()), B(plain.c_str()), 0), S_OK);
    EXPECT_EQ(config_.DownloadWebFile(B(Url("/u").c_str()), B(plain.c_str()), 0), S_OK);
    LONG v = 0;
    EXPECT_EQ(config_.GetConfigLong(B("download"), B(plain.c_str()), &v), CENRICK_E_KEY_ABSENT);
}

TEST_F(CoExtendedConfigTest, FailedDownloadsChangeNothing)
{
    std::string dest = home_ + "/Core/keep.txt";
    std::ofstream(dest) << "old";
    server_.Set("/big", {200, "", std::string(5000, 'b')});
    server_.Set("/dated", {200, "Last-Modified: Sat, 01 Aug 2020 10:00:00 GMT\r\n", "new"});
    EXPECT_EQ(config_.DownloadWebFile(B(Url("/missing").c_str()), B(dest.c_str()), 0), CENRICK_E_DOWNLOAD);
    EXPECT_EQ(config_.DownloadWebFile(B("file:///etc/hostname"), B(dest.c_str()), 0), CENRICK_E_DOWNLOAD);
    EXPECT_EQ(config_.DownloadWebFile(B("http://127.0.0.1:1/x"), B(dest.c_str()), 0), CENRICK_E_DOWNLOAD);
    inet::DownloadLimits small;
    small.maxBytes = 1000;
    config_.SetDownloadLimits(small);
    EXPECT_EQ(config_.DownloadWebFile(B(Url("/big").c_str()), B(dest.c_str()), 0), CENRICK_E_DOWNLOAD);
    EXPECT_EQ(Slurp(dest), "old");
    // A destination that cannot be replaced (a folder): the date is not stored.
    std::string folder = home_ + "/Core/afolder";
    fs::create_directories(folder + "/inside");
    EXPECT_EQ(config_.DownloadWebFile(B(Url("/dated").c_str()), B(folder.c_str()), 1), CENRICK_E_TEMPORARY_FILE);
    LONG v = 0;
    EXPECT_EQ(config_.GetConfigLong(B("download"), B(folder.c_str()), &v), CENRICK_E_KEY_ABSENT);
    // No temporary file is left anywhere.
    for (const auto& e : fs::recursive_directory_iterator(home_))
        EXPECT_EQ(e.path().filename().string().find("tmp"), std::string::npos) << e.path();
}

TEST_F(CoExtendedConfigTest, Unzip)
{
    std::string good = home_ + "/good.zip";
    testsupport::WriteZip(good, {{"maps/a.map", "map"}, {"readme.txt", "hi"}});
    std::string target = home_ + "/Core/games/x";
    EXPECT_EQ(config_.UnzipFile(B(good.c_str()), B(target.c_str())), S_OK);
    EXPECT_EQ(Slurp(target + "/maps/a.map"), "map");
    std::string evil = home_ + "/evil.zip";
    testsupport::WriteZip(evil, {{"fine.txt", "1"}, {"../../escaped.txt", "x"}});
    EXPECT_EQ(config_.UnzipFile(B(evil.c_str()), B(target.c_str())), E_FAIL);
    EXPECT_FALSE(fs::exists(target + "/fine.txt"));
    EXPECT_FALSE(fs::exists(home_ + "/Core/escaped.txt"));
    EXPECT_EQ(config_.UnzipFile(B((home_ + "/none.zip").c_str()), B(target.c_str())), E_FAIL);
    EXPECT_EQ(config_.UnzipFile(nullptr, B(target.c_str())), E_INVALIDARG);
}

TEST(CoExtendedConfigClass, OneObjectWhoseDefaultFileIsInTheProfile)
{
    testsupport::TempHome home("corvane-extconfig");
    setenv("APPDATA", home.path.c_str(), 1);
    ICoExtendedConfig* a = nullptr;
    ICoExtendedConfig* b = nullptr;
    ASSERT_EQ(cenrick::CreateOwnObject(CLSID_CoExtendedConfig, IID_ICoExtendedConfig, reinterpret_cast<void**>(&a)),
              S_OK);
    ASSERT_EQ(cenrick::CreateOwnObject(CLSID_CoExtendedConfig, IID_ICoExtendedConfig, reinterpret_cast<void**>(&b)),
              S_OK);
    EXPECT_EQ(a, b);
    std::string file = static_cast<CoExtendedConfig*>(a)->DefaultFile();
    if (file.rfind(home.path, 0) != 0) {
        a->Release();
        b->Release();
        unsetenv("APPDATA");
        // Listed in CORVANE_TEST_ALONE, so a shard never runs it: here it would be lost.
        if (std::getenv("GTEST_TOTAL_SHARDS")) FAIL() << "a case to run alone ran in a shard";
        GTEST_SKIP() << "the process's objects were made by an earlier test (ctest runs each test alone)";
    }
    EXPECT_EQ(file, home.path + "\\Obranet\\Core\\Tq.cfg");
    // The component's texts read their language through it.
    a->SetConfigString(B("Preferences"), B("language"), B("french"));
    EXPECT_TRUE(fs::exists(home.path + "/Obranet/Core/Tq.cfg"));
    std::string language;
    EXPECT_TRUE(cenrick::ReadConfiguredLanguage(language));
    EXPECT_EQ(language, "french");
    a->Release();
    b->Release();
    unsetenv("APPDATA");
}

} // namespace
