// The ping component's results as window messages. CPingEventSink is the
// event sink the component calls on its own threads: it only posts, to the
// window it was given, WM_APP+0x98 (the time in ms, 32767 after a time-out
// or an error; lParam a copy of the info text as a BSTR the receiver frees)
// and WM_APP+0x99 when the component's queue ran empty. A window that is
// gone gets nothing and nothing is copied.
//
// CPinger is one ping object with its sink connected, as the room window and
// the player list hold them: when the component or the connection cannot be
// made the pinger stays empty and every use of it does nothing.
#pragma once

#include <atomic>
#include <string>

#include "Echolt/IPing.h"
#include "win/Win.h"

namespace mirrendel {

inline constexpr UINT WM_APP_PING_RESULT = WM_APP + 0x98;
inline constexpr UINT WM_APP_PING_EMPTY = WM_APP + 0x99;
inline constexpr LONG kPingTimeout = 998;

class CPingEventSink final : public IPingEvents {
public:
    static CPingEventSink* Create();
    void SetWindow(HWND window) { window_ = window; }

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override;
    HRESULT OnEchoTimeout(BSTR host, BSTR info) override;
    HRESULT OnEchoReply(BSTR host, BSTR info, LONG time) override;
    HRESULT OnError(BSTR host, BSTR info, LONG error) override;
    HRESULT OnEmpty() override;

private:
    CPingEventSink() = default;
    ~CPingEventSink() = default;
    void PostResult(LONG time, BSTR info);

    std::atomic<long> refs_{1};
    std::atomic<HWND> window_{nullptr};
};

class CPinger {
public:
    // How the object is set up: the list's rounds (five threads, random
    // order, eight a second) or single refreshes (one thread).
    enum class Kind { Rounds, Single };

    CPinger() = default;
    ~CPinger() { Release(); }
    CPinger(const CPinger&) = delete;
    CPinger& operator=(const CPinger&) = delete;

    // Makes the object, sets it up and connects a sink that posts to `window`.
    bool Create(Kind kind, HWND window);
    // Disconnects the sink (the window gets nothing more) and drops the object.
    void Release();
    IPing* get() const { return ping_; }
    explicit operator bool() const { return ping_ != nullptr; }
    bool AddHost(const std::string& address, const std::string& info);

private:
    IPing* ping_ = nullptr;
    CPingEventSink* sink_ = nullptr;
    DWORD cookie_ = 0;
};

// The info text of a WM_APP+0x98, freed.
std::string TakePingInfo(LPARAM lParam);
// Frees the texts of the results still queued for a window that goes.
void DropQueuedPingResults(HWND window);

} // namespace mirrendel
