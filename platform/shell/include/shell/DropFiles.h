// Files dropped on a window: a window that accepts them (DragAcceptFiles)
// is posted WM_DROPFILES with an HDROP, whose paths and point it reads with
// DragQueryFileA and DragQueryPoint and which it frees with DragFinish. The
// display layer makes the drop from the display's drop events (MakeDrop);
// the window driver makes one the same way.
#pragma once

#include <string>
#include <vector>

#include "win/Win.h"

struct DropHandle;
using HDROP = DropHandle*;

constexpr UINT WM_DROPFILES = 0x0233;

void DragAcceptFiles(HWND window, BOOL accept);
bool AcceptsDroppedFiles(HWND window);
// With index 0xFFFFFFFF the number of files; else the length of path `index`
// (without its terminator), copied into buffer (cut to size - 1) when given.
UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size);
// The drop point in the client coordinates of the window dropped on.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);

namespace shell {
// A drop of the paths at the client point; owned by whoever gets it.
HDROP MakeDrop(const std::vector<std::string>& paths, POINT client);
// Posts the drop to the window under a screen point (or its nearest
// ancestor) that accepts files; false, and the drop freed, when none does.
bool DropFilesAt(POINT screen, const std::vector<std::string>& paths);
} // namespace shell
#define DragQueryFile DragQueryFileA
