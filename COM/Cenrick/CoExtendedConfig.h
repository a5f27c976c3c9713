// CoExtendedConfig: the process's one configuration-file and web-file object.
// Keys of private-profile files, by default "Core\Tq.cfg" in the user
// profile (fixed when the object is made) or the file a caller names (the
// "Ex" forms); web files downloaded into local ones, optionally only when the
// web copy's date differs from the one stored at the last fetch (section
// "download" of the default file, key = the local path as given, value = the
// date in seconds since 1970); and zip archives unpacked into a folder.
//
// Downloads go through the internet layer: http, https (certificates
// checked), ftp and ftps, no redirect from a secure to a plain scheme, size
// and time limits; the answer is written to a temporary file of our own
// beside the destination and replaces it only when whole. The stored date
// is written only after the new file has replaced the old one, so a failed
// fetch never looks current. Archives are unpacked only inside the target
// folder (the zip module refuses hostile entries).
//
// Plain writes and deletions report S_OK whatever happened; reads leave the
// out value alone on failure. Texts cross as BSTRs in the system code page;
// a null text counts as empty.
#pragma once

#include <string>

#include "Cenrick/ICoExtendedConfig.h"
#include "com/ClassFactory.h"
#include "inet/Download.h"

class CoExtendedConfig final : public ICoExtendedConfig {
public:
    CoExtendedConfig(com::ModuleCount& module, std::string defaultFile);
    // The creation hook: the default file from the application object's
    // profile path, and ".cfg" made a writable file type.
    static HRESULT Make(com::ModuleCount& module, CoExtendedConfig** out);

    const std::string& DefaultFile() const { return defaultFile_; }
    void SetDownloadLimits(const inet::DownloadLimits& limits) { limits_ = limits; }

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return refs_.AddRef(); }
    ULONG Release() override { return refs_.Release(); }

    HRESULT DownloadWebFile(BSTR strRemoteFileURL, BSTR strLocalFileDest, LONG bCheckDate) override;
    HRESULT UnzipFile(BSTR strZipFile, BSTR strDestFolder) override;
    HRESULT DeleteConfigKey(BSTR strSection, BSTR strKey) override;
    HRESULT DeleteConfigKeyEx(BSTR strFile, BSTR strSection, BSTR strKey) override;
    HRESULT GetConfigLong(BSTR strSection, BSTR strKey, LONG* plValue) override;
    HRESULT GetConfigLongEx(BSTR strFile, BSTR strSection, BSTR strKey, LONG* plValue) override;
    HRESULT GetConfigString(BSTR strSection, BSTR strKey, BSTR* pstrValue) override;
    HRESULT GetConfigStringEx(BSTR strFile, BSTR strSection, BSTR strKey, BSTR* pstrValue) override;
    HRESULT GetConfigStruct(BSTR strSection, BSTR strKey, BYTE* lpData, UINT uiDataSize) override;
    HRESULT GetConfigStructEx(BSTR strFile, BSTR strSection, BSTR strKey, BYTE* lpData, UINT uiDataSize) override;
    HRESULT SetConfigLong(BSTR strSection, BSTR strKey, LONG lValue) override;
    HRESULT SetConfigLongEx(BSTR strFile, BSTR strSection, BSTR strKey, LONG lValue) override;
    HRESULT SetConfigString(BSTR strSection, BSTR strKey, BSTR strValue) override;
    HRESULT SetConfigStringEx(BSTR strFile, BSTR strSection, BSTR strKey, BSTR strValue) override;
    HRESULT SetConfigStruct(BSTR strSection, BSTR strKey, BYTE* lpData, UINT uiDataSize) override;
    HRESULT SetConfigStructEx(BSTR strFile, BSTR strSection, BSTR strKey, BYTE* lpData, UINT uiDataSize) override;
    HRESULT CompareWebAndLocalFileDate(BSTR strRemoteFileURL, BSTR strLocalFile) override;

    // The same operations on 8-bit texts, for the component's own classes.
    HRESULT Download(const std::string& url, const std::string& destination, bool checkDate);
    HRESULT ReadLong(const std::string& file, const std::string& section, const std::string& key, LONG* value);
    HRESULT ReadString(const std::string& file, const std::string& section, const std::string& key,
                       std::string* value);
    void WriteLong(const std::string& file, const std::string& section, const std::string& key, LONG value);

private:
    LONG StoredDate(const std::string& destination);
    HRESULT DeleteKey(const std::string& file, BSTR s, BSTR k);
    HRESULT StringOut(const std::string& file, BSTR s, BSTR k, BSTR* v);
    HRESULT StringIn(const std::string& file, BSTR s, BSTR k, BSTR v);
    HRESULT StructOut(const std::string& file, BSTR s, BSTR k, BYTE* data, UINT size);
    HRESULT StructIn(const std::string& file, BSTR s, BSTR k, BYTE* data, UINT size);

    com::SingletonRefCount refs_;
    std::string defaultFile_;
    inet::DownloadLimits limits_;
};
