#include "Cenrick/CoSupportedGames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Cenrick/CenrickModule.h"
#include "Cenrick/CoExtendedConfig.h"
#include "ini/Ini.h"
#include "BstrText.h"
#include "testsupport/LoopbackHttp.h"
#include "testsupport/ReadFile.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ModuleEntry.h"

namespace {

namespace fs = std::filesystem;

using testbstr::B;
using testbstr::Take;

// The catalogue as the service sends it: CR LF line ends.
std::string Crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

const char* const kCatalogue =
    "; published catalogue\n"
    "[Games]\n"
    "Game7=Alpha\n"
    "Game8=Beta\n"
    "Game7=Gamma\n"     // id 7 again: ignored
    "Game9=Alpha\n"     // Alpha again: ignored
    "Xyz012=Delta\n"    // the id from the fifth character on: 12
    "Abcd=Zero\n"       // four characters before '=': id 0
    "Gameab=Letters\n"  // no digits: id 0 again, ignored
    "Game20=Hidden\n"
    "Game21=CfgOnly\n"
    "Game22=NoName\n"
    "Game23=Web\n"
    "\n"
    "Game30=AfterBlank\n"
    "[Game-Alpha]\n"
    "PrettyName=Alpha Strike\n"
    "Id=7\n"
    "ParentId=3\n"
    "Category=Action\n"
    "GameType=hybridexe\n"
    "ExeName=alpha.exe\n"
    "GameArenaMode=Open\n"
    "LinkVersion=1.0\n"
    "CommandLine=-join %s\n"
    "LargeIconFile=alpha.ico\n"
    "LargeIconIndex=3\n"
    "SmallIconFile=alpha_s.ico\n"
    "SmallIconIndex=2,7\n"
    "MinPlayers=2\n"
    "MaxPlayers=16\n"
    "GameRoomTypes=5, 12 ,9,5\n"
    "Version=1.2.3\n"
    "DPGUID={11111111-2222-3333-4444-555555555555}\n"
    "[Game-Beta]\n"
    "PrettyName=Beta Ops\n"
    "GameType=DirectPlay\n"
    "ExeName=never-read.exe\n"
    "DPGUID={11111111-2222-3333-4444-555555555555}\n"
    "GameArenaMode=sideways\n"
    "[Game-Delta]\n"
    "PrettyName=Delta\n"
    "GameType=DirectPlay\n"
    "DPGUID=not a guid\n"
    "GameType=Unknownkind\n"
    "[Game-Hidden]\n"
    "PrettyName=Hidden\n"
    "Nothing=1\n"
    "[Game-Web]\n"
    "PrettyName=Web\n"
    "GameType=Sideways\n"
    "[GameTypeGUID]\n"
    "DirectPlay={AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}\n"
    "Oberane=malformed\n";

const char* const kMachine =
    "[Game-Alpha]\n"
    "Status=3\n"
    "[Game-Hidden]\n"
    "PrettyName=Defined here too\n"
    "[Game-CfgOnly]\n"
    "PrettyName=From the machine file\n"
    "Id=21\n"
    "Status=1\n";

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root_ + "Core");
        std::ofstream(root_ + "Core/Games.ini", std::ios::binary) << Crlf(kCatalogue);
        std::ofstream(root_ + "Core/Games.cfg", std::ios::binary) << Crlf(kMachine);
    }
    std::unique_ptr<CoSupportedGames> Make(GameCatalogue::Fetch fetch = {})
    {
        return std::make_unique<CoSupportedGames>(cenrick::Module(), root_, std::move(fetch));
    }
    static std::string Slurp(const std::string& path) { return testsupport::ReadWholeFile(path); }
    testsupport::TempHome temp_{"corvane-games"};
    std::string root_ = temp_.path + "/";
};

TEST_F(CatalogueTest, GameListRules)
{
    auto games = Make();
    GameList list;
    list.SetAt(99, "stale");
    ASSERT_EQ(games->GetAllGames(&list), S_OK);
    std::map<LONG, std::string> got;
    for (const auto& [id, key] : list.StdMap()) got[id] = key.Str();
    std::map<LONG, std::string> want = {{7, "Alpha"},   {8, "Beta"},     {12, "Delta"}, {0, "Zero"},
                                        {20, "Hidden"}, {21, "CfgOnly"}, {22, "NoName"}, {23, "Web"}};
    EXPECT_EQ(got, want); // ends at the blank line; CR stripped from every key name
    EXPECT_EQ(games->GetAllGames(nullptr), E_POINTER);
    LONG yes = -1;
    EXPECT_EQ(games->IsGameSupported(B("Alpha"), &yes), S_OK);
    EXPECT_EQ(yes, 1);
    games->IsGameSupported(B("alpha"), &yes); // with case
    EXPECT_EQ(yes, 0);
    games->IsGameSupported(B("Gamma"), &yes);
    EXPECT_EQ(yes, 0);
    games->IsGameSupported(B("AfterBlank"), &yes);
    EXPECT_EQ(yes, 0);
    games->IsGameSupportedID(20, &yes); // marked "Nothing" and still listed
    EXPECT_EQ(yes, 1);
    games->IsGameSupportedID(1234, &yes);
    EXPECT_EQ(yes, 0);
    EXPECT_EQ(games->IsGameSupported(B("Alpha"), nullptr), E_POINTER);
}

TEST_F(CatalogueTest, RecordFields)
{
    auto games = Make();
    GameInfo info;
    ASSERT_EQ(games->GetGameInfo(B("Alpha"), &info), S_OK);
    EXPECT_EQ(info.prettyName, "Alpha Strike");
    EXPECT_EQ(info.keyName, "Alpha");
    EXPECT_EQ(info.category, "Action");
    EXPECT_EQ(info.gameType, 3);
    EXPECT_EQ(info.exeName, "alpha.exe");
    EXPECT_EQ(info.arenaMode, 1);
    EXPECT_EQ(info.linkVersion, "1.0");
    EXPECT_EQ(info.commandLine, "-join %s");
    EXPECT_EQ(info.largeIconFile, "alpha.ico");
    EXPECT_EQ(info.largeIcon[0], 0);
    EXPECT_EQ(info.largeIcon[1], 3);
    EXPECT_EQ(info.smallIcon[0], 2);
    EXPECT_EQ(info.smallIcon[1], 7);
    EXPECT_TRUE(info.directPlayGuid == GUID{}); // read for DirectPlay games only
    EXPECT_EQ(info.version, "1.2.3");
    EXPECT_EQ(info.id, 7);
    EXPECT_EQ(info.parentId, 3);
    EXPECT_EQ(info.minPlayers, 2);
    EXPECT_EQ(info.maxPlayers, 16);
    ASSERT_EQ(info.roomTypes.GetSize(), 3);
    EXPECT_EQ(info.roomTypes[0], 5u);
    EXPECT_EQ(info.roomTypes[1], 9u);
    EXPECT_EQ(info.roomTypes[2], 5u);
    EXPECT_EQ(info.status, 3u); // from the machine file

    GameInfo beta;
    ASSERT_EQ(games->GetGameInfoID(8, &beta), S_OK);
    EXPECT_EQ(beta.gameType, 0);
    EXPECT_EQ(beta.exeName, "");
    EXPECT_EQ(GuidToString(beta.directPlayGuid), "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(beta.arenaMode, -1);
    EXPECT_EQ(beta.status, 0u);
    GameInfo delta;
    ASSERT_EQ(games->GetGameInfo(B("Delta"), &delta), S_OK);
    EXPECT_EQ(delta.gameType, 0); // the first "GameType" wins
    EXPECT_TRUE(delta.directPlayGuid == GUID{}); // malformed: zero
    GameInfo web;
    ASSERT_EQ(games->GetGameInfo(B("Web"), &web), S_OK);
    EXPECT_EQ(web.gameType, -1); // unknown keyword: unchanged

    // A record copies deeply.
    GameInfo copy(info);
    info.roomTypes.RemoveAll();
    EXPECT_EQ(copy.roomTypes.GetSize(), 3);
}

TEST_F(CatalogueTest, SectionsOutsideTheCatalogueAndRefusals)
{
    auto games = Make();
    GameInfo info;
    info.prettyName = "untouched";
    EXPECT_EQ(games->GetGameInfo(B("Hidden"), &info), CENRICK_E_GAME_NOT_SUPPORTED); // even though Games.cfg has it
    EXPECT_EQ(games->GetGameInfo(B("NoName"), &info), CENRICK_E_GAME_SECTION_MISSING);
    EXPECT_EQ(games->GetGameInfo(B("Unknown"), &info), CENRICK_E_GAME_NOT_SUPPORTED);
    EXPECT_EQ(games->GetGameInfoID(999, &info), CENRICK_E_GAME_NOT_SUPPORTED);
    EXPECT_EQ(info.prettyName, "untouched");
    EXPECT_EQ(games->GetGameInfo(B("Alpha"), nullptr), E_POINTER);
    ASSERT_EQ(games->GetGameInfo(B("CfgOnly"), &info), S_OK);
    EXPECT_EQ(info.prettyName, "From the machine file");
    EXPECT_EQ(info.id, 21);
    DWORD status = 77;
    EXPECT_EQ(games->GetGameStatusID(21, &status), S_OK);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(games->GetGameStatus(B("NoName"), &status), CENRICK_E_GAME_SECTION_MISSING);
    EXPECT_EQ(games->GetGameStatus(B("Alpha"), nullptr), E_POINTER);
    // A failed load is tried again: the section appears later.
    WritePrivateProfileStringA("Game-NoName", "PrettyName", "Named now", (root_ + "Core/Games.cfg").c_str());
    EXPECT_EQ(games->GetGameInfo(B("NoName"), &info), S_OK);
    EXPECT_EQ(info.prettyName, "Named now");
}

TEST_F(CatalogueTest, ExtendedValuesAndInstallation)
{
    auto games = Make();
    BSTR value = nullptr;
    EXPECT_EQ(games->SaveExtendedGameInfo(B("Alpha"), B("ExePath"), B(root_ + "Games/Alpha/")), S_OK);
    EXPECT_EQ(games->SaveExtendedGameInfoID(7, B("Exec"), B("alpha.exe")), S_OK);
    EXPECT_EQ(games->SaveExtendedGameInfo(B("Unknown"), B("X"), B("1")), CENRICK_E_GAME_NOT_SUPPORTED);
    ASSERT_EQ(games->GetExtendedGameInfo(B("Alpha"), B("Exec"), &value), S_OK);
    EXPECT_EQ(Take(value), "alpha.exe");
    ASSERT_EQ(games->GetExtendedGameInfoID(1234, B("Exec"), &value), S_OK); // unknown id: empty
    EXPECT_EQ(Take(value), "");
    ASSERT_EQ(games->GetExtendedGameInfo(B("Unknown"), B("Exec"), &value), S_OK);
    EXPECT_EQ(Take(value), "");
    EXPECT_EQ(games->GetExtendedGameInfo(B("Alpha"), B("Exec"), nullptr), E_POINTER);

    fs::create_directories(root_ + "Games/Alpha");
    std::ofstream(root_ + "Games/Alpha/alpha.exe") << "x";
    LONG installed = -1;
    EXPECT_EQ(games->IsGameInstalled(B("Alpha"), &installed), S_OK);
    EXPECT_EQ(installed, 1);
    fs::remove(root_ + "Games/Alpha/alpha.exe");
    EXPECT_EQ(games->IsGameInstalledID(7, &installed), S_OK);
    EXPECT_EQ(installed, 0);
    DWORD status = 0;
    games->GetGameStatus(B("Alpha"), &status);
    EXPECT_EQ(status, 1u);
    std::string cfg = root_ + "Core/Games.cfg";
    char buf[64];
    GetPrivateProfileStringA("Game-Alpha", "Status", "", buf, sizeof buf, cfg.c_str());
    EXPECT_STREQ(buf, "1");
    GetPrivateProfileStringA("Game-Alpha", "ExePath", "x", buf, sizeof buf, cfg.c_str());
    EXPECT_STREQ(buf, "");
    // Not installed by status: E_FAIL with the flag 0.
    installed = -1;
    EXPECT_EQ(games->IsGameInstalled(B("Alpha"), &installed), E_FAIL);
    EXPECT_EQ(installed, 0);
    EXPECT_EQ(games->IsGameInstalled(B("Unknown"), &installed), CENRICK_E_GAME_NOT_SUPPORTED);
    EXPECT_EQ(games->IsGameInstalled(B("Alpha"), nullptr), E_POINTER);
}

TEST_F(CatalogueTest, SavingRecordsAndStatuses)
{
    std::string cfg = root_ + "Core/Games.cfg";
    {
        auto games = Make();
        GameInfo beta;
        beta.keyName = "Beta";
        beta.prettyName = "Saved";
        beta.status = 3;
        EXPECT_EQ(games->SaveGameInfo(&beta), CENRICK_E_STATUS_NOT_SAVED); // never loaded
        GameInfo back;
        ASSERT_EQ(games->GetGameInfo(B("Beta"), &back), S_OK);
        EXPECT_EQ(back.prettyName, "Saved"); // the copy is held all the same
        EXPECT_EQ(GetPrivateProfileIntA("Game-Beta", "Status", 0, cfg.c_str()), 0u);
        back.status = 1;
        EXPECT_EQ(games->SaveGameInfo(&back), S_OK);
        EXPECT_EQ(GetPrivateProfileIntA("Game-Beta", "Status", 0, cfg.c_str()), 1u);
        GameInfo unknown;
        unknown.keyName = "Unknown";
        EXPECT_EQ(games->SaveGameInfo(&unknown), CENRICK_E_GAME_NOT_SUPPORTED);
        EXPECT_EQ(games->SaveGameInfo(nullptr), E_POINTER);
        // Held statuses are written when the catalogue goes.
        GameInfo alpha;
        games->GetGameInfo(B("Alpha"), &alpha);
        WritePrivateProfileStringA("Game-Alpha", "Status", "0", cfg.c_str());
    }
    EXPECT_EQ(GetPrivateProfileIntA("Game-Alpha", "Status", 9, cfg.c_str()), 3u);
}

TEST_F(CatalogueTest, SessionClassesByGameType)
{
    auto games = Make();
    GUID guid{};
    EXPECT_EQ(games->GetSessionGUID(0, &guid), S_OK);
    EXPECT_EQ(GuidToString(guid), "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
    EXPECT_EQ(games->GetSessionGUID(1, &guid), CO_E_CLASSSTRING);
    EXPECT_EQ(games->GetSessionGUID(2, &guid), CENRICK_E_NO_SESSION_CLASS);
    EXPECT_EQ(games->GetSessionGUID(17, &guid), CENRICK_E_NO_SESSION_CLASS);
    EXPECT_EQ(games->GetSessionGUID(0, nullptr), E_POINTER);
    EXPECT_EQ(GameCatalogue::GameTypeKeyword(4), std::string("WebBased"));
}

TEST_F(CatalogueTest, DownloadingTheCatalogue)
{
    testsupport::LoopbackHttp server;
    server.Set("/data/config/1.0/Games.ini", {200, "", Crlf("[Games]\nGame40=Fresh\n[Game-Fresh]\nPrettyName=F\n")});
    CoExtendedConfig config(cenrick::Module(), root_ + "Core\\Tq.cfg");
    std::vector<std::string> fetched;
    auto games = Make([&](const std::string& url, const std::string& dest) {
        fetched.push_back(url);
        return config.Download(url, dest, false);
    });
    EXPECT_EQ(games->DownloadConfigFile(B("")), CENRICK_E_NO_GAMES_DATA_ADDRESS);
    WritePrivateProfileStringA("Games", "VantorGamesDataURL", server.Url("/data/").c_str(),
                               (root_ + "Core/Tq.ini").c_str());
    EXPECT_EQ(games->DownloadConfigFile(B("")), S_OK);
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0], server.Url("/data/config/1.0/Games.ini"));
    LONG yes = 0;
    games->IsGameSupported(B("Fresh"), &yes);
    EXPECT_EQ(yes, 1);
    games->IsGameSupported(B("Alpha"), &yes);
    EXPECT_EQ(yes, 0);
    // A failed fetch keeps the catalogue.
    EXPECT_EQ(games->DownloadConfigFile(B(server.Url("/missing/Games.ini"))), CENRICK_E_DOWNLOAD);
    games->IsGameSupportedID(40, &yes);
    EXPECT_EQ(yes, 1);
    // A local file becomes the catalogue without being copied.
    std::string local = root_ + "elsewhere.ini";
    std::ofstream(local, std::ios::binary) << "[Games]\nGame50=Local\n";
    EXPECT_EQ(games->DownloadConfigFile(B(local)), S_OK);
    games->IsGameSupported(B("Local"), &yes);
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(games->Catalogue().CatalogueFile(), local);
    EXPECT_EQ(Slurp(root_ + "Core/Games.ini").find("Local"), std::string::npos);
    EXPECT_EQ(games->DownloadConfigFile(B(root_ + "none.ini")), CENRICK_E_DOWNLOAD);
    // A later fetch writes Core\Games.ini, yet the local file stays the catalogue.
    EXPECT_EQ(games->DownloadConfigFile(B(server.Url("/data/config/1.0/Games.ini"))), S_OK);
    games->IsGameSupported(B("Local"), &yes);
    EXPECT_EQ(yes, 1);
}

TEST(CatalogueEmpty, WithoutAProfileRootNothingIsSupported)
{
    CoSupportedGames games(cenrick::Module(), "", {});
    LONG yes = 1;
    games.IsGameSupported(B("Alpha"), &yes);
    EXPECT_EQ(yes, 0);
    GameList list;
    EXPECT_EQ(games.GetAllGames(&list), S_OK);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(games.DownloadConfigFile(B("http://127.0.0.1:1/Games.ini")), CENRICK_E_DOWNLOAD);
}

TEST(CatalogueClass, ServedFromTheClassTable)
{
    testsupport::TempHome home("corvane-games");
    ICoSupportedGames* a = nullptr;
    ICoSupportedGames* b = nullptr;
    ASSERT_EQ(cenrick::CreateOwnObject(CLSID_CoSupportedGames, IID_ICoSupportedGames, reinterpret_cast<void**>(&a)),
              S_OK);
    ASSERT_EQ(cenrick::CreateOwnObject(CLSID_CoSupportedGames, IID_ICoSupportedGames, reinterpret_cast<void**>(&b)),
              S_OK);
    EXPECT_EQ(a, b);
    GameList list;
    EXPECT_EQ(a->GetAllGames(&list), S_OK);
    a->Release();
    b->Release();
    EXPECT_EQ(testsupport::CallModuleEntry(CORVANE_MODULE_FILE, "DllRegisterServer"), S_OK);
    CLSID byProgId;
    EXPECT_EQ(CLSIDFromProgIDA("Cenrick.CoSupportedGames.1", &byProgId), S_OK);
    EXPECT_TRUE(byProgId == CLSID_CoSupportedGames);
    EXPECT_EQ(CLSIDFromProgIDA("Cenrick.CoExtendedConfig", &byProgId), S_OK);
    EXPECT_TRUE(byProgId == CLSID_CoExtendedConfig);
    DllUnregisterServer();
}

} // namespace
