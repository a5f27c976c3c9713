// Lines named once per subject: a second look-up of a missing file is counted,
// and the summary gives the count once.
#include "foundation/HvLogOnce.h"

#include "foundation/HvLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string g_text;
void Append(const char* text) { g_text += text; }

TEST(HvLogOnce, NamesEachSubjectOnceAndSummarisesTheRest)
{
    const bool own = HvLog::Get() == nullptr;
    HvLog* log = own ? HvLog::CreateGlobal() : HvLog::Get();
    log->SetEcho(false);
    log->SetCallback(&Append);
    HvLogOnce::WriteSummaries(); // what the tests before counted
    g_text.clear();
    {
        HvLogOnce once("Test: missing files");
        EXPECT_TRUE(once.First("motion\\a.bmf"));
        EXPECT_TRUE(once.First("motion\\b.bmf"));
        for (int i = 0; i < 5; ++i) EXPECT_FALSE(once.First("MOTION\\A.BMF"));
        EXPECT_FALSE(once.First("motion\\b.bmf"));
        EXPECT_EQ(once.GetSkipped(), 6);
        HvLogOnce quiet("Test: nothing skipped");
        EXPECT_TRUE(quiet.First("x"));
        HvLogOnce::WriteSummaries();
        EXPECT_EQ(g_text, "Test: missing files: 6 more of 2 names not logged again\n");
        // Counted afresh after a summary; still named only once.
        g_text.clear();
        HvLogOnce::WriteSummaries();
        EXPECT_EQ(g_text, "");
        EXPECT_FALSE(once.First("motion\\a.bmf"));
        HvLogOnce::WriteSummaries();
        EXPECT_EQ(g_text, "Test: missing files: 1 more of 2 names not logged again\n");
    }
    // A kind that is gone writes nothing.
    g_text.clear();
    HvLogOnce::WriteSummaries();
    EXPECT_EQ(g_text, "");
    log->SetCallback(nullptr);
    log->SetEcho(true);
    if (own) HvLog::DestroyGlobal();
}

TEST(HvLogOnce, ABoundedNumberOfNames)
{
    HvLogOnce once("Test: many");
    for (size_t i = 0; i < HvLogOnce::kMaxSubjects; ++i) ASSERT_TRUE(once.First(std::to_string(i).c_str()));
    EXPECT_FALSE(once.First("one more"));
    EXPECT_EQ(once.GetSkipped(), 1);
}

} // namespace
