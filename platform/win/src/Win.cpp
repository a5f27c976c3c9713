// Windows and queues live in one table under one lock (an adaptive one: see
// TableLock); each thread's queue has its own condition variable so that a post
// wakes only that thread.
#include "sync/ProcessSingleton.h"
#include "win/Win.h"
#include "WinState.h"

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
#include <utility>

#include "sync/Sync.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace win_detail {

State& state() { return ProcessSingleton<State>(); }

namespace {
// The main thread's eventfd, for the quit-signal handler; -1 before it has a
// queue and after its end.
std::atomic<int> g_mainWakeFd{-1};

uint64_t SteadyMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

QueueWake::~QueueWake()
{
    const int fd = fd_.exchange(-1);
    if (fd >= 0) close(fd);
}

void QueueWake::notify_all()
{
    cv_.notify_all();
    // The owner itself is not asleep: it looks at its queue before it sleeps.
    const int fd = fd_.load();
    if (fd < 0 || GetCurrentThreadId() == owner_.load()) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
}

int QueueWake::UseDescriptor(DWORD owner)
{
    owner_ = owner;
    if (fd_.load() < 0) fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd_.load();
}

void QueueWake::Wait(std::unique_lock<TableLock>& lk, DWORD ms, int other)
{
    const int fd = fd_.load();
    if (fd < 0 && other < 0) {
        if (ms == INFINITE) cv_.wait(lk);
        else cv_.wait_for(lk, std::chrono::milliseconds(ms));
        return;
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {other, POLLIN, 0}};
    lk.unlock();
    // Without an eventfd of its own (none could be made) the thread still
    // hears its descriptor, and looks at its queue at least every 10 ms.
    const DWORD most = fd < 0 ? 10 : static_cast<DWORD>(INT32_MAX);
    const int limit = ms == INFINITE && fd >= 0 ? -1 : static_cast<int>(std::min(ms, most));
    if (poll(fd < 0 ? fds + 1 : fds, fd < 0 ? 1 : 2, limit) > 0 && fd >= 0 && (fds[0].revents & POLLIN)) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = read(fd, &count, sizeof count);
    }
    lk.lock();
}

void WakeSources(State& s)
{
    const DWORD me = GetCurrentThreadId();
    for (auto& [id, q] : s.queues)
        if (q->source && id != me) q->wake.notify_all();
}

void WakeMainFromSignal()
{
    const int fd = g_mainWakeFd.load();
    if (fd < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
}

// Ends the calling thread's queue when the thread ends: pending sent calls
// give 0 to their senders, and the thread's windows and timers go away.
struct QueueOwner {
    std::shared_ptr<Queue> queue;
    ~QueueOwner()
    {
        if (!queue) return;
        if (gettid() == getpid()) g_mainWakeFd = -1;
        State& s = state();
        std::lock_guard lk(s.lock);
        for (auto& call : queue->sent) call->done = true;
        queue->sent.clear();
        s.sentDone.notify_all();
        const DWORD tid = queue->threadId;
        s.queues.erase(tid);
        for (auto it = s.windows.begin(); it != s.windows.end();) {
            if (it->second.threadId == tid) it = s.windows.erase(it);
            else ++it;
        }
        std::erase_if(s.topLevels, [&](HWND h) { return !s.windows.count(h); });
        for (auto& [h, w] : s.windows) std::erase_if(w.children, [&](HWND c) { return !s.windows.count(c); });
        std::erase_if(s.timers, [&](const Timer& t) { return t.threadId == tid; });
        std::erase_if(s.hooks, [&](const Hook& k) { return k.threadId == tid; });
    }
};
static thread_local QueueOwner t_queue;

Queue& MyQueue(State& s)
{
    if (!t_queue.queue) {
        auto q = std::make_shared<Queue>();
        q->threadId = GetCurrentThreadId();
        // A quit signal wakes the main thread wherever it waits (the
        // program's procedure for it, or the display's pump, then runs).
        if (gettid() == getpid()) g_mainWakeFd = q->wake.UseDescriptor(q->threadId);
        s.queues[q->threadId] = q;
        t_queue.queue = q;
    }
    return *t_queue.queue;
}

Window* Find(State& s, HWND window)
{
    auto it = s.windows.find(window);
    return it == s.windows.end() ? nullptr : &it->second;
}

DWORD ClockNow(State& s)
{
    if (s.manualClock) return s.manualNow;
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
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
        Window* w = Find(s, hwnd);
        if (!w) return 0;
        proc = w->proc;
    }
    return proc ? proc(hwnd, message, wp, lp) : 0;
}

// The WH_CALLWNDPROC hooks of the calling thread see a sent message before its window.
void CallWndProcHooks(HWND hwnd, UINT message, WPARAM wp, LPARAM lp)
{
    std::vector<HOOKPROC> procs;
    {
        State& s = state();
        std::lock_guard lk(s.lock);
        const DWORD me = GetCurrentThreadId();
        for (const Hook& h : s.hooks)
            if (h.type == WH_CALLWNDPROC && h.threadId == me) procs.push_back(h.proc);
    }
    if (procs.empty()) return;
    CWPSTRUCT cwp;
    cwp.hwnd = hwnd;
    cwp.message = message;
    cwp.wParam = wp;
    cwp.lParam = lp;
    for (HOOKPROC p : procs) p(HC_ACTION, 1, reinterpret_cast<LPARAM>(&cwp));
}

LRESULT CallSent(HWND hwnd, UINT message, WPARAM wp, LPARAM lp)
{
    CallWndProcHooks(hwnd, message, wp, lp);
    return Call(hwnd, message, wp, lp);
}

// Handles every call sent to this thread. Caller holds `lk`; it is released
// around each call.
void HandleSent(State& s, Queue& q, std::unique_lock<TableLock>& lk)
{
    while (!q.sent.empty()) {
        auto call = q.sent.front();
        q.sent.pop_front();
        lk.unlock();
        LRESULT r = CallSent(call->msg.hwnd, call->msg.message, call->msg.wParam, call->msg.lParam);
        lk.lock();
        call->result = r;
        call->done = true;
        s.sentDone.notify_all();
    }
}

bool VisibleChain(State& s, HWND window)
{
    for (HWND h = window; h;) {
        Window* w = Find(s, h);
        if (!w || !(w->style & WS_VISIBLE)) return false;
        h = w->parent;
    }
    return true;
}

// A WM_PAINT for the first invalid, shown window of the thread whose
// ancestors are all valid (parents paint before children).
bool TakePaint(State& s, DWORD tid, MSG* out, HWND filter, UINT lo, UINT hi)
{
    if (filter) { // a filtered look asks for that window's own paint
        Window* w = Find(s, filter);
        if (!w || w->threadId != tid || !w->dirty || !VisibleChain(s, filter)) return false;
        MSG m;
        m.hwnd = filter;
        m.message = WM_PAINT;
        m.time = ClockNow(s);
        if (!Matches(m, filter, lo, hi)) return false;
        *out = m;
        return true;
    }
    for (auto& [h, w] : s.windows) {
        if (w.threadId != tid || !w.dirty || !VisibleChain(s, h)) continue;
        HWND pick = h;
        for (HWND p = w.parent; p;) {
            Window* pw = Find(s, p);
            if (!pw) break;
            if (pw->dirty) pick = p;
            p = pw->parent;
        }
        MSG m;
        m.hwnd = pick;
        m.message = WM_PAINT;
        m.time = ClockNow(s);
        if (!Matches(m, filter, lo, hi)) continue;
        *out = m;
        return true;
    }
    return false;
}

// The most overdue timer of the thread; removing it starts its next period.
bool TakeTimer(State& s, DWORD tid, MSG* out, HWND filter, UINT lo, UINT hi, bool remove)
{
    const DWORD now = ClockNow(s);
    Timer* best = nullptr;
    for (Timer& t : s.timers) {
        if (t.threadId != tid || static_cast<int32_t>(now - t.due) < 0) continue;
        MSG m;
        m.hwnd = t.window;
        m.message = WM_TIMER;
        if (!Matches(m, filter, lo, hi)) continue;
        if (!best || static_cast<int32_t>(t.due - best->due) < 0) best = &t;
    }
    if (!best) return false;
    *out = MSG{};
    out->hwnd = best->window;
    out->message = WM_TIMER;
    out->wParam = best->id;
    out->lParam = reinterpret_cast<LPARAM>(best->proc);
    out->time = now;
    if (remove) best->due = now + best->interval;
    return true;
}

// Milliseconds until the thread's next timer is due; INFINITE for none, or
// with a manual clock (AdvanceClock wakes the thread).
DWORD UntilNextTimer(State& s, DWORD tid)
{
    if (s.manualClock) return INFINITE;
    const DWORD now = ClockNow(s);
    DWORD best = INFINITE;
    for (const Timer& t : s.timers) {
        if (t.threadId != tid) continue;
        int32_t left = static_cast<int32_t>(t.due - now);
        DWORD wait = left < 0 ? 0 : static_cast<DWORD>(left);
        best = std::min(best, wait);
    }
    return best;
}

// The window keyboard input reaches as the thread takes it: the thread's
// focus when it lies in the top-level window the input was typed into. With
// the focus elsewhere (none, or another top-level window's) it keeps the
// window picked when it was read while that one is still in the top-level
// window, else the top-level window itself, so input is never lost with the
// window that had the focus when it was read.
HWND KeyInputTarget(State& s, const Queue& q, const Posted& m)
{
    if (q.focus && Find(s, q.focus) && TopOf(s, q.focus) == m.hwnd) return q.focus;
    if (m.aim && TopOf(s, m.aim) == m.hwnd) return m.aim;
    return m.hwnd;
}

// Takes the first matching message: posted ones, then WM_QUIT once no other
// is posted, then WM_PAINT, then WM_TIMER. Keyboard input is matched against
// the window it reaches now; one handed out by a look that leaves it queued
// (`handOut` without `remove`: PeekMessage's PM_NOREMOVE) keeps that window,
// so the take that follows gets what the look saw. A probe (no `handOut`)
// changes nothing.
bool Take(State& s, Queue& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove, bool handOut = true)
{
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        MSG m = *it;
        if (it->toFocus) m.hwnd = KeyInputTarget(s, q, *it);
        if (Matches(m, filter, lo, hi)) {
            *out = m;
            if (remove) q.posted.erase(it);
            else if (handOut && it->toFocus) {
                it->toFocus = false;
                it->hwnd = m.hwnd;
            }
            return true;
        }
    }
    MSG signalled;
    signalled.message = WM_TIMER;
    if (TIMERPROC proc = QuitSignalProcDue(q.threadId); proc && Matches(signalled, filter, lo, hi)) {
        *out = MSG{};
        out->message = WM_TIMER;
        out->lParam = reinterpret_cast<LPARAM>(proc);
        out->time = ClockNow(s);
        return true;
    }
    if (q.quit) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = static_cast<WPARAM>(q.quitCode);
        if (remove) q.quit = false;
        return true;
    }
    if (TakePaint(s, q.threadId, out, filter, lo, hi)) return true;
    return TakeTimer(s, q.threadId, out, filter, lo, hi, remove);
}

// Runs the thread's wait source (the lock let go around it); its descriptor
// and longest wait, or -1 and INFINITE without one.
void RunSource(State& s, Queue& q, std::unique_lock<TableLock>& lk, int* fd, DWORD* longest)
{
    *fd = -1;
    *longest = INFINITE;
    win::WaitSource take = q.source;
    if (!take) return;
    void* user = q.sourceUser;
    q.sourceRan = SteadyMs();
    lk.unlock();
    take(user, fd, longest);
    lk.lock();
    HandleSent(s, q, lk);
}

// A thread that keeps finding messages still takes its outside events in.
void RunSourceIfDue(State& s, Queue& q, std::unique_lock<TableLock>& lk)
{
    if (!q.source || SteadyMs() - q.sourceRan < win::kWaitSourceMaxGapMs) return;
    int fd;
    DWORD longest;
    RunSource(s, q, lk, &fd, &longest);
}

// Nothing to hand out: the wait source runs, then, unless it brought
// something, the thread sleeps until a message, its next timer, the source's
// descriptor, the source's limit or `limit`.
void WaitForWork(State& s, Queue& q, std::unique_lock<TableLock>& lk, DWORD limit, HWND filter, UINT lo, UINT hi)
{
    int fd = -1;
    DWORD longest = INFINITE;
    if (q.source) {
        RunSource(s, q, lk, &fd, &longest);
        MSG probe;
        if (!q.sent.empty() || Take(s, q, &probe, filter, lo, hi, false, false)) return;
    }
    const DWORD wait = std::min({limit, longest, UntilNextTimer(s, q.threadId)});
    if (wait == 0) return;
    q.wake.Wait(lk, wait, fd);
}

// The WH_GETMESSAGE hooks of the calling thread see (and may change) each
// message GetMessage or PeekMessage hands out.
void GetMessageHooks(MSG* msg, bool removed)
{
    std::vector<HOOKPROC> procs;
    {
        State& s = state();
        std::lock_guard lk(s.lock);
        const DWORD me = GetCurrentThreadId();
        for (const Hook& h : s.hooks)
            if (h.type == WH_GETMESSAGE && h.threadId == me) procs.push_back(h.proc);
    }
    for (HOOKPROC p : procs) p(HC_ACTION, removed ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(msg));
}

DWORD Now() { return ClockNow(state()); }

// The keys' state follows the key messages as the thread takes them, as on
// Windows: a key read with GetKeyState while its message is handled sees the
// modifiers held with it, however many later keys the pump took meanwhile.
void NoteKeyTaken(const MSG& m)
{
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN || m.message == WM_KEYUP || m.message == WM_SYSKEYUP)
        win::SetKeyDown(static_cast<UINT>(m.wParam), m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN);
}

namespace {
thread_local bool t_keyPosted = false;
}
void NoteKeyPosted() { t_keyPosted = true; }
bool TakeKeyPosted() { return std::exchange(t_keyPosted, false); }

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
    return CreateTreeWindow(proc, text, "", 0, 0, RECT{}, nullptr, 0, nullptr);
}

namespace {

// The window and its descendants, parents first.
void Subtree(State& s, HWND window, std::vector<HWND>& out)
{
    Window* w = Find(s, window);
    if (!w) return;
    out.push_back(window);
    std::vector<HWND> kids = w->children;
    for (HWND c : kids) Subtree(s, c, out);
}

} // namespace

namespace {
// Drop handlers: set rarely, read when a window goes; taken inside the
// window layer's lock, never the other way round.
std::mutex& DropHandlerLock()
{
    static std::mutex m;
    return m;
}
std::vector<std::pair<UINT, win::PostedDropHandler>>& DropHandlers()
{
    static std::vector<std::pair<UINT, win::PostedDropHandler>> handlers;
    return handlers;
}
} // namespace

void win::SetPostedDropHandler(UINT message, PostedDropHandler handler)
{
    std::lock_guard lk(DropHandlerLock());
    auto& all = DropHandlers();
    std::erase_if(all, [&](const auto& e) { return e.first == message; });
    if (handler) all.emplace_back(message, handler);
}

BOOL DestroyWindow(HWND window)
{
    State& s = state();
    std::vector<HWND> doomed;
    std::vector<HWND> owned;
    {
        std::lock_guard lk(s.lock);
        Window* w = Find(s, window);
        if (!w || w->threadId != GetCurrentThreadId()) return FALSE;
        Subtree(s, window, doomed);
        for (auto& [h, other] : s.windows)
            if (other.owner == window && h != window) owned.push_back(h);
    }
    // Owned windows go first, then WM_DESTROY reaches the window before its children.
    for (HWND h : owned) DestroyWindow(h);
    {
        std::lock_guard lk(s.lock);
        Queue& q = MyQueue(s);
        for (HWND h : doomed) {
            if (q.capture == h) q.capture = nullptr;
            if (q.focus == h) q.focus = nullptr;
            if (q.active == h) q.active = nullptr;
        }
    }
    for (HWND h : doomed)
        if (IsWindow(h)) Call(h, WM_DESTROY, 0, 0);
    std::vector<std::pair<win::PostedDropHandler, MSG>> dropped;
    std::vector<MSG> keys;
    {
        std::lock_guard lk(s.lock);
        if (Window* w = Find(s, window)) {
            if (Window* p = Find(s, w->parent)) std::erase(p->children, window);
        }
        if (std::erase(s.topLevels, window)) WakeSources(s);
        for (HWND h : doomed) {
            s.windows.erase(h);
            std::erase_if(s.timers, [&](const Timer& t) { return t.window == h; });
        }
        auto q = s.queues.find(GetCurrentThreadId());
        if (q != s.queues.end()) {
            auto& posted = q->second->posted;
            std::lock_guard handlers(DropHandlerLock());
            posted.erase(std::remove_if(posted.begin(), posted.end(),
                                        [&](const MSG& m) {
                                            if (std::find(doomed.begin(), doomed.end(), m.hwnd) == doomed.end())
                                                return false;
                                            // A key released over a window that went first is still up.
                                            if (m.message >= WM_KEYDOWN && m.message <= WM_SYSKEYUP) keys.push_back(m);
                                            for (const auto& [number, handler] : DropHandlers())
                                                if (number == m.message) dropped.emplace_back(handler, m);
                                            return true;
                                        }),
                         posted.end());
        }
    }
    for (const MSG& m : keys) NoteKeyTaken(m);
    for (const auto& [handler, m] : dropped) handler(m);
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

// The text is stored first, then WM_SETTEXT tells the procedure (a control
// repaints, an edit moves its caret); a procedure need not store it itself.
// From another thread the message is posted with no text, so that a worker
// setting a window's text never waits for the window's thread.
BOOL SetWindowTextA(HWND window, const char* text)
{
    State& s = state();
    bool own;
    {
        std::lock_guard lk(s.lock);
        auto it = s.windows.find(window);
        if (it == s.windows.end()) return FALSE;
        it->second.text = text ? text : "";
        own = it->second.threadId == GetCurrentThreadId();
        if (!it->second.parent) WakeSources(s);
    }
    if (own) SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
    else PostMessageA(window, WM_SETTEXT, 0, 0);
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
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, window);
    if (!w) return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_USERDATA: old = w->user; w->user = value; break;
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_ID: old = w->id; w->id = value; break;
    case GWL_STYLE: old = static_cast<LONG>(w->style); w->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: old = static_cast<LONG>(w->exStyle); w->exStyle = static_cast<DWORD>(value); break;
    default: return 0;
    }
    return old;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Window* w = Find(s, window);
    if (!w) return 0;
    switch (index) {
    case GWLP_USERDATA: return w->user;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    default: return 0;
    }
}

// Queues the message; the queue to wake, or null when the thread has none.
// The wake comes after the table's lock is let go: a woken thread that
// preempts the poster would otherwise only wait on that lock and sleep again.
static std::shared_ptr<Queue> PostTo(State& s, DWORD threadId, const Posted& m)
{
    auto q = s.queues.find(threadId);
    if (q == s.queues.end()) return nullptr;
    q->second->posted.push_back(m);
    return q->second;
}

static BOOL Wake(const std::shared_ptr<Queue>& q)
{
    if (!q) return FALSE;
    q->wake.notify_all();
    return TRUE;
}

namespace {
// Files a posted message in the queue of the thread `pick` names (false: no
// such window) and wakes that thread once the window table's lock is
// released, so the woken thread does not preempt the poster only to wait on it.
template <class PickThread>
BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam, PickThread pick)
{
    State& s = state();
    std::shared_ptr<Queue> q;
    {
        std::lock_guard lk(s.lock);
        DWORD threadId = 0;
        Posted m;
        if (!pick(s, threadId, m)) return FALSE;
        if (!m.hwnd) m.hwnd = window;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        m.time = Now();
        q = PostTo(s, threadId, m);
    }
    return Wake(q);
}
} // namespace

BOOL win_detail::PostKeyInput(HWND target, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Post(target, message, wParam, lParam, [target](State& s, DWORD& threadId, Posted& m) {
        const HWND top = TopOf(s, target);
        Window* w = Find(s, top);
        if (!w) return false;
        threadId = w->threadId;
        m.hwnd = top;
        m.aim = target;
        m.toFocus = true;
        return true;
    });
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Post(window, message, wParam, lParam, [window](State& s, DWORD& threadId, Posted&) {
        if (!window) {
            threadId = MyQueue(s).threadId;
            return true;
        }
        auto it = s.windows.find(window);
        if (it == s.windows.end()) return false;
        threadId = it->second.threadId;
        return true;
    });
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Post(nullptr, message, wParam, lParam, [threadId](State&, DWORD& out, Posted&) {
        out = threadId;
        return true;
    });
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
        return CallSent(window, message, wParam, lParam);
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
    {
        std::unique_lock lk(s.lock);
        if (window && !s.windows.count(window)) return -1;
        Queue& q = MyQueue(s);
        for (;;) {
            HandleSent(s, q, lk);
            RunSourceIfDue(s, q, lk);
            if (Take(s, q, msg, window, lo, hi, true)) break;
            WaitForWork(s, q, lk, INFINITE, window, lo, hi);
        }
    }
    NoteKeyTaken(*msg);
    GetMessageHooks(msg, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT lo, UINT hi, UINT removeMsg)
{
    if (!msg) return FALSE;
    State& s = state();
    const bool remove = (removeMsg & PM_REMOVE) != 0;
    {
        std::unique_lock lk(s.lock);
        Queue& q = MyQueue(s);
        HandleSent(s, q, lk);
        RunSourceIfDue(s, q, lk);
        if (!Take(s, q, msg, window, lo, hi, remove)) return FALSE;
    }
    if (remove) NoteKeyTaken(*msg);
    GetMessageHooks(msg, remove);
    return TRUE;
}

BOOL WaitMessageTimeout(DWORD ms)
{
    State& s = state();
    std::unique_lock lk(s.lock);
    Queue& q = MyQueue(s);
    auto ready = [&] {
        MSG probe;
        return !q.sent.empty() || Take(s, q, &probe, nullptr, 0, 0, false, false);
    };
    const auto step = [&](DWORD limit) { WaitForWork(s, q, lk, limit, nullptr, 0, 0); };
    if (ms == INFINITE) {
        while (!ready()) step(INFINITE);
        return TRUE;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!ready()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return FALSE;
        step(static_cast<DWORD>(left.count()));
    }
    return TRUE;
}

namespace {
std::mutex g_keysLock;
uint8_t g_keys[256] = {}; // bit 7 down, bit 0 toggled
} // namespace

void win::SetKeyDown(UINT vk, bool down)
{
    if (vk > 0xFF) return;
    std::lock_guard lk(g_keysLock);
    uint8_t& k = g_keys[vk];
    if (down && !(k & 0x80)) k ^= 0x01;
    k = static_cast<uint8_t>(down ? (k | 0x80) : (k & ~0x80));
}

SHORT GetKeyState(int vk)
{
    if (vk < 0 || vk > 0xFF) return 0;
    std::lock_guard lk(g_keysLock);
    const uint8_t k = g_keys[vk];
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

void win::SetWaitSource(WaitSource take, void* user)
{
    State& s = state();
    std::lock_guard lk(s.lock);
    Queue& q = MyQueue(s);
    q.source = take;
    q.sourceUser = user;
    q.sourceRan = 0;
    if (take) q.wake.UseDescriptor(q.threadId);
}

void win::WakeThread(DWORD threadId)
{
    State& s = state();
    std::shared_ptr<Queue> q;
    {
        std::lock_guard lk(s.lock);
        auto it = s.queues.find(threadId);
        if (it == s.queues.end()) return;
        q = it->second;
    }
    q->wake.notify_all();
}

void win::DispatchWaiting()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg) return 0;
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN || msg->message == WM_KEYUP ||
        msg->message == WM_SYSKEYUP)
        win::SetKeyDown(static_cast<UINT>(msg->wParam), msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN);
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd) return 0;
    if (win_detail::TrackSizeMove(*msg)) return 0;
    if (msg->message == win::kShowWindowAsyncMessage) return ShowWindow(msg->hwnd, static_cast<int>(msg->wParam));
    if (msg->message != WM_PAINT) return Call(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    State& s = state();
    unsigned before = 0;
    {
        std::lock_guard lk(s.lock);
        if (Window* w = Find(s, msg->hwnd)) before = w->invalidations;
    }
    LRESULT r = Call(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    std::lock_guard lk(s.lock);
    Window* w = Find(s, msg->hwnd);
    if (w && w->dirty && w->invalidations == before) w->dirty = w->erase = false;
    return r;
}

// The characters of the keys that give one: BackSpace 8 (Ctrl: 127), Tab 9,
// Return 13 (Ctrl: 10), Escape 27, and Ctrl+letter 1 to 26. The printable
// characters come from the display's text input (SDL gives none for these
// keys, nor for Ctrl's). As on Windows the character is the next message the
// thread takes, before the keys and characters typed after its key that one
// pump already queued (at the queue's end, a BackSpace read with the letter
// typed after it would delete that letter). It goes to the window the
// key-down reached.
BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || msg->message != WM_KEYDOWN || !msg->hwnd) return FALSE;
    const bool ctrl = (GetKeyState(0x11) & 0x8000) != 0, alt = (GetKeyState(0x12) & 0x8000) != 0;
    if (alt) return FALSE;
    const UINT vk = static_cast<UINT>(msg->wParam);
    int ch = -1;
    switch (vk) {
    case 0x08: ch = ctrl ? 0x7F : 0x08; break;
    case 0x09: ch = ctrl ? -1 : 0x09; break;
    case 0x0D: ch = ctrl ? 0x0A : 0x0D; break;
    case 0x1B: ch = 0x1B; break;
    default:
        if (ctrl && vk >= 'A' && vk <= 'Z') ch = static_cast<int>(vk - 'A' + 1);
        break;
    }
    if (ch < 0) return FALSE;
    State& s = state();
    std::shared_ptr<Queue> q;
    {
        std::lock_guard lk(s.lock);
        Window* w = Find(s, msg->hwnd);
        if (!w) return FALSE;
        auto it = s.queues.find(w->threadId);
        if (it == s.queues.end()) return FALSE;
        Posted m;
        m.hwnd = msg->hwnd;
        m.message = WM_CHAR;
        m.wParam = static_cast<WPARAM>(ch);
        m.lParam = msg->lParam | 1;
        m.time = Now();
        m.translated = true;
        auto& posted = it->second->posted;
        posted.insert(std::find_if(posted.begin(), posted.end(), [](const Posted& p) { return !p.translated; }), m);
        q = it->second;
    }
    return Wake(q);
}
