// ICoAppInfo: where the client lives and where the user's files are, and the
// signed-in user's facts shared by everyone in the process. Methods in the
// order of the interface; texts come back as new BSTRs the caller frees.
#pragma once

#include "com/Com.h"

// {56189B99-B632-43E1-86E4-68D8B4D9D06A}
inline constexpr IID IID_ICoAppInfo = {0x56189B99, 0xB632, 0x43E1, {0x86, 0xE4, 0x68, 0xD8, 0xB4, 0xD9, 0xD0, 0x6A}};
// {9B4DEE67-3283-4C5B-B204-D94ACA9BE51C}
inline constexpr CLSID CLSID_CoAppInfo = {0x9B4DEE67, 0x3283, 0x4C5B, {0xB2, 0x04, 0xD9, 0x4A, 0xCA, 0x9B, 0xE5, 0x1C}};

struct ICoAppInfo : IUnknown {
    virtual HRESULT GetAppRootPath(BSTR* pstrPath) = 0;
    virtual HRESULT GetAppExeName(BSTR* pstrName) = 0;
    virtual HRESULT GetCurrentUser(BSTR* pstrUser) = 0;
    virtual HRESULT GetCurrentUserConfigFile(BSTR* pstrPath) = 0;
    virtual HRESULT GetCurrentPassword(BSTR* pstrPassword) = 0;
    virtual HRESULT GetCurrentIRCNick(BSTR* pstrIRCNick) = 0;
    virtual HRESULT GetCurrentRealIP(BSTR* pstrRealIP) = 0;
    virtual HRESULT GetCurrentMood(LONG* piMood) = 0;
    virtual HRESULT GetCurrentStatus(LONG* piMood, LONG nMode = 0) = 0;
    virtual HRESULT SetCurrentUser(BSTR strUser) = 0;
    virtual HRESULT SetCurrentPassword(BSTR strPassword) = 0;
    virtual HRESULT SetCurrentIRCNick(BSTR strIRCNick) = 0;
    virtual HRESULT SetCurrentRealIP(BSTR strRealIP) = 0;
    virtual HRESULT SetCurrentMood(LONG iMood) = 0;
    virtual HRESULT SetCurrentStatus(LONG iStatus) = 0;
    virtual HRESULT ClearGameStatus() = 0;
    virtual HRESULT SetGameStatus(LONG iStatus) = 0;
    virtual HRESULT RemoveGameStatus(LONG iStatus) = 0;
    virtual HRESULT IsUserPlaying(LONG* bPlaying) = 0;
    virtual HRESULT GetAppUserProfilePath(BSTR* pstrPath) = 0;

protected:
    ~ICoAppInfo() = default;
};
