// SPCommon: what several single-player pages share: the request to lock a
// mission, the save files of the default and current save folders, and the
// rows they drive themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/HvWString.h"

class HvComponent;
class HvContainer;

namespace SPCommon {
// Game message 384 to the server (group 1, relation 0), posted only with the
// server role: the mission file, then true and the game type's file when
// there is one, else false.
void PostLockMission(const std::string& mission, const std::string* gameType);
// The mission file of the last lock request ("" before the first).
const std::string& RequestedMission();
// The "*.sav" files of the default save folder and of the current one,
// merged by full path (case-insensitively), default folder first.
std::vector<std::string> SaveFiles();
// The same for the replays ("*.rpf") of the default and current replay folders.
std::vector<std::string> ReplayFiles();
bool IsCheckpoint(const std::string& path);
// The state a single-player page asks for: the main state `phase` over the
// current state's low 24 bits, whose game mode is single player (1) where the
// current state names none (the first main menu after the start-up videos
// runs in state 0, and a mission asked for in mode 0 never leaves its load).
uint32_t SinglePlayerState(uint32_t current, uint32_t phase);
// Whether a save other than "checkpoint.sav" (any case) of the save folders
// has a header whose campaign field the test takes; a header that does not
// read gives the field "" when unreadableAsEmpty, else the save is passed over.
bool AnySave(bool (*test)(const std::string& campaign, const void* with), const void* with, bool unreadableAsEmpty);
// A row of a fixed list: its text, second text, value and enabled flag.
void SetRow(HvComponent* row, const HvWString& text, int32_t value, bool enabled);
// The row r of a box whose first row is the child at index first (null past
// the box's children).
HvComponent* Row(HvContainer* box, int32_t first, int32_t r);
// Enables or disables a child of a container found by name.
void Enable(HvContainer* in, const char* name, bool on);
} // namespace SPCommon
