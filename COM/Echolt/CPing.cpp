#include "Echolt/CPing.h"

#include <new>
#include <vector>

#include "Echolt/EcholtModule.h"

namespace {
PingEnvironment* g_testEnvironment = nullptr;
}

void CPing::SetEnvironmentForTests(PingEnvironment* env) { g_testEnvironment = env; }

CPing::CPing() : point_(static_cast<IConnectionPointContainer*>(this), IID_IPingEvents)
{
    echolt::Module().Lock();
    StartEngine();
}

CPing::~CPing()
{
    engine_.reset(); // stops the dispatch thread and every worker
    if (started_) WSACleanup();
    {
        std::lock_guard lk(lock_);
        point_.Sinks().Clear();
    }
    echolt::Module().Unlock();
}

bool CPing::StartEngine()
{
    if (engine_) return true;
    WSADATA data;
    if (WSAStartup(0x0101, &data) != 0) return false;
    if (data.wVersion != 0x0101) {
        WSACleanup();
        return false;
    }
    started_ = true;
    engine_ = std::make_unique<CPingEngine>(
        [this](int kind, const std::string& host, const std::string& info, LONG value) { Fire(kind, host, info, value); },
        g_testEnvironment ? *g_testEnvironment : PingEnvironment::Real());
    engine_->Start();
    return true;
}

HRESULT CPing::Create(IUnknown* outer, REFIID iid, void** out)
{
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* p = new (std::nothrow) CPing;
    if (!p) return E_OUTOFMEMORY;
    HRESULT hr = p->QueryInterface(iid, out);
    p->Release();
    return hr;
}

HRESULT CPing::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPing) *out = static_cast<IPing*>(this);
    else if (iid == IID_IConnectionPointContainer) *out = static_cast<IConnectionPointContainer*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CPing::Release()
{
    long r = --refs_;
    if (r == 0) delete this;
    return static_cast<ULONG>(r);
}

void CPing::Fire(int kind, const std::string& host, const std::string& info, LONG value)
{
    std::vector<IPingEvents*> sinks;
    {
        std::lock_guard lk(lock_);
        for (size_t i = 0; i < point_.Sinks().SlotCount(); ++i) {
            if (IUnknown* s = point_.Sinks().At(i)) {
                s->AddRef();
                sinks.push_back(static_cast<IPingEvents*>(s));
            }
        }
    }
    BSTR h = kind == 3 ? nullptr : com::AllocBstrFromAnsi(host.c_str());
    BSTR i = kind == 3 ? nullptr : com::AllocBstrFromAnsi(info.c_str());
    for (IPingEvents* s : sinks) {
        switch (kind) {
        case 0: s->OnEchoReply(h, i, value); break;
        case 1: s->OnEchoTimeout(h, i); break;
        case 2: s->OnError(h, i, value); break;
        default: s->OnEmpty(); break;
        }
        s->Release();
    }
    SysFreeString(h);
    SysFreeString(i);
}

HRESULT CPing::StopAll()
{
    if (engine_) engine_->StopAll();
    return S_OK;
}

HRESULT CPing::AddHost(BSTR strHost, BSTR strInfo)
{
    if (!StartEngine()) return E_FAIL;
    engine_->AddHost(com::AnsiFromBstr(strHost), com::AnsiFromBstr(strInfo));
    return S_OK;
}

#define ECHOLT_SETTER(name, call)                                                                                      \
    HRESULT CPing::name(LONG v)                                                                                        \
    {                                                                                                                  \
        if (engine_) engine_->call;                                                                                    \
        return S_OK;                                                                                                   \
    }
ECHOLT_SETTER(SetTimeout, SetTimeout(v))
ECHOLT_SETTER(SetNumPackets, SetPackets(v))
ECHOLT_SETTER(SetNumThreads, SetThreads(v))
ECHOLT_SETTER(SetUseIcmpDLL, SetUseIcmpLibrary(v != 0))
ECHOLT_SETTER(SetRandomSelection, SetRandomSelection(v != 0))
ECHOLT_SETTER(SetMaxPingPerSecond, SetMaxPerSecond(v))
ECHOLT_SETTER(SetResolveHost, SetResolveHost(v != 0))
#undef ECHOLT_SETTER

HRESULT CPing::SetNotifyWhenEmpty()
{
    if (engine_) engine_->SetNotifyWhenEmpty();
    return S_OK;
}
HRESULT CPing::Resume()
{
    if (engine_) engine_->SetSuspended(false);
    return S_OK;
}
HRESULT CPing::Suspend()
{
    if (engine_) engine_->SetSuspended(true);
    return S_OK;
}

HRESULT CPing::EnumConnectionPoints(IEnumConnectionPoints** out) { return com::EnumSinglePoint(point_, out); }
HRESULT CPing::FindConnectionPoint(REFIID iid, IConnectionPoint** out)
{
    HRESULT hr = com::FindSinglePoint(point_, iid, out);
    return hr;
}
