// The client creates the friends plug-in through the component registry, as
// its plug-in list does, and the plug-in works on the program's one copy of
// the process state: the network facade it reaches is the program's.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Brasswick/ModuleVersionInfo.h"
#include "Hearthen/IHost.h"
#include "Limner/Limner.h"
#include "client/CTqNet.h"
#include "com/Com.h"
#include "testsupport/TempFolder.h"
#include "CorvaneBuildPaths.h"

namespace {

// {3FB50047-738F-11D4-A39E-0001023B4289}
constexpr CLSID kFriendsPlugin = {0x3FB50047, 0x738F, 0x11D4, {0xA3, 0x9E, 0x00, 0x01, 0x02, 0x3B, 0x42, 0x89}};

std::set<std::string> NeededOf(const std::string& path)
{
    struct Query {
        std::string path;
        std::set<std::string> needed;
    } query{path, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* q = static_cast<Query*>(data);
            if (!info->dlpi_name || q->path != info->dlpi_name) return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
                const auto* dyn = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                const char* strings = nullptr;
                for (const auto* d = dyn; d->d_tag != DT_NULL; ++d)
                    if (d->d_tag == DT_STRTAB) strings = reinterpret_cast<const char*>(d->d_un.d_ptr);
                for (const auto* d = dyn; strings && d->d_tag != DT_NULL; ++d)
                    if (d->d_tag == DT_NEEDED) q->needed.insert(strings + d->d_un.d_val);
            }
            return 1;
        },
        &query);
    return query.needed;
}

void Register(const char* path)
{
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK) << path;
}

TEST(CordelineLoad, TheClientCreatesThePluginAndItSharesTheNetworkFacade)
{
    testsupport::TempHome home("corvane-cordeline-load");
    Register(CORDELINE_CENRICK);
    Register(CORDELINE_DMPLUGIN);
    Register(CORDELINE_LIBRARY);
    CoInitialize(nullptr);

    IHostEvents* first = nullptr;
    IUnknown* second = nullptr;
    ASSERT_EQ(CoCreateInstance(kFriendsPlugin, nullptr, CLSCTX_INPROC_SERVER, IID_IHostEvents,
                               reinterpret_cast<void**>(&first)),
              S_OK);
    ASSERT_EQ(CoCreateInstance(kFriendsPlugin, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&second)),
              S_OK);
    IUnknown* identity = nullptr;
    ASSERT_EQ(first->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, second);
    identity->Release();

    void* plugin = dlopen(CORDELINE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(plugin, nullptr);
    const std::set<std::string> needed = NeededOf(CORDELINE_LIBRARY);
    for (const char* lib : {"libtqnet_client.so", "libtqnet_connection.so", "libLimner.so", "libOssary.so",
                            "libplatform_win.so", "libplatform_com.so"})
        EXPECT_EQ(needed.count(lib), 1u) << lib;
    // The registry store the plug-in reaches only through the component
    // library (linked as needed, it need not be among the plug-in's own) is
    // the one the program loaded.
    void* registry = dlopen("libplatform_registry.so", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(registry, nullptr) << "the registry store is not loaded";
    if (registry) dlclose(registry);
    // One network facade: the name the plug-in binds is the program's function.
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<const void*>(&TqNetInstance), &info), 0);
    ASSERT_NE(info.dli_sname, nullptr);
    EXPECT_EQ(dlsym(plugin, info.dli_sname), reinterpret_cast<void*>(&TqNetInstance));
    EXPECT_EQ(dlsym(plugin, "_ZN9cordeline12StartLibraryEv"), nullptr);

    // The plug-in's start-up loaded its language file into its module.
    auto getVersion = reinterpret_cast<HRESULT (*)(ModuleVersionInfo**)>(dlsym(plugin, "DllGetVersionInfo"));
    auto release = reinterpret_cast<void (*)(ModuleVersionInfo*)>(dlsym(plugin, "DllReleaseVersionInfo"));
    ASSERT_NE(getVersion, nullptr);
    ASSERT_NE(release, nullptr);
    ModuleVersionInfo* version = nullptr;
    ASSERT_EQ(getVersion(&version), S_OK);
    EXPECT_STREQ(version->szFileName, "Cordeline.dll");
    EXPECT_STREQ(version->szFileVersion, "1.0.0.7");
    release(version);
    release(nullptr);

    auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(plugin, "DllCanUnloadNow"));
    EXPECT_EQ(canUnload(), S_FALSE);
    first->Release();
    second->Release();
    EXPECT_EQ(canUnload(), S_OK);
    dlclose(plugin);
    CoUninitialize();
}

} // namespace
