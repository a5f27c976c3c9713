// The state manager's sub-state and detail tests, its additions to the state
// change (save count, the automatic save, leaving a multiplayer mode), the
// message posted after a load and the ready-check flag's home.
#include "multiplayer/OrlStateMgr.h"

#include <gtest/gtest.h>

#include <sstream>

#include "RulesTestEnv.h"
#include "data/OrlDataMgr.h"

namespace {

std::string Narrow(const HvWString& w)
{
    std::string out;
    for (const char16_t* c = w.GetBuffer(); *c; ++c) out += static_cast<char>(*c);
    return out;
}

using Predicate = bool (OrlStateMgr::*)() const;

} // namespace

TEST(OrlStateMgrStates, SubStateAndDetailTests)
{
    RulesEnv env;
    const Predicate current[] = {
        &OrlStateMgr::IsCurrentSubState1,  &OrlStateMgr::IsCurrentSubState2,  &OrlStateMgr::IsCurrentSubState3,
        &OrlStateMgr::IsCurrentSubState4,  &OrlStateMgr::IsCurrentSubState5,  &OrlStateMgr::IsCurrentSubState6,
        &OrlStateMgr::IsCurrentSubState7,  &OrlStateMgr::IsCurrentSubState8,  &OrlStateMgr::IsCurrentSubState9,
        &OrlStateMgr::IsCurrentSubState10, &OrlStateMgr::IsCurrentSubState11, &OrlStateMgr::IsCurrentSubState12,
        &OrlStateMgr::IsCurrentSubState13, &OrlStateMgr::IsCurrentSubState14, &OrlStateMgr::IsCurrentSubState15,
        &OrlStateMgr::IsCurrentSubState16, &OrlStateMgr::IsCurrentSubState17, &OrlStateMgr::IsCurrentSubState18,
        &OrlStateMgr::IsCurrentSubState19, &OrlStateMgr::IsCurrentSubState20, &OrlStateMgr::IsCurrentSubState21,
        &OrlStateMgr::IsCurrentSubState22, &OrlStateMgr::IsCurrentSubState23, &OrlStateMgr::IsCurrentSubState24,
        &OrlStateMgr::IsCurrentSubState25, &OrlStateMgr::IsCurrentSubState26};
    // Indexed by sub-state - 1; 25 has no test.
    const Predicate previous[] = {
        &OrlStateMgr::WasPreviousSubState1,  &OrlStateMgr::WasPreviousSubState2,  &OrlStateMgr::WasPreviousSubState3,
        &OrlStateMgr::WasPreviousSubState4,  &OrlStateMgr::WasPreviousSubState5,  &OrlStateMgr::WasPreviousSubState6,
        &OrlStateMgr::WasPreviousSubState7,  &OrlStateMgr::WasPreviousSubState8,  &OrlStateMgr::WasPreviousSubState9,
        &OrlStateMgr::WasPreviousSubState10, &OrlStateMgr::WasPreviousSubState11, &OrlStateMgr::WasPreviousSubState12,
        &OrlStateMgr::WasPreviousSubState13, &OrlStateMgr::WasPreviousSubState14, &OrlStateMgr::WasPreviousSubState15,
        &OrlStateMgr::WasPreviousSubState16, &OrlStateMgr::WasPreviousSubState17, &OrlStateMgr::WasPreviousSubState18,
        &OrlStateMgr::WasPreviousSubState19, &OrlStateMgr::WasPreviousSubState20, &OrlStateMgr::WasPreviousSubState21,
        &OrlStateMgr::WasPreviousSubState22, &OrlStateMgr::WasPreviousSubState23, &OrlStateMgr::WasPreviousSubState24,
        nullptr,                             &OrlStateMgr::WasPreviousSubState26};
    const Predicate detail[] = {&OrlStateMgr::IsCurrentDetail1, &OrlStateMgr::IsCurrentDetail2,
                           &OrlStateMgr::IsCurrentDetail3};
    for (uint32_t sub = 1; sub <= 26; ++sub) {
        const uint32_t before = 0x03020000u | ((sub == 26 ? 1u : sub + 1u) << 8);
        env.state->SetState(before);
        env.state->SetState(0x03020000u | sub << 8 | (sub % 4));
        for (uint32_t n = 1; n <= 26; ++n) {
            EXPECT_EQ((env.state->*current[n - 1])(), n == sub) << sub << " " << n;
            if (previous[n - 1]) {
                EXPECT_EQ((env.state->*previous[n - 1])(), n == (before >> 8 & 0xFF)) << sub;
            }
        }
        for (uint32_t d = 1; d <= 3; ++d) EXPECT_EQ((env.state->*detail[d - 1])(), d == sub % 4) << sub;
    }
}

TEST(OrlStateMgrStates, StateChangeAdditions)
{
    RulesEnv env;
    // The save count starts again when main state 5 is entered.
    EXPECT_TRUE(env.state->SaveGame(HvFileName("one.sav")));
    EXPECT_EQ(env.state->GetSaveCount(), 1);
    env.state->SetState(0x05020000);
    EXPECT_EQ(env.state->GetSaveCount(), 0);

    // Entering a mission in single player saves under the automatic name with
    // its title; the automatic save is not counted.
    env.state->SetState(0x05010000);
    env.state->SetPendingSaveTitle(u"left over");
    env.state->SetState(0x06011A00);
    EXPECT_EQ(Narrow(env.state->GetSaveGameHeader().title), TextOf(0x2600038));
    EXPECT_STREQ(env.state->GetCurrentSaveName().CStr(), "checkpoint.sav");
    EXPECT_EQ(env.state->GetSaveCount(), 0);
    // Not again while the main state stays; not for a command-line mission;
    // not in a multiplayer mode.
    env.state->SetPendingSaveTitle(u"kept");
    env.state->SetState(0x06011900);
    env.state->SetState(0x05010000);
    env.state->SetFlags(HvGameStateMgr::kFlagMission, true);
    env.state->SetState(0x06011A00);
    env.state->SetFlags(HvGameStateMgr::kFlagMission, false);
    env.state->SetState(0x05020000);
    env.state->SetState(0x06021A00);
    env.state->FillSaveGameHeader(HvFileName("two.sav"));
    EXPECT_EQ(Narrow(env.state->GetSaveGameHeader().title), "kept");

    // Leaving a multiplayer mode for single player resets the local record.
    env.state->SetState(0x03020000);
    env.state->GetLocalPlayerInfo()->observer = 1;
    env.state->GetLocalPlayerInfo()->teams[0] = 2;
    env.state->SetState(0x03030000); // between the multiplayer modes: kept
    EXPECT_EQ(env.state->GetLocalPlayerInfo()->observer, 1);
    env.state->SetState(0x03010000);
    EXPECT_EQ(env.state->GetLocalPlayerInfo()->observer, 0);
    EXPECT_EQ(env.state->GetLocalPlayerInfo()->teams[0], 0);
}

// A command-line mission enters main state 6 before its load: its checkpoint
// is owed and written once at the load's end; leaving the main state, or a
// multiplayer mode, owes none.
TEST(OrlStateMgrStates, ACommandLineMissionsCheckpointWaitsForItsLoad)
{
    RulesEnv env;
    env.state->SetState(0x05010000);
    env.state->SetPendingSaveTitle(u"before");
    env.state->SetFlags(HvGameStateMgr::kFlagMission, true);
    env.state->SetState(0x06011A00);
    env.state->SetFlags(HvGameStateMgr::kFlagMission, false);
    env.state->FillSaveGameHeader(HvFileName("probe.sav"));
    EXPECT_EQ(Narrow(env.state->GetSaveGameHeader().title), "before") << "written before the load";
    env.state->SetPendingSaveTitle(u"kept");
    const int32_t saves = env.state->GetSaveCount();
    env.state->WriteOwedCheckpoint();
    EXPECT_EQ(Narrow(env.state->GetSaveGameHeader().title), TextOf(0x2600038));
    EXPECT_STREQ(env.state->GetCurrentSaveName().CStr(), "checkpoint.sav");
    EXPECT_EQ(env.state->GetSaveCount(), saves);
    // Once only.
    env.state->SetPendingSaveTitle(u"kept");
    env.state->WriteOwedCheckpoint();
    env.state->FillSaveGameHeader(HvFileName("probe.sav"));
    EXPECT_EQ(Narrow(env.state->GetSaveGameHeader().title), "kept");

    // Left before the load's end, or in a multiplayer mode: nothing owed.
    for (const uint32_t after : {0x07010000u, 0x06021A00u}) {
        env.state->SetState(0x05010000);
        if (after >> 16 == 0x0602) env.state->SetState(0x05020000);
        env.state->SetFlags(HvGameStateMgr::kFlagMission, true);
        env.state->SetState(after >> 16 == 0x0602 ? after : 0x06011A00u);
        env.state->SetFlags(HvGameStateMgr::kFlagMission, false);
        if (after >> 16 == 0x0701) env.state->SetState(after);
        env.state->SetPendingSaveTitle(u"kept");
        env.state->WriteOwedCheckpoint();
        env.state->FillSaveGameHeader(HvFileName("probe.sav"));
        EXPECT_EQ(Narrow(env.state->GetSaveGameHeader().title), "kept") << std::hex << after;
    }
}

TEST(OrlStateMgrStates, LoadPostsTheLoadedFiles)
{
    RulesEnv env;
    OrlDataMgr* data = OrlDataMgr::GetInstance();
    data->GetCurrentMission()->name = HvFileName("m01.mis");
    struct Case {
        const char* gameType;
        std::vector<std::string> params;
    };
    const Case cases[] = {
        {"", {std::string("'").append(HvFileName("m01.mis").CStr()).append("'"), "false"}},
        {"coop.gam",
         {std::string("'").append(HvFileName("m01.mis").CStr()).append("'"), "true",
          std::string("'").append(HvFileName("coop.gam").CStr()).append("'")}},
    };
    for (const Case& c : cases) {
        env.rules->SetGameTypeFile(HvString(c.gameType));
        env.state->FillSaveGameHeader(HvFileName("b.sav"));
        std::ostringstream save;
        env.state->Write(save);
        std::istringstream load(save.str());
        env.state->Read(load);
        env.Take();
        env.state->OnGameLoaded();
        const std::vector<Sent> sent = env.Take();
        ASSERT_EQ(sent.size(), 1u) << c.gameType;
        EXPECT_EQ(sent[0], (Sent{383, c.params, 0})) << c.gameType;
    }
    data->Release();
}

TEST(OrlStateMgrStates, ReadyCheckFlagIsTheGameInformations)
{
    RulesEnv env;
    env.AddUser(3, "three");
    env.Info()->playerVoting = 1;
    env.Info()->countdownActive = 1;
    EXPECT_EQ(env.state->GetReadyCheckFlag(), 1);
    // No vote to kick during the ready check.
    env.Deliver(3, 298, {S("three")});
    EXPECT_TRUE(env.Take().empty());
    env.Info()->countdownActive = 0;
    EXPECT_EQ(env.state->GetReadyCheckFlag(), 0);
    env.Deliver(3, 298, {S("three")});
    EXPECT_FALSE(env.Take().empty());
}
