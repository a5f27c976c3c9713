#include "Hearthen/HearthenModule.h"

#include "Hearthen/Host.h"
#include "com/ComServer.h"
#include "registry/Registry.h"

namespace {
// The module's file is named by an address inside it that nothing else can
// stand in for: an exported entry point's address may resolve to another
// module's of the same name.
const char kThisModule = 0;
} // namespace

namespace hearthen {
com::ModuleCount& Module()
{
    static com::ModuleCount count;
    return count;
}

namespace {
com::InstanceClassFactory& Factory()
{
    static com::InstanceClassFactory factory(Module(), &Host::Create);
    return factory;
}
const com::ClassRegistration kHost = {&CLSID_Host, "Hearthen.Host.1", "Hearthen.Host", "Host Class", "Apartment"};
} // namespace
} // namespace hearthen

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_Host)) return CLASS_E_CLASSNOTAVAILABLE;
    return hearthen::Factory().QueryInterface(iid, object);
}

extern "C" HRESULT DllCanUnloadNow() { return hearthen::Module().Get() == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT DllRegisterServer()
{
    std::string path = com::ModulePathOf(&kThisModule);
    HRESULT hr = com::RegisterServerClass(hearthen::kHost, path);
    if (FAILED(hr)) return hr;
    hr = com::RegisterTypeLibrary(LIBID_HEARTHENLib, "Hearthen 1.0 Type Library", path);
    if (FAILED(hr)) return hr;
    if (!com::SetClassesValue("CLSID\\" + GuidToString(CLSID_Host) + "\\TypeLib", "",
                              GuidToString(LIBID_HEARTHENLib)))
        return SELFREG_E_CLASS;
    // The plug-in category is shared with every plug-in: never removed.
    return com::SetClassesValue("Component Categories\\" + GuidToString(CATID_DunmerePlugins), "409",
                                "Dunmere Plugin Components")
               ? S_OK
               : SELFREG_E_CLASS;
}

extern "C" HRESULT DllUnregisterServer()
{
    com::UnregisterServerClass(hearthen::kHost);
    com::DeleteKeyTree(HKEY_CLASSES_ROOT, "TypeLib\\" + GuidToString(LIBID_HEARTHENLib));
    return S_OK;
}

extern "C" HRESULT DllGetVersionInfo(ModuleVersionInfo** info)
{
    return client::MakeModuleVersionInfo(info, {"Hearthen.dll", "1.0.0.2"});
}

extern "C" void DllReleaseVersionInfo(ModuleVersionInfo* info) { client::FreeModuleVersionInfo(info); }
