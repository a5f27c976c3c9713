// A top-level window offered to the user's other processes by its title.
//
// The window tree is one process's own, so FindWindowA never sees a window of
// another program. A process that wants its window found by title (a game a
// lobby wakes) offers it: the offer is a SingleInstance named from the title
// ("title-" and the 16 hex digits of the title's 64-bit FNV-1a hash), that is
// a lock and a 0600 Unix socket in the user's runtime folder, heard only from
// processes of the same user. A second offer of the same title, in any of the
// user's processes, fails while the first lives. A request is one text:
//   "wake"    the offer's wake message is posted to the window;
//   "show N"  ShowWindowAsync(window, N) for N one of SW_HIDE, SW_SHOWNORMAL,
//             SW_SHOWMINIMIZED, SW_SHOW, SW_MINIMIZE, SW_SHOWNA, SW_RESTORE;
// any other text is dropped. The offer's thread hands requests on within
// 100 ms and ends with the offer.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "shell/SingleInstance.h"
#include "sync/OwnThread.h"
#include "win/WindowClass.h"

namespace shell {

class TitleBeacon {
public:
    TitleBeacon(HWND window, std::string title, UINT wakeMessage);
    ~TitleBeacon();
    TitleBeacon(const TitleBeacon&) = delete;
    TitleBeacon& operator=(const TitleBeacon&) = delete;

    // True when this process now offers the title; false when another offer
    // of it lives or on an error (in *error).
    bool Offer(std::string* error = nullptr);

    // Sends a request to the process offering `title`: false (with the
    // reason) when no one offers it. Its effect comes later, on that
    // process's window thread.
    static bool Send(const std::string& title, const std::string& request, std::string* error = nullptr);
    // The instance name an offer of `title` takes.
    static std::string InstanceName(const std::string& title);

private:
    void Serve();
    void Handle(const std::string& request) const;

    HWND window_;
    std::string title_;
    UINT wakeMessage_;
    SingleInstance instance_;
    std::atomic<bool> stop_{false};
    OwnThread thread_;
};

} // namespace shell
