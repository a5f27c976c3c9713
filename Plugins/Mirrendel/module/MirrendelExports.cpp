// The plug-in library's entry points, the only names it exports (see
// exports.map): the client has classes of the same names as the lobby's.
#include "Mirrendel/MirrendelModule.h"
#include "com/Com.h"

extern "C" {
HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return mirrendel::GetClassObject(clsid, iid, object);
}
HRESULT DllCanUnloadNow() { return mirrendel::CanUnloadNow(); }
HRESULT DllRegisterServer()
{
    return mirrendel::RegisterServer(com::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)));
}
HRESULT DllUnregisterServer() { return mirrendel::UnregisterServer(); }
HRESULT DllGetVersionInfo(ModuleVersionInfo** info) { return mirrendel::GetVersionInfo(info); }
void DllReleaseVersionInfo(ModuleVersionInfo* info) { client::FreeModuleVersionInfo(info); }
}
