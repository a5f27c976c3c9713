// What the find-file calls need of the path mapper's listings, inside core.
#pragma once

#include <string>
#include <string_view>

namespace core {
// True when the entry `name` of a host folder is a symbolic link, from the
// cached listing (or the system when the listing does not name it).
bool IsLinkEntry(const std::string& hostFolder, std::string_view name);
} // namespace core
