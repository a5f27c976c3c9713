// The compiled program: its text and byte forms, the loader's bounds and the
// interpreter.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "LogCapture.h"
#include "ScriptTestEnv.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Words(std::initializer_list<uint32_t> words)
{
    Bytes out;
    for (uint32_t w : words) scriptasm::Put32(out, w);
    return out;
}

int32_t IntVar(OrlScriptMgr& m, int32_t id)
{
    auto it = m.intVariables.find(id);
    return it == m.intVariables.end() ? 0 : it->second;
}

TEST(ScriptText, DecodeTable)
{
    struct Row {
        const char* text;
        Bytes bytes;
    } rows[] = {
        {"", {}},
        {"B", {}},               // an odd last character is ignored
        {"BAAA", {0x01, 0x00}},
        {"BAAAC", {0x01, 0x00}},
        {"PPAB", {0xFF, 0x10}},
        {"AP", {0xF0}},
    };
    for (const Row& r : rows) EXPECT_EQ(OrlScriptMgr::DecodeScriptText(r.text), r.bytes) << r.text;
    // Every byte survives the letters form.
    Bytes all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
    EXPECT_EQ(OrlScriptMgr::DecodeScriptText(scriptasm::EncodeLetters(all).c_str()), all);
}

TEST(ScriptLoader, EmptyProgramLoadsAndEnablesDefaultGroup)
{
    ScriptTestEnv env;
    // Hand-built: string count 0, block count 0.
    EXPECT_TRUE(env.mgr->LoadCompiledScript(scriptasm::EncodeLetters(Words({0, 0})).c_str()));
    EXPECT_TRUE(env.mgr->IsGroupEnabled(-1));
    EXPECT_TRUE(env.mgr->Blocks().empty());
}

TEST(ScriptLoader, HandBuiltProgramReadsFieldsInOrder)
{
    ScriptTestEnv env;
    Bytes b = Words({1, 7, 3});
    b.insert(b.end(), {'a', 'b', 'c'});
    // One block: group 4, type 15 (two parameters), two instructions.
    const Bytes block = Words({4, 15, 11, 22, 2, 1, 99, 6, 13});
    const Bytes count = Words({1});
    b.insert(b.end(), count.begin(), count.end());
    b.insert(b.end(), block.begin(), block.end());
    std::istringstream in(std::string(b.begin(), b.end()));
    ASSERT_TRUE(env.mgr->LoadProgram(in));
    EXPECT_TRUE(env.mgr->Strings().at(7) == "abc");
    ASSERT_EQ(env.mgr->Blocks().size(), 1u);
    const auto* blk = env.mgr->Blocks().front();
    EXPECT_EQ(blk->group, 4);
    EXPECT_EQ(blk->triggerType, 15u);
    EXPECT_EQ(blk->params[0], 11u);
    EXPECT_EQ(blk->params[1], 22u);
    EXPECT_EQ(blk->params[2], 0u);
    ASSERT_EQ(blk->instructions.size(), 2u);
    EXPECT_EQ(blk->instructions[1].opcode, 6u);
    EXPECT_EQ(blk->instructions[1].operand, 13u);
}

// Mission scripts come from data and mod folders: a bad program is refused,
// nothing can run. A bad string table drops everything; a bad block record
// keeps the blocks read before it, with no group enabled.
TEST(ScriptLoader, BadProgramsAreRefusedWhole)
{
    const Bytes good = scriptasm::AssembleBytes(R"(
        string 1 "x"
        block 38
          push 5
          cmd 4
        end
    )");
    struct Row {
        const char* what;
        Bytes bytes;
        size_t kept = 0;
    } rows[] = {
        {"string of 512 bytes", [] {
             Bytes b = Words({1, 1, 512});
             b.resize(b.size() + 512, 'x');
             const Bytes rest = Words({0});
             b.insert(b.end(), rest.begin(), rest.end());
             return b;
         }()},
        {"huge string count", Words({0xFFFFFFFF, 1, 1})},
        {"huge block count", Words({0, 0x10000000, 0, 0, 0}), 1},
        {"trigger type 42", Words({0, 1, 0xFFFFFFFF, 42, 0})},
        {"trigger type far above 41", Words({0, 1, 0xFFFFFFFF, 0x80000000, 0})},
        {"huge instruction count", Words({0, 1, 0xFFFFFFFF, 38, 0x20000000, 1, 2})},
        {"second block truncated", [&] {
             // The first block would set variable 5 if its group were enabled.
             Bytes b = Words({0, 2, 0xFFFFFFFF, 38, 2, 1, 5, 6, 4, 0xFFFFFFFF, 38, 3, 1, 2});
             return b;
         }(),
         1},
        {"short string text", Words({1, 1, 8, 0x41414141})},
        {"no block count", Words({0})},
        {"one byte after the last block", [&] {
             Bytes b = good;
             b.push_back(0);
             return b;
         }()},
        {"20 MB after the last block", [&] {
             Bytes b = good;
             b.resize(b.size() + 20u * 1024 * 1024, 0x5A);
             return b;
         }()},
    };
    for (size_t cut = 0; cut < good.size(); ++cut) {
        ScriptTestEnv env;
        const Bytes prefix(good.begin(), good.begin() + cut);
        EXPECT_FALSE(env.mgr->LoadCompiledScript(scriptasm::EncodeLetters(prefix).c_str())) << "cut at " << cut;
        EXPECT_TRUE(env.mgr->Blocks().empty());
        EXPECT_TRUE(env.mgr->EnabledGroups().empty());
    }
    for (const Row& r : rows) {
        ScriptTestEnv env;
        LogCapture log;
        EXPECT_FALSE(env.mgr->LoadCompiledScript(scriptasm::EncodeLetters(r.bytes).c_str())) << r.what;
        EXPECT_EQ(env.mgr->Blocks().size(), r.kept) << r.what;
        EXPECT_TRUE(env.mgr->Strings().empty()) << r.what;
        EXPECT_TRUE(env.mgr->EnabledGroups().empty()) << r.what;
        EXPECT_NE(LogCapture::Text().find("the script is not loaded"), std::string::npos) << r.what;
        env.mgr->Start();
        EXPECT_TRUE(env.mgr->intVariables.empty()) << r.what;
    }
    ScriptTestEnv env;
    EXPECT_TRUE(env.mgr->LoadCompiledScript(scriptasm::EncodeLetters(good).c_str()));
    env.mgr->Start();
    EXPECT_EQ(IntVar(*env.mgr, 5), 1);
}

// A script string is written without its zero: one inside its text would cut
// a name short. The program is refused whole, the log names the record and the
// byte's offset in the program.
TEST(ScriptLoader, AZeroByteInsideAStringRefusesTheProgram)
{
    Bytes b = Words({2, 4, 1});
    b.push_back('a');
    const Bytes second = Words({9, 5});
    b.insert(b.end(), second.begin(), second.end());
    for (char c : {'h', 'e', '\0', 'r', 'o'}) b.push_back(uint8_t(c));
    const Bytes rest = Words({0});
    b.insert(b.end(), rest.begin(), rest.end());
    LogCapture log;
    ScriptTestEnv env;
    EXPECT_FALSE(env.mgr->LoadCompiledScript(scriptasm::EncodeLetters(b).c_str()));
    EXPECT_TRUE(env.mgr->Strings().empty());
    EXPECT_TRUE(env.mgr->EnabledGroups().empty());
    EXPECT_NE(LogCapture::Text().find("HvScriptMgr::LoadProgram() - string record 1 (id 9) holds a zero byte at "
                                      "offset 23, the script is not loaded"),
              std::string::npos)
        << LogCapture::Text();
}

TEST(ScriptLoader, StringOf511BytesLoads)
{
    ScriptTestEnv env;
    Bytes b = Words({1, 9, 511});
    b.resize(b.size() + 511, 'y');
    const Bytes rest = Words({0});
    b.insert(b.end(), rest.begin(), rest.end());
    ASSERT_TRUE(env.mgr->LoadCompiledScript(scriptasm::EncodeLetters(b).c_str()));
    EXPECT_EQ(env.mgr->Strings().at(9).Length(), 511u);
}

TEST(ScriptInterpreter, StopIfEndsTheBlockButEndBlockStillRuns)
{
    ScriptTestEnv env;
    ASSERT_TRUE(env.Load(R"(
        block 38            # StopIfTrue(true) first: nothing after it runs
          push 1
          cmd 11
          push 1
          cmd 4
        end
        block 38            # StopIfFalse(true) goes on
          push 1
          cmd 12
          push 2
          cmd 4
        end
        block 38            # StopIfFalse(false) stops
          push 0
          cmd 12
          push 3
          cmd 4
        end
    )"));
    env.mgr->Start();
    EXPECT_EQ(IntVar(*env.mgr, 1), 0);
    EXPECT_EQ(IntVar(*env.mgr, 2), 1);
    EXPECT_EQ(IntVar(*env.mgr, 3), 0);
    // Each stopped block reached EndBlock and is finished (deleted).
    EXPECT_TRUE(env.mgr->Blocks().empty());
    EXPECT_EQ(env.mgr->OperandCount(), 0u);
}

TEST(ScriptInterpreter, KeepBlockKeepsABlockActive)
{
    ScriptTestEnv env;
    ASSERT_TRUE(env.Load(R"(
        block 21            # kept: fires on every event
          push 1
          cmd 4
          cmd 13
        end
        block 21            # keeps, then releases: finished
          push 2
          cmd 4
          cmd 13
          cmd 14
        end
        block 21            # stops before keeping: finished
          push 1
          cmd 11
          cmd 13
        end
    )"));
    for (int i = 0; i < 3; ++i) {
        env.mgr->OnEvent21();
        env.mgr->RunQueue();
    }
    EXPECT_EQ(IntVar(*env.mgr, 1), 3);
    EXPECT_EQ(IntVar(*env.mgr, 2), 1);
    EXPECT_EQ(env.mgr->Blocks().size(), 1u);
}

TEST(ScriptInterpreter, BlockQueuedTwiceRunsTwiceAndAFinishedOneOnlyOnce)
{
    ScriptTestEnv env;
    ASSERT_TRUE(env.Load(R"(
        block 21 group 7
          push 1
          cmd 4
          cmd 13
        end
        block 22 group 7
          push 2
          cmd 4
        end
    )"));
    env.mgr->EnableGroup(7);
    env.mgr->OnEvent21();
    env.mgr->OnEvent21();
    HvGameMessage* m = HvGameMessage::Create(419);
    env.mgr->OnMessage419(m);
    env.mgr->OnMessage419(m);
    m->Release();
    const auto* second = env.mgr->Blocks().back();
    EXPECT_EQ(second->queueCount, 2);
    env.mgr->RunQueue();
    // The kept block ran twice; the other finished on its first run and its
    // second entry only deleted it.
    EXPECT_EQ(IntVar(*env.mgr, 1), 2);
    EXPECT_EQ(IntVar(*env.mgr, 2), 1);
    EXPECT_EQ(env.mgr->Blocks().size(), 1u);
}

TEST(ScriptInterpreter, EnablingAnEnabledGroupActivatesNothingTwice)
{
    ScriptTestEnv env;
    ASSERT_TRUE(env.Load(R"(
        block 21 group 3
          push 1
          cmd 4
          cmd 13
        end
    )"));
    env.mgr->EnableGroup(3);
    env.mgr->EnableGroup(3);
    env.mgr->OnEvent21();
    env.mgr->RunQueue();
    EXPECT_EQ(IntVar(*env.mgr, 1), 1);
    env.mgr->DisableGroup(3);
    env.mgr->OnEvent21();
    env.mgr->RunQueue();
    EXPECT_EQ(IntVar(*env.mgr, 1), 1);
}

TEST(ScriptInterpreter, OpcodesOutsidePushCommandAndCallDoNothing)
{
    ScriptTestEnv env;
    ASSERT_TRUE(env.Load(R"(
        block 38
          op 0 5
          nop
          op 8 1
          op 0xFFFFFFFF 4
          op 2 4          # opcodes 1 to 4 all push
          op 3 4
          op 4 9
          cmd 3           # SetIntVariable(4, 9)
          push 4
          cmd 4
        end
    )"));
    env.mgr->Start();
    EXPECT_EQ(IntVar(*env.mgr, 4), 10);
    EXPECT_EQ(env.mgr->OperandCount(), 1u); // the extra push of 4 stays
}

TEST(ScriptInterpreter, CommandsAboveTheTableAreIgnoredAndLeaveTheStack)
{
    ScriptTestEnv env;
    ASSERT_TRUE(env.Load(R"(
        block 38
          push 7
          cmd 144
          cmd -1          # negative ids are above 143 too
          cmd 4           # still finds the 7 pushed first
        end
    )"));
    env.mgr->Start();
    EXPECT_EQ(IntVar(*env.mgr, 7), 1);
    EXPECT_EQ(env.mgr->OperandCount(), 0u);
}

TEST(ScriptInterpreter, PoppingAnEmptyStackYieldsZero)
{
    ScriptTestEnv env;
    ASSERT_TRUE(env.Load(R"(
        block 38
          call 2          # AddInt with nothing pushed
          cmd 4           # increments variable 0
        end
    )"));
    env.mgr->Start();
    EXPECT_EQ(IntVar(*env.mgr, 0), 1);
    EXPECT_EQ(env.mgr->OperandCount(), 0u);
}

// The interpreter against the opcode table followed one instruction at a time
// through the manager's public face, on random programs of pushes, functions,
// the conditions' stops and commands: the same words stay on the stack and the
// same variables are set. The stack starts with a few words or none, so that
// functions and stops also meet a short stack.
TEST(ScriptInterpreter, RunsRandomProgramsAsTheOpcodeTableSays)
{
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const auto pick = [&](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); };
    const auto floatBits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    };
    const uint32_t words[] = {0, 1, 2, 3, 4, 5, 6, 0xFFFFFFFF, 0xFFFFFFFE, 0x80000000, 0x7FFFFFFF, 0x100, 0x101,
                              floatBits(1.5f), floatBits(-2.25f), floatBits(0.0000005f), floatBits(3e9f),
                              floatBits(-3e9f), 0x7FC00000 /* NaN */, 0xFF800000 /* -inf */};
    const auto word = [&] { return pick(4) == 0 ? static_cast<uint32_t>(rng()) : words[pick(std::size(words))]; };
    for (int program = 0; program < 300; ++program) {
        SCOPED_TRACE("program " + std::to_string(program));
        // Every tenth program is long and its stops mostly go on, so that the
        // stack outgrows its first storage.
        const bool longRun = program % 10 == 0;
        const size_t length = 1 + pick(longRun ? 2000 : 120);
        std::vector<HvScriptMgr::Instruction> code;
        while (code.size() < length) {
            const uint32_t kind = pick(100);
            if (kind < 45) {
                code.push_back({1 + pick(4), word()});
            } else if (kind < 80) {
                code.push_back({7, pick(10) == 0 ? (pick(2) ? 100 + pick(3) : 0xFFFFFFFF) : pick(18)});
            } else if (kind < 90) {
                // StopIfTrue (11) or StopIfFalse (12), often after a word that goes on.
                const uint32_t stop = 11 + pick(2);
                if (longRun || pick(4) != 0) code.push_back({1, stop == 11 ? 0x100u : 0x2FFu});
                code.push_back({6, stop});
            } else if (kind < 95) {
                code.push_back({6, pick(2) ? 3u : 4u}); // SetIntVariable, IncrementIntVariable
            } else {
                code.push_back({pick(3) == 0 ? static_cast<uint32_t>(rng()) : 5 + 3 * pick(2), word()});
            }
        }
        std::vector<uint32_t> start(pick(4));
        for (uint32_t& w : start) w = word();

        std::string listing = "block 21\n";
        for (const auto& ins : code)
            listing += " op " + std::to_string(ins.opcode) + " " + std::to_string(ins.operand) + "\n";
        listing += "end\n";
        // One manager (there is one instance): the block's run first, its
        // stack and variables taken, then the table's run from the same start.
        ScriptTestEnv env;
        OrlScriptMgr& m = *env.mgr;
        ASSERT_TRUE(env.Load(listing));
        for (uint32_t w : start) m.PushOperand(w);
        m.OnEvent21();
        m.RunQueue();
        std::vector<uint32_t> runStack;
        while (m.OperandCount() != 0) runStack.push_back(m.PopOperand());
        const auto runInts = std::exchange(m.intVariables, {});
        const auto runBools = std::exchange(m.boolVariables, {});

        for (uint32_t w : start) m.PushOperand(w);
        for (const auto& ins : code) {
            if (ins.opcode >= 1 && ins.opcode <= 4) m.PushOperand(ins.operand);
            else if (ins.opcode == 6 && !m.ExecuteCommand(ins.operand)) break;
            else if (ins.opcode == 7) m.PushOperand(m.CallFunction(ins.operand));
        }
        std::vector<uint32_t> tableStack;
        while (m.OperandCount() != 0) tableStack.push_back(m.PopOperand());
        ASSERT_EQ(runStack, tableStack);
        ASSERT_EQ(runInts, m.intVariables);
        ASSERT_EQ(runBools, m.boolVariables);
    }
}

} // namespace

namespace {

// A finished block that waits for its last queue entry is not activated again
// when its group is: its watch entry would outlive it.
TEST(ScriptInterpreter, FinishedQueuedBlockIsNotActivatedAgain)
{
    ScriptTestEnv env;
    ASSERT_TRUE(env.Load(R"(
        block 21 group 5
          push 1
          cmd 4
        end
        block 22 group -1
          push 5
          cmd 16
          push 5
          cmd 15
        end
    )"));
    env.mgr->EnableGroup(5);
    env.mgr->OnEvent21();
    HvGameMessage* m = HvGameMessage::Create(419);
    env.mgr->OnMessage419(m);
    m->Release();
    env.mgr->OnEvent21();
    env.mgr->RunQueue();
    EXPECT_EQ(IntVar(*env.mgr, 1), 1);
    EXPECT_TRUE(env.mgr->Blocks().empty());
    env.mgr->OnEvent21();
    EXPECT_TRUE(env.mgr->RunQueueEntries().empty());
}

// The game reaches the manager through its two interfaces; both lead to the one object.
TEST(ScriptManager, InterfacesReachTheManager)
{
    ScriptTestEnv env;
    IOrlScriptMgr* game = env.mgr;
    IHvScriptMgr* engine = env.mgr;
    EXPECT_EQ(game->GetRunnable(), static_cast<HvRunnable*>(env.mgr));
    EXPECT_EQ(engine->GetRunnable(), static_cast<HvRunnable*>(env.mgr));
    EXPECT_EQ(game->SetUserValue(5), 5u);
    EXPECT_EQ(engine->SetUserValue(6), 6u);
    EXPECT_EQ(env.mgr->GetUserValue(), 6u);
    std::istringstream bad("\x01");
    EXPECT_FALSE(engine->LoadProgram(bad));
    ASSERT_TRUE(env.Load("string 10 \"x\"\n"));
    game->Reset();
    EXPECT_TRUE(env.mgr->Strings().empty());
}

} // namespace
