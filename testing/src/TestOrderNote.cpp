// Linked into every test program (corvane_test, cmake/Corvane.cmake).
// A case that fails in a shuffled run names the seed of its order and the
// command that runs its process again in that order: CTest's shards say their
// own name (CORVANE_TEST_NAME, cmake/TestShards.cmake); a program run by hand
// gets its own command line's flags instead.
// With CI=true a case that skipped for want of an X server or OpenGL fails
// its program: the CI machine has both, and one without them must say so
// rather than pass without the window tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool WantOfDisplay(const char* why)
{
    return why && (std::strstr(why, "OpenGL") || std::strstr(why, "X server") || std::strstr(why, "Xvfb"));
}

bool OnCi()
{
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

class SkipCheck : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& info) override
    {
        current_ = std::string(info.test_suite_name()) + "." + info.name();
    }
    void OnTestPartResult(const testing::TestPartResult& result) override
    {
        if (result.skipped() && WantOfDisplay(result.message()))
            hidden_.push_back(current_ + " (" + result.message() + ")");
    }
    void OnTestProgramEnd(const testing::UnitTest&) override
    {
        if (hidden_.empty() || !OnCi()) return;
        for (const std::string& h : hidden_)
            std::printf("[  FAILED  ] %s skipped for want of a display or OpenGL, which CI=true has\n", h.c_str());
        std::fflush(stdout);
        // GoogleTest has no way to fail a skipped case; the exit code does.
        std::exit(1);
    }
    std::string current_;
    std::vector<std::string> hidden_;
};

class OrderNote : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& info) override
    {
        if (!info.result()->Failed() || !GTEST_FLAG_GET(shuffle)) return;
        const int seed = testing::UnitTest::GetInstance()->random_seed();
        const std::string name = std::string(info.test_suite_name()) + "." + info.name();
        const char* test = std::getenv("CORVANE_TEST_NAME");
        const char* shards = std::getenv("GTEST_TOTAL_SHARDS");
        std::string again;
        if (test && *test) {
            // The shard count is the place count that deals the same shards.
            again = "script/test --seed " + std::to_string(seed);
            if (shards && *shards) again += std::string(" --places ") + shards;
            again += std::string(" -R '^") + test + "$'";
        } else {
            again = "--gtest_shuffle --gtest_random_seed=" + std::to_string(seed);
        }
        std::printf("[  ORDER   ] %s failed in the order of seed %d; again: %s\n", name.c_str(), seed,
                    again.c_str());
        std::fflush(stdout);
    }
};

// Appended before main: GoogleTest keeps listeners added before its set-up.
[[maybe_unused]] const bool g_appended = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new OrderNote);
    testing::UnitTest::GetInstance()->listeners().Append(new SkipCheck);
    return true;
}();

} // namespace
