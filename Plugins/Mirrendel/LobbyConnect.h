// The threads that connect the lobby to the service: a small worker-thread
// base, the connect worker (session service, lobby service or idle), which
// workers "SelectArena" asks for, and the bounded wait for the first to end.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "core/Types.h"

namespace mirrendel {

class CWorkerThread {
public:
    CWorkerThread() = default;
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;
    // Closes the thread handle; a subclass ends its thread first.
    virtual ~CWorkerThread();
    virtual DWORD Run() = 0;
    // The thread runs at the lowest priority; with autoDelete it deletes its
    // object when Run returns.
    virtual BOOL Start(bool autoDelete, bool suspended);

    HANDLE GetThreadHandle() const { return m_thread; }
    DWORD GetExitValue() const { return m_exitValue; }

protected:
    // Waits until the thread routine has returned, so the object may go.
    void JoinThread();

    HANDLE m_thread = nullptr;
    SIZE_T m_stackSize = 0;
    bool m_autoDelete = false;
    DWORD m_threadId = 0;
    DWORD m_exitValue = 0;

private:
    static DWORD Routine(void* self);
};

// The connection attempt: mode, the join target, the error text key it
// reports, the stop event it must honour. The default calls the facade.
using LobbyConnectCall = std::function<bool(int mode, const std::string& text, std::string& error, HANDLE stop)>;

class CLobbyConnectWorker : public CWorkerThread {
public:
    enum Mode { kIdle = -1, kSessionService = 0, kLobbyService = 1 };

    CLobbyConnectWorker(int mode, std::string text, LobbyConnectCall call = {});
    ~CLobbyConnectWorker() override;

    // Resets the done event, then starts the thread.
    BOOL Begin();
    // Signals the stop event and waits for the done event.
    void Stop();
    DWORD Run() override;

    int GetMode() const { return m_mode; }
    HANDLE GetDoneEvent() const { return m_done; }
    // Read after the done event: the attempt did not report success (also
    // when stopped first or idle), and the error text key it gave.
    bool Failed() const { return m_failed; }
    const std::string& GetError() const { return m_error; }

private:
    int m_mode;
    std::string m_text;
    LobbyConnectCall m_call;
    std::string m_error;
    HANDLE m_stop = nullptr;
    HANDLE m_done = nullptr;
    bool m_failed = false;
};

// Worker modes for the "SelectArena" value: 0 the session service alone, 1
// the lobby service alone, any other both.
std::pair<int, int> ArenaWorkerModes(DWORD selectArena);
// HKEY_LOCAL_MACHINE "SOFTWARE\Oberane\Tessary\" "SelectArena"; 0 when missing.
DWORD ReadSelectArena();
// Any DWORD value under that key; 0 when missing or of another type.
DWORD ReadServiceDword(const char* name);

// Which worker ended first: 0 for a, 1 for b, -1 when neither did within
// timeoutMs. Meanwhile the calling thread's paints and timers are served, so
// a popup over a disabled window keeps painting; nothing else is dispatched,
// so no answer from the service is handled before the caller is ready.
int WaitForFirstWorker(const CLobbyConnectWorker& a, const CLobbyConnectWorker& b, DWORD timeoutMs);

} // namespace mirrendel
