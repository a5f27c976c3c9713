// ICoExtendedConfig: the client's configuration files and web downloads (the
// class that serves it comes with the configuration files). Methods in the
// order of the interface; the forms without "Ex" work on the default file
// "Core\Tq.cfg" of the user profile.
#pragma once

#include "com/Com.h"

// {06FB9A65-17FA-46CC-9359-EA19DA8D55DD}
inline constexpr IID IID_ICoExtendedConfig = {0x06FB9A65, 0x17FA, 0x46CC, {0x93, 0x59, 0xEA, 0x19, 0xDA, 0x8D, 0x55, 0xDD}};
// {ADD8D42B-D9DA-404C-992B-2E45D467722D}
inline constexpr CLSID CLSID_CoExtendedConfig = {0xADD8D42B, 0xD9DA, 0x404C, {0x99, 0x2B, 0x2E, 0x45, 0xD4, 0x67, 0x72, 0x2D}};

// Callers reach these methods by vtable slot, after the three of IUnknown, so inserting, removing
// or reordering a declaration makes an already built caller invoke a different method. Under COM
// rules a changed signature needs a new interface id.
struct ICoExtendedConfig : IUnknown {
    virtual HRESULT DownloadWebFile(BSTR strRemoteFileURL, BSTR strLocalFileDest, LONG bCheckDate) = 0;
    virtual HRESULT UnzipFile(BSTR strZipFile, BSTR strDestFolder) = 0;
    virtual HRESULT DeleteConfigKey(BSTR strSection, BSTR strKey) = 0;
    virtual HRESULT DeleteConfigKeyEx(BSTR strFile, BSTR strSection, BSTR strKey) = 0;
    virtual HRESULT GetConfigLong(BSTR strSection, BSTR strKey, LONG* plValue) = 0;
    virtual HRESULT GetConfigLongEx(BSTR strFile, BSTR strSection, BSTR strKey, LONG* plValue) = 0;
    // By COM convention the string comes back as a BSTR that the caller releases with
    // SysFreeString, while the BSTR arguments stay the caller's own.
    virtual HRESULT GetConfigString(BSTR strSection, BSTR strKey, BSTR* pstrValue) = 0;
    virtual HRESULT GetConfigStringEx(BSTR strFile, BSTR strSection, BSTR strKey, BSTR* pstrValue) = 0;
    // A BYTE pointer carries no length, so uiDataSize alone tells how many bytes lpData may
    // receive; it must not exceed the caller's buffer.
    virtual HRESULT GetConfigStruct(BSTR strSection, BSTR strKey, BYTE* lpData, UINT uiDataSize) = 0;
    virtual HRESULT GetConfigStructEx(BSTR strFile, BSTR strSection, BSTR strKey, BYTE* lpData, UINT uiDataSize) = 0;
    virtual HRESULT SetConfigLong(BSTR strSection, BSTR strKey, LONG lValue) = 0;
    virtual HRESULT SetConfigLongEx(BSTR strFile, BSTR strSection, BSTR strKey, LONG lValue) = 0;
    virtual HRESULT SetConfigString(BSTR strSection, BSTR strKey, BSTR strValue) = 0;
    virtual HRESULT SetConfigStringEx(BSTR strFile, BSTR strSection, BSTR strKey, BSTR strValue) = 0;
    virtual HRESULT SetConfigStruct(BSTR strSection, BSTR strKey, BYTE* lpData, UINT uiDataSize) = 0;
    virtual HRESULT SetConfigStructEx(BSTR strFile, BSTR strSection, BSTR strKey, BYTE* lpData, UINT uiDataSize) = 0;
    // With no out parameter, the HRESULT is the only channel for both the comparison's outcome and
    // a failure.
    virtual HRESULT CompareWebAndLocalFileDate(BSTR strRemoteFileURL, BSTR strLocalFile) = 0;

protected:
    // Protected, so deleting through an interface pointer does not compile and lifetime stays with
    // Release.
    ~ICoExtendedConfig() = default;
};
