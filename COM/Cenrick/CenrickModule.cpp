#include "Cenrick/CenrickModule.h"

#include <memory>

#include "Cenrick/CenrickTexts.h"
#include "Cenrick/CoAppInfo.h"
#include "Cenrick/CoExtendedConfig.h"
#include "Cenrick/CoGameConfig.h"
#include "Cenrick/CoGameFinder.h"
#include "Cenrick/CoSupportedGames.h"
#include "registry/Registry.h"

namespace {
// The module's file is named by an address inside it that nothing else can
// stand in for: an exported entry point's address may resolve to another
// module's of the same name.
const char kThisModule = 0;
} // namespace

namespace cenrick {

com::ModuleCount& Module()
{
    static com::ModuleCount count;
    return count;
}

namespace {

struct ServedClass {
    com::ClassRegistration registration;
    com::SingletonClassFactory* factory;
};

// The classes this library serves, each with its one object per process. The
// class objects live until the library is unloaded; destroying one runs its
// release hook and frees its object.
const std::vector<ServedClass>& Classes()
{
    static com::SingletonClassFactory appInfo(
        Module(),
        [](IUnknown** out) {
            auto* object = new CoAppInfo(Module());
            *out = static_cast<ICoAppInfo*>(object);
            return S_OK;
        },
        [](IUnknown* object) { delete static_cast<CoAppInfo*>(static_cast<ICoAppInfo*>(object)); });
    static com::SingletonClassFactory extendedConfig(
        Module(),
        [](IUnknown** out) {
            CoExtendedConfig* object = nullptr;
            HRESULT hr = CoExtendedConfig::Make(Module(), &object);
            if (SUCCEEDED(hr)) *out = static_cast<ICoExtendedConfig*>(object);
            return hr;
        },
        [](IUnknown* object) { delete static_cast<CoExtendedConfig*>(static_cast<ICoExtendedConfig*>(object)); });
    static com::SingletonClassFactory supportedGames(
        Module(),
        [](IUnknown** out) {
            *out = static_cast<ICoSupportedGames*>(CoSupportedGames::Make(Module()));
            return S_OK;
        },
        // Unloading saves the held statuses (the catalogue's destructor) and drops the catalogue.
        [](IUnknown* object) { delete static_cast<CoSupportedGames*>(static_cast<ICoSupportedGames*>(object)); });
    // Making the finder loads the component's texts; unloading frees them.
    static com::SingletonClassFactory gameFinder(
        Module(),
        [](IUnknown** out) {
            *out = static_cast<ICoGameFinder*>(CoGameFinder::Make(Module()));
            return S_OK;
        },
        [](IUnknown* object) {
            delete static_cast<CoGameFinder*>(static_cast<ICoGameFinder*>(object));
            ReleaseComponentTexts();
        });
    static com::SingletonClassFactory gameConfig(
        Module(),
        [](IUnknown** out) {
            *out = static_cast<ICoGameConfig*>(CoGameConfig::Make(Module()));
            return S_OK;
        },
        [](IUnknown* object) { delete static_cast<CoGameConfig*>(static_cast<ICoGameConfig*>(object)); });
    static const std::vector<ServedClass> classes = {
        {{&CLSID_CoSupportedGames, "Cenrick.CoSupportedGames.1", "Cenrick.CoSupportedGames", "CoSupportedGames Class",
          "Apartment"},
         &supportedGames},
        {{&CLSID_CoAppInfo, "Cenrick.CoAppInfo.1", "Cenrick.CoAppInfo", "CoAppInfo Class", "Apartment"}, &appInfo},
        {{&CLSID_CoExtendedConfig, "Cenrick.CoExtendedConfig.1", "Cenrick.CoExtendedConfig", "CoExtendedConfig Class",
          "Apartment"},
         &extendedConfig},
        {{&CLSID_CoGameFinder, "Cenrick.CoGameFinder.1", "Cenrick.CoGameFinder", "CoGameFinder Class", "Apartment"},
         &gameFinder},
        {{&CLSID_CoGameConfig, "Cenrick.CoGameConfig.1", "Cenrick.CoGameConfig", "CoGameConfig Class", "Apartment"},
         &gameConfig},
    };
    return classes;
}

} // namespace

// The class objects, reached by the export and from inside the library
// (never through a same-named export of another library).
HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    for (const auto& c : Classes()) {
        if (*c.registration.clsid == clsid) {
            // The object is made when its class object is first asked for;
            // a failure is kept and returned by every creation.
            c.factory->EnsureObject();
            return c.factory->QueryInterface(iid, object);
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CreateOwnObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = GetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(nullptr, iid, object);
    factory->Release();
    return hr;
}

} // namespace cenrick

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return cenrick::GetClassObject(clsid, iid, object);
}

extern "C" HRESULT DllCanUnloadNow() { return cenrick::Module().Get() == 0 ? S_OK : S_FALSE; }

namespace {
std::string LibraryPath() { return com::ModulePathOf(&kThisModule); }

HRESULT RegisterTypeLibrary(const std::string& path)
{
    std::string key = "TypeLib\\" + GuidToString(LIBID_CENRICKLib) + "\\1.0";
    auto set = [](const std::string& k, const std::string& value) {
        HKEY h;
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, k.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) !=
            ERROR_SUCCESS)
            return false;
        bool ok = RegSetValueExA(h, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
        RegCloseKey(h);
        return ok;
    };
    bool ok = set(key, "Cenrick 1.0 Type Library") && set(key + "\\0\\linux", path) && set(key + "\\FLAGS", "0");
    return ok ? S_OK : SELFREG_E_TYPELIB;
}
} // namespace

extern "C" HRESULT DllRegisterServer()
{
    std::string path = LibraryPath();
    for (const auto& c : cenrick::Classes()) {
        HRESULT hr = com::RegisterServerClass(c.registration, path);
        if (FAILED(hr)) return hr;
    }
    return RegisterTypeLibrary(path);
}

extern "C" HRESULT DllUnregisterServer()
{
    for (const auto& c : cenrick::Classes()) com::UnregisterServerClass(c.registration);
    com::DeleteKeyTree(HKEY_CLASSES_ROOT, "TypeLib\\" + GuidToString(LIBID_CENRICKLib));
    return S_OK;
}

extern "C" HRESULT DllGetVersionInfo(ModuleVersionInfo** info)
{
    return client::MakeModuleVersionInfo(info, {"Cenrick.dll", "1.0.0.5"});
}

extern "C" void DllReleaseVersionInfo(ModuleVersionInfo* info) { client::FreeModuleVersionInfo(info); }
