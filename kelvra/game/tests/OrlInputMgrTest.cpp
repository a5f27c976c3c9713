/*
 * Feeds scripted keys, mouse moves and wheel turns to the game's input manager and compares the
 * messages it posts with the expected ones. A case picks a binding set with EnterState, names the
 * message ids it wants with rec.Listen, then changes the scripted devices and polls through Frame
 * or Key. The cases work on one running game, so the fixture starts each from cleared devices and
 * a known soldier and puts the menu state back afterwards.
 */
#include "GameTestEnvironment.h"

#include "core/PathMapper.h"
#include "dinput/DInput.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "ui/OrlInputMgr.h"
#include "multiplayer/OrlStateMgr.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using dinput::ScriptedInput;

constexpr uint32_t kInGame = 0x06011A00;
constexpr uint32_t kInMenu = 0x03010000;
// Sent in message 23 by SetUp and expected back as the first long of the in-game actions; TearDown
// sends -1 for no soldier.
constexpr int32_t kSoldier = 77;

class OrlInputMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TheGame();
        input = OrlInputMgr::Existing();
        ASSERT_NE(input, nullptr);
        ScriptedInput::Clear();
        Frame(); // take the cleared state as the previous one
        HvGameMessage* tracked = HvGameMessage::Create(23);
        tracked->AddParam(HvLong::Create(kSoldier));
        HvGameMgr::PostToSelf(tracked);
    }
    // The game goes back as later cases find it: in its menu, tracking no
    // soldier (a mission state without a mission makes a later replay end
    // into the menu instead of its after-action state).
    void TearDown() override
    {
        if (!input) return; // SetUp failed before the game was there
        // Stopped first, so that the releases and the state change made below are not recorded.
        rec.Stop();
        ScriptedInput::Clear();
        Frame();
        EnterState(kInMenu);
        HvGameMessage* tracked = HvGameMessage::Create(23);
        tracked->AddParam(HvLong::Create(-1));
        HvGameMgr::PostToSelf(tracked);
        FlushMessages();
    }
    // One poll of the devices and delivery of what it posted.
    void Frame()
    {
        input->Update();
        FlushMessages();
    }
    void Key(BYTE dik, bool down)
    {
        // Each call makes one poll, so a press and its release reach the manager in separate
        // polls.
        ScriptedInput::SetKey(dik, down);
        Frame();
    }

    OrlInputMgr* input = nullptr;
    MessageRecorder rec;
};

TEST_F(OrlInputMgrTest, BothHandlersOfTheStateChangeStayRegistered)
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // The cast to each base comes before the one to void, which keeps that base's own address. The
    // two must differ, or the checks below would look up the same registration twice.
    const void* managerKey = static_cast<const void*>(static_cast<HvManager*>(input));
    const void* processorKey = static_cast<const void*>(static_cast<HvGameMessageProcessor*>(input));
    ASSERT_NE(managerKey, processorKey);
    EXPECT_TRUE(router->IsRegistered(managerKey));
    EXPECT_TRUE(router->IsRegistered(processorKey));
    // And 39 switches the binding set: W is bound in a game, not in the menus.
    EnterState(kInMenu);
    // A message of -1 marks an unbound slot; slot 79 is W's.
    EXPECT_EQ(input->GetDevice()->GetBinding(79).message, -1);
    EnterState(kInGame);
    EXPECT_EQ(input->GetDevice()->GetBinding(79).message, 1);
    EXPECT_TRUE(input->GetRecentre());
}

TEST_F(OrlInputMgrTest, GameKeysReachTheirActionsWithTheControlledObject)
{
    EnterState(kInGame);
    rec.Listen({1, 111, 196, 197, 208, 468});
    Key(DIK_W, true);
    Key(DIK_W, false);
    ASSERT_EQ(rec.Ids(), (std::vector<uint16_t>{1, 1}));
    EXPECT_EQ(rec.seen[0].longs[0], kSoldier);
    // The flag telling press from release is bools[1] for messages 1 and 208, but bools[0] for
    // 468.
    EXPECT_TRUE(rec.seen[0].bools[1]);
    EXPECT_FALSE(rec.seen[1].bools[1]);

    rec.Clear();
    Key(DIK_F4, true);
    Key(DIK_F4, false);
    EXPECT_EQ(rec.Ids(), std::vector<uint16_t>{111}) << "screenshot on release only";

    rec.Clear();
    // Alt goes down first and up last, so both edges of Tab fall while it is held.
    Key(DIK_LMENU, true);
    Key(DIK_TAB, true);
    Key(DIK_TAB, false);
    Key(DIK_LMENU, false);
    EXPECT_TRUE(rec.seen.empty()) << "Alt+Tab makes no event";
    Key(DIK_TAB, true);
    Key(DIK_TAB, false);
    ASSERT_EQ(rec.Ids(), (std::vector<uint16_t>{468, 468})) << "Tab alone";
    EXPECT_TRUE(rec.seen[0].bools[0]);
    EXPECT_FALSE(rec.seen[1].bools[0]);

    rec.Clear();
    // One move posts a message for each axis, x before y, with the relative distance after the
    // soldier.
    ScriptedInput::MoveMouse(6, -4);
    Frame();
    ASSERT_EQ(rec.Ids(), (std::vector<uint16_t>{196, 197}));
    EXPECT_EQ(rec.seen[0].longs, (std::vector<int32_t>{kSoldier, 6}));
    EXPECT_EQ(rec.seen[1].longs, (std::vector<int32_t>{kSoldier, -4}));

    rec.Clear();
    // Wheel movement in successive polls counts as one held key; the release needs a poll without
    // movement.
    for (int i = 0; i < 3; ++i) {
        ScriptedInput::TurnWheel(120);
        Frame();
    }
    Frame(); // the wheel stops
    ASSERT_EQ(rec.Ids(), (std::vector<uint16_t>{208, 208})) << "one press, one release";
    EXPECT_TRUE(rec.seen[0].bools[1]);
    EXPECT_FALSE(rec.seen[1].bools[1]);
}

TEST_F(OrlInputMgrTest, MenuMouseMovesTheCursorAndTwoQuickClicksMakeADoubleClick)
{
    EnterState(kInMenu);
    input->SetCursor(100, 100);
    rec.Listen({1, 162, 163, 168, 192, 193});
    Key(DIK_W, true);
    Key(DIK_W, false);
    EXPECT_TRUE(rec.seen.empty()) << "W posts nothing in the menus";

    // From (100, 100), x would be 100 - 500 = -400 and is held at 0, while y becomes 100 + 7 =
    // 107.
    ScriptedInput::MoveMouse(-500, 7);
    Frame();
    EXPECT_EQ(input->GetCursorX(), 0) << "kept at the left edge";
    EXPECT_EQ(input->GetCursorY(), 107);
    ASSERT_FALSE(rec.seen.empty());
    EXPECT_EQ(rec.seen.back().id, 168);
    EXPECT_EQ(rec.seen.back().longs, (std::vector<int32_t>{0, 107}));

    rec.Clear();
    input->SetDoubleClickTime(60000); // a bounded test: the clicks are never too slow
    // The second click pairs with the first and posts 192 and 193; the third starts afresh with
    // 162 and 163 instead of pairing with the second.
    for (int click = 0; click < 3; ++click) {
        ScriptedInput::SetButton(0, true);
        Frame();
        ScriptedInput::SetButton(0, false);
        Frame();
    }
    std::vector<uint16_t> clicks;
    // Cursor messages may come between the clicks, so they are dropped before the order is
    // compared.
    for (const RecordedMessage& m : rec.seen)
        if (m.id != 168) clicks.push_back(m.id);
    EXPECT_EQ(clicks, (std::vector<uint16_t>{162, 163, 192, 193, 162, 163}));
    for (const RecordedMessage& m : rec.seen) {
        if (m.id == 162) {
            EXPECT_EQ(m.longs, (std::vector<int32_t>{0, 107})) << "the cursor rides along";
        }
    }
}

TEST_F(OrlInputMgrTest, LosingActivationInAGameStopsTheSoldier)
{
    rec.Listen({19});
    for (uint32_t state : {kInMenu, kInGame}) {
        EnterState(state);
        HvGameMessage* msg = HvGameMessage::Create(155);
        msg->AddParam(HvBool::Create(false));
        HvGameMgr::PostToSelf(msg);
        EXPECT_FALSE(input->IsActive());
        // Activated again so that the next pass, and later cases, start with active input.
        msg = HvGameMessage::Create(155);
        msg->AddParam(HvBool::Create(true));
        HvGameMgr::PostToSelf(msg);
    }
    ASSERT_EQ(rec.Ids(), std::vector<uint16_t>{19}) << "only in the game";
    EXPECT_EQ(rec.seen[0].longs[0], kSoldier);
}

TEST_F(OrlInputMgrTest, KeyFileRebindsAndABrokenOneFallsBackToTheDefaults)
{
    {
        // The end of this block closes both streams, so the files are complete before they are
        // loaded.
        std::ofstream out("good.keys");
        out << "<KeyMapping><ActionKeys><bind action=\"forward\" key1=\"UP\"/></ActionKeys></KeyMapping>";
        std::ofstream bad("bad.keys");
        bad << "<KeyMapping><ActionKeys><bind action=";
    }
    core::RefreshListings(); // written behind the game's back
    EXPECT_TRUE(input->LoadKeyFile("good.keys"));
    // The file replaces the default bindings rather than adding to them, which is why W's slot is
    // empty below.
    ASSERT_EQ(input->GetCurrentMapping().GetBindingCount(), 1);
    // Passing through the menu makes entering the game a change of state, which puts the new
    // mapping on the device.
    EnterState(kInMenu);
    EnterState(kInGame);
    EXPECT_EQ(input->GetDevice()->GetBinding(181).message, 1) << "forward on the up arrow";
    EXPECT_EQ(input->GetDevice()->GetBinding(79).message, -1);

    // The good file's single binding was in force until here, so the default count shows that a
    // failed load does not keep the earlier mapping.
    EXPECT_FALSE(input->LoadKeyFile("bad.keys"));
    EXPECT_EQ(input->GetCurrentMapping().GetBindingCount(), OrlInputMgr::kDefaultBindingCount);
    EXPECT_FALSE(input->LoadKeyFile("missing.keys"));
    EXPECT_EQ(input->GetCurrentMapping().GetBindingCount(), OrlInputMgr::kDefaultBindingCount);
    EnterState(kInMenu);
    EnterState(kInGame);
    EXPECT_EQ(input->GetDevice()->GetBinding(79).message, 1) << "W is forward again";
}

} // namespace
