// clTestService: a stand-in for the online service on 127.0.0.1, for tests
// and for a person who wants to point the client at something.
//
// A router (answers the router login and the wait-module join with the wait
// module's address) and a wait module (answers the wait-module login, then
// serves the main connection's later requests: player information, the
// friends login, pages between logged-in players, peer blocks relayed
// between them with the real sender, friend list and status), and the chat
// server (clTestChatServer).
// Each is a server connection list with 30-second keep-alives. It speaks
// only what the client speaks and is pumped from one thread with Pump; every
// delay is measured with clNowMs, so a test clock drives it in milliseconds.
// Script: refuse the next router or wait-module logins with a reason, hold
// answers for a while, drop every connection, send a burst of system pages.
// Each listener (router, wait module, arena, lobby server) holds at most
// perListener connections and the service at most total (clReadyPump's
// defaults unless set); a pump visits only the connections with work.
// A full router, wait module or arena closes its longest-idle connection (no
// request but keep-alives for two seconds or more, no logged-in player) to let
// a newcomer in, so idle or trickling connections never keep a login out. The
// input that all connections hold in part-sent frames is bounded in all
// (clInputBudget, 64 MiB unless set): past it, a connection whose part of a
// frame grows is closed.
#pragma once

#include "connection/clConnectList.h"
#include "testservice/clReadyPump.h"
#include "testservice/clTestChatServer.h"
#include "testservice/clTestLobbyServer.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

// The reasons this service gives where the protocol leaves the choice to it.
// 13 and 20 are what a client compares (they move a login to the next
// router); every other refusal here uses these.
namespace clTestReason {
constexpr int32_t RouterBusy = 13;
constexpr int32_t RouterClosed = 20;
constexpr int32_t NotLoggedIn = 2;   // a wait-module request before its login
constexpr int32_t UnknownPlayer = 3; // a page or lookup for a player not logged in
constexpr int32_t Malformed = 4;     // a request whose items do not read
constexpr int32_t NotMember = 5;     // a session request from a player outside that session
constexpr int32_t WrongPassword = 6; // a login of a user with a password, with another one
// The session service's own reasons the client names.
constexpr int32_t JoinPassword = 33; // a join of a private session with another password
constexpr int32_t NotMaster = 35;    // a kick from a member who is not the session's master
// A join of a session whose master sent the player away: the protocol has no
// reason for it, so the client shows it as an undetermined refusal.
constexpr int32_t SentAway = 50;
} // namespace clTestReason

class clTestService {
public:
    clTestService();
    ~clTestService();
    clTestService(const clTestService&) = delete;
    clTestService& operator=(const clTestService&) = delete;

    // Reserves the ports (searching upwards from the given ones, 0: any free
    // one the system hands out); false when a server cannot listen.
    bool Start(uint16_t routerPort = 0, uint16_t waitPort = 0, uint16_t chatPort = 0);
    uint16_t RouterPort() const { return m_routerPort; }
    uint16_t WaitModulePort() const { return m_waitPort; }

    // One step: accept, pump every connection, answer what arrived and send
    // what is due. Never waits.
    void Pump();
    // Waits at most ms for input on a connection of the router, the wait
    // module or the arena (a pump loop with no delay of its own waits here
    // after a pump that had nothing to do; new connections wait out the ms).
    void WaitForInput(int ms) const;

    // Script.
    void RefuseRouterLogins(int32_t reason, int count = 1) { m_refuseRouter = {reason, count}; }
    void RefuseWaitModuleLogins(int32_t reason, int count = 1) { m_refuseWait = {reason, count}; }
    void DelayAnswers(int64_t ms) { m_delayMs = ms; }
    void DropAll();
    void SendSystemPages(int count, const char* text);
    void SetConnectionLimits(size_t perListener, size_t total)
    {
        m_perListener = perListener;
        m_totalConnections = total;
    }
    void SetInputBound(size_t bytes) { m_budget.bound = bytes; }
    // Connections refused by the caps so far.
    size_t RefusedConnections() const;
    // Idle connections closed to let newcomers in, and connections closed for
    // the input bound, so far.
    size_t ShedConnections() const;
    size_t InputBoundClosures() const { return m_budget.closed; }
    // The input bytes all connections hold now.
    size_t HeldInput() const { return m_budget.held; }
    // Connection pumps so far, over every listener.
    uint64_t ConnectionPumps() const;

    // What it saw.
    int RouterLogins() const { return m_routerLogins; }
    int WaitModuleLogins() const { return m_waitLogins; }
    size_t Connections() const { return m_router.size() + m_wait.size(); }
    // Every connection of every listener.
    size_t AllConnections() const { return Connections() + m_arena.size() + m_lobby.Connections(); }
    bool IsLoggedIn(const std::string& alias) const;
    // The last password a router login carried (the tests check it travels).
    const std::string& LastPassword() const { return m_lastPassword; }
    // A user with a password logs in with it only: another one is refused
    // (WrongPassword), and his wait-module login is taken only after a router
    // login of his that passed (the wait-module login carries no password).
    // A user without one logs in with any password.
    void SetPassword(const std::string& alias, std::string password) { m_passwords[alias] = std::move(password); }

    // Player information (19) answers from a record set here; without one a
    // logged-in player's record is his alias as nickname and nothing else.
    struct PlayerRecord {
        std::string nickname, lastName, firstName, country, email;
    };
    void SetPlayerRecord(const std::string& alias, PlayerRecord record) { m_records[alias] = std::move(record); }
    // The directory search (8): every player of the records and every one
    // logged in whose fields begin with the criteria given (any case), as
    // one answer each (player, status 0 online or 1 offline), at most
    // SearchAnswerLimit, then the end marker (a failure with reason 48); a
    // search that finds nobody, or names the scripted alias, fails (39).
    static constexpr size_t SearchAnswerLimit = 500;
    static constexpr int32_t SearchEndReason = 48;
    void FailSearchesFor(const std::string& alias) { m_failingSearch = alias; }
    int Searches() const { return m_searches; }
    // Peer blocks (91) relayed to their friend as 90 with the real sender.
    int RelayedPeerBlocks() const { return m_relayedPeerBlocks; }

    // ---- friends lists ----
    // Each user's friends, kept as he adds (75), changes (133) and deletes
    // (76) them, in the order added. The friend list (89) is answered with
    // one update (74) per friend: the friend's status and mood while he is
    // logged in (the friends login, 78, and status changes, 81, set them),
    // offline (1) otherwise. An add, a change and a delete are answered and
    // the changed entry told back as an update (a delete: none); an add
    // tells the added player, when logged in, by a system page (subtype 0,
    // the adder's alias). A friends login, a status change and a logout are
    // told to every logged-in user who lists the player.
    struct FriendLink {
        std::string name, group;
        int32_t options = 0;
    };
    void SetFriends(const std::string& alias, std::vector<FriendLink> friends)
    {
        m_friendLists[alias] = std::move(friends);
    }
    std::vector<FriendLink> Friends(const std::string& alias) const;
    // How many friend lists (89) were asked for.
    int FriendListRequests() const { return m_friendListRequests; }
    // The demo's users: alice, bob and carol, each with a player record, the
    // password SamplePassword and the other two as friends in the group
    // "Friends", pages and files allowed.
    static constexpr const char* SamplePassword = "loopback";
    void AddSampleUsers();
    static constexpr int32_t ServiceOnline = 0, ServiceOffline = 1;

    // ---- dedicated sessions (the launcher's router messages) ----
    struct DedicatedGroup {
        int32_t first;
        int32_t groupId;
        std::string name;
        int32_t fourth;
    };
    struct DedicatedSession {
        int32_t sessionId;
        int32_t groupId;
        std::string user, name, game, password, version, localAddress;
        int32_t maxPlayers, maxVisitors;
        std::string block; // the binary item as it came
    };
    // The groups 217 answers for a game (none set: no entries).
    void SetDedicatedGroups(const std::string& game, std::vector<DedicatedGroup> groups)
    {
        m_dedicatedGroups[game] = std::move(groups);
    }
    // Refuse the next count registrations with a code; give the next
    // registered session another name.
    void RefuseRegistrations(int32_t code, int count = 1) { m_refuseRegister = {code, count}; }
    void RenameNextSession(const std::string& name) { m_renameTo = name; }
    // What 102 tells a caller its address is (the peer's address when empty).
    void SetCallerAddress(const std::string& address) { m_callerAddress = address; }
    // Answer 102 with its request number alone, no address list.
    void AnswerLoginsBare(bool bare) { m_bareLogins = bare; }
    // Ignore the launcher's requests (no answers at all).
    void SilenceDedicated(bool silent) { m_silentDedicated = silent; }
    // The recorded requests, in order: their numbers, and what they carried.
    const std::vector<int>& DedicatedRequests() const { return m_dedicatedLog; }
    const std::map<int32_t, DedicatedSession>& DedicatedSessions() const { return m_sessions; }
    const std::vector<int32_t>& Unregistered() const { return m_unregistered; }
    const std::vector<DedicatedSession>& Registrations() const { return m_registrations; }
    // ---- end dedicated ----

    // ---- arena ----
    // The session login on the wait module announces one arena; the arena
    // answers its login, a few session requests and pings its players.
    uint16_t ArenaPort() const { return m_arenaPort; }
    void RefuseArenaLogins(int32_t reason, int count = 1) { m_refuseArena = {reason, count}; }
    // Holds every arena answer and ping for the given time.
    void DelayArena(int64_t ms) { m_arenaDelayMs = ms; }
    void DropArenas();
    int ArenaLogins() const { return m_arenaLogins; }
    int PingAnswers() const { return m_pingAnswers; }
    int NetworkReports() const { return m_networkReports; }
    size_t ArenaConnections() const { return m_arena.size(); }
    // A logged-in arena player hears of the arena's top-level group (143,
    // "Loopback games", the arena's id, parent 0) and of the sessions with
    // members. Sessions: their creator is their master and first member; a join adds
    // a member, a leave or a lost connection removes one. Every arena player
    // hears of a new session (27); the members hear of a join (31, the joiner
    // too) and the others of a leave (33), every player of the session's new
    // record (27). Group data (147) from a member is answered and relayed
    // (148) to the session's other members; the master's begin (40) is
    // answered and every member is told to start (99) with the master's
    // address; the master's DirectPlay-starting notice (203) is recorded.
    // A member's ping report (216: group, ping in ms as 16 bits) is told to
    // the session's members as the player ping (166: alias, the ping as a
    // byte, capped at 255, group, the 16 bits) and, as the session's ping,
    // to the members of its parent (202: group, a byte): every arena player
    // for a top-level session, as every one hears of those. Decided here:
    // the session's ping is the mean of its members' last reports. A report
    // for a session the player is not in is dropped.
    // A session created with a password is private (configuration bit 0):
    // a join from outside it with another password is refused (JoinPassword).
    // The master's kick (60: player, group, reason) tells the player (60:
    // group, reason, the session's name), removes him as a leave does and
    // keeps him out of that session for good (SentAway); a kick from anyone
    // else is refused (NotMaster), one of a non-member ignored. Get-parent
    // (183) is told for the top-level group (0) and the sessions; a join of
    // the top-level group is followed by the sessions that stand (27).
    // The arena's top-level group ("Loopback games").
    static int32_t TopLevelGroup();
    // A session whose master plays from elsewhere (no connection here), in
    // the top-level group: listed to every arena player and joined as any
    // other; its master hears nothing. Its group id.
    int32_t AddStandingSession(const std::string& name, const std::string& master, const std::string& game,
                               int32_t maxPlayers);
    int PlayerPingReports() const { return m_pingReports; }
    // The aliases of a session's members (of the top-level group's own with
    // TopLevelGroup()), sorted.
    std::vector<std::string> SessionMembers(int32_t groupId) const;
    // The alias of a session's master; empty for no session.
    std::string SessionMaster(int32_t groupId) const;
    const std::vector<int32_t>& DirectPlayStarts() const { return m_directPlayStarts; }
    // The group data blocks relayed so far, in order.
    size_t RelayedGroupData() const { return m_relayedGroupData; }
    // ---- lobby: the router's lobby messages and the lobby server ----
    clTestLobbyServer& Lobby() { return m_lobby; }
    uint16_t LobbyServerPort() const { return m_lobby.Port(); }
    // ---- end lobby ----
    // ---- chat: the chat server the clients' chat component connects to ----
    clTestChatServer& Chat() { return m_chat; }
    uint16_t ChatPort() const { return m_chat.Port(); }

private:
    struct Refusal {
        int32_t reason = 0;
        int count = 0;
    };
    struct Outgoing {
        int64_t due;
        bool wait; // wait module or router
        int id;
        uint8_t type;
        clDataList payload;
    };
    void HandleRouter(int id, const clTqMessage& m);
    void HandleWait(int id, const clTqMessage& m);
    void Answer(bool wait, int id, uint8_t request, const clDataList* data);
    void Refuse(bool wait, int id, uint8_t request, int32_t reason);
    void RefuseUnknown(int id, uint8_t request, const std::string& player);
    void Queue(bool wait, int id, uint8_t type, const clDataList& payload, bool delayed = true);
    void Drain(clConnectList& list, bool wait);
    bool Take(Refusal& refusal, int32_t& reason);
    int FindPlayer(const std::string& alias) const;
    void HandleSearch(int id, const clDataList& p);
    // The friends requests (78, 81, 75, 76, 133, 89); false for other types.
    bool HandleFriends(int id, const std::string& self, uint8_t type, const clDataList& p);
    void SendUpdate(int to, const FriendLink& link);
    // Tells every logged-in user who lists alias of his presence now.
    void TellListers(const std::string& alias);
    struct Presence {
        int32_t status = ServiceOffline, mood = 0;
    };
    std::map<std::string, std::vector<FriendLink>> m_friendLists;
    std::map<std::string, Presence> m_presence; // while logged in to the friends service
    std::string m_failingSearch;
    int m_searches = 0;
    size_t Room() const;

    clInputBudget m_budget; // before the pumps that share it
    clConnectList m_router;
    clConnectList m_wait;
    clReadyPump m_routerPump{m_router};
    clReadyPump m_waitPump{m_wait};
    size_t m_perListener = clReadyPump::DefaultPerListener;
    size_t m_totalConnections = clReadyPump::DefaultTotal;
    uint16_t m_routerPort = 0;
    uint16_t m_waitPort = 0;
    Refusal m_refuseRouter, m_refuseWait;
    int64_t m_delayMs = 0;
    std::deque<Outgoing> m_out;
    std::map<int, std::string> m_players; // wait-module connection -> alias after its login
    int m_routerLogins = 0;
    int m_waitLogins = 0;
    std::string m_lastPassword;
    std::map<std::string, std::string> m_passwords;
    std::map<std::string, int> m_passedRouter; // alias -> router logins passed, not yet used on the wait module
    std::map<std::string, PlayerRecord> m_records;
    int m_relayedPeerBlocks = 0;
    int m_friendListRequests = 0;

    // ---- dedicated ----
    bool HandleDedicated(int id, const clTqMessage& m);
    std::map<std::string, std::vector<DedicatedGroup>> m_dedicatedGroups;
    Refusal m_refuseRegister;
    std::string m_renameTo, m_callerAddress;
    bool m_silentDedicated = false;
    bool m_bareLogins = false;
    std::vector<int> m_dedicatedLog;
    std::map<int32_t, DedicatedSession> m_sessions;
    std::vector<DedicatedSession> m_registrations;
    std::vector<int32_t> m_unregistered;
    int32_t m_nextSessionId = 5001;

    // ---- arena ----
    struct ArenaOutgoing {
        int64_t due;
        int id;
        uint8_t type;
        clDataList payload;
    };
    bool StartArena();
    void PumpArena();
    // Session requests that reach the wait module; false for other types.
    bool HandleSessionOnWait(int id, uint8_t type, const clDataList& p);
    void HandleArena(int id, const clTqMessage& m);
    void ArenaSend(int id, uint8_t type, const clDataList& payload);
    void ArenaAnswer(int id, uint8_t request, const clDataList& data);
    clConnectList m_arena;
    clReadyPump m_arenaPump{m_arena};
    uint16_t m_arenaPort = 0;
    Refusal m_refuseArena;
    int64_t m_arenaDelayMs = 0;
    std::deque<ArenaOutgoing> m_arenaOut;
    std::map<int, int64_t> m_arenaPlayers; // arena connection -> when it was last pinged
    struct ArenaSession {
        int master = 0;        // arena connection
        std::set<int> members; // arena connections
        std::vector<int> joinOrder; // the members, first joined first
        std::string name, game, clientVersion, gameVersion;
        int32_t parent = 0, maxPlayers = 0;
        std::map<int, uint16_t> pings; // member -> its last ping report
        std::string password;
        std::set<std::string> sentAway; // aliases the master kicked
        std::string standingMaster;     // the master's alias when he has no connection (0)
    };
    void CreateSession(int id, const clDataList& p);
    void JoinSession(int id, int32_t group);
    // A join request (28): answered, or refused for the password or a kick.
    void RequestJoin(int id, const clDataList& p);
    void KickPlayer(int id, const clDataList& p);
    void AnnounceSize(int32_t group, const ArenaSession& session);
    // ownNotice: the leaver is told of his leave too (a leave he asked for).
    void LeaveSession(int id, int32_t group, bool ownNotice = false);
    void BeginGame(int id, int32_t group);
    // BEGINCLIENTHOSTGAME from a session's master: his game hosts, the others
    // join it as clients.
    void BeginClientHostGame(int id, const clDataList& p);
    // STARTGAME of a session: group, the master's address, port 0 (the game
    // picks its own), the alternate address.
    clDataList StartOf(int master, int32_t group);
    // 31 or 33 to a session's members but one.
    void ToMembers(const ArenaSession& session, int except, uint8_t type, const clDataList& payload);
    std::string ArenaAlias(int id) const;
    clDataList SessionRecord(int32_t group, const ArenaSession& session) const;
    void AnnounceGroups(int id);
    // The top-level group's own members (its lobby): group information and
    // member notices as for a session, which their chat and player list take.
    void JoinTopLevel(int id);
    void LeaveTopLevel(int id);
    std::set<int> m_topLevelMembers;
    void SetGroupData(int id, const clDataList& p);
    void ArenaRefuse(int id, uint8_t request, int32_t reason, int32_t groupId);
    void ArenaPlayerGone(int id);
    void ReportPing(int id, const clDataList& p);
    int m_pingReports = 0;
    std::map<int, std::string> m_arenaAliases;     // arena connection -> alias after its login
    std::map<int32_t, ArenaSession> m_arenaSessions; // group id -> session
    std::vector<int32_t> m_directPlayStarts;
    size_t m_relayedGroupData = 0;
    int32_t m_nextGroup = 0;
    int m_arenaLogins = 0;
    int m_pingAnswers = 0;
    int m_networkReports = 0;
    clTestLobbyServer m_lobby; // lobby
    clTestChatServer m_chat;   // chat
};

// The time stamp a page carries: 13 digits, UTC, year - 1900 (3), month
// from 0, day, hour, minute, second (2 each).
std::string clPagerStampOf(long long utcSeconds);
