/*
 * Checks that the state manager of the running game holds a host game info and a local player info
 * of the game's own types, 161 and 162, beside a player record of the engine's type.
 */
#include "GameTestEnvironment.h"

#include "multiplayer/OrlStateMgr.h"
#include "framework/HvGameInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(OrlStateMgrTest, MakesTheGamesPlayerRecordsBeforeTheEngines)
{
    TheGame();
    OrlStateMgr* state = OrlStateMgr::Existing();
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->GetHostGameInfo(), nullptr);
    EXPECT_EQ(state->GetHostGameInfo()->GetTypeId(), 161);
    OrlPlayerInfo* me = state->GetLocalPlayerInfo();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->GetTypeId(), 162);
    EXPECT_STREQ(me->username.CStr(), state->GetOptions()->playerName.CStr());
    // Narrowed as the field is, a signed byte.
    EXPECT_EQ(me->systemID, static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    ASSERT_NE(state->GetPlayerRecord(), nullptr);
    EXPECT_EQ(state->GetPlayerRecord()->GetTypeId(), HvPlayerInfo::kTypeId);
}

} // namespace
