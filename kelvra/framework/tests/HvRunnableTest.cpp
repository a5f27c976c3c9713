/*
 * Runs short sequences of operations on a fresh object and checks the resulting state word. Each
 * table row spells its operations as text, Apply turns the words into calls, and the test compares
 * the present word, the word before the last store and the predicates. The low two bits carry the
 * flags and the higher bits the run state, so one value shows both.
 */
#include "framework/HvRunnable.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

struct Plain : HvRunnable {
    void Update() override {}
};

// An unknown word fails and leaves only this function; the caller still goes on to its
// comparisons.
void Apply(HvRunnable& r, const std::string& ops)
{
    std::istringstream words(ops);
    std::string op;
    while (words >> op) {
        if (op == "Start") r.Start();
        else if (op == "Stop") r.Stop();
        else if (op == "SetFlag1") r.SetFlag1();
        else if (op == "ClearFlag1") r.ClearFlag1();
        else if (op == "SetFlag2") r.SetFlag2();
        else if (op == "ClearFlag2") r.ClearFlag2();
        else if (op == "Shutdown") r.Shutdown();
        else FAIL() << "unknown operation " << op;
    }
}

TEST(HvRunnable, StateWordFollowsEveryOperation)
{
    // The previous word is what the last store replaced: "Start SetFlag2 Stop" passes through
    // 0x20, 0x22 and 0x32, leaving 0x22. A store without a change counts too, so "Start
    // ClearFlag2" ends with 0x20 in both.
    struct Row {
        const char* ops;
        uint16_t state;
        uint16_t previous;
        bool running;
        bool shutDown;
    } rows[] = {
        {"", 0x00, 0x00, false, false},
        {"Start", 0x20, 0x00, true, false},
        {"Start Stop", 0x30, 0x20, false, false},
        {"Start Stop Start", 0x20, 0x30, true, false},
        {"SetFlag1 Start", 0x21, 0x01, true, false},
        {"Start SetFlag2 Stop", 0x32, 0x22, false, false},
        {"SetFlag1 SetFlag2 ClearFlag1", 0x02, 0x03, false, false},
        {"Start ClearFlag2", 0x20, 0x20, true, false},
        {"SetFlag1 Start Shutdown", 0x40, 0x21, false, true},
        // Guarded operations store nothing after shutdown.
        {"Start Shutdown Start SetFlag1 SetFlag2", 0x40, 0x20, false, true},
        // Stop still writes its run state; the word is no longer "shut down".
        {"Shutdown Stop", 0x30, 0x40, false, false},
        {"Shutdown ClearFlag1", 0x40, 0x40, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ops);
        Plain r;
        Apply(r, row.ops);
        EXPECT_EQ(r.GetState(), row.state);
        EXPECT_EQ(r.GetPreviousState(), row.previous);
        EXPECT_EQ(r.IsRunning(), row.running);
        EXPECT_EQ(r.IsShutDown(), row.shutDown);
        EXPECT_EQ(r.HasFlag1(), (row.state & 1) != 0);
        EXPECT_EQ(r.HasFlag2(), (row.state & 2) != 0);
    }
    Plain r;
    EXPECT_STREQ(r.GetName(), "HvRunnable");
    EXPECT_EQ(r.lastUpdateTime, 0.0);
}

} // namespace
