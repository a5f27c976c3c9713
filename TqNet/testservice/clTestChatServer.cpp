/*
 * Serves a small part of IRC on loopback from one thread. Pump accepts newcomers and polls the
 * sockets without waiting; Read cuts the bytes into lines and Handle answers them at once.
 * Channels hold socket numbers, not nicks, so a client that leaves has to pass through Gone before
 * its socket is closed: the system may hand the number out again, and the next client would
 * inherit the memberships. Handlers just mark a client with quit; Read then returns false and Pump
 * removes it. Until Start has succeeded, Pump does nothing.
 */
#include "testservice/clTestChatServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {
// The order matters: ChannelKind turns the indexes 0, 1 and 2 into the kinds 1, 2 and 3.
constexpr const char* kPrefixes[] = {"#GrpChnId", "#LobbyGrp", "#PrvGroup"};

// Looks at the characters from `from` up to but not including `to`: an optional minus and one to
// ten digits. "-5" passes; "-" alone, an empty range and eleven digits fail.
bool Digits(const std::string& s, size_t from, size_t to)
{
    if (from >= to) return false;
    size_t i = from;
    if (s[i] == '-') ++i;
    if (i >= to || to - i > 10) return false;
    for (; i < to; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

bool ValidNick(const std::string& n)
{
    if (n.empty() || n.size() > 30) return false;
    // Taken as unsigned because isalnum is undefined for negative values, which bytes above 127
    // can be in a plain char.
    for (unsigned char ch : n)
        if (!(std::isalnum(ch) || std::string_view("_-[]\\`^{}|").find(char(ch)) != std::string_view::npos))
            return false;
    return true;
}

// IRC parameters: words, the last one after " :" taking the rest.
std::vector<std::string> Params(const std::string& rest)
{
    // "#PrvGroup7 :a b" gives "#PrvGroup7" and "a b"; a colon inside a word has no special
    // meaning.
    std::vector<std::string> out;
    size_t at = 0;
    while (at < rest.size()) {
        if (rest[at] == ' ') {
            ++at;
            continue;
        }
        if (rest[at] == ':') {
            out.push_back(rest.substr(at + 1));
            break;
        }
        size_t end = rest.find(' ', at);
        if (end == std::string::npos) end = rest.size();
        out.push_back(rest.substr(at, end - at));
        at = end;
    }
    return out;
}
} // namespace

clTestChatServer::~clTestChatServer()
{
    for (auto& [fd, c] : m_clients) ::close(fd);
    if (m_listen >= 0) ::close(m_listen);
}

int clTestChatServer::ChannelKind(const std::string& name)
{
    // The whole rest of the name has to fit: "#GrpChnId12" is 1, "#LobbyGrp1.2" is 2,
    // "#PrvGroup7x" is 0.
    for (int k = 0; k < 3; ++k) {
        const std::string p = kPrefixes[k];
        if (name.compare(0, p.size(), p) != 0) continue;
        if (k == 1) { // "%d.%d"
            const size_t dot = name.find('.', p.size());
            return dot != std::string::npos && Digits(name, p.size(), dot) && Digits(name, dot + 1, name.size())
                       ? 2
                       : 0;
        }
        return Digits(name, p.size(), name.size()) ? (k == 0 ? 1 : 3) : 0;
    }
    return 0;
}

bool clTestChatServer::Start(uint16_t port)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listen < 0) return false;
    const int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The counter is 32 bits wide because a 16-bit one would wrap after 65535 and the loop would
    // not end.
    for (uint32_t p = port; p < 65536; ++p) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(p));
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(m_listen, 16) == 0) {
            // Reads the port back from the socket, as with port 0 the system has chosen it.
            socklen_t len = sizeof a;
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
            m_port = ntohs(a.sin_port);
            return true;
        }
        if (port == 0) break;
    }
    ::close(m_listen);
    m_listen = -1;
    return false;
}

void clTestChatServer::Pump()
{
    if (m_listen < 0) return;
    Accept();
    std::vector<pollfd> ready;
    // Polls a separate list, so clients can be erased from m_clients while the results are walked.
    for (auto& [fd, c] : m_clients) ready.push_back({fd, POLLIN, 0});
    if (ready.empty() || ::poll(ready.data(), ready.size(), 0) <= 0) return;
    for (const pollfd& p : ready) {
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        auto it = m_clients.find(p.fd);
        if (it == m_clients.end()) continue;
        if (!Read(it->second)) {
            // Gone comes first: it needs the nick for the QUIT line and the socket number to find
            // the memberships.
            Gone(it->second);
            ::close(p.fd);
            m_clients.erase(p.fd);
        }
    }
}

void clTestChatServer::Accept()
{
    for (;;) {
        sockaddr_in peer{};
        socklen_t peerSize = sizeof peer;
        const int fd = ::accept4(m_listen, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        char dotted[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, dotted, sizeof dotted);
        // Connections that never register cannot hold the port: past
        // MaxUnregistered of them, or when the server is full, the oldest
        // unregistered one goes to let the newcomer in.
        size_t unregistered = 0;
        // The newcomer is not in the map yet: with 16 unregistered, one is dropped and its entry
        // makes them 16 again.
        for (const auto& [other, c] : m_clients) unregistered += !c.welcomed;
        if (unregistered >= MaxUnregistered || (m_clients.size() >= MaxClients && unregistered > 0))
            DropOldestUnregistered();
        // Still full here means that all the clients are registered, so there was none to drop and
        // the newcomer is refused.
        if (m_clients.size() >= MaxClients) {
            std::fprintf(stderr, "chat server: %zu clients already, one more refused\n", m_clients.size());
            ::close(fd);
            continue;
        }
        Client& c = m_clients[fd];
        c.fd = fd;
        // A running number rather than a time, so two clients accepted in the same pass still have
        // an order.
        c.since = ++m_accepted;
        c.address = dotted;
    }
}

void clTestChatServer::DropOldestUnregistered()
{
    auto oldest = m_clients.end();
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it)
        if (!it->second.welcomed && (oldest == m_clients.end() || it->second.since < oldest->second.since)) oldest = it;
    if (oldest == m_clients.end()) return;
    std::fprintf(stderr, "chat server: an unregistered connection closed for a newcomer\n");
    Gone(oldest->second);
    ::close(oldest->first);
    m_clients.erase(oldest);
}

bool clTestChatServer::Read(Client& c)
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0) return false;
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        c.buffer.append(buf, size_t(n));
        size_t e;
        // One receive may bring several lines or part of one; an unfinished rest stays in the
        // buffer for a later call.
        while ((e = c.buffer.find("\r\n")) != std::string::npos) {
            // The line end counts too: 510 characters plus 2 are accepted, 511 close the client.
            if (e + 2 > MaxLine) return false;
            const std::string line = c.buffer.substr(0, e);
            c.buffer.erase(0, e + 2);
            Handle(c, line);
            if (c.quit) return false;
        }
        if (c.buffer.size() >= MaxLine) return false; // a line without its end in 512 bytes
    }
}

void clTestChatServer::Send(Client& c, const std::string& line)
{
    // MSG_NOSIGNAL matters below: writing to a connection the peer has closed would otherwise
    // raise SIGPIPE, which ends the process by default.
    const std::string bytes = line + "\r\n";
    (void)::send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

std::string clTestChatServer::Prefix(const Client& c) const { return ":" + c.nick + "!" + c.user + "@127.0.0.1"; }

clTestChatServer::Client* clTestChatServer::ByFd(int fd)
{
    auto it = m_clients.find(fd);
    return it == m_clients.end() ? nullptr : &it->second;
}

clTestChatServer::Client* clTestChatServer::ByNick(const std::string& nick)
{
    for (auto& [fd, c] : m_clients)
        if (c.nick == nick) return &c;
    return nullptr;
}

void clTestChatServer::Handle(Client& c, const std::string& line)
{
    // Recorded before it is judged, so refused commands show up in Lines and Saw as well.
    m_lines.push_back(line);
    if (m_lines.size() > MaxRecorded) m_lines.pop_front();
    const size_t sp = line.find(' ');
    const std::string cmd = line.substr(0, sp), rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    const std::vector<std::string> p = Params(rest);
    const std::string first = p.empty() ? std::string() : p[0];
    const std::string me = c.nick.empty() ? "*" : c.nick;
    if (cmd == "NICK") {
        if (!ValidNick(first)) return Send(c, ":test.chat 432 " + me + " " + first + " :Erroneous nickname");
        // A client may repeat its own nick; just another holder makes it taken.
        if (Client* other = ByNick(first); other && other != &c)
            return Send(c, ":test.chat 433 " + me + " " + first + " :Nickname is already in use");
        // A rename is put to the admission again, or a welcomed user could take a nick that is not
        // his. Before the welcome this check is left to USER.
        if (c.welcomed && m_admit && !m_admit(first, c.realName, c.address))
            return Send(c, ":test.chat 432 " + me + " " + first + " :Not your nickname");
        c.nick = first;
    } else if (cmd == "USER") {
        // The name becomes part of the prefix other clients receive, so one with unfit characters
        // is replaced.
        c.user = ValidNick(first) ? first : "user";
        // "USER alice 0 * :Alice A" gives "Alice A". It is fixed once welcomed, because later
        // renames are judged by it.
        if (!c.welcomed) c.realName = p.size() >= 4 ? p[3] : std::string();
        // USER completes the registration, so the nick has to be set before it; a second USER
        // after the welcome gets no answer.
        if (c.nick.empty() || c.welcomed) return;
        if (m_admit && !m_admit(c.nick, c.realName, c.address)) {
            std::fprintf(stderr, "chat server: \"%s\" from %s is no logged-in user's, closed\n", c.nick.c_str(),
                         c.address.c_str());
            Send(c, ":test.chat 465 " + c.nick + " :You are not logged in to the service as this user");
            // The client is not erased here, as Read still uses the reference after Handle
            // returns.
            c.quit = true;
            return;
        }
        c.welcomed = true;
        Send(c, ":test.chat 001 " + c.nick + " :Welcome to the loopback chat");
    } else if (cmd == "PING") {
        Send(c, "PONG :" + first);
    } else if (!c.welcomed) {
        // The order of the branches is the rule: NICK, USER and PING work before registration, the
        // commands below need a welcome.
        Send(c, ":test.chat 451 " + me + " :You have not registered");
    } else if (cmd == "JOIN") {
        Join(c, first, p.size() > 1 ? p[1] : std::string());
    } else if (cmd == "PART") {
        Part(c, first, p.size() > 1 ? p[1] : std::string());
    } else if (cmd == "PRIVMSG" && p.size() >= 2) {
        // Forwarded as it came, so the client's own encoding stays intact.
        const std::string out = Prefix(c) + " " + line;
        if (ChannelKind(first)) {
            auto it = m_members.find(first);
            if (it == m_members.end() || !it->second.count(c.fd))
                return Send(c, ":test.chat 404 " + c.nick + " " + first + " :Cannot send to channel");
            // The sender gets no copy of his own message, unlike JOIN and PART, which are echoed
            // to him.
            for (int fd : it->second)
                if (fd != c.fd)
                    if (Client* o = ByFd(fd)) Send(*o, out);
        } else if (Client* o = ByNick(first)) {
            Send(*o, out);
        } else {
            Send(c, ":test.chat 401 " + c.nick + " " + first + " :No such nick");
        }
    } else if (cmd == "QUIT") {
        c.quit = true;
    }
}

void clTestChatServer::Join(Client& c, const std::string& channel, const std::string& key)
{
    const int kind = ChannelKind(channel);
    if (!kind) return Send(c, ":test.chat 403 " + c.nick + " " + channel + " :No such channel");
    // Creates the entry for a new channel, so a refused join removes it again if it is empty.
    auto& members = m_members[channel];
    if (members.count(c.fd)) return;
    if (kind == 3) {
        auto k = m_keys.find(channel);
        if (k == m_keys.end()) m_keys[channel] = key;
        else if (k->second != key) {
            if (members.empty()) m_members.erase(channel);
            return Send(c, ":test.chat 475 " + c.nick + " " + channel + " :Cannot join channel (+k)");
        }
    }
    // Added before the members are told, so the joiner receives his own JOIN as confirmation.
    members.insert(c.fd);
    for (int fd : members)
        if (Client* o = ByFd(fd)) Send(*o, Prefix(c) + " JOIN " + channel);
}

void clTestChatServer::Part(Client& c, const std::string& channel, const std::string& reason)
{
    auto it = m_members.find(channel);
    if (it == m_members.end() || !it->second.count(c.fd)) return;
    for (int fd : it->second)
        if (Client* o = ByFd(fd)) Send(*o, Prefix(c) + " PART " + channel + (reason.empty() ? "" : " :" + reason));
    // Removed after the members are told, so the one who leaves receives his own PART.
    it->second.erase(c.fd);
    if (it->second.empty()) {
        m_keys.erase(channel);
        m_members.erase(it);
    }
}

void clTestChatServer::Gone(Client& c)
{
    // Remembers who was told: a member sharing two channels with the client gets one QUIT, not
    // two.
    std::set<int> told;
    for (auto it = m_members.begin(); it != m_members.end();) {
        if (it->second.erase(c.fd))
            for (int fd : it->second)
                if (told.insert(fd).second)
                    if (Client* o = ByFd(fd)) Send(*o, Prefix(c) + " QUIT :Connection closed");
        if (it->second.empty()) {
            // The key goes first, because erasing the channel would invalidate the name it->first
            // refers to.
            m_keys.erase(it->first);
            it = m_members.erase(it);
        } else {
            ++it;
        }
    }
    // Frees the nick at once, even while the entry stays in the map. A second call for the same
    // client finds no memberships and tells nobody.
    c.nick.clear();
}

bool clTestChatServer::Saw(const std::string& line) const
{
    for (const auto& l : m_lines)
        if (l == line) return true;
    return false;
}

std::set<std::string> clTestChatServer::Nicks() const
{
    std::set<std::string> out;
    for (const auto& [fd, c] : m_clients)
        if (c.welcomed && !c.nick.empty()) out.insert(c.nick);
    return out;
}

std::set<std::string> clTestChatServer::Members(const std::string& channel) const
{
    std::set<std::string> out;
    auto it = m_members.find(channel);
    if (it == m_members.end()) return out;
    // Looks up the current nick by socket, so a renamed member appears under his new one.
    for (int fd : it->second)
        if (auto c = m_clients.find(fd); c != m_clients.end()) out.insert(c->second.nick);
    return out;
}

void clTestChatServer::Broadcast(const std::string& bytes)
{
    // The bytes go out as given; the caller supplies the line ends.
    for (auto& [fd, c] : m_clients) (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void clTestChatServer::CloseClients()
{
    // Sockets are shut down but not closed, and the entries stay, as erasing them would break this
    // loop. A later Pump reads the end of the connection and removes them.
    for (auto& [fd, c] : m_clients) {
        Gone(c);
        ::shutdown(fd, SHUT_RDWR);
    }
}
