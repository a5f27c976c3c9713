// CPingEngine: the ping component's dispatcher. Hosts wait in a queue; the
// dispatch thread starts a CPingWorker per host (at most `threads` at once,
// one per (host, info) pair, at most one every 5 ms), reaps finished workers,
// fires OnEmpty once when asked and everything is done, and holds back new
// workers while the results reported in the current one-second window reach
// the limit. The clock and the probes come from the environment so that the
// dispatcher can be tested on a fake clock with fake probes.
//
// Choices: a picked (host, info) pair that is already being pinged stays in
// the queue and the dispatcher tries again on a later pass (never two
// workers for one pair); a worker whose thread cannot be started is deleted
// at once and its host stays queued.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "Echolt/PingProbe.h"
#include "sync/Sync.h"

class CPingEngine;

struct PingEnvironment {
    std::function<DWORD()> now;                                                       // tick count in ms
    std::function<std::unique_ptr<CPingProbe>(bool useIcmpLibrary, PingOwner*, HANDLE stop)> makeProbe;
    // Called at the end of each dispatch pass with the workers then running (may be empty): a test
    // that claims nothing more happens waits for passes, not for time.
    std::function<void(size_t workers)> afterPass;
    static PingEnvironment Real();
};

class CPingWorker final : public PingOwner {
public:
    CPingWorker(CPingEngine* engine, std::string host, std::string info, bool useIcmpLibrary);
    ~CPingWorker();
    bool Start();
    void Stop(); // stop event, then wait for the thread
    HANDLE DoneEvent() const { return done_; }
    void Notify(int kind, const std::string& host, const std::string& info, LONG value) override;

private:
    void Run();
    CPingEngine* engine_;
    std::string host_, info_;
    bool useIcmpLibrary_;
    HANDLE stop_, done_;
    std::thread thread_;
};

class CPingEngine {
public:
    // report: kind, host, info, value, as the probes give them (kind 3 = empty).
    using Report = std::function<void(int, const std::string&, const std::string&, LONG)>;
    CPingEngine(Report report, PingEnvironment env = PingEnvironment::Real());
    ~CPingEngine(); // stops the dispatch thread, which stops every worker
    void Start();

    void AddHost(const std::string& host, const std::string& info);
    void StopAll();
    void SetTimeout(LONG v) { if (v >= 1) timeout_ = v; }
    void SetPackets(LONG v) { if (v >= 1) packets_ = v; }
    void SetThreads(LONG v) { if (v >= 1) threads_ = v; }
    void SetUseIcmpLibrary(bool v) { useIcmpLibrary_ = v; }
    void SetNotifyWhenEmpty() { notifyWhenEmpty_ = true; }
    void SetSuspended(bool v) { suspended_ = v; }
    void SetRandomSelection(bool v) { random_ = v; }
    void SetMaxPerSecond(LONG v) { maxPerSecond_ = v; }
    void SetResolveHost(bool v) { resolve_ = v; }

    // Read by workers.
    LONG Timeout() const { return timeout_; }
    LONG Packets() const { return packets_; }
    bool ResolveHost() const { return resolve_; }
    const PingEnvironment& Environment() const { return env_; }
    void Deliver(int kind, const std::string& host, const std::string& info, LONG value);

    // For tests: workers running now.
    size_t RunningWorkers();

private:
    void Dispatch();
    bool MayPingNow();
    void CountResult();
    int PickNextHost();
    void ReapOneWorker();

    Report report_;
    PingEnvironment env_;
    HANDLE stop_;
    std::thread thread_;
    std::map<std::pair<std::string, std::string>, std::unique_ptr<CPingWorker>> workers_;
    std::deque<std::pair<std::string, std::string>> queue_;
    CRITICAL_SECTION queueLock_;
    CRITICAL_SECTION rateLock_;
    std::atomic<LONG> timeout_{1000}, packets_{1}, threads_{5};
    std::atomic<bool> useIcmpLibrary_{false}, notifyWhenEmpty_{false}, suspended_{false}, random_{false},
        resolve_{true};
    LONG resultsInWindow_ = 0;
    DWORD windowStart_ = 0;
    std::atomic<LONG> maxPerSecond_{-1};
};
