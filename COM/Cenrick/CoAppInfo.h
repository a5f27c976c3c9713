// CoAppInfo: the process's one application-information object. It works out
// its paths when it is made (executable folder and path, the profile root
// under which "Core\" lives) and keeps the signed-in user's facts for the whole
// process; nothing of it is written to disk. Every method holds the object's
// lock for its run; a null out pointer gives E_POINTER.
//
// Profile root: "APPDATA" + "Obranet\" when that variable is set, else the
// registry value HKEY_LOCAL_MACHINE "SOFTWARE\Oberane\Tessary\" "Directory"
// unless it names the running program's own folder, else the user's data
// folder (XDG) — never the file system's root. It always
// ends in a separator. The password is kept in memory exactly as given and
// never written or logged. A user name that would lead out of the profiles
// folder (a separator, ':' or a name of dots only) has no profile file.
#pragma once

#include <list>
#include <mutex>
#include <string>

#include "Cenrick/ICoAppInfo.h"
#include "com/ClassFactory.h"

struct AppInfoData {
    std::string profileRoot;
    std::string exeFolder;
    std::string exePath;
    std::string currentUser;
    std::string currentPassword;
    std::string currentIRCNick;
    std::string currentRealIP;
    int32_t currentStatus = 0;
    int32_t currentMood = 0;
    std::list<int32_t> gameStatuses; // newest first
};

class CoAppInfo final : public ICoAppInfo {
public:
    explicit CoAppInfo(com::ModuleCount& module);
    // The state as algorithm 1 builds it from these inputs (tests give them).
    static AppInfoData BuildState(const std::string& exePath, const std::string& registryDirectory,
                                  const char* appData);
    // The inputs of this process.
    static AppInfoData BuildProcessState();
    // Makes the profiles folder below the root (failure ignored).
    static void CreateProfilesFolder(const AppInfoData& data);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return refs_.AddRef(); }
    ULONG Release() override { return refs_.Release(); }

    HRESULT GetAppRootPath(BSTR* pstrPath) override;
    HRESULT GetAppExeName(BSTR* pstrName) override;
    HRESULT GetCurrentUser(BSTR* pstrUser) override;
    HRESULT GetCurrentUserConfigFile(BSTR* pstrPath) override;
    HRESULT GetCurrentPassword(BSTR* pstrPassword) override;
    HRESULT GetCurrentIRCNick(BSTR* pstrIRCNick) override;
    HRESULT GetCurrentRealIP(BSTR* pstrRealIP) override;
    HRESULT GetCurrentMood(LONG* piMood) override;
    HRESULT GetCurrentStatus(LONG* piMood, LONG nMode = 0) override;
    HRESULT SetCurrentUser(BSTR strUser) override;
    HRESULT SetCurrentPassword(BSTR strPassword) override;
    HRESULT SetCurrentIRCNick(BSTR strIRCNick) override;
    HRESULT SetCurrentRealIP(BSTR strRealIP) override;
    HRESULT SetCurrentMood(LONG iMood) override;
    HRESULT SetCurrentStatus(LONG iStatus) override;
    HRESULT ClearGameStatus() override;
    HRESULT SetGameStatus(LONG iStatus) override;
    HRESULT RemoveGameStatus(LONG iStatus) override;
    HRESULT IsUserPlaying(LONG* bPlaying) override;
    HRESULT GetAppUserProfilePath(BSTR* pstrPath) override;

    static bool IsSafeUserName(const std::string& user);

private:
    HRESULT Out(BSTR* out, const std::string& text);
    LONG StatusByMode(LONG mode) const;

    com::SingletonRefCount refs_;
    std::recursive_mutex lock_;
    AppInfoData data_;
};
