/*
 * Runs the launcher's configuration and its game data steps over the sample files and checks what
 * they store in the launcher. A test builds a CLauncher on the fixture's fake host and services,
 * sets option bits in m_options and the matching texts in a ConfigInput, then calls Configure; a
 * failure gives false and leaves its number in m_error. The failure tables spoil a working setup
 * row by row, while the other tests look mainly at the values a success leaves. PrepareGameData
 * and BuildServerCommandLine need a Configure that succeeded, so their tests run it first.
 */
#include "ConfigFixture.h"

#include "testsupport/LoopbackHttp.h"

#include <functional>

using namespace launcher;

namespace {
struct FailCase {
    const char* name;
    // Runs after the launcher is built and before Configure, so it may change files, fakes,
    // options or input.
    std::function<void(ConfigFixture&, CLauncher&, ConfigInput&)> setup;
    int32_t code;
};
std::ostream& operator<<(std::ostream& os, const FailCase& c) { return os << c.name; }

class ConfigFails : public ConfigFixture, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ConfigFails, StoresItsCode)
{
    CLauncher l(host, services);
    ConfigInput in = Input();
    GetParam().setup(*this, l, in);
    // Copied after the setup, because a row may have taken the console away.
    l.m_consoleHandle = host.console;
    EXPECT_FALSE(l.Configure(in));
    EXPECT_EQ(l.m_error.Code(), GetParam().code);
}

// Sets the option bit as well as the text: the bit is what tells an empty name given with -u,
// which is refused, from no name given, where the stored nick is used.
void User(CLauncher& l, ConfigInput& in, const char* u)
{
    l.m_options |= OptUser;
    in.user = u;
}

// A row spoils one part of a setup that works otherwise, and the code says which check met it.
// Causes can share a code: 4 covers the ways to end up without a usable server program. The last
// argument names each test after its row, so the names must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConfigFails,
    ::testing::Values(
        FailCase{"NoConsole", [](ConfigFixture& f, CLauncher&, ConfigInput&) { f.host.console = false; }, 65},
        FailCase{"LocalTqIniMissing", [](ConfigFixture& f, CLauncher&, ConfigInput&) { f.Remove("Core/Tq.ini"); }, 15},
        FailCase{"LocalGamesIniMissing", [](ConfigFixture& f, CLauncher&, ConfigInput&) { f.Remove("Core/Games.ini"); },
                 15},
        FailCase{"LocalDedicatedMissing",
                 [](ConfigFixture& f, CLauncher&, ConfigInput&) { f.Remove("Core/Dedicated.cfg"); }, 68},
        FailCase{"NoRouterAddress",
                 [](ConfigFixture& f, CLauncher&, ConfigInput&) { f.Write("Core/Dedicated.cfg", "[Servers]\n"); }, 68},
        FailCase{"LocalModeNoAddress",
                 [](ConfigFixture& f, CLauncher& l, ConfigInput& in) {
                     // Local mode takes the machine's private address, so without one there is
                     // nothing to use; the mode is asked for because the default is external.
                     f.services.privateAddress.clear();
                     l.m_options |= OptUseIp;
                     in.useIp = "local";
                 },
                 74},
        FailCase{"NotThisMachine",
                 [](ConfigFixture&, CLauncher& l, ConfigInput& in) {
                     // Well formed, but not among the machine's addresses, hence 67 and not 76.
                     l.m_options |= OptUseIp;
                     in.useIp = "10.9.9.9";
                 },
                 67},
        FailCase{"TwoDots",
                 [](ConfigFixture&, CLauncher& l, ConfigInput& in) {
                     l.m_options |= OptUseIp;
                     in.useIp = "10.9.9";
                 },
                 76},
        FailCase{"NotAMode",
                 [](ConfigFixture&, CLauncher& l, ConfigInput& in) {
                     l.m_options |= OptUseIp;
                     in.useIp = "somewhere";
                 },
                 76},
        FailCase{"RouterDebugNoPort",
                 [](ConfigFixture&, CLauncher& l, ConfigInput& in) {
                     // The text needs both halves: this row lacks the port, the next one the
                     // address.
                     l.m_options |= OptRouterDebug;
                     in.routerDebug = "127.0.0.1";
                 },
                 64},
        FailCase{"RouterDebugNoAddress",
                 [](ConfigFixture&, CLauncher& l, ConfigInput& in) {
                     l.m_options |= OptRouterDebug;
                     in.routerDebug = ":40005";
                 },
                 64},
        FailCase{"EmptyUser", [](ConfigFixture&, CLauncher& l, ConfigInput& in) { User(l, in, ""); }, 1},
        FailCase{"UserWithSeparator", [](ConfigFixture&, CLauncher& l, ConfigInput& in) { User(l, in, "..\\x"); }, 1},
        FailCase{"UserWithControl", [](ConfigFixture&, CLauncher& l, ConfigInput& in) { User(l, in, "a\nb"); }, 1},
        FailCase{"UserOfDots", [](ConfigFixture&, CLauncher& l, ConfigInput& in) { User(l, in, ".."); }, 1},
        FailCase{"NoExeName",
                 [](ConfigFixture& f, CLauncher&, ConfigInput&) {
                     // GameType is missing as well, but that alone is not refused: the rows for
                     // version and player count leave it out too and get further.
                     f.Write("Core/Games.ini", "[Game-Kelvra]\nVersion=1\nMaxPlayers=8\n");
                 },
                 4},
        FailCase{"NoExePath", [](ConfigFixture& f, CLauncher&, ConfigInput&) { f.Write("Core/Games.cfg", ""); }, 4},
        FailCase{"ExeNameIsAPath",
                 [](ConfigFixture& f, CLauncher&, ConfigInput&) {
                     // ExeName is a bare file name to be looked for in ExePath; one that climbs
                     // out of that folder gets the same code as a missing program.
                     f.Write("Core/Games.ini", "[Game-Kelvra]\nExeName=../../../bin/sh\nVersion=1\nMaxPlayers=8\n");
                 },
                 4},
        FailCase{"ExeNameNotInstalled",
                 [](ConfigFixture& f, CLauncher&, ConfigInput&) {
                     f.Write("Core/Games.ini", "[Game-Kelvra]\nExeName=other\nVersion=1\nMaxPlayers=8\n");
                 },
                 4},
        FailCase{"ObraneWithoutRegistry",
                 [](ConfigFixture& f, CLauncher&, ConfigInput&) {
                     // For this type the program comes from the registry, where the fake holds no
                     // dedicatedexec, so ExePath and the file in bin do not help.
                     f.Write("Core/Games.ini", "[Game-Kelvra]\nGameType=Oberane\nVersion=1\nMaxPlayers=8\n");
                 },
                 4},
        FailCase{"EmptyPassword",
                 [](ConfigFixture&, CLauncher& l, ConfigInput& in) {
                     // An empty password counts as given and is refused; without OptPassword the
                     // stored one would be read.
                     l.m_options |= OptPassword;
                     in.password = "";
                 },
                 2},
        FailCase{"NoStoredPassword", [](ConfigFixture&, CLauncher& l, ConfigInput& in) { User(l, in, "bob"); }, 6},
        FailCase{"NoVersion",
                 [](ConfigFixture& f, CLauncher&, ConfigInput&) {
                     f.Write("Core/Games.ini", "[Game-Kelvra]\nExeName=kelvra_server\nMaxPlayers=8\n");
                 },
                 7},
        FailCase{"NoMaxPlayers",
                 [](ConfigFixture& f, CLauncher&, ConfigInput&) {
                     f.Write("Core/Games.ini", "[Game-Kelvra]\nExeName=kelvra_server\nVersion=1\n");
                 },
                 8},
        FailCase{"UnknownSessionKey",
                 [](ConfigFixture&, CLauncher& l, ConfigInput& in) {
                     l.m_options |= OptSession;
                     in.session = "name=x color=red";
                 },
                 60},
        FailCase{"EmptySessionText",
                 [](ConfigFixture&, CLauncher& l, ConfigInput&) { l.m_options |= OptSession; }, 60},
        // Downloads (local files off) against nothing that answers.
        FailCase{"NoGamesDataAddress",
                 [](ConfigFixture& f, CLauncher&, ConfigInput&) {
                     // Clearing the numbers turns local files off, so the address in Tq.ini is
                     // needed, and the file has none.
                     f.services.numbers.clear();
                     f.Write("Core/Tq.ini", "[Games]\n");
                 },
                 15},
        FailCase{"CatalogueDownloadFails",
                 [](ConfigFixture& f, CLauncher&, ConfigInput&) {
                     f.services.numbers.clear();
                     f.services.catalogueOk = false;
                 },
                 15},
        FailCase{"GameNotSupported",
                 [](ConfigFixture& f, CLauncher&, ConfigInput&) {
                     f.services.numbers.clear();
                     // The value is too large for a positive int32_t; the cast keeps its bits and
                     // gives a negative number, which is how an HRESULT marks failure.
                     f.services.installedResult = int32_t(0x80040800);
                 },
                 71},
        FailCase{"DedicatedDownloadFails",
                 [](ConfigFixture& f, CLauncher&, ConfigInput&) { f.services.numbers.clear(); }, 20}),
    [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

TEST_F(ConfigFixture, NamedUserWithStoredPassword)
{
    CLauncher l(host, services);
    ConfigInput in = Input();
    l.m_options = OptUser;
    in.user = "alice";
    ASSERT_TRUE(l.Configure(in)) << l.m_error.Code();
    EXPECT_EQ(l.m_user, "alice");
    EXPECT_EQ(l.m_password, "secret");
    EXPECT_EQ(l.m_sessionName, "alice's Server");
    EXPECT_EQ(l.m_gameVersion, "1.0");
    EXPECT_EQ(l.m_maxPlayers, 8);
    EXPECT_EQ(l.m_gameType, 1u);
    EXPECT_EQ(l.m_addressMode, 2);
    EXPECT_EQ(l.m_routers[0].address, "127.0.0.1");
    EXPECT_EQ(l.m_routers[0].port, 40100);
    EXPECT_EQ(l.m_routers[1].address, "127.0.0.2");
    EXPECT_EQ(l.m_routers[1].port, 40005);
    EXPECT_EQ(l.m_serverPath, app.path + "/bin/kelvra_server");
    EXPECT_EQ(host.out, "\nInitializing...\nUsing external ip address.\n");
    EXPECT_TRUE(services.downloads.empty()); // local files: nothing downloaded
}

TEST_F(ConfigFixture, GuestNeedsNoPasswordAndTakesThePrettyName)
{
    // With no stored nick and no -u there is no user to name, so the guest account is used and the
    // session is called after the PrettyName.
    Write("Core/Tq.cfg", "");
    CLauncher l(host, services);
    ASSERT_TRUE(l.Configure(Input())) << l.m_error.Code();
    EXPECT_EQ(l.m_user, "obra_guest");
    EXPECT_EQ(l.m_password, "");
    EXPECT_EQ(l.m_gameDisplayName, "Kelvra");
    EXPECT_EQ(l.m_sessionName, "Kelvra Server");
}

TEST_F(ConfigFixture, LongUserIsCutAndTheNickWritten)
{
    Write("Core/Tq.cfg", "");
    CLauncher l(host, services);
    ConfigInput in = Input();
    // This name has no profile file, so without a given password Configure would end with code 6.
    l.m_options = OptUser | OptPassword;
    // 20 letters, a to t; 16 are kept, a to p, and the session name is built from the cut form.
    in.user = "abcdefghijklmnopqrst";
    in.password = "pw";
    ASSERT_TRUE(l.Configure(in)) << l.m_error.Code();
    EXPECT_EQ(l.m_user, "abcdefghijklmnop");
    EXPECT_EQ(l.m_sessionName, "abcdefghijklmnop's Server");
    std::ifstream cfg(root + "/Core/Tq.cfg");
    std::string all((std::istreambuf_iterator<char>(cfg)), {});
    EXPECT_NE(all.find("LastUserNick=abcdefghijklmnop"), std::string::npos);
}

TEST_F(ConfigFixture, SessionWordsOverrideTheCatalogue)
{
    CLauncher l(host, services);
    ConfigInput in = Input();
    l.m_options = OptSession;
    // Of two names the last one counts, a word with no key before its equals sign is passed over,
    // 3x is read as 3, and the password of 19 letters is cut to 16. The values 12 and 9 win over
    // the catalogue's 8 and 1.0.
    in.session = "name=Big =skipped maxplayers=12 id=44 maxvisitors=3x password=abcdefghijklmnopqrs version=9 "
                 "name=Bigger";
    ASSERT_TRUE(l.Configure(in)) << l.m_error.Code();
    EXPECT_EQ(l.m_sessionName, "Bigger");
    EXPECT_EQ(l.m_maxPlayers, 12);
    EXPECT_EQ(l.m_maxVisitors, 3);
    EXPECT_TRUE(l.m_sessionIdGiven);
    EXPECT_EQ(l.m_groupId, 44);
    EXPECT_EQ(l.m_sessionPassword, "abcdefghijklmnop");
    EXPECT_EQ(l.m_gameVersion, "9");
}

struct ModeCase {
    const char* text; // null: no "-i"
    int mode;
    const char* printed;
};
class AddressMode : public ConfigFixture, public ::testing::WithParamInterface<ModeCase> {};
TEST_P(AddressMode, FromTheUseIpText)
{
    CLauncher l(host, services);
    ConfigInput in = Input();
    if (GetParam().text) {
        l.m_options = OptUseIp;
        in.useIp = GetParam().text;
    }
    ASSERT_TRUE(l.Configure(in)) << l.m_error.Code();
    EXPECT_EQ(l.m_addressMode, GetParam().mode);
    EXPECT_EQ(host.out, std::string("\nInitializing...\n") + GetParam().printed);
}
// The mode words are matched whatever their case; with none given the mode is 2, the external one.
// The address in the last row is one the fakes list as the machine's own, otherwise it would end
// with code 67.
INSTANTIATE_TEST_SUITE_P(
    Texts, AddressMode,
    ::testing::Values(ModeCase{"local", 1, "Using local ip address: 192.168.1.20\n"},
                      ModeCase{"Lan", 1, "Using local ip address: 192.168.1.20\n"},
                      ModeCase{"iNTERNAL", 1, "Using local ip address: 192.168.1.20\n"},
                      ModeCase{"internet", 2, "Using external ip address.\n"},
                      ModeCase{"External", 2, "Using external ip address.\n"},
                      ModeCase{nullptr, 2, "Using external ip address.\n"},
                      ModeCase{"10.0.0.5", 3, "Using specified ip address: 10.0.0.5\n"}));

TEST_F(ConfigFixture, ExecuteTextGivesPathAndWords)
{
    CLauncher l(host, services);
    ConfigInput in = Input();
    l.m_options = OptExecute;
    // The first word is the program; the quotes keep my map together as one argument and are
    // removed.
    in.execute = "/opt/kelvra/server -dedicated \"my map\"";
    ASSERT_TRUE(l.Configure(in)) << l.m_error.Code();
    EXPECT_EQ(l.m_process.Executable(), "/opt/kelvra/server");
    EXPECT_EQ(l.m_process.Arguments(), (std::vector<std::string>{"-dedicated", "my map"}));
}

TEST_F(ConfigFixture, RouterDebugReplacesBothRouters)
{
    // With the list gone Configure would fail with 68; the given address takes its place for both
    // routers.
    Remove("Core/Dedicated.cfg");
    CLauncher l(host, services);
    ConfigInput in = Input();
    l.m_options = OptRouterDebug;
    in.routerDebug = "10.1.1.1:4321";
    ASSERT_TRUE(l.Configure(in)) << l.m_error.Code();
    for (const RouterEntry& r : l.m_routers) {
        EXPECT_EQ(r.address, "10.1.1.1");
        EXPECT_EQ(r.port, 4321);
    }
}

TEST_F(ConfigFixture, ObraneServerComesFromTheRegistry)
{
    Write("Core/Games.ini", "[Game-Kelvra]\nGameType=Oberane\nVersion=1\nMaxPlayers=8\n");
    // The fake's keys are the registry path, a bar and the value name; the text becomes the server
    // path as it stands.
    services.registry["SOFTWARE\\Oberane\\Tessary Games\\Kelvra|dedicatedexec"] = "/opt/k/server";
    CLauncher l(host, services);
    ASSERT_TRUE(l.Configure(Input())) << l.m_error.Code();
    EXPECT_EQ(l.m_gameType, 2u);
    EXPECT_EQ(l.m_serverPath, "/opt/k/server");
}

TEST_F(ConfigFixture, VersionsComeFromTheParentGame)
{
    // ParentId 7 leads through Game7 to KelvraGold. The entry holds no Version of its own, so
    // without the versions found for the parent Configure would end with code 7.
    Write("Core/Games.ini", "[Games]\nGame7=KelvraGold\n\n[Game-Kelvra]\nParentId=7\nExeName=kelvra_server\n"
                            "MaxPlayers=8\n");
    services.exePaths["KelvraGold"] = "C:\\Games\\KelvraGold\\kg.exe";
    services.versionsFound = true;
    CLauncher l(host, services);
    ASSERT_TRUE(l.Configure(Input())) << l.m_error.Code();
    ASSERT_EQ(services.finderCalls.size(), 1u);
    // The finder gets the parent's name, its Xml file and its program, joined by bars here; the
    // path below the APPDATA folder has backslashes.
    EXPECT_EQ(services.finderCalls[0],
              "KelvraGold|" + app.path + "\\Obranet\\Core\\Xml\\KelvraGold.xml|C:\\Games\\KelvraGold\\kg.exe");
    EXPECT_EQ(l.m_serviceVersion, "3.0.7");
    EXPECT_EQ(l.m_gameVersion, "2.1");
}

// Local files off: the service files come from the connect address.
TEST_F(ConfigFixture, DownloadsFromTheConnectAddress)
{
    services.numbers.clear();
    // The files are removed too, so a value that comes out right must have been downloaded.
    Remove("Core/Tq.ini");
    Remove("Core/Games.ini");
    Remove("Core/Dedicated.cfg");
    testsupport::LoopbackHttp http;
    services.registry[std::string(ClientKey) + "|ConnectURL"] = http.Url("/connect?user=%s&dp=%s&x=%d");
    // One answer carries both sections, so it can serve as the main service file and as the router
    // list.
    const std::string both = "[Games]\nVantorGamesDataURL=" + http.Url("/data/") +
                             "\n[Servers]\nRouterIP0=127.0.0.1\nRouterLauncherPort0=4000\n";
    // The two %s become the user name and TqCLIENT1.0, the name with its blank as %20 and its
    // ampersand as %26; %d stays in the address as it is.
    http.Set("/connect?user=a%20b%26c&dp=TqCLIENT1.0&x=%d", {200, "", both});
    http.Set("/data/config/1.0/games.ini",
             {200, "", "[Game-Kelvra]\nExeName=kelvra_server\nVersion=1.5\nPrettyName=Kelvra\nMaxPlayers=6\n"});
    CLauncher l(host, services);
    ConfigInput in = Input();
    l.m_options = OptUser | OptPassword;
    in.user = "a b&c";
    in.password = "pw";
    ASSERT_TRUE(l.Configure(in)) << l.m_error.Code();
    EXPECT_EQ(l.m_gameVersion, "1.5");
    EXPECT_EQ(l.m_maxPlayers, 6);
    EXPECT_EQ(l.m_routers[0].port, 4000);
    EXPECT_EQ(services.catalogueDownloads, 1);
    const auto requests = http.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0], "GET /connect?user=a%20b%26c&dp=TqCLIENT1.0&x=%d HTTP/1.1");
}
} // namespace

namespace {
TEST_F(ConfigFixture, StoredNickMustBeASafeName)
{
    // The file holds two backslashes after the dots. A stored nick of this kind is refused with
    // the same code as one given with -u.
    Write("Core/Tq.cfg", "[Preferences]\nLastUserNick=..\\\\x\n");
    CLauncher l(host, services);
    EXPECT_FALSE(l.Configure(Input()));
    EXPECT_EQ(l.m_error.Code(), 1);
}

// The session's game data, prepared before the registration and, for a game
// of type "Oberane", built after it.
struct DataCase {
    const char* name;
    bool oberane;
    std::function<void(ConfigFixture&, CLauncher&)> setup;
    int32_t code;
};
std::ostream& operator<<(std::ostream& os, const DataCase& c) { return os << c.name; }
class GameDataFails : public ConfigFixture, public ::testing::WithParamInterface<DataCase> {};

TEST_P(GameDataFails, StoresItsCode)
{
    // An Oberane game needs its registry entry for Configure and its dedicated file for the
    // command line; both are put in place here, so a row has just its own fault to add.
    if (GetParam().oberane) {
        Write("Core/Games.ini", "[Game-Kelvra]\nGameType=Oberane\nVersion=1\nMaxPlayers=8\n");
        services.registry["SOFTWARE\\Oberane\\Tessary Games\\Kelvra|dedicatedexec"] = "/opt/k/server";
        Write("dedicated/Kelvra.ini", "[Dedicated-Kelvra]\ncmdline=-server\n");
    }
    CLauncher l(host, services);
    ASSERT_TRUE(l.Configure(Input())) << l.m_error.Code();
    // After Configure, unlike in ConfigFails, so that the fault meets the later steps alone.
    GetParam().setup(*this, l);
    // For a game of the other type the failure must come from PrepareGameData; for Oberane either
    // step may fail, and the && keeps the second from running after a failed first and changing
    // the code.
    const bool ok = l.PrepareGameData() && (!GetParam().oberane || l.BuildServerCommandLine());
    EXPECT_FALSE(ok);
    EXPECT_EQ(l.m_error.Code(), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GameDataFails,
    ::testing::Values(
        DataCase{"NoComponents", false, [](ConfigFixture& f, CLauncher&) { f.services.components = false; }, 69},
        DataCase{"NoGamesDataAddress", false,
                 [](ConfigFixture& f, CLauncher& l) {
                     // Configure has already made its choice, so the flag is changed in the
                     // launcher itself.
                     l.m_useLocalFiles = false;
                     f.Write("Core/Tq.ini", "[Games]\n");
                 },
                 9},
        DataCase{"XmlDownloadFails", false, [](ConfigFixture&, CLauncher& l) { l.m_useLocalFiles = false; }, 15},
        DataCase{"LocalXmlMissing", false, [](ConfigFixture& f, CLauncher&) { f.Remove("Core/Xml/Kelvra.xml"); }, 16},
        DataCase{"XmlRefused", false, [](ConfigFixture& f, CLauncher&) { f.services.gameConfigOk = false; }, 17},
        DataCase{"LocalDedicatedFileMissing", true,
                 [](ConfigFixture& f, CLauncher&) { std::filesystem::remove(f.root + "/dedicated/Kelvra.ini"); }, 73},
        DataCase{"DedicatedDownloadFails", true, [](ConfigFixture&, CLauncher& l) { l.m_useLocalFiles = false; }, 15},
        DataCase{"NoCmdline", true,
                 [](ConfigFixture& f, CLauncher&) { f.Write("dedicated/Kelvra.ini", "[Dedicated-Kelvra]\n"); }, 73}),
    [](const ::testing::TestParamInfo<DataCase>& i) { return std::string(i.param.name); });

TEST_F(ConfigFixture, ExecuteKeepsItsWordsOverTheTemplate)
{
    CLauncher l(host, services);
    ConfigInput in = Input();
    l.m_options = OptExecute;
    in.execute = "/opt/k/server -own";
    ASSERT_TRUE(l.Configure(in));
    ASSERT_TRUE(l.PrepareGameData());
    // The template was read (and its block built) but the "-e" words stay.
    EXPECT_EQ(services.gameConfigCalls.size(), 1u);
    EXPECT_EQ(l.m_process.Executable(), "/opt/k/server");
    EXPECT_EQ(l.m_process.Arguments(), std::vector<std::string>{"-own"});
    EXPECT_EQ(l.m_clientBlock.size(), 260u);
    EXPECT_EQ(services.realIP, ""); // external mode: the address the login reported (none yet)
}
} // namespace
