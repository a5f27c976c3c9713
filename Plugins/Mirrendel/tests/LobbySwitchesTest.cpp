// The lobby's command-line pieces (event 14) and the switches the window takes.
#include <gtest/gtest.h>

#include "Mirrendel/LobbySwitches.h"

namespace {

using mirrendel::LobbySwitch;

struct SwitchCase {
    const char* text;
    std::vector<LobbySwitch> expected;
};

class LobbySwitchesTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(LobbySwitchesTest, CutsAtPlusAndSplitsAtTheFirstBlank)
{
    EXPECT_EQ(mirrendel::SplitLobbySwitches(GetParam().text), GetParam().expected) << GetParam().text;
}

const SwitchCase kSwitches[] = {
    {"", {}},
    {"+", {}},
    {"+sg \"Kelvra\"", {{"sg", "Kelvra"}}},
    {"+SG Kelvra", {{"SG", "Kelvra"}}}, // kept as written: the window compares exactly
    {"+sg", {}},                         // no blank, no value: nothing
    {"+js 12 +sg Kelvra", {{"js", "12"}, {"sg", "Kelvra"}}},
    {"  +  sg   Two Words  ++", {{"sg", "Two Words"}}},
    {"sg first +js \"\"", {{"sg", "first"}, {"js", ""}}},
    {"+sg \"half", {{"sg", "\"half"}}}, // one quote is part of the value
    {"+sg \"", {{"sg", "\""}}},
    {"+sg \"a\"b\"", {{"sg", "a\"b"}}},
};

INSTANTIATE_TEST_SUITE_P(Texts, LobbySwitchesTest, ::testing::ValuesIn(kSwitches));

} // namespace
