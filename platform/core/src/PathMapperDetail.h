// What the find-file calls need of the path mapper's listings, inside core.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/PathMapper.h"

namespace core {
// True when the entry `name` of a host folder is a symbolic link, from the
// cached listing (or the system when the listing does not name it).
bool IsLinkEntry(const std::string& hostFolder, std::string_view name);
// ListMatches over a host folder, for a name already mapped.
std::vector<FolderEntry> ListHostMatches(const std::string& hostFolder, std::string_view pattern);
} // namespace core
