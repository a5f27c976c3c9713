/*
 * Takes the launcher from its command line to a registered session and a running game server, then
 * down to one of three exits. Main parses the words, hands them to Configure and enters RunLoop,
 * which on each pass pumps the router library and takes whichever step the bits in m_state allow.
 * Requests set AwaitingReply; the answer handlers clear it and set the bits that open the next
 * step, so the loop itself never blocks on a reply. Failures record a code in m_error and travel
 * up as false or as the Fatal bit. LauncherInit must come first, and each way out of Main passes
 * through an exit that calls LauncherRelease.
 */
#include "launcher/CLauncher.h"

#include "launcher/CLauncherClient.h"
#include "launcher/COptionTable.h"

#include <cstdio>
#include <cstring>

using namespace launcher;

// Set by the constructor and cleared by the destructor; null outside an object's lifetime.
CLauncher* CLauncher::s_instance = nullptr;

namespace {
const char* const kStarLine = "***************************************************************************";
const char* const kNoticeLine = "********************************** NOTICE *********************************";

// The answer handlers reach the launcher through the process-wide pointer.
void RcvLogin(bool r, int32_t e, const char* a)
{
    // With no launcher alive the answer is dropped; the other four handlers keep the same rule.
    if (CLauncher* l = CLauncher::Instance()) l->OnLogin(r, e, a);
}
void RcvDisconnection()
{
    if (CLauncher* l = CLauncher::Instance()) l->OnDisconnection();
}
void RcvRegister(bool r, int32_t e, int32_t id, const char* addr, uint16_t port, const char* name)
{
    if (CLauncher* l = CLauncher::Instance()) l->OnRegister(r, e, id, addr, port, name);
}
void RcvUnregister(bool r, int32_t e)
{
    if (CLauncher* l = CLauncher::Instance()) l->OnUnregister(r, e);
}
void RcvGroup(bool r, int32_t e, int32_t first, int32_t id, const char* name, int32_t fourth)
{
    if (CLauncher* l = CLauncher::Instance()) l->OnGroup(r, e, first, id, name, fourth);
}

// Null becomes an empty text, so handlers can pass on what the router library gave them. Width
// counts bytes, and shorter texts come back whole.
std::string Cut(const char* text, size_t width) { return std::string(text ? text : "").substr(0, width); }
} // namespace

std::string BannerText()
{
    char line[128];
    std::snprintf(line, sizeof line, "\n%s v%d.%d.%d  Dedicated game server launcher\n", ProgramName, VersionMajor,
                  VersionMinor, VersionBuild);
    // The wording of this line is ours.
    return std::string(line) + "Registers a dedicated game session and runs the game's server.\n\n";
}

std::string UsageText()
{
    std::string s = "\n";
    s += std::string("Usage: ") + ProgramName + " -g <UGLY GAME NAME> {optional arguments}\n";
    s += "\n\n";
    s += "Optionals arguments description\n";
    s += "-------------------------------\n\n";
    s += "-s, --session  id=[session id] name=[session name] password=[password]\n";
    s += "               maxplayers=[max players in session]\n";
    s += "               maxvisitors=[max visitors in session]\n";
    s += "               version=[game version]\n";
    s += "-u, --username [player's username]\n";
    s += "-p, --password [player's password]\n";
    s += "-e, --execute  \"[server executable]\"\n";
    s += "-i, --useip    [local|internet|<your ip address>]\n";
    s += "-h, --help     Print this help.\n\n";
    return s;
}

// The library numbers are fixed in the table below, not asked of the libraries. The closing date
// and time are those at which this source was compiled.
std::string VersionText()
{
    std::string s = "\n\n--- Begin Module Version Output ---\r\n\r\n";
    const std::pair<const char*, int> modules[] = {
        {"libtqconnect", 1018}, {"libtqlauncher", 1017}, {"libtqsocket", 1018}, {"libtqutility", 1017}};
    char line[96];
    for (const auto& [name, version] : modules) {
        std::snprintf(line, sizeof line, " - library: %s  -> version: %d\r\n", name, version);
        s += line;
    }
    s += "\r\n--- End Module Version Output ---\r\n\r\n";
    s += std::string("Last build : ") + __DATE__ + " at " + __TIME__ + "\n";
    return s;
}

// Letters, digits, "_" and "-" only, at least one of them: "my_game-2" passes, "a.b" and "a b" do
// not. The test against 127 keeps the answer to ASCII even where the locale counts higher bytes as
// letters.
bool IsValidGameName(const std::string& game)
{
    if (game.empty()) return false;
    for (unsigned char c : game)
        if (!(std::isalnum(c) || c == '_' || c == '-') || c > 127) return false;
    return true;
}

// Bytes above 127 pass, so names in UTF-8 are accepted. The last line turns away "." and ".." and
// also the empty name, since none of them holds a character other than a dot.
bool IsSafeUserName(const std::string& user)
{
    if (user.find_first_of("\\/:") != std::string::npos) return false;
    for (unsigned char c : user)
        if (c < 32 || c == 127) return false;
    return user.find_first_not_of('.') != std::string::npos;
}

// Registers the object as the target of the answer handlers, so it has to exist before any
// callback can be of use. The title is set only where there is a console.
CLauncher::CLauncher(LauncherHost& host, LauncherServices& services) : m_host(host), m_services(services)
{
    s_instance = this;
    m_consoleHandle = host.HasConsole();
    if (m_consoleHandle) host.SetTitle(Title);
    m_error.Fill();
    m_serverStartTime = host.NowMs();
}

CLauncher::~CLauncher()
{
    // Only the object that is still registered clears the pointer; if a second launcher has taken
    // it over, that one goes on receiving answers.
    if (s_instance == this) s_instance = nullptr;
}

// True from the exact limit on: with a reference of 10000 ms and 30 seconds, 39999 gives false and
// 40000 gives true.
bool CLauncher::TimerTest(int seconds, int64_t referenceMs) const
{
    // Elapsed time, not the span modulo 60: a late pass must not miss it.
    return m_host.NowMs() - referenceMs >= int64_t(seconds) * 1000;
}

// Reads the fields as they stand at the call. The session id and name can change in OnRegister, as
// can the address and port for games with type bit 1, so a call made before the answer sees the
// earlier values.
TokenValues CLauncher::Tokens() const
{
    TokenValues v;
    v.ipAddress = m_serverAddress;
    v.gamePort = m_gamePort;
    v.sessionName = m_sessionName;
    v.sessionId = m_sessionId;
    v.gameName = m_game;
    v.playerName = m_user;
    v.roomPassword = m_sessionPassword;
    v.maxPlayers = m_maxPlayers;
    return v;
}

int CLauncher::Main(int argc, char** argv, LauncherHost& host, LauncherServices& services)
{
    host.Print(BannerText());
    LauncherInit(services.PrivateAddress());

    char user[33], password[17], game[33], execute[510], session[1025], useIp[129], dummy[1], routerDebug[1025],
        lan[129];
    COptionTable table;
    table.Add(user, "-u", "--username", "", 1, sizeof user, OptUser);
    table.Add(password, "-p", "--password", "", 1, sizeof password, OptPassword);
    table.Add(game, "-g", "--game", "", 1, sizeof game, OptGame);
    table.Add(execute, "-e", "--execute", "", 1, sizeof execute, OptExecute);
    table.Add(session, "-s", "--session", "", 6, sizeof session, OptSession);
    table.Add(useIp, "-i", "--useip", "", 1, sizeof useIp, OptUseIp);
    table.Add(dummy, "-n", "--nohide", "", 0, sizeof dummy, OptNoHide);
    table.Add(dummy, "-h", "--help", "", 0, sizeof dummy, OptHelp);
    table.Add(dummy, "-v", "--version", "", 0, sizeof dummy, OptVersion);
    table.Add(routerDebug, "---routerdebug", "---routerdebug", "", 1, sizeof routerDebug, OptRouterDebug);
    table.Add(lan, "-l", "--lan", "", 1, sizeof lan, OptLan);

    CLauncher launcher(host, services);
    const int words = argc - 1;
    // A single word can only ask for the version or the usage, since a run needs at least "-g" and
    // a name. Even "-h" alone lands in the usage branch and ends with 61.
    if (words == 1) {
        if (std::strcmp(argv[1], "-v") == 0 || std::strcmp(argv[1], "--version") == 0) {
            host.Print(VersionText());
            return launcher.NormalExit();
        }
        host.Print(UsageText());
        return launcher.ErrorExit(61);
    }
    if (words < 2 || words > 15) {
        host.Print(UsageText());
        return launcher.ErrorExit(61);
    }
    bool hasGame = false;
    // A plain scan ahead of the parsing, so a missing game gets its own code, 72, before any
    // option is handled.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-g") == 0 || std::strcmp(argv[i], "--game") == 0) hasGame = true;
    if (!hasGame) {
        host.Print(UsageText());
        return launcher.ErrorExit(72);
    }

    // Parsing. Decided here: words that would overflow the 1,024-character
    // collection are cut at its end.
    int pending = 0;
    // ArgumentCount sorts the words: 0 is an option that stands alone, a positive number is the
    // most values it takes, and a negative one is not an option. Values are joined with a space
    // after each, so "-s id=5 name=x" hands Parse "id=5 name=x " in one call.
    for (int i = 1; i < argc; ++i) {
        const int count = table.ArgumentCount(argv[i]);
        if (count == 0) {
            launcher.m_options |= table.Parse(argv[i], nullptr);
        } else if (count > 0) {
            pending = count;
            std::string collected;
            for (int j = i + 1, n = 0; j < argc && n < count && table.ArgumentCount(argv[j]) < 0; ++j, ++n) {
                collected += argv[j];
                collected += ' ';
            }
            if (collected.size() > 1023) collected.resize(1023);
            launcher.m_options |= table.Parse(argv[i], collected.c_str());
            // The password stays in no memory but the launcher's own field.
            if (std::strcmp(argv[i], "-p") == 0 || std::strcmp(argv[i], "--password") == 0)
                if (i + 1 < argc && table.ArgumentCount(argv[i + 1]) < 0)
                    std::memset(argv[i + 1], 0, std::strlen(argv[i + 1]));
        } else if (pending > 0) {
            // The values were already read ahead with their option; here the outer loop only steps
            // over them. In "-u bob extra" the count is 1, "bob" uses it up, and "extra" ends the
            // run with 60.
            --pending;
        } else {
            return launcher.ErrorExit(60);
        }
    }
    if (launcher.m_options & OptHelp) {
        host.Print(UsageText());
        return launcher.NormalExit();
    }
    if (launcher.m_options & OptVersion) {
        host.Print(VersionText());
        return launcher.NormalExit();
    }
    // Game names become file names and section names.
    if (!IsValidGameName(game)) return launcher.ErrorExit(60);
    // Both ways of naming an address end in useIp, the only one of the two that goes into
    // ConfigInput. Given together, "-i" wins; "-l" alone is rewritten as if "-i" had been used,
    // with "LAN" standing in for an empty value.
    if ((launcher.m_options & OptLan) && (launcher.m_options & OptUseIp)) {
        host.Print(std::string("\n") + kNoticeLine + "\n" +
                   "*  You specified the \"LAN\" command line option with the \"IP\" command      *\n"
                   "*  line option. The -i and --useip command line option supersede the      *\n"
                   "*  -l and --lan command line option.                                      *\n"
                   "*                                                                         *\n"
                   "*  The -l and --lan command line option are supported but deprecated,     *\n"
                   "*  please read the readme file.                                           *\n" +
                   kStarLine + "\n\n");
        lan[0] = '\0';
    } else if (launcher.m_options & OptLan) {
        host.Print(std::string("\n") + kNoticeLine + "\n" +
                   "*  The -l and --lan command line option are supported but deprecated,     *\n"
                   "*  please read the readme file.                                           *\n" +
                   kStarLine + "\n\n");
        launcher.m_options |= OptUseIp;
        CopyCut(useIp, 129, lan[0] ? lan : "LAN");
    }
    ConfigInput in;
    in.user = user;
    in.password = password;
    in.loginVersion = "PC3.0";
    in.execute = execute;
    in.game = game;
    in.session = session;
    in.routerDebug = routerDebug;
    in.useIp = useIp;
    std::memset(password, 0, sizeof password);
    if (!launcher.Configure(in)) return launcher.ErrorExit(0);
    launcher.m_state |= Started;
    return launcher.RunLoop();
}

// Stop and time-out are looked at first, then the engine runs, then the next step is taken. Login,
// session and server steps are separate ifs on state bits, so a pass with nothing to do falls
// through to the sleep.
int CLauncher::RunLoop()
{
    for (;;) {
        if ((m_state & StopRequested) || m_host.StopSignalled()) return NormalExit();
        if ((m_state & AwaitingReply) && TimerTest(30, m_requestTime)) return ErrorExit(70);
        LauncherEngine();
        // Must stay directly after the engine pass. The handlers set StopRequested along with
        // Fatal, and at the top of the loop that bit would leave through NormalExit without
        // printing the error report.
        if (m_state & Fatal) return ErrorExit(0);
        if (!(m_state & LoginSent)) {
            if (!ConnectAndLogin()) return ErrorExit(0);
            m_host.Sleep(m_passMs);
            continue;
        }
        // Runs again after each answer until the session is registered: once to ask for the
        // groups, again while they arrive, then to register. That is why the later passes print
        // only dots.
        if ((m_state & LoggedIn) && !(m_state & Registered) && !(m_state & AwaitingReply)) {
            Print(m_creatingPrinted ? "..........." : "Creating your game session...");
            m_creatingPrinted = true;
            if (!CreateSession()) return ErrorExit(0);
        }
        if (m_state & Registered) {
            if (!m_registeredShown) {
                m_registeredShown = true;
                m_host.SetTitle(std::string(Title) + "   Session name:  " + m_sessionName);
                RegistrationNotice();
                m_passMs = 500;
            }
            // A server that ran and then ended is a normal exit, which still unregisters the
            // session. A server that could not be started leaves through ErrorExit with the 66
            // recorded in ServerStep.
            if (!ServerStep()) return (m_state & ServerDied) ? NormalExit() : ErrorExit(0);
            // For type bit 1 the launcher's work is over once the server has started: it goes
            // without stopping the server or unregistering the session.
            if ((m_gameType & 2) && (m_state & ServerRunning) && (m_state & Registered)) return LeaveRunningExit();
        }
        // The router connection is kept only until the registration is through. Closing it clears
        // LoggedIn, so this happens once, and ExitSequence has to log in again to unregister.
        if ((m_state & LoggedIn) && (m_state & Registered)) CloseRouterConnection();
        m_host.Sleep(m_passMs);
    }
}

void CLauncher::RegistrationNotice()
{
    std::string s = "\nYour dedicated server was registered successfully\n\n";
    if (m_nameChanged) {
        s += std::string(kNoticeLine) + "\n";
        s += "  The name taken for your game session was already used by someone else    \n";
        s += "  Your game session will therefore be named \"" + m_sessionName + "\"\n";
        s += "  You can specify the name you want for your game session in the           \n";
        s += "  Sentrel command line arguments. Please view the Sentrel          \n";
        s += "  README file form more information about session creation options.        \n";
        s += std::string(kStarLine) + "\n\n";
    } else {
        s += "The name of your game session is \"" + m_sessionName + "\"\n";
        if (m_addressMode == 2 || m_addressMode == 3)
            s += "Server's ip address: \"" + m_externalAddress + "\"\n\n";
    }
    s += "Have a good game !\n";
    Print(s);
}

// Code 0 means that a failing step has already recorded its code, which must not be overwritten.
// The report is printed before NormalExit, because that can wait for the router and ends in a
// pause.
int CLauncher::ErrorExit(int32_t code)
{
    if (code != 0) m_error.SetCode(code);
    std::string report;
    m_error.Report(0, report);
    Print(report);
    NormalExit();
    return code;
}

int CLauncher::NormalExit()
{
    // Unregistering needs the router library to be running, so it comes before LauncherRelease.
    // StopIfRunning follows for runs that never registered.
    if (m_state & Registered) ExitSequence();
    m_process.StopIfRunning();
    LauncherRelease();
    m_host.Pause();
    return 0;
}

int CLauncher::LeaveRunningExit()
{
    LauncherRelease();
    m_host.Pause();
    return 0;
}

// ---- router steps ----

void CLauncher::SendLogin()
{
    LauncherLogin(m_user.c_str(), m_password.c_str(), m_loginVersion.c_str());
}

bool CLauncher::ConnectAndLogin()
{
    m_process.SetReady(true);
    LauncherSetLoginCallback(RcvLogin);
    LauncherSetDisconnectionCallback(RcvDisconnection);
    LauncherSetRegisterCallback(RcvRegister);
    LauncherSetUnregisterCallback(RcvUnregister);
    LauncherSetGroupCallback(RcvGroup);
    Print("Connecting to router...");
    if (!LauncherConnect(m_routers[0].address.c_str(), m_routers[0].port)) {
        Print("\nTrying again...");
        if (!LauncherConnect(m_routers[1].address.c_str(), m_routers[1].port)) return Fail(62);
        Print("ok.\n");
        // The router that accepted becomes entry 0, because ExitSequence reconnects to entry 0
        // only.
        m_routers[0] = m_routers[1];
    }
    Print("ok.\n");
    Print("Login to the router as user " + m_user + "...");
    if (!LauncherLogin(m_user.c_str(), m_password.c_str(), m_loginVersion.c_str())) return Fail(63);
    m_requestTime = m_host.NowMs();
    m_state |= LoginSent | AwaitingReply;
    return true;
}

void CLauncher::OnLogin(bool result, int32_t error, const char* address)
{
    // The handlers work on a copy of the state with AwaitingReply already cleared and store it at
    // the end. A path that returns early has to store it itself, as the Relogin branch does.
    uint32_t s = m_state & ~AwaitingReply;
    if (result) {
        m_externalAddress = Cut(address, 128);
        s |= LoggedIn;
        if (s & Relogin) {
            s &= ~Relogin;
            m_state = s;
            // The exit sequence's next step: now logged in, it sends 214.
            LauncherUnregisterServer(m_sessionId);
            m_state |= AwaitingReply;
            m_requestTime = m_host.NowMs();
            return;
        }
        Print("success.\n");
    } else {
        s |= Fatal | StopRequested;
        Print("fail.\n");
        m_error.SetCode(error);
    }
    m_state = s;
}

void CLauncher::OnDisconnection()
{
    // Read before the bit is cleared, since the decision further down depends on whether the login
    // had been completed.
    const bool wasLoggedIn = m_state & LoggedIn;
    m_state &= ~LoggedIn;
    if (m_state & (Registered | Relogin)) return; // the exit sequence sees the drop itself
    // An awaited answer cannot come over a closed connection: a router that
    // closes it (at once, or while the launcher waits) ends the run with 62
    // now, instead of a time-out 30 seconds later.
    if (m_state & AwaitingReply) {
        m_error.SetCode(62);
        m_state |= Fatal | StopRequested;
        return;
    }
    // Decided here: a drop before the registration while no answer is awaited
    // leaves the loop nothing to wait for. It logs in once more; a second such
    // drop ends with 62.
    if (!wasLoggedIn) return;
    if (m_droppedOnce) {
        m_error.SetCode(62);
        m_state |= Fatal | StopRequested;
        return;
    }
    m_droppedOnce = true;
    // Clearing LoginSent sends the loop back to ConnectAndLogin. The group bits and the list go
    // too, so the groups are requested afresh and their numbering starts again at 1.
    m_state &= ~(LoginSent | GroupsArriving | GroupsComplete);
    m_groups.clear();
}

// One step per call, chosen by the state: ask for the groups, wait until the list is complete,
// then register. True means only that nothing failed, not that a session exists.
bool CLauncher::CreateSession()
{
    if (m_state & AwaitingReply) return true;
    if (!(m_state & CommandLineReady) && !PrepareGameData()) return false;
    if ((m_state & Registered) || !(m_state & LoggedIn)) return true;
    if (!(m_state & (GroupsArriving | GroupsComplete))) {
        m_state |= AwaitingReply;
        LauncherRequestGroups(m_game.c_str());
        return true;
    }
    if (!(m_state & GroupsComplete)) return true;
    // Groups are numbered from 1, so with the default index 1 an empty list ends with 18, while
    // one stored group is enough.
    if (m_groupIndex > m_groups.size()) return Fail(18);
    // With a session id given, m_groupId is passed on as it stands.
    if (!m_sessionIdGiven) m_groupId = m_groups[int(m_groupIndex)].groupId;
    const bool withBlock = m_gameType & 1;
    LauncherRegisterServer(m_groupId, m_game.c_str(), m_sessionName.c_str(), m_maxPlayers, m_maxVisitors,
                           m_sessionPassword.c_str(), "", withBlock ? m_clientBlock.data() : nullptr,
                           withBlock ? uint32_t(m_clientBlock.size()) : 0, m_gameVersion.c_str(),
                           m_serviceVersion.c_str(), 0);
    m_state |= AwaitingReply;
    m_requestTime = m_host.NowMs();
    return true;
}

void CLauncher::OnGroup(bool result, int32_t error, int32_t first, int32_t groupId, const char* name, int32_t fourth)
{
    uint32_t s = m_state & ~AwaitingReply;
    if (result) {
        // A negative first value marks the end of the list and carries no group. Other answers add
        // one entry each; those with a negative group id are skipped without using up a number, so
        // the keys stay 1, 2, 3 without gaps.
        if (first < 0) {
            s |= GroupsComplete;
            s &= ~GroupsArriving;
        } else {
            s |= GroupsArriving;
            if (groupId >= 0) {
                const int number = int(m_groups.size()) + 1;
                m_groups[number] = StoredGroup{first, groupId, Cut(name, 32), fourth};
            }
        }
    } else {
        s |= Fatal | StopRequested;
        m_error.SetCode(error);
    }
    m_state = s;
}

void CLauncher::OnRegister(bool result, int32_t error, int32_t sessionId, const char* serverAddress, uint16_t port,
                           const char* sessionName)
{
    uint32_t s = m_state & ~AwaitingReply;
    if (result) {
        Print("ok.\n");
        m_sessionId = sessionId;
        s |= Registered;
        s &= ~RetryPending;
        const std::string answered = Cut(sessionName, 32);
        // The router's name is the one that counts from here on. The requested name is kept aside,
        // and the flag makes RegistrationNotice explain the change.
        if (answered != m_sessionName) {
            m_previousSessionName = m_sessionName;
            m_sessionName = answered;
            m_nameChanged = true;
        }
        if (m_gameType & 2) {
            m_serverAddress = Cut(serverAddress, 128);
            m_gamePort = port;
            // Stored before the call so that code run from it finds the session registered, with
            // its id, address and port in place.
            m_state = s;
            if (!BuildServerCommandLine()) s |= Fatal | StopRequested;
        }
    } else if (!(s & RegisterFailedOnce)) {
        // The first refusal is not reported. With AwaitingReply cleared and Registered still
        // unset, the next pass calls CreateSession, which registers again from the complete group
        // list; a second refusal ends the run with the router's code.
        s |= RegisterFailedOnce | RetryPending;
    } else {
        m_error.SetCode(error);
        s |= Fatal | StopRequested;
    }
    m_state = s;
}

// The result is ignored: either answer ends the wait in ExitSequence, whose loop runs while
// Registered is set.
void CLauncher::OnUnregister(bool, int32_t) { m_state &= ~(AwaitingReply | Registered); }

void CLauncher::CloseRouterConnection()
{
    LauncherDisconnect();
    m_state &= ~LoggedIn;
}

void CLauncher::Spinner()
{
    static const char kSpin[] = "-\\|/";
    // The backspace puts the cursor back on the character, so the next one overwrites it.
    char out[3] = {kSpin[m_spinner], '\b', 0};
    Print(out);
    m_spinner = (m_spinner + 1) % 4;
}

// Unregisters the session, logging in again first if the connection was closed after registration.
// In that case OnLogin sees Relogin and sends the unregister request, so two answers are needed
// before Registered is cleared.
void CLauncher::ExitSequence()
{
    Print("\nWait while exiting application ");
    if (!(m_state & AwaitingReply)) {
        if (m_state & LoggedIn) {
            LauncherUnregisterServer(m_sessionId);
            m_state |= AwaitingReply;
            m_requestTime = m_host.NowMs();
        } else {
            LauncherConnect(m_routers[0].address.c_str(), m_routers[0].port);
            SendLogin();
            m_state |= Relogin | AwaitingReply;
        }
    }
    m_process.StopIfRunning();
    // Restarted after the server has been stopped, so the 12 seconds cover the router's answer and
    // not the time the stop took.
    m_requestTime = m_host.NowMs();
    // Without a router connection (the reconnection failed, or the router
    // closed it) no answer can come: the wait ends there, not after 12 s.
    while (m_state & Registered) {
        if (TimerTest(12, m_requestTime)) m_state &= ~Registered;
        Spinner();
        if (!LauncherEngine()) break;
        m_host.Sleep(100);
    }
    // Cleared however the wait ended, so the session no longer counts as registered after a
    // time-out or a lost connection.
    m_state &= ~(Registered | AwaitingReply);
    Print("\n\n");
    CloseRouterConnection();
}

// ---- server ----

bool CLauncher::ServerStep()
{
    if (!(m_state & Registered)) return true;
    // The first call after registration only starts the server; watching it begins with the next
    // pass.
    if (!(m_state & ServerRunning)) {
        Print("Starting server...");
        if (!m_process.Start()) return Fail(66);
        Print("ok.\n");
        m_state |= ServerRunning;
        m_serverStartTime = m_host.NowMs();
        return true;
    }
    // The console stays visible for the server's first 30 seconds and is then hidden once, unless
    // "-n" was given.
    if (!(m_options & OptNoHide) && m_windowVisible && TimerTest(30, m_serverStartTime)) {
        m_windowVisible = false;
        m_host.ShowConsole(false);
    }
    if (m_process.IsRunning()) return true;
    // A hidden console is brought back first, so that the message below can be seen.
    if (!m_windowVisible) {
        m_host.ShowConsole(true);
        m_windowVisible = true;
    }
    Print("Server died...\n");
    m_state &= ~ServerRunning;
    m_state |= ServerDied;
    return Fail(14);
}
