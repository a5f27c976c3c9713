// Icons of files. Icons are tokens in this layer (win/WindowClass.h), so a
// file's icons are one token per icon asked for while the file exists; the
// pictures inside the file are not read.
#pragma once

#include "core/Types.h"
#include "win/WindowClass.h"

// The count of icons stored (1 for any existing file, 0 otherwise); with
// index -1 and no outputs the count of icons the file holds.
UINT ExtractIconExA(LPCSTR file, int index, HICON* large, HICON* small, UINT count);
#define ExtractIconEx ExtractIconExA
