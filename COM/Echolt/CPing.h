// CPing: the ping component's object. It owns one CPingEngine (made when
// the socket library starts) and one connection point for IPingEvents;
// results are fired to every connected sink from the engine's threads, the
// sinks fetched under the object's lock and called outside it.
#pragma once

#include <atomic>
#include <mutex>

#include "Echolt/IPing.h"
#include "Echolt/PingEngine.h"
#include "com/ConnectionPoint.h"

class CPing final : public IPing, public IConnectionPointContainer {
public:
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);
    // Tests give the engine a fake clock and fake probes.
    static void SetEnvironmentForTests(PingEnvironment* env);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override;

    HRESULT StopAll() override;
    HRESULT AddHost(BSTR strHost, BSTR strInfo) override;
    HRESULT SetTimeout(LONG v) override;
    HRESULT SetNumPackets(LONG v) override;
    HRESULT SetNumThreads(LONG v) override;
    HRESULT SetUseIcmpDLL(LONG v) override;
    HRESULT SetNotifyWhenEmpty() override;
    HRESULT Resume() override;
    HRESULT Suspend() override;
    HRESULT SetRandomSelection(LONG v) override;
    HRESULT SetMaxPingPerSecond(LONG v) override;
    HRESULT SetResolveHost(LONG v) override;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) override;
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;

private:
    CPing();
    ~CPing();
    bool StartEngine();
    void Fire(int kind, const std::string& host, const std::string& info, LONG value);

    std::atomic<long> refs_{1};
    std::recursive_mutex lock_; // guards the sink table
    com::ConnectionPoint point_;
    std::unique_ptr<CPingEngine> engine_;
    bool started_ = false;
};
