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

// {A952B28F-DE68-4C9A-B66B-C57804EDD915}
inline constexpr IID IID_ITransferOffer = {0xA952B28F, 0xDE68, 0x4C9A, {0xB6, 0x6B, 0xC5, 0x78, 0x04, 0xED, 0xD9, 0x15}};

// A second interface of the same object, so that ITransfer's slots stay as
// its callers know them. The receiving side learns the file's size from the
// sender's offer (the friends plug-in's file-transfer request) and hands it
// on here: the receiver then ends with status 7, keeping nothing, when the
// last frame arrives short of it or the frames run past it, in place of
// reporting a partial file done. A receiver without an offered size takes
// what the sender's last frame closes.
struct ITransferOffer : IUnknown {
    // S_OK; S_FALSE for an id not in the map or a sender.
    virtual HRESULT SetOfferedSize(UINT uiUniqueID, DWORD dwBytes) = 0;

protected:
    ~ITransferOffer() = default;
};
