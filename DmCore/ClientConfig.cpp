#include "ClientConfig.h"

#include "Limner/StatusPopup.h"
#include "com/Com.h"

namespace client {

namespace {

constexpr DWORD kServerKinds = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

using Bstr = com::AnsiBstr;

CString Take(BSTR text)
{
    CString s(text ? com::AnsiFromBstr(text) : std::string());
    SysFreeString(text);
    return s;
}

} // namespace

ICoAppInfo* CreateAppInfo()
{
    ICoAppInfo* app = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoAppInfo, nullptr, kServerKinds, IID_ICoAppInfo, reinterpret_cast<void**>(&app))))
        return nullptr;
    return app;
}

ICoExtendedConfig* CreateExtendedConfig()
{
    ICoExtendedConfig* store = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoExtendedConfig, nullptr, kServerKinds, IID_ICoExtendedConfig,
                                reinterpret_cast<void**>(&store))))
        return nullptr;
    return store;
}

HRESULT ReadLong(ICoExtendedConfig* store, const char* section, const char* key, LONG& value)
{
    value = 0;
    if (!store) return E_POINTER;
    Bstr s(section), k(key);
    LONG v = 0;
    const HRESULT hr = store->GetConfigLong(s.b, k.b, &v);
    if (SUCCEEDED(hr)) value = v;
    return hr;
}

HRESULT ReadString(ICoExtendedConfig* store, const char* section, const char* key, CString& value)
{
    value.Empty();
    if (!store) return E_POINTER;
    Bstr s(section), k(key);
    BSTR out = nullptr;
    const HRESULT hr = store->GetConfigString(s.b, k.b, &out);
    const CString text = Take(out);
    if (SUCCEEDED(hr)) value = text;
    return hr;
}

HRESULT WriteLong(ICoExtendedConfig* store, const char* section, const char* key, LONG value)
{
    if (!store) return E_POINTER;
    Bstr s(section), k(key);
    return store->SetConfigLong(s.b, k.b, value);
}

HRESULT WriteString(ICoExtendedConfig* store, const char* section, const char* key, const char* value)
{
    if (!store) return E_POINTER;
    Bstr s(section), k(key), v(value);
    return store->SetConfigString(s.b, k.b, v.b);
}

HRESULT ReadLongEx(ICoExtendedConfig* store, const char* file, const char* section, const char* key, LONG& value)
{
    value = 0;
    if (!store) return E_POINTER;
    Bstr f(file), s(section), k(key);
    LONG v = 0;
    const HRESULT hr = store->GetConfigLongEx(f.b, s.b, k.b, &v);
    if (SUCCEEDED(hr)) value = v;
    return hr;
}

HRESULT ReadStringEx(ICoExtendedConfig* store, const char* file, const char* section, const char* key,
                     CString& value)
{
    value.Empty();
    if (!store) return E_POINTER;
    Bstr f(file), s(section), k(key);
    BSTR out = nullptr;
    const HRESULT hr = store->GetConfigStringEx(f.b, s.b, k.b, &out);
    const CString text = Take(out);
    if (SUCCEEDED(hr)) value = text;
    return hr;
}

HRESULT WriteLongEx(ICoExtendedConfig* store, const char* file, const char* section, const char* key, LONG value)
{
    if (!store) return E_POINTER;
    Bstr f(file), s(section), k(key);
    return store->SetConfigLongEx(f.b, s.b, k.b, value);
}

HRESULT WriteStringEx(ICoExtendedConfig* store, const char* file, const char* section, const char* key,
                      const char* value)
{
    if (!store) return E_POINTER;
    Bstr f(file), s(section), k(key), v(value);
    return store->SetConfigStringEx(f.b, s.b, k.b, v.b);
}

CString CurrentUser(ICoAppInfo* app)
{
    BSTR out = nullptr;
    if (!app || FAILED(app->GetCurrentUser(&out))) return Take(out), CString();
    return Take(out);
}

CString CurrentUserConfigFile(ICoAppInfo* app)
{
    BSTR out = nullptr;
    if (!app || FAILED(app->GetCurrentUserConfigFile(&out))) return Take(out), CString();
    return Take(out);
}

CString AppUserProfilePath(ICoAppInfo* app)
{
    BSTR out = nullptr;
    if (!app || FAILED(app->GetAppUserProfilePath(&out))) return Take(out), CString();
    return Take(out);
}

CString AppRootPath(ICoAppInfo* app)
{
    BSTR out = nullptr;
    if (!app || FAILED(app->GetAppRootPath(&out))) return Take(out), CString();
    return Take(out);
}

void InstallStatusPopupRoot()
{
    SetStatusPopupRootSource([](CString* root) {
        ICoAppInfo* app = CreateAppInfo(); // the popup plays no clip when the component is missing
        if (!app) return false;
        *root = AppRootPath(app);
        app->Release();
        return !root->IsEmpty();
    });
}

HRESULT SetCurrentUser(ICoAppInfo* app, const char* user)
{
    if (!app) return E_POINTER;
    Bstr u(user);
    return app->SetCurrentUser(u.b);
}

HRESULT SetCurrentPassword(ICoAppInfo* app, const char* password)
{
    if (!app) return E_POINTER;
    Bstr p(password);
    return app->SetCurrentPassword(p.b);
}

} // namespace client
