// Two clients through the client's own start-up (login, plug-in list, "-l
// +sg Kelvra +js KELVRA" opening the lobby and Kelvra's rooms), each its own
// process with its own CORVANE_HOME and XDG_RUNTIME_DIR, on the loopback test
// service, the games catalogue served where their Tq.ini says, a person's
// clicks and typing given through the window driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "testservice/clClientProcesses.h"
#include "testsupport/LoopbackHttp.h"
#include "testsupport/TempFolder.h"
#include "CorvaneBuildPaths.h"

namespace lobbystartupbetweenprocesses {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The service, the games catalogue served where each client's Tq.ini says,
// and the clients' folders, their servers registered as the installer does.
class LobbyStartupBetweenProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service_.started);
        http_.Set("/gamesdata/config/1.0/Games.ini",
                  {200, "", ReadFile(std::string(LOBBY_CLIENT_SAMPLE_DIR) + "/Core/Games.ini")});
    }
    // Starts the client of `user` with the script; -1 when it did not start.
    // A start that is not the first keeps the profile's own files as the
    // last run left them.
    pid_t Start(const std::string& user, std::vector<std::string> script, bool first = true)
    {
        const std::string folder = root_.path + "/" + user, core = folder + "/home/data/Core";
        fs::create_directories(core);
        std::string ini = ReadFile(std::string(LOBBY_CLIENT_SAMPLE_DIR) + "/Core/Tq.ini");
        ini = std::regex_replace(ini, std::regex("RouterPort0=[0-9]*"),
                                 "RouterPort0=" + std::to_string(service_.service.RouterPort()));
        ini = std::regex_replace(ini, std::regex("IRCPort0=[0-9]*"),
                                 "IRCPort0=" + std::to_string(service_.service.ChatPort()));
        ini = std::regex_replace(ini, std::regex("\\[Games\\]\r?\n"),
                                 "[Games]\r\nVantorGamesDataURL=" + http_.Url("/gamesdata/") + "\r\n");
        std::ofstream(core + "/Tq.ini", std::ios::binary) << ini;
        // On loopback the service sees 127.0.0.1, never the machine's own
        // address: the address is chosen ahead, so that no warning box waits.
        if (first) {
            std::ofstream(core + "/Tq.cfg", std::ios::binary) << "[Preferences]\r\nUseExtIp=1\r\n";
            // The game's own file in the profile, as its installation lays it.
            fs::create_directories(core + "/Xml");
            fs::copy_file(std::string(LOBBY_CLIENT_SAMPLE_DIR) + "/Core/Xml/Kelvra.xml", core + "/Xml/KELVRA.xml",
                          fs::copy_options::overwrite_existing);
        }
        const pid_t reg = testservice::StartClient(LOBBY_CLIENT_REGISTER, folder,
                                                   {MIRRENDEL_CENRICK, MIRRENDEL_HEARTHEN, MIRRENDEL_LIBRARY,
                                                    MIRRENDEL_DMPLUGIN, LOBBY_CLIENT_CHATTOCK});
        const testservice::Ended registered = testservice::AwaitClient(reg, folder, 60);
        EXPECT_EQ(registered.code, 0) << registered.out << registered.err;
        if (registered.code != 0) return -1;
        script.insert(script.begin(), {"--user", user, "--seconds", "60"});
        return testservice::StartClient(LOBBY_STARTUP_CLIENT, folder, script);
    }
    // True once the service's session has that many members (60 s at most).
    bool AwaitMembers(int32_t group, size_t count)
    {
        for (int i = 0; i < 6000; ++i) {
            {
                std::lock_guard lk(service_.lock);
                if (service_.service.SessionMembers(group).size() == count) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    testservice::Ended Await(pid_t pid, const std::string& user)
    {
        // The client's own bound (60 s and its watchdog's 30) and a margin.
        return testservice::AwaitClient(pid, root_.path + "/" + user, 120);
    }

    testservice::PumpedService service_;
    testsupport::LoopbackHttp http_;
    testsupport::TempFolder root_{"lobby-startup"};
};

TEST_F(LobbyStartupBetweenProcesses, EachClientsStartUpLogsInAndOpensKelvrasLobbyWithItsRooms)
{
    const pid_t ann = Start("ann", {"--expect", "room ready"});
    ASSERT_GT(ann, 0);
    ASSERT_TRUE(service_.AwaitLogin("ann"));
    const pid_t bob = Start("bob", {"--expect", "room ready"});
    ASSERT_GT(bob, 0);
    ASSERT_TRUE(service_.AwaitLogin("bob"));
    const testservice::Ended a = Await(ann, "ann"), b = Await(bob, "bob");
    ASSERT_EQ(a.code, 0) << a.out << a.err << b.out << b.err;
    ASSERT_EQ(b.code, 0) << b.out << b.err << a.out << a.err;
    for (const testservice::Ended* e : {&a, &b}) {
        // The login cycle, the plug-in list's "-l" loading the lobby, "+sg"
        // naming its game in the title and "+js" opening its rooms, then the
        // log-off as the person's Exit does it; no box on the way.
        EXPECT_NE(e->err.find("Vantor: logged in as"), std::string::npos) << e->err;
        EXPECT_NE(e->out.find("lobby: Game Lobby - Kelvra\nroom ready\n"), std::string::npos) << e->out;
        EXPECT_EQ(e->out.find("box:"), std::string::npos) << e->out;
        EXPECT_NE(e->err.find("Vantor: logged off"), std::string::npos) << e->err;
    }
    // Each client's catalogue came from the games data it was told of.
    for (const char* user : {"ann", "bob"})
        EXPECT_EQ(ReadFile(root_.path + "/" + user + "/home/data/Core/Games.ini"),
                  ReadFile(std::string(LOBBY_CLIENT_SAMPLE_DIR) + "/Core/Games.ini"));
    const std::vector<std::string> requests = http_.Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "GET /gamesdata/config/1.0/Games.ini HTTP/1.1"), 2);
}

TEST_F(LobbyStartupBetweenProcesses, APrivateSessionIsCreatedJoinedWithItsPasswordAndStartedForBoth)
{
    // Ann presses Start once her player list shows bob in her session; her
    // game runs on, and she stays, until bob's ran: gone before, she would
    // leave the session and hand it to him.
    const std::string hold = root_.path + "/ann/home/game/hold", gate = root_.path + "/bob-is-done";
    fs::create_directories(root_.path + "/ann/home/game");
    std::ofstream(hold) << "bob's game not yet\n";
    const pid_t ann = Start("ann", {"--create", "Night Raid", "--password", "s3cret", "--start-after",
                                    "status: You are the master", "--start-after", "player: bob", "--game",
                                    LOBBY_GAME_RECORDER, "--expect", "launch: folder:", "--end-gate", gate});
    ASSERT_GT(ann, 0);
    ASSERT_TRUE(service_.AwaitLogin("ann"));
    // Bob comes once ann's session (the service's first, 1001) stands: her
    // list is in its room view then, and "player: bob" is its row.
    ASSERT_TRUE(AwaitMembers(1001, 1));
    const pid_t bob = Start("bob", {"--join", "Night Raid", "--try", "s3cret", "--fast-clock-after",
                                    "status: The game starts in", "--game", LOBBY_GAME_RECORDER, "--expect",
                                    "launch: folder:"});
    ASSERT_GT(bob, 0);
    const testservice::Ended b = Await(bob, "bob");
    fs::remove(hold);
    std::ofstream(gate) << "done\n";
    const testservice::Ended a = Await(ann, "ann");
    ASSERT_EQ(a.code, 0) << a.out << a.err << b.out << b.err;
    ASSERT_EQ(b.code, 0) << b.out << b.err << a.out << a.err;
    // Ann's dialog made the session, she was its master, and she started it
    // once bob was in; bob's click brought the password question first.
    EXPECT_LT(a.out.find("created: Night Raid"), a.out.find("status: You are the master")) << a.out;
    EXPECT_LT(a.out.find("status: You are the master"), a.out.find("started")) << a.out;
    EXPECT_LT(b.out.find("join clicked: Night Raid"), b.out.find("password typed")) << b.out;
    EXPECT_LT(b.out.find("password typed"), b.out.find("status: Waiting for the session's master")) << b.out;
    EXPECT_EQ(b.out.find("created:"), std::string::npos) << b.out;
    // The chat's channel came while ann's create dialog was open: the keys
    // typed there stayed there (the driver clicks the field again if not).
    EXPECT_EQ(a.out.find("focus taken back"), std::string::npos) << a.out;
    // Each game ran in its own folder: ann's as the session's server, bob's
    // as its client at ann's address, both with the session's password.
    const auto launched = [&](const char* user) { return ReadFile(root_.path + "/" + user + "/home/game/launch.txt"); };
    // The game's own port (the default, 2346) in both lines.
    EXPECT_EQ(launched("ann"), "[-server]\n[-port]\n[2346]\n[-mission]\n[mission\\yard.mis]\npassword: s3cret\nfolder: " +
                                   root_.path + "/ann/home/game\n");
    EXPECT_EQ(launched("bob"),
              "[-client]\n[127.0.0.1:2346]\npassword: s3cret\nfolder: " + root_.path + "/bob/home/game\n");
}

// Alice opens a session and bob joins it; the chat panel takes the
// session's channel, and lines typed into its input and sent with Enter
// (the key reaching the plug-in through the client's own loop) reach the
// other's view.
TEST_F(LobbyStartupBetweenProcesses, TwoClientsChatInTheirSessionsChannel)
{
    const pid_t alice = Start("alice", {"--create", "Talk", "--password", "pw", "--after",
                                        "status: You are the master", "--say", "hello room", "--repeat", "--game",
                                        LOBBY_GAME_RECORDER, "--expect", "hi alice"});
    ASSERT_GT(alice, 0);
    ASSERT_TRUE(service_.AwaitLogin("alice"));
    const pid_t bob = Start("bob", {"--join", "Talk", "--try", "pw", "--after", "hello room", "--say", "hi alice",
                                    "--game", LOBBY_GAME_RECORDER, "--expect", "hello room"});
    ASSERT_GT(bob, 0);
    const testservice::Ended a = Await(alice, "alice"), b = Await(bob, "bob");
    ASSERT_EQ(a.code, 0) << a.out << a.err << b.out << b.err;
    ASSERT_EQ(b.code, 0) << b.out << b.err << a.out << a.err;
    const std::regex fromAlice("chat: [^\n]*alice[^\n]*hello room"), fromBob("chat: [^\n]*bob[^\n]*hi alice");
    EXPECT_TRUE(std::regex_search(b.out, fromAlice)) << b.out;
    EXPECT_TRUE(std::regex_search(a.out, fromBob)) << a.out;
    // Each one's player list shows the other in the session.
    EXPECT_TRUE(std::regex_search(a.out, std::regex("player: [^\n]*bob"))) << a.out;
    EXPECT_TRUE(std::regex_search(b.out, std::regex("player: [^\n]*alice"))) << b.out;
    service_.Stop();
    std::string lines;
    for (const std::string& l : service_.service.Chat().Lines())
        if (l.rfind("PRIVMSG #GrpChnId", 0) == 0) lines += l + "\n";
    // In the session's channel (the service's first session, 1001), each
    // line behind its sender's name and text format.
    EXPECT_TRUE(std::regex_search(lines, std::regex("PRIVMSG #GrpChnId1001 :alice%[^\n]*%hello room\n"))) << lines;
    EXPECT_TRUE(std::regex_search(lines, std::regex("PRIVMSG #GrpChnId1001 :bob%[^\n]*%hi alice\n"))) << lines;
}

// Alice's session goes on without her: she leaves once bob is in, and the
// service makes bob its master; his room tells him so and lets him start.
TEST_F(LobbyStartupBetweenProcesses, AMemberLeftAloneInASessionBecomesItsMaster)
{
    const std::string gate = root_.path + "/bob-is-in";
    const pid_t alice = Start("alice", {"--create", "Handover", "--password", "pw", "--game", LOBBY_GAME_RECORDER,
                                        "--expect", "created: Handover", "--end-gate", gate});
    ASSERT_GT(alice, 0);
    ASSERT_TRUE(service_.AwaitLogin("alice"));
    const pid_t bob = Start("bob", {"--join", "Handover", "--try", "pw", "--game", LOBBY_GAME_RECORDER, "--expect",
                                    "box: You are the session's master now.", "--expect", "status: You are the master"});
    ASSERT_GT(bob, 0);
    EXPECT_TRUE(AwaitMembers(1001, 2));
    std::ofstream(gate) << "in\n";
    const testservice::Ended a = Await(alice, "alice"), b = Await(bob, "bob");
    ASSERT_EQ(a.code, 0) << a.out << a.err << b.out << b.err;
    ASSERT_EQ(b.code, 0) << b.out << b.err << a.out << a.err;
    EXPECT_LT(b.out.find("status: Waiting for the session's master"), b.out.find("box: You are the session's master now."))
        << b.out;
}

// Both enter Kelvra's room and nothing more: its group information gives
// each one's chat the room's channel and its player list the other; a line
// said there reaches the other's view.
TEST_F(LobbyStartupBetweenProcesses, TwoClientsInKelvrasRoomListAndChatWithEachOther)
{
    const pid_t alice = Start("alice", {"--say", "hello lobby", "--repeat", "--expect", "player: bob", "--expect",
                                        "hi alice"});
    ASSERT_GT(alice, 0);
    ASSERT_TRUE(service_.AwaitLogin("alice"));
    const pid_t bob = Start("bob", {"--after", "hello lobby", "--say", "hi alice", "--expect", "player: alice",
                                    "--expect", "hello lobby"});
    ASSERT_GT(bob, 0);
    const testservice::Ended a = Await(alice, "alice"), b = Await(bob, "bob");
    ASSERT_EQ(a.code, 0) << a.out << a.err << b.out << b.err;
    ASSERT_EQ(b.code, 0) << b.out << b.err << a.out << a.err;
    EXPECT_TRUE(std::regex_search(b.out, std::regex("chat: [^\n]*alice[^\n]*hello lobby"))) << b.out;
    EXPECT_TRUE(std::regex_search(a.out, std::regex("chat: [^\n]*bob[^\n]*hi alice"))) << a.out;
    service_.Stop();
    const std::string channel = "#GrpChnId" + std::to_string(clTestService::TopLevelGroup());
    int joins = 0;
    std::string lines;
    for (const std::string& l : service_.service.Chat().Lines()) {
        if (l.rfind("JOIN " + channel, 0) == 0) ++joins;
        if (l.rfind("PRIVMSG " + channel, 0) == 0) lines += l + "\n";
    }
    EXPECT_EQ(joins, 2) << "each one's chat joined the room's channel";
    EXPECT_TRUE(std::regex_search(lines, std::regex("PRIVMSG " + channel + " :bob%[^\n]*%hi alice\n"))) << lines;
}

// Opening Kelvra's lobby fetches what its catalogue entry names from the
// games-data address: its two icons, its data file (the game's XML in the
// profile, newer on the server) and its skin archive; each file lands in the
// profile with the served bytes. A second start finds them current (the
// server's dates unchanged) and keeps them: nothing is fetched again.
TEST_F(LobbyStartupBetweenProcesses, OpeningAGameDownloadsItsIconsDataAndSkinAndKeepsThem)
{
    std::string catalogue = ReadFile(std::string(LOBBY_CLIENT_SAMPLE_DIR) + "/Core/Games.ini");
    catalogue = std::regex_replace(catalogue, std::regex("\\[Game-KELVRA\\]\r?\n"),
                                   "[Game-KELVRA]\r\nLargeIconFile=kelvra32.ico\r\nSmallIconFile=kelvra16.ico\r\n");
    http_.Set("/gamesdata/config/1.0/Games.ini", {200, "", catalogue});
    const std::string dated = "Last-Modified: Tue, 01 Dec 2026 10:00:00 GMT\r\n";
    const std::map<std::string, std::string> served = {
        {"icons/1.0/kelvra32.ico", "large icon bytes\x01\x02"},
        {"icons/1.0/kelvra16.ico", "small icon bytes\x03"},
        {"xml/1.0/KELVRA.xml", "<game name=\"KELVRA\"/>"},
    };
    for (const auto& [path, body] : served) http_.Set("/gamesdata/" + path, {200, dated, body});
    const std::string core = root_.path + "/ann/home/data/Core/";
    const auto gets = [&](const std::string& path) {
        const std::vector<std::string> requests = http_.Requests();
        return std::count(requests.begin(), requests.end(), "GET /gamesdata/" + path + " HTTP/1.1");
    };
    for (int run = 0; run < 2; ++run) {
        const pid_t ann = Start("ann", {"--expect", "room ready"}, run == 0);
        ASSERT_GT(ann, 0);
        const testservice::Ended a = Await(ann, "ann");
        ASSERT_EQ(a.code, 0) << a.out << a.err;
        for (const auto& [path, body] : served) EXPECT_EQ(gets(path), 1) << path << " (run " << run << ")";
        // Nothing is served for the skin: asked for each time, no archive kept.
        EXPECT_EQ(gets("skins/1.0/KELVRA.zip"), run + 1);
        EXPECT_FALSE(fs::exists(root_.path + "/ann/home/data/Plugins/skins/KELVRA.zip")) << run;
        EXPECT_EQ(ReadFile(core + "icons/kelvra32.ico"), served.at("icons/1.0/kelvra32.ico")) << run;
        EXPECT_EQ(ReadFile(core + "icons/kelvra16.ico"), served.at("icons/1.0/kelvra16.ico")) << run;
        EXPECT_EQ(ReadFile(core + "Xml/KELVRA.xml"), served.at("xml/1.0/KELVRA.xml")) << run;
    }
}

} // namespace lobbystartupbetweenprocesses
