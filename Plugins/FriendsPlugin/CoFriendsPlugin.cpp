#include "FriendsPlugin/CoFriendsPlugin.h"

#include <cstring>
#include <new>

#include "DmCore/IPluginLink.h"
#include "FriendsPlugin/DialogConfigSheet.h"
#include "FriendsPlugin/FriendsModule.h"

namespace cordeline {

namespace {
bool SameId(const CLSID* a, const CLSID& b) { return std::memcmp(a, &b, sizeof b) == 0; }
} // namespace

CoFriendsPlugin::CoFriendsPlugin() : refs_(Module()) {}

CoFriendsPlugin::~CoFriendsPlugin()
{
    if (mainWindow_) {
        if (mainWindow_->GetSafeHwnd()) mainWindow_->DestroyWindow();
        delete mainWindow_;
        mainWindow_ = nullptr;
    }
    if (appInfo_) appInfo_->Release();
    if (config_) config_->Release();
    if (inner_) inner_->Release();
}

HRESULT CoFriendsPlugin::FinalConstruct()
{
    IUnknown* outer = static_cast<ICoFriendsPlugin*>(this);
    HRESULT hr = CoCreateInstance(CLSID_PluginLink, outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&inner_));
    if (SUCCEEDED(hr) && !inner_) hr = E_UNEXPECTED;
    if (FAILED(hr)) {
        inner_ = nullptr;
        return hr;
    }
    hr = CoCreateInstance(CLSID_CoExtendedConfig, nullptr, CLSCTX_ALL, IID_ICoExtendedConfig,
                          reinterpret_cast<void**>(&config_));
    if (FAILED(hr)) {
        config_ = nullptr;
        return hr;
    }
    hr = CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_ALL, IID_ICoAppInfo, reinterpret_cast<void**>(&appInfo_));
    if (FAILED(hr)) {
        appInfo_ = nullptr;
        return hr;
    }
    return S_OK;
}

HRESULT CoFriendsPlugin::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_ICoFriendsPlugin) *object = static_cast<ICoFriendsPlugin*>(this);
    else if (iid == IID_IHostEvents) *object = static_cast<IHostEvents*>(this);
    else if (iid == IID_IPluginLink) return inner_ ? inner_->QueryInterface(iid, object) : E_NOINTERFACE;
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CoFriendsPlugin::AddRef() { return refs_.AddRef(); }

ULONG CoFriendsPlugin::Release() { return refs_.Release(); }

HRESULT CoFriendsPlugin::OnEvent(const CLSID* destination, UINT event, LONG_PTR* param, LONG_PTR*)
{
    if (!destination || (!SameId(destination, CLSID_CoFriendsPlugin) && !SameId(destination, CLSID_Broadcast)))
        return S_FALSE;
    switch (event) {
    case 0: {
        // The settings, without Apply and with Help; the friends window, once
        // it lands, is handed to the sheet and applies the saved values.
        CDialogConfigSheet sheet("Hardcoded caption!", ownerWindow_);
        sheet.DoModal();
        return S_OK;
    }
    case 6:
        // The host window is taken once.
        if (!hostWindow_) hostWindow_ = reinterpret_cast<CWnd*>(param);
        return S_OK;
    case 7: ownerWindow_ = reinterpret_cast<CWnd*>(param); return S_OK;
    case 8:
        if (!param) return E_FAIL;
        *reinterpret_cast<HWND*>(param) = mainWindow_ ? mainWindow_->GetSafeHwnd() : nullptr;
        return S_OK;
    default: return E_FAIL;
    }
}

HRESULT CoFriendsPlugin::OnPTMEvent(UINT, LONG_PTR*) { return S_FALSE; }

} // namespace cordeline
