// A plug-in library for the client's tests: two classes answering the plug-in
// link interface. kGoodPlugin connects its sink to the host and keeps a log of
// the events addressed to it or broadcast; on event 9 it makes a window and
// hands it out on event 8, on event 10 it destroys it. kNoConnectPlugin
// refuses to connect. kFriendsPlugin behaves as kGoodPlugin with its log
// lines marked "F:", but has no settings (event 0 fails). Event 14's text is
// logged with it. The log is read
// through TestPluginLog.
#include <atomic>
#include <mutex>
#include <string>

#include "DmCore/IPluginLink.h"
#include "com/ConnectionPoint.h"
#include "win/Win.h"

namespace {

// {6F1B3E0A-1C2D-4E5F-8A9B-0C1D2E3F4A01}
constexpr CLSID kGoodPlugin = {0x6F1B3E0A, 0x1C2D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x01}};
// {6F1B3E0A-1C2D-4E5F-8A9B-0C1D2E3F4A02}
constexpr CLSID kNoConnectPlugin = {0x6F1B3E0A, 0x1C2D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x02}};
// {6F1B3E0A-1C2D-4E5F-8A9B-0C1D2E3F4A03}
constexpr CLSID kFriendsPlugin = {0x6F1B3E0A, 0x1C2D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x03}};

// Held for every read and write of g_log, since events and TestPluginLog may run on different
// threads.
std::mutex g_lock;
std::string g_log;

// Ends each entry with a semicolon, so two calls read back as "created;connected;".
void Log(const std::string& line)
{
    std::lock_guard lk(g_lock);
    g_log += line + ";";
}

class Plugin final : public IPluginLink, public IHostEvents {
public:
    explicit Plugin(const CLSID& clsid) : clsid_(clsid), mark_(clsid == kFriendsPlugin ? "F:" : "") {}
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        // Both bases derive from IUnknown, so that request is always answered through the
        // IPluginLink side; callers comparing IUnknown pointers then see one identity.
        if (iid == IID_IUnknown || iid == IID_IPluginLink) *out = static_cast<IPluginLink*>(this);
        else if (iid == IID_IHostEvents) *out = static_cast<IHostEvents*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    // The count is kept in a local because the object may be gone by the return. The log line
    // comes before the delete since it reads mark_.
    ULONG Release() override
    {
        const ULONG n = --refs_;
        if (n == 0) {
            Log(mark_ + "released");
            delete this;
        }
        return n;
    }
    // Goes from the host to its container, then to the connection point for sinkIid, and registers
    // this object there. The container is released at once, while point_ and cookie_ stay for
    // Disconnect.
    HRESULT Connect(IHost* host, IUnknown*, REFIID sinkIid) override
    {
        if (clsid_ == kNoConnectPlugin) return E_FAIL;
        IConnectionPointContainer* container = nullptr;
        if (FAILED(host->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))))
            return E_FAIL;
        HRESULT hr = container->FindConnectionPoint(sinkIid, &point_);
        container->Release();
        if (SUCCEEDED(hr)) hr = point_->Advise(static_cast<IHostEvents*>(this), &cookie_);
        Log(mark_ + (SUCCEEDED(hr) ? "connected" : "connect failed"));
        return hr;
    }
    HRESULT Disconnect() override
    {
        Log(mark_ + "disconnected");
        // Clearing point_ makes a second call, or one without a prior connection, do no more than
        // log.
        if (point_) {
            point_->Unadvise(cookie_);
            point_->Release();
            point_ = nullptr;
        }
        return S_OK;
    }
    HRESULT OnEvent(const CLSID* dest, UINT event, LONG_PTR* first, LONG_PTR* second) override
    {
        const bool broadcast = dest && *dest == CLSID_Broadcast;
        // Events without a destination or meant for another class leave no log line.
        if (!dest || (!broadcast && !(*dest == clsid_))) return S_FALSE;
        // A broadcast event 5 is logged as "*5", an addressed one as "5".
        std::string line = (broadcast ? "*" : "") + std::to_string(event);
        // Some events carry plain integers in the pointer arguments, so these values are taken
        // without dereferencing.
        const LONG_PTR p1 = reinterpret_cast<LONG_PTR>(first), p2 = reinterpret_cast<LONG_PTR>(second);
        // Here first is the address of the caller's window handle; it receives null before event 9
        // and after event 10.
        if (event == 8) *reinterpret_cast<HWND*>(first) = window_;
        if (event == 9) window_ = CreateHeadlessWindow(nullptr, "plug-in");
        // Resetting the handle keeps event 8 from handing out a destroyed window and lets a
        // repeated event 10 pass.
        if (event == 10 && window_) {
            DestroyWindow(window_);
            window_ = nullptr;
        }
        if (event == 19) line += "(" + std::to_string(p1) + ")";
        if (event == 14) line += "(" + std::string(reinterpret_cast<const char*>(first)) + ")";
        // For this event first points to a class id and second is a number: its own id with 3
        // gives "21(me,3)".
        if (event == 21) line += "(" + std::string(*reinterpret_cast<const CLSID*>(first) == clsid_ ? "me" : "other") +
                                 "," + std::to_string(p2) + ")";
        Log(mark_ + line);
        // 0x12 has the top bit clear, so it counts as success while still being distinct from
        // S_OK. The event is logged before either answer.
        if (event == 0) return clsid_ == kFriendsPlugin ? E_NOTIMPL : static_cast<HRESULT>(0x12);
        return S_OK;
    }
    HRESULT OnPTMEvent(UINT, LONG_PTR*) override { return S_FALSE; }

private:
    // Private, so an instance can only live on the heap and end through Release.
    ~Plugin() = default;
    CLSID clsid_;
    std::string mark_;
    // Starts at one, the reference held by the creator.
    std::atomic<ULONG> refs_{1};
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
    HWND window_ = nullptr;
};

// Makes plug-ins of one class id. Its instances are static, so the reference counts are fixed
// numbers and nothing deletes it.
class Factory final : public IClassFactory {
public:
    explicit Factory(const CLSID& clsid) : clsid_(clsid) {}
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* p = new Plugin(clsid_);
        const HRESULT hr = static_cast<IPluginLink*>(p)->QueryInterface(iid, out);
        // Drops the creator's reference. On success the count goes 1, 2, 1 and the caller holds
        // the last one; if the interface is refused it goes 1, 0, which deletes the object and
        // logs "released" without "created".
        static_cast<IPluginLink*>(p)->Release();
        if (SUCCEEDED(hr)) Log(clsid_ == kFriendsPlugin ? "F:created" : "created");
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    CLSID clsid_;
};

} // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    static Factory good(kGoodPlugin), noConnect(kNoConnectPlugin), friends(kFriendsPlugin);
    if (clsid == kGoodPlugin) return good.QueryInterface(iid, out);
    if (clsid == kFriendsPlugin) return friends.QueryInterface(iid, out);
    if (clsid == kNoConnectPlugin) return noConnect.QueryInterface(iid, out);
    *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Always refuses unloading, as the static factories and the log live in this library.
extern "C" HRESULT DllCanUnloadNow() { return S_FALSE; }

// Hands over the log and empties it, so each call returns only the entries since the previous one.
// The text sits in a static string and stays valid until the next call overwrites it.
extern "C" const char* TestPluginLog()
{
    static std::string copy;
    std::lock_guard lk(g_lock);
    copy = g_log;
    g_log.clear();
    return copy.c_str();
}
