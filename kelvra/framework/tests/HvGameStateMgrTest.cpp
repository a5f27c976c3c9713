/*
 * Drives the game-state manager mostly by posting numbered messages and checks its answers through
 * a recorder that keeps chosen message ids. A state is one 32-bit code of four byte-sized levels,
 * and the tests follow it through changes, the state stack and broadcasts between server and
 * clients. Some messages go out at once and others wait for the router's next update, so several
 * tests flush the router before they count. Later tests build managers of their own beside the
 * fixture; these must be initialized first and must unregister their handlers before they go out
 * of scope.
 */
#include "framework/HvGameStateMgr.h"

#include <gtest/gtest.h>
#include <cstdio>

#include <memory>
#include <string>

#include "framework/HvGameDirectories.h"
#include "framework/HvOptions.h"
#include "GameStateTestEnv.h"
#include "LogCapture.h"
#include "framework/HvGameInfo.h"
#include "framework/HvPlayerInfo.h"

namespace {

// Packs the levels with level 3 in the top byte, so Code(3, 1, 0, 0) is 0x03010000. The casts
// widen each byte before the shift, since a byte of 0x80 or more shifted by 24 as a signed int
// would run into the sign bit.
constexpr uint32_t Code(uint8_t l3, uint8_t l2, uint8_t l1, uint8_t l0)
{
    return uint32_t(l3) << 24 | uint32_t(l2) << 16 | uint32_t(l1) << 8 | l0;
}

// A UI runnable that notes when it is updated relative to the messages.
struct UiProbe : HvRunnable {
    explicit UiProbe(Recorder* r) : recorder(r) {}
    void Update() override { marks.push_back(recorder->seen.size()); }
    Recorder* recorder;
    std::vector<size_t> marks;
};

TEST(HvGameStateMgr, StateChangeSends38AtOnceAnd39AtTheNextFlush)
{
    StateFixture f;
    Recorder rec({38, 39});
    UiProbe ui(&rec);
    f.state.SetUserInterface(&ui);

    f.Send(37, HvULong::Create(Code(3, 1, 0, 0)));
    ASSERT_EQ(rec.Ids(), (std::vector<uint16_t>{38}));
    // A new manager starts in state 1, which is therefore the old state here.
    EXPECT_EQ(rec.seen[0].ints, (std::vector<uint32_t>{Code(3, 1, 0, 0), 1u})) << "new state, then old";
    EXPECT_EQ(f.state.GetCurrentState(), Code(3, 1, 0, 0));
    EXPECT_EQ(f.state.GetPreviousState(), 1u);
    // Two marks of 1 mean that both updates saw 38 already recorded and 39 not yet.
    EXPECT_EQ(ui.marks, (std::vector<size_t>{1, 1})) << "the UI runs twice, after 38, before 39";

    // 39 is queued rather than sent, and the router delivers it here with the same pair of states.
    f.env.router->Update();
    ASSERT_EQ(rec.Ids(), (std::vector<uint16_t>{38, 39}));
    EXPECT_EQ(rec.seen[1].ints, (std::vector<uint32_t>{Code(3, 1, 0, 0), 1u}));
    EXPECT_TRUE(f.state.StateChanged());
    EXPECT_TRUE(f.state.IsLevel3_3());
    EXPECT_TRUE(f.state.IsLevel2_1());
}

// A state change names the request that made it and its sender, so a peer
// whose mission ended at once tells on whose word it did.
TEST(HvGameStateMgr, AStateChangeLogsItsRequestAndItsSender)
{
    LogCapture log;
    StateFixture f;
    HvGameMessage* m = HvGameMessage::Create(37);
    m->AddParam(HvUInt::Create(Code(3, 1, 0, 0)));
    // The sender is set by hand, as if player 2 had made the request, so that the log line has
    // someone to name.
    m->SetSender(2);
    f.env.router->PostAndRelease(m);
    EXPECT_EQ(f.state.GetCurrentState(), Code(3, 1, 0, 0));
    char want[96];
    // Comes out as "state 00000001 to 03010000 on message 37 from player 2".
    std::snprintf(want, sizeof want, "HvGameStateMgr: state %08X to %08X on message 37 from player 2", 1u,
                  unsigned(Code(3, 1, 0, 0)));
    EXPECT_NE(LogCapture::Text().find(want), std::string::npos) << LogCapture::Text();
}

TEST(HvGameStateMgr, DuplicateRequestIsLoggedAndPostsNothing)
{
    LogCapture log;
    StateFixture f;
    Recorder rec({38, 39});
    // 1 is the state the manager starts in, so this asks for the state it already has.
    f.Send(37, HvUInt::Create(1));
    // Flushes the queue as well, since a 39 wrongly queued for later would otherwise go unnoticed.
    f.env.router->Update();
    EXPECT_TRUE(rec.seen.empty());
    EXPECT_NE(LogCapture::Text().find("HvGameStateMgr::ProcessMessage() duplicate state change request"), std::string::npos);
}

TEST(HvGameStateMgr, StackSurvivesChangesBelowLevel3Only)
{
    StateFixture f;
    f.Send(37, HvUInt::Create(Code(6, 1, 26, 0)));
    // PushState returns the index of the top entry, counted from 0, while PeekState below counts
    // from 1 at the top.
    EXPECT_EQ(f.state.PushState(), 0);
    // Only level 1 changes, from 26 to 38, so the pushed entry stays.
    f.Send(37, HvUInt::Create(Code(6, 1, 38, 0)));
    EXPECT_EQ(f.state.PushState(), 1);
    EXPECT_EQ(f.state.GetStateStackCount(), 2);
    EXPECT_EQ(f.state.PeekState(1), Code(6, 1, 38, 0));
    EXPECT_EQ(f.state.PeekState(2), Code(6, 1, 26, 0));
    // Peeking below the last entry gives 0 and does not fail.
    EXPECT_EQ(f.state.PeekState(3), 0u);
    // Level 3 goes from 6 to 3, and that empties the stack.
    f.Send(37, HvUInt::Create(Code(3, 2, 22, 0)));
    EXPECT_EQ(f.state.GetStateStackCount(), 0);

    EXPECT_EQ(f.state.PeekState(1), 0u);
    // Unlike PeekState, which gives 0 here, popping an empty stack falls back to the current
    // state, and the count must not drop below 0.
    EXPECT_EQ(f.state.PopState(), Code(3, 2, 22, 0)) << "an empty stack gives the current state";
    EXPECT_EQ(f.state.GetStateStackCount(), 0);
    f.state.PushState();
    EXPECT_EQ(f.state.PopState(), Code(3, 2, 22, 0));
    EXPECT_EQ(f.state.GetStateStackCount(), 0);
}

// A mission end pushes and asks for the after-action state on every frame
// until the change comes: the stack keeps one entry, and a long run of pushes
// of new states grows it in whole steps.
TEST(HvGameStateMgr, StateAlreadyOnTopIsNotPushedAgain)
{
    StateFixture f;
    f.Send(37, HvUInt::Create(Code(6, 1, 26, 0)));
    // Every repeat returns index 0, the place of the entry that is already there.
    for (int frame = 0; frame < 1000; ++frame) ASSERT_EQ(f.state.PushState(), 0);
    EXPECT_EQ(f.state.GetStateStackCount(), 1);
    EXPECT_EQ(f.state.PopState(), Code(6, 1, 26, 0));
    EXPECT_EQ(f.state.GetStateStackCount(), 0);

    // A different state is pushed again once something else lies between.
    f.state.PushState();
    f.Send(37, HvUInt::Create(Code(6, 1, 27, 0)));
    f.state.PushState();
    f.Send(37, HvUInt::Create(Code(6, 1, 26, 0)));
    // This state is also at the bottom of the stack, but the check looks only at the top, which
    // holds 27. So it is pushed again, at index 2.
    EXPECT_EQ(f.state.PushState(), 2);
    EXPECT_EQ(f.state.GetStateStackCount(), 3);
    // Level 3 stays 6 throughout, so nothing clears the stack and the 40 new states join the 3
    // already there.
    for (uint8_t l1 = 0; l1 < 40; ++l1) {
        f.Send(37, HvUInt::Create(Code(6, 2, l1, 1)));
        f.state.PushState();
    }
    EXPECT_EQ(f.state.GetStateStackCount(), 43);
    EXPECT_EQ(f.state.PeekState(1), Code(6, 2, 39, 1));
    // The first entry must survive each time the storage grows.
    EXPECT_EQ(f.state.PeekState(43), Code(6, 1, 26, 0));
}

TEST(HvGameStateMgr, StateBroadcastIsTakenFromTheServerOnly)
{
    LogCapture log;
    StateFixture f;
    Recorder rec({37});
    f.env.rules->SetLocalPlayer(2); // a client; the server is player 0
    // The four levels all differ from those broadcast below, so each adopted or kept level shows
    // in the result.
    const uint32_t start = Code(3, 2, 16, 7);
    f.Send(37, HvUInt::Create(start));
    rec.seen.clear();

    // The four flags follow the state in the message, from level 3 down to level 0. In the first
    // case 6 and 1 are taken from the broadcast while 16 and 7 stay from the current state, giving
    // Code(6, 1, 16, 7).
    struct Case {
        const char* what;
        uint8_t sender;
        bool adopt[4];
        bool posts;
        uint32_t expected;
    } cases[] = {
        {"levels 3 and 2 from the server", 0, {true, true, false, false}, true, Code(6, 1, 16, 7)},
        {"all four from the server", 0, {true, true, true, true}, true, Code(6, 1, 9, 9)},
        {"nothing adopted", 0, {false, false, false, false}, false, 0},
        {"another player", 3, {true, true, true, true}, false, 0},
    };
    for (const Case& c : cases) {
        // Needed for each case, because the return to the start state at the end of the previous
        // one is itself a recorded 37.
        rec.seen.clear();
        HvGameMessage* m = HvGameMessage::Create(36);
        m->AddParam(HvUInt::Create(Code(6, 1, 9, 9)));
        for (bool b : c.adopt) m->AddParam(HvBool::Create(b));
        m->SetSender(c.sender);
        // Marks the message as one that came over the network.
        m->SetRouted(true);
        f.env.router->PostAndRelease(m);
        if (c.posts) {
            ASSERT_EQ(rec.seen.size(), 1u) << c.what;
            EXPECT_EQ(rec.seen[0].ints[0], c.expected) << c.what;
            // back to the start for the next case
            f.Send(37, HvUInt::Create(start));
        } else {
            EXPECT_TRUE(rec.seen.empty()) << c.what;
        }
    }

    // The server itself never follows a broadcast.
    f.env.rules->SetLocalPlayer(0);
    rec.seen.clear();
    HvGameMessage* m = HvGameMessage::Create(36);
    m->AddParam(HvUInt::Create(Code(6, 1, 9, 9)));
    for (int i = 0; i < 4; ++i) m->AddParam(HvBool::Create(true));
    f.env.router->PostAndRelease(m);
    EXPECT_TRUE(rec.seen.empty());
}

TEST(HvGameStateMgr, BroadcastGoesToTheGroupMembersOnlyFromTheGroupPlayer)
{
    StateFixture f;
    // Puts player 5 into group 1, the group the broadcast below is addressed to.
    f.env.rules->AddToMask(5, 1, 3);
    f.Send(37, HvUInt::Create(Code(3, 1, 0, 0)));
    f.state.BroadcastState(1, true, false, false, false);
    ASSERT_EQ(f.env.net->sent.size(), 1u);
    EXPECT_EQ(f.env.net->sent[0].id, 36);
    // Recipients are a 64-bit mask with one bit for each player, so player 5 alone is 0x20. The
    // cast keeps the shift in 64 bits.
    EXPECT_EQ(f.env.net->sent[0].recipients, uint64_t(1) << 5);
    EXPECT_TRUE(f.env.net->sent[0].flush);

    f.env.rules->SetLocalPlayer(2);
    f.state.BroadcastState(1, true, false, false, false);
    EXPECT_EQ(f.env.net->sent.size(), 1u) << "a client does not broadcast";
}

TEST(HvGameStateMgr, ReplayFlagPostsBeginPlaybackOnce)
{
    StateFixture f;
    Recorder rec({52});
    f.state.SetFlags(HvGameStateMgr::kFlagReplay, true);
    f.state.Update();
    // The second update must find the flag already cleared. If it stayed set, playback would begin
    // again on every frame.
    f.state.Update();
    EXPECT_EQ(rec.seen.size(), 1u);
    EXPECT_FALSE(f.state.HasFlags(HvGameStateMgr::kFlagReplay));
}

TEST(HvGameStateMgr, InitializeCutsALongCommandLineAndCreatesItsObjects)
{
    // The fixture is not used here, because the result of Initialize itself is what is tested.
    TempGameFolder folder;
    FrameworkTestEnv env;
    TestStateMgr state;
    const std::string line(400, 'x');
    ASSERT_EQ(state.Initialize("Kelvra", line.c_str()), 0);
    // A line of 400 characters is cut to its first 254 and is not rejected.
    EXPECT_EQ(std::string(state.GetCommandLine()), std::string(254, 'x'));
    EXPECT_TRUE(state.IsCommandLineGiven());
    ASSERT_NE(state.GetOptions(), nullptr);
    ASSERT_NE(state.GetDirectories(), nullptr);
    EXPECT_EQ(state.GetDirectories()->currentSaveFolder, "C:\\data\\save\\game");
    EXPECT_EQ(state.GetConstants(), &state.constantsObject);

    HvGameStateMgr engineOnly;
    // The missing command line is not the cause of the -1: a null one is accepted by a complete
    // manager in a later test.
    EXPECT_EQ(engineOnly.Initialize("Kelvra", nullptr), -1) << "the engine class has no constants object";
    // Both managers are destroyed before env, so they take their handlers off first, the one whose
    // Initialize failed included.
    engineOnly.UnregisterHandlers();
    state.UnregisterHandlers();
}

TEST(HvGameStateMgr, TrackedObjectsAndResetAndPlaybackToggle)
{
    StateFixture f;
    Recorder rec({64, 65});
    f.Send(23, HvInt::Create(17));
    f.Send(24, HvInt::Create(-1));
    EXPECT_EQ(f.state.GetTrackedObjectA(), 17);
    EXPECT_EQ(f.state.GetTrackedObjectB(), -1);

    // Message 46 acts only on true, and then it toggles: the first true starts playback with 64,
    // the next stops it with 65.
    f.Send(46, HvBool::Create(false));
    EXPECT_FALSE(f.state.IsPlaybackActive()) << "false changes nothing";
    f.Send(46, HvBool::Create(true));
    EXPECT_TRUE(f.state.IsPlaybackActive());
    f.Send(46, HvBool::Create(true));
    EXPECT_FALSE(f.state.IsPlaybackActive());
    EXPECT_EQ(rec.Ids(), (std::vector<uint16_t>{64, 65}));

    // Playback is switched on once more so that Reset has something to switch off.
    f.Send(46, HvBool::Create(true));
    f.state.Reset(true);
    EXPECT_EQ(f.state.GetTrackedObjectA(), -1);
    EXPECT_FALSE(f.state.IsPlaybackActive());
}

} // namespace

namespace {

class TestGameInfo : public HvGameInfo {
public:
    HvGameInfo* CreateNew() const override { return new TestGameInfo(); }
};

// The game's step: the host game information and the local player's record
// first, then the engine's.
class RecordsStateMgr : public TestStateMgr {
public:
    int32_t CreatePlayerRecords() override
    {
        SetHostGameInfo(new TestGameInfo());
        SetLocalPlayerInfo(new HvPlayerInfo());
        // The engine's step still runs, and its result is the one returned, so a failure there is
        // not hidden.
        return HvGameStateMgr::CreatePlayerRecords();
    }
};

TEST(HvGameStateMgr, EngineMakesThePlayerRecordAndTheGameItsOwnRecords)
{
    StateFixture f;
    ASSERT_NE(f.state.GetPlayerRecord(), nullptr);
    EXPECT_EQ(f.state.GetPlayerRecord()->GetTypeId(), HvPlayerInfo::kTypeId);
    EXPECT_EQ(f.state.GetHostGameInfo(), nullptr) << "the game's subclass makes it";
    EXPECT_EQ(f.state.GetLocalPlayerInfo(), nullptr);
    f.state.ResetHostGameInfo(); // nothing to reset: no crash

    // A second manager lives beside the fixture's own and shares its environment.
    RecordsStateMgr game;
    ASSERT_EQ(game.Initialize("Kelvra", nullptr), 0);
    ASSERT_NE(game.GetHostGameInfo(), nullptr);
    ASSERT_NE(game.GetPlayerRecord(), nullptr);
    // The name and the player number are set only after Initialize. The getter below must
    // therefore bring the record up to date when it is asked, or it would still hold the earlier
    // values.
    game.GetOptions()->playerName = "Rook";
    f.env.rules->SetLocalPlayer(3);
    HvPlayerInfo* me = game.GetLocalPlayerInfo();
    ASSERT_NE(me, nullptr);
    EXPECT_STREQ(me->username.CStr(), "Rook");
    EXPECT_EQ(me->systemID, 3);
    game.UnregisterHandlers();
}

TEST(HvGameStateMgr, ResetHostGameInfoNamesTheNetworksUsers)
{
    StateFixture f;
    RecordsStateMgr game;
    ASSERT_EQ(game.Initialize("Kelvra", nullptr), 0);
    HvGameInfo* info = game.GetHostGameInfo();
    ASSERT_NE(info, nullptr);
    // A name from before the reset, which must be gone afterwards.
    info->AddPlayerName("left over");

    std::vector<std::unique_ptr<HvPlayerInfo>> users;
    for (const char* name : {"Rook", "", "Vale"}) {
        users.push_back(std::make_unique<HvPlayerInfo>());
        users.back()->username = name;
    }
    // The network holds plain pointers into users, with a null for the empty place. The two names
    // on either side of it must end up next to each other, at 0 and 1.
    f.env.net->users = {users[0].get(), nullptr, users[2].get()};
    game.ResetHostGameInfo();
    EXPECT_STREQ(info->mGameName.CStr(), "Default Game Name ");
    EXPECT_STREQ(info->mMapName.CStr(), "Default Map Name ");
    EXPECT_STREQ(info->mMissionName.CStr(), "Default Mission Name");
    EXPECT_STREQ(info->mMultiplayerGameType.CStr(), "MP Game Type");
    ASSERT_EQ(info->mNumPlayers, 2u) << "the empty place is skipped";
    EXPECT_STREQ(info->mPlayerName[0].CStr(), "Rook");
    EXPECT_STREQ(info->mPlayerName[1].CStr(), "Vale");

    f.env.net->users.assign(40, users[0].get());
    // Forty places with the same user: repeated names are not merged, and the count stops at
    // kMaxNames.
    game.ResetHostGameInfo();
    EXPECT_EQ(info->mNumPlayers, HvGameInfo::kMaxNames);

    // Setup resets the record through its own reset.
    game.Setup();
    EXPECT_STREQ(info->mGameName.CStr(), "[unnamed game]");
    EXPECT_EQ(info->mNumPlayers, 0u);
    // The users are destroyed before the fixture, so the network's pointers to them are dropped
    // first.
    f.env.net->users.clear();
    game.UnregisterHandlers();
}

} // namespace
