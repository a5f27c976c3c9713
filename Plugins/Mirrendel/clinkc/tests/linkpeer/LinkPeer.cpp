// linkpeer: the fake game of the link's tests and of script/run-lobby sdk.
// The lobby starts it as "child" with the words of its command line; it
// registers late, early or never, takes the host or join information,
// answers with its state, dies holding the lock or exits with a code.
//
//   --link shm|pipe      the link to speak (shm by default)
//   --name KEY           the name it registers under (the game key)
//   --after MS           register only after MS milliseconds
//   --never              never register (and end after --live MS)
//   --state TEXT         post "linkpeer@<name>@TEXT" as its state once informed
//   --exit CODE          end with CODE once informed (and its state sent)
//   --out FILE           append what it is told, a line each ($LINKPEER_OUT
//                        when not given)
//   --live MS            the longest it runs (30000)
//   --die-holding-lock   take the block's lock and end at once
//   --install DIR        record DIR as the game's folder (its option file is
//                        there) in the user's registry, as an installer does
//   --window TITLE       open a window of that title and offer it to the
//                        user's other processes (shell::TitleBeacon): "woken"
//                        at the link's wake-up message, "minimised" and
//                        "restored" as its window is shown
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "clinkc/QueuedPipe.h"
#include "registry/Registry.h"
#include "clinkc/SharedMemory.h"
#include "shell/TitleBeacon.h"
#include "win/Win.h"
#include "win/WindowTree.h"

namespace {
std::atomic<bool> g_stop{false};
void OnTerm(int) { g_stop = true; }

struct Options {
    std::string link = "shm", name = "linkpeer", state, out;
    int after = 0, live = 30000, exitCode = -1;
    bool never = false, dieHoldingLock = false;
    std::string install, window;
};

void Note(const Options& o, const std::string& line)
{
    std::printf("linkpeer %s: %s\n", o.name.c_str(), line.c_str());
    std::fflush(stdout);
    if (!o.out.empty()) std::ofstream(o.out, std::ios::app) << line << "\n";
}

// The offered window, when --window asked for one; its queue is read while
// linkpeer sleeps.
const Options* g_options = nullptr;
HWND g_window = nullptr;
bool g_minimised = false;

LRESULT WindowProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == clinkc::kWakeUpMessage && g_options) Note(*g_options, "woken");
    return DefWindowProcA(window, message, w, l);
}

void PumpWindow()
{
    if (!g_window) return;
    win::DispatchWaiting();
    const bool minimised = (GetWindowLongA(g_window, GWL_STYLE) & static_cast<LONG>(WS_MINIMIZE)) != 0;
    if (minimised != g_minimised && g_options) Note(*g_options, minimised ? "minimised" : "restored");
    g_minimised = minimised;
}

void Sleep(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        PumpWindow();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 10)));
    } while (std::chrono::steady_clock::now() < end);
}

int RunShm(const Options& o)
{
    if (o.dieHoldingLock) {
        clinkc::NamedLock lock;
        if (!clinkc::CSharedMemory::OpenLock(lock) || lock.Lock(1000) == clinkc::NamedLock::Result::Failed) return 3;
        Note(o, "holding the lock");
        _exit(0);
    }
    if (!clinkc::ClientLinkRegister(clinkc::OwnToken(), o.name)) {
        Note(o, "registration refused");
        return 2;
    }
    Note(o, "registered");
    clinkc::CSharedMemory* link = clinkc::ClientLinkObject();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(o.live);
    while (!g_stop && std::chrono::steady_clock::now() < end) {
        std::string text;
        bool told = false;
        if (link->Read(2, clinkc::kLobbyName, text, clinkc::kTextSize, true)) {
            Note(o, "host " + text);
            told = true;
        }
        if (link->Read(6, clinkc::kLobbyName, text, clinkc::kTextSize, true)) {
            Note(o, "join " + text);
            told = true;
        }
        if (told && !o.state.empty()) link->Post(3, clinkc::kLobbyName, "linkpeer@" + o.name + "@" + o.state);
        if (told && o.exitCode >= 0) {
            Sleep(300); // the lobby reads the state before the party is gone
            clinkc::ClientLinkUnregister();
            return o.exitCode;
        }
        Sleep(20);
    }
    clinkc::ClientLinkUnregister();
    return 0;
}

int RunPipe(const Options& o)
{
    clinkc::CLINKC_TqQNPipe pipe(false);
    bool told = false;
    auto heard = [&](const char* what) {
        return [&, what](const std::string& text) {
            Note(o, std::string(what) + " " + text);
            told = true;
        };
    };
    pipe.SetTextHandler(2, heard("host"));
    pipe.SetTextHandler(6, heard("join"));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(o.live);
    while (!g_stop && std::chrono::steady_clock::now() < end && !pipe.Pipe().ConnectOrConnected()) Sleep(50);
    if (!pipe.Pipe().Connected()) {
        Note(o, "no lobby");
        return 2;
    }
    Note(o, "connected");
    pipe.PostTextNumber(0, o.name, static_cast<int32_t>(getpid()));
    while (!g_stop && std::chrono::steady_clock::now() < end) {
        if (!pipe.Pump()) {
            Note(o, "lobby gone");
            break;
        }
        if (told) {
            if (!o.state.empty()) pipe.PostText(3, "linkpeer@" + o.name + "@" + o.state);
            if (o.exitCode >= 0) {
                pipe.Pump();
                Sleep(300);
                return o.exitCode;
            }
            told = false;
        }
        Sleep(5);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--link" && more) o.link = argv[++i];
        else if (a == "--name" && more) o.name = argv[++i];
        else if (a == "--after" && more) o.after = std::atoi(argv[++i]);
        else if (a == "--state" && more) o.state = argv[++i];
        else if (a == "--exit" && more) o.exitCode = std::atoi(argv[++i]);
        else if (a == "--out" && more) o.out = argv[++i];
        else if (a == "--live" && more) o.live = std::atoi(argv[++i]);
        else if (a == "--never") o.never = true;
        else if (a == "--die-holding-lock") o.dieHoldingLock = true;
        else if (a == "--install" && more) o.install = argv[++i];
        else if (a == "--window" && more) o.window = argv[++i];
    }
    if (o.out.empty())
        if (const char* out = std::getenv("LINKPEER_OUT")) o.out = out;
    if (!o.install.empty()) {
        HKEY key = nullptr;
        const std::string path = "SOFTWARE\\Oberane\\Tessary Games\\" + o.name;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0)
            return 1;
        const LONG rc = RegSetValueExA(key, "directory", 0, REG_SZ, reinterpret_cast<const BYTE*>(o.install.c_str()),
                                       static_cast<DWORD>(o.install.size() + 1));
        RegCloseKey(key);
        return rc == 0 ? 0 : 1;
    }
    signal(SIGTERM, OnTerm);
    signal(SIGINT, OnTerm);
    Note(o, std::string("started as ") + (argc > 0 ? argv[0] : "?"));
    std::unique_ptr<shell::TitleBeacon> beacon;
    if (!o.window.empty()) {
        g_options = &o;
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WindowProc;
        wc.lpszClassName = "LinkPeerGame";
        RegisterClassExA(&wc);
        g_window = CreateWindowExA(0, "LinkPeerGame", o.window.c_str(), WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr,
                                   nullptr, nullptr, nullptr);
        beacon = std::make_unique<shell::TitleBeacon>(g_window, o.window, clinkc::kWakeUpMessage);
        std::string error;
        if (!g_window || !beacon->Offer(&error)) {
            Note(o, "window not offered: " + error);
            return 4;
        }
        Note(o, "window offered");
    }
    if (o.never) {
        for (int waited = 0; waited < o.live && !g_stop; waited += 20) Sleep(20);
        return 0;
    }
    if (o.after > 0) Sleep(o.after);
    return o.link == "pipe" ? RunPipe(o) : RunShm(o);
}
