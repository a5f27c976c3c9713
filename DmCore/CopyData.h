// WM_COPYDATA and its block: how a command line reaches the button bar.
#pragma once

#include "core/Types.h"

constexpr UINT WM_COPYDATA = 0x004A;
struct COPYDATASTRUCT {
    ULONG_PTR dwData = 0;
    DWORD cbData = 0;
    void* lpData = nullptr;
};
