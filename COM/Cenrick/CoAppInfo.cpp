#include "Cenrick/CoAppInfo.h"

#include <unistd.h>

#include <cstdlib>

#include "Brasswick/CRegistry.h"
#include "Brasswick/Utilities.h"
#include "core/PathMapper.h"
#include "core/UserFolders.h"

namespace {
bool EndsInSeparator(const std::string& s) { return !s.empty() && (s.back() == '\\' || s.back() == '/'); }
} // namespace

CoAppInfo::CoAppInfo(com::ModuleCount& module) : refs_(module), data_(BuildProcessState())
{
    CreateProfilesFolder(data_);
}

AppInfoData CoAppInfo::BuildState(const std::string& exePath, const std::string& registryDirectory,
                                  const char* appData)
{
    AppInfoData d;
    d.exePath = exePath.substr(0, MAX_PATH);
    size_t cut = d.exePath.find_last_of("\\/");
    d.exeFolder = cut == std::string::npos ? std::string() : d.exePath.substr(0, cut + 1);
    std::string app = appData ? std::string(appData).substr(0, MAX_PATH) : std::string();
    if (app.empty()) {
        d.profileRoot = registryDirectory;
        // The client registers its own folder as "Directory" at each start.
        // A user's profile never lives in the program's folder here (it may
        // be read-only and is shared by every user): when "Directory" is the
        // running program's own folder, the user's data folder stands in.
        if (!registryDirectory.empty() && !d.exeFolder.empty()) {
            std::string named = core::ToHostPath(registryDirectory), own = d.exeFolder;
            while (named.size() > 1 && named.back() == '/') named.pop_back();
            while (own.size() > 1 && own.back() == '/') own.pop_back();
            if (named == own) d.profileRoot.clear();
        }
    } else {
        d.profileRoot = app;
        if (!EndsInSeparator(app)) d.profileRoot += '\\';
        d.profileRoot += "Obranet\\";
    }
    // Neither set: the user's data folder, so that nothing lands in "/".
    if (d.profileRoot.empty()) d.profileRoot = core::UserDataFolder() + "/";
    if (!EndsInSeparator(d.profileRoot)) d.profileRoot += '\\';
    return d;
}

AppInfoData CoAppInfo::BuildProcessState()
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string exePath = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
    CString directory;
    CRegistry reg(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary\\", false, KEY_READ);
    reg.ReadString("Directory", &directory);
    return BuildState(exePath, directory.Str(), std::getenv("APPDATA"));
}

void CoAppInfo::CreateProfilesFolder(const AppInfoData& data)
{
    std::string folder = data.profileRoot + "Core\\Profiles\\";
    CreateAllDirectories(folder.c_str());
}

bool CoAppInfo::IsSafeUserName(const std::string& user)
{
    if (user.find_first_of("\\/:") != std::string::npos) return false;
    return user.find_first_not_of('.') != std::string::npos;
}

HRESULT CoAppInfo::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ICoAppInfo) {
        *object = static_cast<ICoAppInfo*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CoAppInfo::Out(BSTR* out, const std::string& text)
{
    if (!out) return E_POINTER;
    *out = com::AllocBstrFromAnsi(text.c_str());
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CoAppInfo::GetAppRootPath(BSTR* p)
{
    std::lock_guard lk(lock_);
    return Out(p, data_.exeFolder);
}

HRESULT CoAppInfo::GetAppExeName(BSTR* p)
{
    std::lock_guard lk(lock_);
    return Out(p, data_.exePath);
}

HRESULT CoAppInfo::GetCurrentUser(BSTR* p)
{
    // The value passed in is neither read nor freed.
    std::lock_guard lk(lock_);
    return Out(p, data_.currentUser);
}

HRESULT CoAppInfo::GetCurrentUserConfigFile(BSTR* p)
{
    std::lock_guard lk(lock_);
    if (data_.profileRoot.empty() || data_.currentUser.empty() || !IsSafeUserName(data_.currentUser))
        return Out(p, std::string());
    return Out(p, data_.profileRoot + "Core\\Profiles\\" + data_.currentUser + ".cfg");
}

HRESULT CoAppInfo::GetCurrentPassword(BSTR* p)
{
    std::lock_guard lk(lock_);
    return Out(p, data_.currentPassword);
}

HRESULT CoAppInfo::GetCurrentIRCNick(BSTR* p)
{
    std::lock_guard lk(lock_);
    return Out(p, data_.currentIRCNick);
}

HRESULT CoAppInfo::GetCurrentRealIP(BSTR* p)
{
    std::lock_guard lk(lock_);
    return Out(p, data_.currentRealIP);
}

HRESULT CoAppInfo::GetCurrentMood(LONG* p)
{
    if (!p) return E_POINTER;
    std::lock_guard lk(lock_);
    *p = data_.currentMood;
    return S_OK;
}

LONG CoAppInfo::StatusByMode(LONG mode) const
{
    switch (mode) {
    case 0: return data_.gameStatuses.empty() ? data_.currentStatus : data_.gameStatuses.front();
    case 1: return data_.currentStatus;
    case 2: return data_.gameStatuses.empty() ? -1 : data_.gameStatuses.front();
    default: return -1;
    }
}

HRESULT CoAppInfo::GetCurrentStatus(LONG* p, LONG mode)
{
    if (!p) return E_POINTER;
    std::lock_guard lk(lock_);
    *p = StatusByMode(mode);
    return S_OK;
}

HRESULT CoAppInfo::SetCurrentUser(BSTR s)
{
    std::lock_guard lk(lock_);
    data_.currentUser = com::AnsiFromBstr(s);
    return S_OK;
}

HRESULT CoAppInfo::SetCurrentPassword(BSTR s)
{
    std::lock_guard lk(lock_);
    data_.currentPassword = com::AnsiFromBstr(s);
    return S_OK;
}

HRESULT CoAppInfo::SetCurrentIRCNick(BSTR s)
{
    std::lock_guard lk(lock_);
    data_.currentIRCNick = com::AnsiFromBstr(s);
    return S_OK;
}

HRESULT CoAppInfo::SetCurrentRealIP(BSTR s)
{
    std::lock_guard lk(lock_);
    data_.currentRealIP = com::AnsiFromBstr(s);
    return S_OK;
}

HRESULT CoAppInfo::SetCurrentMood(LONG v)
{
    std::lock_guard lk(lock_);
    data_.currentMood = v;
    return S_OK;
}

HRESULT CoAppInfo::SetCurrentStatus(LONG v)
{
    std::lock_guard lk(lock_);
    data_.currentStatus = v;
    return S_OK;
}

HRESULT CoAppInfo::ClearGameStatus()
{
    std::lock_guard lk(lock_);
    data_.gameStatuses.clear();
    return S_OK;
}

HRESULT CoAppInfo::SetGameStatus(LONG v)
{
    std::lock_guard lk(lock_);
    data_.gameStatuses.push_front(v);
    return S_OK;
}

HRESULT CoAppInfo::RemoveGameStatus(LONG v)
{
    std::lock_guard lk(lock_);
    for (auto it = data_.gameStatuses.begin(); it != data_.gameStatuses.end(); ++it) {
        if (*it == v) {
            data_.gameStatuses.erase(it);
            break;
        }
    }
    return S_OK;
}

HRESULT CoAppInfo::IsUserPlaying(LONG* p)
{
    if (!p) return E_POINTER;
    std::lock_guard lk(lock_);
    int32_t s = StatusByMode(0);
    bool playing = (s > 1000000 && s < 2000000) || (s > 2000000 && s < 3000000) || (s > 3000000 && s < 4000000) ||
                   (s > 4000000 && s <= 4999999);
    *p = playing ? 1 : 0;
    return S_OK;
}

HRESULT CoAppInfo::GetAppUserProfilePath(BSTR* p)
{
    std::lock_guard lk(lock_);
    return Out(p, data_.profileRoot);
}
