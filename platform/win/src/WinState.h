// Private to platform_win: the one table of windows, queues, timers and hooks,
// shared by the message functions (Win.cpp), the window tree (WindowTree.cpp)
// and class windows (WindowClass.cpp).
#pragma once

#include "win/Win.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <atomic>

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

struct ModalFrame {
    HWND window = nullptr;
    bool ended = false;
    int result = 0;
    win::PreTranslate pre = nullptr;
    void* user = nullptr;
};

// A queue's wake. A thread whose waits also watch a descriptor (its wait
// source's, win::SetWaitSource; the main thread, which a quit signal wakes)
// gets an eventfd beside the condition variable, so that one poll sleeps on
// both; every other thread sleeps on the condition variable alone. A notify
// reaches both, so the owner may turn the descriptor on at any time.
class QueueWake {
public:
    QueueWake() = default;
    ~QueueWake();
    QueueWake(const QueueWake&) = delete;
    QueueWake& operator=(const QueueWake&) = delete;
    // Any thread, with or without the table's lock.
    void notify_all();
    // The owner: its waits poll from now on; the eventfd, or -1 when none could be made.
    int UseDescriptor(DWORD owner);
    // The owner, holding `lk`: sleeps (the lock let go) until notified,
    // `other` is readable (-1: none) or `ms` passed (INFINITE: no limit).
    void Wait(std::unique_lock<TableLock>& lk, DWORD ms, int other);

private:
    std::condition_variable_any cv_;
    std::atomic<int> fd_{-1};
    std::atomic<DWORD> owner_{0};
};

// A posted message. Keyboard input (`toFocus`) is posted to the top-level
// window it was typed into and finds its window when the thread takes it
// (KeyInputTarget in Win.cpp); `aim` is the window picked when it was read.
// A character TranslateMessage made (`translated`) stands before every other
// posted message, behind the ones made before it.
struct Posted : MSG {
    Posted() = default;
    Posted(const MSG& m) : MSG(m) {} // implicit: a plain post is one
    bool toFocus = false;
    bool translated = false;
    HWND aim = nullptr;
};

struct Queue {
    DWORD threadId = 0;
    std::deque<Posted> posted;
    std::deque<std::shared_ptr<SentCall>> sent;
    QueueWake wake;
    // The thread's wait source (win::SetWaitSource) and the steady-clock
    // millisecond it last ran.
    win::WaitSource source = nullptr;
    void* sourceUser = nullptr;
    uint64_t sourceRan = 0;
    bool quit = false;
    int quitCode = 0;
    // The thread's input state, as each UI thread has its own.
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    std::vector<ModalFrame> modal;
    // A top-level window moved or sized (DefWindowProcA's WM_NCLBUTTONDOWN
    // on its caption or a sizing border, or SC_MOVE and SC_SIZE by the keys).
    HWND moving = nullptr;
    LRESULT edge = 0;   // HTCAPTION moves; a border's hit test sizes; 0 a size whose border no key picked yet
    POINT grab{0, 0};   // the press on the screen (the mouse) or the keys' offset so far
    RECT start{};       // where the window stood: Escape takes it back
    bool byKeys = false;
};

struct Window {
    WNDPROC proc = nullptr;
    DWORD threadId = 0;
    std::string text;
    std::string className;
    LONG_PTR user = 0;
    HWND parent = nullptr;       // a child's parent; null for a top-level window
    HWND owner = nullptr;        // a top-level window's owner
    std::vector<HWND> children;  // z-order, the topmost first
    RECT rect;                   // in the parent's client space; a top-level window's in screen space
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;             // a child's control id
    bool dirty = false;          // has an update region (kept as its bounding box)
    bool erase = false;
    RECT update;                 // in the window's client space
    unsigned invalidations = 0;  // counts InvalidateRect calls, so a paint can tell a new one
    HICON icons[2] = {};         // WM_SETICON's small and big icon
    // The window's shape (win::SetWindowRegion): rectangles in its own space;
    // without one the whole rectangle. `regionVersion` grows with each change.
    bool hasRegion = false;
    std::vector<RECT> region;
    unsigned regionVersion = 0;
    BYTE alpha = 255;            // SetLayeredWindowAttributes' opacity
    bool layeredAlpha = false;   // LWA_ALPHA given
};

// Whether a point in the window's own space lies in its shape.
bool InShape(const Window& w, POINT p);

struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    DWORD threadId = 0;
    DWORD interval = 0;
    DWORD due = 0;
    TIMERPROC proc = nullptr;
};

struct Hook {
    int type = 0;
    HOOKPROC proc = nullptr;
    DWORD threadId = 0;
    uintptr_t handle = 0;
};

struct State {
    TableLock lock;
    std::condition_variable_any sentDone;
    std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
    std::unordered_map<HWND, Window> windows;
    std::vector<HWND> topLevels;  // z-order, the topmost first
    uintptr_t nextWindow = 0x10000;
    std::map<std::string, UINT> registered;
    UINT nextRegistered = 0xC000;
    std::vector<Timer> timers;
    UINT_PTR nextTimerId = 0x7F00;
    std::vector<Hook> hooks;
    uintptr_t nextHook = 0x100;
    bool manualClock = false;
    DWORD manualNow = 0;
    win::ModalObserver modalObserver = nullptr;
    void* modalObserverUser = nullptr;
};

State& state();
// Caller holds the lock.
Queue& MyQueue(State& s);
// The keys' state of a key message the thread took (GetMessage, PeekMessage).
void NoteKeyTaken(const MSG& m);
// A key event of the display given to a window as its key message (InjectKey),
// noted for the pump; TakeKeyPosted reads and clears the note.
void NoteKeyPosted();
bool TakeKeyPosted();
// Posts keyboard input (a key or character message) read for `target`: the
// window it reaches is the one with the thread's focus when the thread takes
// it, as on Windows, so keys typed ahead of an earlier key's handling (a Tab
// that moves the focus) follow that focus.
BOOL PostKeyInput(HWND target, UINT message, WPARAM wParam, LPARAM lParam);
// Wakes the threads with a wait source but the calling one: a top-level
// window changed that their source may show (its place, visibility, text).
// Caller holds the lock.
void WakeSources(State& s);
// From the quit-signal handler (async-signal-safe): wakes the main thread's wait.
void WakeMainFromSignal();
// The program's procedure for a quit signal that came in, to be handed to
// the thread as a timer's is (win::SetQuitSignalProc); null when none is due
// on the calling thread. Defined by the event pump.
TIMERPROC QuitSignalProcDue(DWORD threadId);
Window* Find(State& s, HWND window);
// The top-level window a window lies in (itself for one); null for no window.
// Caller holds the lock.
HWND TopOf(State& s, HWND window);
DWORD ClockNow(State& s);
// The window's place in its top-level window's client space.
POINT OriginInTop(State& s, HWND window);
HWND TopOf(State& s, HWND window);
bool VisibleChain(State& s, HWND window);
// Calls the window's procedure without holding the lock.
LRESULT Call(HWND hwnd, UINT message, WPARAM wp, LPARAM lp);
// Makes a window in the tree and sends WM_CREATE; null when the parent is not a window.
HWND CreateTreeWindow(WNDPROC proc, const char* text, const char* className, DWORD style, DWORD exStyle,
                      const RECT& rect, HWND parent, LONG_PTR id, LPVOID createParam);
// Starts moving (`edge` HTCAPTION) or sizing (a border's hit test; 0 for
// the keys' size, whose first arrow picks it) the top-level window of
// `window`: by the mouse pressed at the screen point `at` until the button
// goes up, or by the keys until Enter, Escape or a click.
void BeginSizeMove(HWND window, LRESULT edge, POINT at, bool byKeys);
// Takes the mouse and key messages of a move or size on the calling thread
// (true: the message moved, sized or dropped the window and goes no further).
bool TrackSizeMove(const MSG& msg);
// The window the calling thread moves or sizes, or null.
HWND SizeMoveWindow();

} // namespace win_detail
