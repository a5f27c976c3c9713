/*
 * Checks where debug text goes: to an installed sink, or to standard error when there is none. The
 * sink and the trace switch are global to the process, so the tests that change them save the old
 * values and put them back.
 */
#include "core/DebugOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The context must point to the vector that collects the texts; each text is copied into it.
void Record(const char* text, void* context)
{
    static_cast<std::vector<std::string>*>(context)->push_back(text);
}

} // namespace

TEST(DebugOutput, SinkReceivesEachTextAndStandardErrorIsTheDefault)
{
    std::vector<std::string> seen;
    const core::DebugOutputSink previous = core::SetDebugOutputSink(Record, &seen);
    OutputDebugStringA("one");
    OutputDebugStringA("two\n");
    OutputDebugStringA(nullptr);
    // Setting a sink returns the one it replaces, which shows that Record was still installed.
    EXPECT_EQ(core::SetDebugOutputSink(previous, nullptr), &Record);
    // The null text left no entry.
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two\n"}));

    ::testing::internal::CaptureStderr();
    // The "%s" must come out unchanged, since the text is not a format string.
    OutputDebugStringA("to stderr %s\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to stderr %s\n");
}

TEST(DebugOutput, DebuggerPresenceIsABoolean)
{
    const BOOL present = IsDebuggerPresent();
    EXPECT_TRUE(present == TRUE || present == FALSE);
}

TEST(DebugOutput, VerboseTracesReachTheOutputOnlyWhenTheirLevelIsOn)
{
    std::vector<std::string> seen;
    const core::DebugOutputSink previous = core::SetDebugOutputSink(Record, &seen);
    const bool was = core::DebugTraceOn();
    // The default can only be checked when the environment does not set the variable.
    if (!std::getenv("CORVANE_DEBUG_TRACE")) {
        EXPECT_FALSE(was) << "off by default";
    }
    core::SetDebugTrace(false);
    EXPECT_FALSE(core::DebugTraceOn());
    core::DebugTrace("quiet\n");
    core::SetDebugTrace(true);
    EXPECT_TRUE(core::DebugTraceOn());
    core::DebugTrace("heard\n");
    core::SetDebugTrace(was);
    core::SetDebugOutputSink(previous, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"heard\n"}));
}
