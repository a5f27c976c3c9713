// The client loads the lobby plug-in through its plug-in list, as the game's
// "-l +sg Kelvra" asks, and the plug-in works on the program's one copy of
// the process state: its window is in the program's window tree and its
// dialog table, and the state holders it reaches resolve to the same
// functions as the program's. With the friends plug-in loaded beside it,
// the two reach each other through the client's one host.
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

// {3FB50047-738F-11D4-A39E-0001023B4289} "Cordeline.CoFriendsPlugin"
constexpr CLSID kFriendsPlugin = {0x3FB50047, 0x738F, 0x11D4, {0xA3, 0x9E, 0x00, 0x01, 0x02, 0x3B, 0x42, 0x89}};

// The client's host, made as the inner object of this recorder: every
// Fire_Event that reaches it is written down (addressee, number, and for
// event 8 the window handle that came back) once it has gone on.
class RecordingHost final : public IHost {
public:
    struct Call {
        CLSID destination;
        UINT event;
        HWND answer;
    };
    std::vector<Call> calls;

    static RecordingHost* Make()
    {
        auto* recorder = new RecordingHost;
        if (FAILED(CoCreateInstance(CLSID_Host, recorder, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                    reinterpret_cast<void**>(&recorder->inner_))) ||
            FAILED(recorder->inner_->QueryInterface(IID_IHost, reinterpret_cast<void**>(&recorder->host_)))) {
            recorder->Release();
            return nullptr;
        }
        recorder->Release(); // the inner's IHost counted on this object
        return recorder;
    }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IHost) {
            *out = static_cast<IHost*>(this);
            AddRef();
            return S_OK;
        }
        return inner_ ? inner_->QueryInterface(iid, out) : E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG n = --refs_;
        if (n == 0) {
            refs_ = 1; // the inner's going may call back on this object
            if (inner_) inner_->Release();
            delete this;
        }
        return n;
    }
    HRESULT EnumCategoryPlugins(const GUID* catId, HostClassList* list) override
    {
        return host_->EnumCategoryPlugins(catId, list);
    }
    HRESULT Fire_Event(const CLSID* destClsID, UINT uiEventID, LONG_PTR* plParam, LONG_PTR* plParam2) override
    {
        const HRESULT hr = host_->Fire_Event(destClsID, uiEventID, plParam, plParam2);
        HWND answer = uiEventID == 8 && plParam ? *reinterpret_cast<HWND*>(plParam) : nullptr;
        calls.push_back({destClsID ? *destClsID : CLSID{}, uiEventID, answer});
        return hr;
    }
    HRESULT Fire_PTM_Event(const CLSID* destClsID, UINT uiEventID, LONG_PTR* plParam, LONG_PTR* plParam2) override
    {
        return host_->Fire_PTM_Event(destClsID, uiEventID, plParam, plParam2);
    }
    HRESULT GetConnectionCount(LONG* count) override { return host_->GetConnectionCount(count); }

private:
    RecordingHost() = default;
    ~RecordingHost() = default;
    ULONG refs_ = 1;
    IUnknown* inner_ = nullptr;
    IHost* host_ = nullptr; // the inner's, no reference of its own
};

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
        ListPlugins(R"(<plugin cmdlineswitch="l" name="Game Lobby" )"
                    R"(guid="{F70F8A55-C490-11D4-9770-0050046C5995}" menuitem="true"/>)");
    }
    // The client's plug-in list file with these entries, read into new tables.
    void ListPlugins(const std::string& entries)
    {
        tables_.reset();
        std::ofstream(folder_.path + "/DmPlugins.xml")
            << "<DmPluginsFile><plugins>" << entries << "</plugins></DmPluginsFile>";
        tables_ = std::make_unique<CPluginTables>(CString(folder_.path + "/"));
        tables_->LoadPluginList();
        CPluginTables::Links links;
        links.buttonBar = bar_;
        links.mainWindow = main_;
        links.host = host_;
        parent_.m_hWnd = main_;
        links.parent = &parent_;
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
        parent_.m_hWnd = nullptr; // the window is this test's, not the object's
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
    HWND LobbyWindow() { return PluginWindow(CLSID_CoMirrendel); }
    HWND PluginWindow(const CLSID& plugin)
    {
        HWND window = nullptr;
        EXPECT_EQ(host_->Fire_Event(&plugin, 8, reinterpret_cast<LONG_PTR*>(&window), nullptr), S_OK);
        return window;
    }
    // Hands the client's command line to the tables and waits for the
    // loader thread to have created this many plug-ins in all.
    void RunCommandLine(const char* line, int loaded)
    {
        tables_->SetCommandLine(line);
        tables_->OnProcessCommandLine(1, nullptr);
        for (int i = 0; i < 2000 && loaded_ < loaded; ++i) {
            driver_.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(loaded_, loaded);
    }

    static inline PluginLoadTest* current_ = nullptr;
    testsupport::TempFolder folder_;
    testsupport::WindowDriver driver_;
    IHost* host_ = nullptr;
    HWND main_ = nullptr, bar_ = nullptr;
    CWnd parent_; // the main window as the plug-ins' parent
    std::unique_ptr<CPluginTables> tables_;
    int loaded_ = 0;
};

TEST_F(PluginLoadTest, TheLobbyLoadsThroughThePluginListAndSharesTheProgramsState)
{
    ASSERT_EQ(tables_->BuildPluginTable(), 1);
    tables_->StartLoaderThread();
    ASSERT_NO_FATAL_FAILURE(RunCommandLine("\"C:\\Games\\Vantor.exe\" -l +sg \"Kelvra\"", 1));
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

// The friends plug-in started after the lobby asks for the lobby's window at
// its start (to snap to it) through the host its link connected it to, the
// client's: the lobby answers and takes the snap request.
TEST_F(PluginLoadTest, TheFriendsPluginReachesTheLobbyThroughTheClientsHost)
{
    lobbytest::RegisterServer(MIRRENDEL_CORDELINE);
    RecordingHost* recorder = RecordingHost::Make();
    ASSERT_NE(recorder, nullptr);
    host_->Release();
    host_ = recorder;
    ListPlugins(R"(<plugin cmdlineswitch="l" name="Game Lobby" )"
                R"(guid="{F70F8A55-C490-11D4-9770-0050046C5995}" menuitem="true"/>)"
                R"(<plugin cmdlineswitch="f" name="Friends list plugin" )"
                R"(guid="{3FB50047-738F-11D4-A39E-0001023B4289}"/>)");
    ASSERT_EQ(tables_->BuildPluginTable(), 1);
    ASSERT_NE(tables_->PluginByClsid("{3FB50047-738F-11D4-A39E-0001023B4289}"), nullptr);
    tables_->StartLoaderThread();
    ASSERT_NO_FATAL_FAILURE(RunCommandLine("\"C:\\Games\\Vantor.exe\" -l +sg \"Kelvra\"", 1));
    const HWND lobby = LobbyWindow();
    ASSERT_TRUE(IsWindow(lobby));

    recorder->calls.clear();
    ASSERT_NO_FATAL_FAILURE(RunCommandLine("\"C:\\Games\\Vantor.exe\" -f", 2));
    driver_.Pump();
    const HWND friends = PluginWindow(kFriendsPlugin);
    ASSERT_TRUE(IsWindow(friends));
    // Calls are written down as they return, so what a call caused comes
    // before it. Showing the friends plug-in the client addresses only it
    // (and all): event 8 at the lobby is the friends plug-in's own request,
    // made while its window is made (inside the client's event 9).
    const auto& calls = recorder->calls;
    auto at = [&](const CLSID& destination, UINT event, size_t from) {
        for (size_t i = from; i < calls.size(); ++i)
            if (calls[i].destination == destination && calls[i].event == event) return i;
        return calls.size();
    };
    const size_t request = at(CLSID_CoMirrendel, 8, 0);
    const size_t create = at(kFriendsPlugin, 9, 0);
    ASSERT_LT(request, calls.size());
    ASSERT_LT(create, calls.size());
    EXPECT_LT(request, create);
    EXPECT_EQ(calls[request].answer, lobby);
    // The snap request that follows reaches the lobby, which asks for the
    // friends window to pin it, still inside the friends window's making.
    const size_t pin = at(kFriendsPlugin, 8, request);
    ASSERT_LT(pin, create);
    EXPECT_EQ(calls[pin].answer, friends);
    EXPECT_TRUE(IsWindowVisible(friends));

    {
        lobbytest::ClockMover clock;
        tables_->OnPluginClosed(reinterpret_cast<WPARAM>(&kFriendsPlugin), 0);
        tables_->OnPluginClosed(reinterpret_cast<WPARAM>(&CLSID_CoMirrendel), 0);
    }
    EXPECT_FALSE(IsWindow(friends));
    EXPECT_FALSE(IsWindow(lobby));
}

} // namespace
