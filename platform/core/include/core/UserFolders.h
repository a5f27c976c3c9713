// Per-user folders of every Corvane program, as host paths without a final
// separator: $XDG_CONFIG_HOME/corvane, $XDG_DATA_HOME/corvane,
// $XDG_STATE_HOME/corvane and $XDG_CACHE_HOME/corvane (with the XDG defaults
// ~/.config, ~/.local/share, ~/.local/state and ~/.cache when a variable is
// unset or not absolute). When CORVANE_HOME is set (tests set it to a
// temporary folder) the four are its subfolders "config", "data", "state"
// and "cache". The cache folder holds only what can be made again from the
// data (the scene caches of maps, rebuilt character caches). The environment is read on every call, so a
// test may change it. EnsureUserFolder creates a folder and its parents, new
// ones readable by the user alone (0700).
#pragma once

#include <string>

namespace core {

std::string UserConfigFolder();
std::string UserDataFolder();
std::string UserStateFolder();
std::string UserCacheFolder();

// Creates hostPath and every missing parent; true when it exists afterwards.
bool EnsureUserFolder(const std::string& hostPath);

} // namespace core
