// What the lobby's benchmarks share: registering a component server by its
// library, as the program's installer does; the room windows' components
// started for a user; Kelvra's room with its game taken as installed, its
// parent window, and the window queue pumped.
#pragma once

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "Cenrick/ICoAppInfo.h"
#include "Mirrendel/DialogRoomHybridExe.h"
#include "Mirrendel/LobbyText.h"
#include "Mirrendel/MirrendelModule.h"
#include "Ossary/CObserverEx.h"
#include "Ossary/OssaryModule.h"
#include "client/CTqNet.h"
#include "testservice/clTestService.h"
#include "com/Com.h"
#include "core/PathMapper.h"
#include "testsupport/TempFolder.h"
#include "win/WindowTree.h"
#include "CorvaneBuildPaths.h"

// A named namespace: the components, the home and the facade are one for
// every benchmark file of the program.
namespace benchsupport {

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
                                              "GameType=HybridExe\nGameArenaMode=Open\nExeName=true\nMinPlayers=2\nMaxPlayers=8\n";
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

// The test service at zero delay on a thread of its own, pumped as soon as
// input comes (twice: a pump reads a request, the next answers it), with
// one standing session whose master plays from elsewhere; the facade logged
// in as erin with the session service connected. Once a process, as the
// facade is.
class FacadeOnService {
public:
    static FacadeOnService& Get()
    {
        static FacadeOnService f;
        return f;
    }
    bool Ready() const { return m_ready; }
    int32_t Session() const { return m_session; }
    ~FacadeOnService()
    {
        if (m_ready) TqNetInstance()->ReleaseItf();
        m_quit.store(true);
        if (m_thread.joinable()) m_thread.join();
    }
    FacadeOnService(const FacadeOnService&) = delete;
    FacadeOnService& operator=(const FacadeOnService&) = delete;

private:
    FacadeOnService()
    {
        std::string root;
        if (!StartRoomComponents(&root) || !m_service.Start()) return;
        m_session = m_service.AddStandingSession("Night Raid", "ann", "KELVRA", 8);
        std::ofstream(core::ToHostPath(root + "Core") + "/Tq.ini", std::ios::binary)
            << "[Servers]\r\nRouterIP0=127.0.0.1\r\nRouterPort0=" << m_service.RouterPort() << "\r\n";
        m_thread = std::thread([this] {
            while (!m_quit.load()) {
                m_service.Pump();
                m_service.Pump();
                m_service.WaitForInput(1);
            }
        });
        CTqNet* net = TqNetInstance();
        CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
        CString error;
        m_ready = net->Login("erin", "pw", errors, nullptr) && net->ConnectToSession("KELVRA", error, nullptr);
    }
    clTestService m_service;
    int32_t m_session = 0;
    bool m_ready = false;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

// Pumps this thread's window queue, waiting for messages, until done (at
// most ms); whether it was.
template <class Done>
bool PumpUntil(Done done, int ms = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        WaitMessageTimeout(1);
        Pump();
    }
    return true;
}

// A window of this thread attached to the facade while it lives: it counts
// the messages that its match takes (Expect sets another and counts anew)
// and frees every message posted to it.
class FacadeWindow {
public:
    explicit FacadeWindow(std::function<bool(const CMessage&)> match) : m_match(std::move(match))
    {
        static const bool registered = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                if (m != OssaryWindowMessage()) return DefWindowProcA(h, m, w, l);
                std::unique_ptr<CMessage> message(reinterpret_cast<CMessage*>(l));
                auto* self = reinterpret_cast<FacadeWindow*>(GetWindowLongPtrA(h, GWLP_USERDATA));
                if (self && message && self->m_match && self->m_match(*message)) ++self->count;
                return 0;
            };
            wc.lpszClassName = "RoomBenchFacadeWindow";
            return RegisterClassExA(&wc) != 0;
        }();
        (void)registered;
        m_window = CreateWindowExA(0, "RoomBenchFacadeWindow", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                   nullptr);
        SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_observer.AttachToSubject(TqNetInstance(), m_window);
    }
    ~FacadeWindow()
    {
        m_observer.DetachFromSubject(TqNetInstance());
        Pump();
        DestroyWindow(m_window);
    }
    FacadeWindow(const FacadeWindow&) = delete;
    FacadeWindow& operator=(const FacadeWindow&) = delete;
    void Expect(std::function<bool(const CMessage&)> match)
    {
        m_match = std::move(match);
        count = 0;
    }
    int count = 0;

private:
    std::function<bool(const CMessage&)> m_match;
    HWND m_window = nullptr;
    CObserverEx m_observer;
};

} // namespace benchsupport

namespace {
using namespace benchsupport;
} // namespace
