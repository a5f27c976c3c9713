/*
 * Drains a queue of hosts on one dispatch thread, giving each started host its own worker thread
 * and probe. A result travels from the probe through the worker's Notify to Deliver, which hands
 * it to the report callback and then counts it for the rate limit. queueLock_ covers the queue and
 * the worker map, rateLock_ the result window. Deliver itself takes only rateLock_, so a worker
 * can finish while another thread joins it under queueLock_. Hosts wait untouched until Start has
 * made the dispatch thread.
 */
#include "Echolt/PingEngine.h"

#include <cstdlib>
#include <ctime>

#include "time/Time.h"

PingEnvironment PingEnvironment::Real()
{
    PingEnvironment e;
    e.now = [] { return GetTickCount(); };
    e.makeProbe = [](bool useIcmpLibrary, PingOwner* owner, HANDLE stop) -> std::unique_ptr<CPingProbe> {
        if (useIcmpLibrary) return std::make_unique<CIcmpDllProbe>(owner, stop);
        return std::make_unique<CRawIcmpProbe>(owner, stop);
    };
    return e;
}

// ---- worker

CPingWorker::CPingWorker(CPingEngine* engine, std::string host, std::string info, bool useIcmpLibrary)
    : engine_(engine), host_(std::move(host)), info_(std::move(info)), useIcmpLibrary_(useIcmpLibrary),
      stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)), done_(CreateEventA(nullptr, TRUE, TRUE, nullptr))
{
}

CPingWorker::~CPingWorker()
{
    Stop();
    CloseHandle(stop_);
    CloseHandle(done_);
}

// done_ is created signalled, so a worker that never got a thread counts as done. It is reset
// before the thread exists; a later reset could wipe out the signal of a Run that had already
// ended.
bool CPingWorker::Start()
{
    ResetEvent(done_);
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (...) {
        SetEvent(done_);
        return false;
    }
    return true;
}

// May run twice for one worker: ReapOneWorker calls it and the destructor calls it again, when the
// thread is no longer joinable.
void CPingWorker::Stop()
{
    SetEvent(stop_);
    if (thread_.joinable()) thread_.join();
}

void CPingWorker::Run()
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
    auto probe = engine_->Environment().makeProbe(useIcmpLibrary_, this, stop_);
    if (probe) {
        probe->SetResolveHost(engine_->ResolveHost());
        probe->Ping(host_, info_, engine_->Packets(), engine_->Timeout());
    }
    // The probe goes before the signal, so its socket is already closed when done_ is seen.
    probe.reset();
    SetEvent(done_);
}

void CPingWorker::Notify(int kind, const std::string& host, const std::string& info, LONG value)
{
    if (engine_) engine_->Deliver(kind, host, info, value);
}

// ---- engine

CPingEngine::CPingEngine(Report report, PingEnvironment env)
    : report_(std::move(report)), env_(std::move(env)), stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
    InitializeCriticalSection(&queueLock_);
    InitializeCriticalSection(&rateLock_);
}

void CPingEngine::Start()
{
    thread_ = std::thread([this] { Dispatch(); });
}

CPingEngine::~CPingEngine()
{
    // The dispatch thread is joined first, so it cannot start another worker after StopAll has
    // emptied the map.
    SetEvent(stop_);
    if (thread_.joinable()) thread_.join();
    StopAll();
    CloseHandle(stop_);
    DeleteCriticalSection(&queueLock_);
    DeleteCriticalSection(&rateLock_);
}

void CPingEngine::AddHost(const std::string& host, const std::string& info)
{
    EnterCriticalSection(&queueLock_);
    queue_.emplace_back(host, info);
    LeaveCriticalSection(&queueLock_);
}

void CPingEngine::StopAll()
{
    // Cleared so that a cancelled queue is not taken for a finished one and reported as empty.
    notifyWhenEmpty_ = false;
    EnterCriticalSection(&queueLock_);
    queue_.clear();
    for (auto& [key, w] : workers_) w->Stop();
    workers_.clear();
    LeaveCriticalSection(&queueLock_);
}

size_t CPingEngine::RunningWorkers()
{
    EnterCriticalSection(&queueLock_);
    size_t n = workers_.size();
    LeaveCriticalSection(&queueLock_);
    return n;
}

void CPingEngine::Deliver(int kind, const std::string& host, const std::string& info, LONG value)
{
    if (report_) report_(kind, host, info, value);
    if (kind >= 0 && kind <= 2) CountResult();
}

bool CPingEngine::MayPingNow()
{
    LONG limit = maxPerSecond_;
    if (limit < 1) return true;
    EnterCriticalSection(&rateLock_);
    LONG elapsed = static_cast<LONG>(env_.now() - windowStart_);
    bool ok = (elapsed < 1000 && resultsInWindow_ < limit) || elapsed > 1000;
    LeaveCriticalSection(&rateLock_);
    return ok;
}

void CPingEngine::CountResult()
{
    EnterCriticalSection(&rateLock_);
    ++resultsInWindow_;
    DWORD now = env_.now();
    // The result that opens a window is not counted in it: with a limit of 8 and one thread, nine
    // results pass, the opener and eight more. The signed difference still holds when the tick
    // count wraps.
    if (static_cast<LONG>(now - windowStart_) > 1000) {
        resultsInWindow_ = 0;
        windowStart_ = now;
    }
    LeaveCriticalSection(&rateLock_);
}

// Needs queueLock_ held and a queue that is not empty. Returns -1 when no start is possible now,
// which ends the start loop for this pass.
int CPingEngine::PickNextHost()
{
    if (!random_) {
        // The first entry whose pair is not being pinged.
        for (size_t i = 0; i < queue_.size(); ++i)
            if (!workers_.count(queue_[i])) return static_cast<int>(i);
        return -1;
    }
    int lo = 0, hi = static_cast<int>(queue_.size()) - 1;
    int i = lo + static_cast<int>((std::rand() / 32768.0) * (hi - lo + 1));
    if (i > hi) i = hi;
    return workers_.count(queue_[static_cast<size_t>(i)]) ? -1 : i;
}

void CPingEngine::ReapOneWorker()
{
    for (auto it = workers_.begin(); it != workers_.end(); ++it) {
        // A wait of zero only polls, so a worker still pinging never holds up the pass.
        if (WaitForSingleObject(it->second->DoneEvent(), 0) == WAIT_OBJECT_0) {
            it->second->Stop();
            workers_.erase(it);
            return;
        }
    }
}

void CPingEngine::Dispatch()
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
    std::srand(1);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (;;) {
        if (WaitForSingleObject(stop_, 100) == WAIT_OBJECT_0) break;
        EnterCriticalSection(&queueLock_);
        while (!queue_.empty() && static_cast<LONG>(workers_.size()) < threads_ && !suspended_ && MayPingNow()) {
            int index = PickNextHost();
            if (index < 0) break;
            auto key = queue_[static_cast<size_t>(index)];
            auto worker = std::make_unique<CPingWorker>(this, key.first, key.second, useIcmpLibrary_);
            if (!worker->Start()) break;
            workers_.emplace(key, std::move(worker));
            queue_.erase(queue_.begin() + index);
            Sleep(5);
        }
        // The bound shrinks as workers go: with five finished it falls from 3 to 2, so two are
        // reaped in this pass and the rest later.
        for (size_t n = 0; n < (workers_.size() + 1) / 2; ++n) ReapOneWorker();
        if (notifyWhenEmpty_ && queue_.empty() && workers_.empty()) {
            notifyWhenEmpty_ = false;
            if (report_) report_(3, {}, {}, 0);
        }
        const size_t running = workers_.size();
        LeaveCriticalSection(&queueLock_);
        if (env_.afterPass) env_.afterPass(running);
    }
    StopAll();
}
