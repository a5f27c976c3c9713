#include "Cenrick/CoGameFinder.h"

#include "Cenrick/CenrickModule.h"
#include "Cenrick/CenrickTexts.h"
#include "Cenrick/GameFinderCore.h"
#include "Cenrick/ICoAppInfo.h"

CoGameFinder::CoGameFinder(com::ModuleCount& module, ICoSupportedGames* catalogue) : refs_(module), catalogue_(catalogue)
{
    if (catalogue_) catalogue_->AddRef();
}

CoGameFinder::~CoGameFinder()
{
    if (catalogue_) catalogue_->Release();
}

CoGameFinder* CoGameFinder::Make(com::ModuleCount& module)
{
    std::string folder;
    ICoAppInfo* app = nullptr;
    if (SUCCEEDED(cenrick::CreateOwnObject(CLSID_CoAppInfo, IID_ICoAppInfo, reinterpret_cast<void**>(&app)))) {
        BSTR root = nullptr;
        if (SUCCEEDED(app->GetAppRootPath(&root))) folder = com::AnsiFromBstr(root);
        SysFreeString(root);
        app->Release();
    }
    cenrick::LoadComponentTexts(folder, &cenrick::ReadConfiguredLanguage);
    return new CoGameFinder(module);
}

HRESULT CoGameFinder::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ICoGameFinder) {
        *object = static_cast<ICoGameFinder*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CoGameFinder::DetectSingleGame(BSTR strGame)
{
    GameFinderCore core(catalogue_);
    if (!core.Catalogue()) return E_FAIL;
    const CString key(com::AnsiFromBstr(strGame).c_str());
    HRESULT hr = core.LoadRecord(key);
    if (FAILED(hr)) return hr;
    if (core.record.gameType == 0) return core.LocateDirectPlayGame(key);
    if (core.record.gameType == 1) return core.LocateServiceGame(key);
    // Until a location is recorded or the user cancels the mode dialog;
    // every other outcome, failures included, offers the dialog again.
    for (;;) {
        hr = core.LocateInteractively(key);
        if (hr == S_OK || hr == CENRICK_E_DETECTION_CANCELLED) return S_OK;
        core.LoadRecord(key);
    }
}

HRESULT CoGameFinder::DetectAll(bool examineAll)
{
    GameFinderCore core(catalogue_);
    if (!core.Catalogue()) return E_FAIL;
    core.examineAll = examineAll;
    GameList games;
    HRESULT hr = core.Catalogue()->GetAllGames(&games);
    if (FAILED(hr)) return hr;
    std::vector<CString> keys;
    for (const auto& [id, key] : games.StdMap()) keys.push_back(key);
    core.RunDriveScan(keys);
    for (const CString& key : keys) {
        if (FAILED(core.LoadRecord(key))) continue;
        if (core.record.gameType == 0) core.LocateDirectPlayGame(key);
        else if (core.record.gameType == 1) core.LocateServiceGame(key);
    }
    return S_OK;
}

HRESULT CoGameFinder::DetectAllGames() { return DetectAll(true); }

HRESULT CoGameFinder::DetectAllNewGames() { return DetectAll(false); }
