#include "Cenrick/CoAppInfo.h"

#include <gtest/gtest.h>

#include "testsupport/TempFolder.h"
#include <sys/stat.h>

#include <cstdlib>

#include "core/UserFolders.h"

namespace {

using testsupport::TempHome;

std::string Take(BSTR b)
{
    std::string s = com::AnsiFromBstr(b);
    SysFreeString(b);
    return s;
}

BSTR Text(const char* s) { return com::AllocBstrFromAnsi(s); }

TEST(CoAppInfo, ProfileRootFallbacks)
{
    TempHome home;
    struct Row { const char* appData; const char* registry; std::string expected; };
    const Row rows[] = {
        {"C:\\Users\\u\\AppData", "D:\\Tq", "C:\\Users\\u\\AppData\\Obranet\\"},
        {"/home/u/appdata/", "D:\\Tq", "/home/u/appdata/Obranet\\"},
        {nullptr, "D:\\Tq", "D:\\Tq\\"},
        {"", "D:\\Tq\\", "D:\\Tq\\"},
        {nullptr, "", core::UserDataFolder() + "/"}, // never the file system's root
        // The client's own registration of its folder moves no profile into it.
        {nullptr, "/opt/vantor", core::UserDataFolder() + "/"},
        {nullptr, "C:\\opt\\vantor\\", core::UserDataFolder() + "/"},
        {nullptr, "/opt/vantor/other", "/opt/vantor/other\\"},
    };
    for (const Row& r : rows) {
        AppInfoData d = CoAppInfo::BuildState("/opt/vantor/Vantor.exe", r.registry, r.appData);
        EXPECT_EQ(d.profileRoot, r.expected) << (r.appData ? r.appData : "(unset)") << " / " << r.registry;
        EXPECT_EQ(d.exeFolder, "/opt/vantor/");
        EXPECT_EQ(d.exePath, "/opt/vantor/Vantor.exe");
    }
    AppInfoData d = CoAppInfo::BuildState("/x/y", "", nullptr);
    CoAppInfo::CreateProfilesFolder(d);
    struct stat st {};
    EXPECT_EQ(stat((core::UserDataFolder() + "/Core/Profiles").c_str(), &st), 0);
}

TEST(CoAppInfo, UserFactsAndProfileFile)
{
    TempHome home;
    setenv("APPDATA", home.path.c_str(), 1);
    com::ModuleCount module;
    CoAppInfo info(module);
    BSTR out = nullptr;
    ASSERT_EQ(info.GetCurrentUserConfigFile(&out), S_OK);
    EXPECT_EQ(Take(out), "");
    BSTR user = Text("Player");
    info.SetCurrentUser(user);
    SysFreeString(user);
    ASSERT_EQ(info.GetCurrentUserConfigFile(&out), S_OK);
    EXPECT_EQ(Take(out), home.path + "\\Obranet\\Core\\Profiles\\Player.cfg");
    ASSERT_EQ(info.GetAppUserProfilePath(&out), S_OK);
    EXPECT_EQ(Take(out), home.path + "\\Obranet\\");
    struct stat st {};
    EXPECT_EQ(stat((home.path + "/Obranet/Core/Profiles").c_str(), &st), 0);

    for (const char* bad : {"..\\..\\etc\\x", "a/b", "..", "C:evil"}) {
        BSTR b = Text(bad);
        info.SetCurrentUser(b);
        SysFreeString(b);
        ASSERT_EQ(info.GetCurrentUserConfigFile(&out), S_OK);
        EXPECT_EQ(Take(out), "") << bad;
    }
    BSTR pw = Text("pa\xe9ss");
    info.SetCurrentPassword(pw);
    SysFreeString(pw);
    ASSERT_EQ(info.GetCurrentPassword(&out), S_OK);
    EXPECT_EQ(Take(out), "pa\xe9ss");
    info.SetCurrentPassword(nullptr);
    ASSERT_EQ(info.GetCurrentPassword(&out), S_OK);
    EXPECT_EQ(Take(out), "");
    EXPECT_EQ(info.GetAppRootPath(nullptr), E_POINTER);
    EXPECT_EQ(info.GetCurrentMood(nullptr), E_POINTER);
    EXPECT_EQ(info.IsUserPlaying(nullptr), E_POINTER);
    unsetenv("APPDATA");
}

TEST(CoAppInfo, GameStatusesAndPlaying)
{
    TempHome home;
    com::ModuleCount module;
    CoAppInfo info(module);
    LONG v = 0;
    info.SetCurrentStatus(7);
    info.GetCurrentStatus(&v, 2);
    EXPECT_EQ(v, -1);
    info.GetCurrentStatus(&v, 0);
    EXPECT_EQ(v, 7);
    info.SetGameStatus(1000000 + 12);
    info.SetGameStatus(5000000 + 12);
    info.GetCurrentStatus(&v, 0);
    EXPECT_EQ(v, 5000012);
    info.IsUserPlaying(&v);
    EXPECT_EQ(v, 0);
    info.RemoveGameStatus(5000012);
    info.GetCurrentStatus(&v);
    EXPECT_EQ(v, 1000012);
    info.IsUserPlaying(&v);
    EXPECT_EQ(v, 1);
    info.GetCurrentStatus(&v, 1);
    EXPECT_EQ(v, 7);
    info.GetCurrentStatus(&v, 3);
    EXPECT_EQ(v, -1);
    info.ClearGameStatus();
    struct Row { LONG status; LONG playing; };
    const Row rows[] = {{2000000, 0}, {2000001, 1}, {4999999, 1}, {5000000, 0}, {1000000, 0}, {0, 0}, {-5, 0}, {3999999, 1}};
    for (const Row& r : rows) {
        info.SetCurrentStatus(r.status);
        info.IsUserPlaying(&v);
        EXPECT_EQ(v, r.playing) << r.status;
    }
}

} // namespace
