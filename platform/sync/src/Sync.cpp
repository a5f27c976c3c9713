// One lock guards every object, which keeps WaitForMultipleObjects (all or
// any) simple and free of lock-order cycles. A waiting thread registers on the
// objects it waits for and sleeps on its own condition variable, so a state
// change wakes only the threads waiting on that object. A mutex released or an
// auto-reset event set while threads wait goes straight to the longest waiting
// one (first come, first served, as the system's own objects nearly are): a
// thread that takes a mutex again and again cannot starve another one that
// waits on it with a time-out.
#include "sync/ProcessSingleton.h"
#include "sync/Sync.h"
#include "sync/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace sync_detail {

enum class Kind { Event, Mutex, Thread };

struct Object;

// A thread inside WaitForMultipleObjects, registered on each object it waits on.
struct Waiter {
    std::condition_variable wake;
    DWORD thread = 0;
    bool all = false;             // wait for every object
    const std::vector<std::shared_ptr<Object>>* objects = nullptr;
    long granted = -1;            // the index of the object handed over to it
};

struct Object {
    Kind kind;
    // event
    bool manualReset = false;
    bool signalled = false;
    // mutex
    DWORD owner = 0;
    unsigned count = 0;
    // thread
    bool finished = false;
    bool suspended = false;
    DWORD exitCode = STILL_ACTIVE;
    DWORD threadId = 0;
    int priority = THREAD_PRIORITY_NORMAL;
    LPTHREAD_START_ROUTINE start = nullptr;
    void* param = nullptr;
    std::string name;
    std::vector<Waiter*> waiters; // oldest first
};

struct Table {
    std::mutex lock;
    std::condition_variable changed;
    std::unordered_map<void*, std::shared_ptr<Object>> handles;
    std::map<std::string, std::weak_ptr<Object>> named;
    uintptr_t next = 0x100;
};

// The table outlives every static object: one that waits or signals in its
// destructor at exit (a sound stream stopping its worker) still finds its
// handles. It is reachable from the holder, so nothing reports it as leaked.
struct TableHolder {
    Table* table = new Table;
};
Table& table() { return *ProcessSingleton<TableHolder>().table; }

// A forked child has only the forking thread: every waiter the table lists
// is a thread of the parent that the child does not have, and a signal
// handed to one would be lost. The fork waits for the table's lock, and the
// child starts with no waiters.
void LockForFork() { table().lock.lock(); }
void UnlockInParent() { table().lock.unlock(); }
void UnlockInChild()
{
    Table& t = table();
    for (auto& entry : t.handles)
        if (entry.second) entry.second->waiters.clear();
    t.lock.unlock();
}
// Once in the process, however many libraries hold a copy of this file.
struct ForkHandlers {
    ForkHandlers() { pthread_atfork(LockForFork, UnlockInParent, UnlockInChild); }
};

// A handle is an opaque number; several handles may name one object.
HANDLE Insert(std::shared_ptr<Object> obj)
{
    static const ForkHandlers& forkHandlers = ProcessSingleton<ForkHandlers>();
    (void)forkHandlers;
    Table& t = table();
    t.next += 4;
    HANDLE h = reinterpret_cast<HANDLE>(t.next);
    t.handles[h] = std::move(obj);
    return h;
}

constexpr uintptr_t kCurrentThreadPseudo = static_cast<uintptr_t>(-2);

std::shared_ptr<Object> Find(HANDLE h)
{
    auto& m = table().handles;
    auto it = m.find(h);
    return it == m.end() ? nullptr : it->second;
}

static thread_local std::shared_ptr<Object> t_self; // thread object of a CreateThread thread

// Under the lock, after o became free or signalled: a mutex or an auto-reset
// event goes to the oldest waiter that waits for any one object; waiters for
// all of their objects, and every waiter of a manual-reset event or a thread,
// are woken to look again.
void Signalled(Object& o)
{
    const bool handOver = o.kind == Kind::Mutex || (o.kind == Kind::Event && !o.manualReset);
    for (Waiter* w : o.waiters) {
        if (w->granted >= 0) continue;
        if (handOver && !w->all) {
            const auto& objects = *w->objects;
            for (size_t i = 0; i < objects.size(); ++i) {
                if (objects[i].get() != &o) continue;
                if (o.kind == Kind::Mutex) {
                    o.owner = w->thread;
                    o.count = 1;
                } else {
                    o.signalled = false;
                }
                w->granted = static_cast<long>(i);
                break;
            }
            w->wake.notify_one();
            return;
        }
        w->wake.notify_one();
    }
}

bool Ready(Object& o, DWORD me)
{
    switch (o.kind) {
    case Kind::Event: return o.signalled;
    case Kind::Mutex: return o.count == 0 || o.owner == me;
    case Kind::Thread: return o.finished;
    }
    return false;
}

void Consume(Object& o, DWORD me)
{
    if (o.kind == Kind::Event && !o.manualReset) o.signalled = false;
    if (o.kind == Kind::Mutex) {
        o.owner = me;
        ++o.count;
    }
}

HANDLE CreateNamed(Kind kind, const char* name, bool* existed, const std::shared_ptr<Object>& fresh)
{
    Table& t = table();
    *existed = false;
    if (name && *name) {
        auto it = t.named.find(name);
        if (it != t.named.end()) {
            if (auto obj = it->second.lock()) {
                if (obj->kind != kind) return nullptr;
                *existed = true;
                return Insert(obj);
            }
        }
        t.named[name] = fresh;
    }
    return Insert(fresh);
}

} // namespace sync_detail
using namespace sync_detail;

DWORD GetCurrentThreadId()
{
    static thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char* name)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    auto obj = std::make_shared<Object>();
    obj->kind = Kind::Event;
    obj->manualReset = manualReset;
    obj->signalled = initialState;
    bool existed;
    return CreateNamed(Kind::Event, name, &existed, obj);
}

BOOL SetEvent(HANDLE h)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    auto o = Find(h);
    if (!o || o->kind != Kind::Event) return FALSE;
    o->signalled = true;
    Signalled(*o);
    return TRUE;
}

BOOL ResetEvent(HANDLE h)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    auto o = Find(h);
    if (!o || o->kind != Kind::Event) return FALSE;
    o->signalled = false;
    return TRUE;
}

HANDLE CreateMutexA(void*, BOOL initialOwner, const char* name)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    auto obj = std::make_shared<Object>();
    obj->kind = Kind::Mutex;
    bool existed;
    HANDLE h = CreateNamed(Kind::Mutex, name, &existed, obj);
    if (h && initialOwner && !existed) {
        obj->owner = GetCurrentThreadId();
        obj->count = 1;
    }
    return h;
}

BOOL ReleaseMutex(HANDLE h)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    auto o = Find(h);
    if (!o || o->kind != Kind::Mutex || o->count == 0 || o->owner != GetCurrentThreadId()) return FALSE;
    if (--o->count == 0) {
        o->owner = 0;
        Signalled(*o);
    }
    return TRUE;
}

int NiceOfThreadPriority(int priority, int processNice)
{
    int nice = processNice;
    if (priority <= THREAD_PRIORITY_IDLE) nice = 19;
    else if (priority <= THREAD_PRIORITY_LOWEST) nice = processNice + 2;
    else if (priority < THREAD_PRIORITY_NORMAL) nice = processNice + 1;
    return std::clamp(nice, processNice, 19);
}

namespace {
// The kernel's sched_setattr argument (no wrapper in the C library).
struct SchedAttr {
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime, deadline, period;
    uint32_t utilMin, utilMax;
};
} // namespace

// Gives the thread the nice of its priority, and below normal a short slice;
// going back up may be refused without rights, and the thread then keeps the
// lower one. A kernel without slice requests gets the nice alone.
static void ApplyPriority(DWORD threadId, int priority)
{
    static const int processNice = [] {
        errno = 0;
        const int n = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
        return errno ? 0 : n;
    }();
    const int nice = NiceOfThreadPriority(priority, processNice);
    SchedAttr attr{};
    attr.size = sizeof attr;
    attr.policy = SCHED_OTHER;
    attr.nice = nice;
    attr.runtime = priority < THREAD_PRIORITY_NORMAL ? kLowPrioritySliceNs : 0;
    if (syscall(SYS_sched_setattr, static_cast<pid_t>(threadId), &attr, 0u) == 0) return;
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
    if (errno == 0 && now != nice) setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice);
}

HANDLE CreateThread(void*, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, void* param, DWORD flags,
                    DWORD* threadId)
{
    if (!start) return nullptr;
    (void)stackSize;
    Table& t = table();
    auto obj = std::make_shared<Object>();
    obj->kind = Kind::Thread;
    obj->start = start;
    obj->param = param;
    obj->suspended = (flags & CREATE_SUSPENDED) != 0;
    HANDLE h;
    {
        std::lock_guard lk(t.lock);
        h = Insert(obj);
    }
    try {
        std::thread([obj] {
            {
                std::unique_lock lk(table().lock);
                obj->threadId = GetCurrentThreadId();
                table().changed.notify_all();
                table().changed.wait(lk, [&] { return !obj->suspended; });
            }
            t_self = obj;
            if (obj->priority != THREAD_PRIORITY_NORMAL) ApplyPriority(obj->threadId, obj->priority);
            DWORD code = obj->start(obj->param);
            std::lock_guard lk(table().lock);
            obj->exitCode = code;
            obj->finished = true;
            Signalled(*obj);
            t_self.reset();
        }).detach();
    } catch (...) {
        std::lock_guard lk(t.lock);
        t.handles.erase(h);
        return nullptr;
    }
    std::unique_lock lk(t.lock);
    t.changed.wait(lk, [&] { return obj->threadId != 0; });
    if (threadId) *threadId = obj->threadId;
    return h;
}

DWORD ResumeThread(HANDLE h)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    auto o = Find(h);
    if (!o || o->kind != Kind::Thread) return 0xFFFFFFFFu;
    DWORD was = o->suspended ? 1 : 0;
    o->suspended = false;
    t.changed.notify_all();
    return was;
}

BOOL GetExitCodeThread(HANDLE h, DWORD* exitCode)
{
    std::lock_guard lk(table().lock);
    auto o = Find(h);
    if (!o || o->kind != Kind::Thread || !exitCode) return FALSE;
    *exitCode = o->exitCode;
    return TRUE;
}

BOOL SetThreadPriority(HANDLE h, int priority)
{
    std::lock_guard lk(table().lock);
    if (reinterpret_cast<uintptr_t>(h) == kCurrentThreadPseudo) {
        if (t_self) t_self->priority = priority;
        ApplyPriority(GetCurrentThreadId(), priority);
        return TRUE;
    }
    auto o = Find(h);
    if (!o || o->kind != Kind::Thread) return FALSE;
    o->priority = priority;
    if (o->threadId && !o->finished) ApplyPriority(o->threadId, priority);
    return TRUE;
}

int GetThreadPriority(HANDLE h)
{
    std::lock_guard lk(table().lock);
    if (reinterpret_cast<uintptr_t>(h) == kCurrentThreadPseudo)
        return t_self ? t_self->priority : THREAD_PRIORITY_NORMAL;
    auto o = Find(h);
    if (!o || o->kind != Kind::Thread) return THREAD_PRIORITY_ERROR_RETURN;
    return o->priority;
}

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(kCurrentThreadPseudo); }

BOOL SwitchToThread()
{
    std::this_thread::yield();
    return TRUE;
}

void SetCurrentThreadName(const char* name)
{
    if (!name) return;
    char cut[16];
    snprintf(cut, sizeof cut, "%s", name);
    pthread_setname_np(pthread_self(), cut);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) return WAIT_FAILED;
    Table& t = table();
    std::unique_lock lk(t.lock);
    std::vector<std::shared_ptr<Object>> objs(count);
    for (DWORD i = 0; i < count; ++i) {
        objs[i] = Find(handles[i]);
        if (!objs[i]) return WAIT_FAILED;
    }
    const DWORD me = GetCurrentThreadId();
    // Satisfied now, consuming what it takes: WAIT_OBJECT_0 + index, or -1.
    auto take = [&]() -> long {
        if (waitAll) {
            for (auto& o : objs)
                if (!Ready(*o, me)) return -1;
            for (auto& o : objs) Consume(*o, me);
            return 0;
        }
        for (DWORD i = 0; i < count; ++i) {
            if (Ready(*objs[i], me)) {
                Consume(*objs[i], me);
                return static_cast<long>(i);
            }
        }
        return -1;
    };
    if (long got = take(); got >= 0) return WAIT_OBJECT_0 + static_cast<DWORD>(got);
    if (ms == 0) return WAIT_TIMEOUT;

    Waiter waiter;
    waiter.thread = me;
    waiter.all = waitAll;
    waiter.objects = &objs;
    for (auto& o : objs) o->waiters.push_back(&waiter);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        if (waiter.granted >= 0) {
            result = WAIT_OBJECT_0 + static_cast<DWORD>(waiter.granted);
            break;
        }
        if (long got = take(); got >= 0) {
            result = WAIT_OBJECT_0 + static_cast<DWORD>(got);
            break;
        }
        if (ms == INFINITE) {
            waiter.wake.wait(lk);
        } else if (waiter.wake.wait_until(lk, deadline) == std::cv_status::timeout &&
                   std::chrono::steady_clock::now() >= deadline) {
            // One last look: the change may have come with the time-out.
            if (waiter.granted >= 0) result = WAIT_OBJECT_0 + static_cast<DWORD>(waiter.granted);
            else if (long got = take(); got >= 0) result = WAIT_OBJECT_0 + static_cast<DWORD>(got);
            break;
        }
    }
    for (auto& o : objs) {
        auto& list = o->waiters;
        list.erase(std::find(list.begin(), list.end(), &waiter));
    }
    return result;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) { return WaitForMultipleObjects(1, &h, FALSE, ms); }

BOOL CloseHandle(HANDLE h)
{
    Table& t = table();
    std::lock_guard lk(t.lock);
    return t.handles.erase(h) ? TRUE : FALSE;
}

namespace {
struct Critical {
    std::recursive_mutex m;
};
} // namespace

void InitializeCriticalSection(CRITICAL_SECTION* cs)
{
    if (cs) cs->impl = new Critical;
}
void DeleteCriticalSection(CRITICAL_SECTION* cs)
{
    if (!cs) return;
    delete static_cast<Critical*>(cs->impl);
    cs->impl = nullptr;
}
void EnterCriticalSection(CRITICAL_SECTION* cs) { static_cast<Critical*>(cs->impl)->m.lock(); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs)
{
    return static_cast<Critical*>(cs->impl)->m.try_lock() ? TRUE : FALSE;
}
void LeaveCriticalSection(CRITICAL_SECTION* cs) { static_cast<Critical*>(cs->impl)->m.unlock(); }
