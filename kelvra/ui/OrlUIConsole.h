// The UI's developer console commands: saving and loading, journals, the
// display's counters and statistics pages, the gamma, the rules manager's
// four cheat switches, quitting and hiding the UI tree.
//
// Names typed at the console ("LoadGame", "SaveGame", the journal commands)
// must be plain file names (IsPlainFileName): the console line can come from
// a chat line or a script, and a path would read or write outside the save
// and replay folders. A refused name prints one line and does nothing.
// "SetGama" reads its value in the C locale and clamps it to the options'
// gamma range, 0.1 to 0.9 (not a number: 0, so 0.1).
#pragma once

#include <string_view>

namespace OrlUIConsole {
constexpr std::size_t kMaxFileName = 64;
constexpr float kGammaLow = 0.1f, kGammaHigh = 0.9f;
// Keeps the commands' registration objects in the program.
void Link();
// Not empty, at most 64 characters, no '/', '\\' or ':', not "." and no "..".
bool IsPlainFileName(std::string_view name);
// The gamma "SetGama" hands on for the typed text.
float ParseGamma(const char* text);
} // namespace OrlUIConsole
