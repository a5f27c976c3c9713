// CTqNet: the network facade, the one object through which the client
// program and its plug-ins use the online service (TqNetInstance gives it).
//
// It owns the proxy client for its whole life, logs the user in through the
// routers and out again, connects and disconnects the friends service, a
// game session and a lobby, and keeps one listener thread per connected
// service (login, friends, session, lobby) that pumps that service; the
// service callbacks turn every answer into an incoming message object handed
// to AddMessage of the facade's queued subject, which the windows observe.
// Outgoing message objects become service requests through NetSendMessage.
//
// Shutdown is explicit: the program calls ReleaseItf once at exit, which
// disconnects every service and logs out, so that no listener thread runs
// afterwards. The process-exit handler that destroys the facade stops all
// four listeners too, as a safety net.
//
// Threads: window threads call requests and accessors; Login and the Connect
// operations block (each wait at most AnswerWaitMs, 30000 ms by default) and
// are called on workers; listener threads run the pumps and the callbacks,
// which reach only AddMessage, SetTqNetLastError, SetLoggedIn and
// DisconnectedFromSession. Flags and the last error are atomics. The events
// mutex guards the event maps and the listener threads and is never taken by
// a listener; it is never held while the client lock is asked for.
#pragma once

#include "client/TSingleton.h"

#include "Ossary/CSubjectQueued.h"
#include "mfc/CMutex.h"
#include "mfc/CString.h"
#include "mfc/CWinThread.h"
#include "mfc/Collections.h"

#include <array>
#include <atomic>
#include <map>

enum eThreadsID { eFriendsThread = 0, eLoginThread = 1, eSessionThread = 2, eLobbyThread = 3 };

// What a listener thread starts with; it copies what it keeps before it sets
// its start event. A handle is null when the map has no entry.
struct _ListenerThreadParam {
    HANDLE hStart = nullptr;
    HANDLE hStop = nullptr;
    HANDLE hDone = nullptr;
    HANDLE hSuccess = nullptr;
    HANDLE hFailure = nullptr;
    const char* pszUserName = nullptr;
};

// One failed router attempt of Login.
struct ErrorInfoLogin {
    CString strError;      // "ERROR%d": -1 when no router is configured or reachable
    CString strRouterIP;   // as configured; empty for a missing router list
    CString strRouterPort; // "%d"; empty for a missing router list
};

using LoginProgressFn = void (*)(int code, CString& text);

class CTqNet : public TSingleton<CTqNet>, public CSubjectQueued {
    friend class TSingleton<CTqNet>;

public:
    static constexpr DWORD kAnswerWaitMs = 30000;

    bool Login(const CString& user, const CString& password, CArray<ErrorInfoLogin, ErrorInfoLogin>& errors,
               LoginProgressFn progress);
    void Logout();
    // Disconnects every service and logs out; no listener runs afterwards.
    void ReleaseItf();

    void NetSendMessage(const CMessage& message);

    bool ConnectToFriends(long status, long mood, CString& error);
    void DisconnectFromFriends();
    void RequestFriendsList();

    bool ConnectToSession(const char* requestedGames, CString& error, HANDLE abortEvent);
    bool ConnectToLobbySession(const char* requestedGames, CString& error, HANDLE abortEvent);
    // Ends the session connection, or when there is none the lobby one; both
    // listeners stop in every case.
    void DisconnectFromSession();

    void SetUserName(const CString& name);
    const char* GetUserName() const { return m_strUserName; }
    bool IsLoggedIn() const { return m_bLoggedIn.load(); }
    void SetLoggedIn(bool loggedIn) { m_bLoggedIn.store(loggedIn); }
    bool IsFriendsConnected() const { return m_bFriendsConnected.load(); }
    bool IsSessionConnected() const { return m_bSessionConnected.load(); }
    bool IsLobbyConnected() const { return m_bLobbyConnected.load(); }
    void DisconnectedFromSession()
    {
        m_bSessionConnected.store(false);
        m_bLobbyConnected.store(false);
    }
    void SetTqNetLastError(long reason) { m_lLastError.store(int32_t(reason)); }
    long GetTqNetLastError() const { return m_lLastError.load(); }

    CString GetLocalIPAddress();
    unsigned short GetLocalPort(unsigned short base);
    void ReleaseLocalPort(unsigned short base, unsigned short port);
    long GetMaskValue(int index) const;

    // How long Login and the Connect operations wait for an answer.
    void SetAnswerWaitMs(DWORD ms) { m_dwAnswerWaitMs.store(ms); }
    // Whether the listener of a service is running (started and not stopped).
    bool IsListenerRunning(eThreadsID id);

private:
    CTqNet();
    ~CTqNet() override;

    // Starts the listener of id (stopping one that still runs first) and
    // gives back its success and failure events; false when no thread starts.
    bool StartListener(eThreadsID id, AFX_THREADPROC proc, HANDLE& success, HANDLE& failure);
    void StopListener(eThreadsID id);
    // Waits for the first of the events (and the time-out): its index, or
    // count for the time-out, or -1 when the wait itself fails.
    int WaitAnswer(const HANDLE* events, DWORD count);

    // The session and lobby logins: register, start the listener, send the
    // login, wait for success, failure or the caller's abort event.
    bool ConnectArena(eThreadsID id, AFX_THREADPROC proc, bool (*login)(const char*, int),
                      const char* requestedGames, CString& error, HANDLE abortEvent);

    void CreateEvents(eThreadsID id);
    void DestroyEvents(eThreadsID id);
    void SetupThreadParams(eThreadsID id, _ListenerThreadParam* param);
    int KeepIPAddressPrivate();
    void GetRouterInfo(CArray<CString, CString>& addresses, CArray<long, long>& ports);

    void HandleLoginMessage(int type, CMessage* message);
    void HandleFriendMessage(int type, CMessage* message);
    void HandleSessionMessage(int type, CMessage* message);
    void HandleLobbyMessage(int type, CMessage* message);
    void DispatchMessage(int) {}

    CString m_strUserName;
    CString m_strPassword;
    std::atomic<int32_t> m_lLastError{0};
    std::atomic<bool> m_bFriendsConnected{false};
    std::atomic<bool> m_bSessionConnected{false};
    std::atomic<bool> m_bLobbyConnected{false};
    std::atomic<bool> m_bLoggedIn{false};
    std::map<eThreadsID, HANDLE> m_mapStartEvents;
    std::map<eThreadsID, HANDLE> m_mapStopEvents;
    std::map<eThreadsID, HANDLE> m_mapDoneEvents;
    std::map<eThreadsID, HANDLE> m_mapSuccessEvents;
    std::map<eThreadsID, HANDLE> m_mapFailureEvents;
    std::map<eThreadsID, CWinThread*> m_threads; // running listeners, joined when stopped
    CMutex m_mtxEvents;
    std::array<int32_t, 100> m_aLocalPorts{};
    CMutex m_mtxLocalPorts;
    std::atomic<DWORD> m_dwAnswerWaitMs{kAnswerWaitMs};
    std::atomic<bool> m_bLoginRunning{false}; // a Login is in progress
};

CTqNet* TqNetInstance();
