// What other programs hand the friends window as text: the switches of the
// client's command line ("af", "sp", "cr", "sf", "ui" with a quoted name
// list) and the lobby's web-game notices. The text comes from web pages and
// other programs, so only names the service allows are kept: at most 20
// characters, no control characters, double quotes, backslashes or "|".
#pragma once

#include <cstdint>
#include <vector>

#include "mfc/CString.h"

namespace cordeline {

constexpr int kServiceNameLimit = 20;
// More names than this in one switch are dropped (a request names a few).
constexpr size_t kMaxSwitchNames = 50;
// The group of "af" when the argument names none (untranslated).
inline constexpr const char* kDefaultAddGroup = "Who's On";
// Web games have catalogue ids 1 to 999999.
constexpr int32_t kMaxWebGameId = 999999;

bool IsServiceName(const CString& name);
// A group name a user may give: 1 to 15 characters, no control characters,
// double quotes or "|".
bool IsServiceGroupName(const CString& name);
// The names between the first two double quotes, split at "|", trimmed;
// empty names and names the service would refuse are dropped. No list
// without two quotes.
std::vector<CString> SwitchNames(const CString& argument);
// The group of "af": the text after the closing quote, quotes removed,
// trimmed; "Who's On" when empty. False when it is no group name a user
// may have (longer than 15 characters, control characters or "|").
bool SwitchGroup(const CString& argument, CString& group);
// The game id of a web-game notice ("\"<id>|...\""): its first and last
// character dropped, the decimal digits before the first "|"; 0 unless they
// are a number from 1 to 999999 alone.
int32_t WebGameIdOf(const CString& text);

} // namespace cordeline
