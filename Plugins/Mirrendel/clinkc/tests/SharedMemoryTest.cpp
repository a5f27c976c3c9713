// The shared-memory link against its own block and the fake game: records,
// registration, posts and reads, purging of dead parties, the checks of a
// block that any process of the user may have written, the lock a dead
// holder left, spawning and the wait for a registration.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "LinkTestSupport.h"
#include "clinkc/SharedMemory.h"
#include "clinkc/Spawn.h"
#include "registry/Registry.h"
#include "testsupport/TempFolder.h"
#include "win/Win.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"
// The window layer's name for FindWindowA would rename the link's own FindWindow.
#undef FindWindow

namespace {

using clinkc::CSharedMemory;
using clinkc::tdSMMessage;

// Forks a child that ends at once and reaps it, so the returned pid names no process any more.
// Without the waitpid the child would stay a zombie and its pid would still count as in use. The
// token stays dead only until the system hands the pid out again, so use it soon.
uint32_t DeadToken()
{
    const pid_t pid = fork();
    // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
    // which would otherwise print the test output twice.
    if (pid == 0) _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return static_cast<uint32_t>(pid);
}

class SharedMemoryTest : public linktest::ScopedLink {
protected:
    void TearDown() override
    {
        // The result is ignored on purpose: a test that never registered, or has already
        // unregistered, gets false here. It runs before the base class tears down the scope.
        clinkc::ClientLinkUnregister();
        ScopedLink::TearDown();
    }
    // Reads the block through a link of its own and leaves out anything sent by "reader", so the
    // counts in the tests cover only the parties under test.
    std::vector<tdSMMessage> Records()
    {
        CSharedMemory reader("reader", clinkc::OwnToken());
        std::vector<tdSMMessage> out;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(reader.Records(out));
        std::erase_if(out, [](const tdSMMessage& m) { return m.sender == "reader"; });
        return out;
    }
    // Maps the block on the first call and keeps it in raw_, so the pointer stays good for the
    // rest of the test. Writes through it bypass the lock, so no other party may be working on the
    // block meanwhile.
    uint8_t* RawBlock()
    {
        if (!raw_.IsOpen()) raw_.Open(clinkc::ScopedName("TessaryShareMemBlock"), clinkc::kBlockSize);
        return raw_.Data();
    }
    clinkc::SharedObject raw_;
};

TEST_F(SharedMemoryTest, FreshBlockHoldsOneLobbyRecord)
{
    ASSERT_TRUE(clinkc::ClientLinkRegister(clinkc::OwnToken()));
    // The first byte is the low half of the 16-bit record count.
    EXPECT_EQ(RawBlock()[0], 1);
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sender, "TqClient");
    EXPECT_EQ(records[0].recipient, "");
    EXPECT_EQ(records[0].type, 1);
    EXPECT_EQ(records[0].text, "");
    EXPECT_EQ(records[0].window, clinkc::OwnToken());
}

TEST_F(SharedMemoryTest, SecondRegistrationIsRefused)
{
    ASSERT_TRUE(clinkc::ClientLinkRegister(clinkc::OwnToken()));
    EXPECT_FALSE(clinkc::ClientLinkRegister(clinkc::OwnToken()));
    // This process already holds the name, so a link of the same name under another token does not
    // open, and the record count stays at one.
    CSharedMemory other("TqClient", 1);
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(Records().size(), 1u);
    ASSERT_TRUE(clinkc::ClientLinkUnregister());
    EXPECT_TRUE(Records().empty());
    EXPECT_FALSE(clinkc::ClientLinkUnregister());
}

TEST_F(SharedMemoryTest, NewerPostReplacesOlderOfTypeAndRecipient)
{
    ASSERT_TRUE(clinkc::ClientLinkRegister(clinkc::OwnToken()));
    ASSERT_TRUE(clinkc::ClientLinkSendHostInfo("erin", "GAME", "a b", "10.0.0.5", 4000, ""));
    ASSERT_TRUE(clinkc::ClientLinkSendHostInfo("erin", "GAME", "c d", "10.0.0.6", 4001, "alt"));
    int hosts = 0;
    for (const auto& r : Records())
        if (r.type == 2) {
            ++hosts;
            EXPECT_EQ(r.recipient, "GAME");
            // The fields are player, second name, port, address, port, configuration. With an
            // empty second name that field becomes "0". All of them come from the second call, so
            // the older record was replaced as a whole.
            EXPECT_EQ(r.text, "erin@alt@4001@10.0.0.6@4001@c d");
        }
    EXPECT_EQ(hosts, 1);
}

TEST_F(SharedMemoryTest, ReadHonoursRecipient)
{
    CSharedMemory lobby("TqClient", clinkc::OwnToken());
    CSharedMemory game("GAME", clinkc::OwnToken());
    CSharedMemory other("OTHER", clinkc::OwnToken());
    ASSERT_TRUE(lobby.Post(2, "OTHER", "for other"));
    std::string text;
    // Arguments are type, sender, target text, buffer size and whether to take the record out.
    // With false the record stays for later reads.
    EXPECT_FALSE(game.Read(2, "TqClient", text, 1024, false));
    EXPECT_TRUE(other.Read(2, "TqClient", text, 1024, false));
    EXPECT_EQ(text, "for other");
    // An empty recipient addresses every party, so GAME may read this one.
    ASSERT_TRUE(lobby.Post(5, "", "everyone"));
    EXPECT_TRUE(game.Read(5, "TqClient", text, 1024, false));
    EXPECT_EQ(text, "everyone");
    // A text that does not fit the buffer stays where it is.
    EXPECT_FALSE(game.Read(5, "TqClient", text, 8, true));
    // "everyone" is 8 letters and needs 9 bytes with its closing zero, so a size of 8 was one
    // short. This read removes the record, which is why the same read then fails.
    EXPECT_TRUE(game.Read(5, "TqClient", text, 9, true));
    EXPECT_FALSE(game.Read(5, "TqClient", text, 9, true));
}

TEST_F(SharedMemoryTest, DeadPartyIsPurgedWhenLookedFor)
{
    // A game that died without unregistering.
    const uint32_t dead = DeadToken();
    // Each entry is sender, recipient, token, type, text. The dead game leaves both its
    // registration (type 1) and a state for the lobby (type 3), and both have to go.
    clinkc::WriteBlock({{"GHOST", "", dead, 1, ""}, {"GHOST", "TqClient", dead, 3, "a@b@over"}}, RawBlock());
    ASSERT_TRUE(clinkc::ClientLinkRegister(clinkc::OwnToken()));
    uint32_t window = 0;
    // The lookup itself does the purging, so it must come before the records are checked.
    EXPECT_FALSE(clinkc::ClientLinkFindGameWindow("GHOST", window));
    for (const auto& r : Records()) EXPECT_NE(r.sender, "GHOST");
}

// Only the fields' own separators: '@' inside a field, or a text of more
// than 1,023 bytes, fails instead of being sent wrong or cut.
TEST_F(SharedMemoryTest, TextsRefuseSeparatorsAndOverlength)
{
    std::string out;
    EXPECT_TRUE(clinkc::HostInfoText("erin", "x@y", "10.0.0.5", 4000, "", out)); // the configuration is last
    EXPECT_EQ(out, "erin@0@4000@10.0.0.5@4000@x@y");
    EXPECT_FALSE(clinkc::HostInfoText("er@in", "", "10.0.0.5", 4000, "", out));
    EXPECT_FALSE(clinkc::HostInfoText("erin", "", "10.0@0.5", 4000, "", out));
    EXPECT_FALSE(clinkc::HostInfoText("erin", std::string(1000, 'c'), "10.0.0.5", 4000, "", out));
    EXPECT_TRUE(clinkc::JoinInfoText(20, "10.0.0.5", 4000, "GAME", "Night Raid", out));
    EXPECT_EQ(out, "20@10.0.0.5@4000@GAME@Night Raid");
    // Unlike the configuration in the host text, the last field of the join text may not hold a
    // separator either.
    EXPECT_FALSE(clinkc::JoinInfoText(20, "10.0.0.5", 4000, "GAME", "Night@Raid", out));
    EXPECT_FALSE(clinkc::JoinInfoText(20, "10.0.0.5", 4000, "GA@ME", "s", out));
    EXPECT_FALSE(clinkc::JoinInfoText(20, "10.0.0.5", 4000, "GAME", std::string(1010, 's'), out));
    ASSERT_TRUE(clinkc::ClientLinkRegister(clinkc::OwnToken()));
    EXPECT_FALSE(clinkc::ClientLinkSendJoinInfo(20, "10.0.0.5", 4000, "GAME", "Night@Raid"));
    // Fields count from zero. One that does not exist reads as empty, so a caller cannot tell it
    // from a field that is present but empty.
    EXPECT_EQ(clinkc::Field("a@b@state@d", 2), "state");
    EXPECT_EQ(clinkc::Field("a@b", 2), "");
}

TEST_F(SharedMemoryTest, FiftyFirstPostFails)
{
    CSharedMemory lobby("TqClient", clinkc::OwnToken());
    // Each post has its own recipient, since a repeated one would replace a record instead of
    // filling a new place.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(lobby.Post(2, "G" + std::to_string(i), "x")) << i;
    EXPECT_FALSE(lobby.Post(2, "G50", "x"));
    // A replacement still fits.
    EXPECT_TRUE(lobby.Post(2, "G7", "y"));
    EXPECT_EQ(Records().size(), 50u);
}

struct BadBlock {
    const char* what;
    int16_t n;
    uint32_t offset; // of the first record
};
class BadBlockTest : public SharedMemoryTest, public ::testing::WithParamInterface<BadBlock> {};

TEST_P(BadBlockTest, IsTakenAsEmptyAndRebuilt)
{
    {
        // The link closes with this scope, but its record stays in the block, so the damage below
        // is met by a link opened afterwards.
        CSharedMemory lobby("TqClient", clinkc::OwnToken());
        ASSERT_TRUE(lobby.Post(2, "GAME", "x"));
    }
    uint8_t* block = RawBlock();
    // The count goes in low byte first, so -1 becomes FF FF. The offset of the first record
    // follows at byte 4.
    block[0] = uint8_t(GetParam().n);
    block[1] = uint8_t(uint16_t(GetParam().n) >> 8);
    std::memcpy(block + 4, &GetParam().offset, 4);
    CSharedMemory lobby("TqClient", clinkc::OwnToken());
    ASSERT_TRUE(lobby.IsOpen());
    std::vector<tdSMMessage> records;
    ASSERT_TRUE(lobby.Records(records));
    EXPECT_TRUE(records.empty());
    ASSERT_TRUE(lobby.Post(2, "GAME", "fresh"));
    ASSERT_TRUE(lobby.Records(records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "fresh");
}
// 51 is one more than the block takes. 65536 - 1287 = 64249 leaves only 1,287 bytes before 65536.
// 0xFFFFFFF0 is 16 below 2^32, so adding a record's length in 32 bits would wrap to a small number
// and seem to fit.
INSTANTIATE_TEST_SUITE_P(Blocks, BadBlockTest,
                         ::testing::Values(BadBlock{"negative", -1, 8}, BadBlock{"fifty one", 51, 8},
                                           BadBlock{"past the end", 1, 65536 - 1287},
                                           BadBlock{"huge offset", 1, 0xFFFFFFF0u}),
                         [](const auto& info) {
                             // gtest allows only letters, digits and underscores in these names,
                             // so "fifty one" becomes "fifty_one".
                             std::string s = info.param.what;
                             std::replace(s.begin(), s.end(), ' ', '_');
                             return s;
                         });

TEST_F(SharedMemoryTest, UnterminatedNamesAreCutAtTheirField)
{
    {
        CSharedMemory lobby("TqClient", clinkc::OwnToken());
        ASSERT_TRUE(lobby.Post(2, "GAME", "x"));
    }
    uint8_t* block = RawBlock();
    // Two bytes are enough for an offset below 65536.
    const uint32_t offset = block[4] | (block[5] << 8);
    // Fills the 128-byte recipient and the 1,024-byte text to their last byte, leaving no closing
    // zero in either. The bytes between them, 256 to 260, are left alone. A reader has to stop at
    // 127 and 1,023 characters instead of running on into the next field.
    std::memset(block + offset + 128, 'R', 128);
    std::memset(block + offset + 261, 'T', 1024);
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].recipient, std::string(127, 'R'));
    EXPECT_EQ(records[0].text, std::string(1023, 'T'));
}

TEST_F(SharedMemoryTest, LockLeftByDeadHolderIsTakenOver)
{
    ASSERT_GT(clinkc::SpawnGame(Peer("--die-holding-lock")), 0);
    clinkc::NamedLock lock;
    ASSERT_TRUE(CSharedMemory::OpenLock(lock));
    // Until the holder has died the lock is busy or free; then it is ours with word of the death.
    clinkc::NamedLock::Result r = clinkc::NamedLock::Result::Failed;
    ASSERT_TRUE(WaitFor([&] {
        r = lock.Lock(50);
        // A plain Locked means the peer does not hold the lock yet. It must be given back, or the
        // peer's own wait would run out and there would be no dead holder to find.
        if (r == clinkc::NamedLock::Result::Locked) {
            lock.Unlock();
            return false;
        }
        return r == clinkc::NamedLock::Result::Recovered;
    }));
    // Recovered also means that this process now holds the lock, so it is released before
    // registering.
    lock.Unlock();
    ASSERT_TRUE(clinkc::ClientLinkRegister(clinkc::OwnToken()));
    EXPECT_EQ(Records().size(), 1u);
}

struct SplitCase {
    std::string command;
    std::string program;
    std::vector<std::string> argv;
};
class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, FirstTokenEndsAtBarOthersAtSpaces)
{
    const auto r = clinkc::SplitCommand(GetParam().command);
    EXPECT_EQ(r.program, GetParam().program);
    EXPECT_EQ(r.argv, GetParam().argv);
}

// Runs of spaces give no empty words, and without a program there is no argv at all, not even
// "child". The last command is 5 + 1,020 = 1,025 bytes long and is refused whole, not cut.
std::vector<SplitCase> SplitCases()
{
    std::string many = "/g/game|";
    std::vector<std::string> first32{"child"};
    for (int i = 0; i < 40; ++i) {
        many += "w" + std::to_string(i) + " ";
        // argv stops at 32 entries: "child" and w0 to w30. The words w31 to w39 are dropped.
        if (first32.size() < 32) first32.push_back("w" + std::to_string(i));
    }
    return {
        {"path with spaces|a b", "path with spaces", {"child", "a", "b"}},
        {"/games/run", "/games/run", {"child"}},
        {"/games/run|", "/games/run", {"child"}},
        {"/games/run|a  b", "/games/run", {"child", "a", "b"}},
        {many, "/g/game", first32},
        {"", "", {}},
        {"|a", "", {}},
        {"/g/x|" + std::string(1020, 'a'), "", {}},
    };
}
INSTANTIATE_TEST_SUITE_P(Commands, SplitTest, ::testing::ValuesIn(SplitCases()));

TEST(RegistrationWaitTest, ThirtySecondsOnTheClock)
{
    auto now = std::chrono::steady_clock::time_point{};
    // The clock is a lambda over now, so the test moves time by hand and never sleeps.
    clinkc::RegistrationWait wait([&] { return now; });
    wait.Begin();
    now += std::chrono::seconds(29);
    EXPECT_EQ(wait.Tick(false), clinkc::RegistrationWait::State::Waiting);
    EXPECT_EQ(wait.Tick(true), clinkc::RegistrationWait::State::Registered); // late, but in time
    wait.Begin();
    now += std::chrono::seconds(30);
    // Exactly 30 seconds is already too late, and the state then holds: a registration seen
    // afterwards does not change it until the next Begin.
    EXPECT_EQ(wait.Tick(false), clinkc::RegistrationWait::State::TimedOut); // never
    EXPECT_EQ(wait.Tick(true), clinkc::RegistrationWait::State::TimedOut);
}

TEST_F(SharedMemoryTest, SpawnedGameRegistersLateAndIsFound)
{
    ASSERT_TRUE(clinkc::ClientLinkRegister(clinkc::OwnToken()));
    const pid_t pid = clinkc::SpawnGame(Peer("--name GAME --after 300"));
    ASSERT_GT(pid, 0);
    uint32_t window = 0;
    // The peer waits 300 ms before it registers, so the first lookup is expected to miss.
    EXPECT_FALSE(clinkc::ClientLinkFindGameWindow("GAME", window));
    clinkc::RegistrationWait wait;
    wait.Begin();
    ASSERT_TRUE(WaitFor([&] {
        return wait.Tick(clinkc::ClientLinkFindGameWindow("GAME", window)) ==
               clinkc::RegistrationWait::State::Registered;
    }));
    // The game registers under its own pid, so this also shows that SpawnGame returned the pid of
    // the game itself.
    EXPECT_EQ(window, static_cast<uint32_t>(pid));
    EXPECT_TRUE(clinkc::ClientLinkActivateGame("GAME"));
}

TEST_F(SharedMemoryTest, ActivationClosesAnotherGameThisLobbyStarted)
{
    ASSERT_TRUE(clinkc::ClientLinkRegister(clinkc::OwnToken()));
    const pid_t other = clinkc::SpawnGame(Peer("--name OTHER"));
    uint32_t window = 0;
    ASSERT_TRUE(WaitFor([&] { return clinkc::ClientLinkFindGameWindow("OTHER", window); }));
    // WANTED cannot be activated, hence false, but the attempt still closes the other game this
    // lobby started.
    EXPECT_FALSE(clinkc::ClientLinkActivateGame("WANTED"));
    EXPECT_TRUE(WaitFor([&] { return !clinkc::StartedByUs(other); })); // SIGTERM ended it
}

TEST_F(SharedMemoryTest, ActivationLeavesAPartyItDidNotStart)
{
    const pid_t stranger = fork();
    if (stranger == 0) {
        pause();
        _exit(0);
    }
    // The token belongs to a living process, so the record is not purged as dead. The process was
    // forked here and not by SpawnGame, so the link does not count it as its own.
    clinkc::WriteBlock({{"STRANGER", "", static_cast<uint32_t>(stranger), 1, ""}}, RawBlock());
    ASSERT_TRUE(clinkc::ClientLinkRegister(clinkc::OwnToken()));
    EXPECT_FALSE(clinkc::CloseParty(static_cast<uint32_t>(stranger), "STRANGER"));
    EXPECT_FALSE(clinkc::ClientLinkActivateGame("WANTED"));
    EXPECT_TRUE(clinkc::TokenLive(static_cast<uint32_t>(stranger)));
    kill(stranger, SIGKILL);
    // The killed child keeps its pid until it is reaped, so this has to come before the last
    // liveness check.
    waitpid(stranger, nullptr, 0);
    EXPECT_FALSE(clinkc::TokenLive(static_cast<uint32_t>(stranger)));
}

TEST_F(SharedMemoryTest, GameStateIsTheThirdFieldAndAGoneGameAnswersEmpty)
{
    ASSERT_TRUE(clinkc::ClientLinkRegister(clinkc::OwnToken()));
    const testsupport::TempFolder folder{"linkpeer"};
    const std::string out = folder.path + "/linkpeer-" + scope_ + ".txt";
    // The peer posts "linkpeer@GAME@done" once it has been told something, so it neither answers
    // nor exits before the join information below.
    ASSERT_GT(clinkc::SpawnGame(Peer("--name GAME --state done --exit 0 --out " + out)), 0);
    uint32_t window = 0;
    ASSERT_TRUE(WaitFor([&] { return clinkc::ClientLinkFindGameWindow("GAME", window); }));
    ASSERT_TRUE(clinkc::ClientLinkSendJoinInfo(20, "10.0.0.5", 4000, "GAME", "Night Raid"));
    std::string state;
    // The query also succeeds while there is no state yet, so the wait asks for a text that is not
    // empty.
    ASSERT_TRUE(WaitFor([&] { return clinkc::ClientLinkQueryGameState(state) && !state.empty(); }));
    EXPECT_EQ(state, "done");
    // About 300 ms after posting, the peer unregisters and exits. The query then still succeeds,
    // but with an empty state.
    ASSERT_TRUE(WaitFor([&] { return clinkc::ClientLinkQueryGameState(state) && state.empty(); }));
}

} // namespace

namespace {
// A window procedure is a plain function without a context of its own, so what it hears is kept in
// a global, which the test clears before use.
std::vector<UINT> g_woken;
LRESULT GameWindowProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == clinkc::kWakeUpMessage) g_woken.push_back(message);
    return DefWindowProcA(window, message, w, l);
}
} // namespace

// A game that is not registered is woken through its window's title, read
// from its installation's key; a key that is no word, no title or no such
// window is no activation.
TEST_F(SharedMemoryTest, AnUnregisteredGameIsWokenByItsWindowTitle)
{
    testsupport::TempHome home("clinkc-title");
    ASSERT_TRUE(clinkc::ClientLinkRegister(clinkc::OwnToken()));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary Games\\TITLED", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string title = "Titled Game Window";
    // The size of a REG_SZ value includes the closing zero: 18 characters make 19 bytes.
    RegSetValueExA(key, "window", 0, REG_SZ, reinterpret_cast<const BYTE*>(title.c_str()), DWORD(title.size() + 1));
    RegCloseKey(key);
    EXPECT_FALSE(clinkc::ClientLinkActivateGame("TITLED")) << "no window of that title is open";

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = GameWindowProc;
    wc.lpszClassName = "ClinkcTitledGame";
    RegisterClassExA(&wc);
    HWND window = CreateWindowExA(0, "ClinkcTitledGame", title.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    g_woken.clear();
    EXPECT_TRUE(clinkc::ClientLinkActivateGame("TITLED"));
    // Window messages reach the procedure only when this thread empties its queue, so the count is
    // checked after this call.
    win::DispatchWaiting();
    EXPECT_EQ(g_woken.size(), 1u);
    // Followed as a path, this name would lead back to the existing TITLED key. It has to be
    // refused for its form.
    EXPECT_FALSE(clinkc::WakeGameByTitle("TITLED\\..\\TITLED")) << "not a game key";
    EXPECT_FALSE(clinkc::WakeGameByTitle("UNTITLED"));
    DestroyWindow(window);
    EXPECT_FALSE(clinkc::WakeGameByTitle("TITLED"));
}

namespace {
// A file that cannot be opened reads as empty, so a test may poll for the peer's notes before the
// peer has written any.
std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

// A game whose window lives in another process and is offered under the
// title its installation names is woken there, not started again, and the
// link's show commands minimise and restore it; once it is gone nothing is
// woken.
TEST_F(SharedMemoryTest, AGameInAnotherProcessIsWokenAndMinimisedByItsWindowTitle)
{
    testsupport::TempHome home("clinkc-far-title");
    ASSERT_TRUE(clinkc::ClientLinkRegister(clinkc::OwnToken()));
    const std::string title = "FarGame_" + scope_;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary Games\\TITLEDFAR", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "window", 0, REG_SZ, reinterpret_cast<const BYTE*>(title.c_str()), DWORD(title.size() + 1));
    RegCloseKey(key);
    EXPECT_FALSE(clinkc::WakeGameByTitle("TITLEDFAR")) << "no process offers the title yet";
    const std::string out = home.path + "/linkpeer.txt";
    // With --never the peer makes no record in the block, so its title is the only way to find it.
    // --live ends it even if the test stops early.
    ASSERT_GT(clinkc::SpawnGame(Peer("--never --name TITLEDFAR --live 30000 --window " + title + " --out " + out)), 0);
    const auto heard = [&](const char* line) { return WaitFor([&] { return FileText(out).find(line) != std::string::npos; }, 20000); };
    ASSERT_TRUE(heard("window offered")) << FileText(out);
    EXPECT_TRUE(clinkc::ClientLinkActivateGame("TITLEDFAR"));
    EXPECT_TRUE(heard("woken")) << FileText(out);
    EXPECT_TRUE(clinkc::ShowGameByTitle("TITLEDFAR", SW_MINIMIZE));
    // The peer compares its window's state from one pump to the next and notes only a change.
    // Restoring before this line appears could go unnoticed.
    EXPECT_TRUE(heard("minimised")) << FileText(out);
    EXPECT_TRUE(clinkc::ShowGameByTitle("TITLEDFAR", SW_RESTORE));
    EXPECT_TRUE(heard("restored")) << FileText(out);
    EXPECT_FALSE(clinkc::ShowGameByTitle("TITLED\\..\\X", SW_MINIMIZE)) << "not a game key";
    clinkc::StopStartedGames();
    // The title goes away only once the peer has ended, so this polls instead of asking once.
    EXPECT_TRUE(WaitFor([] { return !clinkc::WakeGameByTitle("TITLEDFAR"); }, 10000)) << "the game is gone";
}
