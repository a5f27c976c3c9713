// CLauncher: the dedicated-server launcher. The entry runs the banner, the
// command line, the configuration, then the main loop that logs in to a
// router, registers the session, starts the game's server and watches it,
// and ends on one of three exits. One object, reached by the answer handlers
// through one process-wide pointer; one thread.
#pragma once

#include "launcher/CLauncherError.h"
#include "launcher/CProcessControl.h"
#include "launcher/LauncherHost.h"
#include "launcher/ServerCommandLine.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace launcher {
// State flags.
constexpr uint32_t Started = 0x1, LoginSent = 0x2, LoggedIn = 0x4, Registered = 0x8, StopRequested = 0x20,
                   ServerRunning = 0x40, ServerDied = 0x80, RetryPending = 0x100, AwaitingReply = 0x200,
                   RegisterFailedOnce = 0x400, Relogin = 0x800, CommandLineReady = 0x1000, Fatal = 0x2000,
                   GroupsArriving = 0x4000, GroupsComplete = 0x8000;
// Option flags.
constexpr uint32_t OptUser = 0x1, OptPassword = 0x2, OptGame = 0x8, OptExecute = 0x10, OptSession = 0x20,
                   OptUseIp = 0x80, OptLan = 0x100, OptVersion = 0x200, OptHelp = 0x400, OptRouterDebug = 0x840,
                   OptNoHide = 0x1000;
constexpr int VersionMajor = 1, VersionMinor = 4, VersionBuild = 2;
constexpr const char* ProgramName = "Sentrel";
constexpr const char* GuestUser = "obra_guest";
constexpr const char* Title = "Obranet dedicated server launcher.";
// The configuration key of the client's installation.
constexpr const char* ClientKey = "SOFTWARE\\Oberane\\Tessary";
} // namespace launcher

struct RouterEntry {
    std::string address; // at most 128 characters
    uint16_t port = 0;
};

struct StoredGroup {
    int32_t first = 0;
    int32_t groupId = 0;
    std::string name;
    int32_t fourth = 0;
};

// The eight texts the command line hands to the configuration.
struct ConfigInput {
    std::string user, password, loginVersion, execute, game, session, routerDebug, useIp;
};

class CLauncher {
public:
    CLauncher(LauncherHost& host, LauncherServices& services);
    ~CLauncher();
    CLauncher(const CLauncher&) = delete;
    CLauncher& operator=(const CLauncher&) = delete;

    // The program: argument words as main receives them (argv[0] the program
    // path). The "-p" word is blanked in place once read. Returns the exit code.
    static int Main(int argc, char** argv, LauncherHost& host, LauncherServices& services);
    static CLauncher* Instance() { return s_instance; }

    // Steps, public for the tests.
    bool Configure(const ConfigInput& in);
    bool PrepareGameData();
    bool BuildServerCommandLine();
    bool ConnectAndLogin();
    bool CreateSession();
    void CloseRouterConnection();
    void ExitSequence();
    bool ServerStep();
    // The main loop after configuration; returns the exit code.
    int RunLoop();
    // elapsed since reference >= seconds.
    bool TimerTest(int seconds, int64_t referenceMs) const;

    // Answer handlers.
    void OnLogin(bool result, int32_t error, const char* address);
    void OnDisconnection();
    void OnRegister(bool result, int32_t error, int32_t sessionId, const char* serverAddress, uint16_t port,
                    const char* sessionName);
    void OnUnregister(bool result, int32_t error);
    void OnGroup(bool result, int32_t error, int32_t first, int32_t groupId, const char* name, int32_t fourth);

    // The exits: the exit code.
    int ErrorExit(int32_t code);
    int NormalExit();
    int LeaveRunningExit();

    void Print(const std::string& text) { m_host.Print(text); }
    TokenValues Tokens() const;

    LauncherHost& m_host;
    LauncherServices& m_services;
    bool m_consoleHandle = true;
    CProcessControl m_process;
    CLauncherError m_error;
    int64_t m_requestTime = 0;
    int64_t m_serverStartTime = 0;
    std::string m_serverArgs; // as a text, for the log line only
    std::string m_serverPath, m_clientFolder, m_profileRoot, m_connectUrl, m_gamesDataUrl;
    int m_addressMode = 0; // 0 none, 1 local, 2 external, 3 specified
    bool m_sessionIdGiven = false, m_useLocalFiles = false, m_windowVisible = true;
    uint32_t m_state = 0, m_options = 0;
    std::string m_localAddress, m_externalAddress, m_specifiedAddress;
    std::string m_user, m_password, m_loginVersion, m_game, m_gameDisplayName, m_sessionOptions;
    uint32_t m_gameType = 0; // bit 0: not "Oberane"; bit 1: "Oberane"
    int32_t m_groupId = 0, m_sessionId = 0;
    std::string m_sessionName, m_previousSessionName, m_sessionPassword, m_gameVersion, m_serviceVersion;
    int32_t m_maxPlayers = 0, m_maxVisitors = 0;
    bool m_nameChanged = false;
    RouterEntry m_routers[2];
    std::string m_serverAddress;
    uint16_t m_gamePort = 0;
    size_t m_groupIndex = 1;
    std::map<int, StoredGroup> m_groups;
    std::vector<uint8_t> m_clientBlock; // 260 bytes once prepared
    bool m_executeGiven = false;
    int m_passMs = 100;
    bool m_creatingPrinted = false, m_registeredShown = false;
    int m_spinner = 0;
    bool m_droppedOnce = false;

private:
    bool Fail(int32_t code)
    {
        m_error.SetCode(code);
        return false;
    }
    bool SessionSettings(const std::string& text);
    void VersionDetection();
    bool CatalogueDefaults();
    std::string Core(const char* file) const;
    void RegistrationNotice();
    void Spinner();
    void SendLogin();
    static CLauncher* s_instance;
};

// Texts the program prints.
std::string UsageText();
std::string VersionText();
std::string BannerText();
// The rule for a user name that becomes part of a file path: no separator,
// no drive colon, no control character, not made only of dots.
bool IsSafeUserName(const std::string& user);
bool IsValidGameName(const std::string& game);
// ConnectURL: only the literal "user=%s" and "dp=%s" take values (the user
// percent-encoded); any other "%" stays as written.
std::string ConnectAddress(const std::string& templ, const std::string& user);
std::string PercentEncode(const std::string& text);
// Leading decimal digits (0 when none), saturating.
int32_t LeadingDigits(const std::string& text);
