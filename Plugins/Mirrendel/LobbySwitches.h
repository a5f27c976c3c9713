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

} // namespace mirrendel
