// The end of a mission in the game, until the after-action screens exist.
//
// The mission's end (the script's countdown, the console's "autowin" and
// "autolose", the end of a replay) puts the game from main state 6 into main
// state 7, where nothing is drawn and no screen answers the player. The game
// then logs the result the rules manager holds and leaves for the menu state
// the state manager names (the main menu, or the multiplayer setup in a
// network game). A mission named on the command line with "-exit-at-end"
// ends the program instead, its exit code the result's code (1 won, 2 lost,
// 0 neither or no result), so scripts and tests can wait for it.
//
// With the player's "RecordGame" option on, the server's peer records each
// mission it plays into a replay journal of its own in the replay folder:
// the snapshot when the mission's objects begin to replicate (message 73),
// the recorded traffic until the mission is left, when the journal closes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/HvString.h"

enum class MissionEndStep { kNone, kReturnToMenu, kExit };

// The step for the state change from `before` to `now`: only the change from
// the mission (6) into the after-action state (7) asks for one.
MissionEndStep StepAtMissionEnd(uint32_t now, uint32_t before, bool commandLineMission, bool exitAtEnd);

// The log line of the result: "Mission ended: result <code> detail <detail>
// \"<text>\"", or "Mission ended: no result".
HvString MissionEndLine(bool resultSet, int32_t code, int32_t detail, const char* text);

// The program's exit code for a result (the code itself, 0 without one; a
// code outside 0 to 125 becomes 0, so a shell never reads it as a signal).
int32_t MissionExitCode(bool resultSet, int32_t code);

// The replay journal's file name for a mission: its file's base name (the
// command line's mission, else "mission") and the local time, so that every
// run keeps its own ("yard_20261217_231500.rpf").
HvString ReplayJournalName(const char* missionFile, int64_t unixSeconds);

// The organisation a command-line mission plays with when "-toe" names none,
// among the organisation files beside the mission (name and text each):
// "<mission's base name>.toe" when there is one, else the first by name whose
// text names the local player as an actor's owner (Owner="0"); empty when
// none does.
struct OrganisationCandidate {
    std::string name;
    std::string text;
};
std::string PickOrganisation(const std::string& missionFile, std::vector<OrganisationCandidate> files);
