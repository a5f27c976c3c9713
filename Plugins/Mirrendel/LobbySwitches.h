// The lobby's share of the client's command line (host event 14): pieces cut
// at every '+', each trimmed of blanks; the switch is the text before the
// first blank and the value the rest, with one pair of enclosing double
// quotes taken off. Empty pieces and pieces without a blank give nothing.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirrendel {

using LobbySwitch = std::pair<std::string, std::string>;
std::vector<LobbySwitch> SplitLobbySwitches(std::string_view text);

// A join text (the value of "js", or of "sg" taken for a join): game keys
// separated by '|', the last piece a session id when it begins with a digit.
// The id is a positive decimal number that fits 31 bits and nothing else: a
// longer run of digits or trailing letters give no id (0) rather than a
// wrapped or cut one, so a mistyped id never names another session. Keys are
// upper-cased; they name catalogue entries and files, so only keys of
// [A-Za-z0-9_]+ make the request valid.
struct JoinRequest {
    std::vector<std::string> gameKeys;
    long sessionId = 0;
    bool chain = false; // more than one key, or a tail that is not a number
    bool keysValid = false;
};
JoinRequest ParseJoinText(std::string_view text);

} // namespace mirrendel
