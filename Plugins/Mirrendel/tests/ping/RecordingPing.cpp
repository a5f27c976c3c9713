// A ping component for the lobby's tests, served under the real one's class
// id: it keeps every setting, host and info text it is given, pings nothing,
// and raises the results a test scripts from a thread of its own, as the
// real component does. Each object created is numbered from 0 in creation
// order; the test reads and drives them through the C entry points below.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Echolt/IPing.h"
#include "com/ConnectionPoint.h"

namespace {

class RecordingPing;

struct Store {
    ~Store();
    std::mutex lock;
    std::vector<RecordingPing*> objects; // freed only at the end: a test reads a released one
    bool refuseAdvise = false;
};
Store& store()
{
    static Store s;
    return s;
}

class RecordingPing final : public IPing, public IConnectionPointContainer {
public:
    RecordingPing() : point_(this, IID_IPingEvents) {}

    HRESULT QueryInterface(REFIID iid, void** out) override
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
    // Kept alive for the test's reads after the last release.
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override
    {
        const long n = --refs_;
        if (n == 0) Log("Released");
        return static_cast<ULONG>(n < 0 ? 0 : n);
    }

    HRESULT StopAll() override { return Log("StopAll"); }
    HRESULT AddHost(BSTR host, BSTR info) override
    {
        return Log("AddHost(" + com::AnsiFromBstr(host) + "," + com::AnsiFromBstr(info) + ")");
    }
    HRESULT SetTimeout(LONG v) override { return Log("SetTimeout(" + std::to_string(v) + ")"); }
    HRESULT SetNumPackets(LONG v) override { return Log("SetNumPackets(" + std::to_string(v) + ")"); }
    HRESULT SetNumThreads(LONG v) override { return Log("SetNumThreads(" + std::to_string(v) + ")"); }
    HRESULT SetUseIcmpDLL(LONG v) override { return Log("SetUseIcmpDLL(" + std::to_string(v) + ")"); }
    HRESULT SetNotifyWhenEmpty() override { return Log("SetNotifyWhenEmpty"); }
    HRESULT Resume() override { return Log("Resume"); }
    HRESULT Suspend() override { return Log("Suspend"); }
    HRESULT SetRandomSelection(LONG v) override { return Log("SetRandomSelection(" + std::to_string(v) + ")"); }
    HRESULT SetMaxPingPerSecond(LONG v) override { return Log("SetMaxPingPerSecond(" + std::to_string(v) + ")"); }
    HRESULT SetResolveHost(LONG v) override { return Log("SetResolveHost(" + std::to_string(v) + ")"); }

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) override { return com::EnumSinglePoint(point_, out); }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) override
    {
        if (store().refuseAdvise) {
            if (out) *out = nullptr;
            return CONNECT_E_NOCONNECTION;
        }
        return com::FindSinglePoint(point_, iid, out);
    }

    std::string TakeLog()
    {
        std::lock_guard lk(lock_);
        std::string out;
        out.swap(log_);
        return out;
    }
    // Raises one event on another thread, with the component's own strings,
    // freed after the call as the component frees them.
    void Raise(int kind, const std::string& host, const std::string& info, LONG value)
    {
        std::thread([&] {
            std::vector<IPingEvents*> sinks;
            {
                std::lock_guard lk(lock_);
                for (size_t i = 0; i < point_.Sinks().SlotCount(); ++i)
                    if (IUnknown* s = point_.Sinks().At(i)) {
                        s->AddRef();
                        sinks.push_back(static_cast<IPingEvents*>(s));
                    }
            }
            BSTR h = com::AllocBstrFromAnsi(host.c_str());
            BSTR i = com::AllocBstrFromAnsi(info.c_str());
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
        }).join();
    }
    size_t SinkCount()
    {
        std::lock_guard lk(lock_);
        size_t n = 0;
        for (size_t i = 0; i < point_.Sinks().SlotCount(); ++i)
            if (point_.Sinks().At(i)) ++n;
        return n;
    }

private:
    HRESULT Log(const std::string& call)
    {
        std::lock_guard lk(lock_);
        log_ += call + ";";
        return S_OK;
    }

    std::atomic<long> refs_{0};
    std::mutex lock_;
    std::string log_;
    com::ConnectionPoint point_;
};

Store::~Store()
{
    for (RecordingPing* p : objects) delete p;
}

RecordingPing* At(int index)
{
    std::lock_guard lk(store().lock);
    return index >= 0 && static_cast<size_t>(index) < store().objects.size() ? store().objects[static_cast<size_t>(index)]
                                                                             : nullptr;
}

class Factory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* p = new RecordingPing;
        {
            std::lock_guard lk(store().lock);
            store().objects.push_back(p);
        }
        return p->QueryInterface(iid, out);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

} // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_Ping)) return CLASS_E_CLASSNOTAVAILABLE;
    static Factory factory;
    return factory.QueryInterface(iid, object);
}

// The library stays: the objects' logs outlive their clients.
extern "C" HRESULT DllCanUnloadNow() { return S_FALSE; }

// Objects made so far.
extern "C" int RecordingPingCount()
{
    std::lock_guard lk(store().lock);
    return static_cast<int>(store().objects.size());
}

// The calls object `index` took since the last read, each ended by ";".
extern "C" void RecordingPingTakeLog(int index, char* out, int size)
{
    if (!out || size <= 0) return;
    RecordingPing* p = At(index);
    const std::string log = p ? p->TakeLog() : std::string();
    const size_t n = std::min(log.size(), static_cast<size_t>(size - 1));
    log.copy(out, n);
    out[n] = '\0';
}

// kind 0 reply (value the time), 1 time-out, 2 error (value the socket error), 3 empty.
extern "C" void RecordingPingRaise(int index, int kind, const char* host, const char* info, long value)
{
    if (RecordingPing* p = At(index)) p->Raise(kind, host ? host : "", info ? info : "", static_cast<LONG>(value));
}

extern "C" int RecordingPingSinks(int index)
{
    RecordingPing* p = At(index);
    return p ? static_cast<int>(p->SinkCount()) : -1;
}

// While set, objects made refuse their connection point.
extern "C" void RecordingPingRefuseAdvise(int refuse) { store().refuseAdvise = refuse != 0; }
