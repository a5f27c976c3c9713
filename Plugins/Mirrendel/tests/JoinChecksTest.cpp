// The checks a join passes in order, how versions compare, which request a
// group takes and what a refused join leads to.
#include <gtest/gtest.h>

#include <string>

#include "Mirrendel/JoinChecks.h"

namespace {

using mirrendel::CGroupEntry;
using mirrendel::JoinVerdict;

// Runs tables of inputs through the join functions and compares each result with the row's
// expected value. A CheckCase row is turned into a group record and a JoinContext, and CheckJoin
// answers with a single verdict, so a row with two reasons to refuse shows which check comes
// first. The smaller tables cover the parts around it: how a version text becomes a number, which
// request a group type leads to, and what follows a refused join. The rows share no state and can
// run in any order.
struct CheckCase {
    const char* name;
    int32_t askedId;
    bool haveRecord;
    uint32_t hint;
    int32_t flags;
    int32_t players, maxPlayers;
    bool master;
    bool installed;
    bool ignoreVersion;
    const char* theirVersion;
    const char* localVersion;
    JoinVerdict verdict;
};

class JoinCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(JoinCheckTest, TheFirstFailingCheckDecides)
{
    const CheckCase& c = GetParam();
    // The record's id is fixed at 40, so a row that asks for 41 gets a record that doesn't match
    // and expects NotAvailable.
    CGroupEntry e(40, "Duel", 7, -1, "KELVRA", c.maxPlayers, "", c.flags, "", c.hint, -1, "10.0.0.2", "",
                  c.theirVersion, "2.0");
    e.SetPlayers(c.players);
    e.SetMaster(c.master);
    mirrendel::JoinContext ctx;
    ctx.groupId = c.askedId;
    // The context holds a plain pointer to the local entry, so the entry has to outlive the
    // CheckJoin call. Null stands for a group without a record.
    ctx.record = c.haveRecord ? &e : nullptr;
    ctx.gameInstalled = c.installed;
    ctx.ignoreVersion = c.ignoreVersion;
    ctx.localServiceVersion = c.localVersion;
    EXPECT_EQ(mirrendel::CheckJoin(ctx), c.verdict) << c.name;
}

// Rows that break two rules pin the order: 0x8 with 4 of 4 players gives Full, not Closed, and a
// private group with a newer version gives LocalOlder before any password is asked. Flags 0x18 are
// 0x8 plus 0x10, and the second bit lifts the Closed verdict. Versions compare as decimals: "1.10"
// reads as 1.1 and is below 1.9, while "1.50" equals "1.5". An empty or undetected version on
// their side skips the comparison even when ours is undetected; an empty one on ours counts as 0.
const CheckCase kChecks[] = {
    {"id_zero", 0, true, 7, 0, 1, 4, false, true, false, "1.0", "1.0", JoinVerdict::Nothing},
    {"no_record", 40, false, 7, 0, 1, 4, false, true, false, "1.0", "1.0", JoinVerdict::NotAvailable},
    {"record_of_another_id", 41, true, 7, 0, 1, 4, false, true, false, "1.0", "1.0", JoinVerdict::NotAvailable},
    {"open", 40, true, 7, 0, 1, 4, false, true, false, "1.0", "1.0", JoinVerdict::Send},
    {"full", 40, true, 7, 0, 4, 4, false, true, false, "1.0", "1.0", JoinVerdict::Full},
    {"full_before_closed", 40, true, 7, 0x8, 4, 4, false, true, false, "1.0", "1.0", JoinVerdict::Full},
    {"closed", 40, true, 7, 0x8, 1, 4, false, true, false, "1.0", "1.0", JoinVerdict::Closed},
    {"started_but_open", 40, true, 7, 0x18, 1, 4, false, true, false, "1.0", "1.0", JoinVerdict::Send},
    {"not_installed", 40, true, 7, 0, 1, 4, false, false, false, "1.0", "1.0", JoinVerdict::NotInstalled},
    {"not_installed_room", 40, true, 16, 0, 1, 4, false, false, false, "1.0", "1.0", JoinVerdict::NotInstalled},
    {"lobby_needs_no_game", 40, true, 8, 0, 1, 4, false, false, false, "1.0", "1.0", JoinVerdict::Send},
    {"theirs_undetected_skips", 40, true, 7, 0, 1, 4, false, true, false, "UNDETECTED", "0.5", JoinVerdict::Send},
    {"theirs_empty_skips", 40, true, 7, 0, 1, 4, false, true, false, "", "undetected", JoinVerdict::Send},
    {"ours_undetected", 40, true, 7, 0, 1, 4, false, true, false, "1.0", "Undetected",
     JoinVerdict::UndetectedLocal},
    {"ten_below_nine", 40, true, 7, 0, 1, 4, false, true, false, "1.9", "1.10", JoinVerdict::LocalOlder},
    {"nine_above_ten", 40, true, 7, 0, 1, 4, false, true, false, "1.10", "1.9", JoinVerdict::LocalNewer},
    {"ours_empty_is_older", 40, true, 7, 0, 1, 4, false, true, false, "1.0", "", JoinVerdict::LocalOlder},
    {"same_written_otherwise", 40, true, 7, 0, 1, 4, false, true, false, "1.50", "1.5", JoinVerdict::Send},
    {"versions_ignored", 40, true, 7, 0, 1, 4, false, true, true, "1.9", "1.10", JoinVerdict::Send},
    {"private", 40, true, 7, 0x1, 1, 4, false, true, false, "1.0", "1.0", JoinVerdict::AskPassword},
    {"private_master", 40, true, 7, 0x1, 1, 4, true, true, false, "1.0", "1.0", JoinVerdict::Send},
    {"private_but_older", 40, true, 7, 0x1, 1, 4, false, true, false, "2.0", "1.0", JoinVerdict::LocalOlder},
};
// The row's name becomes part of the test's name, so it must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Checks, JoinCheckTest, ::testing::ValuesIn(kChecks),
                         [](const auto& info) { return std::string(info.param.name); });

struct VersionCase {
    const char* text;
    double value;
};

class VersionNumberTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionNumberTest, TheLeadingDecimalCounts)
{
    EXPECT_DOUBLE_EQ(mirrendel::VersionNumber(GetParam().text), GetParam().value) << GetParam().text;
}

// Reading stops at the first character that doesn't fit a plain decimal: "1.2.3" gives 1.2 and
// "7,5" gives 7. An exponent isn't taken, so "1e5" is 1, where strtod would give 100000. Leading
// blanks are skipped, and text without a leading number gives 0.
const VersionCase kVersions[] = {
    {"1.9", 1.9}, {"1.10", 1.1}, {"2", 2.0},    {" 3.25", 3.25}, {"1.2.3", 1.2}, {"", 0.0},
    {"v1", 0.0},  {"abc", 0.0},  {"-1", -1.0}, {"1e5", 1.0},    {"7,5", 7.0},
};
INSTANTIATE_TEST_SUITE_P(Texts, VersionNumberTest, ::testing::ValuesIn(kVersions));

TEST(JoinRequestTest, GroupTypeChoosesTheRequest)
{
    using mirrendel::JoinRequestKind;
    // Types 1, 2 and 4 share the session request; type 0 must give None and not fall into one of
    // the others.
    const std::pair<uint32_t, JoinRequestKind> cases[] = {
        {1, JoinRequestKind::Session}, {2, JoinRequestKind::Session}, {4, JoinRequestKind::Session},
        {8, JoinRequestKind::Lobby},   {16, JoinRequestKind::Room},   {0, JoinRequestKind::None},
    };
    for (const auto& [type, kind] : cases) EXPECT_EQ(mirrendel::JoinRequestFor(type), kind) << type;
}

// A reason number has a meaning only together with the service that sent it: 34 asks for the
// password again from the session service, 12 does so from the other one, and each is merely
// reported when swapped. The parent flag changes the outcome for session reason 32 alone.
struct FailureCase {
    bool session;
    int32_t reason;
    bool joiningParent;
    mirrendel::JoinFailure action;
};

class JoinFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(JoinFailureTest, ReasonAndServiceChooseTheFollowUp)
{
    const FailureCase& c = GetParam();
    EXPECT_EQ(mirrendel::ClassifyJoinFailure(c.session, c.reason, c.joiningParent), c.action)
        << c.session << " " << c.reason << " " << c.joiningParent;
}

using mirrendel::JoinFailure;
const FailureCase kFailures[] = {
    {true, 32, true, JoinFailure::RetryWithoutPassword},
    {true, 32, false, JoinFailure::Report},
    {false, 32, true, JoinFailure::Report},
    {true, 34, false, JoinFailure::PasswordAgain},
    {true, 34, true, JoinFailure::PasswordAgain},
    {false, 34, false, JoinFailure::Report},
    {false, 12, false, JoinFailure::PasswordAgain},
    {true, 12, false, JoinFailure::Report},
    {true, 47, false, JoinFailure::Report},
};
INSTANTIATE_TEST_SUITE_P(Reasons, JoinFailureTest, ::testing::ValuesIn(kFailures));

} // namespace
