// CoIrc: the chat component's object. Initialize attaches it to the
// process-wide dispatcher (shared with every other CoIrc of the process);
// releasing the object detaches it, and the last one to go closes the
// connection and releases the engine.
#pragma once

#include <atomic>

#include "Chattock/ICoIrc.h"

class CIrcDispatcher;

class CoIrc final : public ICoIrc {
public:
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override;

    HRESULT Initialize() override;
    HRESULT ConnectToIrc(HWND hWnd, LONG bPrivate) override;
    HRESULT DisconnectFromIrc(HWND hWnd) override;
    HRESULT SendMessage(HWND hWnd, LONG lGroup_OR_UniqueId, BSTR str) override;
    HRESULT Fix_PublicMessage(HWND hWnd, ULONG dw) override;
    HRESULT Fix_PrivateMessage(HWND hWnd, ULONG dw) override;
    HRESULT Fix_OnError(HWND hWnd, ULONG dw) override;
    HRESULT Fix_Welcome(HWND hWnd, ULONG dw) override;
    HRESULT Fix_PlayerJoinChannel(HWND hWnd, ULONG dw) override;
    HRESULT Fix_PlayerLeaveChannel(HWND hWnd, ULONG dw) override;
    HRESULT JoinChannel(HWND hWnd, LONG id, BSTR gamesOrPassword, BSTR allowedGames) override;
    HRESULT LeaveChannel(HWND hWnd, LONG id) override;
    HRESULT SetFontProperties(LONG color, int size, LONG style, int set, BSTR family) override;
    HRESULT GetDmUserName(BSTR* name) override;
    HRESULT Fix_OnFontChanged(HWND hWnd, ULONG dw) override;
    HRESULT GetFontProperties(LONG* color, int* size, LONG* style, int* set, BSTR* family) override;

private:
    CoIrc();
    ~CoIrc();
    HRESULT Fix(int table, HWND hWnd, ULONG dw);

    std::atomic<long> refs_{1};
    CIrcDispatcher* dispatcher_ = nullptr;
};
