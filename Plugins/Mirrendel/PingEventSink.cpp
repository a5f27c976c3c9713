#include "Mirrendel/PingEventSink.h"

#include <new>

#include "Brasswick/Utilities.h"
#include "com/ConnectionPoint.h"

namespace mirrendel {

CPingEventSink* CPingEventSink::Create() { return new (std::nothrow) CPingEventSink; }

HRESULT CPingEventSink::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPingEvents) {
        *out = static_cast<IPingEvents*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CPingEventSink::Release()
{
    const long n = --refs_;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
}

void CPingEventSink::PostResult(LONG time, BSTR info)
{
    const HWND window = window_;
    if (!window || !IsWindow(window)) return;
    // The component frees its own texts after the call: the window gets a copy.
    BSTR copy = SysAllocStringLen(info, info ? SysStringLen(info) : 0);
    if (!copy) return;
    if (!PostMessageA(window, WM_APP_PING_RESULT, static_cast<WPARAM>(time), reinterpret_cast<LPARAM>(copy)))
        SysFreeString(copy);
}

HRESULT CPingEventSink::OnEchoTimeout(BSTR, BSTR info)
{
    PostResult(32767, info);
    return S_OK;
}

HRESULT CPingEventSink::OnEchoReply(BSTR, BSTR info, LONG time)
{
    PostResult(time, info);
    return S_OK;
}

HRESULT CPingEventSink::OnError(BSTR, BSTR info, LONG)
{
    PostResult(32767, info);
    return S_OK;
}

HRESULT CPingEventSink::OnEmpty()
{
    const HWND window = window_;
    if (window && IsWindow(window)) PostMessageA(window, WM_APP_PING_EMPTY, 0, 0);
    return S_OK;
}

bool CPinger::Create(Kind kind, HWND window)
{
    Release();
    if (FAILED(CoCreateInstance(CLSID_Ping, nullptr, CLSCTX_ALL, IID_IPing, reinterpret_cast<void**>(&ping_))) || !ping_) {
        ping_ = nullptr;
        return false;
    }
    const bool administrator = RunningAsAdministrator() != 0;
    if (kind == Kind::Rounds) {
        if (!administrator) ping_->SetUseIcmpDLL(1);
        ping_->SetTimeout(kPingTimeout);
        ping_->SetNumThreads(5);
        ping_->SetNumPackets(3);
        ping_->SetRandomSelection(1);
        ping_->SetMaxPingPerSecond(8);
        ping_->SetResolveHost(0);
    } else {
        if (!administrator) ping_->SetUseIcmpDLL(1);
        ping_->SetResolveHost(0);
        ping_->SetTimeout(kPingTimeout);
        ping_->SetNumThreads(1);
        ping_->SetNumPackets(3);
    }
    sink_ = CPingEventSink::Create();
    IConnectionPointContainer* container = nullptr;
    IConnectionPoint* point = nullptr;
    if (sink_ && SUCCEEDED(ping_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
        container && SUCCEEDED(container->FindConnectionPoint(IID_IPingEvents, &point)) && point) {
        sink_->SetWindow(window);
        if (FAILED(point->Advise(sink_, &cookie_))) cookie_ = 0;
    }
    if (point) point->Release();
    if (container) container->Release();
    if (cookie_ == 0) {
        // Without its sink the object's results would reach nobody: its pings are off.
        Release();
        return false;
    }
    return true;
}

void CPinger::Release()
{
    if (sink_) sink_->SetWindow(nullptr);
    if (ping_ && cookie_) {
        IConnectionPointContainer* container = nullptr;
        IConnectionPoint* point = nullptr;
        if (SUCCEEDED(ping_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
            container && SUCCEEDED(container->FindConnectionPoint(IID_IPingEvents, &point)) && point)
            point->Unadvise(cookie_);
        if (point) point->Release();
        if (container) container->Release();
    }
    cookie_ = 0;
    if (ping_) ping_->Release();
    ping_ = nullptr;
    if (sink_) sink_->Release();
    sink_ = nullptr;
}

bool CPinger::AddHost(const std::string& address, const std::string& info)
{
    if (!ping_) return false;
    com::AnsiBstr host(address.c_str()), text(info.c_str());
    return SUCCEEDED(ping_->AddHost(host.b, text.b));
}

std::string TakePingInfo(LPARAM lParam)
{
    BSTR info = reinterpret_cast<BSTR>(lParam);
    std::string text = info ? com::AnsiFromBstr(info) : std::string();
    SysFreeString(info);
    return text;
}

void DropQueuedPingResults(HWND window)
{
    MSG msg;
    while (window && PeekMessageA(&msg, window, WM_APP_PING_RESULT, WM_APP_PING_RESULT, PM_REMOVE))
        SysFreeString(reinterpret_cast<BSTR>(msg.lParam));
}

} // namespace mirrendel
