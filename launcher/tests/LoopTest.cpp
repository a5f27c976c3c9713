// The main loop against the loopback test service, on the injected clock:
// every pass of the launcher moves the clock and pumps the service.
#include "ConfigFixture.h"

#include "launcher/CLauncherClient.h"
#include "testservice/clTestService.h"

#include <thread>

using namespace launcher;

namespace {
// printf repeats its format for each argument, so the file gets the working directory and then one
// argument per line. An argument with a space in it stays on one line, which lets a test see how
// the command line was split. Args() finds the file only if the server was started in bin.
const char* kRecordingServer = "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > \"$PWD/args.txt\"\n";

// Runs a whole launcher session on one thread. RunLoop holds that thread until the session ends,
// so the service is pumped from the host's sleep hook. A test that installs its own hook replaces
// this one and has to pump as well.
class Loop : public ConfigFixture {
public:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        ASSERT_TRUE(service.Start());
        service.SetDedicatedGroups("Kelvra", {{1, 7, "Europe", 0}, {2, 9, "America", 0}});
        Server(kRecordingServer);
        // The first pump handles what the launcher sent before it slept; the second picks up what
        // arrived during the short real pause. That pause gives sockets and child processes time
        // to act and does not move the launcher's clock, so a 30-second time-out passes quickly.
        host.onSleep = [this] {
            service.Pump();
            if (realMs) std::this_thread::sleep_for(std::chrono::microseconds(realMs * 1000));
            service.Pump();
        };
    }
    void Server(const std::string& script) { Write("bin/kelvra_server", script); }
    // Configuration with the routers at the test service; the exit code.
    int Run(uint32_t options = OptUser, std::function<void(ConfigInput&)> edit = nullptr)
    {
        LauncherInit(services.PrivateAddress());
        launcher = std::make_unique<CLauncher>(host, services);
        ConfigInput in = Input();
        in.user = "alice";
        launcher->m_options = options | OptRouterDebug;
        in.routerDebug = "127.0.0.1:" + std::to_string(service.RouterPort());
        // Runs after the defaults are filled in, so a test can override any of them, the router
        // address included.
        if (edit) edit(in);
        if (!launcher->Configure(in)) return launcher->ErrorExit(0);
        // Has to follow Configure, so that the changed entry is the one the loop uses. Entry 1
        // keeps the service's port and remains as the fallback.
        if (routerZeroDown) launcher->m_routers[0].port = 1;
        launcher->m_state |= Started;
        return launcher->RunLoop();
    }
    // Gives an empty string while the file does not exist, which a test can use to poll for a
    // server that is still starting.
    std::string Args()
    {
        std::ifstream in(app.path + "/bin/args.txt");
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    clTestService service;
    std::unique_ptr<CLauncher> launcher;
    int realMs = 1;
    bool routerZeroDown = false;
};

const std::string kLogin = "Connecting to router...ok.\nLogin to the router as user alice...success.\n";

TEST_F(Loop, RegistersRunsTheServerAndUnregistersWhenItEnds)
{
    EXPECT_EQ(Run(), 0);
    const std::string& out = host.out;
    EXPECT_NE(out.find(kLogin + "Creating your game session..."), std::string::npos) << out;
    EXPECT_NE(out.find("ok.\n\nYour dedicated server was registered successfully\n\nThe name of your game session is "
                       "\"alice's Server\"\nServer's ip address: \"127.0.0.1\"\n\nHave a good game !\nStarting "
                       "server...ok.\nServer died...\n\nWait while exiting application "),
              std::string::npos)
        << out;
    EXPECT_EQ(out.substr(out.size() - 2), "\n\n");
    ASSERT_EQ(service.Registrations().size(), 1u);
    const auto& r = service.Registrations()[0];
    EXPECT_EQ(r.user, "alice");
    EXPECT_EQ(r.name, "alice's Server");
    EXPECT_EQ(r.game, "Kelvra");
    EXPECT_EQ(r.groupId, 7);
    EXPECT_EQ(r.maxPlayers, 8);
    EXPECT_EQ(r.localAddress, "192.168.1.20");
    // The client block: 7 little-endian, then the "client" text.
    ASSERT_EQ(r.block.size(), 260u);
    // The explicit lengths matter: without them the string would end at the first zero byte. Ten
    // characters in the next check are the nine of "mode=coop" and its terminating zero.
    EXPECT_EQ(r.block.substr(0, 4), std::string("\x07\0\0\0", 4));
    EXPECT_EQ(r.block.substr(4, 10), std::string("mode=coop\0", 10));
    // The exit logged in again to unregister.
    EXPECT_EQ(service.RouterLogins(), 2);
    EXPECT_EQ(service.Unregistered(), std::vector<int32_t>{5001});
    // The order is checked too: 214 is the request sent by the exit, so it comes last.
    EXPECT_EQ(service.DedicatedRequests(), (std::vector<int>{217, 213, 214}));
    // The template was split into words first: the session name is one
    // argument; the port is 0 before the registration.
    EXPECT_EQ(Args(), std::filesystem::canonical(app.path + "/bin").string() + "\n-port\n0\n-name\nalice's Server\n");
    EXPECT_EQ(host.titles.back(), "Obranet dedicated server launcher.   Session name:  alice's Server");
    EXPECT_EQ(host.pauses, 1);
}

TEST_F(Loop, SecondRefusalEndsWithTheRoutersCode)
{
    // Both attempts are refused with 45. The service records refused attempts too, hence two
    // registrations below, but no session exists and so none is unregistered. The code reaches the
    // user as text while Run still returns 0.
    service.RefuseRegistrations(45, 2);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(service.Registrations().size(), 2u);
    EXPECT_NE(host.out.find("\n\nSentrel: Error\n - The session name specified is already taken"), std::string::npos)
        << host.out;
    EXPECT_TRUE(service.Unregistered().empty());
}

TEST_F(Loop, OneRefusalThenSuccess)
{
    // The first refusal is not reported as an error: the row of dots grows until the second
    // attempt succeeds. Two attempts are recorded, but only one session is there to unregister.
    service.RefuseRegistrations(13, 1);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(service.Registrations().size(), 2u);
    EXPECT_NE(host.out.find("Creating your game session............."), std::string::npos) << host.out;
    EXPECT_NE(host.out.find("Server died...\n"), std::string::npos);
    EXPECT_EQ(host.out.find("Error"), std::string::npos);
    EXPECT_EQ(service.Unregistered(), std::vector<int32_t>{5001});
}

TEST_F(Loop, NoGroups)
{
    // The second field is the id that a registration carries, 7 in the fixture's first group. With
    // -3 as the sole entry the launcher finds no group to use and never tries to register.
    service.SetDedicatedGroups("Kelvra", {{1, -3, "hidden", 0}});
    EXPECT_EQ(Run(), 0);
    EXPECT_NE(host.out.find(" - Could not find available groups.\n"), std::string::npos) << host.out;
    EXPECT_TRUE(service.Registrations().empty());
}

TEST_F(Loop, GivenIdIsTheGroup)
{
    // The service offers groups 7 and 9, so a registration with 44 shows that the given id is used
    // without being matched against that list.
    EXPECT_EQ(Run(OptUser | OptSession, [](ConfigInput& in) { in.session = "id=44 name=Night"; }), 0);
    ASSERT_EQ(service.Registrations().size(), 1u);
    EXPECT_EQ(service.Registrations()[0].groupId, 44);
    EXPECT_EQ(service.Registrations()[0].name, "Night");
}

TEST_F(Loop, RenamedSessionShowsTheNotice)
{
    // The service answers with another name than the one asked for. The launcher shows the new
    // name in the notice and keeps the requested one in m_previousSessionName.
    service.RenameNextSession("alice's Server 2");
    EXPECT_EQ(Run(), 0);
    EXPECT_NE(host.out.find("********************************** NOTICE *********************************\n"
                            "  The name taken for your game session was already used by someone else    \n"
                            "  Your game session will therefore be named \"alice's Server 2\"\n"),
              std::string::npos)
        << host.out;
    EXPECT_EQ(launcher->m_previousSessionName, "alice's Server");
}

TEST_F(Loop, SilenceIsACommunicationTimeout)
{
    service.SilenceDedicated(true);
    const int64_t start = host.now;
    // The time-out's code becomes the exit code, unlike a refusal by the router, where Run returns
    // 0.
    EXPECT_EQ(Run(), 70);
    EXPECT_NE(host.out.find(" - Communication timeout.\n"), std::string::npos) << host.out;
    // Counted from the login request, not from the group request.
    EXPECT_GE(host.now - start, 30000);
    // The 500 ms are on the injected clock and leave room for the passes before the login and for
    // the one that notices the time-out.
    EXPECT_LT(host.now - start, 30000 + 500);
}

// A login answer without the address list calls no callback: the launcher
// is not logged in and ends with the time-out, counted from the login.
TEST_F(Loop, LoginAnswerWithoutAddressIsNoAnswer)
{
    service.AnswerLoginsBare(true);
    const int64_t start = host.now;
    EXPECT_EQ(Run(), 70);
    EXPECT_NE(host.out.find("Login to the router as user alice...\n\nSentrel: Error\n - Communication timeout.\n"),
              std::string::npos)
        << host.out;
    EXPECT_EQ(host.out.find("success."), std::string::npos) << host.out;
    EXPECT_GE(host.now - start, 30000);
    EXPECT_TRUE(service.DedicatedRequests().empty()) << "no group request follows";
}

TEST_F(Loop, RouterEntryZeroDown)
{
    routerZeroDown = true;
    EXPECT_EQ(Run(), 0);
    // Comparing positions ties the retry to the first connection of the run; finding the text
    // somewhere would also accept a retry during the exit's login.
    EXPECT_EQ(host.out.find("Connecting to router...\nTrying again...ok.\nok.\nLogin to the router"),
              host.out.find("Connecting to router..."))
        << host.out;
    // The exit's login used entry 1, now entry 0.
    EXPECT_EQ(launcher->m_routers[0].port, service.RouterPort());
    EXPECT_EQ(service.Unregistered(), std::vector<int32_t>{5001});
}

TEST_F(Loop, BothRoutersDown)
{
    // The debug address serves both router entries, so the fallback meets the same dead port. One
    // "Trying again" is printed before the launcher gives up.
    EXPECT_EQ(Run(OptUser, [](ConfigInput& in) { in.routerDebug = "127.0.0.1:1"; }), 0);
    EXPECT_NE(host.out.find("Connecting to router...\nTrying again...\n\nSentrel: Error\n - Could not connect to "
                            "router.\n"),
              std::string::npos)
        << host.out;
}

TEST_F(Loop, LoginRefused)
{
    service.RefuseRouterLogins(13);
    EXPECT_EQ(Run(), 0);
    EXPECT_NE(host.out.find("alice...fail.\n\n\nSentrel: Error\n - Temporary database problem"), std::string::npos)
        << host.out;
}

// A drop while an answer is awaited: the answer cannot come, and the run
// ends with 62 at once.
TEST_F(Loop, DropWhileAwaitingEndsAtOnce)
{
    service.SilenceDedicated(true);
    bool dropped = false;
    host.onSleep = [&] {
        service.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        service.Pump();
        // Waiting for a recorded request makes sure the login is over and the launcher is waiting
        // for an answer. An earlier drop would test the login instead.
        if (!dropped && !service.DedicatedRequests().empty()) {
            service.DropAll();
            dropped = true;
        }
    };
    int64_t droppedAt = 0;
    // Takes a copy because the next assignment replaces the hook; calling host.onSleep from inside
    // the new one would recurse without end.
    const auto pump = host.onSleep;
    host.onSleep = [&] {
        pump();
        // Only the first pass after the drop sets the time, so the limit below is measured from
        // the drop and not from the start of the run.
        if (dropped && !droppedAt) droppedAt = host.now;
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(dropped);
    EXPECT_FALSE(launcher->m_state & LoggedIn);
    EXPECT_NE(host.out.find("\n\nSentrel: Error\n - Could not connect to router.\n"), std::string::npos) << host.out;
    EXPECT_EQ(host.out.find("Communication timeout"), std::string::npos) << host.out;
    EXPECT_LT(host.now - droppedAt, 1000) << "a pass or two, not the 30-second time-out";
}

// A router that closes the connection as soon as the login is sent.
TEST_F(Loop, ARouterThatClosesAtOnceIsReportedSo)
{
    host.onSleep = [&] {
        // Before the service reads the login: its connection just closes.
        if (launcher && (launcher->m_state & LoginSent)) service.DropAll();
        service.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const int64_t start = host.now;
    EXPECT_EQ(Run(), 0);
    EXPECT_NE(host.out.find("Login to the router as user alice...\n\nSentrel: Error\n - Could not connect to router.\n"),
              std::string::npos)
        << host.out;
    EXPECT_LT(host.now - start, 1000);
}

// A stop (Ctrl-C) that also ends the service: the exit's reconnection
// fails, so no answer can come and the wait ends at once.
TEST_F(Loop, AStopThatAlsoEndsTheServiceDoesNotWaitForIt)
{
    // exec puts sleep in place of the shell, so the process the launcher tracks is the one that
    // has to be stopped.
    Server("#!/bin/sh\nexec sleep 30\n");
    int64_t stopAt = 0;
    host.onSleep = [&] {
        service.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        service.Pump();
        if (!stopAt && (launcher->m_state & ServerRunning)) {
            // The exit logs in again before it unregisters, so this port makes that login fail.
            // Entry 1 still points at the service; the empty list of unregistered sessions below
            // shows that the exit did not get through by that way.
            launcher->m_routers[0].port = 1; // the service is gone
            host.stop = true;
            stopAt = host.now;
        }
    };
    EXPECT_EQ(Run(), 0);
    ASSERT_NE(stopAt, 0);
    EXPECT_LT(host.now - stopAt, 1000) << "not the 12-second wait";
    // A single spinner character between the message and the closing line breaks: the wait ended
    // at its first step.
    EXPECT_NE(host.out.find("\nWait while exiting application -\b\n\n"), std::string::npos) << host.out;
    EXPECT_FALSE(launcher->m_process.IsRunning());
    EXPECT_TRUE(service.Unregistered().empty());
}

TEST_F(Loop, ExitWaitEndsAfterTwelveSeconds)
{
    // The server's own exit status of 3 is not passed on; Run returns 0 all the same.
    Server("#!/bin/sh\nexit 3\n");
    int64_t exitStart = 0;
    host.onSleep = [&] {
        service.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        service.Pump();
        // Silence starts only once the server has died. Any earlier and the registration would go
        // unanswered, and the run would end before the exit wait being tested.
        if (!exitStart && launcher->m_state & ServerDied) {
            service.SilenceDedicated(true); // 214 gets no answer
            exitStart = host.now;
        }
    };
    EXPECT_EQ(Run(), 0);
    ASSERT_NE(exitStart, 0);
    EXPECT_GE(host.now - exitStart, 12000);
    EXPECT_LT(host.now - exitStart, 12000 + 1000);
    // Each backspace lets the next character overwrite the last, so the spinner goes through four
    // shapes and starts again at the dash.
    EXPECT_NE(host.out.find("\nWait while exiting application -\b\\\b|\b/\b-\b"), std::string::npos);
    // The request was sent, yet no session was unregistered: the wait ran out without an answer.
    EXPECT_EQ(service.DedicatedRequests().back(), 214);
    EXPECT_TRUE(service.Unregistered().empty());
}

TEST_F(Loop, StopSignalStopsTheServerAndUnregisters)
{
    Server("#!/bin/sh\nexec sleep 30\n");
    host.onSleep = [&] {
        service.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        service.Pump();
        // The server starts only after the registration succeeded, so by now there is a session
        // for the exit to unregister.
        if (launcher->m_state & ServerRunning) host.stop = true;
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(launcher->m_process.IsRunning());
    EXPECT_EQ(launcher->m_process.Child().Signal(), SIGTERM);
    EXPECT_EQ(service.Unregistered(), std::vector<int32_t>{5001});
    // An end that the launcher brought about itself is not announced as a death of the server.
    EXPECT_EQ(host.out.find("Server died"), std::string::npos);
}

TEST_F(Loop, ObraneGameLeavesTheServerRunning)
{
    // This game type changes the course of the run: the server is started with values from the
    // registration, the client block stays empty, and the launcher returns without stopping the
    // server or unregistering the session.
    Write("Core/Games.ini", "[Game-Kelvra]\nGameType=Oberane\nVersion=1\nMaxPlayers=8\n");
    Write("dedicated/Kelvra.ini", "[Dedicated-Kelvra]\ncmdline=-port %GAMEPORT% -id %SESSIONID% -n %SESSIONNAME%\n");
    Server("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$PWD/args.txt\"\nexec sleep 30\n");
    services.registry["SOFTWARE\\Oberane\\Tessary Games\\Kelvra|dedicatedexec"] = app.path + "/bin/kelvra_server";
    EXPECT_EQ(Run(), 0);
    ASSERT_TRUE(launcher->m_process.IsRunning());
    EXPECT_TRUE(service.Unregistered().empty());
    ASSERT_EQ(service.Registrations().size(), 1u);
    EXPECT_TRUE(service.Registrations()[0].block.empty());
    // After the registration: its port and session id.
    for (int i = 0; i < 200 && Args().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Port 27015 and id 5001 come from the service's answer. In the first test the command line
    // was built before the registration and the port was 0.
    EXPECT_EQ(Args(), "-port\n27015\n-id\n5001\n-n\nalice's Server\n");
    // Run left the server alive, so the test has to stop it; otherwise the sleep would go on for
    // up to 30 seconds.
    launcher->m_process.Stop();
}
} // namespace
