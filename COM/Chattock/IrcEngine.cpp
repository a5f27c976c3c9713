#include "Chattock/IrcEngine.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Brasswick/CRegistry.h"
#include "Brasswick/StringScrambler.h"

namespace irc {
namespace {

bool ParseInt(const std::string& s, int32_t* out)
{
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string Alphabet()
{
    CRegistry reg(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary\\Scrambler", false, KEY_READ);
    CString value;
    if (reg.ReadString("Alphabet", &value) && value.GetLength() == 62) return value.GetString();
    return kDefaultAlphabet;
}

time_t RealNow() { return std::time(nullptr); }

} // namespace

bool ParseLine(const std::string& text, Line* out)
{
    *out = Line{};
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    if (i < n && text[i] == ':') {
        size_t e = text.find(' ', i);
        if (e == std::string::npos) return false; // only a prefix
        out->prefix = text.substr(i + 1, e - i - 1);
        i = e;
    }
    while (i < n && text[i] == ' ') ++i;
    size_t e = text.find(' ', i);
    if (e == std::string::npos) e = n;
    out->command = text.substr(i, e - i);
    if (out->command.empty()) return false;
    i = e;
    while (i < n && static_cast<int>(out->params.size()) < kMaxParams) {
        while (i < n && text[i] == ' ') ++i;
        if (i >= n) break;
        if (text[i] == ':') {
            out->params.push_back(text.substr(i + 1));
            break;
        }
        e = text.find(' ', i);
        if (e == std::string::npos) e = n;
        out->params.push_back(text.substr(i, e - i));
        i = e;
    }
    size_t bang = out->prefix.find('!');
    if (bang != std::string::npos) out->prefix.resize(bang);
    return true;
}

bool DecodeChat(const std::string& text, ChatText* out)
{
    // Six fields before the text; only the first six '%' separate.
    std::string f[6];
    size_t pos = 0;
    for (int k = 0; k < 6; ++k) {
        size_t e = text.find('%', pos);
        if (e == std::string::npos) return false;
        f[k] = text.substr(pos, e - pos);
        pos = e + 1;
    }
    if (f[0].empty() || f[5].empty() || f[0].size() > 15 || f[5].size() > 123) return false;
    int32_t v[4];
    for (int k = 0; k < 4; ++k)
        if (!ParseInt(f[k + 1], &v[k])) return false;
    out->name = f[0];
    out->font = {v[0], v[1], v[2], v[3], f[5]};
    out->text = text.substr(pos);
    return true;
}

std::string EncodeChat(const std::string& user, const Font& font, const std::string& text)
{
    return user + "%" + std::to_string(font.colour) + "%" + std::to_string(font.size) + "%" +
           std::to_string(font.style) + "%" + std::to_string(font.set) + "%" + font.family + "%" + text;
}

std::string EncodeAction(const std::string& user, const Font& font, const std::string& text)
{
    return "\x01" "ACTION " + EncodeChat(user, font, text) + "\x01";
}

std::string GroupChannel(int32_t id) { return "#GrpChnId" + std::to_string(id); }
std::string LobbyChannel(int32_t a, int32_t b) { return "#LobbyGrp" + std::to_string(a) + "." + std::to_string(b); }
std::string PrivateChannel(int32_t id) { return "#PrvGroup" + std::to_string(id); }

int ChannelKind(const std::string& channel, int32_t* a, int32_t* b)
{
    *a = *b = -1;
    if (channel.size() < 9) return 0;
    std::string head = channel.substr(0, 9), rest = channel.substr(9);
    auto num = [](const std::string& s, int32_t* out) {
        int32_t v = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (r.ec == std::errc()) *out = v;
        return static_cast<size_t>(r.ptr - s.data());
    };
    if (head == "#GrpChnId") return num(rest, a), 1;
    if (head == "#PrvGroup") return num(rest, a), 3;
    if (head == "#LobbyGrp") {
        size_t used = num(rest, a);
        if (used < rest.size() && rest[used] == '.') num(rest.substr(used + 1), b);
        return 2;
    }
    return 0;
}

std::string DeriveKey(const std::string& first, const std::string& second, uint32_t number, size_t limit)
{
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", number);
    std::string input = clChattockLib::Bounded(first + second + hex, limit);
    CString key1, key2;
    scrambler::CurrentKeys(key1, key2); // key1: 57 characters, key2: 36
    const char* k1 = key2.GetString();  // the 36-character key
    const char* k2 = key1.GetString();  // the 57-character key
    std::string alphabet = Alphabet();
    std::string out(input.size(), ' ');
    for (size_t i = 0; i < input.size(); ++i) {
        uint32_t x = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(k1[i % 36]))) ^
                     static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(k2[i % 57]))) ^
                     static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(input[i])));
        out[i] = alphabet[x % 62];
    }
    return out;
}

clChattockLib::clChattockLib(const std::string& userName) : user_(Bounded(userName, 15)), now_(&RealNow) {}

clChattockLib::~clChattockLib() { Disconnect(); }

bool clChattockLib::Connect(const std::string& address, uint16_t port)
{
    if (address == address_ && port == port_) {
        if (IsConnected()) return true;
        if (lastConnect_ && now_() - lastConnect_ < 20) return false;
    } else if (IsConnected()) {
        Disconnect();
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    std::string a = Bounded(address, 129);
    if (getaddrinfo(a.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
    sockaddr_in sa = *reinterpret_cast<sockaddr_in*>(res->ai_addr);
    freeaddrinfo(res);
    sa.sin_port = htons(port);
    SOCKET s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return false;
    int r = ::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (r != 0 && errno == EINPROGRESS) {
        pollfd p{s, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        if (::poll(&p, 1, 5000) == 1 && getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) r = 0;
    }
    if (r != 0) {
        ::close(s);
        return false;
    }
    socket_ = s;
    recv_.clear();
    send_.clear();
    lastConnect_ = now_();
    address_ = a;
    port_ = port;
    return true;
}

void clChattockLib::Disconnect()
{
    if (socket_ != INVALID_SOCKET) {
        ::close(socket_);
        socket_ = INVALID_SOCKET;
    }
    send_.clear();
}

bool clChattockLib::Login(const std::string& nick, const std::string& ident, const std::string& lastField)
{
    if (nick.empty() || ident.empty()) return false;
    nick_ = Bounded(nick, 9);
    ident_ = Bounded(ident, 9);
    SendCommand("NICK", {nick_});
    SendCommand("USER", {ident_, "+i", "0", lastField});
    return true;
}

void clChattockLib::Quit(const std::string& reason)
{
    SendCommand("QUIT", {reason});
    if (IsConnected() && !send_.empty()) (void)::send(socket_, send_.data(), send_.size(), MSG_NOSIGNAL);
    Disconnect();
}

bool clChattockLib::SendCommand(const std::string& name, const std::vector<std::string>& params)
{
    if (!IsConnected() || params.size() > kMaxParams) return false;
    std::string line = name;
    for (size_t i = 0; i + 1 < params.size(); ++i) {
        if (params[i].empty() || params[i].find_first_of(" \r\n") != std::string::npos) return false;
        line += " " + params[i];
    }
    if (!params.empty()) {
        line += " :";
        if (line.size() > kMaxLine) return false;
        std::string last = params.back();
        size_t cr = last.find_first_of("\r\n"); // a line break would start a second command
        if (cr != std::string::npos) last.resize(cr);
        line += Bounded(last, kMaxLine - line.size());
    }
    if (line.size() > kMaxLine) return false;
    line += "\r\n";
    if (send_.empty()) {
        ssize_t n = ::send(socket_, line.data(), line.size(), MSG_NOSIGNAL);
        if (n < 0) n = 0;
        if (n == 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        send_.append(line, static_cast<size_t>(n), std::string::npos);
    } else {
        send_ += line;
    }
    return true;
}

void clChattockLib::FeedReceived(const std::string& bytes)
{
    recv_ += bytes;
    DrainLines();
}

bool clChattockLib::DrainLines()
{
    while (!recv_.empty()) {
        size_t look = recv_.size() < 512 ? recv_.size() : 512;
        size_t crlf = recv_.find("\r\n");
        if (crlf != std::string::npos && crlf + 2 <= look) {
            std::string line = recv_.substr(0, crlf);
            recv_.erase(0, crlf + 2);
            Dispatch(line);
            continue;
        }
        if (recv_.size() < 512) return true; // the line may still be completed
        recv_.erase(0, 512);                 // no line end in 512 bytes: dropped
    }
    return true;
}

bool clChattockLib::Pump()
{
    if (!IsConnected()) return false;
    char buf[1000];
    for (;;) {
        ssize_t n = ::recv(socket_, buf, sizeof buf, 0);
        if (n > 0) {
            recv_.append(buf, static_cast<size_t>(n));
            if (n < static_cast<ssize_t>(sizeof buf)) break;
            continue;
        }
        if (n == 0) {
            Disconnect();
            return false;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        Disconnect();
        return false;
    }
    DrainLines();
    if (!IsConnected()) return false;
    while (!send_.empty()) {
        ssize_t n = ::send(socket_, send_.data(), send_.size() < 1000 ? send_.size() : 1000, MSG_NOSIGNAL);
        if (n > 0) {
            send_.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        Disconnect();
        return false;
    }
    return true;
}

void clChattockLib::ServerText(const std::vector<std::string>& params, size_t from)
{
    if (!cb_.serverText) return;
    std::string t;
    for (size_t i = from; i < params.size(); ++i) t += (i > from ? " " : "") + params[i];
    cb_.serverText(cb_.context, t.c_str());
}

void clChattockLib::Dispatch(const std::string& text)
{
    Line l;
    if (!ParseLine(text, &l)) return;
    if (cb_.rawLine) {
        // The prefix is left out when the line has none, so no line starts with a blank.
        std::string raw = l.prefix.empty() ? l.command : l.prefix + " " + l.command;
        for (const auto& p : l.params) raw += " " + p;
        cb_.rawLine(cb_.context, raw.c_str());
    }
    int32_t numeric = 0;
    if (ParseInt(l.command, &numeric) && numeric != 0) {
        if (numeric < 0 || numeric > 599) return;
        switch (numeric) {
        case 1:
            SendCommand("MODE", {nick_, "+i"});
            if (cb_.welcome) cb_.welcome(cb_.context);
            return;
        case 353: return OnNames(l);
        case 366: return OnNamesEnd(l);
        case 301:
            if (l.params.size() >= 3 && cb_.away) cb_.away(cb_.context, l.params[1].c_str(), l.params[2].c_str());
            return;
        case 305:
            if (cb_.awayCleared) cb_.awayCleared(cb_.context);
            return;
        case 306:
            if (cb_.awaySet) cb_.awaySet(cb_.context);
            return;
        case 400: return ServerText(l.params, 1);
        default:
            if (numeric < 400) ServerText(l.params, 1);
            return;
        }
    }
    const std::string& c = l.command;
    if (c == "NICK") {
        if (l.prefix == nick_ && !l.params.empty()) nick_ = Bounded(l.params[0], 9);
    } else if (c == "PING") {
        SendCommand("PONG", {l.params.empty() ? std::string() : l.params[0]});
    } else if (c == "PRIVMSG") {
        OnPrivmsg(l);
    } else if (c == "ERROR") {
        if (cb_.error) cb_.error(cb_.context, l.params.empty() ? "" : l.params[0].c_str());
    } else if (c == "JOIN" || c == "PART") {
        if (l.params.empty()) return;
        int32_t a, b;
        int kind = ChannelKind(l.params[0], &a, &b);
        const char* reason = l.params.size() > 1 ? l.params[1].c_str() : "";
        if (kind == 1 || kind == 3) {
            if (c == "JOIN") {
                if (cb_.join) cb_.join(cb_.context, l.prefix.c_str(), a);
            } else if (cb_.leave) {
                cb_.leave(cb_.context, l.prefix.c_str(), a, reason);
            }
        } else if (kind == 2) {
            if (c == "JOIN") {
                if (cb_.lobbyJoin) cb_.lobbyJoin(cb_.context, l.prefix.c_str(), a, b);
            } else if (cb_.lobbyLeave) {
                cb_.lobbyLeave(cb_.context, l.prefix.c_str(), a, b, reason);
            }
        }
    } else if (c == "AUTH") {
        int32_t challenge = 0;
        if (l.params.empty() || !ParseInt(l.params[0], &challenge)) return;
        SendCommand("IAM", {DeriveKey(nick_ + ident_, "", static_cast<uint32_t>(challenge), 255)});
    } else if (c == "QUIT") {
        if (!l.params.empty() && cb_.quit) cb_.quit(cb_.context, l.prefix.c_str(), l.params[0].c_str());
    } else {
        ServerText(l.params, 0);
    }
}

void clChattockLib::OnPrivmsg(const Line& l)
{
    if (l.params.size() < 2) return;
    std::string text = l.params[1];
    bool action = false;
    if (!text.empty() && text[0] == '\x01') {
        // CTCP: only "ACTION <chat encoding>" up to the closing character 1.
        size_t end = text.find('\x01', 1);
        if (end == std::string::npos) return;
        std::string request = text.substr(1, end - 1);
        size_t blank = request.find(' ');
        if (blank == std::string::npos || request.compare(0, blank, "ACTION") != 0) return;
        text = request.substr(blank + 1);
        action = true;
    }
    ChatText chat;
    if (!DecodeChat(text, &chat)) return;
    const char* nick = l.prefix.c_str();
    if (l.params[0] == nick_) {
        auto fn = action ? cb_.privateAction : cb_.privateMessage;
        if (fn) fn(cb_.context, nick, chat.name.c_str(), chat.text.c_str(), chat.font);
        return;
    }
    int32_t a, b;
    int kind = ChannelKind(l.params[0], &a, &b);
    if (kind == 1 || kind == 3) {
        auto fn = action ? cb_.groupAction : cb_.groupMessage;
        if (fn) fn(cb_.context, nick, chat.name.c_str(), a, chat.text.c_str(), chat.font);
    } else if (kind == 2) {
        auto fn = action ? cb_.lobbyAction : cb_.lobbyMessage;
        if (fn) fn(cb_.context, nick, chat.name.c_str(), a, b, chat.text.c_str(), chat.font);
    }
}

void clChattockLib::DeliverNames()
{
    int32_t a, b;
    int kind = ChannelKind(namesChannel_, &a, &b);
    if ((kind == 1 || kind == 3) && cb_.groupNames) cb_.groupNames(cb_.context, a, names_);
    else if (kind == 2 && cb_.lobbyNames) cb_.lobbyNames(cb_.context, a, b, names_);
    names_.clear();
}

void clChattockLib::OnNames(const Line& l)
{
    if (l.params.size() < 4) return;
    const std::string& channel = l.params[2];
    int32_t a, b;
    if (ChannelKind(channel, &a, &b) == 0) return;
    if (collecting_ && channel != namesChannel_) DeliverNames();
    collecting_ = true;
    namesChannel_ = channel;
    const std::string& list = l.params[3];
    size_t pos = 0;
    while (pos < list.size()) {
        size_t e = list.find(' ', pos);
        if (e == std::string::npos) e = list.size();
        std::string name = list.substr(pos, e - pos);
        pos = e + 1;
        if (!name.empty() && (name[0] == '!' || name[0] == '+' || name[0] == '@')) name.erase(0, 1);
        if (name.empty() || name.size() > 10) continue; // an 11-character buffer holds 10
        names_.push_back(name);
        if (static_cast<int>(names_.size()) == kNameBuffers) DeliverNames();
    }
}

void clChattockLib::OnNamesEnd(const Line& l)
{
    if (l.params.size() < 2) return;
    const std::string& channel = l.params[1];
    if (collecting_ && channel == namesChannel_) DeliverNames();
    else {
        namesChannel_ = channel;
        names_.clear();
        DeliverNames();
    }
    RemoveKey(channel);
    collecting_ = false;
    namesChannel_.clear();
}

void clChattockLib::AddKey(const std::string& channel, const std::string& key)
{
    std::string entry = channel + ":" + key;
    if (keys_.size() + entry.size() + 1 <= kKeyListSize) keys_ += entry;
}

void clChattockLib::RemoveKey(const std::string& channel)
{
    size_t at = keys_.find(channel + ":");
    if (at == std::string::npos) return;
    size_t end = keys_.find('#', at + 1);
    keys_.erase(at, end == std::string::npos ? std::string::npos : end - at);
}

bool clChattockLib::JoinGroup(int32_t id, const std::string& games, const std::string& allowedGames)
{
    std::string channel = GroupChannel(id);
    std::string key = DeriveKey(allowedGames, games, static_cast<uint32_t>(id), 23);
    AddKey(channel, key);
    return SendCommand("JOIN", {channel, key});
}

bool clChattockLib::JoinPrivate(int32_t id, const std::string& password)
{
    std::string channel = PrivateChannel(id);
    AddKey(channel, password);
    return SendCommand("JOIN", {channel, password});
}

bool clChattockLib::LeaveGroup(int32_t id, const std::string& reason)
{
    return SendCommand("PART", {GroupChannel(id), reason});
}

bool clChattockLib::LeavePrivate(int32_t id) { return SendCommand("PART", {PrivateChannel(id)}); }

bool clChattockLib::SayGroup(int32_t id, const std::string& text)
{
    return SendCommand("PRIVMSG", {GroupChannel(id), EncodeChat(user_, font_, text)});
}

bool clChattockLib::SayPrivate(int32_t id, const std::string& text)
{
    return SendCommand("PRIVMSG", {PrivateChannel(id), EncodeChat(user_, font_, text)});
}

bool clChattockLib::SayUser(const std::string& nick, const std::string& text)
{
    return SendCommand("PRIVMSG", {nick, EncodeChat(user_, font_, text)});
}

bool clChattockLib::JoinLobby(int32_t a, int32_t b) { return SendCommand("JOIN", {LobbyChannel(a, b)}); }

bool clChattockLib::LeaveLobby(int32_t a, int32_t b, const std::string& reason)
{
    return SendCommand("PART", {LobbyChannel(a, b), reason});
}

bool clChattockLib::SayLobby(int32_t a, int32_t b, const std::string& text)
{
    return SendCommand("PRIVMSG", {LobbyChannel(a, b), EncodeChat(user_, font_, text)});
}

bool clChattockLib::ActGroup(int32_t id, const std::string& text)
{
    return SendCommand("PRIVMSG", {GroupChannel(id), EncodeAction(user_, font_, text)});
}

bool clChattockLib::ActLobby(int32_t a, int32_t b, const std::string& text)
{
    return SendCommand("PRIVMSG", {LobbyChannel(a, b), EncodeAction(user_, font_, text)});
}

bool clChattockLib::ActPrivate(int32_t id, const std::string& text)
{
    return SendCommand("PRIVMSG", {PrivateChannel(id), EncodeAction(user_, font_, text)});
}

bool clChattockLib::ActUser(const std::string& nick, const std::string& text)
{
    return SendCommand("PRIVMSG", {nick, EncodeAction(user_, font_, text)});
}

bool clChattockLib::Silence(const std::string& nick) { return SendCommand("SILENCE", {"+" + nick + "!*@*"}); }
bool clChattockLib::Unsilence(const std::string& nick) { return SendCommand("SILENCE", {"-" + nick + "!*@*"}); }
bool clChattockLib::SetAway(const std::string& text) { return SendCommand("AWAY", {text}); }
bool clChattockLib::ClearAway() { return SendCommand("AWAY", {}); }

namespace {
std::unique_ptr<clChattockLib>& Instance()
{
    static std::unique_ptr<clChattockLib> instance;
    return instance;
}
} // namespace

bool ircInit(const std::string& userName)
{
    Instance() = std::make_unique<clChattockLib>(userName); // the replaced one closes its connection
    return true;
}
void ircRelease() { Instance().reset(); }
clChattockLib* ircInstance() { return Instance().get(); }

} // namespace irc
