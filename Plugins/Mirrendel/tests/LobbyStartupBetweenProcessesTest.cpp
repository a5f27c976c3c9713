// Two clients through the client's own start-up (login, plug-in list, "-l
// +sg Kelvra +js KELVRA" opening the lobby and Kelvra's rooms), each its own
// process with its own CORVANE_HOME and XDG_RUNTIME_DIR, on the loopback test
// service, the games catalogue served where their Tq.ini says.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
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
    pid_t Start(const std::string& user, std::vector<std::string> script)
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
        std::ofstream(core + "/Tq.cfg", std::ios::binary) << "[Preferences]\r\nUseExtIp=1\r\n";
        const pid_t reg = testservice::StartClient(LOBBY_CLIENT_REGISTER, folder,
                                                   {MIRRENDEL_CENRICK, MIRRENDEL_HEARTHEN, MIRRENDEL_LIBRARY,
                                                    MIRRENDEL_DMPLUGIN, LOBBY_CLIENT_CHATTOCK});
        const testservice::Ended registered = testservice::AwaitClient(reg, folder, 60);
        EXPECT_EQ(registered.code, 0) << registered.out << registered.err;
        if (registered.code != 0) return -1;
        script.insert(script.begin(), {"--user", user, "--seconds", "60"});
        return testservice::StartClient(LOBBY_STARTUP_CLIENT, folder, script);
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

} // namespace lobbystartupbetweenprocesses
