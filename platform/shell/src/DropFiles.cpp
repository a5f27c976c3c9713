/*
 * Keeps a process-wide set of the windows that accept drops, and carries each drop from
 * DropFilesAt to its window as a heap-allocated DropHandle. The handle travels as the wParam of a
 * posted WM_DROPFILES, so a successful post passes its ownership on; the receiver reads it with
 * the query calls and ends it with DragFinish. One mutex guards the set, while the handles have no
 * lock of their own.
 */
#include "shell/DropFiles.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "win/WindowClass.h"
#include "win/WindowTree.h"

struct DropHandle {
    std::vector<std::string> paths;
    POINT point{};
};

namespace {

std::mutex& Lock()
{
    static std::mutex m;
    return m;
}
std::set<HWND>& Accepting()
{
    static std::set<HWND> s;
    return s;
}

} // namespace

void DragAcceptFiles(HWND window, BOOL accept)
{
    std::lock_guard lk(Lock());
    if (accept) Accepting().insert(window);
    else Accepting().erase(window);
}

bool AcceptsDroppedFiles(HWND window)
{
    std::lock_guard lk(Lock());
    // A window destroyed without withdrawing stays in the set, so IsWindow keeps its stale handle
    // from counting.
    return Accepting().count(window) != 0 && IsWindow(window);
}

UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size)
{
    if (!drop) return 0;
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(drop->paths.size());
    if (index >= drop->paths.size()) return 0;
    const std::string& path = drop->paths[index];
    if (buffer && size > 0) {
        // One byte is kept for the ending zero: a 10-character path with size 5 copies 4
        // characters, yet 10 is returned.
        const size_t n = std::min<size_t>(path.size(), size - 1);
        std::memcpy(buffer, path.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<UINT>(path.size());
}

BOOL DragQueryPoint(HDROP drop, POINT* point)
{
    if (!drop || !point) return FALSE;
    *point = drop->point;
    return TRUE;
}

void DragFinish(HDROP drop) { delete drop; }

namespace shell {

HDROP MakeDrop(const std::vector<std::string>& paths, POINT client)
{
    // A drop still posted to a window that goes is freed with it.
    static const bool freed = [] {
        win::SetPostedDropHandler(WM_DROPFILES, [](const MSG& m) { DragFinish(reinterpret_cast<HDROP>(m.wParam)); });
        return true;
    }();
    (void)freed;
    return new DropHandle{paths, client};
}

bool DropFilesAt(POINT screen, const std::vector<std::string>& paths)
{
    for (HWND w = WindowFromPoint(screen); w; w = GetParent(w)) {
        if (!AcceptsDroppedFiles(w)) continue;
        POINT client = screen;
        ScreenToClient(w, &client);
        HDROP drop = MakeDrop(paths, client);
        if (PostMessageA(w, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) return true;
        // A failed post leaves the handle with this function. The search ends here too: ancestors
        // further up are not tried.
        DragFinish(drop);
        return false;
    }
    return false;
}

} // namespace shell
