#include "dplay/DPlayLobby.h"

#include <atomic>
#include <string>
#include <vector>

#include "registry/Registry.h"

namespace {

class Lobby final : public IDirectPlayLobby3A {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDirectPlayLobby3A) {
            *object = static_cast<IDirectPlayLobby3A*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    HRESULT EnumLocalApplications(LPDPLENUMLOCALAPPLICATIONSCALLBACK callback, LPVOID context, DWORD flags) override
    {
        if (!callback || flags != 0) return DPERR_INVALIDPARAMS;
        HKEY apps = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDirectPlayApplicationsKey, 0, KEY_READ, &apps) != ERROR_SUCCESS)
            return DP_OK;
        // Names first, so a callback that changes the store does not move the walk.
        std::vector<std::string> names;
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD size = sizeof name;
            if (RegEnumKeyExA(apps, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.emplace_back(name, size);
        }
        for (const std::string& name : names) {
            HKEY app = nullptr;
            if (RegOpenKeyExA(apps, name.c_str(), 0, KEY_READ, &app) != ERROR_SUCCESS) continue;
            char text[64] = {};
            DWORD type = 0, size = sizeof text - 1;
            LONG rc = RegQueryValueExA(app, "Guid", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
            RegCloseKey(app);
            DPLAPPINFO info;
            if (rc != ERROR_SUCCESS || type != REG_SZ || !GuidFromString(text, &info.guidApplication)) continue;
            info.lpszAppNameA = name.c_str();
            if (!callback(&info, context, 0)) break;
        }
        RegCloseKey(apps);
        return DP_OK;
    }

private:
    std::atomic<ULONG> refs_{1};
};

} // namespace

namespace dplay {

HRESULT CreateLobby(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_DirectPlayLobby) return REGDB_E_CLASSNOTREG;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    auto* lobby = new Lobby();
    HRESULT hr = lobby->QueryInterface(iid, object);
    lobby->Release();
    return hr;
}

} // namespace dplay
