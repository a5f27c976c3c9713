/*
 * Lets another process wake or show a window it knows only by title. Both sides hash the title to
 * the same instance name: Send hands a request to that name, while a thread started by Offer takes
 * requests there and passes the accepted ones on to the window.
 */
#include "shell/TitleBeacon.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "win/Win.h"
#include "win/WindowTree.h"

namespace shell {

TitleBeacon::TitleBeacon(HWND window, std::string title, UINT wakeMessage)
    : window_(window), title_(std::move(title)), wakeMessage_(wakeMessage), instance_(InstanceName(title_))
{
}

TitleBeacon::~TitleBeacon()
{
    // Set before the join: Serve leaves its loop only when it sees this flag.
    stop_ = true;
    thread_.Join();
}

std::string TitleBeacon::InstanceName(const std::string& title)
{
    // The title may hold any bytes, a file name may not: its hash names the offer.
    uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : title) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char name[32];
    std::snprintf(name, sizeof name, "title-%016llx", static_cast<unsigned long long>(h));
    return name;
}

bool TitleBeacon::Offer(std::string* error)
{
    // A repeated offer succeeds without acquiring the name again.
    if (thread_.Joinable()) return true;
    if (!IsWindow(window_)) {
        if (error) *error = "no window";
        return false;
    }
    if (!instance_.Acquire(error)) return false;
    thread_.Start([this] { Serve(); });
    return true;
}

void TitleBeacon::Serve()
{
    while (!stop_)
        for (const std::string& request : instance_.Receive(100)) Handle(request);
}

void TitleBeacon::Handle(const std::string& request) const
{
    if (request == "wake") {
        PostMessageA(window_, wakeMessage_, 0, 0);
        return;
    }
    // "show 5" is the shortest form, six characters; "show " alone is dropped.
    if (request.size() < 6 || request.compare(0, 5, "show ") != 0) return;
    char* end = nullptr;
    const long command = std::strtol(request.c_str() + 5, &end, 10);
    // The number must reach the end: "show 5x" stops at the x and is ignored.
    if (!end || *end != '\0') return;
    switch (command) {
    case SW_HIDE:
    case SW_SHOWNORMAL:
    case SW_SHOWMINIMIZED:
    case SW_SHOW:
    case SW_MINIMIZE:
    case SW_SHOWNA:
    case SW_RESTORE: ShowWindowAsync(window_, static_cast<int>(command)); return;
    default: return;
    }
}

bool TitleBeacon::Send(const std::string& title, const std::string& request, std::string* error)
{
    return SingleInstance::HandOff(InstanceName(title), request, error);
}

} // namespace shell
