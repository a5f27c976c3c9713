// The script's part of saved games.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "ScriptTestEnv.h"
#include "foundation/HvStreamIO.h"

namespace {

// Looks up with find so that asking for an unset variable adds no entry; operator[] would insert a
// zero that a later save or an empty() check would see. An absent variable and one holding 0
// therefore read the same.
int32_t IntVar(OrlScriptMgr& m, int32_t id)
{
    auto it = m.intVariables.find(id);
    return it == m.intVariables.end() ? 0 : it->second;
}

std::string Save(OrlScriptMgr& m)
{
    std::ostringstream out;
    m.Write(out);
    return out.str();
}

// Read reports a bad state through the stream. fail() ignores the end-of-file bit alone, so a
// state that is consumed exactly to its last byte still counts as restored.
bool Restore(OrlScriptMgr& m, const std::string& bytes)
{
    std::istringstream in(bytes);
    m.Read(in);
    return !in.fail();
}

// The timer is due at 3.0 and the save is taken at 0.5, which leaves 2.5 s. After the load four
// frames bring the script time to 2.5 and the fifth to 3.0, where the block fires. Command 13
// keeps the block, so the same timer is set again for 3.0 + 3.0 = 6.0.
TEST(ScriptState, TimerWithTwoAndAHalfSecondsLeftKeepsItsIdAcrossALoad)
{
    // Declared outside the inner scope because there is one manager instance: the saving
    // environment has to be gone before the loading one is built, and only the bytes pass between
    // them.
    std::string saved;
    {
        ScriptTestEnv env;
        ASSERT_TRUE(env.Load("block 1 3.0\n push 1\n cmd 4\n cmd 13\nend\n"));
        env.clock->frameTime = 0.5f;
        env.Frames(1);
        ASSERT_EQ(env.mgr->Timers().front().id, -1);
        saved = Save(*env.mgr);
    }
    ScriptTestEnv env;
    ASSERT_TRUE(Restore(*env.mgr, saved));
    ASSERT_EQ(env.mgr->Timers().size(), 1u); // not scheduled a second time
    EXPECT_EQ(env.mgr->Timers().front().id, -1);
    // Block-timer ids count downwards. With -1 restored, the next one has to be -2, or a new timer
    // would share the id of the loaded one.
    EXPECT_EQ(env.mgr->GetNextBlockTimerId(), -2);
    env.clock->frameTime = 0.5f;
    env.Frames(4); // 2.0 s after the load
    EXPECT_EQ(IntVar(*env.mgr, 1), 0);
    env.Frames(1); // 2.5 s
    EXPECT_EQ(IntVar(*env.mgr, 1), 1);
    ASSERT_EQ(env.mgr->Timers().size(), 1u);
    EXPECT_EQ(env.mgr->Timers().front().id, -1);
    EXPECT_FLOAT_EQ(env.mgr->Timers().front().due, 6.0f);
}

TEST(ScriptState, MidCountdownVariablesAndQueueSurvive)
{
    std::string saved;
    {
        ScriptTestEnv env;
        ASSERT_TRUE(env.Load(R"(
            string 3 "three"
            block 38
              push 1
              cmd 4
            end
            block 21 group 2
              push 2
              cmd 4
              cmd 13
            end
        )"));
        // Without the group enabled, the type 21 block would not be watching and the two events
        // below would queue nothing.
        env.mgr->EnableGroup(2);
        env.mgr->boolVariables[4] = true;
        env.mgr->objectVariables[5] = 55;
        env.mgr->unitVariables[6] = 0x01020300;
        env.mgr->areaAliases[7] = 70;
        env.mgr->OnEvent21();
        // The second event queues the same block again, giving two entries and a queueCount of 2.
        env.mgr->OnEvent21();
        saved = Save(*env.mgr);
    }
    ScriptTestEnv env;
    ASSERT_TRUE(Restore(*env.mgr, saved));
    EXPECT_FALSE(env.mgr->IsStarted());
    EXPECT_TRUE(env.mgr->boolVariables.at(4));
    EXPECT_EQ(env.mgr->objectVariables.at(5), 55);
    EXPECT_EQ(env.mgr->unitVariables.at(6), 0x01020300u);
    EXPECT_EQ(env.mgr->areaAliases.at(7), 70);
    EXPECT_TRUE(env.mgr->Strings().at(3) == "three");
    ASSERT_EQ(env.mgr->RunQueueEntries().size(), 2u);
    EXPECT_EQ(env.mgr->RunQueueEntries().front()->queueCount, 2);
    // Saved before Start: Start runs the start blocks now.
    env.mgr->Start();
    EXPECT_EQ(IntVar(*env.mgr, 1), 1);
    // Both restored entries ran as part of Start. Command 13 matters here: a block that finished
    // on its first run would only be deleted by the second entry, leaving 1.
    EXPECT_EQ(IntVar(*env.mgr, 2), 2);
    env.mgr->OnEvent21(); // group 2 was enabled again by the load
    env.mgr->RunQueue();
    EXPECT_EQ(IntVar(*env.mgr, 2), 3);
}

// A block that ended while it still stood in the queue stays ended after a load.
TEST(ScriptState, FinishedQueuedBlockIsNotBroughtBack)
{
    std::string saved;
    {
        ScriptTestEnv env;
        ASSERT_TRUE(env.Load(R"(
            block 21
              push 1
              cmd 4
            end
            block 22
              push 2
              cmd 4
            end
        )"));
        env.mgr->OnEvent21();
        HvGameMessage* m = HvGameMessage::Create(419);
        env.mgr->OnMessage419(m);
        m->Release();
        auto* first = env.mgr->Blocks().front();
        // The block still has a queue entry, so finishing it only marks it and leaves it in the
        // list. That is the state the save has to cope with.
        env.mgr->FinishBlock(first);
        ASSERT_TRUE(first->finished);
        saved = Save(*env.mgr);
    }
    ScriptTestEnv env;
    ASSERT_TRUE(Restore(*env.mgr, saved));
    ASSERT_EQ(env.mgr->Blocks().size(), 1u);
    // Queue entries are stored as block positions. With the first block dropped, the surviving
    // entry must still lead to the type 22 block, which the variables confirm below.
    ASSERT_EQ(env.mgr->RunQueueEntries().size(), 1u);
    env.mgr->OnEvent21();
    env.mgr->RunQueue();
    EXPECT_EQ(IntVar(*env.mgr, 1), 0);
    EXPECT_EQ(IntVar(*env.mgr, 2), 1);
}

using Bytes = std::string;

// Appends the low byte first whatever the host's byte order: 0x01020300 becomes 00 03 02 01.
void U32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
}
// Copies the bit pattern instead of converting the value, so 2.0f is written as the word
// 0x40000000.
void F32(Bytes& b, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(b, v);
}
void U8(Bytes& b, uint8_t v) { b += static_cast<char>(v); }

// Fields 1 to 29 in order, by hand: one string, one type-1 block with its timer
// id, group -1, one queue entry, one timer, a true boolean and the end fields.
Bytes HandBuiltState(uint32_t queueCount = 1)
{
    Bytes b;
    U32(b, 1);                        // strings
    U32(b, 8);
    U32(b, 3);
    // The explicit length keeps the closing zero, which the stored length of 3 counts. Built from
    // the literal alone, the string would end after "hi" and shift every later field by one byte.
    b += std::string("hi\0", 3);
    U32(b, 1);                        // blocks
    U32(b, 0xFFFFFFFF);               // group -1
    U32(b, 1);                        // type 1
    F32(b, 2.0f);                     // p0
    U32(b, 1);                        // one instruction
    U32(b, 1);
    U32(b, 42);
    // Has to equal the number of queue entries below that name this block, which is one. Other
    // values make a damaged state.
    U32(b, queueCount);
    // Comes after the queue count, not next to p0, and matches the id of the timer record below.
    U32(b, static_cast<uint32_t>(-5)); // p1: timer id
    U32(b, 1);                        // groups
    U32(b, 0xFFFFFFFF);
    U32(b, 1);                        // queue
    // The entry is the block's zero-based position in the list above.
    U32(b, 0);
    U32(b, 1);                        // timers
    U32(b, static_cast<uint32_t>(-5));
    F32(b, 2.0f);
    F32(b, 7.5f);
    U32(b, static_cast<uint32_t>(-6)); // next block-timer id
    F32(b, 6.0f);                     // script time
    F32(b, 6.5f);                     // next periodic check
    U32(b, 1);                        // booleans
    U32(b, 11);
    U8(b, 1);
    U32(b, 1);                        // integers
    U32(b, 12);
    U32(b, 34);
    U32(b, 0);                        // objects
    U32(b, 0);                        // units
    U32(b, 0);                        // aliases
    U8(b, 1), U8(b, 0), U8(b, 1);     // voice flags
    U8(b, 1);                         // ending
    F32(b, 3.0f);
    U32(b, 2);                        // end kind
    U32(b, 4);                        // winning company
    U32(b, 4);
    b += std::string("red\0", 4);     // winner name
    U8(b, 1), U8(b, 1), U8(b, 0), U8(b, 0), U8(b, 1);
    return b;
}

TEST(ScriptState, HandBuiltStateReadsEveryField)
{
    ScriptTestEnv env;
    const Bytes b = HandBuiltState();
    ASSERT_TRUE(Restore(*env.mgr, b));
    OrlScriptMgr& m = *env.mgr;
    EXPECT_TRUE(m.Strings().at(8) == "hi");
    ASSERT_EQ(m.Blocks().size(), 1u);
    EXPECT_EQ(static_cast<int32_t>(m.Blocks().front()->params[1]), -5);
    EXPECT_EQ(m.Blocks().front()->queueCount, 1);
    EXPECT_EQ(m.RunQueueEntries().size(), 1u);
    ASSERT_EQ(m.Timers().size(), 1u);
    EXPECT_FLOAT_EQ(m.Timers().front().due, 7.5f);
    EXPECT_EQ(m.GetNextBlockTimerId(), -6);
    EXPECT_FLOAT_EQ(m.GetScriptTime(), 6.0f);
    EXPECT_FLOAT_EQ(m.GetNextPeriodicCheck(), 6.5f);
    EXPECT_TRUE(m.boolVariables.at(11));
    EXPECT_EQ(m.intVariables.at(12), 34);
    EXPECT_EQ(m.voiceUsed[0], 1);
    EXPECT_EQ(m.voiceUsed[1], 0);
    EXPECT_EQ(m.ending, 1);
    EXPECT_FLOAT_EQ(m.endingDelay, 3.0f);
    EXPECT_EQ(m.endKind, 2);
    EXPECT_EQ(m.winningCompany, 4);
    EXPECT_TRUE(m.winnerName == "red");
    EXPECT_TRUE(m.IsStarted());
    EXPECT_TRUE(m.IsFirstUpdateDone());
    EXPECT_EQ(m.announceElimination, 0);
    EXPECT_EQ(m.automaticFailure, 1);
    // And it writes back byte for byte.
    EXPECT_EQ(Save(m), b);
}

// A cut on a record's end keeps that record; one byte less loses it. The offsets follow from the
// field sizes: the string record ends at 4 + 4 + 4 + 3 = 15, so a cut at 14 leaves no string. They
// must be recounted whenever HandBuiltState changes.
TEST(ScriptState, ACutStateFailsTheLoadAndKeepsWhatWasRead)
{
    // Where each record of HandBuiltState ends.
    constexpr size_t kString = 15, kBlock = 51, kQueue = 67, kTimer = 83, kTimes = 95, kInteger = 116;
    const Bytes good = HandBuiltState();
    for (size_t cut = 0; cut < good.size(); ++cut) {
        SCOPED_TRACE(cut);
        ScriptTestEnv env;
        std::istringstream in(good.substr(0, cut));
        env.mgr->Read(in);
        EXPECT_TRUE(in.fail());
        const OrlScriptMgr& m = *env.mgr;
        EXPECT_EQ(m.Strings().size(), cut >= kString ? 1u : 0u);
        ASSERT_EQ(m.Blocks().size(), cut >= kBlock ? 1u : 0u);
        EXPECT_EQ(m.RunQueueEntries().size(), cut >= kQueue ? 1u : 0u);
        // A queue count always matches the entries that were read.
        if (cut >= kBlock) {
            // With a cut at 60 the block was read with a stored count of 1 but its entry was not,
            // so the count must drop to 0. Otherwise the block would wait for an entry that never
            // comes.
            EXPECT_EQ(m.Blocks().front()->queueCount, cut >= kQueue ? 1 : 0);
        }
        EXPECT_EQ(m.Timers().size(), cut >= kTimer ? 1u : 0u);
        // The script time ends at byte 91, yet it is taken over only once the next periodic check,
        // ending at 95, has been read too.
        EXPECT_FLOAT_EQ(m.GetScriptTime(), cut >= kTimes ? 6.0f : 0.0f);
        EXPECT_EQ(m.intVariables.count(12), cut >= kInteger ? 1u : 0u);
        // Holds even when just the final byte is missing, although the started flag itself was
        // already in the stream.
        EXPECT_FALSE(m.IsStarted());
    }
}

// Overwrites four bytes in place, so all other fields stay valid and only the NaN can stop the
// read. A bad due time loses its timer; a bad script time comes after the timer record, so that
// timer stays. The integers follow both and are never reached.
TEST(ScriptState, NonFiniteTimesEndTheRead)
{
    constexpr size_t kTimerDue = 79, kScriptTime = 87;
    for (size_t at : {kTimerDue, kScriptTime}) {
        SCOPED_TRACE(at);
        Bytes b = HandBuiltState();
        const float nan = std::nanf("");
        std::memcpy(&b[at], &nan, 4);
        ScriptTestEnv env;
        EXPECT_FALSE(Restore(*env.mgr, b));
        EXPECT_EQ(env.mgr->Blocks().size(), 1u);
        EXPECT_EQ(env.mgr->Timers().size(), at == kTimerDue ? 0u : 1u);
        EXPECT_TRUE(env.mgr->intVariables.empty());
        EXPECT_FALSE(std::isnan(env.mgr->GetScriptTime()));
    }
}

// Unlike a plain cut, these states must not keep the records read before the fault. The two queue
// count rows are complete and differ from the good state in that one word.
TEST(ScriptState, DamagedStatesFailTheLoadAndLeaveNothing)
{
    struct Row {
        const char* what;
        Bytes bytes;
    } rows[] = {
        {"queue count above the entries", HandBuiltState(2)},
        {"queue count below the entries", HandBuiltState(0)},
        {"string count beyond the file", [] {
             Bytes b;
             U32(b, 0x40000000);
             U32(b, 1);
             return b;
         }()},
        {"string capacity beyond the file", [] {
             Bytes b;
             U32(b, 1);
             U32(b, 1);
             U32(b, 0x7FFFFFFF);
             return b;
         }()},
        {"block type 42", [] {
             Bytes b;
             U32(b, 0);
             U32(b, 1);
             // Group, type, instruction count and queue count: the type is the only bad value in
             // the record. The data also ends here, but a mere cut would have kept the block.
             U32(b, 0), U32(b, 42), U32(b, 0), U32(b, 0);
             return b;
         }()},
        {"instruction count beyond the file", [] {
             Bytes b;
             U32(b, 0);
             U32(b, 1);
             U32(b, 0), U32(b, 38), U32(b, 0x10000000), U32(b, 0);
             return b;
         }()},
    };
    for (const Row& r : rows) {
        ScriptTestEnv env;
        EXPECT_FALSE(Restore(*env.mgr, r.bytes)) << r.what;
        EXPECT_TRUE(env.mgr->Blocks().empty()) << r.what;
        EXPECT_TRUE(env.mgr->Strings().empty()) << r.what;
    }
}

// A position that names no block is skipped and the load still succeeds, in contrast to a queue
// count that disagrees with the entries.
TEST(ScriptState, QueuePositionBeyondTheBlocksAppendsNothing)
{
    Bytes b;
    U32(b, 0);
    U32(b, 0); // no blocks
    U32(b, 0); // no groups
    U32(b, 1);
    U32(b, 3); // a position past the list
    U32(b, 0);
    U32(b, static_cast<uint32_t>(-1));
    F32(b, 0), F32(b, 1);
    // Counts of the five variable tables: booleans, integers, objects, units and aliases.
    for (int i = 0; i < 5; ++i) U32(b, 0);
    // Three voice flags and the ending flag, one byte each.
    b += std::string(4, '\0');
    F32(b, 0);
    U32(b, 0);
    U32(b, static_cast<uint32_t>(-1));
    // An empty winner name is a length of 0 with no closing zero after it.
    U32(b, 0);
    b += std::string(5, '\0');
    ScriptTestEnv env;
    ASSERT_TRUE(Restore(*env.mgr, b));
    EXPECT_TRUE(env.mgr->RunQueueEntries().empty());
}

} // namespace
