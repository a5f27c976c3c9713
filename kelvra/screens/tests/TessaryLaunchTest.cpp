// The hand-off to the game-service client with a temporary CORVANE_HOME (its
// registry store) and a stub client that records its arguments and working
// folder: the start, a missing value, a trailing separator, an "Exe" with a
// folder separator or naming no program, and the installer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ScreenTestEnv.h"
#include "registry/Registry.h"
#include "screens/TessaryLaunch.h"
#include "testsupport/TempFolder.h"

using namespace screentest;

namespace {

// Each test gets its own temporary home and folder. SetUp puts an executable shell script at
// client/Vantor to stand in for the client. A test registers a Directory and an Exe, launches,
// then reads back what the script wrote, while the spy holds the messages posted meanwhile.
class Handoff : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder.path + "/client");
        record = folder.path + "/ran.txt";
        std::ofstream stub(folder.path + "/client/Vantor");
        // The script writes to a ".part" file and renames it at the end, so Ran, which waits for
        // the final name, cannot read a half-written record.
        stub << "#!/bin/sh\n{ pwd -P; for a in \"$@\"; do echo \"$a\"; done; } > '" << record << ".part'\nmv '"
             << record << ".part' '" << record << "'\n";
        // The script has to be complete on disk and no longer open for writing before anything
        // runs it.
        stub.close();
        std::filesystem::permissions(folder.path + "/client/Vantor", std::filesystem::perms::owner_all);
    }
    // A null argument deletes that value, so a case can have no "Exe" whatever was registered
    // before it. ASSERT_EQ returns from this helper alone; the calling test carries on.
    void Register(const char* directory, const char* exe)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, Tessary::kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        const auto set = [&](const char* name, const char* value) {
            if (value)
                RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(strlen(value) + 1));
            else
                RegDeleteValueA(key, name);
        };
        set("Directory", directory);
        set("Exe", exe);
        RegCloseKey(key);
    }
    // The launched program runs on its own, so this polls for its record for up to 200 times 10
    // ms, about two seconds. If none appears the stream fails to open and the result is an empty
    // string.
    std::string Ran()
    {
        for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The script prints its folder with pwd -P, which resolves symbolic links, so the expected
    // path must be resolved too. The path has to exist, or canonical throws.
    std::string Real(const std::string& p) { return std::filesystem::canonical(p).string(); }
    testsupport::TempHome home;
    testsupport::TempFolder folder{"handoff"};
    std::string record;
    Spy spy;
};

TEST_F(Handoff, TheClientStartsInItsFolderWithItsSwitchesAndTheGameQuits)
{
    EXPECT_FALSE(Tessary::IsInstalled());
    EXPECT_FALSE(Tessary::LaunchClient());
    // A plain folder, a trailing slash and a trailing backslash must all give the same program
    // path.
    for (const std::string& dir : {folder.path + "/client", folder.path + "/client/", folder.path + "/client\\"}) {
        // Without this, Ran would find the previous round's record at once and prove nothing about
        // this launch.
        std::filesystem::remove(record);
        spy.posted.clear();
        Register(dir.c_str(), "Vantor");
        EXPECT_TRUE(Tessary::IsInstalled());
        Tessary::Start start;
        std::string why;
        ASSERT_TRUE(Tessary::ClientStart(start, why)) << why;
        EXPECT_EQ(start.program, folder.path + "/client/Vantor") << dir;
        ASSERT_TRUE(Tessary::LaunchClient()) << dir;
        // The first line is the working folder; the rest are the arguments, one to a line and in
        // order.
        EXPECT_EQ(Ran(), Real(folder.path + "/client") + "\n-f\n-l\n+sg\nKelvra\n") << dir;
        EXPECT_EQ(spy.posted, std::vector<std::string>{"151(true)"});
    }
}

TEST_F(Handoff, UnfitValuesStartNothing)
{
    const std::string dir = folder.path + "/client";
    const std::string longExe(300, 'x');
    const struct {
        const char *what, *exe;
        std::string directory;
    } cases[] = {{"no Exe", nullptr, dir},
                 {"a folder in Exe", "../client/Vantor", dir},
                 {"a backslash in Exe", "sub\\Vantor", dir},
                 {"no such program", "Missing", dir},
                 {"a folder as Exe", ".", dir},
                 {"a value longer than the buffer", longExe.c_str(), dir}};
    for (const auto& c : cases) {
        Register(c.directory.c_str(), c.exe);
        spy.posted.clear();
        Tessary::Start start;
        std::string why;
        EXPECT_FALSE(Tessary::ClientStart(start, why)) << c.what;
        EXPECT_FALSE(Tessary::LaunchClient()) << c.what;
        EXPECT_TRUE(spy.posted.empty()) << c.what;
    }
}

TEST_F(Handoff, TheInstallerStartsOnlyWhenItIsThere)
{
    Tessary::Start start;
    std::string why;
    EXPECT_FALSE(Tessary::InstallerStart(folder.path, start, why));
    EXPECT_FALSE(Tessary::LaunchInstaller(folder.path));
    std::filesystem::create_directories(folder.path + "/obranet");
    // The copy keeps the script's permissions, so it can be run as well.
    std::filesystem::copy_file(folder.path + "/client/Vantor", folder.path + "/obranet/TessaryFull.exe");
    ASSERT_TRUE(Tessary::InstallerStart(folder.path + "/", start, why)) << why;
    EXPECT_TRUE(start.arguments.empty());
    ASSERT_TRUE(Tessary::LaunchInstaller(folder.path));
    // The folder line stands alone because no arguments are passed, and it is the folder handed
    // in, not the "obranet" folder that holds the program.
    EXPECT_EQ(Ran(), Real(folder.path) + "\n");
    EXPECT_EQ(spy.posted, std::vector<std::string>{"151(true)"});
}

} // namespace
