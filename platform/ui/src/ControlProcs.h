// The window procedures of the common controls kept in their own sources,
// registered by ui::RegisterCommonControlClasses.
#pragma once

#include "ui/CommonControls.h"

namespace ui::detail {
LRESULT TabControlProc(HWND h, UINT m, WPARAM wp, LPARAM lp);
LRESULT TreeViewProc(HWND h, UINT m, WPARAM wp, LPARAM lp);
} // namespace ui::detail
