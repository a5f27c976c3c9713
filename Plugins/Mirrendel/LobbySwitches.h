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
// The id is a decimal number that fits 31 bits; a longer run of digits is no
// id (0) rather than a wrapped one, so a mistyped id never names another
// session. Keys are upper-cased.
struct JoinRequest {
    std::vector<std::string> gameKeys;
    long sessionId = 0;
    bool chain = false; // more than one key, or a tail that is not a number
};
JoinRequest ParseJoinText(std::string_view text);

} // namespace mirrendel
