// The connect workers: which services "SelectArena" connects, the first
// worker to end deciding the outcome, stops, and the bounded wait.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Mirrendel/LobbyConnect.h"
#include "registry/Registry.h"
#include "sync/Sync.h"

namespace {

using mirrendel::CLobbyConnectWorker;

// Drives the connect workers with scripted attempts instead of real logins. ArenaWorkerModes turns
// a "SelectArena" value into two modes, two workers start with them, and WaitForFirstWorker tells
// which one ended first, or -1 when the time runs out. The fake attempts log their calls from the
// worker threads into a shared, locked list that the test reads once the workers are stopped.
// Further tests cover idle and early-stopped workers, the thread base class and the registry read
// that supplies the value.
enum class Does { Succeed, Fail, HangUntilStop };

// Two worker threads can append at the same moment, hence the lock.
struct Calls {
    std::mutex lock;
    std::vector<std::pair<int, std::string>> made;
};

mirrendel::LobbyConnectCall Fake(Does does, std::shared_ptr<Calls> calls)
{
    // Captured by value, so the function a worker keeps owns a share of the log and doesn't depend
    // on Fake's arguments.
    return [does, calls](int mode, const std::string& text, std::string& error, HANDLE stop) {
        {
            // Logged before the outcome is played, so an attempt that hangs is on record too. The
            // inner scope frees the lock before the wait below; otherwise a hanging worker would
            // block the other one's attempt.
            std::lock_guard<std::mutex> hold(calls->lock);
            calls->made.emplace_back(mode, text);
        }
        switch (does) {
        case Does::Succeed: return true;
        case Does::Fail: error = "Error.SessionLoginFailed"; return false;
        case Does::HangUntilStop:
            // No timeout here: the attempt ends when its worker is stopped and not before.
            WaitForSingleObject(stop, INFINITE);
            error = "TqNet.Error.SessionLoginTimedOut";
            return false;
        }
        return false;
    };
}

struct ArenaCase {
    const char* name;
    DWORD selectArena;
    int modeA, modeB;
    Does a, b;
    DWORD timeoutMs;
    // Index of the worker that ends first, or -1 for none in time; with -1 the two fields below
    // aren't compared.
    int first;
    bool firstFailed;
    const char* firstError;
};

class LobbyConnectTest : public ::testing::TestWithParam<ArenaCase> {};

TEST_P(LobbyConnectTest, TheFirstWorkerToEndDecides)
{
    const ArenaCase& c = GetParam();
    const auto modes = mirrendel::ArenaWorkerModes(c.selectArena);
    EXPECT_EQ(modes.first, c.modeA) << c.name;
    EXPECT_EQ(modes.second, c.modeB) << c.name;
    auto calls = std::make_shared<Calls>();
    {
        CLobbyConnectWorker a(modes.first, "KELVRA", Fake(c.a, calls));
        CLobbyConnectWorker b(modes.second, "KELVRA", Fake(c.b, calls));
        ASSERT_TRUE(a.Begin());
        ASSERT_TRUE(b.Begin());
        const int first = mirrendel::WaitForFirstWorker(a, b, c.timeoutMs);
        ASSERT_EQ(first, c.first) << c.name;
        if (first >= 0) {
            const CLobbyConnectWorker& w = first == 0 ? a : b;
            EXPECT_EQ(w.Failed(), c.firstFailed) << c.name;
            EXPECT_EQ(w.GetError(), c.firstError) << c.name;
        }
        // Leaving the scope stops both: a hanging attempt ends on the stop event.
    }
    // Both workers are gone by now, so the list is complete.
    std::lock_guard<std::mutex> hold(calls->lock);
    for (const auto& [mode, text] : calls->made) {
        EXPECT_TRUE(mode == c.modeA || mode == c.modeB) << c.name;
        EXPECT_NE(mode, CLobbyConnectWorker::kIdle) << c.name; // an idle worker never connects
        EXPECT_EQ(text, "KELVRA");
    }
}

constexpr int S = CLobbyConnectWorker::kSessionService, L = CLobbyConnectWorker::kLobbyService,
              I = CLobbyConnectWorker::kIdle;
// With value 2 both services are tried: in "both_lobby_first" the session attempt hangs and the
// lobby one succeeds, so the answer is 1. A failure decides just as a success does. For value 0
// the second worker is idle and its Does::Succeed never plays; in the last row neither worker ends
// within 150 ms, which gives -1.
const ArenaCase kArenas[] = {
    {"session_alone", 0, S, I, Does::Succeed, Does::Succeed, 5000, 0, false, ""},
    {"lobby_alone_failing", 1, L, I, Does::Fail, Does::Succeed, 5000, 0, true, "Error.SessionLoginFailed"},
    {"both_lobby_first", 2, S, L, Does::HangUntilStop, Does::Succeed, 5000, 1, false, ""},
    {"both_session_fails_first", 2, S, L, Does::Fail, Does::HangUntilStop, 5000, 0, true, "Error.SessionLoginFailed"},
    {"any_other_value_is_both", 7, S, L, Does::HangUntilStop, Does::Fail, 5000, 1, true, "Error.SessionLoginFailed"},
    {"nothing_ends_in_time", 0, S, I, Does::HangUntilStop, Does::Succeed, 150, -1, false, ""},
};
INSTANTIATE_TEST_SUITE_P(SelectArena, LobbyConnectTest, ::testing::ValuesIn(kArenas),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LobbyConnectWorkerTest, AnIdleWorkerEndsOnlyWhenStoppedAndCountsAsFailed)
{
    auto calls = std::make_shared<Calls>();
    CLobbyConnectWorker idle(CLobbyConnectWorker::kIdle, "KELVRA", Fake(Does::Succeed, calls));
    ASSERT_TRUE(idle.Begin());
    EXPECT_EQ(WaitForSingleObject(idle.GetDoneEvent(), 150), WAIT_TIMEOUT);
    idle.Stop();
    // A wait of 0 ms passes only if the event is already up, so Stop may not return before the
    // worker is done.
    EXPECT_EQ(WaitForSingleObject(idle.GetDoneEvent(), 0), WAIT_OBJECT_0);
    EXPECT_TRUE(idle.Failed());
    EXPECT_TRUE(calls->made.empty());
}

TEST(LobbyConnectWorkerTest, AStopBeforeTheFirstAttemptMakesNone)
{
    auto calls = std::make_shared<Calls>();
    CLobbyConnectWorker w(CLobbyConnectWorker::kSessionService, "KELVRA", Fake(Does::Succeed, calls));
    // The stop has to be remembered across Begin, which still succeeds; the thread then ends
    // without calling the attempt.
    w.Stop(); // not started: the done event is up from the start
    ASSERT_TRUE(w.Begin());
    EXPECT_EQ(WaitForSingleObject(w.GetDoneEvent(), 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(w.Failed());
    EXPECT_TRUE(calls->made.empty());
}

class ReturnsSeven : public mirrendel::CWorkerThread {
public:
    // Joined here and not left to the base class: Run is virtual, and the thread must be finished
    // before this derived part is destroyed.
    ~ReturnsSeven() override { JoinThread(); }
    DWORD Run() override { return 7; }
};

TEST(LobbyConnectWorkerTest, TheWorkerThreadRunsLowAndKeepsItsExitValue)
{
    ReturnsSeven t;
    ASSERT_TRUE(t.Start(false, true));
    // Read before ResumeThread lets the thread go on, while it can't have ended yet.
    EXPECT_EQ(GetThreadPriority(t.GetThreadHandle()), THREAD_PRIORITY_LOWEST);
    ResumeThread(t.GetThreadHandle());
    // The thread handle is signalled when the thread ends, so the exit value is read after Run has
    // returned.
    ASSERT_EQ(WaitForSingleObject(t.GetThreadHandle(), 5000), WAIT_OBJECT_0);
    EXPECT_EQ(t.GetExitValue(), 7u);
}

struct RegistryCase {
    bool present;
    DWORD type;
    DWORD value;
    DWORD read;
};

class SelectArenaReadTest : public ::testing::TestWithParam<RegistryCase> {};

TEST_P(SelectArenaReadTest, MissingOrMistypedReadsZero)
{
    const RegistryCase& c = GetParam();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary\\", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // The absent row deletes the value, so one left in the registry can't be read in its place.
    if (c.present)
        RegSetValueExA(key, "SelectArena", 0, c.type, reinterpret_cast<const BYTE*>(&c.value), sizeof c.value);
    else
        RegDeleteValueA(key, "SelectArena");
    EXPECT_EQ(mirrendel::ReadSelectArena(), c.read);
    // Removes the value for the next row; the key itself stays. A failed EXPECT_EQ doesn't return,
    // so this runs in that case too.
    RegDeleteValueA(key, "SelectArena");
    RegCloseKey(key);
}

// The number comes back as stored, even 9; mapping unlisted values to both services is left to
// ArenaWorkerModes. The last row writes four bytes of the right size but as REG_BINARY, so the
// type alone makes it read 0.
const RegistryCase kRegistry[] = {
    {false, REG_DWORD, 0, 0}, {true, REG_DWORD, 1, 1}, {true, REG_DWORD, 2, 2},
    {true, REG_DWORD, 9, 9},  {true, REG_BINARY, 2, 0},
};
INSTANTIATE_TEST_SUITE_P(Values, SelectArenaReadTest, ::testing::ValuesIn(kRegistry));

} // namespace
