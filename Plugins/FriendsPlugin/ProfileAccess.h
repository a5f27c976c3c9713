// The friends window's reads and writes of the user's configuration file
// through the configuration component: a missing value gives the fallback.
#pragma once

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "com/Com.h"
#include "mfc/CString.h"

namespace cordeline {

struct ProfileBstr {
    explicit ProfileBstr(const char* text) : b(com::AllocBstrFromAnsi(text ? text : "")) {}
    ~ProfileBstr() { SysFreeString(b); }
    ProfileBstr(const ProfileBstr&) = delete;
    ProfileBstr& operator=(const ProfileBstr&) = delete;
    BSTR b;
};

inline CString TakeBstr(HRESULT hr, BSTR b)
{
    CString s = SUCCEEDED(hr) && b ? CString(com::AnsiFromBstr(b)) : CString();
    SysFreeString(b);
    return s;
}

inline LONG ReadConfigLong(ICoExtendedConfig* config, const CString& file, const char* section, const CString& key,
                           LONG fallback)
{
    if (!config) return fallback;
    ProfileBstr f(file.GetString()), s(section), k(key.GetString());
    LONG v = fallback;
    return SUCCEEDED(config->GetConfigLongEx(f.b, s.b, k.b, &v)) ? v : fallback;
}

inline void WriteConfigLong(ICoExtendedConfig* config, const CString& file, const char* section, const CString& key,
                            LONG value)
{
    if (!config) return;
    ProfileBstr f(file.GetString()), s(section), k(key.GetString());
    config->SetConfigLongEx(f.b, s.b, k.b, value);
}

inline CString ReadConfigString(ICoExtendedConfig* config, const CString& file, const char* section, const char* key)
{
    if (!config) return CString();
    ProfileBstr f(file.GetString()), s(section), k(key);
    BSTR out = nullptr;
    const HRESULT hr = config->GetConfigStringEx(f.b, s.b, k.b, &out);
    return TakeBstr(hr, out);
}

// A component of the configuration server; false (and null) when it cannot be made.
template <typename T>
bool MakeComponent(const CLSID& clsid, const IID& iid, T** out)
{
    *out = nullptr;
    return SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, reinterpret_cast<void**>(out))) && *out;
}

// What a window of the plug-in reads of the logged-in user when it is made.
struct UserSettings {
    CString user, nick, address, profileFolder, configFile;
    LONG toolTips = 0;      // "ToolTips" of "Profile"
    LONG transferPort = -1; // "FileTransferPort" of "Profile", -1 when not set
};

// False when either configuration component cannot be made.
inline bool ReadUserSettings(UserSettings& out)
{
    ICoAppInfo* app = nullptr;
    ICoExtendedConfig* config = nullptr;
    if (!MakeComponent(CLSID_CoAppInfo, IID_ICoAppInfo, &app) ||
        !MakeComponent(CLSID_CoExtendedConfig, IID_ICoExtendedConfig, &config)) {
        if (app) app->Release();
        return false;
    }
    const auto text = [app](HRESULT (ICoAppInfo::*get)(BSTR*)) {
        BSTR b = nullptr;
        const HRESULT hr = (app->*get)(&b);
        return TakeBstr(hr, b);
    };
    out.user = text(&ICoAppInfo::GetCurrentUser);
    out.nick = text(&ICoAppInfo::GetCurrentIRCNick);
    out.address = text(&ICoAppInfo::GetCurrentRealIP);
    out.profileFolder = text(&ICoAppInfo::GetAppUserProfilePath);
    out.configFile = text(&ICoAppInfo::GetCurrentUserConfigFile);
    out.toolTips = ReadConfigLong(config, out.configFile, "Profile", "ToolTips", 0);
    out.transferPort = ReadConfigLong(config, out.configFile, "Profile", "FileTransferPort", -1);
    app->Release();
    config->Release();
    return true;
}

} // namespace cordeline
