// A program that links two component modules at once (the ping and the host
// module, in that order): each module's DllRegisterServer, looked up in its
// own file, registers that file for its own class, never the other's.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "CorvaneBuildPaths.h"
#include "Echolt/IPing.h"
#include "Hearthen/IHost.h"
#include "registry/Registry.h"
#include "testsupport/TempFolder.h"

namespace {

std::string ClassesValue(const std::string& path)
{
    HKEY k;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "(no key)";
    char buf[4096];
    DWORD n = sizeof buf;
    LONG r = RegQueryValueExA(k, "", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &n);
    RegCloseKey(k);
    return r == ERROR_SUCCESS ? std::string(buf) : "(no value)";
}

std::string Real(const char* path)
{
    char real[PATH_MAX];
    return realpath(path, real) ? std::string(real) : std::string(path);
}

TEST(TwoLinkedModules, EachRegistersItsOwnFileForItsOwnClass)
{
    testsupport::TempHome home("corvane-two-modules");
    struct Row {
        const char* file;
        CLSID clsid;
        const char* exported; // an entry point every module has
    } rows[] = {
        {TWO_MODULES_ECHOLT, CLSID_Ping, "DllRegisterServer"},
        {TWO_MODULES_HEARTHEN, CLSID_Host, "DllRegisterServer"},
    };
    for (const Row& r : rows) {
        // Both are linked into this program: already loaded.
        void* module = dlopen(r.file, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(module, nullptr) << r.file << ": " << dlerror();
        auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(module, r.exported));
        ASSERT_NE(reg, nullptr) << r.file;
        ASSERT_EQ(reg(), S_OK) << r.file;
        EXPECT_EQ(ClassesValue("CLSID\\" + GuidToString(r.clsid) + "\\InprocServer32"), Real(r.file));
        dlclose(module);
    }
}

// Only the entry points leave a module: its own classes and functions stay
// inside, so that no other module's code can bind to them (or they to its).
TEST(TwoLinkedModules, AModuleExportsItsEntryPointsOnly)
{
    struct Row {
        const char* file;
        const char* hidden; // a function of the module's own
    } rows[] = {
        {TWO_MODULES_ECHOLT, "_ZN6echolt6ModuleEv"},
        {TWO_MODULES_HEARTHEN, "_ZN8hearthen6ModuleEv"},
    };
    for (const Row& r : rows) {
        void* module = dlopen(r.file, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(module, nullptr) << r.file;
        for (const char* name : {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer",
                                 "DllGetVersionInfo", "DllReleaseVersionInfo"})
            EXPECT_NE(dlsym(module, name), nullptr) << r.file << " " << name;
        EXPECT_EQ(dlsym(module, r.hidden), nullptr) << r.file << " " << r.hidden;
        dlclose(module);
    }
}

} // namespace
