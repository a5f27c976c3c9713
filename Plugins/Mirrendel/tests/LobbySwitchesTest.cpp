// The lobby's command-line pieces (event 14) and the switches the window takes.
#include <gtest/gtest.h>

#include "Mirrendel/LobbySwitches.h"

namespace {

using mirrendel::LobbySwitch;

// Checks two text parsers from tables: SplitLobbySwitches cuts a command line into ordered name
// and value pairs, and ParseJoinText turns a join text into upper-cased game keys and a session
// id. Each table's rows feed one parameterised test body, so a new row needs no new code.
struct SwitchCase {
    const char* text;
    std::vector<LobbySwitch> expected;
};

class LobbySwitchesTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(LobbySwitchesTest, CutsAtPlusAndSplitsAtTheFirstBlank)
{
    EXPECT_EQ(mirrendel::SplitLobbySwitches(GetParam().text), GetParam().expected) << GetParam().text;
}

// Text before the first plus counts as a switch too. A quoted empty value is kept, but a name with
// no blank after it is dropped. Quotes come off only as an outer pair, so "a"b" gives a"b.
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

namespace {

struct JoinCase {
    const char* text;
    std::vector<std::string> keys;
    // 0 means no session id, which is also what a written 0 gives.
    long session;
    // True when more than one key is left once the id is taken off: kelvra|77 is no chain,
    // kelvra|ctf|77 is.
    bool chain;
    // Bad keys are still returned, and the id with them, so callers must check this flag.
    bool valid;
};

class JoinTextTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinTextTest, SplitsKeysAndTheSessionId)
{
    const JoinCase& c = GetParam();
    const mirrendel::JoinRequest r = mirrendel::ParseJoinText(c.text);
    EXPECT_EQ(r.gameKeys, c.keys) << c.text;
    EXPECT_EQ(r.sessionId, c.session) << c.text;
    EXPECT_EQ(r.chain, c.chain) << c.text;
    EXPECT_EQ(r.keysValid, c.valid) << c.text;
}

// A last part that starts with a digit never becomes a key, even when it is no usable id; -5
// starts with a minus, so it stays as an invalid key.
const JoinCase kJoins[] = {
    {"kelvra", {"KELVRA"}, 0, false, true},
    {"kelvra|1234", {"KELVRA"}, 1234, false, true},
    {"kelvra|12ab", {"KELVRA"}, 0, false, true}, // not a number: no id rather than 12
    {"kelvra|1 2", {"KELVRA"}, 0, false, true},
    {"kelvra|0", {"KELVRA"}, 0, false, true},
    {"kelvra|007", {"KELVRA"}, 7, false, true},
    {"kelvra|ctf", {"KELVRA", "CTF"}, 0, true, true},
    {"kelvra|ctf|77", {"KELVRA", "CTF"}, 77, true, true},
    {"kelvra|2147483647", {"KELVRA"}, 2147483647, false, true},
    {"kelvra|2147483648", {"KELVRA"}, 0, false, true}, // too long for an id: none rather than a wrapped one
    {"kelvra|99999999999999999999", {"KELVRA"}, 0, false, true},
    {"kelvra|", {"KELVRA", ""}, 0, true, false},
    {"", {""}, 0, false, false},
    {"Kel_vra9|12", {"KEL_VRA9"}, 12, false, true},
    {"kel vra|12", {"KEL VRA"}, 12, false, false},
    {"../kelvra", {"../KELVRA"}, 0, false, false},
    {"kelvra|c%s|3", {"KELVRA", "C%S"}, 3, true, false},
    {"kelvra|-5", {"KELVRA", "-5"}, 0, true, false},
    {"k\xe9lvra", {"K\xe9LVRA"}, 0, false, false},
};

INSTANTIATE_TEST_SUITE_P(Texts, JoinTextTest, ::testing::ValuesIn(kJoins));

} // namespace
