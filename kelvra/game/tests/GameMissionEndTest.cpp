// The end of a mission: only the mission's change into the after-action state
// acts; a command-line mission with "-exit-at-end" exits with its result.
#include "game/GameMissionEnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

TEST(GameMissionEnd, StepByStateChange)
{
    // In the rows that act, the top byte of the state goes from 06 to 07 while the lower bytes
    // stay the same. The same 07 reached from 07 or from 03 gives no step, so the check needs both
    // words, not just the new one. Leaving takes both flags: with one of them missing the step is
    // the return to the menu.
    const struct {
        uint32_t now, before;
        bool commandLine, exitAtEnd;
        MissionEndStep step;
    } cases[] = {
        {0x07011A00, 0x06011A00, false, false, MissionEndStep::kReturnToMenu},
        {0x07021A00, 0x06021A00, false, true, MissionEndStep::kReturnToMenu}, // no command-line mission
        {0x07011A00, 0x06011A00, true, false, MissionEndStep::kReturnToMenu},
        {0x07011A00, 0x06011A00, true, true, MissionEndStep::kExit},
        {0x07011A00, 0x07011A01, true, true, MissionEndStep::kNone}, // already ended
        {0x07010000, 0x03010000, true, true, MissionEndStep::kNone}, // not from the mission
        {0x06011A00, 0x04021A00, true, true, MissionEndStep::kNone}, // the mission's start
        {0x03010000, 0x07011A00, true, true, MissionEndStep::kNone}, // the menu after the end
    };
    for (const auto& c : cases) {
        // The states are printed in hex, as in the table, so a failing row can be found by its two
        // words.
        SCOPED_TRACE(::testing::Message() << std::hex << c.before << " -> " << c.now);
        EXPECT_EQ(StepAtMissionEnd(c.now, c.before, c.commandLine, c.exitAtEnd), c.step);
    }
}

TEST(GameMissionEnd, ResultLineAndExitCode)
{
    EXPECT_STREQ(MissionEndLine(true, 1, -1, "Blue").CStr(), "Mission ended: result 1 detail -1 \"Blue\"");
    // A null name prints as an empty pair of quotes; without a result, as in the next check, the
    // number, detail and name are left out.
    EXPECT_STREQ(MissionEndLine(true, 2, 7, nullptr).CStr(), "Mission ended: result 2 detail 7 \"\"");
    EXPECT_STREQ(MissionEndLine(false, 1, 0, "x").CStr(), "Mission ended: no result");
    EXPECT_EQ(MissionExitCode(true, 1), 1);
    EXPECT_EQ(MissionExitCode(true, 2), 2);
    EXPECT_EQ(MissionExitCode(true, 0), 0);
    EXPECT_EQ(MissionExitCode(false, 2), 0);
    // A negative result and one as large as 200 both become 0, the code that a missing result
    // gives too.
    EXPECT_EQ(MissionExitCode(true, -1), 0);
    EXPECT_EQ(MissionExitCode(true, 200), 0);
}

TEST(GameMissionEnd, ReplayJournalNames)
{
    // The zone is pinned, and tzset makes the C library read it again, so a name built from local
    // time is the same on every machine.
    setenv("TZ", "UTC", 1);
    tzset();
    const int64_t t = 1797549300; // 2026-12-17 23:15:00 UTC
    EXPECT_STREQ(ReplayJournalName("mission\\yard.mis", t).CStr(), "yard_20261217_231500.rpf");
    EXPECT_STREQ(ReplayJournalName("mission/building.mis", t).CStr(), "building_20261217_231500.rpf");
    EXPECT_STREQ(ReplayJournalName("", t).CStr(), "mission_20261217_231500.rpf");
    EXPECT_STREQ(ReplayJournalName(nullptr, t + 1).CStr(), "mission_20261217_231501.rpf");
    // The folder and the extension go, and so do the space, the star and the question mark, which
    // leaves "ab".
    EXPECT_STREQ(ReplayJournalName("..\\a b*?.mis", t).CStr(), "ab_20261217_231500.rpf");
}

TEST(GameMissionEnd, TheOrganisationOfAMissionThatNamesNone)
{
    const std::string owner = "<Actor Name=\"Red 1\" Owner=\"0\"/>", none = "<Actor Name=\"AI 1\"/>";
    EXPECT_EQ(PickOrganisation("mission\\yard.mis", {{"b.toe", owner}, {"training.toe", owner}, {"c.toe", none}}),
              "b.toe") << "the first by name that names the player";
    // The match with the mission's name ignores case, and the name comes back as listed.
    EXPECT_EQ(PickOrganisation("mission\\yard.mis", {{"training.toe", owner}, {"YARD.toe", none}}), "YARD.toe")
        << "the mission's own, whoever it names";
    EXPECT_EQ(PickOrganisation("yard.mis", {{"z.toe", none}, {"a.toe", none}}), "") << "none names the player";
    EXPECT_EQ(PickOrganisation("mission/building.mis", {}), "");
}

} // namespace
