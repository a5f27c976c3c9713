// CIrcDispatcher: the chat component's connection to the chat server, shared
// by every CoIrc object of the process (one engine, one connection, one set
// of tables; see Acquire). It runs the connection on its own threads and
// posts every event to the windows registered for it.
//
// Locks, always taken in this order: the dispatcher lock (ConnectToIrc
// only), the table lock (tables, counts, flags, posting), the library lock
// (around groups of engine calls), the library guard's mutex (around every
// single engine call). The engine reports events from inside a pump, on the
// network thread under the library lock: they are collected there and posted
// after the library lock is released, and the network thread never waits for
// the table lock while a stop is pending, so DisconnectFromIrc may hold the
// table lock while it waits for the network thread to end.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Chattock/ICoIrc.h"
#include "Chattock/IrcEngine.h"
#include "sync/Sync.h"

// The one guard around every single call into the engine: an unnamed mutex
// made when the module loads and closed when it unloads.
class CIrcLibGuard {
public:
    CIrcLibGuard() : mutex_(CreateMutexA(nullptr, FALSE, nullptr)) {}
    ~CIrcLibGuard() { CloseHandle(mutex_); }
    void Lock() { WaitForSingleObject(mutex_, INFINITE); }
    void Unlock() { ReleaseMutex(mutex_); }

private:
    HANDLE mutex_;
};

class CIrcDispatcher {
public:
    enum Table { kError, kWelcome, kPublic, kPrivate, kJoined, kLeft, kFontChanged, kTables };

    // The process-wide dispatcher: the first Acquire makes it (and the
    // engine), every later one shares it; the last Release deletes it, which
    // disconnects and releases the engine. So a second chat object never
    // replaces the engine under the first.
    static CIrcDispatcher* Acquire();
    static void Release();

    bool ReadConfiguration();
    bool Configured();
    HRESULT ConnectToIrc(HWND hWnd, bool isPrivate);
    HRESULT DisconnectFromIrc(HWND hWnd);
    HRESULT Say(HWND hWnd, int32_t id, const std::string& text);
    HRESULT Join(HWND hWnd, int32_t id, const std::string& gamesOrPassword, const std::string& allowedGames);
    HRESULT Leave(HWND hWnd, int32_t id);
    void Register(Table table, HWND hWnd, UINT message);
    void SetFont(const irc::Font& font);
    irc::Font GetFont();
    std::string UserName();

    // Tests hold it to stand in for a DisconnectFromIrc racing the network thread.
    static CRITICAL_SECTION* TableLockForTests();
    int ConnectedWindowsForTests();

    // Thread bodies.
    void RunConnect(HWND hWnd, bool isPrivate);
    void RunWelcome();
    void RunNetwork();
    void RunLost();

private:
    CIrcDispatcher();
    ~CIrcDispatcher();

    struct Pending {
        int kind; // a Table value
        std::string nick, name, text;
        int32_t group = 0;
        irc::Font font;
    };
    static void AddPending(void* context, Pending p);
    void HookEngine();
    bool Connected(HWND hWnd, bool* isPrivate);
    void Deliver(std::vector<Pending>& events);
    void PostPending(const Pending& e);
    void PostError(const std::string& text, int32_t lost);
    void QuitAndDisconnect();
    void StartThread(int kind, HWND hWnd = nullptr, bool isPrivate = false);

    HWND current_ = nullptr;
    bool loggedIn_ = false;
    bool configured_ = false;
    HANDLE stop_;
    HANDLE done_;
    std::string user_, nick_, server_;
    int32_t port_ = 0;
    int32_t connected_ = 0;
    std::map<HWND, UINT> tables_[kTables];
    std::map<HWND, uint8_t> connections_;
    CRITICAL_SECTION dispatcherLock_;
    irc::Font font_;
    std::atomic<bool> closing_{false};
    std::atomic<int> threads_{0};
    std::mutex pendingLock_;
    std::vector<Pending> pending_; // filled by the engine's callbacks during a pump
};
