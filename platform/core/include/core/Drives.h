// The machine's drives, as the Windows calls name them.
//
// Every drive root maps to one host folder (the game folder, else "/": see
// PathMapper.h), so this platform has exactly one drive, C:, a fixed disk.
// GetDriveTypeA answers for a root given as "c:\" or "C:\" (the separator may
// also be '/'); any other text names no root directory.
#pragma once

#include "core/Types.h"

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// Bit i set: drive letter 'A' + i exists.
DWORD GetLogicalDrives();
UINT GetDriveTypeA(const char* rootPath);
inline UINT GetDriveType(const char* rootPath) { return GetDriveTypeA(rootPath); }
