#include "Echolt/EcholtModule.h"

#include "Echolt/CPing.h"
#include "com/ComServer.h"
#include "registry/Registry.h"

namespace {
// The module's file is named by an address inside it that nothing else can
// stand in for: an exported entry point's address may resolve to another
// module's of the same name.
const char kThisModule = 0;
} // namespace

namespace echolt {
com::ModuleCount& Module()
{
    static com::ModuleCount count;
    return count;
}

namespace {
com::InstanceClassFactory& Factory()
{
    static com::InstanceClassFactory factory(Module(), &CPing::Create);
    return factory;
}
const com::ClassRegistration kPing = {&CLSID_Ping, "Echolt.Ping.1", "Echolt.Ping", "Ping Class", "Apartment"};
} // namespace
} // namespace echolt

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_Ping)) return CLASS_E_CLASSNOTAVAILABLE;
    return echolt::Factory().QueryInterface(iid, object);
}

extern "C" HRESULT DllCanUnloadNow() { return echolt::Module().Get() == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT DllRegisterServer()
{
    std::string path = com::ModulePathOf(&kThisModule);
    HRESULT hr = com::RegisterServerClass(echolt::kPing, path);
    if (FAILED(hr)) return hr;
    hr = com::RegisterTypeLibrary(LIBID_ECHOLTLib, "Echolt 1.0 Type Library", path);
    if (FAILED(hr)) return hr;
    if (!com::SetClassesValue("CLSID\\" + GuidToString(CLSID_Ping) + "\\TypeLib", "",
                              GuidToString(LIBID_ECHOLTLib)))
        return SELFREG_E_CLASS;
    // The empty "Programmable" key, made anew with the class key.
    return com::SetClassesValue("CLSID\\" + GuidToString(CLSID_Ping) + "\\Programmable", "", "") ? S_OK
                                                                                                    : SELFREG_E_CLASS;
}

extern "C" HRESULT DllUnregisterServer()
{
    com::UnregisterServerClass(echolt::kPing);
    com::DeleteKeyTree(HKEY_CLASSES_ROOT, "TypeLib\\" + GuidToString(LIBID_ECHOLTLib));
    return S_OK;
}

extern "C" HRESULT DllGetVersionInfo(ModuleVersionInfo** info)
{
    return client::MakeModuleVersionInfo(info, {"Echolt.dll", "1.0.0.5"});
}

extern "C" void DllReleaseVersionInfo(ModuleVersionInfo* info) { client::FreeModuleVersionInfo(info); }
