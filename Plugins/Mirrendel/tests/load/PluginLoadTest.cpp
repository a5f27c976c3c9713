// The client loads the lobby plug-in through its plug-in list, as the game's
// "-l +sg Kelvra" asks, and the plug-in works on the program's one copy of
// the process state: its window is in the program's window tree and its
// dialog table, and the state holders it reaches resolve to the same
// functions as the program's.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../LobbyTestSupport.h"
#include "Limner/Limner.h"
#include "Limner/StatusPopup.h"
#include "Limner/VoDialog.h"
#include "Mirrendel/MirrendelIds.h"
#include "client/CTqNet.h"
#include "DmCore/PluginList.h"
#include "Hearthen/IHost.h"
#include "testsupport/WindowDriver.h"

namespace {

// The DT_NEEDED names of a loaded library, read from its dynamic section.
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

class PluginLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lobbytest::RegisterAll();
        CoInitialize(nullptr);
        ASSERT_EQ(CoCreateInstance(CLSID_Host, nullptr, CLSCTX_INPROC_SERVER, IID_IHost,
                                   reinterpret_cast<void**>(&host_)),
                  S_OK);
        current_ = this;
        main_ = CreateHeadlessWindow(&DefWindowProcA, "main");
        bar_ = CreateHeadlessWindow(&BarProc, "bar");
        std::ofstream(folder_.path + "/DmPlugins.xml")
            << R"(<DmPluginsFile><plugins><plugin cmdlineswitch="l" name="Game Lobby" )"
            << R"(guid="{F70F8A55-C490-11D4-9770-0050046C5995}" menuitem="true"/></plugins></DmPluginsFile>)";
        tables_ = std::make_unique<CPluginTables>(CString(folder_.path + "/"));
        tables_->LoadPluginList();
        CPluginTables::Links links;
        links.buttonBar = bar_;
        links.mainWindow = main_;
        links.host = host_;
        links.logOff = [] {};
        links.hasMainWindow = [] { return true; };
        links.setMainCommandLine = [](const CString&) {};
        tables_->SetLinks(links);
    }
    void TearDown() override
    {
        {
            lobbytest::ClockMover clock; // the lobby's pause after its window goes
            tables_.reset();
        }
        DestroyWindow(bar_);
        DestroyWindow(main_);
        if (host_) host_->Release();
        current_ = nullptr;
        CoUninitialize();
    }
    static LRESULT BarProc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (current_ && current_->tables_ && m == PluginMessages().pluginLoaded) {
            ++current_->loaded_;
            return current_->tables_->OnPluginLoaded(w, l);
        }
        return DefWindowProcA(h, m, w, l);
    }
    HWND LobbyWindow()
    {
        HWND window = nullptr;
        EXPECT_EQ(host_->Fire_Event(&CLSID_CoMirrendel, 8, reinterpret_cast<LONG_PTR*>(&window), nullptr), S_OK);
        return window;
    }

    static inline PluginLoadTest* current_ = nullptr;
    testsupport::TempFolder folder_;
    testsupport::WindowDriver driver_;
    IHost* host_ = nullptr;
    HWND main_ = nullptr, bar_ = nullptr;
    std::unique_ptr<CPluginTables> tables_;
    int loaded_ = 0;
};

TEST_F(PluginLoadTest, TheLobbyLoadsThroughThePluginListAndSharesTheProgramsState)
{
    ASSERT_EQ(tables_->BuildPluginTable(), 1);
    tables_->StartLoaderThread();
    tables_->SetCommandLine("\"C:\\Games\\Vantor.exe\" -l +sg \"Kelvra\"");
    tables_->OnProcessCommandLine(1, nullptr);
    for (int i = 0; i < 2000 && loaded_ < 1; ++i) {
        driver_.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(loaded_, 1);
    const CPluginInfo* lobby = tables_->PluginByClsid("{F70F8A55-C490-11D4-9770-0050046C5995}");
    ASSERT_NE(lobby, nullptr);
    EXPECT_TRUE(lobby->m_bCreated);

    // One window tree, one dialog table, one set of widget modules: the
    // plug-in's window is the program's to see, skinned with the lobby's texts.
    const HWND window = LobbyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_NE(VoDialog::FromHandle(window), nullptr);
    char caption[64] = {};
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "Game Lobby");

    // The state holders: the plug-in links the shared libraries that hold
    // them, and each name it reaches is the program's own function.
    void* plugin = dlopen(MIRRENDEL_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(plugin, nullptr);
    const std::set<std::string> needed = NeededOf(MIRRENDEL_LIBRARY);
    for (const char* lib : {"libtqnet_client.so", "libtqnet_connection.so", "libLimner.so", "libPictrel.so",
                            "libplatform_win.so", "libplatform_registry.so", "libplatform_com.so", "libOssary.so"})
        EXPECT_EQ(needed.count(lib), 1u) << lib;
    const void* holders[] = {
        reinterpret_cast<const void*>(&TqNetInstance),          // the network facade
        reinterpret_cast<const void*>(&GetStatusPopupManager),  // the popup manager
        reinterpret_cast<const void*>(&GetImgBroker),           // the picture broker
        reinterpret_cast<const void*>(&GetTranslator),          // the widget modules
        reinterpret_cast<const void*>(&IsWindow),               // the window tree
        reinterpret_cast<const void*>(&RegOpenKeyExA),          // the registry store
        reinterpret_cast<const void*>(&CoCreateInstance),       // the component registry
    };
    for (const void* holder : holders) {
        Dl_info info{};
        ASSERT_NE(dladdr(holder, &info), 0);
        ASSERT_NE(info.dli_sname, nullptr);
        EXPECT_NE(std::string(info.dli_fname).find(".so"), std::string::npos) << info.dli_sname << " is not shared";
        EXPECT_EQ(dlsym(plugin, info.dli_sname), holder) << info.dli_sname;
    }
    // It exports its entry points and nothing of its own classes.
    EXPECT_NE(dlsym(plugin, "DllGetClassObject"), nullptr);
    EXPECT_NE(dlsym(plugin, "DllGetVersionInfo"), nullptr);
    EXPECT_EQ(dlsym(plugin, "_ZN9mirrendel12StartLibraryEv"), nullptr);
    EXPECT_EQ(dlsym(plugin, "_ZN12CDialogLobbyC2Ev"), nullptr);
    dlclose(plugin);

    // The lobby's window goes when the client stops it.
    {
        lobbytest::ClockMover clock;
        tables_->OnPluginClosed(reinterpret_cast<WPARAM>(&lobby->m_clsid), 0);
    }
    EXPECT_FALSE(lobby->m_bCreated);
    EXPECT_FALSE(IsWindow(window));
}

} // namespace
