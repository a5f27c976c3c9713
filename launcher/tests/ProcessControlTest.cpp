// The server step with fake servers: what they receive, and how their end
// shows on the console.
#include "ConfigFixture.h"

#include <signal.h>

#include <thread>

using namespace launcher;

namespace {
struct ServerCase {
    const char* name;
    const char* script;
    uint32_t options;
    std::vector<bool> shows; // console hide and show requests
    int signal;              // that ended the server, 0: its own exit
    int stepMs;              // the loop clock's step per 2 ms of real time
};
std::ostream& operator<<(std::ostream& os, const ServerCase& c) { return os << c.name; }

class ServerStep : public ConfigFixture, public ::testing::WithParamInterface<ServerCase> {
public:
    // Runs the step as the loop does (2 ms real a pass) until it ends; the
    // passes taken. After `releaseAt` passes it makes the file "go" in the
    // server's folder, which a late server waits for: its end comes after
    // that many passes of the loop's clock however slow the machine is.
    int Watch(CLauncher& l, int stepMs, int releaseAt)
    {
        int passes = 0;
        while (l.ServerStep() && passes < 20000) {
            host.now += stepMs;
            if (passes == releaseAt) Write("bin/go", "");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++passes;
        }
        return passes;
    }
};

constexpr const char* kLate = "while [ ! -e go ]; do sleep 0.01; done";

TEST_P(ServerStep, EndsWithServerDied)
{
    Write("bin/kelvra_server", std::string("#!/bin/sh\n") + GetParam().script + "\n");
    CLauncher l(host, services);
    l.m_state = Registered;
    l.m_options = GetParam().options;
    l.m_process.SetReady(true);
    l.m_process.SetExecutable(app.path + "\\bin\\kelvra_server");
    Watch(l, GetParam().stepMs, 80);
    EXPECT_EQ(host.out, "Starting server...ok.\nServer died...\n");
    EXPECT_EQ(l.m_state, Registered | ServerDied);
    EXPECT_EQ(l.m_error.Code(), 14);
    EXPECT_EQ(host.shows, GetParam().shows);
    EXPECT_TRUE(l.m_windowVisible);
    EXPECT_EQ(l.m_process.Child().Signal(), GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ServerStep,
    // Early ends get a slow clock (30 s is 6 s of real passes), late ones the
    // loop's 500 ms passes and end once released (80 passes are 40 s).
    ::testing::Values(ServerCase{"Early", "exit 0", 0, {}, 0, 10},
                      ServerCase{"Late", kLate, 0, {false, true}, 0, 500},
                      ServerCase{"LateNoHide", kLate, OptNoHide, {}, 0, 500},
                      ServerCase{"Crash", "kill -SEGV $$", 0, {}, SIGSEGV, 10}),
    [](const ::testing::TestParamInfo<ServerCase>& i) { return std::string(i.param.name); });

TEST_F(ConfigFixture, ServerGetsItsWordsAndItsFolder)
{
    Write("bin/kelvra_server", "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$#\" \"$@\" > \"$PWD/args.txt\"\n");
    CLauncher l(host, services);
    l.m_state = Registered;
    l.m_process.SetReady(true);
    l.m_process.SetExecutable(app.path + "\\bin\\kelvra_server");
    l.m_process.SetArguments({"-name", "Bob's $(id) Server", ""});
    ASSERT_TRUE(l.ServerStep());
    while (l.m_process.IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(app.path + "/bin/args.txt");
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(all, std::filesystem::canonical(app.path + "/bin").string() + "\n3\n-name\nBob's $(id) Server\n\n");
}

TEST_F(ConfigFixture, ServerThatCannotStart)
{
    CLauncher l(host, services);
    l.m_state = Registered;
    l.m_process.SetExecutable(app.path + "/bin/kelvra_server");
    EXPECT_FALSE(l.ServerStep()); // not ready: the router was never contacted
    EXPECT_EQ(l.m_error.Code(), 66);
    l.m_process.SetReady(true);
    l.m_process.SetExecutable(app.path + "/bin/missing");
    EXPECT_FALSE(l.ServerStep());
    EXPECT_EQ(l.m_error.Code(), 66);
    EXPECT_EQ(host.out, "Starting server...Starting server...");
    EXPECT_FALSE(l.m_state & ServerRunning);
    // Not registered: nothing to do.
    l.m_state = 0;
    EXPECT_TRUE(l.ServerStep());
}

TEST_F(ConfigFixture, ServerThatIgnoresTermIsKilled)
{
    Write("bin/kelvra_server", "#!/bin/sh\ntrap '' TERM\nexec sleep 30\n");
    CLauncher l(host, services);
    l.m_state = Registered;
    l.m_process.SetReady(true);
    l.m_process.SetExecutable(app.path + "/bin/kelvra_server");
    ASSERT_TRUE(l.ServerStep());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(l.m_process.IsRunning());
    l.m_process.StopIfRunning();
    EXPECT_FALSE(l.m_process.IsRunning());
    EXPECT_EQ(l.m_process.Child().Signal(), SIGKILL);
}
} // namespace
