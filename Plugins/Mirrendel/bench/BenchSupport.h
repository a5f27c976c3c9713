// What the lobby's benchmarks share: registering a component server by its
// library, as the program's installer does; the room windows' components
// started for a user; Kelvra's room with its game taken as installed, its
// parent window, and the window queue pumped.
#pragma once

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Cenrick/ICoAppInfo.h"
#include "Mirrendel/DialogRoomHybridExe.h"
#include "Mirrendel/LobbyText.h"
#include "Mirrendel/MirrendelModule.h"
#include "com/Com.h"
#include "core/PathMapper.h"
#include "testsupport/TempFolder.h"
#include "win/WindowTree.h"
#include "CorvaneBuildPaths.h"

namespace {

inline bool Register(const char* path)
{
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
    return reg && reg() == S_OK;
}

// Once a process, in a home of its own: the configuration, lobby and plug-in
// components registered and started, "erin" the current user, the catalogue
// naming Kelvra (a hybrid game whose program is /bin/true until a benchmark
// installs another) with its XML file; `profile`, when given, gets the
// profile's root.
inline bool StartRoomComponents(std::string* profile = nullptr)
{
    static testsupport::TempHome home("corvane-lobby-bench");
    static std::string root;
    static const bool ready = [] {
        if (!Register(MIRRENDEL_CENRICK) || !Register(MIRRENDEL_HEARTHEN) || !Register(MIRRENDEL_DMPLUGIN) ||
            FAILED(CoInitialize(nullptr)) || FAILED(mirrendel::StartLibrary()))
            return false;
        ICoAppInfo* app = nullptr;
        if (FAILED(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo,
                                    reinterpret_cast<void**>(&app))))
            return false;
        BSTR path = nullptr;
        app->GetAppUserProfilePath(&path);
        root = mirrendel::TakeBstr(path);
        app->SetCurrentUser(mirrendel::BstrArg("erin"));
        app->Release();
        const std::string core = core::ToHostPath(root + "Core");
        std::filesystem::create_directories(core + "/Xml");
        std::ofstream(core + "/Games.ini") << "[Games]\nGame30=KELVRA\n\n[Game-KELVRA]\nPrettyName=Kelvra\nId=30\n"
                                              "GameType=HybridExe\nExeName=true\nMinPlayers=2\nMaxPlayers=8\n";
        std::ofstream(core + "/Xml/KELVRA.xml")
            << "<products><game><basicinfo><client mode=\"CMD\" arg=\"-client %LOCALIP%\"/>"
               "<server mode=\"CMD\" arg=\"-server\"/></basicinfo></game></products>";
        return true;
    }();
    if (profile) *profile = root;
    return ready;
}

// Kelvra's room window, its game taken as installed and its boxes answered.
class BenchRoom : public CDialogRoomHybridExe {
public:
    using CDialogRoomHybridExe::CDialogRoomHybridExe;

protected:
    bool IsGameInstalled(const std::string&, const GameInfo&, bool) override { return true; }
    int ShowBox(const std::string&, UINT) override { return IDOK; }
};

inline void In(CDialogRoom& room, CMessage* m) { room.OnObserverUpdate(m->GetMessageType(), m); }

inline void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The rooms' parent window for one benchmark.
struct BenchParent {
    BenchParent() : window(CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr))
    {
        host.Attach(window);
    }
    ~BenchParent() { DestroyWindow(window); }
    BenchParent(const BenchParent&) = delete;
    BenchParent& operator=(const BenchParent&) = delete;
    HWND window;
    VoControl host;
};

} // namespace
