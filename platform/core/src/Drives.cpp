/*
 * Presents one fixed drive, C:, as bit 2 of the mask (value 4); its root must be exactly three
 * characters, such as "c:/".
 */
#include "core/Drives.h"

#include <cctype>
#include <cstring>

DWORD GetLogicalDrives() { return DWORD(1) << ('C' - 'A'); }

UINT GetDriveTypeA(const char* rootPath)
{
    if (!rootPath) return DRIVE_NO_ROOT_DIR;
    const size_t n = std::strlen(rootPath);
    const bool isRoot = n == 3 && std::toupper(static_cast<unsigned char>(rootPath[0])) == 'C' && rootPath[1] == ':' &&
                        (rootPath[2] == '\\' || rootPath[2] == '/');
    return isRoot ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}
