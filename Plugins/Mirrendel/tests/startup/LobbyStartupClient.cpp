// lobby-startup-client --user NAME [--create SESSION --password PW] [--join SESSION --try PW]
//                      [--start-after TEXT]... [--fast-clock-after TEXT] [--say LINE]... [--after TEXT]
//                      [--repeat] [--game PROGRAM] [--expect TEXT]... [--end-gate FILE] [--seconds S]
// The client itself, run as its program runs it (CClientApp's start-up and
// the main window's login cycle, logged in as NAME with "+pswd", "-l +sg
// Kelvra +js KELVRA" loading the lobby plug-in from the client's plug-in list
// and opening Kelvra's rooms), from the client's folder, headless, with a
// person's input coming through the window driver: clicks on the room's tool
// buttons and session list, the create-session and password dialogs' fields
// typed and their OK clicked, chat lines typed into the chat panel's input
// and sent with Enter. It lies in the client's folder as the client's program
// does. CORVANE_HOME and XDG_RUNTIME_DIR are its own, with the servers
// registered and Tq.ini written by whoever starts it.
//   --create: presses Create in the room once it can, and answers the
//     dialog with SESSION, private, password PW;
//   --join: clicks SESSION in the list once it is listed, and answers the
//     password question with PW;
//   --start-after: as master, presses Start once every TEXT stood in the log;
//   --fast-clock-after: once TEXT stood in the log the window clock runs
//     twenty times as fast (the member's 25 s countdown);
//   --say: types each LINE into the chat once the chat view shows TEXT
//     (--after; at once without), one a second; with --repeat the first again
//     every second until every expected text stood in the log;
//   --game: links PROGRAM as Kelvra into "$CORVANE_HOME/game/" and registers
//     it there as the installation does, before start-up.
// Its log (standard output) has a line per event: "lobby: TITLE" and "room
// ready" (the lobby window with its room window shown), "listed:
// NAME" (a session of the list), "status: TEXT" (the room's status text),
// "player: NAME" (a row of the player list), "created: SESSION", "password
// typed", "started", "chat: LINE" (a new line of the lobby's chat view) and
// "launch: LINE" (a line of the launch record the game left in its folder).
// It logs off and ends (0) once every --expect TEXT stood in the log (and
// FILE exists, with --end-gate: the starter's word that the others are done
// with the session, which a master leaving hands on), 1 when
// S seconds (60 unless given) passed first; a watchdog ends it (3) when the
// log-off itself does not end within 30 s more.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DmCore/ClientApp.h"
#include "DmCore/CommandLine.h"
#include "DmCore/DialogMain.h"
#include "client/CTqNet.h"
#include "Mirrendel/DialogChat.h"
#include "Mirrendel/DialogCreateSession.h"
#include "Mirrendel/DialogPlayerList.h"
#include "Mirrendel/DialogPrivate.h"
#include "Mirrendel/DialogRoom.h"
#include "testing/SampleLobbyStarters.h"
#include "testsupport/WindowDriver.h"
#include "ui/CommonControls.h"
#include "ui/Display.h"
#include "ui/Toolbar.h"
#include "win/WindowTree.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Script {
    std::string user, create, password, join, tryPassword, fastClockAfter, after, game, endGate;
    std::vector<std::string> startAfter, say, expect;
    bool repeat = false;
    int seconds = 60;
};

Script g_script;
testsupport::WindowDriver* g_driver = nullptr;
std::vector<std::string> g_log;

void Say(const std::string& line)
{
    g_log.push_back(line);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool Logged(const std::string& text)
{
    for (const std::string& l : g_log)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

std::string TextOf(HWND window)
{
    const int n = GetWindowTextLengthA(window);
    std::string text(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), n + 1)));
    return text;
}

// The first window below any top-level window with the id whose parent also
// holds `sibling` (the ids of the plug-in's templates are not unique alone).
HWND FindControl(int id, int sibling)
{
    for (HWND top = FindWindowExA(nullptr, nullptr, nullptr, nullptr); top;
         top = FindWindowExA(nullptr, top, nullptr, nullptr)) {
        HWND found = g_driver->Find(top, id);
        if (found && g_driver->Find(GetParent(found), sibling)) return found;
    }
    return nullptr;
}

std::string ItemText(HWND list, int item, int column)
{
    char buffer[256] = {};
    LVITEMA it;
    it.iSubItem = column;
    it.pszText = buffer;
    it.cchTextMax = sizeof buffer;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
    return buffer;
}

bool ReportView(HWND list) { return (GetWindowLongA(list, GWL_STYLE) & LVS_TYPEMASK) == LVS_REPORT; }

// An item's name: the icon view's label, the report view's second column
// (the first holds its icon).
std::string ItemName(HWND list, int item) { return ItemText(list, item, ReportView(list) ? 1 : 0); }

// The group an item stands for; -1 for the list's "none" placeholder.
LPARAM ItemGroup(HWND list, int item)
{
    LVITEMA it;
    it.mask = LVIF_PARAM;
    it.iItem = item;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    return it.lParam;
}

// Clicks the tool button when it is there and enabled.
bool ClickToolButton(HWND toolbar, UINT command)
{
    if (!toolbar || !IsWindowVisible(toolbar) || !SendMessageA(toolbar, TB_ISBUTTONENABLED, command, 0)) return false;
    const LRESULT index = SendMessageA(toolbar, TB_COMMANDTOINDEX, command, 0);
    RECT r{};
    if (index < 0 || !SendMessageA(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
        return false;
    g_driver->ClickAt(toolbar, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return true;
}

// Clicks the list's item as a person joins it: the icon view joins on a
// click, the report view on a double click.
bool ClickItem(HWND list, int item)
{
    RECT r{};
    if (!SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r))) return false;
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    g_driver->ClickAt(list, x, y);
    if (ReportView(list)) {
        HWND top = GetAncestor(list, GA_ROOT);
        RECT w, t;
        GetWindowRect(list, &w);
        GetWindowRect(top, &t);
        win::InjectMouse(top, WM_LBUTTONDBLCLK, w.left - t.left + x, w.top - t.top + y, MK_LBUTTON);
        win::InjectMouse(top, WM_LBUTTONUP, w.left - t.left + x, w.top - t.top + y, 0);
        g_driver->Pump();
    }
    return true;
}

// Types into the edit a key at a time and says so whenever the focus left it
// (the test fails on that line): the chat panel taking the focus to its input
// as its channel comes must leave a modal dialog's edit alone.
void TypeKeepingFocus(HWND edit, const std::string& text)
{
    for (char c : text) {
        if (GetFocus() != edit) {
            g_driver->Click(edit);
            Say("focus taken back");
        }
        g_driver->Type(std::string(1, c));
    }
}

void TypeInto(HWND dialog, int id, const std::string& text)
{
    HWND edit = g_driver->Find(dialog, id);
    g_driver->Click(edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    TypeKeepingFocus(edit, text);
}

// The person's side of the dialogs the room opens.
void AnswerModal(HWND window)
{
    if (g_driver->Find(window, IDC_CREATE_NAME) && g_driver->Find(window, IDC_CREATE_OK)) {
        TypeInto(window, IDC_CREATE_NAME, g_script.create);
        g_driver->Click(g_driver->Find(window, IDC_CREATE_PRIVATE)); // the focus moves to the password
        TypeKeepingFocus(g_driver->Find(window, IDC_CREATE_PASSWORD), g_script.password);
        g_driver->Click(g_driver->Find(window, IDC_CREATE_OK));
        Say("created: " + g_script.create);
    } else if (g_driver->Find(window, IDC_PRIVATE_PASSWORD) && g_driver->Find(window, IDC_PRIVATE_OK)) {
        TypeInto(window, IDC_PRIVATE_PASSWORD, g_script.tryPassword);
        g_driver->Click(g_driver->Find(window, IDC_PRIVATE_OK));
        Say("password typed");
    } else if (HWND text = g_driver->Find(window, 0xFFFF); text && g_driver->Find(window, IDOK)) {
        // A message box: told, and its OK pressed as a person would.
        Say("box: " + TextOf(text));
        g_driver->Click(g_driver->Find(window, IDOK));
    }
}

// The window clock twenty times as fast once the member's countdown runs.
class FastClock {
public:
    void Start()
    {
        if (thread_.joinable()) return;
        win::UseManualClock(win::ClockNow());
        thread_ = std::thread([this] {
            while (!stop_) {
                win::AdvanceClock(20);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~FastClock()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct State {
    std::string status;
    std::set<std::string> listed, players;
    size_t chatShown[2] = {}, launchShown = 0;
    bool ready = false, roomClicked = false, createPressed = false, joinClicked = false, started = false;
    size_t said = 0;
    int repeats = 0;
    Clock::time_point lastSaid = Clock::now() - std::chrono::seconds(1), end, doneAt{};
    bool done = false, ending = false;
    int code = 1;
};
State g_state;
FastClock g_fastClock;

// Says the lines of the chat's views (the lobby's and the room's) beyond
// those said; a view trimmed or cleared starts its count again.
void ReadChat()
{
    const int views[] = {IDC_CHAT_LOBBY_VIEW, IDC_CHAT_ROOM_VIEW};
    for (size_t v = 0; v < 2; ++v) {
        HWND view = FindControl(views[v], IDC_CHAT_INPUT);
        if (!view) continue;
        std::vector<std::string> lines;
        std::istringstream in(TextOf(view));
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            if (!l.empty()) lines.push_back(l);
        }
        size_t& shown = g_state.chatShown[v];
        if (lines.size() < shown) shown = lines.size();
        for (; shown < lines.size(); ++shown) Say("chat: " + lines[shown]);
    }
}

bool SayChat(const std::string& line)
{
    HWND input = FindControl(IDC_CHAT_INPUT, IDC_CHAT_LOBBY_VIEW);
    if (!input || !IsWindowEnabled(input)) return false;
    // A click first, the typing a step later, as a person's hand moves:
    // typed at once behind the click, the first key was lost now and then on
    // a loaded machine.
    if (GetFocus() != input) {
        g_driver->Click(input);
        return false;
    }
    SendMessageA(input, EM_SETSEL, 0, -1);
    TypeKeepingFocus(input, line);
    g_driver->Key(VK_RETURN);
    g_state.lastSaid = Clock::now();
    return true;
}

void ReadLaunchRecord()
{
    const char* home = std::getenv("CORVANE_HOME");
    std::ifstream in(std::string(home ? home : ".") + "/game/launch.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    for (; g_state.launchShown < lines.size(); ++g_state.launchShown) Say("launch: " + lines[g_state.launchShown]);
}

void WatchRoom()
{
    HWND list = FindControl(IDC_ROOM_LIST, IDC_ROOM_SESSION_TOOLBAR);
    if (!list) return;
    HWND room = GetParent(list);
    HWND sessionBar = g_driver->Find(room, IDC_ROOM_SESSION_TOOLBAR);
    HWND folderBar = g_driver->Find(room, IDC_ROOM_FOLDER_TOOLBAR);
    // The tool button where it shows: the folder's bar while the rooms are
    // browsed, the session's while one is open.
    const auto press = [&](UINT command) { return ClickToolButton(sessionBar, command) || ClickToolButton(folderBar, command); };
    if (!g_state.ready && IsWindowVisible(list)) {
        g_state.ready = true;
        Say("lobby: " + TextOf(GetAncestor(room, GA_ROOT)));
        Say("room ready");
    }
    const std::string status = TextOf(g_driver->Find(room, IDC_ROOM_STATUS));
    if (status != g_state.status) {
        g_state.status = status;
        if (!status.empty()) Say("status: " + status);
    }
    const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const std::string name = ItemName(list, i);
        if (g_state.listed.insert(name).second) Say("listed: " + name);
        if (!g_script.join.empty() && name == g_script.join && !g_state.joinClicked && IsWindowVisible(list)) {
            // Said first: the click brings the password question at once.
            Say("join clicked: " + name);
            if (!ClickItem(list, i)) continue;
            g_state.joinClicked = true;
            return;
        }
    }
    // On the rooms tab a person opens the game's room first.
    for (int i = 0; i < count && !IsWindowVisible(sessionBar) && !g_state.roomClicked && IsWindowVisible(list); ++i) {
        const std::string name = ItemName(list, i);
        if (name.empty() || ItemGroup(list, i) <= 0 || !ClickItem(list, i)) continue;
        g_state.roomClicked = true;
        Say("room clicked: " + name);
        return;
    }
    if (!g_script.create.empty() && !g_state.createPressed && g_state.roomClicked && press(ID_ROOM_CREATE))
        g_state.createPressed = true;
    bool startDue = !g_script.startAfter.empty() && !g_state.started;
    for (const std::string& t : g_script.startAfter) startDue = startDue && Logged(t);
    if (startDue && press(ID_ROOM_START)) {
        g_state.started = true;
        Say("started");
    }
}

void WatchPlayers()
{
    HWND list = FindControl(IDC_PLAYER_LIST, IDC_PLAYER_LIST);
    if (!list) return;
    const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::string row;
        for (int c = 0; c < 3; ++c) {
            const std::string cell = ItemText(list, i, c);
            if (!cell.empty()) row += (row.empty() ? "" : " ") + cell;
        }
        if (!row.empty() && g_state.players.insert(row).second) Say("player: " + row);
    }
}

// What stood on the screen, for the log of a run that timed out.
void DumpWindows(HWND parent, int depth)
{
    for (HWND w = parent ? GetWindow(parent, GW_CHILD) : FindWindowExA(nullptr, nullptr, nullptr, nullptr); w;
         w = parent ? GetWindow(w, GW_HWNDNEXT) : FindWindowExA(nullptr, w, nullptr, nullptr)) {
        char name[64] = {};
        GetClassNameA(w, name, sizeof name);
        std::fprintf(stderr, "%*s%s id %d%s \"%.60s\"\n", depth * 2, "", name, GetDlgCtrlID(w),
                     IsWindowVisible(w) ? "" : " hidden", TextOf(w).c_str());
        if (std::string(name) == "SysListView32")
            for (int i = 0, n = static_cast<int>(SendMessageA(w, LVM_GETITEMCOUNT, 0, 0)); i < n; ++i)
                std::fprintf(stderr, "%*s- %s | %s | %s\n", depth * 2 + 2, "", ItemText(w, i, 0).c_str(),
                             ItemText(w, i, 1).c_str(), ItemText(w, i, 2).c_str());
        if (depth < 6) DumpWindows(w, depth + 1);
    }
}

void Step()
{
    const auto now = Clock::now();
    if (g_state.ending) {
        if (CDialogMain* main = MainWindow(); main && IsWindow(main->GetSafeHwnd())) main->EndOnQuitSignal();
        return;
    }
    WatchRoom();
    WatchPlayers();
    ReadChat();
    ReadLaunchRecord();
    if (!g_script.fastClockAfter.empty() && Logged(g_script.fastClockAfter)) g_fastClock.Start();
    bool all = true;
    for (const std::string& e : g_script.expect) all = all && Logged(e);
    std::error_code gateError;
    all = all && (g_script.endGate.empty() || std::filesystem::exists(g_script.endGate, gateError));
    const bool chatGo = g_script.after.empty() || Logged(g_script.after);
    if (!g_script.say.empty() && chatGo && now - g_state.lastSaid >= std::chrono::seconds(1)) {
        if (g_state.said < g_script.say.size()) {
            if (SayChat(g_script.say[g_state.said])) ++g_state.said;
        } else if (g_script.repeat && !all && ++g_state.repeats < 40) {
            SayChat(g_script.say.front());
        }
    }
    if (!g_state.done && all && g_state.said == g_script.say.size()) {
        g_state.done = true;
        g_state.code = 0;
        g_state.doneAt = now;
        Say("done");
    }
    // A moment more for the last word to leave, then the log-off.
    if (g_state.done && now - g_state.doneAt >= std::chrono::seconds(3)) g_state.ending = true;
    if (!g_state.done && now >= g_state.end) {
        std::fprintf(stderr, "lobby-startup-client: %s timed out; its windows:\n", g_script.user.c_str());
        DumpWindows(nullptr, 0);
        g_state.ending = true;
    }
}

void OnStep(HWND, UINT, UINT_PTR, DWORD)
{
    static bool busy = false; // a click that opens a dialog runs its loop inside
    if (busy) return;
    busy = true;
    Step();
    g_driver->ClearMessages();
    busy = false;
}

// The game installed before start-up, which reads the installations.
bool InstallGame()
{
    if (g_script.game.empty()) return true;
    namespace fs = std::filesystem;
    const char* home = std::getenv("CORVANE_HOME");
    const fs::path folder = fs::path(home ? home : ".") / "game";
    std::error_code e;
    fs::create_directories(folder, e);
    fs::remove(folder / "kelvra", e);
    fs::create_symlink(fs::absolute(g_script.game), folder / "kelvra", e);
    if (!e && sample::RegisterInstalledGame("KELVRA", (folder / "kelvra").string())) return true;
    std::fprintf(stderr, "lobby-startup-client: %s could not be installed as the game\n", g_script.game.c_str());
    return false;
}

bool Parse(int argc, char** argv, Script& s)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool one = i + 1 < argc;
        if (a == "--user" && one) s.user = argv[++i];
        else if (a == "--create" && one) s.create = argv[++i];
        else if (a == "--password" && one) s.password = argv[++i];
        else if (a == "--join" && one) s.join = argv[++i];
        else if (a == "--try" && one) s.tryPassword = argv[++i];
        else if (a == "--start-after" && one) s.startAfter.push_back(argv[++i]);
        else if (a == "--end-gate" && one) s.endGate = argv[++i];
        else if (a == "--fast-clock-after" && one) s.fastClockAfter = argv[++i];
        else if (a == "--say" && one) s.say.push_back(argv[++i]);
        else if (a == "--after" && one) s.after = argv[++i];
        else if (a == "--repeat") s.repeat = true;
        else if (a == "--game" && one) s.game = argv[++i];
        else if (a == "--expect" && one) s.expect.push_back(argv[++i]);
        else if (a == "--seconds" && one) s.seconds = std::atoi(argv[++i]);
        else return false;
    }
    return !s.user.empty() && !s.expect.empty() && s.seconds > 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (!Parse(argc, argv, g_script)) {
        std::fprintf(stderr, "usage: %s --user NAME [--create SESSION --password PW] [--join SESSION --try PW] "
                             "[--start-after TEXT]... [--fast-clock-after TEXT] [--say LINE]... [--after TEXT] "
                             "[--repeat] [--game PROGRAM] --expect TEXT... [--end-gate FILE] [--seconds S]\n",
                     argv[0]);
        return 2;
    }
    if (!InstallGame()) return 1;
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(g_script.seconds + 30));
        std::fprintf(stderr, "lobby-startup-client: the client did not end\n");
        _exit(3);
    }).detach();
    // Its own path, as the client's: it lies in the client's folder, which
    // holds the toolbar, images, language tables and plug-ins start-up reads.
    const std::string host = client::ProgramHostPath(argv[0]);
    const std::string windows = client::WindowsProgramPath(host);
    const std::vector<std::string> arguments{"+user", g_script.user, "+pswd", "loopback", "-l",
                                             "+sg",   "Kelvra",      "+js",   "KELVRA"};
    const std::string commandLine = client::ProgramCommandLine(host, arguments);

    // As the program runs headless: boxes told on standard error.
    if (!ui::StartDisplay()) ui::AnswerMessageBoxesHeadless(true);
    testsupport::WindowDriver driver;
    g_driver = &driver;
    win::UseSystemClock(); // the service's answers and the client's timers on the real clock
    driver.OnModal(&AnswerModal);
    g_state.end = Clock::now() + std::chrono::seconds(g_script.seconds);
    const UINT_PTR stepTimer = SetTimer(nullptr, 0, 50, &OnStep);
    int code = 0;
    {
        CClientApp app(windows, commandLine);
        app.SetArguments(arguments);
        app.m_pfnCreateMainWindow = &CreateMainWindow;
        if (!app.InitInstance()) code = app.ExitInstance();
        else code = app.Run();
        KillTimer(nullptr, stepTimer);
        DestroyMainWindow();
        // As the program ends it (DmCore/program/main.cpp).
        if (CTqNet::Current()) CTqNet::DestroyInstance();
    }
    g_driver = nullptr;
    ui::StopDisplay();
    std::fprintf(stderr, "lobby-startup-client: the client ended (%d)\n", code);
    return g_state.code;
}
