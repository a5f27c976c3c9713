// The plug-in library's entry points, the only names it exports (see
// exports.map).
#include "FriendsPlugin/FriendsModule.h"
#include "com/Com.h"

extern "C" {
HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return cordeline::GetClassObject(clsid, iid, object);
}
HRESULT DllCanUnloadNow() { return cordeline::CanUnloadNow(); }
HRESULT DllRegisterServer()
{
    // The address of a function in this library leads to the library's own path, not to that of
    // the program that loaded it.
    return cordeline::RegisterServer(com::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)));
}
HRESULT DllUnregisterServer() { return cordeline::UnregisterServer(); }
HRESULT DllGetVersionInfo(ModuleVersionInfo** info) { return cordeline::GetVersionInfo(info); }
// Takes back what DllGetVersionInfo handed out, so the caller needs no matching allocator.
void DllReleaseVersionInfo(ModuleVersionInfo* info) { client::FreeModuleVersionInfo(info); }
}
