// Unpacking a zip archive into a folder (libzip underneath).
//
// The archive is outside data. Every entry is checked before anything is
// written: a name that is absolute ("/x", "C:..."), climbs (".."), is empty
// or holds a NUL is refused, and so is an entry that is a link, a device, a
// pipe or a socket, an encrypted entry, and an archive whose entry count or
// sizes pass the limits. '\' counts as a separator like '/'. Files are then
// written only below the target folder: folders are walked without following
// links, files are created without following links, with modes 0644/0755
// whatever the archive says. An entry whose data turns out larger than it
// claimed, or fails its check sum, ends the unpacking as a failure. Host
// paths on both sides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace unzip {

struct UnpackLimits {
    uint64_t maxEntryBytes = uint64_t(256) << 20;
    uint64_t maxTotalBytes = uint64_t(1) << 30;
    size_t maxEntries = 20000;
};

struct UnpackResult {
    bool ok = false;
    size_t files = 0;  // files written
    std::string error; // empty on success
};

UnpackResult Unpack(const std::string& archivePath, const std::string& targetFolder, const UnpackLimits& limits = {});

} // namespace unzip
