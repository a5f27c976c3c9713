// clTestChatServer: the test service's chat server on 127.0.0.1, what the
// client's chat component connects to (the port its Tq.ini names as
// IRCPort0).
//
// It speaks the little of IRC the chat engine uses: NICK and USER get the
// welcome reply (001), PING gets PONG, JOIN and PART keep channel members and
// are told to every member (the joiner too), PRIVMSG goes to a channel's
// other members or to a nick, a client that goes is told to the members of
// its channels as QUIT. Only the service's channel names are served
// ("#GrpChnId", "#LobbyGrp", "#PrvGroup" followed by their numbers); any
// other gets 403. A private-group channel takes the key of its first joiner:
// a later join with another key gets 475, so a private chat's password
// guards it; the key goes with the last member.
// With an admission set (the service sets one), a registration is welcomed
// only when the admission takes its nick, its USER's real name and the
// connection's address: the service admits a user it logged in, from the
// address of his login, under his own nick; any other gets 465 and is
// closed, so nobody speaks in a channel as a user he did not log in as.
// Channel membership belongs to the connection: a client that renames
// itself stays the member it was, and the next holder of its old nick is none.
// Bounded: a line longer than 512 bytes closes its client; at most
// MaxClients connections (more are closed at once), of which at most
// MaxUnregistered not yet registered (NICK and USER): past that, or when
// full, the oldest unregistered one is closed for a newcomer; nicks are 1 to 30 of
// [A-Za-z0-9_-[]\`^{}|] and one in use gets 433. Every line received is
// recorded (the last MaxRecorded). Pumped from the service's thread; never
// waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class clTestChatServer {
public:
    static constexpr size_t MaxClients = 256;
    static constexpr size_t MaxUnregistered = 16;
    static constexpr size_t MaxLine = 512; // with its CR LF, as IRC has it
    static constexpr size_t MaxRecorded = 10000;

    clTestChatServer() = default;
    ~clTestChatServer();
    clTestChatServer(const clTestChatServer&) = delete;
    clTestChatServer& operator=(const clTestChatServer&) = delete;

    // Listens on 127.0.0.1 at port (0: one the system hands out, else the
    // first free one from port upwards); false when it cannot.
    bool Start(uint16_t port = 0);
    uint16_t Port() const { return m_port; }
    // Accepts, reads and answers what arrived. Never waits.
    void Pump();
    // Whom the server welcomes: nick, real name, the peer's dotted address.
    using Admission = std::function<bool(const std::string& nick, const std::string& realName, const std::string& address)>;
    void SetAdmission(Admission admit) { m_admit = std::move(admit); }

    // What it saw: every line received, in order, and the logged-in nicks.
    const std::deque<std::string>& Lines() const { return m_lines; }
    bool Saw(const std::string& line) const;
    std::set<std::string> Nicks() const;
    std::set<std::string> Members(const std::string& channel) const;
    // Script: raw bytes to every client; every client's connection dropped,
    // as a server going away would.
    void Broadcast(const std::string& bytes);
    void CloseClients();

    // The channel a name denotes: 0 none of the service's, 1 a group's, 2 a
    // lobby's, 3 a private group's.
    static int ChannelKind(const std::string& name);

private:
    struct Client {
        int fd = -1;
        std::string nick, user, realName, buffer, address;
        bool welcomed = false, quit = false;
        uint64_t since = 0; // the order of its acceptance
    };
    void DropOldestUnregistered();
    Client* ByFd(int fd);
    void Accept();
    bool Read(Client& c); // false: the client is gone
    void Handle(Client& c, const std::string& line);
    void Join(Client& c, const std::string& channel, const std::string& key);
    void Part(Client& c, const std::string& channel, const std::string& reason);
    void Gone(Client& c);
    void Send(Client& c, const std::string& line);
    std::string Prefix(const Client& c) const;
    Client* ByNick(const std::string& nick);

    int m_listen = -1;
    uint16_t m_port = 0;
    std::map<int, Client> m_clients; // by socket
    std::map<std::string, std::set<int>> m_members; // channel -> members' sockets
    uint64_t m_accepted = 0;
    std::map<std::string, std::string> m_keys;              // private channel -> key
    std::deque<std::string> m_lines;
    Admission m_admit;
};
