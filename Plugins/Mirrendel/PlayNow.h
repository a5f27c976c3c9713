// The lobby's web addresses: the play-now page for the user and the game,
// and the toolbar captions and tips, all from texts that come with
// downloaded skins or the service's configuration.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirrendel {

// Where the lobby goes when the service's configuration names no page.
inline constexpr const char* kDefaultWebAddress = "https://www.oberane.example/";

// Percent-encodes everything but the unreserved characters (A-Z a-z 0-9 - . _ ~).
std::string PercentEncode(std::string_view text);

// The play-now home address: the configured format (one text field, the
// language code) + "&username=" + the user name + "&game=". The password is
// never part of an address: addresses end up in histories, logs and the
// desktop browser's command line. Without a readable format: the default.
std::string PlayNowHome(bool formatRead, std::string_view format, std::string_view languageCode,
                        std::string_view user);
// The address to open: the home address + the web game name (lower case),
// or the default address alone when the home is the default.
std::string PlayNowAddress(const std::string& home, std::string_view webGameName);

// The nine toolbar captions from the "|"-separated list, held to the
// 512-byte work buffer of the toolbars (a longer list is cut).
std::vector<std::string> ToolbarCaptions(std::string_view list);
// A tool tip cut to the 80-character notification buffer (79 and its end).
std::string ToolTipText(std::string_view text);

} // namespace mirrendel
