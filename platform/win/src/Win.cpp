// Windows and queues live in one table under one lock (an adaptive one: see
// TableLock); each thread's queue has its own condition variable so that a post
// wakes only that thread.
#include "sync/ProcessSingleton.h"
#include "win/Win.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "sync/Sync.h"

#include <pthread.h>

namespace win_detail {

// The table's lock: held for a few hundred nanoseconds at a time by a poster
// and the queue's owner, so a thread that finds it taken spins a little before
// it sleeps, instead of paying two context switches per message in a burst.
class TableLock {
public:
    TableLock()
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
        pthread_mutex_init(&m_, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~TableLock() { pthread_mutex_destroy(&m_); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    void lock() { pthread_mutex_lock(&m_); }
    bool try_lock() { return pthread_mutex_trylock(&m_) == 0; }
    void unlock() { pthread_mutex_unlock(&m_); }

private:
    pthread_mutex_t m_;
};

struct SentCall {
    MSG msg;
    LRESULT result = 0;
    bool done = false;
};

struct Queue {
    DWORD threadId = 0;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentCall>> sent;
    std::condition_variable_any wake;
    bool quit = false;
    int quitCode = 0;
};

struct Window {
    WNDPROC proc = nullptr;
    DWORD threadId = 0;
    std::string text;
    LONG_PTR user = 0;
};

struct State {
    TableLock lock;
    std::condition_variable_any sentDone;
    std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
    std::unordered_map<HWND, Window> windows;
    uintptr_t nextWindow = 0x10000;
    std::map<std::string, UINT> registered;
    UINT nextRegistered = 0xC000;
};

State& state() { return ProcessSingleton<State>(); }

// Ends the calling thread's queue when the thread ends: pending sent calls
// give 0 to their senders, and the thread's windows go away.
struct QueueOwner {
    std::shared_ptr<Queue> queue;
    ~QueueOwner()
    {
        if (!queue) return;
        State& s = state();
        std::lock_guard lk(s.lock);
        for (auto& call : queue->sent) call->done = true;
        queue->sent.clear();
        s.sentDone.notify_all();
        s.queues.erase(queue->threadId);
        for (auto it = s.windows.begin(); it != s.windows.end();) {
            if (it->second.threadId == queue->threadId) it = s.windows.erase(it);
            else ++it;
        }
    }
};
static thread_local QueueOwner t_queue;

// Caller holds the lock.
Queue& MyQueue(State& s)
{
    if (!t_queue.queue) {
        auto q = std::make_shared<Queue>();
        q->threadId = GetCurrentThreadId();
        s.queues[q->threadId] = q;
        t_queue.queue = q;
    }
    return *t_queue.queue;
}

bool Matches(const MSG& m, HWND filter, UINT lo, UINT hi)
{
    if (filter && m.hwnd != filter) return false;
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

LRESULT Call(HWND hwnd, UINT message, WPARAM wp, LPARAM lp)
{
    WNDPROC proc = nullptr;
    {
        State& s = state();
        std::lock_guard lk(s.lock);
        auto it = s.windows.find(hwnd);
        if (it == s.windows.end()) return 0;
        proc = it->second.proc;
    }
    return proc ? proc(hwnd, message, wp, lp) : 0;
}

// Handles every call sent to this thread. Caller holds `lk`; it is released
// around each call.
void HandleSent(State& s, Queue& q, std::unique_lock<TableLock>& lk)
{
    while (!q.sent.empty()) {
        auto call = q.sent.front();
        q.sent.pop_front();
        lk.unlock();
        LRESULT r = Call(call->msg.hwnd, call->msg.message, call->msg.wParam, call->msg.lParam);
        lk.lock();
        call->result = r;
        call->done = true;
        s.sentDone.notify_all();
    }
}

// Takes the first matching posted message; WM_QUIT comes once no other is left.
bool Take(Queue& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove)
{
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (Matches(*it, filter, lo, hi)) {
            *out = *it;
            if (remove) q.posted.erase(it);
            return true;
        }
    }
    if (q.quit) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = static_cast<WPARAM>(q.quitCode);
        if (remove) q.quit = false;
        return true;
    }
    return false;
}

DWORD Now()
{
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace win_detail
using namespace win_detail;

UINT RegisterWindowMessageA(const char* name)
{
    if (!name || !*name) return 0;
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    State& s = state();
    std::lock_guard lk(s.lock);
    auto it = s.registered.find(key);
    if (it != s.registered.end()) return it->second;
    if (s.nextRegistered > 0xFFFF || s.nextRegistered == 0) return 0;
    UINT id = s.nextRegistered++;
    s.registered[key] = id;
    return id;
}

HWND CreateHeadlessWindow(WNDPROC proc, const char* text)
{
    State& s = state();
    HWND h;
    {
        std::lock_guard lk(s.lock);
        MyQueue(s);
        s.nextWindow += 0x10;
        h = reinterpret_cast<HWND>(s.nextWindow);
        Window w;
        w.proc = proc;
        w.threadId = GetCurrentThreadId();
        w.text = text ? text : "";
        s.windows[h] = std::move(w);
    }
    Call(h, WM_CREATE, 0, 0);
    return h;
}

BOOL DestroyWindow(HWND window)
{
    State& s = state();
    {
        std::lock_guard lk(s.lock);
        auto it = s.windows.find(window);
        if (it == s.windows.end() || it->second.threadId != GetCurrentThreadId()) return FALSE;
    }
    Call(window, WM_DESTROY, 0, 0);
    std::lock_guard lk(s.lock);
    s.windows.erase(window);
    auto q = s.queues.find(GetCurrentThreadId());
    if (q != s.queues.end()) {
        auto& posted = q->second->posted;
        posted.erase(std::remove_if(posted.begin(), posted.end(), [&](const MSG& m) { return m.hwnd == window; }),
                     posted.end());
    }
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    return window && s.windows.count(window) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    auto it = s.windows.find(window);
    if (it == s.windows.end()) return 0;
    if (processId) *processId = GetCurrentProcessId();
    return it->second.threadId;
}

BOOL SetWindowTextA(HWND window, const char* text)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    auto it = s.windows.find(window);
    if (it == s.windows.end()) return FALSE;
    it->second.text = text ? text : "";
    return TRUE;
}

int GetWindowTextA(HWND window, char* buffer, int size)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    auto it = s.windows.find(window);
    if (it == s.windows.end() || !buffer || size <= 0) {
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    int n = std::min<int>(static_cast<int>(it->second.text.size()), size - 1);
    std::memcpy(buffer, it->second.text.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

int GetWindowTextLengthA(HWND window)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    auto it = s.windows.find(window);
    return it == s.windows.end() ? 0 : static_cast<int>(it->second.text.size());
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value)
{
    if (index != GWLP_USERDATA) return 0;
    State& s = state();
    std::lock_guard lk(s.lock);
    auto it = s.windows.find(window);
    if (it == s.windows.end()) return 0;
    LONG_PTR old = it->second.user;
    it->second.user = value;
    return old;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index)
{
    if (index != GWLP_USERDATA) return 0;
    State& s = state();
    std::lock_guard lk(s.lock);
    auto it = s.windows.find(window);
    return it == s.windows.end() ? 0 : it->second.user;
}

static BOOL PostTo(State& s, DWORD threadId, const MSG& m)
{
    auto q = s.queues.find(threadId);
    if (q == s.queues.end()) return FALSE;
    q->second->posted.push_back(m);
    q->second->wake.notify_all();
    return TRUE;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    MSG m;
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = Now();
    if (!window) return PostTo(s, MyQueue(s).threadId, m);
    auto it = s.windows.find(window);
    if (it == s.windows.end()) return FALSE;
    return PostTo(s, it->second.threadId, m);
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    MSG m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = Now();
    return PostTo(s, threadId, m);
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = state();
    std::unique_lock lk(s.lock);
    auto it = s.windows.find(window);
    if (it == s.windows.end()) return 0;
    DWORD target = it->second.threadId;
    if (target == GetCurrentThreadId()) {
        lk.unlock();
        return Call(window, message, wParam, lParam);
    }
    auto qit = s.queues.find(target);
    if (qit == s.queues.end()) return 0;
    auto call = std::make_shared<SentCall>();
    call->msg.hwnd = window;
    call->msg.message = message;
    call->msg.wParam = wParam;
    call->msg.lParam = lParam;
    qit->second->sent.push_back(call);
    qit->second->wake.notify_all();
    // While waiting, calls sent to this thread are still served, so two
    // threads sending to each other cannot deadlock.
    Queue& mine = MyQueue(s);
    while (!call->done) {
        HandleSent(s, mine, lk);
        if (call->done) break;
        s.sentDone.wait_for(lk, std::chrono::milliseconds(50));
        if (!s.windows.count(window)) break;
    }
    return call->done ? call->result : 0;
}

void PostQuitMessage(int exitCode)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Queue& q = MyQueue(s);
    q.quit = true;
    q.quitCode = exitCode;
    q.wake.notify_all();
}

BOOL GetMessageA(MSG* msg, HWND window, UINT lo, UINT hi)
{
    if (!msg) return -1;
    State& s = state();
    std::unique_lock lk(s.lock);
    if (window && !s.windows.count(window)) return -1;
    Queue& q = MyQueue(s);
    for (;;) {
        HandleSent(s, q, lk);
        if (Take(q, msg, window, lo, hi, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
        q.wake.wait(lk);
    }
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT lo, UINT hi, UINT removeMsg)
{
    if (!msg) return FALSE;
    State& s = state();
    std::unique_lock lk(s.lock);
    Queue& q = MyQueue(s);
    HandleSent(s, q, lk);
    return Take(q, msg, window, lo, hi, (removeMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WaitMessageTimeout(DWORD ms)
{
    State& s = state();
    std::unique_lock lk(s.lock);
    Queue& q = MyQueue(s);
    auto ready = [&] { return !q.posted.empty() || !q.sent.empty() || q.quit; };
    if (ms == INFINITE) {
        q.wake.wait(lk, ready);
        return TRUE;
    }
    return q.wake.wait_for(lk, std::chrono::milliseconds(ms), ready) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg || !msg->hwnd) return 0;
    return Call(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG*) { return FALSE; }
