#include "Cenrick/CoSupportedGames.h"

#include "Cenrick/CenrickModule.h"
#include "Cenrick/CoExtendedConfig.h"
#include "Cenrick/ICoAppInfo.h"

namespace {
std::string Text(BSTR b) { return com::AnsiFromBstr(b); }

// The extended configuration's download, without the date check.
HRESULT FetchThroughConfiguration(const std::string& url, const std::string& destination)
{
    ICoExtendedConfig* config = nullptr;
    HRESULT hr = cenrick::CreateOwnObject(CLSID_CoExtendedConfig, IID_ICoExtendedConfig,
                                          reinterpret_cast<void**>(&config));
    if (FAILED(hr)) return CENRICK_E_DOWNLOAD;
    hr = static_cast<CoExtendedConfig*>(config)->Download(url, destination, false);
    config->Release();
    return hr;
}
} // namespace

CoSupportedGames::CoSupportedGames(com::ModuleCount& module, std::string profileRoot, GameCatalogue::Fetch fetch)
    : refs_(module), catalogue_(std::move(profileRoot), std::move(fetch))
{
}

CoSupportedGames* CoSupportedGames::Make(com::ModuleCount& module)
{
    std::string root;
    ICoAppInfo* app = nullptr;
    if (SUCCEEDED(cenrick::CreateOwnObject(CLSID_CoAppInfo, IID_ICoAppInfo, reinterpret_cast<void**>(&app)))) {
        BSTR path = nullptr;
        if (SUCCEEDED(app->GetAppUserProfilePath(&path))) root = Text(path);
        SysFreeString(path);
        app->Release();
    }
    return new CoSupportedGames(module, root, FetchThroughConfiguration);
}

HRESULT CoSupportedGames::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ICoSupportedGames) {
        *object = static_cast<ICoSupportedGames*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CoSupportedGames::DownloadConfigFile(BSTR location)
{
    std::lock_guard lk(lock_);
    return catalogue_.DownloadConfigFile(Text(location));
}

HRESULT CoSupportedGames::GetAllGames(GameList* list)
{
    if (!list) return E_POINTER;
    std::lock_guard lk(lock_);
    list->RemoveAll();
    for (const auto& [id, key] : catalogue_.Games()) list->SetAt(id, CString(key));
    return S_OK;
}

HRESULT CoSupportedGames::ExtendedOut(const std::string& key, BSTR name, BSTR* value)
{
    if (!value) return E_POINTER;
    std::lock_guard lk(lock_);
    std::string text;
    HRESULT hr = catalogue_.ExtendedValue(key, Text(name), text);
    if (FAILED(hr)) return hr;
    *value = com::AllocBstrFromAnsi(text.c_str());
    return *value ? S_OK : E_OUTOFMEMORY;
}

HRESULT CoSupportedGames::GetExtendedGameInfo(BSTR game, BSTR key, BSTR* value)
{
    return ExtendedOut(Text(game), key, value);
}

HRESULT CoSupportedGames::GetExtendedGameInfoID(LONG id, BSTR key, BSTR* value)
{
    std::lock_guard lk(lock_);
    return ExtendedOut(catalogue_.KeyOf(id), key, value);
}

HRESULT CoSupportedGames::InfoOut(const std::string& key, GameInfo* info)
{
    if (!info) return E_POINTER;
    std::lock_guard lk(lock_);
    HRESULT hr;
    GameInfo* record = catalogue_.Record(key, hr);
    if (!record) return hr;
    *info = *record;
    return S_OK;
}

HRESULT CoSupportedGames::GetGameInfo(BSTR game, GameInfo* info) { return InfoOut(Text(game), info); }

HRESULT CoSupportedGames::GetGameInfoID(LONG id, GameInfo* info)
{
    std::lock_guard lk(lock_);
    return InfoOut(catalogue_.KeyOf(id), info);
}

HRESULT CoSupportedGames::StatusOut(const std::string& key, DWORD* status)
{
    if (!status) return E_POINTER;
    std::lock_guard lk(lock_);
    HRESULT hr;
    GameInfo* record = catalogue_.Record(key, hr);
    if (!record) return hr;
    *status = record->status;
    return S_OK;
}

HRESULT CoSupportedGames::GetGameStatus(BSTR game, DWORD* status) { return StatusOut(Text(game), status); }

HRESULT CoSupportedGames::GetGameStatusID(LONG id, DWORD* status)
{
    std::lock_guard lk(lock_);
    return StatusOut(catalogue_.KeyOf(id), status);
}

HRESULT CoSupportedGames::SupportedOut(const std::string& key, LONG* supported)
{
    if (!supported) return E_POINTER;
    std::lock_guard lk(lock_);
    *supported = catalogue_.IsSupported(key) ? 1 : 0;
    return S_OK;
}

HRESULT CoSupportedGames::IsGameSupported(BSTR game, LONG* supported) { return SupportedOut(Text(game), supported); }

HRESULT CoSupportedGames::IsGameSupportedID(LONG id, LONG* supported)
{
    std::lock_guard lk(lock_);
    return SupportedOut(catalogue_.KeyOf(id), supported);
}

HRESULT CoSupportedGames::IsGameInstalled(BSTR game, LONG* installed)
{
    if (!installed) return E_POINTER;
    std::lock_guard lk(lock_);
    return catalogue_.IsInstalled(Text(game), *installed);
}

HRESULT CoSupportedGames::IsGameInstalledID(LONG id, LONG* installed)
{
    std::string key;
    {
        std::lock_guard lk(lock_);
        key = catalogue_.KeyOf(id);
    }
    BSTR name = com::AllocBstrFromAnsi(key.c_str());
    HRESULT hr = IsGameInstalled(name, installed);
    SysFreeString(name);
    return hr;
}

HRESULT CoSupportedGames::SaveExtended(const std::string& key, BSTR name, BSTR value)
{
    std::lock_guard lk(lock_);
    return catalogue_.SaveExtendedValue(key, Text(name), Text(value));
}

HRESULT CoSupportedGames::SaveExtendedGameInfo(BSTR game, BSTR key, BSTR value)
{
    return SaveExtended(Text(game), key, value);
}

HRESULT CoSupportedGames::SaveExtendedGameInfoID(LONG id, BSTR key, BSTR value)
{
    std::lock_guard lk(lock_);
    return SaveExtended(catalogue_.KeyOf(id), key, value);
}

HRESULT CoSupportedGames::SaveGameInfo(GameInfo* info)
{
    std::lock_guard lk(lock_);
    return catalogue_.SaveRecord(info, true);
}

HRESULT CoSupportedGames::GetSessionGUID(LONG gameType, GUID* guid)
{
    if (!guid) return E_POINTER;
    std::lock_guard lk(lock_);
    return catalogue_.SessionGuid(gameType, *guid);
}
