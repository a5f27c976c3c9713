/*
 * Runs connection attempts on their own threads and lets a caller wait for the first to end. Begin
 * clears the done event and starts the thread; Run makes one attempt, or idles until stopped,
 * stores the outcome and signals done. Failed and GetError are meant to be read after that signal.
 * Both events are manual-reset, so they stay signalled for later waits, which Stop and the
 * destructor rely on.
 */
#include "Mirrendel/LobbyConnect.h"

#include <chrono>

#include "client/CTqNet.h"
#include "com/Com.h"
#include "registry/Registry.h"
#include "sync/Sync.h"
#include "win/Win.h"
#include "win/WindowTree.h"

namespace mirrendel {

CWorkerThread::~CWorkerThread()
{
    if (m_thread) CloseHandle(m_thread);
}

BOOL CWorkerThread::Start(bool autoDelete, bool suspended)
{
    // Set before the thread exists, since Routine may read it before CreateThread has even
    // returned.
    m_autoDelete = autoDelete;
    m_thread = CreateThread(nullptr, m_stackSize, &CWorkerThread::Routine, this, suspended ? CREATE_SUSPENDED : 0,
                            &m_threadId);
    if (!m_thread) return FALSE;
    SetThreadPriority(m_thread, THREAD_PRIORITY_LOWEST);
    return TRUE;
}

void CWorkerThread::JoinThread()
{
    if (m_thread) WaitForSingleObject(m_thread, INFINITE);
}

DWORD CWorkerThread::Routine(void* p)
{
    auto* self = static_cast<CWorkerThread*>(p);
    // Kept in a local because self may be deleted before the return.
    const DWORD exit = self->Run();
    self->m_exitValue = exit;
    if (self->m_autoDelete) delete self;
    return exit;
}

namespace {
bool FacadeConnect(int mode, const std::string& text, std::string& error, HANDLE stop)
{
    CTqNet* net = TqNetInstance();
    // Without a facade the attempt fails with the error text left empty.
    if (!net) return false;
    CString e;
    const bool ok = mode == CLobbyConnectWorker::kSessionService ? net->ConnectToSession(text.c_str(), e, stop)
                                                                  : net->ConnectToLobbySession(text.c_str(), e, stop);
    error = static_cast<const char*>(e);
    return ok;
}
} // namespace

// m_done starts signalled: a worker that never began can then be stopped or destroyed without
// waiting forever. An empty call is replaced by the facade's.
CLobbyConnectWorker::CLobbyConnectWorker(int mode, std::string text, LobbyConnectCall call)
    : m_mode(mode), m_text(std::move(text)), m_call(call ? std::move(call) : LobbyConnectCall(&FacadeConnect)),
      m_stop(CreateEventA(nullptr, TRUE, FALSE, nullptr)), m_done(CreateEventA(nullptr, TRUE, TRUE, nullptr))
{
}

CLobbyConnectWorker::~CLobbyConnectWorker()
{
    // The thread must end here and not in the base destructor, which only closes the handle: by
    // then the members that Run uses would be gone.
    Stop();
    // The routine still reads the object after the done event: wait it out
    // rather than sleep on a guess.
    JoinThread();
    if (m_stop) CloseHandle(m_stop);
    if (m_done) CloseHandle(m_done);
}

BOOL CLobbyConnectWorker::Begin()
{
    if (!m_stop || !m_done) return FALSE;
    // Cleared before the start, or Stop could take the initial signal for the end of this run. If
    // the thread can't start, the signal is put back so that Stop does not hang.
    ResetEvent(m_done);
    if (Start(false, false)) return TRUE;
    SetEvent(m_done);
    return FALSE;
}

void CLobbyConnectWorker::Stop()
{
    if (m_stop) SetEvent(m_stop);
    if (m_done) WaitForSingleObject(m_done, INFINITE);
}

DWORD CLobbyConnectWorker::Run()
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool attempted = false, ok = false;
    // The wait is both the stop check and the idle pause. A stop signalled before the attempt
    // leaves ok false, so the worker counts as failed.
    while (!attempted && WaitForSingleObject(m_stop, 50) == WAIT_TIMEOUT) {
        if (m_mode != kSessionService && m_mode != kLobbyService) continue; // idle: only the stop ends it
        attempted = true;
        ok = m_call(m_mode, m_text, m_error, m_stop);
    }
    // The outcome must be complete before the done event is set, because another thread may read
    // it right after.
    m_failed = !ok;
    SetEvent(m_done);
    CoUninitialize();
    return ok ? 0 : 1;
}

std::pair<int, int> ArenaWorkerModes(DWORD selectArena)
{
    switch (selectArena) {
    case 0: return {CLobbyConnectWorker::kSessionService, CLobbyConnectWorker::kIdle};
    case 1: return {CLobbyConnectWorker::kLobbyService, CLobbyConnectWorker::kIdle};
    default: return {CLobbyConnectWorker::kSessionService, CLobbyConnectWorker::kLobbyService};
    }
}

DWORD ReadServiceDword(const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary\\", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0, value = 0, size = sizeof value;
    const LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : 0;
}

// A missing value reads as 0, which ArenaWorkerModes turns into the session service alone.
DWORD ReadSelectArena() { return ReadServiceDword("SelectArena"); }

int WaitForFirstWorker(const CLobbyConnectWorker& a, const CLobbyConnectWorker& b, DWORD timeoutMs)
{
    const HANDLE done[2] = {a.GetDoneEvent(), b.GetDoneEvent()};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        // When both have ended, the lower index wins and a is reported. An idle worker signals
        // only once stopped, so it does not win while the other is still connecting.
        const DWORD r = WaitForMultipleObjects(2, done, FALSE, 20);
        if (r == WAIT_OBJECT_0 || r == WAIT_OBJECT_0 + 1) return static_cast<int>(r - WAIT_OBJECT_0);
        // The deadline is looked at only after a wait, so even a timeout of 0 gives the workers
        // one wait of about 20 ms. A failed wait also ends in -1.
        if (r != WAIT_TIMEOUT || std::chrono::steady_clock::now() >= deadline) return -1;
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageA(&msg);
        while (PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageA(&msg);
    }
}

} // namespace mirrendel
