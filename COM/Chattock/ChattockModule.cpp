#include "Chattock/ChattockModule.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Chattock/CoIrc.h"
#include "com/ComServer.h"
#include "registry/Registry.h"

namespace {
// The module's file is named by an address inside it that nothing else can
// stand in for: an exported entry point's address may resolve to another
// module's of the same name.
const char kThisModule = 0;
} // namespace

namespace chattock {
com::ModuleCount& Module()
{
    static com::ModuleCount count;
    return count;
}

namespace {
com::InstanceClassFactory& Factory()
{
    static com::InstanceClassFactory factory(Module(), &CoIrc::Create);
    return factory;
}
const com::ClassRegistration kCoIrc = {&CLSID_CoIrc, "Chattock.CoIrc.1", "Chattock.CoIrc", "CoIrc Class",
                                       "Apartment"};
struct LinkedModule {
    const char* name;
    int version;
};
constexpr LinkedModule kLinked[] = {
    {"libtqchat", 1026}, {"libtqconnect", 1023}, {"libtqsocket", 1023}, {"libtqutility", 1022}};
} // namespace

std::string ModuleListText()
{
    constexpr size_t count = sizeof kLinked / sizeof kLinked[0];
    const size_t reserved = count ? 70 * count + 150 : 180;
    std::string list = "--- Begin Module Version Output ---\r\n\r\n";
    for (const auto& m : kLinked) {
        char line[128];
        std::snprintf(line, sizeof line, " - library: %s  -> version: %d\r\n", m.name, m.version);
        list += line;
    }
    list += "\r\n--- End Module Version Output ---\r\n";
    if (list.size() > reserved) list.resize(reserved);
    return "\r\n\r\n" + list;
}
} // namespace chattock

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_CoIrc)) return CLASS_E_CLASSNOTAVAILABLE;
    return chattock::Factory().QueryInterface(iid, object);
}

extern "C" HRESULT DllCanUnloadNow() { return chattock::Module().Get() == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT DllRegisterServer()
{
    std::string path = com::ModulePathOf(&kThisModule);
    HRESULT hr = com::RegisterServerClass(chattock::kCoIrc, path);
    if (FAILED(hr)) return hr;
    hr = com::RegisterTypeLibrary(LIBID_CHATTOCKLib, "Chattock 1.0 Type Library", path);
    if (FAILED(hr)) return hr;
    return com::SetClassesValue("CLSID\\" + GuidToString(CLSID_CoIrc) + "\\TypeLib", "",
                                GuidToString(LIBID_CHATTOCKLib))
               ? S_OK
               : SELFREG_E_CLASS;
}

extern "C" HRESULT DllUnregisterServer()
{
    com::UnregisterServerClass(chattock::kCoIrc);
    com::DeleteKeyTree(HKEY_CLASSES_ROOT, "TypeLib\\" + GuidToString(LIBID_CHATTOCKLib));
    return S_OK;
}

extern "C" HRESULT DllGetVersionInfo(ModuleVersionInfo** info)
{
    HRESULT hr = client::MakeModuleVersionInfo(info, {"Chattock.dll", "1.0.0.3"});
    if (FAILED(hr)) return hr;
    std::string text = chattock::ModuleListText();
    // Four characters more than the list needs, as the readers expect.
    char* ext = static_cast<char*>(std::calloc(text.size() + 4, 1));
    if (!ext) {
        client::FreeModuleVersionInfo(*info);
        *info = nullptr;
        return E_OUTOFMEMORY;
    }
    std::memcpy(ext, text.data(), text.size());
    (*info)->pszExtendedInfo = ext;
    return S_OK;
}

extern "C" void DllReleaseVersionInfo(ModuleVersionInfo* info) { client::FreeModuleVersionInfo(info); }
