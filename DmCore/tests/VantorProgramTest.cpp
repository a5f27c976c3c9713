// The client program itself, headless, against the loopback test service:
// it logs in from its command line, reaches the button bar, and a quit
// signal ends it as the person's Exit does (a log-off, exit code 0). With
// the games catalogue served (as script/run-friends serves it) no message
// box stops it on the way; without, the failed download's box is told.
// On damaged copies of its per-user files it names what it refuses.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CorvaneBuildPaths.h"
#include "testservice/clTestService.h"
#include "testsupport/LoopbackHttp.h"
#include "testsupport/TempFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The environment of the child: ours, without a display, its home its own.
std::vector<std::string> ChildEnvironment(const std::string& home)
{
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        for (const char* drop : {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "CORVANE_HOME=", "APPDATA="})
            if (v.rfind(drop, 0) == 0) goto skip;
        out.push_back(v);
    skip:;
    }
    out.push_back("CORVANE_HOME=" + home);
    return out;
}

struct Child {
    pid_t pid = -1;
    int output = -1; // its standard error, not blocking
    std::string text;

    void Read()
    {
        char buffer[4096];
        for (ssize_t n; output >= 0 && (n = read(output, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
    }
};

Child Spawn(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& folder)
{
    Child c;
    int fds[2];
    if (pipe(fds) != 0) return c;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (posix_spawn(&c.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    c.output = fds[0];
    return c;
}

struct Case {
    const char* name;
    bool passwordFile;
    int signal;
    bool gamesData; // the catalogue is served where "Tq.ini" says
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class VantorProgram : public ::testing::TestWithParam<Case> {};

TEST_P(VantorProgram, LogsInHeadlessAndLogsOffOnAQuitSignal)
{
    const Case& c = GetParam();
    testsupport::TempFolder home("vantor-headless");
    clTestService service;
    ASSERT_TRUE(service.Start());
    testsupport::LoopbackHttp http;
    std::string catalogue;
    fs::create_directories(home.path + "/data/Core");
    {
        std::ofstream ini(home.path + "/data/Core/Tq.ini");
        ini << "[Servers]\r\nRouterIP0=127.0.0.1\r\nRouterPort0=" << service.RouterPort() << "\r\n";
        if (c.gamesData) {
            std::ifstream sample(std::string(VANTOR_SAMPLE_DIR) + "/Core/Games.ini", std::ios::binary);
            catalogue.assign(std::istreambuf_iterator<char>(sample), {});
            ASSERT_FALSE(catalogue.empty());
            http.Set("/gamesdata/config/1.0/Games.ini", {200, "", catalogue});
            ini << "[Games]\r\nVantorGamesDataURL=" << http.Url("/gamesdata/") << "\r\n";
        }
    }
    const std::vector<std::string> env = ChildEnvironment(home.path);
    const std::string folder = fs::path(VANTOR_PROGRAM).parent_path().string();
    {
        Child reg = Spawn(VANTOR_REGISTER, {VANTOR_CENRICK, VANTOR_HEARTHEN}, env, folder);
        ASSERT_GT(reg.pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(reg.pid, &status, 0), reg.pid);
        close(reg.output);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::string> args{"+user", "alice"};
    if (c.passwordFile) {
        const std::string file = home.path + "/password";
        std::ofstream(file) << "secret\n";
        args.insert(args.end(), {"+pswdfile", file});
    } else {
        args.insert(args.end(), {"+pswd", "secret"});
    }
    Child vantor = Spawn(VANTOR_PROGRAM, args, env, folder);
    ASSERT_GT(vantor.pid, 0);
    // Bounds, not waits: a two-core machine busy with sanitized tests took
    // over 20 s to start the client, which here takes about 2.
    constexpr int kBoundSeconds = 90;
    auto serveUntil = [&](auto done, int seconds) {
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        while (!done() && Clock::now() < until) {
            service.Pump();
            vantor.Read();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };
    const bool in = serveUntil(
        [&] {
            return service.IsLoggedIn("alice") && vantor.text.find("Vantor: logged in as alice") != std::string::npos;
        },
        kBoundSeconds);
    EXPECT_TRUE(in) << vantor.text;
    EXPECT_EQ(service.LastPassword(), "secret");
    EXPECT_EQ(vantor.text.find("could not be downloaded") == std::string::npos, c.gamesData) << vantor.text;
    if (c.gamesData) {
        const std::vector<std::string> requests = http.Requests();
        EXPECT_EQ(requests, std::vector<std::string>{"GET /gamesdata/config/1.0/Games.ini HTTP/1.1"});
        std::ifstream got(home.path + "/data/Core/Games.ini", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(got), {}), catalogue);
    }

    kill(vantor.pid, c.signal);
    int status = -1;
    bool reaped = false;
    const bool ended = serveUntil(
        [&] { return reaped || (reaped = waitpid(vantor.pid, &status, WNOHANG) == vantor.pid); }, kBoundSeconds);
    if (!ended) {
        kill(vantor.pid, SIGKILL);
        waitpid(vantor.pid, &status, 0);
    }
    vantor.Read();
    close(vantor.output);
    ASSERT_TRUE(ended) << vantor.text;
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << vantor.text;
    EXPECT_NE(vantor.text.find("Vantor: logged off"), std::string::npos) << vantor.text;
    // The log-off closed the session: the service lets the player go.
    EXPECT_TRUE(serveUntil([&] { return !service.IsLoggedIn("alice"); }, 5));
}

INSTANTIATE_TEST_SUITE_P(Signals, VantorProgram,
                         ::testing::Values(Case{"PasswordSwitchSigterm", false, SIGTERM, false},
                                           Case{"PasswordFileSigint", true, SIGINT, false},
                                           Case{"GamesDataServedSigterm", true, SIGTERM, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The client on damaged copies of the per-user files it reads as it starts
// (a table: file x cut, flip, random, oversize, trailing bytes). A file with
// a byte no text holds, or one past the profile bound, is named by the path
// where it lies and left as it is; a cut or a changed first byte leaves a
// text a profile may hold, read as it stands, with none of its lines lost.
// The friends queue with bob ("alice%25bob.q"), read by the friends window
// as bob's entry comes in, is named when damaged and its bytes kept aside;
// so is alice's history of notices ("alice%.his") when a notice from the
// service is appended to it, which then reads to its end with the notices
// that were whole before the damage and the new one.
// Every case logs in and a quit signal ends the client with exit code 0.
struct DamageCase {
    const char* file; // below the home's "data"
    const char* kind;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.file << ' ' << c.kind; }

class VantorDamagedFiles : public ::testing::TestWithParam<DamageCase> {};

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Damaged(const std::string& bytes, const std::string& kind)
{
    std::mt19937 random{std::random_device{}()};
    auto noise = [&](size_t n) {
        std::string out(n, '\0');
        for (char& c : out) c = static_cast<char>(random() & 0xFF);
        return out;
    };
    if (kind == "cut") return bytes.substr(0, bytes.size() / 2);
    if (kind == "flip") return static_cast<char>(bytes[0] ^ 0xFF) + bytes.substr(1);
    if (kind == "random") return noise(bytes.size());
    if (kind == "oversize") return bytes + std::string(30u << 20, ' ');
    return bytes + noise(20u << 20); // trailing
}

// What the profile reader refuses: a byte no text holds, or past 16 MiB.
bool Refused(const std::string& bytes)
{
    if (bytes.size() > (16u << 20)) return true;
    for (unsigned char c : bytes)
        if (c < 0x20 && (c < 0x09 || c > 0x0D) && c != 0x1A) return true;
    return false;
}

// The queue of pages alice has not read from bob, in its archive form: the
// id, the count, the pager class in full and its one object.
std::string QueueWithOnePage()
{
    std::string out;
    auto u8 = [&](uint32_t v) { out += static_cast<char>(v & 0xFF); };
    auto u16 = [&](uint32_t v) { u8(v), u8(v >> 8); };
    auto u32 = [&](uint32_t v) { u16(v), u16(v >> 16); };
    auto text = [&](const std::string& t) { u8(uint32_t(t.size())), out += t; };
    text("alice%bob");
    u16(1);
    const std::string pager = "CMessageTqNetInPager";
    u16(0xFFFF), u16(1), u16(uint32_t(pager.size()));
    out += pager;
    u32(31), u32(1700000000), text("bob"), text("see you at eight"), text("");
    return out;
}

// What the queue reader reports: anything but the whole queue and its end.
bool QueueRefused(const std::string& bytes) { return bytes != QueueWithOnePage(); }

// A history file's records as its format holds them: the header text, the
// count, then id, time, direction, kind, friend and text each.
struct HistoryEvent {
    uint32_t id = 0, time = 0, direction = 0, kind = 0;
    std::string friendName, text;
    bool operator==(const HistoryEvent&) const = default;
};

void PutHistoryU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

std::string HistoryBytes(const std::vector<HistoryEvent>& events)
{
    std::string out = std::string("\x16ListCtrl - StoreObject", 23);
    PutHistoryU32(out, static_cast<uint32_t>(events.size()));
    for (const HistoryEvent& e : events) {
        for (uint32_t v : {e.id, e.time, e.direction, e.kind}) PutHistoryU32(out, v);
        out += static_cast<char>(e.friendName.size()) + e.friendName;
        out += static_cast<char>(e.text.size()) + e.text;
    }
    return out;
}

// The records of a file written as HistoryBytes writes (short texts); false
// unless the header, the count and the records end exactly at the file's end.
bool ParseHistory(const std::string& bytes, std::vector<HistoryEvent>& events)
{
    events.clear();
    size_t at = 27;
    if (bytes.size() < at || bytes.compare(0, 23, std::string("\x16ListCtrl - StoreObject", 23)) != 0) return false;
    auto u32 = [&](uint32_t& v) {
        if (bytes.size() - at < 4) return false;
        v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + size_t(i)]);
        at += 4;
        return true;
    };
    auto text = [&](std::string& t) {
        if (bytes.size() - at < 1 || static_cast<unsigned char>(bytes[at]) == 0xFF) return false;
        const size_t n = static_cast<unsigned char>(bytes[at++]);
        if (bytes.size() - at < n) return false;
        t = bytes.substr(at, n);
        at += n;
        return true;
    };
    uint32_t count = 0;
    at = 23;
    if (!u32(count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        HistoryEvent e;
        if (!u32(e.id) || !u32(e.time) || !u32(e.direction) || !u32(e.kind) || !text(e.friendName) || !text(e.text))
            return false;
        events.push_back(e);
    }
    return at == bytes.size();
}

// What the service told alice before: system pages (kind 35) have no friend,
// so they are kept in "alice%.his"; her profile's "LastEventId" is 2.
const std::vector<HistoryEvent> kNoticesBefore = {{1, 1700000000, 0, 35, "", "maintenance at midnight"},
                                                  {2, 1700000600, 0, 35, "", "maintenance is over"}};
constexpr const char* kNotice = "the service restarts at noon";

// The events of the history before the damage still whole in the damaged bytes.
size_t HistoryEventsKept(const std::string& damaged)
{
    const std::string whole = HistoryBytes(kNoticesBefore);
    size_t same = 0;
    while (same < whole.size() && same < damaged.size() && whole[same] == damaged[same]) ++same;
    if (same < 27) return 0;
    size_t kept = 0;
    for (size_t end = 27; kept < kNoticesBefore.size(); ++kept) {
        end += HistoryBytes({kNoticesBefore[kept]}).size() - 27;
        if (end > same) break;
    }
    return kept;
}

TEST_P(VantorDamagedFiles, NamesWhatItRefusesAndLosesNothing)
{
    const DamageCase& c = GetParam();
    testsupport::TempFolder home("vantor-damaged");
    clTestService service;
    ASSERT_TRUE(service.Start());
    fs::create_directories(home.path + "/data/Core/Profiles");
    std::ofstream(home.path + "/data/Core/Tq.ini")
        << "[Servers]\r\nRouterIP0=127.0.0.1\r\nRouterPort0=" << service.RouterPort() << "\r\n";
    std::ofstream(home.path + "/data/Core/Tq.cfg", std::ios::binary)
        << "[Preferences]\r\nlanguage=english\r\nSplash=1\r\nSavePasswordState=0\r\nNot-Disconnected=0\r\n"
           "LastUserNick=alice\r\nUseExtIp=1\r\n";
    std::ofstream(home.path + "/data/Core/Profiles/alice.cfg", std::ios::binary)
        << "[Profile]\r\nAutoConnect=1\r\nAutoReconnect=1\r\nAlwaysOnTop=0\r\nStatus=1\r\nLastEventId=2\r\n";
    // bob is alice's friend: his entry reads their queue as the list comes in.
    service.SetFriends("alice", {{"bob", "Friends", 0}});
    fs::create_directories(home.path + "/data/Core/q");
    std::ofstream(home.path + "/data/Core/q/alice%25bob.q", std::ios::binary) << QueueWithOnePage();
    std::ofstream(home.path + "/data/Core/q/alice%.his", std::ios::binary) << HistoryBytes(kNoticesBefore);
    const std::string path = home.path + "/data/" + c.file;
    const bool queue = fs::path(path).extension() == ".q";
    const bool history = fs::path(path).extension() == ".his";
    // Every player file but the damaged one, as it was.
    std::vector<std::pair<std::string, std::string>> others;
    for (const auto& e : fs::recursive_directory_iterator(home.path + "/data"))
        if (e.is_regular_file() && e.path() != path) others.emplace_back(e.path().string(), Slurp(e.path().string()));
    const std::string damaged = Damaged(Slurp(path), c.kind);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
    // Every damage leaves a history its reader cannot read to the end.
    const bool refused = queue ? QueueRefused(damaged) : history ? damaged != HistoryBytes(kNoticesBefore) : Refused(damaged);

    const std::vector<std::string> env = ChildEnvironment(home.path);
    const std::string folder = fs::path(VANTOR_PROGRAM).parent_path().string();
    {
        Child reg = Spawn(VANTOR_REGISTER, {VANTOR_CENRICK, VANTOR_HEARTHEN}, env, folder);
        ASSERT_GT(reg.pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(reg.pid, &status, 0), reg.pid);
        close(reg.output);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    {
        // The friends plug-in, whose window ("-f") lists bob and reads their queue.
        Child reg = Spawn(VANTOR_REGISTER, {VANTOR_DMPLUGIN, VANTOR_CORDELINE}, env, folder);
        ASSERT_GT(reg.pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(reg.pid, &status, 0), reg.pid);
        close(reg.output);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string password = home.path + "/password";
    std::ofstream(password) << "secret\n";
    Child vantor = Spawn(VANTOR_PROGRAM, {"+user", "alice", "+pswdfile", password, "-f"}, env, folder);
    ASSERT_GT(vantor.pid, 0);
    constexpr int kBoundSeconds = 90;
    auto serveUntil = [&](auto done, int seconds) {
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        while (!done() && Clock::now() < until) {
            service.Pump();
            vantor.Read();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };
    EXPECT_TRUE(serveUntil([&] { return vantor.text.find("Vantor: logged in as alice") != std::string::npos; },
                           kBoundSeconds))
        << vantor.text;
    // The friends window reads the queue once bob's entry comes in.
    if (queue && refused) {
        EXPECT_TRUE(serveUntil([&] { return vantor.text.find(path + " is damaged") != std::string::npos; },
                               kBoundSeconds))
            << vantor.text.substr(0, 3000);
    }
    // A notice from the service, once the friends window (whose history
    // records it) has asked for the list, is appended to alice's history.
    std::vector<HistoryEvent> events;
    if (history) {
        EXPECT_TRUE(serveUntil([&] { return service.FriendListRequests() > 0; }, kBoundSeconds)) << vantor.text;
        service.SendSystemPages(1, kNotice);
        EXPECT_TRUE(serveUntil(
            [&] {
                std::error_code error;
                return fs::file_size(path, error) < (1u << 20) && !error && ParseHistory(Slurp(path), events) &&
                       !events.empty() && events.back().text == kNotice;
            },
            kBoundSeconds))
            << vantor.text.substr(0, 3000);
    }
    kill(vantor.pid, SIGTERM);
    int status = -1;
    bool reaped = false;
    const bool ended = serveUntil(
        [&] { return reaped || (reaped = waitpid(vantor.pid, &status, WNOHANG) == vantor.pid); }, kBoundSeconds);
    if (!ended) {
        kill(vantor.pid, SIGKILL);
        waitpid(vantor.pid, &status, 0);
    }
    vantor.Read();
    close(vantor.output);
    ASSERT_TRUE(ended) << vantor.text;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << vantor.text;
    const std::string after = Slurp(path);
    // The client adds its keys to its two settings files; no other file changes.
    for (const auto& [other, bytes] : others) {
        if (other.find("/Core/Profiles/") == std::string::npos && other.find("Tq.cfg") == std::string::npos) {
            EXPECT_TRUE(Slurp(other) == bytes) << other << " changed";
        }
    }
    if (history) {
        // The events that read before the damage, then the notice; the
        // damaged bytes named where they lie and kept aside whole.
        ASSERT_TRUE(ParseHistory(after, events)) << "the history does not read to its end: " << after.size() << " bytes";
        const size_t kept = HistoryEventsKept(damaged);
        ASSERT_EQ(events.size(), kept + 1);
        for (size_t i = 0; i < kept; ++i) EXPECT_EQ(events[i], kNoticesBefore[i]) << i;
        EXPECT_EQ(events.back().kind, 35u);
        EXPECT_EQ(events.back().friendName, "");
        EXPECT_EQ(events.back().text, kNotice);
        EXPECT_GT(events.back().id, kept ? events[kept - 1].id : 0u);
        EXPECT_EQ(vantor.text.find(path + " is damaged") != std::string::npos, refused) << vantor.text.substr(0, 3000);
        EXPECT_NE(vantor.text.find("its bytes are kept in " + path + ".damaged"), std::string::npos)
            << vantor.text.substr(0, 3000);
        const std::string aside = Slurp(path + ".damaged");
        EXPECT_TRUE(aside == damaged) << "the damaged history was not kept: " << aside.size() << " bytes";
    } else if (queue) {
        // A damaged queue is named where it lies and its bytes are kept aside.
        EXPECT_EQ(vantor.text.find(path + " is damaged") != std::string::npos, refused) << vantor.text.substr(0, 3000);
        if (refused) {
            EXPECT_NE(vantor.text.find("its bytes are kept in " + path + ".damaged"), std::string::npos)
                << vantor.text.substr(0, 3000);
            const std::string aside = Slurp(path + ".damaged");
            EXPECT_TRUE(aside == damaged) << "the damaged queue was not kept: " << aside.size() << " bytes";
        }
    } else if (refused) {
        EXPECT_NE(vantor.text.find("ini: " + path + " is "), std::string::npos) << vantor.text.substr(0, 2000);
        EXPECT_TRUE(after == damaged) << "the damaged file changed: " << after.size() << " bytes";
    } else {
        // Read as text: the client may add its keys, but every line stays.
        size_t start = 0;
        for (size_t end; (end = damaged.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_NE(after.find(damaged.substr(start, end + 1 - start)), std::string::npos)
                << "a line was lost: " << damaged.substr(start, end - start);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, VantorDamagedFiles,
    ::testing::ValuesIn([] {
        std::vector<DamageCase> cases;
        for (const char* file : {"Core/Tq.cfg", "Core/Profiles/alice.cfg", "Core/q/alice%25bob.q", "Core/q/alice%.his"})
            for (const char* kind : {"cut", "flip", "random", "oversize", "trailing"}) cases.push_back({file, kind});
        return cases;
    }()),
    [](const auto& info) {
        std::string s = std::string(info.param.file) + "_" + info.param.kind;
        for (char& ch : s)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

} // namespace
