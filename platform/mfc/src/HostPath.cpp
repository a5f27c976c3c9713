/*
 * Maps a Windows path to a host path, with separate mappings for reading and writing; a null path
 * gives an empty string.
 */
#include "HostPath.h"

#include "core/PathMapper.h"

namespace mfc_detail {
std::string HostPath(const char* windowsPath, bool forWrite)
{
    if (!windowsPath) return {};
    return forWrite ? core::HostPathForWrite(windowsPath) : core::ToHostPath(windowsPath);
}
} // namespace mfc_detail
