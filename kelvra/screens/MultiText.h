// MultiText: the texts the multiplayer screens make of what a host or the
// game settings say, apart from the screens so a table test walks them.
// Host records come from peers on the network: every number is bounded here
// before it picks a text or is converted.
//
// Decisions:
// - A time outside [0, kMaxSeconds] seconds (NaN included) is clamped into
//   it before it is turned into whole seconds.
// - A game-type code outside 0 .. kGameTypeCodes - 1 names no text (the cell
//   stays empty): only the codes the string table holds pick a text id.
#pragma once

#include <cstdint>
#include <string>

#include <vector>

#include "foundation/HvWString.h"

class HvPager;

namespace MultiText {

constexpr double kMaxSeconds = 1e7;
constexpr uint32_t kGameTypeBase = 0x0260012Bu;
constexpr uint32_t kGameTypeCodes = 5;
constexpr uint32_t kStatusBase = 0x026001FCu;
constexpr uint32_t kStatusOther = 0x02600200u;
constexpr uint32_t kNoText = 0xFFFFFFFFu;
constexpr uint32_t kModsCut = 16;

// Whole seconds of a host's time, clamped.
int32_t WholeSeconds(double seconds);
// "h:mm:ss" from an hour on, "mm:ss" below, "--:--:--" for 0.
std::string ServerTime(double seconds);
// The lobby's form: as ServerTime, but 0 is "00:00".
std::string LobbyTime(double seconds);
// The mod names of an active-mods text ("\mods\" + name + ";" each) joined
// by ", ", cut to kModsCut characters.
std::string ModNames(const std::string& activeMods);
// The status text id: 1 to 4 their own, anything else "other".
uint32_t StatusTextId(int64_t status);
// The game-type name's id, kNoText outside the table.
uint32_t GameTypeTextId(int64_t code);
// The reason a connection failed, by the network manager's result code
// (code 4, the password question, is the caller's).
uint32_t FailureTextId(int32_t code);
// At most n characters of a text (a host's text cut to its field).
std::string Cut(const std::string& text, size_t n);
// The text of a string-table id, empty without the string manager.
HvWString Text(uint32_t id);
HvWString Wide(const std::string& text);
// 8-bit text of a wide one ('?' for a character above 0xFF).
std::string Narrow(const HvWString& text);
// A pager's items become these; it fills its rows and buttons.
void FillPager(HvPager& pager, const std::vector<HvWString>& items);

} // namespace MultiText
