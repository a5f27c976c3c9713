/*
 * Starts the process, runs the frame loop and turns window messages into game messages. WinMain
 * guards RunGame, which prepares the log and window class, starts the game manager, then
 * alternates one manager update with one draining of the window queue. Draining dispatches into
 * GameWindowProc, which feeds the UI and display managers and posts focus, activation and
 * character messages, but only while the game runs. Order matters: the user folders are mapped
 * before a log file is opened, and the log closes after the game manager is released.
 */
#include "game/KelvraGame.h"

#include "core/PathMapper.h"
#include "core/UserFolders.h"
#include "crash/StructuredException.h"
#include "foundation/HvExceptionReport.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvLog.h"
#include "foundation/HvMemoryLog.h"
#include "foundation/HvSystemInfo.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "game/OrlGameMgr.h"
#include "display/OrlDisplayMgr.h"
#include "time/Time.h"
#include "ui/OrlUIMgr.h"
#include "win/EventPump.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>
#include <string>
#include <strings.h>

namespace {

// About 62 frames a second (1000 / 16 = 62.5); FramePaceMs falls back to it for every text it
// refuses.
constexpr DWORD kFrameMs = 16;

int32_t FoundationSetup()
{
    HvLog* log = HvLog::CreateGlobal();
    static int logLock = -1; // held for the life of the process
    if (log) log->Open(ClaimGameLog(core::ToHostPath("Game.log"), &logLock).c_str());
    HvBuildSqrtTables();
    HvSystemInfo::DumpHeading();
    HvSystemInfo::StartGathering();
    return 0;
}

// The system figures follow their heading in the log on the first frame they
// are there (the processor's speed takes a second); a game ended sooner waits
// for them before its log closes.
bool g_systemFiguresLogged = false;

// Writes the figures at most once. With wait false an unfinished gathering makes it return, and
// the next frame tries again; with wait true it goes straight to Get.
void LogSystemFigures(bool wait)
{
    if (g_systemFiguresLogged || (!wait && !HvSystemInfo::IsGathered())) return;
    HvSystemInfo::Get().DumpFigures();
    g_systemFiguresLogged = true;
}

int32_t FoundationTeardown()
{
    HvLog::DestroyGlobal();
    return 0;
}

void LogLine(const char* text) { HvLog::Line(text); }

// The reference from Create is given back at the end whether or not a router took the message, so
// without a router the message simply goes away.
void PostBool(uint16_t id, bool value)
{
    HvGameMessage* msg = HvGameMessage::Create(id);
    if (!msg) return;
    msg->AddParam(HvBool::Create(value));
    msg->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(msg, false);
    msg->Release();
}

} // namespace

void MapUserFiles()
{
    namespace fs = std::filesystem;
    const std::string config = core::UserConfigFolder(), data = core::UserDataFolder(),
                      state = core::UserStateFolder();
    for (const char* sub : {"game", "replay", "script"}) {
        // A first run starts from the saves the game folder holds (the shipped
        // campaign, an older install's games, the dedicated-server scripts);
        // the player's own never are overwritten.
        const fs::path mine = data + "/save/" + sub;
        // Must be read before the folder is made on the next line; afterwards the folder would
        // exist in every case and the first-run copy would never happen.
        const bool first = !fs::exists(mine);
        core::EnsureUserFolder(mine.string());
        // Collects errors instead of throwing: a missing source folder gives an empty loop, and a
        // file that cannot be copied is passed over.
        std::error_code ec;
        if (first)
            for (const auto& e : fs::directory_iterator(core::ToHostPath(std::string("data\\save\\") + sub), ec))
                if (e.is_regular_file(ec)) fs::copy_file(e.path(), mine / e.path().filename(), ec);
    }
    for (const std::string& folder : {config, state}) core::EnsureUserFolder(folder);
    core::MapToUserFolder("options.xml", config, false);
    core::MapToUserFolder("Game.log", state, false);
    core::MapToUserFolder("memory.log", state, false);
    for (const char* list : {"unlocked_missions.xml", "unlocked_outfits.xml", "best_times.xml"})
        core::MapToUserFolder(list, data, false);
    core::MapToUserFolder("data\\save", data + "/save", true);
    // The server's organisation files of a multiplayer mission ("*_Avatar.toe",
    // "Company<n>.toe") are made afresh for every mission: the user's, too.
    core::EnsureUserFolder(data + "/temp");
    core::MapToUserFolder("data\\temp", data + "/temp", true);
    // A campaign of a mod keeps its saves and replays in the mod's save folder.
    core::MapToUserFolder("mods\\*\\save", data + "/mods/*/save", true);
}

// Takes the first name whose lock is free. With two games running in /s, the third finds
// /s/Game.log.lock and /s/Game.2.log.lock held and gets /s/Game.3.log. When all nine are held it
// returns Game.log with *lockFd still -1.
std::string ClaimGameLog(const std::string& gameLogHostPath, int* lockFd)
{
    if (lockFd) *lockFd = -1;
    const size_t slash = gameLogHostPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : gameLogHostPath.substr(0, slash + 1);
    for (int n = 1; n <= 9; ++n) {
        const std::string log = n == 1 ? gameLogHostPath : folder + "Game." + std::to_string(n) + ".log";
        // O_CLOEXEC keeps a started child program from inheriting the descriptor, which would hold
        // the lock after this process has ended.
        const int fd = ::open((log + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return gameLogHostPath; // no lock can be made here: as before
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (lockFd) *lockFd = fd;
            return log;
        }
        ::close(fd);
    }
    return gameLogHostPath;
}

DWORD FramePaceMs(const char* text)
{
    if (!text || !*text) return kFrameMs;
    char* end = nullptr;
    // strtol stops at the first character that is not part of a number, so "8" gives 8, while
    // "8ms" leaves end at the 'm' and gives 16. "0", "1001" and values too large for a long fall
    // outside the range and give 16 too.
    const long ms = std::strtol(text, &end, 10);
    return *end == '\0' && ms >= 1 && ms <= 1000 ? DWORD(ms) : kFrameMs;
}

bool CommandLineAsksMemoryLog(const char* commandLine)
{
    if (!commandLine) return false;
    std::string copy(commandLine);
    size_t i = 0;
    while (i < copy.size()) {
        while (i < copy.size() && copy[i] == ' ') ++i;
        size_t end = copy.find(' ', i);
        if (end == std::string::npos) end = copy.size();
        // The whole token has to match, so "-memdump" does not count. In "-x MemDump" the tokens
        // span 0 to 2 and 3 to 10, and the second matches. The test end > i leaves out the empty
        // token after trailing blanks.
        if (end > i && strcasecmp(copy.substr(i, end - i).c_str(), "memdump") == 0) return true;
        i = end;
    }
    return false;
}

int32_t RegisterGameWindowClass(HINSTANCE instance, bool useSystemArrow)
{
    WNDCLASSEXA wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = GameWindowProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, kGameTitle);
    wc.hCursor = useSystemArrow ? LoadCursorA(nullptr, IDC_ARROW)
                                : LoadCursorA(instance, MAKEINTRESOURCEA(kGameCursorResource));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kGameTitle;
    wc.hIconSm = static_cast<HICON>(LoadImageA(instance, kGameTitle, IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    return RegisterClassExA(&wc) != 0 ? 0 : -1;
}

// Reached through DispatchMessageA in DrainWindowMessages, and also when the system sends a
// message directly. Before the game runs no manager hears of a message, but WM_DESTROY still asks
// for the quit.
LRESULT GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    OrlGameMgr* game = OrlGameMgr::Existing();
    const bool running = game && game->IsRunning();
    if (running) {
        if (OrlUIMgr* ui = OrlUIMgr::Existing()) ui->HandleWindowMessage(0, 0, window, message, wParam, lParam);
        // The display sees each message too: it debounces size, focus and
        // close for the device's reset path (it answers true until ready).
        if (HvDisplayMgr* display = HvDisplayMgr::GetInstance()) {
            bool handled = false;
            LRESULT result = 0;
            // The display's answer is not used; the switch below alone decides what the window
            // returns.
            display->HandleWindowMessage(&handled, &result, window, message, wParam, lParam);
        }
    }
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_SETFOCUS:
        if (running) PostBool(kMsgWindowFocus, true);
        return 0;
    case WM_KILLFOCUS:
        if (running) PostBool(kMsgWindowFocus, false);
        return 0;
    case WM_ACTIVATEAPP:
        if (running) PostBool(kMsgAppActive, wParam != 0);
        return 0;
    case WM_CHAR:
        if (running) {
            if (HvGameMessage* msg = HvGameMessage::Create(kMsgWindowChar)) {
                // Only the low byte travels, as a signed char: 0xE9 arrives as -23.
                msg->AddParam(HvChar::Create(static_cast<int8_t>(wParam & 0xFF)));
                msg->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
                if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(msg, false);
                msg->Release();
            }
        }
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool DrainWindowMessages()
{
    win::PumpWindowEvents();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        // WM_QUIT belongs to no window, so dispatching it does nothing and it is caught here. The
        // direct Stop ends the loop even if the posted message is not handled any more; messages
        // still queued behind it are left.
        if (msg.message == WM_QUIT) {
            PostBool(HvGameMgr::kMsgQuit, true);
            if (OrlGameMgr* game = OrlGameMgr::Existing()) game->Stop();
            return false;
        }
    }
    return true;
}

int32_t RunGame(HINSTANCE instance, HINSTANCE previousInstance, char* commandLine, int showCommand)
{
    // Comes first because the memory lines below are written only when the log is on.
    if (commandLine && CommandLineAsksMemoryLog(commandLine)) HvMemoryLog::SetOn(true);
    char path[261] = {};
    GetModuleFileNameA(nullptr, path, 261);
    // Cutting at the last backslash leaves the executable's folder, which relative paths such as
    // "Game.log" depend on. A path without a backslash leaves the working folder as it was.
    if (char* cut = std::strrchr(path, '\\')) {
        *cut = '\0';
        SetCurrentDirectoryA(path);
    }
    // Before the first memory line, which creates "memory.log".
    MapUserFiles();
    HvMemoryLog::WriteLine("Main: Memory at start");

    int32_t r = FoundationSetup();
    if (r != 0) return r;
    HvMemoryLog::WriteLine("Main: Initial Halvorn setup");

    r = RegisterGameWindowClass(instance, false);
    if (r != 0) {
        LogLine("RunGame: Could not register the window class");
        return r;
    }
    HvMemoryLog::WriteLine("Main: Window class");

    OrlGameMgr* game = OrlGameMgr::GetInstance();
    r = game->Initialize(14, 0xC0000, 0xC0000, kGameTitle, 0, instance, previousInstance, commandLine, showCommand);
    if (r != 0) return r;
    HvMemoryLog::WriteLine("Main: Game initialized");

    game->Setup();
    HvMemoryLog::WriteLine("Main: Game setup");

    if (OrlDisplayMgr* display = OrlDisplayMgr::Existing()) SetForegroundWindow(display->GetWindow());
    SetCursor(LoadCursorA(instance, MAKEINTRESOURCEA(kGameCursorResource)));
    win::InstallQuitSignalHandlers();

    game->Start();
    HvMemoryLog::WriteLine("Main: Game started");
    LogLine("RunGame: Game started");

    const DWORD framePace = FramePaceMs(std::getenv("KELVRA_FRAME_MS"));
    if (framePace != kFrameMs)
        LogLine(("RunGame: a frame every " + std::to_string(framePace) + " ms (KELVRA_FRAME_MS)").c_str());
    while (game->IsRunning()) {
        const DWORD frameStart = timeGetTime();
        {
            // Files changed behind the game's back are looked for once a frame.
            core::ResolveBatch frameBatch;
            game->Update();
        }
        LogSystemFigures(false);
        if (!DrainWindowMessages()) break;
        // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFFA to
        // 4 is 10 ms, so at a pace of 16 the loop sleeps 6. A frame that took the full pace or
        // longer is followed by no sleep.
        const DWORD spent = timeGetTime() - frameStart;
        if (spent < framePace) Sleep(framePace - spent);
    }

    LogLine("RunGame: Game stopped");
    // Read before Release, after which the game manager must not be touched.
    const int32_t exitCode = game->GetExitCode();
    game->Shutdown();
    HvMemoryLog::WriteLine("Main: Game shutdown");
    game->Release();
    HvMemoryLog::WriteLine("Main: Game released");
    LogLine("RunGame: Game shut down");
    LogSystemFigures(true);
    r = FoundationTeardown();
    if (r != 0) return r;
    HvMemoryLog::WriteLine("Main: Leaving main");
    return exitCode;
}

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, char* commandLine, int showCommand)
{
    return TryExcept([&] { return RunGame(instance, previousInstance, commandLine, showCommand); },
                     [](EXCEPTION_POINTERS* pointers) {
                         return WriteExceptionReport(pointers, "Main Thread", "Crash.log");
                     },
                     [](DWORD) { return -1; });
}
