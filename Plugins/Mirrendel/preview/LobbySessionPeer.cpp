// lobby-session-peer --user NAME --router PORT --chat PORT
//                    [--create SESSION --password PW] [--join SESSION] [--try PW]...
//                    [--kick USER] [--start-after TEXT]... [--ping MS]
//                    [--game PROGRAM [--game-port N]] [--countdown-gate FILE] [--expect TEXT]... [--seconds S]
// One client of the test service on 127.0.0.1, run without a person, in
// Kelvra's room window on the session service: it logs in as NAME, enters
// the service's top-level group and then
//   --create: creates SESSION there with the password PW (8 players) through
//     the room's create-session command, the user's answers given here;
//   --join: joins SESSION once it is listed, answering each password question
//     with the next --try (after a refusal it asks again a second later, while
//     passwords are left);
//   --kick: as master, sends USER away as soon as he joined;
//   --start-after: as master, presses start once every TEXT stood in its log;
//   --ping: in a session, reports MS as its ping every two seconds and at
//     once after a member joined (what the player list reports after each
//     round of measuring; a script's number here, as the echo socket may be
//     refused);
//   --game: the room's starter runs PROGRAM as Kelvra: linked as "kelvra"
//     into "$CORVANE_HOME/game/", the catalogue's "ExePath" and "Exec", with
//     the client's sample "Core\Xml\Kelvra.xml" in the profile (a PROGRAM
//     already lying there as "kelvra", the real game with its data, stays);
//   --game-port: the game's port for this user (the catalogue's "Port0",
//     which the game's command lines carry; empty: the XML file's default);
//   --countdown-gate: a member's countdown stands still until FILE exists
//     (the test's word that the master's game is hosting), then runs fast.
// Its log (standard output) has a line per event: "box: TEXT" (every box the
// room shows), "entered: SESSION", "joined: ALIAS", "left: ALIAS", "ping:
// ALIAS MS" (a member's ping), "session ping: SESSION MS", "launch: ADDRESS
// PORT" (the room's game start), "game started: pid N" and "lobby back" (the
// started program ran and ended), each of these two followed by "presence:
// N" (the user's status then). It ends (0) once every --expect TEXT stood in
// the log, 1 when S seconds (60 unless given) passed first. It keeps to
// CORVANE_HOME as set.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Limner/VoControls.h"
#include "Limner/VoDialog.h"
#include "Mirrendel/LobbyText.h"
#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoSupportedGames.h"
#include "Mirrendel/DialogRoomHybridExe.h"
#include "Mirrendel/MirrendelModule.h"
#include "Ossary/Messages.h"
#include "client/CTqNet.h"
#include "com/Com.h"
#include "win/Win.h"
#include "win/WindowTree.h"
#include "CorvaneBuildPaths.h"
#include "LobbyPeerProfile.h"

namespace {

constexpr int32_t kTopLevel = 1000; // the loopback service's one top-level group

struct Script {
    std::string user, create, password, join, kick, game, countdownGate, gamePort;
    std::vector<std::string> tries, startAfter, expect;
    int router = 0, chat = 0, seconds = 60, ping = -1;
};

std::string Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return line;
}

// Kelvra's room window, its game started by the real starter, with the
// user's side answered by the script.
class ScriptedRoom : public CDialogRoomHybridExe {
public:
    ScriptedRoom(CWnd* parent, const Script& s)
        : CDialogRoomHybridExe(parent), script_(s), tries_(s.tries.begin(), s.tries.end())
    {
    }

    std::vector<std::string> log;
    size_t refusals = 0, joins = 0;
    bool PasswordsLeft() const { return !tries_.empty(); }
    bool Master()
    {
        const auto* r = Groups().Lookup(CurrentSessionId());
        return r && r->IsMaster();
    }
    void Kick(const std::string& alias)
    {
        Send(CMessageTqNetOutSessionPlayerKick(alias.c_str(), CurrentSessionId(), ""));
    }
    void ReportPing(int ms)
    {
        Send(CMessageTqNetOutUpdatePlayerGroupPing(CurrentSessionId(), static_cast<WORD>(ms)));
    }

    LRESULT OnObserverUpdate(int type, CMessage* m) override
    {
        // Members of sessions only: the top-level group tells its own too.
        const auto inSession = [&](long group) {
            const auto* r = Groups().Lookup(static_cast<int32_t>(group));
            return !r || (r->GetGroupType() & mirrendel::kGroupGame);
        };
        if (auto* j = dynamic_cast<CMessageTqNetInSessionJoinNew*>(m); j && inSession(j->GetGroupId())) {
            Note("joined: " + std::string(j->GetPlayer().GetString()));
            ++joins;
        }
        else if (auto* l = dynamic_cast<CMessageTqNetInSessionJoinLeave*>(m); l && inSession(l->GetGroupId()))
            Note("left: " + std::string(l->GetPlayer().GetString()));
        else if (auto* p = dynamic_cast<CMessageTqNetInSessionUpdatePlayerPing*>(m))
            Note("ping: " + std::string(p->GetPlayer().GetString()) + " " + std::to_string(p->GetRealPing()));
        const int32_t pinged = [&] {
            auto* g = dynamic_cast<CMessageTqNetInSessionUpdateGroupPing*>(m);
            return g ? int32_t(g->GetGroupId()) : 0;
        }();
        const int32_t before = CurrentSessionId();
        const LRESULT result = CDialogRoom::OnObserverUpdate(type, m);
        if (pinged)
            if (auto* r = Groups().Lookup(pinged)) Note("session ping: " + r->GetName() + " " + std::to_string(r->GetPing()));
        if (CurrentSessionId() && CurrentSessionId() != before)
            if (auto* r = Groups().Lookup(CurrentSessionId())) Note("entered: " + r->GetName());
        return result;
    }

    // The member's countdown (25 s before the program starts) runs on a
    // clock twenty times as fast once the start came: the script's own waits
    // are on the steady clock.
    bool fastClock = false;

protected:
    void LaunchGame(mirrendel::CGroupEntry* r, const std::string& address, int port, const std::string& alternate) override
    {
        Note("launch: " + address + " " + std::to_string(port));
        if (r && !r->IsMaster() && !fastClock) {
            fastClock = true;
            win::UseManualClock(win::ClockNow());
        }
        CDialogRoomHybridExe::LaunchGame(r, address, port, alternate);
        NoteStarted();
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const bool ended = message == WM_APP_GAME_PROCESS_ENDED;
        const LRESULT result = CDialogRoomHybridExe::WindowProc(message, wParam, lParam);
        if (ended) {
            Note("lobby back");
            NotePresence();
        }
        return result;
    }
    void OnTimer(UINT_PTR id) override
    {
        CDialogRoomHybridExe::OnTimer(id);
        NoteStarted();
    }
    bool IsGameInstalled(const std::string&, const GameInfo&, bool) override { return true; }
    int ShowBox(const std::string& text, UINT) override
    {
        ++refusals;
        Note("box: " + text);
        return IDOK;
    }
    bool AskPassword(std::string& password) override
    {
        if (tries_.empty()) return false;
        password = tries_.front();
        tries_.pop_front();
        return true;
    }
    bool AskCreateSession(CreateSessionRequest& r) override
    {
        r.name = script_.create;
        r.password = script_.password;
        r.players = 8;
        return true;
    }

private:
    void Note(const std::string& line) { log.push_back(Say(line)); }
    void NoteStarted()
    {
        if (GameRunning() && !started_) {
            Note("game started: pid " + std::to_string(GamePid()));
            NotePresence();
        }
        started_ = GameRunning();
    }
    // The user's presence as the configuration component holds it.
    void NotePresence()
    {
        ICoAppInfo* app = nullptr;
        if (FAILED(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo,
                                    reinterpret_cast<void**>(&app))))
            return;
        LONG status = 0;
        app->GetCurrentStatus(&status, 0);
        app->Release();
        Note("presence: " + std::to_string(status));
    }

    const Script& script_;
    std::deque<std::string> tries_;
    bool started_ = false;
};

// The program linked as Kelvra into the user's game folder, named in the
// catalogue, and the client's sample XML file of the game in the profile.
bool InstallGame(const std::string& program, const std::string& port)
{
    namespace fs = std::filesystem;
    const char* home = std::getenv("CORVANE_HOME");
    if (!home) return false;
    const fs::path folder = fs::path(home) / "game";
    std::error_code e;
    fs::create_directories(folder, e);
    if (!fs::equivalent(program, folder / "kelvra", e)) {
        e.clear();
        fs::remove(folder / "kelvra", e);
        fs::create_symlink(fs::absolute(program), folder / "kelvra", e);
        if (e) return false;
    }
    ICoSupportedGames* games = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoSupportedGames, nullptr, CLSCTX_INPROC_SERVER, IID_ICoSupportedGames,
                                reinterpret_cast<void**>(&games))))
        return false;
    bool ok = true;
    for (const auto& [key, value] : {std::pair<const char*, std::string>{"ExePath", folder.string() + "/"},
                                     {"Exec", "kelvra"}, {"CommandLine", ""}, {"Port0", port}}) {
        BSTR g = com::AllocBstrFromAnsi("KELVRA"), k = com::AllocBstrFromAnsi(key), v = com::AllocBstrFromAnsi(value.c_str());
        ok = SUCCEEDED(games->SaveExtendedGameInfo(g, k, v)) && ok;
        SysFreeString(g);
        SysFreeString(k);
        SysFreeString(v);
    }
    games->Release();
    return ok;
}

std::string SampleKelvraXml()
{
    std::ifstream in(LOBBY_PEER_KELVRA_XML, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Logged(const std::vector<std::string>& log, const std::string& text)
{
    for (const std::string& l : log)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// The one game the room window offers: Kelvra, its program the game's.
const char* kCatalogue = "[Games]\r\nGame30=KELVRA\r\n\r\n[Game-KELVRA]\r\nPrettyName=Kelvra\r\nId=30\r\n"
                         "GameType=HybridExe\r\nGameArenaMode=Open\r\nExeName=kelvra\r\nMinPlayers=2\r\nMaxPlayers=8\r\n";

int Run(const Script& s)
{
    if (!lobbypeer::StartComponents("lobby-session-peer")) return 1;
    std::vector<std::pair<std::string, std::string>> files{{"Core\\Games.ini", kCatalogue}};
    if (!s.game.empty()) files.emplace_back("Core\\Xml\\KELVRA.xml", SampleKelvraXml());
    if (!lobbypeer::WriteProfile(s.user, s.router, s.chat, files)) {
        std::fprintf(stderr, "lobby-session-peer: the configuration component did not start\n");
        return 1;
    }
    if (!s.game.empty() && !InstallGame(s.game, s.gamePort)) {
        std::fprintf(stderr, "lobby-session-peer: %s could not be installed as the game\n", s.game.c_str());
        return 1;
    }
    CArray<ErrorInfoLogin, ErrorInfoLogin> errors;
    CString error;
    CTqNet* net = TqNetInstance();
    // The test service's sample users log in with "loopback" (any other name with anything).
    if (!net->Login(s.user.c_str(), "loopback", errors, nullptr) || !net->ConnectToSession("KELVRA", error, nullptr)) {
        std::fprintf(stderr, "lobby-session-peer: %s could not log in or reach the sessions: %s\n", s.user.c_str(),
                     error.GetString());
        return 1;
    }
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 420, nullptr, nullptr, nullptr,
                                  nullptr);
    VoControl host;
    host.Attach(parent);
    auto room = std::make_unique<ScriptedRoom>(&host, s);
    room->SetRoomTypeKeys("KELVRA");
    if (!room->Create(IDD_ROOM, &host)) {
        std::fprintf(stderr, "lobby-session-peer: the room window did not open\n");
        return 1;
    }
    // Started in the top-level group, as the lobby starts the room in the
    // group its join text names: the request also brings the arena's login.
    room->SetStartGroup(kTopLevel);
    room->CloseGameView();
    room->Connect(1);
    const auto finish = [&](int code) {
        room->DestroyWindow();
        room.reset();
        DestroyWindow(parent);
        net->ReleaseItf();
        return code;
    };
    const auto now = [] { return std::chrono::steady_clock::now(); };
    const auto end = now() + std::chrono::seconds(s.seconds);
    auto nextTry = now();
    auto nextPing = now();
    bool created = false, kicked = false, started = false;
    size_t refusalsSeen = 0, joinsSeen = 0;
    auto lastTurn = now();
    while (now() < end) {
        std::error_code gateError;
        if (room->fastClock && (s.countdownGate.empty() || std::filesystem::exists(s.countdownGate, gateError))) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(now() - lastTurn).count();
            win::AdvanceClock(static_cast<DWORD>(spent * 20));
        }
        lastTurn = now();
        win::DispatchWaiting();
        const auto& path = room->Path();
        const bool atTop = !path.empty() && path.back() == kTopLevel;
        const int32_t session = room->CurrentSessionId();
        if (atTop && !session && !s.create.empty() && !created) {
            created = true;
            room->CreateGroup();
        }
        if (atTop && !session && !s.join.empty() && now() >= nextTry) {
            if (room->refusals != refusalsSeen) {
                refusalsSeen = room->refusals; // a refusal: ask again a second later
                nextTry = now() + std::chrono::seconds(1);
            } else if (room->PasswordsLeft()) {
                std::vector<mirrendel::CGroupEntry*> children;
                room->Groups().GetChildren(kTopLevel, children);
                for (mirrendel::CGroupEntry* r : children)
                    if (r->GetName() == s.join) {
                        room->JoinGroup(r->GetGroupId());
                        nextTry = now() + std::chrono::seconds(1);
                        break;
                    }
            }
        }
        // A newcomer hears the ping at once, as the player list measures
        // again when someone joins.
        if (room->joins != joinsSeen) {
            joinsSeen = room->joins;
            nextPing = now();
        }
        if (session && s.ping >= 0 && now() >= nextPing) {
            nextPing = now() + std::chrono::seconds(2);
            room->ReportPing(s.ping);
        }
        if (session && room->Master()) {
            if (!s.kick.empty() && !kicked && Logged(room->log, "joined: " + s.kick)) {
                kicked = true;
                room->Kick(s.kick);
            }
            bool ready = !s.startAfter.empty() && !started;
            for (const std::string& t : s.startAfter) ready = ready && Logged(room->log, t);
            if (ready) {
                started = true;
                room->RequestGameStart();
            }
        }
        bool all = true;
        for (const std::string& e : s.expect) all = all && Logged(room->log, e);
        if (all) {
            lobbypeer::SayDoneAndLinger();
            return finish(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::fprintf(stderr, "lobby-session-peer: %s timed out\n", s.user.c_str());
    return finish(1);
}

} // namespace

// "place LEFT TOP": the lobby window's first place for this CORVANE_HOME
// (kept only while no place is saved), so that script/run-lobby's second
// client opens beside the first instead of above it.
int Place(int argc, char** argv)
{
    char* end = nullptr;
    const long left = argc == 4 ? std::strtol(argv[2], &end, 10) : -1;
    const bool leftRead = end && *end == '\0';
    const long top = argc == 4 ? std::strtol(argv[3], &end, 10) : -1;
    if (argc != 4 || !leftRead || *end != '\0' || left < 0 || top < 0 || left > 32767 || top > 32767) {
        std::fprintf(stderr, "usage: %s place LEFT TOP\n", argv[0]);
        return 2;
    }
    CoInitialize(nullptr);
    int result = 1;
    ICoAppInfo* app = nullptr;
    if (lobbypeer::StartComponents("lobby-session-peer") &&
        SUCCEEDED(CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo,
                                   reinterpret_cast<void**>(&app)))) {
        BSTR root = nullptr;
        app->GetAppUserProfilePath(&root);
        const std::string folder = mirrendel::TakeBstr(root);
        VoDialog::SeedPlace(folder.c_str(), "DPLobbyWndPlacement", POINT{static_cast<LONG>(left), static_cast<LONG>(top)});
        result = folder.empty() ? 1 : 0;
        app->Release();
    }
    CoUninitialize();
    return result;
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "place") return Place(argc, argv);
    Script s;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool one = i + 1 < argc;
        if (a == "--user" && one) s.user = argv[++i];
        else if (a == "--router" && one) s.router = std::atoi(argv[++i]);
        else if (a == "--chat" && one) s.chat = std::atoi(argv[++i]);
        else if (a == "--create" && one) s.create = argv[++i];
        else if (a == "--password" && one) s.password = argv[++i];
        else if (a == "--join" && one) s.join = argv[++i];
        else if (a == "--try" && one) s.tries.push_back(argv[++i]);
        else if (a == "--kick" && one) s.kick = argv[++i];
        else if (a == "--start-after" && one) s.startAfter.push_back(argv[++i]);
        else if (a == "--ping" && one) s.ping = std::atoi(argv[++i]);
        else if (a == "--game" && one) s.game = argv[++i];
        else if (a == "--game-port" && one) s.gamePort = argv[++i];
        else if (a == "--countdown-gate" && one) s.countdownGate = argv[++i];
        else if (a == "--expect" && one) s.expect.push_back(argv[++i]);
        else if (a == "--seconds" && one) s.seconds = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s --user NAME --router PORT --chat PORT [--create SESSION --password PW] "
                                 "[--join SESSION] [--try PW]... [--kick USER] [--start-after TEXT]... [--ping MS] [--game PROGRAM] "
                                 "[--game-port N] [--countdown-gate FILE] [--expect TEXT]... [--seconds S]\n",
                         argv[0]);
            return 2;
        }
    }
    if (s.user.empty() || s.router <= 0 || s.chat <= 0 || s.expect.empty()) {
        std::fprintf(stderr, "usage: %s --user NAME --router PORT --chat PORT ... --expect TEXT ...\n", argv[0]);
        return 2;
    }
    CoInitialize(nullptr);
    const int result = Run(s);
    CoUninitialize();
    return result;
}
