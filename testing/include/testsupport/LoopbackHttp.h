// A small HTTP/1.0 server on 127.0.0.1 for tests: it answers each request
// with the response set for its path (404 when none), leaving the body out
// for HEAD, and records the request lines. Only loopback; one connection at
// a time, each closed after its answer. A response may instead be held back
// (the connection is taken and nothing is sent until the client leaves) or
// trickled (the head, then one byte of the body every quarter second).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class LoopbackHttp {
public:
    enum class Delivery { kWhole, kSilent, kTrickle };
    struct Response {
        int status = 200;
        std::string headers; // extra header lines, each ending in "\r\n"
        std::string body;
        Delivery delivery = Delivery::kWhole;
    };

    LoopbackHttp()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 8) != 0)
            throw std::runtime_error("loopback server cannot listen");
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~LoopbackHttp()
    {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    LoopbackHttp(const LoopbackHttp&) = delete;
    LoopbackHttp& operator=(const LoopbackHttp&) = delete;

    void Set(const std::string& path, Response r)
    {
        std::lock_guard lk(lock_);
        responses_[path] = std::move(r);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::vector<std::string> Requests()
    {
        std::lock_guard lk(lock_);
        return requests_;
    }

private:
    void Run()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string request;
            char buf[4096];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                pollfd q{c, POLLIN, 0};
                if (poll(&q, 1, 2000) <= 0) break;
                ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            std::string line = request.substr(0, request.find("\r\n"));
            size_t sp1 = line.find(' '), sp2 = line.find(' ', sp1 + 1);
            std::string method = line.substr(0, sp1);
            std::string path = sp1 == std::string::npos ? "" : line.substr(sp1 + 1, sp2 - sp1 - 1);
            Response r{404, "", "not here"};
            {
                std::lock_guard lk(lock_);
                requests_.push_back(line);
                auto it = responses_.find(path);
                if (it != responses_.end()) r = it->second;
            }
            std::string out = "HTTP/1.0 " + std::to_string(r.status) + " X\r\nContent-Length: " +
                              std::to_string(r.body.size()) + "\r\n" + r.headers + "\r\n";
            if (method != "HEAD") out += r.body;
            if (r.delivery == Delivery::kSilent) {
                HoldUntilLeft(c);
            } else if (r.delivery == Delivery::kTrickle) {
                const size_t head = out.size() - (method != "HEAD" ? r.body.size() : 0);
                bool sent = SendAll(c, out.data(), head);
                for (size_t i = head; sent && i < out.size() && !stop_; ++i) {
                    sent = SendAll(c, out.data() + i, 1);
                    pollfd q{c, POLLIN, 0};
                    if (sent && poll(&q, 1, 250) > 0 && recv(c, buf, sizeof buf, MSG_DONTWAIT) == 0) break; // left
                }
            } else {
                SendAll(c, out.data(), out.size());
            }
            close(c);
        }
    }

    static bool SendAll(int c, const char* data, size_t size)
    {
        size_t done = 0;
        while (done < size) {
            ssize_t n = send(c, data + done, size - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // Nothing sent: waits until the client closes its end, or the server stops.
    void HoldUntilLeft(int c)
    {
        char buf[256];
        while (!stop_) {
            pollfd q{c, POLLIN, 0};
            if (poll(&q, 1, 50) <= 0) continue;
            if (recv(c, buf, sizeof buf, 0) <= 0) return;
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::map<std::string, Response> responses_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace testsupport
