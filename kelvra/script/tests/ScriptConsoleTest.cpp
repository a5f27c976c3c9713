// The "autowin" and "autolose" console commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptTestEnv.h"
#include "foundation/HvConsole.h"
#include "framework/HvGameMessageHandler.h"

namespace {

// Runs the autowin and autolose handlers directly against a test environment and inspects the game
// messages they send through its router. The recorder is the sink: it is registered for messages
// 212 and 37, one handler is called, and the captured messages are then compared in arrival order.
// The other test only looks both commands up by name in the console singleton.
struct Recorder {
    struct Seen {
        uint16_t id;
        uint64_t recipients;
        std::vector<uint32_t> ints;
        std::string text;
    };
    void On(HvGameMessage* m)
    {
        Seen s{m->GetId(), m->GetRecipients(), {}, {}};
        for (int32_t i = 0; i < m->GetParamCount(); ++i) {
            // A parameter of type id 17 is read as a string and any other as a 32-bit word, so a
            // text's position among the numbers is not kept.
            if (m->GetParam(i)->GetTypeId() == 17) s.text = m->GetParam(i)->AsStr();
            else s.ints.push_back(m->GetParamU32(i));
        }
        seen.push_back(s);
    }
    std::vector<Seen> seen;
};

void RunCommand(ScriptTestEnv& env, void (*command)(void*, int, char**), Recorder& rec)
{
    env.router->RegisterProcessor(212, new HvGameMessageHandler<Recorder>(&rec, &Recorder::On), 0, true);
    env.router->RegisterProcessor(37, new HvGameMessageHandler<Recorder>(&rec, &Recorder::On), 0, true);
    char a0[] = "autowin", a1[] = "extra", a2[] = "args";
    char* argv[] = {a0, a1, a2};
    command(nullptr, 3, argv);
    // The handlers hold a raw pointer to the caller's recorder, which dies before the environment
    // does, so both registrations must end here.
    env.router->UnregisterProcessor(212, &rec);
    env.router->UnregisterProcessor(37, &rec);
}

TEST(ScriptConsole, AutoWinAndAutoLoseEndTheMissionForTheLocalPlayer)
{
    struct Row {
        void (*command)(void*, int, char**);
        uint32_t code;
    } rows[] = {{AutoWinCommand, 1}, {AutoLoseCommand, 2}};
    for (const Row& r : rows) {
        ScriptTestEnv env;
        env.rules->SetLocalPlayer(3);
        env.rules->SetGroupPlayer(3, 1);
        // Only the top byte should move, from 6 to 7: the state reported by message 37 is
        // 0x07020105.
        env.state->SetState(0x06020105u);
        Recorder rec;
        RunCommand(env, r.command, rec);
        ASSERT_EQ(rec.seen.size(), 2u);
        EXPECT_EQ(rec.seen[0].id, 212);
        // Recipients are a bit mask by player number, so local player 3 alone gives 8.
        EXPECT_EQ(rec.seen[0].recipients, uint64_t(1) << 3);
        EXPECT_EQ(rec.seen[0].ints, (std::vector<uint32_t>{r.code, 0xFFFFFFFFu}));
        EXPECT_EQ(rec.seen[0].text, "");
        EXPECT_EQ(rec.seen[1].id, 37);
        EXPECT_EQ(rec.seen[1].recipients, uint64_t(1) << 3);
        EXPECT_EQ(rec.seen[1].ints, (std::vector<uint32_t>{0x07020105u}));
        EXPECT_EQ(env.state->GetStateStackCount(), 1);
    }
}

TEST(ScriptConsole, CommandsAreRegisteredByName)
{
    HvConsole* console = HvConsole::GetInstance();
    ASSERT_NE(console, nullptr);
    console->Merge(console);
    EXPECT_NE(console->FindCommand("autowin"), nullptr);
    EXPECT_NE(console->FindCommand("autolose"), nullptr);
}

} // namespace
