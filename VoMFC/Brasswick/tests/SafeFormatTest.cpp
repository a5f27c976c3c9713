/*
 * A table of calls and expected texts checks how SafeFormat fills its fields.
 */
#include "Brasswick/SafeFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(SafeFormatTest, OnlyOurFieldsAreFilledInOrderAndTypeChecked)
{
    using client::SafeFormat;
    // The row with foreign sequences also shows that they use up no argument: "ok" still reaches
    // the %s behind them.
    struct {
        std::string got;
        const char* want;
    } rows[] = {
        {SafeFormat("Hello %s, %d new", {"bob", 3}), "Hello bob, 3 new"},
        {SafeFormat("%i|%u", {-1, -1}), "-1|4294967295"},
        {SafeFormat("%s and %s", {"one"}), "one and "},        // a missing argument is empty
        {SafeFormat("%d%s", {"text", 5}), ""},                 // wrong kinds are empty
        {SafeFormat("100%% %n%x%08d %s", {"ok"}), "100% %n%x%08d ok"}, // foreign sequences stay
        {SafeFormat("end %", {}), "end %"},
    };
    for (const auto& r : rows) EXPECT_EQ(r.got, r.want);
    // A null argument gives an empty text.
    EXPECT_EQ(SafeFormat("%s", {nullptr}), "");
}

} // namespace
