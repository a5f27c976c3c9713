// An in-process chat server on 127.0.0.1 for the engine's tests: it answers
// NICK/USER with the welcome reply, PING with PONG, keeps channel members
// from JOIN/PART and relays PRIVMSG to a channel's other members or to a
// nick. Every line it receives is recorded. One thread, poll-driven, ends
// when the fake is destroyed; every wait is bounded.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sock/WinSock.h"

class IrcServerFake {
public:
    IrcServerFake()
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 8);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~IrcServerFake()
    {
        stop_ = true;
        thread_.join();
        for (auto& c : clients_) ::close(c.fd);
        ::close(listen_);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard lk(m_);
        return lines_;
    }
    bool Saw(const std::string& line)
    {
        for (const auto& l : Lines())
            if (l == line) return true;
        return false;
    }
    // Sends raw bytes to every client.
    void Broadcast(const std::string& bytes)
    {
        std::lock_guard lk(m_);
        for (auto& c : clients_) (void)::send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // Drops every client's connection, as a server going away would.
    void CloseClients()
    {
        std::lock_guard lk(m_);
        for (auto& c : clients_) {
            if (c.closed) continue;
            ::shutdown(c.fd, SHUT_RDWR);
            c.closed = true;
            for (auto& [channel, nicks] : members_) nicks.erase(c.nick);
        }
    }
    uint16_t port = 0;

private:
    struct Client {
        int fd;
        std::string nick, buffer;
        bool closed = false;
    };
    void Send(Client& c, const std::string& line) { (void)::send(c.fd, line.data(), line.size(), MSG_NOSIGNAL); }
    void Handle(Client& c, const std::string& line)
    {
        lines_.push_back(line);
        auto sp = line.find(' ');
        std::string cmd = line.substr(0, sp), rest = sp == std::string::npos ? "" : line.substr(sp + 1);
        std::string first = rest.substr(0, rest.find(' '));
        if (!first.empty() && first[0] == ':') first = first.substr(1);
        if (cmd == "NICK") c.nick = first;
        else if (cmd == "USER") Send(c, ":fake 001 " + c.nick + " :Welcome\r\n");
        else if (cmd == "PING") Send(c, "PONG :" + first + "\r\n");
        else if (cmd == "JOIN") {
            members_[first].insert(c.nick);
            for (auto& o : clients_)
                if (members_[first].count(o.nick)) Send(o, ":" + c.nick + "!u@h JOIN " + first + "\r\n");
        } else if (cmd == "PART") {
            for (auto& o : clients_)
                if (members_[first].count(o.nick)) Send(o, ":" + c.nick + "!u@h PART " + first + "\r\n");
            members_[first].erase(c.nick);
        } else if (cmd == "PRIVMSG") {
            for (auto& o : clients_) {
                if (&o == &c) continue;
                if (o.nick == first || members_[first].count(o.nick))
                    Send(o, ":" + c.nick + "!u@h " + line + "\r\n");
            }
        }
    }
    void Run()
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!stop_ && std::chrono::steady_clock::now() < until) {
            std::vector<pollfd> p{{listen_, POLLIN, 0}};
            {
                std::lock_guard lk(m_);
                for (auto& c : clients_) p.push_back({c.closed ? -1 : c.fd, POLLIN, 0});
            }
            if (::poll(p.data(), p.size(), 20) <= 0) continue;
            std::lock_guard lk(m_);
            if (p[0].revents & POLLIN) {
                int fd = ::accept(listen_, nullptr, nullptr);
                if (fd >= 0) clients_.push_back({fd, "", "", false});
            }
            for (size_t i = 1; i < p.size() && i - 1 < clients_.size(); ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
                Client& c = clients_[i - 1];
                char buf[2048];
                ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n <= 0) {
                    c.closed = true; // the client went: no more polling of it
                    continue;
                }
                c.buffer.append(buf, static_cast<size_t>(n));
                size_t e;
                while ((e = c.buffer.find("\r\n")) != std::string::npos) {
                    std::string line = c.buffer.substr(0, e);
                    c.buffer.erase(0, e + 2);
                    Handle(c, line);
                }
            }
        }
    }
    int listen_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex m_;
    std::vector<Client> clients_; // reserved: clients are never removed
    std::map<std::string, std::set<std::string>> members_;
    std::vector<std::string> lines_;
};
