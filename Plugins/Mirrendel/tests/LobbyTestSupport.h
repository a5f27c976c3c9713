// What the lobby's tests share: one home for the configuration component
// (it keeps the profile folder it found first), the registered servers, and
// a thread that moves the window layer's manual clock while a test waits on
// it from the window thread (event 10's pause).
#pragma once

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Hearthen/IHost.h"
#include "Limner/Limner.h"
#include "Mirrendel/MirrendelModule.h"
#include "Ossary/CMessage.h"
#include "com/Com.h"
#include "com/ConnectionPoint.h"
#include "registry/Registry.h"
#include "testsupport/TempFolder.h"
#include "win/WindowClass.h"
#include "win/WindowTree.h"
#include "CorvaneBuildPaths.h"

namespace lobbytest {

struct Bstr {
    explicit Bstr(const char* text) : b(com::AllocBstrFromAnsi(text)) {}
    ~Bstr() { SysFreeString(b); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR b;
};

// The requests of one class among those a request sink caught.
template <class T>
std::vector<T*> SentOf(const std::vector<std::unique_ptr<CMessage>>& sent)
{
    std::vector<T*> out;
    for (const auto& m : sent)
        if (auto* t = dynamic_cast<T*>(m.get())) out.push_back(t);
    return out;
}

inline std::string Translated(const char* key)
{
    return static_cast<const char*>(GetTranslator(mirrendel::ResourceModule())->Lookup(key));
}

inline std::string SharedHome()
{
    static testsupport::TempHome home("corvane-lobby");
    return home.path;
}

inline void RegisterServer(const char* path)
{
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << path << ": " << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK) << path;
}

inline void RegisterAll()
{
    SharedHome();
    RegisterServer(MIRRENDEL_CENRICK);
    RegisterServer(MIRRENDEL_HEARTHEN);
    RegisterServer(MIRRENDEL_DMPLUGIN);
    RegisterServer(MIRRENDEL_LIBRARY);
    // The games catalogue is read once a process, so its games are there
    // before anything reads it: "SOLO" (a game with its own program) and
    // Kelvra with a room type and a separate product.
    static const bool catalogue = [] {
        CoInitialize(nullptr);
        ICoAppInfo* app = nullptr;
        BSTR root = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo,
                                       reinterpret_cast<void**>(&app)))) {
            app->GetAppUserProfilePath(&root);
            app->Release();
        }
        const std::string folder = (root ? com::AnsiFromBstr(root) : std::string()) + "Core";
        SysFreeString(root);
        CoUninitialize();
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/Games.ini", std::ios::binary)
            << "[Games]\nGame1=SOLO\nGame30=KELVRA\nGame31=KELVRA_CTF\nGame32=KELVRA_ARENA\nGame40=SKIRMISH\n"
               "Game50=LINKPEER\nGame51=LINKPIPE\n\n"
               "[Game-SOLO]\nPrettyName=Solo Run\nGameType=3rdPartyExe\nExeName=solo.exe\n\n"
               // The room window's game, a room type of it and a separate product.
               "[Game-KELVRA]\nPrettyName=Kelvra\nId=30\nGameType=HybridExe\nGameArenaMode=Open\nExeName=kelvra\n"
               "MinPlayers=2\nMaxPlayers=8\n\n"
               "[Game-KELVRA_CTF]\nPrettyName=Kelvra: Capture\nId=31\nParentId=30\nGameType=HybridExe\n\n"
               "[Game-KELVRA_ARENA]\nPrettyName=Kelvra Arena\nId=32\nParentId=30\nGameType=HybridExe\n"
               "GameArenaMode=Close\nExeName=kelvra_arena\n\n"
               // A DirectPlay game: the DirectPlay room's tests start the fake application registered under it.
               "[Game-SKIRMISH]\nPrettyName=Skirmish\nId=40\nGameType=DirectPlay\nMinPlayers=2\nMaxPlayers=8\n"
               "DPGUID={5E1A0C11-2B3D-4E5F-8A9B-0C1D2E3F4A5B}\n\n"
               // Publisher-SDK games played by the fake game linkpeer, over each link.
               "[Game-LINKPEER]\nPrettyName=Link Peer\nId=50\nGameType=Oberane\nLinkVersion=1.0\n"
               "CommandLine=--name LINKPEER --state done --exit 0\nGameRoomTypes=5,6\nMaxPlayers=8\n\n"
               "[Game-LINKPIPE]\nPrettyName=Link Pipe\nId=51\nGameType=Oberane\nLinkVersion=2.0\n"
               "CommandLine=--link pipe --name LINKPIPE --exit 0\nGameRoomTypes=6\nMaxPlayers=8\n";
        return true;
    }();
    (void)catalogue;
}

// The lobby's library started as the program starts it, with the two
// configuration objects the lobby reads and the named user logged in.
// The place a closed lobby left under the profile's root: a lobby closed
// maximised by one test would open the next one maximised.
inline void ForgetLobbyPlace(ICoAppInfo* app)
{
    BSTR text = nullptr;
    if (FAILED(app->GetAppUserProfilePath(&text)) || !text) return;
    const std::string root = com::AnsiFromBstr(text);
    SysFreeString(text);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, root.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, "DPLobbyWndPlacement");
    RegCloseKey(key);
}

inline void StartForUser(const char* user, ICoAppInfo** app, ICoExtendedConfig** config)
{
    RegisterAll();
    CoInitialize(nullptr);
    ASSERT_EQ(mirrendel::StartLibrary(), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo,
                               reinterpret_cast<void**>(app)),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_CoExtendedConfig, nullptr, CLSCTX_INPROC_SERVER, IID_ICoExtendedConfig,
                               reinterpret_cast<void**>(config)),
              S_OK);
    Bstr name(user);
    (*app)->SetCurrentUser(name.b);
    ForgetLobbyPlace(*app);
}

// The client's button bar and main window as the lobby finds them (by class
// name): each class is registered once per process, so its procedure hands
// the messages to whatever the running test set.
using ClientProc = std::function<void(HWND window, UINT message, WPARAM wParam, LPARAM lParam)>;
inline ClientProc& ClientWindowsProc()
{
    static ClientProc proc;
    return proc;
}
inline HWND MakeClientWindow(const char* className)
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        for (const char* name : {"DmButtonbar v4", "DmMain v4"}) {
            WNDCLASSEXA wc{};
            wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                if (ClientWindowsProc()) ClientWindowsProc()(h, m, w, l);
                return DefWindowProcA(h, m, w, l);
            };
            wc.lpszClassName = name;
            RegisterClassExA(&wc);
        }
    }
    return CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// Advances the manual clock by 10 ms every millisecond while it lives.
class ClockMover {
public:
    ClockMover()
        : thread_([this] {
              while (!stop_) {
                  win::AdvanceClock(10);
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~ClockMover()
    {
        stop_ = true;
        thread_.join();
    }
    ClockMover(const ClockMover&) = delete;
    ClockMover& operator=(const ClockMover&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A plug-in stand-in that the test owns: host references do not count.
struct TestPluginSink : IHostEvents {
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IHostEvents) {
            *out = static_cast<IHostEvents*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT OnPTMEvent(UINT, LONG_PTR*) override { return S_FALSE; }
};

// A new host with one plug-in on it that writes down the broadcasts it hears
// (number and first parameter), as the friends list hears the room's status.
class ListeningHost final : public TestPluginSink {
public:
    ListeningHost()
    {
        if (FAILED(CoCreateInstance(CLSID_Host, nullptr, CLSCTX_INPROC_SERVER, IID_IHost,
                                    reinterpret_cast<void**>(&host))))
            return;
        IConnectionPointContainer* container = nullptr;
        if (SUCCEEDED(host->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
            if (SUCCEEDED(container->FindConnectionPoint(IID_IHostEvents, &point_))) point_->Advise(this, &cookie_);
            container->Release();
        }
    }
    ~ListeningHost()
    {
        if (point_) {
            point_->Unadvise(cookie_);
            point_->Release();
        }
        if (host) host->Release();
    }
    ListeningHost(const ListeningHost&) = delete;
    ListeningHost& operator=(const ListeningHost&) = delete;

    HRESULT OnEvent(const CLSID* dest, UINT event, LONG_PTR* p1, LONG_PTR*) override
    {
        if (dest && *dest == CLSID_Broadcast) heard.push_back({event, reinterpret_cast<LONG_PTR>(p1)});
        return S_OK;
    }
    bool Connected() const { return cookie_ != 0; }

    IHost* host = nullptr;
    std::vector<std::pair<UINT, LONG_PTR>> heard;

private:
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
};

} // namespace lobbytest
