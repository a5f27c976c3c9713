// clTestLobbyServer: the test service's lobby system, on 127.0.0.1.
//
// Two halves. The router half answers the lobby messages that reach the
// router over a player's main connection: the lobby login (21), the
// lobby-server join (3, answered with this server's address and port) and the
// player-group query (106). The lobby-server half is a server connection list
// of its own: it answers the lobby-server login (210) and serves the group
// requests of logged-in players on one lobby holding any number of rooms:
// lobby and room join, group leave, room creation, the parent-group query
// (14), match and game steps, group settings, ping updates; other requests
// get a failure answer.
// Room events, decided here where the protocol leaves them open: a room's
// master is its first member; a match start (17) is answered and every
// member hears "match started" (62: room, the room's count of started
// matches, from 1). The master hands over (27) or leaves: the named member,
// else the next in joining order, becomes master and the room hears it (59:
// room, alias, address twice). The master's kick (10: room, player, reason)
// is answered, the player gets the kick-out (61: room, reason) and leaves
// the room (51). Kicks and hand-overs from any other member are refused. It
// sends the group information of the lobby (its record, every room, the
// members) after a lobby join, that of a room (its record, its members) to
// the room's joiner, a member's join to the lobby's other players and a
// leave to all of them (the leaver too), and a new room's record to all;
// room records name no service version, so joiners check none.
// Decided here, where the protocol leaves it open: the router sends the
// lobby's record (LB_GROUPNEW, naming this lobby server) and then the
// lobby's group information (LB_GROUPINFO, its own record) right after a
// successful lobby login, which is how a client first learns of the server;
// the reason codes are those of clTestLobbyReason.
// Script: refuse lobby logins, lobby-server joins or lobby-server logins,
// hold answers for a while, drop every lobby-server connection, send a burst
// of notices. Every delay runs on clNowMs, so a test clock drives it.
#pragma once

#include "connection/clConnectList.h"
#include "testservice/clReadyPump.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace clTestLobbyReason {
constexpr int32_t Refused = 30;     // a scripted refusal without a reason of its own
constexpr int32_t NoSuchGroup = 31; // a request for a group this server does not hold
constexpr int32_t NoSuchServer = 32; // a join for a lobby server that does not exist
constexpr int32_t NotLoggedIn = 33; // a group request before the lobby-server login
constexpr int32_t Unsupported = 34; // a request this server does not serve
constexpr int32_t Malformed = 35;   // a request whose items do not read
} // namespace clTestLobbyReason

class clTestLobbyServer {
public:
    static constexpr int32_t ServerId = 7;
    static constexpr int32_t LobbyId = 100;
    static constexpr int32_t FirstRoomId = 1000;

    clTestLobbyServer();
    clTestLobbyServer(const clTestLobbyServer&) = delete;
    clTestLobbyServer& operator=(const clTestLobbyServer&) = delete;

    clConnectList& Listener() { return m_list; }
    const clReadyPump& Ready() const { return m_pump; }
    clReadyPump& Ready() { return m_pump; }
    // The caps the next pumps accept under (see clReadyPump).
    void SetLimits(size_t perListener, size_t room)
    {
        m_perListener = perListener;
        m_room = room;
    }
    void SetPort(uint16_t port) { m_port = port; }
    uint16_t Port() const { return m_port; }

    // The router's answers to one lobby message of a player, in order.
    std::vector<clDataList> RouterAnswers(const std::string& alias, const clDataList& payload);
    // One step: accept, pump, serve, send what is due. Never waits.
    void Pump();

    // Script.
    void RefuseLobbyLogins(int32_t reason, int count = 1) { m_refuseLogin = {reason, count}; }
    void RefuseServerJoins(int32_t reason, int count = 1) { m_refuseJoin = {reason, count}; }
    void RefuseServerLogins(int32_t reason, int count = 1) { m_refuseServerLogin = {reason, count}; }
    void DelayAnswers(int64_t ms) { m_delayMs = ms; }
    void DropAll();
    // count LB_MATCHREADY notices for the lobby to every logged-in player.
    void SendNoticeBurst(int count);
    // Adds rooms to the lobby, named "room N".
    void AddRooms(int count);
    // A burst of scripted lobby members (no connection behind them), told to
    // every player in the lobby and listed to later joiners: "memberNNN" (three
    // digits at least, numbered on from the last), at loopback addresses 127.0.X.Y (N - 1 = 250 X + Y - 1),
    // so a client that pings them pings this machine only; every
    // runningEvery-th one (0: none) is also in the room "game in play",
    // whose game runs (its settings carry the running flag, 8), made with
    // the first such member.
    void AddMemberBurst(int count, int runningEvery = 0);
    size_t ScriptedMembers() const { return m_scripted.size(); }
    static constexpr int32_t RunningFlag = 8;

    // What it saw.
    int LobbyLogins() const { return m_lobbyLogins; }
    int ServerLogins() const { return m_serverLogins; }
    size_t Connections() const { return m_list.size(); }
    size_t Rooms() const { return m_rooms.size(); }
    bool InGroup(const std::string& alias, int32_t groupId) const;

private:
    struct Refusal {
        int32_t reason = 0;
        int count = 0;
    };
    struct Room {
        int32_t id;
        std::string name;
        int32_t maxPlayers;
        int32_t config = 0;
    };
    struct Scripted {
        std::string alias, address;
        int32_t room = 0; // 0: the lobby only
    };
    struct Player {
        std::string alias;
        std::set<int32_t> groups;
    };
    // Per room: its master (the first to join it) and the members in the
    // order they joined; how many matches it started.
    std::map<int32_t, std::vector<std::string>> m_roomOrder;
    std::map<int32_t, int32_t> m_matchesStarted;
    struct Outgoing {
        int64_t due;
        int id;
        uint8_t type;
        clDataList payload;
    };
    static bool Take(Refusal& refusal, int32_t& reason);
    void Serve(int id, const clTqMessage& m);
    void ServeGroup(int id, Player& player, int32_t number, const clDataList& fields);
    void Send(int id, uint8_t type, const clDataList& payload, bool delayed = true);
    void Notice(int id, int32_t number, const clDataList& fields, bool delayed = true);
    void Answer(int id, int32_t number, const clDataList& fields);
    void Fail(int id, int32_t number, int32_t reason, int32_t groupId);
    // To every logged-in player of the lobby but one.
    void ToLobby(int except, int32_t number, const clDataList& fields);
    // To every player in the room.
    void ToRoom(int32_t room, int32_t number, const clDataList& fields);
    // The room hears who its master is now (LB_MASTERCHANGE, 59).
    void MasterChanged(int32_t room);
    // Tells the lobby (the leaver too) a member left the room and passes the master on.
    void LeaveRoom(const Player& player, int32_t room);
    clDataList LobbyRecord() const;
    clDataList RoomRecord(const Room& room) const;
    // A member entry of the lobby's group information.
    static clDataList MemberEntry(const std::string& alias, const std::string& address, const std::set<int32_t>& others);
    const Room* FindRoom(int32_t id) const;

    clConnectList m_list;
    clReadyPump m_pump{m_list};
    size_t m_perListener = clReadyPump::DefaultPerListener;
    size_t m_room = clReadyPump::DefaultTotal; // connections it may hold
    uint16_t m_port = 0;
    std::vector<Room> m_rooms;
    std::map<int, Player> m_players; // connection -> player after the lobby-server login
    std::vector<Scripted> m_scripted;
    int32_t m_runningRoom = 0;
    std::deque<Outgoing> m_out;
    Refusal m_refuseLogin, m_refuseJoin, m_refuseServerLogin;
    int64_t m_delayMs = 0;
    int m_lobbyLogins = 0;
    int m_serverLogins = 0;
    int32_t m_nextRoom = FirstRoomId;
};
