#include "Carrisk/CarriskModule.h"

#include "Carrisk/Transfer.h"
#include "com/ComServer.h"
#include "registry/Registry.h"

namespace {
// The module's file is named by an address inside it that nothing else can
// stand in for: an exported entry point's address may resolve to another
// module's of the same name.
const char kThisModule = 0;
} // namespace

namespace carrisk {
com::ModuleCount& Module()
{
    static com::ModuleCount count;
    return count;
}

namespace {
com::InstanceClassFactory& Factory()
{
    static com::InstanceClassFactory factory(Module(), &Transfer::Create);
    return factory;
}
const com::ClassRegistration kTransfer = {&CLSID_Transfer, "Carrisk.Transfer.1", "Carrisk.Transfer", "Transfer Class", "Apartment"};
} // namespace
} // namespace carrisk

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_Transfer)) return CLASS_E_CLASSNOTAVAILABLE;
    return carrisk::Factory().QueryInterface(iid, object);
}

extern "C" HRESULT DllCanUnloadNow() { return carrisk::Module().Get() == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT DllRegisterServer()
{
    std::string path = com::ModulePathOf(&kThisModule);
    HRESULT hr = com::RegisterServerClass(carrisk::kTransfer, path);
    if (FAILED(hr)) return hr;
    hr = com::RegisterTypeLibrary(LIBID_CARRISKLib, "Carrisk 1.0 Type Library", path);
    if (FAILED(hr)) return hr;
    return com::SetClassesValue("CLSID\\" + GuidToString(CLSID_Transfer) + "\\TypeLib", "",
                                GuidToString(LIBID_CARRISKLib))
               ? S_OK
               : SELFREG_E_CLASS;
}

extern "C" HRESULT DllUnregisterServer()
{
    com::UnregisterServerClass(carrisk::kTransfer);
    com::DeleteKeyTree(HKEY_CLASSES_ROOT, "TypeLib\\" + GuidToString(LIBID_CARRISKLib));
    return S_OK;
}

extern "C" HRESULT DllGetVersionInfo(ModuleVersionInfo** info)
{
    return client::MakeModuleVersionInfo(info, {"Carrisk.dll", "1.0.0.3"});
}

extern "C" void DllReleaseVersionInfo(ModuleVersionInfo* info) { client::FreeModuleVersionInfo(info); }
