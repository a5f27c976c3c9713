// The file-transfer component's interface: one side creates a sender for its
// file, the other a receiver for the destination, both are started, and each
// reports its start, progress and end to a window (PostMessage(window,
// message, status, parameter)) or to a callback set with SetFTCallBack.
#pragma once

#include "com/Com.h"
#include "win/Win.h"

// {A64DCF18-1178-11D5-9786-0050046C5995}
inline constexpr CLSID CLSID_Transfer = {0xA64DCF18, 0x1178, 0x11D5, {0x97, 0x86, 0x00, 0x50, 0x04, 0x6C, 0x59, 0x95}};
// {A64DCF17-1178-11D5-9786-0050046C5995}
inline constexpr IID IID_ITransfer = {0xA64DCF17, 0x1178, 0x11D5, {0x97, 0x86, 0x00, 0x50, 0x04, 0x6C, 0x59, 0x95}};
// {A64DCF07-1178-11D5-9786-0050046C5995}
inline constexpr GUID LIBID_CARRISKLib = {0xA64DCF07, 0x1178, 0x11D5, {0x97, 0x86, 0x00, 0x50, 0x04, 0x6C, 0x59, 0x95}};

using myCBFunction = void (*)(DWORD dwStatus, DWORD dwParam, HWND hWnd);

// Creation results besides S_OK.
constexpr HRESULT FT_E_FAILED = static_cast<HRESULT>(0x80040010);
constexpr HRESULT FT_E_FILE = static_cast<HRESULT>(0x80040011);
constexpr HRESULT FT_E_SOCKET = static_cast<HRESULT>(0x80040012);
constexpr HRESULT FT_E_CONNECT = static_cast<HRESULT>(0x80040013);

// Notification statuses.
enum FtStatus : DWORD {
    kFtStarted = 0,
    kFtProgress = 1,
    kFtSocketError = 3,
    kFtTimedOut = 4,
    kFtReadError = 6,
    kFtWriteError = 7,
    kFtDone = 8,
    kFtStopped = 9,
};

struct ITransfer : IUnknown {
    virtual HRESULT InitializeCarrisk() = 0;
    virtual HRESULT UnInitializeCarrisk() = 0;
    virtual HRESULT CreateReceiver(UINT* uiUniqueID, UINT uiLocalPort, BSTR bstrRemoteIP, UINT uiRemotePort,
                                   BSTR bstrFile, HWND hWnd, UINT uiMsgID) = 0;
    virtual HRESULT CreateSender(UINT* uiUniqueID, UINT uiLocalPort, BSTR bstrRemoteIP, UINT uiRemotePort,
                                 BSTR bstrFile, HWND hWnd, UINT uiMsgID) = 0;
    virtual HRESULT SendFile(UINT uiUniqueID) = 0;
    virtual HRESULT ReceiveFile(UINT uiUniqueID) = 0;
    virtual HRESULT Stop(UINT uiUniqueID) = 0;
    virtual HRESULT PauseTransfer(UINT uiUniqueID) = 0;
    virtual HRESULT ResumeTransfer(UINT uiUniqueID) = 0;
    virtual HRESULT SetFTCallBack(UINT uiUniqueID, myCBFunction callback) = 0;

protected:
    ~ITransfer() = default;
};
