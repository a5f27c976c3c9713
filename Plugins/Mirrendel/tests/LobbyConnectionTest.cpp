// The lobby window's connection flags, the messages held back while the user
// plays, and what losing the services leads to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mirrendel/LobbyConnection.h"

namespace {

using mirrendel::LobbyConnection;
using mirrendel::LobbyNetEvent;
using mirrendel::LostOutcome;

// Checks the decisions behind the lobby window without a window or a network. A message type is
// classified as a login, a loss or nothing; logins and losses change two flag bits, and a loss
// that leaves none set asks for a connection-lost message, whose handling picks the next step.
// While the user plays, messages are held back, then handed out by BeginReplay and closed off by
// EndReplay. The flags and held messages belong to one LobbyConnection, but the reconnection count
// is shared by the whole process, so tests that use it reset it.
struct ClassifyCase {
    int type;
    LobbyNetEvent event;
};

class LobbyMessageClassTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(LobbyMessageClassTest, FourTypesMatterAndTheRestAreIgnored)
{
    const ClassifyCase& c = GetParam();
    EXPECT_EQ(mirrendel::ClassifyLobbyMessage(c.type), c.event) << c.type;
    // The line is null for None and for nothing else, so a new event needs a line as well.
    EXPECT_EQ(mirrendel::LobbyNetEventLine(c.event) == nullptr, c.event == LobbyNetEvent::None) << c.type;
}

// The -85 row makes sure that the sign counts and a negative type isn't taken for a login.
const ClassifyCase kClasses[] = {
    {85, LobbyNetEvent::SessionLogin}, {130, LobbyNetEvent::SessionLost}, {155, LobbyNetEvent::LobbyLogin},
    {156, LobbyNetEvent::LobbyLost},   {17, LobbyNetEvent::None},         {0, LobbyNetEvent::None},
    {-85, LobbyNetEvent::None},
};
INSTANTIATE_TEST_SUITE_P(Types, LobbyMessageClassTest, ::testing::ValuesIn(kClasses));

// One login or loss after another; each row the flags and what the window does.
struct Step {
    bool connect;
    // True is the session service, bit 1; false is the lobby service, bit 2.
    bool session;
    bool playing;
    int flags;
    // This and the next field are compared on loss steps alone; login rows leave them false.
    bool box;
    bool post;
};

struct FlagsCase {
    const char* name;
    std::vector<Step> steps;
};

class LobbyFlagsTest : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(LobbyFlagsTest, LoginsSetAndLossesClearTheirBit)
{
    // One object goes through the whole row, so each step builds on the flags left by the one
    // before.
    LobbyConnection c;
    int i = 0;
    for (const Step& s : GetParam().steps) {
        if (s.connect) {
            EXPECT_EQ(c.OnConnected(s.session), s.flags) << GetParam().name << " step " << i;
        } else {
            const mirrendel::LossAction a = c.OnDisconnected(s.session, s.playing);
            EXPECT_EQ(a.flags, s.flags) << GetParam().name << " step " << i;
            EXPECT_EQ(a.showArenaDisconnected, s.box) << GetParam().name << " step " << i;
            EXPECT_EQ(a.postConnectionLost, s.post) << GetParam().name << " step " << i;
            // Playing is reported just along with a posted message; a loss that leaves the other
            // service connected gives false.
            EXPECT_EQ(a.userPlaying, s.post && s.playing) << GetParam().name << " step " << i;
        }
        EXPECT_EQ(c.Flags(), s.flags);
        ++i;
    }
}

// In "lobby_then_session" the flags go 1, 3, 1, 0: losing the lobby clears bit 2 and leaves the
// session, so nothing is shown or posted until the last loss. Losing everything while playing
// still posts the message but leaves out the box. A repeated login sets a bit that is already set,
// so the value stays 1.
const FlagsCase kFlags[] = {
    {"session_lost_lobby_stays",
     {{true, true, false, 1, false, false},
      {true, false, false, 3, false, false},
      {false, true, false, 2, false, false}}},
    {"both_lost", {{true, true, false, 1, false, false}, {false, true, false, 0, true, true}}},
    {"both_lost_while_playing", {{true, false, false, 2, false, false}, {false, false, true, 0, false, true}}},
    {"lobby_then_session",
     {{true, true, false, 1, false, false},
      {true, false, false, 3, false, false},
      {false, false, false, 1, false, false},
      {false, true, false, 0, true, true}}},
    // A loss of a service never connected still ends with nothing connected.
    {"loss_without_login", {{false, false, false, 0, true, true}}},
    {"second_login_of_the_same", {{true, true, false, 1, false, false}, {true, true, false, 1, false, false}}},
};
INSTANTIATE_TEST_SUITE_P(Sequences, LobbyFlagsTest, ::testing::ValuesIn(kFlags),
                         [](const auto& info) { return std::string(info.param.name); });

// The connection-lost message, in order within one process.
struct LostStep {
    bool reconnect;
    bool playing;
    LostOutcome outcome;
    // The process-wide count expected after the step.
    int count;
};

struct LostCase {
    const char* name;
    std::vector<LostStep> steps;
};

class LobbyLostTest : public ::testing::TestWithParam<LostCase> {};

TEST_P(LobbyLostTest, OnlyTheFirstReconnectionGoesWithoutAsking)
{
    // The count outlives each test. Left at 1 by an earlier row, it would turn this row's first
    // ReopenAtOnce into AskFirst.
    LobbyConnection::ResetReconnectionCountForTest();
    int i = 0;
    for (const LostStep& s : GetParam().steps) {
        EXPECT_EQ(LobbyConnection::OnConnectionLost(s.reconnect, s.playing), s.outcome)
            << GetParam().name << " step " << i;
        EXPECT_EQ(LobbyConnection::ReconnectionCount(), s.count) << GetParam().name << " step " << i;
        ++i;
    }
    LobbyConnection::ResetReconnectionCountForTest();
}

// The count rises only when a reconnection is wanted and the user isn't playing. At 1 the lobby
// reopens at once; at 2 and 3 it asks. The second and third rows start with a loss that leaves the
// count at 0, so the reconnection after it still counts as the first.
const LostCase kLost[] = {
    {"first_then_second",
     {{true, false, LostOutcome::ReopenAtOnce, 1},
      {true, false, LostOutcome::AskFirst, 2},
      {true, false, LostOutcome::AskFirst, 3}}},
    {"playing_never_reconnects_nor_counts",
     {{true, true, LostOutcome::PlayingNoReconnect, 0}, {true, false, LostOutcome::ReopenAtOnce, 1}}},
    {"no_reconnect_goes_to_the_browser",
     {{false, false, LostOutcome::ToBrowser, 0}, {true, false, LostOutcome::ReopenAtOnce, 1}}},
};
INSTANTIATE_TEST_SUITE_P(Losses, LobbyLostTest, ::testing::ValuesIn(kLost),
                         [](const auto& info) { return std::string(info.param.name); });

// Reduces a list to its type numbers, so order and length can be compared in one go.
std::vector<int> Types(const std::vector<std::unique_ptr<CMessage>>& list)
{
    std::vector<int> out;
    for (const auto& m : list) out.push_back(m->GetMessageType());
    return out;
}

TEST(LobbyDeferralTest, MessagesWhilePlayingAreHeldAndReplayedOldestFirst)
{
    LobbyConnection c;
    EXPECT_EQ(c.State(), LobbyConnection::Deferral::Idle);
    // False means that the caller handles the message now; true means that it was kept for later
    // and must not be handled yet.
    EXPECT_FALSE(c.HoldBack(false, CMessage(130)));
    EXPECT_TRUE(c.BeginReplay().empty()); // nothing held: no replay
    EXPECT_EQ(c.State(), LobbyConnection::Deferral::Idle);

    // The arguments are temporaries, gone at the end of each statement, so what is held can't be a
    // pointer to them.
    EXPECT_TRUE(c.HoldBack(true, CMessage(130)));
    EXPECT_TRUE(c.HoldBack(true, CMessage(17)));
    EXPECT_TRUE(c.HoldBack(true, CMessage(156)));
    EXPECT_EQ(c.State(), LobbyConnection::Deferral::Deferred);

    std::vector<std::unique_ptr<CMessage>> replay = c.BeginReplay();
    EXPECT_EQ(Types(replay), (std::vector<int>{130, 17, 156}));
    EXPECT_EQ(c.State(), LobbyConnection::Deferral::Replaying);
    // During the replay the same messages are handled, never held again.
    EXPECT_FALSE(c.HoldBack(true, *replay[0]));
    // Leaves the Replaying state; until then messages aren't held back, even while playing.
    c.EndReplay();
    EXPECT_EQ(c.State(), LobbyConnection::Deferral::Idle);
    EXPECT_EQ(c.DeferredCount(), 0u);
    EXPECT_FALSE(c.ResetNeeded());
}

TEST(LobbyDeferralTest, AHeldSessionLossIsHandledAtTheNextActivation)
{
    LobbyConnection::ResetReconnectionCountForTest();
    LobbyConnection c;
    c.OnConnected(true);
    ASSERT_TRUE(c.HoldBack(true, CMessage(130)));
    EXPECT_EQ(c.Flags(), 1); // not handled yet
    // The loop keeps the returned list alive until it ends, so the messages stay valid while they
    // are handled.
    for (const auto& m : c.BeginReplay()) {
        ASSERT_EQ(mirrendel::ClassifyLobbyMessage(m->GetMessageType()), LobbyNetEvent::SessionLost);
        EXPECT_FALSE(c.HoldBack(false, *m));
        const mirrendel::LossAction a = c.OnDisconnected(true, false); // no longer playing by then
        EXPECT_TRUE(a.showArenaDisconnected);
        EXPECT_TRUE(a.postConnectionLost);
        // The first loss of the process, with nobody playing, so the count goes from 0 to 1 and
        // the lobby reopens without asking.
        EXPECT_EQ(LobbyConnection::OnConnectionLost(true, a.userPlaying), LostOutcome::ReopenAtOnce);
    }
    c.EndReplay();
    EXPECT_EQ(c.Flags(), 0);
    LobbyConnection::ResetReconnectionCountForTest();
}

TEST(LobbyDeferralTest, ABacklogBeyondTheCapIsDroppedAndAResetAsked)
{
    LobbyConnection c;
    const CMessage m(31);
    // Fills the queue exactly to the cap, which is still allowed: nothing is dropped and no reset
    // is asked.
    for (size_t i = 0; i < LobbyConnection::kMaxDeferred; ++i) ASSERT_TRUE(c.HoldBack(true, m));
    EXPECT_EQ(c.DeferredCount(), LobbyConnection::kMaxDeferred);
    EXPECT_FALSE(c.ResetNeeded());
    // One past the cap drops the whole backlog, not just the oldest message, and then holds this
    // one. With messages lost, a replay alone can't bring the window up to date, hence the reset
    // request.
    EXPECT_TRUE(c.HoldBack(true, CMessage(130)));
    EXPECT_EQ(c.DeferredCount(), 1u); // the newest is kept
    EXPECT_TRUE(c.ResetNeeded());
    EXPECT_EQ(Types(c.BeginReplay()), (std::vector<int>{130}));
    c.EndReplay();
    // The request has a call of its own to clear it, made here after the replay has ended.
    c.ClearResetNeeded();
    EXPECT_FALSE(c.ResetNeeded());
}

} // namespace
