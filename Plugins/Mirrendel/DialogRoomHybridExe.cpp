/*
 * Starts an ordinary program for the room and follows it until it exits. The master's PrepareGame
 * sends the client line to the group and saves the expanded server line under "CommandLine"; a
 * member's TqNetGroupData checks the received line against its own template and saves the result
 * under the same key, where StartProcess reads it. The master goes straight to Launch, a member
 * through the two timers in OnTimer. The exit watch posts a message, so the end of the game is
 * handled on the window thread, and OnGameEnd puts the count-down and the record back to their
 * first state.
 */
#include "Mirrendel/DialogRoomHybridExe.h"

#include "Brasswick/CJournal.h"
#include "Brasswick/SafeFormat.h"
#include "Brasswick/Utilities.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/LobbyText.h"
#include "Ossary/Messages.h"
#include "core/DebugOutput.h"
#include "core/PathMapper.h"
#include "win/WindowTree.h"

using mirrendel::CGroupEntry;
using mirrendel::BstrArg;
using mirrendel::S;
using mirrendel::TakeBstr;

namespace {

constexpr UINT_PTR kCountdownTimer = 7, kNumberTimer = 8;
// A number is drawn every 1000 ms and wiped after 650 ms, which leaves the status text bare for
// about 350 ms before the next one.
constexpr UINT kQuickStartMs = 500, kSlowStartMs = 20000, kTickMs = 1000, kNumberShownMs = 650;
// Font output precision and quality, as CreateFont takes them.
constexpr DWORD kOutTrueTypePrecision = 4, kAntialiasedQuality = 4;

// A section of the game's XML file: its mode (0 a command line) and text;
// a section that cannot be read has the code -1.
struct Section {
    LONG code = -1;
    std::string text;
};
// Callers take the text as a command line only when the code is 0, so the -1 of a failed read is
// turned away by the same test as any other mode.
Section ReadSection(ICoGameConfig* config, const char* name)
{
    Section s;
    LONG mode = -1;
    BSTR text = nullptr;
    if (FAILED(config->GetGameConfig(BstrArg(name), &mode, &text))) return s;
    s.code = mode;
    s.text = TakeBstr(text);
    return s;
}

} // namespace

CDialogRoomHybridExe::~CDialogRoomHybridExe() { FreeWatch(); }

HFONT CDialogRoomHybridExe::CountdownFont()
{
    // Made on the first call and shared by every window after that, so callers may select it but
    // must not delete it. The screen's device context is needed only while the font is made.
    static HFONT font = [] {
        HDC screen = GetDC(nullptr);
        HFONT f = CreateFontA(CreateFontSize(screen, 48), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0,
                              kOutTrueTypePrecision, 0, kAntialiasedQuality, 0, "Arial");
        ReleaseDC(nullptr, screen);
        return f;
    }();
    return font;
}

// The caller owns the returned reference and must release it; null means the component could not
// be created.
ICoGameConfig* CDialogRoomHybridExe::MakeGameConfig()
{
    ICoGameConfig* config = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoGameConfig, nullptr, CLSCTX_INPROC_SERVER, IID_ICoGameConfig,
                                reinterpret_cast<void**>(&config))))
        return nullptr;
    return config;
}

// Preparing, receiving and starting all ask here, so they choose the key for the saved command
// line and the program by one rule.
const GameInfo& CDialogRoomHybridExe::LaunchGameInfo() const
{
    const GameInfo* selected = SelectedGame();
    return IsSeparateProduct(selected) ? *selected : m_currentGame;
}

void CDialogRoomHybridExe::SaveExtended(const std::string& game, const char* key, const std::string& value)
{
    if (m_supportedGames) m_supportedGames->SaveExtendedGameInfo(BstrArg(game), BstrArg(key), BstrArg(value));
}

// On success the caller must release the component. Opening a file also sets m_passwordVariable
// anew, which StartProcess needs later.
ICoGameConfig* CDialogRoomHybridExe::OpenGameConfig(const std::string& game, bool boxes)
{
    BSTR profile = nullptr;
    // The pointer is set back to null after a failed call, so that TakeBstr does not get whatever
    // the call left in it.
    if (!m_appInfo || FAILED(m_appInfo->GetAppUserProfilePath(&profile))) profile = nullptr;
    const std::string file = TakeBstr(profile) + "Core\\Xml\\" + game + ".xml";
    if (!core::PathExists(file)) {
        // The box does not say which file it looked for: the log does.
        OutputDebugStringA(("CDialogRoomHybridExe: no game configuration " + file + "\n").c_str());
        if (boxes) Box(Text("DialogSession.SessionError.NoGameConfig"), MB_ICONHAND);
        return nullptr;
    }
    ICoGameConfig* config = MakeGameConfig();
    if (!config || FAILED(config->Initialize(BstrArg(game), BstrArg(file)))) {
        // A component that was created but did not accept the file is released here, because the
        // caller only sees null.
        if (config) config->Release();
        if (boxes) Box(Text("DialogSession.SessionError.InvalidGameConfig"), MB_ICONHAND);
        return nullptr;
    }
    const Section password = ReadSection(config, "password");
    // A missing or invalid name empties the variable, so the name from a game opened earlier is
    // not carried over.
    m_passwordVariable = mirrendel::ValidVariableName(password.text) ? password.text : std::string();
    return config;
}

bool CDialogRoomHybridExe::PrepareGame(CGroupEntry* r)
{
    if (!r) return false;
    const std::string game = S(LaunchGameInfo().keyName);
    ICoGameConfig* config = OpenGameConfig(game, true);
    if (!config) return false;
    const Section client = ReadSection(config, "client");
    const Section server = ReadSection(config, "server");
    // Both sections are already copied into strings, so the component is no longer needed.
    config->Release();
    mirrendel::LaunchRecord record;
    record.code = static_cast<int32_t>(client.code);
    // Only a section of mode 0 has a line to send. With mode 1, for example, the record is code 1
    // and no text; the member accepts it and starts its program without arguments.
    if (record.code == 0) record.line = client.text;
    const auto bytes = mirrendel::EncodeLaunchRecord(record);
    // A line too long for the record, or no server line: the master would
    // start with a cut line or an old one.
    if (!bytes || server.code != 0) {
        Box(Text("DialogSession.SessionError.InvalidGameConfig"), MB_ICONHAND);
        return false;
    }
    // The members change only after every check has passed, so a failed preparation leaves the
    // earlier record as it was.
    m_record = record;
    m_groupData = *bytes;
    SendGroupData(*r, m_groupData);
    mirrendel::TemplateValues values{m_userName, r->GetName(), {}, r->GetMaxPlayers()};
    // The server line is not sent to anyone: it is expanded with this session's values and stored
    // for the master's own StartProcess.
    SaveExtended(game, "CommandLine", mirrendel::JoinArguments(mirrendel::ExpandTemplateWords(server.text, values)));
    return true;
}

void CDialogRoomHybridExe::TqNetGroupData(CMessage* session, CMessage* lobby)
{
    int32_t id = 0;
    const CByteArray* data = GroupDataOf(session, lobby, &id);
    if (!data) return;
    CGroupEntry* r = m_groups.Lookup(id);
    // The master skips its own record: going on would replace the saved server line with the
    // client line.
    if (!r || r->IsMaster()) return;
    const auto record = mirrendel::DecodeLaunchRecord(data->GetData(), static_cast<size_t>(data->GetSize()));
    m_record = mirrendel::LaunchRecord{-1, {}};
    // Until the line is taken, the master's start launches nothing.
    m_lineRefused = true;
    if (!record) return;
    // Without a command line there is nothing to check, so the member may start, with no
    // arguments.
    if (record->code != 0) {
        m_record.code = record->code;
        m_lineRefused = false;
        return;
    }
    // The line comes from a peer: it runs the member's own program and may
    // carry only the options of the member's own client template.
    const std::string game = S(LaunchGameInfo().keyName);
    ICoGameConfig* config = OpenGameConfig(game, true);
    if (!config) return;
    const Section own = ReadSection(config, "client");
    config->Release();
    const mirrendel::TemplateValues values{m_userName, r->GetName(), {}, r->GetMaxPlayers()};
    // If the member's own client section is not a command line there is no template to compare
    // with, and the master's line is refused.
    const auto words = own.code == 0 ? mirrendel::PeerLaunchWords(record->line, own.text, values) : std::nullopt;
    if (!words) {
        Box(Text("DialogSession.SessionError.InvalidGameConfig"), MB_ICONHAND);
        return;
    }
    m_record.code = 0;
    m_lineRefused = false;
    // What is kept is the line rebuilt from the accepted words, not the text as it was received.
    m_record.line = mirrendel::JoinArguments(*words);
    SaveExtended(game, "CommandLine", m_record.line);
}

void CDialogRoomHybridExe::LaunchGame(CGroupEntry* r, const std::string&, int, const std::string&)
{
    CloseStatusPopup();
    if (!r) return;
    if (r->IsMaster()) {
        Launch(r->GetGroupId());
        return;
    }
    constexpr int32_t quick = mirrendel::kGroupFlagStarted | mirrendel::kGroupFlagOpenWhileStarted;
    // Both flags must be set for the quick start; a group with only one of them gets the long
    // wait.
    const bool joiningStarted = (r->GetConfiguration() & quick) == quick;
    m_countdown = 5;
    const UINT first = joiningStarted ? kQuickStartMs : kSlowStartMs;
    // The launch is due after the first wait and five ticks: 500 + 5000 = 5500 ms, or 20000 + 5000
    // = 25000 ms. OnTimer takes the signed difference to the clock, which still works when the
    // 32-bit clock wraps: now 0xFFFFFFF0 and due 0x10 give -32, so not yet due.
    m_launchDue = win::ClockNow() + first + 5 * kTickMs;
    ShowStatus(client::SafeFormat(Text("DialogSession.Messages.GameStartingSeconds"), {joiningStarted ? 5 : 25}));
    SetTimer(m_hWnd, kCountdownTimer, first, nullptr);
}

void CDialogRoomHybridExe::OnTimer(UINT_PTR id)
{
    if (id == kNumberTimer) {
        // Runs once for each number. The digits are painted over the status control, so redrawing
        // that control wipes them.
        KillTimer(m_hWnd, kNumberTimer);
        InvalidateRect(m_statusText.GetSafeHwnd(), nullptr, TRUE);
        return;
    }
    if (id != kCountdownTimer) return CDialogRoom::OnTimer(id);
    // A timer that comes when the launch is already due (the window thread
    // held up, the clock moved on) leaves a count-down of no length: the
    // game starts at once and no number is drawn.
    const bool noTimeLeft = static_cast<int32_t>(win::ClockNow() - m_launchDue) >= 0;
    // The value 5 marks the first tick. The folder tab is disabled from here until Launch enables
    // it again.
    if (m_countdown == 5) {
        EnableWindow(m_folderTab.GetSafeHwnd(), FALSE);
        OnGameButton();
        SendMessageA(m_gameTab.GetSafeHwnd(), BM_SETCHECK, BST_CHECKED, 0);
        if (!noTimeLeft) {
            ShowStatus(Text("DialogSession.Messages.GameStartingCount"));
            // Paints the new status text now; a later repaint would cover the number that is drawn
            // straight onto the window below.
            UpdateWindow(m_hWnd);
            // Setting the same timer id again replaces the long first wait with one-second ticks.
            SetTimer(m_hWnd, kCountdownTimer, kTickMs, nullptr);
        }
    }
    // Five ticks draw 5, 4, 3, 2 and 1; the sixth finds 0 and falls through to the launch.
    if (m_countdown >= 1 && !noTimeLeft) {
        DrawCountdown(m_countdown);
        --m_countdown;
        SetTimer(m_hWnd, kNumberTimer, kNumberShownMs, nullptr);
        return;
    }
    KillTimer(m_hWnd, kCountdownTimer);
    // Back to 5 before the launch, so that the next count-down recognises its first tick.
    m_countdown = 5;
    Launch(m_currentSessionId);
}

void CDialogRoomHybridExe::DrawCountdown(int value)
{
    HWND status = m_statusText.GetSafeHwnd();
    if (!status) return;
    RECT r{};
    GetWindowRect(status, &r);
    // The status control's box is known in screen coordinates but the drawing uses this window's
    // context, so both corners are converted to its client area.
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(m_hWnd, &corners[0]);
    ScreenToClient(m_hWnd, &corners[1]);
    RECT box{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    HDC dc = GetDC(m_hWnd);
    if (!dc) return;
    HGDIOBJ old = SelectObject(dc, CountdownFont());
    SetBkMode(dc, TRANSPARENT);
    const std::string text = std::to_string(value);
    // DT_VCENTER works only together with DT_SINGLELINE, and DT_NOCLIP lets the large digits reach
    // beyond the status box.
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP;
    // White, as the game's own countdown; a dark rim keeps it readable on the
    // skin's light status background.
    SetTextColor(dc, RGB(0x20, 0x20, 0x20));
    // The offsets -2, 0 and 2 in both directions, without the centre, give eight dark copies
    // around the place of the white one. White must come last, or the rim would cover it.
    for (int dx = -2; dx <= 2; dx += 2)
        for (int dy = -2; dy <= 2; dy += 2) {
            if (!dx && !dy) continue;
            RECT rim{box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
            DrawTextA(dc, text.c_str(), -1, &rim, format);
        }
    SetTextColor(dc, RGB(255, 255, 255));
    DrawTextA(dc, text.c_str(), -1, &box, format);
    // The shared font is taken out of the context before the context is given back.
    SelectObject(dc, old);
    ReleaseDC(m_hWnd, dc);
}

void CDialogRoomHybridExe::Launch(int32_t groupId)
{
    EnableWindow(m_folderTab.GetSafeHwnd(), TRUE);
    ShowStatus(Text("DialogSession.Messages.GameStarted"));
    // A failed start goes through OnGameEnd, so the room is reset just as after a finished game.
    if (!StartProcess(groupId)) {
        OnGameEnd();
        return;
    }
    PutUserToSleep(groupId);
}

bool CDialogRoomHybridExe::StartProcess(int32_t groupId)
{
    // The group may be gone by now. The start then counts as a member's and uses the room's own
    // password.
    CGroupEntry* r = m_groups.Lookup(groupId);
    const bool master = r && r->IsMaster();
    const GameInfo& info = LaunchGameInfo();
    const std::string game = S(info.keyName);
    const std::string exePath = Extended(game, "ExePath");
    std::string exec = Extended(game, "Exec");
    // A program name saved for the game goes before the one in the game's catalogue entry.
    if (exec.empty()) exec = S(info.exeName);
    if (!master && m_lineRefused) {
        CJournal::GlobalLog("CDialogRoomHybridExe: the master's command line was refused; %s is not started",
                            game.c_str());
        return false;
    }
    const auto program = mirrendel::ProgramPath(exePath, exec);
    // This text stays if no program path can be formed; otherwise Start is given the string for
    // its own error.
    std::string error = "the game's program is not known";
    process::StartOptions options;
    if (program) {
        options.argv.push_back(core::ToHostPath(*program));
        options.folder = core::ToHostPath(exePath);
        // The master always has its server line (PrepareGame fails without);
        // a member only a line that came in a good record.
        if (master || m_record.code == 0) {
            // The group's password goes first and the room's m_password fills in when it is empty.
            // WordsForLaunch gives back both arguments and environment entries, as the password
            // may travel in either.
            const std::string password = r && !r->GetPassword().empty() ? r->GetPassword() : m_password;
            mirrendel::LaunchWords words =
                mirrendel::WordsForLaunch(Extended(game, "CommandLine"), password, m_passwordVariable);
            for (std::string& w : words.words) options.argv.push_back(std::move(w));
            options.environment = std::move(words.environment);
        }
        m_lastStart = options;
        auto child = std::make_unique<process::ChildProcess>();
        // The old child is dropped before the new start, so an empty m_child below means that this
        // start failed.
        FreeWatch();
        if (child->Start(options, &error)) {
            m_child = std::move(child);
            HWND window = m_hWnd;
            // The callback keeps only the window handle, not this object. If no watch can be set,
            // the same message is posted at once, so the room does not wait for an exit nobody
            // would report. Being posted, it is handled after this method has returned.
            if (!m_child->WatchExit([window](int, int) { PostMessageA(window, WM_APP_GAME_PROCESS_ENDED, 0, 0); }))
                PostMessageA(window, WM_APP_GAME_PROCESS_ENDED, 0, 0);
        }
    }
    if (!m_child) {
        CJournal::GlobalLog("CDialogRoomHybridExe: %s could not be started: %s", game.c_str(), error.c_str());
        ShowBox(error, MB_ICONHAND);
        return false;
    }
    CJournal::GlobalLog("CDialogRoomHybridExe: started %s (%d)", options.argv[0].c_str(), static_cast<int>(m_child->Pid()));
    m_gameLaunched = true;
    if (HWND main = FindWindowA(kMainWindowClass, nullptr)) SendMessageA(main, WM_APP_GAME_ENDED, 1, 0);
    UpdateToolButtons(m_currentSessionId);
    if (master) Send(CMessageTqNetOutSessionDirectPlayStarting(groupId));
    return true;
}

void CDialogRoomHybridExe::StopTimers()
{
    if (!m_hWnd) return;
    KillTimer(m_hWnd, kCountdownTimer);
    KillTimer(m_hWnd, kNumberTimer);
}

// Giving up the child object also makes GameRunning false and GamePid -1.
void CDialogRoomHybridExe::FreeWatch() { m_child.reset(); }

// Leaves m_child alone: WindowProc frees it after this call and CloseGameView does so itself.
void CDialogRoomHybridExe::OnGameEnd()
{
    StopTimers();
    m_countdown = 5;
    m_record = mirrendel::LaunchRecord{-1, {}};
    m_lineRefused = false;
    CDialogRoom::OnGameEnd();
}

void CDialogRoomHybridExe::CloseGameView()
{
    StopTimers();
    m_countdown = 5;
    m_record = mirrendel::LaunchRecord{-1, {}};
    m_lineRefused = false;
    FreeWatch();
    CDialogRoom::CloseGameView();
}

LRESULT CDialogRoomHybridExe::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP_GAME_PROCESS_ENDED) {
        OnGameEnd();
        FreeWatch();
        return 0;
    }
    return CDialogRoom::WindowProc(message, wParam, lParam);
}
